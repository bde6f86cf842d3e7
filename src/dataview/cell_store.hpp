#pragma once
// The cells of one result set's rows, held once for all of them.
//
// A large reply holds millions of cells under a handful of column ids. Rows
// therefore keep no (id, value) pairs: the store keeps each column id, pivot
// column key and measure id once, and every row's values as one run of
// 8-byte cells ("slab") lined up with those ids by position. A cell is a
// number, a text (its bytes in the store's text chunks, with no per-text
// allocation) or nothing. Slabs and texts live in chunks that are never
// reallocated, so building a store never copies what it already holds and
// its peak memory is what it keeps plus the last chunk's unused tail.
//
// Rows refer to their slabs by `CellStore::Ref`; `cells(ref)` and
// `fan(ref)` read them as ordered (id, value) views without a copy. A view
// and the texts it hands out live as long as the store is neither changed
// nor destroyed. A copied store is a full copy with the same refs.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dataview/sorted_map.hpp"

namespace dataview {

// The value of one field in one row or group: a number (64-bit float) or a
// text. Which alternative is held is meaningful: the number 3 and the text "3"
// are different values.
using FieldValue = std::variant<double, std::string>;
using DocCell = FieldValue;
// A value as a store holds it, read in place: the text views the store.
using FieldRef = std::variant<double, std::string_view>;

inline FieldValue to_value(const FieldRef& v) {
  if (const double* d = std::get_if<double>(&v)) return FieldValue(*d);
  return FieldValue(std::string(std::get<std::string_view>(v)));
}
inline FieldRef ref_of(const FieldValue& v) {
  if (const double* d = std::get_if<double>(&v)) return FieldRef(*d);
  return FieldRef(std::string_view(std::get<std::string>(v)));
}

// Field id -> value, ordered by the bytes of the id; an id occurs once. A
// missing id is a missing value, not an empty text. The owned form rows are
// built from by hand (the mock engine, tools, tests) and that small readers
// copy a row into.
using ValueMap = SortedMap<FieldValue>;
using CellMap = ValueMap;
// Pivot column key -> the values of the pivot's measures under that column.
using PivotFan = SortedMap<ValueMap>;

// A list of distinct texts (column ids, pivot keys or measure ids), each at
// the index it was added at, with their byte order.
class NameList {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  std::size_t size() const { return texts_.size(); }
  const std::string& operator[](std::uint32_t i) const { return texts_[i]; }
  // Indices in rising byte order of their texts.
  const std::vector<std::uint32_t>& order() const { return order_; }
  std::uint32_t find(std::string_view text) const;
  // The index of `text`, added when new.
  std::uint32_t add(std::string_view text);
  // The index of each text of `texts` (added when new), one sort for all.
  template <class Texts, class TextOf>
  std::vector<std::uint32_t> add_all(const Texts& texts, TextOf&& text_of);

  friend bool operator==(const NameList&, const NameList&) = default;

 private:
  std::vector<std::string> texts_;
  std::vector<std::uint32_t> order_;
};

class CellStore;

// One 8-byte cell: a double, or (in the NaN space no arithmetic produces) a
// text's place in the store, or nothing. A NaN that would read as one of
// those is held as the quiet NaN: a NaN's payload is never meaningful here.
class Cell {
 public:
  Cell() = default;
  static Cell number(double v) {
    std::uint64_t b = std::bit_cast<std::uint64_t>(v);
    if ((b >> 48) >= kTextTag) b = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
    return Cell(b);
  }
  bool missing() const { return bits_ == kMissingBits; }
  bool is_text() const { return (bits_ >> 48) == kTextTag; }
  bool is_number() const { return (bits_ >> 48) < kTextTag; }
  double as_number() const { return std::bit_cast<double>(bits_); }
  friend bool operator==(Cell, Cell) = default;

 private:
  friend class CellStore;
  static constexpr std::uint64_t kTextTag = 0xFFFE;
  static constexpr std::uint64_t kMissingBits = ~std::uint64_t{0};
  explicit Cell(std::uint64_t bits) : bits_(bits) {}
  std::uint64_t bits_ = kMissingBits;
};

// The forward iterator of a view that walks a name order and leaves out the
// places without a value: `View::entry_at(at)` reads the entry at a place of
// the order, `View::present_from(at)` answers the first place from `at` on
// that holds one (the end of the order when none does).
template <class View, class EntryT>
class PresentIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = EntryT;
  using difference_type = std::ptrdiff_t;
  using reference = EntryT;
  using pointer = void;
  PresentIterator() = default;
  EntryT operator*() const { return view_->entry_at(at_); }
  PresentIterator& operator++() {
    at_ = view_->present_from(at_ + 1);
    return *this;
  }
  PresentIterator operator++(int) {
    PresentIterator was = *this;
    ++*this;
    return was;
  }
  friend bool operator==(const PresentIterator& a, const PresentIterator& b) { return a.at_ == b.at_; }

 private:
  friend View;
  PresentIterator(const View* view, std::size_t at) : view_(view), at_(view->present_from(at)) {}
  const View* view_ = nullptr;
  std::size_t at_ = 0;  // into the view's order
};

// A run of cells lined up with one name list: (name, value) pairs in the
// byte order of the names, missing cells left out.
class CellsView {
 public:
  struct Entry {
    std::string_view first;  // the id
    FieldRef second;         // the value
  };
  using iterator = PresentIterator<CellsView, Entry>;

  CellsView() = default;
  CellsView(const CellStore* store, const NameList* names, const Cell* cells, std::uint32_t width)
      : store_(store), names_(names), cells_(cells), width_(width) {}

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, names_ ? names_->size() : 0); }
  bool empty() const { return begin() == end(); }
  std::size_t size() const;
  // The value under `id`; nothing when the row has none.
  std::optional<FieldRef> get(std::string_view id) const;
  bool contains(std::string_view id) const { return get(id).has_value(); }
  // The value at the name's index in its list (`CellStore::columns()` and
  // the like): no search, for readers that look one id up in many rows.
  std::optional<FieldRef> at_index(std::uint32_t index) const;
  // The cells as an owned map.
  ValueMap to_map() const;

  friend bool operator==(const CellsView& a, const CellsView& b);
  friend bool operator==(const CellsView& a, const ValueMap& b);

 private:
  friend iterator;
  Entry entry_at(std::size_t at) const;
  std::size_t present_from(std::size_t at) const;
  const CellStore* store_ = nullptr;
  const NameList* names_ = nullptr;
  const Cell* cells_ = nullptr;
  std::uint32_t width_ = 0;
};

// A pivot row's fan: (column key, measures) pairs in the byte order of the
// keys, keys whose measures are all missing left out.
class FanView {
 public:
  struct Entry {
    std::string_view first;  // the column key
    CellsView second;        // the measures' values under it
  };
  using iterator = PresentIterator<FanView, Entry>;

  FanView() = default;
  FanView(const CellStore* store, const Cell* cells, std::uint32_t keys, std::uint32_t measures)
      : store_(store), cells_(cells), keys_(keys), measures_(measures) {}

  iterator begin() const { return iterator(this, 0); }
  iterator end() const;
  bool empty() const { return begin() == end(); }
  std::size_t size() const;
  std::optional<CellsView> get(std::string_view key) const;
  PivotFan to_map() const;

  friend bool operator==(const FanView& a, const FanView& b);
  friend bool operator==(const FanView& a, const PivotFan& b);

 private:
  friend iterator;
  Entry entry_at(std::size_t at) const;
  std::size_t present_from(std::size_t at) const;
  CellsView slice(std::uint32_t key) const;
  const CellStore* store_ = nullptr;
  const Cell* cells_ = nullptr;
  std::uint32_t keys_ = 0;
  std::uint32_t measures_ = 0;
};

class CellStore {
 public:
  using Ref = std::uint32_t;
  static constexpr Ref kNone = std::numeric_limits<Ref>::max();

  CellStore() = default;
  CellStore(const CellStore& other);
  CellStore& operator=(const CellStore& other);
  CellStore(CellStore&&) noexcept = default;
  CellStore& operator=(CellStore&&) noexcept = default;

  // ---- names, each held once
  NameList& columns() { return columns_; }
  const NameList& columns() const { return columns_; }
  NameList& keys() { return keys_; }  // pivot column keys
  const NameList& keys() const { return keys_; }
  NameList& measures() { return measures_; }
  const NameList& measures() const { return measures_; }

  // ---- building
  // A text cell holding a copy of `text`.
  Cell text(std::string_view text);
  Cell value(const FieldRef& v) { return v.index() == 0 ? Cell::number(std::get<0>(v)) : text(std::get<1>(v)); }
  // A slab of the given cells, lined up with the columns (`cells[i]` under
  // column i); nothing (`kNone`) when every cell is missing.
  Ref add_cells(const Cell* cells, std::uint32_t width);
  // A fan slab: `keys` runs of `measures` cells, run k under pivot key k,
  // cell m of a run under measure m; nothing when every cell is missing.
  Ref add_fan(const Cell* cells, std::uint32_t keys, std::uint32_t measures);
  // A slab of the map's cells, its ids added to the columns.
  Ref add_cells(const ValueMap& cells);
  Ref add_fan(const PivotFan& fan);
  // Sets (or, with nothing, clears) one cell of a slab made by `add_cells`;
  // a slab too narrow for the id is made anew and `ref` moved to it.
  void set(Ref& ref, std::string_view id, const std::optional<FieldRef>& value);

  // ---- reading
  CellsView cells(Ref ref) const;
  FanView fan(Ref ref) const;
  std::string_view text_of(Cell c) const;
  FieldRef ref(Cell c) const { return c.is_text() ? FieldRef(text_of(c)) : FieldRef(c.as_number()); }
  std::optional<FieldRef> get(Cell c) const {
    if (c.missing()) return std::nullopt;
    return ref(c);
  }

  // Bytes held by chunks and tables (for logs and tests).
  std::size_t bytes() const;

 private:
  struct Slab {
    std::uint32_t chunk = 0;
    std::uint32_t offset = 0;
    std::uint32_t width = 0;     // cells of a row slab, keys of a fan slab
    std::uint32_t measures = 0;  // 0 for a row slab
  };
  template <class T>
  struct Chunks {
    std::vector<std::unique_ptr<T[]>> blocks;
    std::vector<std::size_t> capacity;
    std::size_t used = 0;  // in the last block
    // Room for `n` contiguous items: (block, offset).
    std::pair<std::uint32_t, std::uint32_t> take(std::size_t n, std::size_t first_block, std::size_t largest_block);
    void copy_from(const Chunks& other);
  };
  Ref add_slab(const Cell* cells, std::uint32_t width, std::uint32_t measures);
  const Cell* cells_of(const Slab& s) const { return cell_chunks_.blocks[s.chunk].get() + s.offset; }

  NameList columns_;
  NameList keys_;
  NameList measures_;
  std::vector<Slab> slabs_;
  Chunks<Cell> cell_chunks_;
  Chunks<char> text_chunks_;
};

// ---- inline parts --------------------------------------------------------------

template <class Texts, class TextOf>
std::vector<std::uint32_t> NameList::add_all(const Texts& texts, TextOf&& text_of) {
  std::vector<std::uint32_t> out;
  out.reserve(std::size(texts));
  // Few names: one at a time. Many: the new ones sorted once and merged.
  if (std::size(texts) < 64) {
    for (const auto& t : texts) out.push_back(add(text_of(t)));
    return out;
  }
  std::vector<std::pair<std::string_view, std::size_t>> wanted;
  wanted.reserve(std::size(texts));
  std::size_t i = 0;
  for (const auto& t : texts) wanted.emplace_back(std::string_view(text_of(t)), i++);
  std::stable_sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.assign(wanted.size(), kNone);
  std::vector<std::uint32_t> added;
  for (std::size_t j = 0; j < wanted.size(); ++j) {
    if (j > 0 && wanted[j].first == wanted[j - 1].first) {
      out[wanted[j].second] = out[wanted[j - 1].second];
      continue;
    }
    std::uint32_t at = find(wanted[j].first);
    if (at == kNone) {
      at = static_cast<std::uint32_t>(texts_.size());
      texts_.emplace_back(wanted[j].first);
      added.push_back(at);
    }
    out[wanted[j].second] = at;
  }
  if (!added.empty()) {
    // `added` is in byte order already; merge it into the order.
    std::vector<std::uint32_t> merged;
    merged.reserve(order_.size() + added.size());
    std::merge(order_.begin(), order_.end(), added.begin(), added.end(), std::back_inserter(merged),
               [&](std::uint32_t a, std::uint32_t b) { return texts_[a] < texts_[b]; });
    order_ = std::move(merged);
  }
  return out;
}

inline CellsView::Entry CellsView::entry_at(std::size_t at) const {
  const std::uint32_t i = names_->order()[at];
  return Entry{(*names_)[i], store_->ref(cells_[i])};
}

inline std::size_t CellsView::present_from(std::size_t at) const {
  if (!names_) return at;
  const auto& order = names_->order();
  while (at < order.size() && (order[at] >= width_ || cells_[order[at]].missing())) ++at;
  return at;
}

inline std::optional<FieldRef> CellsView::at_index(std::uint32_t index) const {
  if (index >= width_) return std::nullopt;
  return store_->get(cells_[index]);
}

inline std::optional<FieldRef> CellsView::get(std::string_view id) const {
  if (!names_ || width_ == 0) return std::nullopt;
  return at_index(names_->find(id));
}

}  // namespace dataview
