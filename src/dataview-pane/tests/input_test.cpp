#include <gtest/gtest.h>

#include "dataview-pane/pane.hpp"
#include "fixture.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_pane {
namespace {

using namespace testing;
using K = PaneCommand::Kind;

TEST(PaneMenu, IdsMapToCommands) {
  struct Case {
    const char* id;
    std::optional<K> kind;
    std::uint64_t view = 0;
    std::string host;
  };
  const Case cases[] = {
      {"configure", K::Configure},   {"refresh", K::Refresh},         {"refresh-dashboard", K::RefreshDashboard},
      {"refresh-all", K::RefreshAll}, {"fit-columns", K::FitColumns}, {"copy-csv", K::CopyCsv},
      {"copy-spec", K::CopySpec},    {"paste-spec", K::PasteSpec},     {"save-csv", std::nullopt},
      {"open-file", std::nullopt},   {"view:+7", K::SwitchView, 7},    {"view:0", K::SwitchView, 0},
      {"view:-7", std::nullopt},     {"view:+", std::nullopt},        {"view:", std::nullopt},
      {"view:7a", std::nullopt},     {"view:18446744073709551616", std::nullopt},
      {"view:18446744073709551615", K::SwitchView, 18446744073709551615ull},
      {"host:", K::Host, 0, ""},     {"host:ops", K::Host, 0, "ops"},  {"nonsense", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto got = command_for_id(c.id);
    ASSERT_EQ(got.has_value(), c.kind.has_value());
    if (!got) continue;
    EXPECT_EQ(got->kind, *c.kind);
    if (got->kind == K::SwitchView) { EXPECT_EQ(got->view, c.view); }
    if (got->kind == K::Host) { EXPECT_EQ(got->host, c.host); }
  }
}

TEST(PaneMenu, SectionsAndRoutes) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 800, 600};
  auto s = p.build_menu();
  ASSERT_EQ(s.size(), 6u);
  EXPECT_TRUE(s[4].empty());
  EXPECT_TRUE(s[5].empty());
  EXPECT_EQ(s[2][2].label, "Paste configuration (clipboard has none)");
  EXPECT_FALSE(s[2][2].enabled);
  for (const auto& e : s[3]) EXPECT_FALSE(e.enabled);  // coming soon
  p.hosts = {{"ops", "Send to ops"}};
  p.view_names = {"A", "B"};
  p.routed_commands = (1u << unsigned(K::Refresh));
  s = p.build_menu();
  EXPECT_EQ(s[5][1].id, "view:1");
  EXPECT_EQ(s[5][1].label, "Load: B");
  EXPECT_FALSE(s[5][1].enabled);  // no route in this host
  EXPECT_FALSE(s[0][0].enabled);
  EXPECT_TRUE(s[1][0].enabled);

  // The menu opens on the right edge, not one unit past it.
  p.open_context_menu(800, 100);
  EXPECT_TRUE(p.menu.open);
  p.open_context_menu(801, 100);
  EXPECT_FALSE(p.menu.open);
}

// The menu is as wide as its widest entry ("Paste configuration (clipboard
// has none)"), so no label is cut, and a host that configures the pane
// elsewhere gets its "Configure…" drawn disabled and never chosen.
TEST(PaneMenu, RowsFitTheWidestLabelAndConfigureFollowsItsHost) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 700};
  ASSERT_TRUE(p.open_context_menu(100, 100));
  p.prepare(test_fonts(), p.style, 1);
  ASSERT_EQ(p.menu_labels.size(), p.menu.items.size());
  const ui_core::MenuMetrics m = p.menu_metrics();
  for (std::size_t i = 0; i < p.menu_labels.size(); ++i) {
    SCOPED_TRACE(p.menu.items[i].label);
    EXPECT_EQ(p.menu_labels[i].shown, p.menu.items[i].label);  // whole, no "…"
    // Label x within the row: the gap, the icon and the gap again.
    const float right = p.metrics.spacing.space3 + 0.6f * p.metrics.band_height() + p.metrics.spacing.space3 +
                        p.menu_labels[i].shown_width;
    EXPECT_LE(right, m.content_width);
  }
  EXPECT_TRUE(p.build_menu()[0][0].enabled);
  p.menu_configure = false;
  const auto s = p.build_menu();
  EXPECT_EQ(s[0][0].id, "configure");
  EXPECT_FALSE(s[0][0].enabled);
  ASSERT_TRUE(p.open_context_menu(100, 100));
  p.prepare(test_fonts(), p.style, 1);
  const Rect row = p.menu.item_rect(0, p.menu_metrics(), p.menu_window());
  p.pointer_down(row.x + 5, row.y + 5, false);
  EXPECT_FALSE(p.pointer_up(row.x + 5, row.y + 5).command);
  EXPECT_TRUE(p.menu.open);
}

// A view toggle squeezed to no width still takes a press on its edge
// without dividing by its width, and changes no mode.
TEST(PaneInput, AViewToggleWithNoWidthIgnoresAPressOnItsEdge) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  p.dirty = true;
  p.set_view_mode(ViewMode::Chart);
  p.prepare(test_fonts(), p.style, 1);
  const ViewMode before = p.view_mode;
  ASSERT_NE(static_cast<int>(before), 0);  // a bad segment would clamp to the first mode
  const float none[3] = {0, 0, 0};
  p.view_toggle.set_widths(none);
  const Rect t = p.view_toggle.rect;
  p.pointer_down(t.x, t.y + 1, false);
  p.pointer_up(t.x, t.y + 1);
  EXPECT_EQ(p.view_mode, before);
}

TEST(PaneInput, ButtonsActOnlyWhenReleasedOverThemselves) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  p.set_messages(MessageKind::Warning, {"w"});
  p.dirty = true;
  p.prepare(test_fonts(), p.style, 1);
  const Rect b = p.warning_badge.rect;
  ASSERT_GT(b.width, 0.0f);
  // Press on the badge, release elsewhere: nothing.
  p.pointer_down(b.x + 2, b.y + 2, false);
  auto out = p.pointer_up(b.x + 300, b.y + 2);
  EXPECT_FALSE(p.drawer_expanded());
  EXPECT_FALSE(out.command);
  EXPECT_FALSE(out.grid);
  p.pointer_down(b.x + 2, b.y + 2, false);
  p.pointer_up(b.x + 3, b.y + 3);
  EXPECT_TRUE(p.drawer_expanded());
  EXPECT_EQ(p.drawer_kind, MessageKind::Warning);

  // The zoom button opens the popover; Escape closes it first.
  const Rect z = p.zoom_button.rect;
  p.pointer_down(z.x + 2, z.y + 2, false);
  p.pointer_up(z.x + 2, z.y + 2);
  ASSERT_TRUE(p.zoom_open);
  const Rect pop = p.zoom_popover_rect();
  p.pointer_down(pop.x + 1, pop.y + 10, false);  // left end of the slider
  EXPECT_TRUE(p.zoom_dragging);
  EXPECT_EQ(p.zoom, 0.5f);
  p.pointer_move(pop.x + pop.width, pop.y + 10);
  EXPECT_EQ(p.zoom, 2.0f);
  p.pointer_up(pop.x + pop.width, pop.y + 10);
  EXPECT_FALSE(p.zoom_dragging);
  p.zoom_by(20);
  EXPECT_EQ(p.zoom, 3.0f);
  EXPECT_TRUE(p.key_escape());
  EXPECT_FALSE(p.zoom_open);
}

TEST(PaneInput, FocusDecidesWhereTypedTextGoes) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  RequestState r;
  r.spec_in_effect = tree_spec();
  r.data = shared(tree_rows());
  p.rebuild_inline(r, {});
  p.set_view_mode(ViewMode::Split);
  p.tick(1.0f);
  p.prepare(test_fonts(), p.style, 1);
  const auto regions = p.split_rects();
  p.pointer_down(regions.table.x + 5, regions.table.y + 200, false);
  p.pointer_up(regions.table.x + 5, regions.table.y + 200);
  EXPECT_EQ(p.focus, FocusRegion::Table);
  const auto g = p.filter_generation;
  EXPECT_TRUE(p.text_input("eu\x01"));
  EXPECT_EQ(p.filter.text, "eu");  // the control character is dropped
  EXPECT_EQ(p.filter_generation, g + 1);
  p.pointer_down(regions.chart.x + 5, regions.chart.y + 5, false);
  EXPECT_EQ(p.focus, FocusRegion::Chart);
  EXPECT_FALSE(p.text_input("x"));  // goes nowhere
  p.focus = FocusRegion::Table;
  EXPECT_TRUE(p.key_escape());  // clears the filter
  EXPECT_TRUE(p.filter.text.empty());
}

}  // namespace
}  // namespace dataview_pane

namespace dataview_pane {
namespace {

TEST(PaneInput, StatusTooltipShowsAfterHalfASecondAndHidesAtOnce) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 1000, 600};
  p.clock_injected = true;
  p.now_ms = 1000;
  p.prepare(test_fonts(), p.style, 1);
  const Rect icon = p.status_icon_rect;
  p.pointer_move(icon.x + 2, icon.y + 2);
  EXPECT_EQ(p.tooltip_state, DataViewPane::Tooltip::Hovering);
  // The frame it waits for, on its clock: half a second (and a frame)
  // after the move.
  ASSERT_TRUE(p.next_frame_at());
  EXPECT_NEAR(*p.next_frame_at(), 1.5 + 1.0 / 60.0, 1e-4);
  p.now_ms = 1300;
  p.tick(0.3f);
  p.pointer_move(icon.x + 4, icon.y + 3);  // moving within the icon keeps the delay
  EXPECT_EQ(p.tooltip_state, DataViewPane::Tooltip::Hovering);
  ASSERT_TRUE(p.next_frame_at());
  EXPECT_NEAR(*p.next_frame_at(), 1.5 + 1.0 / 60.0, 1e-4) << "the wait's end stays put";
  p.now_ms = 1550;
  EXPECT_TRUE(p.tick(0.25f));
  EXPECT_EQ(p.tooltip_state, DataViewPane::Tooltip::Shown);
  EXPECT_FALSE(p.next_frame_at()) << "shown: nothing more to wait for";
  EXPECT_TRUE(p.pointer_move(10, 10));  // away: hidden at once, a repaint
  EXPECT_EQ(p.tooltip_state, DataViewPane::Tooltip::None);
}

}  // namespace
}  // namespace dataview_pane
