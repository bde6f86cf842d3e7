// Construction per mode, the data folder, the corpus seeding, the today
// stamp, the workspace reopen and the wake deadline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/files.hpp"

#include "document-host/tests/fixture.hpp"

namespace document_host::testing {
namespace {

using ::testing::HasSubstr;

TEST(TodayStamp, EnvironmentByTable) {
  // 2023-11-14T22:13:20Z; the stamp is UTC whatever the local zone.
  const std::uint64_t now = 1'700'000'000'000ULL;
  struct Case {
    std::optional<std::string> value;
    std::string want;
    bool warns;
  };
  const Case cases[] = {
      {std::nullopt, "20231114", false},
      {"20240230", "20240230", false},  // any eight digits, no calendar check
      {"2024-02-03", "20231114", true},
      {"", "20231114", true},
      {"2024021", "20231114", true},
      {std::string("2024\xff\xfe" "01", 8), "20231114", false},  // not UTF-8: silent
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string, std::less<>> m;
    if (c.value) m.emplace("DASH_TODAY", *c.value);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(today_stamp(os::Env::from_map(m), now), c.want) << c.value.value_or("<unset>");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("ignored: YYYYMMDD expected") != std::string::npos, c.warns) << err;
  }
  ::testing::internal::CaptureStderr();
  today_stamp(os::Env::from_map({{"DASH_TODAY", "2024-\n"}}), now);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[persist] DASH_TODAY=\"2024-\\n\" ignored: YYYYMMDD expected\n");
  // One millisecond before midnight UTC is still that day.
  EXPECT_EQ(today_stamp(os::Env::from_map({}), 86'400'000ULL * 2 - 1), "19700102");
}

TEST_F(HostTest, DataFolderIsTheApplicationFolder) {
  EXPECT_EQ(local_data_folder(env(), "TEST"), data_folder());
}

TEST_F(HostTest, MockFirstRunSeedsTheCorpusThenLoadsIt) {
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(env(), "TEST", ctx());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[persist] first run: corpus seeded to "));
  const auto store_file = data_folder() / "mock-store.json";
  ASSERT_TRUE(std::filesystem::exists(store_file));
  EXPECT_EQ(host->mode(), HostMode::Mock);
  EXPECT_TRUE(host->persist_enabled());
  // An empty record asks one listing and no load.
  EXPECT_EQ(pending_kinds(*host), (std::vector<std::size_t>{0}));
  ASSERT_TRUE(host->principal_id());
  EXPECT_EQ(host->record_path(),
            data_folder() / os::safe_path_segment(*host->principal_id()) / "workspace.json");
  EXPECT_EQ(static_cast<StoreArm&>(host->arm()).today(), "20231114");
  host.reset();

  ::testing::internal::CaptureStderr();
  auto again = PersistHost::new_mock(env(), "TEST", ctx());
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[persist] corpus loaded from "));
  EXPECT_EQ(err.find("first run"), std::string::npos);
}

TEST_F(HostTest, UnreadableCorpusIsKeptAsideBeforeTheFirstWrite) {
  const auto store_file = data_folder() / "mock-store.json";
  put(store_file, "{ not json");
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(env(), "TEST", ctx());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[persist] corpus file unreadable ("));
  EXPECT_THAT(err, HasSubstr("-- seeding in memory; the file is left untouched"));
  EXPECT_EQ(slurp(store_file), "{ not json");
  EXPECT_FALSE(host->arm().store()->to_store().docs.empty());

  ::testing::internal::CaptureStderr();
  host->write_store();
  host->flush_store();
  err = ::testing::internal::GetCapturedStderr();
  const auto aside = data_folder() / ("mock-store.json.unreadable-" + std::to_string(wall_));
  EXPECT_THAT(err, HasSubstr("the unreadable corpus file was kept as " + aside.string()));
  EXPECT_EQ(slurp(aside), "{ not json");
  EXPECT_NE(slurp(store_file), "{ not json");
  // Only once: the next write just writes.
  ::testing::internal::CaptureStderr();
  host->write_store();
  host->flush_store();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(HostTest, LiveWaitsForItsPrincipalAndNeverWritesTheStore) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  EXPECT_FALSE(host->persist_enabled());
  EXPECT_TRUE(host->pending().empty());
  host->write_store();
  EXPECT_FALSE(std::filesystem::exists(data_folder() / "unused-live-store.json"));
  EXPECT_EQ(host->store_path(), data_folder() / "unused-live-store.json");

  host->pump_outcomes();
  EXPECT_FALSE(host->persist_enabled());
  svc->principal_ = "alice";
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] signed in as alice: restoring the workspace"));
  EXPECT_TRUE(host->persist_enabled());
  EXPECT_EQ(svc->requests, (std::vector<std::string>{"listing"}));
  EXPECT_EQ(host->record_path(), data_folder() / "alice" / "workspace.json");

  // Someone else signs in: the drain is asked to switch users, once.
  svc->principal_ = "bob";
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();
  host->pump_outcomes();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("changed from alice to bob"));
  EXPECT_EQ(host->take_principal_switch(), std::optional<std::string>("bob"));
  EXPECT_EQ(host->take_principal_switch(), std::nullopt);
}

// What the user changes of the look while a live run still waits for its
// sign-in is laid over the record the sign-in loads (and written with it);
// what the user left alone comes from the record, though Settings hands
// over size, font and motion together. A later user's record is left as it
// is.
TEST_F(HostTest, ALookChosenBeforeTheSignInIsLaidOverTheUsersRecord) {
  dashboard_persist::DashboardUserState kept;
  kept.theme = "Light";
  kept.size = "L";
  kept.font = "Geist";
  kept.motion = "Reduced";
  kept.grid = false;
  const auto alice = data_folder() / "alice" / "workspace.json";
  ASSERT_TRUE(dashboard_persist::workspace::write_record(alice, kept));
  kept.theme = "Terminal";
  ASSERT_TRUE(dashboard_persist::workspace::write_record(data_folder() / "bob" / "workspace.json", kept));

  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  const MainWindow ring{{}, std::nullopt, false}, grid{{}, std::nullopt, true};
  host->set_shown_look("Light", "M", "IBM Plex Sans", "Full");  // the defaults the start shows
  host->reconcile(ring, {}, true);
  host->set_theme("Dark");                           // T
  host->reconcile(grid, {}, true);                   // G
  host->set_look("S", "IBM Plex Sans", "Full");      // the size alone moved in Settings
  svc->principal_ = "alice";
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(host->take_record_loaded());
  const auto& rec = host->record();
  EXPECT_EQ(rec.theme, std::optional<std::string>("Dark"));
  EXPECT_EQ(rec.size, std::optional<std::string>("S"));
  EXPECT_EQ(rec.font, std::optional<std::string>("Geist"));
  EXPECT_EQ(rec.motion, std::optional<std::string>("Reduced"));
  EXPECT_TRUE(rec.grid);
  host->handoff_record(true);
  const auto written = dashboard_persist::workspace::read_record(alice);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->theme, std::optional<std::string>("Dark"));
  EXPECT_TRUE(written->grid);

  // A grid or a size switched and switched back is no change: the
  // record's stands.
  ScriptedService* svc2 = nullptr;
  auto second = live_host(svc2);
  second->set_shown_look("Light", "M", "IBM Plex Sans", "Full");
  second->reconcile(grid, {}, true);
  second->set_look("S", "IBM Plex Sans", "Full");
  second->reconcile(ring, {}, true);
  second->reconcile(grid, {}, true);
  second->set_look("M", "IBM Plex Sans", "Full");
  second->reconcile(ring, {}, true);
  svc2->principal_ = "bob";
  ::testing::internal::CaptureStderr();
  second->pump_outcomes();
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(second->record().grid);
  EXPECT_EQ(second->record().theme, std::optional<std::string>("Terminal"));
  EXPECT_EQ(second->record().size, std::optional<std::string>("L"));
}

// A live host asks for no wake of its own, so what a pump asks for (the
// listing at sign-in, the first run's loads) must reach the arm's advance
// in that same pump: otherwise it waits for some unrelated wake.
TEST_F(HostTest, ALiveHostsRequestsGoOutInThePumpThatMadeThem) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  host->pump_outcomes();  // nobody signed in: nothing asked, one advance
  EXPECT_EQ(svc->requests_at_advance, (std::vector<std::size_t>{0}));

  svc->principal_ = "alice";
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();
  ASSERT_EQ(svc->requests, (std::vector<std::string>{"listing"}));
  EXPECT_EQ(svc->requests_at_advance.back(), 1u) << "the listing waited for a later pump";

  // The first run's listing lands: its loads go out in the same pump.
  using O = dashboard_persist::DashboardOutcome;
  std::vector<dashboard_persist::DashboardSummary> rows;
  for (const char* id : {"d-1", "d-2"}) {
    dashboard_persist::DashboardSummary r{id, "alice", "", id};
    r.latest = 1;
    rows.push_back(r);
  }
  svc->posted.push_back(O{O::Listed{rows, svc->last_id()}});
  host->pump_outcomes();
  ::testing::internal::GetCapturedStderr();
  ASSERT_GT(svc->requests.size(), 1u) << "the first run opened nothing";
  EXPECT_EQ(svc->requests_at_advance.back(), svc->requests.size()) << "the loads waited for a later pump";

  // An idle pump advances the arm once.
  const std::size_t advances = svc->requests_at_advance.size();
  host->pump_outcomes();
  EXPECT_EQ(svc->requests_at_advance.size(), advances + 1);
}

TEST_F(HostTest, PrincipalIdIsOneSafeFolderName) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  svc->principal_ = "../../etc";
  host->pump_outcomes();
  const auto rel = host->record_path().lexically_relative(data_folder());
  EXPECT_EQ(std::distance(rel.begin(), rel.end()), 2) << rel;
  EXPECT_EQ(rel.filename(), "workspace.json");
  EXPECT_EQ(rel.begin()->string().find('/'), std::string::npos);
}

void write_record(const std::filesystem::path& path, const dp::DashboardUserState& rec) {
  ASSERT_TRUE(dp::workspace::write_record(path, rec));
}

TEST_F(HostTest, ReopenOrdersTheSelectedFirstAndLoadsSatellites) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  svc->principal_ = "alice";
  dp::DashboardUserState rec;
  rec.open = {{"d-1", dp::VersionRef::latest()}, {"d-2", dp::VersionRef::pin(4)}, {"d-3", dp::VersionRef::latest()}};
  rec.satellites = {{"d-9", dp::VersionRef::latest(), 10, 20, 300, 200}};
  rec.selected = "d-3";
  write_record(data_folder() / "alice" / "workspace.json", rec);
  host->pump_outcomes();
  EXPECT_EQ(svc->requests,
            (std::vector<std::string>{"load d-3 latest", "load d-1 latest", "load d-2 pinned 4", "load d-9 latest"}));
  EXPECT_EQ(host->front(), std::optional<std::string>("d-3"));
  ASSERT_EQ(host->restore_list().size(), 4u);
  EXPECT_EQ(host->restore_list()[3].place, Place::Satellite);
  EXPECT_EQ(host->restore_list()[3].rect, (Rect4{10, 20, 300, 200}));
  for (const auto& p : host->pending()) EXPECT_TRUE(std::get<PendingRequest::Open>(p.kind).restore);
}

TEST_F(HostTest, OnlySatellitesSendNoListingAndCaptureRunsListOnce) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  svc->principal_ = "alice";
  dp::DashboardUserState rec;
  rec.satellites = {{"d-9", dp::VersionRef::latest(), 1, 2, 3, 4}};
  write_record(data_folder() / "alice" / "workspace.json", rec);
  host->pump_outcomes();
  EXPECT_EQ(svc->requests, (std::vector<std::string>{"load d-9 latest"}));

  svc->requests.clear();
  host->set_capture_run(true);
  ::testing::internal::CaptureStderr();
  host->reopen_workspace();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] capture run: opening EVERY readable"));
  EXPECT_EQ(svc->requests, (std::vector<std::string>{"listing"}));
}

TEST_F(HostTest, UnreadableRecordRunsOnAnEmptyWorkspace) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  svc->principal_ = "alice";
  put(data_folder() / "alice" / "workspace.json", "[1,");
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] user record UNREADABLE (Corrupt("));
  EXPECT_TRUE(host->record().open.empty());
  EXPECT_EQ(slurp(data_folder() / "alice" / "workspace.json"), "[1,");
}

// A data folder that cannot be examined (a symlink loop in HOME, a name past
// the system's limit) is reported by the readers; the start goes on on an
// empty workspace with the corpus in memory instead of ending on a thrown
// filesystem error.
TEST_F(HostTest, AMockStartOverAFolderThatCannotBeExaminedRunsOnAnEmptyWorkspace) {
  std::filesystem::create_directory_symlink(root_ / "b", root_ / "a");
  std::filesystem::create_directory_symlink(root_ / "a", root_ / "b");
  const std::string too_long = (root_ / std::string(300, 'x')).string();  // past NAME_MAX
  for (const std::string& home : {(root_ / "a").string(), too_long}) {
    SCOPED_TRACE(home.size());
    ::testing::internal::CaptureStderr();
    std::unique_ptr<PersistHost> host;
    EXPECT_NO_THROW(host = PersistHost::new_mock(os::Env::from_map({{"HOME", home}}), "TEST", ctx()));
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(host, nullptr);
    EXPECT_THAT(err, HasSubstr("[persist] user record UNREADABLE ("));
    EXPECT_THAT(err, ::testing::ContainsRegex("seeding in memory|seeded IN MEMORY ONLY"));
    EXPECT_TRUE(host->record().open.empty());
    EXPECT_FALSE(host->arm().store()->to_store().docs.empty());
  }
}

TEST_F(HostTest, ReplayOpensTheCorpusUpToItsLimit) {
  for (std::optional<std::size_t> limit : {std::optional<std::size_t>(2), std::optional<std::size_t>()}) {
    dp::MockStore store = dp::mock::seed_corpus();
    const std::size_t total = store.to_store().docs.size();
    ASSERT_GE(total, 5u);
    auto arm = std::make_unique<StoreArm>(HostMode::Replay, std::move(store), "20240101");
    ::testing::internal::CaptureStderr();
    auto host = PersistHost::replayed(root_ / "cap", std::move(arm), limit, ctx());
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::size_t n = limit ? *limit : total;
    const std::string cap = (root_ / "cap").string();
    // A limit below the corpus says how many dashboards stay off the ring,
    // and where they are; the line says where saves are kept and that the
    // next replay of the folder opens them.
    EXPECT_THAT(err, HasSubstr(limit ? fmt::format("[persist] replay: 2 of the {} dashboard(s) from {} open on the ring "
                                                   "as ",
                                                   total, cap)
                                     : fmt::format("[persist] replay: {} dashboard(s) from {} open on the ring as ",
                                                   total, cap)));
    if (limit) {
      EXPECT_THAT(err, HasSubstr(fmt::format("(DASH_REPLAY :2; the other {} are in the Dashboards window)", total - 2)));
    }
    EXPECT_THAT(err, HasSubstr(fmt::format("; what you save is kept under {}/replay-state and the next replay of {} "
                                           "opens it\n",
                                           cap, cap)));
    EXPECT_EQ(host->pending().size(), n);
    EXPECT_EQ(host->record_dir(), root_ / "cap" / "replay-state");
    EXPECT_EQ(host->store_path(), root_ / "cap" / "replay-state" / "mock-store.json");
    for (const auto& p : host->pending()) EXPECT_EQ(std::get<PendingRequest::Open>(p.kind).place, Place::Main);
  }
}

TEST_F(HostTest, WakeDeadline) {
  const auto now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(5);
  ScriptedService* svc = nullptr;
  auto live = live_host(svc);
  live->set_browser_open(true);
  EXPECT_FALSE(live->next_wake(now, {}));  // live: the service wakes the loop
  EXPECT_FALSE(live->busy());              // nothing answers, but requests pending do not count in Live

  auto host = PersistHost::new_mock(env(), "TEST", ctx());
  ASSERT_EQ(host->pending().size(), 1u);
  EXPECT_EQ(host->next_wake(now, {}), now + std::chrono::nanoseconds(16'667'000));
  EXPECT_EQ(host->next_wake(now, std::chrono::milliseconds(5)), now + std::chrono::milliseconds(5));
  // Land everything: a write-failed acknowledgement alone keeps nothing awake.
  for (int i = 0; i < 5 && !host->pending().empty(); ++i) host->pump_outcomes();
  for (int i = 0; i < 5 && !host->pending().empty(); ++i) host->pump_outcomes();
  while (!host->pending().empty()) host->pump_outcomes();
  host->notify_write_failed("Saving the dashboard failed");
  EXPECT_FALSE(host->next_wake(now, {}));
  EXPECT_FALSE(host->busy());
}

}  // namespace
}  // namespace document_host::testing

namespace document_host::testing {
namespace {

TEST_F(HostTest, StoreWriteFailuresLeaveTheCorpusInMemory) {
  put(data_folder(), "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(env(), "TEST", ctx());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::HasSubstr("[persist] corpus file unreadable ("));
  ::testing::internal::CaptureStderr();
  host->write_store();
  host->flush_store();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::HasSubstr("[persist] STORE WRITE FAILED (") );
  EXPECT_FALSE(host->arm().store()->to_store().docs.empty());
}

}  // namespace
}  // namespace document_host::testing
