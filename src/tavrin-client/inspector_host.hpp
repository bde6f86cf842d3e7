#pragma once
// The event inspector window in the running client.
//
// The boot builds the window's body (`inspector_window::InspectorWindow`,
// on the pipeline pool when there is one), keeps it with the other window
// bodies and has its window requested hidden ("[app] inspector window ready
// (hidden until a Hub channel's "Show changes" opens it)"). The hub's two asks reach it once
// per tick through the frame tick: a resolve ask (an event id pressed in a
// hub hosting, taken from the hub shell) and a changes ask (the wire pump's
// Show changes, kept on the application record until the tick takes it).
// The window sync shows the OS window while the body is open and hides it
// once the user closed it; each frame of the shown window lays the body out
// at the window's logical size, steps, prepares and records its picture.
//
// Frame thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "app-loop/frame_steps.hpp"
#include "body-picture/body_picture.hpp"
#include "tavrin-client/client_app.hpp"
#include "ui-shell/input_ports.hpp"

// The inspector window's body is named, not defined, here: the files that
// boot, sync or frame the window do not compile the window's internals
// (inspector_host.cpp and the files that reach into the body include
// inspector-window/inspector_window.hpp).
namespace inspector_window {
class InspectorWindow;
struct ResolveAsk;
struct WindowLook;
}  // namespace inspector_window

namespace app_loop {
class FrameHooks;  // app_loop.hpp
}

namespace tavrin_client {

class InspectorHost final : public WindowBody,
                            public app_loop::SecondaryFrameBody,
                            public ui_shell::SecondaryBody,
                            public body_picture::BodySource {
 public:
  InspectorHost(std::unique_ptr<inspector_window::InspectorWindow> window, ThemeProvider theme,
                text_engine::FontSystem* fonts);
  ~InspectorHost() override;

  inspector_window::InspectorWindow& window() { return *window_; }
  const inspector_window::InspectorWindow& window() const { return *window_; }
  const body_picture::BodyRecorder& recorder() const { return recorder_; }
  void set_scale(float scale) { scale_ = scale > 0 ? scale : 1.0f; }
  void set_fonts(text_engine::FontSystem* fonts) { fonts_ = fonts; }
  std::array<float, 4> background() const;
  std::uint64_t sheet_version = 0;
  bool raise_wanted = false;

  void apply_look(const Look& look, bool font_changed) override;

  bool frame(float dt, double logical_width, double logical_height) override;
  bool body_visible() const override;
  void paint_body(body_picture::BodyCanvas& canvas) override;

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

 private:
  std::unique_ptr<inspector_window::InspectorWindow> window_;
  ThemeProvider theme_;
  text_engine::FontSystem* fonts_;
  body_picture::BodyRecorder recorder_;
  float scale_ = 1.0f;
  ui_shell::WindowGesture gesture_;
};

// The look as the inspector reads it: the derived hub look of the main
// window's theme index (`derived_hub_theme`) and the application's size and
// font, its version moving with either.
inspector_window::WindowLook inspector_look(const ClientApp& c);

// Boot: builds the body; answers whether it exists (its window is then
// requested).
bool boot_inspector_window(ui_shell::App& app);
InspectorHost* inspector_host(ui_shell::App& app);
// Shows the window while the body is open, hides it once closed, raises it
// when asked.
void sync_inspector(ui_shell::App& app, bool raise);
ui_shell::WindowFrame inspector_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                      const ui_shell::FrameRequest& request);

// The hub shell's pending resolve ask as the inspector takes it: the
// event's number and kind as its header, its channel's title as the author,
// and the request's body moved into the ask's payload, not copied (the
// request is left without a body): the frame tick's hand-over.
inspector_window::ResolveAsk take_resolve_ask(hub_slot::InspectRequest& request);

}  // namespace tavrin_client
