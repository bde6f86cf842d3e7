#pragma once
// Result mailboxes.
//
// A `ResultMailbox<T>` is the single slot through which a pool job hands its
// owned result back to the frame thread. The owner keeps one share and takes
// results in its next frame; the job keeps another and puts. A newer result
// replaces an unadopted older one (counted in `replaced`), and the job wakes
// the event loop only when the slot was empty: a waiting value means the loop
// was woken already. The mutex is held only for the swap; a replaced value
// is released after unlocking, on the job's thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ui_shell {

template <class T>
class ResultMailbox {
  struct State {
    std::mutex mu;
    std::optional<T> value;
    std::uint64_t replaced = 0;
  };

 public:
  ResultMailbox() : s_(std::make_shared<State>()) {}

  // Stores the value; answers whether the slot was empty.
  bool put(T value) {
    std::optional<T> old(std::move(value));
    bool was_empty;
    {
      std::lock_guard lock(s_->mu);
      was_empty = !s_->value.has_value();
      if (!was_empty) ++s_->replaced;
      s_->value.swap(old);
    }
    return was_empty;  // `old` is released here, outside the lock
  }

  // For list mailboxes (T = std::vector<Item>): appends to the waiting list,
  // or starts one; answers whether the slot was empty.
  template <class Item>
    requires std::same_as<T, std::vector<Item>>
  bool append(Item item) {
    std::lock_guard lock(s_->mu);
    if (!s_->value) {
      s_->value.emplace();
      s_->value->push_back(std::move(item));
      return true;
    }
    s_->value->push_back(std::move(item));
    ++s_->replaced;
    return false;
  }

  // The owner's adoption, on the frame thread: moves the value out.
  std::optional<T> take() {
    std::optional<T> out;
    std::lock_guard lock(s_->mu);
    out.swap(s_->value);
    return out;
  }

  std::uint64_t replaced() const {
    std::lock_guard lock(s_->mu);
    return s_->replaced;
  }

  // Two handles of one mailbox compare equal.
  bool same_as(const ResultMailbox& other) const { return s_ == other.s_; }

 private:
  std::shared_ptr<State> s_;
};

// The job side of the rule: put, and wake only when the slot was empty.
template <class T, class Wake>
void deliver(ResultMailbox<T>& box, T value, const Wake& wake) {
  if (box.put(std::move(value))) wake();
}

template <class T, class Item, class Wake>
void deliver_item(ResultMailbox<std::vector<T>>& box, Item item, const Wake& wake) {
  if (box.template append<T>(T(std::move(item)))) wake();
}

}  // namespace ui_shell
