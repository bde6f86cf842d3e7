#pragma once
// The editor window: a secondary window, created hidden at start, that
// hosts the asset editor of the explorer. The window owns the editor's
// look (the metrics of the size preset S, M or L and the markdown style for
// the theme's darkness), hands the window's input to the editor, applies
// the editor requests the asset slot queues and paints the editor each
// frame, with the editor's floating label in an overlay.
//
// The body behind the window's interface (`EditorBody`) is the asset editor
// (`AssetEditorBody`, asset_editor_body.hpp); a window without fonts gets
// an empty body (`EmptyEditorBody`): nothing is open, so input is refused
// and the window paints its background.
//
// The window's body picture (`body_picture::record_body`) records the
// editor's frame and its payload view, the tree-chart preview or the
// markdown view, cut to the content rectangle inside the frame, then the
// editor's overlay (veil, caret, scroll bars); the floating label travels
// as the picture's overlay.
//
// Frame thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "body-picture/body_picture.hpp"
#include "explorer-core/commit_report.hpp"
#include "markdown/style.hpp"
#include "text/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace text_engine {
class FontSystem;
}
namespace treechart {
class TreeChart;
}
namespace markdown {
class MarkdownView;
}

namespace document_host {

using EditorMetrics = std::array<float, 22>;
// The editor's metrics per size preset (0 S, 1 M, 2 L): the explorer's.
const EditorMetrics& editor_metrics(std::uint8_t preset);
// Dark when (0.299 R + 0.587 G + 0.114 B) / 255 over the background's
// 8-bit channels is below 0.5.
bool theme_is_dark(const ui_paint::Theme& theme);
// A floating label's 0xAARRGGBB colour as a paint colour.
ui_paint::Rgba label_colour(std::uint32_t argb);

// An editor request queued by the asset slot, in the slot's order.
struct EditorRequest {
  // Open for editing the newest text, based on version `base`.
  struct OpenEdit {
    std::string title, subtitle, text;
    std::uint64_t base = 0;
    std::uint8_t payload = 0;  // the payload kind of the asset's kind
  };
  // Open one version read-only.
  struct OpenView {
    std::string title, subtitle, text;
    std::uint8_t payload = 0;
  };
  struct CommitDone {};
  struct CommitFailed {
    std::string message;
  };
  // Someone committed `latest` meanwhile: the message, then the new base.
  struct CommitConflict {
    std::string subtitle, message;
    std::uint64_t latest = 0;
  };
  std::variant<OpenEdit, OpenView, CommitDone, CommitFailed, CommitConflict> v;
};

// What the editor shows inside its frame: the tree-chart preview of a
// tree-chart payload or the text and markdown view (at most one is set).
// Borrowed from the editor for the duration of a paint.
struct EditorPayload {
  const treechart::TreeChart* chart = nullptr;
  const markdown::MarkdownView* text = nullptr;
};

struct FloatingLabel {
  std::string text;
  float x = 0, y = 0;
  std::uint32_t colour = 0;  // 0xAARRGGBB
};

// The asset editor as its window drives it.
class EditorBody {
 public:
  virtual ~EditorBody() = default;
  virtual void set_metrics(const EditorMetrics& metrics) = 0;
  virtual void set_markdown_style(std::shared_ptr<const markdown::MarkdownStyle> style) = 0;
  // Lays out in `rect`; true when anything moved.
  virtual bool layout(ui_paint::Rect rect, const EditorMetrics& metrics, const ui_paint::Palette& palette,
                      float scale) = 0;
  // Paints the editor's frame (its chrome, controls and source text) in `rect`.
  virtual void paint(ui_paint::Paint& painter, ui_paint::Rect rect, const ui_paint::Palette& palette) = 0;
  // Paints over the payload view: the veil, the caret and the scroll bars.
  virtual void paint_overlay(ui_paint::Paint&, ui_paint::Rect, const ui_paint::Palette&) {}
  // The content rectangle the frame leaves for the payload view (window
  // coordinates); an empty one while nothing is laid out.
  virtual ui_paint::Rect content_rect() const { return {}; }
  // The payload view shown in the content rectangle.
  virtual EditorPayload payload() const { return {}; }
  virtual bool is_open() const = 0;
  // The editor is shown in a window of its own (rather than inside the
  // main window).
  virtual bool own_window() const { return true; }
  // Fully shown or fading in.
  virtual bool visible() const = 0;
  virtual std::optional<FloatingLabel> floating_label() const = 0;
  // Either of the editor's two animations runs.
  virtual bool animating() const = 0;
  virtual bool wants_frames() const = 0;
  // Advances the editor's timers and fades; true while it wants frames.
  virtual bool tick(float) { return false; }
  virtual void apply(const EditorRequest& request) = 0;
  // While the floating frame is open, a hit on its zones; else the press.
  virtual void press(double x, double y, bool shift) = 0;
  virtual void release(double x, double y) = 0;
  // Pointer motion; true when something to repaint changed.
  virtual bool hover(double, double) { return false; }
  virtual void clear_hover() = 0;
  virtual void scroll(double dx, double dy) = 0;
  virtual void scroll_sideways(double dx) = 0;
  // Escape and the window's close request: closes an idle editor (one with
  // unsaved edits asks first); true when the editor was open.
  virtual bool close_request() { return false; }
  // The editing commands of the keyboard; none acts on a closed editor.
  virtual void insert_text(std::string_view) {}
  virtual void newline() {}
  virtual void indent(bool /*unindent*/) {}
  virtual void backspace() {}
  virtual void delete_forward() {}
  virtual void select_all() {}
  virtual void undo() {}
  virtual void redo() {}
  virtual void motion(text::EditorMotion, bool /*extend*/) {}
  // The selected text for the clipboard; a cut also removes it.
  virtual std::optional<std::string> copy() { return std::nullopt; }
  virtual std::optional<std::string> cut() { return std::nullopt; }
  virtual bool commit_in_flight() const = 0;
  // 0 none, else 1 + the frame's resize cursor (ui_core's kCursor… codes:
  // 1 left-right, 2 up-down, 3 and 4 the diagonals), or
  // `kEditorDividerCursor` over the body's split divider.
  virtual std::uint8_t cursor_at(double x, double y) const = 0;
  // The commit request or closed report the last input left, moved out.
  virtual std::optional<explorer_core::CommitReport> take_outcome() { return std::nullopt; }
  // The window's title: the editor's current header line.
  virtual std::string title() const { return {}; }
};

// The answer of `EditorBody::cursor_at` over the divider of a split body
// (or while it is dragged): the column-resize shape.
inline constexpr std::uint8_t kEditorDividerCursor = 5;

// A body for a window without fonts: nothing is ever open.
class EmptyEditorBody final : public EditorBody {
 public:
  void set_metrics(const EditorMetrics& metrics) override { metrics_ = metrics; }
  void set_markdown_style(std::shared_ptr<const markdown::MarkdownStyle> style) override { style_ = std::move(style); }
  bool layout(ui_paint::Rect rect, const EditorMetrics& metrics, const ui_paint::Palette& palette,
              float scale) override;
  void paint(ui_paint::Paint& painter, ui_paint::Rect rect, const ui_paint::Palette& palette) override;
  bool is_open() const override { return false; }
  bool visible() const override { return false; }
  std::optional<FloatingLabel> floating_label() const override { return std::nullopt; }
  bool animating() const override { return false; }
  bool wants_frames() const override { return false; }
  void apply(const EditorRequest&) override { ++requests_ignored; }
  void press(double, double, bool) override {}
  void release(double, double) override {}
  void clear_hover() override {}
  void scroll(double, double) override {}
  void scroll_sideways(double) override {}
  bool commit_in_flight() const override { return false; }
  std::uint8_t cursor_at(double, double) const override { return 0; }

  const EditorMetrics& metrics() const { return metrics_; }
  const std::shared_ptr<const markdown::MarkdownStyle>& style() const { return style_; }
  int requests_ignored = 0;

 private:
  EditorMetrics metrics_{};
  std::shared_ptr<const markdown::MarkdownStyle> style_;
  ui_paint::Rect laid_{};
  float laid_scale_ = 0;
};

// The current theme and size preset (0 S, 1 M, 2 L).
struct EditorLook {
  ui_paint::Theme theme;
  std::uint8_t preset = 1;
  std::size_t font = 0;
};

class EditorWindow final : public body_picture::BodySource {
 public:
  using LookSource = std::function<EditorLook()>;

  EditorWindow(LookSource look, std::unique_ptr<EditorBody> body);

  // The frame stores the window's logical size first; a change marks dirty.
  void set_size(float width, float height);
  bool sync_look(float scale);
  // Paints the body; the editor's floating label goes to `overlay` and to
  // the overlay the body picture appends. Whether further frames are wanted.
  bool paint(ui_paint::UiPainter& painter, ui_paint::Paint& overlay, text_engine::FontSystem& fonts, float scale);
  // The frame step of a window whose body is recorded as a picture: the
  // paint's bookkeeping (scale, overlay, frames wanted, dirty cleared)
  // without painting; the body is painted by `paint_body` when recorded.
  bool settle(text_engine::FontSystem& fonts, float scale);

  // --- the body picture (body_picture::BodySource)
  // Painted only while the editor is shown or fading in.
  bool body_visible() const override { return body_->visible(); }
  // The editor's frame, then its payload view cut to the content
  // rectangle, only when that rectangle has a positive width and height.
  // Needs the fonts of the last `settle` or `paint` (the preview's card
  // titles are shaped with them).
  void paint_body(body_picture::BodyCanvas& canvas) override;
  // The floating label of the last paint as the picture's overlay: its
  // quads (none for a bare label) and its glyph records.
  std::span<const body_picture::BodyQuad> overlay_quads() const { return overlay_quads_; }
  std::span<const ui_paint::GlyphInstance> overlay_glyphs() const { return overlay_glyphs_; }
  void apply_event(const EditorRequest& request);
  // After a font change: the shaped texts are let go (shaped again by the
  // next paint) and the window redraws.
  void restyle();

  bool pointer_down(double x, double y, bool shift);
  bool pointer_move(double x, double y);
  void pointer_release(double x, double y);
  void pointer_leave();
  void cancel_press();
  bool wheel(double x, double y, float lines, bool shift);
  // Escape and the window's close request (see `EditorBody::close_request`).
  bool close_request();
  // The editor's timers; true while it wants frames.
  bool tick(float dt);
  std::uint8_t cursor_at(double x, double y) const;

  const ui_paint::Rect& rect() const { return rect_; }
  bool dirty() const { return dirty_; }
  bool wants_frames() const { return wants_frames_; }
  std::uint8_t preset() const { return preset_; }
  bool dark() const { return dark_; }
  const EditorMetrics& metrics() const { return metrics_; }
  std::uint64_t style_builds() const { return style_builds_; }
  std::uint64_t requests() const { return requests_; }
  std::uint64_t presses() const { return presses_; }
  EditorBody& body() { return *body_; }
  // The floating label the last paint drew, if any.
  const std::optional<FloatingLabel>& painted_label() const { return painted_label_; }

 private:
  LookSource look_;
  std::unique_ptr<EditorBody> body_;
  bool styled_ = false;
  std::uint8_t preset_ = 1;
  bool dark_ = false;
  EditorMetrics metrics_{};
  std::shared_ptr<const markdown::MarkdownStyle> markdown_;
  ui_paint::Palette palette_{};
  ui_paint::Rect rect_{0, 0, 900, 640};
  float scale_ = 1.0f;
  std::optional<FloatingLabel> painted_label_;
  std::optional<ui_core::Label> label_;
  std::vector<body_picture::BodyQuad> overlay_quads_;
  std::vector<ui_paint::GlyphInstance> overlay_glyphs_;
  text_engine::FontSystem* fonts_ = nullptr;
  // Shaped card texts of the tree-chart preview, by text and pixel size;
  // kept while the chart shows them. Held by pointer: a painted text run
  // points at its buffer until the picture is recorded.
  struct CardText {
    std::string text;
    float size = 0;
    ui_core::Label label;
    bool used = false;
  };
  std::vector<std::unique_ptr<CardText>> card_texts_;
  const ui_core::Label& card_text(const std::string& text, float size, float line);
  std::vector<ui_paint::Point> link_points_;
  void paint_editor(ui_paint::UiPainter& painter);
  void paint_payload(ui_paint::UiPainter& painter, ui_paint::Rect content);
  void paint_chart(ui_paint::UiPainter& painter, const treechart::TreeChart& chart, ui_paint::Rect content);
  void record_overlay(text_engine::FontSystem& fonts);
  bool dirty_ = true;
  bool wants_frames_ = false;
  bool press_pending_ = false;
  std::uint64_t style_builds_ = 0;
  std::uint64_t requests_ = 0;
  std::uint64_t presses_ = 0;
};

}  // namespace document_host
