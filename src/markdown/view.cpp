// Markdown view: blocks and tops, lazy layout and follow-tail, paint, and
// the pointer (press, drag selection, hover, release) and selection text.
//
// Sections: blocks · layout and tick · paint · pointer · selection.
#include "markdown/view.hpp"

#include <chrono>
#include <cmath>

#include "markdown/body.hpp"
#include "ui-paint/paint.hpp"

namespace markdown {

namespace {

constexpr float kGap = 8;       // between blocks
constexpr float kStrip = 12;    // the scroll bar strip
constexpr float kFar = -10000;  // an event point outside every block
// How far below the view's bottom edge an unmeasured block may start and
// still be laid out as visible: offset + height rounds.
constexpr float kEdgeSlack = 0.5f;

// Eases progress in and out: 0, 0.5 and 1 map to themselves, and the slope is zero at both ends.
float smoothstep(float p) { return p * p * (3 - 2 * p); }

}  // namespace

std::unique_ptr<BlockContent> markdown_factory(const BlockSpec& spec, const StyleHandle& style) {
  auto body = std::make_unique<MarkdownBody>(style);
  if (!spec.text.empty()) body->append_text(spec.text);
  return body;
}

// ---------------------------------------------------------------------------
// Blocks

MarkdownView::MarkdownView(StyleHandle style) : default_factory(markdown_factory), style_(std::move(style)) {}

// Registering a kind again replaces its factory; blocks already made keep their content.
void MarkdownView::register_factory(std::string kind, ContentFactory factory) {
  factories_[std::move(kind)] = std::move(factory);
}

std::unique_ptr<BlockContent> MarkdownView::make_content(const BlockSpec& spec) const {
  // A null kind is looked up as the empty string, and a kind with no entry falls back to
  // default_factory.
  if (auto it = factories_.find(std::string_view(spec.kind ? spec.kind : "")); it != factories_.end())
    return it->second(spec, style_);
  return default_factory(spec, style_);
}

void MarkdownView::push_block(BlockSpec spec) {
  ViewBlock b;
  // The content is made before the spec is moved into the block, because the factory reads it. It
  // is not finished here, so text can still be appended.
  b.content = make_content(spec);
  b.progress = spec.collapsed ? 0.0f : 1.0f;
  b.spec = std::move(spec);
  blocks_.push_back(std::move(b));
  // tops_ holds one entry more than there are blocks. The copied total is a placeholder that keeps
  // the sizes matched until update_tops sums the real values.
  tops_.push_back(tops_.back());
  touch(blocks_.size() - 1);
}

void MarkdownView::push_finished(BlockSpec spec) {
  push_block(std::move(spec));
  blocks_.back().content->finish();
  sealed = true;
}

void MarkdownView::insert_block(std::size_t index, BlockSpec spec, std::unique_ptr<BlockContent> content) {
  content->finish();
  ViewBlock b;
  b.content = std::move(content);
  b.progress = spec.collapsed ? 0.0f : 1.0f;
  b.spec = std::move(spec);
  // An index past the end appends.
  const std::size_t at = std::min(index, blocks_.size());
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(b));
  tops_.push_back(tops_.back());
  touch(at);
  // held_ lists blocks that may hold a layout, so its indices must follow the shift or the wrong
  // block would be released later.
  for (std::size_t& h : held_)
    if (h >= at) ++h;
  // Indices held across the insert name other blocks now: the selection,
  // hover and press end as on any relayout. The other blocks' layouts do
  // not depend on their neighbours (tops are summed again each tick), so
  // only the new block is due: queued first, and the queued indices at or
  // past it move up by one.
  clear_selection();
  hovered_.reset();
  if (pressed_) {
    std::size_t p = *pressed_;
    pressed_.reset();
    if (p >= at) ++p;
    if (p < blocks_.size()) blocks_[p].content->event(BlockEvent{2, kFar, kFar}, Rect{});
  }
  // The shift comes before the push, or the new index would be moved too: inserting at 2 turns the
  // queue 2, 3 into 2, 3, 4.
  for (std::size_t& q : relayout_queue_)
    if (q >= at) ++q;
  relayout_queue_.push_front(at);
}

void MarkdownView::replace_at(std::size_t index, ViewBlock block) {
  ViewBlock& old = blocks_[index];
  // Progress, duration and the old height carry over, so the tops do not jump before the new
  // content is measured. The old laid-out width does not, so tick will not take the new content
  // for laid out.
  block.progress = old.progress;
  block.duration = old.duration;
  block.height = old.height;
  old = std::move(block);  // drops the old text, attachment and content
  relayout_queue_.push_back(index);
  touch(index);
  held_.push_back(index);
  // The new spec may ask for another collapsed state than the kept progress shows, so tick has to
  // check for movement.
  moving_ = true;
}

// Swaps in ready-made content with the spec as given, including its collapsed flag, whereas
// replace_block keeps the block's current flag. An unknown key changes nothing.
void MarkdownView::upsert_block(std::uint64_t key, BlockSpec spec, std::unique_ptr<BlockContent> content) {
  const auto i = find_block(key);
  if (!i) return;
  ViewBlock b;
  b.spec = std::move(spec);
  b.content = std::move(content);
  replace_at(*i, std::move(b));
}

void MarkdownView::replace_block(BlockSpec spec) {
  if (!spec.key) return;
  const auto i = find_block(*spec.key);
  if (!i) return;
  ViewBlock b;
  b.content = make_content(spec);
  b.content->finish();
  spec.collapsed = blocks_[*i].spec.collapsed;
  b.spec = std::move(spec);
  replace_at(*i, std::move(b));
}

// Hands the previous content back to the caller. An index out of range throws, and the old height
// stands until the next layout.
std::unique_ptr<BlockContent> MarkdownView::replace_content(std::size_t index, std::unique_ptr<BlockContent> content) {
  ViewBlock& b = blocks_.at(index);
  std::swap(b.content, content);
  b.laid_out_width = ViewBlock::kUnmeasured;
  b.released = false;
  relayout_queue_.push_back(index);
  touch(index);
  held_.push_back(index);
  return content;
}

void MarkdownView::remove_block(std::uint64_t key) {
  const auto i = find_block(key);
  if (!i) return;
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(*i));
  // Only the length is corrected here; the remaining values are summed again from the removed
  // position at the next update_tops.
  tops_.pop_back();
  touch(*i);
  // The removed index goes first, then the later ones move down; the other order would drop the
  // block that took its place.
  std::erase(held_, *i);
  for (std::size_t& h : held_)
    if (h > *i) --h;
  // This rebuilds the relayout queue from nothing, so the queued indices need no shifting.
  relayout_all();
}

void MarkdownView::append_text(std::uint64_t key, std::string_view text) {
  const auto i = find_block(key);
  if (!i) return;
  ViewBlock& b = blocks_[*i];
  b.spec.text += text;
  b.content->append_text(text);
  // Marks the layout as stale without queueing it. The block is laid out again once tick finds it
  // in the visible range, and its old height counts until then.
  b.laid_out_width = ViewBlock::kUnmeasured;
}

// A linear search in which the first match wins. Blocks without a key match nothing.
std::optional<std::size_t> MarkdownView::find_block(std::uint64_t key) const {
  for (std::size_t i = 0; i < blocks_.size(); ++i)
    if (blocks_[i].spec.key == key) return i;
  return std::nullopt;
}

bool MarkdownView::is_collapsed(std::uint64_t key) const {
  const auto i = find_block(key);
  return i && blocks_[*i].spec.collapsed;
}

void MarkdownView::set_collapsed(std::uint64_t key, bool collapsed) {
  if (const auto i = find_block(key)) {
    blocks_[*i].spec.collapsed = collapsed;
    // Only the target changes here; tick moves the progress towards it and touches the tops as it
    // goes.
    moving_ = true;
  }
}

void MarkdownView::set_style(StyleHandle style) {
  style_ = std::move(style);
  for (ViewBlock& b : blocks_) b.content->set_style(style_);
  requeue_all();
}

void MarkdownView::set_viewport(Rect rect) {
  // Text wraps by width, so a change of height alone keeps all layouts. The new rectangle is
  // stored before requeueing because the visible range depends on its height.
  const bool width_changed = rect.width != rect_.width;
  rect_ = rect;
  scroll.viewport = rect.height;
  if (width_changed) requeue_all();
  scroll.clamp();
}

bool MarkdownView::scroll_by(float dy) {
  scroll.scroll_by(dy);
  const float line = style_->line_height(style_->body_size);
  // With a line of 22 and a maximum offset of 900, scrolling up to 800 stops following; coming
  // down to 895 leaves 5 and resumes it. A small move up that stays within a line leaves
  // follow_tail as it was.
  if (scroll.max_offset() - scroll.offset > line) {
    follow_tail = false;
    return false;
  }
  if (dy > 0) follow_tail = true;
  return true;
}

// ---------------------------------------------------------------------------
// Layout and tick

float MarkdownView::animated_height(std::size_t i) const {
  const ViewBlock& b = blocks_[i];
  // Heights below zero count as zero, which keeps the tops ascending for the binary search in
  // visible_range.
  if (!b.content->collapsible()) return std::isnan(b.height) ? 0.0f : std::max(b.height, 0.0f);
  const float ch = b.content->collapsed_height();
  // Content shorter than its collapsed height is not stretched when it folds.
  const float c = std::isnan(b.height) ? ch : std::min(ch, b.height);
  if (std::isnan(b.height)) return c;
  // With a collapsed height of 28, a full height of 200 and progress 0.5, this gives 28 + 172 *
  // 0.5 = 114.
  return c + (b.height - c) * smoothstep(b.progress);
}

void MarkdownView::update_tops() {
  const std::size_t n = blocks_.size();
  tops_.resize(n + 1);
  // The block before the first touched one is summed again too: it gains
  // or loses the gap when it stops or starts being the last.
  const std::size_t from = std::min(tops_from_, n) > 0 ? std::min(tops_from_, n) - 1 : 0;
  // Everything before this entry is unaffected by the edits, so its stored value can start the
  // sum.
  float s = tops_[from];
  for (std::size_t i = from; i < n; ++i) {
    tops_[i] = s;
    // The check matters for collapsible blocks: animated_height returns their collapsed height
    // even when unmeasured, yet an unmeasured block may add only its gap.
    if (!std::isnan(blocks_[i].height)) s += animated_height(i);
    if (i + 1 < n) s += kGap;
  }
  // Heights 100, 200 and 50 give 0, 108, 316 and a total of 366, with no gap after the last.
  tops_[n] = s;
  tops_from_ = n;
  scroll.content = s;
  scroll.viewport = rect_.height;
  // The content may have shrunk, which can leave the old offset past the new end.
  scroll.clamp();
}

// Returns a half-open range, found by binary search over the tops. With tops 0, 108, 316 and a
// view 40 high, offset 108 gives {1, 2}, while offset 100 still lies in block 0 and gives {0, 2}.
std::pair<std::size_t, std::size_t> MarkdownView::visible_range() const {
  const std::size_t n = blocks_.size();
  if (n == 0) return {0, 0};
  const float o = scroll.offset;
  const auto begin = tops_.begin(), stop = tops_.begin() + static_cast<std::ptrdiff_t>(n);
  const auto it = std::lower_bound(begin, stop, o);
  std::size_t first = 0;
  if (it != stop && *it == o) first = static_cast<std::size_t>(it - begin);
  else first = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - begin - 1, 0));
  std::size_t end = first;
  while (end < n && tops_[end] < o + rect_.height) ++end;
  return {first, end};
}

void MarkdownView::requeue_all() {
  for (ViewBlock& b : blocks_) b.laid_out_width = ViewBlock::kUnmeasured;
  touch(0);
  relayout_queue_.clear();
  // The old tops still serve to find what is on screen. Visible blocks are not queued, since tick
  // lays them out first.
  const auto [first, end] = visible_range();
  // Nearest to the visible range first, alternately below and above.
  std::size_t below = end;
  std::size_t above = first;  // next above is above - 1
  // With six blocks and the range {2, 4}, the queue becomes 4, 1, 5, 0.
  while (below < blocks_.size() || above > 0) {
    if (below < blocks_.size()) relayout_queue_.push_back(below++);
    if (above > 0) relayout_queue_.push_back(--above);
  }
}

void MarkdownView::clear_selection() {
  anchor_.reset();
  focus_.reset();
  selecting_ = false;
  dragging_ = false;
}

void MarkdownView::relayout_all() {
  clear_selection();
  hovered_.reset();
  if (pressed_) {
    const std::size_t p = *pressed_;
    pressed_.reset();
    if (p < blocks_.size()) blocks_[p].content->event(BlockEvent{2, kFar, kFar}, Rect{});
  }
  requeue_all();
}

// Every measurement passes through here, so height, width, tops and held_ stay in step. Skipping
// the held_ entry would keep a far-away layout alive.
void MarkdownView::lay_out(std::size_t i, float cw, text_engine::FontSystem& fonts) {
  ViewBlock& b = blocks_[i];
  b.height = b.content->layout(cw, fonts);
  b.laid_out_width = cw;
  b.released = false;
  touch(i);
  held_.push_back(i);
}

// Brings layout, animation and scroll offset up to date for one frame and returns true while
// another tick is needed. The order matters: the anchor is taken before any height changes, the
// offset is corrected after the final tops, and layouts are released last, when the offset is
// settled.
bool MarkdownView::tick(float dt, text_engine::FontSystem& fonts) {
  const float cw = content_width();
  // 1. Anchor the first visible block unless following the tail.
  std::optional<std::pair<std::size_t, float>> anchor;
  if (!follow_tail && !blocks_.empty()) {
    const std::size_t b = visible_range().first;
    // If the first visible block starts at 300 and the offset is 320, the anchor is 20. Should
    // blocks above grow by 50, the offset becomes 370 and the text on screen stays put.
    if (b < blocks_.size() && !std::isnan(blocks_[b].height)) anchor = {b, scroll.offset - tops_[b]};
  }
  // 2. Visible blocks, then any that became visible. A block never
  // measured counts no height, so the newest one below a full view starts
  // on the view's bottom edge (or a rounding below it) and is outside the
  // visible range: it is laid out with the visible ones, else neither the
  // tail nor a wheel-down could ever reach it.
  const auto lay_out_range = [&](std::pair<std::size_t, std::size_t> r) {
    // A released block keeps its width and height, so the width test alone would leave it without
    // a layout to paint.
    for (std::size_t i = r.first; i < r.second; ++i)
      if (!(blocks_[i].laid_out_width == cw) || blocks_[i].released) lay_out(i, cw, fonts);
    const float edge = scroll.offset + rect_.height + kEdgeSlack;
    // Tops are not summed again inside this loop, so a run of unmeasured blocks near the edge,
    // each a gap apart, can be laid out together.
    for (std::size_t i = r.second; i < blocks_.size() && std::isnan(blocks_[i].height) && tops_[i] <= edge; ++i)
      lay_out(i, cw, fonts);
  };
  auto range = visible_range();
  lay_out_range(range);
  update_tops();
  const auto now_range = visible_range();
  // Measured heights can push blocks out of view or bring others in, so a changed range gets one
  // more pass.
  if (now_range != range) {
    lay_out_range(now_range);
    update_tops();
  }
  // 3. Background layout within the budget.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
  while (!relayout_queue_.empty()) {
    const std::size_t i = relayout_queue_.front();
    relayout_queue_.pop_front();
    // Skips an entry queued twice or already laid out as visible. A released block is skipped as
    // well: its height is known, and it needs its layout only when it is visible again.
    if (i >= blocks_.size() || blocks_[i].laid_out_width == cw) continue;
    lay_out(i, cw, fonts);
    // The clock is read after the layout, so even a slow block makes progress each tick.
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  // 4. Expand and collapse, while any block may be moving.
  bool animating = false;
  if (moving_) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      ViewBlock& b = blocks_[i];
      const float target = b.spec.collapsed ? 0.0f : 1.0f;
      if (b.progress != target) {
        const float step = b.duration > 0 ? dt / b.duration : 1.0f;
        // Clamped to the target so that a long frame cannot overshoot; a duration of zero arrives
        // in one tick.
        b.progress = target > b.progress ? std::min(target, b.progress + step) : std::max(target, b.progress - step);
        touch(i);
        animating = true;
      }
    }
    // The tick that reaches the target still counts as animating, so the flag drops one tick
    // later.
    moving_ = animating;
  }
  // 5. Tops, and the anchor kept in place.
  update_tops();
  if (anchor && anchor->first < blocks_.size()) {
    scroll.offset = anchor->second + tops_[anchor->first];
    scroll.clamp();
  }
  // 6. Follow the tail.
  if (follow_tail && scrollbar.dragging == 0 && !drag_selecting_) {
    const float target = scroll.max_offset();
    const float d = target - scroll.offset;
    // Half a pixel or less snaps to the target, and more than one viewport jumps, so a long
    // distance is not slowly scrolled through.
    if (std::abs(d) > 0.5f && std::abs(d) <= std::max(rect_.height, 1.0f)) {
      // The step depends on elapsed time rather than frame count: 0.016 s covers about 15% of the
      // distance, or 7.4 of 50 pixels.
      scroll.offset += (1 - std::exp(dt / -0.1f)) * d;
      animating = true;
    } else {
      scroll.offset = target;
    }
  }
  // 7. Far-away blocks drop their shaped caches. Only the held ones can
  // hold a layout; those kept stay listed once each.
  std::sort(held_.begin(), held_.end());
  held_.erase(std::unique(held_.begin(), held_.end()), held_.end());
  std::erase_if(held_, [&](std::size_t i) {
    if (i >= blocks_.size()) return true;
    ViewBlock& b = blocks_[i];
    if (std::isnan(b.height) || b.released) return true;
    // With a view 100 high at offset 1500, a block is kept if it ends at 1300 or later and starts
    // at 1800 or earlier. Its height survives the release, so no top moves.
    if (tops_[i + 1] < scroll.offset - 2 * rect_.height || tops_[i] > scroll.offset + 3 * rect_.height) {
      b.content->release_layout();
      b.released = true;
      return true;
    }
    return false;
  });
  return animating || !relayout_queue_.empty();
}

// ---------------------------------------------------------------------------
// Paint

std::pair<TextPosition, TextPosition> MarkdownView::ordered() const { return std::minmax(*anchor_, *focus_); }

// Draws from the tops and offset as they stand and lays nothing out, so an unmeasured block is
// skipped until a tick has measured it.
void MarkdownView::paint(ui_paint::Paint& painter) const {
  const float cw = content_width();
  const auto [first, end] = visible_range();
  for (std::size_t i = first; i < end; ++i) {
    const ViewBlock& b = blocks_[i];
    if (std::isnan(b.height)) continue;
    const float a = animated_height(i);
    const float top = rect_.y + tops_[i] - scroll.offset;
    const Rect block{rect_.x, top, cw, a};
    const float cy = std::max(top, rect_.y);
    // The part of the block inside the view: a block 80 high starting 30 above the view's top gets
    // a clip 50 high at that top. Sizes are kept from going negative.
    const Rect clip{rect_.x, cy, std::max(std::min(cw, rect_.width), 0.0f),
                    std::max(std::min(top + a, rect_.y + rect_.height) - cy, 0.0f)};
    // The hover tint goes under the content, while the selection further down is painted over it.
    if (hovered_ == i && b.content->hoverable())
      painter.fill_rounded_rect_uniform(clip, style_->corner_radius, style_->hover_tint);
    const PaintExtra extra{b.content->collapsible() ? smoothstep(b.progress) : 1.0f, cw, b.spec.paint_flags};
    b.content->paint(block, clip, extra, painter);
    if (!has_selection()) continue;
    const auto [s, e] = ordered();
    if (i < s.first || i > e.first) continue;
    const Selectable* sel = b.content->as_selectable();
    if (sel == nullptr) continue;
    const std::size_t n = sel->text().size();
    // Only the two end blocks use their offsets. A selection from {1, 6} to {3, 5} covers block 1
    // from 6 on, all of block 2 and the first 5 bytes of block 3. Offsets are held to the present
    // text length.
    const std::size_t from = i == s.first ? std::min(s.second, n) : 0;
    const std::size_t to = i == e.first && e.second <= n ? e.second : n;
    if (from >= to) continue;
    std::vector<Rect> rects;
    sel->selection_rects(from, to, rects);
    const auto [ox, oy] = b.content->selection_origin();
    for (const Rect& r : rects) {
      // Selection rectangles are relative to the content's selection origin, so they move by that
      // and by the block's position. Clipping keeps them inside a partly folded or scrolled block.
      const Rect at = ui_paint::intersect(Rect{r.x + block.x + ox, r.y + block.y + oy, r.width, r.height}, clip);
      if (at.width > 0 && at.height > 0) painter.fill_rect(at, style_->selection);
    }
  }
}

// ---------------------------------------------------------------------------
// Pointer

std::optional<std::pair<std::size_t, std::pair<float, float>>> MarkdownView::block_at(float x, float y) const {
  if (!rect_.contains(x, y) || x > rect_.x + content_width()) return std::nullopt;
  const float cy = y - rect_.y + scroll.offset;
  const auto [first, end] = visible_range();
  for (std::size_t i = first; i < end; ++i) {
    // Gives the block and the point relative to its top left corner. The lower edge is exclusive,
    // and the gap between two blocks belongs to neither.
    if (cy >= tops_[i] && cy < tops_[i] + animated_height(i)) return std::pair{i, std::pair{x - rect_.x, cy - tops_[i]}};
  }
  return std::nullopt;
}

std::optional<TextPosition> MarkdownView::position_at(float x, float y) const {
  if (const auto hit = block_at(x, y)) {
    const auto& [i, p] = *hit;
    const Selectable* s = blocks_[i].content->as_selectable();
    // Without selectable text there is no position, so a press here starts no selection and a drag
    // across keeps its last focus.
    if (s == nullptr) return std::nullopt;
    const auto [ox, oy] = blocks_[i].content->selection_origin();
    if (const auto off = s->hit(p.first - ox, p.second - oy)) return TextPosition{i, *off};
    // Where no text is hit, the upper half of the block means its start and the lower half its
    // end.
    return TextPosition{i, p.second < animated_height(i) / 2 ? 0 : s->text().size()};
  }
  if (blocks_.empty()) return std::nullopt;
  if (y - rect_.y + scroll.offset < 0) return TextPosition{0, 0};
  const Selectable* last = blocks_.back().content->as_selectable();
  return TextPosition{blocks_.size() - 1, last ? last->text().size() : 0};
}

BlockOutcome MarkdownView::pointer_press(float x, float y) {
  // Whatever the previous press left pending must not be reported by this one's release.
  pending_link_.reset();
  pending_click_.reset();
  pressed_.reset();
  pointer_ = {x, y};
  // The scroll bar comes first, so pressing it neither reaches a block nor changes the selection.
  if (scrollbar.press(scroll, scrollbar_strip(), x, y)) return BlockOutcome::handled();
  if (const auto hit = block_at(x, y)) {
    const auto& [i, p] = *hit;
    pressed_ = i;
    // Event kinds are 0 for a press, 1 for a move or drag and 2 for a release, with the point
    // relative to the block.
    const BlockOutcome o =
        blocks_[i].content->event(BlockEvent{0, p.first, p.second}, Rect{0, 0, content_width(), animated_height(i)});
    switch (o.kind) {
      case BlockOutcome::Kind::Toggle:
        blocks_[i].spec.collapsed = !blocks_[i].spec.collapsed;
        moving_ = true;
        touch(i);
        // A toggle is also a handled press: it ends the selection and starts none, but the block
        // stays pressed and still gets its release.
        [[fallthrough]];
      case BlockOutcome::Kind::Handled:
        clear_selection();
        return BlockOutcome::handled();
      case BlockOutcome::Kind::Link:
        // Held until the release, because the same press may turn into a text selection.
        pending_link_ = o.target;
        break;
      case BlockOutcome::Kind::Clicked:
        if (blocks_[i].spec.key) pending_click_ = {*blocks_[i].spec.key, {x, y}};
        break;
      case BlockOutcome::Kind::None:
        break;
    }
  }
  if (const auto pos = position_at(x, y)) {
    // Equal ends are an empty selection, which has_selection reports as none until a drag moves
    // the focus.
    anchor_ = focus_ = *pos;
    press_point_ = {x, y};
    selecting_ = true;
  } else {
    anchor_.reset();
    focus_.reset();
    selecting_ = false;
  }
  dragging_ = false;
  return BlockOutcome::none();
}

bool MarkdownView::pointer_drag(float x, float y) {
  pointer_ = {x, y};
  if (pressed_ && *pressed_ < blocks_.size()) {
    const std::size_t i = *pressed_;
    // The pressed block keeps getting drags outside its bounds, so the coordinates may be negative
    // or beyond its size.
    blocks_[i].content->event(BlockEvent{1, x - rect_.x, y - rect_.y + scroll.offset - tops_[i]},
                              Rect{0, 0, content_width(), animated_height(i)});
  }
  if (pending_click_) {
    const auto [px, py] = pending_click_->second;
    if (std::abs(x - px) > 4 || std::abs(y - py) > 4) pending_click_.reset();
  }
  if (scrollbar.dragging != 0) {
    scrollbar.drag_to(scroll, scrollbar_strip(), y);
    // Dragging the bar to within half a pixel of the bottom resumes following, and anywhere else
    // stops it.
    follow_tail = scroll.max_offset() - scroll.offset < 0.5f;
    return false;
  }
  if (const auto pos = position_at(x, y); pos && selecting_) {
    // Once past 3 pixels on either axis the press stays a drag, even if the pointer returns to
    // where it began.
    if (std::abs(x - press_point_.first) > 3 || std::abs(y - press_point_.second) > 3) dragging_ = true;
    if (dragging_) focus_ = *pos;
  }
  // While this is set, tick does not follow the tail, so text does not slide away under the
  // pointer.
  drag_selecting_ = dragging_;
  return dragging_;
}

// Tracks which block is hovered and returns whether a repaint is needed. Moves within the same
// block return early and are not forwarded.
bool MarkdownView::pointer_move(float x, float y) {
  pointer_ = {x, y};
  const auto h = block_at(x, y);
  const std::optional<std::size_t> now = h ? std::optional(h->first) : std::nullopt;
  if (now == hovered_) return false;
  bool repaint = false;
  bool old_hoverable = false;
  if (hovered_ && *hovered_ < blocks_.size()) {
    BlockContent& old = *blocks_[*hovered_].content;
    old_hoverable = old.hoverable();
    // A point far outside tells the old block that the pointer has left it.
    if (old.event(BlockEvent{1, kFar, kFar}, Rect{}).kind == BlockOutcome::Kind::Handled) repaint = true;
  }
  hovered_ = now;
  if (now) {
    BlockContent& c = *blocks_[*now].content;
    if (c.hoverable() || old_hoverable) repaint = true;
    const auto& p = h->second;
    if (c.event(BlockEvent{1, p.first, p.second}, Rect{0, 0, content_width(), animated_height(*now)}).kind ==
        BlockOutcome::Kind::Handled)
      repaint = true;
  } else if (old_hoverable) {
    repaint = true;
  }
  return repaint;
}

BlockOutcome MarkdownView::pointer_release() {
  scrollbar.dragging = 0;
  drag_selecting_ = false;
  enum class Phase { Made, Click, None };
  Phase phase = Phase::None;
  // Decided before the flags are reset below. A press that never became a drag is a click, and its
  // empty selection is dropped.
  if (selecting_) phase = dragging_ ? Phase::Made : Phase::Click;
  if (phase == Phase::Click) clear_selection();
  selecting_ = false;
  dragging_ = false;
  if (pressed_) {
    const std::size_t i = *pressed_;
    pressed_.reset();
    if (i < blocks_.size()) {
      // A release carries no coordinates, so the last pointer position is used.
      const BlockOutcome o = blocks_[i].content->event(
          BlockEvent{2, float(pointer_.first) - rect_.x, float(pointer_.second) - rect_.y + scroll.offset - tops_[i]},
          Rect{0, 0, content_width(), animated_height(i)});
      // The block's own answer takes precedence over a pending link or click.
      if (o.kind == BlockOutcome::Kind::Handled || o.kind == BlockOutcome::Kind::Toggle) {
        if (o.kind == BlockOutcome::Kind::Toggle) {
          blocks_[i].spec.collapsed = !blocks_[i].spec.collapsed;
          moving_ = true;
          touch(i);
          clear_selection();
        }
        pending_link_.reset();
        pending_click_.reset();
        return BlockOutcome::handled();
      }
    }
  }
  auto take_click = [&]() -> BlockOutcome {
    if (!pending_click_) return {};
    BlockOutcome o{BlockOutcome::Kind::Clicked, {}, pending_click_->first};
    pending_click_.reset();
    return o;
  };
  switch (phase) {
    case Phase::Made:
      pending_link_.reset();
      pending_click_.reset();
      return BlockOutcome::handled();
    case Phase::Click:
      // A link wins over a click, and both are dropped so that neither can be reported twice.
      if (pending_link_) {
        BlockOutcome o = BlockOutcome::link(std::move(*pending_link_));
        pending_link_.reset();
        pending_click_.reset();
        return o;
      }
      return take_click();
    case Phase::None:
      return take_click();
  }
  return {};
}

void MarkdownView::pointer_cancel() {
  scrollbar.dragging = 0;
  drag_selecting_ = false;
  // A selection already dragged out survives a cancel; only the empty one from a bare press is
  // removed.
  if (selecting_ && !dragging_) {
    anchor_.reset();
    focus_.reset();
  }
  selecting_ = false;
  dragging_ = false;
  pending_link_.reset();
  pending_click_.reset();
  if (pressed_) {
    const std::size_t i = *pressed_;
    pressed_.reset();
    const float nan = ViewBlock::kUnmeasured;
    // The block still learns that the press has ended, but with kUnmeasured coordinates instead of
    // a real position, and its answer is ignored.
    if (i < blocks_.size()) blocks_[i].content->event(BlockEvent{2, nan, nan}, Rect{});
  }
}

// ---------------------------------------------------------------------------
// Selection

bool MarkdownView::has_selection() const { return anchor_ && focus_ && *anchor_ != *focus_; }

// Joins the selected part of each block with a blank line between pieces. Blocks without
// selectable text are passed over and add no separator. Each image placeholder is removed at the
// end as the three bytes it takes in UTF-8.
std::string MarkdownView::selected_text() const {
  if (!has_selection()) return {};
  const auto [s, e] = ordered();
  // UTF-8 continuation bytes have the top bits 10. Both ends widen past them, so an end inside a
  // two-byte character takes in both bytes and the copied text never splits it.
  auto continuation = [](const std::string& t, std::size_t at) {
    return at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80;
  };
  std::string out;
  for (std::size_t i = s.first; i <= e.first && i < blocks_.size(); ++i) {
    const Selectable* sel = blocks_[i].content->as_selectable();
    if (sel == nullptr) continue;
    const std::string t = sel->text();
    std::size_t from = i == s.first ? std::min(s.second, t.size()) : 0;
    while (from > 0 && continuation(t, from)) --from;
    std::size_t to = i == e.first && e.second <= t.size() ? e.second : t.size();
    while (to < t.size() && continuation(t, to)) ++to;
    if (from >= to) continue;
    if (!out.empty()) out += "\n\n";
    out.append(t, from, to - from);
  }
  // Image placeholders are not text.
  for (std::size_t at; (at = out.find("\uFFFC")) != std::string::npos;) out.erase(at, 3);
  return out;
}

}  // namespace markdown
