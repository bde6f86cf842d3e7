/*
 * Builds the pane with its default widgets and computes, on request, where the table, divider and
 * chart lie. No region is cached here: each query starts from the bounds, the metrics, the
 * drawer's size and the split state, so a change to any of these shows in the next answer. The
 * message functions keep three things in agreement: the stored lists, the badges and the drawer's
 * open or collapsed state. State changes set the dirty flag, mostly after an early return when
 * nothing differs.
 */
#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <cmath>

#include "table/levels.hpp"

// Sections: construction; regions; messages and the drawer; identity,
// streaming and status; the retired bundle.

namespace dataview_pane {

namespace {

// NoKind becomes 255, so a caller must rule it out before indexing a three-entry array.
std::size_t index_of(MessageKind k) { return static_cast<std::size_t>(k); }

}  // namespace

float smootherstep(float x) {
  if (!(x > 0)) x = 0;  // NaN too
  if (x > 1) x = 1;
  return x * x * x * (x * (x * 6 - 15) + 10);
}

// ------------------------------------------------------------- construction

table::Table new_grid() {
  table::Table t = table::Table::make();
  t.horizontal_scroll = true;
  t.header_fill = true;
  t.scrollbar_gutter = true;
  t.reveal_mode = 1;
  // Columns move and resize (a double click on an edge fits the column).
  t.column_drag_options = table::Table::DragOptions{true, true};
  return t;
}

namespace {

// The strip metrics 5, (12.5, 18, 28, 8), (11.5, 16, 11, 15): chip text
// size and line, chip height and text inset; the placeholder's size and line.
table::InputStyle strip_style() {
  table::InputStyle s;
  s.font_size = 12.5f;
  s.line_height = 18;
  s.height = 28;
  s.inset = 8;
  s.input_metrics = {11, 15};
  s.placeholder_size = 11.5f;
  s.placeholder_line_height = 16;
  return s;
}

}  // namespace

DataViewPane DataViewPane::make(text_engine::FontSystem& fonts) {
  DataViewPane p;
  p.tree_grid = new_grid();
  p.pivot_grid = new_grid();
  p.chart = std::make_unique<chart::ChartView>(chart::ChartConfig{}, fonts);
  p.chart->set_visible(true);
  p.filter_strip = table::FilterStrip::make(strip_style(), fonts);
  p.fonts_for_keys = &fonts;
  {
    const float rows[3] = {24, 24, 24};
    p.view_toggle.set_widths(rows);
    p.view_toggle.set_selected(true, 0);
  }
  // The drawer: "Messages", anchored at the bottom, 132 high, collapsed,
  // its divider 1 thick with an 11-wide grab zone, the body above at least
  // 80 and the drawer at least 60 while dragged.
  ui_core::ItemStripConfig drawer_config = ui_core::ItemStripConfig::messages();
  drawer_config.has_caret = true;  // "caret-up" while collapsed, "caret-down" while open
  p.drawer = ui_core::ItemStrip::make(drawer_config, "Messages");
  // Starting collapsed matches the initial drawer_kind of NoKind; sync_drawer treats any
  // disagreement between the two as a change to resolve.
  p.drawer.set_collapsed(true);
  // The divider: 12 wide, a 12-wide grab zone, 120 each side, ratio 0.5.
  p.divider.axis = 0;
  p.divider.thickness = 12;
  p.divider.hit_thickness = 12;
  p.divider.min_first = p.divider.min_second = kDividerMin;
  p.divider.collapse_duration = 0.28f;
  p.divider.fraction = 0.5f;
  p.menu_button.icon = "dots-three-vertical";
  p.menu_button.size = {16, 6};
  p.info_badge.icon = "info";
  p.warning_badge.icon = "warning";
  p.error_badge.icon = "x-circle";
  for (PaneButton* b : {&p.info_badge, &p.warning_badge, &p.error_badge}) {
    b->size = {14, 6};
    // A badge stays hidden until set_messages stores a non-empty list for its kind.
    b->visible = false;
  }
  p.drawer_close.icon = "x";
  p.drawer_close.size = {12, 6};
  p.metrics = pane_metrics::DataViewPaneMetrics::preset(pane_metrics::kNormal);
  return p;
}

// ------------------------------------------------------------------ regions

float DataViewPane::current_fraction() const {
  // A running animation wins over the divider. Going from 1 to 0.5, half progress gives 1 + 0.5 *
  // (0.5 - 1) = 0.75. At rest in split mode the divider's own fraction is returned instead, so a
  // drag takes effect at once.
  if (split_progress < 1.0f) return split_from + smootherstep(split_progress) * (split_to - split_from);
  if (view_mode == ViewMode::Split) return divider.fraction;
  return split_to;
}

// The body above the drawer, as the drawer's layout leaves it (computed
// from the drawer's divider, so it holds before the first layout too).
static Rect content_area(const DataViewPane& p) {
  const float a = p.metrics.body_inset();
  const float r = p.metrics.band_height();
  const float header = p.header_mode ? r + 2 * a : 0.0f;
  // Works on a copy, so asking for the area never disturbs the drawer's real splitter.
  ui_core::Splitter s = p.drawer.splitter;
  s.rect = {p.bounds.x, p.bounds.y + header, p.bounds.width, std::max(p.bounds.height - header, 1.0f)};
  s.scale = p.scale > 0 ? p.scale : 1.0f;
  const float t = s.available();
  s.fixed_target = std::max(t - p.drawer.metrics.header_height, 0.0f);
  // The drawer's size is turned into the share of the body above it: with 528 available and a
  // drawer of 132, (528 - 132) / 528 = 0.75. The check on t avoids dividing by zero.
  if (t > 0) s.fraction = std::clamp((t - p.drawer.size) / t, 0.0f, 1.0f);
  const Rect c = s.first_rect();
  // The retry line's band takes the foot of what is left.
  const float band = std::min(p.retry_band_height(), std::max(c.height - 1, 0.0f));
  return {c.x, c.y, c.width, std::max(c.height - band, 1.0f)};
}

float DataViewPane::retry_band_height() const {
  return retry_text ? metrics.text.small_line + 2 * metrics.spacing.space3 : 0.0f;
}

SplitRects DataViewPane::split_rects() const {
  const float a = metrics.body_inset();
  const Rect content = content_area(*this);
  // With a header the top inset is already part of the header's height, so it is added only
  // without one.
  const float c = header_mode ? 0.0f : a;
  const float d = std::max(content.width - 2 * a, 1.0f);
  const float height = std::max(content.height - c, 1.0f);
  SplitRects out;
  // In split mode at rest the divider owns the two sides.
  if (view_mode == ViewMode::Split && split_progress >= 1.0f) {
    ui_core::Splitter s = divider;
    s.rect = {content.x + a, content.y + c, d, height};
    s.scale = scale > 0 ? scale : 1.0f;
    out.table = s.first_rect();
    out.divider = s.divider_rect();
    out.chart = s.second_rect();
    return out;
  }
  const float l = std::clamp(current_fraction(), 0.0f, 1.0f);
  // The gap shrinks with the narrower side, so it reaches 0 as the table or the chart closes.
  const float gap = std::max(0.0f, std::min({a, d * l, (1 - l) * d}));
  const float s = scale > 0 ? scale : 1.0f;
  float tw = 0;
  if (l >= 1) {
    tw = d;
  } else if (l > 0) {
    // Rounds to whole device pixels. With d 400, a gap of 8, l 0.75 and scale 1, the table gets
    // round(392 * 0.75) = 294.
    tw = std::round(std::max(d - gap, 0.0f) * l * s) / s;
  }
  out.table = {content.x + a, content.y + c, tw, height};
  const float cx = out.table.x + tw + gap;
  // The chart takes the exact remainder, so rounding leaves no seam: in the same example 400 - 294
  // - 8 = 98.
  const float cw = d + out.table.x - cx;
  out.chart = {cx, out.table.y, (cw > 0 && l < 1) ? cw : 0.0f, out.table.height};
  out.divider = {out.table.x + tw, out.table.y, gap, out.table.height};
  return out;
}

float DataViewPane::drawer_body_height() const {
  // Before the first layout the splitter has no height, and the answer is 0.
  return drawer.splitter.rect.height > 0 ? drawer.body_rect().height : 0.0f;
}

void DataViewPane::expand_drawer(bool open) {
  // Already in the requested state: returning here keeps a running animation undisturbed, for
  // example when open_drawer only switches kinds.
  if (drawer.collapsed() == !open) return;
  drawer.settle.reset();
  drawer.splitter.pinned.reset();
  drawer.splitter.collapsed = !open;
  drawer.splitter.blend_duration = drawer.splitter.collapse_duration;
  drawer.caret.icon = open ? "caret-down" : "caret-up";
}

float DataViewPane::band_height() const {
  const float h = std::round(smootherstep(fade_progress) * metrics.band_height());
  return h >= 1 ? h : 0.0f;
}

// Slivers of up to 2 units, as at the ends of a split animation, count as hidden.
bool DataViewPane::table_visible() const { return split_rects().table.width > 2; }
bool DataViewPane::chart_visible() const { return split_rects().chart.width > 2; }

bool DataViewPane::wants_chart() const {
  // The last test keeps the chart wanted while it is still shrinking on the way to table mode.
  return view_mode == ViewMode::Split || view_mode == ViewMode::Chart || chart_visible();
}

bool DataViewPane::in_empty_state() const {
  // A view emptied by a filter, or one still awaiting data, is not in the empty state.
  return grid_kind == GridKind::None || (view_empty && !awaiting_data && filter.is_empty());
}

bool DataViewPane::takes_keys() const {
  if (!fronted) return false;
  if (focus == FocusRegion::Table) return table_visible() && grid_kind != GridKind::None && !in_empty_state();
  if (focus == FocusRegion::Chart) return chart_visible();
  return false;
}

table::Table* DataViewPane::shown_grid() {
  if (grid_kind == GridKind::Tree) return &tree_grid;
  if (grid_kind == GridKind::Pivot) return &pivot_grid;
  return nullptr;
}

const table::Table* DataViewPane::shown_grid() const {
  // The cast is sound because the other overload only picks a pointer and modifies nothing.
  return const_cast<DataViewPane*>(this)->shown_grid();
}

// ------------------------------------------------------ messages and drawer

void DataViewPane::set_messages(MessageKind kind, std::vector<std::string> list) {
  // The kind must be Info, Warning or Error, as it indexes the arrays directly.
  const std::size_t k = index_of(kind);
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  badges[k]->visible = !list.empty();
  // An identical list keeps its unseen count, so repeating the same messages does not mark them as
  // new.
  if (messages[k] == list) return;
  const bool open_kind = drawer_kind == kind;
  const bool cleared = list.empty();
  // Counts the whole new list, not the difference: growing from 3 messages to 4 gives 4 unseen.
  // The size and the emptiness are read before the list is moved away.
  unseen[k] = open_kind ? 0 : list.size();
  messages[k] = std::move(list);
  if (open_kind && cleared) close_drawer();
  dirty = true;
}

void DataViewPane::open_drawer(MessageKind kind) {
  const std::size_t k = index_of(kind);
  // The range test comes first so that NoKind never reaches the array. A kind without messages
  // leaves the drawer as it was.
  if (k > 2 || messages[k].empty()) return;
  drawer_kind = drawer_kind_shown = kind;
  unseen[k] = 0;
  expand_drawer(true);
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (std::size_t i = 0; i < 3; ++i) badges[i]->toggled = i == k;
  dirty = true;
}

void DataViewPane::close_drawer() {
  // drawer_kind_shown is left alone and still names the last kind opened.
  drawer_kind = MessageKind::NoKind;
  expand_drawer(false);
  for (PaneButton* b : {&info_badge, &warning_badge, &error_badge}) b->toggled = false;
  dirty = true;
}

void DataViewPane::sync_drawer() {
  // The splitter can change without drawer_kind following. An opened drawer gets the first kind
  // that has messages, Info before Warning before Error; a collapsed one is closed fully, which
  // also clears the badges' toggles.
  const bool open = !drawer.collapsed();
  if (open && drawer_kind == MessageKind::NoKind) {
    for (MessageKind k : {MessageKind::Info, MessageKind::Warning, MessageKind::Error}) {
      if (!messages[index_of(k)].empty()) {
        open_drawer(k);
        return;
      }
    }
    expand_drawer(false);  // nothing to show: collapse again, badges untouched
    dirty = true;
  } else if (!open && drawer_kind != MessageKind::NoKind) {
    close_drawer();
  }
}

// ----------------------------------------------- identity, streaming, status

void DataViewPane::set_identity(std::array<std::optional<std::string>, 4> ids) {
  if (ids == identity) return;
  identity = std::move(ids);
  dirty = true;
}

void DataViewPane::set_streaming(bool on) {
  streaming = on;
  // Turning it off collapses the tree grid, even when it was off already; the pivot grid is
  // untouched.
  if (!on) table::collapse_all(tree_grid.tree(), tree_grid.view);
}

void DataViewPane::settle_status() {
  if (status != StatusState::Requesting && status != StatusState::Refreshing) return;
  // settled_status may itself be a spinner state, as it is initially; then there is nothing to
  // fall back to. Otherwise Refreshing with a settled Cached becomes Cached.
  if (settled_status == StatusState::Requesting || settled_status == StatusState::Refreshing) return;
  status = settled_status;
  dirty = true;
  state_dirty = true;
}

// ---------------------------------------------------------- retired bundle

void RetiredBundle::append(RetiredBundle&& o) {
  auto move_all = [](auto& to, auto& from) {
    for (auto& v : from) to.push_back(std::move(v));
    // Moving leaves the emptied elements in place, so clearing is what makes the source bundle
    // report empty.
    from.clear();
  };
  move_all(builds, o.builds);
  move_all(refused, o.refused);
  move_all(trees, o.trees);
  move_all(pivots, o.pivots);
  move_all(charts, o.charts);
  move_all(data, o.data);
  move_all(diffs, o.diffs);
}

}  // namespace dataview_pane
