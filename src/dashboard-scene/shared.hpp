#pragma once
// An intrusively counted shared handle with the two tests the scene's
// recycling needs and `std::shared_ptr` cannot give race-free:
//
// - `is_unique`: this handle holds the only reference (so the holder may
//   write into the value: no other thread can be reading it);
// - `try_take`: when this handle holds the last reference, take the value
//   out (compare-and-swap of the count 1 -> 0) instead of destroying it, so
//   its storage can be reused; otherwise just drop the reference.
//
// There are no weak holders, so "strong count 1" is the whole uniqueness
// test. Copies may travel between threads; one handle object is used by one
// thread at a time.
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace dashboard_scene {

template <class T>
class Shared {
 public:
  Shared() = default;
  static Shared make(T value) { return Shared(new Block{std::move(value)}); }

  Shared(const Shared& o) noexcept : b_(o.b_) {
    if (b_) b_->strong.fetch_add(1, std::memory_order_relaxed);
  }
  Shared(Shared&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  Shared& operator=(const Shared& o) noexcept {
    if (this != &o) {
      Shared copy(o);
      swap(copy);
    }
    return *this;
  }
  Shared& operator=(Shared&& o) noexcept {
    if (this != &o) {
      reset();
      b_ = std::exchange(o.b_, nullptr);
    }
    return *this;
  }
  ~Shared() { reset(); }

  void reset() noexcept {
    if (b_ && b_->strong.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b_;
    b_ = nullptr;
  }
  void swap(Shared& o) noexcept { std::swap(b_, o.b_); }

  explicit operator bool() const { return b_ != nullptr; }
  const T& operator*() const { return b_->value; }
  const T* operator->() const { return &b_->value; }
  // The identity the scene's descriptor compares bodies by.
  const void* identity() const { return b_; }
  std::uint32_t use_count() const { return b_ ? b_->strong.load(std::memory_order_acquire) : 0; }

  bool is_unique() const { return b_ && b_->strong.load(std::memory_order_acquire) == 1; }
  // Writable access, only while this handle is the only holder.
  T* unique_mut() { return is_unique() ? &b_->value : nullptr; }

  // Takes the value out when this is the last reference; the handle is
  // empty afterwards either way.
  std::optional<T> try_take() noexcept {
    if (!b_) return std::nullopt;
    std::uint32_t one = 1;
    if (b_->strong.compare_exchange_strong(one, 0, std::memory_order_acq_rel, std::memory_order_relaxed)) {
      std::optional<T> out(std::move(b_->value));
      delete std::exchange(b_, nullptr);
      return out;
    }
    reset();
    return std::nullopt;
  }

  friend bool operator==(const Shared& a, const Shared& b) { return a.b_ == b.b_; }

 private:
  struct Block {
    T value;
    std::atomic<std::uint32_t> strong{1};
  };
  explicit Shared(Block* b) : b_(b) {}
  Block* b_ = nullptr;
};

}  // namespace dashboard_scene
