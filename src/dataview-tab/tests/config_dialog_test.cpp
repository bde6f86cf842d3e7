#include "dataview-tab/config_dialog.hpp"

#include <gtest/gtest.h>

#include "../../dataview-pane/tests/fixture.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/null_paint.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_tab::dialog_tests {
namespace {

using namespace dataview_pane::testing;
using dataview_config::DataEdit;
using dataview_config::SourceAction;
using dataview_config::SourceMode;

DataViewSpec typed() {
  DataViewSpec s = tree_spec();
  s.data_spec.type = "Trades";
  return s;
}

ConfigDialog opened(DataViewSpec spec = typed(), std::optional<SourceContext> ctx = std::nullopt) {
  ConfigDialog d = ConfigDialog::make(ui_core::Date{2026, 1, 5}, test_fonts());
  if (ctx) d.set_source_context(std::move(*ctx));
  d.begin(std::move(spec));
  return d;
}

// The Fields tab with the third field selected in the strip, laid out in
// `window` (the second layout has the inspector on the field).
void select_a_field(ConfigDialog& d, ui_core::Rect window, const ui_paint::Palette& palette) {
  d.select_tab(ConfigDialog::kFields);
  d.apply_strip_action({dataview_config::StripOutcome::Select{2, 0}});
  d.prepare(window, palette);
  d.prepare(window, palette);
}

std::vector<std::size_t> tags(const std::vector<DialogEvent>& events) {
  std::vector<std::size_t> out;
  for (const auto& e : events) out.push_back(e.v.index());
  return out;
}

TEST(ConfigDialog, BeginQueuesResetAndCatalogueAsks) {
  ConfigDialog d = opened();
  EXPECT_TRUE(d.open);
  EXPECT_EQ(d.tab, ConfigDialog::kData);
  EXPECT_EQ(tags(d.take_outbox()), (std::vector<std::size_t>{0, 1, 2, 3}));  // Reset, types, properties, fields
  ConfigDialog untyped = opened(tree_spec());
  EXPECT_EQ(tags(untyped.take_outbox()), (std::vector<std::size_t>{0, 1}));
}

TEST(ConfigDialog, SetTypeEmptiesPlacementsKeepsNameAndAsksInOrder) {
  ConfigDialog d = opened();
  d.take_outbox();
  d.apply_data_edit({DataEdit::SetType{"Positions"}});
  EXPECT_EQ(d.draft.name, "Desks");
  EXPECT_TRUE(d.draft.row_groupings.empty());
  EXPECT_TRUE(d.draft.columns.empty());
  auto out = d.take_outbox();
  ASSERT_EQ(tags(out), (std::vector<std::size_t>{2, 3, 5}));
  const auto& load = std::get<DialogEvent::LoadDefault>(out[2].v);
  EXPECT_EQ(load.name, "Default");
  EXPECT_TRUE(load.quiet);
}

TEST(ConfigDialog, SubmitNeedsANameAndAChosenFeed) {
  ConfigDialog d = opened();
  EXPECT_TRUE(d.can_submit());
  d.apply_data_edit({DataEdit::SetName{"   "}});
  EXPECT_FALSE(d.can_submit());
  EXPECT_TRUE(d.submit().none());
  EXPECT_TRUE(d.open);
  d.apply_data_edit({DataEdit::SetName{"Mine"}});
  d.apply_source_action({SourceAction::ChooseMode{SourceMode::AFeed}});  // no feed before: unchosen
  EXPECT_EQ(d.feed_choice.kind, FeedChoice::Kind::Unchosen);
  EXPECT_FALSE(d.can_submit());
  d.apply_source_action({SourceAction::KeepOwn{}});
  auto out = d.submit();
  ASSERT_TRUE(std::holds_alternative<DialogOutcome::Submitted>(out.v));
  EXPECT_EQ(std::get<DialogOutcome::Submitted>(out.v).spec.name, "Mine");
  EXPECT_FALSE(d.open);
}

TEST(ConfigDialog, FailingFeedCannotBeResubmittedUnchanged) {
  SourceContext ctx;
  ctx.feed = wire::FeedAddress{"c1", "px"};
  ctx.feed_notice = "The feed could not be followed: gone";
  ConfigDialog d = opened(typed(), ctx);
  EXPECT_FALSE(d.can_submit());
  d.apply_source_action({SourceAction::ChooseTopic{{"c1", "other"}}});
  EXPECT_TRUE(d.can_submit());  // the baseline has a data type
  d.apply_source_action({SourceAction::ChooseMode{SourceMode::AFeed}});  // back to the card's feed
  EXPECT_EQ(d.feed_choice, d.initial_feed);
  EXPECT_FALSE(d.can_submit());
  d.apply_source_action({SourceAction::ChooseMode{SourceMode::ThisCard}});
  EXPECT_TRUE(d.can_submit());
}

TEST(ConfigDialog, OpeningOnAFeedWithoutATypeStartsFromTheFeedsSpec) {
  SourceContext ctx;
  ctx.feed = wire::FeedAddress{"c1", "px"};
  ctx.feed_spec = typed();
  DataViewSpec own;
  own.name = "My card";
  ConfigDialog d = opened(own, ctx);
  EXPECT_EQ(d.draft.name, "My card");
  EXPECT_EQ(d.draft.data_spec.type, "Trades");
  EXPECT_EQ(d.draft.columns.size(), 2u);
}

// The inspector's link under the feed note ("Open in Studio › Wire") leaves
// the dialog for the followed feed; a card with its own data shows no link,
// so the same press and release there keeps the dialog open.
TEST(ConfigDialog, TheInspectorsFeedLinkOpensTheFollowedFeed) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  struct Case {
    bool follows;
    bool opens;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.follows ? "follows a feed" : "own data");
    SourceContext ctx;
    if (c.follows) ctx.feed = wire::FeedAddress{"c1", "px"};
    ConfigDialog d = ConfigDialog::make(ui_core::Date{2026, 1, 5}, test_fonts());
    d.set_status("This card follows a feed", "Open in Studio \u203a Wire");  // as the host does, once
    d.set_source_context(std::move(ctx));
    d.begin(typed());
    d.select_tab(ConfigDialog::kFields);
    d.apply_strip_action({dataview_config::StripOutcome::Select{2, 0}});
    ASSERT_TRUE(d.picker.selected_id);
    while (d.animate(0.05f)) {
    }
    d.prepare(window, palette);
    // The link sits under the note, below the column's fold: scroll to it.
    const ui_core::Rect column = d.inspector.rect;
    d.wheel(column.x + 20, column.y + 20, 400);
    d.prepare(window, palette);
    const ui_core::Rect link = c.follows ? d.inspector.link.rect : ui_core::Rect{};
    if (c.follows) {
      ASSERT_LT(link.y + link.height, column.y + column.height);
      ASSERT_GT(link.width, 0.f);
    }
    const float x = c.follows ? link.x + link.width / 2 : d.inspector.rect.x + 40;
    const float y = c.follows ? link.y + link.height / 2 : d.inspector.rect.y + d.inspector.rect.height - 20;
    d.pointer_down(x, y);
    const DialogOutcome out = d.pointer_up(x, y);
    if (c.opens) {
      const auto* open = std::get_if<DialogOutcome::OpenFeed>(&out.v);
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(open->feed, (wire::FeedAddress{"c1", "px"}));
      EXPECT_FALSE(d.open);
    } else {
      EXPECT_TRUE(out.none());
      EXPECT_TRUE(d.open);
    }
  }
}

// A term of the inspector's filter popup takes the keys while it is typed
// into: the window hands typed text and Backspace to the dialog only while
// it reports a focused input, and Delete must not remove the field then.
TEST(ConfigDialog, AFilterTermBeingTypedIntoTakesTheKeys) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  ConfigDialog d = opened();
  select_a_field(d, window, palette);
  ASSERT_TRUE(d.picker.selected_id);
  auto click = [&](ui_core::Rect r) {
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    d.pointer_down(x, y);
    d.pointer_up(x, y);
    d.prepare(window, palette);
  };
  click(d.inspector.control_rect(6));  // the Filter button
  ASSERT_TRUE(d.inspector.popup.is_open());
  EXPECT_FALSE(d.captures_keys());
  click(d.inspector.popup.add_term.rect);
  ASSERT_EQ(d.inspector.popup.term_rows.size(), 1u);
  click(d.inspector.popup.term_rows[0].input.rect);
  ASSERT_TRUE(d.inspector.popup.editing);
  EXPECT_TRUE(d.captures_keys());
  d.insert_text("EUR");
  d.backspace();
  EXPECT_EQ(d.inspector.popup.term_rows[0].input.input.text(), "EU");
  // The caret keys and Ctrl+A act on the term too: select all, then type over.
  d.move_caret(text_engine::Motion::Previous, false);
  d.insert_text("R");
  EXPECT_EQ(d.inspector.popup.term_rows[0].input.input.text(), "ERU");
  d.select_all();
  d.insert_text("US");
  EXPECT_EQ(d.inspector.popup.term_rows[0].input.input.text(), "US");
  const auto columns = d.draft.columns;
  d.delete_selected();
  EXPECT_EQ(d.draft.columns, columns);
}

// The inspector's filter popup and combo lists open within the window the
// dialog is shown in, next to the control they drop from: in a small window
// they stay on screen, in a large one beside the inspector column.
TEST(ConfigDialog, TheInspectorsPopupsOpenWithinTheWindow) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  auto inside = [](ui_core::Rect r, ui_core::Rect w) {
    return r.x >= w.x && r.y >= w.y && r.x + r.width <= w.x + w.width && r.y + r.height <= w.y + w.height;
  };
  for (const ui_core::Rect window : {ui_core::Rect{0, 0, 1000, 640}, ui_core::Rect{0, 0, 1920, 1080}}) {
    SCOPED_TRACE(window.width);
    ConfigDialog d = opened();
    select_a_field(d, window, palette);
    ASSERT_TRUE(d.picker.selected_id);
    // In the small window the Filter row lies below the column's fold.
    const ui_core::Rect column = d.inspector.rect;
    for (int i = 0; i < 10 && !inside(d.inspector.control_rect(6), column); ++i) {
      d.wheel(column.x + 20, column.y + 20, 40);
      d.prepare(window, palette);
    }
    const ui_core::Rect filter = d.inspector.control_rect(6);
    ASSERT_TRUE(inside(filter, column));
    d.pointer_down(filter.x + 20, filter.y + filter.height / 2);
    d.pointer_up(filter.x + 20, filter.y + filter.height / 2);
    d.prepare(window, palette);
    ASSERT_TRUE(d.inspector.popup.is_open());
    const ui_core::Rect popup = d.inspector.popup.rect;
    EXPECT_TRUE(inside(popup, window)) << popup.x << "," << popup.y << " " << popup.width << "x" << popup.height;
    // Aligned with its button, unless the window's right edge pushes it left.
    EXPECT_EQ(popup.x, std::min(filter.x, window.x + window.width - 16 - popup.width));
  }
}

// The caret keys and Ctrl+A act on the Data tab's focused input, for a list
// property the filter field of its check list, where the typed text goes.
TEST(ConfigDialog, TheDataTabsCaretKeysActWhereTheTextGoes) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  ConfigDialog d = opened();
  d.adopt_input({DialogInput::Properties{std::vector<dataview::PropertySpecDto>{
      {"desks", "Desks", std::nullopt, "list/desk", {"Credit", "Rates", "FX"}}}}});
  while (d.animate(0.05f)) {
  }
  d.prepare(window, palette);
  d.prepare(window, palette);
  ASSERT_EQ(d.data.editors.size(), 1u);
  ASSERT_TRUE(d.data.editors[0].checklist);
  const ui_core::TextField& filter = d.data.editors[0].checklist->field;
  ASSERT_GT(filter.rect.width, 0.f);
  const float x = filter.rect.x + 10, y = filter.rect.y + filter.rect.height / 2;
  d.pointer_down(x, y);
  d.pointer_up(x, y);
  ASSERT_TRUE(d.captures_keys());
  d.insert_text("Rts");
  d.move_caret(text_engine::Motion::Previous, false);
  d.move_caret(text_engine::Motion::Previous, false);
  d.insert_text("a");
  EXPECT_EQ(filter.input.text(), "Rats");
  d.select_all();
  d.insert_text("FX");
  EXPECT_EQ(filter.input.text(), "FX");
}

// Ctrl+A and the caret keys act on the field picker's search while it has
// the focus, as its typed text does.
TEST(ConfigDialog, TheFieldSearchTakesTheCaretKeys) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  ConfigDialog d = opened();
  d.set_resolved_fields({field("qty", "Qty"), field("book", "Book")});
  d.select_tab(ConfigDialog::kFields);
  d.prepare(window, palette);
  d.prepare(window, palette);
  const ui_core::Rect search = d.picker.search_rect();
  d.pointer_down(search.x + 10, search.y + search.height / 2);
  d.pointer_up(search.x + 10, search.y + search.height / 2);
  ASSERT_TRUE(d.picker.search.focused);
  d.insert_text("Bk");
  d.move_caret(text_engine::Motion::Previous, false);
  d.insert_text("oo");
  EXPECT_EQ(d.picker.search.field.input.text(), "Book");
  d.select_all();
  d.insert_text("Q");
  EXPECT_EQ(d.picker.search.field.input.text(), "Q");
}

TEST(ConfigDialog, RevertRestoresTheOpeningState) {
  ConfigDialog d = opened();
  d.apply_data_edit({DataEdit::SetName{"Other"}});
  d.apply_table_edit({0, true, 0, {}});
  d.apply_source_action({SourceAction::ChooseTopic{{"c1", "px"}}});
  d.revert();
  EXPECT_EQ(d.draft.name, "Desks");
  EXPECT_FALSE(d.look.zebra);
  EXPECT_EQ(d.feed_choice.kind, FeedChoice::Kind::ThisCard);
  EXPECT_TRUE(d.open);
}

TEST(ConfigDialog, PickerAndInspectorEdits) {
  ConfigDialog d = opened();
  d.set_resolved_fields({field("qty", "Qty"), field("book", "Book")});
  d.apply_picker_edit({dataview_config::PickerAction::AddToColumns{"book"}});
  EXPECT_EQ(d.draft.columns.size(), 3u);
  d.apply_picker_edit({dataview_config::PickerAction::AddToColumns{"book"}});  // already there
  EXPECT_EQ(d.draft.columns.size(), 3u);
  d.edit_field({dataview_config::InspectorEdit::MoveField{"region", 2}});  // to the end of columns
  EXPECT_EQ(d.draft.columns.back().id, "region");
  d.edit_field({dataview_config::InspectorEdit::MoveField{"region", 2}});  // same placement: end again
  EXPECT_EQ(d.draft.columns.back().id, "region");
  auto hidden = d.draft.columns[0];
  hidden.hidden = true;
  hidden.filter_spec = dataview::WireFilter{};
  hidden.filter_spec->values = {"x"};
  d.edit_field({dataview_config::InspectorEdit::ReplaceField{hidden}});
  d.apply_strip_action({dataview_config::StripOutcome::Clear{hidden.id, 3}});
  EXPECT_FALSE(d.draft.columns[0].hidden);
  ASSERT_TRUE(d.draft.columns[0].filter_spec);
  EXPECT_EQ(d.draft.columns[0].filter_spec->values, std::vector<std::string>{"x"});
  const auto before = d.draft;
  d.edit_field({dataview_config::InspectorEdit::ReplaceField{field("nope")}});
  EXPECT_EQ(d.draft, before);
}

TEST(ConfigDialog, PivotSwitchKeepsColumnGroupingsInTheDraft) {
  ConfigDialog d = opened([] {
    DataViewSpec s = pivot_spec();
    s.data_spec.type = "Trades";
    return s;
  }());
  d.apply_picker_edit({dataview_config::PickerAction::SetPivot{false}});
  EXPECT_EQ(d.draft.column_groupings.size(), 1u);
  EXPECT_TRUE(d.draft.to_spec().column_groupings.empty());
  d.apply_picker_edit({dataview_config::PickerAction::SetPivot{true}});
  EXPECT_EQ(d.draft.to_spec().column_groupings.size(), 1u);
}

TEST(ConfigDialog, DefaultsAndFieldsAnswers) {
  ConfigDialog d = opened();
  d.take_outbox();
  d.adopt_input({DialogInput::Fields{"Other", {field("z")}}});
  EXPECT_FALSE(d.picker.available_field("z"));
  d.adopt_input({DialogInput::Fields{"Trades", {field("z")}}});
  EXPECT_TRUE(d.picker.available_field("z"));
  d.adopt_input({DialogInput::DefaultNames{{"One"}}});
  auto out = d.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<DialogEvent::LoadDefault>(out[0].v).name, "One");
  d.adopt_input({DialogInput::DefaultNames{{"A", "B"}}});
  ASSERT_TRUE(d.defaults_menu.open);
  ASSERT_EQ(d.defaults_menu.items.size(), 2u);
  EXPECT_EQ(d.defaults_menu.items[1].label, "B");
  EXPECT_EQ(d.menu_metrics.row_height, 26);
  EXPECT_GE(d.menu_metrics.content_width, 120);
  EXPECT_TRUE(d.dismiss_popups());
  EXPECT_FALSE(d.defaults_menu.open);
  EXPECT_TRUE(d.open);
  DataViewSpec def = typed();
  def.name = "Default view";
  d.adopt_input({DialogInput::DefaultSpec{"Default", {def}, false}});
  EXPECT_EQ(d.draft.name, "Default view");
}

// On the Fields tab a wheel turn over AVAILABLE FIELDS scrolls the list
// down; the same turn with Shift held goes sideways, which the list (its
// columns fitted to its width) does not do, so nothing moves.
TEST(ConfigDialog, TheWheelScrollsTheFieldListsAndShiftTurnsItSideways) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  ConfigDialog d = opened();
  std::vector<dataview::FieldSpec> many;
  for (int i = 0; i < 60; ++i) many.push_back(field("f" + std::to_string(i)));
  d.adopt_input({DialogInput::Fields{"Trades", std::move(many)}});
  d.select_tab(ConfigDialog::kFields);
  d.prepare(window, palette);
  d.prepare(window, palette);
  const ui_core::Rect list = d.picker.available_rect();
  ASSERT_TRUE(d.picker.available_ready);
  const float x = list.x + list.width / 2, y = list.y + list.height / 2;
  table::Table& grid = d.picker.available_grid;
  ASSERT_GT(grid.scroll_y.content, grid.scroll_y.viewport) << "the list fits: nothing to scroll";
  d.wheel(x, y, 120, true);
  EXPECT_EQ(grid.scroll_y.offset, 0.f);
  EXPECT_EQ(grid.scroll_x.offset, 0.f);
  d.wheel(x, y, 120);
  EXPECT_GT(grid.scroll_y.offset, 0.f);
}

TEST(ConfigDialog, PreviewSerialsDropStaleBuilds) {
  ConfigDialog d = opened();
  d.take_outbox();
  d.select_tab(ConfigDialog::kCharts);
  auto out = d.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<DialogEvent::FetchPreview>(out[0].v));
  d.adopt_input({DialogInput::PreviewData{typed(), dataview_pane::BuildKind::Tree, shared(tree_rows())}});
  auto req = d.take_pending_preview();
  ASSERT_TRUE(req);
  EXPECT_EQ(req->serial, d.preview_serial);

  // A name change rebuilds from the rows held: no fetch.
  d.apply_data_edit({DataEdit::SetName{"Renamed"}});
  EXPECT_TRUE(d.take_outbox().empty());
  auto newer = d.take_pending_preview();
  ASSERT_TRUE(newer);
  EXPECT_GT(newer->serial, req->serial);
  // A filter change needs the service again.
  auto f = d.draft.columns[0];
  f.filter_spec = dataview::WireFilter{};
  f.filter_spec->values = {"1"};
  d.edit_field({dataview_config::InspectorEdit::ReplaceField{f}});
  EXPECT_EQ(tags(d.take_outbox()), std::vector<std::size_t>{6});

  // The older build is stale; the current one reaches the chart.
  d.adopt_input({DialogInput::PreviewBuilt{build::run_from_job(*req)}});
  EXPECT_EQ(d.retired.stale.size(), 1u);
  EXPECT_FALSE(d.charts.mapping);
  d.adopt_input({DialogInput::PreviewData{typed(), dataview_pane::BuildKind::Tree, shared(tree_rows())}});
  auto current = d.take_pending_preview();
  d.adopt_input({DialogInput::PreviewBuilt{build::run_from_job(*current)}});
  EXPECT_EQ(d.retired.stale.size(), 1u);

  // Closing makes the running job's answer stale and later inputs no-ops.
  d.adopt_input({DialogInput::PreviewData{typed(), dataview_pane::BuildKind::Tree, shared(tree_rows())}});
  auto running = d.take_pending_preview();
  d.close();
  d.adopt_input({DialogInput::PreviewBuilt{build::run_from_job(*running)}});
  EXPECT_EQ(d.retired.stale.size(), 2u);
  d.adopt_input({DialogInput::Notice{"late"}});
  EXPECT_FALSE(d.take_pending_preview());
}

// The chart preview paints at full strength, so it shows only once the
// dialog has faded in completely and goes as soon as the dialog closes.
TEST(ConfigDialog, TheChartPreviewShowsOnlyWhileTheDialogIsFullyShown) {
  struct Counting : ui_paint_testing::NullPaint {
    int calls = 0;
    void fill_rect(Rect, Rgba) override { ++calls; }
    void fill_rounded_rect(Rect, Radii, Rgba) override { ++calls; }
    void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, Rgba) override { ++calls; }
    void text(const text_engine::Buffer&, float, float, Rect, Rgba) override { ++calls; }
    void hairline(Rect, Rgba) override { ++calls; }
  };
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  ConfigDialog d = opened();
  d.select_tab(ConfigDialog::kCharts);
  d.adopt_input({DialogInput::PreviewData{typed(), dataview_pane::BuildKind::Tree, shared(tree_rows())}});
  auto job = d.take_pending_preview();
  ASSERT_TRUE(job);
  d.adopt_input({DialogInput::PreviewBuilt{build::run_from_job(*job)}});
  auto preview_calls = [&] {
    d.prepare(window, palette);
    Counting painter;
    d.paint_chart_preview(painter, palette);
    return painter.calls;
  };
  d.animate(0.05f);  // part of the way in
  ASSERT_GT(d.frame.fade, 0.f);
  ASSERT_LT(d.frame.fade, 1.f);
  EXPECT_EQ(preview_calls(), 0);
  while (d.animate(0.05f)) {
  }
  EXPECT_GT(preview_calls(), 0);
  d.select_tab(ConfigDialog::kTable);
  EXPECT_EQ(preview_calls(), 0);
  d.select_tab(ConfigDialog::kCharts);
  d.close();
  ASSERT_GT(d.frame.fade, 0.f);  // still fading out
  EXPECT_EQ(preview_calls(), 0);
}

TEST(ConfigDialog, PointerRoutingOnButtonsAndFrame) {
  ConfigDialog d = opened();
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  while (d.animate(0.05f)) {
  }
  d.prepare(window, palette);
  d.take_outbox();
  auto centre = [](ui_core::Rect r) { return std::pair{r.x + r.width / 2, r.y + r.height / 2}; };
  // A tab button selects on release inside it; Charts asks for a preview.
  auto [cx, cy] = centre(d.buttons[ConfigDialog::kCharts].rect);
  EXPECT_TRUE(d.pointer_down(cx, cy));
  EXPECT_TRUE(d.pointer_up(cx, cy).none());
  EXPECT_EQ(d.tab, ConfigDialog::kCharts);
  EXPECT_EQ(tags(d.take_outbox()), std::vector<std::size_t>{6});
  // A press on the close button released outside it does not close.
  const auto close = d.frame.rect(window).close;
  auto [kx, ky] = centre(close);
  d.pointer_down(kx, ky);
  d.pointer_move(kx - 300, ky + 300);
  EXPECT_TRUE(d.pointer_up(kx - 300, ky + 300).none());
  EXPECT_TRUE(d.open);
  // Submit on release over it.
  d.prepare(window, palette);
  auto [sx, sy] = centre(d.buttons[4].rect);
  d.pointer_down(sx, sy);
  auto out = d.pointer_up(sx, sy);
  EXPECT_TRUE(std::holds_alternative<DialogOutcome::Submitted>(out.v));
  EXPECT_FALSE(d.open);
  EXPECT_EQ(d.cursor_at(sx, sy), ui_core::kCursorNone);
}

// An open popup takes the pointer alone: with a chart combo open, a press on
// the frame's close button or on a tab button reaches only the combo, and
// the defaults menu comes before any panel's popup.
TEST(ConfigDialogPopups, AnOpenPopupTakesThePointerAloneInPrecedenceOrder) {
  using Owner = ConfigDialog::PopupOwner;
  ConfigDialog d = opened();
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  while (d.animate(0.05f)) {
  }
  d.select_tab(ConfigDialog::kCharts);
  d.prepare(window, palette);
  d.take_outbox();
  auto centre = [](ui_core::Rect r) { return std::pair{r.x + r.width / 2, r.y + r.height / 2}; };
  EXPECT_EQ(d.popup_owner(), Owner::None);
  auto [ox, oy] = centre(d.charts.combos[0].field);
  d.pointer_down(ox, oy);
  d.pointer_up(ox, oy);
  ASSERT_TRUE(d.charts.has_open_combo());
  EXPECT_EQ(d.popup_owner(), Owner::Charts);

  const auto close = d.frame.rect(window).close;
  for (auto [x, y] : {centre(close), centre(d.buttons[ConfigDialog::kData].rect)}) {
    d.charts.combos[0].open(test_fonts(), window);
    EXPECT_TRUE(d.pointer_down(x, y));
    EXPECT_TRUE(d.pointer_up(x, y).none());
    EXPECT_TRUE(d.open);  // the close button never saw the press
    EXPECT_EQ(d.tab, ConfigDialog::kCharts);
    EXPECT_FALSE(d.buttons[ConfigDialog::kData].pressed);
    EXPECT_FALSE(d.charts.has_open_combo());  // a press outside the list closed it
  }

  // The defaults menu comes first; its release picks an item.
  d.charts.combos[0].open(test_fonts(), window);
  d.open_defaults_menu({"Default", "Wide"});
  EXPECT_EQ(d.popup_owner(), Owner::DefaultsMenu);
  const auto item = d.defaults_menu.item_rect(0, d.menu_metrics, d.window_rect);
  auto [ix, iy] = centre(item);
  d.pointer_down(ix, iy);
  d.pointer_up(ix, iy);
  EXPECT_FALSE(d.defaults_menu.open);
  EXPECT_TRUE(d.charts.has_open_combo());  // untouched while the menu had the pointer
  EXPECT_EQ(tags(d.take_outbox()), std::vector<std::size_t>{5});  // LoadDefault

  // Each tab's own popup, only on its tab.
  d.charts.close_popups();
  struct Case {
    ConfigDialog::Tab tab;
    Owner owner;
  };
  d.table.freeze_combo.open(test_fonts(), window);
  for (const Case& c : {Case{ConfigDialog::kTable, Owner::Table}, Case{ConfigDialog::kCharts, Owner::None},
                        Case{ConfigDialog::kFields, Owner::None}, Case{ConfigDialog::kData, Owner::None}}) {
    d.tab = c.tab;
    EXPECT_EQ(d.popup_owner(), c.owner) << int(c.tab);
  }
}

// Pressing a tab button, or the Charts tab outside its panel, takes the focus
// from the chart title; a disabled tab button takes no press.
TEST(ConfigDialogPopups, TabPressesBlurTheChartTitle) {
  ConfigDialog d = opened();
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const ui_core::Rect window{0, 0, 1600, 900};
  while (d.animate(0.05f)) {
  }
  d.select_tab(ConfigDialog::kCharts);
  d.prepare(window, palette);
  auto centre = [](ui_core::Rect r) { return std::pair{r.x + r.width / 2, r.y + r.height / 2}; };
  ASSERT_TRUE(d.charts.title_input);
  auto [tx, ty] = centre(d.charts.title_input->rect);
  auto focus_title = [&] {
    d.pointer_down(tx, ty);
    d.pointer_up(tx, ty);
    ASSERT_TRUE(d.charts.title_focused);
    ASSERT_TRUE(d.captures_keys());
  };

  focus_title();
  const auto tables = d.buttons[ConfigDialog::kTable].rect;
  auto [bx, by] = centre(tables);
  d.pointer_down(bx, by);
  EXPECT_FALSE(d.charts.title_focused);
  EXPECT_TRUE(d.buttons[ConfigDialog::kTable].pressed);
  d.pointer_up(bx, by);
  EXPECT_EQ(d.tab, ConfigDialog::kTable);

  d.select_tab(ConfigDialog::kCharts);
  d.prepare(window, palette);
  focus_title();
  // Below the tab buttons, outside the chart panel.
  const float below = tables.y + tables.height + 120;
  ASSERT_FALSE(dataview_config::contains_point(d.charts.bounds, tables.x + 4, below));
  d.pointer_down(tables.x + 4, below);
  d.pointer_up(tables.x + 4, below);
  EXPECT_FALSE(d.charts.title_focused);

  focus_title();
  d.buttons[ConfigDialog::kData].enabled = false;
  auto [dx, dy] = centre(d.buttons[ConfigDialog::kData].rect);
  d.pointer_down(dx, dy);
  EXPECT_FALSE(d.buttons[ConfigDialog::kData].pressed);
  d.pointer_up(dx, dy);
  EXPECT_EQ(d.tab, ConfigDialog::kCharts);
}

// The Fields tab with the field at `placement`, `index` selected and the
// dialog laid out in a 1600 x 900 window.
struct FieldsTab {
  ConfigDialog d = opened();
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::Rect window{0, 0, 1600, 900};

  explicit FieldsTab(DataViewSpec spec = typed(), std::uint8_t placement = 2, std::size_t index = 0)
      : d(opened(std::move(spec))) {
    while (d.animate(0.05f)) {
    }
    d.select_tab(ConfigDialog::kFields);
    d.prepare(window, palette);
    d.apply_strip_action({dataview_config::StripOutcome::Select{placement, index}});
    d.prepare(window, palette);
    d.take_outbox();
  }
  void click(ui_core::Rect r) {
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    d.pointer_down(x, y);
    d.pointer_up(x, y);
    d.prepare(window, palette);
  }
  void settle() {
    while (d.animate(0.05f)) d.prepare(window, palette);
    d.prepare(window, palette);
  }
};

// The filter popup opened from the inspector's Filter row takes the keys the
// window hands the dialog: typed text and Backspace reach the term being
// typed into, Escape ends the typing and then closes, and Delete never
// takes the filtered field out of the draft.
TEST(ConfigDialogFilterPopup, TypingReachesTheEditedTermAndDeleteKeepsTheField) {
  FieldsTab t;
  auto& popup = t.d.inspector.popup;
  ASSERT_TRUE(t.d.inspector.field);
  EXPECT_EQ(t.d.inspector.field->id, "qty");
  t.click(t.d.inspector.control_rect(6));
  ASSERT_TRUE(popup.is_open());
  EXPECT_EQ(tags(t.d.take_outbox()), std::vector<std::size_t>{7});  // ScopeValues for the field
  EXPECT_FALSE(t.d.captures_keys());  // nothing typed into yet
  t.click(popup.add_term.rect);
  ASSERT_EQ(popup.term_rows.size(), 1u);
  t.click(popup.term_rows[0].input.rect);
  ASSERT_EQ(popup.editing, std::optional<std::size_t>(0));
  EXPECT_TRUE(t.d.captures_keys());
  t.d.insert_text("a|b");
  t.d.insert_text("c");
  t.d.backspace();
  EXPECT_EQ(popup.term_rows[0].input.input.text(), "ab");
  // Delete while typing, and while the popup is open without typing.
  t.d.delete_selected();
  EXPECT_TRUE(popup.is_open());
  t.d.dismiss_popups();  // ends the typing only
  EXPECT_TRUE(popup.is_open());
  EXPECT_FALSE(t.d.captures_keys());
  t.d.delete_selected();
  ASSERT_EQ(t.d.draft.columns.size(), 2u);
  EXPECT_EQ(t.d.draft.columns[0].id, "qty");
  t.d.prepare(t.window, t.palette);
  t.click(popup.apply.rect);
  EXPECT_FALSE(popup.is_open());
  ASSERT_TRUE(t.d.draft.columns[0].filter_spec);
  const auto& w = t.d.draft.columns[0].filter_spec->wildcards;
  ASSERT_TRUE(w && w->terms());
  EXPECT_EQ(w->terms()->terms, (std::vector<dataview::WildcardTerm>{{dataview::MatchMode::Contains, "ab", false}}));
  // With the popup closed again, Delete takes the selected field out.
  t.d.delete_selected();
  EXPECT_EQ(t.d.draft.columns.size(), 1u);
}

// The filter popup opens inside the dialog's window, whatever its size:
// hanging from the inspector's Filter row where it fits, kept 16 px inside
// the window's edges where it does not.
TEST(ConfigDialogFilterPopup, OpensWithinTheWindow) {
  struct Case {
    float width, height;
    bool at_anchor;  // the popup starts at the Filter row's left edge
  };
  for (const Case c : {Case{1600, 900, true}, Case{1000, 900, false}, Case{2400, 1300, true}}) {
    FieldsTab t;
    t.window = {0, 0, c.width, c.height};
    t.d.prepare(t.window, t.palette);
    const ui_core::Rect anchor = t.d.inspector.control_rect(6);
    t.click(anchor);
    const auto& popup = t.d.inspector.popup;
    ASSERT_TRUE(popup.is_open()) << c.width;
    EXPECT_EQ(popup.bounds, t.window) << c.width;
    const ui_core::Rect r = popup.rect;
    EXPECT_GE(r.x, 16) << c.width;
    EXPECT_LE(r.x + r.width, c.width - 16) << c.width;
    EXPECT_GE(r.y, 16) << c.width;
    if (c.at_anchor) {
      EXPECT_EQ(r.x, anchor.x) << c.width;
    }
  }
}

// A press on the Fields tab outside the shaping strip folds its audit list;
// a press inside the strip leaves it open.
TEST(ConfigDialogStrip, APressOutsideTheStripFoldsTheAuditList) {
  DataViewSpec spec = typed();
  spec.columns[1].hidden = true;
  FieldsTab t(spec);
  auto& strip = t.d.strip;
  ASSERT_EQ(strip.entries.size(), 1u);
  t.click(strip.toggle_rect);
  EXPECT_TRUE(strip.expanded);
  t.settle();
  ASSERT_GT(strip.height(), dataview_config::ShapingStrip::kHeader);
  // On the strip's title: still open.
  const float inside_y = strip.y + 10;
  ASSERT_TRUE(strip.contains(strip.x + 10, inside_y));
  t.d.pointer_down(strip.x + 10, inside_y);
  t.d.pointer_up(strip.x + 10, inside_y);
  EXPECT_TRUE(strip.expanded);
  // On the picker below it: folded.
  const ui_core::Rect picker = t.d.picker.bounds;
  const float below = picker.y + picker.height - 4;
  ASSERT_FALSE(strip.contains(picker.x + 20, below));
  t.d.pointer_down(picker.x + 20, below);
  t.d.pointer_up(picker.x + 20, below);
  EXPECT_FALSE(strip.expanded);
  t.settle();
  EXPECT_EQ(strip.height(), dataview_config::ShapingStrip::kHeader);
}

TEST(ConfigDialog, EventsBecomeAdapterRequestsAndAnswersComeBack) {
  dataview_pane::DataViewAdapter a("k");
  a.dialog_request(to_request({DialogEvent::LoadDefault{"Trades", "Default", true}}));
  ASSERT_TRUE(a.defaults_pending);
  EXPECT_EQ(a.defaults_pending->role, "Default");
  EXPECT_TRUE(a.defaults_pending->flag);
  a.dialog_request(to_request({DialogEvent::FetchPreview{typed()}}));
  EXPECT_TRUE(a.preview_busy);
  a.dialog_request(to_request({DialogEvent::Reset{}}));
  EXPECT_FALSE(a.preview_busy);
  auto in = from_adapter({dataview_pane::AdapterEvent::PreviewFailed{"a; b", typed()}});
  ASSERT_TRUE(in);
  EXPECT_EQ(std::get<DialogInput::PreviewFailed>(in->v).text, "a; b");
}

}  // namespace
}  // namespace dataview_tab::dialog_tests
