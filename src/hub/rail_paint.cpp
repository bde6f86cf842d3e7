// Rail rows, badges and avatars, and the attention panel above the tree.
//
// Sections:
//   roles         the table style's colours under the hub's role names
//   avatars       avatar keys, colour slots
//   rows          folder rows, entry rows, badges, hit test
//   panel         the attention panel's labels and painting
#include "hub/rail_paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/hash.hpp"
#include "base/num.hpp"
#include "fmt/format.h"
#include "ui-core/layout.hpp"

namespace hub {

// ---------------------------------------------------------------------------
// roles

RowColours RowColours::of(const table::TableStyle& s) {
  // Built afresh on each cell paint, so a changed table style shows on the next paint with nothing
  // to invalidate. Several roles share one style colour, for example `accent` and `badge`, and
  // changing that colour moves them together.
  RowColours c;
  const auto p = [](const table::Rgba& v) { return table::to_paint(v); };
  c.background = p(s.surface);
  c.surface = p(s.surface);
  c.border = p(s.rule);
  c.hover = p(s.hover);
  c.text = p(s.text);
  c.strong_text = p(s.group_text);
  c.muted_text = p(s.muted_text);
  c.secondary_text = p(s.muted_text);
  c.accent = p(s.accent);
  c.accent_text = p(s.highlight_text);
  c.badge = p(s.accent);
  c.badge_text = p(s.highlight_text);
  c.folder_badge = p(s.bar_track);
  c.folder_badge_text = p(s.muted_text);
  c.guide = p(s.line);
  c.agent_square = p(s.bar_track);
  c.initials_text = p(s.highlight_text);
  // The loop runs to the size of `avatars`, so the style's `series` must hold at least that many
  // colours.
  for (std::size_t i = 0; i < c.avatars.size(); ++i) c.avatars[i] = p(s.series[i]);
  return c;
}

// ---------------------------------------------------------------------------
// avatars

identity_core::Principal principal_of(std::int32_t kind, std::string_view key) {
  // Any kind other than `kAgentKind` is taken as a user.
  return kind == kAgentKind ? identity_core::Principal::agent(std::string(key))
                            : identity_core::Principal::user(std::string(key));
}

std::size_t avatar_slot(std::int32_t kind, std::string_view key) {
  return std::size_t(identity_core::AvatarKey::bucket(principal_of(kind, key), 6));
}

namespace rows {
// Yields 80 to 85: a hash with remainder 2 gives 82. Empty text takes the last colour, matching
// the fallback slot 5 in `paint_entry`.
int avatar_colour_index(std::string_view text) {
  if (text.empty()) return 85;
  return 80 + int(base::fnv1a64(text) % 6);
}
}  // namespace rows

namespace rail {
// Convenience form that allocates its own stack; `paint_folder` passes a kept one instead.
std::pair<std::int64_t, bool> subtree_totals(const RailTree& tree, table::NodeId folder) {
  std::vector<table::NodeId> stack;
  return subtree_totals(tree, folder, stack);
}

// Sums unread and ORs attention over every entry below `folder`, at any depth, using an explicit
// stack instead of recursion. Whether subfolders are open plays no part. An empty folder gives {0,
// false}.
std::pair<std::int64_t, bool> subtree_totals(const RailTree& tree, table::NodeId folder,
                                             std::vector<table::NodeId>& stack) {
  std::int64_t sum = 0;
  bool any = false;
  // Drops whatever an earlier walk left in the caller's stack, so a reused buffer always starts
  // from this folder alone.
  stack.assign(1, folder);
  while (!stack.empty()) {
    const table::NodeId n = stack.back();
    stack.pop_back();
    for (const table::NodeId c : tree.children(n)) {
      if (tree.is_group(c)) {
        stack.push_back(c);
        continue;
      }
      const RailEntry& e = tree.row(c);
      // Saturating, because overflow of a signed sum would be undefined. The walk can't stop at
      // the first attention entry, since the sum needs them all.
      sum = base::saturating_add(sum, e.unread);
      any = any || e.attention;
    }
  }
  return {sum, any};
}
}  // namespace rail

// ---------------------------------------------------------------------------
// rows

namespace {

ui_paint::Radii all(float r) { return {r, r, r, r}; }

}  // namespace

// Draws the badge leftwards from `right` and returns the right edge left for the next item. With
// the default style, right = 200 and count = 12 the text is "9+", the width 16 + 0.6 * 10.5 =
// 22.3, the badge starts at 177.7 and 171.7 is returned.
float RailCellPainter::paint_badge(const RowColours& c, ui_paint::Rect row, std::int64_t count, float right,
                                   bool folder, ui_paint::PaintList& list) const {
  // No badge means no gap either: the edge comes back unchanged. This also keeps negative counts
  // away from the unsigned cast below.
  if (count < 1) return right;
  const std::string text = std::uint64_t(count) <= style_.badge_cap ? fmt::format("{}", count)
                                                                      : fmt::format("{}+", style_.badge_cap);
  // The width is estimated from the character count, not measured. One character gives a circle;
  // the text always has at least one, so `size() - 1` can't wrap.
  const float w = style_.badge_height + 0.6f * style_.badge_text_size * float(text.size() - 1);
  const ui_paint::Rect r{right - w, row.y + (row.height - style_.badge_height) / 2, w, style_.badge_height};
  if (folder)
    list.bordered_rounded_rect(r, style_.badge_border, all(style_.badge_height / 2), c.background, c.folder_badge);
  else
    list.bordered_rounded_rect(r, style_.badge_border, all(style_.badge_height / 2), c.badge, c.badge);
  list.text_centred(text_slot::kBadge, text, r, folder ? c.folder_badge_text : c.badge_text, style_.badge_text_size,
                    style_.badge_line_height);
  return r.x - style_.gap;
}

// Guides, caret and label are placed from the left, badge and dot from the right, and the label
// gets the width between them.
void RailCellPainter::paint_folder(const RailTree& tree, const table::CellContext& cell, const RowColours& c,
                                   ui_paint::Rect r, ui_paint::PaintList& list) const {
  const RailStyle& s = style_;
  const int d = tree.depth(cell.node);
  // Depths 0 and 1 draw no guide. Depth 3 draws two, at offsets 15 and 27 with the default style,
  // each under the caret centre of an ancestor level.
  for (int i = 0; i <= d - 2; ++i)
    list.fill_rect({r.x + s.pad + float(i) * s.indent + 0.5f * s.caret_box, r.y, 1, r.height}, c.guide);
  // Depths 0 and 1 share the same caret position; depth 3 puts it at 8 + 12 * 2 = 32 with the
  // default style.
  const float cx = d == 0 ? r.x + s.pad : r.x + s.pad + s.indent * float(d - 1);
  const bool open = cell.expanded;
  list.icon(open ? "caret-down" : "caret-right",
            {cx + (s.caret_box - s.caret_size) / 2, r.y + (r.height - s.caret_size) / 2, s.caret_size, s.caret_size},
            c.secondary_text);
  // `walk_` is reused between rows to save an allocation, but the whole subtree is still walked on
  // each paint of the folder.
  const auto [sum, any] = rail::subtree_totals(tree, cell.node, walk_);
  float right = paint_badge(c, r, sum, r.x + r.width - s.pad, true, list);
  // An open folder leaves the dot to the rows beneath it; the unread total is shown in both
  // states.
  if (any && !open) {
    list.fill_rounded_rect({right - s.dot_size, r.y + (r.height - s.dot_size) / 2, s.dot_size, s.dot_size},
                           all(s.dot_size / 2), c.accent);
    right -= s.dot_size + s.gap;
  }
  const float lx = cx + s.caret_box + s.gap;
  const auto& group = tree.payload(tree.stored(cell.node).slot).value;
  // A group value that isn't text yields null here and paints as an empty label.
  const std::string* label = group.as_text();
  list.text_strong(text_slot::kName, label ? std::string_view(*label) : std::string_view(), {lx, r.y, std::max(right - s.gap - lx, 0.0f), r.height}, 1,
                   c.secondary_text);
}

namespace {
// Past this many names the caches start again (a rail of that many people
// is rare; the bound keeps a long session's churn from growing them).
constexpr std::size_t kCachedNames = 4096;
}  // namespace

// Cached by the name's hash, with the name itself compared, so two names with one hash replace
// each other's entry instead of showing wrong initials. The returned reference lives in the cache:
// use it before the next call, which may replace or clear it.
const std::string& RailCellPainter::initials_of(const std::string& name) const {
  const std::uint64_t h = base::fnv1a64(name);
  auto it = initials_.find(h);
  if (it == initials_.end() || it->second.name != name) {
    // Only a new hash can grow the map, so a replacement never triggers the clear. `it` is
    // reassigned right after, as clearing invalidates iterators.
    if (it == initials_.end() && initials_.size() >= kCachedNames) initials_.clear();
    it = initials_.insert_or_assign(h, CachedInitials{name, ui_core::initials(name)}).first;
  }
  return it->second.initials;
}

// Same scheme as `initials_of`, but the kind is hashed and compared too, so a user and an agent
// with equal keys keep separate entries.
std::size_t RailCellPainter::slot_of(const MemberRef& ref) const {
  const std::uint64_t h = base::fnv1a64_word(base::fnv1a64(ref.key), std::uint64_t(std::uint32_t(ref.kind)));
  auto it = slots_.find(h);
  if (it == slots_.end() || it->second.kind != ref.kind || it->second.key != ref.key) {
    if (it == slots_.end() && slots_.size() >= kCachedNames) slots_.clear();
    it = slots_.insert_or_assign(h, CachedSlot{ref.kind, ref.key, avatar_slot(ref.kind, ref.key)}).first;
  }
  return it->second.slot;
}

// No depth is read: an entry's icon starts at the row's left pad however deeply its folder is
// nested.
void RailCellPainter::paint_entry(const RailEntry& e, const RowColours& c, ui_paint::Rect r,
                                  ui_paint::PaintList& list) const {
  const RailStyle& s = style_;
  const ui_paint::Rect icon{r.x + s.pad, r.y, s.glyph_box, r.height};
  if (e.kind == kChannel || e.kind == kMailbox) {
    list.text(text_slot::kGlyph, e.kind == kChannel ? "#" : "@", icon, 3, e.attention ? c.accent : c.secondary_text);
  } else {
    const float a = s.avatar_size;
    const ui_paint::Rect sq{icon.x + (icon.width - a) / 2, icon.y + (icon.height - a) / 2, a, a};
    bool picture = false;
    if (e.kind == kAgentSession) {
      list.fill_rounded_rect(sq, all(a / 3), c.agent_square);
      const float in = 0.15f * a;
      list.icon("robot", {sq.x + in, sq.y + in, a - 2 * in, a - 2 * in}, c.text);
    } else {
      // Slot 5 stands when there is neither a colour key nor a name. A colour key wins over the
      // name, so renaming someone who has one keeps their colour.
      std::size_t k = 5;
      if (e.colour_key) k = slot_of(*e.colour_key);
      else if (!e.name.empty()) k = std::size_t(base::fnv1a64(e.name) % 6);
      list.fill_rounded_rect(sq, all(a / 3), c.avatars[std::min<std::size_t>(k, 5)]);
      if (e.has_picture) {
        list.image(e.picture.hash(), sq, a / 3);
        picture = true;
      } else {
        const float size = a * 5 / 12;
        list.text_centred(text_slot::kInitials, initials_of(e.name), sq, c.initials_text, size, size * 1.2f);
      }
    }
    // Status 2 draws no dot; otherwise the low bit decides, so 1 is online and 0 offline. The
    // 10-wide dot starts 8 inside the avatar's corner and overhangs it by 2.
    if (e.status != 2) {
      const ui_paint::Rect dot{sq.x + a - 8, sq.y + a - 8, 10, 10};
      const ui_paint::Rgba fill = (e.status & 1) ? kPresenceOnline : kPresenceOffline;
      if (picture)
        list.layer_bordered_rounded_rect(dot, 1, all(5), c.background, fill);
      else
        list.bordered_rounded_rect(dot, 1, all(5), c.background, fill);
    }
  }
  // `right` moves left past the badge, the attention dot and the robot in turn, each taking its
  // width plus a gap only when drawn. The name gets what remains.
  float right = paint_badge(c, r, e.unread, r.x + r.width - s.pad, false, list);
  if (e.attention) {
    list.fill_rounded_rect({right - s.dot_size, r.y + (r.height - s.dot_size) / 2, s.dot_size, s.dot_size},
                           all(s.dot_size / 2), c.accent);
    right -= s.dot_size + s.gap;
  }
  if ((e.kind == kChannel || e.kind == kMailbox) && e.agents != 0) {
    const float box = s.robot_size + 4;
    list.icon("robot", {right - box, r.y + (r.height - box) / 2, box, box}, c.secondary_text);
    right -= box + s.gap;
  }
  const float nx = r.x + s.pad + s.glyph_box + s.gap;
  const ui_paint::Rect name{nx, r.y, std::max(right - s.gap - nx, 0.0f), r.height};
  // Unread wins over muted: a muted conversation with unread messages is still painted strong.
  if (e.unread > 0)
    list.text_strong(text_slot::kName, e.name, name, 1, c.strong_text);
  else
    list.text(text_slot::kName, e.name, name, 1, e.muted ? c.secondary_text : c.text);
}

void RailCellPainter::paint(const table::CellContext& cell, ui_paint::Rect rect, ui_paint::PaintList& list) {
  // A cell without tree, style or node paints nothing. The cast below is unchecked, so this
  // painter may only be installed on a table showing a `RailTree`.
  if (cell.tree == nullptr || cell.style == nullptr || cell.node == 0) return;
  const auto& tree = static_cast<const RailTree&>(*cell.tree);
  const RowColours c = RowColours::of(*cell.style);
  if (tree.is_group(cell.node))
    paint_folder(tree, cell, c, rect, list);
  else
    paint_entry(tree.row(cell.node), c, rect, list);
}

std::optional<table::CellAction> RailCellPainter::hit_test(const table::CellContext& cell, ui_paint::Rect rect,
                                                           double x, double y) {
  // Only folders answer, and over their whole row, not just the caret. Entries return nothing
  // here. The right and bottom edges are excluded, so a point on a shared edge hits one row.
  if (cell.tree == nullptr || cell.node == 0 || !cell.tree->is_group(cell.node)) return std::nullopt;
  if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height)
    return table::CellAction::toggle();
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// panel

void Rail::prepare_attention(ui_core::FontSystem& fonts, const table::TableStyle& style, float scale) {
  // Must run before `paint_attention`, which draws from the labels and colours stored here. Labels
  // are rebuilt only when dirty, but laid out on every call because the rail's width may have
  // changed.
  const RailStyle& s = style_;
  const std::size_t n = attention_.size();
  if (attention_dirty_) {
    attention_dirty_ = false;
    attention_labels_.clear();
    attention_labels_.reserve(n);
    for (const AttentionItem& item : attention_) {
      AttentionLabels l{ui_core::Label::make(item.name, s.panel_name_size, s.panel_name_line, fonts),
                        ui_core::Label::make(item.label, s.panel_label_size, s.panel_label_line, fonts),
                        std::nullopt};
      if (item.kind == kChannel || item.kind == kMailbox)
        l.glyph = ui_core::Label::make(item.kind == kChannel ? "#" : "@", s.panel_name_size, s.panel_name_line, fonts);
      attention_labels_.push_back(std::move(l));
    }
    if (n > 0)
      header_label_ = ui_core::Label::make(fmt::format("NEEDS YOU   {}", n), s.panel_header_size, s.panel_header_line,
                                           fonts);
    else
      header_label_.reset();
    // Dropping the label forces a rebuild below even when the count is unchanged, so it picks up
    // the current style.
    overflow_label_.reset();
  }
  const AttentionGeometry g = attention_geometry();
  // Checked outside the dirty block because the overflow also depends on the rail's height: a
  // resize alone can change "+2 more" to "+3 more".
  if (g.overflow > 0 && (!overflow_label_ || overflow_count_ != g.overflow)) {
    overflow_label_ = ui_core::Label::make(fmt::format("+{} more", g.overflow), s.panel_label_size,
                                           s.panel_label_line, fonts);
    overflow_count_ = g.overflow;
  }
  const float w = rect_.width;
  for (std::size_t i = 0; i < g.shown && i < attention_labels_.size(); ++i) {
    AttentionLabels& l = attention_labels_[i];
    // The name is laid out first, since its shown width limits the label. In a 240-wide rail with
    // an 80-wide name the label gets 240 - 38 - 8 - 80 - 6 = 108 by default.
    l.name.layout(fonts);
    const float nw = l.name.shown_width;
    l.label.max_width = std::max(0.0f, w - s.panel_text_x - s.pad - nw - s.gap);
    l.label.layout(fonts);
    if (l.glyph) {
      l.glyph->max_width = s.caret_box;
      l.glyph->layout(fonts);
    }
  }
  if (header_label_) {
    header_label_->max_width = std::max(0.0f, w - 2 * s.pad);
    header_label_->layout(fonts);
  }
  if (overflow_label_) {
    overflow_label_->max_width = std::max(0.0f, w - s.panel_text_x - s.pad);
    overflow_label_->layout(fonts);
  }
  // Kept as members because `paint_attention` receives no style.
  name_colour_ = table::to_paint(style.text);
  accent_colour_ = table::to_paint(style.accent);
  // The table takes the rail less the panel, so it is placed before its rows are prepared.
  place_table();
  table.paint(fonts, style, scale);
}

void Rail::paint_attention(ui_paint::Paint& painter) const {
  const RailStyle& s = style_;
  const float X = rect_.x, Y = rect_.y, W = rect_.width;
  const AttentionGeometry g = attention_geometry();
  // Confines the panel's text to its height, so none runs into the tree below.
  const ui_paint::Rect clip{X, Y, W, g.height};
  if (header_label_)
    painter.text(header_label_->buffer, X + s.pad, Y + (s.panel_header - header_label_->line_height) / 2, clip,
                 accent_colour_);
  ui_paint::Rgba tint = accent_colour_;
  tint.a *= 0.07f;
  // Bounded by the labels as well as the geometry, so items adopted since the last prepare can't
  // index past the end.
  for (std::size_t i = 0; i < g.shown && i < attention_labels_.size(); ++i) {
    const AttentionLabels& l = attention_labels_[i];
    const float ry = Y + s.panel_header + float(i) * s.panel_row;
    const float mid = ry + s.panel_row / 2;
    painter.fill_rect({X, ry, W, s.panel_row}, tint);
    painter.fill_rect({X, ry, 2, s.panel_row}, accent_colour_);
    if (l.glyph) {
      painter.text(l.glyph->buffer, X + s.panel_mark_x - l.glyph->shown_width / 2, mid - l.glyph->line_height / 2, clip,
                   accent_colour_);
    } else {
      const float d = s.panel_dot;
      painter.fill_rounded_rect_uniform({X + s.panel_mark_x - d / 2, mid - d / 2, d, d}, d / 2, accent_colour_);
    }
    painter.text(l.name.buffer, X + s.panel_text_x, mid - l.name.line_height / 2, clip, name_colour_);
    painter.text(l.label.buffer, X + W - s.pad - l.label.shown_width, mid - l.label.line_height / 2, clip,
                 accent_colour_);
  }
  if (g.overflow > 0 && overflow_label_) {
    // The overflow row takes the slot after the last item: with three shown, 22 + 3 * 32 = 118
    // below the top by default. It has the tint but no accent bar or mark.
    const float ry = Y + s.panel_header + float(g.shown) * s.panel_row;
    painter.fill_rect({X, ry, W, s.panel_row}, tint);
    painter.text(overflow_label_->buffer, X + s.panel_text_x, ry + (s.panel_row - overflow_label_->line_height) / 2,
                 clip, accent_colour_);
  }
  // The tree is drawn from here too, even when the panel is empty.
  table.draw(painter);
}

}  // namespace hub
