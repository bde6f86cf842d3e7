/*
 * Hands store writes from submitting threads to one background thread through a shared queue.
 * Submission only appends under the queue's lock; the thread takes jobs in arrival order, runs
 * them unlocked and reports the outcome to the health object, if there is one. Stopping closes the
 * queue and joins the thread, which empties the queue before it returns.
 */
#include "tavrin-dashboard/capture_writer.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "os/thread_name.hpp"

namespace tavrin_dashboard {

bool StoreWriteJob::run() && {
  if (auto r = dashboard_persist::capture::write_store(snapshot, directory); !r) {
    fmt::print(stderr, "[capture] dashboard store write failed ({}) -- {}\n", r.error().message, directory);
    return false;
  }
  return true;
}

std::shared_ptr<CaptureWriter> CaptureWriter::start(std::shared_ptr<tavrin_dataview::CaptureHealth> health) {
  auto w = std::make_shared<CaptureWriter>();
  w->health_ = std::move(health);
  auto ch = std::make_shared<Channel>();
  w->sender_ = ch;
  // The thread captures the channel, not the writer, so the queue stays alive for as long as the
  // loop uses it.
  w->thread_ = std::thread([ch] {
    os::set_thread_name("dashboard-capture");
    std::unique_lock lock(ch->mu);
    for (;;) {
      ch->cv.wait(lock, [&] { return ch->closed || !ch->tasks.empty(); });
      // Waking with an empty queue means it was closed; testing emptiness rather than `closed` is
      // what gets pending jobs written first.
      if (ch->tasks.empty()) return;
      std::function<void()> task = std::move(ch->tasks.front());
      ch->tasks.pop_front();
      // Unlocked while the job runs, so a slow disk write doesn't hold up submitters.
      lock.unlock();
      task();
      lock.lock();
    }
  });
  return w;
}

void CaptureWriter::stop_receiver() {
  std::shared_ptr<Channel> ch;
  {
    std::lock_guard lock(mu_);
    ch = sender_;
  }
  // `sender_` stays set after closing, which lets a later submit tell a stopped writer (reported)
  // from one never started (silent). The copy lets `mu_` go before the join.
  if (ch) {
    {
      std::lock_guard lock(ch->mu);
      ch->closed = true;
    }
    ch->cv.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

CaptureWriter::~CaptureWriter() { stop_receiver(); }

void CaptureWriter::submit(StoreWriteJob job) {
  std::lock_guard lock(mu_);
  if (!sender_) return;
  bool sent = false;
  {
    std::lock_guard ch_lock(sender_->mu);
    if (!sender_->closed) {
      // `std::function` needs a copyable callable; the shared pointer keeps copies of it from
      // copying the snapshot.
      auto task = std::make_shared<StoreWriteJob>(std::move(job));
      sender_->tasks.push_back([task, health = health_] {
        const bool landed = std::move(*task).run();
        if (!health) return;
        if (landed) {
          health->wrote();
        } else {
          health->failed();
        }
      });
      sent = true;
    }
  }
  if (sent) sender_->cv.notify_one();
  else fmt::print(stderr, "[capture] the writer is gone; capture stops here\n");
}

}  // namespace tavrin_dashboard
