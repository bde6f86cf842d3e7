// The Studio's routing: bounds, the tab strip's pointer handling, section
// selection, the inbox, ticks, the needs-paint test, painting and the look.
//
// Coordinates: the deck passes body coordinates ((0, 0) the body's top-left,
// header band included). The tab strip is the band y < strip (the header
// metrics' height); the section panes are laid out at (0, strip) and take
// body coordinates unchanged.
#include "studio/studio.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "agent-slot/feed.hpp"
#include "base/debug.hpp"
#include "data-slot/slot.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio {

namespace {

constexpr double kGone = -10000;

// Keeps a painter's translation and clip for the length of one call.
struct Translated {
  ui_paint::UiPainter& p;
  float tx, ty;
  Rect clip;
  Translated(ui_paint::UiPainter& painter, Rect rect)
      : p(painter), tx(painter.translation_x), ty(painter.translation_y), clip(painter.clip) {
    p.translation_x += rect.x;
    p.translation_y += rect.y;
  }
  ~Translated() {
    p.translation_x = tx;
    p.translation_y = ty;
    p.clip = clip;
  }
};

}  // namespace

Studio::Studio(ThemeSource theme, LookSource look, std::shared_ptr<wire_slot::WireSlot> wire,
               std::shared_ptr<StudioOutbox> outbox, std::shared_ptr<StudioInbox> inbox,
               std::shared_ptr<hub_slot::DirectoryCell> directory, Fonts& fonts,
               std::shared_ptr<agent_slot::AgentFeed> agent, std::shared_ptr<data_slot::DataSlot> data,
               std::optional<ui_shell::WorkerPool> pool)
    : theme_(std::move(theme)),
      look_source_(std::move(look)),
      look_(std::make_shared<LookCell>(look_source_())),
      inbox_(std::move(inbox)),
      header_(document_host::WindowHeader::make("Studio", fonts)),
      tabs_(section_tabs(StudioSection::Define, fonts)),
      wire_(theme_, std::move(wire), outbox, std::move(directory), fonts) {
  // The Run section's agent pane, then the Data section's data pane.
  if (agent) run_.emplace(theme_, std::move(agent), outbox, pool, fonts);
  if (data) data_.emplace(theme_, std::move(data), outbox, fonts);
  // The sections take the Studio's look cell; each builds its metrics on
  // its first look check.
  sync_look();
  wire_.install_look(look_);
  (void)wire_.apply_metrics(fonts);
  if (run_) {
    run_->install_look(look_);
    (void)run_->apply_metrics(fonts);
  }
  if (data_) {
    data_->install_look(look_);
    (void)data_->apply_metrics(fonts);
  }
}

bool Studio::current_is(StudioSection section) const {
  if (section_ != section) return false;
  if (section == StudioSection::Run) return run_.has_value();
  if (section == StudioSection::Data) return data_.has_value();
  return true;
}

Rect Studio::body_rect() const {
  return {0, metrics_.height, width_, std::max(height_ - metrics_.height, 0.0f)};
}

ui_paint::Palette Studio::palette() const { return ui_paint::Palette::from_theme(theme_()); }

void Studio::sync_look() {
  const LookCell now = look_source_();
  if (!(now == *look_)) *look_ = now;
}

void Studio::layout_tabs(Fonts& fonts) {
  ++layouts_;
  header_.layout(width_, metrics_, 0, palette(), fonts);
  place_tabs(tabs_, width_, metrics_.height, metrics_.right_gap, header_.label_x() + header_.title_width());
}

// ---------------------------------------------------------------------------
// Bounds and the strip

void Studio::set_bounds(float width, float height, const document_host::HeaderMetrics& header, Fonts& fonts) {
  width_ = width;
  height_ = height;
  metrics_ = header;
  if (section_ == StudioSection::Wire) wire_.set_bounds(body_rect(), fonts);
  if (current_is(StudioSection::Run)) run_->set_bounds(body_rect(), fonts);
  if (current_is(StudioSection::Data)) data_->set_bounds(body_rect(), fonts);
  layout_tabs(fonts);
  dirty_ = true;
}

bool Studio::hits_tab_strip(double x, double y) { return y < strip() && tab_at(tabs_, x, y).has_value(); }

void Studio::select_section(StudioSection section, Fonts& fonts) {
  if (section == section_) return;
  leave_section();
  section_ = section;
  if (section_ == StudioSection::Wire) wire_.dirty = true;
  if (current_is(StudioSection::Run)) run_->set_shown(true);
  if (current_is(StudioSection::Data)) data_->dirty = true;
  for (std::size_t i = 0; i < kSectionCount; ++i) tabs_[i].selected = i == std::size_t(section_);
  set_bounds(width_, height_, metrics_, fonts);
  dirty_ = true;
}

void Studio::leave_section() {
  if (section_ == StudioSection::Wire) wire_.dirty = wire_.pane.pointer_leave() || wire_.dirty;
  if (current_is(StudioSection::Run)) {
    (void)run_->pointer_leave();
    run_->set_shown(false);
  }
  if (current_is(StudioSection::Data)) (void)data_->pointer_leave();
}

// ---------------------------------------------------------------------------
// Pointer, wheel and keys

void Studio::pointer_down(double x, double y, Fonts& fonts) {
  if (y < strip()) {
    tab_press_ = true;
    for (StudioTab& t : tabs_) {
      const Rect& r = t.rect;
      t.pressed = t.enabled && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
    }
    dirty_ = true;
    return;
  }
  tab_press_ = false;
  if (section_ == StudioSection::Wire) wire_.pointer_down(x, y, fonts);
  if (current_is(StudioSection::Run)) run_->pointer_down(x, y, fonts);
  if (current_is(StudioSection::Data)) data_->pointer_down(x, y, fonts);
}

void Studio::pointer_up(double x, double y, Fonts& fonts) {
  if (tab_press_) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < kSectionCount && !chosen; ++i) {
      const StudioTab& t = tabs_[i];
      const Rect& r = t.rect;
      if (t.pressed && t.enabled && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height) chosen = i;
    }
    for (StudioTab& t : tabs_) t.pressed = false;
    tab_press_ = false;
    if (chosen) select_section(StudioSection(*chosen), fonts);
    dirty_ = true;
    return;
  }
  if (section_ == StudioSection::Wire) wire_.pointer_up(x, y, fonts);
  if (current_is(StudioSection::Run)) run_->pointer_up(x, y, fonts);
  if (current_is(StudioSection::Data)) data_->pointer_up(x, y, fonts);
}

void Studio::context_click(double x, double y, Fonts&) {
  if (y < strip()) return;
  if (section_ == StudioSection::Wire) wire_.context_click(x, y);
  if (current_is(StudioSection::Run)) run_->context_click(x, y);
  if (current_is(StudioSection::Data)) data_->context_click(x, y);
}

bool Studio::pointer_move(double x, double y, Fonts& fonts) {
  bool hover_changed = false;
  bool any_pressed = false;
  for (StudioTab& t : tabs_) {
    const Rect& r = t.rect;
    const bool over = t.enabled && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
    hover_changed = hover_changed || over != t.hovered;
    t.hovered = over;
    any_pressed = any_pressed || t.pressed;
  }
  if (tab_press_) return hover_changed;
  bool section_changed = false;
  if (!any_pressed && section_ == StudioSection::Wire) {
    section_changed = y < strip() ? wire_.pane.pointer_leave() : wire_.pane.pointer_move(float(x), float(y), fonts);
    wire_.dirty = wire_.dirty || section_changed;
  }
  if (!any_pressed && current_is(StudioSection::Run))
    section_changed = y < strip() ? run_->pointer_leave() : run_->pointer_move(x, y, fonts);
  if (!any_pressed && current_is(StudioSection::Data))
    section_changed = y < strip() ? data_->pointer_leave() : data_->pointer_move(x, y, fonts);
  const bool result = hover_changed || section_changed;
  dirty_ = dirty_ || result;
  return result;
}

bool Studio::pointer_leave() {
  bool hover_changed = false;
  for (StudioTab& t : tabs_) {
    hover_changed = hover_changed || t.hovered;
    t.hovered = false;
  }
  bool section_changed = false;
  if (section_ == StudioSection::Wire) {
    section_changed = wire_.pane.pointer_leave();
    wire_.dirty = wire_.dirty || section_changed;
  }
  if (current_is(StudioSection::Run)) section_changed = run_->pointer_leave();
  if (current_is(StudioSection::Data)) section_changed = data_->pointer_leave();
  const bool result = hover_changed || section_changed;
  dirty_ = dirty_ || result;
  return result;
}

void Studio::pointer_cancel(Fonts&) {
  tab_press_ = false;
  for (StudioTab& t : tabs_) t.pressed = false;
  if (section_ == StudioSection::Wire) wire_.dirty = wire_.pane.pointer_leave() || wire_.dirty;
  if (current_is(StudioSection::Run)) (void)run_->pointer_leave();
  if (current_is(StudioSection::Data)) (void)data_->pointer_leave();
  (void)pointer_leave();
  dirty_ = true;
}

bool Studio::wheel(double x, double y, float delta, std::uint32_t, Fonts&) {
  if (y < strip()) return false;
  bool result = false;
  if (section_ == StudioSection::Wire) {
    result = wire_.pane.wheel(float(x), float(y), delta);
    wire_.dirty = wire_.dirty || result;
  }
  if (current_is(StudioSection::Run)) result = run_->wheel(x, y, delta);
  if (current_is(StudioSection::Data)) result = data_->wheel(x, y, delta);
  dirty_ = dirty_ || result;
  return result;
}

bool Studio::key(const document_host::EditKey& key, Fonts& fonts) {
  if (section_ == StudioSection::Wire) return wire_.key(key, fonts);
  if (current_is(StudioSection::Run)) return run_->key(key, fonts);
  if (current_is(StudioSection::Data)) return data_->key(key, fonts);
  return false;
}

document_host::CursorHint Studio::cursor_at(double x, double y) {
  if (y < strip()) return document_host::kNoCursorPreference;
  if (section_ == StudioSection::Wire) return wire_.pane.cursor_at(float(x), float(y));
  if (current_is(StudioSection::Run)) return run_->cursor_at(x, y);
  if (current_is(StudioSection::Data)) return data_->cursor_at(x, y);
  return document_host::kNoCursorPreference;
}

std::optional<std::uint64_t> Studio::focused_text() {
  if (section_ == StudioSection::Wire) return wire_.focused_text();
  if (current_is(StudioSection::Data)) return data_->focused_text();
  return std::nullopt;  // Define and Run hold no text field the caret hand-off serves
}

void Studio::set_caret_visible(bool visible) {
  if (current_is(StudioSection::Data)) data_->set_caret_visible(visible);
  if (section_ != StudioSection::Wire) return;
  (void)wire_.pane.set_caret_visible(visible);
  wire_.dirty = true;
}

// ---------------------------------------------------------------------------
// Frames

bool Studio::tick(float dt) {
  sync_look();
  const bool asked = (section_ == StudioSection::Wire && wire_.tick(dt)) ||
                     (current_is(StudioSection::Run) && run_->tick(dt)) ||
                     (current_is(StudioSection::Data) && data_->tick(dt));
  if (asked) {
    dirty_ = true;
    ticking_ = true;
    return true;
  }
  dirty_ = dirty_ || ticking_;  // one more paint after the last animated frame
  ticking_ = false;
  return false;
}

bool Studio::needs_paint() {
  sync_look();
  if (dirty_) return true;
  if (std::int64_t(look_->version) != look_seen_) return true;
  if (!inbox_->hold()->empty()) return true;
  if (theme_().colours != painted_theme_) return true;
  if (current_is(StudioSection::Run)) return run_->needs_paint();
  if (current_is(StudioSection::Data)) return data_->needs_paint();
  return section_ == StudioSection::Wire && wire_.needs_paint();
}

void Studio::take_inbox(Fonts& fonts) {
  std::deque<StudioInboxRequest> asks;
  {
    auto held = inbox_->hold();
    if (held->empty()) return;
    asks.swap(*held);
  }
  for (StudioInboxRequest& ask : asks) {
    if (auto* define = std::get_if<StudioInboxRequest::OpenInDefine>(&ask.v)) {
      // The Define section lists no assets in this build.
      std::fputs(fmt::format("[studio] Open in Define: asset {} names no node in the Define navigator (the world has "
                             "not landed, or it is not listed) -- staying put\n",
                             base::debug_quote(define->asset_id))
                     .c_str(),
                 stderr);
      continue;
    }
    select_section(StudioSection::Wire, fonts);
    // The pane copies the listing first: a section never shown before has
    // no rows to find the feed among.
    wire_.sync(fonts);
    if (auto* open = std::get_if<StudioInboxRequest::OpenInWire>(&ask.v)) {
      const bool found = wire_.pane.reveal_feed(open->feed.channel, open->feed.topic);
      wire_.dirty = wire_.dirty || found;
      if (!found) {
        std::fputs(fmt::format("[studio] Open in Wire: no listed schedule publishes on {} \u00b7 {} (the list has not "
                               "landed, or the feed is gone) -- the Wire section shows, nothing selected\n",
                               base::debug_quote(open->feed.channel), base::debug_quote(open->feed.topic))
                       .c_str(),
                   stderr);
      }
    } else if (auto* seed = std::get_if<StudioInboxRequest::NewSubscription>(&ask.v)) {
      if (seed->prefill) wire_.pane.open_form_for_view(*seed->prefill, fonts);
      wire_.dirty = true;
    }
    dirty_ = true;
  }
}

void Studio::paint(ui_paint::UiPainter& painter, Rect rect, float scale, Fonts& fonts) {
  sync_look();
  const ui_paint::Theme theme = theme_();
  const bool dark = theme_is_dark(theme);
  if (std::int64_t(look_->version) != look_seen_ || dark != theme_dark_) {
    look_seen_ = std::int64_t(look_->version);
    theme_dark_ = dark;
    dirty_ = true;
  }
  painted_theme_ = theme.colours;
  take_inbox(fonts);
  const ui_paint::Palette p = ui_paint::Palette::from_theme(theme);
  Translated t(painter, rect);
  layout_tabs(fonts);
  dirty_ = false;
  paint_tabs(painter, p, header_, tabs_);
  const Rect body = body_rect();
  if (section_ == StudioSection::Wire) {
    wire_.paint(painter, p, scale, fonts);
  } else if (current_is(StudioSection::Run)) {
    if (body.height > 0) painter.fill_rect(body, ui_paint::Rgba::from_linear(p.canvas));
    run_->paint(painter, scale, fonts);
  } else if (current_is(StudioSection::Data)) {
    if (body.height > 0) painter.fill_rect(body, ui_paint::Rgba::from_linear(p.canvas));
    data_->paint(painter, p, scale, fonts);
  } else if (body.height > 0) {
    // Define, and a section built without its feed: the body's ground.
    painter.fill_rect(body, ui_paint::Rgba::from_linear(p.canvas));
  }
}

void Studio::paint_overlay(ui_paint::UiPainter& painter, Rect rect, Fonts& fonts) {
  if (section_ == StudioSection::Wire) {
    Translated t(painter, rect);
    wire_.paint_overlay(painter, palette(), fonts);
  } else if (current_is(StudioSection::Run)) {
    Translated t(painter, rect);
    run_->paint_overlay(painter);
  } else if (current_is(StudioSection::Data)) {
    Translated t(painter, rect);
    data_->paint_overlay(painter, palette());
  }
}

void Studio::apply_look(Fonts& fonts) {
  sync_look();
  wire_.apply_look(fonts);
  if (run_) run_->apply_look(fonts);
  if (data_) data_->apply_look(fonts);
  header_.remeasure(fonts);
  remeasure_tabs(tabs_, fonts);
  layout_tabs(fonts);
  dirty_ = true;
}

}  // namespace studio
