#pragma once
// The editor window in the running client.
//
// The boot builds the editor's body (`document_host::EditorWindow` over the
// explorer's asset editor) over the application's look and theme cell,
// keeps it with the other window bodies and has its window requested
// hidden. The window synchronisation is also the editor's step with the
// asset slot: the outcome the last input left goes to the slot first, then
// the slot's asks open, fail, rebase or close the editor; then it shows
// the window while the editor is open in a window of its own and hides it
// otherwise. Each frame of the shown window ticks the editor, lays it out
// at the window's logical size, keeps its look, records its body picture
// (published only when it changed) and hands the render side a sheet of
// that picture. The window's input goes to the
// editor through the secondary-body port.
//
// Frame thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app-loop/frame_steps.hpp"
#include "body-picture/body_picture.hpp"
#include "tavrin-client/client_app.hpp"
#include "ui-shell/input_ports.hpp"

namespace document_host {
class EditorWindow;
class EditorBody;
}  // namespace document_host

namespace app_loop {
class FrameHooks;  // app_loop.hpp
}

namespace tavrin_client {

class EditorHost final : public WindowBody, public app_loop::SecondaryFrameBody, public ui_shell::SecondaryBody {
 public:
  // `fonts` is the application's font system (borrowed; none shapes no
  // text); `theme` and `look` are read on every frame.
  EditorHost(std::unique_ptr<document_host::EditorBody> body, ThemeProvider theme, std::shared_ptr<const Look> look,
             text_engine::FontSystem* fonts);
  ~EditorHost() override;

  document_host::EditorWindow& window() { return *window_; }
  const document_host::EditorWindow& window() const { return *window_; }
  const body_picture::BodyRecorder& recorder() const { return recorder_; }
  // The window's scale for the next frame (the frame request's).
  void set_scale(float scale) { scale_ = scale > 0 ? scale : 1.0f; }
  // The font system the editor's texts are shaped with (none: no text).
  void set_fonts(text_engine::FontSystem* fonts) { fonts_ = fonts; }

  // --- the look (a font change restyles the editor)
  void apply_look(const Look& look, bool font_changed) override;

  // --- the per-window frame: the editor laid out at the logical size, its
  // look kept, the picture recorded; answers whether it wants further frames.
  bool frame(float dt, double logical_width, double logical_height) override;
  // The picture's version a sheet was last built from (0: none yet).
  std::uint64_t sheet_version = 0;
  // The window background under the picture (linear RGBA): the editor's
  // panel colour of the current theme.
  std::array<float, 4> background() const;

  // --- input (the window's events; coordinates in logical pixels)
  bool pointer_move(float x, float y) override;
  std::optional<std::uint32_t> cursor_zone(float x, float y) const override;
  void pointer_leave() override;
  void focus_lost() override;
  void press(float x, float y, bool shift) override;
  bool release(float x, float y, std::uint64_t now_unix_ms) override;
  bool wheel(float x, float y, float lines, bool ctrl_only, bool shift) override;
  bool key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) override;
  // The text a copy or cut left for the clipboard, taken.
  std::optional<std::string> take_copy_text() override { return std::exchange(copy_text_, std::nullopt); }
  // The user closed the window: the editor closes unless it is committing
  // (unsaved edits ask first).
  void close_by_user() override;
  // The editor's redraw flag, taken (input that changed it asks a frame).
  bool take_dirty();

 private:
  std::unique_ptr<document_host::EditorWindow> window_;
  ThemeProvider theme_;
  std::shared_ptr<const Look> look_;
  text_engine::FontSystem* fonts_;
  body_picture::BodyRecorder recorder_;
  float scale_ = 1.0f;
  bool input_dirty_ = false;
  std::optional<std::string> copy_text_;
};

// Boot: builds the editor body and keeps it as the application's editor
// body. Answers whether it exists (its window is then requested).
bool boot_editor_window(ui_shell::App& app);

// The application's editor body; none before the boot built it.
EditorHost* editor_host(ui_shell::App& app);

// `sync_editor_window`. First the editor's step with the asset slot: the
// editor's pending outcome goes to `AssetSlot::commit_reported` (before any
// ask, so a reopening never discards an unreported commit); then the slot's
// asks, in order, go to the editor and the window takes the editor's title
// (without an editor window they are dropped with "[asset] {n} editor
// ask(s) with no editor window this session; dropped" and the slot's edit
// state ends); an editor no longer open ends the slot's dialog. Then the
// window: shown while the editor is open in a window of its own (raised
// when asks were delivered), hidden otherwise; while the main window's
// prompt is open a shown editor brings the main window forward once.
void sync_editor(ui_shell::App& app);

// The frame of the editor's window (kind editor, index 0); `hooks` hands
// over the window's pending input instant.
ui_shell::WindowFrame editor_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                   const ui_shell::FrameRequest& request);

}  // namespace tavrin_client
