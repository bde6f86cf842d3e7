// The agent pane's structure: layout by preset and split, metrics and
// option updates that cost nothing when nothing changed, the tick's answer
// and the paint answer.
#include <limits>

#include "pane_fixture.hpp"

namespace agent_pane_test {
namespace {

TEST(AgentPaneLayout, SplitsKeepTheirMinimumsAndNeverGoNegative) {
  struct Case {
    float width;
    float agents;  // first pane of the agents split
    float right;   // the rest after the 1-px gap
  };
  const Case cases[] = {
      {1600, 800, 799},  // half of 1599, rounded to whole pixels
      {400, 160, 239},   // under 160 + 320: the agents side keeps 160
      {150, 149, 0},     // under 160: the agents side takes all but the gap
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    AgentPane p = laid_out_pane({0, 0, c.width, 600});
    EXPECT_FLOAT_EQ(p.agents_split.first_rect().width, c.agents) << c.width;
    EXPECT_FLOAT_EQ(p.agents_split.second_rect().width, c.right) << c.width;
    for (const Rect& r : {p.agents_rect, p.overview_scroll.viewport, p.chart_content, p.tab_content}) {
      EXPECT_GE(r.width, 0) << c.width;
      EXPECT_GE(r.height, 0) << c.width;
    }
  }
}

TEST(AgentPaneLayout, PresetsSizeGridsHeadersAndTabs) {
  for (std::uint8_t preset : {0, 1, 2}) {
    const auto m = pane_metrics::AgentPaneMetrics::preset(preset);
    AgentPane p = laid_out_pane({0, 0, 1600, 900}, preset);
    EXPECT_FLOAT_EQ(p.agents_table.row_height, m.row_height);
    EXPECT_FLOAT_EQ(p.memory_table.row_height, m.row_height);
    EXPECT_FLOAT_EQ(p.tab_strip.rect.width, 3 * m.tab_width);
    EXPECT_FLOAT_EQ(p.tab_strip.rect.height, m.control_height);
    EXPECT_FLOAT_EQ(p.menu_style.item_height, m.menu_item_height);
    // The three header buttons, right to left from the header inset.
    const Rect sp = p.state_panel;
    const float right = sp.x + sp.width - m.panel_padding() - m.header_inset();
    EXPECT_FLOAT_EQ(p.vertical_button.rect.x + p.vertical_button.rect.width, right);
    EXPECT_FLOAT_EQ(p.vertical_button.rect.x - p.horizontal_button.rect.x, m.header_button() + m.header_button_gap());
    EXPECT_FLOAT_EQ(p.horizontal_button.rect.x - p.properties_button.rect.x, m.header_button() + m.header_button_gap());
    EXPECT_FLOAT_EQ(p.agents_rect.y, m.header_height());  // no banner
  }
}

TEST(AgentPaneLayout, NoticeStripAndBannerTakeTheirBands) {
  AgentPane p = laid_out_pane();
  EXPECT_FLOAT_EQ(p.notice_strip.height, 0);
  EXPECT_FLOAT_EQ(p.notice_close.rect.width, 0);
  p.notices = {"Failed to pause 'x': gone"};
  p.banner_text = "Connecting\u2026";
  p.layout({0, 0, 1600, 900}, test_fonts());
  EXPECT_FLOAT_EQ(p.notice_strip.y, 900 - 28);
  EXPECT_FLOAT_EQ(p.notice_strip.height, 28);
  EXPECT_FLOAT_EQ(p.notice_close.rect.width, 20);
  EXPECT_FLOAT_EQ(p.agents_split.rect.height, 900 - 28);
  EXPECT_FLOAT_EQ(p.agents_rect.y, 28 + 14 + 4);
}

TEST(AgentPaneLayout, EventsAndMemoryTabs) {
  AgentPane p = laid_out_pane();
  p.tab = 0;
  p.layout({0, 0, 1600, 900}, test_fonts());
  const float c = 0.72f * 20;
  // The label is not prepared yet: the layout assumes 90 px.
  EXPECT_FLOAT_EQ(p.system_events_group.width, c + 6 + 90);
  EXPECT_FLOAT_EQ(p.system_events_box.rect.width, c);
  EXPECT_FLOAT_EQ(p.events_list.rect.y, p.tab_content.y + 20 + 4);
  EXPECT_FLOAT_EQ(p.events_list.row_height, 34);

  p.tab = 1;
  p.layout({0, 0, 1600, 900}, test_fonts());
  EXPECT_TRUE(p.memory_band);
  // A content no taller than row height + small line + small gap (42)
  // reserves no band.
  AgentPane q = laid_out_pane();
  q.tab = 1;
  float h = 900;
  while (true) {
    q.layout({0, 0, 1600, h}, test_fonts());
    if (q.tab_content.height <= 42) break;
    h -= 1;
  }
  EXPECT_FALSE(q.memory_band);
}

TEST(AgentPaneLayout, SplitsStepTheirCollapseOver28Hundredths) {
  AgentPane p = laid_out_pane();
  p.agents_split.collapsed = true;  // aimed at the collapse, not there yet
  p.tick(0.14f);
  EXPECT_NEAR(p.agents_split.blend, 0.5f, 1e-5);
  p.tick(0.14f);
  EXPECT_NEAR(p.agents_split.blend, 1.0f, 1e-5);
}

TEST(AgentPaneUpdates, EqualMetricsAndOptionsCostNothing) {
  AgentPane p = laid_out_pane();
  p.tick(0);
  const std::uint64_t gen = p.look_generation;
  p.set_metrics(pane_metrics::AgentPaneMetrics::preset(1), test_fonts());
  EXPECT_FALSE(p.dirty);
  EXPECT_EQ(p.look_generation, gen);
  auto nan = pane_metrics::AgentPaneMetrics::preset(1);
  nan.chart[0] = std::numeric_limits<float>::quiet_NaN();
  p.set_metrics(nan, test_fonts());
  p.set_metrics(nan, test_fonts());  // a NaN never compares equal: restyles again
  EXPECT_EQ(p.look_generation, gen + 2);
  EXPECT_TRUE(p.dirty);

  p.tick(0);
  p.set_options({{"share", "Share\u2026"}, {"pin", "Pin"}});
  EXPECT_TRUE(p.dirty);
  p.tick(0);
  p.set_options({{"share", "Share\u2026"}, {"pin", "Pin"}});
  EXPECT_FALSE(p.dirty);
  p.set_options({{"pin", "Pin"}, {"share", "Share\u2026"}});
  EXPECT_TRUE(p.dirty);
  EXPECT_EQ(p.host_actions.front().first, "pin");
}

TEST(AgentPaneTick, TooltipCountsThenShowsAndKeepsFramesComing) {
  AgentPane p = laid_out_pane();
  p.paint(test_fonts(), AgentLook::light(), 1);
  while (p.tick(0.05f)) {
  }
  EXPECT_FALSE(p.tick(0.05f));
  p.tooltip.set_target(std::pair<std::string, Rect>{"Vertical layout", p.vertical_button.rect});
  EXPECT_TRUE(p.tick(0.3f));  // still counting, nothing else moves
  EXPECT_EQ(p.tooltip.state, 0);
  EXPECT_TRUE(p.tick(0.25f));  // shown now: this tick asks for the frame that draws it
  EXPECT_EQ(p.tooltip.state, 1);
  EXPECT_FALSE(p.tick(0.05f));
  // The same anchor again keeps the state; another one restarts the count.
  p.tooltip.set_target(std::pair<std::string, Rect>{"Vertical layout", p.vertical_button.rect});
  EXPECT_EQ(p.tooltip.state, 1);
  p.tooltip.set_target(std::pair<std::string, Rect>{"Horizontal layout", p.horizontal_button.rect});
  EXPECT_EQ(p.tooltip.state, 0);
  p.tooltip.set_target(std::nullopt);
  EXPECT_EQ(p.tooltip.state, 2);
}

TEST(AgentPaneTick, NeedsPaintWithoutPreparerFollowsTheFlagOnly) {
  AgentPane p = laid_out_pane();
  p.paint(test_fonts(), AgentLook::light(), 1);
  while (p.tick(0.05f)) {
  }
  p.tick(0.05f);
  EXPECT_FALSE(p.needs_paint());
  auto sink = std::make_shared<ManualSink>();
  auto retire = std::make_shared<CountingRetire>();
  p.attach_preparer(sink, retire);
  p.paint(test_fonts(), AgentLook::light(), 1);
  ASSERT_EQ(sink->jobs.size(), 1u);
  while (p.tick(0.05f)) {
  }
  p.tick(0.05f);
  EXPECT_FALSE(p.needs_paint());
  sink->run_all();  // a result waits in the mailbox now
  EXPECT_TRUE(p.needs_paint());
  EXPECT_EQ(sink->wakes, 1u);
}

}  // namespace
}  // namespace agent_pane_test
