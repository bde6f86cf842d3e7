// The first drawn frame on llvmpipe: a window's stage, read back through the
// golden path and compared with the expected picture. sRGB resolves differ
// slightly between drivers, hence the tolerance. Set TAVRIN_UPDATE_GOLDEN=1
// to rewrite the expected picture after a deliberate change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/stage.hpp"
#include "gl_executor.hpp"
#include "gpu/testing/png.hpp"

namespace dashboard_gfx {
namespace {

// The same first frame through either executor arm: the threaded arm draws
// it on the render thread, so its notices are awaited (2 s at most).
void first_frame_matches(bool inline_arm) {
  constexpr int kW = 480, kH = 300;
  testing::GlExecutor exec;
  ASSERT_TRUE(exec.start("first frame", kW, kH, false, inline_arm));
  ExecutorHandle& handle = *exec;
  const auto& window = exec.sdl.window();
  const std::string& boot_log = exec.boot_log;
  EXPECT_NE(boot_log.find(inline_arm ? "[render] executor: INLINE" : "[render] executor: THREADED"),
            std::string::npos)
      << boot_log;
  EXPECT_NE(handle.status_text().find("llvmpipe"), std::string::npos);

  handle.send(command::GoldenReadback{1});
  ViewerFrame frame;
  frame.generation = 1;
  frame.width = kW;
  frame.height = kH;
  frame.scene = stage_scene(kW, kH, 1.0f);
  handle.publish(1, std::move(frame));
  std::vector<std::pair<TargetId, RenderNotice>> notices;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto has_readback = [&] {
    for (const auto& [id, n] : notices)
      if (std::holds_alternative<notice::Readback>(n)) return true;
    return false;
  };
  do {
    for (auto& n : handle.take_notices()) notices.push_back(std::move(n));
    if (!has_readback()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (!has_readback() && std::chrono::steady_clock::now() < until);
  const notice::Readback* readback = nullptr;
  const notice::Presented* presented = nullptr;
  for (const auto& [id, n] : notices) {
    if (auto* r = std::get_if<notice::Readback>(&n)) readback = r;
    if (auto* p = std::get_if<notice::Presented>(&n)) presented = p;
  }
  ASSERT_NE(presented, nullptr);
  EXPECT_TRUE(presented->first);
  EXPECT_EQ(window->notified, 1);
  ASSERT_NE(readback, nullptr);
  ASSERT_TRUE(readback->pixels);
  EXPECT_EQ(readback->pixels->row_pitch, readback_row_pitch(kW));
  const ui_paint_testing::Frame got = testing::unpadded(*readback->pixels);

  const std::string path = std::string(TAVRIN_TEST_DATA_DIR) + "/first_frame.png";
  if (std::getenv("TAVRIN_UPDATE_GOLDEN")) {
    ASSERT_TRUE(gpu_testing::write_png(path, got.rgba, got.width, got.height));
  }
  ui_paint_testing::Frame want;
  ASSERT_TRUE(gpu_testing::read_png(path, want.rgba, want.width, want.height)) << "missing " << path;
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  int worst = 0;
  std::size_t off = 0;
  for (std::size_t i = 0; i < got.rgba.size(); ++i) {
    int d = std::abs(int(got.rgba[i]) - int(want.rgba[i]));
    worst = std::max(worst, d);
    if (d > 3) ++off;
  }
  EXPECT_LE(off, got.rgba.size() / 1000) << "worst channel difference " << worst;
}

TEST(FirstFrameGl, StageMatchesTheExpectedPicture) { first_frame_matches(true); }
TEST(FirstFrameGl, ThreadedArmDrawsTheSamePicture) { first_frame_matches(false); }

}  // namespace
}  // namespace dashboard_gfx
