#pragma once
// The dashboard browser in a window of its own.
//
// The browser belongs to the main window's viewer (its listing, selection,
// search and versions live there); when the "Dashboards" window exists the
// viewer's browser switches to its own-window layout and this body shows it
// in that window: each frame of the shown window paints the browser at the
// window's logical size into a retained body picture, and the render side
// gets a sheet carrying that picture only when it changed (or when a
// scripted run reads the window back). The window's events go to the
// browser through the secondary-body port: pointer, wheel, keys, the
// frame's move and resize gestures, and the close button.
//
// The main window's viewer steps the browser's animations with its own
// frames (it does in either placement), so the window's frame never
// advances them a second time: it only asks whether they still run. While
// the window shows, every main-window frame asks it for a frame too, since
// the listing, the selection and the fades change in the main window's
// viewer. Frame thread only.
#include <array>
#include <cstdint>
#include <optional>

#include "app-loop/frame_steps.hpp"
#include "body-picture/body_picture.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/input_ports.hpp"

namespace dashboard {
class Browser;
class Viewer;
}  // namespace dashboard

namespace app_loop {
class FrameHooks;
}

namespace tavrin_client {

struct ClientApp;  // client_app.hpp

class BrowserWindowBody final : public app_loop::SecondaryFrameBody,
                                public ui_shell::SecondaryBody,
                                public body_picture::BodySource {
 public:
  // `app` is the application whose main viewer holds the browser; borrowed
  // for the body's life (the body lives in that application's record).
  explicit BrowserWindowBody(ui_shell::App& app);

  const body_picture::BodyRecorder& recorder() const { return recorder_; }
  // The window's scale for the next frame and the next events.
  void set_scale(float scale) { scale_ = scale > 0 ? scale : 1.0f; }
  // The picture version a sheet was last built from (0: none yet, or the
  // window was shown again and must be drawn afresh).
  std::uint64_t sheet_version = 0;
  // The shown preview (its key and recording) a sheet was last built with:
  // a preview recorded again is drawn again though the picture that names
  // it stayed the same.
  std::uint64_t sheet_preview = 0;
  // The window is hidden, or shown and not yet drawn: its first picture
  // after showing is its background alone. That picture costs the render
  // side next to nothing, so the window is on the screen in the frame after
  // the key; the browser's own first picture follows in the next frame
  // (its first drawing after start builds the body passes' shaders, longer
  // than a frame on the software rasteriser, and the frame's fade starts
  // from transparent anyway). Scripted runs draw the browser at once.
  bool opening = false;
  // That first picture: no layers, the window's logical viewport.
  body_picture::SharedPicture opening_picture() const;
  // The window's background under the picture (linear RGBA): the browser
  // palette's panel colour.
  std::array<float, 4> background() const;

  // --- the frame: the browser painted at the logical size; answers whether
  // its animations still run.
  bool frame(float dt, double logical_width, double logical_height) override;
  void paint_body(body_picture::BodyCanvas& canvas) override;

  // --- input (logical pixels of the browser's window)
  bool pointer_move(float x, float y) override;
  std::optional<std::uint32_t> cursor_zone(float x, float y) const override;
  void pointer_leave() override;
  void focus_lost() override;
  void press(float x, float y, bool shift) override;
  bool release(float x, float y, std::uint64_t now_unix_ms) override;
  bool wheel(float x, float y, float lines, bool ctrl_only, bool shift) override;
  // The browser's keys; true when the key closed the browser (Escape on an
  // open browser, or on one already closing).
  bool key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) override;
  ui_shell::WindowGesture take_gesture() override;
  bool is_open() const override;
  // The window's close button: the browser closes, the document host
  // forgets its open browser.
  void close_by_user() override;

 private:
  dashboard::Browser* browser() const;
  // The window's rectangle in logical pixels.
  ui_paint::Rect rect() const;

  ui_shell::App* app_;
  body_picture::BodyRecorder recorder_;
  float scale_ = 1.0f;
  float width_ = 1.0f, height_ = 1.0f;
  ui_shell::WindowGesture gesture_;
};

// The browser window's body; built on first use once the browser window
// and the main viewer exist, none before.
BrowserWindowBody* browser_window_body(ui_shell::App& app);

// The frame of the browser's window. A scripted run whose scene captures
// the browser window asks its read-back here, with a sheet built even when
// the picture did not change.
// A body window's picture as its sheet packet: the window's next serial,
// its physical size, the picture over `background`, stamped with the render
// clock. The browser and the editor window send their frames this way.
app_loop::BuiltPacket picture_packet(ui_shell::SecondaryWindow& w, std::uint32_t width, std::uint32_t height,
                                     const std::array<float, 4>& background,
                                     const body_picture::SharedPicture& picture);

ui_shell::WindowFrame browser_window_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                           const ui_shell::FrameRequest& request);

// A main-window frame: the shown browser window is asked for a frame too
// (its browser lives in the main window's viewer, which this frame moved);
// a hidden one forgets its last sheet, so its first frame after showing is
// drawn afresh.
void follow_main_frame(ui_shell::App& app);

// The direction of an operating-system resize for the browser frame's
// resize zone (0 the left or right edge, 1 the top or bottom edge, 2 and 3
// the corner pairs), taken from the side of the window the point lies on.
window_loop::ResizeDirection browser_resize_direction(std::uint8_t zone, float x, float y, float width,
                                                      float height);

// The browser window's least size and size for the size setting
// (`browser_window_size`): called as the window follows its drawer.
void fit_browser_window_to_size(ui_shell::App& app, ClientApp& state);

}  // namespace tavrin_client
