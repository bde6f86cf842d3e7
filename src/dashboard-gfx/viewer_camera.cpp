// Sections: scene values; vector helpers; geometry and camera; card pose,
// flight and density; uniforms.
#include "dashboard-gfx/viewer_camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui-paint/mat4.hpp"

namespace dashboard_gfx {

namespace ds = dashboard_scene;

// ---- Scene values -----------------------------------------------------------

PillLayout pill_layout(const std::array<float, 12>& m) {
  // The placement must be the viewer's own: its pointer zones come from it.
  PillLayout l;
  l.metrics = ds::pill_metrics(m);
  // Line height, band gap, the first line's resting brightness (value 8),
  // the close button's side (value 9).
  l.style = {m[2], m[4], m[11], m[7]};
  return l;
}

namespace {

Rgb rgb_of(const std::array<float, 4>& c) { return {c[0], c[1], c[2]}; }

// std::clamp hands NaN back, as both its comparisons fail, so NaN is turned into 0 first.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

ViewerInputs viewer_inputs(const ds::CardsScene& sc, double t) {
  // Samples the whole scene at the one time t into plain values. The functions further down read
  // these and not the scene, so all parts of a frame agree on the moment they show.
  ViewerInputs in;
  // The viewer rectangle is the area right of the rail with the top bar
  // (its top 48 px); the stage rectangle below the bar stands in only for a
  // scene that gives no area.
  in.rect = sc.window.area.w > 0 && sc.window.area.h > 0 ? sc.window.area : sc.stage.rect;
  // card_frame divides by this scale when it snaps a card to pixels, so a scale that is not
  // positive becomes 1.
  in.scale = sc.window.scale > 0 ? sc.window.scale : 1.0f;
  const ds::Channels& ch = sc.channels;
  const ds::CameraPose cam = ds::camera_at(ch.orbit, ch.transition, t);
  in.distance = cam.distance;
  in.yaw = cam.yaw;
  in.pitch = cam.tilt;
  in.radius = ds::transition_scalar(ch.transition, ch.transition.pair_a, t);
  in.curvature_lerp = ds::transition_scalar(ch.transition, ch.transition.pair_b, t);
  in.curve = ch.curve.eased_at(t);
  if (ch.open.present()) {
    // The selection names the dashboard by its id: the card with that key.
    for (std::size_t i = 0; i < sc.cards.size(); ++i)
      if (sc.cards[i].key == ch.selection) in.selected = i;
    // Set even if no card has the selected key. frame_channels and vignette_uniform therefore
    // check selected before they use sel.
    in.sel = unit(ch.open.eased_at(t));
  }
  // The flight channel spotlights the card of its first body.
  if (sc.has_flight && sc.flight && !sc.flight_bodies.empty()) {
    in.spotlight_key = sc.flight_bodies.front().key;
    in.spotlight = unit(sc.flight->tween.linear_at(t));
  }
  // Stays unset without a ghost tween; ghost_uniforms then counts it as 0.
  if (sc.ghost.tween.present()) in.ghost = unit(sc.ghost.tween.linear_at(t));
  in.flight_pose = ds::extra_pose_at(ch.transition, t);
  in.stage = rgb_of(sc.colours.stage);
  in.flat = rgb_of(sc.colours.surface);
  in.accent = rgb_of(sc.colours.accent);
  in.edge_tint = rgb_of(sc.colours.clear);
  in.band_bar = rgb_of(sc.colours.pill);
  // Takes the lowest byte first: 0x332211 gives 0x11, 0x22, 0x33.
  in.ghost_border = {static_cast<std::uint8_t>(sc.colours.packed_b), static_cast<std::uint8_t>(sc.colours.packed_b >> 8),
                     static_cast<std::uint8_t>(sc.colours.packed_b >> 16)};
  in.ghost_w = sc.ghost.width;
  in.ghost_h = sc.ghost.height;
  in.ghost_label_w = sc.ghost.title_width;
  in.label_flag = sc.label_buttons != 0;
  // Flat: the open dashboard is shown flat, its recording the overlay's
  // kind-2 item. A flat recording without that item is one sent ahead (a
  // card on its way to flat, whose records are built and whose glyphs are
  // rastered meanwhile) or one kept after the dashboard closed: the cards
  // are drawn as ever.
  const bool shown_flat = std::any_of(sc.tagged.begin(), sc.tagged.end(),
                                      [](const ds::TaggedBody& tb) { return tb.tag == 2 && tb.body; });
  in.flat_mode = sc.flat_body && shown_flat;
  in.legacy_fill = sc.flags.fill_legacy;
  in.picture = sc.picture == 1;
  // Without a positive line height the label metrics count as not given, and the defaults of the
  // metrics, style and inset stay.
  if (sc.label_metrics[2] > 0) {
    const PillLayout l = pill_layout(sc.label_metrics);
    in.metrics = l.metrics;
    in.pill = l.style;
    in.pill_inset = l.metrics.inset_x;
  }
  const auto& poses = ch.transition.poses;
  in.cards.reserve(sc.cards.size());
  for (std::size_t i = 0; i < sc.cards.size(); ++i) {
    const ds::SceneCard& card = sc.cards[i];
    CardInput c;
    c.key = card.key;
    // The poses are matched to cards by index; a card past the end of the list keeps the default
    // pose.
    if (i < poses.size()) c.pose = ds::blend_pose(poses[i], ch.transition.tween, t);
    c.presence = unit(card.presence.eased_at(t));
    // Unlike presence, these two fades are not limited to 0..1 here. pill_uniforms limits
    // ring_fade itself where it scales a colour or the name's brightness.
    c.pill_fade = card.pill_a.value_at(t);
    c.ring_fade = card.pill_b.value_at(t);
    c.pill_width = card.pill_width;
    c.ground = in.flat;
    if (card.layer0) {
      c.has_content = true;
      // An empty recording counts as 1 px each way, so the content size does not reach zero.
      c.content_w = std::max(card.layer0->width, 1.0f);
      c.content_h = std::max(card.layer0->height, 1.0f);
    }
    c.has_band = static_cast<bool>(card.layer1);
    // A pill needs all three of its layers; with one missing the card counts as having none.
    c.has_pill = card.layer2 && card.layer3 && card.layer4;
    c.density = card.raster.factor > 0 ? card.raster.factor : 1.0f;
    in.cards.push_back(c);
  }
  return in;
}

// ---- Vector helpers ---------------------------------------------------------

namespace {

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 mul(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back unchanged instead of being divided by zero.
Vec3 normalised(const Vec3& a) {
  const float l = length(a);
  return l > 0 ? mul(a, 1 / l) : a;
}

// The matrix is stored by columns: m[0..3] is the first and m[12..14] the translation, the layout
// model_matrix builds.
std::array<float, 4> transform(const Mat4& m, const std::array<float, 4>& v) {
  std::array<float, 4> o{};
  for (int r = 0; r < 4; ++r) o[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
  return o;
}

void copy_mat(float out[16], const Mat4& m) { std::memcpy(out, m.data(), sizeof(float) * 16); }

}  // namespace

// Quaternions are stored x, y, z, w and must have unit length, or the result is scaled by the
// squared length. A quarter turn about z, (0, 0, 0.7071, 0.7071), leaves just the cross term for
// (1, 0, 0): 0.7071 * 2 * 0.7071 along y, so (0, 1, 0).
Vec3 rotate(const Quat& q, const Vec3& v) {
  const Vec3 u{q[0], q[1], q[2]};
  const float s = q[3];
  const Vec3 cross1{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  return add(add(mul(u, 2 * dot(u, v)), mul(v, s * s - dot(u, u))), mul(cross1, 2 * s));
}

Quat slerp_short(Quat a, Quat b, float f) {
  float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation. A negative dot product means the path between them would go
  // the long way round, so b is negated.
  if (d < 0) {
    for (float& v : b) v = -v;
    d = -d;
  }
  Quat out;
  // For nearly equal rotations sin(th) is close to zero and the weights below would lose their
  // meaning, so the parts are blended linearly. The normalising step at the end brings the result
  // back to unit length.
  if (d > 0.9999999f) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
  } else {
    const float th = std::acos(std::min(d, 1.0f));
    const float sa = std::sin((1 - f) * th) / std::sin(th), sb = std::sin(f * th) / std::sin(th);
    for (int i = 0; i < 4; ++i) out[i] = a[i] * sa + b[i] * sb;
  }
  const float l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
  if (l > 0)
    for (float& v : out) v /= l;
  return out;
}

// The columns are the rotated axes times sf, then the position. The scale does not touch p, so a
// panel shrinks or grows about its own centre.
Mat4 model_matrix(const Quat& q, const Vec3& p, float sf) {
  const Vec3 x = mul(rotate(q, {1, 0, 0}), sf), y = mul(rotate(q, {0, 1, 0}), sf), z = mul(rotate(q, {0, 0, 1}), sf);
  return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, p[0], p[1], p[2], 1};
}

// ---- Geometry and camera ----------------------------------------------------

ViewerGeometry viewer_geometry(Rect4 r, std::uint32_t tw, std::uint32_t th, float s) {
  ViewerGeometry g;
  const float W = static_cast<float>(std::max<std::uint32_t>(tw, 1)), H = static_cast<float>(std::max<std::uint32_t>(th, 1));
  // The origin stops one pixel short of the far edge, so at least 1 px of width and height is
  // left. On an 800 px wide target, an x of 900 becomes 799 and the width at most 1.
  g.vp_x = std::clamp(r.x * s, 0.0f, W - 1);
  g.vp_y = std::clamp(r.y * s, 0.0f, H - 1);
  float w = std::min(r.w * s, W - g.vp_x), h = std::min(r.h * s, H - g.vp_y);
  if (std::isnan(w)) w = r.w * s;
  if (std::isnan(h)) h = r.h * s;
  // The NaN test is needed because std::max(NaN, 1) returns NaN.
  g.vp_w = std::max(std::isnan(w) ? 1.0f : w, 1.0f);
  g.vp_h = std::max(std::isnan(h) ? 1.0f : h, 1.0f);
  // The flat rectangle leaves out the 48 px top bar and is rounded in device pixels, then turned
  // back into window units: x = 10.3 at scale 1.5 is 15.45, rounds to 15 and gives 10. The scale
  // must not be zero.
  g.flat_x = std::round(r.x * s) / s;
  g.flat_y = std::round((r.y + 48) * s) / s;
  g.flat_w = std::round(r.w * s) / s;
  g.flat_h = std::round(std::max(r.h - 48, 1.0f) * s) / s;
  g.wl = std::max(g.flat_w, 1.0f);
  g.hl = std::max(g.flat_h, 1.0f);
  // A card is 1.6 world units wide whatever its pixel size, so this is the world size of one
  // content pixel: 0.001 for a width of 1600.
  g.u = 1.6f / g.wl;
  // The card's height in world units, with the bar left out: a 1600 x 948 rectangle gives 1.6 *
  // 900 / 1600 = 0.9. The floor of 0.05 keeps a very low window from giving a card without height.
  g.ph = std::max(1.6f * (r.h - 48) / std::max(r.w, 1.0f), 0.05f);
  // The 48 px bar in the same world units, as 1.6 * 48 = 76.8.
  g.hh = 76.8f / std::max(r.w, 1.0f);
  // The distance at which a card 1.6 wide spans the full width of the rectangle. For 1600 x 800 it
  // is 0.8 / (2 * 0.2679492), about 1.493. The factor 0.5358984 used further down is twice this
  // constant and turns a distance into the visible height, so the two must change together.
  g.flight_d = 0.8f / ((r.w / std::max(r.h, 1.0f)) * 0.2679492f);
  return g;
}

ViewerCamera viewer_camera(float distance, float yaw, float pitch, Rect4 rect) {
  const auto frame = ds::preview_labels::card_matrix({distance, yaw, pitch}, rect, ui_paint::mat4::inverse);
  ViewerCamera c;
  c.frame = frame;
  c.view = frame.view;
  c.projection = frame.projection;
  c.view_proj = ui_paint::mat4::multiply(frame.projection, frame.view);
  c.eye = frame.eye;
  c.orientation = frame.orientation;
  // The second and third columns of the inverted view matrix are the camera's up and back axes in
  // world space. card_frame uses them to place a card in front of the eye.
  const Mat4 inv = ui_paint::mat4::inverse(frame.view);
  c.up = normalised({inv[4], inv[5], inv[6]});
  c.back = normalised({inv[8], inv[9], inv[10]});
  return c;
}

FrameChannels frame_channels(const ViewerInputs& in) {
  FrameChannels ch;
  ch.curvature = in.curve * in.curvature_lerp;
  ch.radius = in.radius;
  // Without a selected card the open amount counts as 0, so a leftover value cannot dim the cards
  // or shift the background.
  ch.sel = in.selected ? in.sel : 0.0f;
  // Runs from the stage colour at sel 0 to the flat colour at sel 1.
  for (int i = 0; i < 3; ++i) ch.bg[i] = in.flat[i] + (1 - ch.sel) * (in.stage[i] - in.flat[i]);
  ch.bg[3] = 1;
  // Weighs the mixed background by luminance, so the choice can flip while a card opens. A grey of
  // 0.5 counts as light, and the accent ring is then darkened to stand out.
  ch.light = 0.2126f * ch.bg[0] + 0.7152f * ch.bg[1] + 0.0722f * ch.bg[2] > 0.4f;
  ch.ring = in.accent;
  if (ch.light)
    for (float& v : ch.ring) v *= 0.62f;
  return ch;
}

// ---- Card pose, flight and density ------------------------------------------

Density picture_density(std::uint32_t tw, std::uint32_t th, float wl, float hl, float r) {
  // Finds the density, in texture pixels per content pixel, at which the whole picture fits the
  // texture both ways. A fit of at least r is capped at r; a smaller one is rounded down to a
  // step, so small size changes keep the same density.
  float o = std::min(static_cast<float>(tw) / wl, static_cast<float>(th) / hl);
  if (std::isnan(o)) o = static_cast<float>(tw) / wl;
  Density d;
  if (o >= r) {
    d.e = r;
  } else {
    // From 1 upwards the step is 1/8, so 1.3 becomes 1.25. Below 1 it halves along with the range:
    // 0.3 lies above 0.25, the step is 1/32, and floor(9.6) / 32 gives 0.28125. The loop ends at
    // 1/1024 even for a fit of zero, and the result is at least one step.
    float step = 1.0f / 8;
    if (!(o >= 1)) {
      float a = 1.0f / 8, b = 1;
      while (!(b <= o) && a > 1.0f / 1024) {
        a /= 2;
        b /= 2;
      }
      step = a;
    }
    d.e = std::max(std::floor(o / step) * step, step);
  }
  // The share of the texture the picture covers: 800 px at density 1.25 fill 1000 of 1024 texels,
  // about 0.977.
  d.u_scale = std::min(wl * d.e / static_cast<float>(std::max<std::uint32_t>(tw, 1)), 1.0f);
  d.v_scale = std::min(d.e * hl / static_cast<float>(std::max<std::uint32_t>(th, 1)), 1.0f);
  return d;
}

// Places card j for this frame. A card at rest keeps its scene pose; a flying one is moved towards
// the spot where it fills the area below the bar. The uniform functions take this result, so pose,
// opacity and density are settled here once. j must be a valid index into in.cards.
CardFrame card_frame(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                     const FrameChannels& ch, std::size_t j, bool direct, std::uint32_t tex_w, std::uint32_t tex_h,
                     std::uint32_t target_w, std::uint32_t target_h) {
  const CardInput& card = in.cards[j];
  CardFrame c;
  c.q = card.pose.rotation;
  c.p = card.pose.position;
  c.alpha = card.presence;
  c.spotlighted = in.spotlight_key && *in.spotlight_key == card.key;
  // The spotlighted card fades out as the flight goes on, and is gone at spotlight 1.
  if (c.spotlighted) c.alpha *= 1 - in.spotlight;
  c.selected = in.selected && *in.selected == j;
  c.flies = c.spotlighted || (c.selected && ch.sel > 0);
  c.curvature = ch.curvature;
  c.dim = ch.sel;
  if (c.flies) {
    // The spotlighted card stands at its target at once, while a selected card travels with the
    // open amount. A card that is both counts as spotlighted.
    c.f = c.spotlighted ? 1.0f : ch.sel;
    // Brings a spotlighted card 0.005 nearer to the eye. The scale below shrinks it in the same
    // proportion, so it covers the same part of the screen.
    const float dy = c.spotlighted ? 0.005f : 0.0f;
    c.q = slerp_short(c.q, cam.orientation, c.f);
    const float d = g.flight_d;
    c.sf = (d - dy) / std::max(d, 1e-6f);
    // Straight ahead of the eye at the fitted distance, then half a bar height down, because the
    // card fills the area under the bar and not the whole viewport.
    const Vec3 target = sub(add(cam.eye, mul(cam.back, dy - d)), mul(cam.up, (g.hh / 2) * c.sf));
    c.p = add(c.p, mul(sub(target, c.p), c.f));
    // The card flattens as it approaches, so that it lands without a curve.
    c.curvature = (1 - c.f) * ch.curvature;
    c.dim = 0;
    if (direct && c.f >= 0.999999f) {
      // Land the panel's top-left corner on a whole device pixel.
      const Vec3 corner = add(c.p, rotate(c.q, {-0.8f * c.sf, (g.ph / 2) * c.sf, 0}));
      const auto clip = transform(cam.view_proj, {corner[0], corner[1], corner[2], 1});
      // A point at or behind the eye has no usable projection, so the snap is left out.
      if (clip[3] > 1e-6f) {
        const float x = (clip[0] / clip[3] + 1) / 2 * g.vp_w + g.vp_x;
        // Clip space has y going up and pixels have it going down, hence the flipped sign here and
        // the subtraction of the up axis below.
        const float y = (1 - clip[1] / clip[3]) / 2 * g.vp_h + g.vp_y;
        const float dx = std::round(x) - x, dyp = std::round(y) - y;
        // World units per device pixel at the card's distance: 1.5 away with 1000 px of height
        // gives about 0.0008. It turns the rounding error in pixels into a shift of the card.
        const float k = std::max(length(sub(cam.eye, c.p)), 0.01f) * 0.5358984f / (in.rect.h * in.scale);
        c.p = add(c.p, sub(mul(rotate(c.q, {1, 0, 0}), k * dx), mul(rotate(c.q, {0, 1, 0}), k * dyp)));
      }
    }
  }
  (void)target_w;
  (void)target_h;
  // Window pixels per content pixel, by distance. With a 1600 x 800 rectangle and a content width
  // of 1600, a card 1.493 away gives 0.001 / (0.8 / 800), about 1. The floors keep a card at the
  // eye from dividing by zero.
  c.screen = g.u / (std::max(length(sub(cam.eye, c.p)), 0.01f) * 0.5358984f / std::max(in.rect.h, 1.0f)) * c.sf;
  const Density d = picture_density(tex_w, tex_h, g.wl, g.hl, card.density * in.scale);
  c.density = d.e;
  c.u_scale = d.u_scale;
  c.v_scale = d.v_scale;
  return c;
}

// ---- Uniforms ---------------------------------------------------------------

PanelUniform body_uniform(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                          const FrameChannels& ch, const CardFrame& c, std::size_t j) {
  const CardInput& card = in.cards[j];
  // The corner and border fade out as the opened card lands.
  const float k = c.spotlighted ? 0.0f : (c.selected ? 1 - ch.sel : 1.0f);
  // The border is at least 4.5 content pixels and at least 1.5 pixels on screen: at a screen ratio
  // of 0.25, 1.5 / 0.25 = 6 wins over 4.5.
  const float bw = std::max(1.5f / std::max(c.screen, 0.001f), 4.5f) * g.u;
  PanelUniform u;
  copy_mat(u.mvp, ui_paint::mat4::multiply(cam.view_proj, model_matrix(c.q, c.p, c.sf)));
  u.params[0] = 1.6f;
  u.params[1] = g.ph;
  u.params[2] = ch.radius;
  u.params[3] = c.curvature;
  u.params2[0] = c.dim;
  u.params2[1] = c.alpha;
  u.params2[2] = k * 16 / g.wl;
  u.uv_rect[0] = c.u_scale;
  u.uv_rect[2] = c.v_scale;
  u.uv_rect[3] = 0.7f * k;
  std::copy(ch.bg.begin(), ch.bg.end(), u.bg);
  u.border[3] = bw;
  // Without a recording the card's size from the window geometry is used.
  u.content[0] = card.has_content ? std::max(card.content_w, 1.0f) : g.wl;
  u.content[1] = card.has_content ? std::max(card.content_h, 1.0f) : g.hl;
  u.content[2] = c.screen * in.scale;
  u.ground[0] = card.ground[0];
  u.ground[1] = card.ground[1];
  u.ground[2] = card.ground[2];
  u.ground[3] = 1;
  return u;
}

PanelUniform band_uniform(const ViewerGeometry& g, const ViewerCamera& cam, const FrameChannels& ch,
                          const ViewerInputs& in, const CardFrame& c) {
  const float k = c.spotlighted ? 0.0f : (c.selected ? 1 - ch.sel : 1.0f);
  const float bw = std::max(1.5f / std::max(c.screen, 0.001f), 4.5f) * g.u;
  // The band is 60 px high with its centre 18 px above the card's top edge, so it reaches 48 px
  // above the card and 12 px down over it. It shares the card's rotation and scale and so moves
  // with it.
  const Vec3 p = add(c.p, rotate(c.q, {0, (g.ph / 2 + 18 * g.u) * c.sf, 0}));
  PanelUniform u;
  copy_mat(u.mvp, ui_paint::mat4::multiply(cam.view_proj, model_matrix(c.q, p, c.sf)));
  u.params[0] = 1.6f;
  u.params[1] = 60 * g.u;
  u.params[2] = ch.radius;
  u.params[3] = c.curvature;
  u.params2[0] = c.dim;
  u.params2[1] = c.alpha;
  u.params2[2] = k * 16 / g.wl;
  u.uv_rect[3] = 0.7f * k;
  std::copy(ch.bg.begin(), ch.bg.end(), u.bg);
  u.border[3] = bw;
  u.content[0] = g.wl;
  u.content[1] = 60;
  u.content[2] = c.screen * in.scale;
  u.ground[0] = in.band_bar[0];
  u.ground[1] = in.band_bar[1];
  u.ground[2] = in.band_bar[2];
  u.ground[3] = 1;
  u.band[0] = in.flat[0];
  u.band[1] = in.flat[1];
  u.band[2] = in.flat[2];
  // The card's top edge seen from the band's centre, the reverse of the 18 px offset above; the
  // two must stay equal.
  u.band[3] = -18 * g.u;
  return u;
}

PillUniforms pill_uniforms(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                           const FrameChannels& ch, const CardFrame& c, std::size_t j,
                           const std::optional<ds::LabelPlacement>& pl) {
  // Fills the pill, its ring and close button, and the ring round the card. The pill parts need a
  // placement, while the card's ring depends on ring_fade alone. The flags in the result tell
  // which parts were filled.
  const CardInput& card = in.cards[j];
  PillUniforms out;
  const float pill_fade = card.pill_fade, ring_fade = card.ring_fade;
  const float ring_c = unit(ring_fade);
  auto base = [&](PanelUniform& u) { std::copy(ch.bg.begin(), ch.bg.end(), u.bg); };
  if (pl) {
    // Seen well to the side or from behind, a name shows only while its card
    // is emphasised or the cards stand flat (the viewer's zones read the same).
    const float v = ds::pill_visibility(*pl, 1 - in.curvature_lerp, ring_fade);
    // The pill faces the camera; its box hangs from its top-left corner.
    const Quat qr = cam.orientation;
    const float bw = pl->box_extent[0], bh = pl->box_extent[1];
    const Vec3 centre = add(add(pl->corner, mul(rotate(qr, {1, 0, 0}), bw / 2)), mul(rotate(qr, {0, 1, 0}), -bh / 2));
    const Mat4 at_pill = ui_paint::mat4::multiply(cam.view_proj, model_matrix(qr, centre, 1));
    // Each factor can hide the pill by itself: viewing angle, card opacity, an opened dashboard,
    // or the pill's own fade.
    const float opacity2 = v * c.alpha * (1 - ch.sel) * pill_fade;
    if (pill_fade > 0.003f) {
      // Both pill records (the pill's ground and its name) are recorded over
      // the whole pill, pill width x (2b + a) content px: they span the box.
      // Screen px per pill content px: the placement's ratio scale (its
      // `scale` is the card's pixel width per 1.6 world units).
      const float content_w = std::max(card.pill_width, 1.0f);
      const float content_h = std::max(2 * in.pill.b + in.pill.a, 1.0f);
      for (PanelUniform* u : {&out.u2, &out.u3}) {
        *u = PanelUniform{};
        copy_mat(u->mvp, at_pill);
        u->params[0] = bw;
        u->params[1] = bh;
        u->params[2] = ch.radius;
        u->params2[0] = c.dim;
        u->content[0] = content_w;
        u->content[1] = content_h;
        u->content[2] = pl->ratio_scale * in.scale;
        base(*u);
      }
      out.u2.params2[1] = opacity2;
      // The name is dimmer at rest than the ground behind it and reaches full strength with
      // emphasis or when the cards stand flat. With in.pill.c at 0.6, curvature_lerp 1 and
      // ring_fade 0.5 the factor is 0.6 + 0.4 * 0.5 = 0.8.
      out.u3.params2[1] =
          opacity2 * (in.pill.c + (1 - in.pill.c) * unit(std::max(1 - in.curvature_lerp, ring_fade)));
      // U6: the pill quad, a ring drawn around the pill.
      PanelUniform& q = out.u6;
      q = PanelUniform{};
      copy_mat(q.mvp, at_pill);
      q.params[0] = bw;
      q.params[1] = bh;
      q.params[2] = ch.radius;
      const float g_light = ch.light ? 0.45f : 0.05f;
      q.params2[1] = v * c.alpha * (1 - ch.sel) * (0.45f + g_light * ring_c);
      // Converts the radius from the placement's pill units to world units and caps it at half the
      // height, where the ends are fully round.
      q.params2[2] = std::min(bh / 2, pl->corner_radius * bh / std::max(pl->pill.h, 1e-6f));
      // A ring around the pill's edge, 1.5 px wide, just inside it.
      const float px = bh / std::max(pl->pill.h, 1e-6f);
      q.params2[3] = 0.75f * px;
      q.uv_rect[3] = -0.75f * px;
      for (int i = 0; i < 3; ++i) q.bg[i] = ch.ring[i] * ring_c;
      q.bg[3] = 1;
      out.pill_written = true;
      if (in.label_flag && ring_fade > 0.003f) {
        // The ring label (the pill's close button) stands at the pill's
        // right end, one inner margin in, centred vertically: the square
        // the viewer's pointer tests.
        PanelUniform& l = out.u4;
        l = PanelUniform{};
        const float sx = bw / content_w, sy = bh / content_h;
        const float m_px = std::max(in.pill.label_size, 1.0f);
        // From the centre to the right end, then back by the inset and half the button. A box 0.4
        // wide over 200 px, with inset 8 and side 20, gives 0.2 - 18 * 0.002 = 0.164. This must
        // agree with the pointer's square.
        const float along = bw / 2 - (in.pill_inset + m_px / 2) * sx;
        const Vec3 anchor2 = add(centre, mul(rotate(qr, {1, 0, 0}), along));
        copy_mat(l.mvp, ui_paint::mat4::multiply(cam.view_proj, model_matrix(qr, anchor2, 1)));
        l.params[0] = m_px * sx;
        l.params[1] = m_px * sy;
        l.params[2] = ch.radius;
        l.params2[0] = c.dim;
        l.params2[1] = ring_fade * opacity2;
        const float m = std::max(in.pill.label_size, 1.0f);
        l.content[0] = m;
        l.content[1] = m;
        l.content[2] = pl->ratio_scale * in.scale;
        base(l);
        out.label = true;
      }
    }
  } else if (pill_fade > 0.003f || ring_fade > 0.003f) {
    // Parked: zero size, zero colours, nothing stale drawn.
    out.u2 = out.u3 = out.u4 = out.u6 = PanelUniform{};
    out.parked = true;
  }
  if (ring_fade > 0.003f) {
    const float bwp = std::max(1.5f / std::max(c.screen, 0.001f), 5.0f);
    // The ring lies outside the card by its own width plus 5 px. Its box also takes in the 48 px
    // of band above the card, which is why the centre moves up by 24 px.
    const float o = (bwp + 5) * g.u;
    const Vec3 p = add(c.p, mul(rotate(c.q, {0, 1, 0}), 24 * g.u * c.sf));
    PanelUniform& r = out.u5;
    r = PanelUniform{};
    copy_mat(r.mvp, ui_paint::mat4::multiply(cam.view_proj, model_matrix(c.q, p, c.sf)));
    r.params[0] = 1.6f + 2 * o;
    r.params[1] = g.ph + 48 * g.u + 2 * o;
    r.params[2] = ch.radius;
    r.params[3] = c.curvature;
    r.params2[1] = c.alpha * ring_fade * (ch.light ? 0.9f : 0.5f) * (1 - ch.sel);
    // Growing the corner radius by the same outset keeps the ring's corners concentric with the
    // card's.
    r.params2[2] = 16 / g.wl + o;
    r.params2[3] = 0.5f * bwp * g.u;
    r.uv_rect[3] = -0.5f * bwp * g.u;
    r.bg[0] = ch.ring[0];
    r.bg[1] = ch.ring[1];
    r.bg[2] = ch.ring[2];
    r.bg[3] = 1;
    out.ring = true;
  }
  return out;
}

GhostUniforms ghost_uniforms(const ViewerInputs& in, const ViewerGeometry& g, const ViewerCamera& cam,
                             const FrameChannels& ch, std::uint32_t tex_w, std::uint32_t tex_h) {
  GhostUniforms out;
  const CardPose pose = in.flight_pose.value_or(CardPose{});
  const Vec3 p = pose.position;
  // The same ratio as CardFrame's screen, for a pane drawn at scale 1.
  const float pg = g.u / (std::max(length(sub(cam.eye, p)), 0.01f) * 0.5358984f / std::max(in.rect.h, 1.0f));
  const Density d = picture_density(tex_w, tex_h, std::max(in.ghost_w, 1.0f), std::max(in.ghost_h, 1.0f), in.scale);
  out.density = d.e;
  const Mat4 mvp = ui_paint::mat4::multiply(cam.view_proj, model_matrix(pose.rotation, p, 1));
  PanelUniform& b = out.body;
  copy_mat(b.mvp, mvp);
  b.params[0] = 1.6f;
  // The pane is as tall as a card together with its 48 px band.
  b.params[1] = g.ph + 48 * g.u;
  b.params[2] = ch.radius;
  b.params[3] = ch.curvature;
  b.params2[1] = 1 - ch.sel;
  b.params2[2] = 10 * g.u;
  b.params2[3] = -1;
  b.uv_rect[0] = d.u_scale;
  b.uv_rect[2] = d.v_scale;
  b.uv_rect[3] = 0.5f;
  std::copy(ch.bg.begin(), ch.bg.end(), b.bg);
  // Turns the border bytes into linear light with a power of 2.2: 128 gives about 0.22.
  for (int i = 0; i < 3; ++i) b.border[i] = std::pow(static_cast<float>(in.ghost_border[i]) / 255.0f, 2.2f);
  b.border[3] = std::max(1.5f / std::max(pg, 0.001f), 3.0f) * g.u;
  const float half = 0.5f * std::max(1.5f / std::max(pg, 0.001f), 5.0f) * g.u;
  // The same outset as the ring round a card in pill_uniforms, so both rings look alike.
  const float og = (5 + std::max(1.5f / std::max(pg, 0.001f), 5.0f)) * g.u;
  PanelUniform& r = out.ring;
  copy_mat(r.mvp, mvp);
  r.params[0] = 1.6f + 2 * og;
  r.params[1] = g.ph + 48 * g.u + 2 * og;
  r.params[2] = ch.radius;
  r.params[3] = ch.curvature;
  r.params2[1] = in.ghost.value_or(0) * (ch.light ? 0.9f : 0.5f) * (1 - ch.sel);
  r.params2[2] = 10 * g.u + og;
  r.params2[3] = half;
  r.uv_rect[3] = -half;
  r.bg[0] = ch.ring[0];
  r.bg[1] = ch.ring[1];
  r.bg[2] = ch.ring[2];
  r.bg[3] = 1;
  // The label under the pane, lifted off it along its normal.
  PanelUniform& l = out.label;
  // Stands 96 content px below the pane's centre.
  const Vec3 lp = add(add(p, mul(rotate(pose.rotation, {0, 1, 0}), -96 * g.u)),
                      mul(rotate(pose.rotation, {0, 0, 1}), 0.005f));
  copy_mat(l.mvp, ui_paint::mat4::multiply(cam.view_proj, model_matrix(pose.rotation, lp, 1)));
  l.params[0] = g.u * in.ghost_label_w;
  l.params[1] = 60 * g.u;
  l.params[2] = ch.radius;
  l.params[3] = ch.curvature;
  // Its name shows by how squarely the pane faces the camera, as a card's
  // pill does (a ghost turned to the side of the ring keeps no name at rest).
  const Vec3 normal = rotate(pose.rotation, {0, 0, 1});
  const Vec3 to_eye = sub(cam.eye, lp);
  const float eye_len = length(to_eye);
  // The cosine of the angle between the pane's normal and the line to the eye; an eye exactly on
  // the label counts as facing it.
  const float facing = eye_len > 0 ? dot(normal, to_eye) / eye_len : 1.0f;
  const float facing_fade = ds::edge_fade(facing, dot(normal, cam.back));
  // With no cards the name shows in full; otherwise the stronger of the ghost's fade and the
  // facing fade counts.
  const float m = in.cards.empty() ? 1.0f : std::max(in.ghost.value_or(0), facing_fade);
  l.params2[1] = (1 - ch.sel) * m;
  l.content[0] = std::max(in.ghost_label_w, 1.0f);
  l.content[1] = 60;
  l.content[2] = in.scale * pg;
  std::copy(ch.bg.begin(), ch.bg.end(), l.bg);
  return out;
}

VigUniform vignette_uniform(const ViewerInputs& in, const FrameChannels& ch) {
  VigUniform v;
  // Gives the same value as 1 - ch.sel, so the vignette fades out in step with the background mix.
  v.params[0] = in.selected ? 1 - in.sel : 1.0f;
  v.params[1] = in.edge_tint[0];
  v.params[2] = in.edge_tint[1];
  v.params[3] = in.edge_tint[2];
  v.stage[0] = in.stage[0];
  v.stage[1] = in.stage[1];
  v.stage[2] = in.stage[2];
  v.stage[3] = 1;
  (void)ch;
  return v;
}

}  // namespace dashboard_gfx
