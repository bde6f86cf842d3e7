// The Data tab: rows per property kind and their columns, geometry, edits,
// sync keeping typed text, check lists, date commits (a refused typed date
// is shown again as the editor's text) and the date picker.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "dataview-config/data_tab.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/label.hpp"
#include "ui-core/tests/recorder.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

using dataview::PropertySpecDto;
using dataview::PropertyValue;

const Date kDataToday{2026, 3, 1};

dataview::DataViewSpec spec() {
  dataview::DataViewSpec s;
  s.name = "Risk by desk";
  s.data_spec.type = "risk";
  s.data_spec.properties["live"] = PropertyValue{PropertyValue::Vanilla{"TRUE"}};
  s.data_spec.properties["desks"] = PropertyValue{PropertyValue::List{{"Rates", "Gone"}}};
  s.data_spec.properties["asof"] = PropertyValue{PropertyValue::Date{"20260215"}};
  return s;
}

std::vector<PropertySpecDto> listing() {
  return {
      {"fund", "Fund", std::nullopt, "list/fund_id", {"F1", "F2"}},
      {"range", "Period", std::nullopt, "date_range", {}},
      {"asof", "As of", std::nullopt, "date", {}},
      {"live", "Live", std::string("Use live prices"), "boolean", {}},
      {"ccy", "Currency", std::nullopt, "enum", {"EUR", "USD"}},
      {"depth", "Depth", std::nullopt, "int", {}},
      {"desks", "Desks", std::nullopt, "list/desk", {"Credit", "Rates", "FX"}},
      {"geo", "Geo", std::nullopt, "polygon", {}},
  };
}

DataPanel panel(const dataview::DataViewSpec& s = spec()) {
  auto& fonts = test_fonts();
  DataPanel d = DataPanel::make(kDataToday, fonts);
  d.adopt_types(std::vector<dataview::DataTypeDto>{{"pnl", "P&L", ""}, {"risk", "Risk", ""}});
  d.adopt_properties({PropertyListing::State::Listed, "", listing()});
  d.sync(s, fonts);
  d.prepare(fonts);
  return d;
}

std::size_t row_of(const DataPanel& d, std::string_view id) {
  for (std::size_t i = 0; i < d.rows.size(); ++i)
    if (d.rows[i].id == id) return i;
  ADD_FAILURE() << id;
  return 0;
}

TEST(DataTabRows, KindsColumnsAndGeometry) {
  DataPanel d = panel();
  std::vector<std::string> ids;
  for (const auto& r : d.rows) ids.push_back(r.id);
  // Pinned fund; dates, then the rest by name; unknown last; lists.
  EXPECT_EQ(ids, (std::vector<std::string>{"fund", "range", "asof", "ccy", "depth", "live", "geo", "desks"}));
  EXPECT_EQ(d.pinned_count, 1u);
  EXPECT_TRUE(d.column_shown(0) && d.column_shown(2));
  EXPECT_EQ(d.name_rect().y, 72);
  EXPECT_EQ(d.type_row_top(), 130);
  EXPECT_EQ(d.heading_line(), 176);
  EXPECT_EQ(d.content_top(), 196);
  EXPECT_EQ(d.content_bottom(), 588);
  EXPECT_EQ(d.column_x(1), 276);
  EXPECT_EQ(d.total_height(row_of(d, "live")), 44);  // a toggle with a hint
  EXPECT_EQ(d.total_height(row_of(d, "ccy")), 58);
  EXPECT_EQ(d.total_height(row_of(d, "asof")), 74);
  EXPECT_EQ(d.editor_height(row_of(d, "desks")), 200);
  // The single pinned list fills its column.
  auto slots = d.column_rows(0);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].editor_height, d.viewport_height() - 18);
  // Values: TRUE checks the toggle; the chosen list value absent from the
  // listing is kept after the listed ones, checked.
  EXPECT_TRUE(d.editors[row_of(d, "live")].toggle.toggled);
  const CheckList& desks = *d.editors[row_of(d, "desks")].checklist;
  EXPECT_EQ(desks.options, (std::vector<std::string>{"Credit", "Rates", "FX", "Gone"}));
  EXPECT_EQ(desks.chosen(), (std::vector<std::string>{"Rates", "Gone"}));
}

TEST(DataTabEdits, ToggleTextNameAndType) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  const ui_core::ToggleButton& live = d.editors[row_of(d, "live")].toggle;
  const float lx = live.rect.x + 3, ly = live.rect.y + 3;
  d.pointer_down(lx, ly, fonts);
  auto edit = d.pointer_up(lx, ly, fonts);
  EXPECT_EQ(edit, (DataEdit{DataEdit::SetProperty{"live", PropertyValue{PropertyValue::Vanilla{"false"}}}}));
  // Text: every keystroke writes; an empty text removes the property.
  const Rect depth = d.editors[row_of(d, "depth")].input.rect;
  d.pointer_down(depth.x + 10, depth.y + 10, fonts);
  d.pointer_up(depth.x + 10, depth.y + 10, fonts);
  EXPECT_EQ(d.insert_text("7", fonts), (DataEdit{DataEdit::SetProperty{"depth", PropertyValue{PropertyValue::Vanilla{"7"}}}}));
  EXPECT_EQ(d.backspace(fonts), (DataEdit{DataEdit::SetProperty{"depth", std::nullopt}}));
  // The name: typed text survives a sync.
  const Rect name = d.name_input.rect;
  d.pointer_down(name.x + 500, name.y + 10, fonts);
  EXPECT_EQ(d.insert_text("!", fonts), (DataEdit{DataEdit::SetName{"Risk by desk!"}}));
  d.sync(spec(), fonts);
  EXPECT_EQ(d.name_input.input.text(), "Risk by desk!");
  // Type: the same type gives nothing; another gives SetType.
  const Rect type = d.type_rect();
  d.pointer_down(type.x + 5, type.y + 5, fonts);
  ASSERT_TRUE(d.type_combo.is_open());
  const Rect list = d.type_combo.popup->list_rect();
  const float rh = d.type_combo.popup->row_height();
  EXPECT_FALSE(d.pointer_down(list.x + 10, list.y + rh * 1.5f, fonts).has_value());
  d.pointer_down(type.x + 5, type.y + 5, fonts);
  EXPECT_EQ(d.pointer_down(list.x + 10, list.y + rh * 0.5f, fonts), (DataEdit{DataEdit::SetType{"pnl"}}));
  // Leaf rows by its label.
  d.prepare(fonts);
  const ui_core::ToggleButton& leaf = d.leaf_check;
  const float tx = leaf.rect.x + leaf.rect.width + 20, ty = leaf.rect.y + leaf.rect.height / 2;
  d.pointer_down(tx, ty, fonts);
  EXPECT_EQ(d.pointer_up(tx, ty, fonts), (DataEdit{DataEdit::SetIncludeLeaves{true}}));
}

TEST(DataTabEdits, ChecksHoverAlongTheirLineAndShowTheDraftUntilItChanges) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  d.prepare(fonts);
  struct Case {
    const char* what;
    ui_core::ToggleButton* box;
    float dx;  // from the box's right edge: on the label
  };
  ui_core::ToggleButton& live = d.editors[row_of(d, "live")].toggle;
  for (const Case& c : {Case{"leaf rows", &d.leaf_check, 20}, Case{"totals", &d.total_check, 20},
                        Case{"a check property", &live, 60}}) {
    SCOPED_TRACE(c.what);
    ui_core::ToggleButton& b = *c.box;
    const bool shown = b.toggled;
    const float x = b.rect.x + b.rect.width + c.dx, y = b.rect.y + b.rect.height / 2;
    EXPECT_TRUE(d.pointer_move(x, y, fonts));
    EXPECT_TRUE(b.hover);
    EXPECT_FALSE(d.pointer_move(x + 1, y, fonts));
    // 10 px above the line's middle is off the check.
    EXPECT_TRUE(d.pointer_move(x, y - 10, fonts));
    EXPECT_FALSE(b.hover);
    // A click asks for the other value; the box keeps the draft's.
    d.pointer_down(x, y, fonts);
    EXPECT_TRUE(b.pressed);
    EXPECT_TRUE(d.pointer_up(x, y, fonts).has_value());
    EXPECT_FALSE(b.pressed);
    EXPECT_EQ(b.toggled, shown);
    // Dragged off before the release: nothing.
    d.pointer_down(x, y, fonts);
    EXPECT_FALSE(d.pointer_up(x, y - 10, fonts).has_value());
    EXPECT_FALSE(b.pressed);
    d.pointer_move(x, y, fonts);
    EXPECT_TRUE(d.pointer_leave());
    EXPECT_FALSE(b.hover);
  }
}

TEST(DataTabEdits, ChecklistSelectMatchesAndLastUncheck) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  const std::size_t r = row_of(d, "desks");
  CheckList& c = *d.editors[r].checklist;
  d.pointer_down(c.field_rect.x + 20, c.field_rect.y + 5, fonts);
  EXPECT_EQ(d.focus.kind, DataFocus::Kind::Row);
  EXPECT_FALSE(d.insert_text("r", fonts).has_value());  // Credit, Rates
  EXPECT_EQ(c.filter.shown(), (std::vector<std::size_t>{0, 1}));
  auto edit = d.pointer_down(c.header.x + 5, c.header.y + 5, fonts);
  EXPECT_EQ(edit, (DataEdit{DataEdit::SetProperty{"desks", PropertyValue{PropertyValue::List{{"Credit", "Rates", "Gone"}}}}}));
  // Unchecking everything removes the property.
  DataPanel e = panel();
  CheckList& c2 = *e.editors[r].checklist;
  e.pointer_down(c2.header.x + 5, c2.header.y + 5, fonts);  // check all 4
  auto none = e.pointer_down(c2.header.x + 5, c2.header.y + 5, fonts);
  EXPECT_EQ(none, (DataEdit{DataEdit::SetProperty{"desks", std::nullopt}}));
}

TEST(DataTabDates, RefusedTypedDateIsShownAgainOnEveryCommit) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  const std::size_t r = row_of(d, "asof");
  const std::string shown = d.editors[r].input.input.text();
  auto type_garbage = [&] {
    const Rect in = d.editors[r].input.rect;
    d.pointer_down(in.x + 10, in.y + 10, fonts);
    d.pointer_up(in.x + 10, in.y + 10, fonts);
    EXPECT_EQ(d.focus.kind, DataFocus::Kind::Row);
    EXPECT_FALSE(d.insert_text("zz", fonts).has_value());  // nothing written while typing
  };
  type_garbage();
  EXPECT_FALSE(d.enter(fonts).has_value());
  EXPECT_EQ(d.editors[r].input.input.text(), shown);
  type_garbage();
  d.pointer_down(5, 5, fonts);  // commit by press
  EXPECT_TRUE(d.take_edits().empty());
  EXPECT_EQ(d.editors[r].input.input.text(), shown);
  type_garbage();
  EXPECT_TRUE(d.commit_focus());  // the dialog's commit: re-shown too
  EXPECT_EQ(d.editors[r].input.input.text(), shown);
  // An accepted typed date is written on commit.
  const Rect in = d.editors[r].input.rect;
  d.pointer_down(in.x + 10, in.y + 10, fonts);
  d.editors[r].input.input.select_all();
  d.editors[r].input.input.delete_forward();
  d.insert_text("05/01/2026", fonts);
  EXPECT_EQ(d.enter(fonts), (DataEdit{DataEdit::SetProperty{"asof", PropertyValue{PropertyValue::Date{"20260105"}}}}));
}

TEST(DataTabDates, PickerOpensFromTheSquareResetApplyAndEscape) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  const std::size_t r = row_of(d, "range");
  const Rect in = d.editors[r].input.rect;
  d.pointer_down(in.x + in.width - 5, in.y + 5, fonts);
  d.pointer_up(in.x + in.width - 5, in.y + 5, fonts);
  ASSERT_TRUE(d.picker.has_value());
  EXPECT_EQ(d.focus.kind, DataFocus::Kind::None);
  EXPECT_TRUE(d.has_popup());
  // Reset then Apply: no edit, closed.
  auto click = [&](Rect b) {
    d.pointer_down(b.x + 3, b.y + 3, fonts);
    return d.pointer_up(b.x + 3, b.y + 3, fonts);
  };
  click(d.picker->calendar.reset_button.rect);
  EXPECT_FALSE(click(d.picker->calendar.apply_button.rect).has_value());
  EXPECT_FALSE(d.picker.has_value());
  // A choice then Apply writes both ends.
  d.pointer_down(in.x + in.width - 5, in.y + 5, fonts);
  d.pointer_up(in.x + in.width - 5, in.y + 5, fonts);
  click(d.picker->calendar.preset_rows[0]);
  auto edit = click(d.picker->calendar.apply_button.rect);
  EXPECT_EQ(edit, (DataEdit{DataEdit::SetProperty{"range", PropertyValue{PropertyValue::DateRange{"20260301", "20260301"}}}}));
  // A press outside closes and swallows its release; Escape closes.
  d.pointer_down(in.x + in.width - 5, in.y + 5, fonts);
  d.pointer_up(in.x + in.width - 5, in.y + 5, fonts);
  d.pointer_down(1, 599, fonts);
  EXPECT_FALSE(d.picker.has_value());
  EXPECT_TRUE(d.swallow_release);
  d.pointer_up(1, 599, fonts);
  EXPECT_FALSE(d.swallow_release);
}

TEST(DataTabEdits, ChoiceListShowsItsValuesAndPicks) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  const std::size_t r = row_of(d, "ccy");
  const Rect face = d.editors[r].combo.field;
  d.pointer_down(face.x + 5, face.y + 5, fonts);
  ASSERT_TRUE(d.has_popup());
  d.prepare(fonts);
  ui_core_test::Recorder rec;
  d.paint_overlay(rec, ui_paint::Palette::from_theme(ui_paint::Theme::light()), 1);
  const auto texts = rec.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "USD"), texts.end());
  const Rect list = d.editors[r].combo.popup->list_rect();
  const float rh = d.editors[r].combo.popup->row_height();
  EXPECT_EQ(d.pointer_down(list.x + 5, list.y + rh * 1.5f, fonts),
            (DataEdit{DataEdit::SetProperty{"ccy", PropertyValue{PropertyValue::Vanilla{"USD"}}}}));
}

TEST(DataTabScroll, WheelAndScrollbarDragMoveAColumn) {
  auto& fonts = test_fonts();
  std::vector<PropertySpecDto> many;
  for (int i = 0; i < 20; ++i) many.push_back({"b" + std::to_string(i), "Flag " + std::to_string(i), std::nullopt, "boolean", {}});
  DataPanel d = DataPanel::make(kDataToday, fonts);
  d.bounds = {0, 0, 900, 400};
  d.adopt_properties({PropertyListing::State::Listed, "", many});
  d.sync(spec(), fonts);
  d.prepare(fonts);
  const float range = d.column_content_height(1) - d.viewport_height();
  ASSERT_GT(range, 0);
  EXPECT_TRUE(d.wheel(d.column_x(1) + 10, d.content_top() + 10, 40));
  EXPECT_EQ(d.clamped_scroll(1), 40);
  EXPECT_FALSE(d.wheel(d.column_x(1) + 10, d.content_top() - 20, 40));  // above the column body
  // Drag the thumb to the bottom of its gutter.
  const Rect track = *d.scroll_track(1);
  const auto [top, len] = d.thumb(1);
  d.pointer_down(track.x + 4, top + 2, fonts);
  EXPECT_TRUE(d.column_drag.has_value());
  d.pointer_move(track.x + 4, track.y + track.height + 50, fonts);
  EXPECT_FLOAT_EQ(d.clamped_scroll(1), range);
  d.pointer_up(track.x + 4, track.y + track.height + 50, fonts);
  EXPECT_FALSE(d.column_drag.has_value());
}

TEST(DataTabEdits, SelectionFollowsThePointerOnlyWhileThePressIsHeld) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  const Rect name = d.name_input.rect;
  const std::size_t depth = row_of(d, "depth");
  d.pointer_down(name.x + 8, name.y + 10, fonts);
  EXPECT_TRUE(d.pointer_move(name.x + 90, name.y + 10, fonts));
  d.prepare(fonts);
  EXPECT_TRUE(d.name_input.selection_span.has_value());  // dragged from the caret
  d.pointer_up(name.x + 90, name.y + 10, fonts);
  // A click, then a plain move: the caret stays where it was put, so the
  // next keystroke inserts instead of replacing a selection.
  d.pointer_down(name.x + 8, name.y + 10, fonts);
  d.pointer_up(name.x + 8, name.y + 10, fonts);
  d.pointer_move(name.x + 90, name.y + 10, fonts);
  d.prepare(fonts);
  EXPECT_FALSE(d.name_input.selection_span.has_value());
  EXPECT_EQ(d.insert_text("x", fonts), (DataEdit{DataEdit::SetName{"xRisk by desk"}}));
  // The same for a row's input.
  const Rect in = d.editors[depth].input.rect;
  d.pointer_down(in.x + 8, in.y + 10, fonts);
  d.insert_text("12345", fonts);
  d.pointer_up(in.x + 8, in.y + 10, fonts);
  d.pointer_down(in.x + 8, in.y + 10, fonts);
  d.pointer_move(in.x + 60, in.y + 10, fonts);
  d.prepare(fonts);
  EXPECT_TRUE(d.editors[depth].input.selection_span.has_value());
}

// A listing whose one list property overflows its check list.
DataPanel long_list_panel() {
  auto& fonts = test_fonts();
  std::vector<std::string> values;
  for (int i = 0; i < 20; ++i) values.push_back("Desk " + std::to_string(i));
  DataPanel d = DataPanel::make(kDataToday, fonts);
  d.adopt_properties({PropertyListing::State::Listed, "", {{"desks", "Desks", std::nullopt, "list/desk", values}}});
  d.sync(spec(), fonts);
  d.prepare(fonts);
  return d;
}

// The alpha of the check list's thumb as painted (0 when not painted).
float thumb_alpha(const DataPanel& d, const CheckList& c) {
  ui_core_test::Recorder rec;
  d.paint(rec, ui_paint::Palette::from_theme(ui_paint::Theme::light()), 1);
  const Rect g = c.track();
  for (const auto& op : rec.of("round")) {
    if (op.rect.width == 3 && op.rect.x == g.x + g.width - 5) return op.colour.a;
  }
  return 0;
}

// A check list first shows its first checked option: a chosen value the
// listing lacks comes after the twenty listed ones, below the list's fold,
// where the summary counted a check no visible box showed.
TEST(DataTabChecklist, StartsEmptyWithAFilterFieldOfTheStandardDensity) {
  // The list's rows scale with the panel's text; the filter field keeps the
  // standard density whatever the scale.
  struct Case {
    float font_scale, row_height;
  };
  for (const Case& c : {Case{1.0f, 28.0f}, Case{1.5f, 42.0f}}) {
    SCOPED_TRACE(c.font_scale);
    const CheckList list = CheckList::make(test_fonts(), c.font_scale);
    EXPECT_TRUE(list.options.empty());
    EXPECT_TRUE(list.checked.empty());
    EXPECT_TRUE(list.chosen().empty());
    EXPECT_EQ(list.field.input.text(), "");
    EXPECT_EQ(list.field.placeholder, "Filter");
    EXPECT_FLOAT_EQ(list.field.style.font_size, 14.0f);
    EXPECT_FLOAT_EQ(list.field.style.line_height, 20.0f);
    EXPECT_FLOAT_EQ(list.field.style.height, 30.0f);
    EXPECT_FLOAT_EQ(list.field.style.inset, 10.0f);
    EXPECT_FALSE(list.field_focused);
    EXPECT_EQ(list.scroll, 0.f);
    EXPECT_EQ(list.scale, c.font_scale);
    EXPECT_EQ(list.row_height, c.row_height);
  }
}

TEST(DataTabChecklist, FirstShowScrollsTheFirstCheckedOptionIntoView) {
  auto& fonts = test_fonts();
  std::vector<std::string> funds;
  for (int i = 1; i <= 20; ++i) funds.push_back(fmt::format("Fund {:02}", i));
  struct Case {
    std::vector<std::string> chosen;
    std::optional<std::size_t> first_checked;  // its option index
    bool scrolled;
  } cases[] = {
      {{"Global Macro"}, 20, true},         // not listed: appended, the 21st
      {{"Fund 02", "Fund 19"}, 1, false},   // already in view: the list stays at its top
      {{"Fund 18"}, 17, true},
      {{}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    dataview::DataViewSpec s = spec();
    s.data_spec.properties.clear();
    if (!c.chosen.empty()) s.data_spec.properties["funds"] = PropertyValue{PropertyValue::List{c.chosen}};
    DataPanel d = DataPanel::make(kDataToday, fonts);
    d.adopt_properties({PropertyListing::State::Listed, "", {{"funds", "Funds", std::nullopt, "list/fund_id", funds}}});
    d.sync(s, fonts);
    d.prepare(fonts);
    const CheckList& list = *d.editors[0].checklist;
    ASSERT_GT(list.max_scroll(), 0) << "the list overflows";
    EXPECT_EQ(list.scroll > 0, c.scrolled) << c.chosen.size();
    if (!c.first_checked) continue;
    ASSERT_TRUE(list.checked[*c.first_checked]);
    const float top = list.list_area.y + float(*c.first_checked) * list.row_height - list.scroll;
    EXPECT_GE(top, list.list_area.y - 0.5f) << *c.first_checked;
    EXPECT_LE(top + list.row_height, list.list_area.y + list.list_area.height + 0.5f) << *c.first_checked;
  }
}

// Only the first show moves the list: the user's scroll stays when the
// property's value changes under it.
TEST(DataTabChecklist, ALaterValueLeavesTheUsersScroll) {
  auto& fonts = test_fonts();
  DataPanel d = long_list_panel();
  CheckList& c = *d.editors[0].checklist;
  c.scroll = 0;
  dataview::DataViewSpec s = spec();
  s.data_spec.properties["desks"] = PropertyValue{PropertyValue::List{{"Desk 19"}}};
  d.sync(s, fonts);
  d.prepare(fonts);
  EXPECT_TRUE(d.editors[0].checklist->checked[19]);
  EXPECT_EQ(d.editors[0].checklist->scroll, 0);
}

TEST(DataTabMotion, ChecklistThumbFadesInOverTheListAndOut) {
  auto& fonts = test_fonts();
  DataPanel d = long_list_panel();
  const CheckList& c = *d.editors[0].checklist;
  ASSERT_GT(c.max_scroll(), 0);
  EXPECT_EQ(thumb_alpha(d, c), 0);  // not shown until the pointer comes
  EXPECT_TRUE(d.pointer_move(c.list_area.x + 20, c.list_area.y + 20, fonts));
  EXPECT_TRUE(d.animate(0.12f));  // halfway in 0.24 s
  const float half = thumb_alpha(d, c);
  EXPECT_GT(half, 0);
  EXPECT_FALSE(d.animate(0.2f));  // in, and still
  const float full = thumb_alpha(d, c);
  EXPECT_GT(full, half);
  d.pointer_move(c.frame.x + c.frame.width + 40, c.list_area.y + 20, fonts);
  EXPECT_TRUE(d.animate(0.3f));  // halfway out of 0.6 s
  EXPECT_NEAR(thumb_alpha(d, c), full * 0.5f, 1e-3);
  EXPECT_FALSE(d.animate(0.4f));
  EXPECT_EQ(thumb_alpha(d, c), 0);
}

TEST(DataTabMotion, ChecklistThumbDragsAlongItsGutterWithoutTogglingRows) {
  auto& fonts = test_fonts();
  DataPanel d = long_list_panel();
  CheckList& c = *d.editors[0].checklist;
  const std::vector<bool> before = c.checked;
  const Rect g = c.track();
  // A press low on the gutter centres the thumb there and starts a drag.
  EXPECT_FALSE(d.pointer_down(g.x + 6, g.y + g.height - 4, fonts).has_value());
  EXPECT_TRUE(c.dragging());
  EXPECT_GT(c.scroll, 0);
  EXPECT_EQ(c.checked, before);
  EXPECT_GT(thumb_alpha(d, c), 0);  // full while dragged, whatever the fade
  EXPECT_TRUE(d.pointer_move(g.x + 6, g.y + g.height + 300, fonts));
  EXPECT_FLOAT_EQ(c.scroll, c.max_scroll());
  d.pointer_move(g.x + 6, g.y - 300, fonts);
  EXPECT_EQ(c.scroll, 0);
  d.pointer_up(g.x + 6, g.y - 300, fonts);
  EXPECT_FALSE(c.dragging());
  d.pointer_move(g.x + 6, g.y + g.height, fonts);
  EXPECT_EQ(c.scroll, 0);
  EXPECT_TRUE(d.take_edits().empty());
}

TEST(DataTabMotion, OpenListsStepTheirOwnAnimation) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  EXPECT_FALSE(d.animate(0.016f));
  const std::size_t r = row_of(d, "ccy");
  const Rect face = d.editors[r].combo.field;
  d.pointer_down(face.x + 5, face.y + 5, fonts);
  const Rect list = d.editors[r].combo.popup->list_rect();
  d.pointer_move(list.x + 5, list.y + 5, fonts);  // over the open list
  EXPECT_TRUE(d.animate(0.1f));
  EXPECT_FALSE(d.animate(0.2f));
  d.pointer_move(list.x + list.width + 50, list.y + 5, fonts);  // off it
  EXPECT_TRUE(d.animate(0.1f));
}

TEST(DataTabDates, LeavingClearsThePickersHoverAndRangePreview) {
  auto& fonts = test_fonts();
  DataPanel d = panel();
  const std::size_t r = row_of(d, "range");
  const Rect in = d.editors[r].input.rect;
  d.pointer_down(in.x + in.width - 5, in.y + 5, fonts);
  d.pointer_up(in.x + in.width - 5, in.y + 5, fonts);
  ASSERT_TRUE(d.picker.has_value());
  const Rect apply = d.picker->calendar.apply_button.rect;
  d.pointer_move(apply.x + 3, apply.y + 3, fonts);
  EXPECT_TRUE(d.picker->calendar.apply_button.hovered);
  EXPECT_TRUE(d.pointer_leave());
  EXPECT_FALSE(d.picker->calendar.apply_button.hovered);
  // A held day press previews the range to the hovered day; leaving drops
  // the preview end.
  const auto& cal = d.picker->calendar;
  const float cell = cal.sizes.cell, step = cell + 2 * cal.sizes.gap;
  const float mx = cal.month_origins[1].first, y0 = cal.grid_top(1, d.metrics);
  d.pointer_down(mx + 1.5f * cell, y0 + 1.5f * step, fonts);
  d.pointer_move(mx + 3.5f * cell, y0 + 2.5f * step, fonts);
  ASSERT_TRUE(d.editors[r].range.hover.has_value());
  EXPECT_TRUE(d.pointer_leave());
  EXPECT_FALSE(d.editors[r].range.hover.has_value());
  EXPECT_FALSE(d.picker->hovered_day.has_value());
  EXPECT_FALSE(d.pointer_leave());  // nothing left to clear
}

TEST(DataTabStatus, ListingsAndSmallTabs) {
  auto& fonts = test_fonts();
  DataPanel d = DataPanel::make(kDataToday, fonts);
  d.sync(spec(), fonts);
  d.prepare(fonts);
  EXPECT_TRUE(d.rows.empty());
  d.adopt_properties({PropertyListing::State::Failed, "boom", {}});
  d.sync(spec(), fonts);
  d.prepare(fonts);
  EXPECT_TRUE(d.rows.empty());
  d.bounds = {0, 0, 900, 150};
  EXPECT_EQ(d.viewport_height(), 0);
}

// A failed listing and a long note wrap whole at their widths: every word is
// on some line, a path wider than a line is broken between its characters,
// and the headings move down to make room for the note's extra lines.
TEST(DataTabStatus, FailuresAndNotesWrapWhole) {
  auto& fonts = test_fonts();
  DataPanel d = DataPanel::make(kDataToday, fonts);
  d.bounds = {0, 0, 700, 500};
  const std::string path =
      "captures/quarterly-risk-review/global-macro-rates-desk-including-emerging-markets/2026-08-05-before-the-close/"
      "discovery";
  const std::string error = "no captured properties for 'Position' in " + path;
  d.adopt_properties({PropertyListing::State::Failed, error, {}});
  d.sync(spec(), fonts);
  d.prepare(fonts);
  const float heading_before = d.heading_line();
  const std::vector<std::string> lines = d.status_lines();
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(ui_core::text::measure_width(l, d.metrics.text_size(), d.metrics.line_height(), fonts),
              d.status_width() + 1)
        << l;
    joined += l;
  }
  // Lines end at spaces or inside the path: together they hold the whole text.
  std::string want = "Discovery failed: " + error;
  std::erase(want, ' ');
  std::erase(joined, ' ');
  EXPECT_EQ(joined, want);
  // A long note: wrapped from its place right of the check boxes.
  d.set_note("Field discovery failed: no captured fields for 'Position' in " + path);
  d.prepare(fonts);
  const std::vector<std::string> note = d.note_lines();
  ASSERT_GE(note.size(), 3u);
  for (const std::string& l : note)
    EXPECT_LE(d.note_x() + ui_core::text::measure_width(l, d.metrics.small_text_size(), d.metrics.small_line_height(),
                                                        fonts),
              d.bounds.x + d.bounds.width + 1)
        << l;
  EXPECT_GT(d.heading_line(), heading_before);
  EXPECT_GE(d.heading_line(), d.type_row_top() + (d.control_height() - d.metrics.small_line_height()) / 2 +
                                  float(note.size()) * d.metrics.small_line_height());
  // A short note keeps the layout as it was.
  d.set_note("Defaults loaded (Risk)");
  d.prepare(fonts);
  EXPECT_EQ(d.note_lines().size(), 1u);
  EXPECT_FLOAT_EQ(d.heading_line(), heading_before);
}

}  // namespace
}  // namespace dataview_config
