#pragma once
// `MarkdownView`: a vertically scrolling list of keyed blocks, each holding a
// `BlockContent` (most often a `MarkdownBody`). Visible blocks are laid out
// every tick, the others from a queue within a 2 ms budget; far-away blocks
// drop their shaped caches. It keeps block tops for binary-searched hit
// tests, anchors the scroll position while blocks above change height,
// follows the tail of a growing list, animates collapsing blocks, and runs a
// text selection across blocks. A plain value driven by its owner on the
// frame thread; it paints no scroll bar (the owner paints the strip).
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "markdown/content.hpp"
#include "ui-core/scroll.hpp"

namespace markdown {

// Something of the owner's that rides on a block; the view only drops it.
struct Attachment {
  virtual ~Attachment() = default;
};

struct BlockSpec {
  std::optional<std::uint64_t> key;
  std::string text;
  const char* kind = "md";
  std::unique_ptr<Attachment> attachment;
  bool collapsed = false;
  std::array<std::uint8_t, 2> paint_flags{};
};

using ContentFactory = std::function<std::unique_ptr<BlockContent>(const BlockSpec&, const StyleHandle&)>;

// A `MarkdownBody` with the style, fed (not finished) with the `BlockSpec`'s text.
std::unique_ptr<BlockContent> markdown_factory(const BlockSpec& spec, const StyleHandle& style);

struct ViewBlock {
  static constexpr float kUnmeasured = __builtin_nanf("");
  BlockSpec spec;
  std::unique_ptr<BlockContent> content;
  float progress = 1;     // 0 collapsed, 1 expanded
  float duration = 0.18f;  // seconds of a whole expand or collapse
  float height = kUnmeasured;
  float laid_out_width = kUnmeasured;  // NaN: a layout is due
  bool released = false;
};

// A selection end: block index and byte offset in its selectable text.
using TextPosition = std::pair<std::size_t, std::size_t>;

class MarkdownView {
 public:
  explicit MarkdownView(StyleHandle style);

  std::unique_ptr<BlockContent> make_content(const BlockSpec& spec) const;
  void register_factory(std::string kind, ContentFactory factory);
  ContentFactory default_factory;

  void push_block(BlockSpec spec);
  void push_finished(BlockSpec spec);
  void insert_block(std::size_t index, BlockSpec spec, std::unique_ptr<BlockContent> content);
  void upsert_block(std::uint64_t key, BlockSpec spec, std::unique_ptr<BlockContent> content);
  void replace_block(BlockSpec spec);
  std::unique_ptr<BlockContent> replace_content(std::size_t index, std::unique_ptr<BlockContent> content);
  void remove_block(std::uint64_t key);
  void append_text(std::uint64_t key, std::string_view text);
  std::optional<std::size_t> find_block(std::uint64_t key) const;
  bool is_collapsed(std::uint64_t key) const;
  void set_collapsed(std::uint64_t key, bool collapsed);
  void set_style(StyleHandle style);
  void set_viewport(Rect rect);
  bool scroll_by(float dy);

  bool tick(float dt, text_engine::FontSystem& fonts);
  void paint(ui_paint::Paint& painter) const;

  BlockOutcome pointer_press(float x, float y);
  bool pointer_drag(float x, float y);
  bool pointer_move(float x, float y);
  BlockOutcome pointer_release();
  void pointer_cancel();
  bool has_selection() const;
  std::string selected_text() const;

  // Read access for owners and tests.
  const std::vector<ViewBlock>& blocks() const { return blocks_; }
  const std::vector<float>& tops() const { return tops_; }
  std::pair<std::size_t, std::size_t> visible_range() const;
  std::optional<TextPosition> position_at(float x, float y) const;
  float content_width() const { return std::max(rect_.width - 12, 1.0f); }
  Rect scrollbar_strip() const { return {rect_.x + rect_.width - 12, rect_.y, 12, rect_.height}; }
  const Rect& rect() const { return rect_; }
  float animated_height(std::size_t i) const;
  std::size_t queue_size() const { return relayout_queue_.size(); }
  std::optional<std::size_t> hovered() const { return hovered_; }

  ui_core::Scroll scroll;
  ui_core::Scrollbar scrollbar;
  bool follow_tail = true;
  bool sealed = false;

 private:
  std::optional<TextPosition> anchor_, focus_;
  bool selecting_ = false;
  std::pair<double, double> press_point_{0, 0};
  bool dragging_ = false;
  std::optional<std::pair<std::uint64_t, std::pair<double, double>>> pending_click_;
  std::optional<std::size_t> hovered_;
  std::optional<std::size_t> pressed_;
  std::vector<ViewBlock> blocks_;
  std::vector<float> tops_{0};
  // Tops are summed again from here on: every block before it kept its
  // place and its animated height since the last sum, so a tick after one
  // new block costs one block, not the list.
  std::size_t tops_from_ = 0;
  // Set when a block's open state may differ from its progress: the tick's
  // expand and collapse walk runs only then.
  bool moving_ = false;
  // Blocks that may hold a layout (laid out or handed a height since they
  // were last released), unordered and possibly repeated: the tick releases
  // far-away ones from this list instead of walking every block.
  std::vector<std::size_t> held_;
  std::deque<std::size_t> relayout_queue_;
  std::optional<std::string> pending_link_;
  StyleHandle style_;
  std::map<std::string, ContentFactory, std::less<>> factories_;
  Rect rect_;
  std::pair<double, double> pointer_{0, 0};
  bool drag_selecting_ = false;

  void update_tops();
  void touch(std::size_t i) { tops_from_ = std::min(tops_from_, i); }
  void relayout_all();
  void requeue_all();
  void replace_at(std::size_t index, ViewBlock block);
  void lay_out(std::size_t i, float cw, text_engine::FontSystem& fonts);
  void clear_selection();
  std::optional<std::pair<std::size_t, std::pair<float, float>>> block_at(float x, float y) const;
  std::pair<TextPosition, TextPosition> ordered() const;
};

}  // namespace markdown
