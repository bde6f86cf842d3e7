#pragma once
// The arithmetic of one viewer frame: the viewport and the flat 1:1 area,
// the camera, each card's pose including the flight of the opened card to
// the flat area (snapped to whole device pixels when it lands), the card's
// on-screen scale, the density its picture is sampled at, and the contents
// of every panel uniform a card, its band, pill, ring and the ghost pane
// are drawn with. Lengths are world units unless said otherwise; a card is
// 1.6 world units wide.
//
// `viewer_inputs` reads these values out of a Cards scene at a time t: the
// scene carries them as channels and plain values, this is where the render
// side gives them their meaning. Pure functions, any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "dashboard-gfx/panel_shader.hpp"
#include "dashboard-scene/camera.hpp"
#include "dashboard-scene/scene.hpp"

namespace dashboard_gfx {

using dashboard_scene::CardPose;
using dashboard_scene::Mat4;
using dashboard_scene::Rect4;
using dashboard_scene::Vec3;
using Quat = std::array<float, 4>;
using Rgb = std::array<float, 3>;

// The pill style: line height a, padding b (a pill is 2b + a high), the
// first line's resting brightness c, the ring label's size.
struct PillStyle {
  float a = 16, b = 4, c = 0.6f, label_size = 12;
};

// The scene's twelve label metric values (the viewer's metric values 11,
// 0, 1, 2, 3, 5, 4, 9, 6, 39, 7 and 8, in this order) read as the pill
// placement's metrics (`dashboard_scene::pill_metrics`) and the pill style
// (value 1, value 3, value 8, value 9).
struct PillLayout {
  dashboard_scene::LabelMetrics metrics;
  PillStyle style;
};
PillLayout pill_layout(const std::array<float, 12>& label_metrics);

struct CardInput {
  std::uint64_t key = 0;
  CardPose pose;
  float presence = 1;
  float pill_fade = 0, ring_fade = 0;
  float pill_width = 0;
  Rgb ground{1, 1, 1};
  float content_w = 0, content_h = 0;  // 0: the card has no content source
  bool has_content = false, has_band = false, has_pill = false;
  float density = 1;  // the card's requested picture density
};

struct ViewerInputs {
  Rect4 rect;  // the viewer rectangle, logical px
  float scale = 1;
  float distance = 4, yaw = 0, pitch = 0;
  float radius = 3, curvature_lerp = 1;  // the poses channel's lerped scalars
  float curve = 0;
  std::optional<std::size_t> selected;  // the selection channel (absent: no channel)
  float sel = 0;
  std::optional<std::uint64_t> spotlight_key;
  float spotlight = 0;
  std::optional<float> ghost;  // the ghost channel's value
  std::optional<CardPose> flight_pose;
  Rgb stage{0.05f, 0.05f, 0.06f}, flat{1, 1, 1}, band_bar{0.9f, 0.9f, 0.9f}, accent{0.2f, 0.4f, 1.0f};
  Rgb edge_tint{0, 0, 0};
  std::array<std::uint8_t, 3> ghost_border{128, 128, 128};
  float ghost_w = 0, ghost_h = 0, ghost_label_w = 0;
  bool label_flag = false, flat_mode = false, legacy_fill = false, picture = false, clear_stage = true;
  dashboard_scene::LabelMetrics metrics;
  PillStyle pill;
  float pill_inset = 10;  // the pill's inner margin: its text is the pill width less two
  std::vector<CardInput> cards;
};

// The scene's values at t as the frame builder reads them:
// - the viewer rectangle is the stage rectangle (the window area while the
//   stage's is empty); the display scale the window's;
// - the camera is the orbit blended by the transition (`camera_at`); the
//   cylinder radius and the curvature lerp are the transition's first and
//   second scalar pairs; the curve channel scales the curvature;
// - the selection is the card whose key is `channels.selection` while the
//   open tween is present (its eased value is `sel`); the flight channel,
//   when present, spotlights the card keyed by its first body;
// - the ghost's pose is the transition's extra pose blend, its value the
//   ghost tween's linear value;
// - colours: stage = `colours.stage`, flat = `colours.surface` (also the
//   cards' ground), accent = `colours.accent`, vignette edge tint =
//   `colours.clear`, band bar = `colours.pill`, ghost border = `packed_b`
//   (0xAABBGGRR);
// - per card: layer0 the content record, layer1 the band title, layers 2-4
//   the pill's two lines and ring label; pill_a the pill fade, pill_b the
//   ring fade; the raster request's factor the picture density;
// - `label_metrics` through `pill_layout` (used when the line height is
//   positive); `label_buttons` the label
//   flag; a flat body means a dashboard is shown flat; `picture` 1 the
//   picture path; `flags.fill_legacy` the legacy fill.
ViewerInputs viewer_inputs(const dashboard_scene::CardsScene& scene, double t);

struct ViewerGeometry {
  float vp_x = 0, vp_y = 0, vp_w = 1, vp_h = 1;  // device px, not rounded
  float flat_x = 0, flat_y = 0, flat_w = 1, flat_h = 1;  // snapped logical px
  float wl = 1, hl = 1;  // the flat area's size, at least 1
  float u = 1.6f;  // world length of one logical px at 1:1
  float ph = 1, hh = 0;  // panel and header heights
  float flight_d = 1;  // the distance at which a card spans the viewport
};

ViewerGeometry viewer_geometry(Rect4 rect, std::uint32_t target_w, std::uint32_t target_h, float s);

struct ViewerCamera {
  dashboard_scene::preview_labels::CameraFrame frame;  // what the pill placement reads
  Mat4 view{}, projection{}, view_proj{};
  Vec3 eye{}, up{}, back{};
  Quat orientation{0, 0, 0, 1};
};

ViewerCamera viewer_camera(float distance, float yaw, float pitch, Rect4 rect);

// Channel values of the frame.
struct FrameChannels {
  float curvature = 0, radius = 3, sel = 0;
  std::array<float, 4> bg{0, 0, 0, 1};
  bool light = false;
  Rgb ring{0, 0, 0};
};
FrameChannels frame_channels(const ViewerInputs& in);

// One card's placement this frame.
struct CardFrame {
  Quat q{0, 0, 0, 1};
  Vec3 p{};
  float sf = 1, curvature = 0, dim = 0, alpha = 1;
  bool flies = false, spotlighted = false, selected = false;
  float f = 0;  // flight progress
  float screen = 1;  // P: logical px per content px
  float density = 1, u_scale = 1, v_scale = 1;
};

CardFrame card_frame(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                     const FrameChannels& ch, std::size_t j, bool direct, std::uint32_t tex_w, std::uint32_t tex_h,
                     std::uint32_t target_w, std::uint32_t target_h);

// The picture density and sampled sub-rectangle of a texture tw x th for
// a wl x hl area at requested density r.
struct Density {
  float e = 1, u_scale = 1, v_scale = 1;
};
Density picture_density(std::uint32_t tw, std::uint32_t th, float wl, float hl, float r);

Mat4 model_matrix(const Quat& q, const Vec3& p, float sf);
Vec3 rotate(const Quat& q, const Vec3& v);
Quat slerp_short(Quat a, Quat b, float f);

PanelUniform body_uniform(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                          const FrameChannels& ch, const CardFrame& c, std::size_t j);
PanelUniform band_uniform(const ViewerGeometry& g, const ViewerCamera& cam, const FrameChannels& ch,
                          const ViewerInputs& in, const CardFrame& c);

// The pill, its two text lines, the ring label and the selection ring.
struct PillUniforms {
  PanelUniform u2, u3, u4, u5, u6;
  bool pill_written = false;  // a placement existed and the pill fade was above 0.003
  bool parked = false;        // U2, U3, U4, U6 written parked
  bool ring = false;          // U5 written
  bool label = false;         // U4 written from the placement
};
PillUniforms pill_uniforms(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                           const FrameChannels& ch, const CardFrame& c, std::size_t j,
                           const std::optional<dashboard_scene::LabelPlacement>& placement);

struct GhostUniforms {
  PanelUniform body, ring, label;
  float density = 1;
};
GhostUniforms ghost_uniforms(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                             const FrameChannels& ch, std::uint32_t tex_w, std::uint32_t tex_h);

VigUniform vignette_uniform(const ViewerInputs& in, const FrameChannels& ch);

}  // namespace dashboard_gfx
