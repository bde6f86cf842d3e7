// The real client in mock mode, in a child process of this test: a skill
// opened in the editor window as a user opens it (Studio on the rail, the
// navigator's first asset, the inspector's pencil), then the pointer moved
// in the editor window. The window's own pointer shape is read back: the
// column-resize shape over the divider between the markdown source and its
// preview, the arrow over the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app-loop/input.hpp"
#include "document-host/deck/asset_editor_body.hpp"
#include "explorer/asset_editor.hpp"
#include "tavrin-client/editor_host.hpp"
#include "ui-shell/app.hpp"
#include "window-loop/window_loop.hpp"

#include "deck_slides.hpp"
#include "editor_steps.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"

namespace tavrin_client {
namespace {
namespace editor_cursor {

using namespace scripted_client;
using served_run::announced;
using Events = std::vector<ui_shell::ShellInputEvent>;

class EditorCursorRun : public RunFolder {
 protected:
  EditorCursorRun() : RunFolder("TAVRIN_EDITOR_CURSOR_DIR", "editor-cursor") {}
};

const explorer::AssetEditor* open_editor(ui_shell::App& app) {
  EditorHost* host = editor_host(app);
  if (host == nullptr) return nullptr;
  const auto* body = dynamic_cast<const document_host::AssetEditorBody*>(&host->window().body());
  return body != nullptr && body->is_open() ? &body->editor() : nullptr;
}

// The markdown body shows its source beside its preview: the points on the
// divider between them and in the middle of the source text.
struct SplitPoints {
  float divider_x, text_x, y;
};
std::optional<SplitPoints> split_points(ui_shell::App& app) {
  const explorer::AssetEditor* e = open_editor(app);
  if (e == nullptr || e->split_mode() != explorer::kSplitBoth || !editor_steps::editor_shown(app)) return std::nullopt;
  const std::optional<ui_paint::Rect> preview = e->preview_rect();
  if (!preview || preview->width <= 0) return std::nullopt;
  // The one-pixel divider ends where the preview starts.
  return SplitPoints{preview->x - 1, preview->x - 120, preview->y + preview->height / 2};
}

ui_shell::WindowId editor_window(ui_shell::App& app) { return app.editor ? app.editor->window_id : 0; }

std::uint32_t editor_window_cursor(ui_shell::App& app) {
  const window_loop::Window* w = ui_shell::find_window(app, editor_window(app));
  return w != nullptr ? w->cursor() : ~0u;
}

Step in_editor(std::function<Events(ui_shell::App&)> events, std::string what,
               std::function<bool(ui_shell::App&)> ready) {
  Step s{std::move(events), false, announced(std::move(what), std::move(ready)), 10};
  s.target = editor_window;
  return s;
}

Step move_to(float SplitPoints::*x) {
  return in_editor(
      [x](ui_shell::App& app) -> Events {
        const SplitPoints p = *split_points(app);
        return {pointer(ui_shell::ShellInputEvent::Kind::PointerMoved, p.*x, p.y)};
      },
      "the skill's source beside its preview", [](ui_shell::App& app) { return split_points(app).has_value(); });
}

// Over the divider the window shows the column-resize shape; over the
// source text, the arrow again.
TEST_F(EditorCursorRun, TheDividerOfTheSplitShowsTheColumnResizeShape) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Studio"); }, true,
                   announced("the dashboards on the ring", {}), 30});
  editor_steps::push_open_first_asset(steps);
  steps.push_back(move_to(&SplitPoints::divider_x));
  steps.push_back(in_editor(
      [](ui_shell::App&) -> Events {
        std::fprintf(stderr, "[test] the editor window shows the column-resize shape on the divider\n");
        return {};
      },
      "the column-resize shape",
      [](ui_shell::App& app) { return editor_window_cursor(app) == app_loop::cursor::kColumn; }));
  steps.push_back(move_to(&SplitPoints::text_x));
  steps.push_back(in_editor(
      [](ui_shell::App&) -> Events {
        std::fprintf(stderr, "[test] the editor window shows the arrow over the text\n");
        return {};
      },
      "the arrow", [](ui_shell::App& app) { return editor_window_cursor(app) == app_loop::cursor::kDefault; }));
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(150, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "the arrow over the text");
}

}  // namespace editor_cursor
}  // namespace
}  // namespace tavrin_client
