// The deck of whole-window slides.
//
// Sections:
//   1. Motion setting, construction, look
//   2. Navigation, capture landing, advance, sampling
//   3. Layout, tick, frame recording
//   4. Caret blink
//   5. Input
#include "document-host/deck/deck.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dashboard-scene/clock.hpp"
#include "dashboard/direct.hpp"
#include "document-host/log.hpp"
#include "perf/perf.hpp"
#include "ui-icons/icon_set.hpp"

namespace document_host {

// ---- 1. Motion setting, construction, look ------------------------------------------

bool deck_motion_from_text(const char* value) { return value != nullptr && std::strcmp(value, "fade") == 0; }

// An unset variable gives a null pointer, which the text check turns into false, so the deck then
// uses the push motion.
bool deck_motion_from_env() { return deck_motion_from_text(std::getenv("DASH_DECK_MOTION")); }

Deck::Deck(std::shared_ptr<const ui_paint::Theme> theme, bool fade, Clock clock)
    : theme_(std::move(theme)), fade_(fade), clock_(std::move(clock)) {
  // Calling an empty std::function throws, so an omitted clock becomes the process clock before
  // anything can read it. A clock passed in must count milliseconds, as the tween lengths do.
  if (!clock_) clock_ = [] { return dashboard_scene::process_clock_ms(); };
  const Look look = derive_look();
  background_ = look.background;
  accent_ = look.accent;
}

// The result depends on the theme alone, so set_rect can derive it again and compare. With no
// theme, both colours are zeros.
Deck::Look Deck::derive_look() const {
  Look look;
  if (!theme_) return look;
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(*theme_);
  look.background = {float(palette.clear[0]), float(palette.clear[1]), float(palette.clear[2])};
  look.accent = palette.accent;
  return look;
}

// slides_ and records_ grow together: index i in both belongs to id i + 1, because id 0 is the
// surface. The size after the append is therefore the new id. The record starts with an empty
// picture and valid false, so the first frame that shows the slide paints it.
std::uint64_t Deck::push(std::unique_ptr<HostedPane> slide) {
  slides_.push_back(std::move(slide));
  records_.emplace_back();
  records_.back().picture = dashboard_scene::Body::make(dashboard_scene::DrawList{});
  return slides_.size();
}

// ---- 2. Navigation, capture landing, advance, sampling ---------------------------------

void Deck::navigate(std::uint64_t id) {
  // An id equal to the slide count is the last slide, and 0 is accepted as the way back to the
  // surface.
  if (id > slides_.size()) return;
  // Asking for the surface while still resting on it withdraws the waiting move. Dropping the
  // request as well keeps an unsent capture command from going out.
  if (id == 0 && current_ == 0 && pending_) {
    pending_.reset();
    capture_requested_ = false;
    return;
  }
  // A waiting target counts as the present one, so repeating the same id does not start a second
  // capture. With 1 pending, asking for 2 goes on below, replaces the target and requests a new
  // capture.
  const std::uint64_t effective = pending_ ? *pending_ : current_;
  if (id == effective) return;
  if (current_ != 0 || transition_) {
    advance(id);
    return;
  }
  // Resting on the surface: the motion starts once a fresh capture of the
  // surface has landed (an older one may show stale content).
  pending_ = id;
  capture_requested_ = true;
  capture_sent_ = false;
}

// The size is kept even when no move is waiting, since a later transition that includes the
// surface checks it. A waiting target starts its motion here.
void Deck::capture_landed(std::uint32_t width, std::uint32_t height) {
  capture_requested_ = false;
  capture_sent_ = false;
  capture_ = std::make_pair(width, height);
  if (pending_) {
    const std::uint64_t target = *pending_;
    pending_.reset();
    advance(target);
  }
}

namespace {
// Rounds a logical length to device pixels, halves away from zero: 333 at scale 1.5 is 499.5 and
// gives 500. Values too large are clamped first, because converting an out-of-range double to an
// integer is undefined.
std::uint32_t device_extent(float logical, float scale) {
  const double v = std::round(double(logical) * double(scale));
  if (!(v > 0)) return 0;  // NaN and negatives
  if (v >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}
}  // namespace

// Starts a motion towards the target from wherever the slides stand now. A running transition is
// sampled and its poses become the new start, so a change of direction midway causes no jump.
void Deck::advance(std::uint64_t target) {
  const double now = clock_();
  const float width = rect_.width;
  std::vector<DeckEntry> poses;
  if (!transition_) {
    poses.push_back(DeckEntry{current_, 0.0f, 1.0f});
  } else {
    poses = dashboard_scene::deck_visible_slides(*transition_, now);
  }
  // A target already in view keeps its sampled pose. Otherwise it enters from the right for a
  // higher id and from the left for a lower one: going from 1 to 2 at width 900, a push starts it
  // at +900 and opaque, a fade at +48 and transparent.
  if (std::none_of(poses.begin(), poses.end(), [&](const DeckEntry& e) { return e.key == target; })) {
    const float s = target > current_ ? 1.0f : -1.0f;
    poses.push_back(DeckEntry{target, s * (fade_ ? 48.0f : width), fade_ ? 0.0f : 1.0f});
  }
  // The slide under a held press is left: its press is cancelled now, so it
  // never waits for a release that goes elsewhere.
  pressed_ = false;
  inside_ = false;
  if (pressed_slide_ != 0) {
    // Delivered on the deck's next call that has the fonts (the next
    // layout, at the latest the next frame).
    cancel_owed_ = pressed_slide_;
    pressed_slide_ = 0;
  }
  const bool with_surface = std::any_of(poses.begin(), poses.end(), [](const DeckEntry& e) { return e.key == 0; });
  if (with_surface) {
    // The surface can move only as a picture, so its capture must match the present extent,
    // measured from the window's origin to the deck's far edges. For a rect at y 40 of 900 by 600
    // at scale 2, that is 1800 by 1280 pixels.
    const bool usable = capture_ && capture_->first == device_extent(rect_.x + rect_.width, scale_) &&
                        capture_->second == device_extent(rect_.y + rect_.height, scale_);
    if (!usable) {
      // Without a matching capture the deck switches to the target at once, with no motion.
      transition_.reset();
      current_ = target;
      dirty_ = true;
      return;
    }
  }
  DeckTransition t;
  t.slides = std::move(poses);
  t.tween = dashboard_scene::Tween{now, fade_ ? kFadeMs : kPushMs, 0.0f, 1.0f, dashboard_scene::kSmootherstep};
  t.current = target;
  t.width = width;
  t.fade = fade_ ? 1 : 0;
  transition_ = std::move(t);
  // The target is current from the first moment of the motion, so a further navigate compares with
  // it. Input still waits, because settled_on_slide is false until tick drops the transition.
  current_ = target;
  dirty_ = true;
}

std::optional<DeckEntry> Deck::sample(const DeckTransition& transition, std::uint64_t id, double t) {
  return dashboard_scene::deck_slide_at(transition, id, t);
}

// ---- 3. Layout, tick, frame recording ---------------------------------------------------

std::pair<float, float> Deck::content_size() const {
  // Each side is kept at 1 or more, so a rect of width 0 still lays slides out 1 wide. NaN is
  // passed through.
  const auto side = [&](float v) { return std::isnan(v) ? v : std::max(v - 2 * inset_, 1.0f); };
  return {side(rect_.width), side(rect_.height)};
}

bool Deck::visible(std::uint64_t id) const {
  // Membership is enough here: a slide that has already drifted out of view counts as visible
  // until the transition ends.
  if (transition_) {
    return std::any_of(transition_->slides.begin(), transition_->slides.end(),
                       [&](const DeckEntry& e) { return e.key == id; });
  }
  return id == current_;
}

void Deck::set_rect(ui_paint::Rect rect, float scale, DeckCtx& ctx) {
  if (!(rect.x == rect_.x && rect.y == rect_.y && rect.width == rect_.width && rect.height == rect_.height) ||
      scale != scale_) {
    rect_ = rect;
    scale_ = scale;
    dirty_ = true;
  }
  // The look is derived on each call, which is how a theme given to set_theme reaches the deck
  // without a separate notice.
  const Look look = derive_look();
  if (!(look.background == background_ && look.accent == accent_)) {
    background_ = look.background;
    accent_ = look.accent;
    inset_ = 0.0f;
    dirty_ = true;
  }
  layout(ctx);
}

void Deck::set_chrome(const std::array<float, 6>& chrome, DeckCtx& ctx) {
  if (chrome == chrome_) return;
  chrome_ = chrome;
  layout(ctx);
  dirty_ = true;
}

void Deck::layout(DeckCtx& ctx) {
  cancel_press(ctx);
  const auto [w, h] = content_size();
  const HeaderMetrics header{chrome_[0], chrome_[1], chrome_[2], chrome_[3], chrome_[4], chrome_[5]};
  for (std::size_t i = 0; i < slides_.size(); ++i) {
    // A hidden slide keeps its old key. Once it becomes visible the key no longer matches if size,
    // chrome or scale changed meanwhile, and it is laid out then.
    if (!visible(i + 1)) continue;
    const SlideRecord::LayoutKey key{w, h, chrome_, scale_};
    SlideRecord& rec = records_[i];
    if (rec.layout_key && *rec.layout_key == key) continue;
    slides_[i]->set_bounds(w, h, header, ctx.fonts);
    rec.layout_key = key;
    // Clearing this makes frame treat the slide as changed, so its picture is recorded again even
    // during a transition.
    rec.painted = false;
  }
}

// Hidden slides take the new look too, but only lose their layout key; their bounds are set when
// they are next visible.
void Deck::restyle(DeckCtx& ctx) {
  for (std::size_t i = 0; i < slides_.size(); ++i) {
    slides_[i]->apply_look(ctx.fonts);
    records_[i].layout_key.reset();
  }
  layout(ctx);
  dirty_ = true;
}

bool Deck::tick(float dt) {
  if (transition_) {
    const double now = clock_();
    // While the motion runs the slides are not ticked, and the answer is true only if a move is
    // waiting. The motion itself needs no new recording.
    if (transition_->tween.runs(now)) {
      wants_frame_ = pending_.has_value();
      return wants_frame_;
    }
    transition_.reset();
    // The first frame after the motion repaints the slide that has now settled.
    dirty_ = true;
  }
  bool want = pending_.has_value();
  if (current_ != 0) {
    // The tick stands on the left of the or, so the slide's time advances even when a frame is
    // already wanted.
    if (HostedPane* s = slide(current_)) want = s->tick(dt) || want;
  }
  wants_frame_ = want;
  return want;
}

std::uint32_t Deck::accent_hash() const {
  const std::uint32_t r = std::bit_cast<std::uint32_t>(accent_[0]);
  const std::uint32_t g = std::bit_cast<std::uint32_t>(accent_[1]);
  const std::uint32_t b = std::bit_cast<std::uint32_t>(accent_[2]);
  // The rotations make the order of the channels count: with a plain xor, swapping red and green
  // would leave the hash unchanged. Alpha is not part of it.
  return std::rotl(g, 8) ^ r ^ std::rotl(b, 16);
}

void Deck::repaint(std::size_t index, float width, float height, DeckCtx& ctx) {
  SlideRecord& rec = records_[index];
  HostedPane& body = *slides_[index];
  std::uint64_t fresh = 0;
  // The picture must be obtained through this call before any write, since the render side may
  // still hold the last one. The count of fresh ones gathers until take_fresh_pictures collects
  // it.
  dashboard_scene::DrawList& picture = dashboard::body_mut(rec.picture, picture_pool_, shared_recycler_.get(), fresh);
  fresh_pictures_ += static_cast<std::uint32_t>(fresh);
  const ui_paint::Rect local{0, 0, width, height};

  rec.content.clear();
  rec.content_lists.clear();
  {
    ui_paint::UiPainter painter(rec.content, rec.content_lists, ctx.icons, local, {255, 0, 255, 1}, scale_);
    body.paint(painter, local, scale_, ctx.fonts);
  }
  dashboard::append_vertices(picture.base_vertices, rec.content.vertices);
  // People's photos and the like: the render side draws them from its image
  // table over the fills painted beneath them.
  dashboard::append_images(rec.content_lists.layer_shapes, picture.base_images);
  for (const ui_paint::TextRun& run : rec.content_lists.text_runs) {
    // append_glyphs below dereferences the layout, so a run without one is skipped.
    if (run.layout == nullptr) continue;
    picture.base_texts.push_back(dashboard::to_draw_text(run));
    dashboard::append_glyphs(*run.layout, run.origin_x, run.origin_y, run.scale, run.clip, run.colour,
                             picture.base_glyphs);
  }
  rec.overlay.clear();
  rec.overlay_lists.clear();
  {
    ui_paint::UiPainter painter(rec.overlay, rec.overlay_lists, ctx.icons, local, {255, 0, 255, 1}, scale_);
    body.paint_overlay(painter, local, ctx.fonts);
  }
  dashboard::append_vertices(picture.overlay_vertices, rec.overlay.vertices);
  dashboard::append_images(rec.overlay_lists.layer_shapes, picture.overlay_images);
  for (const ui_paint::TextRun& run : rec.overlay_lists.text_runs) {
    if (run.layout == nullptr) continue;
    picture.overlay_texts.push_back(dashboard::to_draw_text(run));
    dashboard::append_glyphs(*run.layout, run.origin_x, run.origin_y, run.scale, run.clip, run.colour,
                             picture.overlay_glyphs);
  }
  picture.width = std::max(width, 1.0f);
  picture.height = std::max(height, 1.0f);
  picture.generation += 1;
  rec.valid = true;
  rec.painted = true;
  // Records what this painting was made with; frame compares it with the present values to decide
  // whether the picture still holds.
  rec.paint_key = SlideRecord::PaintKey{background_, accent_hash(), width, height};
}

std::optional<DeckFrame> Deck::frame(DeckCtx& ctx) {
  if (!transition_ && current_ == 0) {
    dirty_ = false;
    return std::nullopt;
  }
  // Layout comes before painting: it sets the bounds of slides that a transition has just brought
  // into view, and delivers a cancel still owed.
  layout(ctx);
  std::vector<std::uint64_t> ids;
  if (transition_) {
    for (const DeckEntry& e : transition_->slides) ids.push_back(e.key);
  } else {
    ids.push_back(current_);
  }
  const auto [w, h] = content_size();
  DeckFrame out;
  out.background = background_;
  for (std::uint64_t id : ids) {
    if (id == 0) {
      if (capture_) {
        // The capture's pixels are divided by the scale to give logical size, 1800 at scale 2
        // becoming 900. The empty picture marks the item as the surface.
        out.items.push_back(DeckItem{
            ui_paint::Rect{0, 0, float(capture_->first) / scale_, float(capture_->second) / scale_}, 0, {}});
      }
      continue;
    }
    if (id > records_.size()) continue;
    SlideRecord& rec = records_[id - 1];
    const SlideRecord::PaintKey key{background_, accent_hash(), w, h};
    // A moving slide is repainted only if its key differs or it has no valid picture. The settled
    // one is also repainted when the deck is dirty or the slide asks for it.
    const bool changed = !(rec.painted && rec.paint_key == key);
    const bool settled = !transition_ && id == current_;
    bool paint = false;
    if (dirty_) {
      paint = changed || settled || !rec.valid;
    } else {
      const bool asks = slides_[id - 1]->needs_paint();
      paint = changed || !rec.valid || (settled && asks);
    }
    if (paint) repaint(id - 1, w, h, ctx);
    out.items.push_back(DeckItem{ui_paint::Rect{rect_.x + inset_, rect_.y + inset_, w, h}, id, rec.picture});
  }
  dirty_ = false;
  out.transition = transition_;
  return out;
}

bool Deck::content_owed() {
  HostedPane* s = current_ != 0 ? slide(current_) : nullptr;
  const bool owed = s != nullptr && s->wants_frames();
  if (owed && !content_owed_) perf::count("live.deck.content_owed", 1);
  content_owed_ = owed;
  return owed;
}

// ---- 4. Caret blink ------------------------------------------------------------------------

std::int64_t Deck::blink_elapsed_ns() const {
  if (!blink_since_) return 0;
  // A time before the start counts as 0, so the phase computed from it is never negative.
  return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(blink_now_ - *blink_since_).count(), 0);
}

bool Deck::blink_caret(std::chrono::steady_clock::time_point now) {
  if (!settled_on_slide()) {
    blink_since_.reset();
    return false;
  }
  HostedPane* body = slide(current_);
  if (body == nullptr) return false;
  const std::optional<std::uint64_t> focus = body->focused_text();
  if (!focus) {
    const bool was_running = blink_since_.has_value();
    blink_since_.reset();
    // If the field loses focus during a hidden half, the caret is shown again, so it is not left
    // hidden with no blink running to bring it back.
    if (was_running && !caret_shown_) {
      caret_shown_ = true;
      body->set_caret_visible(true);
      dirty_ = true;
      return true;
    }
    return false;
  }
  if (!blink_since_) {
    blink_since_ = now;
    blink_key_ = *focus;
    caret_shown_ = true;
  } else if (*focus != blink_key_) {
    // Another field restarts the blink. caret_shown_ keeps its value, so a caret hidden at that
    // moment differs from the shown state computed below and is switched on.
    blink_since_ = now;
    blink_key_ = *focus;
  }
  blink_now_ = now;
  const std::int64_t e = blink_elapsed_ns();
  // Even halves show the caret: 0.6 s is in half 1 and hidden, 1.1 s in half 2 and shown. At 6 s
  // the half is 11, which would hide it, so the second test keeps it shown from then on.
  const bool shown = (e / kBlinkHalfNs) % 2 == 0 || e >= kBlinkForNs;
  if (shown == caret_shown_) return false;
  caret_shown_ = shown;
  body->set_caret_visible(shown);
  dirty_ = true;
  return true;
}

std::optional<std::chrono::steady_clock::time_point> Deck::next_caret_change() const {
  if (!blink_since_) return std::nullopt;
  const std::int64_t e = blink_elapsed_ns();
  if (e >= kBlinkForNs) return std::nullopt;
  // The end of the present half: 0.6 s is in half 1, so the result is 2 times 530 ms, or 1.06 s
  // after the start.
  const std::int64_t next = (e / kBlinkHalfNs + 1) * kBlinkHalfNs;
  return *blink_since_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(next));
}

// ---- 5. Input --------------------------------------------------------------------------------

bool Deck::inside(double x, double y) const {
  const float fx = float(x), fy = float(y);
  return rect_.x <= fx && fx <= rect_.x + rect_.width && rect_.y <= fy && fy <= rect_.y + rect_.height;
}

void Deck::cancel_press(DeckCtx& ctx) {
  if (cancel_owed_ == 0) return;
  if (HostedPane* s = slide(cancel_owed_)) s->pointer_cancel(ctx.fonts);
  cancel_owed_ = 0;
}

bool Deck::pointer_down(double x, double y, bool shift, DeckCtx& ctx) {
  // An owed cancel goes out before the new press; the other way round, it could end a press just
  // given to the same slide.
  cancel_press(ctx);
  if (!transition_ && current_ == 0) return false;
  if (!inside(x, y)) return false;
  if (transition_) return true;  // presses are swallowed while slides move
  // The position is kept because pointer_up brings none; the release is reported at the last place
  // seen.
  last_local_x_ = local_x(x);
  last_local_y_ = local_y(y);
  pressed_ = true;
  pressed_slide_ = current_;
  if (HostedPane* s = slide(current_)) s->pointer_down(last_local_x_, last_local_y_, shift, ctx.fonts);
  dirty_ = true;
  return true;
}

bool Deck::pointer_move(double x, double y, DeckCtx& ctx) {
  cancel_press(ctx);
  if (!settled_on_slide()) return false;
  HostedPane* s = slide(current_);
  if (s == nullptr) return false;
  // While a press is held, moves outside the area still reach the slide, so a drag can go on past
  // the edge.
  if (pressed_ || inside(x, y)) {
    inside_ = true;
    last_local_x_ = local_x(x);
    last_local_y_ = local_y(y);
    const bool repaint = s->pointer_move(last_local_x_, last_local_y_, ctx.fonts);
    if (repaint) dirty_ = true;
    return repaint;
  }
  if (inside_) {
    inside_ = false;
    const bool repaint = s->pointer_leave();
    if (repaint) dirty_ = true;
    return repaint;
  }
  return false;
}

bool Deck::pointer_up(DeckCtx& ctx) {
  cancel_press(ctx);
  const bool was = pressed_;
  pressed_ = false;
  pressed_slide_ = 0;
  // After a transition has left the pressed slide, advance has already cleared the flag, so the
  // release is not sent to the slide that took its place.
  if (was && settled_on_slide()) {
    if (HostedPane* s = slide(current_)) s->pointer_up(last_local_x_, last_local_y_, ctx.fonts);
    dirty_ = true;
  }
  return was;
}

bool Deck::wheel(double x, double y, float delta, std::uint32_t modifiers, DeckCtx& ctx) {
  cancel_press(ctx);
  if (!transition_ && current_ == 0) return false;
  if (!inside(x, y)) return false;
  // True here means the wheel is swallowed during the motion; on a settled slide the answer is
  // whether it repaints.
  if (transition_) return true;
  HostedPane* s = slide(current_);
  if (s == nullptr) return false;
  const bool repaint = s->wheel(local_x(x), local_y(y), delta, modifiers, ctx.fonts);
  if (repaint) dirty_ = true;
  return repaint;
}

bool Deck::context_click(double x, double y, DeckCtx& ctx) {
  cancel_press(ctx);
  if (!transition_ && current_ == 0) return false;
  if (!inside(x, y)) return false;
  if (transition_) return true;
  if (HostedPane* s = slide(current_)) s->context_click(local_x(x), local_y(y), ctx.fonts);
  dirty_ = true;
  return true;
}

bool Deck::pointer_leave() {
  inside_ = false;
  if (!settled_on_slide()) return false;
  HostedPane* s = slide(current_);
  const bool repaint = s != nullptr && s->pointer_leave();
  if (repaint) dirty_ = true;
  return repaint;
}

bool Deck::focus_lost(DeckCtx& ctx) {
  cancel_press(ctx);
  if (pressed_ && settled_on_slide()) {
    if (HostedPane* s = slide(current_)) s->pointer_cancel(ctx.fonts);
    dirty_ = true;
  }
  // Cleared after the cancel, so a release that arrives later finds no press and returns false.
  pressed_ = false;
  pressed_slide_ = 0;
  return pointer_leave();
}

CursorHint Deck::cursor_at(double x, double y) {
  if (!settled_on_slide() || !inside(x, y)) return kNoCursorPreference;
  HostedPane* s = slide(current_);
  return s ? s->cursor_at(local_x(x), local_y(y)) : kNoCursorPreference;
}

bool Deck::hits_tab_strip(double x, double y) {
  if (!settled_on_slide() || !inside(x, y)) return false;
  // Only the band above the first chrome value can hold tabs. That value starts at 0, so nothing
  // hits until set_chrome gives it a height.
  if (!(local_y(y) < double(chrome_[0]))) return false;
  HostedPane* s = slide(current_);
  return s != nullptr && s->hits_tab_strip(local_x(x), local_y(y));
}

bool Deck::key(const EditKey& key, DeckCtx& ctx) {
  cancel_press(ctx);
  if (!settled_on_slide()) return false;
  HostedPane* s = slide(current_);
  if (s == nullptr) return false;
  const bool took = s->key(key, ctx.fonts);
  if (took) dirty_ = true;
  return took;
}

namespace deck {

bool viewer_hook(Deck* deck, const EditKey& key, DeckCtx& ctx, bool& redraw, const std::function<bool()>& viewer) {
  if (deck != nullptr && deck->settled_on_slide()) {
    const bool took = deck->key(key, ctx);
    // The flag is only ever raised here, so a redraw already asked for by the caller survives a
    // key the slide does not take.
    redraw = redraw || took;
    if (took) return true;
  }
  return viewer ? viewer() : false;
}

}  // namespace deck

}  // namespace document_host
