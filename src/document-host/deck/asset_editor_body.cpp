// The asset editor behind the editor window's body interface.
#include "document-host/deck/asset_editor_body.hpp"

#include <type_traits>
#include <variant>

#include "explorer/paint_util.hpp"
#include "markdown/view.hpp"

namespace document_host {

AssetEditorBody::AssetEditorBody(text_engine::FontSystem& fonts, std::vector<treechart::NodeStyle> node_kinds)
    : fonts_(fonts), metrics_(explorer::ExplorerMetrics::preset(1)), editor_(metrics_, fonts) {
  editor_.set_node_kinds(std::move(node_kinds));
}

void AssetEditorBody::set_metrics(const EditorMetrics& metrics) {
  explorer::ExplorerMetrics m;
  m.v = metrics;
  if (explorer::ExplorerMetrics::eq(m, metrics_)) return;
  metrics_ = m;
  // Every label is shaped again at the new sizes.
  editor_.apply_look(fonts_);
}

void AssetEditorBody::set_markdown_style(std::shared_ptr<const markdown::MarkdownStyle> style) {
  editor_.set_markdown_style(std::move(style));
}

bool AssetEditorBody::layout(ui_paint::Rect rect, const EditorMetrics&, const ui_paint::Palette& palette, float) {
  width_ = rect.width;
  height_ = rect.height;
  palette_ = palette;
  editor_.prepare(width_, height_, metrics_, palette_, fonts_);
  // A shown panel moves every frame (its caret, fades and highlighting).
  return editor_.visible();
}

void AssetEditorBody::paint(ui_paint::Paint& painter, ui_paint::Rect, const ui_paint::Palette& palette) {
  editor_.paint(painter, width_, height_, metrics_, palette);
  // The source text where the editor says, dimmed and faded with it.
  if (const auto layer = editor_.text_layer(width_, height_, metrics_, palette)) {
    ui_paint::Rgba colour = explorer::from_argb(layer->colour);
    colour.a *= layer->alpha;
    painter.text(editor_.source().buffer(), layer->origin_x, layer->origin_y, layer->clip, colour);
  }
}

void AssetEditorBody::paint_overlay(ui_paint::Paint& painter, ui_paint::Rect, const ui_paint::Palette& palette) {
  editor_.paint_overlay(painter, width_, height_, metrics_, palette);
}

ui_paint::Rect AssetEditorBody::content_rect() const {
  if (!editor_.visible()) return {};
  return editor_.preview_rect().value_or(ui_paint::Rect{});
}

EditorPayload AssetEditorBody::payload() const { return {editor_.tree_chart(), editor_.markdown_view()}; }

bool AssetEditorBody::wants_frames() const {
  return editor_.is_open() || editor_.text_busy() || editor_.preview_busy() || editor_.animating();
}

void AssetEditorBody::apply(const EditorRequest& request) {
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, EditorRequest::OpenEdit>) {
          editor_.open(r.title, r.subtitle, r.text, r.base, r.payload, metrics_, fonts_);
        } else if constexpr (std::is_same_v<T, EditorRequest::OpenView>) {
          editor_.open_view(r.title, r.subtitle, r.text, r.payload, metrics_, fonts_);
        } else if constexpr (std::is_same_v<T, EditorRequest::CommitDone>) {
          editor_.close();
        } else if constexpr (std::is_same_v<T, EditorRequest::CommitFailed>) {
          editor_.commit_failed(r.message);
        } else {
          editor_.commit_failed(r.message);
          editor_.rebase(r.latest, r.subtitle);
        }
      },
      request.v);
  // Laid out at once, so that a press before the next frame meets the panel
  // where it will be drawn.
  editor_.prepare(width_, height_, metrics_, palette_, fonts_);
}

void AssetEditorBody::press(double x, double y, bool shift) {
  pointer_x_ = x;
  pointer_y_ = y;
  editor_.pointer_press(width_, height_, metrics_, x, y, shift, fonts_);
}

void AssetEditorBody::release(double x, double y) { editor_.pointer_release(x, y, fonts_); }

bool AssetEditorBody::hover(double x, double y) {
  pointer_x_ = x;
  pointer_y_ = y;
  return editor_.pointer_move(width_, height_, metrics_, x, y, fonts_);
}

void AssetEditorBody::clear_hover() {
  // A drag in progress keeps following the pointer until its release.
  if (editor_.drag() != explorer::EditorDrag::Nothing) return;
  hover(-1e6, -1e6);
}

void AssetEditorBody::scroll(double, double dy) {
  editor_.wheel(pointer_x_, pointer_y_, static_cast<float>(dy));
}

void AssetEditorBody::scroll_sideways(double dx) { editor_.scroll_horizontal(static_cast<float>(dx)); }

void AssetEditorBody::indent(bool unindent) {
  if (unindent) {
    editor_.unindent(fonts_);
  } else {
    editor_.indent(fonts_);
  }
}

std::uint8_t AssetEditorBody::cursor_at(double x, double y) const {
  // The frame's resize shapes first; where the content decides, the split's
  // divider.
  const std::uint8_t c = editor_.cursor_at(width_, height_, metrics_, x, y);
  if (c != ui_core::kCursorNone) return static_cast<std::uint8_t>(c + 1);
  return editor_.over_divider(x, y) ? kEditorDividerCursor : 0;
}

}  // namespace document_host
