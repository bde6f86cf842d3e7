// Markdown body: incremental update from tree events, layout (blocks,
// lists, quotes, tables, images, the streamed tail), paint, link hits and
// the selectable text.
//
// Sections: helpers · update · layout · tables · paint · links and selection.
#include "markdown/body.hpp"

#include <algorithm>
#include <cmath>

#include "base/hash.hpp"
#include "ui-paint/paint.hpp"

namespace markdown {

namespace te = text_engine;

// ---------------------------------------------------------------------------
// Helpers

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Takes the colour bytes from argb() but works out alpha itself, clamped and rounded: an alpha of
// 0.5 becomes 128, so the top byte is 0x80.
std::uint32_t argb_of(Rgba c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  return (std::uint32_t(std::lround(a * 255.0f)) << 24) | (c.argb() & 0x00FFFFFFu);
}

te::Attrs attrs_of(const FontFace& f) {
  te::Attrs a;
  a.family = te::Family::named(f.family);
  a.weight = f.weight;
  a.italic = f.italic;
  return a;
}

// The kinds that link_at and leaves look into. A Rule never gets segments, so it passes this test
// but adds no text.
bool text_leaf(NodeKind k) {
  return k == NodeKind::Paragraph || k == NodeKind::Heading || k == NodeKind::SetextHeading ||
         k == NodeKind::CodeBlock || k == NodeKind::Rule || k == NodeKind::TableCell;
}

// Bottom of a buffer's last laid-out line, or one line height for a buffer
// whose lines somehow measure nothing.
float buffer_height(const te::Buffer& b) {
  const auto runs = b.layout_runs();
  if (runs.empty()) return 0;
  const float h = runs.back().line_top + runs.back().line_height;
  return h > 0 ? h : b.metrics().line_height;
}

float widest_run(const te::Buffer& b) {
  float w = 0;
  for (const te::LayoutRun& r : b.layout_runs()) w = std::max(w, r.line_w);
  return w;
}

te::Buffer single_line(std::string_view text, const FontFace& face, float size, float line_height,
                       te::FontSystem& fonts) {
  te::Buffer b(te::Metrics{size, line_height});
  b.set_text(text, attrs_of(face));
  b.shape(fonts);
  return b;
}

}  // namespace

// Depends on the bytes of the URL alone, so code that registers a picture and paint_segments,
// which draws it, arrive at the same key.
std::uint64_t image_id(std::string_view url) { return base::fnv1a64(url); }

// ---------------------------------------------------------------------------
// Update

MarkdownBody::MarkdownBody(StyleHandle style) : style_(std::move(style)) { blocks_.emplace_back(); }

Rgba MarkdownBody::default_colour() const { return text_colour.value_or(style_->text); }

// Starts again from an empty tree. The old events and blocks must go with the old tree, since both
// refer to its node indices. Sizes in image_sizes_ are kept, so a picture already measured gets
// its real height at once.
void MarkdownBody::set_text(std::string_view text) {
  tree_ = MarkdownTree();
  events_.clear();
  blocks_.clear();
  tail_text_.clear();
  tail_ = Block{};
  tail_dirty_ = false;
  // NaN compares unequal to every width, so the next layout call marks all blocks dirty whatever
  // width it is given.
  laid_out_width_ = std::numeric_limits<float>::quiet_NaN();
  height_ = 0;
  tree_.push(text, events_);
  sync_blocks();
  sync_tail();
  tree_.finish(events_);
  sync_blocks();
  sync_tail();
}

// Only nodes named by the new events, and the block showing the partial line, become dirty.
// Finished blocks keep their shaped text, which keeps streaming cheap.
void MarkdownBody::append_text(std::string_view text) {
  tree_.push(text, events_);
  sync_blocks();
  sync_tail();
}

void MarkdownBody::finish() {
  tree_.finish(events_);
  sync_blocks();
  sync_tail();
}

void MarkdownBody::sync_blocks() {
  // blocks_ runs parallel to tree_.nodes: the same index means the same node. It has to grow
  // before the loop, because an event may name a node that was just added.
  if (blocks_.size() < tree_.nodes.size()) blocks_.resize(tree_.nodes.size());
  for (const TreeEvent& e : events_) {
    if (e.kind == TreeEvent::Kind::TextAppended || e.kind == TreeEvent::Kind::Retyped) blocks_.at(e.node).dirty = true;
  }
  // Cleared here so that an event is applied once; the next push adds to an empty list.
  events_.clear();
}

// Decides where the unfinished last line is shown. Inside an open paragraph or code block,
// layout_block adds it to that block's text; in any other place it becomes the separate tail below
// the blocks.
void MarkdownBody::sync_tail() {
  const std::string& p = tree_.pending;
  const std::uint32_t n = tree_.open.empty() ? 0 : tree_.open.back();
  const NodeKind kind = tree_.nodes[n].kind;
  if (kind == NodeKind::Paragraph || kind == NodeKind::CodeBlock) {
    // The partial line shows inside the open block.
    if (p.empty() && tail_text_.empty()) return;
    blocks_.at(n).dirty = true;
    // The block now shows the partial line, so the old tail must go or the same words would be
    // drawn twice.
    if (!tail_text_.empty()) {
      tail_text_.clear();
      tail_ = Block{};
    }
    return;
  }
  // An unchanged partial line keeps its shaped tail.
  if (p == tail_text_) return;
  tail_text_ = p;
  tail_dirty_ = true;
  if (p.empty()) tail_ = Block{};
}

void MarkdownBody::set_style(StyleHandle style) {
  style_ = std::move(style);
  laid_out_width_ = std::numeric_limits<float>::quiet_NaN();
}

// Records the natural size and marks the blocks showing this picture dirty. The result says
// whether a new layout is needed. With false, the size is still kept for blocks laid out later,
// unless it was refused.
bool MarkdownBody::image_loaded(std::string_view url, float width, float height) {
  // Written as a negation so that NaN is refused along with zero and negative sizes; layout_block
  // divides by the stored width.
  if (!(width > 0) || !(height > 0)) return false;
  image_sizes_[std::string(url)] = {width, height};
  bool any = false;
  for (Block& b : blocks_) {
    for (const Segment& s : b.segments) {
      if (s.image && s.url && *s.url == url) {
        b.dirty = true;
        any = true;
        break;
      }
    }
  }
  return any;
}

// Frees the shaped text but keeps runs, segments and rectangles, so text() and the height still
// work. Until the next layout, no text is painted and link_at finds nothing. That layout reshapes
// everything, because the two flags below mark the blocks and the tail as stale.
void MarkdownBody::release_layout() {
  auto drop = [](Block& b) {
    b.marker.reset();
    b.label.reset();
    for (Segment& s : b.segments) s.buffer.reset();
  };
  for (Block& b : blocks_) drop(b);
  drop(tail_);
  tail_dirty_ = !tail_text_.empty();
  caches_valid_ = false;
}

// ---------------------------------------------------------------------------
// Layout

float MarkdownBody::layout(float width, te::FontSystem& fonts) {
  const MarkdownStyle& st = *style_;
  if (!(width == laid_out_width_) || !caches_valid_) {
    laid_out_width_ = width;
    caches_valid_ = true;
    for (Block& b : blocks_) b.dirty = true;
  }
  const float pad = st.padding;
  // The floor of 1 keeps the text width positive: a width of 10 with padding 8 would otherwise
  // give -6.
  const float tw = std::max(width - 2 * pad, 1.0f);
  float y = layout_children(0, pad, tw, pad, fonts);
  if (!tail_text_.empty()) {
    if (tail_dirty_ || tail_.segments.empty()) {
      tail_.runs.clear();
      // The tail is one plain run with no inline parsing, so half-typed markup appears as it was
      // written.
      tail_.runs.emplace_back(TextRun{tail_text_, nullptr, st.body_size, false, false, FontSlot::Regular});
      tail_.segments.clear();
      tail_.segments.push_back(text_segment(tail_.runs, 0, 1, st.body_size, tw, te::Align::Left, fonts));
      tail_dirty_ = false;
    }
    // The gap separates the tail from blocks above it; a tail on its own starts right at the
    // padding.
    if (!tree_.nodes[0].children.empty()) y += st.block_gap;
    float h = 0;
    for (const Segment& s : tail_.segments) h += s.height;
    tail_.x = pad;
    tail_.y = y;
    tail_.width = tw;
    tail_.height = h;
    y += h;
  }
  height_ = y + pad;
  return height_;
}

// Places the children of root from y0 down and returns the y where they end. Rectangles are
// relative to the body's own origin; paint_at adds the position on screen.
float MarkdownBody::layout_children(std::uint32_t root, float x0, float w0, float y0, te::FontSystem& fonts) {
  const MarkdownStyle& st = *style_;
  // An explicit stack instead of recursion. A Children frame walks a node's
  // children; a List frame walks a list's items. A frame that owns a
  // rectangle (a quote, an item, a list) sets it when it ends, and its end y
  // becomes its parent's y.
  struct Frame {
    bool list = false;
    std::uint32_t node = 0;
    float x = 0, w = 0, y = 0;
    std::size_t next = 0;
    bool owns_rect = false;
    // The owner's outer rectangle, kept apart from x and w because the children of a quote or item
    // are inset within it.
    float rx = 0, rw = 0, ry = 0;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{false, root, x0, w0, y0, 0, false, 0, 0, 0});
  float result = y0;
  while (!stack.empty()) {
    // f refers into the stack, and a push may move the stack's memory. That is why the branches
    // below build the new frame from f first and do not touch f after pushing it.
    Frame& f = stack.back();
    const MarkdownNode& node = tree_.nodes[f.node];
    if (f.next >= node.children.size()) {
      if (f.owns_rect) {
        Block& b = blocks_[f.node];
        b.x = f.rx;
        b.y = f.ry;
        b.width = f.rw;
        // Known only now, when all children have added to f.y. The flag cleared below also covers
        // the item's marker, which was built before its children.
        b.height = f.y - f.ry;
        b.dirty = false;
      }
      const float end = f.y;
      stack.pop_back();
      if (stack.empty()) result = end;
      else stack.back().y = end;
      continue;
    }
    const std::size_t j = f.next++;
    const std::uint32_t c = node.children[j];
    if (f.list) {
      // Added before an item from the second on, so gaps fall between items and not around the
      // list. The block gap below works the same way.
      if (j > 0) f.y += st.item_gap;
      if (!blocks_[c].marker || blocks_[c].dirty) build_marker(f.node, c, j, fonts);
      // The children are indented while the rectangle keeps the full width. With x 16, w 300 and
      // an indent of 20, they get x 36 and w 280, and the marker is drawn in the 20 left free.
      const Frame item{false, c, f.x + st.list_indent, f.w - st.list_indent, f.y, 0, true, f.x, f.w, f.y};
      stack.push_back(item);
      continue;
    }
    if (j > 0) f.y += st.block_gap;
    Block& b = blocks_[c];
    const MarkdownNode& child = tree_.nodes[c];
    auto segments_height = [&] {
      float h = 0;
      for (const Segment& s : b.segments) h += s.height;
      return h;
    };
    switch (child.kind) {
      case NodeKind::Paragraph: {
        // Returns at once for a clean block, but the rectangle is set on every pass. When a block
        // above grows, those below move down without being shaped again.
        layout_block(c, f.w, true, fonts);
        const float h = segments_height();
        b.x = f.x, b.y = f.y, b.width = f.w, b.height = h;
        // The space after is added to the flow and not to the block's height, so it belongs to no
        // rectangle when hits are tested.
        f.y += h + st.paragraph_after;
        break;
      }
      case NodeKind::Heading:
      case NodeKind::SetextHeading: {
        f.y += child.level <= 2 ? st.heading_before_major : st.heading_before_minor;
        layout_block(c, f.w, true, fonts);
        const float h = segments_height();
        b.x = f.x, b.y = f.y, b.width = f.w, b.height = h;
        f.y += h + st.heading_after;
        break;
      }
      case NodeKind::CodeBlock: {
        // The text is narrowed by the padding on both sides: a width of 300 with padding 12 wraps
        // at 276, and the height gains 24.
        layout_block(c, f.w - 2 * st.code_padding, false, fonts);
        const float h = segments_height() + 2 * st.code_padding;
        b.x = f.x, b.y = f.y, b.width = f.w, b.height = h;
        f.y += h;
        break;
      }
      case NodeKind::Rule:
        // The line lies below its upper margin. With a margin of 8 and f.y at 100, it is at 108
        // and the next block's flow starts from 117.
        b.x = f.x, b.y = f.y + st.rule_margin, b.width = f.w, b.height = 1;
        b.dirty = false;
        f.y += 2 * st.rule_margin + 1;
        break;
      case NodeKind::Quote: {
        const float inset = st.quote_bar + st.quote_gap;
        const Frame q{false, c, f.x + inset, f.w - inset, f.y, 0, true, f.x, f.w, f.y};
        stack.push_back(q);
        break;
      }
      case NodeKind::BulletList:
      case NodeKind::OrderedList: {
        const Frame l{true, c, f.x, f.w, f.y, 0, true, f.x, f.w, f.y};
        stack.push_back(l);
        break;
      }
      case NodeKind::Table: {
        const float h = layout_table(c, f.x, f.w, f.y, fonts);
        b.x = f.x, b.y = f.y, b.width = f.w, b.height = h;
        f.y += h;
        break;
      }
      default:
        break;
    }
  }
  return result;
}

// A task box takes precedence over a number or bullet, also in an ordered list.
void MarkdownBody::build_marker(std::uint32_t list, std::uint32_t item, std::size_t j, te::FontSystem& fonts) {
  const MarkdownStyle& st = *style_;
  const MarkdownNode& l = tree_.nodes[list];
  const MarkdownNode& it = tree_.nodes[item];
  std::string text;
  if (it.task == 2) text = "\u2611";
  else if (it.task == 1) text = "\u2610";
  else if (l.kind == NodeKind::OrderedList) {
    // Counts on from the list's first number, widened to 64 bits before adding. A list starting at
    // 3 gives its third item (j is 2) the number 5.
    text = std::to_string(std::uint64_t{l.start_number} + j);
    // Only an ASCII delimiter fits in one byte of UTF-8; for any other the number stands alone.
    if (l.delimiter < 0x80) text.push_back(static_cast<char>(l.delimiter));
  } else text = "\u2022";
  blocks_[item].marker = single_line(text, st.regular, st.body_size, st.line_height(st.body_size), fonts);
}

// Shapes the runs from first up to but not including end into one buffer, leaving out images. It
// also measures the height and finds the backgrounds for inline code. The caller sets the
// segment's y.
Segment MarkdownBody::text_segment(const std::vector<InlineRun>& runs, std::size_t first, std::size_t end, float s,
                                   float w, te::Align align, te::FontSystem& fonts) {
  const MarkdownStyle& st = *style_;
  te::Buffer buf(te::Metrics{s, st.line_height(s)});
  buf.set_wrap(te::Wrap::Word);
  // An infinite width means no limit at all, which layout_table uses to measure how wide a cell
  // would like to be.
  buf.set_width(std::isinf(w) ? std::nullopt : std::optional<float>(std::max(w, 1.0f)));
  buf.set_align(align);
  std::vector<te::RichPiece> pieces;
  std::vector<bool> code(runs.size(), false);
  for (std::size_t i = first; i < end; ++i) {
    const auto* r = std::get_if<TextRun>(&runs[i]);
    if (r == nullptr) continue;
    code[i] = r->code;
    te::RichAttrs a;
    a.attrs = attrs_of(st.face(r->slot));
    if (r->link) a.attrs.color = argb_of(st.link);
    if (r->size != s) a.font_size = r->size;
    // The index counts from the start of runs, not from first. Glyphs carry it, and link_at uses
    // it to look up the block's runs, so a block must store the same run list it was shaped from.
    a.metadata = static_cast<std::uint32_t>(i);
    pieces.push_back(te::RichPiece{r->text, std::move(a)});
  }
  buf.set_rich_text(pieces, attrs_of(st.regular));
  buf.shape(fonts);
  ++layout_count_;
  Segment seg;
  seg.first_run = first;
  seg.end_run = end;
  // Inline code fills: one per stretch of code glyphs on a line.
  for (const te::LayoutRun& line : buf.layout_runs()) {
    bool open = false;
    float x0 = 0, x1 = 0;
    for (const te::LayoutGlyph& g : line.glyphs) {
      const bool is_code = g.metadata < code.size() && code[g.metadata];
      if (is_code) {
        if (!open) x0 = g.x;
        x1 = g.x + g.w;
        open = true;
      } else if (open) {
        // Widened by 2 on each side: code glyphs from 10 to 40 give a fill at x 8 with width 34.
        seg.code_rects.push_back(Rect{x0 - 2, line.line_top, x1 - x0 + 4, line.line_height});
        open = false;
      }
    }
    // A stretch that reaches the end of the line has no plain glyph after it to close it. Code
    // that wraps therefore gets one fill per line.
    if (open) seg.code_rects.push_back(Rect{x0 - 2, line.line_top, x1 - x0 + 4, line.line_height});
  }
  seg.height = buffer_height(buf);
  seg.buffer = std::move(buf);
  return seg;
}

// Rebuilds a dirty block's runs and segments. The runs are cut at each image: text, image, text
// gives three segments covering runs 0, 1 and 2, stacked from y 0 at the top of the block's
// content.
void MarkdownBody::layout_block(std::uint32_t n, float w, bool inline_mode, te::FontSystem& fonts) {
  Block& b = blocks_[n];
  if (!b.dirty) return;
  const MarkdownStyle& st = *style_;
  const MarkdownNode& node = tree_.nodes[n];
  const bool heading = node.kind == NodeKind::Heading || node.kind == NodeKind::SetextHeading;
  float s = st.body_size;
  // The clamp keeps the index within six sizes: level 0 uses the first and level 9 the last.
  if (heading) s = st.heading_sizes[std::clamp<std::size_t>(node.level, 1, 6) - 1];
  else if (node.kind == NodeKind::CodeBlock) s = st.body_size * st.code_scale;

  std::string text = node.text;
  // The partial line belongs to the innermost open node, so no other block may show it.
  const bool innermost = !tree_.open.empty() && tree_.open.back() == n;
  if (innermost && (node.kind == NodeKind::Paragraph || node.kind == NodeKind::CodeBlock) &&
      !tree_.pending.empty()) {
    // The newline puts the partial line after the finished lines instead of joining it to the last
    // word.
    if (!text.empty()) text.push_back('\n');
    text += tree_.pending;
  }
  std::vector<InlineRun> runs;
  if (inline_mode) {
    runs = parse_inline(text, InlineParams{s, st.code_scale, heading ? FontSlot::Bold : FontSlot::Regular});
  } else {
    // Code skips inline parsing, so its markup characters stay as text.
    runs.emplace_back(TextRun{text, nullptr, s, false, false, FontSlot::Mono});
  }
  std::vector<Segment> segments;
  float y = 0;
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    // An empty range makes no segment, so an image at the start or two images in a row leave no
    // blank line.
    if (end > start) {
      Segment seg = text_segment(runs, start, end, s, w, te::Align::Left, fonts);
      seg.y = y;
      y += seg.height;
      segments.push_back(std::move(seg));
    }
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto* img = std::get_if<ImageRun>(&runs[i]);
    if (img == nullptr) continue;
    flush(i);
    Segment seg;
    seg.image = true;
    seg.url = img->url ? img->url : std::make_shared<const std::string>();
    seg.first_run = i;
    seg.end_run = i + 1;
    seg.y = y;
    const float cap = std::min(w, 600.0f);
    if (auto it = image_sizes_.find(*seg.url); it != image_sizes_.end()) {
      const auto [nw, nh] = it->second;
      // Pictures are scaled down to fit but never up. A picture of 1200 by 600 in a width of 500
      // becomes 500 by 250; one of 80 by 40 keeps its size.
      seg.width = std::min(cap, nw);
      seg.height = nh * seg.width / nw;
    } else {
      // A placeholder until the size is known. image_loaded then marks the block dirty, and the
      // next layout replaces it.
      seg.width = cap;
      seg.height = 120;
    }
    y += seg.height;
    segments.push_back(std::move(seg));
    start = i + 1;
  }
  flush(runs.size());

  if (node.kind == NodeKind::CodeBlock && !node.info.empty()) {
    b.label = single_line(node.info, st.mono, s - 1, st.line_height(s - 1), fonts);
  } else {
    b.label.reset();
  }
  b.segments = std::move(segments);
  // Segments and glyphs refer to runs by index, so the two lists must be replaced together.
  b.runs = std::move(runs);
  b.dirty = false;
}

// ---------------------------------------------------------------------------
// Tables

float MarkdownBody::layout_table(std::uint32_t table, float x, float w, float y, te::FontSystem& fonts) {
  const MarkdownStyle& st = *style_;
  const MarkdownNode& t = tree_.nodes[table];
  const auto rows = tree_.table_rows(t.children);
  // Rows may differ in length; the longest sets the number of columns.
  std::size_t cols = 0;
  for (const auto& r : rows) cols = std::max(cols, r.size());
  Block& tb = blocks_[table];
  if (cols == 0) {
    tb.dirty = false;
    return 0;
  }
  // One changed cell can alter a column's width and a row's height, so the table is laid out again
  // as a whole.
  bool dirty = tb.dirty;
  for (const auto& r : rows)
    for (std::uint32_t c : r) dirty = dirty || blocks_[c].dirty;
  if (!dirty) {
    // The table's y still holds its old place here, because layout_children writes the new one
    // after this returns. Moving from 100 to 140 shifts each cell by 40 without shaping.
    const float dy = y - tb.y;
    if (dy != 0) {
      for (const auto& r : rows)
        for (std::uint32_t c : r) blocks_[c].y += dy;
    }
    return tb.height;
  }

  // Natural widths, from the runs without images, unwrapped.
  std::vector<std::vector<std::vector<InlineRun>>> cell_runs(rows.size());
  std::vector<float> natural(cols, 0);
  for (std::size_t ri = 0; ri < rows.size(); ++ri) {
    for (std::size_t ci = 0; ci < rows[ri].size(); ++ci) {
      auto runs = parse_inline(tree_.nodes[rows[ri][ci]].text,
                               InlineParams{st.body_size, st.code_scale, ri == 0 ? FontSlot::Bold : FontSlot::Regular});
      // Cells show text only. The images are removed before measuring, and the same reduced list
      // is later stored in the cell, so the run indices agree.
      std::erase_if(runs, [](const InlineRun& r) { return std::holds_alternative<ImageRun>(r); });
      const Segment probe = text_segment(runs, 0, runs.size(), st.body_size, kInf, te::Align::Left, fonts);
      natural[ci] = std::max(natural[ci], widest_run(*probe.buffer));
      cell_runs[ri].push_back(std::move(runs));
    }
  }
  float total = 0;
  for (float n : natural) total += n;
  const float avail = w - 2 * st.cell_padding;
  const float gaps = static_cast<float>(cols - 1) * st.table_column_gap;
  std::vector<float> widths = natural;
  // Columns that fit keep their natural width, so a narrow table is not stretched. Otherwise they
  // shrink in proportion: natural widths of 300 and 100, gaps of 20 and 220 available give k 0.5,
  // so 150 and 50. The floor of 40 comes after the scaling, so the columns may still add up to
  // more than the space.
  if (total > 0 && gaps + total > avail) {
    const float k = std::max(0.0f, (avail - gaps) / total);
    for (std::size_t c = 0; c < cols; ++c) widths[c] = std::max(40.0f, natural[c] * k);
  }

  const float mh = st.line_height(st.body_size);
  float ry = y + st.cell_padding;
  float rows_height = 0;
  for (std::size_t ri = 0; ri < rows.size(); ++ri) {
    float row_h = 0;
    float cx = x + st.cell_padding;
    for (std::size_t ci = 0; ci < rows[ri].size(); ++ci) {
      // A column without a stored alignment counts as 0 and is set to the left.
      const std::uint8_t a = ci < t.alignments.size() ? t.alignments[ci] : 0;
      const te::Align align = a == 2 ? te::Align::Center : a == 3 ? te::Align::Right : te::Align::Left;
      Block& cb = blocks_[rows[ri][ci]];
      cb.runs = std::move(cell_runs[ri][ci]);
      Segment seg = text_segment(cb.runs, 0, cb.runs.size(), st.body_size, std::max(widths[ci], 0.0f), align, fonts);
      float h = buffer_height(*seg.buffer);
      if (h == 0 && !seg.buffer->layout_runs().empty()) h = mh;
      seg.height = h;
      cb.segments.clear();
      cb.segments.push_back(std::move(seg));
      cb.x = cx;
      cb.y = ry;
      cb.width = widths[ci];
      cb.height = h;
      cb.dirty = false;
      row_h = std::max(row_h, h);
      cx += widths[ci] + st.table_column_gap;
    }
    // Moves past the row and one gap. The gap after the last row is not part of the height, which
    // counts one gap fewer than rows: three rows of 20 with gap 4 and padding 6 make 12 + 60 + 8 =
    // 80.
    ry += row_h + st.item_gap;
    rows_height += row_h;
  }
  const float height =
      2 * st.cell_padding + rows_height + static_cast<float>(rows.size() > 0 ? rows.size() - 1 : 0) * st.item_gap;
  tb.y = y;
  tb.height = height;
  tb.dirty = false;
  return height;
}

// ---------------------------------------------------------------------------
// Paint

void MarkdownBody::paint(Rect rect, Rect clip, const PaintExtra&, ui_paint::Paint& painter) {
  // Only the corner of rect is used; the width was settled by the last layout call.
  paint_at(rect.x, rect.y, clip, painter);
}

void MarkdownBody::paint_segments(const Block& b, float x, float y, Rect clip, ui_paint::Paint& painter) const {
  const MarkdownStyle& st = *style_;
  for (const Segment& s : b.segments) {
    if (s.image) {
      if (s.url) painter.image(image_id(*s.url), Rect{x, y + s.y, s.width, s.height}, clip, 0, 1);
      continue;
    }
    // The fills go first so that the text is drawn on top of them.
    for (const Rect& r : s.code_rects) {
      const Rect at = ui_paint::intersect(Rect{x + r.x, y + s.y + r.y, r.width, r.height}, clip);
      if (at.width > 0 && at.height > 0) painter.fill_rect(at, st.code_span_background);
    }
    if (s.buffer) painter.text(*s.buffer, x, y + s.y, clip, default_colour());
  }
}

void MarkdownBody::paint_at(float x, float y, Rect clip, ui_paint::Paint& painter) const {
  const MarkdownStyle& st = *style_;
  auto fill = [&](Rect r, Rgba c) {
    const Rect at = ui_paint::intersect(r, clip);
    if (at.width > 0 && at.height > 0) painter.fill_rect(at, c);
  };
  // An explicit stack of (node, next child); list frames draw each item's
  // marker before its children.
  std::vector<PaintFrame>& stack = paint_stack_;
  // The stack is a member that this const method reuses, so its memory is kept from one paint to
  // the next.
  stack.assign(1, PaintFrame{0, 0});
  while (!stack.empty()) {
    PaintFrame& f = stack.back();
    const MarkdownNode& node = tree_.nodes[f.node];
    if (f.next >= node.children.size()) {
      stack.pop_back();
      continue;
    }
    const std::uint32_t c = node.children[f.next++];
    const Block& b = blocks_[c];
    const Rect r{b.x + x, b.y + y, b.width, b.height};
    const NodeKind kind = tree_.nodes[c].kind;
    if (kind == NodeKind::ListItem) {
      // Met through its list's frame: the marker, then the children.
      if (b.marker) painter.text(*b.marker, r.x, r.y, clip, st.muted);
      stack.push_back({c, 0});
      continue;
    }
    // Skips a block wholly outside the clip, and with it the children of a quote or list. With a
    // clip from 0 to 100, a block starting at 100 is already out.
    if (r.height > 0 && (r.y >= clip.bottom() || r.bottom() <= clip.y)) continue;
    switch (kind) {
      case NodeKind::Paragraph:
      case NodeKind::Heading:
      case NodeKind::SetextHeading:
      case NodeKind::TableCell:
        paint_segments(b, r.x, r.y, clip, painter);
        break;
      case NodeKind::CodeBlock:
        fill(r, st.code_background);
        paint_segments(b, r.x + st.code_padding, r.y + st.code_padding, clip, painter);
        if (b.label) {
          // Placed by its measured width, so the label ends one padding short of the right edge.
          painter.text(*b.label, r.x + r.width - widest_run(*b.label) - st.code_padding, r.y + st.code_padding / 2,
                       clip, st.muted);
        }
        break;
      case NodeKind::Rule:
        fill(r, st.rule);
        break;
      case NodeKind::Quote:
        fill(Rect{r.x, r.y, st.quote_bar, r.height}, st.muted);
        stack.push_back({c, 0});
        break;
      case NodeKind::BulletList:
      case NodeKind::OrderedList:
        stack.push_back({c, 0});
        break;
      case NodeKind::Table: {
        // The outline keeps to the clip like every fill here: a table the
        // view scrolls partly out of sight draws no edge over what lies
        // beyond it.
        const bool whole = r.x >= clip.x && r.y >= clip.y && r.right() <= clip.right() && r.bottom() <= clip.bottom();
        if (whole) {
          painter.stroke_rect(r, 1, st.table_border);
        } else {
          // The side edges leave out the top and bottom pixel, which the horizontal edges cover.
          // Otherwise a see-through border colour would be laid over itself in the corners.
          const float bar = std::max(r.height - 2, 0.0f);
          fill(Rect{r.x, r.y, r.width, 1}, st.table_border);
          fill(Rect{r.x, r.bottom() - 1, r.width, 1}, st.table_border);
          fill(Rect{r.x, r.y + 1, 1, bar}, st.table_border);
          fill(Rect{r.right() - 1, r.y + 1, 1, bar}, st.table_border);
        }
        // One pixel in from the border, so text wider than its column cannot run over the outline.
        const Rect inner{r.x + 1, r.y + 1, std::max(0.0f, r.width - 2), std::max(0.0f, r.height - 2)};
        const Rect cells_clip = ui_paint::intersect(inner, clip);
        for (const auto& row : tree_.table_rows(tree_.nodes[c].children)) {
          for (std::uint32_t cell : row) {
            const Block& cb = blocks_[cell];
            // Cells store positions relative to the body and not to the table, so only the body's
            // origin is added.
            paint_segments(cb, cb.x + x, cb.y + y, cells_clip, painter);
          }
        }
        break;
      }
      default:
        break;
    }
  }
  paint_segments(tail_, x + tail_.x, y + tail_.y, clip, painter);
}

// ---------------------------------------------------------------------------
// Links and selection

std::optional<std::string> MarkdownBody::link_at(float x, float y) const {
  // Takes a point relative to the body and narrows it down from block to segment, line and glyph.
  // The tail is left out; its single run has no link.
  for (std::size_t n = 0; n < blocks_.size() && n < tree_.nodes.size(); ++n) {
    if (!text_leaf(tree_.nodes[n].kind)) continue;
    const Block& b = blocks_[n];
    if (!Rect{b.x, b.y, b.width, b.height}.contains(x, y)) continue;
    // A code block's text sits inside its padding.
    const bool code = tree_.nodes[n].kind == NodeKind::CodeBlock;
    const float bx = b.x + (code ? style_->code_padding : 0), by = b.y + (code ? style_->code_padding : 0);
    for (const Segment& s : b.segments) {
      if (s.image || !s.buffer) continue;
      const float top = by + s.y;
      if (y < top || y > top + s.height) continue;
      for (const te::LayoutRun& line : s.buffer->layout_runs()) {
        if (y < top + line.line_top || y > top + line.line_top + line.line_height) continue;
        for (const te::LayoutGlyph& g : line.glyphs) {
          if (x < bx + g.x || x > bx + g.x + g.w) continue;
          if (g.metadata < b.runs.size()) {
            if (const auto* r = std::get_if<TextRun>(&b.runs[g.metadata]); r && r->link) return *r->link;
          }
          // The first glyph under the point decides, so plain text ends the search.
          return std::nullopt;
        }
      }
    }
  }
  return std::nullopt;
}

BlockOutcome MarkdownBody::event(const BlockEvent& e, Rect) {
  // Only events of kind 0 can open a link. Their x and y go to link_at unchanged, so they must be
  // relative to the body.
  if (e.kind != 0) return {};
  if (auto target = link_at(e.x, e.y)) return BlockOutcome::link(std::move(*target));
  return {};
}

namespace {

// The one source of text lengths for leaves, hit and selection_rects, which keeps their offsets in
// step. An image counts as U+FFFC, three bytes in UTF-8, so it can be selected like a character.
std::string segment_text(const Block& b, const Segment& s) {
  if (s.image) return "\uFFFC";
  std::string out;
  for (std::size_t i = s.first_run; i < s.end_run && i < b.runs.size(); ++i) {
    if (const auto* r = std::get_if<TextRun>(&b.runs[i])) out += r->text;
  }
  return out;
}

}  // namespace

// Lists the selectable pieces in reading order with their byte offsets in text(). The text comes
// from laid-out segments, so a block that has not been through layout adds nothing. The entries
// point into blocks_ and must not be kept once the body changes.
std::vector<MarkdownBody::LeafText> MarkdownBody::leaves() const {
  std::vector<LeafText> out;
  std::size_t at = 0;
  auto take = [&](const Block& b, float inset) {
    std::string t;
    for (const Segment& s : b.segments) t += segment_text(b, s);
    if (t.empty()) return;
    const std::size_t len = t.size();
    out.push_back(LeafText{&b, std::move(t), at, inset});
    // The extra 1 is the newline that text() puts between pieces: "abc" at 0 puts the next piece
    // at 4. Empty pieces are skipped and take up no offset.
    at += len + 1;
  };
  // Depth first, children in order.
  std::vector<std::uint32_t> stack{0};
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    if (n >= blocks_.size()) continue;
    // A code block's text sits inside its padding.
    if (text_leaf(tree_.nodes[n].kind))
      take(blocks_[n], tree_.nodes[n].kind == NodeKind::CodeBlock ? style_->code_padding : 0.0f);
    const auto& ch = tree_.nodes[n].children;
    // Pushed in reverse because the last one in comes out first, which gives the children in their
    // own order.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  if (!tail_text_.empty()) take(tail_, 0.0f);
  return out;
}

std::string MarkdownBody::text() const {
  std::string out;
  for (const LeafText& l : leaves()) {
    if (!out.empty()) out.push_back('\n');
    out += l.text;
  }
  return out;
}

// Turns a point relative to the body into a byte offset in text(). Points between blocks go to the
// start of the next piece, and points below everything go to the end of the text.
std::optional<std::size_t> MarkdownBody::hit(float x, float y) const {
  const auto ls = leaves();
  if (ls.empty()) return std::nullopt;
  for (const LeafText& l : ls) {
    const Block& b = *l.block;
    if (y < b.y) return l.start;
    if (y >= b.y + b.height) continue;
    std::size_t seg_start = l.start;
    for (const Segment& s : b.segments) {
      const std::size_t len = segment_text(b, s).size();
      const float top = b.y + l.inset + s.y;
      if (y >= top && y < top + s.height) {
        if (s.image || !s.buffer) return seg_start;
        // The clamp lets a point left or right of the text still find a place on that line, as
        // when a drag leaves the block.
        const auto cur = s.buffer->hit(std::clamp(x - b.x - l.inset, 0.0f, b.width), y - top);
        if (!cur) return seg_start;
        std::size_t off = cur->second;
        // The buffer answers with a line and an offset within it, so the earlier lines and their
        // newlines are added. With lines "ab" and "cdef", offset 2 on the second line gives 2 + 3
        // = 5.
        for (std::size_t k = 0; k < cur->first; ++k) off += s.buffer->line_text(k).size() + 1;
        return seg_start + std::min(len, off);
      }
      seg_start += len;
    }
    // Inside the block but in no segment, such as a code block's padding, the end of the piece is
    // returned.
    return l.start + l.text.size();
  }
  const LeafText& last = ls.back();
  return last.start + last.text.size();
}

// Adds rectangles relative to the body for the bytes from start up to but not including end,
// measured in text(). out is not cleared first, and an empty or reversed range adds nothing.
void MarkdownBody::selection_rects(std::size_t start, std::size_t end, std::vector<Rect>& out) const {
  if (start >= end) return;
  for (const LeafText& l : leaves()) {
    const std::size_t bs = l.start, be = l.start + l.text.size();
    if (be <= start || bs >= end) continue;
    const Block& b = *l.block;
    std::size_t seg_start = bs;
    for (const Segment& s : b.segments) {
      const std::size_t len = segment_text(b, s).size();
      const std::size_t a = std::max(start, seg_start), z = std::min(end, seg_start + len);
      if (a < z) {
        if (s.image) {
          out.push_back(Rect{b.x + l.inset, b.y + l.inset + s.y, s.width, s.height});
        } else if (s.buffer) {
          // Local range, walked line by line of the buffer.
          std::size_t line_start = seg_start;
          for (std::size_t k = 0; k < s.buffer->line_count(); ++k) {
            const std::size_t ll = s.buffer->line_text(k).size();
            // Cuts the selection to this line. In a segment at 10 with lines "abc" and "defg", a
            // selection from 12 to 16 gives bytes 2 to 3 of the first line and, as the second
            // starts at 14, bytes 0 to 2 of that one.
            const std::size_t la = std::max(a, line_start), lz = std::min(z, line_start + ll);
            if (la < lz) {
              for (const te::LineSpan& sp : s.buffer->range_spans(k, la - line_start, lz - line_start)) {
                // At least 2 wide, so a selected character with almost no width can still be seen.
                out.push_back(Rect{b.x + l.inset + sp.x, b.y + l.inset + s.y + sp.y, std::max(sp.w, 2.0f), sp.h});
              }
            }
            line_start += ll + 1;
          }
        }
      }
      seg_start += len;
    }
  }
}

}  // namespace markdown
