// The drain's host step over a fake document host: the pending request by
// kind, the host's dialogs in the shared root prompt and their answers, the
// quit flow's end; and dashboards whose cards left the viewer.
#include "tavrin-client/drain.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "document-host/persist_host.hpp"
#include "tavrin-client/gallery.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_client {
namespace {

using ui_shell::HostRequest;

struct FakeHost final : DrainHost {
  std::vector<std::string> calls;
  std::vector<ui_core::PromptSpec> dialogs;  // handed out front first
  bool close_prompt = false;
  bool quit = false;
  std::vector<std::uint64_t> asks;  // keys the host asks about

  void reconcile(bool forced) override { calls.push_back(forced ? "reconcile forced" : "reconcile"); }
  void switch_user() override { calls.push_back("switch"); }
  // A live session's new principal waits for its switch (one at a time).
  bool new_principal = false;
  bool switch_to_new_principal() override {
    if (!std::exchange(new_principal, false)) return false;
    calls.push_back("switch to the new principal");
    return true;
  }
  void save(std::uint64_t key, std::string_view name) override {
    calls.push_back("save " + std::to_string(key) + " " + std::string(name));
  }
  void adopt_dividers(std::uint64_t key, std::string_view name) override {
    calls.push_back("adopt " + std::to_string(key) + " " + std::string(name));
  }
  bool begin_quit() override {
    calls.push_back("quit");
    return true;
  }
  bool take_close_prompt() override { return std::exchange(close_prompt, false); }
  std::optional<std::uint64_t> brought_forward;  // what the next answer brings forward
  std::optional<std::uint64_t> answer(std::size_t button, std::optional<std::string> text) override {
    calls.push_back("answer " + std::to_string(button) + (text ? " " + *text : ""));
    return std::exchange(brought_forward, std::nullopt);
  }
  std::optional<ui_core::PromptSpec> next_dialog() override {
    calls.push_back("next dialog");
    if (dialogs.empty()) return std::nullopt;
    ui_core::PromptSpec s = dialogs.front();
    dialogs.erase(dialogs.begin());
    return s;
  }
  bool quit_complete() override { return quit; }
  bool depart(dashboard::DashboardEntry& entry) override {
    calls.push_back("depart " + std::to_string(entry.id));
    return std::find(asks.begin(), asks.end(), entry.id) != asks.end();
  }
  bool still_asks(std::uint64_t key) override { return std::find(asks.begin(), asks.end(), key) != asks.end(); }
  std::optional<std::vector<dashboard::BrowserRow>> listing;
  std::optional<std::vector<dashboard::BrowserRow>> take_listing() override { return std::exchange(listing, std::nullopt); }
  std::optional<std::uint64_t> browser_action(const dashboard::BrowserAction& action) override {
    calls.push_back("action " + action.id);
    if (action.id == "d-open") return 42;
    return std::nullopt;
  }
  std::pair<std::string, std::string> who{"ana.ruiz@example.com", "Ana Ruiz"};
  const std::pair<std::string, std::string>& whoami() override { return who; }
  bool switched = false;  // the switch completes at the next step
  UserSettings settings;
  bool complete_switch() override { return std::exchange(switched, false); }
  UserSettings user_settings() override { return settings; }
  bool is_busy() override { return false; }
  using Preview = std::pair<std::optional<std::string>, std::optional<std::uint32_t>>;
  std::vector<Preview> previews;
  void request_preview(const std::optional<std::string>& id, std::optional<std::uint32_t> pinned) override {
    previews.emplace_back(id, pinned);
  }
  std::optional<std::pair<std::string, std::vector<dashboard::VersionRow>>> history;
  std::optional<std::pair<std::string, std::vector<dashboard::VersionRow>>> versions() override { return history; }
  std::vector<std::uint64_t> live{};
  std::vector<std::uint64_t> live_previews() override { return live; }
  std::optional<std::pair<std::uint64_t, dashboard::DashboardEntry>> built;
  std::optional<std::pair<std::uint64_t, dashboard::DashboardEntry>> take_preview() override {
    return std::exchange(built, std::nullopt);
  }
  std::vector<std::uint64_t> close;
  std::vector<std::uint64_t> take_close_list() override { return std::exchange(close, {}); }
  std::optional<std::pair<std::string, std::string>> share;
  std::optional<std::pair<std::string, std::string>> take_share() override { return std::exchange(share, std::nullopt); }
};

struct FakeWindow final : DrainWindow {
  std::vector<std::string> rows;
  std::vector<dashboard::BrowserAction> actions;
  std::vector<std::uint64_t> open{42};
  std::vector<std::uint64_t> selected;
  void set_listing(std::vector<dashboard::BrowserRow> r) override {
    rows.clear();
    for (const auto& row : r) rows.push_back(row.id);
  }
  std::optional<dashboard::BrowserAction> take_browser_action() override {
    if (actions.empty()) return std::nullopt;
    dashboard::BrowserAction a = actions.front();
    actions.erase(actions.begin());
    return a;
  }
  bool select_dashboard(std::uint64_t key) override {
    if (std::find(open.begin(), open.end(), key) == open.end()) return false;
    selected.push_back(key);
    return true;
  }
  // The boot showed the signed-in person before the first drain.
  std::optional<std::pair<std::string, std::string>> shown =
      std::pair<std::string, std::string>{"ana.ruiz@example.com", "Ana Ruiz"};
  int identity_sets = 0;
  std::optional<std::pair<std::string_view, std::string_view>> identity() const override {
    if (!shown) return std::nullopt;
    return std::pair<std::string_view, std::string_view>{shown->first, shown->second};
  }
  void set_identity(const std::pair<std::string, std::string>& who) override {
    shown = who;
    ++identity_sets;
  }
  bool switcher = false;
  bool take_user_switcher() override { return std::exchange(switcher, false); }
  std::vector<UserSettings> resets;
  void reset_for_user(const UserSettings& settings) override { resets.push_back(settings); }
  BrowserPick pick;
  BrowserPick browser_pick() const override { return pick; }
  // The histories handed, as (dashboard, versions); the panel takes one
  // for the selected, listed row it is about, and stops waiting.
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> handed;
  void set_versions(std::string_view id, std::vector<dashboard::VersionRow> list) override {
    std::vector<std::uint32_t> numbers;
    for (const auto& r : list) numbers.push_back(r.version);
    handed.emplace_back(std::string(id), std::move(numbers));
    if (pick.selected == id && pick.selected_listed && pick.versions_about == id) pick.versions_loading = false;
  }
  // The previews held, by key.
  std::vector<std::uint64_t> previews;
  void retain_previews(const std::vector<std::uint64_t>& keys) override {
    std::erase_if(previews, [&](std::uint64_t k) { return std::find(keys.begin(), keys.end(), k) == keys.end(); });
  }
  std::vector<std::string> adopted;
  void adopt_preview(std::uint64_t key, dashboard::DashboardEntry entry) override {
    previews.push_back(key);
    adopted.push_back(entry.name);
  }
  bool in_gallery = false;
  int gallery_ends = 0;
  bool gallery() const override { return in_gallery; }
  void leave_gallery() override {
    in_gallery = false;
    ++gallery_ends;
  }
  std::vector<ShareSubject> shared;
  void deliver_share(const ShareSubject& subject) override { shared.push_back(subject); }
  bool focused = false;
  bool flat_focused_component() const override { return focused; }
  // The popups closed, counted with the prompt's state at the time.
  const ui_core::Prompt* prompt = nullptr;
  std::vector<bool> dismissed_with_prompt_open;
  void dismiss_popups() override { dismissed_with_prompt_open.push_back(prompt != nullptr && prompt->open); }
};

ui_core::PromptSpec unsaved(std::string name) {
  ui_core::PromptSpec s;
  s.title = "Unsaved changes";
  s.message = name;
  s.buttons = {ui_core::PromptButton::primary("Save"), ui_core::PromptButton::danger("Discard")};
  s.cancel_index = 1;
  return s;
}

struct Drain : ::testing::Test {
  ui_shell::App app;
  FakeHost host;
  FakeWindow window;
  ui_core::Prompt prompt = ui_core::Prompt::make();
  DrainState state;

  Drain() {
    app.init = std::make_unique<ui_shell::AppInit>();
    app.roots.emplace_back();
  }
  bool step() { return host_drain_step(app, host, window, prompt, test_fonts(), state).quit; }
};

TEST_F(Drain, EachHostRequestReachesTheHostOnceAndTheSlotEmpties) {
  struct Case {
    std::optional<HostRequest> request;
    std::vector<std::string> calls;  // before the dialog question
  } cases[] = {
      {std::nullopt, {"reconcile"}},
      {HostRequest{HostRequest::Kind::SwitchUser, {}, {}}, {"switch"}},
      // Save and adopt settle the layout first (a forced reconcile).
      {HostRequest{HostRequest::Kind::Save, "17", "Rates"}, {"reconcile forced", "save 17 Rates"}},
      {HostRequest{HostRequest::Kind::AdoptDividers, "17", "Rates"}, {"reconcile forced", "adopt 17 Rates"}},
      {HostRequest{HostRequest::Kind::CloseFlow, {}, {}}, {"quit"}},
      // A dashboard the hotkeys named by anything but its key is no save.
      {HostRequest{HostRequest::Kind::Save, "d-17", "Rates"}, {}},
  };
  for (const Case& c : cases) {
    host.calls.clear();
    app.pending_host_request = c.request;
    EXPECT_FALSE(step());
    std::vector<std::string> want = c.calls;
    want.push_back("next dialog");
    EXPECT_EQ(host.calls, want);
    EXPECT_FALSE(app.pending_host_request.has_value());
  }
}

TEST_F(Drain, ANewPrincipalStartsItsSwitchOnceAfterTheRequestAndSweepsTheMainWindow) {
  host.new_principal = true;
  app.pending_host_request = HostRequest{HostRequest::Kind::Save, "17", "Rates"};
  step();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile forced", "save 17 Rates", "switch to the new principal",
                                                  "next dialog"}));
  EXPECT_EQ(app.roots[0].redraw_reasons, (std::vector<ui_shell::Reason>{"sweep"}));
  // Begun, it is not begun again.
  host.calls.clear();
  step();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile", "next dialog"}));
}

TEST_F(Drain, ARequestBeforeTheBootRecordIsDroppedUnheard) {
  app.init.reset();
  app.pending_host_request = HostRequest{HostRequest::Kind::Save, "17", "Rates"};
  EXPECT_FALSE(step());
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(app.pending_host_request.has_value());
}

TEST_F(Drain, TheHostsDialogsOpenOneAtATimeAndTheirAnswersGoBack) {
  host.dialogs = {unsaved("FX Desk"), unsaved("Rates")};
  window.prompt = &prompt;
  step();
  ASSERT_TRUE(prompt.open);
  // The viewer's popups closed before the dialog opened over them.
  EXPECT_EQ(window.dismissed_with_prompt_open, std::vector<bool>{false});
  EXPECT_EQ(prompt.spec->message, "FX Desk");
  EXPECT_EQ(prompt.owner, document_host::kPromptOwner);
  EXPECT_EQ(app.roots[0].redraw_reasons, (std::vector<ui_shell::Reason>{"sweep"}));
  // While it waits for the user, nothing more is asked of the host.
  host.calls.clear();
  step();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile"}));
  // The user chooses Discard: the answer goes back, the next dialog opens.
  prompt.choose(1);
  host.calls.clear();
  step();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile", "answer 1", "next dialog"}));
  ASSERT_TRUE(prompt.open);
  EXPECT_EQ(prompt.spec->message, "Rates");
  EXPECT_EQ(window.dismissed_with_prompt_open, (std::vector<bool>{false, false}));
}

TEST_F(Drain, AnotherOwnersAskKeepsTheHostsDialogWaiting) {
  host.dialogs = {unsaved("FX Desk")};
  ui_core::PromptSpec rename;
  rename.title = "Rename tab";
  rename.buttons = {ui_core::PromptButton::primary("Rename"), ui_core::PromptButton::plain("Cancel")};
  prompt.open_with(rename, test_fonts(), 7);
  step();
  EXPECT_EQ(prompt.spec->title, "Rename tab");
  EXPECT_EQ(host.dialogs.size(), 1u);
  EXPECT_TRUE(window.dismissed_with_prompt_open.empty()) << "no dialog of the host's opened";
  // The other owner's answer is not the host's to take.
  prompt.choose(0);
  host.calls.clear();
  step();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile"}));
  ASSERT_TRUE(prompt.take_result_for(7).has_value());
  step();
  EXPECT_EQ(prompt.spec->message, "FX Desk");
}

TEST_F(Drain, AHostCloseAnswersItsOwnDialogAndTheQuitFlowEnds) {
  host.dialogs = {unsaved("FX Desk")};
  step();
  ASSERT_TRUE(prompt.open);
  host.close_prompt = true;
  host.quit = true;
  host.calls.clear();
  EXPECT_TRUE(step());
  EXPECT_FALSE(prompt.open);
  // The host's own close answers nothing (the host dropped the ask itself).
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile", "next dialog"}));
}

TEST_F(Drain, TheBrowsersListingAndActionsReachTheirEnds) {
  dashboard::BrowserRow a, b;
  a.id = "d-1";
  b.id = "d-open";
  host.listing = std::vector<dashboard::BrowserRow>{a, b};
  dashboard::BrowserAction load, open;
  load.kind = dashboard::BrowserAction::Kind::LoadData;
  load.id = "d-1";
  open.id = "d-open";
  window.actions = {load, open};
  step();
  EXPECT_EQ(window.rows, (std::vector<std::string>{"d-1", "d-open"}));
  EXPECT_TRUE(window.actions.empty());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile", "action d-1", "action d-open", "next dialog"}));
  // The open answered a dashboard already open: it comes forward.
  EXPECT_EQ(window.selected, (std::vector<std::uint64_t>{42}));
  // No new listing: the drawer's rows stay.
  window.rows.clear();
  step();
  EXPECT_TRUE(window.rows.empty());
}

// An answer that brings a dashboard forward (a failed open's Retry on one
// open by now) has it selected, as the browser's Open does.
TEST_F(Drain, AnAnswerThatBringsADashboardForwardSelectsIt) {
  host.dialogs = {unsaved("FX Desk")};
  step();
  ASSERT_TRUE(prompt.open);
  host.brought_forward = 42;
  prompt.choose(0);
  step();
  EXPECT_EQ(window.selected, (std::vector<std::uint64_t>{42}));
  // An answer that brings nothing selects nothing.
  window.selected.clear();
  host.dialogs = {unsaved("Rates")};
  step();
  prompt.choose(0);
  step();
  EXPECT_TRUE(window.selected.empty());
}

// While the drawer is open every drain asks the host for the selected
// row's preview, pinned to the version chosen in the versions panel only
// when the panel is about that row and its list has arrived; a closed
// drawer asks nothing.
TEST_F(Drain, TheDrawersSelectionAsksForItsPreviewWhileItIsOpen) {
  using Preview = FakeHost::Preview;
  struct Case {
    const char* name;
    bool open;
    std::optional<std::string> selected;
    std::string about;
    bool loading;
    std::optional<std::uint32_t> chosen;
    std::optional<Preview> asked;
  };
  const Case cases[] = {
      {"closed", false, "d-1", "d-1", false, 3, std::nullopt},
      {"nothing selected", true, std::nullopt, "", false, std::nullopt, Preview{std::nullopt, std::nullopt}},
      {"version chosen", true, "d-1", "d-1", false, 3, Preview{"d-1", 3}},
      {"panel about another row", true, "d-1", "d-2", false, 3, Preview{"d-1", std::nullopt}},
      {"panel still loading", true, "d-1", "d-1", true, 3, Preview{"d-1", std::nullopt}},
      {"no version chosen", true, "d-1", "d-1", false, std::nullopt, Preview{"d-1", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.previews.clear();
    window.pick = BrowserPick{c.open, c.selected, c.selected.has_value(), c.about, c.loading, c.chosen};
    step();
    step();
    if (!c.asked) {
      EXPECT_TRUE(host.previews.empty());
    } else {
      // The same pair again on the next drain: the host compares it.
      EXPECT_EQ(host.previews, (std::vector<Preview>{*c.asked, *c.asked}));
    }
  }
  // The selection moves: the next drain asks for the new row.
  host.previews.clear();
  window.pick = BrowserPick{true, "d-1", true, "d-1", false, std::nullopt};
  step();
  window.pick.selected = "d-2";
  step();
  EXPECT_EQ(host.previews, (std::vector<Preview>{Preview{"d-1", std::nullopt}, Preview{"d-2", std::nullopt}}));
}

// Each drain keeps only the previews the host still stands behind, then
// takes in a finished one (the main window drawn again).
TEST_F(Drain, PreviewsFollowTheHostsLiveKeysAndAFinishedOneIsAdopted) {
  auto damages = [&] {
    const auto& r = app.roots[0].redraw_reasons;
    const auto n = std::count(r.begin(), r.end(), ui_shell::Reason("damage"));
    app.roots[0].redraw_reasons.clear();
    return n;
  };
  host.live = {7};
  dashboard::DashboardEntry first;
  first.name = "Majors";
  host.built = std::pair{std::uint64_t{7}, std::move(first)};
  step();
  EXPECT_EQ(window.adopted, (std::vector<std::string>{"Majors"}));
  EXPECT_EQ(window.previews, (std::vector<std::uint64_t>{7}));
  EXPECT_EQ(damages(), 1);
  // Nothing new: nothing adopted, nothing drawn again.
  step();
  EXPECT_EQ(window.adopted.size(), 1u);
  EXPECT_EQ(damages(), 0);
  // The host lets go of 7 while 9 lands: 7 is dropped before 9 comes in.
  host.live = {9};
  dashboard::DashboardEntry second;
  second.name = "Rates";
  host.built = std::pair{std::uint64_t{9}, std::move(second)};
  step();
  EXPECT_EQ(window.previews, (std::vector<std::uint64_t>{9}));
  // None left: every preview goes.
  host.live.clear();
  step();
  EXPECT_TRUE(window.previews.empty());
}

// The versions panel gets each history the host answers once (the main
// window drawn again), and the one it waits for again when a history asked
// anew answers what it held; a panel that would not take it is not fed
// over and over.
TEST_F(Drain, TheVersionsPanelGetsEachHistoryOnceAndTheOneItAwaits) {
  using Handed = std::pair<std::string, std::vector<std::uint32_t>>;
  auto history = [](std::string id, std::vector<std::uint32_t> numbers) {
    std::vector<dashboard::VersionRow> rows;
    for (std::uint32_t n : numbers) {
      dashboard::VersionRow r;
      r.version = n;
      r.author_label = "Ana Ruiz";
      r.saved_text = "2026-08-0" + std::to_string(n) + " 09:15";
      rows.push_back(std::move(r));
    }
    return std::pair{std::move(id), std::move(rows)};
  };
  auto damages = [&] {
    const auto& r = app.roots[0].redraw_reasons;
    const auto n = std::count(r.begin(), r.end(), ui_shell::Reason("damage"));
    app.roots[0].redraw_reasons.clear();
    return n;
  };
  window.pick = BrowserPick{true, "d-1", true, "d-1", true, std::nullopt};
  // No answer yet: nothing to hand.
  step();
  EXPECT_TRUE(window.handed.empty());
  EXPECT_EQ(damages(), 0);
  host.history = history("d-1", {3, 2, 1});
  step();
  step();
  EXPECT_EQ(window.handed, (std::vector<Handed>{{"d-1", {3, 2, 1}}}));
  EXPECT_FALSE(window.pick.versions_loading);
  EXPECT_EQ(damages(), 1);
  // A newer history of the same dashboard.
  host.history = history("d-1", {4, 3, 2, 1});
  step();
  ASSERT_EQ(window.handed.size(), 2u);
  EXPECT_EQ(window.handed.back(), (Handed{"d-1", {4, 3, 2, 1}}));
  // The panel asks again and the host still holds the same history: the
  // panel waiting for it gets it once more.
  window.pick.versions_loading = true;
  step();
  step();
  EXPECT_EQ(window.handed.size(), 3u);
  EXPECT_FALSE(window.pick.versions_loading);
  // A panel waiting on a row that is not the selected one (or not listed)
  // would not take it: not handed again drain after drain.
  window.pick.versions_loading = true;
  window.pick.selected = "d-2";
  damages();
  step();
  step();
  EXPECT_EQ(window.handed.size(), 3u);
  EXPECT_EQ(damages(), 0);
  window.pick.selected = "d-1";
  window.pick.selected_listed = false;
  step();
  EXPECT_EQ(window.handed.size(), 3u);
  // A user switch empties the host's history; the same history answered
  // for the new user is handed again.
  window.pick = BrowserPick{true, "d-1", true, "d-1", false, std::nullopt};
  host.history.reset();
  step();
  host.history = history("d-1", {4, 3, 2, 1});
  step();
  EXPECT_EQ(window.handed.size(), 4u);
}

// The chrome's signed-in person follows the host's: set (and the main
// window drawn again) only when either text differs from the pair shown.
TEST_F(Drain, TheSignedInPersonIsHandedToTheChromeOnlyWhenItChanges) {
  using Who = std::pair<std::string, std::string>;
  struct Case {
    const char* name;
    Who host;
    bool set;
  } cases[] = {
      {"unchanged", {"ana.ruiz@example.com", "Ana Ruiz"}, false},
      {"a live run before its sign-in", {"\xE2\x80\x94", "connecting\xE2\x80\xA6"}, true},
      {"still before the sign-in", {"\xE2\x80\x94", "connecting\xE2\x80\xA6"}, false},
      {"signed in", {"june.park@tavrin.example", "June Park"}, true},
      {"the display name alone changed", {"june.park@tavrin.example", "June Park-Lee"}, true},
      {"the id alone changed", {"june@tavrin.example", "June Park-Lee"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.who = c.host;
    app.roots[0].redraw_reasons.clear();
    const int before = window.identity_sets;
    step();
    EXPECT_EQ(window.identity_sets - before, c.set ? 1 : 0);
    EXPECT_EQ(window.shown, std::optional<Who>(c.host));
    const auto& reasons = app.roots[0].redraw_reasons;
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), ui_shell::Reason("damage")), c.set ? 1 : 0);
  }
  // A window that shows nobody yet is given the person.
  window.shown.reset();
  step();
  EXPECT_EQ(window.shown, std::optional<Who>(host.who));
}

// A completed user switch resets the main window once, for the new user's
// settings, and shows the new person; the avatar's switcher request becomes
// the next drain's switch.
TEST_F(Drain, AUserSwitchResetsTheMainWindowOnceAndTheSwitcherAsksForTheNext) {
  host.switched = true;
  host.settings = UserSettings{true, "Dark", "L", "Geist", "Reduced"};
  host.who = {"ben", "Ben Okafor"};
  const HostStepOutcome out = host_drain_step(app, host, window, prompt, test_fonts(), state);
  ASSERT_EQ(window.resets.size(), 1u);
  EXPECT_TRUE(window.resets[0].grid);
  EXPECT_EQ(window.resets[0].theme, std::optional<std::string>("Dark"));
  ASSERT_TRUE(out.switched.has_value());
  EXPECT_EQ(out.switched->size, std::optional<std::string>("L"));
  EXPECT_EQ(window.shown, (std::optional<std::pair<std::string, std::string>>({"ben", "Ben Okafor"})));
  EXPECT_EQ(window.identity_sets, 1);  // the account line found it shown already
  // Nothing more on the next drain.
  EXPECT_FALSE(host_drain_step(app, host, window, prompt, test_fonts(), state).switched.has_value());
  EXPECT_EQ(window.resets.size(), 1u);

  // The switcher asked for: a switch request for the next drain, taken once.
  window.switcher = true;
  app.roots[0].redraw_reasons.clear();
  step();
  ASSERT_TRUE(app.pending_host_request.has_value());
  EXPECT_EQ(app.pending_host_request->kind, HostRequest::Kind::SwitchUser);
  EXPECT_NE(std::find(app.roots[0].redraw_reasons.begin(), app.roots[0].redraw_reasons.end(),
                      ui_shell::Reason("input")),
            app.roots[0].redraw_reasons.end());
  host.calls.clear();
  step();
  EXPECT_EQ(host.calls.front(), "switch");
  EXPECT_FALSE(app.pending_host_request.has_value());
}

// The gallery's drawer holds samples: its actions never reach the host
// (one inert line each), the host's listing, previews and histories do not
// replace the samples, the sample dialog's answer is dropped (the root
// prompt is free for the host again), and the gallery ends at the first
// drain that finds the drawer closed.
TEST_F(Drain, InTheGalleryTheDrawersActionsAreInertAndItEndsWithTheDrawer) {
  std::string printed;
  app.print = [&](std::string_view t) { printed += t; };
  window.in_gallery = true;
  window.pick = BrowserPick{true, "g-1", true, "g-1", false, 3};
  dashboard::BrowserAction open, share, del;
  open.id = "g-1";
  share.kind = dashboard::BrowserAction::Kind::Share;
  share.id = "g-4";
  del.kind = dashboard::BrowserAction::Kind::Delete;
  del.id = "g-2";
  window.actions = {open, share, del};
  dashboard::BrowserRow row;
  row.id = "d-1";
  host.listing = std::vector<dashboard::BrowserRow>{row};
  host.history = std::pair{std::string("g-1"), std::vector<dashboard::VersionRow>(2)};
  dashboard::DashboardEntry built;
  built.name = "Rates";
  host.built = std::pair{std::uint64_t{7}, std::move(built)};
  host.share = std::pair{std::string("d-1"), std::string("Rates")};
  prompt.open_with(gallery_prompt(), test_fonts(), kGalleryPromptOwner);
  prompt.choose(2);  // "Discard" pressed in the sample dialog
  step();
  EXPECT_EQ(printed, std::string(kGalleryInertLine) + std::string(kGalleryInertLine) + std::string(kGalleryInertLine));
  EXPECT_TRUE(window.actions.empty());
  // Nothing but the reconcile and the host's next dialog (the sample
  // answer left the prompt free).
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reconcile", "next dialog"}));
  EXPECT_FALSE(prompt.ask_pending());
  EXPECT_TRUE(window.rows.empty());
  EXPECT_TRUE(host.previews.empty());
  EXPECT_TRUE(window.adopted.empty());
  EXPECT_TRUE(window.handed.empty());
  EXPECT_TRUE(window.shared.empty());
  EXPECT_EQ(window.gallery_ends, 0);
  // The drawer closed: the gallery ends once, and the next drain is the
  // host's again.
  window.pick.open = false;
  step();
  EXPECT_EQ(window.gallery_ends, 1);
  EXPECT_TRUE(window.rows.empty());
  step();
  EXPECT_EQ(window.gallery_ends, 1);
  EXPECT_EQ(window.rows, (std::vector<std::string>{"d-1"}));
  ASSERT_EQ(window.shared.size(), 1u);
}

// A Share… chosen in the browser reaches the main window once, as the
// dashboard's share request; the host's close list is taken for the
// drain's end, each list once.
TEST_F(Drain, AShareAndTheCloseListAreEachCarriedOnce) {
  host.share = std::pair{std::string("d-7"), std::string("Rates <desk>")};
  host.close = {5, 9};
  const HostStepOutcome out = host_drain_step(app, host, window, prompt, test_fonts(), state);
  EXPECT_EQ(out.close, (std::vector<std::uint64_t>{5, 9}));
  ASSERT_EQ(window.shared.size(), 1u);
  EXPECT_EQ(window.shared[0].kind, "DASHBOARD");
  EXPECT_EQ(window.shared[0].id, "d-7");
  EXPECT_EQ(window.shared[0].name, "Rates <desk>");
  const HostStepOutcome again = host_drain_step(app, host, window, prompt, test_fonts(), state);
  EXPECT_TRUE(again.close.empty());
  EXPECT_EQ(window.shared.size(), 1u);
}

// A pane coming into focus in the flat view draws the main window again;
// staying focused or losing the focus does not.
TEST_F(Drain, AFocusedPaneInTheFlatViewIsDrawnOnceWhenItComes) {
  const std::pair<bool, long> steps[] = {{false, 0}, {true, 1}, {true, 0}, {false, 0}, {true, 1}};
  for (const auto& [focused, damages] : steps) {
    window.focused = focused;
    app.roots[0].redraw_reasons.clear();
    step();
    const auto& r = app.roots[0].redraw_reasons;
    EXPECT_EQ(std::count(r.begin(), r.end(), ui_shell::Reason("damage")), damages) << focused;
  }
}

// "Teams & people…" in a session without a Teams window: said once per
// request, the request taken.
TEST(TeamsFollowUp, WithoutATeamsWindowTheRequestIsSaidOnce) {
  ui_shell::App app;
  std::string printed;
  app.print = [&](std::string_view t) { printed += t; };
  ModalHost modal(base::CivilDate{2026, 8, 5});
  EXPECT_FALSE(teams_follow_up(app, modal));
  modal.settings.teams_requested = true;
  EXPECT_TRUE(teams_follow_up(app, modal));
  EXPECT_FALSE(modal.settings.teams_requested);
  EXPECT_FALSE(teams_follow_up(app, modal));
  EXPECT_EQ(printed, kNoTeamsWindowLine);
}

TEST(UserTheme, OnlyTheExactNamesPickATheme) {
  const std::pair<std::optional<std::string>, std::uint32_t> cases[] = {
      {"Dark", 1}, {"Terminal", 2}, {"Light", 0}, {"dark", 0}, {"", 0}, {std::nullopt, 0},
  };
  for (const auto& [text, theme] : cases) EXPECT_EQ(user_theme(text), theme) << text.value_or("(none)");
}

TEST_F(Drain, DeparturesReachTheHostAndStayWhileItAsks) {
  std::vector<dashboard::DashboardEntry> listed(3);
  listed[0].id = 5;
  listed[1].id = 7;
  listed[2].id = 8;
  const RemoveById remove = [&](std::uint64_t id) -> std::optional<dashboard::DashboardEntry> {
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (listed[i].id != id) continue;
      dashboard::DashboardEntry e = std::move(listed[i]);
      listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(i));
      return e;
    }
    return std::nullopt;
  };
  DrainState state;
  host.asks = {5};
  // 9 is no longer listed; 5 has unsaved work; 7 leaves quietly.
  EXPECT_TRUE(take_departures({5, 9, 7}, remove, &host, state));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"depart 5", "depart 7"}));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, 8u);
  ASSERT_EQ(state.departed.size(), 1u);
  EXPECT_EQ(state.departed[0].id, 5u);
  // Kept while the host asks, released once it is done.
  release_departed(host, state);
  EXPECT_EQ(state.departed.size(), 1u);
  host.asks.clear();
  release_departed(host, state);
  EXPECT_TRUE(state.departed.empty());
  // Nothing listed, nothing left.
  EXPECT_FALSE(take_departures({9}, remove, &host, state));
}

}  // namespace
}  // namespace tavrin_client
