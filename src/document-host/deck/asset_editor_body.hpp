#pragma once
// The editor window's body: the explorer's asset editor behind the
// window's `EditorBody` interface. It turns the slot's requests into the
// editor's operations (open, open read-only, close after a written commit,
// show a failure, rebase after a conflict), gives the editor the window's
// size, metrics and palette every frame, draws the source text where the
// editor says, and hands the editor's outcome to the window's host.
//
// Frame thread only; the font system is the window's and outlives the body.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document-host/deck/editor_window.hpp"
#include "explorer/asset_editor.hpp"

namespace document_host {

class AssetEditorBody final : public EditorBody {
 public:
  // `node_kinds`: the tree document node kinds every tree body is given.
  AssetEditorBody(text_engine::FontSystem& fonts, std::vector<treechart::NodeStyle> node_kinds);

  void set_metrics(const EditorMetrics& metrics) override;
  void set_markdown_style(std::shared_ptr<const markdown::MarkdownStyle> style) override;
  bool layout(ui_paint::Rect rect, const EditorMetrics& metrics, const ui_paint::Palette& palette,
              float scale) override;
  void paint(ui_paint::Paint& painter, ui_paint::Rect rect, const ui_paint::Palette& palette) override;
  void paint_overlay(ui_paint::Paint& painter, ui_paint::Rect rect, const ui_paint::Palette& palette) override;
  ui_paint::Rect content_rect() const override;
  EditorPayload payload() const override;
  bool is_open() const override { return editor_.is_open(); }
  bool visible() const override { return editor_.visible(); }
  std::optional<FloatingLabel> floating_label() const override { return std::nullopt; }
  bool animating() const override { return editor_.animating(); }
  bool wants_frames() const override;
  bool tick(float dt) override { return editor_.tick(dt); }
  void apply(const EditorRequest& request) override;
  void press(double x, double y, bool shift) override;
  void release(double x, double y) override;
  bool hover(double x, double y) override;
  void clear_hover() override;
  void scroll(double dx, double dy) override;
  void scroll_sideways(double dx) override;
  bool close_request() override { return editor_.close_if_idle(); }
  void insert_text(std::string_view text) override { editor_.insert_text(text, fonts_); }
  void newline() override { editor_.newline(fonts_); }
  void indent(bool unindent) override;
  void backspace() override { editor_.backspace(fonts_); }
  void delete_forward() override { editor_.delete_forward(fonts_); }
  void select_all() override { editor_.select_all(fonts_); }
  void undo() override { editor_.undo(fonts_); }
  void redo() override { editor_.redo(fonts_); }
  void motion(text::EditorMotion m, bool extend) override { editor_.motion(m, extend, fonts_); }
  std::optional<std::string> copy() override { return editor_.copy(); }
  std::optional<std::string> cut() override { return editor_.cut(fonts_); }
  bool commit_in_flight() const override { return editor_.committing(); }
  std::uint8_t cursor_at(double x, double y) const override;
  std::optional<explorer_core::CommitReport> take_outcome() override { return editor_.take_outcome(); }
  std::string title() const override { return editor_.title(); }

  const explorer::AssetEditor& editor() const { return editor_; }
  const explorer::ExplorerMetrics& metrics() const { return metrics_; }

 private:
  text_engine::FontSystem& fonts_;
  explorer::ExplorerMetrics metrics_;
  explorer::AssetEditor editor_;
  ui_paint::Palette palette_{};
  float width_ = 900, height_ = 640;
  // The pointer's last place: the wheel arrives without one.
  double pointer_x_ = -1, pointer_y_ = -1;
};

}  // namespace document_host
