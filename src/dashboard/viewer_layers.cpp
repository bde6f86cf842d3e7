// The viewer's paint layers besides the chrome: the curtain over a new
// window and the open dashboard's drop minimap (minimap layer), the
// chrome's hover tip and the ids overlay (tips layer), the browser drawer,
// the frame hook's two layers and the prompt's. Every layer is reset and
// committed each frame; a layer publishes only when it changed.
//
// Sections: tip box; minimap; ids overlay; the layers.
#include <algorithm>
#include <any>
#include <cmath>

#include "base/ease.hpp"
#include "dashboard/viewer.hpp"
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"
#include "text-engine/buffer.hpp"
#include "ui-paint/button.hpp"

namespace dashboard {

namespace {

using ui_paint::Linear;
using ui_paint::Rect;

constexpr float kTipGap = 8;
constexpr float kTipHeight = 27;

render_core::Rect rc(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The path of every leaf of a split tree: "a" the first child, "b" the
// second, empty for the root leaf.
void leaf_paths(const docking::DockNode& node, std::string& path,
                std::vector<std::pair<docking::PanelId, std::string>>& out) {
  if (node.is_leaf()) {
    out.emplace_back(node.panel, path);
    return;
  }
  if (!node.is_split()) return;
  for (const auto& [child, letter] : {std::pair{node.a.get(), 'a'}, std::pair{node.b.get(), 'b'}}) {
    if (child == nullptr) continue;
    path.push_back(letter);
    leaf_paths(*child, path, out);
    path.pop_back();
  }
}

// The first `n` characters of a UTF-8 text, "…" added when it is longer.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    i += std::min(len, text.size() - i);
    ++count;
  }
  std::string out(text.substr(0, i));
  if (i < text.size()) out += "\u2026";
  return out;
}

// The free part of a tab pane's header band: from the end of its tabs (with
// room for the add button after them) to its first header button; none for
// another content, an empty pane or while tabs are hidden in the menu.
std::optional<Rect> ids_chip_room(docking::PanelContent& panel) {
  std::any any = panel.as_any();
  auto* const* held = std::any_cast<tabpane::TabBox*>(&any);
  if (held == nullptr || *held == nullptr) return std::nullopt;
  const tabpane::TabHeaderState& s = (*held)->state;
  const Rect& h = s.header;
  if (s.tabs.empty() || !s.overflow.empty() || h.width <= 0 || h.height <= 0) return std::nullopt;
  const float left = h.x + tabpane::header::strip_end(s) + h.height;
  float right = h.right();
  for (const tabpane::HeaderButton& b : s.buttons)
    if (b.rect.width > 0) right = std::min(right, b.rect.x);
  if (right <= left) return std::nullopt;
  return Rect{left, h.y, right - left, h.height};
}

}  // namespace

// ---- Ids overlay ----------------------------------------------------------------------------------

std::string ids_label(std::string_view path, const std::optional<std::string>& type,
                      const std::optional<std::string>& id, bool has_component) {
  std::string out = "pane:";
  out += path.empty() ? std::string_view("(root)") : path;
  out += " \u00b7 ";
  if (!has_component) {
    out += "\u2014";
    return out;
  }
  if (type && !type->empty()) {
    out += *type;
    out += " \u00b7 ";
  }
  out += "comp:";
  out += id && !id->empty() ? first_chars(*id, 8) : std::string("\u2014");
  return out;
}

void Viewer::paint_ids_overlay(ui_paint::UiPainter& p, docking::DashboardContent& content,
                               text_engine::FontSystem& f) {
  const docking::DockNode root = content.snapshot();
  if (root.is_empty()) return;
  std::vector<std::pair<docking::PanelId, std::string>> paths;
  std::string scratch;
  leaf_paths(root, scratch, paths);
  const float size = std::max(metrics[25], 13.0f), line = std::max(metrics[26], 19.0f);
  const float inset = 2 * content.look().half_gap;
  const float radius = std::max(theme.radius, 4.0f);
  // Opaque: a chip never lets the pane's own text show through it, which made
  // both unreadable where they met.
  const ui_paint::Linear box_colour{ui_paint::byte_to_linear(20), ui_paint::byte_to_linear(23),
                                    ui_paint::byte_to_linear(28), 1.0f};
  if (overlay_texts_.size() > 64) overlay_texts_.clear();
  for (const docking::LeafRect& pane : content.panel_rects()) {
    docking::PanelContent* panel = content.content_of_mut(pane.id);
    if (panel == nullptr) continue;
    std::string_view path;
    for (const auto& [leaf, text] : paths)
      if (leaf == pane.id) path = text;
    auto [active, tabs] = panel->snapshot();
    const bool has_component = active && *active < tabs.size();
    std::optional<std::string> type, id;
    if (has_component) {
      type = tabs[*active].type_id;
      id = tabs[*active].instance_id;
    }
    const std::string text = ids_label(path, type, id, has_component);
    auto& buffer = overlay_texts_[text];
    if (!buffer) {
      buffer = std::make_unique<text_engine::Buffer>(text_engine::Metrics{size, line});
      buffer->set_text(text, text_engine::Attrs{});
      buffer->shape(f);
    }
    const float w = ui_paint::buffer_width(*buffer) + 20, h = line + 10;
    if (w > pane.rect.width || h > pane.rect.height) continue;
    // In the header band's free part when the chip fits there (right-aligned
    // against the header buttons, so it hides no tab label); otherwise at the
    // pane's top left corner moved in by the inset.
    Rect box{pane.rect.x + inset, pane.rect.y + inset, w, h};
    if (const auto room = ids_chip_room(*panel); room && w + inset <= room->width && h <= room->height)
      box = Rect{room->right() - inset - w, room->y + std::floor((room->height - h) / 2), w, h};
    p.fill_rounded_rect(box, {radius, radius, radius, radius}, ui_paint::Rgba::from_linear(box_colour));
    p.text(*buffer, box.x + 10, box.y + 5, box, ui_paint::Rgba{242, 245, 250, 1.0f});
  }
}

// ---- Minimap ------------------------------------------------------------------------------------------

void Viewer::paint_minimap(ui_paint::UiPainter& p, docking::DashboardContent& content) {
  const std::vector<docking::PanelZone> zones = content.drop_zones();
  const docking::Rect bounds = content.inner_bounds();
  // The drop preview's targets as rectangles: a split target is its panel's
  // ancestor at the target's level, the root target the whole layout.
  std::vector<docking::MinimapItem> lit;
  for (const docking::PreviewEntry& e : content.drop_preview()) {
    docking::MinimapItem item;
    item.alpha = e.value;
    item.side = e.target.side;
    item.rect = bounds;
    if (e.target.kind == docking::DropTarget::Kind::Split)
      for (const docking::PanelZone& z : zones)
        if (z.panel == e.target.panel) {
          item.rect = e.target.level < z.levels.size() ? z.levels[std::size_t(e.target.level)] : z.rect;
          break;
        }
    lit.push_back(item);
  }
  docking::paint_minimap(p, minimap.amount, content.look(), pointer_x, pointer_y, viewport.x + viewport.w,
                         viewport.y + viewport.h, bounds, content.panel_rects(), lit);
}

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

Rect Viewer::paint_stage_pill(ui_paint::UiPainter& p, const Rect& vp, std::string_view text,
                              std::optional<float> above, Linear edge, Linear fill, std::uint32_t ink, float alpha) {
  constexpr float kPadX = 14, kPadY = 8, kSize = 13, kLine = 18, kGap = 12;
  const float tw = std::ceil(chrome_text_width(text, kSize, kLine, false, 400));
  const float left = vp.x + metrics.rail_width(), wide = std::max(vp.width - metrics.rail_width(), 1.0f);
  const float bw = std::min(tw + 2 * kPadX, wide), bh = kLine + 2 * kPadY;
  const float y = above ? *above - kGap - bh : vp.y + (vp.height - bh) / 2;
  const Rect box{std::round(left + (wide - bw) / 2), std::round(y), bw, bh};
  const float r = std::min(chrome_colours.corner_radius + 2, bh / 2), ri = std::max(r - 1, 0.0f);
  edge[3] *= alpha;
  fill[3] *= alpha;
  chrome_canvas_.mesh.push_quad(rc(box), {r, r, r, r}, edge);
  chrome_canvas_.mesh.push_quad({box.x + 1, box.y + 1, box.width - 2, box.height - 2}, {ri, ri, ri, ri}, fill);
  p.text(chrome_text(text, kSize, kLine, false, 400), box.x + kPadX, box.y + kPadY, box,
         ui_paint::Rgba{std::uint8_t(ink >> 16), std::uint8_t(ink >> 8), std::uint8_t(ink), alpha});
  return box;
}

void Viewer::paint_missing(ui_paint::UiPainter& p, const Rect& vp, const std::string& text) {
  // At the stage's middle while it is empty (the dashboards never came),
  // above the footer while the dashboards of an earlier fetch stand.
  const std::optional<float> above = dashboards.empty() ? std::nullopt : std::optional<float>(footer_rect().y);
  missing_rect_ = paint_stage_pill(p, vp, text, above, theme.warning_edge, theme.warning_soft, theme.text, 1.0f);
}

void Viewer::paint_notice(ui_paint::UiPainter& p, const Rect& vp) {
  // Above the footer's toggles and above the stage's own line when that
  // shows: the notice covers neither.
  notice_rect_.reset();
  const std::string_view text = notice_text();
  if (text.empty()) return;
  const float above = missing_rect_ ? missing_rect_->y : footer_rect().y;
  notice_rect_ = paint_stage_pill(p, vp, text, above, theme.border_strong, theme.panel, theme.text_strong,
                                  notice_opacity());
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
    flush_painted_keep_vertices(chrome_canvas_.mesh, chrome_canvas_.lists, layer.next);
    if (layer.commit(chrome_canvas_.mesh.vertices)) ++changed;
  };

  const ModeState m = mode();
  const bool flat_now = m.mode == ViewerMode::Flat && !m.switching && selected && *selected < dashboards.size();
  // Minimap layer: in flat view the drop minimap of a dragged pane, and the
  // curtain fading a new window in from its background.
  {
    LayerRecord& layer = layers[2];
    layer.reset(logical_size[0], logical_size[1]);
    ui_paint::UiPainter p = canvas();
    if (flat_now && minimap.amount != 0) paint_minimap(p, *dashboards[*selected].content);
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
    // The stage's line while the dashboards are fetched again, else while
    // the service cannot be reached, else the run's lasting notice (the
    // open flat dashboard keeps the whole stage; a slide over the stage
    // shows its own lines).
    missing_rect_.reset();
    const std::string& stage_line = !missing_text_.empty()       ? missing_text_
                                    : !unreachable_text_.empty() ? unreachable_text_
                                                                 : run_notice_;
    if (!stage_line.empty() && !flat_now && !stage_covered_) paint_missing(p, vp, stage_line);
    paint_notice(p, vp);
    const float shown = base::smoothstep(std::clamp(overlay.amount, 0.0f, 1.0f));
    if (!frozen && selected && *selected < dashboards.size() && (ids_overlay || shown > 0)) {
      p.set_opacity(shown);
      paint_ids_overlay(p, *dashboards[*selected].content, painter.fonts);
    }
    finish(layer);
  }
  // Browser layer: the drawer when it lives in this window.
  {
    LayerRecord& layer = layers[4];
    layer.reset(logical_size[0], logical_size[1]);
    ui_paint::UiPainter p = canvas();
    if (!browser.own_window() && browser.is_open()) {
      // The drawer snaps to this window's device pixels (its own window
      // gives it that window's scale).
      browser.set_scale(s);
      browser.paint(p, theme, vp);
    }
    finish(layer);
  }
  // The frame hook's two layers, painted while the hook is active.
  {
    const bool active = frame_hook && frame_hook->is_active();
    if (active) frame_hook->prepare(vp, theme, s, painter.fonts);
    for (std::size_t i = 5; i < 7; ++i) {
      LayerRecord& layer = layers[i];
      layer.reset(logical_size[0], logical_size[1]);
      ui_paint::UiPainter p = canvas();
      if (active) {
        if (i == 5)
          frame_hook->paint_panes(p);
        else
          frame_hook->paint_overlay(p);
      }
      finish(layer);
    }
  }
  // The prompt layer: the shared prompt while open or fading out.
  {
    LayerRecord& layer = layers[7];
    layer.reset(logical_size[0], logical_size[1]);
    ui_paint::UiPainter p = canvas();
    if (prompt != nullptr && (prompt->frame.fade_target == 1.0f || prompt->frame.fade > 0)) {
      p.set_opacity(base::smoothstep(std::clamp(prompt->frame.fade, 0.0f, 1.0f)));
      prompt->pixel_scale = s;
      dialog::paint_prompt(p, *prompt, prompt_labels_, vp, theme, painter.fonts, true);
    }
    finish(layer);
  }
  return changed;
}

}  // namespace dashboard
