// The dashboard browser's listing model.
//
// Sections: the versions list; listing and search; rebuild and sort; column
// widths; selection and keyboard; versions bookkeeping; grid events and
// actions.
#include "dashboard/browser.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "table/filter.hpp"
#include "text-engine/unicode.hpp"

namespace dashboard {

namespace {

using table::CellValue;
using table::TreeColumn;

template <class R>
TreeColumn<R> column(std::string title, float width, std::uint16_t painter, std::function<CellValue(const R&)> f) {
  TreeColumn<R> c;
  c.title = std::move(title);
  c.width = width;
  c.painter = painter;
  c.cell_align = 1;
  c.value_of = std::move(f);
  return c;
}

std::string_view group_of(bool mine) { return mine ? kGroupMine : kGroupShared; }

std::string_view after_separator(std::string_view key, bool& found) {
  const auto at = key.find(kKeySeparator);
  found = at != std::string_view::npos;
  return found ? key.substr(at + 1) : std::string_view{};
}

float avatar_size(float text_size, float row_height) {
  return std::max(1.6f * text_size, std::min(row_height - 6, 24.0f));
}

}  // namespace

// Installs the browser's painters into a grid (defined with the painters).
void install_browser_painters(table::Table& grid, const BrowserMetrics& m, float avatar);
void install_version_painters(table::Table& grid, float avatar);

// ---------------------------------------------------------------------------
// The versions list

VersionsList::VersionsList() : grid(table::Table::make()) {}

void VersionsList::clear() {
  dashboard.clear();
  has_selection = false;
  selected_version = 0;
  latest = 0;
  loading = loaded = false;
  grid.set_columns(std::make_unique<table::Tree<VersionRow>>());
  rows_ = 0;
}

void VersionsList::begin_loading(std::string_view id) {
  if (id != dashboard) {
    has_selection = false;
    selected_version = 0;
    latest = 0;
    grid.set_columns(std::make_unique<table::Tree<VersionRow>>());
    rows_ = 0;
  }
  dashboard = std::string(id);
  loading = true;
  loaded = false;
}

void VersionsList::set_versions(std::string_view id, std::vector<VersionRow> list, bool is_mine) {
  if (id != dashboard) return;
  std::stable_sort(list.begin(), list.end(), [](const VersionRow& a, const VersionRow& b) { return a.version > b.version; });
  latest = list.empty() ? 0 : list.front().version;
  mine = is_mine;
  loading = false;
  loaded = true;
  auto tree = std::make_unique<table::Tree<VersionRow>>();
  // The grid's tree column shows a leaf's first value, so the version number
  // column is the tree column itself; its value column only feeds it.
  tree->value_columns = {
      column<VersionRow>("v", 110, table::kTextPainter,
                         [](const VersionRow& r) { return CellValue::text(std::to_string(r.version)); }),
      column<VersionRow>("Saved", 96, table::kTextPainter, [](const VersionRow& r) { return CellValue::text(r.saved_text); }),
      column<VersionRow>("By", 120, kPersonPainter, [](const VersionRow& r) { return CellValue::text(r.author_label); }),
  };
  tree->value_columns.front().hidden = true;
  rows_ = list.size();
  for (VersionRow& r : list) tree->push_row(0, std::move(r));
  grid.set_columns(std::move(tree));
  grid.tree_column_width = 110;  // the "v" column
  apply_sizes();
  if (has_selection) grid.view.select_row(std::to_string(selected_version));
}

void VersionsList::set_sizes(float row, float header, float text, float line) {
  row_height = row;
  header_height = header;
  text_size = text;
  line_height = line;
  apply_sizes();
}

void VersionsList::apply_sizes() {
  grid.row_height = row_height;
  grid.header_row_height = header_height;
  grid.text_metrics = {text_size, line_height};
  install_version_painters(grid, avatar_size(text_size, row_height));
}

void VersionsList::apply_event(const table::TableEvent& event) {
  const auto* pressed = std::get_if<table::TableEvent::RowPressed>(&event.v);
  if (!pressed) return;
  std::string_view text = text_engine::trim(pressed->key);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  has_selection = !text.empty() && ec == std::errc{} && end == text.data() + text.size();
  if (has_selection) selected_version = v;
}

// ---------------------------------------------------------------------------
// Listing and search

// What `set_listing_aside` keeps of the user's listing. Defined before the
// constructor, whose unwinding destroys `aside_`.
struct Browser::AsideListing {
  std::vector<BrowserRow> rows;
  std::optional<std::string> selected;
  bool just_mine = false;
  SortColumn sort_column = SortColumn::Name;
  bool ascending = true;
  table::ViewState view;
  float scroll_y = 0, scroll_x = 0;
  std::optional<std::pair<std::string, float>> revealed;
  bool strip_collapsed = false;
  float strip_size = 0, strip_fit = 0;
  VersionsList versions;
  std::optional<std::pair<std::string, std::uint32_t>> requested;
  std::deque<BrowserAction> actions;
};

Browser::Browser(text_engine::FontSystem& font_system)
    : fonts(font_system),
      search(ui_core::TextInput::make(13, 18, 6, text_engine::Family::sans_serif(), font_system)),
      list(table::Table::make()),
      strip_(ui_core::ItemStrip::make(ui_core::ItemStripConfig::versions(), "Versions")) {
  strip_.set_collapsed(false);
  strip_.set_size(strip_expanded_height());
  strip_fit_ = strip_.size;
  // The list's columns keep their widths and scroll sideways, and the user
  // may move and resize them: squeezed into the list at the window's opening
  // width (the preview pane beside it), every column was cut ("Chlo…",
  // "2024-03-…") though the Name column had room to spare.
  list.horizontal_scroll = true;
  // The horizontal bar has a band of its own under the last row.
  list.hbar_band = true;
  list.column_drag_options = table::Table::DragOptions{true, true};
  frame_ = ui_core::FloatingFrame::make(ui_core::FrameMode::Floating, 1200, 620, "Dashboards");
  frame_.min_size = {560, 340};
  frame_.title_height = metrics.title_row_height;
  frame_.content_inset = metrics.inset;
  rebuild_rows();
}

Browser::~Browser() = default;
Browser::Browser(Browser&&) = default;

std::string Browser::row_key(const BrowserRow& row) {
  std::string key(group_of(row.mine));
  key.push_back(kKeySeparator);
  key += row.id;
  return key;
}

const BrowserRow* Browser::row_by_id(std::string_view id) const {
  for (const BrowserRow& r : rows_) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

void Browser::set_listing(std::vector<BrowserRow> rows) {
  rows_ = std::move(rows);
  folded_.clear();
  folded_.reserve(rows_.size());
  for (const BrowserRow& r : rows_) {
    folded_.push_back(Folded{table::filter::to_lower(r.name), table::filter::to_lower(r.owner_label),
                             table::filter::to_lower(r.description)});
  }
  if (selected_ && !row_by_id(*selected_)) selected_.reset();
  needs_stale_ = true;
  rebuild_rows();
  sync_versions();
}

void Browser::set_listing_aside() {
  if (aside_) return;
  strip_.end_drag();
  aside_ = std::make_unique<AsideListing>(AsideListing{std::move(rows_), std::move(selected_), just_mine_,
                                                       sort_column_, ascending_, list.view, list.scroll_y.offset,
                                                       list.scroll_x.offset, std::move(revealed_), strip_.collapsed(),
                                                       strip_.size, strip_fit_, std::move(versions), std::move(requested_),
                                                       std::exchange(actions_, {})});
  // The rows that borrow the drawer start from its defaults: the user's
  // closed groups, dragged columns, scroll, sort and "just show mine" are
  // theirs, not the samples'.
  rows_.clear();
  selected_.reset();
  just_mine_ = false;
  sort_column_ = SortColumn::Name;
  ascending_ = true;
  list.view = table::ViewState();
  list.scroll_y.offset = list.scroll_x.offset = 0;
  revealed_.reset();
  requested_.reset();
  versions = VersionsList();
}

void Browser::take_listing_back() {
  if (!aside_) return;
  AsideListing kept = std::move(*std::exchange(aside_, nullptr));
  cancel_pointer_state();
  just_mine_ = kept.just_mine;
  sort_column_ = kept.sort_column;
  ascending_ = kept.ascending;
  selected_ = std::move(kept.selected);
  list.view = std::move(kept.view);
  strip_.set_collapsed(kept.strip_collapsed);
  strip_.set_size(kept.strip_size);
  strip_fit_ = kept.strip_fit;
  versions = std::move(kept.versions);
  requested_ = std::move(kept.requested);
  actions_ = std::move(kept.actions);
  // The rows' grid is built again from the rows; the scroll and the reveal
  // mark come back after it, so the list stands where the user left it.
  set_listing(std::move(kept.rows));
  list.scroll_y.offset = kept.scroll_y;
  list.scroll_x.offset = kept.scroll_x;
  revealed_ = std::move(kept.revealed);
}

void Browser::drop_listing_aside() { aside_.reset(); }


void Browser::sync_search() {
  const std::string trimmed(text_engine::trim(search.text()));
  if (trimmed != filter_) {
    filter_ = trimmed;
    folded_filter_ = table::filter::to_lower(filter_);
    caret_phase = 0;
    rebuild_rows();
  }
  sync_versions();
}

bool Browser::matches_search(std::size_t i) const {
  if (folded_filter_.empty()) return true;
  const Folded& f = folded_[i];
  return f.name.find(folded_filter_) != std::string::npos || f.owner.find(folded_filter_) != std::string::npos ||
         f.description.find(folded_filter_) != std::string::npos;
}

// ---------------------------------------------------------------------------
// Rebuild and sort

bool Browser::compare_rows(std::size_t ia, std::size_t ib) const {
  // Strict "a before b" with every tie broken by name order; reversed as a
  // whole when descending.
  auto three_way = [&](std::size_t x, std::size_t y) -> int {
    const BrowserRow& a = rows_[x];
    const BrowserRow& b = rows_[y];
    int c = 0;
    switch (sort_column_) {
      case SortColumn::Name:
        break;
      case SortColumn::Owner:
        c = folded_[x].owner.compare(folded_[y].owner);
        break;
      case SortColumn::Modified:
        c = a.modified_ms < b.modified_ms ? -1 : a.modified_ms > b.modified_ms ? 1 : 0;
        break;
      case SortColumn::Sharing:
        c = sharing_rank(a) - sharing_rank(b);
        break;
    }
    if (c == 0) c = folded_[x].name.compare(folded_[y].name);
    return c;
  };
  const int c = three_way(ia, ib);
  return ascending_ ? c < 0 : c > 0;
}

void Browser::rebuild_rows() {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (matches_search(i) && (!just_mine_ || rows_[i].mine)) kept.push_back(i);
  }
  std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return compare_rows(a, b); });
  // "Yours" first, then "Shared with you", whatever the sort: the groups
  // keep their places between opens and sorts, and `order_` is the order
  // on screen, which the arrow keys walk.
  std::stable_partition(kept.begin(), kept.end(), [&](std::size_t i) { return rows_[i].mine; });
  // A selection the filter hides is dropped: its preview and its buttons
  // would act on a dashboard the list no longer shows.
  const bool hidden =
      selected_ && std::none_of(kept.begin(), kept.end(), [&](std::size_t i) { return rows_[i].id == *selected_; });
  if (hidden) selected_.reset();
  order_.clear();
  order_.reserve(kept.size());
  // The grid's rows point into `rows_`, which changes only in `set_listing`,
  // and that rebuilds the grid at once: copying 5,000 rows per keystroke
  // would cost more than the rest of the rebuild.
  using Ref = const BrowserRow*;
  auto tree = std::make_unique<table::Tree<Ref>>();
  tree->level_columns = {column<Ref>("Name", list_widths_[0], kNamePainter, [](const Ref& r) {
    return CellValue::text(std::string(group_of(r->mine)));
  })};
  tree->value_columns = {
      column<Ref>("id", list_widths_[1], table::kTextPainter, [](const Ref& r) { return CellValue::text(r->id); }),
      column<Ref>("Owner", list_widths_[2], kPersonPainter,
                  [](const Ref& r) { return CellValue::text(r->mine ? "you" : r->owner_label); }),
      column<Ref>("Modified", list_widths_[3], table::kTextPainter, [](const Ref& r) { return CellValue::text(r->modified_text); }),
      column<Ref>("Sharing", list_widths_[4], kIconTextPainter,
                  [](const Ref& r) { return CellValue::text(std::string(sharing_text(*r))); }),
      column<Ref>("Version", list_widths_[5], kLinkPainter,
                  [](const Ref& r) { return CellValue::text("v" + std::to_string(r->latest)); }),
  };
  // Groups are made once, in the order of their first rows: "Yours" first.
  std::optional<table::NodeId> groups[2];
  for (std::size_t i : kept) {
    const BrowserRow& r = rows_[i];
    order_.emplace_back(r.mine, r.id);
    auto& g = groups[r.mine ? 0 : 1];
    if (!g) g = tree->group_child(0, CellValue::text(std::string(group_of(r.mine))));
    tree->push_row(*g, &r);
  }
  list.set_columns(std::move(tree));
  list.row_height = metrics.row_height;
  list.header_row_height = metrics.header_height;
  // Every column's title and cells take the look's text size, as the
  // names (drawn a size above it by their painter) do.
  list.text_metrics = {metrics.text_size, metrics.line_height};
  list.first_column_pad = metrics.inset;
  list.tree_column_width = list_widths_[0];  // the Name column holds the groups
  install_browser_painters(list, metrics, avatar_size(metrics.text_size, metrics.row_height));
  static constexpr std::string_view kLabels[] = {"Name", "Owner", "Modified", "Sharing"};
  list.sort = std::pair{std::string(kLabels[std::size_t(sort_column_)]), !ascending_};
  if (selected_ || hidden) {
    const BrowserRow* r = selected_ ? row_by_id(*selected_) : nullptr;
    list.view.select_row(r ? std::optional<std::string>(row_key(*r)) : std::nullopt);
  }
}

// ---------------------------------------------------------------------------
// Column widths

ListWidths list_start_widths(float text_size) {
  const float k = text_size > 0 ? text_size / BrowserMetrics{}.text_size : 1.0f;
  ListWidths out = kListStartWidths;
  for (float& w : out) w = std::round(w * k);
  return out;
}

ListWidths fit_list_widths(float available, const ListWidths& start, const ListWidths& needs, float name_floor) {
  float sum_start = 0, sum_need = 0;
  ListWidths need{};
  for (std::size_t i = 0; i < kListColumns; ++i) {
    // A column never grows past its starting width for its content: a long
    // owner name is cut there, as before.
    need[i] = std::clamp(needs[i], 0.0f, start[i]);
    sum_start += start[i];
    sum_need += need[i];
  }
  if (!(available < sum_start)) return start;
  ListWidths out{};
  if (available >= sum_need) {
    // Every column keeps what it needs and the same share of its spare room.
    const float room = sum_start - sum_need;
    const float t = room > 0 ? (available - sum_need) / room : 1.0f;
    for (std::size_t i = 0; i < kListColumns; ++i) out[i] = need[i] + (start[i] - need[i]) * t;
    return out;
  }
  out = need;
  out[0] = std::max(std::min(name_floor, need[0]), need[0] - (sum_need - available));
  return out;
}

void Browser::measure_list_needs() {
  const float ts = metrics.text_size, tl = metrics.line_height;
  const float ss = metrics.small_text_size, sl = metrics.small_line_height;
  auto width = [&](std::string_view t, float size, float line) {
    return t.empty() ? 0.0f : ui_core::text::measure_width(t, size, line, fonts);
  };
  // The header's label at the grid's weight, with the room of the sort mark
  // on the sortable columns (id and Version do not sort).
  auto header = [&](std::string_view t, float left, float right, bool sortable = true) {
    return left + ui_core::text::measure_width_weight(t, ts, tl, list.header_weight, fonts) + (sortable ? 14 : 0) +
           right;
  };
  // The widest of a column's texts: the few longest in bytes are measured
  // (a listing of thousands is not shaped whole for its widths).
  constexpr std::size_t kSampled = 6;
  auto widest = [&](auto text_of, float size, float line) {
    std::vector<std::pair<std::size_t, std::string>> longest;
    for (const BrowserRow& r : rows_) {
      std::string t = text_of(r);
      if (longest.size() == kSampled && t.size() <= longest.back().first) continue;
      const auto at = std::find_if(longest.begin(), longest.end(), [&](const auto& e) { return e.first < t.size(); });
      longest.insert(at, {t.size(), std::move(t)});
      if (longest.size() > kSampled) longest.pop_back();
    }
    float w = 0;
    for (const auto& [n, t] : longest) w = std::max(w, width(t, size, line));
    return w;
  };
  const float p = metrics.inset;
  const float avatar = avatar_size(ts, metrics.row_height);
  // Name: the group labels and each row's name (its open mark included) over
  // its description, inside the name painter's insets; the header keeps the
  // level buttons at its right (46 wide with their gaps).
  const float name_header = header("Name", p, 4 + 46);
  float name_cells = std::max(width(kGroupShared, ts, tl), width(kGroupMine, ts, tl));
  name_cells = std::max(name_cells, widest([](const BrowserRow& r) { return r.open ? "\u25cf " + r.name : r.name; },
                                           ss + 1, tl));
  name_cells = std::max(name_cells, widest([](const BrowserRow& r) { return r.description; }, ss, sl));
  list_needs_[0] = std::max(name_header, p + 20 + name_cells + 8);
  name_floor_ = name_header;
  // The plain, person, icon-and-text and link painters' insets.
  list_needs_[1] = std::max(header("id", 8, 8, false), 16 + widest([](const BrowserRow& r) { return r.id; }, ts, tl));
  list_needs_[2] = std::max(header("Owner", 8, 8),
                            avatar + 22 + widest([](const BrowserRow& r) { return r.mine ? std::string("you") : r.owner_label; },
                                                 ts, tl));
  list_needs_[3] =
      std::max(header("Modified", 8, 8), 16 + widest([](const BrowserRow& r) { return r.modified_text; }, ts, tl));
  const auto sharing = [](const BrowserRow& r) { return std::string(sharing_text(r)); };
  list_needs_[4] = std::max(header("Sharing", 8, 8), sharing_icon_side(ts) + 22 + widest(sharing, ts, tl));
  list_needs_[5] = std::max(header("Version", 8, 8, false),
                            16 + widest([](const BrowserRow& r) { return "v" + std::to_string(r.latest); }, ts, tl));
  for (float& n : list_needs_) n = std::ceil(n) + 1;  // a shaped width's fraction is not a cut
  name_floor_ = std::ceil(name_floor_) + 1;
  needs_stale_ = false;
}

void Browser::fit_list_columns(float available) {
  if (!(available > 0)) return;
  if (!needs_stale_ && available == fitted_for_) return;
  if (needs_stale_) measure_list_needs();
  fitted_for_ = available;
  // A unit short of the list: the grid snaps each column's edges to the
  // device pixels, which may round the last edge up past it.
  const ListWidths w = fit_list_widths(std::max(std::floor(available) - 1, 1.0f), list_start_widths(metrics.text_size),
                                       list_needs_, name_floor_);
  if (w == list_widths_) return;
  list_widths_ = w;
  rebuild_rows();
}

void Browser::set_just_mine(bool on) {
  if (on == just_mine_) return;
  just_mine_ = on;
  rebuild_rows();
  sync_versions();
}

// ---------------------------------------------------------------------------
// Selection and keyboard

void Browser::select(std::string id) {
  if (const BrowserRow* r = row_by_id(id)) list.view.select_row(row_key(*r));
  selected_ = std::move(id);
  sync_versions();
}

void Browser::keep_selection_in_view() {
  const BrowserRow* r = selected_ ? row_by_id(*selected_) : nullptr;
  if (r == nullptr) {
    revealed_.reset();
    return;
  }
  const std::pair<std::string, float> now{*selected_, list.rect.height};
  if (revealed_ == now) return;
  revealed_ = now;
  // A row under a group the user collapsed stays there (revealing it would
  // open the group again).
  if (!list.view.is_expanded(group_of(r->mine))) return;
  // The first row of a group comes into view with its group's row above it:
  // back up at the top of the list, "Yours" shows whole over its first
  // dashboard, never cut by the column titles. The row itself is revealed
  // last, so it wins where the two do not fit.
  const auto first = std::find_if(order_.begin(), order_.end(), [&](const auto& e) { return e.first == r->mine; });
  if (first != order_.end() && first->second == r->id) list.reveal(group_of(r->mine));
  list.reveal(row_key(*r));
}

void Browser::select_by_id(std::string_view id) {
  if (row_by_id(id)) select(std::string(id));
}

void Browser::move_selection(int step) {
  std::vector<const std::pair<bool, std::string>*> kept;
  for (const auto& e : order_) {
    if (list.view.is_expanded(group_of(e.first))) kept.push_back(&e);
  }
  if (kept.empty()) return;
  std::size_t at = 0;
  auto it = selected_ ? std::find_if(kept.begin(), kept.end(), [&](const auto* e) { return e->second == *selected_; })
                      : kept.end();
  if (it != kept.end()) {
    const long long target = static_cast<long long>(it - kept.begin()) + step;
    at = static_cast<std::size_t>(std::clamp<long long>(target, 0, static_cast<long long>(kept.size()) - 1));
  }
  select(kept[at]->second);
}

// ---------------------------------------------------------------------------
// Versions bookkeeping

void Browser::sync_versions() {
  if (!selected_) {
    versions.clear();
    requested_.reset();
    return;
  }
  if (!strip_expanded()) return;
  const BrowserRow* row = row_by_id(*selected_);
  const std::uint32_t latest = row ? row->latest : 0;
  const bool shows = versions.dashboard == *selected_;
  if (shows && (versions.loading || versions.latest == latest)) return;
  if (requested_ && requested_->first == *selected_ && requested_->second == latest) return;
  requested_ = std::pair{*selected_, latest};
  versions.begin_loading(*selected_);
  actions_.push_back(BrowserAction{BrowserAction::Kind::LoadVersions, *selected_, 0});
}

void Browser::set_versions(std::string_view id, std::vector<VersionRow> list_of) {
  if (!selected_ || *selected_ != id) return;
  const BrowserRow* row = row_by_id(id);
  if (!row) return;
  versions.set_sizes(metrics.versions_row_height, metrics.header_height, metrics.text_size, metrics.line_height);
  versions.set_versions(id, std::move(list_of), row->mine);
  fit_strip_to_versions();
}

void Browser::set_strip_expanded(bool expanded) {
  strip_.end_drag();
  strip_.set_collapsed(!expanded);
  sync_versions();
}

// ---------------------------------------------------------------------------
// Grid events and actions

void Browser::apply_grid_event(const table::TableEvent& event) {
  bool has_sep = false;
  if (const auto* t = std::get_if<table::TableEvent::Toggled>(&event.v)) {
    after_separator(t->key, has_sep);
    if (!has_sep) {
      selected_.reset();
      sync_versions();
    }
  } else if (const auto* p = std::get_if<table::TableEvent::RowPressed>(&event.v)) {
    const std::string_view id = after_separator(p->key, has_sep);
    if (has_sep) {
      selected_ = std::string(id);
    } else {
      selected_.reset();
    }
    sync_versions();
  } else if (const auto* c = std::get_if<table::TableEvent::CellClaimed>(&event.v)) {
    if (c->value != kVersionLink) return;
    const std::string_view id = after_separator(c->key, has_sep);
    if (!has_sep) return;
    selected_ = std::string(id);
    list.view.select_row(c->key);
    set_strip_expanded(true);
  } else if (const auto* h = std::get_if<table::TableEvent::HeaderClicked>(&event.v)) {
    static constexpr std::pair<std::string_view, SortColumn> kSortable[] = {
        {"Name", SortColumn::Name}, {"Owner", SortColumn::Owner}, {"Modified", SortColumn::Modified},
        {"Sharing", SortColumn::Sharing}};
    for (const auto& [label, col] : kSortable) {
      if (h->key != label) continue;
      if (col == sort_column_) {
        ascending_ = !ascending_;
      } else {
        sort_column_ = col;
        ascending_ = true;
      }
      rebuild_rows();
      return;
    }
  }
}

void Browser::open_selected() {
  if (selected_) actions_.push_back(BrowserAction{BrowserAction::Kind::Open, *selected_, 0});
}

bool Browser::on_key(const window_loop::KeyEvent& key, bool shift, bool command, text_engine::FontSystem& fonts) {
  namespace k = window_loop::key;
  // The search field takes every key a text field takes; the list keeps
  // Enter, the arrows up and down and Escape.
  if (const std::optional<ui_core::FieldKey> edit = ui_core::field_key(key, shift, command)) {
    ui_core::edit_field(search, *edit, fonts, ui_core::system_clipboard());
    return false;
  }
  switch (key.named) {
    case k::kEnter:
      open_selected();
      return false;
    case k::kArrowDown:
      move_selection(1);
      return false;
    case k::kArrowUp:
      move_selection(-1);
      return false;
    case k::kEscape:
      if (!open_) return true;
      // An expanded versions strip folds first; the next Escape closes.
      if (collapse_strip()) return false;
      set_open(false);
      return false;
    default:
      return false;
  }
}

std::optional<BrowserAction> Browser::take_action() {
  if (actions_.empty()) return std::nullopt;
  BrowserAction a = std::move(actions_.front());
  actions_.pop_front();
  return a;
}

}  // namespace dashboard
