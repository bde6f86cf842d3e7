// The viewer's paint layers besides the chrome: the curtain over a new
// window (minimap layer), the chrome's hover tip (tips layer), the browser
// drawer, and the frame hook's and prompt's layers. Every layer is reset and
// committed each frame; a layer publishes only when it changed.
#include <algorithm>
#include <cmath>

#include "base/ease.hpp"
#include "dashboard/viewer.hpp"

namespace dashboard {

namespace {

using ui_paint::Linear;
using ui_paint::Rect;

constexpr float kTipGap = 8;
constexpr float kTipHeight = 27;

render_core::Rect rc(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

// The hover tip's box beside (rail entries, identity) or above (connection,
// clocks) its target, kept inside the viewport.
Rect tip_box(TipKind kind, Rect target, float text_width, Rect vp) {
  const float w = text_width + 16;
  Rect box{0, 0, w, kTipHeight};
  if (kind == TipKind::Rail || kind == TipKind::Identity) {
    box.x = target.right() + kTipGap;
    if (box.x + w > vp.right()) box.x = std::max(target.x - kTipGap - w, vp.x);
    box.y = std::clamp(target.y + (target.height - kTipHeight) / 2, vp.y, std::max(vp.bottom() - kTipHeight, vp.y));
  } else {
    box.x = std::clamp(target.x + (target.width - w) / 2, vp.x, std::max(vp.right() - w, vp.x));
    box.y = target.y - kTipGap - kTipHeight;
    if (box.y < vp.y) box.y = target.bottom() + kTipGap;
  }
  return box;
}

std::uint32_t Viewer::paint_layers(const RecordPainter& painter, float scale, std::array<float, 2> logical_size) {
  const float s = scale > 0 ? scale : 1.0f;
  const Rect window{viewport.x, viewport.y, std::max(logical_size[0], 1.0f), std::max(logical_size[1], 1.0f)};
  const Rect vp{viewport.x, viewport.y, viewport.w, viewport.h};
  std::uint32_t changed = 0;
  auto canvas = [&]() -> ui_paint::UiPainter {
    chrome_canvas_.mesh.clear();
    chrome_canvas_.lists.clear();
    return ui_paint::UiPainter(chrome_canvas_.mesh, chrome_canvas_.lists, painter.icons, window, {255, 0, 255, 1}, s);
  };
  auto finish = [&](LayerRecord& layer) {
    flush_painted(chrome_canvas_.mesh, chrome_canvas_.lists, layer.next, false);
    if (layer.commit()) ++changed;
  };

  // Minimap layer: the curtain fading a new window in from its background.
  {
    LayerRecord& layer = layers[2];
    layer.reset(logical_size[0], logical_size[1]);
    ui_paint::UiPainter p = canvas();
    (void)p;
    if (curtain.present()) {
      Linear c = stage_clear;
      c[3] = 1.0f - curtain.eased_at(now());
      if (c[3] > 0) chrome_canvas_.mesh.fill_rect(rc(window), c);
    }
    finish(layer);
  }
  // Tips layer: the chrome's hover tip.
  {
    LayerRecord& layer = layers[3];
    layer.reset(logical_size[0], logical_size[1]);
    ui_paint::UiPainter p = canvas();
    if (tip_target.kind && tip_visible() && !tip_cache.text.empty()) {
      const Rect box = tip_box(*tip_target.kind, tip_target.rect, tip_cache.width, vp);
      const float r = chrome_colours.corner_radius, ri = std::max(r - 1, 0.0f);
      chrome_canvas_.mesh.push_quad(rc(box), {r, r, r, r}, chrome_colours.tip_border);
      chrome_canvas_.mesh.push_quad({box.x + 1, box.y + 1, box.width - 2, box.height - 2}, {ri, ri, ri, ri},
                                    chrome_colours.bar_bg_alt);
      const std::uint32_t ink =
          dashboards.empty() ? chrome_colours.clock_time : dashboards.front().content->look().content_text_colour;
      p.text(chrome_text(tip_cache.text, 12, 17, false, 400), box.x + 8, box.y + 5, window,
             ui_paint::Rgba{std::uint8_t(ink >> 16), std::uint8_t(ink >> 8), std::uint8_t(ink), 1.0f});
    }
    finish(layer);
  }
  // Browser layer: the drawer when it lives in this window.
  {
    LayerRecord& layer = layers[4];
    layer.reset(logical_size[0], logical_size[1]);
    ui_paint::UiPainter p = canvas();
    if (!browser.own_window() && browser.is_open()) browser.paint(p, theme, vp);
    finish(layer);
  }
  // The frame hook's two layers and the prompt's: empty unless they paint.
  for (std::size_t i = 5; i < 8; ++i) {
    layers[i].reset(logical_size[0], logical_size[1]);
    if (layers[i].commit()) ++changed;
  }
  return changed;
}

}  // namespace dashboard
