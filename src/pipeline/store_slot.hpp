#pragma once
// `StoreSlot<K, V>`: one named slot of the client store.
//
// An ordered map (keys in the order of their first insertion; a key removed
// and inserted again goes to the end) that also remembers whether it was
// written since the last flush took its mark. Every effective write marks
// it, an upsert of an unchanged value included; removing an absent key does
// nothing at all. Reads see every write at once.
//
// Owned by its store, used by one thread at a time under the store owner's
// exclusive access; no locks, no atomics.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>


namespace pipeline {

// Hash of the slot keys: texts, pairs of texts, 64-bit ids.
struct SlotKeyHash {
  std::size_t operator()(const std::string& s) const noexcept { return std::hash<std::string>{}(s); }
  std::size_t operator()(const std::pair<std::string, std::string>& p) const noexcept {
    const std::size_t a = std::hash<std::string>{}(p.first);
    const std::size_t b = std::hash<std::string>{}(p.second);
    return a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
  }
  std::size_t operator()(std::uint64_t v) const noexcept { return std::hash<std::uint64_t>{}(v); }
  std::size_t operator()(std::int64_t v) const noexcept { return std::hash<std::int64_t>{}(v); }
};

template <class K, class V>
class StoreSlot {
 public:
  using Key = K;
  using Value = V;

  StoreSlot() = default;
  // The order holds pointers into the map's nodes (stable across rehashing),
  // so a copy would point into the original: slots are not copied.
  StoreSlot(const StoreSlot&) = delete;
  StoreSlot& operator=(const StoreSlot&) = delete;
  StoreSlot(StoreSlot&&) noexcept = default;
  StoreSlot& operator=(StoreSlot&&) noexcept = default;

  // Inserts or replaces; a present key keeps its place in the order.
  void upsert(K key, V value) {
    auto [it, inserted] = map_.try_emplace(std::move(key), std::move(value));
    if (inserted) order_.push_back(&*it);
    else it->second = std::move(value);
    changed_ = true;
  }

  // Removes the key and marks the slot; an absent key changes nothing.
  void remove(const K& key) {
    auto it = map_.find(key);
    if (it == map_.end()) return;
    order_.erase(std::find(order_.begin(), order_.end(), &*it));
    map_.erase(it);
    changed_ = true;
  }

  // The key's current value, lent for the read; nullptr when absent.
  const V* get(const K& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }

  // The stored value for a read-modify-write in place, marking the slot as
  // an upsert of the changed value would; nullptr (and no mark) when absent.
  // Used where copying the value out and back would cost more than the
  // change (a live turn's text grows with every fragment).
  V* touch(const K& key) {
    auto it = map_.find(key);
    if (it == map_.end()) return nullptr;
    changed_ = true;
    return &it->second;
  }

  // Calls f(key, value) for every entry, in order, without copying.
  template <class F>
  void for_each(F&& f) const {
    for (const Entry* e : order_) f(e->first, e->second);
  }

  // The key of the first entry, in order, for which pred(key, value) holds;
  // nullptr when none does.
  template <class P>
  const K* first_key_where(P&& pred) const {
    for (const Entry* e : order_) {
      if (pred(e->first, e->second)) return &e->first;
    }
    return nullptr;
  }

  // Copies of every (key, value), in order.
  std::vector<std::pair<K, V>> entries() const {
    std::vector<std::pair<K, V>> out;
    out.reserve(order_.size());
    for (const Entry* e : order_) out.emplace_back(e->first, e->second);
    return out;
  }

  // Copies of the keys, in order.
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(order_.size());
    for (const Entry* e : order_) out.push_back(e->first);
    return out;
  }
  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }

  // Answers whether the slot was written since the last call, and clears it.
  bool take_changed() { return std::exchange(changed_, false); }

 private:
  using Map = std::unordered_map<K, V, SlotKeyHash>;
  using Entry = typename Map::value_type;

  Map map_;
  std::vector<Entry*> order_;  // the map's entries in first-insertion order
  bool changed_ = false;
};

}  // namespace pipeline
