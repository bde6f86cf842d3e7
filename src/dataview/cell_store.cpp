/*
 * Stores the cells of result sets compactly: fixed-size cells in one series of growing chunks,
 * length-prefixed text in another. A slab is one contiguous run of cells, either a row indexed by
 * column or a fan laid out as keys by measures, and callers hold it as a Ref, an index into the
 * slab table. Column, key and measure names are interned, and a name's index is its position
 * within a slab, so indexes must not change once given out. Views own nothing and point into the
 * chunks; growth adds chunks without moving old ones, so views survive it but not the store's
 * destruction or reassignment. A slab may be narrower than today's name lists, and readers treat
 * what lies past its end as missing.
 */
#include "dataview/cell_store.hpp"

#include <algorithm>
#include <cstring>

namespace dataview {

namespace {

// Slab chunks start at 4,096 cells and double up to 1 Mi cells (8 MiB);
// text chunks start at 16 KiB and double up to 4 MiB. A larger slab or text
// gets a chunk of its own size.
constexpr std::size_t kFirstCells = 4096;
constexpr std::size_t kLargestCells = std::size_t{1} << 20;
constexpr std::size_t kFirstText = 16 << 10;
constexpr std::size_t kLargestText = 4 << 20;

// Text length prefixes: 7 bits a byte, low bits first.
std::size_t put_length(char* at, std::size_t n) {
  // Each byte but the last has its high bit set. 300 is written as AC 02: the low seven bits, 44,
  // with the high bit, then 300 >> 7 = 2.
  std::size_t k = 0;
  while (n >= 0x80) {
    at[k++] = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  at[k++] = static_cast<char>(n);
  return k;
}

// Must agree with put_length for every n, since text() reserves room by this count before writing.
// Zero still takes one byte.
std::size_t length_bytes(std::size_t n) {
  std::size_t k = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++k;
  }
  return k;
}

}  // namespace

// ---- NameList ----------------------------------------------------------------------

std::uint32_t NameList::find(std::string_view text) const {
  // Binary search through order_, which lists the indexes of texts_ sorted by text.
  std::size_t lo = 0;
  std::size_t n = order_.size();
  while (n > 0) {
    const std::size_t half = n / 2;
    if (std::string_view(texts_[order_[lo + half]]) < text) {
      lo += half + 1;
      n -= half + 1;
    } else {
      n = half;
    }
  }
  if (lo < order_.size() && texts_[order_[lo]] == text) return order_[lo];
  return kNone;
}

// A known name gives back its old index. A new one goes to the end of texts_ and only order_
// shifts, so earlier indexes hold: adding "b" then "a" leaves texts_ as {b, a} and order_ as {1,
// 0}.
std::uint32_t NameList::add(std::string_view text) {
  const auto at = std::lower_bound(order_.begin(), order_.end(), text,
                                   [&](std::uint32_t i, std::string_view t) { return std::string_view(texts_[i]) < t; });
  if (at != order_.end() && texts_[*at] == text) return *at;
  const auto index = static_cast<std::uint32_t>(texts_.size());
  texts_.emplace_back(text);
  order_.insert(at, index);
  return index;
}

// ---- views ----------------------------------------------------------------------------

std::size_t CellsView::size() const {
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < width_; ++i) n += cells_[i].missing() ? 0 : 1;
  return n;
}

ValueMap CellsView::to_map() const {
  std::vector<ValueMap::value_type> items;
  for (const auto& [id, v] : *this) items.emplace_back(std::string(id), to_value(v));
  return ValueMap::from_items(std::move(items), ValueMap::Keep::First);
}

namespace {

bool same_value(const FieldRef& a, const FieldRef& b) { return a == b; }

// Values of different alternatives are unequal, with no conversion between them.
bool same_value(const FieldRef& a, const FieldValue& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == 0) return std::get<0>(a) == std::get<0>(b);
  return std::get<1>(a) == std::get<1>(b);
}

// Compares names, not indexes, so two stores that interned their names in different orders can
// still match. Both sides must iterate in the same name order.
template <class A, class B, class Same>
bool same_entries(const A& a, const B& b, Same&& same) {
  auto i = a.begin();
  auto j = b.begin();
  for (; i != a.end() && j != b.end(); ++i, ++j) {
    const auto x = *i;
    const auto& y = *j;
    if (x.first != std::string_view(y.first) || !same(x.second, y.second)) return false;
  }
  return i == a.end() && j == b.end();
}

}  // namespace

bool operator==(const CellsView& a, const CellsView& b) {
  return same_entries(a, b, [](const FieldRef& x, const FieldRef& y) { return same_value(x, y); });
}

bool operator==(const CellsView& a, const ValueMap& b) {
  return same_entries(a, b, [](const FieldRef& x, const FieldValue& y) { return same_value(x, y); });
}

// With 3 measures, key 2 covers cells 6 to 8. The key must be below keys_, which callers check
// first.
CellsView FanView::slice(std::uint32_t key) const {
  return CellsView(store_, &store_->measures(), cells_ + std::size_t{key} * measures_, measures_);
}

// Here `at` is a position in name order, not a key index; order() turns one into the other.
FanView::Entry FanView::entry_at(std::size_t at) const {
  const std::uint32_t k = store_->keys().order()[at];
  return Entry{store_->keys()[k], slice(k)};
}

// Finds the next position whose key has a value in this fan. Keys interned after the fan was
// stored (k >= keys_) and keys with only missing cells are passed over. When none is left the
// result is the key count, which is what end() holds.
std::size_t FanView::present_from(std::size_t at) const {
  if (!store_) return at;
  const auto& order = store_->keys().order();
  while (at < order.size()) {
    const std::uint32_t k = order[at];
    if (k < keys_) {
      const Cell* run = cells_ + std::size_t{k} * measures_;
      if (std::any_of(run, run + measures_, [](Cell c) { return !c.missing(); })) return at;
    }
    ++at;
  }
  return at;
}

FanView::iterator FanView::end() const { return iterator(this, store_ ? store_->keys().size() : 0); }

std::size_t FanView::size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

std::optional<CellsView> FanView::get(std::string_view key) const {
  if (!store_) return std::nullopt;
  const std::uint32_t k = store_->keys().find(key);
  if (k == NameList::kNone || k >= keys_) return std::nullopt;
  CellsView s = slice(k);
  if (s.empty()) return std::nullopt;
  return s;
}

PivotFan FanView::to_map() const {
  std::vector<PivotFan::value_type> items;
  for (const auto& [key, values] : *this) items.emplace_back(std::string(key), values.to_map());
  return PivotFan::from_items(std::move(items), PivotFan::Keep::First);
}

bool operator==(const FanView& a, const FanView& b) {
  return same_entries(a, b, [](const CellsView& x, const CellsView& y) { return x == y; });
}

bool operator==(const FanView& a, const PivotFan& b) {
  return same_entries(a, b, [](const CellsView& x, const ValueMap& y) { return x == y; });
}

// ---- chunks ------------------------------------------------------------------------------

template <class T>
std::pair<std::uint32_t, std::uint32_t> CellStore::Chunks<T>::take(std::size_t n, std::size_t first_block,
                                                                   std::size_t largest_block) {
  // Only the last block is tried, and a run is never split. With 384 bytes left of 16 KiB, a
  // request for 500 opens a 32 KiB block and gets {1, 0}; the 384 stay unused.
  if (blocks.empty() || capacity.back() - used < n) {
    // Taking the minimum also brings growth back to the largest regular size after an oversized
    // block.
    const std::size_t next = blocks.empty() ? first_block : std::min(capacity.back() * 2, largest_block);
    const std::size_t size = std::max(next, n);
    blocks.push_back(std::make_unique_for_overwrite<T[]>(size));
    capacity.push_back(size);
    used = 0;
  }
  const auto at = std::pair{static_cast<std::uint32_t>(blocks.size() - 1), static_cast<std::uint32_t>(used)};
  used += n;
  return at;
}

// Keeps block numbers and offsets as they were, so slabs and text cells copied from the other
// store still find their data.
template <class T>
void CellStore::Chunks<T>::copy_from(const Chunks& other) {
  blocks.clear();
  capacity = other.capacity;
  used = other.used;
  for (std::size_t b = 0; b < other.blocks.size(); ++b) {
    const std::size_t filled = b + 1 == other.blocks.size() ? other.used : other.capacity[b];
    blocks.push_back(std::make_unique_for_overwrite<T[]>(other.capacity[b]));
    std::copy_n(other.blocks[b].get(), filled, blocks.back().get());
  }
}

CellStore::CellStore(const CellStore& other)
    : columns_(other.columns_), keys_(other.keys_), measures_(other.measures_), slabs_(other.slabs_) {
  cell_chunks_.copy_from(other.cell_chunks_);
  text_chunks_.copy_from(other.text_chunks_);
}

// The copy is complete before it is moved in, so a failed allocation leaves this store as it was.
CellStore& CellStore::operator=(const CellStore& other) {
  if (this != &other) *this = CellStore(other);
  return *this;
}

// ---- building ------------------------------------------------------------------------------

Cell CellStore::text(std::string_view text) {
  const std::size_t need = length_bytes(text.size()) + text.size();
  const auto [block, offset] = text_chunks_.take(need, kFirstText, kLargestText);
  char* at = text_chunks_.blocks[block].get() + offset;
  const std::size_t k = put_length(at, text.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(at + k, text.data(), text.size());
  // The tag fills the top 16 bits, the block number the next 16 and the offset the low 32.
  return Cell((Cell::kTextTag << 48) | (std::uint64_t{block} << 32) | offset);
}

std::string_view CellStore::text_of(Cell c) const {
  const auto block = static_cast<std::uint32_t>((c.bits_ >> 32) & 0xFFFF);
  const auto offset = static_cast<std::uint32_t>(c.bits_);
  const char* at = text_chunks_.blocks[block].get() + offset;
  std::size_t n = 0;
  int shift = 0;
  // Undoes put_length: AC 02 gives 44 + (2 << 7) = 300, and `at` is left on the first character.
  for (;;) {
    const auto byte = static_cast<unsigned char>(*at++);
    n |= std::size_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) break;
    shift += 7;
  }
  return std::string_view(at, n);
}

CellStore::Ref CellStore::add_slab(const Cell* cells, std::uint32_t width, std::uint32_t measures) {
  const std::size_t n = measures ? std::size_t{width} * measures : width;
  // An empty or wholly missing run takes no storage; this also covers the null pointer of an empty
  // row.
  if (std::all_of(cells, cells + n, [](Cell c) { return c.missing(); })) return kNone;
  const auto [block, offset] = cell_chunks_.take(n, kFirstCells, kLargestCells);
  std::copy_n(cells, n, cell_chunks_.blocks[block].get() + offset);
  slabs_.push_back(Slab{block, offset, width, measures});
  return static_cast<Ref>(slabs_.size() - 1);
}

CellStore::Ref CellStore::add_cells(const Cell* cells, std::uint32_t width) { return add_slab(cells, width, 0); }

CellStore::Ref CellStore::add_fan(const Cell* cells, std::uint32_t keys, std::uint32_t measures) {
  // Zero measures marks a plain row in the slab table, so such a fan must not reach add_slab.
  if (measures == 0) return kNone;
  return add_slab(cells, keys, measures);
}

CellStore::Ref CellStore::add_cells(const ValueMap& map) {
  std::vector<Cell> row;
  for (const auto& [id, v] : map) {
    const std::uint32_t i = columns_.add(id);
    // The row reaches only to its highest column: a map holding just column 2 makes three cells,
    // the first two missing.
    if (row.size() <= i) row.resize(i + 1);
    row[i] = value(ref_of(v));
  }
  return add_cells(row.data(), static_cast<std::uint32_t>(row.size()));
}

CellStore::Ref CellStore::add_fan(const PivotFan& fan) {
  // All names are interned before the run is sized, because the measure count is its stride. With
  // 2 measures, key 3 and measure 1 land at 3 * 2 + 1 = 7.
  for (const auto& [key, values] : fan) {
    keys_.add(key);
    for (const auto& [id, v] : values) measures_.add(id);
  }
  const auto k = static_cast<std::uint32_t>(keys_.size());
  const auto m = static_cast<std::uint32_t>(measures_.size());
  std::vector<Cell> run(std::size_t{k} * m);
  for (const auto& [key, values] : fan) {
    const std::size_t at = std::size_t{keys_.find(key)} * m;
    for (const auto& [id, v] : values) run[at + measures_.find(id)] = value(ref_of(v));
  }
  return add_fan(run.data(), k, m);
}

void CellStore::set(Ref& ref, std::string_view id, const std::optional<FieldRef>& v) {
  // Clearing a value only looks the name up, so an unknown id does not become a column.
  const std::uint32_t i = v ? columns_.add(id) : columns_.find(id);
  if (i == NameList::kNone) return;
  const Cell c = v ? value(*v) : Cell();
  // Written in place, so every holder of this ref sees the change.
  if (ref != kNone && i < slabs_[ref].width) {
    const Slab& s = slabs_[ref];
    cell_chunks_.blocks[s.chunk][s.offset + i] = c;
    return;
  }
  if (!v) return;
  // The slab is too narrow, so a wider copy replaces it and the caller's ref is repointed; the old
  // slab keeps its space. Setting column 4 on a width of 2 copies cells 0 and 1 and leaves 2 and 3
  // missing.
  std::vector<Cell> row(i + 1);
  if (ref != kNone) std::copy_n(cells_of(slabs_[ref]), slabs_[ref].width, row.begin());
  row[i] = c;
  ref = add_cells(row.data(), static_cast<std::uint32_t>(row.size()));
}

// ---- reading -----------------------------------------------------------------------------------

CellsView CellStore::cells(Ref ref) const {
  // A ref to a fan reads as an empty row here, just as fan() gives an empty fan for a row's ref.
  if (ref == kNone || ref >= slabs_.size() || slabs_[ref].measures != 0) return CellsView(this, &columns_, nullptr, 0);
  const Slab& s = slabs_[ref];
  return CellsView(this, &columns_, cells_of(s), s.width);
}

FanView CellStore::fan(Ref ref) const {
  if (ref == kNone || ref >= slabs_.size() || slabs_[ref].measures == 0) return FanView(this, nullptr, 0, 0);
  const Slab& s = slabs_[ref];
  return FanView(this, cells_of(s), s.width, s.measures);
}

// Counts reserved capacity rather than cells in use, and leaves out the name lists.
std::size_t CellStore::bytes() const {
  std::size_t n = slabs_.capacity() * sizeof(Slab);
  for (std::size_t c : cell_chunks_.capacity) n += c * sizeof(Cell);
  for (std::size_t c : text_chunks_.capacity) n += c;
  return n;
}

}  // namespace dataview
