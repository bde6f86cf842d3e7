#pragma once
// `MarkdownPane`: a markdown source editor beside its live preview. The
// source is cut into paragraph chunks (a blank line outside a fence ends
// one), one preview block per chunk; only blocks whose chunk changed are
// rebuilt, and in split mode the preview scrolls along with the editor.
// The pane paints nothing itself: its owner paints the editor, the preview
// (`view.paint`) and the toggle's header in the rectangles of `regions`.
// Frame thread only.
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "markdown/chunks.hpp"
#include "markdown/view.hpp"
#include "text/editor.hpp"
#include "ui-core/view_toggle.hpp"

namespace markdown {

class MarkdownPane {
 public:
  MarkdownPane(StyleHandle style, const text::EditorConfig& config, text_engine::FontSystem& fonts);

  // Brings the preview in step with the source, then syncs the scroll.
  void sync();
  bool tick(float dt, text_engine::FontSystem& fonts);
  void set_rect(Rect rect, text_engine::FontSystem& fonts);
  void set_metrics(float header_height, float button_size, float button_gap, text_engine::FontSystem& fonts);
  void set_header_hidden(bool hidden, text_engine::FontSystem& fonts);
  void lock_mode(std::uint8_t mode, text_engine::FontSystem& fonts);
  // 0 to 2: a mode button was pressed; 3: the splitter was grabbed; 4: nothing.
  std::uint8_t press_header(float x, float y, text_engine::FontSystem& fonts);
  void splitter_drag(float x, float y, text_engine::FontSystem& fonts);
  bool hover_header(float x, float y);
  // Places the mode buttons in the owner's own header; (button size, pitch).
  std::pair<float, float> place_mode_buttons(Rect rect);
  ui_core::ViewPanes regions() const { return toggle.panes(); }

  void pointer_press(float x, float y);
  void pointer_drag(float x, float y);
  void pointer_release();
  void scroll_by(float dy);

  const std::vector<Chunk>& chunks() const { return chunks_; }

  MarkdownView view;
  text::TextEditor editor;
  ui_core::ViewToggle toggle;

 private:
  std::optional<std::uint64_t> synced_revision_;
  std::vector<Chunk> chunks_;
  std::uint64_t next_key_ = 1;
  float last_editor_scroll_ = std::numeric_limits<float>::quiet_NaN();

  void apply(text_engine::FontSystem& fonts);
  void sync_scroll();
};

}  // namespace markdown
