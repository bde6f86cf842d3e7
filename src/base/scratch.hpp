#pragma once
// Reusable scratch vectors for per-frame work that must not allocate once it
// has settled.
//
// A `ScratchVec<T>` lends the calling thread a cleared vector from a
// per-thread pool and hands it back, cleared but with its capacity, when it
// goes out of scope. Leases nest (each takes its own vector), so a callback
// that leases again while an outer lease is live is safe. The vector is the
// caller's only for the lease's lifetime: never keep a pointer into it.

#include <utility>
#include <vector>

namespace base {

template <class T>
class ScratchVec {
 public:
  ScratchVec() {
    std::vector<std::vector<T>>& free = pool();
    if (!free.empty()) {
      v_ = std::move(free.back());
      free.pop_back();
    }
  }
  ~ScratchVec() {
    v_.clear();
    pool().push_back(std::move(v_));
  }
  ScratchVec(const ScratchVec&) = delete;
  ScratchVec& operator=(const ScratchVec&) = delete;

  std::vector<T>& operator*() { return v_; }
  std::vector<T>* operator->() { return &v_; }

 private:
  static std::vector<std::vector<T>>& pool() {
    thread_local std::vector<std::vector<T>> free;
    return free;
  }
  std::vector<T> v_;
};

}  // namespace base
