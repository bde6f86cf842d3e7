/*
 * Turns two row snapshots into a set of added, removed and changed rows. Each snapshot is first
 * flattened into an index sorted by path, and compare then walks both indexes side by side, as
 * two_sided does with the cells of a row found in both. These merges rely on both inputs being in
 * the same order, so the sorting in row_index, the order of IndexedRow::cells and the two
 * comparison functions must agree. Labels and values are borrowed from the snapshots until a
 * difference is recorded, when they are converted for the result. Numbers are compared at
 * per-field decimals that precisions works out from the view's formats.
 */
#include "dataview/diff.hpp"

#include <algorithm>
#include <cmath>

#include "base/log.hpp"
#include "dataview/spec.hpp"

namespace dataview::diff {

namespace {

constexpr std::string_view kLogTarget = "dataview::diff";
// Precisions::default_decimals in the header has its own initial 2, so change the two together.
constexpr std::uint8_t kDefaultDecimals = 2;

// Powers of ten up to 10^15, each exact in a double.
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Nearest whole number, a remainder of exactly one half going up.
double round_half_up(double x) {
  // Flooring first makes negative halves go up too: -2.5 floors to -3, the remainder is 0.5, and
  // the result is -2.
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1.0 : f;
}

// `decimals` is asked only for two finite numbers that are not exactly equal.
template <class Decimals>
bool numbers_equal(double a, double b, Decimals&& decimals) {
  // Equal infinities and pairs of NaN count as unchanged here; the check below would call them
  // different.
  if (a == b || (std::isnan(a) && std::isnan(b))) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  // The cap keeps the index inside the 16-entry table.
  const double s = kPow10[std::min<std::uint8_t>(decimals(), 15)];
  const double sa = s * a;
  const double sb = s * b;
  // Scaling can overflow: 1e308 at 2 decimals becomes infinity. Two different huge numbers would
  // then look equal, so they are reported as different.
  if (!std::isfinite(sa) || !std::isfinite(sb)) return false;
  // This compares rounded values, not a distance. At 2 decimals 1.006 and 1.014 both give 101 and
  // are equal, while 1.004 and 1.006 give 100 and 101 and differ.
  return round_half_up(sa) == round_half_up(sb);
}

// A number never equals a text. The decimals are passed as a callable, so the map lookup happens
// only for two numbers that need rounding.
template <class Decimals>
bool values_equal(const FieldRef& a, const FieldRef& b, Decimals&& decimals) {
  const double* x = std::get_if<double>(&a);
  const double* y = std::get_if<double>(&b);
  if (x && y) return numbers_equal(*x, *y, decimals);
  if (x || y) return false;
  return std::get<std::string_view>(a) == std::get<std::string_view>(b);
}

// The same id may have different decimals as a plain column and as a pivot column, so the cell's
// pivot key picks the map. The maps' transparent comparator accepts the string_view without
// building a string.
std::uint8_t decimals_of(const Precisions& p, const IndexedCell& cell) {
  const auto& map = cell.pivot ? p.pivot_columns : p.columns;
  auto it = map.find(cell.column);
  return it == map.end() ? p.default_decimals : it->second;
}

// A delta that is not a finite number is no delta.
std::optional<double> finite(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<double> number_of(const FieldRef& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  return std::nullopt;
}

// An empty optional sorts before any set one, so a row's own cells precede its pivot cells, as
// IndexedRow::cells writes them. The merge in two_sided would mispair cells if the two orders
// differed.
std::weak_ordering key_order(const IndexedCell& a, const IndexedCell& b) {
  if (auto c = a.pivot <=> b.pivot; c != 0) return c;
  return a.column <=> b.column;
}

// Copies the borrowed key text into strings, because the change set may outlive the snapshot.
CellKey key_of(const IndexedCell& c) {
  CellKey k;
  k.column = std::string(c.column);
  if (c.pivot) k.pivot = std::string(*c.pivot);
  return k;
}

RowPath path_of(const RowIndex& index, const IndexedRow& row) {
  const auto p = index.path(row);
  return RowPath(p.begin(), p.end());
}

// Compares label by label, and a path sorts before its extensions: [A], then [A, X], then [B].
// That is the order in which row_index emits rows.
template <class A, class B>
std::weak_ordering path_order(const A& a, const B& b) {
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                [](std::string_view x, std::string_view y) { return x <=> y; });
}

// A row present on one side only: every cell is kept.
RowChange one_sided(const IndexedRow& row, ChangeKind kind, std::vector<IndexedCell>& cells) {
  RowChange change;
  change.kind = kind;
  row.cells(cells);
  for (const IndexedCell& c : cells) {
    CellChange cell;
    const std::optional<double> n = number_of(c.value);
    if (kind == ChangeKind::Added) {
      cell.after = to_value(c.value);
      if (n) cell.delta = finite(*n);
    } else {
      cell.before = to_value(c.value);
      // The missing side counts as zero: a removed 5 has delta -5, an added 5 has delta 5. Text
      // has no delta.
      if (n) cell.delta = finite(-*n);
    }
    change.cells.emplace_hint(change.cells.end(), key_of(c), std::move(cell));
  }
  return change;
}

// The cells of a row present on both sides that differ.
RowChange two_sided(const IndexedRow& before, const IndexedRow& after, const Precisions& p,
                    std::vector<IndexedCell>& old_cells, std::vector<IndexedCell>& new_cells) {
  RowChange change;
  change.kind = ChangeKind::Changed;
  before.cells(old_cells);
  after.cells(new_cells);
  auto put = [&](const IndexedCell& key, CellChange cell) {
    change.cells.emplace_hint(change.cells.end(), key_of(key), std::move(cell));
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < old_cells.size() || j < new_cells.size()) {
    // An exhausted side makes the other side's cell count as the smaller one, so the leftovers
    // drain through the same branches. The loop condition rules out both being exhausted.
    const auto order = i == old_cells.size()   ? std::weak_ordering::greater
                       : j == new_cells.size() ? std::weak_ordering::less
                                               : key_order(old_cells[i], new_cells[j]);
    if (order < 0) {
      const IndexedCell& c = old_cells[i++];
      // Unlike in one_sided, a cell that only one version of a shared row has gets no delta, even
      // when it is a number.
      put(c, CellChange{std::nullopt, to_value(c.value), std::nullopt});
    } else if (order > 0) {
      const IndexedCell& c = new_cells[j++];
      put(c, CellChange{std::nullopt, std::nullopt, to_value(c.value)});
    } else {
      const IndexedCell& a = old_cells[i++];
      const IndexedCell& b = new_cells[j++];
      // Both cells have the same key here, so looking up the decimals by either gives the same
      // answer.
      if (values_equal(a.value, b.value, [&] { return decimals_of(p, a); })) continue;
      CellChange cell{std::nullopt, to_value(a.value), to_value(b.value)};
      const std::optional<double> x = number_of(a.value);
      const std::optional<double> y = number_of(b.value);
      // The delta uses the unrounded values: 1.004 to 1.006 gives about 0.002, not 0.01.
      if (x && y) cell.delta = finite(*y - *x);
      put(a, std::move(cell));
    }
  }
  return change;
}

}  // namespace

void IndexedRow::cells(std::vector<IndexedCell>& out) const {
  // Clearing keeps the capacity, which lets compare reuse two buffers for all rows.
  out.clear();
  for (const auto& [id, value] : rows->cells(*node)) out.push_back(IndexedCell{std::nullopt, id, value});
  if (!pivot_cells) return;
  for (const auto& [column_key, values] : rows->fan(*node)) {
    for (const auto& [id, value] : values) out.push_back(IndexedCell{column_key, id, value});
  }
}

// A binary search, valid only while rows stay in path order. The result points into rows, so it
// lasts no longer than that vector's elements.
const IndexedRow* RowIndex::find(const RowPath& wanted) const {
  auto it = std::lower_bound(rows.begin(), rows.end(), wanted,
                             [&](const IndexedRow& row, const RowPath& p) { return path_order(path(row), p) < 0; });
  if (it == rows.end() || path_order(path(*it), wanted) != 0) return nullptr;
  return &*it;
}

std::uint8_t format_decimals(const std::optional<std::string>& format) {
  // At least three characters are needed: a two-letter prefix and something after it. This also
  // makes the front() call below valid.
  if (!format || format->size() < 3) return kDefaultDecimals;
  std::string_view rest = std::string_view(*format).substr(2);
  if (rest.front() == '+') rest.remove_prefix(1);
  // Reached by a prefix followed by a lone plus sign, such as "DP+".
  if (rest.empty()) return kDefaultDecimals;
  unsigned n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return kDefaultDecimals;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 9) return kDefaultDecimals;  // also stops long digit runs before they overflow
  }
  const std::string_view prefix = std::string_view(*format).substr(0, 2);
  if (prefix == "DP") return static_cast<std::uint8_t>(n);
  // "PC1" gives 3, and the largest result, from "PC9", is 11, which is within the power table.
  if (prefix == "PC") return static_cast<std::uint8_t>(n + 2);
  return kDefaultDecimals;
}

Precisions precisions(const DataViewSpec& spec) {
  Precisions p;
  p.default_decimals = kDefaultDecimals;
  for (const FieldSpec& f : spec.columns) p.columns.insert_or_assign(f.id, format_decimals(f.format));
  for (const FieldSpec& f : spec.pivot_columns) p.pivot_columns.insert_or_assign(f.id, format_decimals(f.format));
  return p;
}

// The index is made level by level: the children of one path (of every node
// with that path, in depth-first order) are stably sorted by label, and each
// run of equal labels becomes one row, the last node of the run, whose
// children are the run's children together. Rows so come out in path order
// without sorting whole paths, and the later of two equal paths wins.
RowIndex row_index(const Rows& snapshot) {
  const bool pivot = std::holds_alternative<PivotRows>(snapshot);
  const std::vector<RowNode>& top =
      pivot ? std::get<PivotRows>(snapshot).rows : std::get<TreeRows>(snapshot).rows;
  const RowsStore& store = pivot ? static_cast<const RowsStore&>(std::get<PivotRows>(snapshot))
                                 : static_cast<const RowsStore&>(std::get<TreeRows>(snapshot));

  using Level = std::vector<const RowNode*>;
  // Stability matters: equal labels must stay in depth-first order for the last node of a run to
  // be the later one.
  auto sorted_level = [](Level level) {
    auto by_key = [](const RowNode* a, const RowNode* b) { return a->key < b->key; };
    if (!std::is_sorted(level.begin(), level.end(), by_key)) std::stable_sort(level.begin(), level.end(), by_key);
    return level;
  };
  // One open level of the walk, with next at the first node not yet handled. The explicit stack
  // replaces recursion, and its size is the depth of the current row.
  struct Frame {
    Level nodes;
    std::size_t next = 0;
  };

  RowIndex index;
  Level first;
  first.reserve(top.size());
  for (const RowNode& n : top) first.push_back(&n);
  std::vector<Frame> stack;
  stack.push_back(Frame{sorted_level(std::move(first)), 0});
  std::vector<std::string_view> path;
  std::uint64_t dropped = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.nodes.size()) {
      stack.pop_back();
      continue;
    }
    const std::size_t begin = f.next;
    std::size_t end = begin + 1;
    while (end < f.nodes.size() && f.nodes[end]->key == f.nodes[begin]->key) ++end;
    // Advance before any push: push_back may reallocate the stack and leave f dangling.
    f.next = end;
    // Labels A, A, B form two runs. The second A supplies the row's cells, and the first A
    // contributes only its children.
    const RowNode& row = *f.nodes[end - 1];

    // The first (depth - 1) labels are the open ancestors'; whatever follows
    // them belongs to a finished subtree.
    path.resize(stack.size() - 1);
    path.push_back(row.key);
    // The start is read before the path is appended. For rows [A] and [A, X] the segments become
    // A, A, X, with starts 0 and 1.
    index.rows.push_back(IndexedRow{index.segments.size(), path.size(), &row, &store, pivot});
    index.segments.insert(index.segments.end(), path.begin(), path.end());

    std::size_t child_count = 0;
    for (std::size_t k = begin; k < end; ++k) child_count += f.nodes[k]->children.size();
    if (child_count == 0) continue;
    // The row at the deepest allowed level is kept and only its children are skipped, counted once
    // per merged row.
    if (stack.size() >= kMaxReplyDepth) {
      dropped += 1;
      continue;
    }
    Level children;
    children.reserve(child_count);
    for (std::size_t k = begin; k < end; ++k) {
      for (const RowNode& c : f.nodes[k]->children) children.push_back(&c);
    }
    stack.push_back(Frame{sorted_level(std::move(children)), 0});  // `f` is not used past here
  }
  if (dropped > 0) {
    base::log::warn(kLogTarget, "snapshot nested deeper than {} levels: {} subtrees left out", kMaxReplyDepth,
                    dropped);
  }
  return index;
}

ChangeSet compare(const Rows& before, const Rows& after, const Precisions& precisions) {
  ChangeSet out;
  // Compares which alternative each variant holds, not the contents.
  out.shape_changed = before.index() != after.index();
  const RowIndex a = row_index(before);
  const RowIndex b = row_index(after);
  std::vector<IndexedCell> old_cells;
  std::vector<IndexedCell> new_cells;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.rows.size() || j < b.rows.size()) {
    // With rows A, C before and B, C after, A is removed, B is added and the two C rows are
    // compared cell by cell.
    const auto order = i == a.rows.size()   ? std::weak_ordering::greater
                       : j == b.rows.size() ? std::weak_ordering::less
                                            : path_order(a.path(a.rows[i]), b.path(b.rows[j]));
    if (order < 0) {
      const IndexedRow& row = a.rows[i++];
      out.rows.emplace_hint(out.rows.end(), path_of(a, row), one_sided(row, ChangeKind::Removed, old_cells));
    } else if (order > 0) {
      const IndexedRow& row = b.rows[j++];
      out.rows.emplace_hint(out.rows.end(), path_of(b, row), one_sided(row, ChangeKind::Added, new_cells));
    } else {
      const IndexedRow& x = a.rows[i++];
      const IndexedRow& y = b.rows[j++];
      RowChange change = two_sided(x, y, precisions, old_cells, new_cells);
      // A row whose cells all match at the shown precision leaves no entry.
      if (!change.cells.empty()) out.rows.emplace_hint(out.rows.end(), path_of(b, y), std::move(change));
    }
  }
  return out;
}

void diff_replies(ChangeSet& out, const SharedRows& previous, const SharedRows& next, const Precisions& key) {
  if (!previous || !next) {
    // Resetting keeps changes from an earlier comparison from staying in out.
    out = ChangeSet{};
    return;
  }
  out = compare(*previous, *next, key);
}

}  // namespace dataview::diff
