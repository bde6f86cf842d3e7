// The inspector: subjects from the catalogue definition, field and filter
// equality, binding without rebuilds, every edit, feed-owned locks, the
// hand-off to the filter popup and Escape.
#include <gtest/gtest.h>

#include "dataview-config/inspector.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_config {
namespace {

using dataview::Draft;
using dataview::FieldSpec;
using dataview::WireFilter;

Draft inspector_draft() {
  Draft d;
  FieldSpec desk("desk");
  desk.name = "Desk";
  FieldSpec pnl("pnl");
  pnl.name = "PnL";
  pnl.return_type = dataview::ValueType::Double;
  pnl.aggregation_type = dataview::AggregationType::Sum;
  pnl.format = "DP2";
  WireFilter w;
  w.limit = 5;
  pnl.filter_spec = w;
  FieldSpec when("when");
  d.row_groupings = {desk};
  d.columns = {pnl, when};
  return d;
}

Inspector bound(const Draft& d, std::uint8_t placement, std::size_t index) {
  Inspector i = Inspector::make();
  i.rect = {740, 64, 300, 560};
  i.bind(inspector::inspect_field(d, placement, index, std::nullopt), test_fonts());
  i.prepare(test_fonts());
  return i;
}

std::optional<InspectorEdit> click(Inspector& i, Rect r) {
  auto e = i.pointer_down(r.x + 5, r.y + 5, test_fonts());
  auto u = i.pointer_up(r.x + 5, r.y + 5, test_fonts());
  i.prepare(test_fonts());
  return e ? e : u;
}

const FieldSpec& replaced(const std::optional<InspectorEdit>& e) {
  static const FieldSpec none;
  if (!e) return none;
  const auto* r = std::get_if<InspectorEdit::ReplaceField>(&e->v);
  return r ? r->field : none;
}

TEST(InspectorSubject, CatalogueTypeAndEquality) {
  Draft d = inspector_draft();
  EXPECT_FALSE(inspector::inspect_field(d, 2, 2, std::nullopt).has_value());
  FieldSpec def("when");
  def.type = "date";
  auto s = inspector::inspect_field(d, 2, 1, def);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->field.format_choices.size(), 5u);  // the date formats
  EXPECT_FALSE(s->spec.type.has_value());         // the stored field is untouched
  EXPECT_EQ(s->placements, (std::vector<std::uint8_t>{0, 2}));
  d.pivot = true;  // row groupings, column groupings, pivot columns, columns
  EXPECT_EQ(inspector::inspect_field(d, 2, 1, def)->placements, (std::vector<std::uint8_t>{0, 1, 3, 2}));
  d.pivot = false;

  WireFilter any, all;
  any.wildcards = WireFilter::parse_wildcards("a|b");
  all.wildcards = WireFilter::parse_wildcards("a&b");
  EXPECT_FALSE(filter_eq(any, all));
  WireFilter v1, v2;
  v1.values = {"x", "y"};
  v2.values = {"y", "x"};
  EXPECT_FALSE(filter_eq(v1, v2));
  WireFilter raw;
  raw.wildcards = dataview::Wildcards{dataview::Wildcards::Raw{"a|b"}};
  EXPECT_FALSE(filter_eq(raw, any));
  WireFilter zero;
  zero.limit = 0;
  EXPECT_FALSE(filter_eq(zero, WireFilter{}));
  FieldSpec a("f"), b("f");
  b.filter_spec = WireFilter{};
  EXPECT_FALSE(field_eq(a, b));  // an empty filter is not an absent one
}

TEST(InspectorBind, EqualSubjectRebuildsNothingFocusKept) {
  Draft d = inspector_draft();
  Inspector i = bound(d, 2, 0);
  click(i, i.combos[3].field);  // open Sort
  ASSERT_TRUE(i.combos[3].is_open());
  i.bind(inspector::inspect_field(d, 2, 0, std::nullopt), test_fonts());
  EXPECT_FALSE(i.dirty);
  EXPECT_TRUE(i.combos[3].is_open());
  i.close_popups();
  // Focused name survives a bind that changed only the aggregation.
  click(i, i.name_input->rect);
  ASSERT_TRUE(i.name_focused);
  i.insert_text("!", test_fonts());
  d.columns[0].aggregation_type = dataview::AggregationType::Avg;
  i.bind(inspector::inspect_field(d, 2, 0, std::nullopt), test_fonts());
  EXPECT_EQ(i.name_input->input.text(), "!PnL");  // the press put the caret first
}

TEST(InspectorEdits, NameLimitCombosAndHidden) {
  auto& fonts = test_fonts();
  Draft d = inspector_draft();
  Inspector i = bound(d, 2, 0);
  click(i, i.name_input->rect);
  i.name_input->input.select_all();
  i.name_input->input.delete_forward();
  EXPECT_FALSE(replaced(i.insert_text("", fonts)).name.has_value());
  // Limit: "12" gives 1 then 12; clearing drops the filter that held only it.
  click(i, i.limit_input->rect);
  i.limit_input->input.select_all();
  i.limit_input->input.delete_forward();
  EXPECT_EQ(replaced(i.insert_text("1", fonts)).filter_spec->limit, 1);
  EXPECT_EQ(replaced(i.insert_text("2", fonts)).filter_spec->limit, 12);
  i.limit_input->input.select_all();
  EXPECT_FALSE(replaced(i.backspace(fonts)).filter_spec.has_value());
  // A limit cleared from a filter with values keeps the values.
  Draft dv = inspector_draft();
  dv.columns[0].filter_spec->values = {"x"};
  Inspector v = bound(dv, 2, 0);
  click(v, v.limit_input->rect);
  v.limit_input->input.select_all();
  const FieldSpec kept = replaced(v.backspace(fonts));
  ASSERT_TRUE(kept.filter_spec.has_value());
  EXPECT_EQ(kept.filter_spec->values, (std::vector<std::string>{"x"}));
  EXPECT_FALSE(kept.filter_spec->limit.has_value());
  // Combos: "(default)" and NONE unset; the current placement gives nothing.
  auto pick = [&](std::size_t k, std::size_t item) {
    i.pointer_down(i.combos[k].field.x + 5, i.combos[k].field.y + 5, fonts);
    const Rect l = i.combos[k].popup->list_rect();
    return i.pointer_down(l.x + 5, l.y + i.combos[k].popup->row_height() * (float(item) + 0.5f), fonts);
  };
  EXPECT_FALSE(replaced(pick(2, 0)).format.has_value());
  EXPECT_FALSE(replaced(pick(1, 0)).aggregation_type.has_value());
  EXPECT_EQ(replaced(pick(3, 2)).sort_order, dataview::SortOrder::Descending);
  EXPECT_FALSE(pick(0, 1).has_value());  // Columns: where it is
  EXPECT_EQ(pick(0, 0), (InspectorEdit{InspectorEdit::MoveField{"pnl", 0}}));
  EXPECT_TRUE(replaced(click(i, i.hidden_box.rect)).hidden);
}

TEST(InspectorFilter, PopupHandOffApplyAndLocks) {
  auto& fonts = test_fonts();
  Draft d = inspector_draft();
  Inspector i = bound(d, 2, 0);
  EXPECT_EQ(click(i, i.control_rect(6)), (InspectorEdit{InspectorEdit::FilterOpened{"pnl"}}));
  ASSERT_TRUE(i.popup.is_open());
  i.set_values_b("pnl", {"a", "b"});
  EXPECT_EQ(i.popup.scope_values.size(), 2u);
  // Applying an empty filter keeps the field's limit.
  i.prepare(fonts);
  const auto applied = click(i, i.popup.apply.rect);
  ASSERT_TRUE(replaced(applied).filter_spec.has_value());
  EXPECT_EQ(replaced(applied).filter_spec->limit, 5);
  EXPECT_FALSE(replaced(applied).filter_spec->wildcards.has_value());
  // A bind with another filter closes an open popup; a name change does not.
  click(i, i.control_rect(6));
  d.columns[0].name = "Profit";
  i.bind(inspector::inspect_field(d, 2, 0, std::nullopt), fonts);
  EXPECT_TRUE(i.popup.is_open());
  d.columns[0].filter_spec->limit = 9;
  i.bind(inspector::inspect_field(d, 2, 0, std::nullopt), fonts);
  EXPECT_FALSE(i.popup.is_open());
  // Feed-owned: placement, aggregation, limit and filter are locked.
  i.set_feed_owned(true);
  i.prepare(fonts);
  EXPECT_FALSE(click(i, i.control_rect(6)).has_value());
  click(i, i.combos[0].field);
  EXPECT_FALSE(i.combos[0].is_open());
  click(i, i.limit_input->rect);
  EXPECT_FALSE(i.limit_focused);
  click(i, i.combos[2].field);
  EXPECT_TRUE(i.combos[2].is_open());  // Format stays editable
  // Escape: the list, then the name focus.
  EXPECT_TRUE(i.close_popups());
  click(i, i.name_input->rect);
  EXPECT_TRUE(i.close_popups());
  EXPECT_FALSE(i.close_popups());
}

TEST(InspectorEdits, NameSelectionFollowsOnlyAHeldPress) {
  auto& fonts = test_fonts();
  Inspector i = bound(inspector_draft(), 2, 0);
  const Rect n = i.name_input->rect;
  i.pointer_down(n.x + 4, n.y + 5, fonts);
  EXPECT_TRUE(i.pointer_move(n.x + 60, n.y + 5, fonts));
  i.prepare(fonts);
  EXPECT_TRUE(i.name_input->selection_span.has_value());
  i.pointer_up(n.x + 60, n.y + 5, fonts);
  i.pointer_down(n.x + 4, n.y + 5, fonts);
  i.pointer_up(n.x + 4, n.y + 5, fonts);
  i.pointer_move(n.x + 60, n.y + 5, fonts);
  i.prepare(fonts);
  EXPECT_FALSE(i.name_input->selection_span.has_value());
  EXPECT_EQ(replaced(i.insert_text("x", fonts)).name, "xPnL");
  // With the press released, moves go back to the hover marks.
  const Rect h = i.hidden_box.rect;
  EXPECT_TRUE(i.pointer_move(h.x + 5, h.y + 5, fonts));
  EXPECT_TRUE(i.hidden_box.hover);
}

TEST(InspectorEdits, TheHiddenCheckHoversClicksAndShowsTheFieldsFlag) {
  auto& fonts = test_fonts();
  Inspector i = bound(inspector_draft(), 2, 0);
  const Rect h = i.hidden_box.rect;
  EXPECT_FALSE(i.hidden_box.toggled);
  EXPECT_TRUE(i.pointer_move(h.x + 5, h.y + 5, fonts));
  EXPECT_TRUE(i.hidden_box.hover);
  EXPECT_FALSE(i.pointer_move(h.x + 6, h.y + 5, fonts));
  // A click asks for the field hidden; the box shows the field until then.
  EXPECT_FALSE(i.pointer_down(h.x + 5, h.y + 5, fonts).has_value());
  EXPECT_TRUE(i.hidden_box.pressed);
  EXPECT_TRUE(replaced(i.pointer_up(h.x + 5, h.y + 5, fonts)).hidden);
  EXPECT_FALSE(i.hidden_box.pressed);
  EXPECT_FALSE(i.hidden_box.toggled);
  // Dragged off before the release: nothing; leaving drops the hover.
  i.pointer_down(h.x + 5, h.y + 5, fonts);
  EXPECT_FALSE(i.pointer_up(h.x + 5, h.y + h.height + 30, fonts).has_value());
  EXPECT_FALSE(i.hidden_box.pressed);
  i.pointer_move(h.x + 5, h.y + 5, fonts);
  EXPECT_TRUE(i.pointer_leave());
  EXPECT_FALSE(i.hidden_box.hover);
}

TEST(InspectorLayout, EmptyStateAndCodeLines) {
  Inspector e = Inspector::make();
  e.bind(std::nullopt, test_fonts());
  e.prepare(test_fonts());
  EXPECT_FALSE(e.field.has_value());
  Draft d = inspector_draft();
  d.columns[1].code = "1\n2\n3\r\n4\n5\n6\n7\n8\n9\n10";
  Inspector i = bound(d, 2, 1);
  EXPECT_EQ(i.control_rect(1).y, 64 + 116 + 58);
  EXPECT_TRUE(i.wheel(800, 300, 1000));
  EXPECT_GE(i.scroll, 0);
}

}  // namespace
}  // namespace dataview_config
