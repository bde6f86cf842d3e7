// The editor window: look, input, requests and painting of the asset
// editor it hosts.
#include "document-host/deck/editor_window.hpp"

#include <cmath>

namespace document_host {

namespace {

constexpr std::array<EditorMetrics, 3> kMetrics{{
    {21, 12, 16, 10, 14, 15, 20, 12, 10, 6, 14, 5, 84, 210, 50, 26, 16, 26, 20, 8, 3, 23},
    {24, 13, 18, 11, 15, 17, 22, 13, 11, 8, 16, 6, 96, 240, 58, 30, 18, 30, 22, 10, 3.5f, 26},
    {28, 15, 21, 12, 17, 19, 25, 15, 12, 10, 19, 7, 110, 280, 66, 34, 21, 34, 26, 12, 4, 30},
}};

}  // namespace

const EditorMetrics& editor_metrics(std::uint8_t preset) { return kMetrics[preset > 2 ? 2 : preset]; }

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

bool EditorWindow::paint(ui_paint::Paint& painter, ui_paint::Paint& overlay, text_engine::FontSystem& fonts,
                         float scale) {
  scale_ = scale;
  body_->paint(painter, rect_, palette_);
  painted_label_.reset();
  if (body_->visible()) {
    if (auto label = body_->floating_label()) {
      if (!label_ || label_->text != label->text) label_ = ui_core::Label::make(label->text, 12, 16, fonts);
      label_->layout(fonts);
      const ui_paint::Rgba colour{std::uint8_t(label->colour >> 16), std::uint8_t(label->colour >> 8),
                                  std::uint8_t(label->colour), float(label->colour >> 24) / 255.0f};
      overlay.text(label_->buffer, label->x, label->y, rect_, colour);
      painted_label_ = std::move(label);
    }
  }
  wants_frames_ = body_->animating() || body_->wants_frames();
  dirty_ = false;
  return wants_frames_;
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

bool EditorWindow::key(const std::string& key_text, bool close_key) {
  if (!body_->is_open()) return false;
  if (close_key) {
    if (!body_->commit_in_flight()) body_->apply(EditorRequest{EditorRequest::Close{}});
  } else {
    body_->key(key_text);
  }
  dirty_ = true;
  return true;
}

std::uint8_t EditorWindow::cursor_at(double x, double y) const { return body_->cursor_at(x, y); }

}  // namespace document_host
