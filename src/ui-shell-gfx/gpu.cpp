/*
 * Opens the GPU on the first window and turns native window surfaces into configured ones with
 * multisampled draw targets. `init_gpu` builds the context in a fixed order, because each step
 * needs the one before: surface, an adapter that can present to it, limits and features, device,
 * format. Later windows reuse that context through `create_window_surface` and
 * `configure_window_surface`. A surface's `config` is the state they share: its width, height and
 * format shape the targets, so it is written before targets are made. Set-up errors go through
 * `fatal` and do not return.
 */
#include "ui-shell-gfx/gpu.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ui_shell_gfx {

// The explicit length matters because a string_view need not end in a zero byte. `std::exit` does
// not unwind the stack, so callers' locals, such as a surface already created, are not destroyed.
void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::exit(1);
}

// The floor of 256 is itself capped by `a`, so the result never exceeds the adapter's limit: an
// override of 100 gives 256 on a 16384 adapter but 128 on a 128 one.
std::uint32_t choose_max_texture_2d(std::optional<std::uint32_t> v, std::uint32_t a) {
  if (v) return std::max(std::min(*v, a), std::min(256u, a));
  return std::min(16384u, a);
}

// 1600x900 needs 1600 and 200x150 needs 1024. The adapter's cap is applied last, so 1600x900 on a
// 512 adapter gives 512, less than the window's width.
std::uint32_t texture_size_needed(std::uint32_t width, std::uint32_t height, std::uint32_t adapter_max) {
  return std::min(std::max({kSmallestTextureLimit, width, height}), adapter_max);
}

gpu::Owned<gpu::TextureView> create_msaa_view(gpu::Device device, const gpu::SurfaceConfiguration& config) {
  auto t = device.create_texture({.label = "window msaa",
                                  .width = config.width,
                                  .height = config.height,
                                  .mip_level_count = 1,
                                  .sample_count = kSampleCount,
                                  .format = config.format,
                                  .usage = gpu::TextureUsage::RenderAttachment});
  auto v = device.create_view(t, {.label = "window msaa"});
  // Afterwards the returned `Owned` view is what holds the texture's memory, so resetting that
  // view is enough to free it.
  device.destroy(t);  // the view keeps it
  return {device, v};
}

// Size and sample count must equal those of the colour target, since the attachments of one render
// pass have to agree in both.
gpu::Owned<gpu::TextureView> create_depth_view(gpu::Device device, std::uint32_t width, std::uint32_t height,
                                               gpu::TextureFormat format) {
  auto t = device.create_texture({.label = "depth",
                                  .width = width,
                                  .height = height,
                                  .mip_level_count = 1,
                                  .sample_count = kSampleCount,
                                  .format = format,
                                  .usage = gpu::TextureUsage::RenderAttachment});
  auto v = device.create_view(t, {.label = "depth"});
  device.destroy(t);
  return {device, v};
}

namespace {
gpu::PresentMode present_mode(bool vsync) { return vsync ? gpu::PresentMode::AutoVsync : gpu::PresentMode::AutoNoVsync; }
}  // namespace

// A minimised window may report 0x0, so both sides are raised to at least 1. `config` must be
// complete before `ensure_targets`, which reads its size and format.
WindowSurface configure_window_surface(const GpuContext& ctx, gpu::Surface surface, std::uint32_t width,
                                       std::uint32_t height, bool vsync, bool with_targets) {
  WindowSurface ws;
  ws.surface = std::move(surface);
  ws.config = {.usage = gpu::TextureUsage::RenderAttachment,
               .format = ctx.surface_format,
               .width = std::max(width, 1u),
               .height = std::max(height, 1u),
               .present_mode = present_mode(vsync),
               .desired_maximum_frame_latency = ctx.config.frame_latency,
               .alpha_mode = gpu::CompositeAlphaMode::Auto};
  ws.surface.configure(ctx.device, ws.config);
  if (with_targets) ws.ensure_targets(ctx);
  return ws;
}

// Lets go of this object's own targets and surface before taking the other's, in the destructor's
// order. The self-assignment check keeps it from releasing what it is about to take.
WindowSurface& WindowSurface::operator=(WindowSurface&& o) noexcept {
  if (this != &o) {
    msaa_view.reset();
    depth_view.reset();
    surface.release();
    surface = std::exchange(o.surface, {});
    depth_view = std::move(o.depth_view);
    // Moving from an optional leaves it engaged. Without this reset `o` would still seem to have a
    // depth view, and `ensure_targets` on it would make none.
    o.depth_view.reset();
    msaa_view = std::move(o.msaa_view);
    config = o.config;
  }
  return *this;
}

WindowSurface::~WindowSurface() {
  msaa_view.reset();
  depth_view.reset();
  surface.release();
}

WindowSurface WindowSurface::create(const GpuContext& ctx, const WindowHandle& window, bool vsync) {
  return from_created(ctx, create_window_surface(ctx, window), vsync);
}

// Uses the size and visibility recorded when the surface was created and does not ask the window
// again. A window shown in between therefore still starts without targets until `ensure_targets`.
WindowSurface WindowSurface::from_created(const GpuContext& ctx, CreatedSurface created, bool vsync) {
  return configure_window_surface(ctx, std::move(created.surface), created.width, created.height, vsync,
                                  !created.hidden);
}

// `config` is left alone, so `ensure_targets` can rebuild at the same size.
void WindowSurface::release_targets() {
  msaa_view.reset();
  depth_view.reset();
}

// Checks only whether each target exists, not whether its size still fits, so a change of size
// must release the targets first. Repeated calls make nothing new. Without a depth format there is
// no depth view, which is why `has_targets` looks at the colour target.
void WindowSurface::ensure_targets(const GpuContext& ctx) {
  if (ctx.config.depth_format && !depth_view) {
    depth_view = create_depth_view(ctx.device, config.width, config.height, *ctx.config.depth_format);
  }
  if (!msaa_view) msaa_view = create_msaa_view(ctx.device, config);
}

// The old targets go before the new ones are made; otherwise `ensure_targets` would keep them at
// the old size. Targets exist afterwards even if they had been released before the call.
void WindowSurface::resize(const GpuContext& ctx, std::uint32_t width, std::uint32_t height) {
  config.width = std::max(width, 1u);
  config.height = std::max(height, 1u);
  surface.configure(ctx.device, config);
  release_targets();
  ensure_targets(ctx);
}

void WindowSurface::set_vsync(const GpuContext& ctx, bool vsync) {
  config.present_mode = present_mode(vsync);
  surface.configure(ctx.device, config);
}

// Does not touch the device or configure anything, so the result can be handed to `from_created`
// on another thread. A failure ends the process even when other windows are already open.
CreatedSurface create_window_surface(const GpuContext& ctx, const WindowHandle& window) {
  auto [w, h] = window->inner_size();
  auto instance = ctx.instance;
  auto surface = instance.create_surface(window->surface_source());
  if (!surface) fatal("create window surface: " + surface.error().message);
  return {std::move(*surface), w, h, !window->visible()};
}

// The first window gets its targets even when hidden, because `with_targets` is left at its
// default here.
std::pair<GpuContext, WindowSurface> init_gpu(const WindowHandle& window, const GpuConfig& config,
                                              gpu::Instance instance) {
  // 1-2
  auto [width, height] = window->inner_size();
  std::fprintf(stderr, "[ui-shell] backends: %s\n", instance.backends_text().c_str());
  // 3-4
  auto surface = instance.create_surface(window->surface_source());
  if (!surface) fatal("create surface: " + surface.error().message);
  std::fprintf(stderr, "[ui-shell] surface created (%ux%u), requesting adapter...\n", width, height);
  // 5-6
  auto adapter = instance.request_adapter({.power_preference = gpu::PowerPreference::HighPerformance,
                                           .force_fallback_adapter = false,
                                           .compatible_surface = &*surface});
  if (!adapter) fatal("no suitable GPU adapter found");
  const auto& info = adapter->info();
  std::fprintf(stderr, "[ui-shell] adapter: %s (backend: %s, type: %s)\n", info.name.c_str(), info.backend.c_str(),
               gpu::device_type_name(info.device_type));
  // 7-9
  const std::uint32_t a = adapter->limits().max_texture_dimension_2d;
  std::uint32_t max_2d = choose_max_texture_2d(config.max_texture_2d_override, a);
  // An override of 0 at 1600x900 first becomes 256, then is raised to 1600. On a 512 adapter it is
  // raised only to 512.
  if (const std::uint32_t needed = texture_size_needed(width, height, a);
      config.max_texture_2d_override && max_2d < needed) {
    // Below this the window's own targets (and the glyph atlas) would be
    // refused: the override may shrink the atlas's room, never the window.
    std::fprintf(stderr, "[ui-shell] DASH_TEX_MAX %u is below what the %ux%u window needs; using %u\n",
                 *config.max_texture_2d_override, width, height, needed);
    max_2d = needed;
  }
  // Only features the adapter has are requested, as asking for others would make the device
  // request fail. `ctx.config.wanted_features` keeps the full wish, so ask the device what was
  // granted.
  const std::uint32_t required = config.wanted_features & adapter->features();
  if (const std::uint32_t missing = config.wanted_features & ~adapter->features()) {
    std::fprintf(stderr, "[ui-shell] wanted features the adapter lacks, dropped: %s\n", gpu::features_text(missing).c_str());
  }
  std::fprintf(stderr, "[ui-shell] max_texture_dimension_2d %u (adapter %u; the glyph atlas grows to it%s)\n", max_2d, a,
               config.max_texture_2d_override ? "; the host's diagnostic override -- the atlas fills early" : "");
  // 10-11
  auto device = gpu::Device::request(*adapter, {.label = nullptr,
                                                .required_features = required,
                                                .required_limits = {.max_texture_dimension_2d = max_2d}});
  if (!device) fatal("request device: " + device.error().message);
  std::fprintf(stderr, "[ui-shell] device + queue ready\n");
  // 12
  auto formats = surface->capabilities().formats;
  // Must come before the choice below, which falls back to `formats.front()`.
  if (formats.empty()) fatal("create surface: the surface offers no format");
  // The first sRGB format in the surface's own order wins. The choice is stored in the context and
  // used for later windows too.
  auto srgb = std::find_if(formats.begin(), formats.end(), [](gpu::TextureFormat f) { return gpu::is_srgb(f); });
  GpuContext ctx{.adapter_name = info.name,
                 .config = config,
                 .instance = instance,
                 .device = *device,
                 .adapter = *adapter,
                 .surface_format = srgb != formats.end() ? *srgb : formats.front()};
  // 13-15
  WindowSurface first = configure_window_surface(ctx, std::move(*surface), width, height, config.vsync);
  std::fprintf(stderr, "[ui-shell] first window configured (%s)\n", gpu::format_name(ctx.surface_format));
  return {std::move(ctx), std::move(first)};
}

}  // namespace ui_shell_gfx
