#pragma once
// teams-window: the "Teams & people" window. `TeamsWindow` owns the Teams
// pane, the floating frame titled "Teams & people" that fills the window's
// client area, and the window's look; it routes the window's input to the
// frame and the pane and keeps the pane in step with the access model by
// draining the pane's intents into the shared team feed and rebuilding the
// pane when the model, the directory or the pane moved.
//
// One per application, built at boot, used only on the frame thread. It
// borrows the team feed for the length of one step (never across steps)
// and never talks to the access service itself. When the frame drives its
// own OS window, a press on the title or an edge asks the application for an
// OS move or resize (`take_window_drag`); where no window manager serves
// that request (Xvfb), `WindowMover` follows the pointer itself and answers
// the window's new outer rectangle, and a release anywhere ends it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "access-pane/teams_pane.hpp"
#include "identity-core/directory.hpp"
#include "pane-metrics/access_metrics.hpp"
#include "team-slot/feed.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace teams_window {

using text_engine::FontSystem;
using ui_paint::Rect;

inline constexpr std::string_view kTitle = "Teams & people";
inline constexpr float kWidth = 900, kHeight = 620;
inline constexpr float kMinWidth = 560, kMinHeight = 380;

// The look as the window reads it each frame.
struct WindowLook {
  ui_paint::Theme theme = ui_paint::Theme::light();
  std::uint8_t size = 1;     // 0 S, 1 M, 2 L
  std::uint64_t version = 0;  // raised on every change of the look
};

// What the window asks of its OS window after a press.
struct WindowDrag {
  enum class Kind : std::uint8_t { None, Move, Resize };
  Kind kind = Kind::None;
  std::int8_t hx = 0;  // resize: -1 left edge, 1 right edge, 0 neither
  std::int8_t vy = 0;  // resize: -1 top edge, 1 bottom edge, 0 neither
  friend bool operator==(const WindowDrag&, const WindowDrag&) = default;
};

// The cursor codes `cursor_at` answers.
namespace cursor {
inline constexpr std::uint8_t kDefault = 0;
inline constexpr std::uint8_t kHorizontal = 1;  // left and right edges, the splitter
inline constexpr std::uint8_t kVertical = 2;
inline constexpr std::uint8_t kDiagonalDown = 3;  // top-left and bottom-right corners
inline constexpr std::uint8_t kDiagonalUp = 4;
}  // namespace cursor

// The fallback move and resize of an OS window without a window manager:
// screen coordinates of the press and of the window's outer rectangle at
// the press, then the rectangle for each pointer position. Sides never get
// smaller than the minimum; a start edge moves the origin with it.
class WindowMover {
 public:
  struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
  };
  void begin(const WindowDrag& drag, int pointer_x, int pointer_y, ScreenRect window);
  // The window's rectangle for the pointer; none when no drag runs.
  std::optional<ScreenRect> follow(int pointer_x, int pointer_y) const;
  // A release (inside or outside the window) or a lost focus ends it;
  // answers whether one ran (the caller then lets the pointer go).
  bool end();
  bool active() const { return drag_.kind != WindowDrag::Kind::None; }

 private:
  WindowDrag drag_;
  int px_ = 0, py_ = 0;
  ScreenRect start_;
};

class TeamsWindow {
 public:
  TeamsWindow(std::shared_ptr<team_slot::TeamFeed> feed, const identity_core::Directory* directory,
              FontSystem& fonts);
  // The team feed the window reads (the boot checks it is the application's).
  const std::shared_ptr<team_slot::TeamFeed>& feed() const { return feed_; }

  // ---- per frame, in this order (`frame` runs the four steps, preparing
  // only when something changed; it answers whether to paint this frame)
  bool frame(float dt, Rect window, const WindowLook& look, float scale, FontSystem& fonts);
  void sync(FontSystem& fonts);
  void set_bounds(Rect window, FontSystem& fonts);
  bool apply_look(float dt, const WindowLook& look, FontSystem& fonts);
  void prepare(FontSystem& fonts, float scale);
  // The window and its pane; then the pane's prompt, into the floating
  // layer drawn over the whole body (its texts included).
  void paint(ui_paint::Paint& painter, FontSystem& fonts);
  void paint_floating(ui_paint::Paint& floating, FontSystem& fonts);

  // ---- input
  bool pointer_move(double x, double y, FontSystem& fonts);
  std::uint8_t cursor_at(double x, double y) const;
  bool pointer_down(double x, double y, FontSystem& fonts);
  bool pointer_up(double x, double y, FontSystem& fonts);
  void pointer_leave();
  bool key(const access_pane::TeamsKey& key, FontSystem& fonts);
  bool wheel(double x, double y, double lines);

  // ---- opening and closing (the application's)
  void open();
  // ShowTeam: that team selected, the teams list shown, the window opened.
  void show_team(access_core::TeamId team);
  void close();
  bool take_closed() { return std::exchange(closed_, false); }
  WindowDrag take_window_drag() { return std::exchange(window_drag_, {}); }
  void set_native(bool native);

  bool is_open() const { return open_; }
  bool native() const { return native_; }
  bool dirty() const { return dirty_; }
  void mark_dirty() { dirty_ = true; }
  // Whether anything is still shown (open, or fading out).
  bool visible() const { return open_ || frame_.fade > 0; }
  bool wants_frames() const { return animating_; }
  bool caret_wanted() const { return open_ && pane_.caret_wanted(); }
  // The caret's shown state as the application's frame tick hands it to a
  // window of its own (`set_native`): there the tick keeps the blink's
  // record and wakes the loop at each flip, so the window runs no blink of
  // its own and wants no frames for it. A change repaints.
  void set_caret(bool shown);
  // Which text input holds the caret (1 the list search, 2 the member
  // search, 3 the prompt's field); none while no caret is wanted. The blink
  // starts over whenever it changes.
  std::optional<std::uint8_t> caret_input() const;
  bool caret_shown() const { return caret_shown_; }
  const Rect& window_rect() const { return window_; }
  Rect body() const { return body_; }
  const ui_core::FloatingFrame& frame() const { return frame_; }
  const ui_paint::Palette& palette() const { return palette_; }
  access_pane::TeamsPane& pane() { return pane_; }
  const access_pane::TeamsPane& pane() const { return pane_; }
  std::uint64_t restyles() const { return restyles_; }
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  Rect frame_rect() const;
  void relayout(FontSystem& fonts);
  // Inside another window (not native): the caret's blink over the time
  // the window's frames were given (the application's blink rule: 0.53 s
  // on, 0.53 s off for six seconds after the input changed, then on); true
  // while it still blinks. A native window's caret comes from `set_caret`.
  bool step_caret(float dt);

  access_pane::TeamsPane pane_;
  struct RebuildMemo {
    bool built = false;
    std::uint64_t directory = 0;
    std::uint64_t revision = 0;
    std::uint64_t pane = 0;
  } memo_;
  std::optional<std::uint64_t> look_version_;
  std::optional<ui_core::Label> title_;
  ui_core::FloatingFrame frame_;
  std::shared_ptr<team_slot::TeamFeed> feed_;
  const identity_core::Directory* directory_;
  Rect window_{0, 0, kWidth, kHeight};
  Rect body_{};
  ui_paint::Palette palette_ = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  pane_metrics::SpacingScale chrome_;
  float scale_ = 1;
  bool open_ = false;
  bool native_ = false;
  bool closed_ = false;
  bool dirty_ = true;
  bool animating_ = false;
  std::optional<std::uint8_t> caret_input_;
  std::chrono::nanoseconds caret_elapsed_{0};
  bool caret_shown_ = true;
  WindowDrag window_drag_;
  std::uint64_t restyles_ = 0;
  std::uint64_t rebuilds_ = 0;
};

}  // namespace teams_window
