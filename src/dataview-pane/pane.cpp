#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <cmath>

#include "table/levels.hpp"

// Sections: construction; regions; messages and the drawer; identity,
// streaming and status; the retired bundle.

namespace dataview_pane {

namespace {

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
  return t;
}

DataViewPane DataViewPane::make(text_engine::FontSystem& fonts) {
  DataViewPane p;
  p.tree_grid = new_grid();
  p.pivot_grid = new_grid();
  p.chart = std::make_unique<chart::ChartView>(chart::ChartConfig{}, fonts);
  p.chart->set_visible(true);
  p.menu_button.icon = "dots-three-vertical";
  p.menu_button.size = {16, 6};
  p.info_badge.icon = "info";
  p.warning_badge.icon = "warning";
  p.error_badge.icon = "x-circle";
  for (PaneButton* b : {&p.info_badge, &p.warning_badge, &p.error_badge}) {
    b->size = {14, 6};
    b->visible = false;
  }
  p.drawer_close.icon = "x";
  p.drawer_close.size = {12, 6};
  p.metrics = pane_metrics::DataViewPaneMetrics::preset(pane_metrics::kNormal);
  return p;
}

// ------------------------------------------------------------------ regions

float DataViewPane::current_fraction() const {
  if (split_progress < 1.0f) return split_from + smootherstep(split_progress) * (split_to - split_from);
  if (view_mode == ViewMode::Split) return divider_ratio;
  return split_to;
}

SplitRects DataViewPane::split_rects() const {
  const float a = metrics.body_inset();
  const float r = metrics.band_height();
  const float header = header_mode ? r + 2 * a : 0.0f;
  const float strip = r + 8;
  const float drawer = drawer_open ? std::max(drawer_height, strip) : strip;
  const Rect content{bounds.x, bounds.y + header, bounds.width, std::max(bounds.height - header - drawer, 1.0f)};
  const float c = header_mode ? 0.0f : a;
  const float l = std::clamp(current_fraction(), 0.0f, 1.0f);
  const float d = std::max(content.width - 2 * a, 1.0f);
  const float gap = std::max(0.0f, std::min({a, d * l, (1 - l) * d}));
  const float s = scale > 0 ? scale : 1.0f;
  float tw = 0;
  if (l >= 1) {
    tw = d;
  } else if (l > 0) {
    tw = std::round(std::max(d - gap, 0.0f) * l * s) / s;
  }
  SplitRects out;
  out.table = {content.x + a, content.y + c, tw, std::max(content.height - c, 1.0f)};
  const float cx = out.table.x + tw + gap;
  const float cw = d + out.table.x - cx;
  out.chart = {cx, out.table.y, (cw > 0 && l < 1) ? cw : 0.0f, out.table.height};
  out.divider = {out.table.x + tw, out.table.y, gap, out.table.height};
  return out;
}

bool DataViewPane::table_visible() const { return split_rects().table.width > 2; }
bool DataViewPane::chart_visible() const { return split_rects().chart.width > 2; }

bool DataViewPane::wants_chart() const {
  return view_mode == ViewMode::Split || view_mode == ViewMode::Chart || chart_visible();
}

bool DataViewPane::in_empty_state() const {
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
  return const_cast<DataViewPane*>(this)->shown_grid();
}

// ------------------------------------------------------ messages and drawer

void DataViewPane::set_messages(MessageKind kind, std::vector<std::string> list) {
  const std::size_t k = index_of(kind);
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  badges[k]->visible = !list.empty();
  if (messages[k] == list) return;
  const bool open_kind = drawer_kind == kind;
  const bool cleared = list.empty();
  unseen[k] = open_kind ? 0 : list.size();
  messages[k] = std::move(list);
  if (open_kind && cleared) close_drawer();
  dirty = true;
}

void DataViewPane::open_drawer(MessageKind kind) {
  const std::size_t k = index_of(kind);
  if (k > 2 || messages[k].empty()) return;
  drawer_kind = drawer_kind_shown = kind;
  unseen[k] = 0;
  drawer_open = true;
  PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (std::size_t i = 0; i < 3; ++i) badges[i]->toggled = i == k;
  dirty = true;
}

void DataViewPane::close_drawer() {
  drawer_kind = MessageKind::NoKind;
  drawer_open = false;
  for (PaneButton* b : {&info_badge, &warning_badge, &error_badge}) b->toggled = false;
  dirty = true;
}

void DataViewPane::sync_drawer() {
  if (drawer_open && drawer_kind == MessageKind::NoKind) {
    for (MessageKind k : {MessageKind::Info, MessageKind::Warning, MessageKind::Error}) {
      if (!messages[index_of(k)].empty()) {
        open_drawer(k);
        return;
      }
    }
    drawer_open = false;  // nothing to show: collapse again, badges untouched
    dirty = true;
  } else if (!drawer_open && drawer_kind != MessageKind::NoKind) {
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
  if (!on) table::collapse_all(tree_grid.tree(), tree_grid.view);
}

void DataViewPane::settle_status() {
  if (status != StatusState::Requesting && status != StatusState::Refreshing) return;
  if (settled_status == StatusState::Requesting || settled_status == StatusState::Refreshing) return;
  status = settled_status;
  dirty = true;
  state_dirty = true;
}

// ---------------------------------------------------------- retired bundle

void RetiredBundle::append(RetiredBundle&& o) {
  auto move_all = [](auto& to, auto& from) {
    for (auto& v : from) to.push_back(std::move(v));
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
