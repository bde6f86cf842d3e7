// The editor window in the running client: its body, its window's
// synchronisation, its frame and its input.
#include "tavrin-client/editor_host.hpp"

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "asset-slot/slot.hpp"
#include "assistant-window/assistant_window.hpp"
#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/host.hpp"
#include "document-host/deck/asset_editor_body.hpp"
#include "document-host/deck/editor_window.hpp"
#include "app-loop/app_loop.hpp"
#include "os/clipboard.hpp"
#include "tavrin-explorer/lib.hpp"
#include "tavrin-client/asset_host.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/inspector_host.hpp"
#include "tavrin-client/browser_window.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/keymaps.hpp"
#include "tavrin-client/teams_window_sync.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace tavrin_client {

namespace {

const ui_icons::IconSet& editor_icons() {
  return ui_icons::IconSet::shared();  // the process's one set: no window builds its own
}

constexpr std::uint64_t kEditorIndex = 0;

text::EditorMotion editor_motion(Motion m) {
  switch (m) {
    case Motion::Left: return text::EditorMotion::Left;
    case Motion::Right: return text::EditorMotion::Right;
    case Motion::Up: return text::EditorMotion::Up;
    case Motion::Down: return text::EditorMotion::Down;
    case Motion::Home: return text::EditorMotion::Home;
    case Motion::End: return text::EditorMotion::End;
    case Motion::PageUp: return text::EditorMotion::PageUp;
    case Motion::PageDown: return text::EditorMotion::PageDown;
  }
  return text::EditorMotion::Left;
}

// The slot's ask as the window's request.
document_host::EditorRequest editor_request(const asset_slot::EditorAsk& ask) {
  using R = document_host::EditorRequest;
  return std::visit(
      [](const auto& a) -> R {
        using T = std::decay_t<decltype(a)>;
        using A = asset_slot::EditorAsk;
        if constexpr (std::is_same_v<T, A::OpenEdit>) {
          return R{R::OpenEdit{a.title, a.subtitle, a.text, a.base, static_cast<std::uint8_t>(a.payload)}};
        } else if constexpr (std::is_same_v<T, A::OpenView>) {
          return R{R::OpenView{a.title, a.subtitle, a.text, static_cast<std::uint8_t>(a.payload)}};
        } else if constexpr (std::is_same_v<T, A::CommitDone>) {
          return R{R::CommitDone{}};
        } else if constexpr (std::is_same_v<T, A::CommitFailed>) {
          return R{R::CommitFailed{a.message}};
        } else {
          return R{R::CommitConflict{a.subtitle, a.message, a.latest}};
        }
      },
      ask.v);
}

}  // namespace

// ---- The body ------------------------------------------------------------------------------

EditorHost::EditorHost(std::unique_ptr<document_host::EditorBody> body, ThemeProvider theme,
                       std::shared_ptr<const Look> look, text_engine::FontSystem* fonts)
    : theme_(std::move(theme)), look_(std::move(look)), fonts_(fonts) {
  auto source = [theme = theme_, look = look_] {
    document_host::EditorLook now;
    now.theme = theme ? theme() : ui_paint::Theme::light();
    now.preset = static_cast<std::uint8_t>(std::min<std::uint32_t>(look ? look->size : 1, 2));
    now.font = look ? look->font : 0;
    return now;
  };
  window_ = std::make_unique<document_host::EditorWindow>(std::move(source), std::move(body));
}

EditorHost::~EditorHost() = default;

void EditorHost::apply_look(const Look&, bool font_changed) {
  // Size and theme are read by the next frame's look step; a new font
  // needs every shaped text again.
  if (font_changed) window_->restyle();
  input_dirty_ = true;
}

std::array<float, 4> EditorHost::background() const {
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme_ ? theme_() : ui_paint::Theme::light());
  return palette.panel;
}

bool EditorHost::frame(float dt, double logical_width, double logical_height) {
  window_->set_size(static_cast<float>(logical_width), static_cast<float>(logical_height));
  window_->tick(dt);
  window_->sync_look(scale_);
  // Like every window that records its body, nothing is laid out or
  // recorded before the client's fonts are there.
  if (fonts_ == nullptr) {
    input_dirty_ = false;
    return false;
  }
  const bool frames = window_->settle(*fonts_, scale_);
  body_picture::record_body(recorder_, static_cast<float>(logical_width), static_cast<float>(logical_height), scale_,
                            editor_icons(), *fonts_, *window_, window_->overlay_quads(), window_->overlay_glyphs());
  input_dirty_ = false;
  return frames;
}

bool EditorHost::take_dirty() { return std::exchange(input_dirty_, false) || window_->dirty(); }

// ---- Input ----------------------------------------------------------------------------------

bool EditorHost::pointer_move(float x, float y) {
  const bool changed = window_->pointer_move(x, y);
  if (changed) input_dirty_ = true;
  return changed;
}

std::optional<std::uint32_t> EditorHost::cursor_zone(float x, float y) const {
  // The body answers 1 + a frame resize cursor (zones 0 to 3), 1 + zone 4
  // over its split's divider (the column-resize shape), or 0.
  const std::uint8_t cursor = window_->cursor_at(x, y);
  if (cursor == 0) return std::nullopt;
  return static_cast<std::uint32_t>(cursor - 1);
}

void EditorHost::pointer_leave() { window_->pointer_leave(); }

void EditorHost::focus_lost() { window_->cancel_press(); }

void EditorHost::press(float x, float y, bool shift) { window_->pointer_down(x, y, shift); }

bool EditorHost::release(float x, float y, std::uint64_t) {
  window_->pointer_release(x, y);
  input_dirty_ = true;
  return false;
}

bool EditorHost::wheel(float x, float y, float lines, bool, bool shift) { return window_->wheel(x, y, lines, shift); }

bool EditorHost::key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  if (!key.pressed) return false;
  document_host::EditorBody& body = window_->body();
  if (!body.is_open()) return false;
  std::uint32_t mods = 0;
  if (shift) mods |= window_loop::kModShift;
  if (ctrl_only) mods |= window_loop::kModCtrl;
  const std::optional<EditorCommand> command =
      editor_key_command(key_press(key, mods), [] { return os::clipboard::get_text(); });
  if (!command) return false;
  namespace c = editor_command;
  std::visit(
      [&](const auto& cmd) {
        using T = std::decay_t<decltype(cmd)>;
        if constexpr (std::is_same_v<T, c::Insert>) body.insert_text(cmd.text);
        if constexpr (std::is_same_v<T, c::NewLine>) body.newline();
        if constexpr (std::is_same_v<T, c::Indent>) body.indent(cmd.shift);
        if constexpr (std::is_same_v<T, c::DeleteBackward>) body.backspace();
        if constexpr (std::is_same_v<T, c::DeleteForward>) body.delete_forward();
        if constexpr (std::is_same_v<T, c::Escape>) window_->close_request();
        if constexpr (std::is_same_v<T, c::SelectAll>) body.select_all();
        if constexpr (std::is_same_v<T, c::Undo>) body.undo();
        if constexpr (std::is_same_v<T, c::Redo>) body.redo();
        if constexpr (std::is_same_v<T, c::Copy>) copy_text_ = body.copy();
        if constexpr (std::is_same_v<T, c::Cut>) copy_text_ = body.cut();
        if constexpr (std::is_same_v<T, c::Move>) body.motion(editor_motion(cmd.motion), cmd.shift);
      },
      *command);
  input_dirty_ = true;
  return true;
}

void EditorHost::close_by_user() {
  window_->close_request();
  input_dirty_ = true;
}

// ---- Boot and the application's record ---------------------------------------------------

namespace {

// The asset editor's tree chart previews style their cards by the
// explorer's tree node kinds, in their order; any other type gets the
// chart's fallback.
std::vector<treechart::NodeStyle> editor_node_kinds() {
  const auto chart_colour = [](const tavrin_explorer::Rgba& c) { return treechart::Rgba{c.a, c.r, c.g, c.b}; };
  std::vector<treechart::NodeStyle> out;
  for (const tavrin_explorer::TreeNodeKind& k : tavrin_explorer::tree_node_kinds()) {
    treechart::NodeStyle s;
    s.node_type = k.key;
    s.label = k.display;
    s.icon = k.icon;
    s.light_fill = chart_colour(k.light_fill);
    s.light_ink = chart_colour(k.light_ink);
    s.dark_fill = chart_colour(k.dark_fill);
    s.dark_ink = chart_colour(k.dark_ink);
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

bool boot_editor_window(ui_shell::App& app) {
  ClientApp& state = client(app, "editor boot");
  // Without fonts nothing could be shaped: the window gets the empty body.
  std::unique_ptr<document_host::EditorBody> body;
  if (state.fonts != nullptr) {
    body = std::make_unique<document_host::AssetEditorBody>(*state.fonts, editor_node_kinds());
  } else {
    body = std::make_unique<document_host::EmptyEditorBody>();
  }
  state.bodies.editor = std::make_unique<EditorHost>(std::move(body), window_theme_provider(state.theme_index),
                                                     state.look, state.fonts);
  return true;
}

EditorHost* editor_host(ui_shell::App& app) {
  if (!app.init || !app.hooks) return nullptr;
  return dynamic_cast<EditorHost*>(client(app, "editor").bodies.editor.get());
}

// ---- The window's synchronisation --------------------------------------------------------

namespace {

// The editor's step with the asset slot; whether asks were delivered.
bool editor_step(ui_shell::App& app, EditorHost* host, asset_slot::AssetSlot& slot) {
  const bool windowed = app.editor.has_value() && host != nullptr;
  // The outcome first: an ask applied after it (a reopening) would discard it.
  if (windowed) {
    if (auto report = host->window().body().take_outcome()) {
      const bool commit = report->text.has_value();
      slot.commit_reported(std::move(*report));
      // The commit's time-out runs from now, whatever wakes the loop next.
      if (commit) start_commit_clock(app, slot);
    }
  }
  bool delivered = false;
  std::vector<asset_slot::EditorAsk> asks = slot.take_editor_asks();
  if (!asks.empty()) {
    if (windowed) {
      for (const asset_slot::EditorAsk& ask : asks) host->window().apply_event(editor_request(ask));
      if (app.editor->window) app.editor->window->set_title(host->window().body().title());
      delivered = true;
    } else {
      std::fprintf(stderr, "[asset] %zu editor ask(s) with no editor window this session; dropped\n", asks.size());
      slot.end_dialog();
    }
  }
  const bool open = windowed && host->window().body().is_open();
  if (!open && (slot.dialog_open() || slot.under_edit())) slot.end_dialog();
  return delivered;
}

}  // namespace

void sync_editor(ui_shell::App& app) {
  EditorHost* host = editor_host(app);
  bool raise = false;
  if (app.init && app.hooks) {
    if (const std::shared_ptr<asset_slot::AssetSlot>& slot = client(app, "editor sync").assets)
      raise = editor_step(app, host, *slot);
  }
  if (!app.editor) return;
  if (host == nullptr) return;
  ui_shell::SecondaryWindow& w = *app.editor;
  const document_host::EditorBody& body = host->window().body();
  const bool open = body.is_open();
  auto hide = [&] {
    w.visible = false;
    w.built = false;
    app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Hide, w.window_id));
  };
  if (!body.own_window()) {
    if (w.visible) hide();
    return;
  }
  ui_shell::raise_main_for_prompt(app, w);
  if (!w.visible && open) {
    w.visible = true;
    w.built = false;
    host->sheet_version = 0;  // the first frame after showing is drawn afresh
    // The shell has no show command: a window shows itself (as the
    // browser's does), and its redraw reason asks its first frame.
    if (w.window) w.window->set_visible(true);
    w.push_reason("show");
    return;
  }
  if (w.visible && open) {
    if (raise) {
      app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, w.window_id));
      w.push_reason("show");
    }
    return;
  }
  if (w.visible) hide();
}

// ---- The frame --------------------------------------------------------------------------------

ui_shell::WindowFrame editor_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                   const ui_shell::FrameRequest& request) {
  // The frame answers every input the window took before it: a packet
  // carries the earliest one's instant, no packet drops it.
  const std::optional<double> input_ms = hooks.take_input(request.window);
  EditorHost* host = editor_host(app);
  if (host != nullptr) {
    host->set_scale(request.scale);
    host->set_fonts(client(app, "editor frame").fonts);
  }
  // A scripted run that captures this window reads its next frame back.
  GoldenRun* capture = secondary_capture(app, GoldenScene::Window::Editor);
  const auto build = [&](ui_shell::SecondaryWindow& w,
                         const app_loop::PacketAsk& ask) -> std::optional<app_loop::BuiltPacket> {
    const body_picture::SharedPicture& picture = host->recorder().picture();
    if (!picture || !ask.wants(picture->version, host->sheet_version)) return std::nullopt;
    host->sheet_version = picture->version;
    if (ask.readback) send_secondary_readback(app, *capture, w.window_id);
    // The whole picture over the editor's panel colour.
    return picture_packet(w, request.size.width, request.size.height, host->background(), picture);
  };
  ui_shell::WindowFrame out = app_loop::secondary_window_frame(app, ui_shell::window_kinds::kEditor, kEditorIndex,
                                                               request, host, build, capture != nullptr);
  if (out.packet) std::visit([&](auto& frame) { frame.stamps.input_ms = input_ms; }, out.packet->packet);
  return out;
}

// ---- The application's hooks --------------------------------------------------------------

void ClientHooks::sync_editor_window(ui_shell::App& app) { sync_editor(app); }

ui_shell::WindowFrame ClientHooks::editor_window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request) {
  return editor_frame(app, *this, request);
}

// The carets the frame tick blinks: the assistants' composers and the
// Teams & people window's fields.
std::optional<std::uint64_t> ClientHooks::caret_input(const ui_shell::App& app, ui_shell::CaretWindow window) const {
  if (!app.init) return std::nullopt;
  using W = ui_shell::CaretWindow;
  switch (window) {
    case W::Assistant0:
    case W::Assistant1: {
      const std::size_t index = window == W::Assistant0 ? 0 : 1;
      const auto* host = dynamic_cast<const AssistantHost*>(state.bodies.assistants[index].get());
      return host != nullptr ? host->window().caret_input() : std::nullopt;
    }
    case W::Teams: return teams_caret_input(state);
    case W::Editor: break;
  }
  return std::nullopt;
}

void ClientHooks::set_caret(ui_shell::App& app, ui_shell::CaretWindow window, bool shown) {
  using W = ui_shell::CaretWindow;
  switch (window) {
    case W::Assistant0:
    case W::Assistant1:
      if (AssistantHost* host = assistant_host(app, window == W::Assistant0 ? 0 : 1)) host->window().set_caret(shown);
      break;
    case W::Teams: set_teams_caret(app, shown); break;
    case W::Editor: break;
  }
}

ui_shell::SecondaryBody* ClientHooks::secondary_body(ui_shell::App& app, std::int64_t kind, std::uint64_t index) {
  if (kind == ui_shell::window_kinds::kEditor && index == kEditorIndex) return editor_host(app);
  if (kind == ui_shell::window_kinds::kBrowser && index == 0) return browser_window_body(app);
  if (kind == ui_shell::window_kinds::kTeams && index == 0) return teams_secondary_body(app);
  if (kind == ui_shell::window_kinds::kAssistant && index < 2) return assistant_host(app, index);
  if (kind == ui_shell::window_kinds::kInspector && index == 0) return inspector_host(app);
  return app_loop::FrameHooks::secondary_body(app, kind, index);
}

}  // namespace tavrin_client
