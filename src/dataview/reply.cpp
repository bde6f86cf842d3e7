/*
 * Turns hand-built drafts into rows whose values lie in one `CellStore`, turns rows back into
 * drafts, and compares two results. `add_drafts` builds for trees and pivots alike: one pass
 * registers the names, a second writes cells and fans and leaves each row a key, children and
 * references. Those references mean something only with the store that issued them, so reading and
 * comparing go through the owning `RowsStore`. Nested rows are walked with explicit stacks of
 * pointers into lists sized beforehand.
 */
#include "dataview/reply.hpp"

#include <utility>

namespace dataview {

namespace {

// The ids, keys and measures of every draft, added to the store once each,
// before any slab is written (so slabs are as wide as the lists).
void add_names(CellStore& store, const std::vector<RowDraft>& drafts) {
  std::vector<const RowDraft*> stack;
  for (const RowDraft& d : drafts) stack.push_back(&d);
  while (!stack.empty()) {
    const RowDraft* d = stack.back();
    stack.pop_back();
    for (const auto& [id, v] : d->cells) store.columns().add(id);
    for (const auto& [key, values] : d->fan) {
      store.keys().add(key);
      for (const auto& [id, v] : values) store.measures().add(id);
    }
    for (const RowDraft& c : d->children) stack.push_back(&c);
  }
}

void fill_row(CellStore& store, RowNode& row, RowDraft& d) {
  row.key = std::move(d.key);
  row.cells = store.add_cells(d.cells);
  row.fan = store.add_fan(d.fan);
}

}  // namespace

std::vector<RowNode> add_drafts(CellStore& into, std::vector<RowDraft>&& drafts) {
  // Must come before the move into the first frame below, which takes the drafts away.
  add_names(into, drafts);
  std::vector<RowNode> out(drafts.size());
  // Each frame owns the drafts it turns into rows and hands their children
  // on, so no draft is freed with children under it (no recursion there
  // either).
  struct Frame {
    std::vector<RowDraft> from;
    std::vector<RowNode>* to;
  };
  std::vector<Frame> stack;
  stack.push_back({std::move(drafts), &out});
  while (!stack.empty()) {
    // Moved out before the pop, because the push below may reallocate the stack and would leave a
    // reference into it dangling.
    Frame f = std::move(stack.back());
    stack.pop_back();
    for (std::size_t i = 0; i < f.from.size(); ++i) {
      RowDraft& d = f.from[i];
      RowNode& row = (*f.to)[i];
      fill_row(into, row, d);
      // Sized before its address is pushed and not resized after, so the child frame's pointer
      // stays valid and row i matches draft i.
      row.children.resize(d.children.size());
      if (!d.children.empty()) stack.push_back({std::move(d.children), &row.children});
    }
  }
  return out;
}

TreeRows TreeRows::from(std::vector<RowDraft> rows, std::optional<ValueMap> totals) {
  TreeRows out;
  out.rows = add_drafts(out.store, std::move(rows));
  if (totals) out.totals = out.store.add_cells(*totals);
  return out;
}

PivotRows PivotRows::from(std::vector<std::string> column_keys, std::vector<RowDraft> rows,
                          std::optional<RowDraft> total) {
  PivotRows out;
  out.column_keys = std::move(column_keys);
  if (total) {
    std::vector<RowDraft> one;
    one.push_back(std::move(*total));
    // One draft in gives one row out, so front() exists.
    out.total = std::move(add_drafts(out.store, std::move(one)).front());
  }
  out.rows = add_drafts(out.store, std::move(rows));
  return out;
}

// `row` must belong to this store, as its references are looked up here.
RowDraft RowsStore::draft(const RowNode& row) const {
  RowDraft out;
  struct Frame {
    const RowNode* from;
    RowDraft* to;
  };
  std::vector<Frame> stack{{&row, &out}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    f.to->key = f.from->key;
    f.to->cells = cells(*f.from).to_map();
    f.to->fan = fan(*f.from).to_map();
    f.to->children.resize(f.from->children.size());
    for (std::size_t i = 0; i < f.from->children.size(); ++i) stack.push_back({&f.from->children[i], &f.to->children[i]});
  }
  return out;
}

std::vector<RowDraft> RowsStore::drafts(const std::vector<RowNode>& rows) const {
  std::vector<RowDraft> out;
  out.reserve(rows.size());
  for (const RowNode& r : rows) out.push_back(draft(r));
  return out;
}

namespace {

// Two row lists of two stores hold the same keys, cells and fans, by loop.
bool same_rows(const RowsStore& a, const std::vector<RowNode>& x, const RowsStore& b, const std::vector<RowNode>& y) {
  std::vector<std::pair<const std::vector<RowNode>*, const std::vector<RowNode>*>> stack{{&x, &y}};
  while (!stack.empty()) {
    const auto [p, q] = stack.back();
    stack.pop_back();
    if (p->size() != q->size()) return false;
    for (std::size_t i = 0; i < p->size(); ++i) {
      const RowNode& r = (*p)[i];
      const RowNode& s = (*q)[i];
      // Each row is read through its own store: equal rows may lie at different places in the two.
      if (r.key != s.key || !(a.cells(r) == b.cells(s)) || !(a.fan(r) == b.fan(s))) return false;
      // Pushed when either side has children, so 0 against 2 fails the size check once popped.
      if (!r.children.empty() || !s.children.empty()) stack.emplace_back(&r.children, &s.children);
    }
  }
  return true;
}

}  // namespace

bool operator==(const TreeRows& a, const TreeRows& b) {
  // Absent totals read as `kNone` cells, so has_totals() is compared too, to tell them from a
  // totals row without cells.
  return a.has_totals() == b.has_totals() && a.totals_cells() == b.totals_cells() && same_rows(a, a.rows, b, b.rows);
}

bool operator==(const PivotRows& a, const PivotRows& b) {
  if (a.column_keys != b.column_keys || a.total.has_value() != b.total.has_value()) return false;
  // Both sides agree on having a total by now, so testing one allows reading both.
  if (a.total) {
    const RowNode& r = *a.total;
    const RowNode& s = *b.total;
    if (r.key != s.key || !(a.cells(r) == b.cells(s)) || !(a.fan(r) == b.fan(s))) return false;
    if (!same_rows(a, r.children, b, s.children)) return false;
  }
  return same_rows(a, a.rows, b, b.rows);
}

}  // namespace dataview
