// Root window keyboard input: the takers' order, the modifier rules and
// every hotkey with its printed text.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app-loop/input.hpp"
#include "input_fakes.hpp"

namespace {

using namespace input_fakes;
using app_loop::handle_input;
namespace key = window_loop::key;
// Single bits that are joined with | to make chords such as kCtrl | kShift; press() stores the
// joined word in the app before the key arrives.
constexpr std::uint32_t kCtrl = window_loop::kModCtrl, kShift = window_loop::kModShift, kAlt = window_loop::kModAlt,
                        kSuper = window_loop::kModSuper;

// Sends one key event to a window as a complete chord. The modifiers replace whatever an earlier
// press left in the app, so leaving them out means no modifier is held. A release or a repeat goes
// the same way, because that is part of the KeyEvent.
void press(World& w, WindowId window, window_loop::KeyEvent k, std::uint32_t modifiers = 0) {
  w.app.modifiers = modifiers;
  handle_input(w.app, window, key_event(std::move(k)));
}

// Runs one chord per row in a new World, so a toggle in one row cannot change the next. The viewer
// calls, the hook calls and the printed text are compared whole, which makes an unlisted side
// effect fail the row just as a missing one does. An empty row such as Ctrl+G therefore proves
// that the chord does nothing in those three places.
TEST(RootKeys, EveryHotkeyByTable) {
  struct Case {
    const char* name;
    window_loop::KeyEvent key;
    std::uint32_t modifiers;
    WindowId window;
    // These are the calls on the main root even when the key goes to window 200: F12 pressed there
    // is expected as "help" here.
    std::vector<std::string> main_calls;  // the main root's viewer and deck
    std::vector<std::string> hook_calls;
    std::string printed;
  };
  // The rows also fix how strict the modifiers are. Ctrl+Alt+Tab still steps the pane and Ctrl+M
  // still acts like M, but Ctrl+Alt+T and Super+T do nothing while Ctrl+T changes the theme. The
  // letters match in both cases, as "g" and "G" show.
  const std::vector<Case> cases = {
      {"Ctrl+Tab", named_key(key::kTab), kCtrl, 100, {"focus pane 1"}, {}, ""},
      {"Ctrl+Shift+Tab", named_key(key::kTab), kCtrl | kShift, 100, {"focus pane -1"}, {}, ""},
      {"Ctrl+Alt+Tab", named_key(key::kTab), kCtrl | kAlt, 100, {"focus pane 1"}, {}, ""},
      {"Tab", named_key(key::kTab), 0, 100, {}, {}, ""},
      {"Space", named_key(key::kSpace), 0, 100, {"auto rotate", "sync false"}, {}, ""},
      {"ArrowDown", named_key(key::kArrowDown), 0, 100, {"vertical -1"}, {}, ""},
      {"ArrowUp", named_key(key::kArrowUp), kShift, 100, {"vertical 1"}, {}, ""},
      {"Ctrl+ArrowLeft unpaged", named_key(key::kArrowLeft), kCtrl, 100, {"cards -1"}, {}, ""},
      {"ArrowRight on the cards", named_key(key::kArrowRight), 0, 100, {"cards 1"}, {}, ""},
      {"Home", named_key(key::kHome), 0, 100, {"fit"}, {}, ""},
      {"Escape", named_key(key::kEscape), 0, 100, {"to selected"}, {}, ""},
      {"F12 in the extra root", named_key(key::kF12), 0, 200, {"help"}, {}, ""},
      {"C", char_key("c"), 0, 100, {"curve", "sync false"}, {}, ""},
      {"G", char_key("G"), kShift, 100, {"arrangement true", "sync true"}, {},
       "[viewer] arrangement: 2D grid (camera locked; G returns to the cylinder)\n"},
      {"Ctrl+G", char_key("g"), kCtrl, 100, {}, {}, ""},
      {"I", char_key("i"), 0, 100, {"ids true"}, {}, ""},
      {"L", char_key("l"), 0, 100, {"sync false"}, {}, "[viewer] preview labels ON\n"},
      {"M", char_key("m"), 0, 100, {}, {}, "[deck] switch motion: slide-fade\n"},
      {"Ctrl+M", char_key("m"), kCtrl, 100, {}, {}, "[deck] switch motion: slide-fade\n"},
      {"M in an extra root", char_key("m"), 0, 200, {}, {}, ""},
      {"T", char_key("t"), 0, 100, {}, {"theme 2 input"}, ""},
      {"Ctrl+T", char_key("T"), kCtrl, 100, {}, {"theme 2 input"}, ""},
      {"Ctrl+Alt+T", char_key("t"), kCtrl | kAlt, 100, {}, {}, ""},
      {"Super+T", char_key("t"), kSuper, 100, {}, {}, ""},
      {"Y", char_key("y"), 0, 200, {}, {"seed 1"}, ""},
      {"Z", char_key("z"), 0, 100, {}, {}, "[viewer] deep zoom ON (closer clamp; nearest panel re-rasters denser on settle)\n"},
      {"P without a host", char_key("p"), 0, 100, {}, {}, ""},
      {"B without a host", char_key("b"), 0, 100, {}, {}, ""},
      {"Ctrl+`", char_key("`"), kCtrl, 100, {"ids true"}, {}, ""},
      {"` alone", char_key("`"), 0, 100, {}, {}, ""},
      {"unknown character", char_key("q"), 0, 100, {}, {}, ""},
      {"Ctrl+S, nothing selected", char_key("s"), kCtrl, 100, {"notice Nothing selected to save"}, {},
       "[persist] nothing selected to save\n"},
  };
  for (const Case& c : cases) {
    World w;
    // The main root needs a deck here, because F12 calls "help" only when there is one; without it
    // the key just leaves a frame owed.
    w.main.deck = true;
    // A known starting theme gives the T rows a definite result: from 1 the key asks for 2, logged
    // as "theme 2 input".
    w.hooks->theme = 1;
    press(w, c.window, c.key, c.modifiers);
    std::vector<std::string> main_calls = w.main.log.calls;
    std::erase(main_calls, "deck key");  // every key is offered to the deck's text editing first
    EXPECT_EQ(main_calls, c.main_calls) << c.name;
    EXPECT_EQ(w.hooks->log.calls, c.hook_calls) << c.name;
    EXPECT_EQ(w.printed, c.printed) << c.name;
    // This must be an ASSERT, since front() on an empty list is undefined. A failure here ends the
    // whole table, not just the row.
    ASSERT_FALSE(w.reasons(c.window).empty()) << c.name;
    // The redraw reason is expected even from keys that do nothing, such as "q", and on the window
    // that got the key, which is 200 for the extra root's rows.
    EXPECT_EQ(w.reasons(c.window).front(), "input") << c.name;
  }
}

// One World serves the whole test, so state carries over from press to press and the second press
// of a key has to report the opposite of the first. The printed text gathers over the eight
// presses and is compared as one string, which also fixes its order.
TEST(RootKeys, TogglesPrintTheirNewState) {
  World w;
  w.main.deck = true;
  press(w, 100, char_key("g"));
  press(w, 100, char_key("g"));
  press(w, 100, char_key("l"));
  press(w, 100, char_key("l"));
  press(w, 100, char_key("z"));
  press(w, 100, char_key("z"));
  press(w, 100, char_key("m"));
  press(w, 100, char_key("m"));
  EXPECT_EQ(w.printed,
            "[viewer] arrangement: 2D grid (camera locked; G returns to the cylinder)\n"
            "[viewer] arrangement: cylinder\n"
            "[viewer] preview labels ON\n"
            "[viewer] preview labels off (hover close cell still available)\n"
            "[viewer] deep zoom ON (closer clamp; nearest panel re-rasters denser on settle)\n"
            "[viewer] deep zoom off\n"
            "[deck] switch motion: slide-fade\n"
            "[deck] switch motion: push\n");
  // Two presses of G bring the flag back to where it began, so the printed "cylinder" line and the
  // stored state agree.
  EXPECT_FALSE(w.app.roots[0].grid);
  // In the grid, Space no longer toggles rotation.
  press(w, 100, char_key("g"));
  // Emptying the log first leaves only what Space itself causes.
  w.main.log.calls.clear();
  press(w, 100, named_key(key::kSpace));
  EXPECT_FALSE(w.main.log.has("auto rotate"));
}

// A pane of the open dashboard holds the keys: its letters (typed or not
// taken) never reach the window's letter shortcuts; Ctrl chords and the
// named keys still do.
// Escape on an open dashboard whose pane a click gave the keys: the pane
// lets go of them (after its own popups had their chance), and the
// dashboard stays open; the next Escape leaves it.
TEST(RootKeys, EscapeMakesAPaneLetGoOfTheKeysBeforeItLeavesTheDashboard) {
  // The log shows the order of the attempts: the deck hears Escape first, then the return to the
  // selected panel is tried, and only when that declines does the pane release the keys. "back
  // out" must be missing from the first list, as it would close the dashboard in the same press.
  World w;
  w.main.flat = true;
  w.main.keys_held = true;
  press(w, 100, named_key(key::kEscape));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"deck key", "to selected", "release pane"}));
  w.main.log.calls.clear();
  // The test clears the hold by hand to set up the second Escape. With no pane holding the keys,
  // the same two attempts now end in "back out".
  w.main.keys_held = false;
  press(w, 100, named_key(key::kEscape));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"deck key", "to selected", "back out"}));
}

// The letters split from the chords by Ctrl, not by any modifier: Shift+G is still a letter and
// stays with the pane, while Ctrl+T reaches the theme hotkey. Tab with Ctrl and Home pass because
// they are named keys.
TEST(RootKeys, APaneHoldingTheKeysKeepsItsLetters) {
  struct Case {
    const char* name;
    window_loop::KeyEvent key;
    std::uint32_t modifiers;
    std::vector<std::string> main_calls;
    std::vector<std::string> hook_calls;
  } cases[] = {
      {"T", char_key("t"), 0, {}, {}},
      {"U", char_key("u"), 0, {}, {}},
      {"G", char_key("g"), kShift, {}, {}},
      {"C", char_key("c"), 0, {}, {}},
      {"Ctrl+T", char_key("t"), kCtrl, {}, {"theme 2 input"}},
      {"Ctrl+Tab", named_key(key::kTab), kCtrl, {"focus pane 1"}, {}},
      {"Home", named_key(key::kHome), 0, {"fit"}, {}},
  };
  for (const Case& c : cases) {
    World w;
    w.main.deck = true;
    w.main.keys_held = true;
    w.hooks->theme = 1;
    // U asks for something only when a host is present. With one set, the missing request below
    // shows that the pane kept the letter, not that there was nobody to ask.
    w.hooks->host = true;
    press(w, 100, c.key, c.modifiers);
    std::vector<std::string> main_calls = w.main.log.calls;
    std::erase(main_calls, "deck key");
    EXPECT_EQ(main_calls, c.main_calls) << c.name;
    EXPECT_EQ(w.hooks->log.calls, c.hook_calls) << c.name;
    // The grid flag and the host request are app state that the call logs might not show, so they
    // are checked separately.
    EXPECT_FALSE(w.app.roots[0].grid) << c.name;
    EXPECT_FALSE(w.app.pending_host_request.has_value()) << c.name;
  }
}

// The setting belongs to the app, not to a window: V in window 100 turns it off and V in window
// 200 turns the same setting on again. The Ctrl+V press must add no third entry to the executor's
// list.
TEST(RootKeys, VsyncFollowsV) {
  World w;
  press(w, 100, char_key("v"));
  press(w, 200, char_key("V"));
  press(w, 100, char_key("v"), kCtrl);  // Ctrl+V is a paste, not a toggle
  EXPECT_EQ(w.executor->vsync, (std::vector<bool>{false, true}));
  EXPECT_TRUE(w.app.vsync);
}

// There is one slot for a pending host request, and a request made while it is full is dropped,
// not queued. The test empties the slot by hand between steps, standing in for whoever takes the
// request, and then shows that the next key can fill it.
TEST(RootKeys, HostRequestsWaitOneAtATime) {
  World w;
  w.hooks->host = true;
  // Both roots select the same dashboard, so the request made in window 200 has an id and a title
  // to carry.
  w.main.selection = SelectedDashboard{"d-4", "Rates"};
  w.extra.selection = SelectedDashboard{"d-4", "Rates"};
  press(w, 200, char_key("a"));  // from the extra root: the main root redraws too
  EXPECT_EQ(w.app.pending_host_request, (HostRequest{HostRequest::Kind::AdoptDividers, "d-4", "Rates"}));
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  press(w, 100, char_key("s"), kCtrl);  // occupied: prints, changes nothing
  EXPECT_EQ(w.printed, "[persist] nothing selected to save\n");
  press(w, 100, char_key("u"));
  // U came while the divider request was still waiting. The kind is unchanged, so the first
  // request wins and the later one is lost.
  EXPECT_EQ(w.app.pending_host_request->kind, HostRequest::Kind::AdoptDividers);
  w.app.pending_host_request.reset();
  // Shift makes no difference to Ctrl+S: the capital letter with both bits set still makes a Save
  // request.
  press(w, 100, char_key("S"), kCtrl | kShift);
  EXPECT_EQ(w.app.pending_host_request, (HostRequest{HostRequest::Kind::Save, "d-4", "Rates"}));
  w.app.pending_host_request.reset();
  press(w, 100, char_key("u"));
  EXPECT_EQ(w.app.pending_host_request->kind, HostRequest::Kind::SwitchUser);
  // With a host: P starts the tour, B opens the browser, Ctrl+B builds the
  // docked browser on the main root only.
  w.clear();
  // Five presses give three calls. The two B presses in window 200, with and without Ctrl, add
  // nothing to the log.
  press(w, 100, char_key("p"));
  press(w, 100, char_key("b"));
  press(w, 100, char_key("b"), kCtrl);
  press(w, 200, char_key("b"), kCtrl);
  press(w, 200, char_key("b"));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"tour", "toggle browser 0", "docked browser"}));
}

// The overlay follows the key being held, so this test sends releases as well as presses; the
// second argument of char_key is false for a release.
TEST(RootKeys, IdsOverlayShowsWhileTheGraveAccentIsHeld) {
  World w;
  // Alt beside Ctrl does not block this chord, unlike Ctrl+Alt+T.
  press(w, 100, char_key("`"), kCtrl | kAlt);
  EXPECT_TRUE(w.main.ids);
  w.clear();
  // The release has to work without Ctrl. A user may let go of Ctrl first, and a release that
  // still asked for it would leave the overlay showing.
  press(w, 100, char_key("`", false), 0);  // released without Ctrl
  EXPECT_FALSE(w.main.ids);
  EXPECT_EQ(w.reasons(100), (std::vector<Reason>{"input"}));
  w.clear();
  press(w, 100, char_key("i", false));  // other releases do nothing
  press(w, 100, char_key("`", false));  // overlay already off
  EXPECT_TRUE(w.main.log.calls.empty());
  EXPECT_TRUE(w.reasons(100).empty());
}

// The paste comes before the deck's own key step and replaces it for a first press. An auto-repeat
// of the same chord is not a paste: it falls through to the deck as an ordinary key, so holding
// Ctrl+V inserts the text once.
TEST(RootKeys, CtrlVPastesIntoTheDeckOnceNotOnRepeat) {
  World w;
  w.hooks->clipboard = "AAPL";
  w.main.paste_taken = true;
  press(w, 100, char_key("v"), kCtrl);
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"paste AAPL"}));  // the deck key step is skipped
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"after input 0"}));
  w.clear();
  // The third argument marks the event as a repeat. The clipboard still holds its text, so only
  // that mark keeps a second "paste AAPL" out of the log.
  press(w, 100, char_key("v", true, true), kCtrl);
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"deck key"}));
  EXPECT_TRUE(w.hooks->log.calls.empty());
  // Nothing on the clipboard: on to the hotkeys, the deck's key step skipped.
  w.clear();
  w.hooks->clipboard.reset();
  press(w, 100, char_key("v"), kCtrl);
  EXPECT_TRUE(w.main.log.calls.empty());
}

// Several takers are switched on together and then removed from the front, so each stage shows who
// is next in line: the prompt, the modal, the docked browser, then the drag. The modifiers and the
// key stay simple so that only the order decides.
TEST(RootKeys, TheFirstTakerWinsInOrder) {
  // The prompt takes every key.
  World w;
  w.main.prompt = true;
  w.main.modal = true;
  w.main.drawer = true;
  press(w, 100, char_key("g"));
  press(w, 100, named_key(key::kHome), kShift);
  press(w, 100, char_key("a"), kCtrl);
  press(w, 100, named_key(key::kSpace));
  press(w, 100, named_key(key::kEnter));
  // The five presses map to five entries in order. Enter has a call of its own, while Space goes
  // through the edit call as a named key, and the held modifiers are appended as words.
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"prompt edit g", "prompt edit 22 shift", "prompt edit a ctrl",
                                                        "prompt edit 16", "prompt enter"}));
  EXPECT_EQ(w.hooks->log.calls.size(), 5u);  // after input each time
  EXPECT_TRUE(w.printed.empty());

  // An answered prompt (its owner has not taken the answer yet) takes no
  // more keys: they go on to the modal.
  w.clear();
  // The modal is still open behind the prompt, and it swallows the key: the viewer hears nothing,
  // but the after-input step runs.
  w.main.prompt_answer = true;
  press(w, 100, char_key("g"));
  EXPECT_TRUE(w.main.log.calls.empty()) << "nothing typed into the answered prompt";
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"after input 0"}));
  w.main.prompt_answer = false;

  // Then the modal, then the docked browser.
  w.clear();
  w.main.prompt = false;
  press(w, 100, char_key("g"));
  EXPECT_TRUE(w.main.log.calls.empty());  // another modal: only after input
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"after input 0"}));
  w.clear();
  w.main.modal = false;
  w.main.browser_closes = true;
  // With a host present, closing the browser must be told to it as well, hence "host browser
  // false" before the after-input step.
  w.hooks->host = true;
  press(w, 100, named_key(key::kEscape));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"browser key", "browser open false"}));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"host browser false", "after input 0"}));
  // The extra root has no docked browser: its keys go on.
  w.clear();
  // The drawer flag is set on the extra root on purpose, to show that it is ignored there.
  w.extra.drawer = true;
  press(w, 200, named_key(key::kHome));
  EXPECT_EQ(w.extra.log.calls, (std::vector<std::string>{"deck key", "fit"}));

  // Escape during a panel drag ends the drag.
  w.clear();
  w.main.drawer = false;
  // The drag takes Escape ahead of the Escape ladder, so cancelling a drag does not also move the
  // view to the selected panel.
  w.app.panel_drag = PanelDrag{100, std::nullopt};
  press(w, 100, named_key(key::kEscape));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"end drag", "after input 0"}));
  EXPECT_FALSE(w.main.log.has("to selected"));
}

// The four flags stand in order of precedence, and the Escape rows also set the flags of lower
// layers. With all four set only "clear rows" may be logged, so one Escape closes one layer. With
// none set the key reaches the config form, where "apply outcome" follows the form's own call.
TEST(RootKeys, TheDataViewModalsLayersInOrder) {
  struct Case {
    const char* name;
    bool rows, frame, access, share;
    window_loop::KeyEvent key;
    std::vector<std::string> calls;
    // The rows and frame layers return before the after-input step; the access prompt, the share
    // field and the config form go through it.
    bool after_input;
  } cases[] = {
      {"rows: Escape", true, true, true, true, named_key(key::kEscape), {"clear rows"}, false},
      {"rows: other key", true, false, false, false, char_key("x"), {}, false},
      {"frame: Escape", false, true, true, true, named_key(key::kEscape), {"close frame"}, false},
      {"access prompt: Escape", false, false, true, true, named_key(key::kEscape), {"close prompt"}, true},
      {"share field", false, false, false, true, char_key("x"), {"share key"}, true},
      {"config: Enter", false, false, false, false, named_key(key::kEnter), {"config enter", "apply outcome"}, true},
      {"config: Escape", false, false, false, false, named_key(key::kEscape), {"config dismiss", "apply outcome"}, true},
      {"config: text", false, false, false, false, char_key("q"), {"config insert q", "apply outcome"}, true},
      {"config: Space", false, false, false, false, named_key(key::kSpace), {"config insert  ", "apply outcome"}, true},
      {"config: End", false, false, false, false, named_key(key::kEnd), {"config caret 9 false", "apply outcome"}, true},
      {"config: Delete", false, false, false, false, named_key(key::kDelete), {"config delete", "apply outcome"}, true},
  };
  for (const Case& c : cases) {
    World w;
    w.main.modal = w.main.dataview = true;
    w.main.rows = c.rows;
    w.main.frame = c.frame;
    w.main.access = c.access;
    w.main.share = c.share;
    press(w, 100, c.key);
    EXPECT_EQ(w.main.log.calls, c.calls) << c.name;
    EXPECT_EQ(w.hooks->log.has("after input 0"), c.after_input) << c.name;
  }
  World w;
  w.main.modal = w.main.dataview = true;
  // With capture off, Ctrl+A still selects everything but a typed letter is not inserted. The
  // outcome is applied after both, so the second "apply outcome" stands alone.
  w.main.captures = false;
  press(w, 100, char_key("A"), kCtrl);
  press(w, 100, char_key("q"));
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"config select all", "apply outcome", "apply outcome"}));
}

TEST(RootKeys, ADeckShowingPagesWithholdsTheViewerKeys) {
  World w;
  w.main.deck = w.main.pages = true;
  // Tab is sent with Ctrl because plain Tab does nothing even without pages and would prove
  // nothing. These five are keys that viewer_key accepts.
  for (auto k : {named_key(key::kHome), named_key(key::kEscape), char_key("g"), char_key("Z"), named_key(key::kTab)})
    press(w, 100, k, k.named == key::kTab ? kCtrl : 0);
  EXPECT_EQ(w.main.log.calls, std::vector<std::string>(5, "deck key"));
  EXPECT_TRUE(w.printed.empty());
  // V, T and M are not viewer keys, so they must go on working while the deck shows its pages.
  press(w, 100, char_key("v"));
  press(w, 100, char_key("t"));
  press(w, 100, char_key("m"));
  EXPECT_EQ(w.executor->vsync, (std::vector<bool>{false}));
  EXPECT_TRUE(w.hooks->log.has("theme 1 input"));
  EXPECT_EQ(w.printed, "[deck] switch motion: slide-fade\n");
  // An edit key the deck takes ends the routing.
  w.clear();
  w.main.edit_taken = true;
  press(w, 100, char_key("x"));
  EXPECT_EQ(w.hooks->log.calls, (std::vector<std::string>{"after input 0"}));
}

// viewer_key sees only the key event, so its answer cannot depend on modifiers. It accepts a
// single listed letter in either case; "cc" and the empty text are refused, so a match on the
// first character alone would fail.
TEST(RootKeys, TheViewerKeysByTable) {
  using app_loop::viewer_key;
  for (const char* c : {"c", "G", "i", "k", "K", "L", "z"}) EXPECT_TRUE(viewer_key(char_key(c))) << c;
  for (const char* c : {"a", "x", "cc", "v", "t", "m", ""}) EXPECT_FALSE(viewer_key(char_key(c))) << c;
  for (std::uint32_t k : {key::kTab, key::kSpace, key::kArrowDown, key::kArrowLeft, key::kArrowRight, key::kArrowUp,
                          key::kHome, key::kEscape}) {
    EXPECT_TRUE(viewer_key(named_key(k))) << k;
  }
  // F12 is in the refused group, so withholding the viewer keys does not withhold the deck's help.
  for (std::uint32_t k : {key::kEnd, key::kEnter, key::kBackspace, key::kDelete, key::kF12}) {
    EXPECT_FALSE(viewer_key(named_key(k))) << k;
  }
}

// Each row removes the condition that ended the row before, so Escape gets one step further down
// the ladder. "to selected" appears in later rows too because it is tried and declines. In the
// third row a fronted panel is present but flat wins, so "back out" is logged and not "select 1".
TEST(RootKeys, EscapeLadderAndArrows) {
  struct Case {
    bool focused, to_selected, flat;
    std::optional<std::size_t> fronted;
    std::vector<std::string> calls;
  } cases[] = {
      {true, true, true, 1, {"clear focus"}},
      {false, true, true, 1, {"to selected"}},
      {false, false, true, 1, {"to selected", "back out"}},
      {false, false, false, 3, {"to selected", "select 3"}},
      {false, false, false, std::nullopt, {"to selected"}},
  };
  for (const Case& c : cases) {
    World w;
    w.main.focused = c.focused;
    w.main.to_selected = c.to_selected;
    w.main.flat = c.flat;
    w.main.fronted = c.fronted;
    press(w, 100, named_key(key::kEscape));
    std::erase(w.main.log.calls, "deck key");
    EXPECT_EQ(w.main.log.calls, c.calls);
  }
  World w;
  // Ctrl with an arrow depends on focus: at 1 it logs "cycle -1", at 0 it falls back to stepping
  // the cards just as the plain arrow does.
  w.main.focus = 1;
  press(w, 100, named_key(key::kArrowLeft), kCtrl);
  w.main.focus = 0;
  press(w, 100, named_key(key::kArrowRight), kCtrl);
  press(w, 100, named_key(key::kArrowRight));
  std::erase(w.main.log.calls, "deck key");
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"cycle -1", "cards 1", "cards 1"}));
  // Over a hovered card Ctrl moves that card; Ctrl with Alt, or no Ctrl,
  // steps the chosen card as before.
  w.clear();
  w.main.card_hovered = true;
  press(w, 100, named_key(key::kArrowRight), kCtrl);
  press(w, 100, named_key(key::kArrowLeft), kCtrl);
  press(w, 100, named_key(key::kArrowLeft), kCtrl | kAlt);
  press(w, 100, named_key(key::kArrowRight));
  std::erase(w.main.log.calls, "deck key");
  EXPECT_EQ(w.main.log.calls, (std::vector<std::string>{"reorder 1", "reorder -1", "cards -1", "cards 1"}));
  // Arrows up and down step the root a cross-window drag is over.
  w.clear();
  // The key arrives at window 100, where the drag began, but both the step and the redraw must go
  // to window 200, which the pane is over.
  w.app.panel_drag = PanelDrag{100, WindowId{200}};
  press(w, 100, named_key(key::kArrowUp));
  EXPECT_EQ(w.extra.log.calls, (std::vector<std::string>{"vertical 1"}));
  EXPECT_EQ(w.reasons(200), (std::vector<Reason>{"input"}));
}

TEST(RootKeys, F12TogglesTheMainDecksHelpAndOwesAFrame) {
  // No deck is set in this World. The key is pressed in window 200, yet it is the main root that
  // owes the frame.
  World w;
  press(w, 200, named_key(key::kF12));
  EXPECT_TRUE(w.app.roots[0].owed);
  EXPECT_FALSE(w.main.log.has("help"));  // no deck: only the owed frame
}

}  // namespace
