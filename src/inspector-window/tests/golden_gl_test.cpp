// Golden pictures of the event inspector as a user sees it at its opening
// size on a 1600 by 900 screen: an event whose payload is a data document,
// on its "Data" tab (tests/data/event-inspector.png), and Show changes of the
// mock wire's two latest fires of the Holdings Watch feed
// (tests/data/event-inspector-changes.png), and the same comparison's
// summary on its "Raw" tab, the fires' times as dates and times of day
// (tests/data/event-inspector-changes-summary.png). The docs/ pictures of
// the inspector are the client's.
#include <gtest/gtest.h>

#include <optional>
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

// Show changes of the mock wire's first feed fired twice: at the mock's
// start, or at `at` and two seconds later.
ChangesAsk changes_of_two_mock_fires(std::optional<std::uint64_t> at = std::nullopt) {
  wire::MockWire mock;
  const wire::FeedAddress feed = wire::MockWire::seed().front().feed;
  if (at) mock.pump(*at);
  mock.fire_feed(feed);
  if (at) mock.pump(*at + 2000);
  mock.fire_feed(feed);
  auto fires = mock.last_two_fires(feed);
  EXPECT_TRUE(fires);
  ChangesAsk ask;
  ask.header = header(43, "Holdings Watch publication");
  ask.name = std::string(wire::mock_world::kHoldingsWatch);
  if (fires)
    ask.fires.fires = std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(std::move((*fires)[0]),
                                                                                  std::move((*fires)[1]));
  return ask;
}

TEST_F(InspectorGolden, ShowChangesOfTwoMockFires) {
  auto& fonts = test_fonts();
  InspectorWindow w(fonts, [] { return WindowLook{}; });
  w.set_os_drag(true);
  w.show_changes(changes_of_two_mock_fires(), fonts);
  frames(w, 30);
  ASSERT_NE(w.pane(), nullptr);
  ASSERT_EQ(w.inspect().tab(), hub::inspect::kData);
  expect(w, "event-inspector-changes.png");
}

// The summary names each fire with its date and time of day (here in UTC,
// the fires two seconds apart on the mock's clock), not its milliseconds
// since 1970.
TEST_F(InspectorGolden, ShowChangesSummaryOnItsRawTab) {
  auto& fonts = test_fonts();
  InspectorWindow w(fonts, [] { return WindowLook{}; });
  w.set_os_drag(true);
  w.set_time_zone(nullptr);
  w.show_changes(changes_of_two_mock_fires(1785922212000), fonts);  // 5 Aug 2026 09:30:12 UTC
  frames(w, 30);
  ASSERT_TRUE(w.body().text);
  EXPECT_NE(w.body().text->find(" at 5 Aug 2026 09:30:12\n"), std::string::npos) << *w.body().text;
  EXPECT_NE(w.body().text->find(" at 5 Aug 2026 09:30:14\n"), std::string::npos) << *w.body().text;
  const Rect raw = w.inspect().tab_rect(hub::inspect::kRaw);
  ASSERT_TRUE(w.pointer_down(raw.x + raw.width / 2, raw.y + raw.height / 2));
  w.pointer_up(raw.x + raw.width / 2, raw.y + raw.height / 2);
  frames(w, 30);
  ASSERT_EQ(w.inspect().tab(), hub::inspect::kRaw);
  expect(w, "event-inspector-changes-summary.png");
}

}  // namespace
}  // namespace inspector_window
