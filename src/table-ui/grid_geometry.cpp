// Header geometry and column fitting: the width rule, the column layout
// (scrolled or fitted), clipping under frozen columns, the column under a
// point, the two level buttons, stored widths and the fit sample.
//
// Sections: width rule and spans | layout and clipping | hit tests and
// level buttons | stored widths | fit sampling.
#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "perf/perf.hpp"
#include "table-ui/grid.hpp"
#include "table/order.hpp"

namespace table {

namespace {
// In scrolled mode this is a hard lower bound for a column. In fitted mode it is only the squeeze
// limit, so a column that is already narrower keeps its own width.
constexpr float kMinWidth = 40.0f;

// Both helpers ignore a NaN limit and return v, so an undefined edge leaves a span as it was
// instead of spreading NaN into it.
float nan_max(float v, float limit) { return std::isnan(limit) ? v : std::max(v, limit); }
float nan_min(float v, float limit) { return std::isnan(limit) ? v : std::min(v, limit); }
}  // namespace

// ---------------------------------------------------------------------------
// Width rule and spans

float Table::leaf_width(NodeId leaf) const {
  WidthSource source;
  if (rows) {
    source.tree = &rows->tree();
    source.pivot = rows->pivot();
    source.kind = source.pivot ? WidthSource::Kind::Pivot : WidthSource::Kind::Tree;
  }
  return table::leaf_width(header, view, source, tree_column_width, leaf);
}

// Shrinks widths in proportion until they fit, holding at its floor any column that would fall
// below it. With 200 available, minimum 40 and widths 200, 100, 50, the first factor 0.571 would
// give the third 28.6, so it is pinned at 40. The other two then share 160 with factor 0.533 and
// get 106.7 and 53.3. Rounded at scale 1 the spans start at 0, 107 and 160. The scale must not be
// zero, since the edges are divided by it.
std::vector<std::pair<float, float>> layout::fit_spans(float available, std::span<const float> widths, float minimum,
                                                       float scale) {
  const std::size_t n = widths.size();
  std::vector<float> w(widths.begin(), widths.end());
  float sum = 0;
  for (float x : w) sum += x;
  // The negated test also sends a NaN sum into the squeeze, where the free total is NaN too and
  // every column ends at its pin.
  if (!(sum <= available)) {
    std::vector<float> pin(n);
    // A column of 30 gets the pin 30, not 40, so squeezing never widens a column.
    for (std::size_t i = 0; i < n; ++i) pin[i] = std::isnan(w[i]) ? minimum : std::min(minimum, w[i]);
    std::vector<bool> pinned(n, false);
    // Each pass either ends the loop or pins at least one more column, and pins are never
    // released, so it finishes after at most n + 1 passes.
    for (;;) {
      float fixed = 0, free = 0;
      for (std::size_t i = 0; i < n; ++i) (pinned[i] ? fixed : free) += pinned[i] ? pin[i] : w[i];
      const float d = available - fixed;
      // The pins alone use up the room, or no free width is left to scale. The result may then be
      // wider than the available space: three pins of 40 in 100 still take 120.
      if (!(d > 0) || !(free > 0)) {
        for (std::size_t i = 0; i < n; ++i) w[i] = pin[i];
        break;
      }
      const float t = d / free;
      bool any = false;
      for (std::size_t i = 0; i < n; ++i) {
        // A new pin takes room from the columns still free, which can push another one below its
        // pin, so the factor is worked out again after any change.
        if (!pinned[i] && pin[i] > t * w[i]) {
          pinned[i] = true;
          any = true;
        }
      }
      if (!any) {
        for (std::size_t i = 0; i < n; ++i) w[i] = pinned[i] ? pin[i] : w[i] * t;
        break;
      }
    }
  }
  std::vector<std::pair<float, float>> out(n);
  float run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The edges are rounded, not the widths, so neighbours share an edge and rounding errors do
    // not add up. Three columns of 33.4 at scale 1 get the edges 0, 33, 67, 100 and so the widths
    // 33, 34, 33.
    const float off = std::round(scale * run) / scale;
    run += w[i];
    out[i] = {off, std::round(scale * run) / scale - off};
  }
  return out;
}

std::size_t Table::frozen_run(std::span<const NodeId> leaves) const {
  return order::frozen_column_count(frozen_columns, leaves, header);
}

// ---------------------------------------------------------------------------
// Layout and clipping

void Table::leaves_into(std::vector<NodeId>& out) const {
  out.clear();
  // Node 0 is the root. When none of its children has children they are the leaves themselves; an
  // empty header also counts as flat and gives no leaves.
  const auto& top = header.at(0).children;
  bool flat = true;
  for (NodeId c : top) flat = flat && header.at(c).children.empty();
  if (flat)
    out.assign(top.begin(), top.end());  // a one-level header: no walk
  else
    header.collect_leaves(0, out);
}

std::vector<LayoutSpan> Table::column_layout() const {
  std::vector<LayoutSpan> out;
  std::vector<NodeId> leaves;
  column_layout_into(out, leaves);
  return out;
}

// Overwrites both buffers, so a caller can reuse them between calls. The result has one span per
// leaf in display order, with x already offset by rect.x; nothing is clipped here, clip_columns
// does that.
void Table::column_layout_into(std::vector<LayoutSpan>& out, std::vector<NodeId>& leaves) const {
  const float a = content_width();
  leaves_into(leaves);
  out.resize(leaves.size());
  // The widths are kept in the spans' width fields until placed.
  for (std::size_t i = 0; i < leaves.size(); ++i) out[i] = {0, leaf_width(leaves[i]), leaves[i]};
  if (horizontal_scroll) {
    float s = 0;
    for (auto& sp : out) {
      // NaN is tested for explicitly because one NaN width would spoil the running sum and with it
      // every column to the right.
      sp.width = std::isnan(sp.width) ? kMinWidth : std::max(sp.width, kMinWidth);
      s += sp.width;
    }
    // Widths only grow here, and only when the columns leave room: 100 + 200 in a pane of 600
    // gives k = 2. Wider content keeps its widths and is scrolled.
    const float k = stretch_columns && s > 0 && s < a ? a / s : 1.0f;
    const std::size_t frozen = frozen_run(leaves);
    float run = 0;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      // Frozen leaves ignore the scroll offset while all leaves share one running sum, so the
      // others slide under them. With rect.x 0, a frozen width of 100 and an offset of 30, the
      // first scrolled column starts at 70.
      const float base = rect.x - (i >= frozen ? scroll_x.offset : 0.0f);
      float x0 = base + run;
      run += out[i].width * k;
      float x1 = base + run;
      if (pixel_scale > 0) {
        x0 = std::round(x0 * pixel_scale) / pixel_scale;
        x1 = std::round(x1 * pixel_scale) / pixel_scale;
      }
      out[i] = {x0, x1 - x0, leaves[i]};
    }
    return;
  }
  float s = 0;
  for (const auto& sp : out) s += sp.width;
  const float stretch = s > 0 && a > s ? a / s : 1.0f;
  const float scale = pixel_scale > 0 ? pixel_scale : 1.0f;
  // One NaN width makes the sum NaN and fails this test, so that case is left to fit_spans as
  // well, which can handle it.
  if (s * stretch <= a) {
    // Everything fits: placed from a running sum, no squeezing needed.
    float run = 0;
    for (auto& sp : out) {
      const float off = std::round(scale * run) / scale;
      run += sp.width * stretch;
      sp.x = rect.x + off;
      sp.width = std::round(scale * run) / scale - off;
    }
    return;
  }
  std::vector<float> w(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) w[i] = out[i].width * stretch;
  const auto spans = layout::fit_spans(a, w, kMinWidth, scale);
  for (std::size_t i = 0; i < leaves.size(); ++i) out[i] = {rect.x + spans[i].first, spans[i].second, leaves[i]};
}

// Cuts scrolled columns at the right edge of the frozen ones and, with clip_right, all columns at
// the content edges. Spans are never removed: a fully hidden column stays with width 0, so indices
// still match the leaves.
std::vector<LayoutSpan> Table::clip_columns(std::vector<LayoutSpan> layout, bool clip_right) const {
  std::size_t f = 0;
  float edge = rect.x;
  if (horizontal_scroll && frozen_columns > 0 && !layout.empty()) {
    std::vector<NodeId> leaves;
    leaves.reserve(layout.size());
    for (const auto& s : layout) leaves.push_back(s.leaf);
    f = frozen_run(leaves);
    if (f > 0) edge = layout[f - 1].x + layout[f - 1].width;
  }
  if (f == 0 && !clip_right) return layout;
  const float right = rect.x + content_width();
  for (std::size_t i = 0; i < layout.size(); ++i) {
    LayoutSpan& s = layout[i];
    if (clip_right) {
      const float limit = i < f ? rect.x : edge;
      const float nx = nan_max(s.x, limit);
      // The width is taken from the old x, so s.x may only be replaced afterwards. A column at 70
      // with width 80 and a limit of 100 becomes x 100, width 50.
      s.width = std::max(nan_min(s.x + s.width, right) - nx, 0.0f);
      s.x = nx;
    } else if (i >= f) {
      const float nx = nan_max(s.x, edge);
      s.width = std::max(s.x + s.width - nx, 0.0f);
      s.x = nx;
    }
  }
  return layout;
}

// ---------------------------------------------------------------------------
// Hit tests and level buttons

std::optional<std::pair<std::uint64_t, std::string>> Table::column_at_x(double x) const {
  // Testing the clipped spans keeps the part of a scrolled column that lies under a frozen one
  // from being hit.
  const auto layout = clip_columns(column_layout(), scrollbar_gutter);
  const float fx = static_cast<float>(x);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    // The range is half open, so a point on a shared edge belongs to the right-hand column and a
    // span of width 0 never matches.
    if (fx >= layout[i].x && fx < layout[i].x + layout[i].width) {
      if (header.at(layout[i].leaf).value.kind == HeaderValue::Kind::Label) return std::nullopt;
      return std::make_pair(static_cast<std::uint64_t>(i), header.path_key(layout[i].leaf));
    }
  }
  return std::nullopt;
}

LevelButtons Table::level_buttons(std::span<const LayoutSpan> layout) const {
  LevelButtons b;
  const TreeBase* t = tree();
  if (header_row_height <= 0 || !t || layout.empty() || t->level_column_count() == 0) return b;
  const LayoutSpan& first = layout.front();
  const std::uint16_t level = header.first_level(first.leaf);
  // Height from the leaf's first header level down to the bottom of the header. The inner min
  // keeps the unsigned level difference from going below zero.
  const float h = static_cast<float>(header_levels() - std::min(level, header_levels())) * header_row_height;
  const float g = std::min(h - 2.0f, 16.0f);
  if (!(g >= 8.0f)) return b;
  // Placed from the right edge inwards, expand outermost. A first column at x 0 with width 120 and
  // g = 16 puts expand at 94 and collapse at 74. At that size the column must be at least 54 wide,
  // or no buttons are present.
  const float ex = first.x + first.width - 8.0f - 2.0f - g;
  const float cx = ex - 4.0f - g;
  if (!(cx >= first.x + 8.0f)) return b;
  const float y = (h - g) * 0.5f + static_cast<float>(level) * header_row_height + rect.y;
  b.present = true;
  b.collapse = Rect{cx, y, g, g};
  b.expand = Rect{ex, y, g, g};
  return b;
}

// Returns 0 for collapse, 1 for expand and 2 for neither. The vertical test comes first, so a
// pointer outside the header costs no column layout.
std::uint8_t Table::level_button_at() const {
  if (!pointer) return 2;
  const float px = static_cast<float>(pointer->first), py = static_cast<float>(pointer->second);
  if (!(py >= rect.y && py < rect.y + static_cast<float>(header_levels()) * header_row_height)) return 2;
  const auto layout = column_layout();
  const LevelButtons b = level_buttons(layout);
  if (!(px >= rect.x && px < rect.x + content_width()) || !b.present) return 2;
  if (b.collapse.contains(px, py)) return 0;
  if (b.expand.contains(px, py)) return 1;
  return 2;
}

// ---------------------------------------------------------------------------
// Stored widths

void Table::set_column_width(NodeId node, float width) {
  const HeaderNode& n = header.at(node);
  if (n.value.kind == HeaderValue::Kind::PivotCell) {
    // A pivot cell's width is stored under its field key alone, so setting it on one column
    // applies to the same field under every pivot key.
    const std::string& key = n.key;
    // User widths of this value field's columns under every pivot key: their
    // path keys end in its key, and they would shadow the width set here.
    const std::vector<std::string> stale = width_keys_ending_with(view.widths(), key);
    const auto current = view.pivot_width(key);
    // An equal width may only return early when no stale entries exist; otherwise those would go
    // on hiding it.
    if (current && *current == width && stale.empty()) return;
    view.set_pivot_width(key, width);
    for (const auto& k : stale) view.remove_width(k);
    return;
  }
  std::string key = header.path_key(node);
  const auto current = view.width(key);
  if (current && *current == width) return;
  view.set_width(std::move(key), width);
}

// ---------------------------------------------------------------------------
// Fit sampling

std::optional<FitSample> Table::fit_sample() {
  // The queue is taken and emptied before anything can return, so requests are used up even when
  // no sample results.
  auto queue = std::move(fit_queue);
  fit_queue.clear();
  ensure_rows();
  const auto leaves = header.leaves();
  const TreeBase* t = tree();
  if (!t || leaves.empty()) return std::nullopt;

  // Requested leaves, each once, in display order.
  std::optional<std::vector<NodeId>> wanted = std::vector<NodeId>{};
  for (auto& req : queue) {
    // A request without a node list overrides all the others: wanted becomes empty as a whole and
    // the rest of the queue is not read.
    if (!req) {
      wanted.reset();
      break;
    }
    for (NodeId id : *req) wanted->push_back(id);
  }
  const std::vector<NodeId> requested = order::fit_request_order(header, wanted);

  auto position_of = [&](NodeId leaf) -> std::size_t {
    auto it = std::find(leaves.begin(), leaves.end(), leaf);
    return static_cast<std::size_t>(it - leaves.begin());
  };

  // Groups: pivot twins share one group.
  struct Group {
    std::string key;
    std::vector<NodeId> members;
  };
  std::vector<Group> groups;
  for (NodeId n : requested) {
    const HeaderNode& h = header.at(n);
    if (h.value.kind == HeaderValue::Kind::PivotCell) {
      std::vector<NodeId> twins = pivot_leaves_named(leaves, header, h.key);
      bool seen = false;
      // Two requested twins yield the same member list, so the second adds no group. The group
      // keeps the path key of the twin requested first.
      for (const Group& g : groups) seen = seen || g.members == twins;
      if (!seen) groups.push_back({header.path_key(n), std::move(twins)});
    } else {
      groups.push_back({header.path_key(n), {n}});
    }
  }

  // Sampled rows: the visible ones and the next `row_window_extra`, never
  // rows above the viewport.
  const float first_f = std::floor(std::max(scroll_y.offset / row_height, 0.0f));
  // With offset 250, viewport 500 and row height 24, first is 10 and this is 21. The extra 1 added
  // below covers the row that is partly scrolled off: rows 10 to 31 are 22 rows.
  const float count_f = std::ceil(std::max(scroll_y.viewport / row_height, 0.0f));
  const std::uint64_t first = base::saturating_cast<std::uint64_t>(first_f);
  const std::uint64_t count =
      base::saturating_add(base::saturating_add(base::saturating_cast<std::uint64_t>(count_f), row_window_extra),
                           std::uint64_t{1});
  std::vector<VisibleRow> sampled;
  // Without a rank no rows are sampled and only the header texts are measured.
  if (rank()) sampled = rank()->rows_from(*t, first, count);

  const auto layout = column_layout();
  const LevelButtons buttons = level_buttons(layout);
  // Cells are painted into a box far wider than usual columns, so that the current column width
  // does not shape the result.
  constexpr float kBox = 4096.0f;
  const Rect box{0.0f, 0.0f, kBox, row_height};
  const std::string sort_key = sort ? sort->first : std::string();
  PaintList scratch;

  FitSample out;
  out.token = deferral_open;
  for (const Group& g : groups) {
    FitGroup fg;
    fg.key = g.key;
    for (NodeId n : g.members) {
      const std::size_t p = position_of(n);
      float left = 8.0f, right = 8.0f;
      if (p == 0 && !layout.empty()) {
        if (first_column_pad) left = *first_column_pad;
        // Reserves the space from the collapse button to the column's right edge plus a gap of 4.
        // With width 120 and collapse at 74 that is 50.
        if (buttons.present) right = std::max(layout[0].x + layout[0].width - buttons.collapse.x + 4.0f, 8.0f);
      }
      if (sort && sort_key == header.path_key(n)) right += 14.0f;
      fg.measures.push_back(
          {header.at(n).key, text_metrics.font_size, text_metrics.line_height, left + right, header_weight});
      const TableStyle& style = TableStyle::fallback();
      CellPainter& painter = painter_for(n);
      for (std::size_t j = 0; j < sampled.size(); ++j) {
        const CellContext ctx = cell_context(style, sampled[j].node, sampled[j].depth, first + j, p, n, true);
        scratch.clear();
        // The column's own painter runs into scratch and only its text ops are measured. Their
        // strings can be moved out because scratch is cleared before the next cell.
        painter.paint(ctx, box, scratch);
        for (auto& op : scratch.ops) {
          TextMeasure m;
          Rect r;
          if (auto* t3 = std::get_if<ui_paint::op::Text>(&op)) {
            m.text = std::move(t3->text);
            m.font_size = t3->size ? t3->size->font_size : text_metrics.font_size;
            m.line_height = t3->size ? t3->size->line_height : text_metrics.line_height;
            m.weight = t3->strong ? strong_weight : t3->medium ? emphasis_weight : std::uint16_t{400};
            r = t3->rect;
          } else if (auto* t4 = std::get_if<ui_paint::op::CentredText>(&op)) {
            m.text = std::move(t4->text);
            m.font_size = t4->font_size;
            m.line_height = t4->line_height;
            r = t4->rect;
          } else if (auto* t5 = std::get_if<ui_paint::op::RowText>(&op)) {
            m.text = std::move(t5->text);
            m.font_size = text_metrics.font_size;
            m.line_height = text_metrics.line_height;
            r = t5->rect;
          } else {
            continue;
          }
          if (m.text.empty()) continue;
          // Recovers the cell's horizontal padding from the insets of the text rectangle. A text
          // at x 8 with width 4076 leaves 12 on the right, so extra is 20. A text reaching past
          // the box adds nothing on that side.
          m.extra = std::max(r.x, 0.0f) + std::max(kBox - (r.x + r.width), 0.0f);
          fg.measures.push_back(std::move(m));
        }
      }
    }
    // Each distinct (text, weight, metrics, extra) is measured once.
    order::prepare_fit_requests(fg.measures);
    out.groups.push_back(std::move(fg));
  }
  // Counted only when a sample is really produced, so the early returns above use up no sequence
  // number.
  ++fit_requested;
  perf::sample("fit.requested", 1);
  out.sequence = fit_requested;
  return out;
}

fit::Sample to_fit_sample(const FitSample& s) {
  fit::Sample out;
  out.token = s.token;
  out.sequence = s.sequence;
  for (const FitGroup& g : s.groups) {
    fit::SampledColumn c;
    c.key = g.key;
    c.floor = g.floor;
    // The run is filled by position, with extra before weight, so this order must follow the field
    // order of the run type. Texts are copied and the source sample stays intact.
    for (const TextMeasure& m : g.measures) c.runs.push_back({m.text, m.font_size, m.line_height, m.extra, m.weight});
    out.columns.push_back(std::move(c));
  }
  return out;
}

}  // namespace table
