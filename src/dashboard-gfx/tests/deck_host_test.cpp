// The deck of slides through the render host over the no-op back end: the
// surface's capture reports its pixel size, a frame's deck packet records
// its slide's picture once and keeps the render side drawing while the
// slides move.
#include "fixture.hpp"

#include "dashboard-gfx/deck_packet.hpp"
#include "dashboard-gfx/notices.hpp"
#include "viewer_scene.hpp"

namespace dashboard_gfx {
// A named namespace: the tests of this target share one unity build.
namespace deck_host_test {

// Boots a RenderHost on a no-op device, feeds it hand-built viewer frames and checks the
// FrameReport that each render_frame returns. One helper builds the frame and its scene, the other
// a deck packet that several frames can share. Time is passed in by the caller in milliseconds, so
// where the motion stands depends on those arguments and not on a clock.
constexpr std::uint32_t kWidth = 320, kHeight = 200;

ViewerFrame cards_frame(std::uint64_t generation, std::shared_ptr<const DeckPacket> deck) {
  testing::CylinderOptions o;
  o.cards = 2;
  o.width = kWidth;
  o.height = kHeight;
  ViewerFrame f = testing::viewer_frame(generation, kWidth, kHeight);
  f.viewer_scene =
      std::make_shared<const dashboard_scene::Scene>(dashboard_scene::Scene{testing::cylinder_scene(o), {}});
  f.deck = std::move(deck);
  return f;
}

std::shared_ptr<const DeckPacket> moving_deck() {
  auto p = std::make_shared<DeckPacket>();
  // The deck starts 40 px in and reaches the right edge: 40 + 280 = kWidth.
  p->area = {40, 0, 280, kHeight};
  // Item 0 has no body of its own; it stands for the captured surface, while item 1 brings a
  // picture to record.
  p->items.push_back(DeckPacketItem{{0, 0, kWidth, kHeight}, 0, {}});
  p->items.push_back(DeckPacketItem{{40, 0, 280, kHeight}, 1,
                                    dashboard_scene::Body::make(testing::dashboard_list(3, 280, kHeight, 1))});
  dashboard_scene::DeckMotion m;
  // Slide 1 starts one deck width (280) to the right of slide 0.
  m.slides = {dashboard_scene::Slide{0, 0, 1}, dashboard_scene::Slide{1, 280, 1}};
  // Runs from 1000 for 320 ms, so it ends at 1320: frames at 1100 and 1200 fall inside the motion,
  // one at 2000 after it.
  m.tween = dashboard_scene::Tween{1000, 320, 0, 1, dashboard_scene::kSmootherstep};
  m.current = 1;
  m.width = 280;
  p->motion = m;
  return p;
}

TEST(DeckOnTheHost, TheCaptureReportsThePixelSizeTheDeckChecksAgainst) {
  testing::NoopHost n(1, kWidth, kHeight);
  RenderHost host = n.boot();
  host.apply_command(command::DeckSnapshot{});
  FrameReport r = host.render_frame(1, cards_frame(1, nullptr), 0.0);
  ASSERT_TRUE(r.deck_snapshot_drawn);
  EXPECT_EQ(r.deck_snapshot_width, kWidth);
  EXPECT_EQ(r.deck_snapshot_height, kHeight);
  // Without this flag the test would pass when no matching notice came at all.
  bool found = false;
  for (const RenderNotice& notice : report_notices(1, r)) {
    if (const auto* d = std::get_if<notice::DeckSnapshotDone>(&notice)) {
      found = true;
      EXPECT_EQ(d->width, kWidth);
      EXPECT_EQ(d->height, kHeight);
    }
  }
  EXPECT_TRUE(found) << "the capture's notice carries its size home";
}

TEST(DeckOnTheHost, AMovingDeckRecordsItsSlideOnceAndKeepsTheRenderSideDrawing) {
  testing::NoopHost n(1, kWidth, kHeight);
  RenderHost host = n.boot();
  // The same packet goes into three frames, so only the frame generation and the time change, not
  // the slide's picture.
  const auto deck = moving_deck();
  FrameReport first = host.render_frame(1, cards_frame(1, deck), 1100.0);
  EXPECT_EQ(first.builder.deck_recorded, 1u);
  EXPECT_EQ(n.hooks->count("pass \"deck card\""), 1u);
  EXPECT_EQ(first.builder.live_animation, std::optional<std::string>("deck"));
  FrameReport later = host.render_frame(1, cards_frame(2, deck), 1200.0);
  EXPECT_EQ(later.builder.deck_recorded, 0u) << "an unchanged picture is not recorded again";
  // The count runs over both frames, so it stays at 1 when the second adds no pass.
  EXPECT_EQ(n.hooks->count("pass \"deck card\""), 1u);
  FrameReport settled = host.render_frame(1, cards_frame(3, deck), 2000.0);
  EXPECT_NE(settled.builder.live_animation, std::optional<std::string>("deck")) << "the motion has ended";
  FrameReport alone = host.render_frame(1, cards_frame(4, nullptr), 2100.0);
  EXPECT_EQ(alone.builder.deck_recorded, 0u);
}

}  // namespace deck_host_test
}  // namespace dashboard_gfx
