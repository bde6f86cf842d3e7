/*
 * Computes and looks up the values where a row tree meets pivot keys. A leaf row has values under
 * its own key, read from the row on demand, while a group's values sit in group_matrix as one
 * vector laid out key by key. refresh_matrix fills that matrix from the rows; reaggregate and
 * reaggregate_total later redo chosen groups, from rows where possible and otherwise by rolling up
 * child cells. apply_scales derives extremes from finished cells, so it has to run after them.
 * remap carries the node-indexed maps over to new ids.
 */
#include "table/pivot.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "table/fold.hpp"

namespace table {

using detail::aggregate_kind;
using detail::displays_empty;

namespace {

// The separator follows each part, the last one included. PivotTree::key_for builds its buffer the
// same way, and lookups match only while the two forms agree.
std::string joined(const PivotKey& key) {
  std::string s;
  for (const auto& part : key) {
    s += part;
    s.push_back(kKeySeparator);
  }
  return s;
}

// Adds v unless it is already listed, so a field reported for many groups or keys appears once, in
// order of first report.
void note(std::vector<std::size_t>& list, std::size_t v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

}  // namespace

bool PivotKeyMap::emplace(NodeId node, std::size_t key) {
  // A key equal to kAbsent would read back as no entry, and a larger one would lose bits in the
  // 32-bit cast below.
  if (key >= kAbsent) index_error("pivot key", key, kAbsent);
  if (node >= slots_.size()) {
    // Checked before the vector grows: at four bytes a slot, 2^40 nodes would already ask for 4
    // TiB.
    if (node >= std::size_t{1} << 40) index_error("pivot row", node, std::size_t{1} << 40);
    // Grows by doubling (resize alone would grow by exactly what is asked).
    if (node >= slots_.capacity()) slots_.reserve(std::max<std::size_t>(node + 1, 2 * slots_.capacity()));
    // Ids skipped on the way become kAbsent. Entering node 5 into an empty map makes six slots, 0
    // to 4 without a key.
    slots_.resize(node + 1, kAbsent);
  }
  // The first key entered for a node wins. count_ goes up for real entries alone, so size() can be
  // well below the number of slots.
  if (slots_[node] != kAbsent) return false;
  slots_[node] = static_cast<std::uint32_t>(key);
  ++count_;
  return true;
}

std::size_t PivotKeyMap::at(NodeId node) const {
  const std::uint32_t k = key_of(node);
  if (k == kAbsent) throw std::out_of_range("PivotKeyMap::at: node without a pivot key");
  return k;
}

// Finds the key by its joined text, first indexing keys that were put straight into pivot_keys,
// and appends it if it is still unknown. An index is a position in pivot_keys and is what pivot_of
// and group_matrix refer to, so existing keys must not be reordered.
std::size_t PivotBase::key_index(const PivotKey& key) {
  std::string j = joined(key);
  if (auto it = key_lookup_.find(j); it != key_lookup_.end()) return it->second;
  // Keys may also have been filled directly: look them up once.
  for (std::size_t i = key_lookup_.size(); i < pivot_keys.size(); ++i) key_lookup_.emplace(joined(pivot_keys[i]), i);
  // The key may be among those just indexed. Without this second look it would be appended again
  // and its rows split over two column blocks.
  if (auto it = key_lookup_.find(j); it != key_lookup_.end()) return it->second;
  pivot_keys.push_back(key);
  key_lookup_.emplace(std::move(j), pivot_keys.size() - 1);
  return pivot_keys.size() - 1;
}

// A row answers under its own pivot key and is empty under the others. A group reads its stored
// vector, where a missing entry or a vector that ends early also means empty.
CellValue PivotBase::cell(NodeId node, std::size_t key, std::size_t field) const {
  const TreeBase& t = base_tree();
  if (!t.is_group(node)) {
    const std::uint32_t k = pivot_of.key_of(node);
    if (k == PivotKeyMap::kAbsent || k != key || field >= value_field_count()) return {};
    return field_value(node, field);
  }
  auto it = group_matrix.find(node);
  if (it == group_matrix.end()) return {};
  // Key-major position: with 3 value fields, key 2 and field 1 land at 2 * 3 + 1 = 7.
  const std::size_t at = key * value_field_count() + field;
  return at < it->second.size() ? it->second[at] : CellValue{};
}

// Writes to rows are ignored, because a row's values come from its own data. The vector grows just
// far enough to hold the cell, which cell() allows for by treating positions past the end as
// empty.
void PivotBase::set_cell(NodeId node, std::size_t key, std::size_t field, CellValue value) {
  if (!base_tree().is_group(node) || field >= value_field_count()) return;
  auto& cells = group_matrix[node];
  const std::size_t at = key * value_field_count() + field;
  if (cells.size() <= at) cells.resize(at + 1);
  cells[at] = std::move(value);
}

// For each group and pivot key, stores the smallest or largest value of a base field among the
// direct children into a target field. Child groups are read through group_matrix, so their base
// cells must be up to date first.
void PivotBase::apply_scales() {
  if (pivot_scales.empty()) return;
  const std::vector<std::pair<DerivedKey, std::size_t>> specs(pivot_scales.begin(), pivot_scales.end());
  const TreeBase& t = base_tree();
  for (NodeId id = 0; id < t.node_count(); ++id) {
    if (!t.is_group(id)) continue;
    for (std::size_t k = 0; k < pivot_keys.size(); ++k) {
      for (const auto& [spec, target] : specs) {
        // Starting at zero keeps zero inside the range: children 3 and 8 give min 0 and max 8,
        // children -2 and 5 give min -2 and max 5. With no numeric child the stored result is 0,
        // not an empty cell.
        double c = 0.0;
        for (NodeId child : t.children(id)) {
          CellValue v = cell(child, k, spec.base);
          // This also drops rows filed under another key, since cell() returns an empty value for
          // them.
          if (!v.is_numeric() || std::isnan(v.number())) continue;
          c = spec.min ? std::min(c, v.number()) : std::max(c, v.number());
        }
        set_cell(id, k, target, CellValue::floating(c));
      }
    }
  }
}

// Header node 0 is the root. Below it come the level title, the visible plain columns, and then
// one nested branch per pivot key with the visible value fields as its leaves.
HeaderTree PivotBase::header_tree() const {
  const TreeBase& t = base_tree();
  HeaderTree h;
  h.add_child(0, t.level_title(), HeaderValue::label());
  for (std::size_t i = 0; i < t.value_column_count(); ++i) {
    const ColumnDef& c = t.value_column_def(i);
    if (!c.hidden) h.add_child(0, c.title, HeaderValue::column(i));
  }
  // Keyed by the whole prefix, not by the part alone. Keys (A, x) and (A, y) share one A header,
  // while (B, x) gets an x of its own under B.
  std::map<std::vector<std::string>, NodeId> prefixes;
  for (std::size_t k = 0; k < pivot_keys.size(); ++k) {
    NodeId at = 0;
    std::vector<std::string> prefix;
    for (const std::string& part : pivot_keys[k]) {
      prefix.push_back(part);
      auto it = prefixes.find(prefix);
      if (it == prefixes.end()) it = prefixes.emplace(prefix, h.add_child(at, part, HeaderValue::label())).first;
      at = it->second;
    }
    for (std::size_t f = 0; f < value_field_count(); ++f) {
      const ColumnDef& c = value_field_def(f);
      // Hidden fields get no header but still use up their index, so f keeps matching the cell
      // layout in group_matrix.
      if (!c.hidden) h.add_child(at, c.title, HeaderValue::pivot_cell(k, f));
    }
  }
  return h;
}

void PivotBase::refresh_matrix() {
  // Each value field is read once, row by row in storage order, into an
  // array by row slot; the walk reads those arrays in tree order and folds
  // each member row into every group above it, under its pivot key. A count
  // reads no value.
  const TreeBase& t = base_tree();
  const std::size_t fields = value_field_count();
  const std::size_t keys = pivot_keys.size();
  std::vector<Aggregate> kinds(fields);
  for (std::size_t f = 0; f < fields; ++f) kinds[f] = aggregate_kind(value_field_def(f).aggregate);
  std::vector<SlotColumn> data(fields);
  // Columns of None and Count fields stay unfilled; add_row must not read data[f] for those kinds.
  for (std::size_t f = 0; f < fields; ++f)
    if (kinds[f] != Aggregate::None && kinds[f] != Aggregate::Count) field_by_slot(f, data[f]);
  // One fold per key and field, in the same key-major order that cell() expects, so finish can
  // turn the vector into cells position by position.
  auto fresh = [&] {
    std::vector<detail::Fold> folds(keys * fields);
    for (std::size_t k = 0; k < keys; ++k)
      for (std::size_t f = 0; f < fields; ++f) folds[k * fields + f].kind = kinds[f];
    return folds;
  };
  // The rows' keys by slot, from one pass over the nodes in id order; the
  // gather below copies them and the plain number columns into visit order
  // (independent loads, many misses in flight), so the folds read them in
  // sequence instead of waiting on a miss per row and array.
  const auto slots = detail::row_slots(t);
  detail::BlockVector<std::uint32_t> key_by_slot;
  {
    // The array is sized by the highest row slot in use, plus one. Group nodes carry kGroupSlot
    // instead of a slot and have to be left out of that maximum.
    std::size_t rows = 0;
    for (const std::uint64_t s : slots)
      if (s != detail::kGroupSlot) rows = std::max<std::size_t>(rows, s + 1);
    key_by_slot.assign(rows, PivotKeyMap::kAbsent);
    for (NodeId id = 0; id < slots.size(); ++id)
      if (slots[id] != detail::kGroupSlot) key_by_slot[slots[id]] = pivot_of.key_of(id);
  }
  constexpr std::size_t kGatherAhead = 64;
  detail::BlockVector<std::uint32_t> keys_in_order;
  std::vector<detail::BlockVector<double>> floats_in_order(fields);
  std::vector<detail::BlockVector<std::int64_t>> ints_in_order(fields);
  // `out[k] = by_slot[order[k]]`, fetching a little ahead.
  const auto gather_column = [](auto& out, const auto& by_slot, std::span<const std::uint64_t> order) {
    out.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      // The bound keeps the look-ahead from reading past the end of order during the last 64
      // steps; the copy itself does not depend on the prefetch.
      if (k + kGatherAhead < order.size()) __builtin_prefetch(&by_slot[order[k + kGatherAhead]]);
      out[k] = by_slot[order[k]];
    }
  };
  // Fills the arrays that add_row indexes by ordinal, so it has to run on an order before the rows
  // of that order are folded. Same fields, and columns that are neither Float nor Int, are skipped
  // here because add_row reads them by slot.
  const auto gather = [&](std::span<const std::uint64_t> order) {
    gather_column(keys_in_order, key_by_slot, order);
    for (std::size_t f = 0; f < fields; ++f) {
      const SlotColumn& d = data[f];
      if (kinds[f] == Aggregate::None || kinds[f] == Aggregate::Count || kinds[f] == Aggregate::Same) continue;
      if (d.kind == SlotColumn::Kind::Float) gather_column(floats_in_order[f], d.floats, order);
      else if (d.kind == SlotColumn::Kind::Int) gather_column(ints_in_order[f], d.ints, order);
    }
  };
  const auto add_row = [&](NodeId, std::uint64_t slot, std::size_t ordinal, std::span<detail::GroupFolds> open) {
    const std::uint32_t key = keys_in_order[ordinal];
    // A row without a key adds to no pivot cell. The range test also keeps the fold index below
    // inside keys * fields.
    if (key == PivotKeyMap::kAbsent || key >= keys) return;
    const std::size_t first = key * fields;
    for (std::size_t f = 0; f < fields; ++f) {
      const SlotColumn& d = data[f];
      switch (kinds[f]) {
        case Aggregate::None: break;
        case Aggregate::Count:
          // The row is added to every open group at once, so an outer group is folded from rows
          // and not from the results of its subgroups.
          for (detail::GroupFolds& g : open) {
            std::int64_t& count = g.folds[first + f].count;
            count = base::saturating_add<std::int64_t>(count, 1);
          }
          break;
        case Aggregate::Same: {
          const CellValue v = detail::slot_cell(d, slot);
          for (detail::GroupFolds& g : open) g.folds[first + f].add(v);
          break;
        }
        default:
          if (d.kind == SlotColumn::Kind::Float) {
            const double x = floats_in_order[f][ordinal];
            for (detail::GroupFolds& g : open) g.folds[first + f].numbers.add_float(x);
          } else if (d.kind == SlotColumn::Kind::Int) {
            const std::int64_t x = ints_in_order[f][ordinal];
            for (detail::GroupFolds& g : open) g.folds[first + f].numbers.add_int(x);
          } else {
            const CellValue& v = d.cells[slot];
            for (detail::GroupFolds& g : open) g.folds[first + f].numbers.add(v);
          }
      }
    }
  };
  const auto finish = [&](NodeId group, std::uint64_t, std::vector<detail::Fold>&& folds) {
    std::vector<CellValue> cells;
    cells.reserve(folds.size());
    for (const auto& fold : folds) cells.push_back(fold.result());
    // Replaces the group's whole vector, including scale values stored by an earlier pass;
    // apply_scales writes them again at the end.
    group_matrix[group] = std::move(cells);
  };
  detail::fold_groups(t, slots, fresh, gather, add_row, finish);
  // Must wait until all groups are finished, because a group's scale reads the cells of its child
  // groups.
  apply_scales();
}

// One pivot cell rebuilt at `node` from `rows` (its children, or the rows
// of a total).
static CellValue pivot_roll_up(const PivotBase& p, NodeId node, std::span<const NodeId> rows, std::size_t k,
                               std::size_t f) {
  // Works from the direct members alone: rows through their own values, groups through their
  // stored cells. Where such partial results cannot give the true answer it returns n/a instead of
  // a wrong number.
  const TreeBase& t = p.base_tree();
  const Aggregate kind = aggregate_kind(p.value_field_def(f).aggregate);
  auto in_key = [&](NodeId r) {
    const std::uint32_t key = p.pivot_of.key_of(r);
    return key != PivotKeyMap::kAbsent && key == k;
  };
  switch (kind) {
    case Aggregate::None: {
      // Without an aggregate there is nothing to recompute from, so a cell that shows a value
      // turns n/a and one that displays empty stays as it is.
      CellValue current = p.cell(node, k, f);
      return displays_empty(current) ? current : CellValue::not_available();
    }
    case Aggregate::Count: {
      std::int64_t total = 0;
      for (NodeId r : rows) {
        // A row counts as one if it is filed under this key, and a group adds the count it already
        // stores. Two matching rows and a subgroup holding 5 give 7.
        if (!t.is_group(r)) {
          if (in_key(r)) total = base::saturating_add<std::int64_t>(total, 1);
          continue;
        }
        CellValue v = p.cell(r, k, f);
        if (v.is_numeric()) total = base::saturating_add(total, base::saturating_cast<std::int64_t>(v.number()));
      }
      return CellValue::integer(total);
    }
    // Means cannot be combined without their row counts: a mean of 2 over one row and 4 over three
    // rows is 3.5 overall, not 3.
    case Aggregate::Mean: return CellValue::not_available();
    case Aggregate::Same: {
      detail::SameFold same;
      for (NodeId r : rows) {
        const bool group = t.is_group(r);
        if (!group && !in_key(r)) return CellValue::not_available();  // (Empty, group) displays empty
        CellValue v = p.cell(r, k, f);
        if (group && displays_empty(v)) return CellValue::not_available();
        same.add(v);
      }
      return same.result();
    }
    default: {
      detail::NumericFold fold;
      for (NodeId r : rows) {
        if (!t.is_group(r) && !in_key(r)) continue;
        fold.add(p.cell(r, k, f));
      }
      return fold.result(kind);
    }
  }
}

// Recomputes the given groups in the order listed. The roll-up path reads subgroup cells, so a
// subgroup that is also listed must come before its parent. Scales are not recomputed here; that
// takes a later apply_scales.
void PivotBase::reaggregate(std::span<const NodeId> nodes, std::vector<std::size_t>& na_value_fields) {
  const TreeBase& t = base_tree();
  const std::size_t fields = value_field_count();
  const std::size_t keys = pivot_keys.size();
  std::vector<NodeId> leaves;
  for (NodeId id : nodes) {
    if (!t.is_group(id)) continue;
    const auto& kids = t.children(id);
    // Only rows below (groups come first): exact, and the leaves are the
    // children in order.
    const bool only_rows = !kids.empty() && t.group_count(id) == 0;
    // Exact means refolding from the rows themselves, which gives Mean a real result too. A group
    // without children is not exact and goes through the roll-up with no members.
    const bool exact =
        only_rows || (!kids.empty() && std::all_of(kids.begin(), kids.end(), [&](NodeId c) { return t.is_complete(c); }));
    if (exact) {
      leaves.clear();
      if (only_rows) {
        leaves.assign(kids.begin(), kids.end());
      } else {
        t.rows_under(id, leaves);
      }
      std::vector<detail::Fold> folds(keys * fields);
      for (std::size_t k = 0; k < keys; ++k)
        for (std::size_t f = 0; f < fields; ++f) folds[k * fields + f].kind = aggregate_kind(value_field_def(f).aggregate);
      for (NodeId leaf : leaves) {
        const std::uint32_t key = pivot_of.key_of(leaf);
        if (key == PivotKeyMap::kAbsent || key >= keys) continue;
        for (std::size_t f = 0; f < fields; ++f) folds[key * fields + f].add(field_value(leaf, f));
      }
      std::vector<CellValue> cells;
      cells.reserve(folds.size());
      for (const auto& fold : folds) cells.push_back(fold.result());
      group_matrix[id] = std::move(cells);
      continue;
    }
    const std::vector<NodeId> children = kids;
    for (std::size_t k = 0; k < keys; ++k) {
      for (std::size_t f = 0; f < fields; ++f) {
        if (value_field_def(f).derived) continue;
        CellValue v = pivot_roll_up(*this, id, children, k, f);
        // An n/a at the root is stored but not reported. reaggregate_total has no such exception
        // for its node.
        if (v.kind() == CellValue::Kind::NotAvailable && id != 0) note(na_value_fields, f);
        set_cell(id, k, f, std::move(v));
      }
    }
  }
}

// Rebuilds one total from an explicit list of rows, which need not be its children. The tree
// handles the plain columns, the loop below the pivot cells, and fields that fall back to n/a are
// gathered in outcome.
void PivotBase::reaggregate_total(NodeId node, std::span<const NodeId> rows, FilterOutcome& outcome) {
  base_tree().reaggregate_total(node, rows, outcome.na_columns);
  for (std::size_t k = 0; k < pivot_keys.size(); ++k) {
    for (std::size_t f = 0; f < value_field_count(); ++f) {
      if (value_field_def(f).derived) continue;
      CellValue v = pivot_roll_up(*this, node, rows, k, f);
      if (v.kind() == CellValue::Kind::NotAvailable) note(outcome.na_value_fields, f);
      set_cell(node, k, f, std::move(v));
    }
  }
  apply_scales();
}

// Moves pivot_of and group_matrix to the new node ids and leaves out nodes without one. Both are
// built afresh, since renumbering in place could overwrite an entry that has not moved yet. Key
// indexes stay the same, so a key keeps its columns even if all its rows are gone.
void PivotBase::remap(const RetainMap& map) {
  if (map.identity) return;
  PivotKeyMap of;
  // This span views pivot_of's own storage, so pivot_of may be replaced only after the loop.
  const std::span<const std::uint32_t> keys = pivot_of.slots();
  for (NodeId node = 0; node < keys.size(); ++node)
    if (keys[node] != PivotKeyMap::kAbsent && node < map.map.size() && map.map[node]) of.emplace(*map.map[node], keys[node]);
  pivot_of = std::move(of);
  std::unordered_map<NodeId, std::vector<CellValue>> matrix;
  matrix.reserve(group_matrix.size());
  for (auto& [node, cells] : group_matrix)
    if (node < map.map.size() && map.map[node]) matrix.emplace(*map.map[node], std::move(cells));
  group_matrix = std::move(matrix);
}

// Gives the index of the field that holds the scale, not its value; nullopt means no such scale
// was set up.
std::optional<std::size_t> PivotBase::pivot_scale(std::size_t value_field, bool use_min) const {
  auto it = pivot_scales.find(DerivedKey{value_field, use_min ? std::uint8_t{1} : std::uint8_t{0}});
  if (it == pivot_scales.end()) return std::nullopt;
  return it->second;
}

// The optional is always filled here: a missing cell comes back as an empty CellValue, not as
// nullopt.
std::optional<CellValue> PivotBase::pivot_cell(NodeId node, std::size_t key, std::size_t value_field) const {
  return cell(node, key, value_field);
}

}  // namespace table
