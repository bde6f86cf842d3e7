// Device set-up and window surfaces over the no-op back end (and one GL
// smoke run): size rules, target re-creation, format choice and the fatal
// set-up failures.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gpu/noop.hpp"
#include "ui-shell-gfx/gpu.hpp"
#include "ui-shell-gfx/testing/sdl_window.hpp"

namespace ui_shell_gfx {
namespace {

// A window with no system counterpart: tests choose its size and can clear `shown` before a
// surface is created to get a hidden one.
class FakeWindow final : public SurfaceWindow {
 public:
  FakeWindow(std::uint32_t w, std::uint32_t h) : w_(w), h_(h) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {w_, h_}; }
  // The cast is needed because this method is const while the source takes a non-const pointer.
  // The object's own address serves as the native handle.
  gpu::SurfaceSource surface_source() const override { return {const_cast<FakeWindow*>(this)}; }
  void pre_present_notify() override { ++notified; }
  bool visible() const override { return shown; }
  std::uint32_t w_, h_;
  int notified = 0;
  bool shown = true;
};

// Runs `init_gpu` over the no-op back end. Set the `hooks` fields before `open`, since set-up
// reads them, and read their counters afterwards. `hooks` is declared first, so it is destroyed
// after the context and surface.
struct Boot {
  std::shared_ptr<gpu::noop::Hooks> hooks = std::make_shared<gpu::noop::Hooks>();
  std::string err;
  std::optional<std::pair<GpuContext, WindowSurface>> opened;
  void open(std::uint32_t w, std::uint32_t h, GpuConfig config) {
    auto window = std::make_shared<FakeWindow>(w, h);
    ::testing::internal::CaptureStderr();
    // The capture encloses just this call, so `err` holds exactly what set-up printed.
    opened.emplace(init_gpu(window, config, gpu::Instance::create_noop(hooks)));
    err = ::testing::internal::GetCapturedStderr();
  }
  GpuConfig depth_config() { return {.depth_format = gpu::TextureFormat::Depth32Float}; }
};

// With 100 on a 128 adapter both the override and the floor are capped: max(min(100, 128),
// min(256, 128)) is 128. 20000 is cut to the adapter's 16384, and without an override a 32768
// adapter still gives 16384.
TEST(ChooseMaxTexture, FollowsTheAdapterAndTheOverride) {
  struct Case {
    std::optional<std::uint32_t> override_value;
    std::uint32_t adapter, expected;
  } cases[] = {
      {std::nullopt, 16384, 16384}, {std::nullopt, 32768, 16384}, {std::nullopt, 4096, 4096},
      {100, 16384, 256},            {20000, 16384, 16384},        {100, 128, 128},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_max_texture_2d(c.override_value, c.adapter), c.expected);
}

TEST(InitGpu, PrintsItsProgressAndOpensTheDevice) {
  Boot b;
  b.hooks->adapter_name = "test adapter";
  b.open(640, 480, b.depth_config());
  auto& [ctx, first] = *b.opened;
  // Compares the whole text, so any added, reworded or reordered progress line in `init_gpu` has
  // to be changed here too.
  EXPECT_EQ(b.err,
            "[ui-shell] backends: NOOP\n"
            "[ui-shell] surface created (640x480), requesting adapter...\n"
            "[ui-shell] adapter: test adapter (backend: Noop, type: Cpu)\n"
            "[ui-shell] max_texture_dimension_2d 16384 (adapter 16384; the glyph atlas grows to it)\n"
            "[ui-shell] device + queue ready\n"
            "[ui-shell] first window configured (Rgba8UnormSrgb)\n");
  EXPECT_EQ(ctx.adapter_name, "test adapter");
  EXPECT_EQ(ctx.device.limits().max_texture_dimension_2d, 16384u);
  EXPECT_EQ(ctx.device.features(), 0u);
  EXPECT_EQ(first.width(), 640u);
  EXPECT_EQ(first.config.present_mode, gpu::PresentMode::AutoVsync);
  EXPECT_EQ(first.config.desired_maximum_frame_latency, 1u);
  EXPECT_TRUE(first.depth_view);
  // The trailing x4 is `kSampleCount`, which both targets must share.
  EXPECT_EQ(b.hooks->count("create_texture \"window msaa\" 640x480 Rgba8UnormSrgb x4"), 1u);
  EXPECT_EQ(b.hooks->count("create_texture \"depth\" 640x480 Depth32Float x4"), 1u);
}

TEST(InitGpu, OverrideAndMissingFeaturesAreReported) {
  Boot b;
  b.hooks->features = 0;
  // 2000 is above the 1024 that a 10x10 window needs, so the override is kept and not raised. No
  // depth format is given, hence no depth view below.
  b.open(10, 10, {.max_texture_2d_override = 2000, .wanted_features = gpu::Feature::TimestampQuery});
  EXPECT_NE(b.err.find("[ui-shell] wanted features the adapter lacks, dropped: {TIMESTAMP_QUERY}\n"), std::string::npos);
  EXPECT_NE(b.err.find("[ui-shell] max_texture_dimension_2d 2000 (adapter 16384; the glyph atlas grows to it; the host's "
                       "diagnostic override -- the atlas fills early)\n"),
            std::string::npos);
  EXPECT_EQ(b.opened->first.device.features(), 0u);
  EXPECT_FALSE(b.opened->second.depth_view);
}

// An override below what the window needs would have its own targets (and
// the glyph atlas) refused: it is raised to the need, with a line, and the
// window's textures are all created.
TEST(InitGpu, OverrideBelowTheWindowIsRaisedToItsNeed) {
  // `want` is the limit the device must end up with, and `line` tells whether the message about
  // raising it must appear. An override of 1600 at 1600x900 meets the need exactly, so nothing is
  // printed. 900 at 800x900 covers the window but not the 1024-texel minimum, so it is raised.
  struct Case {
    std::uint32_t override_value, w, h, adapter, want;
    bool line;
  } cases[] = {
      {0, 1600, 900, 16384, 1600, true},    {1, 1600, 900, 16384, 1600, true},
      {1024, 1600, 900, 16384, 1600, true}, {1599, 1600, 900, 16384, 1600, true},
      {1600, 1600, 900, 16384, 1600, false}, {900, 800, 900, 16384, 1024, true},
      {0, 200, 150, 16384, 1024, true},     {4096, 1600, 900, 16384, 4096, false},
      {0, 1600, 900, 512, 512, true},  // the adapter's own limit stays the ceiling
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "DASH_TEX_MAX " << c.override_value << " at " << c.w << "x" << c.h);
    Boot b;
    b.hooks->max_texture_dimension_2d = c.adapter;
    b.open(c.w, c.h, {.max_texture_2d_override = c.override_value, .depth_format = gpu::TextureFormat::Depth32Float});
    auto& [ctx, first] = *b.opened;
    EXPECT_EQ(ctx.device.limits().max_texture_dimension_2d, c.want);
    // Built for every case, also those where it must be absent; the next check compares its
    // presence with `line`.
    const std::string line = fmt::format("[ui-shell] DASH_TEX_MAX {} is below what the {}x{} window needs; using {}\n",
                                         c.override_value, c.w, c.h, c.want);
    EXPECT_EQ(b.err.find(line) != std::string::npos, c.line) << b.err;
    // Width alone decides here because no case has a height that exceeds the limit while its width
    // fits. Only the last case, 512 against 1600, takes the other branch.
    if (c.want >= c.w) {
      // GoogleTest evaluates the streamed part only when the check fails, so `last_error()` is not
      // dereferenced when there is no error.
      EXPECT_EQ(ctx.device.error_count(), 0u) << ctx.device.last_error()->message;
      EXPECT_TRUE(first.surface.acquire().frame);
    } else {
      // A window past the adapter's limit: its frame is refused and never
      // handed out.
      EXPECT_EQ(first.surface.acquire().status, gpu::SurfaceStatus::Validation);
    }
  }
}

// Relies on the no-op adapter offering TimestampQuery unless a test clears `features`.
TEST(InitGpu, WantedFeaturesTheAdapterHasAreRequired) {
  Boot b;
  b.open(10, 10, {.wanted_features = gpu::Feature::TimestampQuery});
  EXPECT_EQ(b.opened->first.device.features(), gpu::Feature::TimestampQuery);
  EXPECT_EQ(b.err.find("dropped"), std::string::npos);
}

TEST(InitGpu, NonSrgbSurfaceTakesTheFirstFormat) {
  Boot b;
  // Neither format is sRGB, so the search finds nothing and the first entry is taken; the order of
  // this list is what the test checks.
  b.hooks->surface_formats = {gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Rgba8Unorm};
  b.open(10, 10, {});
  EXPECT_EQ(b.opened->first.surface_format, gpu::TextureFormat::Bgra8Unorm);
}

TEST(InitGpu, MinimisedWindowIsConfiguredAtOneByOne) {
  Boot b;
  // 0x0 is what a minimised window reports. The surface and both targets must all use the size
  // raised to 1x1.
  b.open(0, 0, b.depth_config());
  auto& first = b.opened->second;
  EXPECT_EQ(first.width(), 1u);
  EXPECT_EQ(first.height(), 1u);
  EXPECT_EQ(b.hooks->count("create_texture \"window msaa\" 1x1"), 1u);
  EXPECT_EQ(b.hooks->count("create_texture \"depth\" 1x1"), 1u);
  EXPECT_EQ(b.hooks->count("configure surface 1 1x1"), 1u);
}

TEST(WindowSurface, ResizeAlwaysRecreatesTargetsAndVsyncNever) {
  Boot b;
  b.open(64, 32, b.depth_config());
  auto& [ctx, first] = *b.opened;
  // Taken after set-up, so it already includes the first window's colour and depth targets.
  auto live = b.hooks->live_textures;
  first.resize(ctx, 64, 32);  // same size: reconfigured all the same
  // One from `open` and one from `resize`, which does not skip an unchanged size.
  EXPECT_EQ(b.hooks->count("create_texture \"window msaa\" 64x32"), 2u);
  EXPECT_EQ(b.hooks->live_textures, live);  // the old targets were released
  auto textures = b.hooks->count("create_texture");
  auto configures = b.hooks->configures;
  first.set_vsync(ctx, false);
  // Repeating the same mode still configures again, hence the two extra configures expected next.
  first.set_vsync(ctx, false);
  EXPECT_EQ(b.hooks->configures, configures + 2);
  EXPECT_EQ(b.hooks->count("create_texture \"window msaa\""), 2u);
  // No texture: a surface frame is made at the next acquire, not per configure.
  EXPECT_EQ(b.hooks->count("create_texture"), textures);
  EXPECT_EQ(first.config.present_mode, gpu::PresentMode::AutoNoVsync);
  // Each side is raised on its own: 0 becomes 1 while 7 stays.
  first.resize(ctx, 0, 7);
  EXPECT_EQ(first.width(), 1u);
  EXPECT_EQ(first.height(), 7u);
}

// Covers both ways to make a later window: `create` in one call, and `create_window_surface`
// followed by `from_created`. The inner scope ends both surfaces so that their destructors can be
// checked through the texture count.
TEST(WindowSurface, FurtherWindowsShareTheFormatAndReleaseOnDrop) {
  Boot b;
  b.open(64, 32, b.depth_config());
  auto& [ctx, first] = *b.opened;
  auto live = b.hooks->live_textures;
  {
    auto second = WindowSurface::create(ctx, std::make_shared<FakeWindow>(20, 10), true);
    EXPECT_EQ(second.config.format, ctx.surface_format);
    EXPECT_EQ(second.width(), 20u);
    auto created = create_window_surface(ctx, std::make_shared<FakeWindow>(5, 6));
    EXPECT_EQ(created.width, 5u);
    auto third = WindowSurface::from_created(ctx, std::move(created), false);
    EXPECT_EQ(third.height(), 6u);
    EXPECT_GT(b.hooks->live_textures, live);
  }
  // The count returns to its earlier value only if both destructors free their colour and depth
  // targets.
  EXPECT_EQ(b.hooks->live_textures, live);
}

// A hidden window's surface holds no draw targets until a frame asks for
// them; letting them go and making them again gives targets of the
// configured size, and a shown window's surface has them from the start.
TEST(WindowSurface, AHiddenWindowsTargetsWaitForTheFirstFrame) {
  Boot b;
  b.open(64, 32, b.depth_config());
  auto& [ctx, first] = *b.opened;
  const auto live = b.hooks->live_textures;
  auto hidden_window = std::make_shared<FakeWindow>(40, 30);
  // Must be set before `create`, which reads the visibility once while making the surface.
  hidden_window->shown = false;
  auto hidden = WindowSurface::create(ctx, hidden_window, true);
  EXPECT_FALSE(hidden.has_targets());
  EXPECT_FALSE(hidden.depth_view.has_value());
  // Not even the surface's frame: that waits for the first acquire.
  EXPECT_EQ(b.hooks->live_textures, live);
  const auto msaa_made = b.hooks->count("create_texture \"window msaa\"");
  hidden.ensure_targets(ctx);
  EXPECT_TRUE(hidden.has_targets());
  EXPECT_TRUE(hidden.depth_view.has_value());
  // Two textures: one colour and one depth, since this context has a depth format.
  EXPECT_EQ(b.hooks->live_textures, live + 2);
  EXPECT_EQ(b.hooks->count("create_texture \"window msaa\""), msaa_made + 1);
  hidden.ensure_targets(ctx);  // already there: nothing made
  EXPECT_EQ(b.hooks->live_textures, live + 2);
  hidden.release_targets();
  EXPECT_EQ(b.hooks->live_textures, live);
  // Rebuilds after a release, using the size still held in `config`; the window is not asked
  // again.
  hidden.ensure_targets(ctx);
  EXPECT_EQ(b.hooks->live_textures, live + 2);
  ASSERT_TRUE(hidden.surface.acquire().frame);
  EXPECT_EQ(b.hooks->live_textures, live + 3);  // the frame, once one is handed out
  EXPECT_EQ(hidden.width(), 40u);
  EXPECT_EQ(hidden.height(), 30u);

  auto shown = WindowSurface::create(ctx, std::make_shared<FakeWindow>(20, 10), true);
  EXPECT_TRUE(shown.has_targets());
  EXPECT_TRUE(shown.depth_view.has_value());
}

// GoogleTest runs each statement in a child process, so the exit does not end the test run, and
// matches `message` as a pattern within its stderr. A partial message is therefore enough. The
// hooks are created inside the statement, so each case starts from fresh ones.
TEST(InitGpuDeathTest, SetupFailuresEndTheProcessWithTheirMessage) {
  struct Case {
    // A plain function pointer suffices because the lambdas capture nothing.
    void (*shape)(gpu::noop::Hooks&);
    const char* message;
  } cases[] = {
      {[](gpu::noop::Hooks& h) { h.refuse_adapter = true; }, "no suitable GPU adapter found"},
      {[](gpu::noop::Hooks& h) { h.refuse_device = true; }, "request device"},
      {[](gpu::noop::Hooks& h) { h.refuse_surface = true; }, "create surface"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          auto hooks = std::make_shared<gpu::noop::Hooks>();
          c.shape(*hooks);
          init_gpu(std::make_shared<FakeWindow>(8, 8), {}, gpu::Instance::create_noop(hooks));
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

TEST(InitGpuGl, OpensLlvmpipeOnARealWindow) {
  // Declared before the context and surface so that it is destroyed after them: the surface must
  // go while the SDL window still exists.
  ui_shell_gfx_testing::SdlTestWindow sdl;
  ASSERT_TRUE(sdl.open("gfx", 96, 64, false));
  ::testing::internal::CaptureStderr();
  // The instance argument is left out, so this run takes the default GL back end.
  auto [ctx, first] = init_gpu(sdl.window(), {.depth_format = gpu::TextureFormat::Depth32Float});
  auto err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ui-shell] backends: GL\n"), std::string::npos);
  // Expects a software rasteriser: on a hardware GL driver the device type would not be Cpu and
  // this check would fail.
  EXPECT_NE(err.find("(backend: Gl, type: Cpu)"), std::string::npos) << err;
  EXPECT_EQ(ctx.surface_format, gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(first.width(), 96u);
  EXPECT_EQ(ctx.device.error_count(), 0u);
}

}  // namespace
}  // namespace ui_shell_gfx
