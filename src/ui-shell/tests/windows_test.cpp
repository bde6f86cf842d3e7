// Secondary and satellite windows, and window close requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>

#include "fakes.hpp"
#include "ui-shell/close_requests.hpp"
#include "ui-shell/input_ports.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace {

using namespace ui_shell;

// Notes which windows are registered and removed, in order. The overrides do not call the fake's
// versions.
struct Executor : fakes::FakeExecutor {
  std::vector<WindowId> added, removed;
  void add_window(const std::shared_ptr<window_loop::Window>& w) override { added.push_back(w->id()); }
  void remove_window(WindowId w) override { removed.push_back(w); }
};

struct Body : SecondaryBody {
  int closes = 0;
  void close_by_user() override { ++closes; }
};

// Lets a test see whether the main window was told that the browser lives in a window of its own.
struct Content : RootContent {
  bool popped = false;
  void set_browser_popped_out(bool p) override { popped = p; }
};

// Records what the window code asks of the program. The defaults are a scale of 1 and no document
// host, so a close flow ends in Exit unless a test sets host.
struct Hooks : AppHooks {
  double scale = 1.0;
  bool host = false;
  std::vector<std::string> calls;
  std::vector<WindowId> forgotten;
  std::vector<std::uint64_t> refused, satellites_refused;
  Body body;
  double window_scale(App&, WindowId) override { return scale; }
  bool has_document_host(const App&) const override { return host; }
  // The same body answers for each kind and index, so its count covers all secondary windows and
  // must be reset between cases.
  SecondaryBody* secondary_body(App&, std::int64_t, std::uint64_t) override { return &body; }
  void forget_window(App&, WindowId w) override { forgotten.push_back(w); }
  // Packs kind and index into one number: kind 5 with index 1 becomes 51.
  void secondary_refused(App&, const WindowRequest& r) override { refused.push_back(r.kind * 10 + r.index); }
  void satellite_refused(App&, const WindowRequest& r) override { satellites_refused.push_back(r.kind); }
  std::unique_ptr<RootContent> build_satellite(App&, const WindowRequest&,
                                               const std::shared_ptr<window_loop::Window>&) override {
    calls.push_back("satellite");
    return std::make_unique<Content>();
  }
  void sync_browser_window(App&) override { calls.push_back("sync browser"); }
  void sync_assistant_window(App&, std::size_t i) override { calls.push_back("sync assistant " + std::to_string(i)); }
  // The raise flag shows in the text, so a close that wrongly raised the window would fail the
  // comparison.
  void sync_inspector_window(App&, bool raise) override { calls.push_back(raise ? "sync inspector raise" : "sync inspector"); }
  void sync_editor_window(App&) override { calls.push_back("sync editor"); }
  void sync_teams_window(App&) override { calls.push_back("sync teams"); }
};

// An App with one main window and no real window behind it. Printed lines collect in one string,
// so a test compares them all at once, order included.
struct WindowsTest : ::testing::Test {
  App app;
  Hooks* hooks = nullptr;
  std::shared_ptr<Executor> executor = std::make_shared<Executor>();
  std::string printed;

  void SetUp() override {
    auto h = std::make_unique<Hooks>();
    // Kept as a plain pointer because the App takes ownership on the next line.
    hooks = h.get();
    app.hooks = std::move(h);
    app.print = [this](std::string_view t) { printed += t; };
    // The executor is reached through init, so init has to exist before the executor is set.
    app.init = std::make_unique<AppInit>();
    app.init->executor = executor;
    RootWindow main;
    main.window_id = 1000;  // far from the window library's own ids
    main.content = std::make_unique<Content>();
    app.roots.push_back(std::move(main));
  }
  // The cast holds because SetUp gives root 0 a Content; a test that replaces the main window's
  // content must not call this.
  Content& main_content() { return static_cast<Content&>(*app.roots[0].content); }
};

// -- requests ---------------------------------------------------------------

TEST_F(WindowsTest, BootRequestsCarryTheSpecSizedAtTheMainScale) {
  // Sizes in the spec are logical: 900 by 560 at this scale gives the 1350 by 840 expected below.
  hooks->scale = 1.5;
  const SecondarySpec& browser = kSecondarySpecs[0];
  const std::uint64_t id = request_window(app, browser.kind, 0, nullptr, browser.spec, std::pair<int, int>{100, 50});
  ASSERT_EQ(app.shell_commands.size(), 1u);
  const ShellCommand& c = app.shell_commands[0];
  EXPECT_EQ(c.kind, ShellCommand::Kind::CreateWindow);
  // The returned id is also the command's link, which is how the created window finds its pending
  // request again.
  EXPECT_EQ(c.link, id);
  EXPECT_EQ(c.attributes.title, "Dashboards");
  EXPECT_EQ(c.options.size, (window_loop::PhysicalSize{1350, 840}));
  EXPECT_FLOAT_EQ(c.options.scale, 1.5f);
  // Placed relative to the parent at 100, 50, here 120 to the right and 90 down.
  EXPECT_EQ(c.attributes.position, (std::pair<int, int>{220, 140}));
  // Created hidden and to be shown after its first present, so no empty window appears on the
  // screen.
  EXPECT_TRUE(c.options.show_after_first_present);
  EXPECT_TRUE(c.options.stay_hidden);
  EXPECT_TRUE(c.focus_on_show);
  EXPECT_EQ(c.options.pacing, 0u);
  ASSERT_EQ(app.pending_window_requests.size(), 1u);
  EXPECT_EQ(app.pending_window_requests[0].kind, request_kinds::kBrowser);

  // Ids grow; no parent position: no position.
  const std::uint64_t next = request_window(app, kSecondarySpecs[3].kind, 0, nullptr, kSecondarySpecs[3].spec, std::nullopt);
  EXPECT_EQ(next, id + 1);
  EXPECT_FALSE(app.shell_commands[1].attributes.position.has_value());
}

TEST_F(WindowsTest, SatelliteRequestsAreDeferredDuringTheRootFrame) {
  hooks->scale = 2.0;
  window_loop::WindowAttributes a;
  a.inner_size = window_loop::LogicalSize{400.3, 300.2};
  // The last argument says a root frame is being drawn. The command then goes to the deferred
  // list, and the shell's own queue stays untouched.
  request_window_with_attrs(app, 1, 0, nullptr, a, true);
  ASSERT_EQ(app.deferred_commands.size(), 1u);
  EXPECT_TRUE(app.shell_commands.empty());
  // Rounded to the nearest pixel: 400.3 * 2 = 800.6 gives 801 and 300.2 * 2 = 600.4 gives 600.
  // This differs from physical_size_for, which truncates.
  EXPECT_EQ(app.deferred_commands[0].options.size, (window_loop::PhysicalSize{801, 600}));
  EXPECT_EQ(app.deferred_commands[0].options.pacing, 2u);

  // Attributes without a size still produce one, 1100 by 700 at the scale of 2 set above.
  request_window_with_attrs(app, request_kinds::kRestoredSatellite, 0, nullptr, {}, false);
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].options.size, (window_loop::PhysicalSize{1100, 700}));
  EXPECT_EQ(app.shell_commands[0].options.pacing, 0u);
}

TEST_F(WindowsTest, TheBootRequestsEveryBuiltBodysWindowInOrder) {
  BootWindows which;
  which.assistants[1] = false;  // no "Agent Creator" body: no window
  // Keeps the browser inside the main window, so it gets no request, just a printed line.
  which.browser_layer_env = "1";
  request_secondary_windows(app, which);
  std::vector<std::string> titles;
  for (const ShellCommand& c : app.shell_commands) titles.push_back(c.attributes.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Vezevuru RA", "Event", "Edit", "Teams & people"}));
  EXPECT_EQ(printed,
            "[app] DASH_BROWSER_LAYER=1 — the browser stays the in-scene layer\n"
            "[access] the team feed is the mock arm (Settings -> Teams & people… opens the window)\n");
  std::vector<std::uint64_t> kinds;
  for (const WindowRequest& r : app.pending_window_requests) kinds.push_back(r.kind * 10 + r.index);
  // Kind times ten plus index: the first assistant, the inspector, the editor and teams. The
  // missing 51 is the assistant switched off above.
  EXPECT_EQ(kinds, (std::vector<std::uint64_t>{50, 60, 70, 80}));

  // A second, bare App, so the requests of the first do not mix into the counts.
  App other;
  other.print = [](std::string_view) {};
  BootWindows live;
  live.teams_live = true;
  // This scene does not hold the browser back, so all six windows are asked for and the browser
  // comes first.
  live.golden_scene = "flat-focus";
  request_secondary_windows(other, live);
  EXPECT_EQ(other.shell_commands.size(), 6u);
  EXPECT_EQ(other.shell_commands[0].attributes.title, "Dashboards");
}

TEST(BrowserLayer, OnlyExactlyOneOrTheBrowserRowSceneKeepsTheDrawer) {
  // An empty why means the browser gets its own window; otherwise it names the setting that kept
  // it a drawer.
  struct Case {
    const char* env;
    std::optional<std::string_view> scene;
    std::optional<std::string_view> why;
  } cases[] = {
      {"1", std::nullopt, "DASH_BROWSER_LAYER=1"},
      {"true", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {nullptr, std::nullopt, std::nullopt},
      {nullptr, "browser-row", "DASH_GOLDEN=browser-row"},
      {"1", "browser-row", "DASH_GOLDEN=browser-row"},
      {"1", "flat-focus", "DASH_BROWSER_LAYER=1"},
  };
  // Like the timer setting, the variable must be exactly 1. When the scene also applies, the scene
  // is the reason given.
  for (const Case& c : cases) EXPECT_EQ(browser_stays_layer(c.env, c.scene), c.why) << (c.env ? c.env : "unset");
}

// The products are turned into unsigned 32-bit integers, and in C++ that conversion is undefined
// for a value out of range, so the bounds must be applied first.
TEST(PhysicalSize, ClampsAndTruncates) {
  EXPECT_EQ(physical_size_for(900, 560, 1.5), (window_loop::PhysicalSize{1350, 840}));
  // 100.9 is cut to 100, not rounded, and a negative side becomes 0.
  EXPECT_EQ(physical_size_for(100.9, -4, 1.0), (window_loop::PhysicalSize{100, 0}));
  // A huge side stops at the largest 32-bit value, and a side that is not a number becomes 0.
  EXPECT_EQ(physical_size_for(1e12, std::nan(""), 1.0), (window_loop::PhysicalSize{4294967295u, 0}));
}

// -- refusals (no window needed) ---------------------------------------------

TEST_F(WindowsTest, RefusedWindowsDegradeWithTheirMessages) {
  // Ids start at 1 in a new App, so the requests get links 1 to 6 in the order of the specs, and
  // the loop below can count through them.
  for (const SecondarySpec& s : kSecondarySpecs) request_window(app, s.kind, s.index, nullptr, s.spec, std::nullopt);
  // A null window reports that creating it failed.
  for (std::uint64_t link = 1; link <= kSecondarySpecs.size(); ++link) adopt_requested_window(app, link, nullptr);
  EXPECT_EQ(printed,
            "[app] assistant window refused — this session has no assistant (the layer arm is owed)\n"
            "[app] agent creator window refused — this session has no agent creator (the layer arm is owed)\n"
            "[app] inspector window refused — event inspection is off this session (the layer arm is owed)\n"
            "[app] editor window refused — asset editing is off this session (the honest degrade: the pencil "
            "derives away)\n"
            "[app] teams window refused — Teams & people is off this session (the layer arm is owed)\n");
  // The browser degrades silently (it stays a drawer); each other body hears
  // of its refusal once, assistant 0 apart from assistant 1.
  EXPECT_EQ(hooks->refused, (std::vector<std::uint64_t>{50, 51, 60, 70, 80}));
  // A refusal also uses up its request; one left pending could be matched again later.
  EXPECT_TRUE(app.pending_window_requests.empty());
  EXPECT_FALSE(app.browser.has_value());
}

TEST_F(WindowsTest, RefusedSatellitesSendTheirPanelHome) {
  // Kind 0 is an ordinary satellite. Both kinds share the refusal path but print different
  // messages.
  request_window_with_attrs(app, 0, 0, nullptr, {}, false);
  request_window_with_attrs(app, request_kinds::kRestoredSatellite, 0, nullptr, {}, false);
  adopt_requested_window(app, 1, nullptr);
  adopt_requested_window(app, 2, nullptr);
  EXPECT_EQ(printed,
            "[app] satellite window refused; sending the panel home instead\n"
            "[app] restored satellite window refused; the dashboard joins the cylinder\n");
  // The hook hears of both refusals and can put the panel back; no root window is added for
  // either.
  EXPECT_EQ(hooks->satellites_refused, (std::vector<std::uint64_t>{0, 3}));
  EXPECT_EQ(app.roots.size(), 1u);
}

TEST_F(WindowsTest, AReportForNoPendingRequestChangesNothing) {
  request_window(app, request_kinds::kTeams, 0, nullptr, kSecondarySpecs[5].spec, std::nullopt);
  // Removes the create command, so the check at the end sees just what the adoption call queued.
  app.shell_commands.clear();
  // No request has link 99, and with no window there is nothing to release, so the pending request
  // stays and nothing is printed.
  adopt_requested_window(app, 99, nullptr);
  EXPECT_EQ(app.pending_window_requests.size(), 1u);
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(app.shell_commands.empty());
}

// -- adoption with real windows (needs a display) ------------------------------

struct AdoptTest : WindowsTest {
  window_loop::EventLoop* loop = nullptr;
  void SetUp() override {
    // Comes before the shared setup, so a skipped test builds nothing.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    loop = fakes::shared_loop();
    ASSERT_NE(loop, nullptr);
    // The override hides the base version, which must be called by hand to build the App.
    WindowsTest::SetUp();
  }
  // Creates a small hidden window on the shared loop. A failure is reported by EXPECT but does not
  // stop the test, and the null returned would then look like a refusal to the adoption code.
  std::shared_ptr<window_loop::Window> window() {
    window_loop::WindowAttributes a;
    a.title = "adopt";
    a.inner_size = window_loop::LogicalSize{120, 80};
    a.visible = false;
    auto w = loop->create_window(a);
    EXPECT_TRUE(w.has_value());
    return w ? *w : nullptr;
  }
};

TEST_F(AdoptTest, AnInstalledSecondaryWindowIsRegisteredHidden) {
  request_window(app, request_kinds::kBrowser, 0, nullptr, kSecondarySpecs[0].spec, std::nullopt);
  // Entry 2 of the specs is the agent creator, the assistant with index 1.
  request_window(app, request_kinds::kAssistant, 1, nullptr, kSecondarySpecs[2].spec, std::nullopt);
  auto b = window();
  auto a = window();
  adopt_requested_window(app, 1, b);
  adopt_requested_window(app, 2, a);
  ASSERT_TRUE(app.browser.has_value());
  // Adoption installs the record but does not show it; that waits for a later sync.
  EXPECT_FALSE(app.browser->visible);
  EXPECT_EQ(app.browser->serial, 0u);
  EXPECT_EQ(window_kind(app, b->id()), (WindowKind{window_kinds::kBrowser, 0}));
  EXPECT_EQ(window_kind(app, a->id()), (WindowKind{window_kinds::kAssistant, 1}));
  // A secondary window is found both by its kind and in this id set, and the two have to agree.
  EXPECT_TRUE(app.secondary_window_ids->contains(b->id()));
  // The main window stops drawing the browser as its own layer once it hears this.
  EXPECT_TRUE(main_content().popped);
  // Each adopted window is registered with the executor, in the order of adoption.
  EXPECT_EQ(executor->added, (std::vector<WindowId>{b->id(), a->id()}));
  EXPECT_EQ(printed,
            "[app] browser window ready (hidden until [B])\n"
            "[app] agent creator window ready (hidden until its verb)\n");
}

// There is one teams slot, so a second window replaces the first. The first must then leave the id
// set, be forgotten by the hooks and get a Close command, or it would stay open without an owner.
TEST_F(AdoptTest, ASecondInstallationReleasesTheEarlierWindow) {
  request_window(app, request_kinds::kTeams, 0, nullptr, kSecondarySpecs[5].spec, std::nullopt);
  request_window(app, request_kinds::kTeams, 0, nullptr, kSecondarySpecs[5].spec, std::nullopt);
  // The test's own pointer keeps the first window alive, so its id can still be read after it has
  // been replaced.
  auto first = window();
  auto second = window();
  adopt_requested_window(app, 1, first);
  app.shell_commands.clear();
  adopt_requested_window(app, 2, second);
  EXPECT_EQ(app.teams->window_id, second->id());
  EXPECT_FALSE(app.secondary_window_ids->contains(first->id()));
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ShellCommand::Kind::Close);
  EXPECT_EQ(app.shell_commands[0].window, first->id());
  EXPECT_EQ(hooks->forgotten, (std::vector<WindowId>{first->id()}));
}

TEST_F(AdoptTest, AnUnmatchedAdoptionReleasesTheWindow) {
  auto w = window();
  // No request has link 7. The window exists though, so it gets a Close command and is never
  // registered with the executor.
  adopt_requested_window(app, 7, w);
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ShellCommand::Kind::Close);
  EXPECT_TRUE(executor->added.empty());
  EXPECT_EQ(window_kind(app, w->id()).kind, window_kinds::kNone);
}

// A satellite joins the roots and not the secondary windows. It goes after the main window, which
// must keep index 0, and its content comes from the build_satellite hook.
TEST_F(AdoptTest, ASatelliteBecomesARootWindowWithItsContent) {
  request_window_with_attrs(app, 0, 0, nullptr, {}, false);
  auto w = window();
  adopt_requested_window(app, 1, w);
  ASSERT_EQ(app.roots.size(), 2u);
  EXPECT_EQ(app.roots[1].window_id, w->id());
  EXPECT_NE(app.roots[1].content, nullptr);
  EXPECT_EQ(hooks->calls, (std::vector<std::string>{"satellite"}));
  EXPECT_EQ(executor->added, (std::vector<WindowId>{w->id()}));
}

// -- keeping a secondary window in step with its pane --------------------------

struct MainPort : RootInput {
  bool prompt = false;
  bool prompt_open() const override { return prompt; }
};

// Gives an input port to the main window alone; any other root has none.
struct SyncHooks : Hooks {
  MainPort port;
  RootInput* root_input(App&, std::size_t i) override { return i == 0 ? &port : nullptr; }
};

// The window should be shown exactly when the pane is open and set to its own window. An open
// prompt in the main window takes the focus first, and main_refocused makes sure this happens
// once.
TEST(SecondarySync, AWindowFollowsItsPaneAndEachChangeIsQueuedOnce) {
  using Kind = ShellCommand::Kind;
  struct Case {
    const char* name;
    // The state before the call: where the pane belongs, whether it is open, whether the window is
    // shown, the prompt, the focus already given back, and the raise request.
    bool own, open, visible, prompt, refocused, raise;
    bool visible_after;
    std::vector<std::pair<Kind, WindowId>> commands;
    std::vector<Reason> window_reasons, main_reasons;
  } cases[] = {
      {"opened in its own window: shown, its first frame asked", true, true, false, false, false, false, true, {},
       {"show"}, {}},
      {"open and shown: nothing", true, true, true, false, false, false, true, {}, {}, {}},
      {"open and shown, raised", true, true, true, false, false, true, true, {{Kind::Focus, 7}}, {"show"}, {}},
      {"closed while shown: hidden", true, false, true, false, false, false, false, {{Kind::Hide, 7}}, {}, {}},
      {"closed and hidden: nothing", true, false, false, false, false, true, false, {}, {}, {}},
      {"back in the main window while shown: hidden", false, true, true, false, false, false, false,
       {{Kind::Hide, 7}}, {}, {}},
      {"the main window's prompt is open: the main window comes first, once", true, true, true, true, false, false,
       true, {{Kind::Focus, 1000}}, {}, {"show"}},
      {"the prompt is open and the main window came first already", true, true, true, true, true, false, true, {},
       {}, {}},
  };
  for (const Case& c : cases) {
    App app;
    auto h = std::make_unique<SyncHooks>();
    h->port.prompt = c.prompt;
    app.hooks = std::move(h);
    RootWindow main;
    main.window_id = 1000;
    app.roots.push_back(std::move(main));
    app.main_refocused = c.refocused;
    SecondaryWindow w;
    w.window_id = 7;
    w.visible = c.visible;
    // Set on purpose, so that a change of visibility can be seen to clear it.
    w.built = true;
    // Showing queues no command, just a redraw with the reason show. Hiding queues Hide, and
    // raising a shown window queues Focus; a raise for a closed pane does nothing.
    sync_secondary_window(app, w, c.own, c.open, c.raise);
    EXPECT_EQ(w.visible, c.visible_after) << c.name;
    std::vector<std::pair<Kind, WindowId>> commands;
    for (const ShellCommand& k : app.shell_commands) commands.emplace_back(k.kind, k.window);
    EXPECT_EQ(commands, c.commands) << c.name;
    EXPECT_EQ(w.redraw_reasons, c.window_reasons) << c.name;
    EXPECT_EQ(app.roots[0].redraw_reasons, c.main_reasons) << c.name;
    if (c.visible_after != c.visible) { EXPECT_FALSE(w.built) << c.name << ": the last frame is dropped"; }
    // The flag must stay set, or each later sync would pull the main window forward again.
    if (c.prompt && !c.refocused) { EXPECT_TRUE(app.main_refocused) << c.name; }
    // Without the raise flag a second call finds nothing to change.
    app.shell_commands.clear();
    // Rows with a raise or a prompt are left out here, since their focus handling is covered by
    // the table.
    if (!c.raise && !c.prompt) {
      sync_secondary_window(app, w, c.own, c.open, false);
      EXPECT_TRUE(app.shell_commands.empty()) << c.name;
    }
  }
}

TEST_F(WindowsTest, TheSecondaryRecordsListInTheirOrderAndTheBrowserIsFoundByKind) {
  auto sec = [](WindowId id) {
    SecondaryWindow w;
    w.window_id = id;
    return w;
  };
  app.assistants[1] = sec(11);
  app.inspector = sec(12);
  app.editor = sec(13);
  app.teams = sec(14);
  std::vector<WindowId> ids;
  // The editor, 13, is installed but does not appear in this list; code that walks the records
  // must not expect it there.
  for (SecondaryWindow* w : secondary_window_records(app)) ids.push_back(w->window_id);
  // No browser window this run: the first record is another window.
  EXPECT_EQ(ids, (std::vector<WindowId>{11, 12, 14}));
  // Found by kind and not by position, so a missing browser gives null even though the list has
  // other entries.
  EXPECT_EQ(secondary(app, window_kinds::kBrowser), nullptr);
  app.browser = sec(9);
  app.assistants[0] = sec(10);
  ids.clear();
  for (SecondaryWindow* w : secondary_window_records(app)) ids.push_back(w->window_id);
  // The order is fixed by slot: the browser and the first assistant were installed last but come
  // first.
  EXPECT_EQ(ids, (std::vector<WindowId>{9, 10, 11, 12, 14}));
}

// -- close requests -----------------------------------------------------------

struct CloseTest : WindowsTest {
  void SetUp() override {
    // Runs first, so that the main window takes index 0 and the extra root index 1.
    WindowsTest::SetUp();
    RootWindow extra;
    extra.window_id = 2;
    app.roots.push_back(std::move(extra));
    auto sec = [](WindowId id) {
      SecondaryWindow w;
      w.window_id = id;
      return w;
    };
    app.browser = sec(10);
    app.assistants[1] = sec(11);
    app.inspector = sec(12);
    app.editor = sec(13);
    app.teams = sec(14);
  }
};

TEST_F(CloseTest, SecondaryWindowsCloseTheirBodyThenSync) {
  struct Case {
    WindowId window;
    const char* sync;
  } cases[] = {{10, "sync browser"}, {11, "sync assistant 1"}, {12, "sync inspector"}, {13, "sync editor"}, {14, "sync teams"}};
  for (const Case& c : cases) {
    // Hooks and body are shared by the cases, so both are reset before each request.
    hooks->calls.clear();
    hooks->body.closes = 0;
    on_close_requested(app, c.window);
    EXPECT_EQ(hooks->body.closes, 1) << c.sync;
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{c.sync}));
  }
  // Nothing is destroyed: the windows stay installed.
  EXPECT_TRUE(app.teams.has_value());
  EXPECT_TRUE(app.shell_commands.empty());
}

TEST_F(CloseTest, TheMainWindowStartsTheCloseFlow) {
  on_close_requested(app, 1000);  // no document host: the program ends
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ShellCommand::Kind::Exit);

  app.shell_commands.clear();
  // With a document host the program must not end at once: the host is asked to run the close
  // flow.
  hooks->host = true;
  // A save is already waiting. The close request replaces it, and the document id and name go with
  // it.
  app.pending_host_request = HostRequest{HostRequest::Kind::Save, "d-1", "Rates"};
  on_close_requested(app, 1000);
  EXPECT_EQ(app.pending_host_request, (HostRequest{HostRequest::Kind::CloseFlow, {}, {}}));
  EXPECT_TRUE(app.shell_commands.empty());
  // The main window asks for a frame even though nothing on it changed.
  EXPECT_EQ(app.roots[0].redraw_reasons, (std::vector<Reason>{"input"}));
  on_close_requested(app, 1000);  // a repeat sets it again
  EXPECT_EQ(app.pending_host_request->kind, HostRequest::Kind::CloseFlow);
}

TEST_F(CloseTest, AnExtraRootClosesAloneAndForgetsItsWindow) {
  // A drag that started in the main window and is now over window 2, the one about to close.
  app.panel_drag = PanelDrag{1000, WindowId{2}};
  on_close_requested(app, 2);
  // Only the extra root goes; the main window keeps its place at index 0.
  ASSERT_EQ(app.roots.size(), 1u);
  EXPECT_EQ(app.roots[0].window_id, 1000u);
  // The executor and the hooks must both let go of the window before the shell destroys it.
  EXPECT_EQ(executor->removed, (std::vector<WindowId>{2}));
  EXPECT_EQ(hooks->forgotten, (std::vector<WindowId>{2}));
  EXPECT_FALSE(app.panel_drag.has_value());  // the drag over it ended
  EXPECT_TRUE(app.browser.has_value());
  // Closing a root touches no secondary body, and the browser stays installed.
  EXPECT_EQ(hooks->body.closes, 0);
  EXPECT_EQ(window_kind(app, 2).kind, window_kinds::kNone);
  // The shell destroys the window; the main window is drawn again.
  ASSERT_EQ(app.shell_commands.size(), 1u);
  EXPECT_EQ(app.shell_commands[0].kind, ShellCommand::Kind::Close);
  EXPECT_EQ(app.shell_commands[0].window, 2u);
  EXPECT_EQ(app.roots[0].redraw_reasons, (std::vector<Reason>{"input"}));
  on_close_requested(app, 99);  // no window: nothing
  EXPECT_EQ(app.roots.size(), 1u);
}

TEST_F(CloseTest, TheMainWindowIsNeverClosedAsAnExtraRoot) {
  // Calls the base version by name, past the usual routing. Index 0 is refused there, so a wrong
  // index cannot take the main window away.
  hooks->AppHooks::close_root_window(app, 0, true, "input");
  EXPECT_EQ(app.roots.size(), 2u);
  EXPECT_TRUE(app.shell_commands.empty());
  EXPECT_TRUE(executor->removed.empty());
}

}  // namespace
