// Golden pictures of the host's user-visible parts: the browser driven by
// the host over the mock corpus with a row's preview
// (docs/document-browser.png), and the "Unavailable" tile of a dashboard
// that failed to load (docs/unavailable-tile.png).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "dashboard/browser.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace document_host {
namespace {

class HostGolden : public gpu_testing::GlDeviceTest {
 protected:
  void SetUp() override {
    gpu_testing::GlDeviceTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "dochost-golden-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::filesystem::remove_all(root_);
    gpu_testing::GlDeviceTest::TearDown();
  }
  std::filesystem::path root_;
};

docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

std::shared_ptr<const tabpane::TabBoxTemplate> quiet_kit(const ui_paint::Theme& theme) {
  return tabpane::TabBoxTemplate::make(
      [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
        return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
      },
      [theme](const tabpane::LookContext&) { return ui_core::TabMetrics::derive(ui_core::TabMetrics{}, theme); }, {},
      false);
}

TEST_F(HostGolden, BrowserDrivenByTheHostOverTheMockCorpus) {
  ui_core::ComponentRegistry registry;
  tabpane::PanelCtx pctx;
  pctx.fonts = &test_fonts();
  DockContentBuilder builder(registry, quiet_kit(ui_paint::Theme::light()), pctx, no_panels());
  HostContext ctx;
  ctx.builder = &builder;
  ctx.wall_ms = [] { return std::uint64_t{1'709'647'620'000}; };
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(os::Env::from_map({{"XDG_DATA_HOME", root_.string()}}), "GOLDEN", ctx);
  auto settle = [&] {
    for (int i = 0; i < 50 && !host->pending().empty(); ++i) host->pump_outcomes();
  };
  settle();  // the first run opens every readable dashboard
  host->set_browser_open(true);
  settle();
  auto browser = std::make_unique<dashboard::Browser>(test_fonts());
  auto rows = host->browser_model();
  ASSERT_TRUE(rows);
  browser->set_listing(*rows);
  browser->set_open(true);
  browser->tick(1);
  browser->select_by_id("d-3");
  // The browser asks the versions of the selection; the host loads them and
  // the selected row's preview.
  while (auto action = browser->take_action()) host->browser_action(*action);
  host->request_load(std::string("d-3"), false, 0);
  settle();
  ASSERT_TRUE(host->take_preview());
  ASSERT_TRUE(host->history_view());
  std::vector<dashboard::VersionRow> versions;
  for (const HistoryRow& r : host->history_view()->rows) {
    versions.push_back(dashboard::VersionRow{std::nullopt, r.author, r.time_text, r.version, false});
  }
  browser->set_versions("d-3", versions);
  rows = host->browser_model();
  ASSERT_TRUE(rows);
  browser->set_listing(*rows);
  browser->tick(1);  // the versions strip settles
  ::testing::internal::GetCapturedStderr();

  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Rect window{0, 0, 1600, 900};
  ui_paint_testing::RenderOptions o;
  o.clear = palette.clear;
  for (int i = 0; i < 2; ++i) {  // the first frame measures and places
    const auto frame = ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) {
      p.fill_rect(window, ui_paint::Rgba::from_linear(palette.canvas));
      browser->paint(p, palette, window);
    }});
    if (i == 1) ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("document-browser.png"));
  }
}

TEST_F(HostGolden, UnavailableTileOfAFailedLoad) {
  ui_core::ComponentRegistry registry;
  tabpane::PanelCtx pctx;
  pctx.fonts = &test_fonts();
  DockContentBuilder builder(registry, quiet_kit(ui_paint::Theme::light()), pctx, no_panels());
  HostContext ctx;
  ctx.builder = &builder;
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(os::Env::from_map({{"XDG_DATA_HOME", root_.string()}}), "GOLDEN", ctx);
  dashboard::DashboardEntry tile =
      host->unavailable_tile("d-42", dashboard_persist::PersistError::of(dashboard_persist::PersistError::Kind::FormatError));
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("refused the restore door"), std::string::npos);
  ASSERT_TRUE(tile.content);
  ASSERT_FALSE(tile.content->is_empty());
  EXPECT_EQ(tile.name, "Unavailable");

  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Rect window{0, 0, 1600, 900};
  tile.content->set_bounds({40, 40, 1520, 820});
  for (int i = 0; i < 120; ++i) tile.content->tick(1.0f / 60.0f);
  ui_paint_testing::RenderOptions o;
  o.clear = palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) {
    p.fill_rect(window, ui_paint::Rgba::from_linear(palette.canvas));
    ui_core::PaintContext pc{p, test_fonts(), palette, &ui_paint_testing::test_icons()};
    tile.content->paint(pc, pctx);
    tile.content->paint_overlay(pc, pctx);
  }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("unavailable-tile.png"));
}

}  // namespace
}  // namespace document_host
