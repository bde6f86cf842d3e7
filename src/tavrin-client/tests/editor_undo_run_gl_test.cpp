// The real client in mock mode, in a child process of this test: a skill
// opened in the editor window as a user opens it (Studio on the rail, the
// navigator's first asset, the inspector's pencil), then edited with the
// keyboard in that window. Ctrl+A and a heading typed over the whole text
// show the heading alone in the preview beside the source; one Ctrl+Z takes
// the whole typed run back at once (the keys typed in a row are one step,
// and with them the text they replaced comes back); Ctrl+Shift+Z brings the
// heading back, and the preview follows each step.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document-host/deck/asset_editor_body.hpp"
#include "explorer/asset_editor.hpp"
#include "markdown/view.hpp"
#include "tavrin-client/editor_host.hpp"
#include "ui-shell/app.hpp"
#include "window-loop/window_loop.hpp"

#include "deck_slides.hpp"
#include "editor_steps.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"

namespace tavrin_client {
namespace {
namespace editor_undo {

using namespace scripted_client;
using served_run::announced;
using Events = std::vector<ui_shell::ShellInputEvent>;

class EditorUndoRun : public RunFolder {
 protected:
  EditorUndoRun() : RunFolder("TAVRIN_EDITOR_UNDO_DIR", "editor-undo") {}
};

constexpr const char* kHeading = "# Undone";

const explorer::AssetEditor* open_editor(ui_shell::App& app) {
  EditorHost* host = editor_host(app);
  if (host == nullptr) return nullptr;
  const auto* body = dynamic_cast<const document_host::AssetEditorBody*>(&host->window().body());
  return body != nullptr && body->is_open() ? &body->editor() : nullptr;
}

// The preview's selectable text, block by block, as its reader sees it.
std::optional<std::string> preview_text(ui_shell::App& app) {
  const explorer::AssetEditor* e = open_editor(app);
  if (e == nullptr || e->markdown_view() == nullptr) return std::nullopt;
  std::string out;
  for (const markdown::ViewBlock& b : e->markdown_view()->blocks()) {
    const markdown::Selectable* s = b.content ? b.content->as_selectable() : nullptr;
    if (s == nullptr) continue;
    if (!out.empty()) out += "\n";
    out += s->text();
  }
  return out;
}

std::optional<std::string> source_text(ui_shell::App& app) {
  const explorer::AssetEditor* e = open_editor(app);
  return e != nullptr ? std::optional<std::string>(e->source().text()) : std::nullopt;
}

ui_shell::WindowId editor_window(ui_shell::App& app) { return app.editor ? app.editor->window_id : 0; }

Step in_editor(std::function<Events(ui_shell::App&)> events, std::string what,
               std::function<bool(ui_shell::App&)> ready) {
  Step s{std::move(events), false, announced(std::move(what), std::move(ready)), 10};
  s.target = editor_window;
  return s;
}

// Keys with Ctrl (and Shift) held, as the window library reports them.
std::function<Events(ui_shell::App&)> with_mods(std::uint32_t mods, const char* key) {
  return [mods, key](ui_shell::App& app) -> Events {
    app.modifiers = mods;
    return {scripted_client::key(key, true), scripted_client::key(key, false)};
  };
}

TEST_F(EditorUndoRun, OneUndoTakesBackATypedRunAndRedoBringsItBackWithThePreviewFollowing) {
  // The skill's text as it opened, and its preview then.
  auto opened = std::make_shared<std::string>();
  auto opened_preview = std::make_shared<std::string>();
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Studio"); }, true,
                   announced("the dashboards on the ring", {}), 30});
  editor_steps::push_open_first_asset(steps);
  // Ctrl+A once the skill shows beside its preview.
  steps.push_back(in_editor(
      [opened, opened_preview](ui_shell::App& app) {
        *opened = *source_text(app);
        *opened_preview = *preview_text(app);
        std::fprintf(stderr, "[test] the skill opened with %zu bytes of text\n", opened->size());
        return with_mods(window_loop::kModCtrl, "a")(app);
      },
      "the skill's source beside its preview",
      [](ui_shell::App& app) {
        const explorer::AssetEditor* e = open_editor(app);
        const auto preview = preview_text(app);
        return e != nullptr && editor_steps::editor_shown(app) && e->split_mode() == explorer::kSplitBoth &&
               preview && !preview->empty() && *preview != "Undone";
      }));
  steps.push_back(in_editor(
      [](ui_shell::App& app) {
        app.modifiers = 0;
        return served_run::type_text(kHeading);
      },
      "the whole text selected",
      [opened](ui_shell::App& app) {
        const explorer::AssetEditor* e = open_editor(app);
        return e != nullptr && e->source().selected_text() == std::optional<std::string>(*opened);
      }));
  steps.push_back(in_editor(with_mods(window_loop::kModCtrl, "z"), "the heading in the source and alone in the preview",
                            [](ui_shell::App& app) {
                              return source_text(app) == std::optional<std::string>(kHeading) &&
                                     preview_text(app) == std::optional<std::string>("Undone");
                            }));
  steps.push_back(in_editor(
      [](ui_shell::App& app) {
        std::fprintf(stderr, "[test] one undo gave the skill its whole text back\n");
        return with_mods(window_loop::kModCtrl | window_loop::kModShift, "Z")(app);
      },
      "the skill's own text back after one undo",
      [opened, opened_preview](ui_shell::App& app) {
        return source_text(app) == std::optional<std::string>(*opened) &&
               preview_text(app) == std::optional<std::string>(*opened_preview);
      }));
  steps.push_back(in_editor(
      [](ui_shell::App& app) -> Events {
        app.modifiers = 0;
        std::fprintf(stderr, "[test] redo brought the heading back, in the preview too\n");
        return {};
      },
      "the heading back after the redo",
      [](ui_shell::App& app) {
        return source_text(app) == std::optional<std::string>(kHeading) &&
               preview_text(app) == std::optional<std::string>("Undone");
      }));
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(150, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "one undo gave the skill its whole text back.*redo brought the heading back, in the preview too");
}

}  // namespace editor_undo
}  // namespace
}  // namespace tavrin_client
