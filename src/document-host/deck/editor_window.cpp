// The editor window: look, input, requests and painting of the asset
// editor it hosts.
#include "document-host/deck/editor_window.hpp"

#include <algorithm>
#include <cmath>

#include "explorer/metrics.hpp"
#include "markdown/view.hpp"
#include "text-engine/buffer.hpp"
#include "treechart/chart.hpp"
#include "ui-paint/text_painter.hpp"

namespace document_host {

const EditorMetrics& editor_metrics(std::uint8_t preset) {
  static const std::array<EditorMetrics, 3> kMetrics{explorer::ExplorerMetrics::preset(0).v,
                                                     explorer::ExplorerMetrics::preset(1).v,
                                                     explorer::ExplorerMetrics::preset(2).v};
  return kMetrics[preset > 2 ? 2 : preset];
}

ui_paint::Rgba label_colour(std::uint32_t argb) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), float(argb >> 24) / 255.0f};
}

bool theme_is_dark(const ui_paint::Theme& theme) {
  const ui_paint::Rgba& bg = theme.at(ui_paint::slot::kWindow);
  const double l = (0.299 * bg.r + 0.587 * bg.g + 0.114 * bg.b) / 255.0;
  return l < 0.5;
}

bool EmptyEditorBody::layout(ui_paint::Rect rect, const EditorMetrics& metrics, const ui_paint::Palette&,
                             float scale) {
  const bool moved = !(rect.x == laid_.x && rect.y == laid_.y && rect.width == laid_.width &&
                       rect.height == laid_.height) ||
                     scale != laid_scale_ || metrics != metrics_;
  laid_ = rect;
  laid_scale_ = scale;
  metrics_ = metrics;
  return moved;
}

void EmptyEditorBody::paint(ui_paint::Paint& painter, ui_paint::Rect rect, const ui_paint::Palette& palette) {
  painter.fill_rect(rect, ui_paint::Rgba::from_linear(palette.panel));
}

EditorWindow::EditorWindow(LookSource look, std::unique_ptr<EditorBody> body)
    : look_(std::move(look)), body_(std::move(body)) {
  const EditorLook now = look_();
  preset_ = now.preset > 2 ? 2 : now.preset;
  dark_ = theme_is_dark(now.theme);
  metrics_ = editor_metrics(preset_);
  body_->set_metrics(metrics_);
  markdown_ = std::make_shared<const markdown::MarkdownStyle>(
      markdown::hubcore::markdown_theme(now.theme, dark_, markdown::hubcore::LookIndices{preset_, now.font > 2 ? 0 : now.font}));
  body_->set_markdown_style(markdown_);
  ++style_builds_;
  palette_ = ui_paint::Palette::from_theme(now.theme);
}

void EditorWindow::set_size(float width, float height) {
  const ui_paint::Rect r{0, 0, width, height};
  if (!(r.width == rect_.width && r.height == rect_.height && rect_.x == 0 && rect_.y == 0)) {
    rect_ = r;
    dirty_ = true;
  }
}

bool EditorWindow::sync_look(float scale) {
  const EditorLook now = look_();
  const std::uint8_t preset = now.preset > 2 ? 2 : now.preset;
  const bool dark = theme_is_dark(now.theme);
  if (!styled_ || preset != preset_ || dark != dark_) {
    dark_ = dark;
    preset_ = preset;
    metrics_ = editor_metrics(preset);
    body_->set_metrics(metrics_);
    markdown_ = std::make_shared<const markdown::MarkdownStyle>(markdown::hubcore::markdown_theme(
        now.theme, dark, markdown::hubcore::LookIndices{preset, now.font > 2 ? 0 : now.font}));
    ++style_builds_;
    body_->set_markdown_style(markdown_);
    styled_ = true;
    dirty_ = true;
  }
  palette_ = ui_paint::Palette::from_theme(now.theme);
  scale_ = scale;
  const bool moved = body_->layout(rect_, metrics_, palette_, scale_);
  if (moved) dirty_ = true;
  return moved;
}

bool EditorWindow::paint(ui_paint::UiPainter& painter, ui_paint::Paint& overlay, text_engine::FontSystem& fonts,
                         float scale) {
  fonts_ = &fonts;
  paint_editor(painter);
  const bool frames = settle(fonts, scale);
  if (painted_label_ && label_) {
    const FloatingLabel& label = *painted_label_;
    overlay.text(label_->buffer, label.x, label.y, rect_, label_colour(label.colour));
  }
  return frames;
}

bool EditorWindow::settle(text_engine::FontSystem& fonts, float scale) {
  fonts_ = &fonts;
  scale_ = scale;
  record_overlay(fonts);
  wants_frames_ = body_->animating() || body_->wants_frames();
  dirty_ = false;
  return wants_frames_;
}

// The floating label, while the editor is shown, laid out at its position
// in its colour as glyph records over the whole window.
void EditorWindow::record_overlay(text_engine::FontSystem& fonts) {
  overlay_quads_.clear();
  overlay_glyphs_.clear();
  painted_label_.reset();
  if (!body_->visible()) return;
  auto label = body_->floating_label();
  if (!label) return;
  if (!label_ || label_->text != label->text) label_ = ui_core::Label::make(label->text, 12, 16, fonts);
  label_->layout(fonts);
  const ui_paint::Rgba c = label_colour(label->colour);
  const auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
  const ui_paint::Rect clip{rect_.x * scale_, rect_.y * scale_, rect_.width * scale_, rect_.height * scale_};
  ui_paint::emit_glyphs(label_->buffer, label->x * scale_, label->y * scale_, scale_, clip,
                        alpha << 24 | (label->colour & 0x00FFFFFFu), overlay_glyphs_);
  painted_label_ = std::move(label);
}

void EditorWindow::paint_body(body_picture::BodyCanvas& canvas) { paint_editor(canvas.body); }

void EditorWindow::paint_editor(ui_paint::UiPainter& painter) {
  body_->paint(painter, rect_, palette_);
  const ui_paint::Rect content = body_->content_rect();
  // A NaN side fails both tests: nothing is painted.
  if (content.width > 0 && content.height > 0) paint_payload(painter, content);
  body_->paint_overlay(painter, rect_, palette_);
}

// The payload view, cut to the content rectangle: everything it paints
// passes the painter's clip, narrowed here and restored after.
void EditorWindow::paint_payload(ui_paint::UiPainter& painter, ui_paint::Rect content) {
  const EditorPayload payload = body_->payload();
  const ui_paint::Rect saved = painter.clip;
  painter.clip = ui_paint::intersect(painter.to_target(content), saved);
  if (payload.chart != nullptr) {
    paint_chart(painter, *payload.chart, content);
  } else if (payload.text != nullptr) {
    payload.text->paint(painter);
  }
  painter.clip = saved;
}

namespace {

ui_paint::Rgba chart_colour(const treechart::Rgba& c) { return {c.r, c.g, c.b, c.a}; }

float ease(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

ui_paint::Rgba mix(ui_paint::Rgba a, ui_paint::Rgba b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  auto ch = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(float(x) + (float(y) - float(x)) * t));
  };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), a.a + (b.a - a.a) * t};
}

}  // namespace

const ui_core::Label& EditorWindow::card_text(const std::string& text, float size, float line) {
  for (const auto& c : card_texts_) {
    if (c->size == size && c->text == text) {
      c->used = true;
      return c->label;
    }
  }
  card_texts_.push_back(
      std::make_unique<CardText>(CardText{text, size, ui_core::Label::make(text, size, line, *fonts_), true}));
  card_texts_.back()->label.layout(*fonts_);
  return card_texts_.back()->label;
}

// The tree-chart preview: links under the cards, fading ghosts, then the
// cards (fill and ink of the theme's darkness, the border leaning to the
// accent with the highlight), each with its title and property lines. The
// chart maps its coordinates by its own zoom and origin inside the content
// rectangle; cards glide from their old places while a transition runs.
void EditorWindow::paint_chart(ui_paint::UiPainter& painter, const treechart::TreeChart& chart,
                               ui_paint::Rect content) {
  const float zoom = chart.scale > 0 ? chart.scale : 1.0f;
  auto place = [&](treechart::Point q) {
    return ui_paint::Point{content.x + chart.origin.x + q.x * zoom, content.y + chart.origin.y + q.y * zoom};
  };
  const ui_paint::Rgba border = ui_paint::Rgba::from_linear(palette_.border_strong);
  const ui_paint::Rgba accent = ui_paint::Rgba::from_linear(palette_.accent);
  const float e = ease(chart.progress);
  const bool moving = chart.progress < 1.0f;

  for (const auto& line : chart.links) {
    link_points_.clear();
    for (const treechart::Point& q : line) link_points_.push_back(place(q));
    // At least a pixel wide: a thinner line falls between sample points.
    if (link_points_.size() >= 2)
      painter.stroke_polyline(link_points_, std::max(chart.metrics.link_width * zoom, 1.0f), content, border);
  }

  for (const auto& c : card_texts_) c->used = false;
  const float pad = chart.metrics.card_padding * zoom;
  auto paint_card = [&](const treechart::TreeCard& card, treechart::Point at, float alpha) {
    const ui_paint::Point p = place(at);
    const ui_paint::Rect r{p.x, p.y, card.size.x * zoom, card.size.y * zoom};
    if (r.right() < content.x || r.x > content.right() || r.bottom() < content.y || r.y > content.bottom()) return;
    ui_paint::Rgba fill = chart_colour(dark_ ? card.style.dark_fill : card.style.light_fill);
    ui_paint::Rgba ink = chart_colour(dark_ ? card.style.dark_ink : card.style.light_ink);
    ui_paint::Rgba edge = mix(border, accent, card.highlight);
    fill.a *= alpha;
    ink.a *= alpha;
    edge.a *= alpha;
    const float radius = 6 * zoom;
    painter.bordered_rounded_rect(r, 1 + card.highlight, {radius, radius, radius, radius}, edge, fill);
    if (fonts_ == nullptr) return;
    float y = r.y + pad;
    const ui_core::Label& title =
        card_text(card.title.text, card.title.font_size * zoom, card.title.line_height * zoom);
    painter.text(title.buffer, r.x + pad, y, r, ink);
    y += card.title.line_height * zoom;
    for (const treechart::CardLabel& prop : card.properties) {
      const ui_core::Label& l = card_text(prop.text, prop.font_size * zoom, prop.line_height * zoom);
      painter.text(l.buffer, r.x + pad, y, r, ink);
      y += prop.line_height * zoom;
    }
  };
  for (const treechart::GhostFade& fade : chart.ghost_fades) {
    if (fade.ghost >= chart.ghosts.size()) continue;
    const float alpha = fade.alpha * (1.0f - e);
    if (alpha > 0) paint_card(chart.ghosts[fade.ghost], chart.ghosts[fade.ghost].position, alpha);
  }
  for (const treechart::TreeCard& card : chart.cards) {
    treechart::Point at = card.position;
    float alpha = 1.0f;
    if (moving) {
      if (const auto it = chart.old_positions.find(card.key); it != chart.old_positions.end()) {
        at = {it->second.x + e * (card.position.x - it->second.x), it->second.y + e * (card.position.y - it->second.y)};
      } else {
        alpha = e;  // a new card fades in
      }
    }
    paint_card(card, at, alpha);
  }
  // Texts no card showed this time are let go.
  std::erase_if(card_texts_, [](const auto& c) { return !c->used; });
}

void EditorWindow::restyle() {
  label_.reset();
  card_texts_.clear();
  dirty_ = true;
}

void EditorWindow::apply_event(const EditorRequest& request) {
  body_->apply(request);
  ++requests_;
  dirty_ = true;
}

bool EditorWindow::pointer_down(double x, double y, bool shift) {
  if (!body_->is_open()) return false;
  press_pending_ = true;
  ++presses_;
  body_->press(x, y, shift);
  dirty_ = true;
  return true;
}

bool EditorWindow::pointer_move(double x, double y) {
  if (!body_->is_open()) return false;
  const bool changed = body_->hover(x, y);
  if (changed) dirty_ = true;
  return changed;
}

void EditorWindow::pointer_release(double x, double y) {
  if (!press_pending_) return;
  press_pending_ = false;
  body_->release(x, y);
  dirty_ = true;
}

void EditorWindow::pointer_leave() {
  if (body_->is_open()) body_->clear_hover();
  dirty_ = true;
}

void EditorWindow::cancel_press() {
  if (press_pending_) {
    press_pending_ = false;
    body_->release(-10000, -10000);
  }
  pointer_leave();
}

bool EditorWindow::wheel(double, double, float lines, bool shift) {
  if (!body_->is_open()) return false;
  const double d = double(lines) * -40.0;
  if (shift) {
    body_->scroll_sideways(d);
  } else {
    body_->scroll(0, d);
  }
  dirty_ = true;
  return true;
}

bool EditorWindow::close_request() {
  if (!body_->is_open()) return false;
  body_->close_request();
  dirty_ = true;
  return true;
}

bool EditorWindow::tick(float dt) {
  const bool more = body_->tick(dt);
  if (more) dirty_ = true;
  return more;
}

std::uint8_t EditorWindow::cursor_at(double x, double y) const { return body_->cursor_at(x, y); }

}  // namespace document_host
