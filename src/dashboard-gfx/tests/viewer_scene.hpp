#pragma once
// Hand-built viewer scenes for the frame recording tests: cards on a
// cylinder with recorded content (tiles, a chart, opaque interiors),
// colours, pills and rings, and one card opening.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

#include "dashboard-gfx/direct.hpp"
#include "dashboard-gfx/frame.hpp"
#include "dashboard-scene/scene.hpp"
#include "dashboard/direct.hpp"
#include "render-core/mesh.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/fillcut.hpp"
#include "ui-paint/text_painter.hpp"

namespace dashboard_gfx::testing {

namespace ds = dashboard_scene;

inline ds::DrawVertex dv(const render_core::MeshVertex& v) {
  ds::DrawVertex out;
  std::memcpy(out.f.data(), &v, sizeof v);
  return out;
}

// The positioned glyphs of one line of text at (x, y), laid out with the
// embedded fonts, as the program records them (sub-pixel bins included).
inline void text_glyphs(std::string_view text, float x, float y, float size, std::uint32_t colour,
                        std::vector<ds::DrawGlyph>& out, std::uint16_t weight = 400,
                        ui_paint::Rect clip = {-1e6f, -1e6f, 2e6f, 2e6f}, float line = 0) {
  text_engine::Buffer b(text_engine::Metrics{size, line > 0 ? line : size * 1.3f});
  text_engine::Attrs attrs;
  attrs.weight = weight;
  b.set_text(text, attrs);
  b.shape(test_fonts());
  dashboard::append_glyphs(b, x, y, 1, clip, colour, out);
}

inline std::array<float, 4> lin(std::uint32_t rgb, float a = 1) {
  auto c = [&](int shift) { return std::pow(static_cast<float>((rgb >> shift) & 0xFF) / 255.0f, 2.2f); };
  return {c(16), c(8), c(0), a};
}

// A person's photo as the render side receives it: a square tile of `side`
// texels, every byte `value`.
inline std::shared_ptr<const ImagePayload> photo_tile(std::uint32_t side, std::uint8_t value = 0xC8) {
  auto p = std::make_shared<ImagePayload>();
  p->tag = side;
  p->bytes.assign(std::size_t(side) * side * 4, value);
  return p;
}

// A 36 px photo of `key` at (x, y) as a recording names it, wholly shown,
// with corner radius 12.
inline ds::DrawImage photo(std::uint64_t key, float x, float y) {
  return ds::DrawImage{key, {x, y, 36, 36}, {x, y, 36, 36}, {12, 12, 12, 12}, {1, 1, 1, 1}};
}

// A dashboard's recording: a light page with a header strip, four tiles
// with bars, a line of small squares; opaque rects go through the fill cut
// into the interior bins.
inline ds::DrawList dashboard_list(std::uint32_t seed, float w = 800, float h = 426, std::uint64_t generation = 1) {
  render_core::Mesh m;
  m.push_quad({0, 0, w, h}, {0, 0, 0, 0}, lin(0xF4F5F7));
  const std::uint32_t hues[] = {0x3B82F6, 0x10B981, 0xF59E0B, 0xEF4444, 0x8B5CF6, 0x06B6D4};
  const float pad = 16, tw = (w - 3 * pad) / 2, th = (h - 3 * pad) / 2;
  for (int i = 0; i < 4; ++i) {
    const float x = pad + (i % 2) * (tw + pad), y = pad + (i / 2) * (th + pad);
    m.push_quad({x, y, tw, th}, {8, 8, 8, 8}, lin(0xFFFFFF));
    m.push_quad({x + 12, y + 12, tw * 0.4f, 10}, {3, 3, 3, 3}, lin(0x9CA3AF));
    for (int b = 0; b < 8; ++b) {
      const float bh = (0.25f + 0.7f * std::fmod(0.37f * float(b + 3 * i + seed), 1.0f)) * (th - 52);
      const std::uint32_t hue = hues[(i + seed + b / 4) % 6];
      m.push_quad({x + 14 + b * (tw - 28) / 8, y + th - 14 - bh, (tw - 28) / 8 - 6, bh}, {0, 0, 0, 0}, lin(hue));
    }
  }
  ui_paint::FillCut cut;
  cut.build(m.vertices, w, h, 0, false);
  ds::DrawList list;
  for (const auto& v : cut.blended) list.base_vertices.push_back(dv(v));
  for (const auto& layer : cut.layers) {
    for (const auto& v : layer) list.cut_vertices.push_back(dv(v));
    list.cut_ends.push_back(static_cast<std::uint32_t>(list.cut_vertices.size()));
  }
  list.width = w;
  list.height = h;
  list.generation = generation;
  return list;
}

inline ds::CardPose cylinder_pose(float angle, float radius) {
  ds::CardPose p;
  p.rotation = {0, std::sin(angle / 2), 0, std::cos(angle / 2)};
  p.position = {radius * std::sin(angle), 0, radius * std::cos(angle) - radius};
  return p;
}

// The viewer's label metric values 0-11 and 39 of its medium size (text
// size, line height, inner margin, band gap, icon gap, bottom gap, maximum
// width, corner, least scale, icon size, two layout values; title size),
// packed as the scene carries them: values 11, 0, 1, 2, 3, 5, 4, 9, 6, 39,
// 7 and 8.
inline constexpr std::array<float, 12> kViewerMetrics = {16, 22, 8, 2, 6, 6, 220, 8, 0.7f, 22, 12, 15};
inline std::array<float, 12> packed_label_metrics() {
  const auto& m = kViewerMetrics;
  return {m[11], m[0], m[1], m[2], m[3], m[5], m[4], m[9], m[6], 16, m[7], m[8]};
}

// A card's three pill bodies as the viewer records them: the ground (the
// pill width by 2 x band gap + line height, corner value 7, in the pill
// colour), the name at (inner margin, band gap) clipped before the close
// button, and the close button square (its highlight and an "x" while
// hovered). Answers the pill width.
inline float pill_bodies(ds::SceneCard& card, std::string_view name, std::array<float, 4> pill_colour,
                         std::uint32_t text_argb, bool hovered) {
  const auto& m = kViewerMetrics;
  const float h = 2 * m[3] + m[1];
  text_engine::Buffer measure(text_engine::Metrics{m[0], m[1]});
  measure.set_text(name, text_engine::Attrs{});
  measure.shape(test_fonts());
  float text_w = 0;
  for (const auto& run : measure.layout_runs()) text_w = std::max(text_w, run.line_w);
  const float w = std::clamp(text_w + m[2] + 2 * m[4] + m[9], 2 * m[2], std::max(m[6], 2 * m[2]));
  render_core::Mesh mesh;
  mesh.push_quad({0, 0, w, h}, {m[7], m[7], m[7], m[7]}, pill_colour);
  ds::DrawList ground;
  for (const auto& v : mesh.vertices) ground.base_vertices.push_back(dv(v));
  ground.width = w;
  ground.height = h;
  ground.generation = 1;
  ds::DrawList title;
  text_glyphs(name, m[2], m[3], m[0], text_argb, title.base_glyphs, 400, {0, 0, std::max(w - m[4] - m[9], 0.0f), h},
              m[1]);
  title.width = w;
  title.height = h;
  title.generation = 1;
  ds::DrawList close;
  if (hovered) {
    render_core::Mesh hl;
    hl.push_quad({0, 0, m[9], m[9]}, {6, 6, 6, 6}, {0, 0, std::pow(51.0f / 255, 2.2f), 0.06f});
    for (const auto& v : hl.vertices) close.base_vertices.push_back(dv(v));
    text_glyphs("\u00D7", 6, 0, 16, 0xFF60646C, close.base_glyphs, 400);
  }
  close.width = close.height = m[9];
  close.generation = 1;
  card.layer2 = ds::Body::make(std::move(ground));
  card.layer3 = ds::Body::make(std::move(title));
  card.layer4 = ds::Body::make(std::move(close));
  return w;
}

struct CylinderOptions {
  std::size_t cards = 12;
  float radius = 3.6f;
  float distance = 6.5f;
  float tilt = 0.12f;
  float yaw = 0.0f;
  std::optional<std::size_t> ring;  // the card whose ring shows
  std::optional<std::size_t> opening;  // the card being opened
  float sel = 0;
  float width = 1600, height = 900;
  bool with_content = true;
  bool titles = false;  // band titles and pill names as glyphs
  bool light = false;   // the light look: a pale stage, white pills with dark names
  std::size_t grid_columns = 0;  // above 0: flat cards facing the camera in rows of this many
};

// Card i of a grid of `columns` flat cards facing the camera, centred on
// the origin.
inline ds::CardPose grid_pose(std::size_t i, std::size_t count, std::size_t columns) {
  const std::size_t rows = (count + columns - 1) / columns;
  const float col = static_cast<float>(i % columns), row = static_cast<float>(i / columns);
  ds::CardPose p;
  p.position = {(col - (static_cast<float>(columns) - 1) / 2) * 1.85f,
                ((static_cast<float>(rows) - 1) / 2 - row) * 1.3f, 0};
  return p;
}

inline ds::CardsScene cylinder_scene(const CylinderOptions& o) {
  ds::CardsScene s;
  s.stage.rect = {0, 0, o.width, o.height};
  s.window.width = static_cast<std::uint32_t>(o.width);
  s.window.height = static_cast<std::uint32_t>(o.height);
  s.window.area = s.stage.rect;
  s.window.scale = 1;
  s.colours.stage = o.light ? lin(0xEBEEF2) : lin(0x14171F);
  s.colours.surface = o.light ? lin(0xF7F8FA) : lin(0xE9ECF1);
  s.colours.accent = o.light ? lin(0x005FCC) : lin(0x4F8CFF);
  s.colours.clear = o.light ? lin(0x3C342C) : lin(0x05060A);
  s.colours.pill = o.light ? lin(0xFFFFFF) : lin(0x2C333A);  // the band bar and the pills
  s.colours.packed_b = 0xFFB0A090;  // the ghost border
  s.label_metrics = packed_label_metrics();
  s.label_buttons = 1;
  s.channels.orbit.distance = o.distance;
  s.channels.orbit.tilt = o.tilt;
  s.channels.orbit.base = o.yaw;
  s.channels.curve = ds::Tween{0, 0, 1, 1, ds::kLinear};
  s.channels.transition.pair_a = {o.radius, o.radius};
  s.channels.transition.pair_b = o.grid_columns ? ds::ScalarPair{0, 0} : ds::ScalarPair{1, 1};
  s.channels.transition.tween = ds::Tween{0, 0, 1, 1, ds::kLinear};
  if (o.opening) {
    s.channels.selection = 100 + *o.opening;  // the dashboard's id: the card's key
    s.channels.open = ds::Tween{0, 0, o.sel, o.sel, ds::kLinear};
  }
  for (std::size_t i = 0; i < o.cards; ++i) {
    const float angle = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / static_cast<float>(o.cards);
    ds::PoseBlend blend;
    blend.to = o.grid_columns ? grid_pose(i, o.cards, o.grid_columns) : cylinder_pose(angle, o.radius);
    s.channels.transition.poses.push_back(blend);
    ds::SceneCard card;
    card.key = 100 + i;
    card.presence = ds::Tween{0, 0, 1, 1, ds::kLinear};
    card.pill_a = ds::Approach{0, 1, 1, 12, 0.003f};
    card.pill_b = o.ring && *o.ring == i ? ds::Approach{0, 1, 1, 12, 0.003f} : ds::Approach{0, 0, 0, 12, 0.003f};
    card.pill_width = 80;
    card.look.value = 0xFFF7F5F4;
    if (o.with_content) card.layer0 = ds::Body::make(dashboard_list(static_cast<std::uint32_t>(i)));
    if (o.titles) {
      static const char* names[] = {"Sales", "Ops", "Web", "Support", "Finance", "Fleet",
                                    "Growth", "Infra", "Retail", "Risk", "People", "Labs"};
      ds::DrawList band;
      band.width = o.width;
      band.height = 60;
      band.generation = 1;
      text_glyphs(std::string(names[i % 12]) + " dashboard", 28, 8, 26, 0xFFF3F4F6, band.base_glyphs, 600);
      card.layer1 = ds::Body::make(std::move(band));
      const bool ring = o.ring && *o.ring == i;
      card.pill_width = pill_bodies(card, std::string(names[i % 12]) + " dashboard", s.colours.pill,
                                    o.light ? 0xFF0E1116 : 0xFFF3F4F6, ring);
    }
    s.cards.push_back(std::move(card));
  }
  return s;
}

}  // namespace dashboard_gfx::testing
