// The row snapshot's builders: keys, the row model and its tree, pages
// joined, projections and cells.
//
//   keys        row_key, usable_keys, key_values
//   model       build, build_in_order, build_tree
//   pages       first_page, next_page (incremental), next_page_rebuilt
//   projection  project
//   cells       cell, cell_text, same_versions
#include "agentdata-pane/snapshot.hpp"

#include <numeric>
#include <utility>

#include "agentdata/key.hpp"
#include "table/filter_apply.hpp"
#include "table/header.hpp"

namespace agentdata_pane {

namespace {

using Keys = std::optional<std::vector<std::string>>;

// The first column with exactly this name.
std::optional<std::size_t> column_named(const GridPage& page, std::string_view name) {
  for (std::size_t c = 0; c < page.columns.size(); ++c) {
    if (page.columns[c].name == name) return c;
  }
  return std::nullopt;
}

// The row's key values, none when a key column or a row value is missing.
std::optional<std::vector<Value>> key_values_of(const GridPage& page, std::size_t position,
                                                const std::vector<std::string>& keys) {
  if (position >= page.rows.size()) return std::nullopt;
  const auto& row = page.rows[position];
  std::vector<Value> out;
  out.reserve(keys.size());
  for (const std::string& k : keys) {
    auto c = column_named(page, k);
    // A row may hold fewer cells than the page has columns. One missing value gives up the whole
    // key, so a partial key never stands in for a row.
    if (!c || *c >= row.size()) return std::nullopt;
    out.push_back(row[*c]);
  }
  return out;
}

// Counts from one: position 0 gives "#1". The number comes from the row's place in the grid, so
// fallback keys never repeat within a page.
std::string fallback_key(std::size_t position) { return "#" + std::to_string(position + 1); }

std::vector<ModelColumn> model_columns(const GridPage& page) {
  std::vector<ModelColumn> out;
  out.reserve(page.columns.size() + 1);
  // The key column always comes first, so model column c shows grid value c - 1. `build_tree`
  // relies on this shift.
  out.push_back(ModelColumn{"#", kColumnWidth, false});
  for (const auto& c : page.columns) {
    out.push_back(ModelColumn{c.name, kColumnWidth, c.cell_class == agentdata::CellClass::Number});
  }
  return out;
}

// `position` must lie within `page.rows`, as it is not checked here; `build` and `next_page` pass
// only positions in range.
ResultRow make_row(const GridPage& page, std::size_t position, const Keys& keys) {
  return ResultRow{snapshot::row_key(page, position, keys), position, page.rows[position]};
}

// Columns are compared place by place, so the same names in another order do not match. Appended
// rows are read by column index and would otherwise show under the wrong headings.
bool same_columns(const GridPage& base, const QueryPage& page) {
  if (base.columns.size() != page.columns.size()) return false;
  for (std::size_t c = 0; c < page.columns.size(); ++c) {
    // ColumnType equality compares an Other type by its type name.
    if (base.columns[c].name != page.columns[c].first || !(base.columns[c].type == page.columns[c].second)) {
      return false;
    }
  }
  return true;
}

// Expects columns already matched by `same_columns`. The base is copied and stays as it was, and
// `truncated` comes from the newer page, which now forms the end of the rows.
GridPage joined(const GridPage& base, const QueryPage& page) {
  GridPage grid = base;
  grid.rows.reserve(base.rows.size() + page.rows.size());
  for (const auto& r : page.rows) grid.rows.push_back(r);
  grid.truncated = page.truncated;
  return grid;
}

// A snapshot over a whole grid, keyed afresh; `asked` is what it records as
// the keys it was asked for.
SharedRows full_snapshot(GridPage grid, const Keys& wanted, const Keys& asked) {
  auto out = std::make_shared<RowsSnapshot>();
  // `asked_keys` keeps the request even when `usable_keys` turns it down. `key_rows_again`
  // compares it with the tab's key columns, so rows whose keys were refused are not queued for the
  // same keying again and again.
  out->asked_keys = asked;
  out->keys = snapshot::usable_keys(grid, wanted);
  out->model = snapshot::build_in_order(grid, out->keys);
  // A snapshot with keys also carries the set of its row keys; `next_page` dereferences that set
  // whenever `keys` is present.
  if (out->keys) {
    auto set = std::make_shared<std::unordered_set<std::string>>();
    set->reserve(out->model.row_count());
    for (const ResultRow& r : *out->model.rows) set->insert(r.key);
    out->key_set = std::move(set);
  }
  // The grid is moved last, because the key check and the model above still read it.
  out->grid = std::move(grid);
  return out;
}

}  // namespace

// ---- keys -----------------------------------------------------------------

std::string snapshot::row_key(const GridPage& page, std::size_t position, const Keys& keys) {
  if (keys) {
    if (auto values = key_values_of(page, position, *keys)) {
      std::string label = agentdata::row_label(*values);
      // An empty label is kept when the row has key values behind it. With an empty key list there
      // are none, so an empty label gives way to the position.
      if (!label.empty() || !values->empty()) return label;
    }
  }
  return fallback_key(position);
}

Keys snapshot::usable_keys(const GridPage& page, const Keys& keys) {
  if (!keys) return std::nullopt;
  for (const std::string& k : *keys) {
    if (!column_named(page, k)) return std::nullopt;
  }
  std::unordered_set<std::string> seen;
  seen.reserve(page.rows.size());
  for (std::size_t r = 0; r < page.rows.size(); ++r) {
    // One repeated label rejects the keys for the whole page. With key values 7, 8, 7 the third
    // insert fails and the rows become "#1", "#2", "#3", never a mix of labels and numbers.
    if (!seen.insert(row_key(page, r, keys)).second) return std::nullopt;
  }
  return keys;
}

// `position` is the row's place in the snapshot's grid, which `ResultRow` records, not its place
// in a sorted or filtered projection. Rows known only by number have no key values to give.
std::optional<std::vector<Value>> rows::key_values(const RowsSnapshot& snapshot, std::size_t position) {
  if (!snapshot.keys || position >= snapshot.grid.rows.size()) return std::nullopt;
  return key_values_of(snapshot.grid, position, *snapshot.keys);
}

// ---- model ----------------------------------------------------------------

std::shared_ptr<const RowTree> snapshot::build_tree(const std::vector<ModelColumn>& columns,
                                                    std::shared_ptr<const std::vector<ResultRow>> rows) {
  auto tree = std::make_shared<RowTree>();
  tree->value_columns.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    table::TreeColumn<std::uint32_t> col;
    col.title = columns[c].title;
    col.width = columns[c].width;
    if (columns[c].right_aligned) col.cell_align = 2;
    if (c == 0) {
      // Each column's reader holds its own share of `rows`, so the list lives as long as the tree
      // or any copy of it.
      col.value_of = [rows](const std::uint32_t& i) { return table::CellValue::text((*rows)[i].key); };
    } else {
      col.value_of = [rows, at = c - 1](const std::uint32_t& i) {
        const auto& values = (*rows)[i].values;
        // A row shorter than the header shows empty cells for the columns it lacks.
        return at < values.size() ? snapshot::cell(values[at]) : table::CellValue{};
      };
    }
    tree->value_columns.push_back(std::move(col));
  }
  // Leaves are indexes into `rows`, not grid positions: leaf 0 is the first row in display order,
  // wherever it sits in the grid.
  std::vector<std::uint32_t> leaves(rows->size());
  std::iota(leaves.begin(), leaves.end(), std::uint32_t{0});
  tree->insert_rows(std::span<const std::uint32_t>(leaves));
  return tree;
}

RowModel snapshot::build(const GridPage& page, const Keys& keys, const std::vector<std::size_t>& order) {
  RowModel model;
  model.columns = model_columns(page);
  auto list = std::make_shared<std::vector<ResultRow>>();
  list->reserve(order.size());
  for (std::size_t p : order) {
    // Positions past the end are skipped. Keys follow the grid position, not the display order:
    // with order {2, 0} and no keys, the rows read "#3", "#1", so a row keeps its key through any
    // sort.
    if (p < page.rows.size()) list->push_back(make_row(page, p, keys));
  }
  model.rows = list;
  model.tree = build_tree(model.columns, model.rows);
  return model;
}

RowModel snapshot::build_in_order(const GridPage& page, const Keys& keys) {
  std::vector<std::size_t> order(page.rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  return build(page, keys, order);
}

// ---- pages ----------------------------------------------------------------

SharedRows rows::first_page(const QueryPage& page, const Keys& keys) {
  return full_snapshot(GridPage::from_page(page), keys, keys);
}

SharedRows rows::keyed_again(const RowsSnapshot& snapshot, const Keys& keys) {
  // Keys are judged afresh against the stored grid, so columns refused or unknown before can be
  // taken up now. The old snapshot is left untouched for whoever still shows it.
  return full_snapshot(snapshot.grid, keys, keys);
}

std::optional<SharedRows> rows::next_page_rebuilt(const RowsSnapshot& base, const QueryPage& page) {
  if (!same_columns(base.grid, page)) return std::nullopt;
  // The join is tried with the keys the base really uses, while the request is carried along
  // unchanged. A base that fell back to numbers therefore stays numbered.
  return full_snapshot(joined(base.grid, page), base.keys, base.asked_keys);
}

// The base's rows are kept as built: its keys were usable over its own rows,
// so the joined rows keep them exactly when no new row repeats a shown key
// (or lacks a key value). Only then may the base's keyed rows be reused;
// otherwise every row falls back to its position and the join is rebuilt.
// Without usable keys in the base, the joined rows have none either.
std::optional<SharedRows> rows::next_page(const RowsSnapshot& base, const QueryPage& page) {
  if (!same_columns(base.grid, page)) return std::nullopt;
  GridPage grid = joined(base.grid, page);
  // The new rows start here, and their positions run on from the base: after 100 rows the first
  // new one is position 100, or "#101" without keys.
  const std::size_t first = base.grid.rows.size();
  std::shared_ptr<std::unordered_set<std::string>> set;
  if (base.keys) {
    // The base's set is copied before it grows, since the base snapshot may still be in use.
    set = std::make_shared<std::unordered_set<std::string>>(*base.key_set);
    for (std::size_t r = first; r < grid.rows.size(); ++r) {
      auto values = key_values_of(grid, r, *base.keys);
      // With base keys 1, 2 and a page holding 2, 3, the insert of 2 fails. The full rebuild then
      // finds the repeat as well and numbers all four rows "#1" to "#4".
      if (!values || !set->insert(agentdata::row_label(*values)).second) {
        return full_snapshot(std::move(grid), base.keys, base.asked_keys);
      }
    }
  }
  auto out = std::make_shared<RowsSnapshot>();
  out->keys = base.keys;
  out->asked_keys = base.asked_keys;
  out->key_set = std::move(set);
  out->model.columns = base.model.columns;
  auto list = std::make_shared<std::vector<ResultRow>>();
  list->reserve(grid.rows.size());
  if (base.model.rows) list->assign(base.model.rows->begin(), base.model.rows->end());
  for (std::size_t r = first; r < grid.rows.size(); ++r) list->push_back(make_row(grid, r, out->keys));
  out->model.rows = list;
  // The tree is built anew because the base's tree reads the base's shorter list.
  out->model.tree = snapshot::build_tree(out->model.columns, out->model.rows);
  out->grid = std::move(grid);
  return out;
}

// ---- projection -----------------------------------------------------------

SharedProjection rows::project(const RowsSnapshot& snapshot, const std::optional<ResultSort>& sort,
                               const table::FilterSet& filter) {
  const GridPage& grid = snapshot.grid;
  // A sort on a column the grid does not have leaves the rows in grid order.
  std::optional<std::size_t> column = sort ? column_named(grid, sort->column) : std::nullopt;
  std::vector<std::size_t> order;
  if (column) {
    order = grid.sorted_rows(*column, sort->direction != ResultSort::Direction::Descending);
  } else {
    order.resize(grid.rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
  }
  auto out = std::make_shared<Projection>();
  out->model = snapshot::build(grid, snapshot.keys, order);
  if (!table::filter::is_empty(filter)) {
    // Filtering changes the tree, so it works on a copy of the model's tree.
    auto tree = std::make_shared<RowTree>(*out->model.tree);
    const table::CompiledFilter compiled = table::filter::compile(filter, table::flat_header(*tree));
    table::filter::apply(*tree, compiled);
    // The model's rows follow the tree's surviving leaves.
    auto kept = std::make_shared<std::vector<ResultRow>>();
    std::vector<table::NodeId> leaves;
    tree->rows_under(0, leaves);
    kept->reserve(leaves.size());
    // Each surviving leaf still indexes the unfiltered list, so that list must be read before
    // `kept` replaces it.
    for (table::NodeId id : leaves) kept->push_back((*out->model.rows)[tree->row(id)]);
    out->model.rows = kept;
    // Leaves are numbered again to match the shorter list: if rows 1 and 4 survive, they become
    // leaves 0 and 1, where the old index 4 would point past the end.
    out->model.tree = snapshot::build_tree(out->model.columns, out->model.rows);
  }
  return out;
}

// ---- cells ----------------------------------------------------------------

table::CellValue snapshot::cell(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return table::CellValue{};
    case Value::Kind::Text: return table::CellValue::text(cell_text(value.str()));
    case Value::Kind::Int: return table::CellValue::integer(value.int_value());
    case Value::Kind::Float: return table::CellValue::floating(value.float_value());
    // Passed on as text rather than converted to a float, which could round its digits.
    case Value::Kind::Numeric: return table::CellValue::text(cell_text(value.str()));
    case Value::Kind::Bool: return table::CellValue::boolean(value.bool_value());
  }
  return table::CellValue{};
}

std::string snapshot::cell_text(std::string_view text) {
  if (text.size() <= kCellTextMax) return std::string(text);  // at most as many characters as bytes
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    // The cut falls on the first byte of a character, so no UTF-8 sequence is split. With a limit
    // of 3, "aébc" becomes "aéb…"; the ellipsis comes on top of the limit.
    if (chars == kCellTextMax) return std::string(text.substr(0, i)) + "\u2026";
    ++chars;
  }
  // Reached when the text has more bytes than the limit but not more characters, so it is kept
  // whole.
  return std::string(text);
}

bool snapshot::same_versions(const std::vector<agentdata::Migration>& a, const std::vector<agentdata::Migration>& b) {
  // Order counts: the same migrations listed in a different order compare as different.
  return a == b;
}

}  // namespace agentdata_pane
