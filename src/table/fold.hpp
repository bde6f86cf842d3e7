#pragma once
// The aggregate folds shared by the row tree and the pivot: one value at a
// time, then a result by kind. Internal to the grid engine.
//
// Integers stay exact in 64 bits while they fit; a float (or an overflow)
// switches the sum to doubles. A NaN counts and adds but never becomes an
// extreme, so a set of NaNs has no minimum or maximum (Empty).
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/num.hpp"
#include "table/cell_value.hpp"
#include "table/tree.hpp"

namespace table::detail {

struct NumericFold {
  std::uint64_t n = 0;
  double fsum = 0.0;
  std::int64_t isum = 0;
  bool all_int = true;
  bool int_overflow = false;
  bool any_extreme = false;
  double fmin = std::numeric_limits<double>::infinity();
  double fmax = -std::numeric_limits<double>::infinity();
  std::int64_t imin = std::numeric_limits<std::int64_t>::max();
  std::int64_t imax = std::numeric_limits<std::int64_t>::min();

  void add(const CellValue& v) {
    if (const auto* i = v.as_int()) {
      add_int(*i);
    } else if (const auto* f = v.as_float()) {
      add_float(*f);
    }
  }
  void add_int(std::int64_t i) {
    ++n;
    const double x = static_cast<double>(i);
    fsum += x;
    if (!int_overflow) {
      if (auto s = base::checked_add(isum, i)) {
        isum = *s;
      } else {
        int_overflow = true;
      }
    }
    imin = std::min(imin, i);
    imax = std::max(imax, i);
    fmin = std::min(fmin, x);
    fmax = std::max(fmax, x);
    any_extreme = true;
  }
  void add_float(double f) {
    ++n;
    all_int = false;
    fsum += f;
    if (!std::isnan(f)) {
      fmin = std::min(fmin, f);
      fmax = std::max(fmax, f);
      any_extreme = true;
    }
  }

  // add_float / add_int on each value in turn, with the state in locals
  // (the same operations in the same order).
  void add_floats(const double* x, std::size_t count) {
    if (count == 0) return;
    double sum = fsum, lo = fmin, hi = fmax;
    bool extreme = any_extreme;
    for (std::size_t k = 0; k < count; ++k) {
      const double f = x[k];
      sum += f;
      if (!std::isnan(f)) {
        lo = std::min(lo, f);
        hi = std::max(hi, f);
        extreme = true;
      }
    }
    n += count;
    all_int = false;
    fsum = sum;
    fmin = lo;
    fmax = hi;
    any_extreme = extreme;
  }
  void add_ints(const std::int64_t* x, std::size_t count) {
    if (count == 0) return;
    double sum = fsum, lo = fmin, hi = fmax;
    std::int64_t total = isum, ilo = imin, ihi = imax;
    bool overflow = int_overflow;
    for (std::size_t k = 0; k < count; ++k) {
      const std::int64_t i = x[k];
      const double d = static_cast<double>(i);
      sum += d;
      if (!overflow) {
        if (auto s = base::checked_add(total, i)) {
          total = *s;
        } else {
          overflow = true;
        }
      }
      ilo = std::min(ilo, i);
      ihi = std::max(ihi, i);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    n += count;
    fsum = sum;
    isum = total;
    int_overflow = overflow;
    imin = ilo;
    imax = ihi;
    fmin = lo;
    fmax = hi;
    any_extreme = true;
  }

  CellValue result(Aggregate kind) const {
    if (n == 0) return {};
    switch (kind) {
      case Aggregate::Sum: return all_int && !int_overflow ? CellValue::integer(isum) : CellValue::floating(fsum);
      case Aggregate::Mean: return CellValue::floating(fsum / static_cast<double>(n));
      case Aggregate::Min:
        if (!any_extreme) return {};
        return all_int ? CellValue::integer(imin) : CellValue::floating(fmin);
      case Aggregate::Max:
        if (!any_extreme) return {};
        return all_int ? CellValue::integer(imax) : CellValue::floating(fmax);
      default: return {};
    }
  }
};

// The one distinct non-empty display text, else an empty Text.
struct SameFold {
  std::set<std::string> texts;
  void add(const CellValue& v) {
    std::string t = v.to_text();
    if (!t.empty()) texts.insert(std::move(t));
  }
  CellValue result() const {
    return texts.size() == 1 ? CellValue::text(*texts.begin()) : CellValue::text(std::string());
  }
};

// Any kind: counts for Count, texts for Same, numbers for the rest.
struct Fold {
  Aggregate kind = Aggregate::None;
  std::int64_t count = 0;
  NumericFold numbers;
  SameFold same;

  void add(const CellValue& v) {
    switch (kind) {
      case Aggregate::None: break;
      case Aggregate::Count: count = base::saturating_add<std::int64_t>(count, 1); break;
      case Aggregate::Same: same.add(v); break;
      default: numbers.add(v); break;
    }
  }
  CellValue result() const {
    switch (kind) {
      case Aggregate::None: return {};
      case Aggregate::Count: return CellValue::integer(count);
      case Aggregate::Same: return same.result();
      default: return numbers.result(kind);
    }
  }
};

// One open group of the walk below: the group, its payload slot, and the
// folds of the rows met under it so far.
struct GroupFolds {
  NodeId node;
  std::uint64_t slot;
  std::vector<Fold> folds;
};

// The row slot of every node by id (kGroupSlot for a group), read in
// storage order: the walk below then never touches a row node itself.
inline constexpr std::uint64_t kGroupSlot = ~std::uint64_t{0};
inline BlockVector<std::uint64_t> row_slots(const TreeBase& t) {
  const std::size_t count = t.node_count();
  BlockVector<std::uint64_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const NodeRecord& n = t.stored(i);
    out[i] = n.is_group ? kGroupSlot : n.slot;
  }
  return out;
}

// The one walk behind the row tree's and the pivot's group aggregates:
// depth first from the root, children in display order, so each group sees
// exactly its rows in the order `rows_under` gives, without a walk per
// group. Each row is handed once to `add_row(row, slot, ordinal, open)`,
// `open` holding the folds of every group above it (the root first), so one
// read of its cells feeds them all; `finish(group, group_slot, folds)` takes
// a group's folds once its last child is done. `fresh()` gives a group's
// empty folds.
//
// `slots` is `row_slots(t)`. The walk first lists the visit in order (row
// ids, group entries and exits) and the rows' slots in that order, hands
// those slots to `gather(order)`, then folds along the list; `ordinal` is
// the row's position in `order`. Rows in tree order sit anywhere in
// storage: a caller that copies its number arrays into visit order in
// `gather` reads them there in independent loads (many misses in flight),
// and the folds then read them in sequence, instead of the folds waiting
// on one miss per row.
template <class Fresh, class Gather, class AddRow, class Finish>
void fold_groups(const TreeBase& t, std::span<const std::uint64_t> slots, Fresh&& fresh, Gather&& gather,
                 AddRow&& add_row, Finish&& finish) {
  constexpr std::uint64_t kEnter = std::uint64_t{1} << 63;
  constexpr std::uint64_t kExit = ~std::uint64_t{0};
  // Group or row for every node, one bit each (small enough to stay cached
  // while the listing reads children in tree order).
  const std::size_t count = slots.size();
  std::vector<std::uint64_t> group_bits((count + 63) / 64, 0);
  for (std::size_t i = 0; i < count; ++i)
    if (slots[i] == kGroupSlot) group_bits[i >> 6] |= std::uint64_t{1} << (i & 63);
  const auto is_group = [&](NodeId id) { return ((group_bits[id >> 6] >> (id & 63)) & 1) != 0; };

  BlockVector<std::uint64_t> visit;
  visit.reserve(count + 1);
  std::vector<std::uint64_t> group_slots;  // payload slots, in entry order
  {
    std::vector<std::pair<NodeId, std::size_t>> stack{{0, 0}};
    visit.push_back(kEnter | 0);
    group_slots.push_back(t.stored(0).slot);
    while (!stack.empty()) {
      auto& [at, pos] = stack.back();
      const std::vector<NodeId>& kids = t.children(at);
      bool descended = false;
      while (pos < kids.size()) {
        const NodeId c = kids[pos++];
        if (is_group(c)) {
          visit.push_back(kEnter | c);
          group_slots.push_back(t.stored(c).slot);
          stack.emplace_back(c, 0);
          descended = true;
          break;
        }
        visit.push_back(c);
      }
      if (descended) continue;
      visit.push_back(kExit);
      stack.pop_back();
    }
  }
  BlockVector<std::uint64_t> order;
  order.reserve(visit.size() - 2 * group_slots.size());
  for (const std::uint64_t v : visit)
    if ((v & kEnter) == 0) order.push_back(slots[v]);
  gather(std::span<const std::uint64_t>(order));

  std::vector<GroupFolds> open;
  std::size_t row = 0;
  std::size_t entered = 0;
  for (const std::uint64_t v : visit) {
    if (v == kExit) {
      finish(open.back().node, open.back().slot, std::move(open.back().folds));
      open.pop_back();
    } else if ((v & kEnter) != 0) {
      open.push_back(GroupFolds{v & ~kEnter, group_slots[entered++], fresh()});
    } else {
      add_row(v, order[row], row, std::span<GroupFolds>(open));
      ++row;
    }
  }
}

// The cell of one slot of a column read by slot.
inline CellValue slot_cell(const SlotColumn& c, std::uint64_t slot) {
  switch (c.kind) {
    case SlotColumn::Kind::Float: return CellValue::floating(c.floats[slot]);
    case SlotColumn::Kind::Int: return CellValue::integer(c.ints[slot]);
    case SlotColumn::Kind::Cells: break;
  }
  return c.cells[slot];
}

inline Aggregate aggregate_kind(std::uint8_t a) { return a <= 6 ? static_cast<Aggregate>(a) : Aggregate::None; }

inline bool displays_empty(const CellValue& v) { return v.text_eq(""); }

}  // namespace table::detail
