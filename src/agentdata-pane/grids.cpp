// The data pane's grid models and result actions.
//
// Sections: catalogue rail (rebuild, badges, cell painter), enabled rules,
// selection and row history, result commands, authored row statements.
#include <algorithm>

#include <fmt/format.h>

#include "agentdata/key.hpp"
#include "agentdata/rail.hpp"
#include "agentdata-pane/pane.hpp"

namespace agentdata_pane {

using agentdata::AccessLevel;
using agentdata::StatementKind;
namespace statement = agentdata::statement;

namespace {

// Any level not named here is refused, so a new level that may write has to be added to this test.
bool may_write(AccessLevel l) { return l == AccessLevel::Editor || l == AccessLevel::Owner; }

// Builds one pair of schema name and badge text per schema. Version 3 with twelve tables and two
// views reads "v3 · 12 + 2". Without a catalogue the list is empty.
std::vector<std::pair<std::string, std::string>> badges_of(const std::optional<agentdata::Catalogue>& c) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!c) return out;
  for (const agentdata::SchemaEntry& s : c->schemas) {
    std::size_t tables = 0, views = 0;
    // The conditional picks which counter to raise. Every kind other than View counts as a table.
    for (const agentdata::Relation& r : s.relations) (r.kind == agentdata::RelationKind::View ? views : tables) += 1;
    out.emplace_back(s.name, fmt::format("v{} \u00b7 {} + {}", s.version, tables, views));
  }
  return out;
}

}  // namespace

// ---- catalogue rail ---------------------------------------------------------

void DataPane::rebuild_catalogue() {
  // Records the filter text this rebuild uses, so that applied_filter matches the rows now in the
  // tree. The generation rises on every rebuild, even when the rows come out the same.
  applied_filter = catalogue_filter.field.input.text();
  ++rail_generation;
  rail_entries = catalogue ? agentdata::rail_rows(catalogue->schemas, applied_filter) : std::vector<agentdata::RailRow>{};
  auto tree = std::make_unique<RailTree>();
  table::TreeColumn<RailItem> level;
  level.title = "id";
  level.value_of = [](const RailItem& r) { return table::CellValue::text(r.schema); };
  // The schema is the grouping level, so schema rows come from the relations' shared value and are
  // never inserted themselves.
  tree->level_columns.push_back(std::move(level));
  table::TreeColumn<RailItem> id;
  id.title = "id";
  id.hidden = true;
  id.value_of = [](const RailItem& r) { return table::CellValue::text(r.relation); };
  // The hidden columns must stay in the order id, kind, rows: CatalogueCell::paint reads them by
  // index 0, 1 and 2.
  tree->value_columns.push_back(std::move(id));
  table::TreeColumn<RailItem> kind;
  kind.title = "kind";
  kind.hidden = true;
  kind.value_of = [](const RailItem& r) { return table::CellValue::integer(static_cast<std::int64_t>(r.kind)); };
  tree->value_columns.push_back(std::move(kind));
  table::TreeColumn<RailItem> rows;
  rows.title = "rows";
  rows.hidden = true;
  // An unknown row count becomes an empty cell rather than 0, so the painter can tell "no count"
  // from an empty table.
  rows.value_of = [](const RailItem& r) { return r.rows ? table::CellValue::integer(*r.rows) : table::CellValue{}; };
  tree->value_columns.push_back(std::move(rows));
  for (const agentdata::RailRow& e : rail_entries) {
    // Entries that name no relation add no row to the tree.
    if (!e.relation) continue;
    RailItem item{e.schema, *e.relation, e.kind, std::nullopt};
    if (catalogue) {
      if (const agentdata::Relation* r = catalogue->relation(e.schema, *e.relation); r && r->rows) {
        // Counts are unsigned in the catalogue and signed in a cell. The limit is applied before
        // the cast so that a huge count cannot turn negative.
        item.rows = static_cast<std::int64_t>(std::min<std::uint64_t>(*r->rows, INT64_MAX));
      }
    }
    tree->insert_row(std::move(item));
  }
  catalogue_grid.set_columns(std::move(tree));
  auto badges = badges_of(catalogue);
  // Badges count the whole catalogue, not the filtered rows, so typing in the filter does not mark
  // the painter stale; only a change in a badge does.
  if (badges != schema_badges) {
    schema_badges = std::move(badges);
    catalogue_painter_stale = true;
  }
  if (selected_relation) {
    // Joins schema and relation with the unit separator, which must match the key the grid builds
    // for a row nested under its schema. The selection is restored after set_columns, and only
    // when it differs, so a rebuild keeps the chosen relation.
    std::string key = selected_relation->first + '\x1f' + selected_relation->second;
    if (catalogue_grid.view.selected() != key) catalogue_grid.view.select_row(std::move(key));
  }
}

// Paints either a schema row with caret, name and badge, or a relation row with glyph, name and
// count. Both reserve the right-hand text first and give the name what is left.
void CatalogueCell::paint(const table::CellContext& cell, Rect r, ui_paint::PaintList& list) {
  const table::TableStyle& s = cell.style ? *cell.style : table::TableStyle::fallback();
  // With indent 16, gap 6 and icon 14, a relation at depth 1 has its icon at 22 and its text at 42
  // from the cell's left edge.
  const float ix = r.x + float(cell.depth) * indent + gap;
  const Rect icon_rect{ix, r.y + (r.height - icon) * 0.5f, icon, icon};
  const float tx = ix + icon + gap;
  if (cell.tree && cell.tree->is_group(cell.node)) {
    const std::string name = cell.tree->group_value(cell.node).to_text();
    list.icon(cell.expanded ? "caret-down" : "caret-right", icon_rect, table::to_paint(s.icon));
    // Stays 0 when no badge matches the schema, and the name then gets the full width.
    float u = 0;
    for (const auto& [schema, badge] : badges) {
      if (schema != name) continue;
      // The badge takes at most 45% of the cell: at width 200 and count_width 40 that is min(90,
      // 96) = 90.
      u = std::min(0.45f * r.width, 2.4f * count_width);
      list.text(2, badge, Rect{r.x + r.width - gap - u, r.y, u, r.height}, 2, muted);  // slot 2: a second label of the cell
      break;
    }
    list.text(1, name, Rect{tx, r.y, std::max(0.0f, r.x + r.width - tx - gap - u), r.height}, 1,
              table::to_paint(s.text));
    return;
  }
  if (!cell.tree) return;
  const table::CellValue name = cell.tree->cell_value(cell.node, 0);
  const table::CellValue kind = cell.tree->cell_value(cell.node, 1);
  const table::CellValue rows = cell.tree->cell_value(cell.node, 2);
  // An empty kind cell counts as 0 and so gets the table glyph.
  const std::int64_t k = kind.as_int() ? *kind.as_int() : 0;
  const std::string_view glyph = k == 1 ? "eye" : k == 2 ? "database" : "table";
  const ui_paint::Rgba colour = k == 2 ? muted : table::to_paint(s.text);
  list.icon(glyph, icon_rect, colour);
  float cw = 0;
  // A count of 0 is still shown; only an empty cell gives up the space to the name.
  if (const std::int64_t* n = rows.as_int()) {
    cw = count_width;
    list.text(2, std::to_string(*n), Rect{r.x + r.width - gap - cw, r.y, cw, r.height}, 2, muted);
  }
  list.text(1, name.to_text(), Rect{tx, r.y, std::max(0.0f, r.x + r.width - tx - gap - cw), r.height}, 1, colour);
}

std::optional<table::CellAction> CatalogueCell::hit_test(const table::CellContext& cell, Rect r, double x, double y) {
  // The grid's default for a tree cell: a schema row toggles on its caret.
  if (!cell.has_children) return std::nullopt;
  // The hit area runs from the row's indent over gap, icon and gap, the same offsets paint uses
  // for the caret, so the two must change together. With indent 16, gap 6 and icon 14 at depth 0
  // it covers x from 0 to 26.
  const double i = r.x + double(cell.depth) * indent;
  if (x >= i && x <= i + gap + icon + gap && y >= r.y && y <= double(r.y) + r.height) return table::CellAction::toggle();
  return std::nullopt;
}

// ---- enabled rules ----------------------------------------------------------

const TabEditor* DataPane::active_editor() const {
  // Returns null both when no tab is active and when the active id has no editor, so callers must
  // check. The pointer leads into tab_editors and should not be kept while that container changes.
  if (!active_tab) return nullptr;
  for (const TabEditor& e : tab_editors) {
    if (e.id == *active_tab) return &e;
  }
  return nullptr;
}

TabEditor* DataPane::active_editor() {
  // Shares the lookup with the const overload. The cast only gives back the write access this
  // non-const object already had.
  return const_cast<TabEditor*>(static_cast<const DataPane*>(this)->active_editor());
}

bool DataPane::tab_is_write(const TabEditor& e) {
  // The active tab uses the cached kind; for any other tab the text is classified again on each
  // call.
  if (&e == active_editor()) return active_kind() == StatementKind::Write;
  return agentdata::statement::classify(e.editor->text()) == StatementKind::Write;
}

StatementKind DataPane::active_kind() {
  const TabEditor* e = active_editor();
  if (!e) return StatementKind::Empty;
  const std::pair<TabId, std::uint64_t> key{e->id, e->editor->revision()};
  // The cache is keyed by tab and text revision, so switching tabs or editing classifies again and
  // repeated calls do not. It relies on every change of text changing the revision. classify_runs
  // counts the misses.
  if (kind_key != key) {
    kind_key = key;
    kind_value = agentdata::statement::classify(e->editor->text());
    ++classify_runs;
  }
  return kind_value;
}

// Row writes act on the result's source schema: its level, usable keys and a
// plain table.
bool DataPane::row_writes_allowed() const {
  // Uses source_level, the level of the schema the rows came from. Run uses tab_level instead, and
  // the two can differ.
  if (!may_write(source_level) || relation_kind != 0 || !rows_handle) return false;
  return rows_handle->keys.has_value();  // the snapshot's usable keys, found when it was built
}

bool DataPane::set_define_reason(std::optional<std::string> reason) {
  // An unchanged reason returns false and asks for no repaint; true means the button changed.
  if (reason == define_reason) return false;
  define_reason = std::move(reason);
  ui_paint::IconButton& b = icon_buttons[kOpenInDefine];
  b.enabled = define_reason ? 0 : 1;
  // A button that becomes disabled must drop hover and press at once, or it would go on looking
  // live under a resting pointer.
  b.hover = b.hover && !define_reason;
  b.pressed = b.pressed && !define_reason;
  // A tip already on the button shows the new text.
  if (tip.state != 2 && tip.anchor == b.rect) tip.text = define_reason ? *define_reason : "Open in Define";
  dirty = true;
  needs_paint = true;
  return true;
}

// Recomputes the enabled flags from the current tab, result, selection and access levels. It has
// to run after any of these change, because result_command refuses an action by its stored flag.
void DataPane::refresh_enabled() {
  const StatementKind kind = active_kind();
  const bool tab = active_tab.has_value();
  // Run follows the access level of the schema the active tab runs in.
  const bool run = tab && kind != StatementKind::Empty &&
                   (kind == StatementKind::Read || (may_write(tab_level) && !write_running));
  // A read runs at any access level. Any other non-empty kind needs write access to the tab's
  // schema and no write already in progress.
  icon_buttons[kRun].enabled = run ? 1 : 0;
  icon_buttons[kExplain].enabled = tab && kind != StatementKind::Empty ? 1 : 0;
  const bool writes = row_writes_allowed();
  for (ResultButton& b : result_actions) {
    if (b.id == "copy") {
      b.enabled = !selected_rows.empty();
    } else if (b.id == "load-more") {
      // Needs a result that was cut short, and waits while a refresh is under way.
      b.enabled = rows_handle && rows_handle->grid.truncated && tab_phase != std::uint8_t(TabPhase::Refreshing);
    } else if (b.id == "delete-rows") {
      b.enabled = writes && !selected_rows.empty();
    } else {
      // Every remaining id, export among them, needs at least one row.
      b.enabled = rows_handle && rows_handle->row_count() > 0;
    }
  }
  // Without an inspected row the toggle works only while the dock is collapsed.
  icon_buttons[kDockToggle].enabled = (dock_row || dock_split.collapsed) ? 1 : 0;
  if (!dock_row) {
    icon_buttons[kEditRow].enabled = icon_buttons[kRestore].enabled = icon_buttons[kDeleteRow].enabled = 0;
  } else {
    icon_buttons[kDeleteRow].enabled = writes ? 1 : 0;
    icon_buttons[kEditRow].enabled = writes && dock_grid.view.selected().has_value() ? 1 : 0;
    // One history entry with an earlier state is enough; author_restore then takes the first such
    // entry.
    const bool earlier = std::any_of(row_history.begin(), row_history.end(),
                                     [](const agentdata::HistoryEntry& h) { return h.before.has_value(); });
    icon_buttons[kRestore].enabled = writes && earlier ? 1 : 0;
  }
}

// ---- selection and row history ------------------------------------------------

const RowModel* DataPane::shown_model() const {
  // A projection of the rows takes precedence over the full result, so selection is looked up in
  // the rows on screen.
  if (projection_handle) return &projection_handle->model;
  if (rows_handle) return &rows_handle->model;
  return nullptr;
}

// Turns the grid's selected key into a row position in the page. If the third visible row has
// position 17, selected_rows holds 17, which is what copying and authored statements index by. A
// key that is not in the shown rows clears the selection.
void DataPane::sync_selection() {
  const RowModel* model = shown_model();
  const auto& key = results_grid.view.selected();
  std::optional<std::size_t> found;
  if (model && model->rows && key) {
    for (const ResultRow& r : *model->rows) {
      if (r.key == *key) {
        found = r.position;
        break;
      }
    }
  }
  if (found) {
    // Returning early when nothing changed avoids marking the dock and layout stale on every call.
    if (selected_rows.size() == 1 && selected_rows[0] == *found && inspected_row == found) return;
    selected_rows.assign(1, *found);
    inspected_row = found;
  } else {
    if (selected_rows.empty() && !inspected_row) return;
    selected_rows.clear();
    inspected_row.reset();
  }
  dock_rows_stale = true;
  layout_changed = true;
  refresh_enabled();
}

void DataPane::request_row_history() {
  if (!active_tab) return;
  const HistoryAsk& last = last_history_ask;
  // Each change of tab or inspected row sends one request, including a change to no row at all.
  // The same pair is not asked for twice in a row.
  const bool send = !last.sent || last.tab != *active_tab || last.row != inspected_row;
  if (!send) return;
  last_history_ask = {true, *active_tab, inspected_row};
  outbox.push_back(ask::RowHistory{*active_tab, inspected_row});
}

std::optional<std::string> DataPane::tab_text_for(const std::string& schema, const std::string& relation) const {
  for (const TabEditor& e : tab_editors) {
    // The first tab opened on the relation wins. No match gives nullopt, which differs from a tab
    // whose text is empty.
    if (e.relation && e.relation->first == schema && e.relation->second == relation) return e.editor->text();
  }
  return std::nullopt;
}

// ---- result commands -----------------------------------------------------------

std::optional<DataAsk> DataPane::result_command(std::string_view id) const {
  if (!active_tab) return std::nullopt;
  const auto it = std::find_if(result_actions.begin(), result_actions.end(),
                               [&](const ResultButton& b) { return b.id == id; });
  // An unknown or disabled action yields nothing, so a shortcut or menu that comes through here
  // obeys the same rules as the button.
  if (it == result_actions.end() || !it->enabled) return std::nullopt;
  if (id == "copy") {
    std::string text;
    if (rows_handle) {
      // Cells are joined by tabs and rows by line breaks, with none at the end: two rows of two
      // cells give "a\tb\nc\td".
      for (std::size_t i = 0; i < selected_rows.size(); ++i) {
        if (i) text += '\n';
        const std::size_t at = selected_rows[i];
        if (at >= rows_handle->grid.rows.size()) continue;  // an empty row of texts
        const std::vector<std::string> cells = rows_handle->grid.row_texts(at);
        for (std::size_t c = 0; c < cells.size(); ++c) {
          if (c) text += '\t';
          text += cells[c];
        }
      }
    }
    return ask::CopyText{std::move(text)};
  }
  if (id == "export") {
    if (!rows_handle) return std::nullopt;
    // The pointer leads to the grid but shares ownership of the whole rows_handle, so the page
    // stays alive until the export lets go of it, even if the pane loads a new result, and nothing
    // is copied.
    return ask::ExportCsv{std::shared_ptr<const GridPage>(rows_handle, &rows_handle->grid)};
  }
  if (id == "load-more") return ask::LoadMore{*active_tab};
  if (id == "delete-rows") return author_delete(selected_rows);
  return std::nullopt;
}

// ---- authored row statements -----------------------------------------------------

std::optional<DataAsk> DataPane::author_delete(const std::vector<std::size_t>& positions) const {
  // Checks the write rule again instead of relying on the button's flag, which may be older than
  // the current state.
  if (!rows_handle || !key_columns || !result_source || !row_writes_allowed()) return std::nullopt;
  std::vector<std::vector<Value>> keys;
  for (std::size_t p : positions) {
    // Positions without key values are left out, so the count in the title and statement is that
    // of the keys found, not of the rows selected. If none are found, no statement is made.
    if (auto k = rows::key_values(*rows_handle, p)) keys.push_back(std::move(*k));
  }
  if (keys.empty()) return std::nullopt;
  const std::size_t n = keys.size();
  std::string sql = agentdata::authored::delete_rows(result_source->first, result_source->second, *key_columns, keys, n);
  return ask::AuthoredTab{result_source->first, fmt::format("Delete {} row{}", n, n == 1 ? "" : "s"), std::move(sql)};
}

// Builds a statement for one cell. The line selected in the dock grid is a column name, matched
// against dock_row to find the value; a name that is not there gives nothing. row_writes_allowed
// has already ruled out a null rows_handle before it is dereferenced.
std::optional<DataAsk> DataPane::author_edit() const {
  if (!dock_row || !key_columns || !result_source || !row_writes_allowed() || !inspected_row) return std::nullopt;
  const auto& line = dock_grid.view.selected();
  if (!line) return std::nullopt;
  const auto keys = rows::key_values(*rows_handle, *inspected_row);
  if (!keys) return std::nullopt;
  for (const auto& [column, value] : dock_row->cells) {
    if (column != *line) continue;
    std::string sql = agentdata::authored::edit_cell(result_source->first, result_source->second, *key_columns, *keys,
                                                     column, value);
    return ask::AuthoredTab{result_source->first, fmt::format("Edit {}", column), std::move(sql)};
  }
  return std::nullopt;
}

std::optional<DataAsk> DataPane::author_restore() const {
  if (!dock_row || !key_columns || !result_source || !row_writes_allowed() || !inspected_row) return std::nullopt;
  const auto keys = rows::key_values(*rows_handle, *inspected_row);
  if (!keys) return std::nullopt;
  // Takes the first entry that has an earlier state, so the order of row_history decides which
  // state is restored.
  for (const agentdata::HistoryEntry& h : row_history) {
    if (!h.before) continue;
    std::string sql =
        agentdata::authored::restore_row(result_source->first, result_source->second, *key_columns, *keys, *h.before);
    return ask::AuthoredTab{result_source->first, "Restore row", std::move(sql)};
  }
  return std::nullopt;
}

}  // namespace agentdata_pane
