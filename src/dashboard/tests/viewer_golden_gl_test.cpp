// Pictures of the viewer: twelve cards placed by the viewer's camera and
// layouts (tests/data/viewer-layouts.png), and a mock dashboard recorded by
// `record_direct` and drawn flat at 1:1 from its draw list
// (tests/data/viewer-direct-flat.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "dashboard-persist/mock.hpp"
#include "dashboard/layout.hpp"
#include "dashboard/viewer.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/rasterizer.hpp"
#include "ui-paint/mat4.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dashboard {
namespace {

class ViewerGolden : public gpu_testing::GlDeviceTest {};

docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

const char* const kNames[] = {"Risk overview", "Rates desk", "Credit limits", "FX flows",   "Equity book",
                              "Margin calls",  "Liquidity",  "P&L by desk",   "Collateral", "Funding",
                              "Counterparties", "Daily close"};

using Vec3 = dashboard_scene::Vec3;

Vec3 rotate(const std::array<float, 4>& q, const Vec3& v) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const Vec3 t{2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])};
  return {v[0] + w * t[0] + (y * t[2] - z * t[1]), v[1] + w * t[1] + (z * t[0] - x * t[2]),
          v[2] + w * t[2] + (x * t[1] - y * t[0])};
}

std::array<float, 4> mul(const dashboard_scene::Mat4& m, const std::array<float, 4>& v) {
  std::array<float, 4> o{};
  for (int r = 0; r < 4; ++r) o[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
  return o;
}

ui_paint::Rgba rgba(const ui_paint::Linear& c, float a = 1) {
  ui_paint::Rgba out = ui_paint::Rgba::from_linear(c);
  out.a = a;
  return out;
}

// One quadrant: a viewer of twelve dashboards in `theme`, cylinder or grid,
// its cards projected through the viewer's camera and painted back to front
// with their name pills.
void paint_quadrant(ui_paint::UiPainter& p, std::deque<text_engine::Buffer>& texts, ui_paint::Rect area,
                    std::uint64_t theme, bool grid) {
  std::vector<std::string> names(std::begin(kNames), std::end(kNames));
  auto v = Viewer::create(test_fonts(), names, ViewerMetrics::medium(), no_panels());
  v->set_content_theme(theme);
  v->viewport = {area.x, area.y, area.width, area.height};
  v->fit_step();
  if (grid) {
    v->switch_layout(true);
    v->transition.reset();
    v->distance = v->fit_distance();
  }
  const ui_paint::Theme& t = v->theme_record;
  const docking::DockLook look = v->current_style();
  p.fill_rect(area, rgba(v->stage_clear));
  const float rail = v->metrics.rail_width();
  p.fill_rect({area.x, area.y, rail, area.height}, rgba(t.at(8).linear()));
  p.fill_rect({area.x + rail - 1, area.y, 1, area.height}, rgba(t.at(23).linear()));

  // The cards over the whole area right of the rail (this picture predates
  // the top bar's band; it shows where the layouts put the cards).
  const auto st = v->stage();
  const auto o = v->orbit_now();
  const auto cam = dashboard_scene::preview_labels::card_matrix({o.distance, o.yaw, o.tilt}, st, ui_paint::mat4::inverse);
  const auto params = v->layout_params();
  struct Drawn {
    float depth;
    std::size_t index;
    std::array<ui_paint::Point, 4> corners;
    bool facing;
  };
  std::vector<Drawn> cards;
  for (std::size_t i = 0; i < v->dashboards.size(); ++i) {
    const auto pose = v->card_pose(i);
    Drawn d{0, i, {}, true};
    bool ok = true;
    float depth = 0;
    const float hx = params.card_width / 2, hy = params.card_height / 2;
    const std::array<std::array<float, 2>, 4> local{{{-hx, hy}, {hx, hy}, {hx, -hy}, {-hx, -hy}}};
    for (int k = 0; k < 4; ++k) {
      const Vec3 w = rotate(pose.rotation, {local[k][0], local[k][1], 0});
      const std::array<float, 4> world{w[0] + pose.position[0], w[1] + pose.position[1], w[2] + pose.position[2], 1};
      const auto view = mul(cam.view, world);
      const auto clip = mul(cam.projection, view);
      if (!(clip[3] > 0.0001f)) ok = false;
      depth += view[2];
      d.corners[k] = {st.x + (1 + clip[0] / clip[3]) * 0.5f * st.w, st.y + (1 - clip[1] / clip[3]) * 0.5f * st.h};
    }
    if (!ok) continue;
    const Vec3 n = rotate(pose.rotation, {0, 0, 1});
    const Vec3 to_eye{cam.eye[0] - pose.position[0], cam.eye[1] - pose.position[1], cam.eye[2] - pose.position[2]};
    d.facing = n[0] * to_eye[0] + n[1] * to_eye[1] + n[2] * to_eye[2] > 0;
    d.depth = depth / 4;
    cards.push_back(d);
  }
  std::stable_sort(cards.begin(), cards.end(), [](const Drawn& a, const Drawn& b) { return a.depth < b.depth; });
  const ui_paint::Rect clip = area;
  for (const Drawn& d : cards) {
    const ui_paint::Linear face = d.facing ? look.backdrop_colour : t.at(12).linear();
    const ui_paint::Rgba border = rgba(t.at(21).linear());
    // The card's edge: its quad grown by a pixel around its centre.
    float cx = 0, cy = 0;
    for (const auto& c : d.corners) {
      cx += c.x / 4;
      cy += c.y / 4;
    }
    std::array<ui_paint::Point, 4> grown = d.corners;
    for (auto& c : grown) {
      const float dx = c.x - cx, dy = c.y - cy, len = std::max(std::hypot(dx, dy), 1.0f);
      c = {c.x + dx / len * 1.5f, c.y + dy / len * 1.5f};
    }
    p.fill_triangle({grown[0], grown[1], grown[2]}, {border, border, border}, clip);
    p.fill_triangle({grown[0], grown[2], grown[3]}, {border, border, border}, clip);
    const ui_paint::Rgba f = rgba(face);
    p.fill_triangle({d.corners[0], d.corners[1], d.corners[2]}, {f, f, f}, clip);
    p.fill_triangle({d.corners[0], d.corners[2], d.corners[3]}, {f, f, f}, clip);
    // The content's header band along the card's top edge.
    const ui_paint::Rgba accent = rgba(look.preview_colour, 1.0f);
    auto lerp = [](ui_paint::Point a, ui_paint::Point b, float s) {
      return ui_paint::Point{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
    };
    const auto b0 = lerp(d.corners[0], d.corners[3], 0.12f), b1 = lerp(d.corners[1], d.corners[2], 0.12f);
    if (d.facing) {
      p.fill_triangle({d.corners[0], d.corners[1], b1}, {accent, accent, accent}, clip);
      p.fill_triangle({d.corners[0], b1, b0}, {accent, accent, accent}, clip);
    }
    // The name pill under the card, for cards that face the camera.
    if (!d.facing) continue;
    const float bottom = std::max(d.corners[2].y, d.corners[3].y);
    const float mid = (d.corners[2].x + d.corners[3].x) / 2;
    text_engine::Buffer& b = texts.emplace_back(text_engine::Metrics{13, 18});
    b.set_text(v->dashboards[d.index].name, text_engine::Attrs{});
    b.shape(test_fonts());
    float w = 0;
    for (const auto& l : b.layout_runs()) w = std::max(w, l.line_w);
    const ui_paint::Rect pill{std::round(mid - w / 2 - 10), std::round(bottom + 3), std::round(w + 20), 22};
    p.fill_rounded_rect_uniform(pill, 11, rgba(t.at(9).linear()));
    p.text(b, pill.x + 10, pill.y + 2, clip, ui_paint::Rgba{t.at(39).r, t.at(39).g, t.at(39).b, 1});
  }
}

TEST_F(ViewerGolden, CylinderAndGridInLightAndDark) {
  std::deque<text_engine::Buffer> texts;
  ui_paint_testing::RenderOptions o;
  o.width = 1600;
  o.height = 900;
  const auto frame = ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) {
                                                   paint_quadrant(p, texts, {0, 0, 800, 450}, 0, false);
                                                   paint_quadrant(p, texts, {800, 0, 800, 450}, 0, true);
                                                   paint_quadrant(p, texts, {0, 450, 800, 450}, 1, false);
                                                   paint_quadrant(p, texts, {800, 450, 800, 450}, 1, true);
                                                 }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-layouts.png");
}

// ---- The flat recording ------------------------------------------------------------------

dashboard_persist::DefinitionDoc mock_document(std::string_view id) {
  dashboard_persist::MockStore store = dashboard_persist::mock::seed_corpus();
  store.load(id, false, 0);
  store.pump(10);
  for (const auto& o : store.take_outbox())
    if (const auto* l = std::get_if<dashboard_persist::DashboardOutcome::Loaded>(&o.v); l && l->result)
      return l->result->doc;
  ADD_FAILURE() << "no mock document " << id;
  return {};
}

// Every glyph of a draw list composited into a frame-sized canvas, keyed
// exactly as the recording keyed it.
std::vector<std::uint8_t> glyph_canvas(const std::vector<DrawGlyph>& glyphs, std::uint32_t W, std::uint32_t H) {
  std::vector<std::uint8_t> canvas(std::size_t(W) * H * 4, 0);
  text_engine::Rasterizer rasterizer;
  for (const DrawGlyph& g : glyphs) {
    text_engine::LayoutGlyph lg;
    lg.font_id = text_engine::FontId::from_words(g.font_hi, g.font);
    lg.glyph_id = std::uint16_t(g.glyph & 0xFFFF);
    lg.weight = std::uint16_t(g.glyph >> 16);
    lg.flags = g.flags & 0xFFFF;
    lg.font_size = g.size;
    const float s = g.size_factor > 0 ? g.size_factor : 1;
    lg.x_offset = g.offset_x / s;
    lg.y_offset = -g.offset_y0 / s;
    const auto placed = text_engine::raster_key(lg, g.pen_x, g.pen_y, g.size * s);
    auto image = rasterizer.rasterize(test_fonts(), placed.key);
    if (!image || image->content != text_engine::RasterContent::Mask) continue;
    const int cx0 = std::max(0, int(std::floor(g.clip[0]))), cy0 = std::max(0, int(std::floor(g.clip[1])));
    const int cx1 = std::min(int(W), int(std::ceil(g.clip[0] + g.clip[2])));
    const int cy1 = std::min(int(H), int(std::ceil(g.clip[1] + g.clip[3])));
    const float cr = float((g.colour >> 16) & 0xFF), cg = float((g.colour >> 8) & 0xFF), cb = float(g.colour & 0xFF);
    const float ca = float(g.colour >> 24) / 255.0f;
    for (std::uint32_t yy = 0; yy < image->height; ++yy)
      for (std::uint32_t xx = 0; xx < image->width; ++xx) {
        const int px = placed.x + image->left + int(xx), py = placed.y - image->top + int(yy);
        if (px < cx0 || px >= cx1 || py < cy0 || py >= cy1) continue;
        const float sa = image->data[std::size_t(yy) * image->width + xx] / 255.0f * ca;
        if (sa <= 0) continue;
        std::uint8_t* d = &canvas[(std::size_t(py) * W + px) * 4];
        const float da = d[3] / 255.0f, oa = sa + da * (1 - sa);
        auto mix = [&](float sv, std::uint8_t dv) {
          return std::uint8_t(std::lround(std::clamp((sv * sa + dv * da * (1 - sa)) / oa, 0.0f, 255.0f)));
        };
        d[0] = mix(cr, d[0]);
        d[1] = mix(cg, d[1]);
        d[2] = mix(cb, d[2]);
        d[3] = std::uint8_t(std::lround(oa * 255));
      }
  }
  return canvas;
}

TEST_F(ViewerGolden, MockDashboardRecordedDirectAndDrawnFlat) {
  const std::uint32_t W = 1600, H = 900;
  auto v = Viewer::create(test_fonts(), {}, ViewerMetrics::medium(), no_panels());
  v->viewport = {0, 0, float(W), float(H)};
  // The mock corpus's first dashboard restored into a docking pane; the
  // components are placeholders (no component kinds are registered here).
  ui_core::ComponentRegistry registry;
  auto kit = tabpane::TabBoxTemplate::make(
      [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
        return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
      },
      [](const tabpane::LookContext& l) { return ui_core::TabMetrics::derive(ui_core::TabMetrics{}, theme_preset(l.theme)); },
      {}, false);
  tabpane::PanelCtx ctx;
  ctx.look.theme = 0;
  ctx.fonts = &test_fonts();
  DashboardEntry entry = DashboardEntry::make("Risk", std::make_unique<docking::DockPane>(no_panels()));
  entry.content->apply_look(v->current_style());
  const auto doc = mock_document("d-1");
  DashboardLayout::restore(entry, &doc, {}, {}, registry, kit, ctx);
  ASSERT_FALSE(entry.content->is_empty());

  const docking::Rect r = v->content_rect(1);
  RecordPainter painter{test_fonts(), ui_paint_testing::test_icons(), v->theme, ctx};
  render_core::Mesh mesh, overlay;
  DrawList list;
  // Let the panes fade in and settle as they do over the first frames.
  for (int i = 0; i < 120; ++i) {
    entry.content->tick(1.0f / 60.0f);
    list.clear_arrays();
    record_direct(*entry.content, painter, r.x, r.y, r.width, r.height, 1.0f, mesh, overlay, list);
  }
  ASSERT_FALSE(list.base_vertices.empty());
  ASSERT_FALSE(list.base_glyphs.empty());

  const auto canvas = glyph_canvas(list.base_glyphs, W, H);
  const auto overlay_canvas = glyph_canvas(list.overlay_glyphs, W, H);
  ui_paint_testing::RenderOptions o;
  o.width = W;
  o.height = H;
  o.clear = {v->stage_clear[0], v->stage_clear[1], v->stage_clear[2], 1};
  render_core::QuadRenderer* first_quads = nullptr;
  o.images = [&](render_core::QuadRenderer& quads, render_core::ImageCache&) { first_quads = &quads; };
  auto to_mesh = [](const std::vector<DrawVertex>& in, render_core::Mesh& m) {
    std::vector<render_core::MeshVertex> vs(in.size());
    if (!in.empty()) std::memcpy(vs.data(), in.data(), in.size() * sizeof(DrawVertex));
    m.extend(vs);
  };
  const auto frame = ui_paint_testing::render_ui(
      *device_, o,
      {[&](ui_paint::UiPainter& p) {
         // The top bar's band and the rail, as the chrome leaves them.
         p.fill_rect({0, 0, float(W), 48}, rgba(v->theme_record.at(10).linear()));
         p.fill_rect({0, 0, r.x, float(H)}, rgba(v->theme_record.at(8).linear()));
         to_mesh(list.cut_vertices, p.mesh);
         to_mesh(list.base_vertices, p.mesh);
         ASSERT_NE(first_quads, nullptr);
         const auto tex = first_quads->upload_texture(std::nullopt, {canvas, W, H});
         first_quads->push_image({0, 0, float(W), float(H)}, 0, tex, 1, {0, 0, float(W), float(H)});
       },
       [&](ui_paint::UiPainter& p) { to_mesh(list.overlay_vertices, p.mesh); }});
  (void)overlay_canvas;
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-direct-flat.png");
}

}  // namespace
}  // namespace dashboard
