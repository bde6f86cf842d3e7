#pragma once
// assistant-window: the two assistant windows, "Vezevuru RA" (the
// orchestrator) and "Agent Creator". Each is a floating frame with a header
// (the "sparkle" icon, the title, a "New" button and the close button) over
// a hub hosting of its own (`hub_slot::HubSlot`) bound to one assistant
// conversation on the shared hub shell. Until the hub has a conversation of
// the window's kind the pane shows none, a one-line status tells where the
// session stands (a failed start in a user's words, with Retry), and the
// composer keeps what is typed: Enter there sends nothing and says so, and
// the text goes to the kind's conversation once it has started, never to a
// channel.
//
// Both windows are built at boot, hidden; opening starts or resumes the
// kind's conversation, closing only hides the window (the conversation lives
// on in the hub). A review request hands the agent under review and its
// context to the Agent Creator: the same agent reopens the running
// conversation, another agent starts a fresh one.
//
// Owned by the application and used only on the frame thread. The window
// holds the hub shell only for one step at a time (through its slot and the
// calls below) and never talks to the service itself; it never blocks.
//
// Sections: assistant_window.cpp (construction, sessions, conversation
// sync, the frame's layout, tick, prepare and paint), assistant_input.cpp
// (pointer, wheel and key input, closing).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "document-host/deck/hosted_pane.hpp"
#include "hub-slot/hubcore.hpp"
#include "hub-slot/shell.hpp"
#include "hub-slot/slot.hpp"
#include "tavrin-hub/assistant.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace assistant_window {

using tavrin_hub::Assistant;
using text_engine::FontSystem;
using ui_paint::Rect;

inline constexpr float kWidth = 1000, kHeight = 800;
inline constexpr float kMinWidth = 560, kMinHeight = 400;
inline constexpr float kIconSize = 16;

// The frame title of a kind: "Vezevuru RA" or "Agent Creator".
std::string_view title_of(Assistant kind);

// The application's look as the window reads it each frame.
struct WindowLook {
  ui_paint::Theme theme = ui_paint::Theme::light();
  std::size_t font = 0;       // 0 IBM Plex Sans, 1 Geist, 2 the system pair
  std::uint8_t size = 1;      // 0 S, 1 M, 2 L
  std::uint64_t version = 0;  // raised on every change of the look
};
using LookSource = std::function<WindowLook()>;

// What a secondary window derives from the application's look: its palette
// and one packed colour (`Rgba::to_packed`): opaque white on a light
// background (relative luminance of the linear background at least 0.5),
// else the palette's raised colour in 8-bit sRGB with its alpha. The event
// inspector window takes the same adapter. The hub hosting inside the
// window reads the theme with that colour as its window colour.
struct LookAdapter {
  ui_paint::Palette palette;
  std::uint32_t extra = 0;
  static LookAdapter of(const ui_paint::Theme& theme);
  // `theme` with the window colour replaced by the extra colour.
  static ui_paint::Theme hub_theme(const ui_paint::Theme& theme);
};

// The header metrics (a, b, c gap, d pad, e side, f) of a size preset; a
// preset above 2 reads as L.
std::array<float, 6> header_metrics(std::uint8_t size);
// (font size, line height) of the "New" label (and "Retry"), and of the
// status line (and the note under it).
std::pair<float, float> new_style(std::uint8_t size);
std::pair<float, float> status_style(std::uint8_t size);

// The note under the status while a message waits in the composer for the
// window's conversation: where it goes, or that it cannot go anywhere here.
std::string held_note(std::string_view title, bool available);

// What the pane shows, or should show: code 1 no conversation yet, code 2
// the conversation `id`.
struct Conversation {
  std::uint64_t code = 1;
  std::uint64_t id = 0;
  friend bool operator==(const Conversation&, const Conversation&) = default;
};
// The conversation of a kind on the shell's arm: live, the kind's input
// channel once its session is live (code 2), else code 1; mock, code 2 with
// the scripted counterpart's conversation (9001) for the orchestrator once
// it started, else code 1 (the Agent Creator always).
Conversation conversation_of(hub_slot::ShellCell& shell, Assistant kind);

// A pending request to move or resize the host's own OS window.
struct WindowDrag {
  enum class Mode : std::uint8_t { Move = 0, Resize = 1, None = 2 };
  Mode mode = Mode::None;
  std::int8_t hx = 0;  // resize: -1 left, 1 right, 0 neither
  std::int8_t vy = 0;  // resize: -1 top, 1 bottom, 0 neither
  friend bool operator==(const WindowDrag&, const WindowDrag&) = default;
};

// The answer of a press or move: whether the window used the event, and
// the pointer shape it asks for (the frame's cursor codes,
// `ui_core::kCursorNone` for the default arrow).
struct PointerAnswer {
  bool handled = false;
  std::uint8_t cursor = ui_core::kCursorNone;
  friend bool operator==(const PointerAnswer&, const PointerAnswer&) = default;
};

// The agent under review and the context handed over with the request.
struct Review {
  std::string agent;
  std::string context;
  friend bool operator==(const Review&, const Review&) = default;
};

// What the boot hands every assistant window: the look, the hub's shared
// cells (the one shell, the people directory, the text settings every
// assistant and hub tab share).
struct Inputs {
  LookSource look;
  std::shared_ptr<hub_slot::ShellCell> shell;
  std::shared_ptr<hub_slot::DirectoryCell> directory;
  std::shared_ptr<hub_slot::TextSettingsCell> text_settings;  // none: the slot's own
};

// The hub hosting options of a kind (Vezevuru RA: compact cards; neither
// shows the rail or the members panel).
hub_slot::HubHostOptions host_options(Assistant kind);

class AssistantWindow {
 public:
  AssistantWindow(const Inputs& inputs, Assistant kind, FontSystem& fonts);

  // ---- sessions
  // Opens (when `open`) and starts (`restart`) or resumes the kind's
  // conversation with its profile, request and opening line.
  void start_session(std::uint64_t now_ms, bool restart, bool open);
  // The Agent Creator's review of `agent`: restarts unless the stored
  // review names the same agent byte for byte, and opens the window.
  void review(std::string agent, std::string context, std::uint64_t now_ms);
  // A failed start asked again (the Retry button): the same launch, not a
  // new conversation.
  void retry(std::uint64_t now_ms) { start_session(now_ms, false, false); }

  // ---- per frame of the host window, in this order
  void layout(Rect window);
  bool tick(float dt);
  void prepare(FontSystem& fonts, float scale);
  void paint(ui_paint::UiPainter& painter, Rect clip);
  // The pane's floating layer (menus, popups), over everything else.
  void paint_overlay(ui_paint::UiPainter& painter, Rect clip);

  // ---- input (logical pixels of the host window)
  PointerAnswer pointer_down(float x, float y, FontSystem& fonts);
  PointerAnswer pointer_move(float x, float y, FontSystem& fonts);
  bool pointer_up(float x, float y, std::uint64_t now_ms);
  void pointer_leave();
  void pointer_cancel();
  bool wheel(float x, float y, float delta);
  // Answers whether the window was open before the event.
  bool key(const document_host::EditKey& key);
  std::optional<std::uint8_t> cursor_at(float x, float y) const;

  // ---- the host's side
  // The window fills its own OS window: presses on the title and edges ask
  // the host to move or resize it (`take_window_drag`).
  void set_movable(bool movable);
  WindowDrag take_window_drag() { return std::exchange(window_drag_, {}); }
  // Closes the window as the close button does (the launcher's toggle).
  void close() { close_window(); }
  // Whether the window was closed since the last take.
  bool take_closing() { return std::exchange(closing_, false); }
  // Whether anything is still shown: its fade target is 1 or its fade
  // value above 0.
  bool visible() const { return frame_.fade_target > 0 || frame_.fade > 0; }
  // The composer's caret as the application's frame tick blinks it: the
  // input holding it (none while the window is closed or the pane has no
  // keyboard focus), and the shown state handed back at each flip (a change
  // repaints).
  std::optional<std::uint64_t> caret_input() const;
  void set_caret(bool shown);

  // ---- read access for the host and tests
  Assistant kind() const { return kind_; }
  const std::string& title() const { return title_; }
  bool is_open() const { return open_; }
  bool movable() const { return movable_; }
  bool needs_paint() const { return needs_paint_; }
  void mark_dirty() { needs_paint_ = true; }
  bool pane_pressed() const { return pane_pressed_; }
  const std::optional<Review>& stored_review() const { return review_; }
  const ui_core::FloatingFrame& frame() const { return frame_; }
  Rect bounds() const { return bounds_; }
  Rect frame_rect() const { return frame_.rect(bounds_).frame; }
  Rect pane_rect() const;
  Rect new_rect() const { return new_rect_; }
  float new_width() const { return new_width_; }
  float header_height() const { return header_height_; }
  const std::array<float, 6>& metrics() const { return metrics_; }
  bool new_hover() const { return new_hover_; }
  bool new_pressed() const { return new_pressed_; }
  const std::optional<ui_core::Label>& title_label() const { return title_label_; }
  const std::optional<ui_core::Label>& new_label() const { return new_label_; }
  const std::optional<ui_core::Label>& status_label() const { return status_label_; }
  // The status text the label shows (none without a label).
  std::optional<std::string> status_text() const;
  // The note under it (none without one), and the Retry button under a
  // failed start (its rectangle is empty while it is not shown).
  std::optional<std::string> note_text() const;
  bool retry_shown() const { return retry_shown_; }
  Rect retry_rect() const { return retry_rect_; }
  // What the pane shows now.
  Conversation shown() const;
  hub_slot::HubSlot& slot() { return *slot_; }
  const hub_slot::HubSlot& slot() const { return *slot_; }
  std::uint64_t label_builds() const { return label_builds_; }

 private:
  void sync_conversation();
  // Places the Retry button and the note under the status line.
  void place_status();
  void close_window();
  bool pane_blank() const { return shown().code == 1; }
  std::uint8_t size() const;

  std::unique_ptr<hub_slot::HubSlot> slot_;
  LookSource look_;
  Assistant kind_;
  std::string title_;
  ui_core::FloatingFrame frame_;
  Rect bounds_{0, 0, kWidth, kHeight};
  std::optional<Review> review_;
  std::array<float, 6> metrics_{2, 4, 6, 8, 12, 16};
  float new_width_ = 56;
  float header_height_ = 0;
  Rect new_rect_{0, 0, 0, 0};
  bool new_shown_ = true;
  bool new_hover_ = false, new_pressed_ = false;
  bool retry_shown_ = false, retry_hover_ = false, retry_pressed_ = false;
  Rect retry_rect_{0, 0, 0, 0};
  float note_y_ = 0;
  std::optional<ui_core::Label> title_label_, new_label_, status_label_, retry_label_, note_label_;
  // The failure last written to the log, so each is written once.
  std::optional<std::string> logged_failure_;
  std::optional<std::uint64_t> labels_look_;
  float scale_ = 1;
  bool open_ = false;
  bool movable_ = false;
  bool closing_ = false;
  bool pane_pressed_ = false;
  bool needs_paint_ = true;
  WindowDrag window_drag_;
  std::uint64_t label_builds_ = 0;
};

}  // namespace assistant_window
