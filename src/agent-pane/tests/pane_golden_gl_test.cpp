// The golden pictures of the agent monitor pane over the mock agents,
// painted in the Run section's order (sync, layout, paint, panels, chart,
// then the overlay in a layer of its own):
// - docs/agent-monitor.png: light, "research/Macro Watch" selected with its
//   overview, its behaviour tree (the running node's path highlighted) and
//   its memory;
// - docs/agent-monitor-dialog.png: dark, the Events tab with the system
//   events shown and the restart confirm dialog that the agent's context
//   menu opened;
// - docs/agent-monitor-rights-missing.png: light, connected while the
//   service's word on the user's rights is missing and being retried: the
//   banner says so.
#include "gpu/testing/gl_device_test.hpp"
#include "pane_fixture.hpp"
#include "ui-paint/testing/golden.hpp"

namespace agent_pane_test {
namespace {

class AgentMonitorGolden : public gpu_testing::GlDeviceTest {};

constexpr Rect kBounds{0, 0, 1600, 900};

// Five steps of the watched agent: its LLM node runs.
void walk(MockModel& m) {
  m.mock.auto_step_ms = 1500;
  for (int i = 0; i < 5; ++i) {
    m.now += 1500;
    m.model.sync(m.mock, m.now);
    m.model.prepare_inline();
  }
  m.run(2);
}

void settle(AgentPane& p, MockModel& m, const AgentLook& look) {
  for (int i = 0; i < 3; ++i) frame(p, m.model, look, kBounds);
  while (p.tick(0.05f)) frame(p, m.model, look, kBounds);
  frame(p, m.model, look, kBounds);
}

ui_paint_testing::Frame render(gpu::Device& device, AgentPane& p, const AgentLook& look) {
  ui_paint_testing::RenderOptions options;
  options.clear = look.palette.clear;
  return ui_paint_testing::render_ui(device, options,
                                     {[&](ui_paint::UiPainter& painter) {
                                        p.paint_panels(painter, look);
                                        p.paint_chart(painter, look, look.dark ? 1 : 0);
                                      },
                                      [&](ui_paint::UiPainter& painter) { p.paint_overlay(painter, look); }});
}

TEST_F(AgentMonitorGolden, MacroWatchSelectedLight) {
  MockModel m;
  m.select("session:5");
  walk(m);
  ASSERT_TRUE(m.model.current_node.has_value());
  const AgentLook look = AgentLook::light();
  AgentPane p = AgentPane::make(test_fonts());
  p.set_metrics(pane_metrics::AgentPaneMetrics::preset(1), test_fonts());
  p.set_options({{"share", "Share\u2026"}});
  settle(p, m, look);
  ASSERT_EQ(*p.overview_name, "research/Macro Watch");
  ASSERT_FALSE(p.active_path.empty());
  ASSERT_TRUE(p.selected_memory_entry.has_value());
  ui_paint_testing::expect_golden(render(*device_, p, look), ui_paint_testing::docs_picture("agent-monitor.png"));
}

TEST_F(AgentMonitorGolden, RightsMissingBannerLight) {
  MockModel m;
  m.select("session:5");
  walk(m);
  m.model.connection = 1;
  m.model.rights_missing = true;
  m.model.connection_rev++;
  m.model.revision++;
  const AgentLook look = AgentLook::light();
  AgentPane p = AgentPane::make(test_fonts());
  p.set_metrics(pane_metrics::AgentPaneMetrics::preset(1), test_fonts());
  settle(p, m, look);
  ASSERT_EQ(p.banner_text, "Your rights on these agents are missing \u2014 retrying\u2026");
  ui_paint_testing::expect_golden(render(*device_, p, look),
                                  ui_paint_testing::docs_picture("agent-monitor-rights-missing.png"));
}

TEST_F(AgentMonitorGolden, DarkWithMenuAndRestartDialog) {
  MockModel m;
  m.select("session:1");
  walk(m);
  const AgentLook look = AgentLook::dark_look();
  AgentPane p = AgentPane::make(test_fonts());
  p.set_metrics(pane_metrics::AgentPaneMetrics::preset(1), test_fonts());
  p.set_options({{"share", "Share\u2026"}});
  p.tab = 0;
  p.tab_strip.set_selected(true, 0);
  p.system_events_box.toggled = true;
  settle(p, m, look);
  p.refilter_events();
  settle(p, m, look);
  ASSERT_FALSE(p.visible_events.empty());
  // As a user reaches it: the context menu on the selected agent's row, then
  // a click on its "Restart" item, which closes the menu and opens the
  // restart dialog with the agent's own name and source.
  const auto& r = *std::find_if(p.agent_rows.begin(), p.agent_rows.end(), [](const auto& a) { return a.id == "session:1"; });
  const auto row = p.agents_table.row_rect(row_key(r.path, r.id));
  ASSERT_TRUE(row.has_value());
  p.context_click(row->x + 120, row->y + row->height / 2);
  ASSERT_TRUE(p.menu.open);
  p.paint(test_fonts(), look, 1);
  std::optional<Rect> restart;
  for (std::size_t i = 0; i < p.menu.items.size(); ++i) {
    if (p.menu.items[i].id == "restart") restart = p.menu.item_rect(i, p.menu_style.metrics(), p.bounds);
  }
  ASSERT_TRUE(restart.has_value());
  const float cx = restart->x + restart->width / 2, cy = restart->y + restart->height / 2;
  p.pointer_move(cx, cy, test_fonts());
  p.pointer_down(cx, cy, test_fonts());
  EXPECT_TRUE(p.pointer_up(cx, cy, test_fonts()).empty());
  ASSERT_FALSE(p.menu.open);
  ASSERT_EQ(p.pending_confirm.kind, PendingConfirm::Restart);
  ASSERT_EQ(p.pending_confirm.agent_id, "session:1");
  for (int i = 0; i < 20; ++i) p.tick(0.05f);
  p.paint(test_fonts(), look, 1);
  ui_paint_testing::expect_golden(render(*device_, p, look),
                                  ui_paint_testing::docs_picture("agent-monitor-dialog.png"));
}

}  // namespace
}  // namespace agent_pane_test
