// The client's one-line text fields driven as a user drives them: the
// program on an X server of its own, each field reached by clicks, keys
// typed at the server by xdotool and the field read back from the screen.
//
// Each field is first emptied and given one "x" (its picture is the
// reference); then every other step must bring back that same picture:
// more text, Ctrl+A and "x"; more text, Shift+Home and "x"; more text,
// Shift+Left twice and Backspace; Ctrl+A, Ctrl+X (the field empties) and
// Ctrl+V; Ctrl+A, Ctrl+C, End, Backspace and Ctrl+V. A field that ignores
// a chord or moves the caret without selecting shows another text. The
// Wire form's Tab and Shift+Tab move between its fields.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gpu/testing/png.hpp"
#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

struct Point {
  int x, y;
};

// Where a 1600 x 900 main window draws what these runs click: the rail's
// Studio entry, the Studio's Wire tab and the Wire pane's "New signal…";
// the signal form's Topic and Description fields (the way to the Teams &
// people window is the fixture's). In the Teams & people window: the
// "Find a team" field and the "New team" button, and the name field of its
// prompt. In the Dashboards window: the search field and Share…; in the
// main window's Share dialog, "Add people and teams".
constexpr Point kRailStudio{42, 530}, kWireTab{570, 23}, kNewSignal{148, 870};
constexpr Point kNewSubscription{276, 870}, kDataViewField{800, 397};
constexpr Geometry kFormArea{575, 340, 540, 270};
// The Run tab, the Invoice Triage row of its agents, its menu's Restart and
// the question's dialog.
constexpr Point kRunTab{661, 23}, kInvoiceTriage{180, 136}, kRestartItem{234, 183};
constexpr Geometry kRestartDialog{600, 360, 480, 230};
constexpr Geometry kTopic{716, 406, 280, 18}, kDescription{716, 442, 280, 18}, kSchedule{716, 514, 280, 18};
constexpr Geometry kTeamsSearch{18, 92, 240, 16};
constexpr Point kNewTeam{80, 590};
constexpr Geometry kTeamNameField{248, 335, 300, 18};
// The New team prompt's frame, and a blank point of the window's foot.
constexpr Geometry kPromptArea{240, 290, 420, 150};
constexpr Geometry kPromptButtons{470, 360, 200, 44};
constexpr Point kBlank{700, 560};
constexpr Geometry kBrowserSearch{14, 40, 240, 18};
constexpr Point kBrowserShare{764, 537};
// The rail's "+" under Dashboards (a new dashboard); the name field of the
// prompt Ctrl+S opens for it.
constexpr Point kRailNewDashboard{26, 408};
constexpr Geometry kNameField{600, 440, 300, 18};
// The Share dialog grows by its "No matches" line once the field holds a
// text, and keeps its top edge: the field is clicked and read where it
// lies.
constexpr Point kShareClick{690, 120};
constexpr Geometry kShareSearch{570, 112, 300, 16};

// Whether two pictures of a field show the same text: equal but for the
// caret's strong blue, which blinks (and, on a loaded machine, may be seen
// in one state only while the looks are read).
bool same_text(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height) return false;
  const auto caret = [](const std::vector<std::uint8_t>& p, std::size_t i) { return int(p[i + 2]) - int(p[i]) > 120; };
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    if (caret(a.rgba, i) || caret(b.rgba, i)) continue;
    for (int c = 0; c < 3; ++c)
      if (a.rgba[i + c] != b.rgba[i + c]) return false;
  }
  return true;
}

class FieldKeysRun : public UserRunTest {
 protected:
  FieldKeysRun() : UserRunTest("field-keys-run") {}

  // The looks of the field at `at` (screen coordinates) over a blink of its
  // caret: with the caret shown and hidden (one look once it stops).
  std::vector<Shot> looks(ProgramOnDisplay& run, const Geometry& at) {
    std::vector<Shot> out;
    const auto until = std::chrono::steady_clock::now() + 2200ms;
    while (std::chrono::steady_clock::now() < until) {
      if (auto s = capture_area(run.display(), at)) {
        bool seen = false;
        for (const Shot& o : out) seen = seen || o.rgba == s->rgba;
        if (!seen) out.push_back(std::move(*s));
      }
      std::this_thread::sleep_for(90ms);
    }
    return out;
  }
  // The field's picture at `area` (window `g`'s coordinates) until it is one
  // of `want` or a few seconds passed; whether it was.
  bool shows(ProgramOnDisplay& run, const Geometry& g, const Geometry& area, const std::vector<Shot>& want,
             const std::string& step) {
    const Geometry at{g.x + area.x, g.y + area.y, area.width, area.height};
    const auto one_of = [&](const Shot& s) {
      for (const Shot& w : want)
        if (same_text(s, w)) return true;
      return false;
    };
    const auto shot = capture_area_when(run, at, one_of, 6s);
    if (shot && one_of(*shot)) return true;
    if (shot) keep(*shot, name_ + "-" + step + ".png");
    return false;
  }
  // Keys `names` pressed in window `window`, each once it holds the keys.
  void keys(ProgramOnDisplay& run, const std::string& window, const std::vector<std::string>& names) {
    for (const std::string& k : names) {
      ASSERT_TRUE(run.key_in(window, k)) << k << ": the window never took the keys (focus " << run.focus() << ")";
      std::this_thread::sleep_for(120ms);
    }
    std::this_thread::sleep_for(400ms);
  }
  // The field at `area` of window `window` (at `g`) has the keys: the steps
  // above. `typed`: the key typed (one that finds nothing where the field
  // searches).
  void expect_field_keys(ProgramOnDisplay& run, const std::string& window, const Geometry& g, const Geometry& area,
                         const std::string& name, const std::string& typed = "x") {
    name_ = name;
    const Geometry at{g.x + area.x, g.y + area.y, area.width, area.height};
    keys(run, window, {"ctrl+a", "BackSpace"});
    ASSERT_FALSE(HasFatalFailure());
    // The emptied field's looks, read once it is drawn at rest (but for its
    // caret's blink); what the click into it opened (the Share dialog's
    // list of people) comes some frames after the click.
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(run.steady(g).has_value()) << name << ": the field was never drawn at rest";
    const std::vector<Shot> empty = looks(run, at);
    keys(run, window, {typed});
    // A loaded machine can draw the typing some frames late: the field's
    // looks are read once it no longer shows one of its empty ones.
    const auto typed_in = [&](const Shot& shot) {
      for (const Shot& e : empty)
        if (e.rgba == shot.rgba) return false;
      return true;
    };
    (void)capture_area_when(run, at, typed_in, 6s);
    // The first frame that differs can be one on the way (a dialog that
    // grows by a line once its field holds a text, and moves the field):
    // the reference is read once the whole window is drawn at rest.
    ASSERT_TRUE(run.steady(g).has_value()) << name << ": the window was never drawn at rest after the typing";
    const std::vector<Shot> reference = looks(run, at);
    ASSERT_FALSE(empty.empty() || reference.empty());
    keep(reference[0], name + "-reference.png");
    if (const auto screen = capture(run.display())) keep(*screen, name + "-screen.png");
    // The field took the typing: it shows a look the emptied field never
    // showed (with its caret blinking, a field whose text lies outside the
    // area read shows the same blank in the caret's off phase either way).
    const auto new_look = [&](const Shot& r) {
      for (const Shot& e : empty)
        if (e.rgba == r.rgba) return false;
      return true;
    };
    ASSERT_TRUE(std::any_of(reference.begin(), reference.end(), new_look))
        << name << ": the field at " << area.x << "," << area.y << " does not show what was typed into it";
    struct Step {
      const char* name;
      std::vector<std::string> keys;
    };
    const Step steps[] = {
        {"select-all", {typed, typed, "ctrl+a", typed}},
        {"shift-home", {typed, typed, "shift+Home", typed}},
        {"shift-left", {typed, typed, "shift+Left", "shift+Left", "BackSpace"}},
        {"cut-paste", {"ctrl+a", "ctrl+x", "ctrl+v"}},
        {"copy-paste", {"ctrl+a", "ctrl+c", "End", "BackSpace", "ctrl+v"}},
    };
    for (const Step& s : steps) {
      keys(run, window, s.keys);
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_TRUE(shows(run, g, area, reference, s.name))
          << name << ": after " << s.name << " the field does not show the text \"x\" (" << (dir_ / name).string()
          << "-" << s.name << ".png)";
    }
  }
  // The Studio opened from the rail, then its section under the tab at
  // `tab`, drawn at rest.
  void open_studio_section(ProgramOnDisplay& run, const Geometry& main, Point tab) {
    ASSERT_TRUE(open_studio_tab(run, main, kRailStudio.x, kRailStudio.y, tab.x)) << "the Studio's tab did not open";
    ASSERT_TRUE(run.steady(main).has_value()) << "the Studio's section was never drawn at rest";
  }
  // Window `window` at `g` clicked at `p` once it shows, and what the click
  // opens there drawn at rest.
  void open_by_click(ProgramOnDisplay& run, const std::string& window, const Geometry& g, Point p, const char* what) {
    ASSERT_TRUE(run.wait_shown(window));
    ASSERT_TRUE(run.after_step(g, [&] { run.click(g, p.x, p.y); }).has_value()) << what << " did not open";
  }
  std::string name_;
};

TEST_F(FieldKeysRun, TheWireFormsFieldsTakeTheEditingKeysAndTabMovesBetweenThem) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_studio_section(run, *g, kWireTab);
  ASSERT_FALSE(HasFatalFailure());
  open_by_click(run, main_, *g, kNewSignal, "the signal form");
  ASSERT_FALSE(HasFatalFailure());
  run.click(*g, kTopic.x + 120, kTopic.y + kTopic.height / 2);
  std::this_thread::sleep_for(500ms);
  if (const auto shot = capture(run.display())) keep(*shot, "wire-form.png");
  expect_field_keys(run, main_, *g, kTopic, "wire-topic");
  ASSERT_FALSE(HasFatalFailure());
  // Tab, then "x": Description (empty so far) shows it. Shift+Tab, then
  // Backspace: Topic loses its "x", and the Schedule field (after
  // Description in the form's order) keeps its expression.
  const std::vector<Shot> topic_x = looks(run, {g->x + kTopic.x, g->y + kTopic.y, kTopic.width, kTopic.height});
  const std::vector<Shot> schedule = looks(run, {g->x + kSchedule.x, g->y + kSchedule.y, kSchedule.width, kSchedule.height});
  const Geometry description{g->x + kDescription.x, g->y + kDescription.y, kDescription.width, kDescription.height};
  const std::vector<Shot> description_empty = looks(run, description);
  keys(run, main_, {"Tab", "x"});
  const auto typed = capture_area_when(run, description, [&](const Shot& s) {
    for (const Shot& e : description_empty)
      if (s.rgba == e.rgba) return false;
    return true;
  }, 2500ms);
  ASSERT_TRUE(typed.has_value());
  bool changed = true;
  for (const Shot& e : description_empty) changed = changed && typed->rgba != e.rgba;
  if (!changed) keep(*typed, "wire-description-tab.png");
  EXPECT_TRUE(changed) << "Tab did not move the keys from Topic to Description";
  keys(run, main_, {"shift+Tab", "BackSpace"});
  EXPECT_TRUE(shows(run, *g, kSchedule, schedule, "shift-tab-schedule"))
      << "Shift+Tab moved the keys on to Schedule; " << (dir_ / "wire-topic-shift-tab-schedule.png").string();
  // Topic without its "x": read until it shows (a busy machine's screen
  // trails the keys).
  const auto topic = capture_area_when(run, {g->x + kTopic.x, g->y + kTopic.y, kTopic.width, kTopic.height},
                                       [&](const Shot& s) {
                                         for (const Shot& x : topic_x)
                                           if (s.rgba == x.rgba) return false;
                                         return true;
                                       },
                                       6s);
  ASSERT_TRUE(topic.has_value());
  for (const Shot& x : topic_x)
    EXPECT_NE(topic->rgba, x.rgba) << "Shift+Tab did not move the keys back to Topic";
}

TEST_F(FieldKeysRun, TheTeamsSearchAndTheNewTeamPromptTakeTheEditingKeys) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const auto t = teams_window(run, *g);
  ASSERT_TRUE(t.has_value());
  const std::string teams = run.window("^Teams & people$");
  ASSERT_TRUE(run.wait_shown(teams));
  run.click(*t, kTeamsSearch.x + 120, kTeamsSearch.y + kTeamsSearch.height / 2);
  std::this_thread::sleep_for(500ms);
  expect_field_keys(run, teams, *t, kTeamsSearch, "teams-search");
  ASSERT_FALSE(HasFatalFailure());
  keys(run, teams, {"ctrl+a", "BackSpace", "Escape"});
  // Where the prompt will lie, with the pointer resting on a blank part of
  // the window.
  const Geometry prompt{t->x + kPromptArea.x, t->y + kPromptArea.y, kPromptArea.width, kPromptArea.height};
  const auto rest = [&] {
    run.move(t->x + kBlank.x, t->y + kBlank.y);
    std::this_thread::sleep_for(800ms);
  };
  rest();
  const auto before = run.steady(prompt);
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(run.after_step(prompt, [&] { run.click(*t, kNewTeam.x, kNewTeam.y); }).has_value())
      << "New team opened no prompt";
  if (const auto shot = capture(run.display())) keep(*shot, "teams-new-team.png");
  // Before a name is typed its "Create team" is disabled, and still reads
  // so (docs/run-teams-new-team-buttons.png: Cancel and Create team).
  {
    const Geometry buttons{t->x + kPromptButtons.x, t->y + kPromptButtons.y, kPromptButtons.width,
                           kPromptButtons.height};
    const std::string picture = ui_paint_testing::docs_picture("run-teams-new-team-buttons.png");
    const auto shot = capture_area_for_picture(run, buttons, picture, {}, 5s);
    ASSERT_TRUE(shot.has_value());
    const std::string path = keep(*shot, "teams-new-team-buttons.png");
    tavrin_client::program_run::expect_capture(path, picture, std::uint32_t(kPromptButtons.width),
                                               std::uint32_t(kPromptButtons.height));
  }
  expect_field_keys(run, teams, *t, kTeamNameField, "team-name");
  ASSERT_FALSE(HasFatalFailure());
  // Escape closes the prompt, and the window shows what it showed before
  // it opened, with no pointer move to bring the next picture.
  rest();
  ASSERT_TRUE(run.key_in(teams, "Escape"));
  const auto after = capture_area_when(run, prompt, [&](const Shot& s) { return s.rgba == before->rgba; }, 10s);
  ASSERT_TRUE(after.has_value());
  if (after->rgba != before->rgba) keep(*after, "teams-after-escape.png");
  EXPECT_EQ(after->rgba, before->rgba) << "the closed New team prompt is still on the screen; "
                                       << (dir_ / "teams-after-escape.png").string();
}

TEST_F(FieldKeysRun, TheBrowsersSearchAndSharesAddPeopleAndTeamsTakeTheEditingKeys) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const auto b = browser_window(run);
  ASSERT_TRUE(b.has_value());
  const std::string browser = run.window("^Dashboards$");
  ASSERT_TRUE(run.wait_shown(browser));
  run.click(*b, kBrowserSearch.x + 120, kBrowserSearch.y + kBrowserSearch.height / 2);
  std::this_thread::sleep_for(500ms);
  if (const auto shot = capture(run.display())) keep(*shot, "browser.png");
  expect_field_keys(run, browser, *b, kBrowserSearch, "browser-search");
  ASSERT_FALSE(HasFatalFailure());
  keys(run, browser, {"ctrl+a", "BackSpace"});
  // Risk clicked once the emptied search lists it again, and seen selected.
  const auto row_drawn = [](const Shot& s) { return browser_row_drawn(s, kRiskRowY); };
  const auto row_selected = [](const Shot& s) { return browser_row_selected(s, kRiskRowY); };
  const auto listed = capture_area_when(run, *b, row_drawn);
  ASSERT_TRUE(listed && row_drawn(*listed)) << "the Dashboards window lists no Risk";
  run.click(*b, kRiskRowX, kRiskRowY);
  const auto chosen = capture_area_when(run, *b, row_selected);
  ASSERT_TRUE(chosen && row_selected(*chosen)) << "Risk did not show selected";
  // The dialog drawn whole before its field is clicked.
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*b, kBrowserShare.x, kBrowserShare.y); }).has_value())
      << "Share\xE2\x80\xA6 drew no dialog";
  ASSERT_TRUE(run.wait_log("[access] Share\xE2\x80\xA6 on Risk", 10s)) << run.log();
  // The dialog's fade is over before its field is clicked (a click during
  // it missed the field).
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(run.steady(*g).has_value());
  if (const auto shot = capture(run.display())) keep(*shot, "share.png");
  run.click(*g, kShareClick.x, kShareClick.y);
  std::this_thread::sleep_for(500ms);
  expect_field_keys(run, main_, *g, kShareSearch, "share-search", "numbersign");
}

// A new dashboard from the rail, then Ctrl+S: the "Name this dashboard"
// prompt's field.
TEST_F(FieldKeysRun, TheNamePromptsFieldTakesTheEditingKeys) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_by_click(run, main_, *g, kRailNewDashboard, "the new dashboard");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(run.after_step(*g, [&] { EXPECT_TRUE(run.key_in(main_, "ctrl+s")); }).has_value())
      << "Ctrl+S opened no prompt";
  if (const auto shot = capture(run.display())) keep(*shot, "name-prompt.png");
  expect_field_keys(run, main_, *g, kNameField, "name-prompt");
}

// "New subscription…" and a click on its Data view field: the open list
// shows whole above the form, none of the form's texts drawn over its rows
// (docs/run-wire-form-list.png, the form's part of the window).
TEST_F(FieldKeysRun, TheWireFormsOpenListShowsAboveTheForm) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_studio_section(run, *g, kWireTab);
  ASSERT_FALSE(HasFatalFailure());
  open_by_click(run, main_, *g, kNewSubscription, "the subscription form");
  ASSERT_FALSE(HasFatalFailure());
  if (const auto shot = capture(run.display())) keep(*shot, "subscription-form.png");
  run.click(*g, kDataViewField.x, kDataViewField.y);
  const Geometry form{g->x + kFormArea.x, g->y + kFormArea.y, kFormArea.width, kFormArea.height};
  const std::string picture = ui_paint_testing::docs_picture("run-wire-form-list.png");
  const auto shot = capture_area_for_picture(run, form, picture, {}, 8s);
  ASSERT_TRUE(shot.has_value());
  const std::string path = keep(*shot, "wire-form-list.png");
  tavrin_client::program_run::expect_capture(path, picture, std::uint32_t(kFormArea.width),
                                             std::uint32_t(kFormArea.height));
}

// The Studio's Run tab, a right-click on Invoice Triage and the menu's
// Restart: the question names the agent and the asset it was deployed from
// as two things (docs/run-restart-question.png, the dialog's part of the
// window).
TEST_F(FieldKeysRun, TheRestartQuestionNamesTheAgentAndItsAsset) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_studio_section(run, *g, kRunTab);
  ASSERT_FALSE(HasFatalFailure());
  run.move(g->x + kInvoiceTriage.x, g->y + kInvoiceTriage.y);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(run.after_step(*g, [&] { run_tool(run.display(), {"xdotool", "click", "3"}); }).has_value())
      << "the right click opened no menu";
  if (const auto shot = capture(run.display())) keep(*shot, "run-menu.png");
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRestartItem.x, kRestartItem.y); }).has_value())
      << "Restart asked no question";
  run.move(g->x + 1500, g->y + 850);
  const Geometry dialog{g->x + kRestartDialog.x, g->y + kRestartDialog.y, kRestartDialog.width, kRestartDialog.height};
  const std::string picture = ui_paint_testing::docs_picture("run-restart-question.png");
  const auto shot = capture_area_for_picture(run, dialog, picture, {}, 8s);
  ASSERT_TRUE(shot.has_value());
  const std::string path = keep(*shot, "restart-question.png");
  tavrin_client::program_run::expect_capture(path, picture, std::uint32_t(kRestartDialog.width),
                                             std::uint32_t(kRestartDialog.height));
}

}  // namespace
}  // namespace tavrin_client::user_run
