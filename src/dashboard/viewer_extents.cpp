// Preview raster extents and the deep zoom boost: the stage extent, the
// tier-2 reference extent from the ring's front card, which cards are
// retargeted this frame, and the boost of the card nearest the camera.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "dashboard/viewer.hpp"

namespace dashboard {

namespace {

using dashboard_scene::Mat4;
using dashboard_scene::RasterRequest;

// A logical length at a scale in texels, rounded up to a multiple of 256
// (64-bit arithmetic: the largest lengths never wrap to zero).
std::uint32_t texels(float length, float scale) {
  return dashboard_scene::texel_extent(length, length, scale, std::numeric_limits<std::uint32_t>::max()).first;
}

Mat4 mat_mul(const Mat4& a, const Mat4& b) {
  Mat4 o{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      o[c * 4 + r] = s;
    }
  return o;
}

Mat4 model_of(const dashboard_scene::CardPose& p) {
  const float x = p.rotation[0], y = p.rotation[1], z = p.rotation[2], w = p.rotation[3];
  return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
          2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
          2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
          p.position[0],           p.position[1],           p.position[2],           1};
}

}  // namespace

std::optional<std::array<std::uint32_t, 2>> Viewer::front_extent(float scale) const {
  const float W = std::max(viewport.w - metrics.rail_width(), 1.0f), H = std::max(viewport.h, 1.0f);
  const OrbitValues o = orbit_now();
  const float ct = std::cos(o.tilt), st = std::sin(o.tilt);
  // T(0, 0, -distance) * Rx(tilt): the yaw is left out.
  const Mat4 view = {1, 0, 0, 0, 0, ct, st, 0, 0, -st, ct, 0, 0, 0, -o.distance, 1};
  const float f = 3.7320507f;
  const Mat4 proj = {f / (W / H), 0, 0, 0, 0, f, 0, 0, 0, 0, -1.001001f, -1, 0, 0, -0.1001001f, 0};
  const Mat4 pv = mat_mul(proj, view);
  const auto params = layout_params();
  float fw = 0, fh = 0;
  bool any = false;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    const auto pose = layout->place(i, slot_count(), params);
    const dashboard_scene::CardPose sp{{pose.qx, pose.qy, pose.qz, pose.qw}, {pose.x, pose.y, pose.z}};
    if (auto size = dashboard_scene::project_quad(mat_mul(pv, model_of(sp)), 0.8f, params.card_height / 2, W, H)) {
      fw = std::max(fw, (*size)[0]);
      fh = std::max(fh, (*size)[1]);
      any = true;
    }
  }
  if (!any) return std::nullopt;
  const std::uint32_t w = std::clamp(texels(fw * preview_margin, scale), 256u, std::max(stage_extent[0], 256u));
  const std::uint32_t h = std::clamp(texels(fh * preview_margin, scale), 256u, std::max(stage_extent[1], 256u));
  return std::array<std::uint32_t, 2>{w, h};
}

void Viewer::raster_step(float stage_w, float stage_h, float scale) {
  // Stage extent.
  const std::uint32_t cap = std::min(texture_limit, 4096u);
  const std::array<std::uint32_t, 2> se{std::min(texels(stage_w, scale), cap), std::min(texels(stage_h, scale), cap)};
  if (se != stage_extent) {
    std::fputs(fmt::format("[viewer] stage extent {}x{} texels (~{:.0f} MB for the flat/selected surface; previews "
                           "at the ring's front extent)\n",
                           se[0], se[1], double(se[0]) * se[1] * 4 / 3 / 1048576)
                   .c_str(),
               stderr);
    stage_extent = se;
  }
  const double t = now();
  const bool idle = !selected && !open_tween.present();
  const bool deep = idle && spin.steady_rate == 0 && t >= spin.settle_at() && still_s >= 0.25f;
  const bool settle = idle && tilt_still_s >= 0.25f;
  auto boosted = [&]() -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < raster_extents.size(); ++i)
      if (raster_extents[i].factor > 1.0f) return i;
    return std::nullopt;
  };
  const auto before = boosted();
  std::optional<std::size_t> front;
  if (deep) {
    const auto [found, index] = frontmost_card();
    if (found) front = index;
  }
  std::optional<std::array<std::uint32_t, 2>> reference;
  if (idle) reference = tier2 ? front_extent(scale) : std::optional(stage_extent);

  const std::size_t n = cards.size();
  raster_extents.resize(n, RasterRequest{1, 256, 256, 1.0f});
  raster_requests.assign(n, RasterRequest{});
  bool pending = false;
  auto assign = [&](std::size_t i, RasterRequest target) {
    RasterRequest& e = raster_extents[i];
    if (e.width != target.width || e.height != target.height || e.factor != target.factor) {
      e = target;
      ++extent_retargets;
    }
    raster_requests[i] = target;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const RasterRequest& e = raster_extents[i];
    if (selected && *selected == i) {
      if (e.width != stage_extent[0] || e.height != stage_extent[1])
        assign(i, RasterRequest{1, stage_extent[0], stage_extent[1], 1.0f});
    } else if (deep && front && *front == i) {
      const std::uint32_t bcap = std::min(texture_limit, 8192u);
      assign(i, RasterRequest{1, std::min(texels(2 * stage_w, scale), bcap), std::min(texels(2 * stage_h, scale), bcap),
                              2.0f});
    } else if (reference && settle) {
      if (e.width != (*reference)[0] || e.height != (*reference)[1] || e.factor > 1.0f)
        assign(i, RasterRequest{1, (*reference)[0], (*reference)[1], 1.0f});
    } else if (reference && (e.width != (*reference)[0] || e.height != (*reference)[1])) {
      pending = true;
    }
  }
  extents_pending = n > 0 && pending;
  const auto after = boosted();
  if (!after) {
    if (before) std::fputs("[viewer] deep zoom boost released\n", stderr);
  } else if (!before || *before != *after) {
    const RasterRequest& e = raster_extents[*after];
    std::fputs(fmt::format("[viewer] deep zoom boost: panel {} rasters {}x{} (~{:.0f} MB)\n", *after, e.width,
                           e.height, double(e.width) * e.height * 16 / 3 / 1048576)
                   .c_str(),
               stderr);
  }
}

}  // namespace dashboard
