#pragma once
// The deck of a root window: an ordered stack of whole-window slides over
// the dashboard viewer. Id 0 is the dashboard surface (drawn underneath by
// the viewer); ids 1, 2, ... are the slides in push order (the Hub body,
// the Studio). Going from one id to another is a `push` (every slide moves
// as one strip) or a `slide-fade` (leaving slides drift 48 px and fade out,
// the entering one drifts in and fades in), eased on the process clock.
//
// The deck never draws on the GPU. Each frame it lays out and records the
// visible slides into retained pictures (draw-list bodies shared with the
// render side by reference count) and hands the renderer a `DeckFrame`: the
// items with their pictures and a copy of the running transition, which the
// render side samples at its own frame time by the same rule
// (`dashboard_scene::deck_slide_at`), so a moving deck costs the frame
// thread no repaint. A picture the render side still holds is never
// written: a recycled one takes its place.
//
// Input reaches only the settled current slide; a slide that a transition
// leaves gets `pointer_cancel`, so no press stays stuck on it.
//
// Frame thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dashboard-scene/channels.hpp"
#include "dashboard-scene/draw_list.hpp"
#include "document-host/deck/hosted_pane.hpp"
#include "render-core/mesh.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace ui_icons {
class IconSet;
}

namespace document_host {

// The running transition: the entries' start poses (`slides`: id, offset,
// alpha), the progress channel (0 -> 1, smootherstep), the target
// (`current`), the width when it started and the motion (`fade`). The
// render side samples the same record.
using DeckTransition = dashboard_scene::DeckMotion;
using DeckEntry = dashboard_scene::Slide;

struct DeckItem {
  ui_paint::Rect rect;
  std::uint64_t id = 0;
  dashboard_scene::Body picture;  // none: the surface capture
};

struct DeckFrame {
  std::vector<DeckItem> items;  // drawing order
  std::optional<DeckTransition> transition;
  std::array<float, 3> background{1, 1, 1};  // each picture's clear colour, linear
};

// What the deck needs to lay out and record its slides.
struct DeckCtx {
  Fonts& fonts;
  const ui_icons::IconSet& icons;
};

struct SlideRecord {
  render_core::Mesh content;
  ui_paint::DrawLists content_lists;
  render_core::Mesh overlay;
  ui_paint::DrawLists overlay_lists;
  dashboard_scene::Body picture;
  struct PaintKey {
    std::array<float, 3> background{};
    std::uint32_t accent_hash = 0;
    float width = 0, height = 0;
    friend bool operator==(const PaintKey&, const PaintKey&) = default;
  };
  PaintKey paint_key;
  struct LayoutKey {
    float width = 0, height = 0;
    std::array<float, 6> chrome{};
    float scale = 0;
    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
  };
  std::optional<LayoutKey> layout_key;
  bool valid = false;
  bool painted = false;
};

// True exactly when `DASH_DECK_MOTION` is "fade" (the slide-fade motion).
bool deck_motion_from_env();
bool deck_motion_from_text(const char* value);

class Deck {
 public:
  using Clock = std::function<double()>;  // process clock, ms

  Deck(std::shared_ptr<const ui_paint::Theme> theme, bool fade, Clock clock = {});

  // Appends a slide; its id (the number of slides).
  std::uint64_t push(std::unique_ptr<HostedPane> slide);
  std::size_t slide_count() const { return slides_.size(); }
  HostedPane* slide(std::uint64_t id) { return id >= 1 && id <= slides_.size() ? slides_[id - 1].get() : nullptr; }

  // The application asks the deck to show id N (ids beyond the slides are
  // ignored).
  void navigate(std::uint64_t id);
  // The render side finished a capture of the surface at this pixel size.
  void capture_landed(std::uint32_t width, std::uint32_t height);
  void advance(std::uint64_t target);

  void set_rect(ui_paint::Rect rect, float scale, DeckCtx& ctx);
  // The viewer's six chrome values (`HeaderMetrics` in order); a change lays the
  // slides out again.
  void set_chrome(const std::array<float, 6>& chrome, DeckCtx& ctx);
  void layout(DeckCtx& ctx);
  bool tick(float dt);
  std::optional<DeckFrame> frame(DeckCtx& ctx);
  bool blink_caret(std::chrono::steady_clock::time_point now);
  // While the caret blinks, the instant of its next change, reckoned from
  // the last `blink_caret`; none once it stays shown or while it rests.
  std::optional<std::chrono::steady_clock::time_point> next_caret_change() const;
  // The current slide owes frames (an animation or pending work); counts
  // "live.deck.content_owed" each time this turns true.
  bool content_owed();
  // A new look (the next `set_rect` derives the colours from it).
  void set_theme(std::shared_ptr<const ui_paint::Theme> theme) { theme_ = std::move(theme); }
  // Flips the motion without a word; answers true for `slide-fade`.
  bool toggle_fade() { return fade_ = !fade_; }
  // A font change: every slide restyles, their cached layouts go, the
  // visible ones are laid out again and the deck repaints.
  void restyle(DeckCtx& ctx);

  bool pointer_down(double x, double y, bool shift, DeckCtx& ctx);
  bool pointer_move(double x, double y, DeckCtx& ctx);
  bool pointer_up(DeckCtx& ctx);
  bool wheel(double x, double y, float delta, std::uint32_t modifiers, DeckCtx& ctx);
  bool context_click(double x, double y, DeckCtx& ctx);
  // The pointer left the window: the inside flag clears and the settled
  // slide hears it; true when the slide repaints.
  bool pointer_leave();
  // The window lost focus: a press held on the settled slide is cancelled,
  // then as `pointer_leave`.
  bool focus_lost(DeckCtx& ctx);
  // The deck's area takes the point: a slide shows or a transition runs,
  // and the point lies in the area (edges included).
  bool hit(double x, double y) const { return covers() && inside(x, y); }
  CursorHint cursor_at(double x, double y);
  bool hits_tab_strip(double x, double y);
  // Keys go to the settled slide first; true when it took the key (the
  // viewer then never sees it).
  bool key(const EditKey& key, DeckCtx& ctx);

  bool settled_on_slide() const { return !transition_ && current_ != 0; }
  // The deck covers the viewer: a transition exists or a slide is current.
  bool covers() const { return transition_.has_value() || current_ != 0; }
  std::uint64_t current() const { return current_; }
  const std::optional<std::uint64_t>& pending() const { return pending_; }
  const std::optional<DeckTransition>& transition() const { return transition_; }
  bool fade() const { return fade_; }
  bool dirty() const { return dirty_; }
  void mark_dirty() { dirty_ = true; }
  bool wants_frame() const { return wants_frame_; }
  bool capture_requested() const { return capture_requested_; }
  // Whether the capture command must go out now (once per request).
  bool take_capture_send() {
    if (!capture_requested_ || capture_sent_) return false;
    capture_sent_ = true;
    return true;
  }
  std::uint32_t take_fresh_pictures() { return std::exchange(fresh_pictures_, 0); }
  const ui_paint::Rect& rect() const { return rect_; }
  const std::array<float, 6>& chrome() const { return chrome_; }
  const std::array<float, 3>& background() const { return background_; }
  const std::vector<SlideRecord>& records() const { return records_; }
  std::shared_ptr<dashboard_scene::DrawListPool> shared_recycler() const { return shared_recycler_; }

  // The sampling rule shared with the render side: the pose of entry `id`
  // at time t, none when it is out of view.
  static std::optional<DeckEntry> sample(const DeckTransition& transition, std::uint64_t id, double t);
  static constexpr double kPushMs = double(0.32f) * 1000.0;
  static constexpr double kFadeMs = double(0.26f) * 1000.0;

 private:
  struct Look {
    std::array<float, 3> background{};
    std::array<float, 4> accent{};
    friend bool operator==(const Look&, const Look&) = default;
  };
  Look derive_look() const;
  bool inside(double x, double y) const;
  double local_x(double x) const { return x - (rect_.x + inset_); }
  double local_y(double y) const { return y - (rect_.y + inset_); }
  std::pair<float, float> content_size() const;
  std::uint32_t accent_hash() const;
  bool visible(std::uint64_t id) const;
  void repaint(std::size_t index, float width, float height, DeckCtx& ctx);
  // Delivers an owed `pointer_cancel`.
  void cancel_press(DeckCtx& ctx);

  std::optional<std::uint64_t> pending_;
  std::vector<std::unique_ptr<HostedPane>> slides_;
  std::vector<SlideRecord> records_;
  std::vector<dashboard_scene::DrawList> picture_pool_;
  std::shared_ptr<dashboard_scene::DrawListPool> shared_recycler_ = std::make_shared<dashboard_scene::DrawListPool>();
  std::optional<DeckTransition> transition_;
  std::optional<std::chrono::steady_clock::time_point> blink_since_;
  std::chrono::steady_clock::time_point blink_now_{};
  // The caret blinks 0.53 s on, 0.53 s off, for six seconds after its field
  // took the keys; counted in whole nanoseconds, so that a wake at the
  // announced change always finds it made.
  static constexpr std::int64_t kBlinkHalfNs = 530'000'000;
  static constexpr std::int64_t kBlinkForNs = 6'000'000'000;
  std::int64_t blink_elapsed_ns() const;
  std::uint64_t blink_key_ = 0;
  bool caret_shown_ = true;
  std::shared_ptr<const ui_paint::Theme> theme_;
  std::uint64_t current_ = 0;
  ui_paint::Rect rect_{0, 0, 1, 1};
  std::array<float, 3> background_{};
  std::array<float, 4> accent_{};
  float inset_ = 0;
  double last_local_x_ = 0, last_local_y_ = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> capture_;
  float scale_ = 1;
  std::array<float, 6> chrome_{0, 0, 16, 22, 0, 0};
  std::uint32_t fresh_pictures_ = 0;
  bool fade_ = false;
  bool pressed_ = false;
  bool inside_ = false;
  bool dirty_ = true;
  bool wants_frame_ = false;
  bool capture_requested_ = false;
  bool capture_sent_ = false;
  bool content_owed_ = false;
  // The slide a press went to (cancelled when a transition leaves it).
  std::uint64_t pressed_slide_ = 0;
  // A slide whose press a transition left, owed its `pointer_cancel`.
  std::uint64_t cancel_owed_ = 0;
  Clock clock_;
};

namespace deck {
// A key event of a root window: a deck resting on a slide offers it to the
// slide first (its answer ORed into `redraw`); otherwise, or when the slide
// did not take it, the viewer's key handling answers.
bool viewer_hook(Deck* deck, const EditKey& key, DeckCtx& ctx, bool& redraw, const std::function<bool()>& viewer);
}  // namespace deck

}  // namespace document_host
