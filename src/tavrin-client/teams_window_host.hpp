#pragma once
// The "Teams & people" window in the running client.
//
// The boot builds the window's body (`teams_window::TeamsWindow`) over the
// application's one team feed and its people directory, keeps it with the
// other window bodies and has its window requested hidden. The window sync
// shows the OS window while the body is open, hides it once the user closed
// it, and brings it forward when "Teams & people…" or a ShowTeam asks for
// it again. Each frame of the shown window runs the body's sync, bounds,
// look and prepare steps at the window's logical size and records its body
// picture, handed to the render side only when it changed. The window's
// input goes to the body through the secondary-body port; a press on the
// title or an edge asks the window manager to move or size the window, and
// where there is none the body's own mover follows the pointer until the
// button is released, wherever that happens.
//
// Frame thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "app-loop/frame_steps.hpp"
#include "body-picture/body_picture.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/teams_window_sync.hpp"
#include "teams-window/teams_window.hpp"
#include "ui-shell/input_ports.hpp"

namespace tavrin_client {

class TeamsHost final : public WindowBody,
                        public app_loop::SecondaryFrameBody,
                        public ui_shell::SecondaryBody,
                        public body_picture::BodySource {
 public:
  TeamsHost(std::unique_ptr<teams_window::TeamsWindow> window, ThemeProvider theme, std::shared_ptr<const Look> look,
            text_engine::FontSystem* fonts);
  ~TeamsHost() override;

  teams_window::TeamsWindow& window() { return *window_; }
  const teams_window::TeamsWindow& window() const { return *window_; }
  const body_picture::BodyRecorder& recorder() const { return recorder_; }
  void set_scale(float scale) { scale_ = scale > 0 ? scale : 1.0f; }
  void set_fonts(text_engine::FontSystem* fonts) { fonts_ = fonts; }
  // The picture's version a sheet was last built from (0: none yet).
  std::uint64_t sheet_version = 0;
  std::array<float, 4> background() const;
  // Set when the body asks its window to be shown or brought forward.
  bool raise_wanted = false;

  // --- the look: a new font reshapes every text on the next frame
  void apply_look(const Look& look, bool font_changed) override;

  // --- the per-window frame
  bool frame(float dt, double logical_width, double logical_height) override;
  bool body_visible() const override { return window_->visible(); }
  void paint_body(body_picture::BodyCanvas& canvas) override;

  // --- input (logical pixels of the window)
  bool pointer_move(float x, float y) override;
  std::optional<std::uint32_t> cursor_zone(float x, float y) const override;
  void pointer_leave() override;
  void focus_lost() override;
  void press(float x, float y, bool shift) override;
  bool release(float x, float y, std::uint64_t now_unix_ms) override;
  bool wheel(float x, float y, float lines, bool ctrl_only, bool shift) override;
  bool key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) override;
  ui_shell::WindowGesture take_gesture() override;
  bool take_close() override;
  void close_by_user() override;

  // The OS window the body fills (none before the shell made it): a move
  // or resize with no window manager to take it is carried out here.
  void set_os_window(std::shared_ptr<window_loop::Window> window) { os_window_ = std::move(window); }
  const teams_window::WindowMover& mover() const { return mover_; }

 private:
  std::unique_ptr<teams_window::TeamsWindow> window_;
  ThemeProvider theme_;
  std::shared_ptr<const Look> look_;
  text_engine::FontSystem* fonts_;
  body_picture::BodyRecorder recorder_;
  float scale_ = 1.0f;
  std::uint64_t font_epoch_ = 0;
  ui_shell::WindowGesture gesture_;
  // The fallback move or resize: the press that asked for it, and its
  // mover while the button is held.
  teams_window::WindowDrag pending_drag_;
  float press_x_ = 0, press_y_ = 0;
  teams_window::WindowMover mover_;
  std::shared_ptr<window_loop::Window> os_window_;
  // Ends a fallback move: the pointer is let go whatever the release's place.
  void end_fallback();
};

// The OS resize direction of a frame edge (-1 start, 1 end, 0 neither).
window_loop::ResizeDirection teams_resize_direction(std::int8_t hx, std::int8_t vy);

}  // namespace tavrin_client
