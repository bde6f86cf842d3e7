#pragma once
// `MarkdownBody`: one rendered markdown document. It feeds source text into
// its `MarkdownTree`, keeps one laid-out `Block` per tree node, lays the
// document out for a width (reshaping only blocks whose text changed, or all
// after a width or style change), paints it, answers link hits, records
// image sizes and exposes its selectable text. Every walk over the tree is
// iterative: nesting from outside text costs no stack. Frame thread only.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "markdown/content.hpp"
#include "markdown/inline.hpp"
#include "markdown/style.hpp"
#include "markdown/tree.hpp"
#include "text-engine/buffer.hpp"

namespace markdown {

// The image id a body asks the painter for: hosts upload an image under the
// id of its URL.
std::uint64_t image_id(std::string_view url);

struct Segment {
  bool image = false;
  // Text: the shaped buffer (dropped by release_layout), the inline-code
  // fills relative to the segment, and the half-open range of runs shown.
  std::optional<text_engine::Buffer> buffer;
  std::vector<Rect> code_rects;
  std::size_t first_run = 0, end_run = 0;
  // Image.
  SharedText url;
  float width = 0;
  float y = 0;  // from the block top
  float height = 0;
};

struct Block {
  std::optional<text_engine::Buffer> marker;  // a list item's
  std::optional<text_engine::Buffer> label;   // a code block's language
  std::vector<Segment> segments;
  std::vector<InlineRun> runs;
  float x = 0, y = 0, width = 0, height = 0;  // body coordinates
  bool dirty = true;
};

class MarkdownBody final : public BlockContent, public Selectable {
 public:
  explicit MarkdownBody(StyleHandle style);

  void set_text(std::string_view text);
  void append_text(std::string_view text) override;
  void finish() override;
  float layout(float width, text_engine::FontSystem& fonts) override;
  // Paints with the body's top-left at (x, y).
  void paint_at(float x, float y, Rect clip, ui_paint::Paint& painter) const;
  std::optional<std::string> link_at(float x, float y) const;
  bool image_loaded(std::string_view url, float width, float height) override;
  void release_layout() override;
  void set_style(StyleHandle style) override;

  // Selectable text: the non-empty texts of the leaf blocks (and the tail),
  // joined with "\n".
  std::string text() const override;
  std::optional<std::size_t> hit(float x, float y) const override;
  void selection_rects(std::size_t start, std::size_t end, std::vector<Rect>& out) const override;

  // BlockContent.
  void paint(Rect rect, Rect clip, const PaintExtra& extra, ui_paint::Paint& painter) override;
  BlockOutcome event(const BlockEvent& event, Rect bounds) override;
  const Selectable* as_selectable() const override { return this; }

  const MarkdownTree& tree() const { return tree_; }
  const std::vector<Block>& blocks() const { return blocks_; }
  const Block& tail() const { return tail_; }
  const std::string& tail_text() const { return tail_text_; }
  const MarkdownStyle& style() const { return *style_; }
  float height() const { return height_; }
  float laid_out_width() const { return laid_out_width_; }
  std::uint64_t layout_count() const { return layout_count_; }

  // Replaces the default run and tail colour (unset: the style's `text`).
  std::optional<Rgba> text_colour;

 private:
  struct LeafText {
    const Block* block;
    std::string text;
    std::size_t start;  // offset in text()
    float inset;        // of the text inside the block (a code block's padding)
  };

  Block tail_;
  MarkdownTree tree_;
  TreeEvents events_;
  std::vector<Block> blocks_;
  std::string tail_text_;
  StyleHandle style_;
  std::unordered_map<std::string, std::pair<float, float>> image_sizes_;
  std::uint64_t layout_count_ = 0;
  float laid_out_width_ = std::numeric_limits<float>::quiet_NaN();
  float height_ = 0;
  bool caches_valid_ = true;
  bool tail_dirty_ = false;
  // The paint walk's stack of (node, next child), kept between paints so a
  // repaint allocates nothing; frame thread only, like every paint.
  struct PaintFrame {
    std::uint32_t node;
    std::size_t next;
  };
  mutable std::vector<PaintFrame> paint_stack_;

  void sync_blocks();
  void sync_tail();
  Rgba default_colour() const;
  float layout_children(std::uint32_t node, float x, float w, float y, text_engine::FontSystem& fonts);
  void layout_block(std::uint32_t node, float w, bool inline_mode, text_engine::FontSystem& fonts);
  float layout_table(std::uint32_t table, float x, float w, float y, text_engine::FontSystem& fonts);
  void build_marker(std::uint32_t list, std::uint32_t item, std::size_t j, text_engine::FontSystem& fonts);
  // A text segment of runs [first, end) at font size s, wrapped at w.
  Segment text_segment(const std::vector<InlineRun>& runs, std::size_t first, std::size_t end, float s, float w,
                       text_engine::Align align, text_engine::FontSystem& fonts);
  void paint_segments(const Block& b, float x, float y, Rect clip, ui_paint::Paint& painter) const;
  std::vector<LeafText> leaves() const;
};

}  // namespace markdown
