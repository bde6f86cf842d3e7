// The grid's display list: how the ops a cell painter pushed become display
// ops (clipped, faded, texts through the label cache), the replay onto a
// painter, and the label cache's pruning.
//
// The list holds no strings: cell texts live in `label_cache` under (row
// node, column position, label slot), header texts in `header_labels`, so a
// still frame reshapes nothing and appends into kept capacity.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "table-ui/grid_frame.hpp"

namespace table {

namespace {

using ui_paint::intersect;
using ui_paint::non_empty;

// Scales the alpha and keeps it from going negative; the colour channels are untouched.
ui_paint::Rgba faded(ui_paint::Rgba c, float alpha) {
  c.a = std::max(c.a * alpha, 0.0f);
  return c;
}

void set_tabular(ui_core::Label& l, bool on) {
  if (l.tabular == on) return;
  l.tabular = on;
  // The flag is written directly, so the version has to be raised by hand for the label to count
  // as changed.
  ++l.version;
}

// Brings the cached label of `key` to the given text and style and lays it
// out within `max_width`.
ui_core::Label& cached_label(LabelCache& cache, const LabelKey& key, std::string_view text, float size,
                             float line_height, std::uint16_t weight, bool tabular, float max_width,
                             FontSystem& fonts) {
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, ui_core::Label::make(std::string(text), size, line_height, fonts)).first;
  ui_core::Label& l = it->second;
  // Runs on a cache hit too: the key names a place in the grid, not a text, so the entry may still
  // hold the previous content. Layout comes last because it depends on everything set before it.
  l.set_size(size, line_height, fonts);
  l.set_text(text);
  l.set_weight(weight, fonts);
  set_tabular(l, tabular);
  l.max_width = std::max(max_width, 0.0f);
  l.layout(fonts);
  return l;
}

// For a box at 10 with width 100 and a text of 40: align 2 gives 70 (right), 3 gives 40 (centred),
// anything else 10 (left).
float aligned_x(const Rect& box, float text_width, std::uint8_t align) {
  if (align == 3) return box.x + (box.width - text_width) * 0.5f;
  if (align == 2) return box.x + box.width - text_width;
  return box.x;
}

DisplayOp shape_op(std::uint32_t kind, Rect rect, ui_paint::Rgba colour) {
  DisplayOp d;
  d.kind = kind;
  d.rect = rect;
  d.colour = colour;
  return d;
}

}  // namespace

void frame::translate_ops(FrameText& ft, std::vector<DisplayOp>& target, PaintList& scratch, Rect clip, float alpha,
                          NodeId node, std::uint64_t column) {
  const float scale = ft.scale;
  // Kinds 3 and 5: centred on the line height, placed by the alignment.
  auto push_text = [&](std::string_view text, Rect box, ui_paint::Rgba colour, float size, float line_height,
                       std::uint16_t weight, std::uint8_t align, std::uint8_t slot) {
    const LabelKey key{node, column, slot};
    ui_core::Label& l = cached_label(*ft.cache, key, text, size, line_height, weight, false, box.width, *ft.fonts);
    DisplayOp d;
    d.kind = DisplayOp::CellText;
    d.key = key;
    d.colour = faded(colour, alpha);
    d.clip = clip;
    // Text positions are snapped with the display scale. Text is not cut like the shapes below;
    // the op carries the clip along to the painter.
    d.x = snap(aligned_x(box, l.shown_width, align), scale);
    d.y = snap(box.y + (box.height - l.line_height) * 0.5f, scale);
    target.push_back(d);
  };
  for (ui_paint::PaintOp& op : scratch.ops) {
    std::visit(
        [&](auto& o) {
          using T = std::decay_t<decltype(o)>;
          namespace pop = ui_paint::op;
          if constexpr (std::is_same_v<T, pop::FillRect>) {
            // Plain fills are cut to the clip here, so their op needs no clip, and shapes wholly
            // outside never reach the list.
            const Rect r = intersect(o.rect, clip);
            if (non_empty(r)) target.push_back(shape_op(DisplayOp::Fill, r, faded(o.colour, alpha)));
          } else if constexpr (std::is_same_v<T, pop::Hairline>) {
            const Rect r = intersect(o.rect, clip);
            if (non_empty(r)) target.push_back(shape_op(DisplayOp::Fill2, r, faded(o.colour, alpha)));
          } else if constexpr (std::is_same_v<T, pop::FillRoundedRect>) {
            const Rect r = intersect(o.rect, clip);
            if (!non_empty(r)) return;
            DisplayOp d = shape_op(DisplayOp::Rounded, r, faded(o.colour, alpha));
            d.radii = o.radii;
            target.push_back(d);
          } else if constexpr (std::is_same_v<T, pop::BorderedRoundedRect>) {
            const Rect r = intersect(o.rect, clip);
            if (!non_empty(r)) return;
            // Only an uncut shape can stay one bordered op; drawing the border around the cut
            // rectangle would put a line along the clip edge.
            if (r == o.rect) {
              DisplayOp d = shape_op(DisplayOp::Bordered, r, faded(o.fill, alpha));
              d.colour2 = faded(o.border, alpha);
              d.width = o.width;
              d.radii = o.radii;
              target.push_back(d);
              return;
            }
            // Cut by the clip: the border as a filled shape, then the fill
            // inset by the border width.
            DisplayOp outer = shape_op(DisplayOp::Rounded, r, faded(o.border, alpha));
            outer.radii = o.radii;
            target.push_back(outer);
            const float b = o.width;
            // Inset from the full rectangle first and clipped second, so the border shows only on
            // the sides the clip left in place.
            const Rect inner =
                intersect(Rect{o.rect.x + b, o.rect.y + b, o.rect.width - 2 * b, o.rect.height - 2 * b}, clip);
            if (!non_empty(inner)) return;
            DisplayOp fill = shape_op(DisplayOp::Rounded, inner, faded(o.fill, alpha));
            // The inner corner follows the outer one: radius 6 with a border of 1 becomes 5, and
            // never less than 0.
            for (std::size_t i = 0; i < 4; ++i) fill.radii[i] = std::max(o.radii[i] - b, 0.0f);
            target.push_back(fill);
          } else if constexpr (std::is_same_v<T, pop::Text>) {
            const float size = o.size ? o.size->font_size : ft.metrics.font_size;
            const float lh = o.size ? o.size->line_height : ft.metrics.line_height;
            // `strong` wins when both flags are set.
            const std::uint16_t w = o.strong ? ft.strong_weight : o.medium ? ft.emphasis_weight : std::uint16_t{400};
            push_text(o.text, o.rect, o.colour, size, lh, w, o.align, o.font);
          } else if constexpr (std::is_same_v<T, pop::CentredText>) {
            // Tabular figures on a baseline, centred across the box.
            const LabelKey key{node, column, o.font};
            // Both edges are snapped on their own and the centre is taken between the results, so
            // the text is centred in the box as it appears on screen.
            const float x0 = snap(o.rect.x, scale), y0 = snap(o.rect.y, scale);
            const float x1 = snap(o.rect.x + o.rect.width, scale), y1 = snap(o.rect.y + o.rect.height, scale);
            ui_core::Label& l =
                cached_label(*ft.cache, key, o.text, o.font_size, o.line_height, 400, true, x1 - x0, *ft.fonts);
            const float cap = l.cap_height(*ft.fonts).value_or(0.7f * o.font_size);
            // Centres the capital height instead of the line height. A box from 0 to 20 with a cap
            // height of 7 puts the baseline at 13.5; at scale 2 it stays there, at scale 1 it
            // becomes 13. The 0.001 stops a value just under a whole pixel from being floored one
            // too far.
            float baseline = y0 + (y1 - y0) * 0.5f + cap * 0.5f;
            if (scale > 0) baseline = std::floor(baseline * scale + 0.001f) / scale;
            const auto runs = l.buffer.layout_runs();
            // Distance from the top of the line to its baseline, needed because the op's y is the
            // top of the text. Without a laid out run, 0.8 of the line height stands in.
            const float ascent = runs.empty() ? l.line_height * 0.8f : runs.front().line_y - runs.front().line_top;
            DisplayOp d;
            d.kind = DisplayOp::CellText;
            d.key = key;
            d.colour = faded(o.colour, alpha);
            d.clip = clip;
            d.x = snap(x0 + ((x1 - x0) - l.shown_width) * 0.5f, scale);
            d.y = snap(baseline - ascent, scale);
            target.push_back(d);
          } else if constexpr (std::is_same_v<T, pop::RowText>) {
            push_text(o.text, o.rect, o.colour, ft.metrics.font_size, ft.metrics.line_height, 400, o.align, o.font);
          } else if constexpr (std::is_same_v<T, pop::LabelText>) {
            // A label built elsewhere: laid out like a plain row text.
            push_text(o.text, o.rect, o.colour, ft.metrics.font_size, ft.metrics.line_height, 400, 1, 0);
          } else if constexpr (std::is_same_v<T, pop::Icon>) {
            // An icon keeps its full rectangle, since cutting it would change its size; it is
            // skipped only when none of it is inside the clip.
            if (!non_empty(intersect(o.rect, clip))) return;
            DisplayOp d = shape_op(DisplayOp::Icon, o.rect, faded(o.colour, alpha));
            d.clip = clip;
            d.icon = o.name;
            target.push_back(d);
          } else if constexpr (std::is_same_v<T, pop::Image>) {
            const Rect r = intersect(o.rect, clip);
            if (!non_empty(r)) return;
            // Only the alpha of this colour is used by `draw`; `width` carries the corner radius.
            DisplayOp d = shape_op(DisplayOp::Picture, r, ui_paint::Rgba{255, 255, 255, std::max(alpha, 0.0f)});
            d.clip = r;
            d.word = o.image;
            d.width = o.radius;
            target.push_back(d);
          } else if constexpr (std::is_same_v<T, pop::LayerFillRoundedRect>) {
            const Rect r = intersect(o.rect, clip);
            if (!non_empty(r)) return;
            DisplayOp d = shape_op(DisplayOp::LayerRounded, r, faded(o.colour, alpha));
            d.radii = o.radii;
            target.push_back(d);
          } else if constexpr (std::is_same_v<T, pop::LayerBorderedRoundedRect>) {
            DisplayOp d = shape_op(DisplayOp::LayerBordered, o.rect, faded(o.fill, alpha));
            d.colour2 = faded(o.border, alpha);
            d.radii = o.radii;
            d.width = o.width;
            target.push_back(d);
          } else if constexpr (std::is_same_v<T, pop::RichText>) {
            // The chip: a pill in `primary` with the text in `secondary`;
            // the label slot is the font byte with bit 7 set.
            const LabelKey key{node, column, static_cast<std::uint8_t>(o.font | 0x80)};
            // Both stay 0 for an empty text: the pill is still drawn, but no label is created.
            float t = 0, lh = 0;
            ui_core::Label* l = nullptr;
            if (!o.text.empty()) {
              l = &cached_label(*ft.cache, key, o.text, ft.metrics.font_size, ft.metrics.line_height, 400, false,
                                o.rect.width, *ft.fonts);
              t = l->shown_width;
              lh = l->line_height;
            }
            // Padding of 8 on each side: a text of 40 gives a pill of 56, never wider than the
            // cell.
            const float pw = std::min(16.0f + t, o.rect.width);
            // In a cell of 30 with a line height of 16 the pill is 22 high; in one of 24 the cell
            // limits it to 16.
            const float ph = std::max(std::min(o.rect.height - 8.0f, lh + 6.0f), 0.0f);
            float px = o.rect.x;
            if (o.align == 2) px = o.rect.x + o.rect.width - pw;
            if (o.align == 3) px = o.rect.x + (o.rect.width - pw) * 0.5f;
            const float py = o.rect.y + (o.rect.height - ph) * 0.5f;
            const Rect pill = intersect(Rect{px, py, pw, ph}, clip);
            if (non_empty(pill)) {
              DisplayOp d = shape_op(DisplayOp::Rounded, pill, faded(o.primary, alpha));
              d.radii = {ph * 0.5f, ph * 0.5f, ph * 0.5f, ph * 0.5f};
              target.push_back(d);
            }
            if (t > 0) {
              DisplayOp d;
              d.kind = DisplayOp::CellText;
              d.key = key;
              d.colour = faded(o.secondary, alpha);
              // The pill may be narrower than its text, so the text is clipped to the pill as well
              // as to the cell.
              d.clip = intersect(Rect{px, py, pw, ph}, clip);
              d.x = snap(px + 8.0f, scale);
              d.y = snap(py + (ph - lh) * 0.5f, scale);
              target.push_back(d);
            }
          }
        },
        op);
  }
  // The ops are consumed here, so the next cell painter starts with an empty list.
  scratch.clear();
}

void Table::draw(ui_paint::Paint& painter) const {
  // List order is paint order: later ops cover earlier ones.
  for (const DisplayOp& d : display_list) {
    switch (d.kind) {
      case DisplayOp::Fill: painter.fill_rect(d.rect, d.colour); break;
      case DisplayOp::Fill2: painter.hairline(d.rect, d.colour); break;
      case DisplayOp::Rounded: painter.fill_rounded_rect(d.rect, d.radii, d.colour); break;
      case DisplayOp::Bordered: painter.bordered_rounded_rect(d.rect, d.width, d.radii, d.colour2, d.colour); break;
      case DisplayOp::CellText: {
        // Text ops hold only a key. If its label is no longer in the cache the text is left out,
        // so labels must not be dropped between building the list and drawing it.
        if (label_cache.empty()) break;
        auto it = label_cache.find(d.key);
        if (it != label_cache.end()) painter.text(it->second.buffer, d.x, d.y, d.clip, d.colour);
        break;
      }
      case DisplayOp::HeaderText:
        // The list can be older than the header labels, so the index is checked before use.
        if (d.header_node < header_labels.size())
          painter.text(header_labels[d.header_node].buffer, d.x, d.y, d.clip, d.colour);
        break;
      case DisplayOp::Icon: painter.icon(d.icon, d.rect, d.clip, d.colour); break;
      case DisplayOp::PassThrough: painter.embed(d.word32, d.rect, nullptr); break;
      case DisplayOp::Picture: painter.image(d.word, d.rect, d.clip, d.width, d.colour.a); break;
      case DisplayOp::LayerRounded: painter.layer_fill_rounded_rect(d.rect, d.radii, d.colour); break;
      case DisplayOp::LayerBordered:
        painter.layer_bordered_rounded_rect(d.rect, d.width, d.radii, d.colour2, d.colour);
        break;
      default: break;
    }
  }
}

void Table::prune_labels() {
  // A small cache is left alone, which spares the collecting and sorting below.
  if (label_cache.size() <= 64) return;
  // The distinct keys drawn this frame, as a sorted list kept between frames
  // (no node set: a steady frame allocates nothing here).
  auto& used = scratch.used_labels;
  used.clear();
  for (const DisplayOp& d : display_list)
    if (d.kind == DisplayOp::CellText) used.push_back(d.key);
  auto less = [](const LabelKey& a, const LabelKey& b) {
    return std::tie(a.node, a.column, a.slot) < std::tie(b.node, b.column, b.slot);
  };
  // Both `unique` and the binary search rely on this order, and the search must use the same
  // comparison.
  std::sort(used.begin(), used.end(), less);
  used.erase(std::unique(used.begin(), used.end()), used.end());
  // Leaves room for labels that scrolled out of view and may return: with 100 labels in use,
  // pruning starts above 464 entries. Once it starts, everything not drawn in this frame goes.
  if (label_cache.size() <= 4 * used.size() + 64) return;
  std::erase_if(label_cache,
                [&](const auto& entry) { return !std::binary_search(used.begin(), used.end(), entry.first, less); });
}

}  // namespace table
