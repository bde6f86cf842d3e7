// The data pane's prepare pass: the grids record their frames, the active
// editor is shaped and kept in view, edits and filter changes become
// requests, and every text the draw shows is chosen and laid out, again only
// when its text or width changed.
//
// Steps as they run: scale and cramped caption, catalogue filter, tab row,
// catalogue painter, grids, first row history, results filter, active
// editor, edited tabs, static labels, rail lines, band labels, delete
// caption, empty state, notice, status, confirmation, count, row dock rows,
// history lines, tip, menu, enabled states.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "agentdata-pane/pane.hpp"
#include "table-ui/palette_style.hpp"

namespace agentdata_pane {

namespace {

// Lays a label out again only when its text, size or width changed; counts
// every layout it does.
bool put_label(std::optional<ui_core::Label>& slot, std::string_view text, float size, float line, FontSystem& fonts,
               std::uint64_t& count, float max_width = std::numeric_limits<float>::infinity(),
               std::uint16_t weight = 400, bool force = false) {
  if (!force && slot && slot->text == text && slot->font_size == size && slot->line_height == line &&
      slot->max_width == max_width && slot->weight == weight) {
    return false;
  }
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_width;
  l.layout(fonts);
  slot = std::move(l);
  ++count;
  return true;
}

ui_core::Label make_line(std::string_view text, float size, float line, float width, FontSystem& fonts,
                         std::uint64_t& count, std::uint16_t weight = 400) {
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = width;
  l.layout(fonts);
  ++count;
  return l;
}

std::string time_of_day(std::int64_t at_ms) {
  std::int64_t s = at_ms / 1000;
  if (at_ms % 1000 < 0) --s;  // floor toward the earlier second
  s %= 86400;
  if (s < 0) s += 86400;
  return fmt::format("{:02}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

bool same_value(const agentdata::Value& a, const agentdata::Value& b) {
  using K = agentdata::Value::Kind;
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case K::Null: return true;
    case K::Int: return a.int_value() == b.int_value();
    case K::Bool: return a.bool_value() == b.bool_value();
    case K::Float: return a.float_value() == b.float_value();
    default: return a.str() == b.str();
  }
}

std::string change_line(const agentdata::HistoryEntry& h) {
  if (h.after && !h.before) return "row inserted";
  if (h.before && !h.after) return "row deleted";
  if (!h.before) return {};
  std::string out;
  const std::size_t n = std::min(h.before->size(), h.after->size());
  for (std::size_t i = 0; i < n; ++i) {
    if (same_value((*h.before)[i].second, (*h.after)[i].second)) continue;
    if (!out.empty()) out += ", ";
    out += (*h.before)[i].first;
  }
  return out;
}

std::string_view op_text(agentdata::ChangeOp op) {
  switch (op) {
    case agentdata::ChangeOp::Insert: return "insert";
    case agentdata::ChangeOp::Delete: return "delete";
    default: return "update";
  }
}

std::string_view kind_name(std::uint8_t kind) {
  return kind == 0 ? "table" : kind == 2 ? "system table" : "view";
}

}  // namespace

void DataPane::fit_filter_strip(FontSystem& fonts) {
  table::Table& g = results_grid;
  table::StripGrid& sg = strip_grid;
  g.column_layout_into(strip_layout, strip_leaves);
  sg.columns.resize(strip_layout.size());
  for (std::size_t i = 0; i < strip_layout.size(); ++i) {
    const table::LayoutSpan& span = strip_layout[i];
    table::StripGrid::Column& c = sg.columns[i];
    if (strip_key_node.size() <= i || strip_key_node[i] != span.leaf) c.name = g.header.path_key(span.leaf);
    c.x = span.x;
    c.width = span.width;
  }
  strip_key_node.resize(strip_layout.size());
  for (std::size_t i = 0; i < strip_layout.size(); ++i) strip_key_node[i] = strip_layout[i].leaf;
  sg.frozen_count = 0;
  sg.frozen_edge = g.rect.x;
  sg.x = g.rect.x;
  sg.width = g.rect.width;
  sg.right_gutter = g.scrollbar_gutter;
  sg.gutter_width = g.scrollbar_width;
  sg.first_leaf_is_tree =
      !strip_leaves.empty() && g.header.at(strip_leaves.front()).value.kind == table::HeaderValue::Kind::Label;
  sg.grouping_title.clear();
  sg.band_top = g.rect.y + float(g.header_levels()) * g.header_row_height;
  results_filter.sync(sg, fonts);
  g.header_band = sg.header_band;
}

void DataPane::prepare(FontSystem& fonts, const ui_paint::Palette& palette, float scale) {
  const DataPaneMetrics m = metrics;
  std::uint64_t& laid = cache.labels_laid_out;
  // 1.
  paint_scale = scale;
  const bool relaid = std::exchange(layout_changed, false);
  const bool renew = std::exchange(texts_changed, false);
  if (renew || !enlarge_hint_label) put_label(enlarge_hint_label, "Enlarge pane for actions", m.small_size, m.small_line, fonts, laid, INFINITY, 400, true);
  // 2. Catalogue filter.
  if (filter_edited) {
    if (catalogue_filter.field.input.text() != applied_filter) rebuild_catalogue();
    catalogue_filter.field.layout(fonts);
    filter_edited = false;
  } else if (renew) {
    catalogue_filter.field.layout(fonts);
  }
  // 3. Tab row.
  {
    const float reserve = tab_style.reserve;
    const ui_paint::Linear window{float(palette.clear[0]), float(palette.clear[1]), float(palette.clear[2]), 1.0f};
    tab_style = build_tab_style(m, palette, window);
    tab_style.reserve = reserve;
    // A lone tab has no close mark and no gap before it, as the sync left
    // the style the layout measured the tabs with: a gap kept here would
    // come out of the title's room ("en…" for "entry" in a tab sized for
    // "entry"), and nothing lays the row out again until another change.
    if (tab_order.size() < 2) tab_style.tabs.close_size = tab_style.row.close_size = tab_style.tabs.close_gap = 0;
    // The hit rectangles change only with the tabs, the strip, a running
    // tab animation or a drag of a tab (the pointer in the strip); measuring them costs the header's
    // layout, so an unchanged row keeps them.
    const bool over = inside(tab_strip, float(pointer.first), float(pointer.second));
    const auto& tab_items = tab_row.state.tabs.items;
    const bool widths_moved =
        keys.tab_widths.size() != tab_items.size() ||
        !std::equal(tab_items.begin(), tab_items.end(), keys.tab_widths.begin(),
                    [](const auto& it, float w) { return it.width == w; });
    if (relaid || over || widths_moved || tab_row.state.dirty || tab_row.state.appear ||
        tab_rects.size() != tab_row.state.tabs.size() || keys.tab_bounds != tab_row.state.bounds ||
        keys.tab_close != tab_style.tabs.close_size) {
      keys.tab_widths.clear();
      for (const auto& it : tab_items) keys.tab_widths.push_back(it.width);
      tab_rects.resize(tab_row.state.tabs.size());
      for (std::size_t i = 0; i < tab_rects.size(); ++i) {
        tab_rects[i] = tabpane::header::label_layout(tab_row.state, i, tab_style.tabs, fonts);
      }
      keys.tab_bounds = tab_row.state.bounds;
      keys.tab_close = tab_style.tabs.close_size;
    }
  }
  // 4. Catalogue painter.
  {
    const CellLook look{palette.text_muted, m.menu_icon, m.card_margin(), m.pad(), m.count_width};
    if (catalogue_painter_stale || catalogue_look != look) {
      auto cell = std::make_unique<CatalogueCell>();
      cell->badges = schema_badges;
      cell->muted = ui_paint::Rgba{std::uint8_t(look.colour >> 16), std::uint8_t(look.colour >> 8),
                                   std::uint8_t(look.colour), 1.0f};
      cell->icon = look.icon;
      cell->indent = look.indent;
      cell->gap = look.gap;
      cell->count_width = look.count;
      catalogue_grid.painters[table::kTreePainter] = std::move(cell);
      catalogue_look = look;
      catalogue_painter_stale = false;
    }
  }
  // 5. Grids.
  {
    // Row lines that read against what each grid is drawn on: the results and
    // the row dock on the strip colour of the editor footer, the catalogue
    // rail on the window colour (and in the accent variant).
    const table::TableStyle plain =
        table_ui::palette_grid_contrast(palette, palette.field, palette.sunken, palette.sunken);
    const ui_paint::Linear window{float(palette.clear[0]), float(palette.clear[1]), float(palette.clear[2]), 1.0f};
    const table::TableStyle rail = table_ui::palette_grid_accent(
        table_ui::palette_grid_contrast(palette, palette.panel, window, window), palette, palette.panel, window);
    catalogue_grid.tree_column_width = std::max(40.0f, catalogue_grid.rect.width - catalogue_grid.scrollbar_width);
    catalogue_grid.paint(fonts, rail, scale);
    if (rows_handle) fit_filter_strip(fonts);  // its opening eases in with the tick's fade
    results_grid.paint(fonts, plain, scale);
    dock_grid.paint(fonts, plain, scale);
  }
  // 6. First row history.
  if (!last_history_ask.sent && inspected_row && rows_handle && active_tab) {
    last_history_ask = {true, *active_tab, inspected_row};
    outbox.push_back(ask::RowHistory{*active_tab, inspected_row});
  }
  // 7. Results filter.
  while (auto ev = results_filter.pop_event()) {
    if (ev->kind != table::StripEvent::Kind::Changed) continue;
    if (sent_view.set && same_filter(sent_view.filter, ev->filters)) continue;
    sent_view = {true, ev->filters};
    if (active_tab) outbox.push_back(ask::ResultViewChanged{*active_tab, result_sort, ev->filters});
  }
  // 8. Active editor: shaped, highlighted (2000 lines a frame at most, so a
  // long script finishes over several frames) and kept in view; again only
  // when its text, cursor, size, scroll or colours moved or lines wait for
  // colour (a wheel moves the text under the caret and the selection, and
  // brings lines into view that may not be shaped yet).
  if (TabEditor* e = active_editor()) {
    const std::pair<float, float> scroll{e->editor->scroll_y().offset, e->editor->scroll_x().offset};
    const std::array<std::uint32_t, 8> colours{palette.accent_argb, palette.success,    palette.warning_text,
                                               palette.accent_text, palette.text_faint, palette.text_muted,
                                               palette.text_muted,  palette.danger};
    if (keys.editor != std::pair{e->id, e->editor->revision()} || keys.editor_w != editor_text.width ||
        keys.editor_h != editor_text.height || keys.editor_scroll != scroll || e->editor->reveal_cursor() ||
        e->editor->palette() != colours || keys.highlight_pending) {
      keys.editor = std::pair{e->id, e->editor->revision()};
      keys.editor_w = editor_text.width;
      keys.editor_h = editor_text.height;
      e->editor->set_palette(colours, fonts);
      keys.highlight_pending = e->editor->refresh(fonts, true, 2000);
      e->editor->measure(fonts);
      e->editor->layout_view(std::max(1.0f, editor_text.height),
                             std::max(1.0f, editor_text.width - 2 * m.inset()) + 2 * m.inset());
      // The view's clamp or a revealed caret may move the scroll again.
      keys.editor_scroll = {e->editor->scroll_y().offset, e->editor->scroll_x().offset};
      if (keys.highlight_pending) layout_changed = true;  // another frame finishes the colouring
    }
  }
  // 9. Edited tabs.
  {
    std::vector<std::pair<TabId, std::string>> edited;
    for (TabEditor& e : tab_editors) {
      if (e.seen_version == e.editor->revision()) continue;
      e.seen_version = e.editor->revision();
      edited.emplace_back(e.id, e.editor->text());
    }
    if (!edited.empty()) {
      refresh_enabled();
      for (auto& [id, text] : edited) outbox.push_back(ask::TextChanged{id, std::move(text)});
    }
  }
  // 10. Static labels.
  if (renew || !title_label) {
    put_label(title_label, "Data", m.title_size(), m.title_line(), fonts, laid, INFINITY, m.title_weight(), true);
    put_label(filter_placeholder, "Filter relations\u2026", m.text_size(), m.text_line(), fonts, laid, INFINITY, 400, true);
    put_label(dock_title_label, "Row", m.title_size(), m.title_line(), fonts, laid, INFINITY, m.title_weight(), true);
    put_label(history_title_label, "History", m.small_size, m.small_line, fonts, laid, INFINITY, 600, true);
    put_label(dock_empty_label, "Select a row to inspect it.", m.small_size, m.small_line, fonts, laid, INFINITY, 400, true);
    cache.info_width = -1;
  }
  // 11. Rail information lines (their texts are composed again only when
  // the catalogue, the selection or the versions moved).
  if (const std::array<std::uint64_t, 4> key{rail_generation, tabs_generation, std::uint64_t(renew), 0};
      keys.info != key || std::max(40.0f, rail_info.width - 2 * m.pad()) != cache.info_width) {
    keys.info = std::array<std::uint64_t, 4>{rail_generation, tabs_generation, 0, 0};
    std::vector<std::string> texts;
    const agentdata::SchemaEntry* schema = nullptr;
    if (catalogue) {
      if (selected_relation) schema = catalogue->schema(selected_relation->first);
      else if (!catalogue->schemas.empty()) schema = &catalogue->schemas.front();
    }
    if (schema) {
      texts.push_back(fmt::format("{} v{} \u00b7 schema {}", schema->asset, schema->version, schema->name));
      texts.push_back(fmt::format("You are {}", agentdata::access_level_text(schema->my_level)));
    } else {
      texts.emplace_back();
      texts.emplace_back();
    }
    texts.insert(texts.end(), version_lines.begin(), version_lines.end());
    const float w = std::max(40.0f, rail_info.width - 2 * m.pad());
    if (texts != cache.info_texts || w != cache.info_width) {
      info_lines.clear();
      for (const std::string& t : texts) info_lines.push_back(make_line(t, m.small_size, m.small_line, w, fonts, laid));
      cache.info_texts = std::move(texts);
      cache.info_width = w;
    }
  }
  // 11b. The rail's list says why it is empty while the catalogue is asked
  // for again (the status line says it too, under the editor).
  {
    const bool note = catalogue_retrying && !(catalogue && !catalogue->schemas.empty());
    const float w = std::max(40.0f, catalogue_grid.rect.width - 2 * m.pad());
    if (note != cache.catalogue_note || (note && (w != cache.catalogue_note_width || renew))) {
      catalogue_note_lines.clear();
      if (note)
        for (const std::string& line : ui_core::text::wrap_lines(kCatalogueRetrying, m.small_size, m.small_line, w, fonts))
          catalogue_note_lines.push_back(make_line(line, m.small_size, m.small_line, w, fonts, laid));
      cache.catalogue_note = note;
      cache.catalogue_note_width = w;
    }
  }
  // 12. Band labels.
  if (const std::array<std::uint64_t, 4> key{tabs_generation, results_generation, std::uint64_t(renew), 0};
      keys.band != key) {
    keys.band = std::array<std::uint64_t, 4>{tabs_generation, results_generation, 0, 0};
    // The band names the relation whose kind and row count it gives: the
    // one the active tab's result reads; before a result, the tab's own
    // relation (none for a free query tab); with no tab, the rail's
    // selection. The rail's selection stays with the tab that opened it, so
    // naming it over another tab's result would pair one relation's name
    // with another's count. A source the catalogue does not list (a WITH
    // query's own name) has no kind or count: the band names what it
    // named before the result.
    const bool listed = result_source && relation_kind != kUnlistedRelation;
    std::optional<RelationName> named = listed ? result_source : std::nullopt;
    if (!named) {
      if (!active_tab) named = selected_relation;
      else if (const TabEditor* e = active_editor()) named = e->relation;
    }
    const std::string title = named ? named->second : std::string("Data");
    std::string subtitle;
    if (listed) {
      subtitle = relation_rows ? fmt::format("{} \u00b7 {} rows", kind_name(relation_kind), *relation_rows)
                               : std::string(kind_name(relation_kind));
    } else if (named) {
      subtitle = named->first;
    }
    if (renew || !relation_caption || title != cache.title_text) {
      put_label(relation_caption, title, m.title_size(), m.title_line(), fonts, laid, INFINITY, m.title_weight(), true);
      cache.title_text = title;
    }
    if (renew || !relation_name_label || subtitle != cache.subtitle_text) {
      put_label(relation_name_label, subtitle, m.small_size, m.small_line, fonts, laid, INFINITY, 400, true);
      cache.subtitle_text = subtitle;
    }
  }
  // 13. Delete caption.
  for (ResultButton& b : result_actions) {
    if (b.id == "delete-rows" && (!b.caption || b.caption->text != "Delete row")) {
      put_label(b.caption, "Delete row", m.button_text(), m.button_line(), fonts, laid);
    }
  }
  // 14. Results empty state.
  {
    std::string_view text = "Run a query to see rows here.";
    if (tab_phase == std::uint8_t(TabPhase::Running) || tab_phase == std::uint8_t(TabPhase::Refreshing)) text = "Loading\u2026";
    else if (tab_phase == std::uint8_t(TabPhase::Failed)) text = {};
    if (renew || !empty_label || text != cache.empty_text) {
      put_label(empty_label, text, m.text_size(), m.text_line(), fonts, laid, INFINITY, 400, true);
      cache.empty_text = std::string(text);
    }
  }
  // 15. Notice.
  if (bounds.width != cache.notice_width || notices.size() != cache.notice_count || renew) {
    cache.notice_width = bounds.width;
    cache.notice_count = notices.size();
    if (notices.empty()) {
      notice_label.reset();
    } else {
      put_label(notice_label, notices.back(), m.small_size, m.small_line, fonts, laid,
                std::max(40.0f, bounds.width - 4 * m.card_margin() - m.square), 400, true);
    }
  }
  // 16. Status line: the lines the layout wrapped it to (the last shown
  // one carries the rest, cut with "…", when the footer cannot hold all).
  {
    const auto [text, alert] = status_text();
    notice_is_alert = alert;
    const float w = status_wrap_width(editor_footer.width);
    const std::vector<std::string>& lines = cache.wrap_lines;
    const bool wrapped = cache.wrap_text == text && cache.wrap_width == w && !lines.empty();
    const std::size_t shown = wrapped ? std::clamp<std::size_t>(cache.wrap_shown, 1, lines.size()) : 1;
    if (text != cache.status_text || w != cache.status_width || !status_label || status_more.size() + 1 != shown) {
      auto line_text = [&](std::size_t i) {
        if (!wrapped) return std::string(text);
        if (i + 1 < shown || shown == lines.size()) return lines[i];
        std::string rest = lines[i];
        for (std::size_t k = i + 1; k < lines.size(); ++k) rest += ' ' + lines[k];
        return rest;
      };
      put_label(status_label, line_text(0), m.small_size, m.small_line, fonts, laid, w, 400, true);
      status_more.clear();
      for (std::size_t i = 1; i < shown; ++i) status_more.push_back(make_line(line_text(i), m.small_size, m.small_line, w, fonts, laid));
      cache.status_text = std::string(text);
      cache.status_width = w;
      confirm_label.reset();
      cache.confirm_text.clear();
    }
  }
  // 17. Confirmation.
  if (!pending_sql) {
    confirm_label.reset();
    cache.confirm_text.clear();
    keys.confirm = ~std::uint64_t{0};
  } else {
    if (keys.confirm != pending_estimate || !confirm_label) {
      keys.confirm = pending_estimate;
      const std::string text = fmt::format("This will affect about {} rows \u2014 confirm?", pending_estimate);
      const float w = std::max(40.0f, icon_buttons[kConfirm].rect.x - m.gap() - editor_footer.x - m.inset());
      put_label(confirm_label, text, m.small_size, m.small_line, fonts, laid, w, 400, true);
      cache.confirm_text = text;
    }
  }
  // 18. Results count.
  if (const std::array<std::uint64_t, 4> key{rows_handle ? rows_handle->row_count() + 1 : 0,
                                             relation_rows.value_or(~std::uint64_t{0}),
                                             std::uint64_t(relation_kind) << 1 | (rows_handle && rows_handle->grid.truncated),
                                             std::uint64_t(renew)};
      keys.count != key || !row_count_label) {
    keys.count = std::array<std::uint64_t, 4>{key[0], key[1], key[2], 0};
    std::string text;
    if (rows_handle) {
      const std::size_t n = rows_handle->row_count();
      if (relation_rows && relation_kind == 0 && rows_handle->grid.truncated) text = fmt::format("{} of {} rows", n, *relation_rows);
      else text = fmt::format("{} row{}", n, n == 1 ? "" : "s");
    }
    if (renew || !row_count_label || text != cache.count_text) {
      put_label(row_count_label, text, m.small_size, m.small_line, fonts, laid, INFINITY, 400, true);
      cache.count_text = text;
    }
  }
  // 19. Row dock rows.
  {
    const std::optional<std::pair<bool, std::size_t>> want =
        dock_row ? std::optional(std::pair{true, dock_row->cells.size()}) : std::optional(std::pair{false, std::size_t{0}});
    if (dock_rows_stale || cache.dock_rows != want) {
      using Cell = std::pair<std::string, std::string>;
      auto tree = std::make_unique<table::Tree<Cell>>();
      table::TreeColumn<Cell> c1;
      c1.title = "column";
      c1.width = m.dock_col;
      c1.value_of = [](const Cell& c) { return table::CellValue::text(c.first); };
      table::TreeColumn<Cell> c2;
      c2.title = "value";
      c2.width = std::max(80.0f, dock_grid.rect.width - m.dock_col - m.grid_gutter);
      c2.value_of = [](const Cell& c) { return table::CellValue::text(c.second); };
      tree->value_columns.push_back(std::move(c1));
      tree->value_columns.push_back(std::move(c2));
      if (dock_row) {
        for (const auto& [name, value] : dock_row->cells) tree->insert_row(Cell{name, value.to_text()});
      }
      dock_grid.set_columns(std::move(tree));
      cache.dock_rows = want;
      dock_rows_stale = false;
    }
  }
  // 20. History lines.
  {
    const float w = std::max(40.0f, dock_body.width - 2 * m.card_margin());
    if (history_stale || renew || row_history.size() != cache.history_count ||
        history_loading != cache.history_loading || w != cache.history_width) {
      history_lines.clear();
      cache.history_spans.clear();
      for (const agentdata::HistoryEntry& h : row_history) {
        const std::size_t first = history_lines.size();
        history_lines.push_back(make_line(fmt::format("{} \u00b7 {} \u00b7 {}", time_of_day(h.at), op_text(h.op), h.author),
                                          m.small_size, m.small_line, w, fonts, laid));
        const std::string second = change_line(h);
        if (!second.empty()) history_lines.push_back(make_line(second, m.small_size, m.small_line, w, fonts, laid));
        cache.history_spans.emplace_back(first, history_lines.size() - first);
      }
      cache.history_count = row_history.size();
      cache.history_loading = history_loading;
      cache.history_width = w;
      history_stale = false;
    }
  }
  // 21. Tip.
  if (tip.state == 1 && tip.text != tip.laid_out) {
    put_label(tip.label, tip.text, m.small_size, m.small_line, fonts, laid, INFINITY, 400, true);
    tip.laid_out = tip.text;
  }
  // 22. Menu.
  if (menu.open && menu_labels.size() != menu.items.size()) {
    menu_labels.clear();
    for (const ui_core::MenuItem& item : menu.items) {
      menu_labels.push_back(make_line(item.label, m.small_size, m.small_line, INFINITY, fonts, laid));
    }
  }
  // 23.
  refresh_enabled();
}

std::pair<std::string_view, bool> DataPane::status_text() {
  const TabEditor* e = active_editor();
  if (link == 0) return {"connecting\u2026", false};
  if (link == 2) return {"connection lost \u2014 the last results stand; replies resume when it returns", true};
  if (catalogue_retrying) return {kCatalogueRetrying, true};
  if (result_message) return {*result_message, true};
  const auto phase = [&](TabPhase p) { return tab_phase == std::uint8_t(p); };
  if (active_tab && phase(TabPhase::Running)) return {"running\u2026", false};
  if (active_tab && phase(TabPhase::Refreshing)) return {"refreshing\u2026", false};
  if (active_tab && phase(TabPhase::Stale)) return {"another writer moved this relation \u2014 Run to refresh", false};
  if (active_tab && e && active_kind() == agentdata::StatementKind::Write &&
      e->editor->text() != last_write.value_or(std::string())) {
    return {"Statement authored \u2014 Run to apply.", false};
  }
  if (!active_tab && phase(TabPhase::Stale)) return {"another writer moved this relation \u2014 Run to refresh", false};
  if (!active_tab && phase(TabPhase::Refreshing)) return {"refreshing\u2026", false};
  if (!active_tab && phase(TabPhase::Running)) return {"running\u2026", false};
  return {status_line, false};
}

float DataPane::status_wrap_width(float footer_width) const {
  const DataPaneMetrics& m = metrics;
  return std::max(40.0f, footer_width - 4 * m.gap() - 3 * m.square);
}

}  // namespace agentdata_pane
