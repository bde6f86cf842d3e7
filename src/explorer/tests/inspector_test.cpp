// The asset inspector: connection groups, the version chip, the action
// button, the seven subject forms, the fade, and the text caches that
// must be rebuilt only on their trigger.
#include <gtest/gtest.h>

#include <limits>

#include "explorer/inspector.hpp"
#include "explorer_fixture.hpp"
#include "ui-paint/palette.hpp"

namespace explorer {
namespace {

using explorer_core::AssetEdge;
using explorer_core::EdgeKindId;
using explorer_core::Graph;
using explorer_core::KindId;

using explorer_testing::kNaN;

std::array<std::uint32_t, 8> syntax() {
  return syntax_colours(ui_paint::Palette::from_theme(ui_paint::Theme::light()));
}

std::vector<std::string> group_labels(const std::vector<ConnectionGroup>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.label + ":" + std::to_string(g.entries.size()));
  return out;
}

TEST(ConnectionGroups, KindsInOrderSelfEdgesUnknownKindsAndMissingEnds) {
  std::vector<explorer_core::EdgeKindSpec> kinds(2);
  kinds[0].outgoing = "Composes";
  kinds[0].incoming = "Composed by";
  kinds[1].outgoing = "Draws on";
  kinds[1].incoming = "Drawn on by";
  const Graph g = Graph::build(
      {explorer_core::make_entry("a", "A", "", KindId{0}, "", {}, {}),
       explorer_core::make_entry("b", "B", "", KindId{0}, "", {}, {})},
      {AssetEdge{"a", "a", EdgeKindId{0}}, AssetEdge{"b", "a", EdgeKindId{1}}, AssetEdge{"a", "gone", EdgeKindId{1}},
       AssetEdge{"a", "b", EdgeKindId{7}}, AssetEdge{"b", "a", EdgeKindId{7}}, AssetEdge{"b", "b", EdgeKindId{0}}});
  const auto groups = connection_groups(g, *g.node_index("a"), kinds);
  EXPECT_EQ(group_labels(groups), (std::vector<std::string>{"Composes:1", "Composed by:1", "Draws on:1", "Drawn on by:1",
                                                      "edge#7:1", "edge#7 (incoming):1"}));
  EXPECT_EQ(groups[2].entries[0], (Connection{"gone", "gone", true}));
  EXPECT_EQ(groups[3].entries[0], (Connection{"b", "B", false}));
  // A node with only incoming edges of a kind gets only that group.
  EXPECT_EQ(group_labels(connection_groups(g, *g.node_index("gone"), kinds)), (std::vector<std::string>{"Drawn on by:1"}));
}

struct InspectorFixture {
  AssetInspector in;
  ExplorerMetrics m = ExplorerMetrics::preset(1);
  InspectorFixture() {
    in.set_rect({0, 0, 400, 800});
    layout();
  }
  void layout() { in.layout(test_fonts(), m, syntax()); }
  // Shows a subject and lets the fade finish, so it is the one shown.
  void put(InspectorSubject s) {
    in.show(std::move(s), ActionMode::None);
    settle();
  }
  void settle() {
    for (int i = 0; i < 60 && in.tick(1.0f / 60); ++i) {
    }
  }
};

TEST(AssetInspector, VersionChipChoiceAndWidths) {
  InspectorFixture f;
  f.in.set_versions({{"v3", 3}, {"v2", 2}, {"v1", 1}}, false, 0);
  f.layout();
  EXPECT_EQ(*f.in.chip_text, "v3");
  f.in.set_versions({{"v3", 3}, {"v2", 2}, {"v1", 1}}, true, 2);
  f.layout();
  EXPECT_EQ(*f.in.chip_text, "v2");
  f.in.set_versions({{"v3", 3}, {"v2", 2}}, true, 9);
  f.layout();
  EXPECT_EQ(*f.in.chip_text, "v3");
  EXPECT_EQ(f.in.chip_width, 72);  // a short label still gives 72
  f.in.set_versions({{std::string(200, 'x'), 1}}, false, 0);
  f.layout();
  EXPECT_EQ(f.in.chip_width, 220);
  EXPECT_LT(f.in.chip_label->shown_width_px(test_fonts()), 220 - f.m.small_size() - 6 - 12 + 0.01f);
  // A pane too narrow for the chip's width: the label ends short of the
  // caret of the chip as placed.
  f.in.set_versions({{"v1 \u00b7 2026-12-28 14:05", 1}}, false, 0);
  f.in.set_rect({0, 0, 200, 800});
  f.layout();
  const std::optional<ui_paint::Rect> narrow = f.in.chip_rect(f.m);
  ASSERT_TRUE(narrow);
  ASSERT_LT(narrow->width, f.in.chip_width);
  EXPECT_LT(f.in.chip_label->shown_width_px(test_fonts()), narrow->width - f.m.small_size() - 6 - 12 + 0.01f);
  f.in.set_rect({0, 0, 400, 800});
  f.in.set_versions({{std::string(200, 'x'), 1}}, false, 0);
  f.layout();
  // The chip label is rebuilt only when the chosen text changes.
  const auto builds = f.in.builds.chip;
  f.layout();
  EXPECT_EQ(f.in.builds.chip, builds);
  f.in.set_versions({}, false, 0);
  f.layout();
  EXPECT_FALSE(f.in.chip_label);
  EXPECT_FALSE(f.in.chip_rect(f.m));
}

TEST(AssetInspector, ChipButtonAndRowClicks) {
  InspectorFixture f;
  f.in.set_connections({{"Composes", {{"x", "X", false}, {"gone", "gone", true}}}});
  f.in.show(InspectorSubject{InspectorSubject::Text{"hello"}}, ActionMode::Edit);
  f.layout();
  const auto chip_before = f.in.chip_rect(f.m);
  EXPECT_FALSE(chip_before);  // no versions yet
  f.in.set_versions({{"v2", 2}, {"v1", 1}}, false, 0);
  f.layout();
  const auto chip = f.in.chip_rect(f.m);
  const auto button = f.in.button_rect(f.m);
  ASSERT_TRUE(chip && button);
  EXPECT_LT(button->x + button->width, chip->x);
  // The chip opens the version menu below its left edge.
  f.in.press(chip->x + 4, chip->y + 4, f.m);
  const InspectorClick c = f.in.release(chip->x + 4, chip->y + 4, f.m);
  EXPECT_EQ(c.kind, InspectorClick::Kind::VersionMenu);
  EXPECT_EQ(c.x, chip->x);
  EXPECT_EQ(c.y, chip->y + chip->height);
  f.in.press(button->x + 4, button->y + 4, f.m);
  EXPECT_EQ(f.in.release(button->x + 4, button->y + 4, f.m).kind, InspectorClick::Kind::Edit);
  f.in.mode = ActionMode::View;
  f.in.press(button->x + 4, button->y + 4, f.m);
  EXPECT_EQ(f.in.release(button->x + 4, button->y + 4, f.m).kind, InspectorClick::Kind::View);
  // Rows: a press and release on the same live row goes there; a missing
  // one, or a press on the chip released on a row, does nothing.
  const auto& rows = f.in.sections.at(0).rows;
  const double y0 = rows[0].rect.y + 4, y1 = rows[1].rect.y + 4;
  f.in.press(30, y0, f.m);
  EXPECT_EQ(f.in.release(30, y0, f.m), (InspectorClick{InspectorClick::Kind::Go, 0, 0, "x"}));
  f.in.press(30, y1, f.m);
  EXPECT_EQ(f.in.release(30, y1, f.m).kind, InspectorClick::Kind::None);
  f.in.press(chip->x + 4, chip->y + 4, f.m);
  EXPECT_EQ(f.in.release(30, y0, f.m).kind, InspectorClick::Kind::None);
  f.in.press(30, y0, f.m);
  EXPECT_EQ(f.in.release(kNaN, kNaN, f.m).kind, InspectorClick::Kind::None);
  EXPECT_FALSE(f.in.sections[0].rows[0].pressed);
  // New connections make the chip stale until versions arrive.
  f.in.set_connections({});
  f.layout();
  f.in.press(chip->x + 4, chip->y + 4, f.m);
  EXPECT_EQ(f.in.release(chip->x + 4, chip->y + 4, f.m).kind, InspectorClick::Kind::None);
}

TEST(AssetInspector, SevenSubjectForms) {
  InspectorFixture f;
  // Text and notice: wrapped at the content width.
  f.in.show(InspectorSubject{InspectorSubject::Text{std::string(400, 'a') + " end"}}, ActionMode::None);
  f.layout();
  ASSERT_TRUE(f.in.body);
  EXPECT_EQ(f.in.body_width, 380);
  EXPECT_GT(f.in.body->line_count() + f.in.body->layout_runs().size(), 1u);
  // Markdown: no body, the area goes to the host.
  f.put(InspectorSubject{InspectorSubject::Markdown{"# Title"}});
  f.layout();
  EXPECT_FALSE(f.in.body);
  const ui_paint::Rect area = f.in.markdown_area(f.m);
  const ui_paint::Rect B = f.in.bottom_pane();
  EXPECT_EQ(area, (ui_paint::Rect{B.x + 10, B.y + 32, B.width - 20, B.height - 42}));
  // Json: one line per text line, coloured, never wrapped.
  f.put(InspectorSubject{InspectorSubject::Json{"{\"a\": 1,\r\n \"b\": [true, null]}"}});
  f.layout();
  ASSERT_TRUE(f.in.body);
  ASSERT_EQ(f.in.body->line_count(), 2u);
  EXPECT_EQ(f.in.body->line_text(0), "{\"a\": 1,");
  EXPECT_FALSE(f.in.body->line_colors(0).empty());
  const auto code_builds = f.in.builds.body;
  f.in.set_rect({0, 0, 300, 800});
  f.layout();
  EXPECT_EQ(f.in.builds.body, code_builds);  // code is not rebuilt on resize
  // Yaml likewise.
  f.put(InspectorSubject{InspectorSubject::Yaml{"key: value\nlist:\n  - 1\n"}});
  f.layout();
  ASSERT_TRUE(f.in.body);
  EXPECT_FALSE(f.in.body->line_colors(0).empty());
  // Fields: one row per pair.
  f.put(InspectorSubject{InspectorSubject::Fields{{{"k1", "v1"}, {"k2", "v2"}}}});
  f.layout();
  EXPECT_EQ(f.in.field_rows.size(), 2u);
  // Notice.
  f.put(InspectorSubject{InspectorSubject::Notice{"No body is stored for this asset."}});
  f.layout();
  EXPECT_TRUE(f.in.body);
  // Tool: details, parameters with children one level deep.
  ToolParam grand{"deep", "string", "", {}, {}, false};
  ToolParam child{"child", "number", "", {}, {grand}, false};
  ToolParam p{"mode", "string", "How to run", {"a", "b", "c"}, {child}, true};
  f.put(InspectorSubject{InspectorSubject::Tool{"  Runs things.  ", {{"Server", "vask"}}, {p}}});
  f.layout();
  std::vector<std::string> rows;
  for (const auto& r : f.in.rows) rows.push_back(r.first.text + (r.second ? " | " + r.second->text : ""));
  EXPECT_EQ(rows, (std::vector<std::string>{"Details", "Server | vask", "Parameters", "mode | string \u00b7 required",
                                            "How to run", "one of: a \u00b7 b \u00b7 c", "child | number"}));
  EXPECT_EQ(f.in.rows[6].indent, 12);
  f.put(InspectorSubject{InspectorSubject::Tool{"x", {}, {}}});
  f.layout();
  rows.clear();
  for (const auto& r : f.in.rows) rows.push_back(r.first.text);
  EXPECT_EQ(rows, (std::vector<std::string>{"Parameters", "No parameters."}));
}

TEST(AssetInspector, CachesRebuildOnlyOnTheirTrigger) {
  InspectorFixture f;
  f.in.set_connections({{"Composes", {{"x", "X", false}}}});
  f.in.show(InspectorSubject{InspectorSubject::Text{"some words to wrap"}}, ActionMode::None);
  f.layout();
  const auto b = f.in.builds;
  f.layout();
  f.layout();
  EXPECT_EQ(f.in.builds.sections, b.sections);
  EXPECT_EQ(f.in.builds.body, b.body);
  f.in.set_rect({0, 0, 400.4f, 800});  // under half a pixel: kept
  f.layout();
  EXPECT_EQ(f.in.builds.body, b.body);
  f.in.set_rect({0, 0, 401, 800});
  f.layout();
  EXPECT_EQ(f.in.builds.body, b.body + 1);
  f.in.set_connections({{"Composes", {{"y", "Y", false}}}});
  f.layout();
  EXPECT_EQ(f.in.builds.sections, b.sections + 1);
  f.in.restyle();
  f.layout();
  EXPECT_EQ(f.in.builds.body, b.body + 2);
}

TEST(AssetInspector, FadeBetweenSubjects) {
  InspectorFixture f;
  const InspectorSubject a{InspectorSubject::Text{"A"}}, b{InspectorSubject::Text{"B"}};
  f.in.show(a, ActionMode::None);
  EXPECT_EQ(f.in.fade_phase, FadePhase::In);
  EXPECT_EQ(f.in.fade, 0);
  f.settle();
  EXPECT_EQ(f.in.fade_phase, FadePhase::Idle);
  // The same subject again: no fade, only the mode.
  f.in.show(a, ActionMode::Edit);
  EXPECT_EQ(f.in.fade_phase, FadePhase::Idle);
  EXPECT_EQ(f.in.mode, ActionMode::Edit);
  // A, then B, then A again before the fade-out ends: B is dropped.
  f.in.show(b, ActionMode::None);
  EXPECT_EQ(f.in.fade_phase, FadePhase::Out);
  f.in.tick(0.05f);
  f.in.show(a, ActionMode::None);
  EXPECT_FALSE(f.in.pending);
  EXPECT_EQ(f.in.fade_phase, FadePhase::In);
  f.settle();
  EXPECT_EQ(*f.in.subject, a);
  // B again: applied once faded out, with the preview scroll back at 0.
  f.in.bottom_scroll = 40;
  f.in.show(b, ActionMode::None);
  f.settle();
  EXPECT_EQ(*f.in.subject, b);
  EXPECT_EQ(f.in.bottom_scroll, 0);
  // New connections during a fade-out turn it into a fade-in of the shown one.
  f.in.show(a, ActionMode::None);
  f.in.tick(0.02f);
  f.in.set_connections({});
  EXPECT_EQ(f.in.fade_phase, FadePhase::In);
  EXPECT_FALSE(f.in.pending);
  f.settle();
  EXPECT_EQ(*f.in.subject, b);
}

TEST(AssetInspector, WheelScrollsThePaneUnderThePointerWithinItsContent) {
  InspectorFixture f;
  std::vector<Connection> many;
  for (int i = 0; i < 40; ++i) many.push_back({"id" + std::to_string(i), "Row " + std::to_string(i), false});
  f.in.set_connections({{"Composes", many}});
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  f.put(InspectorSubject{InspectorSubject::Yaml{text}});
  f.layout();
  const ui_paint::Rect top = f.in.top_pane(), bottom = f.in.bottom_pane();
  f.in.wheel(top.x + 5, top.y + 5, 1e6f, f.m);
  const float top_max = f.m.pad() + 40 * f.m.control_height() + f.m.small_line_height() + 2 + f.m.pad() - top.height;
  EXPECT_FLOAT_EQ(f.in.top_scroll, top_max);
  f.in.wheel(top.x + 5, top.y + 5, -1e6f, f.m);
  EXPECT_EQ(f.in.top_scroll, 0);
  ASSERT_GT(f.in.bottom_max, 0);
  f.in.wheel(bottom.x + 5, bottom.y + bottom.height - 5, 1e6f, f.m);
  EXPECT_EQ(f.in.bottom_scroll, f.in.bottom_max);
  f.in.wheel(-50, -50, -100, f.m);  // elsewhere: nothing
  EXPECT_EQ(f.in.bottom_scroll, f.in.bottom_max);
  // Hover marks change once, then stay.
  f.layout();
  const auto& row = f.in.sections[0].rows[0];
  const double y = row.rect.y + 2;
  if (row.rect.height > 0) {
    EXPECT_TRUE(f.in.hover(30, y, f.m));
    EXPECT_FALSE(f.in.hover(30, y, f.m));
  }
}

}  // namespace
}  // namespace explorer
