#pragma once
// The application's frame hooks: app-loop's frame hooks (the render side's
// executor, the frame loop) with the application's record and its answers
// to the window shell's questions. Only the files that make the hooks,
// implement them or call them through this type include this header; the
// rest reach the record through `client(app)` (client_app.hpp), which
// compiles none of the frame loop and the render side.
//
// Frame thread only, like the `App` itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app-loop/app_loop.hpp"
#include "render-core/mesh.hpp"
#include "tavrin-client/client_app.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/retained.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client {

// The application's hooks: the frame hooks of the render side plus the
// application's record.
class ClientHooks : public app_loop::FrameHooks {
 public:
  using app_loop::FrameHooks::FrameHooks;
  ClientApp state;

  // The root windows' frames carry the application's chrome (and an open
  // settings window) over the render side's stage.
  ui_shell::WindowFrame window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request) override;
  // Every window event through the window input routing (app-loop's
  // input), then the follow-ups of the root window's input.
  void handle_input(ui_shell::App& app, ui_shell::WindowId window, const ui_shell::ShellInputEvent& event) override;
  // The routing's questions, answered for this application (client_hooks.cpp).
  ui_shell::RootInput* root_input(ui_shell::App& app, std::size_t index) override;
  void run_titlebar_button(ui_shell::App& app, std::size_t root_index, std::size_t button) override;
  bool has_document_host(const ui_shell::App& app) const override { return state.host != nullptr; }
  void host_set_browser_open(ui_shell::App& app, bool open) override;
  std::uint32_t main_theme_index(const ui_shell::App& app) const override { return *state.theme_index; }
  void toggle_theme(ui_shell::App& app, std::uint32_t theme, ui_shell::Reason reason) override;
  void toggle_browser(ui_shell::App& app, std::size_t root_index) override;
  // The P key: the control host's tour over the current dashboard's panes.
  void start_tour(ui_shell::App& app) override;
  // The [Y] key: on the main window it toggles the gallery (the mock
  // dashboard set itself is seeded by the mock host on its first run).
  void seed_mock_dashboards(ui_shell::App& app, std::size_t root_index) override;
  void build_docked_browser(ui_shell::App& app) override;
  void close_root_window(ui_shell::App& app, std::size_t index, bool rehome, ui_shell::Reason reason) override;
  // Satellite root windows (satellites.cpp): the window's content holding
  // the request's pane or dashboard; a refused window sends it home.
  std::unique_ptr<ui_shell::RootContent> build_satellite(ui_shell::App& app, const ui_shell::WindowRequest& request,
                                                         const std::shared_ptr<window_loop::Window>& window) override;
  void satellite_refused(ui_shell::App& app, const ui_shell::WindowRequest& request) override;
  // The pane drag between root windows (`App::panel_drag` mirrors it).
  void on_drag(ui_shell::App& app, std::size_t root_index) override;
  void end_drag(ui_shell::App& app) override;
  void drag_over(ui_shell::App& app) override;
  void sync_browser_window(ui_shell::App& app) override;
  // The editor window (editor_host.cpp): its window follows the editor's
  // open state, its frame records the editor's body picture, its body
  // takes the window's input.
  void sync_editor_window(ui_shell::App& app) override;
  // The Teams & people window (teams_window_host.cpp): shown while its body
  // is open, hidden once the user closed it.
  void sync_teams_window(ui_shell::App& app) override;
  // The assistant windows (assistant_host.cpp): shown while their body is
  // open, hidden once closed; the hub shell's version around their input.
  void sync_assistant_window(ui_shell::App& app, std::size_t index) override;
  std::optional<std::uint64_t> hub_revision(const ui_shell::App& app) const override;
  // The event inspector (inspector_host.cpp): its window sync, due step,
  // size request and title, and the hub's two asks.
  void sync_inspector_window(ui_shell::App& app, bool raise) override;
  bool inspector_exists(const ui_shell::App& app) const override;
  bool inspector_on_due(ui_shell::App& app) override;
  std::optional<window_loop::LogicalSize> take_inspector_size_request(ui_shell::App& app) override;
  std::string inspector_title(const ui_shell::App& app) const override;
  bool take_hub_show_changes(ui_shell::App& app) override;
  std::optional<std::uint64_t> take_hub_inspect_event(ui_shell::App& app) override;
  void inspector_show_changes(ui_shell::App& app) override;
  void inspector_refresh(ui_shell::App& app, std::uint64_t event) override;
  std::optional<double> inspector_animating(const ui_shell::App& app) const override;
  ui_shell::SecondaryBody* secondary_body(ui_shell::App& app, std::int64_t kind, std::uint64_t index) override;
  // The carets of the assistants' and the Teams & people windows
  // (editor_host.cpp): the frame tick keeps their blink and wakes the loop
  // at each flip.
  std::optional<std::uint64_t> caret_input(const ui_shell::App& app, ui_shell::CaretWindow window) const override;
  void set_caret(ui_shell::App& app, ui_shell::CaretWindow window, bool shown) override;
  ui_shell::WindowFrame editor_window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request);
  // The browser lives in its own window whenever that window exists (it
  // stays a drawer of the main window when the window was not requested or
  // was refused), except while the gallery shows its samples: they are a
  // drawer under the gallery's dialog in the main window.
  bool browser_docked(const ui_shell::App&) const override { return state.gallery; }
  // A root window's dashboards, once its viewer is built.
  app_loop::RootViewer* root_viewer(ui_shell::App& app, ui_shell::RootWindow& root) override;
  // DASH_PHASE_LOOP as the boot read it.
  bool phase_loop(const ui_shell::App&) const override { return state.phase_loop; }
  // DASH_STALL_MS as the boot read it.
  std::optional<std::uint64_t> stall_ms(const ui_shell::App&) const override { return state.stall_ms; }
  // The main window's deck of slides (deck_host.cpp).
  app_loop::RootDeck* root_deck(ui_shell::App& app, ui_shell::RootWindow& root) override;
  // The dashboard host step: the document host's answers, its landed
  // dashboards joining the main viewer; its next wake while it works.
  void pump_slots(ui_shell::App& app) override;
  // The follow-up to a root window's input and frames: the slot pump (main
  // window) and the viewer's new-dashboard request.
  void after_input(ui_shell::App& app, std::size_t root_index) override;
  std::optional<ui_shell::Instant> slots_next_deadline(ui_shell::App& app, ui_shell::Instant now) override;
  ui_shell::ServicesBusy services_busy(const ui_shell::App& app) const override;
  // The mock wire's next scripted fire (wire time, Unix ms).
  std::optional<std::uint64_t> wire_next_fire_ms(const ui_shell::App& app) const override;
  // The hub's due time (wall time, Unix ms): the live hub's next deadline,
  // or the mock counterpart's next scripted step. The frame tick fires it
  // at the main window, whose frame runs the slot pump and so the hub step.
  std::optional<std::uint64_t> hub_due_ms(const ui_shell::App& app) const override;
  // The mock agents' next step while the Run section watches one (wall
  // time, Unix ms): the frame tick fires it at the main window likewise.
  std::optional<std::uint64_t> agent_next_run_ms(const ui_shell::App& app) const override;
  // The frame tick's job sources: the team feed's live shell (team_host.cpp).
  std::optional<std::uint64_t> door_next_due(const ui_shell::App& app, std::size_t source) const override;
  void door_kick(ui_shell::App& app, std::size_t source) override;
  // A refused editor window turns asset editing off for the session
  // (asset_host.cpp).
  void secondary_refused(ui_shell::App& app, const ui_shell::WindowRequest& request) override;
  // The scripted run: one read-back of the main window once it asks for
  // the capture, and the settle probe's parts from the main viewer.
  bool wants_readback(ui_shell::App& app, ui_shell::RootWindow& root) override;
  ui_shell::SettleProbe settle_probe_parts(const ui_shell::App& app) const override;

 private:
  // What a root window's input left behind (`after_input`): the tab rename
  // before the slot pump; departed cards and the footer's toggle after it.
  void rename_follow_up(ui_shell::App& app, std::size_t index, ClientRoot& root);
  void card_follow_ups(ui_shell::App& app, std::size_t index, ClientRoot& root);
  void paint_overlay(ui_shell::App& app, ClientRoot& root, std::size_t index, float width, float height,
                     dashboard_gfx::ViewerFrame& frame);
  render_core::Mesh overlay_mesh_;
  ui_paint::DrawLists overlay_lists_;
  // The chrome's texts, queued while it paints and flushed into glyph
  // records at the end of the overlay.
  ui_paint::RetainedText overlay_text_;
  ui_paint::GlyphBatch overlay_glyphs_;
};

}  // namespace tavrin_client
