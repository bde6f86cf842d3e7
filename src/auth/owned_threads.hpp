#pragma once
// The threads a transport handle starts (the session's socket and browser
// sign-in threads, the REST client's workers) and must see end before it
// lets go: a thread left running meets process teardown inside libcrypto or
// libcurl, and whatever it holds is reported as leaked.
//
// Each thread runs its body and then marks itself ended; the owner asks its
// threads to stop by its own means and then calls `join_for`, which waits at
// most the given time, joins every thread that ended and logs (at warn)
// each one that did not before leaving it detached. Never joins without a
// bound: a stuck peer or browser must not hold the owner.
//
// Threads: `start` may be called from any thread, also from a thread of the
// set (the socket thread starts the browser sign-ins); `join_for` only by
// the owner, never from a thread of the set.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace auth {

class OwnedThreads {
 public:
  OwnedThreads() = default;
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;
  // Detaches whatever was neither joined nor left behind by `join_for`.
  ~OwnedThreads();

  // Starts `body` on a new thread; `name` is for the log line of
  // `join_for`. Whatever keeps this set alive must be owned by `body`, since
  // the thread marks itself ended after `body` returns. Throws
  // std::system_error when no thread can be started. After `join_for` has
  // run, a new thread is started detached (its owner is gone).
  void start(std::string name, std::function<void()> body);

  // Waits until every started thread has ended or `limit` has passed. Joins
  // the ended ones; for each one still running logs "auth: thread {name}
  // did not end within {limit} ms; left running" under `log_target` and
  // detaches it. Returns how many were left running.
  std::size_t join_for(std::chrono::milliseconds limit, std::string_view log_target);

 private:
  struct Entry {
    std::string name;
    std::thread thread;
    bool ended = false;
  };
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  std::list<Entry> entries_;  // stable addresses: each thread marks its own
  bool closed_ = false;
};

}  // namespace auth
