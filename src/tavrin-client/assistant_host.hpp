#pragma once
// The two assistant windows in the running client ("Vezevuru RA", index 0;
// "Agent Creator", index 1).
//
// The boot builds both bodies (`assistant_window::AssistantWindow`) over the
// one hub shell, the hub's people directory and the text settings the hub
// tabs share, keeps them with the other window bodies and has their windows
// requested hidden. The window sync shows an assistant's OS window while its
// body is open and hides it once closed. Each frame of a shown window runs
// the body's layout, tick and prepare at the window's logical size and
// records its body picture, handed to the render side only when it changed.
// The launcher's "AI" entry toggles the Vezevuru RA; a Review with AI
// request hands its agent to the Agent Creator. The hub step of the slot
// pump advances the mock counterpart's script, and the pump wakes at the
// hub's own next deadline (the live hub's, or the counterpart's next step).
//
// Frame thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app-loop/frame_steps.hpp"
#include "body-picture/body_picture.hpp"
#include "tavrin-client/client_app.hpp"
#include "ui-shell/input_ports.hpp"

// The assistant window's body is named, not defined, here: the files that
// boot, sync or frame the windows do not compile the window's internals
// (assistant_host.cpp and the files that reach into the body include
// assistant-window/assistant_window.hpp).
namespace assistant_window {
class AssistantWindow;
}  // namespace assistant_window

namespace document_host {
struct EditKey;
}  // namespace document_host

namespace app_loop {
class FrameHooks;  // app_loop.hpp
}

namespace tavrin_client {

class AssistantHost final : public WindowBody,
                            public app_loop::SecondaryFrameBody,
                            public ui_shell::SecondaryBody,
                            public body_picture::BodySource {
 public:
  AssistantHost(std::unique_ptr<assistant_window::AssistantWindow> window, ThemeProvider theme,
                text_engine::FontSystem* fonts);
  ~AssistantHost() override;

  assistant_window::AssistantWindow& window() { return *window_; }
  const assistant_window::AssistantWindow& window() const { return *window_; }
  const body_picture::BodyRecorder& recorder() const { return recorder_; }
  void set_scale(float scale) { scale_ = scale > 0 ? scale : 1.0f; }
  void set_fonts(text_engine::FontSystem* fonts) { fonts_ = fonts; }
  // The picture's version a sheet was last built from (0: none yet).
  std::uint64_t sheet_version = 0;
  std::array<float, 4> background() const;

  // --- the look: a new font reshapes the pane's texts
  void apply_look(const Look& look, bool font_changed) override;

  // --- the per-window frame
  bool frame(float dt, double logical_width, double logical_height) override;
  bool body_visible() const override;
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
  void paste(const std::string& text) override;
  ui_shell::WindowGesture take_gesture() override;
  bool take_close() override;
  void close_by_user() override;

 private:
  std::unique_ptr<assistant_window::AssistantWindow> window_;
  ThemeProvider theme_;
  text_engine::FontSystem* fonts_;
  body_picture::BodyRecorder recorder_;
  float scale_ = 1.0f;
  ui_shell::WindowGesture gesture_;
};

// The assistant's key as the hub pane takes it: typed text, the editing
// keys, and with Ctrl alone select all, copy and cut and Ctrl+Enter; none
// for every other key.
std::optional<document_host::EditKey> assistant_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only);

// Boot: builds both bodies over the hub's shell and directory with the
// hub tabs' text settings; answers which exist (their windows are then
// requested).
std::array<bool, 2> boot_assistant_windows(ui_shell::App& app,
                                           std::shared_ptr<hub_slot::TextSettingsCell> text_settings);
// Assistant `index`'s body; none before the boot built it.
AssistantHost* assistant_host(ui_shell::App& app, std::size_t index);
// The launcher's "AI" entry: closes an open Vezevuru RA, else starts or
// resumes its conversation (which opens it); then its window follows.
void toggle_orchestrator(ui_shell::App& app, std::uint64_t now_ms);
// Review with AI: the Agent Creator takes the agent (its id) and its name
// as the review's context, and its window is shown.
bool review_with_assistant(ui_shell::App& app, std::string_view agent_id, std::string_view agent_name,
                           std::uint64_t now_ms);
// `sync_assistant_window`: the window shows while its body is open and
// hides once closed; `raise` brings an open window to the front with the
// keys (a window just shown comes up in front by itself).
void sync_assistant(ui_shell::App& app, std::size_t index, bool raise = false);
ui_shell::WindowFrame assistant_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                      const ui_shell::FrameRequest& request, std::size_t index);
// The hub step's mock half: runs the counterpart's steps due at `now_ms`;
// true when the transcript moved (the shell's version moved by one).
bool advance_counterpart(hub_slot::ShellCell& shell, std::uint64_t now_ms);
// When the hub must run again without input: the live hub's next deadline,
// or the mock counterpart's next scripted step (wall-clock ms).
std::optional<std::uint64_t> hub_next_due(hub_slot::ShellCell& shell);
// Each present and shown assistant window gets `reason`.
void damage_assistants(ui_shell::App& app, ui_shell::Reason reason);

}  // namespace tavrin_client
