// The control host over a real dashboard viewer: leaves with their pane
// paths, panel tabs, and a Focus request lighting the addressed pane.
#include <gtest/gtest.h>

#include "control-host/control_host.hpp"
#include "control-host/viewer/viewer_control.hpp"
#include "dashboard/layout.hpp"
#include "dashboard/viewer.hpp"
#include "docking/pane.hpp"
#include "text-engine/testing/fonts.hpp"

namespace control_host {
namespace {

namespace dp = dashboard_persist;

// Each call of the inner function yields null, but the factory pointer handed to the viewer and
// the pane is itself valid.
docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

TEST(ViewerControl, LeavesPanelsAndFocusOnTheRealViewer) {
  auto v = dashboard::Viewer::create(test_fonts(), {}, dashboard::ViewerMetrics::medium(), no_panels());
  ui_core::ComponentRegistry registry;
  auto kit = tabpane::TabBoxTemplate::make(
      [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
        return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
      },
      [](const tabpane::LookContext&) { return ui_core::TabMetrics::derive(ui_core::TabMetrics{}, ui_paint::Theme::light()); },
      {}, false);
  tabpane::PanelCtx ctx;
  ctx.fonts = &test_fonts();
  dp::DefinitionDoc doc;
  // The root's first child is a leaf and its second is another split, so the three panels sit at
  // `a`, `ba` and `bb`. The last panel has no tabs, which checks that an empty panel still counts
  // as a leaf.
  doc.root = dp::Node::split(dp::Axis::H, 0.5f, dp::Node::panel({dp::TabDef{"Exposure", "x.v1", "i-1", {}}}),
                             dp::Node::split(dp::Axis::V, 0.5f, dp::Node::panel({dp::TabDef{"P&L", "x.v1", "i-2", {}},
                                                                                 dp::TabDef{"Notes", "x.v1", "i-3", {}}}),
                                             dp::Node::panel({})));
  dashboard::DashboardEntry entry = dashboard::DashboardEntry::make("Risk", std::make_unique<docking::DockPane>(no_panels()));
  dashboard::DashboardLayout::restore(entry, &doc, {}, {}, registry, kit, ctx);
  // Read before the move below, since `entry` must not be relied on afterwards.
  const std::uint64_t id = entry.id;
  v->add_dashboard(std::move(entry));

  ViewerControl port(*v);
  ASSERT_EQ(port.dashboards().size(), 1u);
  EXPECT_EQ(port.dashboards()[0].title, "Risk");
  auto leaves = port.leaves(id);
  ASSERT_TRUE(leaves);
  std::vector<std::string> paths;
  for (const auto& l : *leaves) paths.push_back(l.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"a", "ba", "bb"}));
  // Index 1 is the leaf at `ba`, as the path comparison above establishes; the lookup takes its
  // leaf id, not its index or path.
  auto panel = port.panel_at(id, (*leaves)[1].leaf);
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->tabs.size(), 2u);
  EXPECT_EQ(panel->tabs[1].instance_id, std::optional<std::string>("i-3"));

  ControlContext c;
  c.main = &port;
  // The request names the dashboard by document id, while the port knows only numeric ids; this
  // pair links `d-1` to the entry added above.
  c.doc_ids = {{id, "d-1"}};
  c.known_ids = {"d-1"};
  ControlHost host;
  host.issue(ControlRequest{ControlRequest::Focus{Address{DashboardRef::doc("d-1"), PanePath::parse("ba"), std::nullopt}}});
  // The step gives the host its context and the port to act on; the outbox is read only after the
  // tick.
  host.step(c);
  host.tick(0);
  auto events = host.take_outbox();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].debug(), "Ack(RequestId(1))");
  EXPECT_EQ(port.selected_id(), std::optional<std::uint64_t>(id));
  // The pair holds the dashboard id and the leaf id of `ba`, so focus landing on a sibling pane
  // would fail here.
  EXPECT_EQ(port.focused_dashboard(), (std::optional<std::pair<std::uint64_t, std::uint64_t>>({id, (*leaves)[1].leaf})));
  host.issue(ControlRequest{ControlRequest::SetPathOverlay{true}});
  host.step(c);
  // Read from the viewer itself, not through the port, and without another tick: the step alone
  // must have set the flag.
  EXPECT_TRUE(v->ids_overlay);
}

}  // namespace
}  // namespace control_host
