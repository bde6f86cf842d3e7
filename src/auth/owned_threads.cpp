#include "auth/owned_threads.hpp"

#include <vector>

#include "base/log.hpp"

namespace auth {

OwnedThreads::~OwnedThreads() {
  for (Entry& e : entries_)
    if (e.thread.joinable()) e.thread.detach();
}

void OwnedThreads::start(std::string name, std::function<void()> body) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_.emplace_back();
  entry.name = std::move(name);
  try {
    // The body is destroyed with the lambda, after the thread has marked
    // itself ended and notified: it may hold the last reference to this set.
    entry.thread = std::thread([this, &entry, body = std::move(body)] {
      body();
      {
        std::lock_guard ended_lock(mutex_);
        entry.ended = true;
      }
      ended_cv_.notify_all();
    });
  } catch (...) {
    entries_.pop_back();
    throw;
  }
  if (closed_) entry.thread.detach();
}

std::size_t OwnedThreads::join_for(std::chrono::milliseconds limit, std::string_view log_target) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::list<Entry> ended;
  std::vector<std::string> running;
  {
    std::unique_lock lock(mutex_);
    ended_cv_.wait_until(lock, deadline, [&] {
      for (const Entry& e : entries_)
        if (!e.ended) return false;
      return true;
    });
    closed_ = true;
    // Ended entries leave the list, so no thread of theirs touches it again;
    // running ones stay, since their threads still mark them.
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto next = std::next(it);
      if (it->ended) {
        ended.splice(ended.end(), entries_, it);
      } else if (it->thread.joinable()) {
        running.push_back(it->name);
        it->thread.detach();
      }
      it = next;
    }
  }
  for (Entry& e : ended)
    if (e.thread.joinable()) e.thread.join();
  for (const std::string& name : running)
    base::log::warn(log_target, "auth: thread {} did not end within {} ms; left running", name, limit.count());
  return running.size();
}

}  // namespace auth
