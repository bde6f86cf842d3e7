/*
 * Lays a reader's changes over a copy of a specification, and works those changes out again by
 * comparing two specifications. `derive_presentation` records only the parts that differ, and
 * `apply_presentation` leaves the published value wherever a part is unset. Hidden flags and
 * formats reach all four field lists, while order and sort touch only `columns`. Header sorts are
 * a separate path that matches fields by id in every list.
 */
#include "dataview/feed.hpp"

#include <algorithm>
#include <climits>

namespace dataview {

namespace {

// Visits the lists in a fixed order. `hidden_ids` and `first_with_id` rely on the const overload
// below walking them the same way.
template <class F>
void each_field(DataViewSpec& spec, F&& f) {
  for (auto* list : {&spec.row_groupings, &spec.column_groupings, &spec.columns, &spec.pivot_columns}) {
    for (FieldSpec& field : *list) f(field);
  }
}

template <class F>
void each_field(const DataViewSpec& spec, F&& f) {
  for (const auto* list : {&spec.row_groupings, &spec.column_groupings, &spec.columns, &spec.pivot_columns}) {
    for (const FieldSpec& field : *list) f(field);
  }
}

std::vector<std::string> hidden_ids(const DataViewSpec& spec) {
  std::vector<std::string> ids;
  each_field(spec, [&](const FieldSpec& f) {
    if (f.hidden) ids.push_back(f.id);
  });
  return ids;
}

std::vector<std::string> column_ids(const DataViewSpec& spec) {
  std::vector<std::string> ids;
  for (const FieldSpec& f : spec.columns) ids.push_back(f.id);
  return ids;
}

// The walk cannot stop early, so the `!found` test is what keeps the first match. The pointer
// refers into `spec` and must not outlive it.
const FieldSpec* first_with_id(const DataViewSpec& spec, const std::string& id) {
  const FieldSpec* found = nullptr;
  each_field(spec, [&](const FieldSpec& f) {
    if (!found && f.id == id) found = &f;
  });
  return found;
}

}  // namespace

namespace feed {

DataViewSpec apply_presentation(const Presentation& presentation, const DataViewSpec& published) {
  DataViewSpec spec = published;
  each_field(spec, [&](FieldSpec& f) {
    // A set list replaces the published flags outright: a field it does not name is shown, and an
    // empty list shows everything.
    if (presentation.hidden) {
      f.hidden = std::find(presentation.hidden->begin(), presentation.hidden->end(), f.id) != presentation.hidden->end();
    }
    // An entry can hold an unset format, which clears the published one.
    if (auto it = presentation.format.find(f.id); it != presentation.format.end()) f.format = it->second;
  });

  // Listed columns come first and the rest follow in published order. Columns a, b, c under the
  // order c, x, a become c, a, b: the unknown x is skipped. A repeated id takes the next unused
  // column with that id, so no column is lost or doubled.
  if (presentation.order) {
    std::vector<FieldSpec> remaining = std::move(spec.columns);
    std::vector<bool> used(remaining.size(), false);
    std::size_t left = remaining.size();
    std::vector<FieldSpec> ordered;
    ordered.reserve(remaining.size());
    for (const std::string& id : *presentation.order) {
      if (left == 0) break;
      for (std::size_t i = 0; i < remaining.size(); ++i) {
        // `used` is tested first because the id of a column already moved out can no longer be
        // relied on.
        if (used[i] || remaining[i].id != id) continue;
        used[i] = true;
        --left;
        ordered.push_back(std::move(remaining[i]));
        break;
      }
    }
    for (std::size_t i = 0; i < remaining.size(); ++i) {
      if (!used[i]) ordered.push_back(std::move(remaining[i]));
    }
    spec.columns = std::move(ordered);
  }

  // The keys replace every column sort: a column without a key loses its sort, and the others are
  // renumbered from 0 by key position.
  if (presentation.sort) {
    const auto& keys = *presentation.sort;
    for (FieldSpec& f : spec.columns) {
      auto it = std::find_if(keys.begin(), keys.end(), [&](const SortKey& k) { return k.id == f.id; });
      if (it == keys.end()) {
        f.sort_order.reset();
        f.sort_idx.reset();
      } else {
        f.sort_order = it->order;
        f.sort_idx = static_cast<std::int32_t>(std::min<std::ptrdiff_t>(it - keys.begin(), INT32_MAX));
      }
    }
  }
  return spec;
}

// Parts that are equal on both sides stay unset, so later changes to them in the published
// specification show through.
Presentation derive_presentation(const DataViewSpec& published, const DataViewSpec& edited) {
  Presentation p;
  if (std::vector<std::string> hidden = hidden_ids(edited); hidden != hidden_ids(published)) p.hidden = std::move(hidden);
  if (std::vector<std::string> order = column_ids(edited); order != column_ids(published)) p.order = std::move(order);
  if (std::vector<SortKey> sort = column_sort_keys(edited.columns); sort != column_sort_keys(published.columns)) {
    p.sort = std::move(sort);
  }
  each_field(edited, [&](const FieldSpec& f) {
    // A field the published specification lacks counts as having had no format, so it is recorded
    // only if it has one now. When edited fields share an id, the last one that differs wins.
    const FieldSpec* before = first_with_id(published, f.id);
    const std::optional<std::string> was = before ? before->format : std::nullopt;
    if (was == f.format) return;
    p.format.insert_or_assign(f.id, f.format);
  });
  return p;
}

std::vector<SortKey> column_sort_keys(std::span<const FieldSpec> fields) {
  struct Entry {
    std::int32_t index;
    std::size_t position;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& order = fields[i].sort_order;
    if (!order || order->kind() == SortOrder::None) continue;
    // An unset index sorts as INT32_MAX, after the smaller ones. Fields with the indexes 2, unset
    // and 0 come out as third, first, second.
    entries.push_back({fields[i].sort_idx.value_or(INT32_MAX), i});
  }
  // The position makes the key total, so a stable sort gives one order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.index != b.index ? a.index < b.index : a.position < b.position;
  });
  std::vector<SortKey> keys;
  keys.reserve(entries.size());
  for (const Entry& e : entries) keys.push_back(SortKey{fields[e.position].id, *fields[e.position].sort_order});
  return keys;
}

}  // namespace feed

std::pair<DataViewSpec, std::vector<std::string>> with_sort_overrides(const DataViewSpec& spec,
                                                                       std::span<const SortOverride> overrides) {
  DataViewSpec out = spec;
  std::vector<std::string> matched;
  // Overrides run in order on the same copy, so a later one overwrites an earlier one for the same
  // field. Each applies to every field with its id, in all four lists, but adds its id to
  // `matched` once.
  for (const SortOverride& o : overrides) {
    bool hit = false;
    each_field(out, [&](FieldSpec& f) {
      if (f.id != o.field_id) return;
      hit = true;
      f.sort_order = o.order;
      // Without an index of its own, the override leaves the one already on the field, which an
      // earlier override may have set.
      if (o.sort_idx) f.sort_idx = o.sort_idx;
    });
    if (hit) matched.push_back(o.field_id);
  }
  return {std::move(out), std::move(matched)};
}

}  // namespace dataview
