#pragma once
// A bounded multi-producer channel with a non-blocking send: the link from
// the worker pools to their retire threads. The receiver blocks; it learns
// that the channel is closed once every sender is gone and the queue is
// drained. Senders never wait: a full or closed channel hands the item back.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace ui_shell {

template <class T>
class BoundedChannel {
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<T> items;
    std::size_t capacity = 0;
    std::size_t senders = 0;
    bool receiver_gone = false;
  };

 public:
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<State> s) : s_(std::move(s)) {
      std::lock_guard lock(s_->mu);
      ++s_->senders;
    }
    Sender(const Sender& o) : Sender(o.s_) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(const Sender&) = delete;
    Sender& operator=(Sender&&) = delete;
    ~Sender() {
      if (!s_) return;
      std::lock_guard lock(s_->mu);
      if (--s_->senders == 0) s_->cv.notify_all();
    }

    // Queues the item unless the channel is full or closed; then answers the
    // item back to the caller.
    std::optional<T> try_send(T item) const {
      {
        std::lock_guard lock(s_->mu);
        if (!s_->receiver_gone && s_->items.size() < s_->capacity) {
          s_->items.push_back(std::move(item));
          s_->cv.notify_one();
          return std::nullopt;
        }
      }
      return std::optional<T>(std::move(item));
    }

   private:
    std::shared_ptr<State> s_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> s) : s_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    ~Receiver() {
      if (!s_) return;
      std::lock_guard lock(s_->mu);
      s_->receiver_gone = true;
    }
    // Blocks for the next item; none once every sender is gone and nothing is
    // left.
    std::optional<T> recv() {
      std::unique_lock lock(s_->mu);
      s_->cv.wait(lock, [&] { return !s_->items.empty() || s_->senders == 0; });
      if (s_->items.empty()) return std::nullopt;
      T item = std::move(s_->items.front());
      s_->items.pop_front();
      return item;
    }

   private:
    std::shared_ptr<State> s_;
  };

  static std::pair<Sender, Receiver> make(std::size_t capacity) {
    auto s = std::make_shared<State>();
    s->capacity = capacity;
    return {Sender(s), Receiver(s)};
  }
};

}  // namespace ui_shell
