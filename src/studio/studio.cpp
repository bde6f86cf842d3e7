// The Studio's routing: bounds, the tab strip's pointer handling, section
// selection, the inbox, ticks, the needs-paint test, painting and the look.
//
// Coordinates: the deck passes body coordinates ((0, 0) the body's top-left,
// header band included). The tab strip is the band y < strip (the header
// metrics' height); the Wire, Run and Data panes are laid out at (0, strip)
// and take body coordinates unchanged, while the explorer is laid out at
// (0, 0) in its own frame, so every y handed to it has the strip subtracted.
#include "studio/studio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "agent-slot/feed.hpp"
#include "base/debug.hpp"
#include "data-slot/slot.hpp"
#include "markdown/style.hpp"
#include "studio/job_submitters.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio {

namespace {

constexpr double kGone = -10000;
// Pixels per wheel line, for the explorer and its markdown preview.
constexpr float kWheelStep = 40;

markdown::StyleHandle define_style(const ui_paint::Theme& theme, bool dark, const LookCell& look) {
  return std::make_shared<const markdown::MarkdownStyle>(
      markdown::hubcore::markdown_theme(theme, dark, {std::size_t(look.size), std::size_t(look.font)}));
}

// Decodes one UTF-8 sequence at `i` (advancing it); a malformed byte gives
// U+FFFD, which the explorer's field takes like any other character.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (; extra > 0; --extra) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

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
               std::optional<ui_shell::WorkerPool> pool, std::shared_ptr<asset_slot::AssetSlot> assets)
    : theme_(std::move(theme)),
      look_source_(std::move(look)),
      look_(std::make_shared<LookCell>(look_source_())),
      inbox_(std::move(inbox)),
      header_(document_host::WindowHeader::make("Studio", fonts)),
      tabs_(section_tabs(StudioSection::Define, fonts)),
      wire_(theme_, std::move(wire), outbox, std::move(directory), fonts),
      // The explorer over the live configuration with its kind lists.
      define_(assets ? std::move(assets) : asset_slot::AssetSlot::new_mock(), pool, outbox, fonts),
      define_page_(define_style(theme_(), theme_is_dark(theme_()), *look_)) {
  // The explorer's navigator and canvas lanes on the pool, one number per
  // Studio so that two Studios never supersede each other's jobs; then the
  // middle metrics preset and the look's own (with the markdown style).
  if (pool) {
    const std::uint64_t n = next_lane_number();
    define_.explorer.set_nav_jobs(pool, nav_lane(n));
    define_.explorer.set_canvas_jobs(pool, canvas_lane(n));
  }
  define_.explorer.set_metrics(explorer::ExplorerMetrics::preset(1));
  sync_look();
  sync_define_look();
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
  // The Define listing: live, loading until the first world; mock, the
  // catalogue's preparation (adopted at once without a pool).
  define_.start();
}

Studio::~Studio() = default;

std::uint64_t Studio::pending_job() { return define_.job_pending() ? define_.preparations_started() : 0; }

void Studio::sync_define_look() {
  const ui_paint::Theme theme = theme_();
  const bool dark = theme_is_dark(theme);
  const auto version = std::int64_t(look_->version);
  if (dark == define_dark_ && version == define_look_seen_) return;
  define_dark_ = dark;
  if (version != define_look_seen_) {
    define_look_seen_ = version;
    define_.explorer.set_metrics(explorer::ExplorerMetrics::preset(std::uint8_t(std::min<std::uint64_t>(look_->size, 2))));
  }
  define_page_.set_fonts(define_style(theme, dark, *look_));
  dirty_ = true;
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
  const TabFit fit = place_tabs(tabs_, width_, metrics_.height, metrics_.right_gap,
                                header_.label_x() + header_.title_width(), header_.label_x(), metrics_.keep_clear);
  // The tabs took the title's room: the header leaves its title off.
  header_.set_title_shown(fit != TabFit::NoTitle);
}

float Studio::header_room() const {
  float tabs = 0;
  for (const StudioTab& t : tabs_) tabs += std::round(t.label_width + kTabPad);
  return std::ceil(header_.title_width() + kTitleClearance + tabs + float(kSectionCount - 1) * kTightTabGap);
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
  if (section_ == StudioSection::Define) define_.explorer.layout({0, 0, width_, std::max(height_ - strip(), 0.0f)});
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
  if (current_is(StudioSection::Data)) data_->opened();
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
  if (section_ == StudioSection::Define) (void)define_.explorer.hover_at(kGone, kGone);
}

// ---------------------------------------------------------------------------
// Pointer, wheel and keys

void Studio::pointer_down(double x, double y, bool shift, Fonts& fonts) {
  if (y < strip()) {
    tab_press_ = true;
    for (StudioTab& t : tabs_) t.pressed = t.enabled && t.contains(x, y);
    dirty_ = true;
    return;
  }
  tab_press_ = false;
  if (section_ == StudioSection::Wire) wire_.pointer_down(x, y, fonts);
  if (current_is(StudioSection::Run)) run_->pointer_down(x, y, fonts);
  if (current_is(StudioSection::Data)) data_->pointer_down(x, y, shift, fonts);
  if (section_ == StudioSection::Define) {
    define_.explorer.pointer_down(x, define_y(y), fonts);
    define_.apply();
    ++define_focus_;
    dirty_ = true;
  }
}

void Studio::pointer_up(double x, double y, Fonts& fonts) {
  if (tab_press_) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < kSectionCount && !chosen; ++i) {
      const StudioTab& t = tabs_[i];
      if (t.pressed && t.enabled && t.contains(x, y)) chosen = i;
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
  if (section_ == StudioSection::Define) {
    define_.explorer.pointer_up(x, define_y(y));
    define_.apply();
    dirty_ = true;
  }
}

void Studio::context_click(double x, double y, Fonts&) {
  if (y < strip()) return;
  if (section_ == StudioSection::Wire) wire_.context_click(x, y);
  if (current_is(StudioSection::Run)) run_->context_click(x, y);
  if (current_is(StudioSection::Data)) data_->context_click(x, y);
  if (section_ == StudioSection::Define) {
    define_.explorer.context_click(x, define_y(y));
    dirty_ = true;
  }
}

bool Studio::pointer_move(double x, double y, Fonts& fonts) {
  bool hover_changed = false;
  bool any_pressed = false;
  for (StudioTab& t : tabs_) {
    const bool over = t.enabled && t.contains(x, y);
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
  if (!any_pressed && section_ == StudioSection::Define) {
    section_changed = y < strip() ? define_.explorer.hover_at(kGone, kGone)
                                  : define_.explorer.pointer_move(x, define_y(y), fonts);
  }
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
  if (section_ == StudioSection::Define) section_changed = define_.explorer.hover_at(kGone, kGone);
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
  if (section_ == StudioSection::Define) define_.explorer.pointer_cancel();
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
  if (section_ == StudioSection::Define) {
    // A notch with no vertical step (a sideways wheel or tilt) is not the
    // explorer's: handed on as a delta of 0 it would zoom the canvas out.
    if (!explorer::wheel_delta(0, delta)) return false;
    const double ey = define_y(y);
    const std::optional<explorer::Explorer::Preview> preview = define_.explorer.payload_preview();
    const auto inside = [&](const Rect& r) {
      return x >= r.x && x <= r.x + r.width && ey >= r.y && ey <= r.y + r.height;
    };
    if (preview && inside(preview->rect)) {
      // The preview's scroll stays inside its content at both ends, so a
      // run of notches past the end never has to be wound back.
      const float largest = std::max(define_page_height_ - preview->rect.height, 0.0f);
      define_page_.scroll = std::clamp(define_page_.scroll - kWheelStep * delta, 0.0f, largest);
    } else {
      define_.explorer.wheel(x, ey, *explorer::wheel_delta(0, delta));
    }
    result = true;
  }
  dirty_ = dirty_ || result;
  return result;
}

bool Studio::key(const document_host::EditKey& key, Fonts& fonts) {
  if (section_ == StudioSection::Wire) return wire_.key(key, fonts);
  if (current_is(StudioSection::Run)) return run_->key(key, fonts);
  if (current_is(StudioSection::Data)) return data_->key(key, fonts);
  if (section_ != StudioSection::Define) return false;
  using E = document_host::EditKey::Kind;
  bool handled = false;
  switch (key.kind) {
    case E::Text:
      for (std::size_t i = 0; i < key.text.size();) define_.explorer.insert_char(next_char(key.text, i));
      handled = true;
      break;
    case E::Backspace:
      define_.explorer.backspace();
      handled = true;
      break;
    case E::Escape:
      handled = define_.explorer.escape();
      break;
    default:
      return false;
  }
  define_.apply();
  if (handled) ++define_focus_;
  dirty_ = true;
  return handled;
}

document_host::CursorHint Studio::cursor_at(double x, double y) {
  if (y < strip()) return document_host::kNoCursorPreference;
  if (section_ == StudioSection::Wire) return wire_.pane.cursor_at(float(x), float(y));
  if (current_is(StudioSection::Run)) return run_->cursor_at(x, y);
  if (current_is(StudioSection::Data)) return data_->cursor_at(x, y);
  if (section_ == StudioSection::Define) return define_.explorer.cursor_at(x, define_y(y));
  return document_host::kNoCursorPreference;
}

std::optional<std::uint64_t> Studio::focused_text() {
  if (section_ == StudioSection::Wire) return wire_.focused_text();
  if (current_is(StudioSection::Data)) return data_->focused_text();
  if (section_ == StudioSection::Define) return define_focus_;
  return std::nullopt;  // Run holds no text field the caret hand-off serves
}

void Studio::set_caret_visible(bool visible) {
  if (section_ == StudioSection::Define) {
    define_caret_ = visible;
    dirty_ = true;
    return;
  }
  if (current_is(StudioSection::Data)) data_->set_caret_visible(visible);
  if (section_ != StudioSection::Wire) return;
  (void)wire_.pane.set_caret_visible(visible);
  wire_.dirty = true;
}

// ---------------------------------------------------------------------------
// Frames

bool Studio::tick(float dt) {
  sync_look();
  // The Define section's jobs, worlds and updates land whatever shows.
  define_.pump();
  const bool asked = (section_ == StudioSection::Define && define_.explorer.tick(dt)) ||
                     (section_ == StudioSection::Wire && wire_.tick(dt)) ||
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
  if (std::int64_t(look_->version) != define_look_seen_) return true;
  // The Define section's own flag counts only while it shows: a hidden
  // section catches up when it is selected (which repaints anyway).
  if (section_ == StudioSection::Define && define_.dirty) return true;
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
      open_in_define(define->asset_id, fonts);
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

void Studio::open_in_define(const std::string& asset_id, Fonts& fonts) {
  const explorer_core::Graph& graph = define_.explorer.graph;
  const auto listed = [&](std::string_view id) {
    const auto index = graph.node_index(id);
    return index && graph.resolve(*index) != nullptr;
  };
  // The id itself, or (a data schema's numeric asset id) the node the
  // world lists for that number.
  std::optional<std::string> node;
  if (listed(asset_id)) {
    node = asset_id;
  } else if (std::optional<std::string> n = define_.slot()->node_for_number(asset_id); n && listed(*n)) {
    node = std::move(n);
  }
  if (!node) {
    std::fputs(fmt::format("[studio] Open in Define: asset {} names no node in the Define navigator (the world has "
                           "not landed, or it is not listed) -- staying put\n",
                           base::log_safe(asset_id, 200))
                   .c_str(),
               stderr);
    return;
  }
  select_section(StudioSection::Define, fonts);
  define_.explorer.focus(*node);
  define_.apply();
  dirty_ = true;
}

void Studio::paint(ui_paint::UiPainter& painter, Rect rect, float scale, Fonts& fonts) {
  sync_look();
  sync_define_look();
  define_.pump();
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
  if (section_ == StudioSection::Define) {
    paint_define(painter, p, fonts);
    return;
  }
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
    // A section built without its feed: the body's ground.
    painter.fill_rect(body, ui_paint::Rgba::from_linear(p.canvas));
  }
}

void Studio::paint_define(ui_paint::UiPainter& painter, const ui_paint::Palette& p, Fonts& fonts) {
  explorer::Explorer& ex = define_.explorer;
  const float strip_h = strip();
  ex.layout({0, 0, width_, std::max(height_ - strip_h, 0.0f)});
  layout_tabs(fonts);
  ex.prepare_paint(fonts, p);
  define_.apply();
  dirty_ = false;
  define_.dirty = false;
  const std::optional<explorer::Explorer::Preview> preview = ex.payload_preview();
  std::pair<float, float> origin{0, 0};
  if (preview) {
    origin = define_page_.place(preview->text, preview->rect, fonts);
    define_page_height_ = define_page_.body.height();
  }
  paint_tabs(painter, p, header_, tabs_);
  const Rect body = body_rect();
  if (body.width <= 0 || body.height <= 0) return;
  // Below the strip, in the explorer's own frame. Clips are target
  // coordinates: the explorer's rectangles moved by the body's translation
  // and the strip, inside the clip the deck gave.
  const float tx = painter.translation_x, ty = painter.translation_y, scale = painter.scale;
  const Rect clip = painter.clip;
  const auto target = [&](Rect r) {
    return ui_paint::intersect(clip, {tx + r.x, ty + strip_h + r.y, r.width, r.height});
  };
  const auto frame = [&](Rect r) {
    painter.translation_x = tx;
    painter.translation_y = ty + strip_h;
    painter.scale = scale;
    painter.clip = target(r);
  };
  frame({0, 0, width_, body.height});
  ex.paint(painter, p);
  const Rect c = ex.canvas_rect();
  const explorer::ViewTransform v = ex.canvas.view();
  painter.clip = target(c);
  painter.translation_x = tx + ex.strip_content.x + v.pan_x;
  painter.translation_y = ty + strip_h + ex.strip_content.y + v.pan_y;
  painter.scale = std::max(v.scale, 0.01f);
  ex.paint_canvas(painter, p);
  if (preview) {
    frame(preview->rect);
    define_page_.paint(painter, origin, preview->rect);
    // While the inspector fades its subject, the panel's colour covers the
    // preview by as much as the fade has left, so the page fades with it.
    ui_paint::Rgba cover = ui_paint::Rgba::from_linear(p.panel);
    cover.a = ex.preview_cover_alpha(cover.a);
    if (cover.a > 0) painter.fill_rect(preview->rect, cover);
  }
  painter.translation_x = tx;
  painter.translation_y = ty;
  painter.scale = scale;
  painter.clip = clip;
}

void Studio::paint_overlay(ui_paint::UiPainter& painter, Rect rect, Fonts& fonts) {
  if (section_ == StudioSection::Define) {
    const Rect below{painter.translation_x + rect.x, painter.translation_y + rect.y + strip(), width_,
                     std::max(height_ - strip(), 0.0f)};
    Translated t(painter, {rect.x, rect.y + strip(), rect.width, rect.height});
    painter.clip = ui_paint::intersect(painter.clip, below);
    define_.explorer.paint_overlay(painter, palette());
  } else if (section_ == StudioSection::Wire) {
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
  define_.explorer.apply_look();
  define_.dirty = true;
  wire_.apply_look(fonts);
  if (run_) run_->apply_look(fonts);
  if (data_) data_->apply_look(fonts);
  header_.remeasure(fonts);
  remeasure_tabs(tabs_, fonts);
  layout_tabs(fonts);
  dirty_ = true;
}

}  // namespace studio
