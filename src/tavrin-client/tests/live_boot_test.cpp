// The live services' boot against the loopback back-end: the order of its
// lines, its refusals before anything connects, the capture, the notifiers
// bound to the wake-up sender (and none without one), and nothing at all in
// MOCK and REPLAY runs.
#include "tavrin-client/live_boot.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "agent-slot/feed.hpp"
#include "auth/rest.hpp"
#include "data-slot/slot.hpp"
#include "fake_backend.hpp"
#include "document-host/content.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/live_host.hpp"
#include "tavrin-client/session_drain.hpp"
#include "tavrin-client/tests/temp_dir.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "tavrin-user/shell.hpp"
#include "team-slot/feed.hpp"
#include "ui-shell/shell_types.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;
using LiveVars = std::map<std::string, std::string, std::less<>>;

// Polls done every 5 ms until it holds or the timeout passes. The predicate runs on the calling
// thread and may have effects of its own, as the callers that drain replies or pump the host rely
// on.
template <class F>
bool live_eventually(F done, std::chrono::milliseconds timeout = 20s) {
  // The steady clock keeps the deadline unaffected by changes to the wall clock during the wait.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline, so a condition met during the final sleep still counts.
  return done();
}

// The wake-ups the sender was asked to post, by kind.
struct LivePosts {
  // Both the sender and count take this lock, so a wake-up may be posted from another thread while
  // the test is polling.
  std::mutex mutex;
  std::map<std::uint64_t, int> kinds;
  // The returned callback points back to this object, which must therefore outlive whatever holds
  // the callback; a test declares its LivePosts before the services so that it is destroyed after
  // them.
  EventPost sender() {
    return [this](std::uint64_t kind, std::uint64_t) {
      std::lock_guard lock(mutex);
      ++kinds[kind];
      return true;
    };
  }
  int count(std::uint64_t kind) {
    std::lock_guard lock(mutex);
    // Indexing inserts a zero for a kind not posted yet, so asking early gives 0 and the method
    // cannot be const.
    return kinds[kind];
  }
};

// Each start replaces env_ and err_, so a test must finish its checks on one boot's output before
// it starts another. The back-end and the temporary folder are shared by all starts within one
// test.
class LiveBoot : public ::testing::Test {
 protected:
  // The old value is saved before it is overwritten. The process variable and the map in vars_
  // name the same data folder, so code reading either one stays inside the temporary directory.
  void SetUp() override {
    // The credential folder of the REST configurations follows the process
    // environment.
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    ::setenv("XDG_DATA_HOME", (tmp_.path() / "data").c_str(), 1);
    vars_ = {{"XDG_DATA_HOME", (tmp_.path() / "data").string()},
             {"CHAT_URL", backend_.chat_url()},
             {"REST_URL", backend_.rest_url()}};
  }
  void TearDown() override {
    // A variable that was unset before is unset again rather than left empty, since the two states
    // differ for a reader of the environment.
    if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

  // Starts the services with `extra` variables; standard error is kept.
  std::expected<std::shared_ptr<LiveServices>, Refusal> start(RunMode mode, const LiveVars& extra = {},
                                                              std::optional<CaptureSetting> capture = std::nullopt,
                                                              std::optional<EventPost> sender = std::nullopt,
                                                              bool ctl = true) {
    LiveVars all = vars_;
    // Extras are written over the base variables, so a test can replace CHAT_URL or REST_URL as
    // well as add settings.
    for (const auto& [k, v] : extra) all[k] = v;
    // Kept in a member because the services get a raw pointer to it, and some tests hand the same
    // environment to start_live_host after this call has returned.
    env_ = std::make_unique<os::Env>(os::Env::from_map(all));
    ::testing::internal::CaptureStderr();
    // Standard error is captured just around this call; lines written later, by the host for
    // example, are not in err_.
    auto out = start_live_services(mode, {env_.get(), "DEV", std::move(capture), ctl, std::move(sender)});
    err_ = ::testing::internal::GetCapturedStderr();
    return out;
  }
  // Gives npos for an absent line. As npos is the largest size_t, a missing line on the left side
  // of EXPECT_LT fails the comparison.
  std::size_t at(std::string_view line) const { return err_.find(line); }

  testing_support::TempDir tmp_;
  fake_backend::FakeBackend backend_;
  LiveVars vars_;
  std::unique_ptr<os::Env> env_;
  std::string err_;
  // Empty means XDG_DATA_HOME was not set before the test.
  std::optional<std::string> saved_;
};

TEST_F(LiveBoot, LiveRunWritesItsLinesInOrderAndConnects) {
  // The two settings show up in the first two expected lines: 3 as the worker count, and -1 as
  // unlimited admission.
  auto live = start(RunMode::Live, {{"DASH_DATA_WORKERS", "3"}, {"DASH_DATA_PREP_LIMIT", "-1"}});
  ASSERT_TRUE(live) << live.error().message;
  ASSERT_TRUE(*live);
  const std::vector<std::string> in_order = {
      "[rest] data pool: 3 worker(s) (DASH_DATA_WORKERS)\n",
      "[rest] data response admission: unlimited (DASH_DATA_PREP_LIMIT=-1)\n",
      "[router] lane dashboard registered over [\"asset\", \"admin\"]\n",
      "[router] lane hub registered over [\"agent\", \"sessionEvents\", \"channel\", \"admin\", \"schedulerEvents\"]\n",
      "[router] lane agent registered over [\"agent\"]\n",
      "[router] lane asset registered over [\"asset\", \"admin\"]\n",
      "[router] lane team registered over [\"admin\"]\n",
      "[router] lane data registered over []\n",
      "[router] lane wire registered over [\"schedulerEvents\"]\n",
      "[router] lane rpc registered over []\n",
      "[app] LIVE: production service, env DEV -- signing in\xE2\x80\xA6 (the one-session spine drains here)\n",
  };
  // Positions may not go down from one line to the next. The first line may stand at offset 0,
  // hence the comparison with GE rather than GT.
  std::size_t last = 0;
  for (const std::string& line : in_order) {
    const std::size_t pos = at(line);
    ASSERT_NE(pos, std::string::npos) << line << "\nin:\n" << err_;
    EXPECT_GE(pos, last) << line;
    last = pos;
  }
  EXPECT_EQ(at("DASH_CAPTURE"), std::string::npos);
  LiveServices& s = **live;
  // The lanes with their indexes, the data lane's prefix and event.
  ASSERT_EQ(s.router.lanes.size(), 8u);
  EXPECT_EQ(s.lanes.data, 5u);
  EXPECT_EQ(s.lanes.rpc, 7u);
  // The boot line for this lane prints an empty list, yet the lane does take traffic: it matches
  // by channel prefix and event type instead of by a whole channel name.
  EXPECT_EQ(s.router.lanes[s.lanes.data].prefixes, std::vector<std::string>{"data/"});
  EXPECT_EQ(s.router.lanes[s.lanes.data].event_types, std::vector<std::string>{"DataChanged"});
  // The link holds the run's session; the user machine runs.
  ASSERT_TRUE(s.session);
  // Compares the pointers: the link must share the run's own session, not hold a second one.
  EXPECT_EQ(s.link.session, s.session->shared());
  EXPECT_TRUE(s.link.pending.empty());
  EXPECT_TRUE(s.users);
  EXPECT_TRUE(s.dashboard);
  EXPECT_FALSE(s.dashboard->capturing());
  // The session registers with the back-end on its own.
  EXPECT_TRUE(live_eventually([&] { return s.session->is_connected(); }));
}

// Calls start_live_services directly because the fixture's start passes no pool, and the pool is
// what brings the submitters and the three feeds into being.
TEST_F(LiveBoot, ControlPoolGivesTheFourSubmittersAndTheLiveTeamFeed) {
  LiveVars vars = vars_;
  env_ = std::make_unique<os::Env>(os::Env::from_map(vars));
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "ctl", [] {});
  ::testing::internal::CaptureStderr();
  auto live = start_live_services(RunMode::Live, {env_.get(), "DEV", std::nullopt, true, std::nullopt, pool});
  err_ = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(live) << live.error().message;
  for (const auto& s : (*live)->submitters) EXPECT_TRUE(s);
  ASSERT_TRUE((*live)->team_feed);
  EXPECT_EQ((*live)->team_feed->arm, team_slot::Arm::Live);
  EXPECT_TRUE((*live)->team_feed->live());
  // The agent feed's live arm over the agent shell, with its own client;
  // its live line comes first of the slots'.
  ASSERT_TRUE((*live)->agent_feed);
  EXPECT_TRUE((*live)->agent_feed->is_live());
  EXPECT_TRUE((*live)->rest.agent);
  // Together with the checks below this fixes one chain: last router lane, agent, teams, data,
  // then the LIVE line.
  EXPECT_LT(at("[router] lane rpc"), at("[agent] live: the Run section reads the FED shell"));
  EXPECT_LT(at("[agent] live: "), at("[teams] live: "));
  // The live line comes before the run's LIVE line, after the lanes.
  EXPECT_LT(at("[router] lane rpc"), at("[teams] live: "));
  EXPECT_LT(at("[teams] live: "), at("[app] LIVE: production service"));
  // The data slot's live feed over the vask shell, announced after the team's.
  ASSERT_TRUE((*live)->data_feed);
  EXPECT_TRUE((*live)->data_feed->is_live());
  EXPECT_TRUE((*live)->rest.store);
  EXPECT_LT(at("[teams] live: "), at("[data] live: the Data section reads vask v2"));
  EXPECT_LT(at("[data] live: "), at("[app] LIVE: production service"));
  // Without the pool (refused at decision time in a real boot) no feed.
  auto without = start(RunMode::Live);
  // This start has overwritten err_, so the checks on the first boot's lines have to stand above
  // it.
  ASSERT_TRUE(without);
  EXPECT_FALSE((*without)->team_feed);
  EXPECT_FALSE((*without)->data_feed);
  EXPECT_FALSE((*without)->agent_feed);
}

// Wake-ups are checked as more than zero, not as an exact number, because how many arrive depends
// on timing.
TEST_F(LiveBoot, SenderWakesForSessionAndRestRepliesAndNoSenderBindsNothing) {
  LivePosts posts;
  auto live = start(RunMode::Live, {}, std::nullopt, posts.sender());
  ASSERT_TRUE(live && *live);
  LiveServices& s = **live;
  // The route has to exist before the request below is submitted, so that the reply comes from it.
  backend_.route("GET", "/ping", fake_backend::Route{200, "{}"});
  // The session's notifier: its registration answer lands.
  EXPECT_TRUE(live_eventually([&] { return posts.count(ui_shell::user_event::kSocket) > 0; }));
  // The data client's notifier, through the dashboard shell.
  s.rest.data->submit(auth::RestRequest{.path = "/ping"});
  EXPECT_TRUE(live_eventually([&] { return posts.count(ui_shell::user_event::kRest) > 0; }));

  // Without a sender the boot completes the same and nothing is bound: the
  // replies wait for the pump.
  auto quiet = start(RunMode::Live);
  ASSERT_TRUE(quiet && *quiet);
  EXPECT_NE(at("[app] LIVE: production service"), std::string::npos);
  EXPECT_TRUE((*quiet)->users);
  (*quiet)->rest.data->submit(auth::RestRequest{.path = "/ping"});
  // Summed over the polls, because a poll may find no reply yet.
  std::size_t replies = 0;
  EXPECT_TRUE(live_eventually([&] {
    replies += (*quiet)->rest.data->take_replies().size();
    return replies > 0;
  }));
}

TEST_F(LiveBoot, CaptureRecordsOrRefusesBeforeConnecting) {
  // Active and passive capture into writable directories.
  for (const bool passive : {false, true}) {
    // The active run comes first, then the passive one, each in a folder of its own, so the second
    // cannot pass on directories left by the first.
    const std::string dir = (tmp_.path() / (passive ? "passive" : "active")).string();
    auto live = start(RunMode::Capture, {}, CaptureSetting{dir, passive});
    ASSERT_TRUE(live && *live) << (live ? "" : live.error().message);
    EXPECT_TRUE((*live)->dashboard->capturing());
    const std::size_t recording = at("[app] DASH_CAPTURE: recording the dashboards' world to " + dir + "\n");
    ASSERT_NE(recording, std::string::npos) << err_;
    // The recording line comes before the first lane, so the folder is known to be writable before
    // the rest of the boot goes on.
    EXPECT_LT(recording, at("[router] lane dashboard"));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir) / "data"));
  }
  // A directory below a plain file cannot be made: the refusal names it and
  // the error, and no session was opened.
  const auto file = tmp_.path() / "plain";
  // The temporary stream closes at the end of this statement, which leaves a plain file where the
  // next path needs a directory.
  std::ofstream(file) << "x";
  const std::string bad = (file / "capture").string();
  // Taken as a baseline, since the two capture runs above use the same back-end and may have
  // opened sessions of their own.
  const int sessions = backend_.sessions_opened();
  auto refused = start(RunMode::Capture, {}, CaptureSetting{bad, true});
  ASSERT_FALSE(refused);
  // The reason in brackets is built from the error code, so the test follows the platform's
  // wording instead of fixing it.
  EXPECT_EQ(refused.error().message, "[app] DASH_CAPTURE: cannot write " + bad + " (" +
                                         std::make_error_code(std::errc::not_a_directory).message() +
                                         ") -- refusing to start");
  EXPECT_EQ(refused.error().exit_code, 1);
  EXPECT_EQ(at("[router]"), std::string::npos);
  // That nothing happens cannot be polled for; the pause gives a stray connection time to show up
  // before the count is compared.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(backend_.sessions_opened(), sessions);
}

TEST_F(LiveBoot, RefusalsComeBeforeAnythingConnects) {
  struct Case {
    LiveVars vars;
    bool ctl;
    std::string message;
  };
  // 0 falls in the gap between -1 and the range 1 to 128. The second case has valid settings and
  // fails on the missing control pool alone.
  const std::vector<Case> cases = {
      {{{"DASH_DATA_PREP_LIMIT", "0"}},
       true,
       "DASH_DATA_PREP_LIMIT must be -1 (unlimited) or an integer in 1..=128; unset defaults to 4"},
      {{}, false, "[app] LIVE but the app has no control-plane pool -- the fed shells' pumps ride it; refusing to start"},
  };
  for (const Case& c : cases) {
    auto r = start(RunMode::Live, c.vars, std::nullopt, std::nullopt, c.ctl);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().exit_code, 1);
    // The refusal travels in the return value; nothing is printed, not even the data pool lines
    // that open a successful boot.
    EXPECT_EQ(err_, "") << c.message;
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(backend_.sessions_opened(), 0);
  EXPECT_EQ(backend_.requests().size(), 0u);
}

TEST_F(LiveBoot, MockAndReplayRunsBuildNothing) {
  // Even settings that would refuse a live start are not read.
  for (const RunMode mode : {RunMode::Mock, RunMode::Replay}) {
    // Three settings a live start would object to at once: a limit of 500, above 128, a capture
    // folder under /proc, and no control pool.
    auto r = start(mode, {{"DASH_DATA_PREP_LIMIT", "500"}}, CaptureSetting{"/proc/none", false}, std::nullopt, false);
    ASSERT_TRUE(r);
    // The start succeeds but holds a null pointer, so a caller has to test both the expected and
    // the pointer inside it.
    EXPECT_FALSE(*r);
    EXPECT_EQ(err_, "");
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(backend_.sessions_opened(), 0);
}

// Restores nothing: records the titles of the dashboards the host opened.
class LiveTitles final : public document_host::ContentBuilder {
 public:
  // The entry carries the title and no content, which is enough for a test that compares names.
  document_host::BuiltContent build_document(std::string title, const dashboard_persist::DefinitionDoc&,
                                             const dashboard_persist::DashboardViewState&,
                                             const document_host::ConfigHalves&) override {
    return {dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false}, {}};
  }
  void service_data_tabs(dashboard::DashboardEntry&) override {}
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string title, std::string_view) override {
    return {dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false}, true};
  }
  dashboard::DashboardEntry build_text_lines(std::string title, std::string,
                                             std::vector<document_host::TextLine>) override {
    return dashboard::DashboardEntry{std::move(title), nullptr, ++key_, false, false};
  }

 private:
  // Raised before each use, so every entry from this builder gets a different key, the first being
  // 5001.
  std::uint64_t key_ = 5000;
};

TEST_F(LiveBoot, TheLiveHostOpensTheServicesDashboardsOnceTheSessionSignsIn) {
  const auto world = fake_backend::sample_dashboard_world();
  // The world is served before the services start, so the session cannot sign in to a back-end
  // that lacks it.
  fake_backend::serve_dashboard_world(backend_, world);
  auto live = start(RunMode::Live);
  ASSERT_TRUE(live) << live.error().message;
  LiveServices& s = **live;
  LiveTitles builder;
  document_host::HostContext ctx;
  ctx.builder = &builder;
  auto host = start_live_host(s, *env_, std::nullopt, ctx);
  // The host took the dashboard shell into its live arm.
  EXPECT_FALSE(s.dashboard);
  // A plain pointer into the host, also captured by the lane arm below, so it is usable just as
  // long as the host lives.
  tavrin_dashboard::DashboardShell* shell = live_dashboard_shell(*host);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(host->mode(), document_host::HostMode::Live);
  ASSERT_NE(host->data_hub(), nullptr);
  // Before sign-in nothing is known and nothing opens.
  EXPECT_FALSE(host->principal_id());
  // The drain's part: the session's items by lane (the dashboard lane to the
  // shell), then the host's pump.
  LaneArms arms;
  arms.live[s.lanes.dashboard] = [shell](const auth::SessionEvent& e) { shell->ingest(e); };
  std::vector<std::string> opened;
  ConnectionStatus& status = s.drain->status;
  EXPECT_EQ(status.kind, ConnectionKind::Connecting);
  // Each poll does one round of the drain: take the session's items, update the status, deliver
  // them by lane, then pump the host. Without the pump no opened dashboard would be collected.
  const bool all = live_eventually([&] {
    std::vector<auth::SessionEvent> batch = s.link.session->take_events();
    if (!batch.empty()) {
      apply_status_items(status, batch);
      deliver_batch(batch, s.router, s.lanes, arms, [](std::string_view) {});
    }
    for (document_host::Arrival& a : host->pump_outcomes()) opened.push_back(a.content.name);
    // Stops at the expected number or more; the comparison of the full list below then catches a
    // surplus or repeated dashboard.
    return opened.size() >= world.dashboards.size();
  });
  ASSERT_TRUE(all) << opened.size();
  // Sorted because the dashboards may arrive in any order.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"FX Desk", "Flow Monitor", "Risk Overview"}));
  EXPECT_EQ(status.kind, ConnectionKind::Connected);
  EXPECT_EQ(status.server, "fake-1");
  EXPECT_EQ(host->principal_id(), std::optional<std::string>(world.me.email));
  // Each dashboard's payload was fetched by its own address.
  std::size_t payloads = 0;
  // Each match adds one. %2F is an encoded slash, so the prefix selects payload addresses that
  // start with p/10, and fetching one dashboard twice would break the count.
  for (const auto& r : backend_.requests()) payloads += r.target.starts_with("/api/asset-payload?payloadURI=p%2F10");
  EXPECT_EQ(payloads, world.dashboards.size());
}

TEST_F(LiveBoot, TheLiveHostKeepsItsRecordsWhereTheCaptureKindSays) {
  struct Case {
    std::optional<bool> passive;  // none: no capture
    bool passive_line;
    bool capture_state;
  };
  // No capture gives neither the line nor the capture folder, passive capture gives the line
  // alone, and active capture gives the folder alone.
  for (const Case c : {Case{std::nullopt, false, false}, Case{true, true, false}, Case{false, false, true}}) {
    const std::string dir = (tmp_.path() / (c.passive ? (*c.passive ? "passive" : "active") : "none")).string();
    std::optional<CaptureSetting> capture;
    if (c.passive) capture = CaptureSetting{dir, *c.passive};
    auto live = start(c.passive ? RunMode::Capture : RunMode::Live, {}, capture);
    ASSERT_TRUE(live) << live.error().message;
    ::testing::internal::CaptureStderr();
    auto host = start_live_host(**live, *env_, capture, document_host::HostContext{});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(kPassiveCaptureLine) != std::string::npos, c.passive_line) << err;
    // Compared as a truth value, so the first two cases also prove that the records are not kept
    // under capture-state.
    EXPECT_EQ(host->record_dir() == std::filesystem::path(dir) / "capture-state", c.capture_state)
        << host->record_dir();
  }
}

TEST(LiveLanes, EightLanesInOrderWithTheDataLaneAddresses) {
  // 9 is no valid index among eight lanes, so an index that register_live_lanes failed to set
  // would show up in the comparison below.
  LaneIndices idx{9, 9, 9, 9, 9, 9, 9, 9};
  ::testing::internal::CaptureStderr();
  const ui_shell::Router router = register_live_lanes(idx);
  (void)::testing::internal::GetCapturedStderr();
  const std::vector<std::string_view> names = {"dashboard", "hub", "agent", "asset", "team", "data", "wire", "rpc"};
  ASSERT_EQ(router.lanes.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(router.lanes[i].name, names[i]);
  EXPECT_EQ((std::array{idx.dashboard, idx.hub, idx.agent, idx.asset, idx.team, idx.data, idx.wire, idx.rpc}),
            (std::array<std::size_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
  // A data notification reaches the data lane by prefix or by event.
  const std::vector<ui_shell::SessionEvent> events = {
      {std::string(ui_shell::router::kNotification), R"({"channelId":"data/x","event":{"eventTypeId":"Other"}})"},
      {std::string(ui_shell::router::kNotification), R"({"channelId":"elsewhere","event":{"eventTypeId":"DataChanged"}})"},
      {std::string(ui_shell::router::kNotification), R"({"channelId":"schedulerEvents"})"},
  };
  // The first event matches the data lane by its channel prefix alone and the second by its event
  // type alone. The third goes to both hub and wire, since one event may reach several lanes.
  const auto routed = ui_shell::router::route(router, events);
  EXPECT_EQ(routed.lanes[idx.data], (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(routed.lanes[idx.wire], (std::vector<std::size_t>{2}));
  EXPECT_EQ(routed.lanes[idx.hub], (std::vector<std::size_t>{2}));
  EXPECT_TRUE(routed.lanes[idx.rpc].empty());
}

}  // namespace
}  // namespace tavrin_client
