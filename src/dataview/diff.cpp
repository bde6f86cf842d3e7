#include "dataview/diff.hpp"

#include <algorithm>
#include <cmath>

#include "base/log.hpp"
#include "dataview/spec.hpp"

namespace dataview::diff {

namespace {

constexpr std::string_view kLogTarget = "dataview::diff";
constexpr std::uint8_t kDefaultDecimals = 2;

// Powers of ten up to 10^15, each exact in a double.
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Nearest whole number, a remainder of exactly one half going up.
double round_half_up(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1.0 : f;
}

bool numbers_equal(double a, double b, std::uint8_t decimals) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const double s = kPow10[std::min<std::uint8_t>(decimals, 15)];
  const double sa = s * a;
  const double sb = s * b;
  if (!std::isfinite(sa) || !std::isfinite(sb)) return false;
  return round_half_up(sa) == round_half_up(sb);
}

bool values_equal(const FieldValue& a, const FieldValue& b, std::uint8_t decimals) {
  const double* x = std::get_if<double>(&a);
  const double* y = std::get_if<double>(&b);
  if (x && y) return numbers_equal(*x, *y, decimals);
  if (x || y) return false;
  return std::get<std::string>(a) == std::get<std::string>(b);
}

std::uint8_t decimals_of(const Precisions& p, const IndexedCell& cell) {
  const auto& map = cell.pivot ? p.pivot_columns : p.columns;
  auto it = map.find(cell.column);
  return it == map.end() ? p.fallback : it->second;
}

// A delta that is not a finite number is no delta.
std::optional<double> finite(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<double> number_of(const FieldValue& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  return std::nullopt;
}

std::weak_ordering key_order(const IndexedCell& a, const IndexedCell& b) {
  if (auto c = a.pivot <=> b.pivot; c != 0) return c;
  return a.column <=> b.column;
}

CellKey key_of(const IndexedCell& c) {
  CellKey k;
  k.column = std::string(c.column);
  if (c.pivot) k.pivot = std::string(*c.pivot);
  return k;
}

RowPath path_of(const IndexedRow& row) { return RowPath(row.path.begin(), row.path.end()); }

// A row present on one side only: every cell is kept.
RowChange one_sided(const IndexedRow& row, ChangeKind kind, std::vector<IndexedCell>& cells) {
  RowChange change;
  change.kind = kind;
  row.cells(cells);
  for (const IndexedCell& c : cells) {
    CellChange cell;
    const std::optional<double> n = number_of(*c.value);
    if (kind == ChangeKind::Added) {
      cell.after = *c.value;
      if (n) cell.delta = finite(*n);
    } else {
      cell.before = *c.value;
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
    const auto order = i == old_cells.size()   ? std::weak_ordering::greater
                       : j == new_cells.size() ? std::weak_ordering::less
                                               : key_order(old_cells[i], new_cells[j]);
    if (order < 0) {
      const IndexedCell& c = old_cells[i++];
      put(c, CellChange{std::nullopt, *c.value, std::nullopt});
    } else if (order > 0) {
      const IndexedCell& c = new_cells[j++];
      put(c, CellChange{std::nullopt, std::nullopt, *c.value});
    } else {
      const IndexedCell& a = old_cells[i++];
      const IndexedCell& b = new_cells[j++];
      if (values_equal(*a.value, *b.value, decimals_of(p, a))) continue;
      CellChange cell{std::nullopt, *a.value, *b.value};
      const std::optional<double> x = number_of(*a.value);
      const std::optional<double> y = number_of(*b.value);
      if (x && y) cell.delta = finite(*y - *x);
      put(a, std::move(cell));
    }
  }
  return change;
}

}  // namespace

void IndexedRow::cells(std::vector<IndexedCell>& out) const {
  out.clear();
  for (const auto& [id, value] : node->aggregates) out.push_back(IndexedCell{std::nullopt, id, &value});
  if (!pivot_cells) return;
  for (const auto& [column_key, values] : node->pivot_aggregates) {
    for (const auto& [id, value] : values) out.push_back(IndexedCell{std::string_view(column_key), id, &value});
  }
}

const IndexedRow* RowIndex::find(const RowPath& path) const {
  auto less = [](const IndexedRow& row, const RowPath& p) {
    return std::lexicographical_compare(row.path.begin(), row.path.end(), p.begin(), p.end(),
                                        [](std::string_view a, std::string_view b) { return a < b; });
  };
  auto it = std::lower_bound(rows.begin(), rows.end(), path, less);
  if (it == rows.end() || !std::equal(it->path.begin(), it->path.end(), path.begin(), path.end())) return nullptr;
  return &*it;
}

std::uint8_t format_decimals(const std::optional<std::string>& format) {
  if (!format || format->size() < 3) return kDefaultDecimals;
  std::string_view rest = std::string_view(*format).substr(2);
  if (rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return kDefaultDecimals;
  unsigned n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return kDefaultDecimals;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 9) return kDefaultDecimals;  // also stops long digit runs before they overflow
  }
  const std::string_view prefix = std::string_view(*format).substr(0, 2);
  if (prefix == "DP") return static_cast<std::uint8_t>(n);
  if (prefix == "PC") return static_cast<std::uint8_t>(n + 2);
  return kDefaultDecimals;
}

Precisions precisions(const DataViewSpec& spec) {
  Precisions p;
  p.fallback = kDefaultDecimals;
  for (const FieldSpec& f : spec.columns) p.columns.insert_or_assign(f.id, format_decimals(f.format));
  for (const FieldSpec& f : spec.pivot_columns) p.pivot_columns.insert_or_assign(f.id, format_decimals(f.format));
  return p;
}

RowIndex row_index(const Reply& snapshot) {
  const bool pivot = std::holds_alternative<PivotReply>(snapshot);
  const std::vector<ReplyNode>& top =
      pivot ? std::get<PivotReply>(snapshot).nodes : std::get<TreeReply>(snapshot).nodes;

  RowIndex index;
  struct Frame {
    const std::vector<ReplyNode>* nodes;
    std::size_t next;
  };
  std::vector<Frame> stack{{&top, 0}};
  std::vector<std::string_view> path;
  std::uint64_t dropped = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.nodes->size()) {
      stack.pop_back();
      continue;
    }
    const ReplyNode& node = (*f.nodes)[f.next++];
    // The first (depth - 1) labels are the open ancestors'; whatever follows
    // them belongs to a finished sibling subtree.
    path.resize(stack.size() - 1);
    path.push_back(node.key);
    index.rows.push_back(IndexedRow{path, &node, pivot});
    if (node.children.empty()) continue;
    if (stack.size() >= kMaxReplyDepth) {
      ++dropped;
      continue;
    }
    stack.push_back(Frame{&node.children, 0});
  }
  if (dropped > 0) {
    base::log::warn(kLogTarget, "snapshot nested deeper than {} levels: {} subtrees left out", kMaxReplyDepth,
                    dropped);
  }

  // Depth-first order is kept among equal paths, so the last of each run is
  // the later node.
  auto by_path = [](const IndexedRow& a, const IndexedRow& b) { return a.path < b.path; };
  std::stable_sort(index.rows.begin(), index.rows.end(), by_path);
  std::size_t w = 0;
  for (std::size_t r = 0; r < index.rows.size(); ++r) {
    if (w > 0 && index.rows[w - 1].path == index.rows[r].path) {
      index.rows[w - 1] = std::move(index.rows[r]);
    } else {
      if (w != r) index.rows[w] = std::move(index.rows[r]);
      ++w;
    }
  }
  index.rows.resize(w);
  return index;
}

ChangeSet compare(const Reply& before, const Reply& after, const Precisions& precisions) {
  ChangeSet out;
  out.shape_changed = before.index() != after.index();
  const RowIndex a = row_index(before);
  const RowIndex b = row_index(after);
  std::vector<IndexedCell> old_cells;
  std::vector<IndexedCell> new_cells;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.rows.size() || j < b.rows.size()) {
    const bool only_before = j == b.rows.size() || (i < a.rows.size() && a.rows[i].path < b.rows[j].path);
    const bool only_after = !only_before && (i == a.rows.size() || b.rows[j].path < a.rows[i].path);
    if (only_before) {
      const IndexedRow& row = a.rows[i++];
      out.rows.emplace_hint(out.rows.end(), path_of(row), one_sided(row, ChangeKind::Removed, old_cells));
    } else if (only_after) {
      const IndexedRow& row = b.rows[j++];
      out.rows.emplace_hint(out.rows.end(), path_of(row), one_sided(row, ChangeKind::Added, new_cells));
    } else {
      const IndexedRow& x = a.rows[i++];
      const IndexedRow& y = b.rows[j++];
      RowChange change = two_sided(x, y, precisions, old_cells, new_cells);
      if (!change.cells.empty()) out.rows.emplace_hint(out.rows.end(), path_of(y), std::move(change));
    }
  }
  return out;
}

void diff_replies(ChangeSet& out, const SharedReply& previous, const SharedReply& next, const Precisions& key) {
  if (!previous || !next) {
    out = ChangeSet{};
    return;
  }
  out = compare(*previous, *next, key);
}

}  // namespace dataview::diff
