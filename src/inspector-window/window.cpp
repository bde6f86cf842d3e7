// The event inspector window: construction, the two asks, adoption of job
// results, the per-tick pump, the look, layout, preparation and painting.
//
// Sections: style and presets · construction · asks · adoption · the pump ·
// look and frame step · layout · prepare and paint
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "hub/palette.hpp"
#include "markdown/style.hpp"
#include "pane-metrics/pane_metrics.hpp"
#include "ui-core/caption.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"
#include "ui-shell/job_kinds.hpp"
#include "inspector-window/inspector_window.hpp"

namespace inspector_window {

namespace {

// Limit passed on for the reason in adopt's log line; `reason_` itself keeps the full text.
constexpr std::size_t kReasonCap = 200;

// Size and font indices past 2 count as 2, so a look of size 5 gets the theme of size 2.
std::shared_ptr<const markdown::MarkdownStyle> theme_for(const WindowLook& look, bool dark) {
  const std::size_t size = std::min<std::size_t>(look.size, 2);
  const std::size_t font = std::min<std::size_t>(look.font, 2);
  return std::make_shared<const markdown::MarkdownStyle>(
      markdown::hubcore::markdown_theme(look.theme, dark, markdown::hubcore::LookIndices{size, font}));
}

// The casts keep the low eight bits of each shift: 0x80112233 gives red 0x11, green 0x22 and blue
// 0x33, with alpha read by argb_alpha.
ui_paint::Rgba rgba_of(std::uint32_t argb) {
  return ui_paint::Rgba{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                        static_cast<std::uint8_t>(argb), ui_paint::argb_alpha(argb)};
}

}  // namespace

// ---- style and presets ----------------------------------------------------------------------

bool is_dark_look(const ui_paint::Theme& theme) {
  const ui_paint::Rgba& bg = theme.window();
  // The weights add up to 1, so the sum runs from 0 for black to 1 for white. A grey of 127 gives
  // about 0.498 and is dark; 128 gives about 0.502 and is light.
  return (0.299 * bg.r + 0.587 * bg.g + 0.114 * bg.b) / 255.0 < 0.5;
}

std::array<float, 6> spacing_for(std::uint8_t size) {
  // Sizes above 2 take the largest steps, and size 1 falls to the default.
  switch (std::min<std::uint8_t>(size, 2)) {
    case 0: return {2, 3, 5, 7, 11, 14};
    case 2: return {2, 5, 7, 9, 14, 18};
    default: return {2, 4, 6, 8, 12, 16};
  }
}

// Replaces the row height and keeps the rest of `colours`: size 1 gives rows of 32, size 2 or more
// gives 36.
hub::InspectLook inspect_preset(std::uint8_t size, const hub::InspectLook& colours) {
  hub::InspectLook look = colours;
  static constexpr std::array<float, 3> kRowHeights{28, 32, 36};
  look.row_height = kRowHeights[std::min<std::uint8_t>(size, 2)];
  return look;
}

InspectorStyle InspectorStyle::from_theme(const ui_paint::Theme& theme, bool dark) {
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme);
  InspectorStyle s;
  hub::InspectLook& l = s.inspect;
  l.header_fill = ui_paint::Rgba::from_linear(palette.sunken);
  l.separator = ui_paint::Rgba::from_linear(palette.divider);
  l.text = rgba_of(palette.text);
  l.dim_text = rgba_of(palette.text_muted);
  l.selected_fill = ui_paint::Rgba::from_linear(palette.accent);
  l.selected_text = rgba_of(palette.on_accent);
  l.panel_fill = ui_paint::Rgba::from_linear(palette.panel);
  // The link colour: the accent when it reads against the reference
  // ground (contrast at least 4.5), else the accent's text variant. The
  // reference is white on a light first ground, else the second ground.
  const float first = ui_paint::relative_luminance(theme.window().argb());
  const float reference = first >= 0.5f ? 1.0f : ui_paint::relative_luminance(theme.panel().argb());
  const float accent = ui_paint::relative_luminance(theme.accent().argb());
  const bool reads = ui_paint::contrast_of_luminances(accent, reference) >= ui_paint::kMinContrast;
  s.link = reads ? theme.accent() : theme.accent_text();
  // `dark` matters to this step alone; the colours above come from the theme and its palette.
  const hub::HubPalette hub = hub::HubPalette::for_look(palette, dark);
  s.table = hub.table;
  s.table_contrast = hub.table_accent;
  return s;
}

// ---- construction ---------------------------------------------------------------------------

InspectorWindow::InspectorWindow(FontSystem&, LookSource look_source)
    : inspect_(nullptr),
      look_source_(std::move(look_source)),
      frame_(ui_core::FloatingFrame::new_sized(std::string(kTitle), kWidth, kHeight)) {
  frame_.min_size = {kMinWidth, kMinHeight};
  frame_.position = std::pair{0.f, 0.f};
  frame_.custom_size = std::pair{kWidth, kHeight};
  // Styled for the current look at once, so that look counts as seen.
  look_ = look_source_ ? look_source_() : WindowLook{};
  dark_ = is_dark_look(look_.theme);
  inspect_.set_theme(theme_for(look_, dark_));
  styles_ = InspectorStyle::from_theme(look_.theme, dark_);
  inspect_.apply_look(inspect_preset(look_.size, styles_.inspect));
  spacing_ = spacing_for(look_.size);
  palette_ = ui_paint::Palette::from_theme(look_.theme);
  look_key_ = look_.version;
  look_seen_ = true;
  // Comes after the frame is set up, because layout derives the body and pane rectangles from it.
  layout(window_);
}

InspectorWindow::~InspectorWindow() = default;

// Switches the window from inline work to jobs: later asks are queued, and on_due and pump collect
// what they produce. A pane that exists already is switched here; one made later gets the same two
// flags in adopt.
InspectorWindow& InspectorWindow::with_pool(ui_shell::WorkerPool pool) {
  pool_ = std::move(pool);
  inspect_.set_async(true);
  if (pane_) {
    pane_->set_streaming(true);
    pane_->set_reprojection_offloaded(true);
  }
  return *this;
}

void InspectorWindow::set_os_drag(bool on) {
  if (on == os_drag_) return;
  os_drag_ = on;
  // Its own OS window: the frame fills the client area and the OS moves
  // and sizes the window.
  const bool opened = frame_.fade_target > 0;
  // Read before `frame_` is replaced, so a window switched at fade 0.4 while opening goes on from
  // 0.4 towards 1.
  const float fade = frame_.fade;
  ui_core::FloatingFrame f = on ? ui_core::FloatingFrame::new_whole_with_chrome(std::string(kTitle))
                                : ui_core::FloatingFrame::new_sized(std::string(kTitle), kWidth, kHeight);
  f.min_size = {kMinWidth, kMinHeight};
  if (!on) {
    f.position = std::pair{0.f, 0.f};
    f.custom_size = std::pair{kWidth, kHeight};
  }
  f.fade = fade;
  f.fade_target = opened ? 1.f : 0.f;
  frame_ = std::move(f);
  // The label's font size and width limit came from the old frame; prepare makes a new one when
  // none is held.
  title_label_.reset();
  layout(window_);
  dirty_ = true;
}

Rect InspectorWindow::frame_rect() const { return frame_.rect(window_).frame; }

// ---- asks -----------------------------------------------------------------------------------

bool InspectorWindow::want_paths() const {
  // Before the first pane exists the answer is yes. Afterwards paths are asked for while the tree
  // or the pivot grid holds collapsed keys.
  if (!pane_) return true;
  return !pane_->tree_grid.view.collapsed_keys().empty() || !pane_->pivot_grid.view.collapsed_keys().empty();
}

void InspectorWindow::open_frame() {
  // An ask made while the window is open leaves the frame's opening state as it is.
  if (!open_) {
    open_ = true;
    frame_.open();
  }
}

// Shows the event's header at once and its content when the result is adopted. With a pool that
// happens in a later on_due; without one, before this returns.
void InspectorWindow::inspect_event(ResolveAsk ask, FontSystem& fonts) {
  // Makes results of earlier asks stale: with `serial_` now at 5, a late result marked 4 fails
  // adopt's check.
  ++serial_;
  inspect_.open_event(std::move(ask.header));
  title_label_.reset();
  open_frame();
  // The chart and path wishes and the serial are read here and copied into the job, so it does not
  // touch the window's state from its own thread.
  const bool want_chart = !pane_ || pane_->wants_chart();
  const bool paths = want_paths();
  const std::uint64_t serial = serial_;
  // A missing payload becomes an empty string, because the code below dereferences the pointer
  // unconditionally.
  std::shared_ptr<const std::string> payload =
      ask.payload ? std::move(ask.payload) : std::make_shared<const std::string>();
  if (pool_) {
    // Cleared by adopt when a result with the current serial arrives. A stale result leaves it
    // set, since the newer ask is still under way.
    busy_ = true;
    ui_shell::jobs::submit_inspect_resolve<InspectorResult>(
        *pool_, serial, result_box_,
        [serial, payload, want_chart, paths] {
          InspectorResult r = resolve_payload(serial, *payload, want_chart, paths);
          r.body = build_body(payload);
          return r;
        },
        [serial, payload] {
          // The failure result carries the ask's serial, so adopt accepts it and clears `busy_`.
          // It has no build, so the payload is shown as text.
          InspectorResult r;
          r.serial = serial;
          r.body = build_body(payload);
          r.reason = "the data half of the ask failed";
          return r;
        });
  } else {
    InspectorResult r = resolve_payload(serial, *payload, want_chart, paths);
    // The payload is moved only now, after resolve_payload has read the string through it.
    r.body = build_body(std::move(payload));
    adopt(std::move(r), fonts);
  }
  layout(window_);
  dirty_ = true;
}

void InspectorWindow::show_changes(ChangesAsk ask, FontSystem& fonts) {
  ++serial_;
  // The header is copied, not moved, because compute_changes receives the whole ask later.
  inspect_.open_event(ask.header);
  title_label_.reset();
  open_frame();
  const bool paths = want_paths();
  const std::uint64_t serial = serial_;
  const base::TimeZone zone = zone_;
  if (pool_) {
    busy_ = true;
    // Sharing the ask lets the job's function be copied without copying the ask. Running it moves
    // the contents out, so it can do its work once.
    auto held = std::make_shared<ChangesAsk>(std::move(ask));
    ui_shell::jobs::submit_inspect_changes<InspectorResult>(
        *pool_, result_box_,
        [serial, held, paths, zone] { return compute_changes(serial, std::move(*held), paths, zone); },
        [serial](std::string text) {
          InspectorResult r;
          r.serial = serial;
          // The failure text serves twice, as the logged reason and as the body shown, so it is
          // copied here and used again below.
          r.reason = text;
          r.body = build_body(text);
          return r;
        });
  } else {
    adopt(compute_changes(serial, std::move(ask), paths, zone), fonts);
  }
  layout(window_);
  dirty_ = true;
}

// ---- adoption -------------------------------------------------------------------------------

void InspectorWindow::retire(std::shared_ptr<const void> value) {
  if (!value) return;
  // Values gather here until pump hands them over as one batch. A shared_ptr<const void> keeps the
  // original deleter, so texts, trees and data can share the list.
  if (pool_) retire_list_.push_back(std::move(value));
  // Without a pool the value is released here, as every inline value is.
}

// Takes results from both the pooled and the inline path. Without a complete data view the body is
// shown as text, and a pane made earlier keeps its previous build.
void InspectorWindow::adopt(InspectorResult result, FontSystem& fonts) {
  if (result.serial != serial_) {
    // Stale: retired unread (its body, its build and its data may be large).
    ++stale_results_;
    if (pool_) ui_shell::retire_value(*pool_, std::move(result));
    return;
  }
  busy_ = false;
  // Worked out before `result.build` is moved away; a data view needs both the build and the
  // resolved half.
  const bool has_view = result.build.has_value() && result.resolved.has_value();
  reason_ = std::move(result.reason);
  if (!reason_.empty()) {
    std::fprintf(stderr, "%s",
                 fmt::format("[inspector] ask {}: shown as text, without a data view ({})\n", result.serial,
                             base::log_safe(reason_, kReasonCap))
                     .c_str());
  }
  // The old body is held until the retire calls below, so replacing it does not drop the last
  // reference in the middle of the frame.
  Body old = std::exchange(body_value_, result.body);
  auto replaced = inspect_.set_payload(body_value_.text, body_value_.tree, has_view);
  retire(std::move(old.text));
  retire(std::move(old.tree));
  retire(std::move(replaced.first));
  retire(std::move(replaced.second));
  if (!has_view) {
    inspect_.set_has_data(false);
  } else {
    // The pane is made with the first data view and reused for later ones.
    if (!pane_) {
      pane_ = std::make_unique<dataview_pane::DataViewPane>(dataview_pane::DataViewPane::make(fonts));
      pane_->set_reprojection_offloaded(pool_.has_value());
    }
    pane_->set_streaming(pool_.has_value());
    // A pane made just now missed earlier look changes, since apply_pane_metrics does nothing
    // without a pane. It gets its metrics before the build goes in.
    apply_pane_metrics(look_.size);
    // The pane lets go of the data it showed: a share of it is kept until
    // it reaches the retire thread, so the pane's release is never the last
    // (a large document's rows would otherwise be freed in the frame).
    std::optional<dataview_pane::BuildInputs> shown = pane_->build_inputs;
    dataview_pane::RetiredBundle bundle = pane_->adopt_build(std::move(result.build), *result.resolved, {});
    if (shown) {
      retire(std::move(shown->data));
      retire(std::move(shown->previous_data));
    }
    // The pane's retired lists are released by a free job on the pool.
    if (pool_) ui_shell::jobs::drop_on_pool(*pool_, std::move(bundle));
    // Unless the result asks for a reset, the view mode is not touched here.
    if (result.reset_view) pane_->set_view_mode(dataview_pane::ViewMode::Table);
    inspect_.set_has_data(true);
    wished_size_ = std::pair{kWishedWidth, kWishedHeight};
  }
  layout(window_);
  dirty_ = true;
}

void InspectorWindow::apply_pane_metrics(std::uint8_t size) {
  if (!pane_) return;
  const std::uint8_t index = std::min<std::uint8_t>(size, 2);
  pane_->apply_look_if_changed(pane_metrics::DataViewPaneMetrics::preset(index));
  const auto grid = pane_metrics::DataViewPaneMetrics::grid_text(index);
  for (table::Table* t : {&pane_->tree_grid, &pane_->pivot_grid}) {
    t->text_metrics = text_engine::Metrics{grid[0], grid[1]};
    // Leaves 8 beyond the second text metric: a `grid[1]` of 20 gives rows of 28.
    t->row_height = grid[1] + 8;
  }
}

// ---- the pump -------------------------------------------------------------------------------

bool InspectorWindow::on_due(FontSystem& fonts) {
  bool adopted = false;
  if (std::optional<InspectorResult> r = result_box_.take()) {
    // Compared before the result is moved. A stale one still goes to adopt, to be counted and
    // retired, but does not count as a change.
    const bool current = r->serial == serial_;
    adopt(std::move(*r), fonts);
    adopted |= current;
  }
  if (pane_) {
    if (std::optional<dataview_pane::ReprojectionOutcome> o = reprojection_box_.take()) {
      if (dataview_pane::deliver_reprojection(*pane_, *o)) adopted = true;
      reprojecting_ = false;  // its job ended, finished or failed
      if (pool_ && o->finished) ui_shell::retire_value(*pool_, std::move(*o));
    }
    if (pool_) {
      if (std::optional<table::ReprojectionRequest> request = pane_->reprojection_request()) {
        // Copied before the request is moved into the job, because the failure function needs it
        // to name the request that failed.
        const std::uint64_t id = request->id;
        reprojecting_ = true;
        ui_shell::jobs::submit_reproject<dataview_pane::ReprojectionOutcome>(
            *pool_, std::string(ui_shell::jobs::kInspectorLane), reprojection_box_,
            [r = std::move(*request)] { return dataview_pane::reproject_view(r); },
            [id] { return dataview_pane::reprojection_failed(id); });
      }
    }
  }
  // The `|=` runs pump even when something was already adopted. Coming last, it also sends off
  // what adopt retired above.
  adopted |= pump();
  if (adopted) dirty_ = true;
  return adopted;
}

// Serves the prepared markdown: takes a finished result, submits the next request, then passes
// retired values to the pool. Both on_due and animate call it, so either one keeps the work
// moving.
bool InspectorWindow::pump() {
  if (!pool_) return false;
  bool adopted = false;
  if (std::optional<hub::inspect::PrepareResult> r = tree_box_.take()) {
    // A returned value is a result the pane did not take; its document and tree are retired, and
    // no redraw is asked for.
    if (std::optional<hub::inspect::PrepareResult> back = inspect_.adopt(std::move(*r))) {
      retire(std::move(back->document));
      retire(std::move(back->tree));
    } else {
      adopted = true;
    }
  }
  if (std::optional<hub::inspect::PrepareRequest> request = inspect_.take_request()) {
    hub::inspect::PrepareResult fallback;
    // The fallback copies the request's serial and wrap width before the request is moved into the
    // job, so a failure can still be matched to it.
    fallback.serial = request->serial;
    fallback.wrap_width = request->wrap_width;
    fallback.failed = true;
    ui_shell::jobs::submit_inspect_mode<hub::inspect::PrepareResult>(
        *pool_, tree_box_, text_lock_,
        [req = std::move(*request)] {
          // Uses the font system that with_font_system supplies, not the one the window's own
          // calls receive.
          return ui_shell::with_font_system([&](FontSystem& f) { return hub::inspect::prepare(req, f); });
        },
        std::move(fallback));
  }
  for (std::shared_ptr<const void>& v : inspect_.take_retired()) retire(std::move(v));
  // The exchange leaves an empty list behind, so each value is handed over once.
  if (!retire_list_.empty()) ui_shell::retire_value(*pool_, std::exchange(retire_list_, {}));
  return adopted;
}

// ---- look and frame step --------------------------------------------------------------------

void InspectorWindow::restyle_for(const WindowLook& look) {
  const bool dark = is_dark_look(look.theme);
  // The version decides whether the full restyle runs. After apply_look clears `look_seen_`, it
  // runs even for an unchanged version.
  const bool look_changed = !look_seen_ || look_key_ != look.version;
  if (look_changed || dark != dark_) {
    dark_ = dark;
    inspect_.set_theme(theme_for(look, dark));
  }
  // Refreshed on every call, so painting follows theme colours that change under the same version.
  // It must precede the apply_look below, which reads `styles_`.
  styles_ = InspectorStyle::from_theme(look.theme, dark_);
  palette_ = ui_paint::Palette::from_theme(look.theme);
  if (look_changed) {
    look_ = look;
    inspect_.apply_look(inspect_preset(look.size, styles_.inspect));
    apply_pane_metrics(look.size);
    spacing_ = spacing_for(look.size);
    title_label_.reset();
    look_key_ = look.version;
    look_seen_ = true;
    ++look_restyles_;
    layout(window_);
    dirty_ = true;
  } else {
    // Only the theme is taken over here; a different size or font waits for a new version.
    look_.theme = look.theme;
  }
}

bool InspectorWindow::animate(float dt, FontSystem& fonts) {
  restyle_for(look_source_ ? look_source_() : look_);
  const bool adopted = pump();
  bool moving = frame_.tick(dt);
  moving |= inspect_.animate(dt, fonts);
  // Relies on on_data_tab being true only while a pane exists, as do prepare, paint and
  // paint_overlay.
  if (on_data_tab()) moving |= pane_->tick(dt);
  // An adopted result needs one redraw but no further frames, so it sets `dirty_` and stays out of
  // the return value.
  if (moving || adopted) dirty_ = true;
  animating_ = moving;
  return moving;
}

void InspectorWindow::apply_look(FontSystem& fonts) {
  inspect_.restyle();
  if (pane_) pane_->apply_look(fonts);
  // Makes the next restyle_for apply the look in full.
  look_seen_ = false;
  title_label_.reset();
  dirty_ = true;
}

// ---- layout ---------------------------------------------------------------------------------

void InspectorWindow::layout(Rect window) {
  window_ = window;
  const Rect f = frame_rect();
  const float t = frame_.title_height;
  // Keeps the body at least 1 high: a frame of 30 under a title of 36 gives 1, not -6.
  body_ = Rect{f.x, f.y + t, f.width, std::max(f.height - t, 1.f)};
  inspect_.layout(body_);
  // The pane fills the InspectPane's content area below its header and tabs.
  const Rect area = inspect_.content_rect();
  const Rect pane{area.x, area.y, std::max(area.width, 1.f), std::max(area.height, 1.f)};
  // A repeated layout with the same result does not ask for a redraw.
  if (!(pane == pane_rect_)) {
    pane_rect_ = pane;
    dirty_ = true;
  }
  // The pane's bounds start at 0, 0; paint passes the window position separately.
  if (pane_) pane_->bounds = Rect{0, 0, pane_rect_.width, pane_rect_.height};
}

// ---- prepare and paint ----------------------------------------------------------------------

void InspectorWindow::prepare(FontSystem& fonts, float scale) {
  // A zero or negative scale counts as 1.
  scale_ = scale > 0 ? scale : 1;
  if (!title_label_) {
    title_label_ = ui_core::Label::make(inspect_.title(), frame_.title_font_size, frame_.title_line_height, fonts);
    // The inset is taken off both sides: a width of 400 with an inset of 12 leaves 376, and a
    // narrow frame stops at 0.
    title_label_->max_width = std::max(frame_rect().width - 2 * frame_.content_inset, 0.f);
    title_label_->layout(fonts);
  }
  inspect_.prepare_labels(fonts, styles_.inspect, 0);
  if (on_data_tab()) {
    pane_->bounds = Rect{0, 0, pane_rect_.width, pane_rect_.height};
    pane_->prepare(fonts, styles_.table, scale_);
  }
  dirty_ = false;
}

void InspectorWindow::paint(ui_paint::Paint& painter, FontSystem& fonts) {
  // A closed window is still painted until its fade reaches 0.
  if (!open_ && frame_.fade <= 0) return;
  const ui_core::FrameRects rects = frame_.rect(window_);
  const float opacity = frame_.opacity();
  ui_core::caption::paint_surface(painter, frame_, rects.frame, palette_, opacity);
  const auto colours = ui_core::caption::frame_text_colours(frame_, palette_, opacity);
  if (title_label_) {
    // Centres the line in the title bar: a height of 36 and a line of 20 put it 8 below the top.
    const float ty = rects.frame.y + (frame_.title_height - title_label_->line_height) / 2;
    painter.text(title_label_->buffer, rects.frame.x + frame_.content_inset, ty, rects.frame, colours.first);
  }
  if (frame_.has_close) ui_core::caption::paint_close(painter, frame_, rects.close, {}, palette_, opacity);
  inspect_.paint(painter);
  if (on_data_tab()) {
    pane_->paint(painter, fonts, palette_, pane_rect_.x, pane_rect_.y);
  } else {
    inspect_.paint_markdown(painter);
  }
}

void InspectorWindow::paint_overlay(ui_paint::Paint& painter, FontSystem& fonts) {
  // Unlike paint, this stops as soon as the window closes, without waiting for the fade.
  if (!open_ || !on_data_tab()) return;
  pane_->paint_overlay(painter, fonts, palette_, pane_rect_.x, pane_rect_.y);
}

}  // namespace inspector_window
