// The viewer's construction, settings and restyling.
//
// Sections: metrics presets; theme and content style; rendering skips;
// construction; settings; raster reports; hand-ins and contents.
#include "dashboard/viewer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "base/debug.hpp"
#include "dashboard/dialog.hpp"
#include "window-loop/window_helpers.hpp"

namespace dashboard {

// ---- Metrics presets -------------------------------------------------------------

namespace {

// Fills the 42 slots in fixed ranges: 0 to 13 for labels and their neighbours, 14 to 19 from
// `footer`, 20 for the rail, 21 to 37 from `chrome`, 38 zero, 39 to 41 for the card title. Other
// code reads these slots by bare number, so moving one means changing its readers too. Values
// written as literals here are shared by the three presets.
ViewerMetrics build_metrics(float label_size, float label_line, float label_max, float icon, float l10, float l11,
                            std::array<float, 6> footer, float rail, std::array<float, 17> chrome, float title_size,
                            float title_line, float title_layout) {
  ViewerMetrics m;
  auto& v = m.v;
  v[0] = label_size;
  v[1] = label_line;
  v[2] = 8;
  v[3] = 2;
  v[4] = 6;
  v[5] = 6;
  v[6] = label_max;
  v[7] = 8;
  v[8] = 0.7f;
  v[9] = icon;
  v[10] = l10;
  v[11] = l11;
  v[12] = 0.1f;
  v[13] = 0.08f;
  for (std::size_t i = 0; i < 6; ++i) v[14 + i] = footer[i];
  v[20] = rail;
  // 17 values starting at 21 end at 37, so the ranges meet without overlap; a longer `chrome`
  // would run into the title slots.
  for (std::size_t i = 0; i < 17; ++i) v[21 + i] = chrome[i];
  v[38] = 0;
  v[39] = title_size;
  v[40] = title_line;
  v[41] = title_layout;
  return m;
}

}  // namespace

ViewerMetrics ViewerMetrics::small() {
  return build_metrics(14.5f, 19, 200, 20, 11, 13.5f, {24, 10, 11.5f, 16, 14, 8}, 72,
                       {10, 56, 13, 17, 10, 13, 24, 42, 34, 20, 12, 24, 16, 24, 20, 34, 14}, 14.5f, 19, 10);
}
// Worked through `label_band()`: twice value 3 (2), plus value 1 (22), plus value 5 (6) gives a
// band of 32 here, against 29 for small and 33 for large.
ViewerMetrics ViewerMetrics::medium() {
  return build_metrics(16, 22, 220, 22, 12, 15, {28, 12, 13, 17, 16, 10}, 84,
                       {12, 64, 14, 18, 11, 14, 28, 48, 38, 22, 14, 28, 18, 28, 22, 40, 16}, 16, 22, 12);
}
ViewerMetrics ViewerMetrics::large() {
  return build_metrics(18, 23, 250, 24, 13, 17, {32, 14, 15, 21, 18, 12}, 96,
                       {14, 72, 15, 20, 12, 16, 32, 54, 42, 24, 16, 32, 20, 32, 24, 46, 18}, 18, 23, 14);
}
ViewerMetrics ViewerMetrics::preset(std::uint64_t size) {
  if (size == 0) return small();
  if (size == 2) return large();
  return medium();
}

// ---- Theme and content style -------------------------------------------------------

ui_paint::Theme theme_preset(std::uint64_t index) { return ui_paint::theme_for_window(std::size_t(index % 3)); }

// A pure function of its arguments: it touches no viewer state, so a changed theme, metric or flag
// reaches the contents only when a new look is built and applied to them.
docking::DockLook content_style(const ui_paint::Theme& theme, const ViewerMetrics& metrics, bool content_flag,
                                std::string_view icon) {
  docking::DockLook look;
  look.action_icon = std::string(icon);
  const ui_paint::Linear stage = theme.at(14).linear();
  const ui_paint::Linear bar10 = theme.at(10).linear();
  look.dim_colour = stage;
  // Slot 10 serves as backdrop only when it is strictly brighter than the stage; on a tie or a
  // darker value slot 11 takes its place.
  look.backdrop_colour = ui_paint::luminance(bar10) > ui_paint::luminance(stage) ? bar10 : theme.at(11).linear();
  ui_paint::Linear accent = theme.at(25).linear();
  // The theme's high accent alpha scales the slot's own alpha. The result is held at 0 from below
  // but has no upper bound here.
  accent[3] = std::max(theme.at(25).a * theme.accent_alpha_high, 0.0f);
  look.preview_colour = accent;
  look.content_colour = theme.at(15).linear();
  look.half_gap = 8;
  look.panel_radius = 10;
  look.preview_inset = 8;
  look.preview_radius = 10;
  look.zone_margin = 8;
  look.default_panel_minimum = 64;
  // The last value is the title line plus 14, so the medium preset's line of 22 gives 36.
  look.content_metrics = {metrics.card_title_size(), metrics.card_title_line(), 12.0f,
                          metrics.card_title_line() + 14};
  look.content_text_colour = theme.at(39).argb();
  look.preview_duration = 0.4f;
  look.arrival_duration = 0.44f;
  look.dim_strength = 0.6f;
  look.clip_panels = content_flag;
  return look;
}

// ---- Construction -------------------------------------------------------------------

namespace {

// "New dashboard" at 44 px on a 54 px line: the widest line.
float measure_new_card(text_engine::FontSystem& fonts) {
  return pill_extent(fonts, "New dashboard", 44, 54, 0, 0).first;
}

}  // namespace

// The members set in the initialiser list are enough for the body, which derives the stage and
// chrome colours from `theme_record`. The viewer starts on theme 0 with medium metrics, a cylinder
// layout and no dashboards.
Viewer::Viewer(text_engine::FontSystem& f)
    : fonts(f),
      browser(f),
      footer(Footer::view_toggles()),
      theme_record(theme_preset(0)),
      theme(ui_paint::theme_for_pane(0)),
      metrics(ViewerMetrics::medium()) {
  stage_clear = theme_record.at(14).linear();
  chrome_colours = ChromeColours::from_theme(theme_record);
  caption = CaptionStrip::from_buttons(window_loop::titlebar_buttons());
  layout = std::make_unique<CylinderLayout>(10, 19);
}

Viewer::~Viewer() = default;

// The metrics go in before any dashboard is pushed, because `push_dashboard` sizes the card title
// and label from them. Every placeholder content is made with the same `factory`.
std::unique_ptr<Viewer> Viewer::create(text_engine::FontSystem& fonts, const std::vector<std::string>& names,
                                       const ViewerMetrics& metrics, docking::PanelFactory factory) {
  auto v = std::make_unique<Viewer>(fonts);
  v->metrics = metrics;
  for (const std::string& name : names) v->push_dashboard(dialog::placeholder_content(name, factory));
  v->new_card_title_width = measure_new_card(fonts);
  v->footer.measure(fonts);
  v->texture_limit = 8192;
  v->apply_content_look();
  return v;
}

// Keeps `dashboards`, `cards`, `labels` and `raster_extents` parallel: index i means the same
// dashboard in each, so whatever adds or removes one must do so in all four. `entry.content` must
// not be null, as it is dereferenced at once.
std::uint64_t Viewer::push_dashboard(DashboardEntry entry) {
  entry.dirty = true;
  entry.content->apply_look(current_style());
  const std::uint64_t id = entry.id;
  const std::size_t index = dashboards.size();
  labels.label(index, id, entry.name, fonts, metrics[0], metrics[1]);
  cards.push_back(CardRecord::make(fonts, entry.name, metrics.card_title_size(), metrics.card_title_line(),
                                   metrics.card_title_layout(), metrics.card_title_line()));
  // Present at rest: the render side samples a card's presence, and an
  // absent tween would read as 0 (an invisible card). An animated add sets
  // its own fade over this.
  cards.back().presence = dashboard_scene::Tween{0, 0, 1, 1, dashboard_scene::kSmoothstep};
  raster_extents.push_back({1, 256, 256, 1.0f});
  // The entry is moved last, since its name and content are read above; the id was copied out
  // beforehand for the return value.
  dashboards.push_back(std::move(entry));
  return id;
}

docking::DockLook Viewer::current_style() const { return content_style(theme_record, metrics, content_flag, style_icon); }

// ---- Settings ---------------------------------------------------------------------------

void Viewer::set_texture_limit(const ExecutorInfo& info) {
  // The limit never falls below 1024, so an executor that reports 0 still leaves a usable size.
  texture_limit = info.max_texture > 1024 ? info.max_texture : 1024;
  texture_flag = info.flag;
}

void Viewer::set_buffer_pool(std::shared_ptr<BufferPool> pool) { buffer_pool = std::move(pool); }

void Viewer::set_frame_hook(std::unique_ptr<FrameHook> hook) {
  // Emptying the member first means the old hook is destroyed while `frame_hook` is null, so
  // `modal_active()` answers false during its destructor.
  frame_hook.reset();
  frame_hook = std::move(hook);
}

void Viewer::start_curtain_fade() { curtain = dashboard_scene::Tween{now(), 250.0, 0, 1, dashboard_scene::kSmoothstep}; }

void Viewer::restyle_cards_and_labels() {
  for (std::size_t i = 0; i < dashboards.size(); ++i) relabel(i);
}

// Needs a card and a label at index `i` already. The card's measured title is overwritten in
// place, while the label is taken out and made again at the same index, which keeps the lists
// parallel.
void Viewer::relabel(std::size_t i) {
  const auto [w, h] = pill_extent(fonts, dashboards[i].name, metrics.card_title_size(), metrics.card_title_line(),
                                  metrics.card_title_layout(), metrics.card_title_line());
  cards[i].title_width = w;
  cards[i].title_height = h;
  cards[i].title_size = metrics.card_title_size();
  // The label is laid out again at the new size; its fades carry over.
  LabelEntry old = std::move(labels[i]);
  // The old entry was moved into `old` first, because its id and fades are still needed after the
  // removal.
  labels.remove(i);
  labels.label(i, old.card_id, dashboards[i].name, fonts, metrics[0], metrics[1]);
  labels[i].presence = old.presence;
  labels[i].highlight = old.highlight;
  labels[i].max_width = old.max_width;
}

// Applies a new size to everything measured from the metrics. The New card's title width is not
// measured again, as it uses a fixed 44 px size that no metric changes.
void Viewer::set_metrics(const ViewerMetrics& next) {
  bool same = true;
  for (std::size_t i = 0; i < next.v.size(); ++i)
    if (!(next.v[i] == metrics.v[i])) same = false;  // NaN is never equal
  if (same) return;
  // Stored before the steps below, since the footer style, `relabel` and `current_style` all read
  // the member rather than `next`.
  metrics = next;
  footer.style.button_height = metrics[14];
  footer.style.pad_h = metrics[15];
  footer.style.text_size = metrics[16];
  footer.style.line_height = metrics[17];
  footer.style.icon_size = metrics[18];
  footer.style.pad_v = metrics[19];
  footer.measure(fonts);
  restyle_cards_and_labels();
  const docking::DockLook style = current_style();
  for (DashboardEntry& e : dashboards) {
    e.content->apply_look(style);
    e.dirty = true;
  }
  // Slots without a payload have no content to restyle. Clearing `recorded` on the others makes
  // their picture count as owed again.
  for (PreviewSlot& p : browser_previews)
    if (p.payload) {
      p.payload->content->apply_look(style);
      p.dirty = true;
      p.recorded = false;
    }
  reset_caches();
  chrome_dirty = true;
}

// Does the work of `set_metrics` with unchanged sizes, for when the glyphs themselves may measure
// differently. It therefore also drops the cards' and the browser's shaped texts and measures the
// New card's title again.
void Viewer::refresh_fonts(text_engine::FontSystem& f) {
  (void)f;  // the viewer keeps the application's one font system
  restyle_cards_and_labels();
  // Contents re-measure from their look: a new look record of the same
  // values makes every pane lay its texts out again.
  const docking::DockLook style = current_style();
  for (DashboardEntry& e : dashboards) {
    e.content->apply_look(style);
    e.dirty = true;
  }
  for (PreviewSlot& p : browser_previews)
    if (p.payload) {
      p.payload->content->apply_look(style);
      p.dirty = true;
      p.recorded = false;
    }
  for (CardRecord& c : cards) c.label_texts.clear();
  browser.invalidate_text_caches();
  footer.measure(fonts);
  new_card_title_width = measure_new_card(fonts);
  reset_caches();
  chrome_dirty = true;
}

// Forgets every cached text measurement of the chrome. It does not request a repaint itself: both
// `set_metrics` and `refresh_fonts` set `chrome_dirty` after it.
void Viewer::reset_caches() {
  rail_label_widths.clear();
  tip_cache = TipCache{};
  for (auto& w : clock_widths) w.clear();
  title_cache.reset();
  fitted_title_ = FittedTitle{};
  chrome_texts_.clear();
  footer_measured = false;
  // Negative marks a width as not measured, because 0 is a possible result for an empty text.
  identity_initials_width = -1.0f;
  connection_word_width = -1.0f;
}

// Any number is accepted and wrapped, so 4 selects theme 1. The record and the palette must change
// together and before `apply_content_look`, which builds the new style from the record. Choosing
// the current theme again still repaints everything.
void Viewer::set_content_theme(std::uint64_t n) {
  theme_index = n % 3;
  theme_record = theme_preset(theme_index);
  theme = ui_paint::theme_for_pane(theme_index);
  std::fprintf(stderr, "%s",
               fmt::format("[viewer] content theme -> {} surfaces owe a repaint (far side passes the facing gate "
                           "until painted; budget {} per frame, {} ms)\n",
                           cards.size(), raster_budget_k, raster_allowance_ms)
                   .c_str());
  apply_content_look();
}

// Pushes the current theme, metrics and content flag to all that is drawn from them. Sizes are
// taken as unchanged: no label is laid out again and no text cache is dropped, which is the part
// `set_metrics` adds.
void Viewer::apply_content_look() {
  stage_clear = theme_record.at(14).linear();
  chrome_colours = ChromeColours::from_theme(theme_record);
  const docking::DockLook style = current_style();
  for (DashboardEntry& e : dashboards) {
    e.content->apply_look(style);
    e.dirty = true;
  }
  for (CardRecord& c : cards) c.repaint_owed = true;
  for (PreviewSlot& p : browser_previews)
    if (p.payload) {
      p.payload->content->apply_look(style);
      p.dirty = true;
      p.recorded = false;
    }
  chrome_dirty = true;
}

// ---- Raster reports -----------------------------------------------------------------------

namespace {

void copy_result(CardPlacement& p, const RasterResult& r) {
  p.measured_width = r.measured_width;
  p.measured_height = r.measured_height;
  p.target_width = r.target_width;
  p.target_height = r.target_height;
  p.raster_ms = r.raster_ms;
  p.flag_a = r.flag_a;
  p.flag_b = r.flag_b;
}

}  // namespace

// Results are matched by id, not position, because the list may have changed since the render side
// took its work. A result whose dashboard or preview is gone is dropped silently.
void Viewer::apply_raster_report(const RasterReport& report) {
  for (const RasterResult& r : report.cards) {
    for (std::size_t i = 0; i < dashboards.size(); ++i)
      if (dashboards[i].id == r.id) {
        if (i < cards.size()) copy_result(cards[i].placement, r);
        break;
      }
  }
  for (const RasterResult& r : report.previews) {
    for (PreviewSlot& p : browser_previews)
      if (p.payload && p.dashboard_id == r.id) {
        copy_result(p.card.placement, r);
        break;
      }
  }
  // Requests pile up across reports, duplicates included, until they are taken.
  avatar_requests.insert(avatar_requests.end(), report.avatars.begin(), report.avatars.end());
  // Set once and not cleared here, unlike `report_flag`, which follows the latest report.
  if (!report.values.empty()) report_seen = true;
  report_flag = report.flag;
}

// ---- Hand-ins and contents ------------------------------------------------------------------

std::optional<docking::Cargo> Viewer::insert_pane(std::uint64_t id, docking::Cargo pane) {
  // An empty result means the pane was taken. Otherwise the caller gets the whole cargo back and
  // owns it again, so no panel is lost on a refusal.
  for (DashboardEntry& e : dashboards) {
    if (e.id != id) continue;
    auto placed = e.content->add_at_placement(std::move(pane.content), pane.placement());
    // A returned panel means the content refused it. It goes back into `pane`, whose content was
    // moved out for the attempt, and the dashboard stays unmarked because nothing in it changed.
    if (auto* back = std::get_if<std::unique_ptr<docking::PanelContent>>(&placed)) {
      pane.content = std::move(*back);
      return pane;
    }
    e.dirty = true;
    return std::nullopt;
  }
  return pane;
}

// Ownership passes to the dashboard only when null comes back. A refused payload, or one for an
// unknown id, is returned to the caller, and only an accepted one marks the dashboard for
// recording.
std::unique_ptr<docking::PanelContent> Viewer::deliver_to_pane(std::uint64_t id, docking::PanelId key,
                                                               std::unique_ptr<docking::PanelContent> payload,
                                                               const docking::PanelCtx& ctx) {
  for (DashboardEntry& e : dashboards) {
    if (e.id != id) continue;
    auto back = e.content->give_content(key, std::move(payload), ctx);
    if (!back) e.dirty = true;
    return back;
  }
  return payload;
}

// The pointers are borrowed: they must not be kept past a change that drops a dashboard or empties
// a preview slot. The reserve is an upper bound, as slots without a payload are skipped.
std::vector<docking::DashboardContent*> Viewer::contents() {
  std::vector<docking::DashboardContent*> out;
  out.reserve(dashboards.size() + browser_previews.size());
  for (DashboardEntry& e : dashboards) out.push_back(e.content.get());
  for (PreviewSlot& p : browser_previews)
    if (p.payload) out.push_back(p.payload->content.get());
  return out;
}

}  // namespace dashboard
