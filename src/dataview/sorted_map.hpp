#pragma once
// A map from text keys to values, held as one vector of (key, value) pairs
// kept sorted by the bytes of the key: the rows of a large reply hold
// millions of small cell maps, and one contiguous block per map costs a
// fraction of a tree's node-per-entry memory, allocations and frees.
//
// It answers as the standard ordered map does for everything the rows' users
// call: lookups by any text without a copy of the key, iteration in key
// order, `emplace` and `try_emplace` keeping the first value of a key,
// `insert_or_assign` the last. What differs: an insertion or an erasure
// moves the entries after it, so it invalidates iterators and references
// into the map, and an insertion before the end costs the entries it moves.
// Appending keys in order (or with `emplace_hint` at the right place) costs
// no search; many keys in any other order go in through `from_items`, which
// sorts once, never through a loop of insertions.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace dataview {

template <class V>
class SortedMap {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = value_type&;
  using const_reference = const value_type&;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using reverse_iterator = typename std::vector<value_type>::reverse_iterator;
  using const_reverse_iterator = typename std::vector<value_type>::const_reverse_iterator;

  // Which of the items given for one key a bulk build keeps.
  enum class Keep : unsigned char { First, Last };

  SortedMap() = default;
  // Of entries with one key the first is kept, as the ordered map does.
  SortedMap(std::initializer_list<value_type> items) : items_(items) { settle(Keep::First); }
  template <std::input_iterator It>
  SortedMap(It first, It last) : items_(first, last) {
    settle(Keep::First);
  }

  // Takes the items in any order, their vector becoming the map's storage:
  // linear when the keys come sorted, one stable sort otherwise.
  static SortedMap from_items(std::vector<value_type>&& items, Keep keep) {
    SortedMap m;
    m.items_ = std::move(items);
    m.settle(keep);
    return m;
  }

  // ---- size and storage
  bool empty() const noexcept { return items_.empty(); }
  size_type size() const noexcept { return items_.size(); }
  void reserve(size_type n) { items_.reserve(n); }
  size_type capacity() const noexcept { return items_.capacity(); }
  void shrink_to_fit() { items_.shrink_to_fit(); }
  void clear() noexcept { items_.clear(); }
  void swap(SortedMap& other) noexcept { items_.swap(other.items_); }
  friend void swap(SortedMap& a, SortedMap& b) noexcept { a.swap(b); }

  // ---- iteration in key order
  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const_iterator cbegin() const noexcept { return items_.cbegin(); }
  const_iterator cend() const noexcept { return items_.cend(); }
  reverse_iterator rbegin() noexcept { return items_.rbegin(); }
  reverse_iterator rend() noexcept { return items_.rend(); }
  const_reverse_iterator rbegin() const noexcept { return items_.rbegin(); }
  const_reverse_iterator rend() const noexcept { return items_.rend(); }
  const_reverse_iterator crbegin() const noexcept { return items_.crbegin(); }
  const_reverse_iterator crend() const noexcept { return items_.crend(); }

  // ---- lookup
  iterator lower_bound(std::string_view key) { return begin() + lower_index(key); }
  const_iterator lower_bound(std::string_view key) const { return begin() + lower_index(key); }
  iterator upper_bound(std::string_view key) {
    auto it = lower_bound(key);
    return it != end() && it->first == key ? it + 1 : it;
  }
  const_iterator upper_bound(std::string_view key) const {
    auto it = lower_bound(key);
    return it != end() && it->first == key ? it + 1 : it;
  }
  std::pair<iterator, iterator> equal_range(std::string_view key) { return {lower_bound(key), upper_bound(key)}; }
  std::pair<const_iterator, const_iterator> equal_range(std::string_view key) const {
    return {lower_bound(key), upper_bound(key)};
  }
  iterator find(std::string_view key) {
    auto it = lower_bound(key);
    return it != end() && it->first == key ? it : end();
  }
  const_iterator find(std::string_view key) const {
    auto it = lower_bound(key);
    return it != end() && it->first == key ? it : end();
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }
  V& at(std::string_view key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("map::at");
    return it->second;
  }
  const V& at(std::string_view key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("map::at");
    return it->second;
  }

  // ---- insertion
  // Keys are anything a text view can be made of; an owned `std::string`
  // passed as an rvalue moves into the map.
  template <class K, class... A>
    requires std::convertible_to<K, std::string_view>
  std::pair<iterator, bool> try_emplace(K&& key, A&&... args) {
    const std::string_view k(key);
    const auto it = place(k);
    if (it != end() && it->first == k) return {it, false};
    return {make(it, std::forward<K>(key), std::forward<A>(args)...), true};
  }
  template <class K, class... A>
    requires std::convertible_to<K, std::string_view>
  iterator try_emplace(const_iterator hint, K&& key, A&&... args) {
    return emplace_hint(hint, std::forward<K>(key), std::forward<A>(args)...);
  }

  template <class K, class... A>
    requires std::convertible_to<K, std::string_view>
  std::pair<iterator, bool> emplace(K&& key, A&&... args) {
    return try_emplace(std::forward<K>(key), std::forward<A>(args)...);
  }
  std::pair<iterator, bool> emplace(value_type&& item) { return try_emplace(std::move(item.first), std::move(item.second)); }
  std::pair<iterator, bool> insert(value_type&& item) { return emplace(std::move(item)); }
  std::pair<iterator, bool> insert(const value_type& item) { return try_emplace(item.first, item.second); }
  template <std::input_iterator It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  // Inserts at `hint` without a search when the key belongs right there
  // (`end()` for keys coming in order); searches otherwise. An existing key
  // keeps its value.
  template <class K, class... A>
    requires std::convertible_to<K, std::string_view>
  iterator emplace_hint(const_iterator hint, K&& key, A&&... args) {
    const std::string_view k(key);
    const bool after_prev = hint == cbegin() || std::string_view(std::prev(hint)->first) < k;
    const bool before_next = hint == cend() || k < std::string_view(hint->first);
    if (after_prev && before_next) {
      return make(begin() + (hint - cbegin()), std::forward<K>(key), std::forward<A>(args)...);
    }
    return try_emplace(std::forward<K>(key), std::forward<A>(args)...).first;
  }

  template <class K, class M>
    requires std::convertible_to<K, std::string_view>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    const std::string_view k(key);
    const auto it = place(k);
    if (it != end() && it->first == k) {
      it->second = std::forward<M>(value);
      return {it, false};
    }
    return {make(it, std::forward<K>(key), std::forward<M>(value)), true};
  }
  template <class K, class M>
    requires std::convertible_to<K, std::string_view>
  iterator insert_or_assign(const_iterator hint, K&& key, M&& value) {
    const std::string_view k(key);
    if (hint != cend() && hint->first == k) {
      const auto it = begin() + (hint - cbegin());
      it->second = std::forward<M>(value);
      return it;
    }
    return insert_or_assign(std::forward<K>(key), std::forward<M>(value)).first;
  }

  template <class K>
    requires std::convertible_to<K, std::string_view>
  V& operator[](K&& key) {
    return try_emplace(std::forward<K>(key)).first->second;
  }

  // ---- erasure
  iterator erase(const_iterator pos) { return items_.erase(pos); }
  iterator erase(iterator pos) { return items_.erase(pos); }
  iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }
  template <class K>
    requires(std::convertible_to<K, std::string_view> && !std::convertible_to<K, const_iterator>)
  size_type erase(const K& key) {
    const auto it = find(std::string_view(key));
    if (it == end()) return 0;
    items_.erase(it);
    return 1;
  }

  friend bool operator==(const SortedMap& a, const SortedMap& b) { return a.items_ == b.items_; }

 private:
  std::size_t lower_index(std::string_view key) const {
    std::size_t lo = 0;
    std::size_t n = items_.size();
    while (n > 0) {
      const std::size_t half = n / 2;
      if (std::string_view(items_[lo + half].first) < key) {
        lo += half + 1;
        n -= half + 1;
      } else {
        n = half;
      }
    }
    return lo;
  }

  // Where `key` is or belongs; keys past the last one need no search.
  iterator place(std::string_view key) {
    if (items_.empty() || std::string_view(items_.back().first) < key) return end();
    return lower_bound(key);
  }

  template <class K, class... A>
  iterator make(iterator at, K&& key, A&&... args) {
    return items_.emplace(at, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<A>(args)...));
  }

  // Sorts the items by key and keeps one item of each key.
  void settle(Keep keep) {
    const auto less = [](const value_type& a, const value_type& b) {
      return std::string_view(a.first) < std::string_view(b.first);
    };
    const auto out_of_order = [](const value_type& a, const value_type& b) {
      return !(std::string_view(a.first) < std::string_view(b.first));
    };
    if (std::adjacent_find(items_.begin(), items_.end(), out_of_order) == items_.end()) return;
    std::stable_sort(items_.begin(), items_.end(), less);
    auto out = items_.begin();
    for (auto run = items_.begin(); run != items_.end();) {
      auto next = run + 1;
      while (next != items_.end() && next->first == run->first) ++next;
      const auto kept = keep == Keep::First ? run : next - 1;
      if (out != kept) *out = std::move(*kept);
      ++out;
      run = next;
    }
    items_.erase(out, items_.end());
  }

  std::vector<value_type> items_;
};

}  // namespace dataview
