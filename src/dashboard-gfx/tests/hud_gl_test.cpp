// The head-up display's text on llvmpipe: laid out by the text painter,
// rasterised by the real glyph ladder's worker that the host steps each
// frame (frames owe work until every glyph is resident), then drawn by the
// text layer into a multisampled target, with and without the text: the
// text must put ink inside the HUD box and nowhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/hud.hpp"
#include "dashboard-gfx/stage.hpp"
#include "gl_executor.hpp"
#include "gl_target.hpp"

namespace dashboard_gfx {
namespace {

constexpr std::uint32_t kW = 480, kH = 200;
constexpr float kBoxY = kH - 64.0f;

struct Frame {
  bool pending = false;
  bool answered = false;  // a read-back notice came with the frame
  std::optional<ReadbackPixels> pixels;
};

Frame draw(ExecutorHandle& handle, std::uint64_t generation, std::shared_ptr<const HudRecord> hud, bool readback) {
  if (readback) handle.send(command::GoldenReadback{1});
  ViewerFrame f;
  f.generation = generation;
  f.width = kW;
  f.height = kH;
  f.scene = stage_scene(kW, kH, 1.0f);
  f.hud = std::move(hud);
  handle.publish(1, std::move(f));
  Frame out;
  for (auto& [id, n] : handle.take_notices()) {
    if (auto* t = std::get_if<notice::Timing>(&n)) out.pending = t->block.pending != 0;
    if (auto* r = std::get_if<notice::Readback>(&n)) {
      out.answered = true;
      out.pixels = r->pixels;
    }
  }
  return out;
}

// `text` laid out as the HUD's lines are, in its box along the bottom.
std::shared_ptr<const HudRecord> hud_record(const char* text) {
  ui_paint::TextPainter painter;
  painter.begin_frame();
  painter.text_regular(text, 12, 16, 0, 8, kBoxY + 16, 0xFFE6E9EF, ui_paint::Rect{0, kBoxY, float(kW), 64});
  ui_paint::GlyphBatch batch;
  painter.draw(test_fonts(), batch);
  auto hud = std::make_shared<HudRecord>();
  hud->revision = 1;
  hud->glyphs = std::move(batch.glyphs);
  return hud;
}

TEST(HudTextGl, TextInksTheHudBoxOnly) {
  testing::GlExecutor exec;
  ASSERT_TRUE(exec.start("hud", kW, kH, true));
  ExecutorHandle& handle = *exec;
  const auto hud = hud_record("     0 fps   0.00 ms | HUD\n[V] vsync  [T] theme");
  ASSERT_GT(hud->glyphs.size(), 30u);

  // The first frames owe their glyphs until the worker delivers them.
  std::uint64_t generation = 0;
  Frame f = draw(handle, ++generation, hud, false);
  EXPECT_TRUE(f.pending);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (f.pending && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f = draw(handle, ++generation, hud, false);
  }
  ASSERT_FALSE(f.pending) << "the glyph worker did not deliver the HUD's glyphs";

  // The host's final pass draws the text after the golden read-back has
  // taken its copy, so the pixels are checked on a target of the test's
  // own: the same text layer, ladder and device, 4x multisampled and
  // resolved, as in the final pass.
  RenderHost& host = static_cast<InlineExecutor*>(handle.executor_for_tests())->host();
  ViewerGfx& shared = host.shared();
  ASSERT_TRUE(shared.has_glyph_rasteriser());
  gpu::Device& d = shared.device;
  HudText text(d, gpu::TextureFormat::Rgba8UnormSrgb, 4);
  auto picture = [&](bool with_text) {
    shared.ladder->begin_frame(++shared.ladder_frame);
    shared.ladder->adopt();
    HudRecord none;
    EXPECT_FALSE(text.prepare(*shared.ladder, with_text ? *hud : none, 1.0f, kW, kH));
    testing::GlTarget t(d, kW, kH, 4, gpu::TextureFormat::Rgba8UnormSrgb);
    gpu::ColorAttachment ca{.view = t.msaa_view, .clear_value = {0.011, 0.013, 0.02, 1}};
    auto enc = d.create_command_encoder("hud test");
    auto pass = enc.begin_render_pass({.label = "hud test", .color_attachments = {&ca, 1}});
    text.draw(pass, *shared.ladder);
    pass.end();
    return t.finish(std::move(enc));
  };
  const ui_paint_testing::Frame a = picture(true);
  const ui_paint_testing::Frame b = picture(false);
  EXPECT_EQ(d.error_count(), 0u);
  std::size_t ink_in_box = 0, ink_outside = 0;
  std::uint32_t min_x = kW, max_y = 0;
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::size_t i = (std::size_t(y) * kW + x) * 4;
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
      if (diff <= 40) continue;
      if (y >= kBoxY) {
        ++ink_in_box;
        min_x = std::min(min_x, x);
        max_y = std::max(max_y, y);
      } else {
        ++ink_outside;
      }
    }
  }
  EXPECT_GT(ink_in_box, 400u);
  EXPECT_EQ(ink_outside, 0u);
  EXPECT_GE(min_x, 8u);  // inset from the left edge
  EXPECT_LE(min_x, 12u);
  EXPECT_GT(max_y, kBoxY + 32);  // the second line is drawn too
}

// A read-back asked for while the frame still owes glyphs waits for the
// first frame that owes nothing: a capture never shows a stand-in rung or a
// missing glyph.
TEST(HudTextGl, AReadbackWaitsForTheGlyphsItsFrameOwes) {
  testing::GlExecutor exec;
  ASSERT_TRUE(exec.start("hud", kW, kH, true));
  ExecutorHandle& handle = *exec;
  const auto hud = hud_record("Readback waits | 0123456789");

  std::uint64_t generation = 0;
  Frame f = draw(handle, ++generation, hud, true);
  ASSERT_TRUE(f.pending);  // nothing rastered yet: the first frame owes every glyph
  EXPECT_FALSE(f.answered);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!f.answered && std::chrono::steady_clock::now() < deadline) {
    EXPECT_TRUE(f.pending);  // no frame that owed glyphs was taken
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f = draw(handle, ++generation, hud, false);
  }
  ASSERT_TRUE(f.answered) << "the read-back was never answered";
  EXPECT_FALSE(f.pending);
  ASSERT_TRUE(f.pixels);
  EXPECT_EQ(f.pixels->width, kW);
  // Answered once: the next frame carries no read-back.
  EXPECT_FALSE(draw(handle, ++generation, hud, false).answered);
}

}  // namespace
}  // namespace dashboard_gfx
