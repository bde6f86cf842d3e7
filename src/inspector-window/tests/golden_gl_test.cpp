// Golden pictures of the event inspector as a user sees it at its opening
// size on a 1600 by 900 screen: an event whose payload is a data document,
// on its "Data" tab (tests/data/event-inspector.png), and Show changes of the
// mock wire's two latest fires of the Holdings Watch feed
// (tests/data/event-inspector-changes.png). The docs/ pictures of the
// inspector are the client's.
#include <gtest/gtest.h>

#include <string>

#include "gpu/testing/gl_device_test.hpp"
#include "support.hpp"
#include "ui-paint/testing/golden.hpp"
#include "wire/mock.hpp"

namespace inspector_window {
namespace {

using namespace test;


// A published positions document, grouped by sector.
constexpr std::string_view kPositions =
    R"({"dataViewSpecDTO":{"name":"Desk positions","dataSpec":{"type":"Position"},)"
    R"("rowGroupings":[{"id":"sector","name":"Sector"}],)"
    R"("columns":[{"id":"name","name":"Name"},{"id":"exposure","name":"Exposure","format":"DP0"},)"
    R"({"id":"weight","name":"Weight","format":"PC1"}]},)"
    R"("tree":{"columns":[{"id":"name"},{"id":"exposure"},{"id":"weight"}],)"
    R"("root":{"aggregates":[null,5350000,1.0],"children":{)"
    R"("Energy":{"aggregates":[null,2100000,0.392],"leaves":[{"values":["Shell",1200000,0.224]},)"
    R"({"values":["TotalEnergies",900000,0.168]}]},)"
    R"("Technology":{"aggregates":[null,2450000,0.458],"leaves":[{"values":["ASML",1500000,0.280]},)"
    R"({"values":["SAP",950000,0.178]}]},)"
    R"("Utilities":{"aggregates":[null,800000,0.150],"leaves":[{"values":["Iberdrola",800000,0.150]}]}}}}})";

// The inspector's OS window as the client shows it on a 1600 by 900 screen,
// once a result with a view asked for its 900 by 620 size.
constexpr Rect kWindow{350, 140, kWishedWidth, kWishedHeight};

class InspectorGolden : public gpu_testing::GlDeviceTest {
 protected:
  void frames(InspectorWindow& w, int n) {
    auto& fonts = test_fonts();
    for (int i = 0; i < n; ++i) {
      w.on_due(fonts);
      w.layout(kWindow);
      w.animate(1.f / 30, fonts);
      w.prepare(fonts, 1);
    }
  }
  void expect(InspectorWindow& w, const std::string& picture) {
    auto& fonts = test_fonts();
    const ui_paint::Palette desk = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
    ui_paint_testing::RenderOptions options;
    options.clear = desk.clear;
    const auto frame = ui_paint_testing::render_ui(
        *device_, options,
        {[&](ui_paint::UiPainter& p) { w.paint(p, fonts); }, [&](ui_paint::UiPainter& p) { w.paint_overlay(p, fonts); }});
    ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/" + picture);
  }
};

TEST_F(InspectorGolden, EventWithADataDocumentOnItsDataTab) {
  auto& fonts = test_fonts();
  InspectorWindow w(fonts, [] { return WindowLook{}; });
  w.set_os_drag(true);
  hub::EventHeader h = header(42, "Desk positions");
  w.inspect_event(ResolveAsk{h, std::make_shared<const std::string>(kPositions)}, fonts);
  frames(w, 30);
  ASSERT_NE(w.pane(), nullptr);
  ASSERT_EQ(w.inspect().tab(), hub::inspect::kData);
  expect(w, "event-inspector.png");
}

TEST_F(InspectorGolden, ShowChangesOfTwoMockFires) {
  auto& fonts = test_fonts();
  wire::MockWire mock;
  const wire::FeedAddress feed = wire::MockWire::seed().front().feed;
  mock.fire_feed(feed);
  mock.fire_feed(feed);
  auto fires = mock.last_two_fires(feed);
  ASSERT_TRUE(fires);
  InspectorWindow w(fonts, [] { return WindowLook{}; });
  w.set_os_drag(true);
  ChangesAsk ask;
  ask.header = header(43, "Holdings Watch publication");
  ask.name = std::string(wire::mock_world::kHoldingsWatch);
  ask.fires.fires = std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(std::move((*fires)[0]),
                                                                                std::move((*fires)[1]));
  w.show_changes(std::move(ask), fonts);
  frames(w, 30);
  ASSERT_NE(w.pane(), nullptr);
  ASSERT_EQ(w.inspect().tab(), hub::inspect::kData);
  expect(w, "event-inspector-changes.png");
}

}  // namespace
}  // namespace inspector_window
