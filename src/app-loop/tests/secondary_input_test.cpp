// Secondary window input: routing to the bodies, cursors, gestures, close
// hand-off and where the redraw reasons go.
#include <gtest/gtest.h>

#include "app-loop/input.hpp"
#include "input_fakes.hpp"

namespace {

using namespace input_fakes;
using app_loop::handle_input;
using K = ShellInputEvent::Kind;

TEST(SecondaryInput, WheelLinesPerWindow) {
  struct Case {
    WindowId window;
    FakeBody World::*body;
    float scale;
    std::string call;
  } cases[] = {
      {310, &World::assistant, 1, "wheel 0 0 2"},
      {300, &World::browser, 1, "wheel 0 0 2.4"},
      {320, &World::inspector, 2, "wheel 0 0 2"},
      {340, &World::teams, 1, "wheel 0 0 2"},
  };
  for (const Case& c : cases) {
    World w;
    w.hooks->scale = c.scale;
    handle_input(w.app, c.window, wheel_pixels_event(96, c.scale));
    EXPECT_EQ((w.*c.body).log.calls, (std::vector<std::string>{c.call})) << c.window;
  }
  World w;
  handle_input(w.app, 330, wheel_lines_event(3));
  EXPECT_EQ(w.editor.log.calls, (std::vector<std::string>{"wheel 0 0 3"}));
  EXPECT_EQ(w.reasons(330), (std::vector<Reason>{"input"}));
  w.editor.wheel_taken = false;
  w.clear();
  handle_input(w.app, 330, wheel_lines_event(3));
  EXPECT_TRUE(w.reasons(330).empty());
}

TEST(SecondaryInput, CursorZonesPerBody) {
  struct Case {
    WindowId window;
    FakeBody World::*body;
    std::optional<std::uint32_t> zone;
    std::uint32_t cursor;
  } cases[] = {
      {300, &World::browser, 0, 25},  {300, &World::browser, 5, 30},  {300, &World::browser, 4, 29},
      {300, &World::browser, 6, 3},   {300, &World::browser, std::nullopt, 0},
      {310, &World::assistant, 3, 27}, {310, &World::assistant, 4, 0},
      {320, &World::inspector, 1, 26}, {320, &World::inspector, 5, 30},
      {330, &World::editor, 2, 28},    {330, &World::editor, 9, 29},
      {340, &World::teams, 4, 29},     {340, &World::teams, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    World w;
    (w.*c.body).zone = c.zone;
    handle_input(w.app, c.window, moved(10, 20));
    EXPECT_EQ(w.hooks->cursors[c.window], c.cursor) << c.window;
    EXPECT_TRUE(w.reasons(c.window).empty());  // no change, no redraw
  }
}

TEST(SecondaryInput, PressUsesTheStoredPointerAndHandsOverTheGesture) {
  World w;
  w.app.modifiers = window_loop::kModShift;
  w.teams.changed = true;
  handle_input(w.app, 340, moved(12, 34));
  EXPECT_EQ(w.reasons(340), (std::vector<Reason>{"input"}));
  w.teams.gesture = {WindowGesture::Kind::Resize, window_loop::ResizeDirection::SouthEast};
  handle_input(w.app, 340, button(K::PointerDown));
  EXPECT_EQ(w.teams.log.calls.back(), "press 12 34 true");
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"os resize 340 5"}));
  w.clear();
  w.teams.gesture = {WindowGesture::Kind::Move, {}};
  handle_input(w.app, 340, button(K::PointerDown));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"os move 340"}));
  // A right press in any secondary window is ignored.
  w.clear();
  for (WindowId id : {300u, 310u, 320u, 330u, 340u}) {
    handle_input(w.app, id, button(K::PointerDown, window_loop::button::kRight));
    handle_input(w.app, id, button(K::PointerUp, window_loop::button::kRight));
  }
  for (FakeBody* b : {&w.browser, &w.assistant, &w.inspector, &w.editor, &w.teams}) EXPECT_TRUE(b->log.calls.empty());
}

TEST(SecondaryInput, TheMainPromptKeepsPressesAndKeys) {
  World w;
  w.main.prompt = true;
  handle_input(w.app, 340, moved(5, 6));
  handle_input(w.app, 340, button(K::PointerDown));
  handle_input(w.app, 340, button(K::PointerUp));
  handle_input(w.app, 340, key_event(char_key("x")));
  EXPECT_TRUE(w.teams.log.calls.empty());
  EXPECT_EQ(w.app.teams->pointer_x, 5);
  ASSERT_EQ(w.app.shell_commands.size(), 2u);
  EXPECT_EQ(w.app.shell_commands[0].kind, ShellCommand::Kind::Focus);
  EXPECT_EQ(w.app.shell_commands[0].window, 100u);
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input", "input"}));
  handle_input(w.app, 340, simple(K::PointerLeft));  // leave and focus loss go on
  EXPECT_EQ(w.teams.log.calls, (std::vector<std::string>{"leave"}));
}

TEST(SecondaryInput, AnAssistantReleaseThatClosesHidesItAndRedrawsBoth) {
  World w;
  w.app.assistants[1]->visible = true;
  w.assistant.close = true;
  w.hooks->hub = 4;
  handle_input(w.app, 310, button(K::PointerUp));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"sync assistant 0"}));
  EXPECT_EQ(w.reasons(310), (std::vector<Reason>{"input"}));
  EXPECT_EQ(w.reasons(311), (std::vector<Reason>{"input"}));
  EXPECT_TRUE(w.reasons(100).empty());  // the hub slot did not move
  // A hidden assistant window drops the reason.
  w.clear();
  w.app.assistants[1]->visible = false;
  handle_input(w.app, 310, simple(K::PointerLeft));
  EXPECT_TRUE(w.reasons(311).empty());
  EXPECT_EQ(w.reasons(310), (std::vector<Reason>{"input"}));
}

// A body whose key moves the hub slot.
struct HubBody : FakeBody {
  Hooks* hooks = nullptr;
  bool key(const window_loop::KeyEvent& k, bool s, bool c) override {
    ++hooks->hub;
    return FakeBody::key(k, s, c);
  }
  void paste(const std::string& t) override {
    ++hooks->hub;
    FakeBody::paste(t);
  }
};

TEST(SecondaryInput, AssistantKeysPasteOrActAndRedrawTheMainWhenTheHubMoves) {
  World w;
  HubBody body;
  body.hooks = w.hooks;
  w.hooks->bodies[window_kinds::kAssistant] = &body;
  w.hooks->clipboard = "hello";
  w.app.modifiers = window_loop::kModCtrl;
  handle_input(w.app, 311, key_event(char_key("V")));
  EXPECT_EQ(body.log.calls, (std::vector<std::string>{"paste hello"}));
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  body.log.calls.clear();
  w.app.modifiers = window_loop::kModCtrl | window_loop::kModAlt;  // Ctrl+Alt+V is an ordinary key
  handle_input(w.app, 311, key_event(char_key("v")));
  w.app.modifiers = window_loop::kModCtrl;
  handle_input(w.app, 311, key_event(char_key("v", true, true)));  // a repeat does not paste
  handle_input(w.app, 311, key_event(char_key("v", false)));       // releases are ignored
  EXPECT_EQ(body.log.calls, (std::vector<std::string>{"key v", "key v"}));
}

TEST(SecondaryInput, BrowserCloseByReleaseOrKey) {
  World w;
  w.hooks->host = true;
  w.browser.open = false;
  handle_input(w.app, 300, button(K::PointerUp));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"host browser false", "sync browser"}));
  EXPECT_EQ(w.reasons(300), (std::vector<Reason>{"input"}));
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  w.clear();
  w.browser.close = true;  // the key answers "close"
  handle_input(w.app, 300, key_event(char_key("x")));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"host browser false", "sync browser"}));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"browser open false"}));
  // An open browser's release does not sync.
  w.clear();
  w.browser.open = true;
  handle_input(w.app, 300, button(K::PointerUp));
  EXPECT_TRUE(w.hooks->log.calls.empty());
}

TEST(SecondaryInput, EditorInspectorAndTeamsHandOffs) {
  World w;
  // The editor syncs after every release and key, and its copy text goes
  // to the clipboard.
  w.editor.copy = "asset-7";
  handle_input(w.app, 330, button(K::PointerUp));
  handle_input(w.app, 330, key_event(char_key("c")));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"sync editor", "copy asset-7", "sync editor"}));
  // The inspector's release answers close; its key sets the flag.
  w.clear();
  w.inspector.release_asks = true;
  handle_input(w.app, 320, button(K::PointerUp));
  w.inspector.close = true;
  handle_input(w.app, 320, key_event(char_key("q")));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"sync inspector", "sync inspector"}));
  // Teams: focus loss is a leave; the close flag hides it.
  w.clear();
  handle_input(w.app, 340, simple(K::FocusLost));
  EXPECT_EQ(w.teams.log.calls, (std::vector<std::string>{"leave"}));
  w.teams.close = true;
  handle_input(w.app, 340, button(K::PointerUp));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"sync teams"}));
  // The inspector's focus loss reaches the body as such.
  handle_input(w.app, 320, simple(K::FocusLost));
  EXPECT_EQ(w.inspector.log.calls.back(), "focus lost");
}

}  // namespace

namespace {

// The window loop sleeps until an event, and only the main window's input
// pumps the slots itself: an action in another window owes the frame tick a
// slot pump (so what it queued for a service leaves before the loop sleeps);
// a pointer move asks nothing of a service and owes none.
TEST(SecondaryInput, AnActionOwesTheSlotPumpAMoveDoesNot) {
  struct Case {
    const char* what;
    ShellInputEvent event;
    bool owed;
  } cases[] = {
      {"move", moved(5, 6), false},
      {"press", button(K::PointerDown), true},
      {"release", button(K::PointerUp), true},
      {"key", key_event(char_key("a")), true},
      {"wheel", wheel_lines_event(1), true},
  };
  for (WindowId window : {WindowId{300}, WindowId{310}, WindowId{320}, WindowId{330}, WindowId{340}}) {
    for (const Case& c : cases) {
      World w;
      handle_input(w.app, window, c.event);
      EXPECT_EQ(w.app.pump_owed, c.owed) << c.what << " in window " << window;
    }
  }
}

}  // namespace
