#include "ui-shell/app.hpp"

#include "base/panic.hpp"
#include "dashboard-scene/clock.hpp"

namespace ui_shell {

std::string_view user_event::label(std::uint64_t kind) {
  static constexpr std::string_view kLabels[] = {"quit", "data", "pump", "rest", "socket", "users", "cut", "notice"};
  return kind < std::size(kLabels) ? kLabels[kind] : std::string_view("other");
}

AppClocks::AppClocks()
    : wall_ms([] {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        return ms < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(ms);
      }),
      process_ms([] { return dashboard_scene::process_clock_ms(); }),
      instant_at_ms([](double t) { return dashboard_scene::instant_at_ms(t); }) {}

App::App() : hooks(std::make_unique<AppHooks>()) {}

std::chrono::nanoseconds App::effective_frame_interval() const {
  return frame_interval.count() == 0 ? kDefaultFrameInterval : frame_interval;
}

WindowFrame AppHooks::window_frame(App& app, const FrameRequest& request) { return WindowFrame{}; }

void AppHooks::begin_close_flow(App& app) { app.queue_command(ShellCommand::simple(ShellCommand::Kind::Exit)); }

void AppHooks::close_root_window(App& app, std::size_t index, bool flag, Reason reason) {
  TAVRIN_ASSERT(index < app.roots.size(), "close after init");
  if (app.init && app.init->executor) app.init->executor->remove_window(app.roots[index].window_id);
  app.roots.erase(app.roots.begin() + static_cast<std::ptrdiff_t>(index));
}

WindowKind window_kind(const App& app, WindowId window) {
  for (std::size_t i = 0; i < app.roots.size(); ++i)
    if (app.roots[i].window_id == window) return {window_kinds::kRoot, i};
  if (app.browser && app.browser->window_id == window) return {window_kinds::kBrowser, 0};
  for (std::size_t i = 0; i < app.assistants.size(); ++i)
    if (app.assistants[i] && app.assistants[i]->window_id == window) return {window_kinds::kAssistant, i};
  if (app.inspector && app.inspector->window_id == window) return {window_kinds::kInspector, 0};
  if (app.editor && app.editor->window_id == window) return {window_kinds::kEditor, 0};
  if (app.teams && app.teams->window_id == window) return {window_kinds::kTeams, 0};
  return {};
}

SecondaryWindow* secondary(App& app, std::int64_t kind, std::uint64_t index) {
  std::optional<SecondaryWindow>* slot = nullptr;
  switch (kind) {
    case window_kinds::kBrowser: slot = &app.browser; break;
    case window_kinds::kAssistant:
      if (index < app.assistants.size()) slot = &app.assistants[index];
      break;
    case window_kinds::kInspector: slot = &app.inspector; break;
    case window_kinds::kEditor: slot = &app.editor; break;
    case window_kinds::kTeams: slot = &app.teams; break;
    default: break;
  }
  return slot && *slot ? &**slot : nullptr;
}

std::vector<std::pair<WindowId, Reason>> drain_redraw_reasons(App& app) {
  std::vector<std::pair<WindowId, Reason>> out;
  for (auto& root : app.roots) {
    for (Reason r : root.redraw_reasons) out.emplace_back(root.window_id, r);
    root.redraw_reasons.clear();
  }
  auto drain = [&](std::optional<SecondaryWindow>& w) {
    if (!w) return;
    for (Reason r : w->redraw_reasons) out.emplace_back(w->window_id, r);
    w->redraw_reasons.clear();
  };
  drain(app.browser);
  drain(app.assistants[0]);
  drain(app.assistants[1]);
  drain(app.inspector);
  drain(app.editor);
  drain(app.teams);
  return out;
}

}  // namespace ui_shell
