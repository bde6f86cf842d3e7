#pragma once
// ui-shell-gfx: the GPU device and the windows' surfaces.
//
// Opens the GPU once per process on the first window (`init_gpu`) and gives
// every window a presentable surface with its own 4x multisampled colour
// target ("window msaa") and depth target ("depth"), re-created on resize.
// It owns no drawing: the render host acquires frames from these surfaces
// and the renderers draw into the targets. The context lives as long as the
// process; a `WindowSurface` belongs to whichever thread renders (the frame
// thread with the inline executor). Set-up failures end the process with
// exit code 1 and their message; nothing here retries or falls back.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gpu/gpu.hpp"

namespace ui_shell_gfx {

// What the GPU set-up needs of a window: its client size in physical pixels,
// what the GPU layer presents to, and the shell's pre-present notification.
class SurfaceWindow {
 public:
  virtual ~SurfaceWindow() = default;
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
  virtual gpu::SurfaceSource surface_source() const = 0;
  virtual void pre_present_notify() = 0;
  // Whether the window shows now (a hidden window's surface starts without
  // its draw targets).
  virtual bool visible() const { return true; }
};
using WindowHandle = std::shared_ptr<SurfaceWindow>;

// The multisample count of every window target (the direct pipelines rely
// on it; llvmpipe's maximum).
inline constexpr std::uint32_t kSampleCount = 4;

struct GpuConfig {
  std::optional<std::uint32_t> max_texture_2d_override;
  std::uint32_t wanted_features = 0;  // gpu::Feature bits
  std::optional<gpu::TextureFormat> depth_format;
  std::uint32_t frame_latency = 1;
  bool vsync = true;
};

struct GpuContext {
  std::string adapter_name;
  GpuConfig config;
  gpu::Instance instance;
  gpu::Device device;  // also the queue
  gpu::Adapter adapter;
  gpu::TextureFormat surface_format = gpu::TextureFormat::Undefined;
};

struct CreatedSurface {
  gpu::Surface surface;
  std::uint32_t width = 0, height = 0;
  bool hidden = false;  // the window did not show when its surface was made
};

class WindowSurface {
 public:
  // create_window_surface + configure_window_surface, on the calling thread.
  static WindowSurface create(const GpuContext& ctx, const WindowHandle& window, bool vsync);
  // Finishes a surface another thread created.
  static WindowSurface from_created(const GpuContext& ctx, CreatedSurface created, bool vsync);

  WindowSurface(WindowSurface&&) noexcept = default;
  WindowSurface& operator=(WindowSurface&&) noexcept;
  ~WindowSurface();

  // Re-applies the configuration at max(size, 1) and re-creates the targets,
  // also when the size did not change.
  void resize(const GpuContext& ctx, std::uint32_t width, std::uint32_t height);
  // Switches the present mode and re-applies the configuration; the targets
  // stay.
  void set_vsync(const GpuContext& ctx, bool vsync);

  // The multisampled colour and the depth target go while the window shows
  // nothing (made hidden, hidden or minimised): on a software rasteriser
  // they are plain memory, about 46 MB at 1600x900. `ensure_targets` makes
  // them again at the configured size before a frame draws; every frame
  // starts with a cleared pass, so nothing drawn is lost.
  void release_targets();
  bool has_targets() const { return static_cast<bool>(msaa_view); }
  void ensure_targets(const GpuContext& ctx);

  std::uint32_t width() const { return config.width; }
  std::uint32_t height() const { return config.height; }

  gpu::Surface surface;
  std::optional<gpu::Owned<gpu::TextureView>> depth_view;
  gpu::Owned<gpu::TextureView> msaa_view;
  gpu::SurfaceConfiguration config;

 private:
  friend WindowSurface configure_window_surface(const GpuContext&, gpu::Surface, std::uint32_t, std::uint32_t, bool,
                                                bool);
  WindowSurface() = default;
};

// Opens instance, adapter and device on the first window and configures its
// surface. `instance` chooses the back end (GL unless a test passes another).
std::pair<GpuContext, WindowSurface> init_gpu(const WindowHandle& window, const GpuConfig& config,
                                              gpu::Instance instance = gpu::Instance::create_gl());
CreatedSurface create_window_surface(const GpuContext& ctx, const WindowHandle& window);
// `with_targets` false: the surface waits for `ensure_targets` (a hidden
// window's).
WindowSurface configure_window_surface(const GpuContext& ctx, gpu::Surface surface, std::uint32_t width,
                                       std::uint32_t height, bool vsync, bool with_targets = true);
gpu::Owned<gpu::TextureView> create_msaa_view(gpu::Device device, const gpu::SurfaceConfiguration& config);
gpu::Owned<gpu::TextureView> create_depth_view(gpu::Device device, std::uint32_t width, std::uint32_t height,
                                               gpu::TextureFormat format);

// The largest 2D texture size to request from an adapter limit A:
// max(min(v, A), min(256, A)) with an override v, else min(16384, A).
std::uint32_t choose_max_texture_2d(std::optional<std::uint32_t> override_value, std::uint32_t adapter_max);

// The render core's fixed textures (the glyph atlas's first page, the
// viewer's smallest texture ceiling) are 1024 texels a side.
inline constexpr std::uint32_t kSmallestTextureLimit = 1024;

// The smallest limit a window of this size can render with: its own targets
// and the render core's 1024-texel textures, within the adapter's A. `init_gpu`
// raises a lower override to it with the line "[ui-shell] DASH_TEX_MAX {v}
// is below what the {w}x{h} window needs; using {n}", so no texture the
// window needs at start is refused.
std::uint32_t texture_size_needed(std::uint32_t width, std::uint32_t height, std::uint32_t adapter_max);

// Writes the message and ends the process with exit code 1.
[[noreturn]] void fatal(std::string_view message);

}  // namespace ui_shell_gfx
