// The HUD's text through the host on the no-op back end: frames owe work
// until the glyph worker has delivered every glyph, then the main window's
// final pass draws the text; other windows and hosts without fonts draw none.
#include "fixture.hpp"

#include <chrono>
#include <thread>

#include "dashboard-gfx/hud.hpp"
#include "dashboard-gfx/threaded.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard_gfx {
namespace {

using testing::NoopHost;
using testing::viewer_frame;

struct HudHost : ::testing::Test {
  text_engine::FontSystem& fonts = test_fonts();
  std::shared_ptr<const HudRecord> hud;

  HudHost() {
    ui_paint::TextPainter painter;
    painter.begin_frame();
    painter.text_regular("12 fps | HUD", 12, 16, 0, 8, 8, 0xFFFFFFFF, ui_paint::Rect{0, 0, 200, 32});
    ui_paint::GlyphBatch batch;
    painter.draw(fonts, batch);
    auto r = std::make_shared<HudRecord>();
    r->revision = 1;
    r->glyphs = std::move(batch.glyphs);
    hud = std::move(r);
  }

  RenderHost boot(NoopHost& n, bool with_fonts) {
    FontBundle bundle;
    if (with_fonts) bundle.setup = std::make_shared<const text_engine::FontSetup>(fonts.setup());
    ::testing::internal::CaptureStderr();
    RenderHost h = RenderHost::boot(n.windows, {}, bundle, gpu::Instance::create_noop(n.hooks));
    ::testing::internal::GetCapturedStderr();
    return h;
  }

  ViewerFrame frame(std::uint64_t generation) {
    ViewerFrame f = viewer_frame(generation);
    f.hud = hud;
    return f;
  }
};

// The lines of the log's last "hud" (or "resolve") pass, up to its end.
std::vector<std::string> last_final_pass(const gpu::noop::Hooks& hooks) {
  std::vector<std::string> out;
  for (std::size_t i = hooks.log.size(); i-- > 0;) {
    if (hooks.log[i].starts_with("pass \"hud\"") || hooks.log[i].starts_with("pass \"resolve\"")) {
      for (std::size_t j = i; j < hooks.log.size() && hooks.log[j] != "end pass"; ++j) out.push_back(hooks.log[j]);
      break;
    }
  }
  return out;
}

TEST_F(HudHost, MainWindowDrawsTheTextOnceItsGlyphsAreResident) {
  NoopHost n{2};
  RenderHost host = boot(n, true);
  ASSERT_TRUE(host.shared().has_glyph_rasteriser());

  FrameReport r = host.render_frame(1, frame(1), 0);
  EXPECT_TRUE(r.builder.work_pending) << "the first frame asks the worker for every glyph";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::uint64_t generation = 1;
  while (r.builder.work_pending && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    r = host.render_frame(1, frame(++generation), 0);
  }
  ASSERT_FALSE(r.builder.work_pending);
  const auto pass = last_final_pass(*n.hooks);
  ASSERT_FALSE(pass.empty());
  EXPECT_EQ(pass.front().rfind("pass \"hud\"", 0), 0u);
  ASSERT_EQ(std::count(pass.begin(), pass.end(), "set_pipeline \"hud text pipeline\""), 1);
  // One instance per inked glyph: "12 fps | HUD" has nine, its spaces none.
  EXPECT_EQ(pass.back(), "draw 6 x9");

  // A frame without the record draws no text; another window never does.
  host.render_frame(1, viewer_frame(++generation), 0);
  for (const auto& l : last_final_pass(*n.hooks)) EXPECT_EQ(l.find("hud text"), std::string::npos) << l;
  r = host.render_frame(2, frame(1), 0);
  EXPECT_FALSE(r.builder.work_pending);
  for (const auto& l : last_final_pass(*n.hooks)) EXPECT_EQ(l.find("hud text"), std::string::npos) << l;
}

TEST_F(HudHost, WithoutFontsThereIsNoRasteriserAndNothingIsOwed) {
  NoopHost n;
  RenderHost host = boot(n, false);
  EXPECT_FALSE(host.shared().has_glyph_rasteriser());
  FrameReport r = host.render_frame(1, frame(1), 0);
  EXPECT_TRUE(r.presented);
  EXPECT_FALSE(r.builder.work_pending);
  EXPECT_EQ(n.hooks->count("hud text"), 0u);
}

}  // namespace
}  // namespace dashboard_gfx

namespace dashboard_gfx {
namespace {

// On the render thread the frame thread publishes once: glyphs that land
// wake the loop, which redraws the stored frame until nothing is owed.
TEST_F(HudHost, ThreadedArmDrawsTheTextOnceItsGlyphsLandWithoutANewFrame) {
  NoopHost n{1};
  ThreadedExecutor exec(boot(n, true), n.windows, nullptr, false);
  exec.publish(1, frame(1));
  // When the rasteriser wins the race, the first frame already has every
  // glyph and owes nothing; otherwise a frame owes glyphs and the loop must
  // redraw the stored frame until a frame owes none.
  bool owed_seen = false, settled = false, drawn_whole = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!settled && !drawn_whole && std::chrono::steady_clock::now() < end) {
    for (auto& [id, list] : exec.take_notices())
      for (auto& notice : list)
        if (const auto* t = std::get_if<notice::Timing>(&notice)) {
          if (t->block.pending != 0) owed_seen = true;
          else if (owed_seen) settled = true;
          else drawn_whole = true;
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  exec.shutdown();
  EXPECT_TRUE(settled || drawn_whole) << "no frame was drawn";
  if (owed_seen) {
    EXPECT_TRUE(settled) << "the stored frame was not redrawn once the glyphs landed";
  }
}

}  // namespace
}  // namespace dashboard_gfx
