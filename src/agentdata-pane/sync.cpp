// The data pane's synchronisation with the adapter: once per frame, each
// part whose revision moved is copied; an unchanged adapter costs one
// comparison.
//
// Steps: gate, catalogue, tabs and selection (versions, access, editors, tab
// row, close mark, tab switch), results, confirmation, row dock, notices,
// link, enabled states.
#include <algorithm>

#include <fmt/format.h>

#include "agentdata-pane/pane.hpp"
#include "agentdata-pane/snapshot.hpp"
#include "text/highlight.hpp"
#include "ui-paint/theme.hpp"

namespace agentdata_pane {

namespace {

// Cuts at the first '\n', or keeps the whole text when there is none: find then returns npos,
// which min brings down to the size. One '\r' left at the end goes too, so "a\r\nb" gives "a". The
// result is a view into the argument and must not outlive it.
std::string_view first_line(std::string_view s) {
  s = s.substr(0, std::min(s.find('\n'), s.size()));
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

bool is_draft(const agentdata::Migration& v) { return v.state.kind != agentdata::MigrationState::Kind::Applied; }

}  // namespace

// Takes the list by value because it sorts its own copy. An empty list gives no lines at all, not
// even the heading. Six versions give six lines: the heading, the first four in sorted order and
// "… and 2 earlier".
std::vector<std::string> version_lines_for(std::vector<agentdata::Migration> versions) {
  std::vector<std::string> out;
  if (versions.empty()) return out;
  out.emplace_back("Versions");
  // Drafts come before applied versions whatever their number, then the higher n, then the later
  // at. Applied v3, a draft with n 1 and applied v4 come out as the draft, v4, v3, so an open
  // draft is not pushed out of the four shown lines by newer applied versions.
  std::stable_sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) {
    if (is_draft(a) != is_draft(b)) return is_draft(a);
    if (a.n != b.n) return a.n > b.n;
    return a.at > b.at;
  });
  for (std::size_t i = 0; i < versions.size() && i < 4; ++i) {
    const agentdata::Migration& v = versions[i];
    std::string status;
    switch (v.state.kind) {
      case agentdata::MigrationState::Kind::Applied: status = fmt::format("v{} \u00b7 applied", v.n); break;
      case agentdata::MigrationState::Kind::Rehearsed: status = "draft \u00b7 ok"; break;
      case agentdata::MigrationState::Kind::NotRehearsed: status = "draft \u00b7 not rehearsed"; break;
      case agentdata::MigrationState::Kind::RehearsalFailed:
        status = fmt::format("draft \u00b7 failed: {}", v.state.message);
        break;
    }
    // A script that is empty, or starts with a blank line, leaves the status alone on its line,
    // with no dangling separator.
    const std::string_view line = first_line(v.script);
    out.push_back(line.empty() ? status : fmt::format("{} \u00b7 {}", status, line));
  }
  if (versions.size() > 4) out.push_back(fmt::format("\u2026 and {} earlier", versions.size() - 4));
  return out;
}

namespace {

std::string plural(std::uint64_t n) { return n == 1 ? "" : "s"; }

// The shown row selected in the results grid, if any.
std::optional<ResultRow> selected_row_of(const RowModel* model, const std::optional<std::string>& key) {
  // Returns a copy of the row, not a pointer, so that the caller can still compare it after the
  // snapshot it came from has been replaced.
  if (!model || !model->rows || !key) return std::nullopt;
  for (const ResultRow& r : *model->rows) {
    if (r.key == *key) return r;
  }
  return std::nullopt;
}

// The new key of a selected row whose key is gone from the shown rows while
// the same row stands at its place: the rows were keyed again (their "#3"
// became the key's text), so the selection moves with the row. A different
// row at that place (another result) keeps nothing.
std::optional<std::string> rekeyed_key(const RowModel* model, const ResultRow& held) {
  if (!model || !model->rows) return std::nullopt;
  // The scan can't stop at the row with the same position: a later row may still carry the held
  // key, and then the selection is still valid and must not move. Positions are those of the page,
  // so the match also works when a projection lists the rows in another order.
  const ResultRow* at_place = nullptr;
  for (const ResultRow& r : *model->rows) {
    if (r.key == held.key) return std::nullopt;
    if (r.position == held.position) at_place = &r;
  }
  if (!at_place || at_place->values != held.values) return std::nullopt;
  return at_place->key;
}

}  // namespace

// The adapter is read-only here; whatever the pane wants changed goes into its outbox as an ask.
// The order of the steps matters: the results step reads the active tab and the editors set by the
// tabs step, and the confirmation step must follow the results step, which clears pending_sql when
// there is no tab state.
void DataPane::sync(const DataAdapter& adapter, FontSystem& fonts) {
  const Revisions& rev = adapter.revisions();
  // 1. Gate.
  if (seen_revision == rev.master) return;
  // The gate looks at master alone, so a part counter that moved without master stays unseen until
  // master moves as well.
  seen_revision = rev.master;
  // The order here fixes the numbers passed to moved below: 0 catalogue, 1 tabs, 2 tab results, 3
  // row dock, 4 confirmation, 5 notices, 6 link, 7 changed relations. A new counter belongs at the
  // end, or every number after it shifts.
  const std::array<std::uint64_t, 8> now{rev.catalogue,    rev.tabs,    rev.tab_results, rev.row_dock,
                                         rev.confirmation, rev.notices, rev.link,        rev.changed_relations};
  const auto old = seen_parts;
  seen_parts = now;
  dirty = true;
  // On the first sync there are no old counters, so every part counts as moved and is copied.
  auto moved = [&](std::size_t i) { return !old || (*old)[i] != now[i]; };

  // 2. Catalogue.
  const bool catalogue_moved = moved(0);
  if (catalogue_moved) {
    catalogue = adapter.catalogue();
    rebuild_catalogue();
    filter_edited = false;
  }

  // 3. Tabs and selection.
  if (moved(1) || catalogue_moved) {
    ++tabs_generation;
    selected_relation = adapter.selected_relation();
    std::vector<agentdata::Migration> versions;
    if (selected_relation) {
      // A selected relation that is not described yet leaves the list empty, which clears the
      // version lines of the relation shown before.
      if (auto it = adapter.described().find(selected_relation->first); it != adapter.described().end()) {
        versions = it->second.migrations;
      }
    }
    if (!snapshot::same_versions(versions, relation_versions)) {
      version_lines = version_lines_for(versions);
      relation_versions = std::move(versions);
      texts_changed = true;
    }
    access_level = selected_relation && catalogue ? catalogue->level_of(selected_relation->first)
                                                  : agentdata::AccessLevel::Viewer;
    // d. Editors, moved over by id.
    std::vector<TabEditor> editors;
    // An editor whose tab still exists is moved over as it is, so what was typed into it survives
    // and t.text is not applied again. Only a tab id without an editor gets a new one, filled from
    // t.text. Editors of closed tabs are left behind and destroyed when the new list replaces the
    // old.
    editors.reserve(adapter.tabs().size());
    for (const QueryTab& t : adapter.tabs()) {
      auto it = std::find_if(tab_editors.begin(), tab_editors.end(), [&](const TabEditor& e) { return e.id == t.id; });
      if (it != tab_editors.end()) {
        editors.push_back(std::move(*it));
        continue;
      }
      text::EditorConfig cfg;
      cfg.font_size = metrics.editor_text;
      cfg.line_height = metrics.editor_line;
      cfg.padding = metrics.inset();
      TabEditor e;
      e.editor = std::make_unique<text::TextEditor>(cfg, fonts);
      e.editor->set_highlighter(&text::highlight::sql(), fonts);
      e.editor->set_text(t.text, fonts);
      e.editor->refresh(fonts, false, 0);
      e.relation = t.relation;
      e.id = t.id;
      // Taken after set_text, so that filling in the tab's first text is already part of the seen
      // revision.
      e.seen_version = e.editor->revision();
      editors.push_back(std::move(e));
    }
    tab_editors = std::move(editors);
    // e. Tab row.
    const auto& tabs = adapter.tabs();
    auto listed = [&](TabId id) { return std::any_of(tabs.begin(), tabs.end(), [&](const QueryTab& t) { return t.id == id; }); };
    // Runs backwards so that an erase doesn't shift the entries still to be visited. The tab row
    // and tab_order are changed at the same index and must stay parallel: later steps use a place
    // in one as an index into the other.
    for (std::size_t i = tab_order.size(); i-- > 0;) {
      if (listed(tab_order[i])) continue;
      if (i < tab_row.state.tabs.size()) tab_row.close_tab(i, tab_style.tabs);
      tab_order.erase(tab_order.begin() + std::ptrdiff_t(i));
    }
    // After the removals the remaining ids must be the start of the adapter's list, so that new
    // tabs can simply be appended. Order 1, 2, 3 against tabs 1, 3, 4 drops 2, finds 1, 3 to be a
    // prefix and adds 4. Against tabs 3, 1 it is left with 1, 3, which is no prefix, so the row is
    // emptied and built again.
    bool prefix = tab_order.size() <= tabs.size();
    for (std::size_t i = 0; prefix && i < tab_order.size(); ++i) prefix = tab_order[i] == tabs[i].id;
    if (!prefix) {
      while (tab_row.state.tabs.size() > 0) tab_row.close_tab(tab_row.state.tabs.size() - 1, tab_style.tabs);
      tab_order.clear();
    }
    for (std::size_t i = tab_order.size(); i < tabs.size(); ++i) {
      tabpane::header::add_tab(tab_row.state,
                               tabpane::TabEntry::make(tabs[i].title, std::make_unique<ui_core::QuietContent>(),
                                                       tab_style.tabs, fonts),
                               tab_style.tabs, fonts);
      tab_order.push_back(tabs[i].id);
    }
    for (std::size_t i = 0; i < tabs.size() && i < tab_row.state.tabs.size(); ++i) {
      ui_core::Label& c = tab_row.state.tabs.items[i].value.caption;
      if (c.text != tabs[i].title) c.set_text(tabs[i].title);
    }
    // f. Close mark: none on a lone tab.
    const TabStyle fresh =
        build_tab_style(metrics, ui_paint::Palette::from_theme(ui_paint::Theme::light()), tab_style.tabs.background);
    // The sizes come from a freshly built style because the held one may have been set to zero for
    // a lone tab; a second tab needs the real sizes back.
    tab_style.tabs.close_size = tabs.size() < 2 ? 0.0f : fresh.tabs.close_size;
    tab_style.tabs.close_gap = tabs.size() < 2 ? 0.0f : fresh.tabs.close_gap;
    tab_style.row.close_size = tab_style.tabs.close_size;
    // g. Active tab position.
    const std::optional<TabId> active = adapter.active_tab();
    if (active) {
      if (auto it = std::find(tab_order.begin(), tab_order.end(), *active); it != tab_order.end()) {
        const std::size_t at = std::size_t(it - tab_order.begin());
        if (tab_row.state.active_index() != at) tab_row.select_index(at, tab_style.tabs);
      }
    }
    // h. Tab switch.
    if (active != active_tab) {
      const std::optional<TabId> left = active_tab;
      active_tab = active;
      // The selection and the inspected row refer to rows of the tab being left and mean nothing
      // in the next one.
      results_grid.view.select_row(std::nullopt);
      inspected_row.reset();
      selected_rows.clear();
      // Asking for the history of no row empties the adapter's row dock. The ask is skipped when
      // the last one sent was already the same for this tab.
      if (active && !(last_history_ask.sent && last_history_ask.tab == *active && !last_history_ask.row)) {
        last_history_ask = {true, *active, std::nullopt};
        outbox.push_back(ask::RowHistory{*active, std::nullopt});
      }
      if (results_filter.focus) {
        results_filter.handle_key({table::StripKey::Kind::Escape}, clock_ms, fonts);
        // The events raised by the Escape are thrown away, so that closing the strip isn't taken
        // for an edit of the new tab's filter.
        while (results_filter.pop_event()) {
        }
      }
      sent_view = {};
      if (focus == PaneFocus::ResultsFilterFocus) {
        end_filter_strip_edit();
        window_focused = true;
        focus = PaneFocus::NoFocus;
      }
      // A results filter does not outlive a tab switch: both the tab left and the tab entered are
      // asked to drop theirs, while their sort is kept. The tab left may have been closed, in
      // which case it has no state and is skipped.
      for (const std::optional<TabId>& t : {left, active}) {
        if (!t) continue;
        const TabQueryState* st = adapter.state(*t);
        if (st && !table::filter::is_empty(st->filter)) {
          outbox.push_back(ask::ResultViewChanged{*t, st->sort, ResultsFilter{}});
        }
      }
    }
    // The schema the active tab runs in decides Run.
    tab_level = agentdata::AccessLevel::Viewer;
    if (active && catalogue) {
      if (const QueryTab* t = adapter.tab(*active)) tab_level = catalogue->level_of(t->schema);
    }
    // i. Catalogue selection.
    if (selected_relation) {
      // The unit separator keeps schema and name apart in the key; without it "ab" with "c" and
      // "a" with "bc" would give the same text.
      std::string key = selected_relation->first + '\x1f' + selected_relation->second;
      if (catalogue_grid.view.selected() != key) catalogue_grid.view.select_row(std::move(key));
    }
    layout_changed = texts_changed = dirty = true;
  }

  // 4. Results.
  if (moved(0) || moved(1) || moved(2) || moved(7)) {
    ++results_generation;
    const TabQueryState* st = active_tab ? adapter.state(*active_tab) : nullptr;
    if (st) {
      tab_phase = std::uint8_t(adapter.tab_phase(*active_tab));
      const TabEditor* e = active_editor();
      // A write counts as running only until its affected count is there, and only while the text
      // in the tab's editor is a write.
      write_running = st->running && !st->affected && e && tab_is_write(*e);
      key_columns = st->key_columns;
      result_source = st->source;
      result_message = st->message ? std::optional<std::string>(st->message->text) : std::nullopt;
      last_write = st->last_write;
      // Reset first, so that a source the catalogue doesn't list shows as unlisted, without a row
      // count, instead of keeping the values of the previous one.
      relation_kind = kUnlistedRelation;
      relation_rows.reset();
      source_level = agentdata::AccessLevel::Viewer;
      if (result_source && catalogue) {
        if (const agentdata::Relation* r = catalogue->relation(result_source->first, result_source->second)) {
          relation_kind = std::uint8_t(r->kind);
          relation_rows = r->rows;
        }
        source_level = catalogue->level_of(result_source->first);
      }
      if (st->sort != result_sort) {
        result_sort = st->sort;
        if (result_sort) {
          results_grid.sort = std::pair{result_sort->column, result_sort->direction == ResultSort::Direction::Descending};
        } else {
          results_grid.sort.reset();
        }
      }
      // The order decides which text wins: an affected count, then a plan's first line, then the
      // row summary. The summary counts the rows loaded so far, for example "1 row · 12 ms · as"
      // and the role.
      if (st->affected) {
        status_line = fmt::format("{} row{} affected", *st->affected, plural(*st->affected));
      } else if (st->plan) {
        status_line = std::string(first_line(*st->plan));
      } else if (st->rows) {
        const std::uint64_t n = st->rows->row_count();
        status_line = fmt::format("{} row{} \u00b7 {} ms \u00b7 as {}", n, plural(n), st->elapsed_ms, st->executed_as);
      } else {
        status_line.clear();
      }
      // The handles are compared by pointer, which is enough because published snapshots never
      // change. An unchanged result keeps the grid's tree.
      if (shown_tab != active_tab || st->rows != rows_handle || st->projection != projection_handle) {
        const std::optional<ResultRow> held =
            shown_tab == active_tab ? selected_row_of(shown_model(), results_grid.view.selected()) : std::nullopt;
        // The old handles go to the retired list and are not just overwritten: dropping the last
        // reference here would free all the rows in the middle of the frame.
        if (rows_handle) retired.push_back({0, std::move(rows_handle)});
        if (projection_handle) retired.push_back({1, std::move(projection_handle)});
        rows_handle = st->rows;
        projection_handle = st->projection;
        shown_tab = active_tab;
        // Both are taken before the grid gets its new tree: the raw pointer tells which tree was
        // in use, and the shared one keeps it alive until it is retired below.
        const table::TreeBase* before = results_grid.tree();
        std::shared_ptr<const table::TreeBase> displaced;
        if (results_grid.rows && results_grid.rows->shared_tree) displaced = results_grid.rows->shared_tree;
        // A projection, when there is one, is shown instead of the page order.
        if (projection_handle) {
          results_grid.set_shared_tree(projection_handle->model.tree);
        } else if (rows_handle) {
          results_grid.set_shared_tree(rows_handle->model.tree);
        } else {
          // With no tree to set, the grid's cached rank and visible rows have to be dropped by
          // hand, as they describe the tree just removed.
          results_grid.rows.reset();
          results_grid.rank_valid = false;
        results_grid.visible_rows.clear();
        }
        if (displaced && displaced.get() == before) retired.push_back({2, std::move(displaced)});
        if (held) {
          if (auto key = rekeyed_key(shown_model(), *held)) {
            results_grid.view.select_row(std::move(key));
            // The row is reported again: with its keys its history can be
            // asked for now.
            if (inspected_row == held->position) last_history_ask = {};
          }
        }
      }
      sync_selection();
    } else {
      // Stands for no tab state, as opposed to the adapter's phases.
      tab_phase = 0xFF;
      write_running = false;
      key_columns.reset();
      result_source.reset();
      result_message.reset();
      last_write.reset();
      relation_rows.reset();
      source_level = agentdata::AccessLevel::Viewer;
      status_line.clear();
      if (rows_handle) retired.push_back({0, std::move(rows_handle)});
      if (projection_handle) retired.push_back({1, std::move(projection_handle)});
      rows_handle.reset();
      projection_handle.reset();
      shown_tab.reset();
      if (results_grid.rows) {
        if (results_grid.rows->shared_tree) retired.push_back({2, results_grid.rows->shared_tree});
        results_grid.rows.reset();
        results_grid.rank_valid = false;
        results_grid.visible_rows.clear();
      }
      selected_rows.clear();
      inspected_row.reset();
      pending_sql.reset();
    }
    layout_changed = true;
  }

  // 5. Confirmation (also after the results).
  if (moved(4) || moved(0) || moved(1) || moved(2) || moved(7)) {
    pending_tab = active_tab.value_or(0);
    const auto& pc = adapter.pending_confirm();
    // Only the active tab's confirmation is shown. One that belongs to another tab stays with the
    // adapter and appears when that tab becomes active, which is why a moved tabs counter also
    // leads here.
    if (pc && active_tab && pc->tab == *active_tab) {
      pending_estimate = pc->estimate;
      pending_sql = pc->statement;
    } else {
      pending_sql.reset();
    }
    layout_changed = true;
  }

  // 6. Row dock.
  if (moved(3)) {
    ++dock_generation;
    dock_row = adapter.row_dock().selected;
    // With the dock empty, the last ask is forgotten so that choosing the same row again asks for
    // its history again.
    if (!dock_row) last_history_ask = {};
    row_history = adapter.row_dock().history;
    history_loading = adapter.row_dock().history_loading;
    dock_rows_stale = true;
    history_stale = true;
    layout_changed = true;
  }

  // 7. Notices.
  if (moved(5)) {
    notices = adapter.notices();
    layout_changed = texts_changed = dirty = true;
  }

  // 8. Link.
  if (moved(6)) {
    link = adapter.link();
    catalogue_retrying = adapter.catalogue_retrying();
    layout_changed = true;
  }

  // 9.
  refresh_enabled();
}

}  // namespace agentdata_pane
