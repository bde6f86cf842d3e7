#pragma once
// An unbounded multi-producer, single-consumer channel (a deque under a
// mutex with a condition variable).
//
// `make_channel<T>()` gives a `Sender` (copyable; the channel counts live
// senders) and a `Receiver` (move-only). Sending fails once the receiver is
// gone; receiving answers nothing once every sender is gone and the queue is
// empty. Only `recv` blocks. Values are moved in and out, never copied under
// the lock, and released outside it.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace base {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> st) : st_(std::move(st)) { attach(); }
  Sender(const Sender& o) : st_(o.st_) { attach(); }
  Sender(Sender&& o) noexcept : st_(std::move(o.st_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(st_, o.st_);
    return *this;
  }
  ~Sender() { reset(); }

  // False (and the value dropped) when the receiver is gone.
  bool send(T value) {
    if (!st_) return false;
    {
      std::lock_guard lock(st_->mutex);
      if (!st_->receiver_alive) return false;
      st_->queue.push_back(std::move(value));
    }
    st_->ready.notify_one();
    return true;
  }

  void reset() {
    if (!st_) return;
    {
      std::lock_guard lock(st_->mutex);
      --st_->senders;
    }
    st_->ready.notify_all();
    st_.reset();
  }
  explicit operator bool() const { return st_ != nullptr; }

 private:
  void attach() {
    if (!st_) return;
    std::lock_guard lock(st_->mutex);
    ++st_->senders;
  }
  std::shared_ptr<detail::ChannelState<T>> st_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> st) : st_(std::move(st)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      reset();
      st_ = std::move(o.st_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { reset(); }

  // Blocks for the next value; nothing once every sender is gone and the
  // queue is empty.
  std::optional<T> recv() {
    std::unique_lock lock(st_->mutex);
    st_->ready.wait(lock, [&] { return !st_->queue.empty() || st_->senders == 0; });
    std::optional<T> out;
    if (st_->queue.empty()) return out;
    out.emplace(std::move(st_->queue.front()));
    st_->queue.pop_front();
    return out;
  }

  // The next value if one is waiting; never blocks.
  std::optional<T> try_recv() {
    std::optional<T> out;
    std::lock_guard lock(st_->mutex);
    if (st_->queue.empty()) return out;
    out.emplace(std::move(st_->queue.front()));
    st_->queue.pop_front();
    return out;
  }

  // True once every sender is gone (values may still be queued).
  bool disconnected() const {
    std::lock_guard lock(st_->mutex);
    return st_->senders == 0;
  }

  void reset() {
    if (!st_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(st_->mutex);
      st_->receiver_alive = false;
      dropped.swap(st_->queue);
    }
    st_.reset();
  }
  explicit operator bool() const { return st_ != nullptr; }

 private:
  std::shared_ptr<detail::ChannelState<T>> st_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto st = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(st), Receiver<T>(st)};
}

}  // namespace base
