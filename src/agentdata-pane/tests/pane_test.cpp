// The data pane over the seeded mock slot, run as the Studio's Data section
// runs it: construction and metrics, the rail and the enabled rules (the
// Run button by the active tab's schema, row writes by the result's source
// schema), sync by revision, layout by table, the prepare pass's texts and
// asks, the draw's order and colours, pointer, menus, keys, tips and tick.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "agentdata-pane/testing/pane_host.hpp"
#include "ui-core/tests/long_menu.hpp"

namespace agentdata_pane {
namespace {

using testing::Call;
using testing::Host;
using testing::Recorder;
using agentdata::AccessLevel;

template <class T>
std::vector<T> asks_of(const std::vector<DataAsk>& asks) {
  std::vector<T> out;
  for (const DataAsk& a : asks) {
    if (const T* t = std::get_if<T>(&a)) out.push_back(*t);
  }
  return out;
}

struct Settled : ::testing::Test {
  Host h;
  void SetUp() override { ASSERT_TRUE(h.settle()); }
  DataPane& p() { return h.pane; }
  // Selects the result row at the page position through the grid's view.
  void select(std::size_t position) {
    const RowModel* m = p().shown_model();
    ASSERT_TRUE(m && m->rows);
    for (const ResultRow& r : *m->rows) {
      if (r.position == position) p().results_grid.view.select_row(r.key);
    }
    p().sync_selection();
    p().request_row_history();
  }
  void run(std::string_view sql) {
    TabEditor* e = p().active_editor();
    ASSERT_TRUE(e);
    e->editor->set_text(sql, h.fonts);
    h.frame();
    h.route(ask::Run{*p().active_tab, std::string(sql)});
    ASSERT_TRUE(h.settle());
  }
};

// ---- construction and metrics ---------------------------------------------------

TEST(DataPaneConstruction, StartsEnabledWithTheDockShownAndDrawsTheEmptyState) {
  Host h(data_slot::DataSlot::new_mock());
  DataPane& p = h.pane;
  for (const auto& b : p.icon_buttons) EXPECT_EQ(b.enabled, 1);
  EXPECT_TRUE(p.icon_buttons[kDockToggle].active);
  EXPECT_EQ(p.tab_phase, 0xFF);
  EXPECT_EQ(p.link, 0xFF);
  EXPECT_EQ(p.focus, PaneFocus::NoFocus);
  EXPECT_TRUE(p.window_focused && p.layout_changed && p.texts_changed && p.needs_paint);
  ASSERT_TRUE(p.run_shortcut_label);
  EXPECT_EQ(p.run_shortcut_label->text, "Ctrl+\u21a9");  // the key that runs the statement here
  // Before the adapter answers: the rail title and the empty results state.
  p.layout(h.rect, h.fonts);
  p.prepare(h.fonts, h.palette, 1);
  Recorder r;
  p.draw(r, h.palette);
  EXPECT_TRUE(r.text_call("Data"));
  EXPECT_TRUE(r.text_call("Run a query to see rows here."));
  // A frame leaves nothing behind.
  h.frame();
  EXPECT_TRUE(p.outbox.empty());
  EXPECT_TRUE(p.retired.empty());
}

TEST(DataPaneConstruction, TheFilterTakesNoControlCharacters) {
  struct Row {
    char32_t c;
    bool taken;
  } rows[] = {{0x1F, false}, {0x20, true}, {U'a', true}, {0x7E, true}, {0x7F, false},
              {0x85, false}, {0x9F, false}, {0xA0, true}, {0x2026, true}};
  for (const Row& r : rows) EXPECT_EQ(filter_accepts(r.c), r.taken) << std::hex << std::uint32_t(r.c);
  Host h;
  h.frame();
  DataPane& p = h.pane;
  const Rect f = p.catalogue_filter.field.rect;
  h.click(f.x + 4, f.y + 4);
  ASSERT_EQ(p.focus, PaneFocus::CatalogueFilterFocus);
  EXPECT_TRUE(p.key(PaneKey::insert("e\x07n\xc2\x85t\n"), h.fonts));
  EXPECT_EQ(p.catalogue_filter.field.input.text(), "ent");
  // Enter and Copy stay the Studio's.
  EXPECT_FALSE(p.key(PaneKey::of(PaneKey::Kind::Enter), h.fonts));
  EXPECT_FALSE(p.key(PaneKey::of(PaneKey::Kind::Copy), h.fonts));
}

TEST(DataPaneMetrics, AnEqualRecordCostsNothingAndANaNIsNeverEqual) {
  Host h;
  DataPane& p = h.pane;
  p.dirty = false;
  p.set_metrics(DataPaneMetrics::preset(1), h.fonts);
  EXPECT_FALSE(p.dirty);  // the held record: nothing restyled
  p.set_metrics(DataPaneMetrics::preset(2), h.fonts);
  EXPECT_TRUE(p.dirty);
  EXPECT_EQ(p.results_grid.row_height, 27);
  EXPECT_EQ(p.catalogue_filter.field.style.height, 20 + 10);
  EXPECT_EQ(p.tab_style.tabs.header_height, 36);
  DataPaneMetrics nan = DataPaneMetrics::preset(2);
  nan.row_height = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 2; ++i) {
    p.dirty = false;
    p.set_metrics(nan, h.fonts);
    EXPECT_TRUE(p.dirty) << i;
  }
}

TEST(DataPaneMetrics, TabStyleByPresetAndBackground) {
  const ui_paint::Palette pal = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  DataPaneMetrics big = DataPaneMetrics::preset(2);
  big.size = 7;
  EXPECT_EQ(DataPane::build_tab_style(big, pal, pal.panel).tabs.header_height, 36);
  EXPECT_EQ(DataPane::build_tab_style(DataPaneMetrics::preset(0), pal, pal.panel).tabs.header_height, 26);
  EXPECT_EQ(DataPane::build_tab_style(DataPaneMetrics::preset(1), pal, pal.panel).tabs.close_size, 20);  // max(18, square)
  // Luminance exactly 0.5 is light.
  const TabStyle half = DataPane::build_tab_style(DataPaneMetrics::preset(1), pal, {0.5f, 0.5f, 0.5f, 1});
  EXPECT_EQ(half.main_text, (ui_paint::Rgba{28, 32, 36, 1.0f}));
  EXPECT_EQ(half.hover_overlay, (ui_paint::Rgba{0, 0, 51, 0.06f}));
  const TabStyle dark = DataPane::build_tab_style(DataPaneMetrics::preset(1), pal, {0.1f, 0.1f, 0.1f, 1});
  EXPECT_EQ(dark.hover_overlay, (ui_paint::Rgba{255, 255, 255, 0.08f}));
  EXPECT_FLOAT_EQ(dark.secondary_text.a, 0.75f);
}

TEST(DataPaneMetrics, IconButtonPlatesAndAlpha) {
  const ui_paint::Palette pal = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_paint::IconButton b;
  b.rect = {0, 0, 20, 20};
  b.icon = "x";
  b.hover = true;
  b.enabled = 0;
  Recorder r;
  paint_icon_button(r, b, pal, {1, 1, 1, 1});
  ASSERT_EQ(r.calls.size(), 1u);  // disabled and hovered: no plate
  EXPECT_EQ(r.calls[0].kind, Call::Icon);
  EXPECT_FLOAT_EQ(r.calls[0].colour.a, 0.4f);
  EXPECT_EQ(r.calls[0].rect, (Rect{4, 4, 12, 12}));
  b.enabled = 1;
  r.calls.clear();
  paint_icon_button(r, b, pal, {1, 1, 1, 1});
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].colour, (ui_paint::Rgba{0, 0, 51, 0.06f}));  // light hover plate
  b.rect.width = 0;
  r.calls.clear();
  paint_icon_button(r, b, pal, {1, 1, 1, 1});
  EXPECT_TRUE(r.calls.empty());
}

// ---- grid models and enabled rules --------------------------------------------------

TEST_F(Settled, TheRailListsTheSeedAndFiltersIt) {
  ASSERT_TRUE(p().catalogue);
  const auto& schemas = p().catalogue->schemas;
  ASSERT_FALSE(schemas.empty());
  ASSERT_EQ(p().schema_badges.size(), schemas.size());
  std::size_t tables = 0, views = 0;
  for (const auto& r : schemas[0].relations) (r.kind == agentdata::RelationKind::View ? views : tables)++;
  EXPECT_EQ(p().schema_badges[0].second,
            "v" + std::to_string(schemas[0].version) + " \u00b7 " + std::to_string(tables) + " + " + std::to_string(views));
  const Rect f = p().catalogue_filter.field.rect;
  h.click(f.x + 4, f.y + 4);
  EXPECT_TRUE(p().key(PaneKey::insert("zzzz-none"), h.fonts));
  h.frame();
  EXPECT_EQ(p().applied_filter, "zzzz-none");
  ASSERT_TRUE(p().catalogue_grid.tree());
  EXPECT_EQ(p().catalogue_grid.tree()->node_count(), 1u);  // the root alone
  const auto gen = p().rail_generation;
  h.frame();
  EXPECT_EQ(p().rail_generation, gen);  // an unchanged filter is not applied twice
}

TEST_F(Settled, CopyDeleteAndTheRowHistoryAsk) {
  // Copy without a selection is off; with one row, its cells joined by TAB.
  EXPECT_FALSE(p().result_command("copy"));
  const std::size_t asks_before = p().outbox.size();
  select(0);
  select(0);  // the same row twice asks once
  EXPECT_EQ(asks_of<ask::RowHistory>(p().outbox).size(), asks_before + 1);
  auto copy = p().result_command("copy");
  ASSERT_TRUE(copy);
  const std::string text = std::get<ask::CopyText>(*copy).text;
  const auto cells = p().rows_handle->grid.row_texts(0);
  std::string want;
  for (std::size_t i = 0; i < cells.size(); ++i) want += (i ? "\t" : "") + cells[i];
  EXPECT_EQ(text, want);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Delete row on the inspected row.
  auto del = p().author_delete({*p().inspected_row});
  ASSERT_TRUE(del);
  EXPECT_EQ(std::get<ask::AuthoredTab>(*del).title, "Delete 1 row");
  EXPECT_NE(std::get<ask::AuthoredTab>(*del).statement.find("DELETE"), std::string::npos);
  // Selecting nothing after a row asks again, without a row.
  p().results_grid.view.select_row(std::nullopt);
  p().sync_selection();
  p().request_row_history();
  const auto rh = asks_of<ask::RowHistory>(p().outbox);
  ASSERT_FALSE(rh.empty());
  EXPECT_FALSE(rh.back().row);
}

TEST_F(Settled, EnabledRulesByLevelSourceAndPhase) {
  select(1);
  ASSERT_TRUE(h.settle());
  ASSERT_TRUE(p().dock_row);
  struct Row {
    const char* what;
    AccessLevel source;
    std::uint8_t kind;
    bool writes;
  } rows[] = {{"owner on a table", AccessLevel::Owner, 0, true},
              {"editor on a table", AccessLevel::Editor, 0, true},
              {"viewer", AccessLevel::Viewer, 0, false},
              {"owner on a view", AccessLevel::Owner, 1, false},
              {"owner on a system table", AccessLevel::Owner, 2, false},
              {"owner on a source the catalogue does not list", AccessLevel::Owner, kUnlistedRelation, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    p().source_level = r.source;
    p().relation_kind = r.kind;
    p().access_level = AccessLevel::Owner;  // the selected relation's level never decides
    p().refresh_enabled();
    const auto del = std::find_if(p().result_actions.begin(), p().result_actions.end(),
                                  [](const ResultButton& b) { return b.id == "delete-rows"; });
    EXPECT_EQ(del->enabled, r.writes);
    EXPECT_EQ(p().icon_buttons[kDeleteRow].enabled == 1, r.writes);
    if (!r.writes) {
      EXPECT_EQ(p().icon_buttons[kRestore].enabled, 0);
    }
  }
  // Run: a write follows the active tab's schema, not the selected relation's.
  p().active_editor()->editor->set_text("DELETE FROM entry WHERE id = 1", h.fonts);
  p().access_level = AccessLevel::Owner;
  p().tab_level = AccessLevel::Viewer;
  p().refresh_enabled();
  EXPECT_EQ(p().icon_buttons[kRun].enabled, 0);
  EXPECT_EQ(p().icon_buttons[kExplain].enabled, 1);
  p().access_level = AccessLevel::Viewer;
  p().tab_level = AccessLevel::Editor;
  p().refresh_enabled();
  EXPECT_EQ(p().icon_buttons[kRun].enabled, 1);
  p().write_running = true;
  p().refresh_enabled();
  EXPECT_EQ(p().icon_buttons[kRun].enabled, 0);
  // Load more is off while refreshing, even with more rows.
  p().tab_phase = std::uint8_t(TabPhase::Refreshing);
  p().refresh_enabled();
  EXPECT_FALSE(p().result_actions[0].enabled);
}

// ---- sync ------------------------------------------------------------------------------

TEST_F(Settled, SyncCopiesOnlyWhatMovedAndNothingOnAnUnchangedRevision) {
  p().icon_buttons[kExplain].enabled = 0;
  p().sync(h.feed->adapter, h.fonts);
  EXPECT_EQ(p().icon_buttons[kExplain].enabled, 0);  // gated: not even the enabled rules ran
  const auto tabs_gen = p().tabs_generation, dock_gen = p().dock_generation;
  h.route(ask::NewTab{"timelog"});
  h.frame();
  EXPECT_EQ(p().tabs_generation, tabs_gen + 1);
  EXPECT_EQ(p().dock_generation, dock_gen);
  EXPECT_EQ(p().tab_order.size(), 2u);
  EXPECT_EQ(p().tab_style.tabs.close_size, 20);  // two tabs: the close mark is back
  ASSERT_EQ(p().tab_editors.size(), 2u);
  // A tab switch clears the selection and queues a row-history ask without a row.
  EXPECT_EQ(p().tab_row.state.active_index(), 1u);
  const auto first = p().tab_order[0];
  p().tab_editors[0].editor->set_text("SELECT 1", h.fonts);
  const text::TextEditor* kept = p().tab_editors[0].editor.get();
  h.route(ask::SelectTab{first});
  p().sync(h.feed->adapter, h.fonts);
  EXPECT_EQ(p().active_tab, first);
  EXPECT_EQ(p().tab_editors[0].editor.get(), kept);  // moved over, never rebuilt
  EXPECT_EQ(kept->text(), "SELECT 1");
  EXPECT_TRUE(p().selected_rows.empty());
  const auto rh = asks_of<ask::RowHistory>(p().outbox);
  ASSERT_FALSE(rh.empty());
  EXPECT_EQ(rh.back().tab, first);
  EXPECT_FALSE(rh.back().row);
  h.route(ask::CloseTab{p().tab_order[1]});
  h.frame();
  EXPECT_EQ(p().tab_order.size(), 1u);
  EXPECT_EQ(p().tab_style.tabs.close_size, 0);  // a lone tab cannot be closed
}

TEST(DataPaneSync, VersionLines) {
  auto v = [](std::uint32_t n, agentdata::MigrationState::Kind k, std::int64_t at, std::string script) {
    agentdata::Migration m;
    m.n = n;
    m.state.kind = k;
    m.at = at;
    m.script = std::move(script);
    if (k == agentdata::MigrationState::Kind::RehearsalFailed) m.state.message = "boom";
    return m;
  };
  using K = agentdata::MigrationState::Kind;
  EXPECT_TRUE(version_lines_for({}).empty());
  const auto lines = version_lines_for({v(1, K::Applied, 1, "create table a;\r\nmore"), v(2, K::Applied, 2, ""),
                                        v(3, K::NotRehearsed, 3, "alter"), v(3, K::Rehearsed, 9, "x"),
                                        v(4, K::RehearsalFailed, 4, ""), v(5, K::Applied, 5, "")});
  const std::vector<std::string> want = {"Versions",
                                         "draft \u00b7 failed: boom",
                                         "draft \u00b7 ok \u00b7 x",
                                         "draft \u00b7 not rehearsed \u00b7 alter",
                                         "v5 \u00b7 applied",
                                         "\u2026 and 2 earlier"};
  EXPECT_EQ(lines, want);
}

// ---- layout -----------------------------------------------------------------------------

TEST(DataPaneLayout, RegionsByPaneSize) {
  struct Row {
    float w, h;
    bool notices;
  } rows[] = {{1600, 900, false}, {1600, 900, true}, {500, 300, false}, {200, 120, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.w);
    Host h;
    DataPane& p = h.pane;
    if (r.notices) p.notices = {"one"};
    p.layout({0, 0, r.w, r.h}, h.fonts);
    EXPECT_EQ(p.notice_bar.height, r.notices ? p.metrics.band() : 0.0f);
    EXPECT_GE(p.catalogue_filter.field.rect.width, 40.0f);
    for (const Rect& x : {p.editor_card, p.editor_text, p.editor_footer, p.results_grid.rect, p.results_footer,
                          p.dock_body, p.dock_footer, p.rail_info, p.catalogue_grid.rect}) {
      EXPECT_GE(x.width, 0);
      EXPECT_GE(x.height, 0);
    }
    if (!r.notices) {
      EXPECT_EQ(p.rail_split.rect.height, r.h);
    }
  }
}

TEST(DataPaneLayout, UnmeasuredCaptionsAndCrampedButtonRows) {
  Host h;
  DataPane& p = h.pane;
  p.run_label.reset();
  p.run_shortcut_label.reset();
  p.explain_label.reset();
  for (ResultButton& b : p.result_actions) b.caption.reset();
  p.layout(h.rect, h.fonts);
  const DataPaneMetrics& m = p.metrics;
  EXPECT_FLOAT_EQ(p.icon_buttons[kRun].rect.width, m.button_text() + m.gap_xs() + 30 + 2 * m.inset());
  EXPECT_FLOAT_EQ(p.icon_buttons[kExplain].rect.width, 44 + 2 * m.inset());
  EXPECT_FLOAT_EQ(p.result_actions[3].rect.width, 60 + 2 * m.inset());
  EXPECT_TRUE(p.cramped_regions.empty());
  // A narrow work area wraps Run and Explain under the tabs; a tiny one hides them.
  p.rail_split.set_fraction(0.0f);
  p.dock_split.set_collapsed(true);
  p.dock_split.blend = 1;
  p.layout({0, 0, 160 + 1 + 130, 900}, h.fonts);
  EXPECT_GT(p.icon_buttons[kRun].rect.y, p.tab_strip.y);
  EXPECT_GE(p.icon_buttons[kRun].rect.y, p.tab_strip.bottom());
  p.layout({0, 0, 160 + 1 + 60, 300}, h.fonts);
  EXPECT_EQ(p.icon_buttons[kRun].rect, Rect{});
  EXPECT_FALSE(p.cramped_regions.empty());
}

TEST(DataPaneLayout, TheDockCollapsedOrFull) {
  Host h;
  DataPane& p = h.pane;
  p.dock_row = DockRow{};
  for (int i = 0; i < 60; ++i) p.dock_row->cells.emplace_back("c" + std::to_string(i), agentdata::Value::integer(i));
  p.layout(h.rect, h.fonts);
  EXPECT_GT(p.dock_grid.rect.height, 0);
  EXPECT_LE(p.dock_grid.rect.height, 0.6f * p.dock_body.height + 1e-3f);
  EXPECT_GT(p.icon_buttons[kDockClose].rect.width, 0);
  p.dock_split.set_collapsed(true);
  p.dock_split.blend = 1;
  p.layout(h.rect, h.fonts);
  EXPECT_EQ(p.dock_grid.rect, Rect{});
  EXPECT_EQ(p.icon_buttons[kDockClose].rect, Rect{});
  EXPECT_EQ(p.icon_buttons[kEditRow].rect, Rect{});
}

// ---- prepare -------------------------------------------------------------------------

TEST_F(Settled, AnIdleFrameLaysOutNoLabel) {
  h.frame();
  const auto before = p().cache.labels_laid_out;
  const auto classified = p().classify_runs;
  h.frame();
  h.frame();
  EXPECT_EQ(p().cache.labels_laid_out, before);
  EXPECT_EQ(p().classify_runs, classified);  // the editor text is classified once per revision
  EXPECT_TRUE(p().outbox.empty());
  // A look change renews the captions once and recolours the editor.
  h.palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  p().apply_look(h.fonts);
  EXPECT_TRUE(p().dirty);
  h.frame();
  EXPECT_GT(p().cache.labels_laid_out, before);
  ASSERT_TRUE(p().active_editor()->editor->palette());
  EXPECT_EQ((*p().active_editor()->editor->palette())[0], h.palette.accent_argb);
  const auto after = p().cache.labels_laid_out;
  h.frame();
  EXPECT_EQ(p().cache.labels_laid_out, after);
}

TEST_F(Settled, StatusCountAndTheAuthoredHint) {
  EXPECT_EQ(p().status_label->text, "400 rows \u00b7 5 ms \u00b7 as timelog_browser");
  EXPECT_EQ(p().row_count_label->text, "400 rows");
  p().active_editor()->editor->set_text("UPDATE entry SET note = 'x' WHERE id = 2", h.fonts);
  h.frame();
  EXPECT_EQ(p().status_label->text, "Statement authored \u2014 Run to apply.");
  // The edit left as one TextChanged.
  p().link = 2;
  h.frame();
  EXPECT_EQ(p().status_label->text, "connection lost \u2014 the last results stand; replies resume when it returns");
  EXPECT_TRUE(p().notice_is_alert);
  p().link = 0;
  h.frame();
  EXPECT_EQ(p().status_label->text, "connecting\u2026");
}

// The status lines as drawn, in order: the first line and the wrapped ones.
std::vector<const ui_core::Label*> status_lines(const DataPane& pane) {
  std::vector<const ui_core::Label*> out;
  if (pane.status_label) out.push_back(&*pane.status_label);
  for (const ui_core::Label& l : pane.status_more) out.push_back(&l);
  return out;
}

// A failed statement's message wider than the footer is shown whole: it
// wraps onto lines of its own, none of them cut, the footer growing to
// hold them and every line drawn inside it in the alert colour; the next
// statement's status then takes its place on one line.
TEST_F(Settled, AFailedStatementsMessageWrapsWholeAndTheNextStatusReplacesIt) {
  h.rect = {0, 0, 1100, 800};
  h.frame();
  const float one_line = p().editor_footer.height;
  run("SELECT * FROM entry e JOIN person p ON p.id = e.person_id");
  ASSERT_TRUE(p().result_message);
  const std::string message = *p().result_message;
  const DataPaneMetrics& m = p().metrics;
  ASSERT_GT(ui_core::text::measure_width(message, m.small_size, m.small_line, h.fonts),
            p().status_wrap_width(p().editor_footer.width))
      << "the message fits one line here; the case shows nothing";
  const std::vector<const ui_core::Label*> lines = status_lines(p());
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (const ui_core::Label* l : lines) {
    EXPECT_FALSE(l->cut) << l->text;
    joined += (joined.empty() ? "" : " ") + l->shown;
  }
  EXPECT_EQ(joined, message);
  EXPECT_TRUE(p().notice_is_alert);
  EXPECT_GE(p().editor_footer.height, float(lines.size()) * m.small_line);
  EXPECT_GT(p().editor_footer.height, one_line);
  EXPECT_GE(p().editor_text.height, m.editor_line) << "the editor keeps a line of its own";
  const Recorder& r = h.frame();
  for (const ui_core::Label* l : status_lines(p())) {
    const Call* c = r.text_call(l->shown);
    ASSERT_TRUE(c) << l->shown;
    EXPECT_EQ(c->colour, testing::argb(h.palette.danger));
    EXPECT_GE(c->rect.y, p().editor_footer.y);
    EXPECT_LE(c->rect.y + m.small_line, p().editor_footer.bottom() + 0.5f);
  }
  // The next statement's status replaces the error, drawn, on one line.
  run("SELECT * FROM person");
  EXPECT_FALSE(p().result_message);
  EXPECT_TRUE(p().status_more.empty());
  EXPECT_FLOAT_EQ(p().editor_footer.height, one_line);
  ASSERT_TRUE(p().status_label);
  EXPECT_EQ(p().status_label->text.rfind("12 rows", 0), 0u) << p().status_label->text;
  const Recorder& after = h.frame();
  EXPECT_TRUE(after.text_call(p().status_label->text));
  for (const std::string& t : after.texts()) EXPECT_EQ(t.find("toy dialect"), std::string::npos) << t;
}

// A message too long for the footer's room shows the lines that fit, the
// last one carrying the rest cut with "…".
TEST_F(Settled, AMessageLongerThanTheFooterCanHoldEndsItsLastLineCut) {
  h.rect = {0, 0, 900, 330};
  h.frame();
  run("SELECT * FROM entry e JOIN person p ON p.id = e.person_id");
  const std::vector<const ui_core::Label*> lines = status_lines(p());
  ASSERT_FALSE(lines.empty());
  ASSERT_LT(lines.size(), ui_core::text::wrap_lines(*p().result_message, p().metrics.small_size,
                                                    p().metrics.small_line,
                                                    p().status_wrap_width(p().editor_footer.width), h.fonts)
                              .size())
      << "every line fits here; the case shows nothing";
  EXPECT_TRUE(lines.back()->cut);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(lines[i]->cut);
  EXPECT_GE(p().editor_text.height, p().metrics.editor_line);
}

// The band names the relation whose kind and row count it shows: the one
// the active tab's result reads, whichever relation the rail last opened.
TEST_F(Settled, TheBandNamesTheRelationItCounts) {
  const auto band = [&] {
    h.frame();
    return p().relation_caption->text + " | " + p().relation_name_label->text;
  };
  const auto rows_of = [&](const char* relation) {
    const agentdata::Relation* r = p().catalogue->relation("timelog", relation);
    return r && r->rows ? std::to_string(*r->rows) : std::string("?");
  };
  EXPECT_EQ(band(), "entry | table \u00b7 " + rows_of("entry") + " rows");
  // The entry tab now reads person.
  run("SELECT * FROM person");
  EXPECT_EQ(band(), "person | table \u00b7 " + rows_of("person") + " rows");
  run("SELECT * FROM entry");
  const TabId entry_tab = *p().active_tab;
  // The rail opens _audit in a tab of its own; back on entry's tab the
  // band is entry's again, not the rail's selection.
  h.route(ask::OpenRelation{"timelog", "_audit", std::nullopt});
  ASSERT_TRUE(h.settle());
  ASSERT_EQ(p().selected_relation->second, "_audit");
  EXPECT_EQ(band().rfind("_audit | ", 0), 0u) << band();
  h.route(ask::SelectTab{entry_tab});
  ASSERT_TRUE(h.settle());
  ASSERT_EQ(p().selected_relation->second, "_audit");
  EXPECT_EQ(band(), "entry | table \u00b7 " + rows_of("entry") + " rows");
  // A free tab before its first result names no relation.
  h.route(ask::NewTab{"timelog"});
  h.frame();
  EXPECT_EQ(band(), "Data | ");
}

TEST(DataPanePrepare, HistoryLines) {
  Host h;
  DataPane& p = h.pane;
  p.layout(h.rect, h.fonts);
  agentdata::HistoryEntry del;
  del.at = 86'400'000 - 1;  // 23:59:59.999
  del.op = agentdata::ChangeOp::Delete;
  del.author = "hourbook-agent";
  del.before = agentdata::Row{{"id", agentdata::Value::integer(1)}};
  agentdata::HistoryEntry upd;
  upd.at = -1;  // before the epoch: still a time of day
  upd.op = agentdata::ChangeOp::Update;
  upd.author = "ann";
  upd.before = agentdata::Row{{"id", agentdata::Value::integer(1)}, {"note", agentdata::Value::text("a")},
                              {"rate", agentdata::Value::real(std::nan(""))}, {"x", agentdata::Value::null()}};
  upd.after = agentdata::Row{{"id", agentdata::Value::integer(1)}, {"note", agentdata::Value::text("b")},
                             {"rate", agentdata::Value::real(std::nan(""))}, {"x", agentdata::Value::null()}};
  p.row_history = {del, upd};
  p.prepare(h.fonts, h.palette, 1);
  std::vector<std::string> lines;
  for (const auto& l : p.history_lines) lines.push_back(l.text);
  const std::vector<std::string> want = {"23:59:59 \u00b7 delete \u00b7 hourbook-agent", "row deleted",
                                         "23:59:59 \u00b7 update \u00b7 ann", "note, rate"};
  EXPECT_EQ(lines, want);
}

// The Studio restyles the pane on its first paint, before the pane's first
// prepare: the query tab captions must still be measured and laid out with
// the style they are drawn in, so "entry" shows whole.
TEST(DataPanePrepare, ALookChangeBeforeTheFirstPrepareKeepsTabCaptionsWhole) {
  for (const bool early : {false, true}) {
    Host h(data_slot::DataSlot::new_mock());
    if (early) h.pane.apply_look(h.fonts);
    ASSERT_TRUE(h.settle());
    const auto& items = h.pane.tab_row.state.tabs.items;
    ASSERT_FALSE(items.empty());
    for (const auto& it : items) {
      const ui_core::Label& c = it.value.caption;
      EXPECT_EQ(c.shown, c.text) << "early look: " << early << ", max width " << c.max_width;
    }
    EXPECT_TRUE(h.frame().text_call(items.front().value.caption.text)) << "early look: " << early;
  }
}

// Result columns narrower than the grid share its free width instead of
// leaving it empty right of the last column while its texts are cut.
TEST_F(Settled, ResultColumnsTakeTheGridsWidth) {
  const auto spans = p().results_grid.column_layout();
  ASSERT_FALSE(spans.empty());
  const ui_paint::Rect g = p().results_grid.rect;
  EXPECT_NEAR(spans.back().x + spans.back().width, g.x + p().results_grid.content_width(), 1.0f);
  const auto texts = h.frame().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "review comments"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "review comm\u2026"), texts.end());
}

// ---- draw ---------------------------------------------------------------------------------

TEST_F(Settled, DrawOrderAndColours) {
  const Recorder& r = h.frame();
  ASSERT_FALSE(r.calls.empty());
  EXPECT_EQ(r.calls[0].kind, Call::Fill);
  EXPECT_EQ(r.calls[0].rect, h.rect);
  // Rail title before the status line before the row count.
  EXPECT_LT(r.index_of("Data"), r.index_of(p().status_label->text));
  EXPECT_LT(r.index_of(p().status_label->text), r.index_of("400 rows"));
  const Call* status = r.text_call(p().status_label->text);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->colour, testing::argb(h.palette.text_faint));
  // The third rail line is always the secondary colour.
  ASSERT_GE(p().info_lines.size(), 3u);
  if (!p().info_lines[2].text.empty()) {
    EXPECT_EQ(r.text_call(p().info_lines[2].text)->colour, testing::argb(h.palette.text_muted));
  }
  // Stale results: the status line takes the attention colour.
  p().tab_phase = std::uint8_t(TabPhase::Stale);
  Recorder r2;
  p().draw(r2, h.palette);
  EXPECT_EQ(r2.text_call(p().status_label->text)->colour, testing::argb(h.palette.warning_text));
  // A disabled Run at 0.4, its shortcut at 0.4 x 0.75.
  p().icon_buttons[kRun].enabled = 0;
  Recorder r3;
  p().draw(r3, h.palette);
  const Call* run = r3.text_call("Run");
  const Call* sc = r3.text_call("Ctrl+\u21a9");
  ASSERT_TRUE(run && sc);
  EXPECT_NEAR(run->colour.a, 0.4f, 1e-3);
  EXPECT_NEAR(sc->colour.a, 0.3f, 1e-3);
  // A zero-width filter box draws neither box nor text; a collapsed dock draws nothing of the dock.
  p().catalogue_filter.field.rect.width = 0;
  p().dock_split.set_collapsed(true);
  p().dock_split.blend = 1;
  Recorder r4;
  p().draw(r4, h.palette);
  EXPECT_FALSE(r4.text_call("Filter relations\u2026"));
  EXPECT_FALSE(r4.text_call("Row"));
}

// ---- pointer and menus -----------------------------------------------------------------

TEST_F(Settled, ButtonsActOnReleaseInsideWhileEnabled) {
  const Rect run = p().icon_buttons[kRun].rect;
  ASSERT_GT(run.width, 0);
  ASSERT_EQ(p().icon_buttons[kRun].enabled, 1);
  (void)p().pointer_down(testing::cx(run), testing::cy(run), false, h.fonts);
  EXPECT_TRUE(asks_of<ask::Run>(p().pointer_up(run.x - 5, run.y - 5, h.fonts)).empty());  // released outside
  (void)p().pointer_down(run.x, run.y, false, h.fonts);  // the top-left corner counts
  p().icon_buttons[kRun].enabled = 0;
  EXPECT_TRUE(asks_of<ask::Run>(p().pointer_up(run.x, run.y, h.fonts)).empty());  // disabled meanwhile
  p().refresh_enabled();
  (void)p().pointer_down(run.right(), run.bottom(), false, h.fonts);  // and the far corner
  const auto runs = asks_of<ask::Run>(p().pointer_up(run.right(), run.bottom(), h.fonts));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].tab, *p().active_tab);
}

TEST_F(Settled, TheSchemaMenuByLevelAndAPressOutsideIt) {
  const Rect more = p().icon_buttons[kMore].rect;
  h.click(testing::cx(more), testing::cy(more));
  ASSERT_TRUE(p().menu.open);
  ASSERT_GE(p().menu.items.size(), 4u);
  EXPECT_EQ(p().menu.items[2].label, "Share\u2026");  // the seed's user owns timelog
  EXPECT_TRUE(p().menu.items[2].enabled);
  // A press outside closes it; its release does nothing else.
  const Rect run = p().icon_buttons[kRun].rect;
  EXPECT_FALSE(p().pointer_down(testing::cx(run), testing::cy(run), false, h.fonts));
  EXPECT_FALSE(p().menu.open);
  EXPECT_TRUE(p().pointer_up(testing::cx(run), testing::cy(run), h.fonts).empty());
  p().access_level = AccessLevel::Viewer;
  h.click(testing::cx(more), testing::cy(more));
  EXPECT_EQ(p().menu.items[2].label, "Share\u2026 (Owners only)");
  EXPECT_EQ(p().menu.items[3].label, "Drop schema\u2026 (Owners only)");
  EXPECT_FALSE(p().menu.items[3].enabled);
  // Choosing Refresh catalogue on release.
  h.frame();
  const Rect item = p().menu.item_rect(0, p().menu_metrics(), p().bounds);
  (void)p().pointer_down(testing::cx(item), testing::cy(item), false, h.fonts);
  const auto out = p().pointer_up(testing::cx(item), testing::cy(item), h.fonts);
  EXPECT_EQ(asks_of<ask::RefreshCatalogue>(out).size(), 1u);
  EXPECT_FALSE(p().menu.open);
}

TEST_F(Settled, SecondaryClickSelectsTheRowBeforeTheRowMenu) {
  const Rect g = p().results_grid.rect;
  const float y = p().results_grid.body_top() + p().results_grid.header_band + 2.5f * p().results_grid.row_height;
  p().context_click(g.x + 40, y);
  ASSERT_TRUE(p().menu.open);
  ASSERT_EQ(p().selected_rows.size(), 1u);
  const auto row = p().selected_rows[0];
  EXPECT_EQ(p().menu.items[0].id, "copy");
  EXPECT_TRUE(p().menu.items[0].enabled);
  EXPECT_TRUE(p().menu.items[1].enabled);  // the seed's user writes timelog.entry
  p().context_click(g.x + 40, y);
  EXPECT_EQ(p().selected_rows, std::vector<std::size_t>{row});
  p().context_click(p().rail_band.x + 4, p().rail_band.y + 4);
  EXPECT_FALSE(p().menu.open);
}

TEST_F(Settled, HeaderClicksCycleTheSort) {
  const Rect g = p().results_grid.rect;
  const auto layout = p().results_grid.column_layout();
  ASSERT_GE(layout.size(), 2u);
  const float x = layout[1].x + layout[1].width / 2, y = g.y + p().results_grid.header_row_height / 2;
  std::vector<std::optional<ResultSort>> seen;
  for (int i = 0; i < 3; ++i) {
    (void)p().pointer_down(x, y, false, h.fonts);
    for (const auto& a : asks_of<ask::ResultViewChanged>(p().pointer_up(x, y, h.fonts))) seen.push_back(a.sort);
  }
  ASSERT_EQ(seen.size(), 3u);
  ASSERT_TRUE(seen[0] && seen[1]);
  EXPECT_EQ(seen[0]->direction, ResultSort::Direction::Ascending);
  EXPECT_EQ(seen[1]->direction, ResultSort::Direction::Descending);
  EXPECT_FALSE(seen[2]);
}

TEST_F(Settled, AnOpenMenuTakesTheWheelFromTheGridUnderIt) {
  const Rect g = p().results_grid.rect;
  const float under = p().results_grid.scroll_y.offset;
  p().menu = ui_core_test::long_menu(testing::cx(g), testing::cy(g), 120);
  EXPECT_TRUE(p().wheel(testing::cx(g), testing::cy(g), -2));
  EXPECT_FLOAT_EQ(p().menu.scroll, 6 * p().menu_metrics().row_height);
  EXPECT_TRUE(p().wheel(testing::cx(g), testing::cy(g), 3));
  EXPECT_FLOAT_EQ(p().menu.scroll, 0);
  EXPECT_EQ(p().results_grid.scroll_y.offset, under);
  EXPECT_TRUE(p().menu.open);
}

TEST_F(Settled, WheelCursorAndPointerLeave) {
  const Rect e = p().editor_text;
  EXPECT_TRUE(p().wheel(testing::cx(e), testing::cy(e), 1));
  const Rect g = p().results_grid.rect;
  EXPECT_TRUE(p().wheel(testing::cx(g), testing::cy(g), -2));
  EXPECT_GT(p().results_grid.scroll_y.offset, 0);
  EXPECT_FALSE(p().wheel(p().main_band.x + 2, p().main_band.y + 2, 1));
  const Rect d = p().rail_split.divider_rect();
  EXPECT_EQ(p().cursor_at(d.x, testing::cy(d)), 0);
  const Rect ed = p().editor_split.divider_rect();
  EXPECT_EQ(p().cursor_at(testing::cx(ed), ed.y), 1);
  EXPECT_EQ(p().cursor_at(testing::cx(e), testing::cy(e)), 2);
  const Rect more = p().icon_buttons[kMore].rect;
  EXPECT_TRUE(p().pointer_move(testing::cx(more), testing::cy(more), h.fonts));
  EXPECT_TRUE(p().pointer_leave());
  EXPECT_FALSE(p().pointer_leave());
  for (const auto& b : p().icon_buttons) EXPECT_FALSE(b.hover);
}

TEST_F(Settled, ARailRowOpensItsRelationAndATabCloses) {
  // The rail: the schema row, then its relations in catalogue order.
  const table::Table& g = p().catalogue_grid;
  const float y = g.body_top() + 2.5f * g.row_height;  // the second relation: "person"
  const auto a = p().pointer_down(g.rect.x + 60, y, false, h.fonts);
  ASSERT_TRUE(a);
  const auto* open = std::get_if<ask::OpenRelation>(&*a);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->schema, "timelog");
  EXPECT_EQ(open->relation, "person");
  EXPECT_FALSE(open->statement);  // no tab shows it yet
  (void)p().pointer_up(g.rect.x + 60, y, h.fonts);
  h.route(*a);
  ASSERT_TRUE(h.settle());
  ASSERT_EQ(p().tab_order.size(), 2u);
  EXPECT_EQ(p().selected_relation->second, "person");
  // The close mark of the active tab: the id leaves the order before the adapter answers.
  for (int i = 0; i < 30; ++i) p().tick(1.0f / 60);  // the new tab's appearance runs out
  h.frame();
  const auto ai = p().tab_row.state.active_index();
  ASSERT_TRUE(ai && *ai < p().tab_rects.size());
  const Rect close = p().tab_rects[*ai].second;
  ASSERT_GT(close.width, 0);
  const TabId gone = p().tab_order[*ai];
  p().pointer_move(testing::cx(close), testing::cy(close), h.fonts);
  EXPECT_EQ(p().tip.text, "Close tab");  // two tabs: the active one's close mark has its tip
  for (int i = 0; i < 30; ++i) p().tick(1.0f / 60);  // the close mark fades in under the pointer
  h.frame();
  const Rect mark = p().tab_rects[*ai].second;
  const auto c = p().pointer_down(testing::cx(mark), testing::cy(mark), false, h.fonts);
  ASSERT_TRUE(c && std::holds_alternative<ask::CloseTab>(*c));
  EXPECT_EQ(std::get<ask::CloseTab>(*c).tab, gone);
  EXPECT_EQ(p().tab_order.size(), 1u);
  h.route_all(p().pointer_up(testing::cx(close), testing::cy(close), h.fonts));
  h.route(*c);
  ASSERT_TRUE(h.settle());
  // And the rail again: a relation a tab shows comes with that tab's text.
  const auto again = p().pointer_down(g.rect.x + 60, g.body_top() + 1.5f * g.row_height, false, h.fonts);
  ASSERT_TRUE(again && std::holds_alternative<ask::OpenRelation>(*again));
  EXPECT_EQ(std::get<ask::OpenRelation>(*again).statement, p().tab_editors[0].editor->text());
}

TEST(DataPaneLayout, TheResultsFooterWrapsThenCramps) {
  struct Row {
    float width;
    bool wrapped, cramped;
  } rows[] = {{1600, false, false}, {161 + 300, true, false}, {161 + 100, true, true}};  // a cramped footer keeps a line for the count
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width);
    Host h;
    DataPane& p = h.pane;
    p.row_count_label = ui_core::Label::make("400 of 1200 rows", 11, 14, h.fonts);
    p.row_count_label->layout(h.fonts);
    p.rail_split.set_fraction(0.0f);  // the rail at its minimum
    p.dock_split.set_collapsed(true);
    p.dock_split.blend = 1;
    p.layout({0, 0, r.width, 700}, h.fonts);
    const float footer = p.metrics.text_line() + 10;
    EXPECT_EQ(p.results_footer.height > footer, r.wrapped);
    bool any_empty = false;
    for (const ResultButton& b : p.result_actions) any_empty |= b.rect == Rect{};
    EXPECT_EQ(any_empty, r.cramped);
    EXPECT_EQ(!p.cramped_regions.empty(), r.cramped);
    EXPECT_FLOAT_EQ(p.results_grid.rect.bottom(), p.results_footer.y);
  }
}

TEST(DataPaneDraw, SeparatorsAndRailLinesFollowTheContrastRules) {
  Host h;
  DataPane& p = h.pane;
  p.info_lines.clear();
  for (const char* t : {"one", "two", "three"}) {
    p.info_lines.push_back(ui_core::Label::make(t, 11, 14, h.fonts));
    p.info_lines.back().layout(h.fonts);
  }
  p.layout(h.rect, h.fonts);
  ui_paint::Palette pal = h.palette;
  // Quiet text that reads well on the rail stays muted; too faint, it turns secondary.
  pal.panel = {1, 1, 1, 1};
  pal.text_faint = 0xFF202020;
  Recorder a;
  p.draw(a, pal);
  EXPECT_EQ(a.text_call("one")->colour, testing::argb(pal.text_faint));
  EXPECT_EQ(a.text_call("three")->colour, testing::argb(pal.text_muted));  // the third: always secondary
  pal.text_faint = 0xFFF0F0F0;
  Recorder b;
  p.draw(b, pal);
  EXPECT_EQ(b.text_call("one")->colour, testing::argb(pal.text_muted));
  // A divider that barely shows on the footer's fill gives way to the strong one.
  pal.divider = pal.sunken;
  Recorder c;
  p.draw(c, pal);
  bool strong = false;
  for (const Call& k : c.calls) {
    strong |= k.kind == Call::Fill && k.rect.y == p.editor_footer.y && k.rect.height == 1.0f &&
              k.colour == ui_paint::Rgba::from_linear(pal.border_strong);
  }
  EXPECT_TRUE(strong);
}

// A result that reads a name the catalogue does not list (a WITH query's
// own name, a relation that does not exist) gives it no kind: the band
// names the tab's relation with its schema, as before a result, and never
// calls the name a view.
TEST_F(Settled, TheBandCallsNoUnlistedSourceAView) {
  for (const char* sql : {"WITH x AS (SELECT 1) SELECT * FROM x", "SELECT * FROM nosuch"}) {
    SCOPED_TRACE(sql);
    run(sql);
    h.frame();
    ASSERT_TRUE(p().result_source);
    EXPECT_EQ(p().relation_kind, kUnlistedRelation);
    ASSERT_TRUE(p().relation_caption && p().relation_name_label);
    EXPECT_EQ(p().relation_caption->text, "entry");
    EXPECT_EQ(p().relation_name_label->text, "timelog");
  }
  // The listed relation again: its kind and count.
  run("SELECT * FROM person");
  h.frame();
  EXPECT_EQ(p().relation_caption->text, "person");
  EXPECT_EQ(p().relation_name_label->text, "table \u00b7 12 rows");
}

// After a statement that failed, a write's outcome is the status and the
// grid shows the relation as the write left it, read again by the
// statement that showed the rows: the failed statement is not run again
// over the write's outcome, with its old message.
TEST_F(Settled, AWriteAfterAFailedStatementShowsItsOutcomeAndTheRowsItLeft) {
  ASSERT_TRUE(p().rows_handle);
  ASSERT_EQ(p().rows_handle->row_count(), 400u);
  struct Case {
    const char* failing;
    const char* write;
    std::size_t rows;
  } cases[] = {{"SELECT count(*) FROM entry", "DELETE FROM entry WHERE id = 3", 399},
               {"SELECT nope FROM entry", "UPDATE entry SET note = 'x' WHERE id = 4", 399}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    run(c.failing);
    ASSERT_TRUE(p().result_message);
    run(c.write);
    h.frame();
    EXPECT_FALSE(p().result_message);
    EXPECT_EQ(p().status_text().first, "1 row affected");
    ASSERT_TRUE(p().rows_handle);
    EXPECT_EQ(p().rows_handle->row_count(), c.rows);
    EXPECT_EQ(p().relation_rows, std::optional<std::uint64_t>(c.rows));
    const TabQueryState* st = h.feed->adapter.state(*p().active_tab);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->statement, st->rows_statement);
  }
}

TEST_F(Settled, CountsAndTheOfForm) {
  struct Row {
    bool truncated;
    std::optional<std::uint64_t> rows;
    std::uint8_t kind;
    const char* want;
  } rows[] = {{true, 1200, 0, "400 of 1200 rows"},
              {false, 1200, 0, "400 rows"},
              {true, std::nullopt, 0, "400 rows"},
              {true, 1200, 1, "400 rows"}};
  auto snap = std::make_shared<RowsSnapshot>(*p().rows_handle);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.want);
    snap->grid.truncated = r.truncated;
    p().rows_handle = snap;
    p().relation_rows = r.rows;
    p().relation_kind = r.kind;
    p().prepare(h.fonts, h.palette, 1);
    EXPECT_EQ(p().row_count_label->text, r.want);
  }
  snap->grid.rows.resize(1);
  p().relation_rows.reset();
  p().prepare(h.fonts, h.palette, 1);
  EXPECT_EQ(p().row_count_label->text, "1 row");
}

TEST_F(Settled, TheDockActionsAuthorTheirStatements) {
  run("UPDATE entry SET note = 'was pairing' WHERE id = 2");
  run("SELECT * FROM \"timelog\".\"entry\"");
  select(1);
  ASSERT_TRUE(h.settle());
  ASSERT_TRUE(p().dock_row);
  ASSERT_FALSE(p().row_history.empty());
  h.frame();
  EXPECT_EQ(p().icon_buttons[kEditRow].enabled, 0);  // no field line chosen yet
  EXPECT_EQ(p().icon_buttons[kRestore].enabled, 1);
  const Rect restore = p().icon_buttons[kRestore].rect;
  ASSERT_GT(restore.width, 0);
  (void)p().pointer_down(testing::cx(restore), testing::cy(restore), false, h.fonts);
  auto out = p().pointer_up(testing::cx(restore), testing::cy(restore), h.fonts);
  auto tabs = asks_of<ask::AuthoredTab>(out);
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].title, "Restore row");
  EXPECT_EQ(tabs[0].schema, "timelog");
  // A field line of the dock enables Edit row…, which edits that field.
  p().dock_grid.view.select_row(std::string("note"));
  p().refresh_enabled();
  ASSERT_EQ(p().icon_buttons[kEditRow].enabled, 1);
  auto edit = p().author_edit();
  ASSERT_TRUE(edit);
  EXPECT_EQ(std::get<ask::AuthoredTab>(*edit).title, "Edit note");
  EXPECT_NE(std::get<ask::AuthoredTab>(*edit).statement.find("was pairing"), std::string::npos);
  const Rect del = p().icon_buttons[kDeleteRow].rect;
  (void)p().pointer_down(testing::cx(del), testing::cy(del), false, h.fonts);
  tabs = asks_of<ask::AuthoredTab>(p().pointer_up(testing::cx(del), testing::cy(del), h.fonts));
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].title, "Delete 1 row");
}

// ---- keys, hover, tick ----------------------------------------------------------------------

TEST_F(Settled, EscapeCascade) {
  select(2);
  p().focus = PaneFocus::ResultsFocus;
  p().pending_sql = "DELETE FROM entry";
  p().menu = ui_core::Menu::single(10, 10, {{"refresh", "Refresh catalogue", {}, true}});
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Escape), h.fonts));
  EXPECT_EQ(asks_of<ask::CancelWrite>(p().outbox).size(), 1u);
  EXPECT_TRUE(p().menu.open);  // only the write was cancelled
  p().pending_sql.reset();
  p().outbox.clear();
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Escape), h.fonts));
  EXPECT_FALSE(p().menu.open);
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Escape), h.fonts));  // the selection
  EXPECT_TRUE(p().selected_rows.empty());
  p().inspected_row = 2;
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Escape), h.fonts));  // the dock
  EXPECT_TRUE(p().dock_split.collapsed);
  EXPECT_FALSE(p().icon_buttons[kDockToggle].active);
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Escape), h.fonts));  // the focus
  EXPECT_EQ(p().focus, PaneFocus::NoFocus);
  EXPECT_FALSE(p().key(PaneKey::of(PaneKey::Kind::Escape), h.fonts));
}

TEST_F(Settled, CtrlEnterRunsOnlyWhileRunIsEnabled) {
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Run), h.fonts));
  EXPECT_EQ(asks_of<ask::Run>(p().outbox).size(), 1u);
  p().outbox.clear();
  p().icon_buttons[kRun].enabled = 0;
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Run), h.fonts));  // consumed, nothing sent
  EXPECT_TRUE(p().outbox.empty());
}

TEST_F(Settled, EditorKeysCopyAndCut) {
  const Rect e = p().editor_text;
  h.click(e.x + 8, e.y + 8);
  ASSERT_EQ(p().focus, PaneFocus::EditorFocus);
  EXPECT_TRUE(p().focused_text());
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Copy), h.fonts));
  EXPECT_TRUE(p().outbox.empty());  // no selection, nothing copied
  const std::string text = p().active_editor()->editor->text();
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::SelectAll), h.fonts));
  EXPECT_TRUE(p().key(PaneKey::of(PaneKey::Kind::Cut), h.fonts));
  const auto copied = asks_of<ask::CopyText>(p().outbox);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].text, text);
  EXPECT_EQ(p().active_editor()->editor->text(), "");
  p().outbox.clear();
  EXPECT_TRUE(p().key(PaneKey::insert("SELECT 2"), h.fonts));
  h.frame();
  EXPECT_EQ(p().active_editor()->editor->text(), "SELECT 2");
}

// A press with Shift held extends the focused field's selection from its
// caret to the point; a plain press only places the caret.
TEST_F(Settled, AShiftPressExtendsTheSelectionInBothTextFields) {
  struct Field {
    const char* name;
    std::function<Rect()> rect;
    std::function<void(std::string_view)> set_text;
    std::function<std::optional<std::string>()> selected;
  };
  const Field fields[] = {
      {"editor", [&] { return p().editor_text; },
       [&](std::string_view t) { p().active_editor()->editor->set_text(t, h.fonts); },
       [&] { return p().active_editor()->editor->selected_text(); }},
      {"relation filter", [&] { return p().catalogue_filter.field.rect; },
       [&](std::string_view t) { p().catalogue_filter.field.insert_text(t); },
       [&] { return p().catalogue_filter.field.input.editor.selected_text(); }},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    const Rect r0 = f.rect();
    h.click(r0.x + 4, r0.y + 4);
    f.set_text("person");
    h.frame();
    const Rect r = f.rect();
    const float y = r.y + std::min(r.height / 2, 10.0f);
    // The caret at the start, then a plain press further in: no selection.
    h.click(r.x + 1, y);
    h.click(r.x + r.width - 2, y);
    EXPECT_FALSE(f.selected().has_value());
    // The caret at the start again, then a press with Shift at the end.
    h.click(r.x + 1, y);
    (void)p().pointer_down(r.x + r.width - 2, y, true, h.fonts);
    h.route_all(p().pointer_up(r.x + r.width - 2, y, h.fonts));
    EXPECT_EQ(f.selected(), std::optional<std::string>("person"));
  }
}

// The editor's caret and selection are drawn on the lines they belong to
// however the wheel has scrolled the text under them: at each step the
// caret's bar starts at its line's top in the drawn text, and every
// selection fill at the top of a selected line.
TEST_F(Settled, TheCaretAndTheSelectionStayOnTheirLinesWhileTheEditorScrolls) {
  const Rect t = p().editor_text;
  h.click(t.x + 8, t.y + 8);
  ASSERT_EQ(p().focus, PaneFocus::EditorFocus);
  TabEditor* e = p().active_editor();
  ASSERT_TRUE(e);
  std::string sql;
  for (int i = 0; i < 80; ++i) sql += "SELECT " + std::to_string(i) + " FROM person\n";
  e->editor->set_text(sql, h.fonts);
  h.frame();
  const float in = p().metrics.inset(), lh = e->editor->line_height();
  const ui_paint::Rgba caret_colour = ui_paint::Rgba::from_linear(h.palette.accent);
  const ui_paint::Rgba selection_colour = ui_paint::Rgba::from_linear(h.palette.selection);
  struct Drawn {
    float text_y = 0;
    std::optional<float> caret_y;
    std::vector<float> selection_ys;
  };
  auto drawn = [&] {
    const Recorder& r = h.frame();
    Drawn d;
    const Call* text = r.text_call(e->editor->text());
    EXPECT_TRUE(text);
    if (text) d.text_y = text->rect.y;
    for (const Call& c : r.calls) {
      const bool inside = c.rect.x >= t.x && c.rect.right() <= t.right() && c.rect.y >= t.y && c.rect.bottom() <= t.bottom();
      if (c.kind != Call::Fill || !inside) continue;
      if (c.colour == caret_colour && c.rect.width == 1.0f) d.caret_y = c.rect.y;
      if (c.colour == selection_colour) d.selection_ys.push_back(c.rect.y);
    }
    return d;
  };
  // The view's line `row` (from its top), where a press lands in the text.
  auto row_y = [&](float row) { return t.y + in + (row + 0.5f) * lh; };

  // Six lines down (two notches), then a press on the view's third line: line 8.
  EXPECT_TRUE(p().wheel(testing::cx(t), testing::cy(t), -2));
  (void)drawn();
  h.click(t.x + in + 1, row_y(2));
  ASSERT_EQ(e->editor->cursor_line_col(), (std::pair<std::uint64_t, std::uint64_t>{9, 1}));
  struct Case {
    const char* what;
    float notches;  // the wheel turn before the frame (negative: down)
    bool select;    // a Shift press at the end of line 9 before the frame
  };
  const Case cases[] = {
      {"the caret placed on a scrolled view", 0, false},
      {"the wheel turned up a notch", 1, false},
      {"a Shift press selects to the next line's end", 0, true},
      {"the wheel turned down a notch again", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.notches != 0) {
      EXPECT_TRUE(p().wheel(testing::cx(t), testing::cy(t), c.notches));
    }
    if (c.select) {
      const float line9 = t.y + in + 9.5f * lh - e->editor->scroll_y().offset;
      (void)p().pointer_down(t.x + t.width - 4, line9, true, h.fonts);
      h.route_all(p().pointer_up(t.x + t.width - 4, line9, h.fonts));
    }
    const Drawn d = drawn();
    if (c.select) {
      EXPECT_EQ(e->editor->selected_text(), std::optional<std::string>("SELECT 8 FROM person\nSELECT 9 FROM person"));
    }
    const float line8 = d.text_y + 8 * lh;
    if (e->editor->selected_text()) {
      ASSERT_EQ(d.selection_ys.size(), 2u);
      EXPECT_FLOAT_EQ(d.selection_ys[0], line8);
      EXPECT_FLOAT_EQ(d.selection_ys[1], line8 + lh);
    } else {
      ASSERT_TRUE(d.caret_y.has_value());
      EXPECT_FLOAT_EQ(*d.caret_y, line8);
    }
  }
}

TEST_F(Settled, TypingOverTheResultsStartsTheirFilter) {
  Host empty;
  empty.frame();
  const Rect eg = empty.pane.results_grid.rect;
  empty.pane.pointer_move(testing::cx(eg), testing::cy(eg), empty.fonts);
  EXPECT_FALSE(empty.pane.key(PaneKey::insert("a"), empty.fonts));  // no results: not consumed
  const Rect g = p().results_grid.rect;
  p().pointer_move(testing::cx(g), testing::cy(g), h.fonts);
  EXPECT_TRUE(p().key(PaneKey::insert("4"), h.fonts));
  EXPECT_EQ(p().focus, PaneFocus::ResultsFilterFocus);
  EXPECT_EQ(p().results_filter.filters().text + [&] {
    std::string s;
    for (const auto& [k, v] : p().results_filter.filters().columns) s += v;
    return s;
  }(), "4");
  // The next prepare reports the filter once.
  p().prepare(h.fonts, h.palette, 1);
  EXPECT_EQ(asks_of<ask::ResultViewChanged>(p().outbox).size(), 1u);
  EXPECT_TRUE(p().sent_view.set);
  p().outbox.clear();
  p().prepare(h.fonts, h.palette, 1);
  EXPECT_TRUE(asks_of<ask::ResultViewChanged>(p().outbox).empty());
}

TEST_F(Settled, TipsWaitHalfASecondAndKeepFramesComing) {
  const Rect more = p().icon_buttons[kMore].rect;
  p().pointer_move(testing::cx(more), testing::cy(more), h.fonts);
  EXPECT_EQ(p().tip.state, 0);
  EXPECT_EQ(p().tip.text, "More\u2026");
  EXPECT_TRUE(p().tick(0.2f));
  EXPECT_TRUE(p().needs_paint);
  p().pointer_move(testing::cx(more) + 1, testing::cy(more), h.fonts);
  EXPECT_FLOAT_EQ(p().tip.timer, 0.2f);  // the same target keeps its timer
  p().tick(0.35f);
  EXPECT_EQ(p().tip.state, 1);
  h.frame();
  EXPECT_FALSE(p().tick(0.016f));  // a shown tip no longer asks for frames
  // A disabled button shows its tip, but no hover mark.
  p().icon_buttons[kOpenInDefine].enabled = 0;
  const Rect def = p().icon_buttons[kOpenInDefine].rect;
  p().pointer_move(testing::cx(def), testing::cy(def), h.fonts);
  EXPECT_EQ(p().tip.text, "Open in Define");
  EXPECT_FALSE(p().icon_buttons[kOpenInDefine].hover);
  // A lone tab has no close tip.
  ASSERT_EQ(p().tab_order.size(), 1u);
  ASSERT_FALSE(p().tab_rects.empty());
  const Rect close = p().tab_rects[0].second;
  p().pointer_move(testing::cx(close), testing::cy(close), h.fonts);
  EXPECT_NE(p().tip.text, "Close tab");
}

// A press on the new-tab box ends its tip: the new tab takes the box's
// place, and a tip left beside the old box would cover the tab's caption.
// A press on a tab's close mark ends its tip the same way.
TEST_F(Settled, APressEndsTheTipOfWhatItActsOn) {
  for (int i = 0; i < 30; ++i) p().tick(1.0f / 60);
  h.frame();
  const Rect add = tabpane::header::add_rect(p().tab_row.state, p().tab_style.tabs);
  p().pointer_move(testing::cx(add), testing::cy(add), h.fonts);
  p().tick(0.6f);
  ASSERT_EQ(p().tip.state, 1);
  ASSERT_EQ(p().tip.text, "New query tab");
  h.click(testing::cx(add), testing::cy(add));
  EXPECT_EQ(p().tip.state, 2);
  ASSERT_TRUE(h.settle());
  for (int i = 0; i < 40; ++i) p().tick(1.0f / 60);  // the new tab's appearance runs out, no tip comes
  h.frame();
  ASSERT_EQ(p().tab_order.size(), 2u);
  EXPECT_EQ(p().tip.state, 2);
  Recorder r;
  p().paint_overlay(r, h.palette);
  EXPECT_EQ(r.text_call("New query tab"), nullptr);
  // The close mark's tip, then its press.
  const auto ai = p().tab_row.state.active_index();
  ASSERT_TRUE(ai && *ai < p().tab_rects.size());
  const Rect close = p().tab_rects[*ai].second;
  p().pointer_move(testing::cx(close), testing::cy(close), h.fonts);
  for (int i = 0; i < 40; ++i) p().tick(1.0f / 60);
  h.frame();
  ASSERT_EQ(p().tip.state, 1);
  ASSERT_EQ(p().tip.text, "Close tab");
  const Rect mark = p().tab_rects[*ai].second;
  (void)p().pointer_down(testing::cx(mark), testing::cy(mark), false, h.fonts);
  EXPECT_EQ(p().tip.state, 2);
}

TEST_F(Settled, AReasonDisablesOpenInDefineAndBecomesItsTip) {
  const std::string reason = "Open in Define needs the live catalogue (the mock's schemas have no Define node)";
  ASSERT_TRUE(p().selected_relation);
  ASSERT_EQ(p().icon_buttons[kOpenInDefine].enabled, 1);
  p().needs_paint = false;
  EXPECT_TRUE(p().set_define_reason(reason));
  EXPECT_EQ(p().icon_buttons[kOpenInDefine].enabled, 0);
  EXPECT_TRUE(p().needs_paint);
  // The same reason again is no change and asks for no repaint.
  p().needs_paint = false;
  p().dirty = false;
  EXPECT_FALSE(p().set_define_reason(reason));
  EXPECT_FALSE(p().needs_paint);
  EXPECT_FALSE(p().dirty);
  // A press and release on the disabled button asks nothing; its tip is the reason.
  const Rect def = p().icon_buttons[kOpenInDefine].rect;
  p().pointer_move(testing::cx(def), testing::cy(def), h.fonts);
  EXPECT_EQ(p().tip.text, reason);
  EXPECT_FALSE(p().icon_buttons[kOpenInDefine].hover);
  (void)p().pointer_down(testing::cx(def), testing::cy(def), false, h.fonts);
  EXPECT_TRUE(asks_of<ask::OpenInDefine>(p().pointer_up(testing::cx(def), testing::cy(def), h.fonts)).empty());
  // Cleared (the live arm): enabled again, the plain tip, and the release asks.
  EXPECT_TRUE(p().set_define_reason(std::nullopt));
  EXPECT_EQ(p().icon_buttons[kOpenInDefine].enabled, 1);
  EXPECT_EQ(p().tip.text, "Open in Define");
  (void)p().pointer_down(testing::cx(def), testing::cy(def), false, h.fonts);
  const auto asks = asks_of<ask::OpenInDefine>(p().pointer_up(testing::cx(def), testing::cy(def), h.fonts));
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].schema, p().selected_relation->first);
}

// ---- end to end on the mock slot -------------------------------------------------------------

TEST_F(Settled, TheSeedAsTheUserSeesIt) {
  const Recorder& r = h.frame();
  EXPECT_TRUE(r.text_call("400 rows \u00b7 5 ms \u00b7 as timelog_browser"));
  EXPECT_TRUE(r.text_call("entry"));
  ASSERT_GE(p().info_lines.size(), 2u);
  EXPECT_EQ(p().info_lines[1].text, "You are Owner");
  EXPECT_TRUE(r.text_call(p().info_lines[0].text));
  EXPECT_NE(p().info_lines[0].text.find("schema timelog"), std::string::npos);
  run("UPDATE entry SET note = 'checked' WHERE id = 3");
  EXPECT_EQ(p().status_label->text, "1 row affected");
  run("DELETE FROM entry WHERE id <= 51");
  ASSERT_TRUE(p().pending_sql);
  ASSERT_TRUE(p().confirm_label);
  EXPECT_EQ(p().confirm_label->text, "This will affect about 51 rows \u2014 confirm?");
  const Recorder& c = h.frame();
  EXPECT_TRUE(c.text_call("This will affect about 51 rows \u2014 confirm?"));
  EXPECT_GT(p().icon_buttons[kConfirm].rect.width, 0);
  const Rect ok = p().icon_buttons[kConfirm].rect;
  h.click(testing::cx(ok), testing::cy(ok));
  ASSERT_TRUE(h.settle());
  EXPECT_EQ(p().status_label->text, "51 rows affected");
}

}  // namespace
}  // namespace agentdata_pane
