// A restored docking layout read back as a live dashboard: its tree, the
// panels' tabs with their config halves, and the close prompt of a
// never-saved dashboard that holds components.
#include <gtest/gtest.h>

#include <algorithm>

#include "dashboard/layout.hpp"
#include "docking/pane.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/dock_live.hpp"
#include "document-host/live_view.hpp"
#include "text-engine/testing/fonts.hpp"

namespace document_host {
namespace {

namespace dp = dashboard_persist;

docking::PanelFactory no_panels_live() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

TEST(DockLive, DescribesARestoredLayout) {
  ui_core::ComponentRegistry registry;  // no kinds: placeholders keep their halves
  auto kit = tabpane::TabBoxTemplate::make(
      [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
        return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
      },
      [](const tabpane::LookContext&) { return ui_core::TabMetrics::derive(ui_core::TabMetrics{}, ui_paint::Theme::light()); },
      {}, false);
  tabpane::PanelCtx ctx;
  ctx.fonts = &test_fonts();
  dp::DefinitionDoc doc;
  doc.root = dp::Node::split(dp::Axis::V, 0.3f, dp::Node::panel({dp::TabDef{"Exposure", "grid.v9", "i-1", {}}}),
                             dp::Node::panel({dp::TabDef{"Notes", "note.v1", "i-2", {}}}));
  doc.config.emplace("i-1", json::parse(R"({"rows":3})").value());
  dashboard::DashboardEntry entry = dashboard::DashboardEntry::make("Risk", std::make_unique<docking::DockPane>(no_panels_live()));
  dashboard::DashboardLayout::restore(entry, &doc, {}, {}, registry, kit, ctx);

  DockLive live(*entry.content);
  auto tree = live.layout_tree();
  ASSERT_TRUE(tree);
  ASSERT_TRUE(tree->split);
  EXPECT_EQ(tree->axis, dp::Axis::V);
  EXPECT_FLOAT_EQ(tree->fraction, 0.3f);
  ComponentCache cache;
  dp::LiveNode d = live_view::describe_tree(live, *tree, entry.id, &cache);
  const auto& left = d.if_split()->a->if_panel()->tabs;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].type_id, std::optional<std::string>("grid.v9"));
  ASSERT_TRUE(left[0].config);
  EXPECT_EQ(json::to_text(*left[0].config), R"({"rows":3})");
  // What reconcile folds back is the stored document itself.
  dp::DefinitionDoc back = doc;
  dp::DashboardViewState view;
  EXPECT_FALSE(dp::reconcile::reconcile(&d, back, view).definition);

  // An empty pane has no layout to describe.
  dashboard::DashboardEntry empty = dashboard::DashboardEntry::make("Empty", std::make_unique<docking::DockPane>(no_panels_live()));
  EXPECT_FALSE(DockLive(*empty.content).layout_tree());

  // The same content as a dashboard on screen: its panes, their front
  // instances, and the components the probe recognises.
  std::vector<std::string> probed;
  DockScreen screen(*entry.content, ctx,
                    [&](std::string_view instance, std::any, const std::function<void(DataTab&)>&) {
                      probed.emplace_back(instance);
                    });
  EXPECT_FALSE(screen.busy());
  const auto revision = screen.revision();
  EXPECT_EQ(screen.revision(), revision) << "nothing moved";
  const auto ids = screen.pane_ids();
  ASSERT_EQ(ids.size(), 2u);
  std::vector<std::optional<std::string>> fronts;
  for (std::uint64_t id : ids) {
    ScreenPane* pane = screen.pane(id);
    ASSERT_NE(pane, nullptr);
    fronts.push_back(pane->front_instance_id());
    pane->visit_data_tabs([](DataTab&) {});
  }
  std::sort(probed.begin(), probed.end());
  EXPECT_EQ(probed, (std::vector<std::string>{"i-1", "i-2"}));
  EXPECT_NE(std::find(fronts.begin(), fronts.end(), std::optional<std::string>("i-1")), fronts.end());
  EXPECT_EQ(screen.pane(987654), nullptr);
}

TEST(TextLines, LinesBelowTheBottomEdgeAreNotPainted) {
  // Tops 16, 34, 52, 70, 88 fit a body 100 high; the next (106) does not.
  EXPECT_EQ(TextLinesBody::painted_count(9, 0, 100, 18), 5u);
  EXPECT_EQ(TextLinesBody::painted_count(3, 0, 100, 18), 3u);
  EXPECT_EQ(TextLinesBody::painted_count(9, 50, 100, 18), 5u);
  EXPECT_EQ(TextLinesBody::painted_count(9, 0, 10, 18), 0u);
}

}  // namespace
}  // namespace document_host
