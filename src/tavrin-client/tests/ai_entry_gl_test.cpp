// The real client in mock mode, in a child process of this test, driven by
// a click on the launcher's "AI" entry through the application's input
// routing: the Vezevuru RA's own window shows, its conversation greeted by
// the mock hub's counterpart, and the Agent Creator stays hidden.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hub-slot/shell.hpp"
#include "assistant-window/assistant_window.hpp"
#include "hub/counterpart.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

#include "program_run.hpp"
#include "scripted_client.hpp"

namespace tavrin_client {
namespace {

using namespace scripted_client;
using ui_shell::ShellInputEvent;

class AiEntryInClient : public RunFolder {
 protected:
  AiEntryInClient() : RunFolder("TAVRIN_AI_ENTRY_DIR", "ai-entry") {}
};

// A press and release on the rail's first entry, wherever the rail put it.
std::vector<ShellInputEvent> click_ai_entry(ui_shell::App& app) {
  using K = ShellInputEvent::Kind;
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  if (v.rail_items.empty() || v.rail_items[0].label != "AI") {
    ADD_FAILURE() << "the rail does not start with the AI entry";
    return {};
  }
  const ui_paint::Rect r = v.rail_layout().rects[0];
  const float x = r.x + r.width / 2, y = r.y + r.height / 2;
  return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
}

// The Vezevuru RA is open in its own shown window, the Agent Creator is
// not, and the counterpart's transcript holds its greeting: the line says
// so once.
bool greeted(ui_shell::App& app) {
  AssistantHost* ra = assistant_host(app, 0);
  AssistantHost* creator = assistant_host(app, 1);
  if (ra == nullptr || !ra->window().is_open() || !app.assistants[0] || !app.assistants[0]->visible) return false;
  if (creator == nullptr || creator->window().is_open() || (app.assistants[1] && app.assistants[1]->visible))
    return false;
  auto shell = client(app, "test").hub_shell->hold();
  if (shell->mock() == nullptr || !shell->mock()->counterpart) return false;
  const hub::TranscriptItem* item = shell->mock()->counterpart->items.get(900001);
  if (item == nullptr) return false;
  std::fprintf(stderr, "[test] %s open with its greeting: %s\n", ra->window().title().c_str(), item->body.c_str());
  return true;
}

TEST_F(AiEntryInClient, TheAiEntryOpensTheVezevuruRaWithItsGreeting) {
  EXPECT_EXIT(run_client(dir_, "ring", {{click_ai_entry, true}, {nullptr, true, greeted, 10}, end_run()}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] Vezevuru RA open with its greeting: How can I help you today\\?");
}

}  // namespace
}  // namespace tavrin_client
