// The first drawn frame on llvmpipe: a window's stage, read back through the
// golden path and compared with the expected picture. sRGB resolves differ
// slightly between drivers, hence the tolerance. Set TAVRIN_UPDATE_GOLDEN=1
// to rewrite the expected picture after a deliberate change.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/stage.hpp"

namespace dashboard_gfx {
namespace {

class SdlWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  explicit SdlWindow(SDL_Window* w) : w_(w) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int a = 0, b = 0;
    SDL_GL_GetDrawableSize(w_, &a, &b);
    return {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
  }
  gpu::SurfaceSource surface_source() const override { return {w_}; }
  void pre_present_notify() override { ++notified; }
  int notified = 0;

 private:
  SDL_Window* w_;
};

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

std::optional<Picture> read_png(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
  img.format = PNG_FORMAT_RGBA;
  Picture p{img.width, img.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(img))};
  if (!png_image_finish_read(&img, nullptr, p.rgba.data(), 0, nullptr)) return std::nullopt;
  return p;
}

bool write_png(const std::string& path, const Picture& p) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = p.width;
  img.height = p.height;
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, p.rgba.data(), 0, nullptr) != 0;
}

Picture unpad(const ReadbackPixels& px) {
  Picture p{px.width, px.height, std::vector<std::uint8_t>(std::size_t(px.width) * px.height * 4)};
  for (std::uint32_t y = 0; y < px.height; ++y) {
    std::memcpy(&p.rgba[std::size_t(y) * px.width * 4], &px.bytes[std::size_t(y) * px.row_pitch], px.width * 4);
  }
  return p;
}

// The same first frame through either executor arm: the threaded arm draws
// it on the render thread, so its notices are awaited (2 s at most).
void first_frame_matches(bool inline_arm) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  constexpr int kW = 480, kH = 300;
  SDL_Window* sdl = SDL_CreateWindow("first frame", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  SDL_PumpEvents();
  auto window = std::make_shared<SdlWindow>(sdl);
  {
    ::testing::internal::CaptureStderr();
    if (inline_arm)
      setenv("DASH_RENDER_INLINE", "1", 1);
    else
      unsetenv("DASH_RENDER_INLINE");
    ExecutorHandle handle = ExecutorHandle::spawn({{1, window}}, RenderConfig{}, FontBundle{}, nullptr);
    auto boot_log = ::testing::internal::GetCapturedStderr();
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
    Picture got = unpad(*readback->pixels);

    const std::string path = std::string(TAVRIN_TEST_DATA_DIR) + "/first_frame.png";
    if (std::getenv("TAVRIN_UPDATE_GOLDEN")) {
      ASSERT_TRUE(write_png(path, got));
    }
    auto want = read_png(path);
    ASSERT_TRUE(want) << "missing " << path;
    ASSERT_EQ(want->width, got.width);
    ASSERT_EQ(want->height, got.height);
    int worst = 0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < got.rgba.size(); ++i) {
      int d = std::abs(int(got.rgba[i]) - int(want->rgba[i]));
      worst = std::max(worst, d);
      if (d > 3) ++off;
    }
    EXPECT_LE(off, got.rgba.size() / 1000) << "worst channel difference " << worst;
    handle.shutdown();
  }
  SDL_DestroyWindow(sdl);
  SDL_Quit();
}

TEST(FirstFrameGl, StageMatchesTheExpectedPicture) { first_frame_matches(true); }
TEST(FirstFrameGl, ThreadedArmDrawsTheSamePicture) { first_frame_matches(false); }

}  // namespace
}  // namespace dashboard_gfx
