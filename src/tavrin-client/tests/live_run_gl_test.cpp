// The real program in a LIVE run against the loopback back-end, under the
// display: the session signs in, the dashboard service's world lands with
// its panes' rows and a scripted run captures the main window (golden
// docs/live-start.png) and exits 0; the credential travels to the service and never reaches standard
// error; a capture of that start (DASH_CAPTURE) holds each pane's answer and
// the catalogue's warm-up, and its replay (TAVRIN_LIVE=0) shows the same rows
// with no service; with the wire world seeded like the mock wire, the Studio's Wire
// section lists the service's schedules and opens "trades" as the mock run
// does (golden docs/live-studio-wire.png); with the explorer world beside
// it, the Studio's Define section shows the service's library with the
// orchestrator role open (golden docs/live-studio-define.png); with the
// access world, the browser's Share… shows the service's holders and grants
// a team through the service (golden docs/live-share-dialog.png); with the
// hub world, the Hub slide lists the service's channels (golden
// docs/live-hub.png); a refused live start (exit 1) and an unknown scene
// (exit 2) end before any session is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "auth/credential.hpp"
#include "auth/path_segment.hpp"
#include "dataview/spec.hpp"
#include "fake_backend.hpp"
#include "json/writer.hpp"
#include "wire/mock.hpp"
#include "wire_world.hpp"
#include "program_worlds.hpp"
#include "explorer_world.hpp"
#include "access_world.hpp"
#include "data_world.hpp"
#include "hub_world.hpp"
#include "program_run.hpp"
#include "os/env.hpp"
#include "ui-paint/testing/golden.hpp"

namespace {

namespace fs = std::filesystem;

// What the service knows the user by: it answers registration with it, and
// REST calls without it as bearer are refused.
constexpr std::string_view kLiveToken = "tok-Live-7Qz9";

using LiveProgramRun = tavrin_client::program_run::ProgramRun;

class LiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "live-run-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fake_backend::serve_dashboard_world(backend_, fake_backend::sample_dashboard_world());
    fake_backend::RegistrationAnswer answer;
    answer.user_email = "ana.lind@tavrin.example";
    answer.secure_id = std::string(kLiveToken);
    answer.server_version = "fake-1";
    backend_.set_registration(fake_backend::RegistrationMode::Answer, answer);
    backend_.require_bearer(std::string(kLiveToken));
    // The stored credential of the run's environment (PROD by default).
    const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", (dir_ / "data").string()}});
    auto path = auth::session::secret_path("PROD", env);
    ASSERT_TRUE(path) << "no credential path";
    std::ofstream(*path) << kLiveToken << "\n";
  }
  void TearDown() override {
    backend_.stop();
    fs::remove_all(dir_);
  }

  // Runs the program live against the back-end with the display of this
  // test, a private home and data folder, a 1600 x 900 window and `extra`.
  LiveProgramRun run(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> env{
        {"TAVRIN_LIVE", "1"}, {"REST_URL", backend_.rest_url()}, {"CHAT_URL", backend_.chat_url()}};
    for (const auto& [k, v] : extra) env[k] = v;
    return tavrin_client::program_run::run_program(dir_, env);
  }

  fs::path dir_;
  fake_backend::FakeBackend backend_;
};

// The dashboards' panes show the data view service's rows (the mock
// corpus's views, answered by the mock engine), as the fake-backend program
// serves them.
TEST_F(LiveRun, TheMainWindowShowsTheServicesDashboardsAndTheRunEndsWithZero) {
  fake_backend::serve_dashboard_world(backend_, fake_backend::with_pane_views(fake_backend::sample_dashboard_world()));
  fake_backend::serve_data_world(backend_, "20260805");
  const LiveProgramRun r = run({{"DASH_GOLDEN", "ring"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The live boot's lines before the host's, the host's before the loop.
  std::size_t last = 0;
  for (const std::string_view line :
       {"[router] lane dashboard registered over", "[router] lane rpc registered over []",
        "[app] LIVE: production service, env PROD", "[app] viewer ready (world restoring from the service)",
        "[app] init complete", "[persist] signed in as ana.lind@tavrin.example: restoring the workspace",
        "[persist] first run for ana.lind@tavrin.example: opening 3 readable dashboards"}) {
    const std::size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << r.err;
    EXPECT_GE(at, last) << line;
    last = at;
  }
  EXPECT_EQ(r.err.find("refusing"), std::string::npos) << r.err;
  // Each of Risk Overview's three panes asked the data view service for
  // its rows.
  std::size_t data_requests = 0;
  for (const auto& req : backend_.requests())
    data_requests += req.method == "POST" && req.target == "/api/mcp" &&
                     req.body.find("Keld:dataview:requestData") != std::string::npos;
  EXPECT_GE(data_requests, 3u);
  // The credential went to the service (every REST call carried it) and
  // never to standard error.
  EXPECT_GE(backend_.sessions_opened(), 1);
  for (const auto& req : backend_.requests()) EXPECT_EQ(req.header("Authorization"), "Bearer " + std::string(kLiveToken));
  EXPECT_EQ(r.err.find(kLiveToken), std::string::npos) << r.err;
  const std::string path = (dir_ / "ring@1.00.png").string();
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  // Pixels on the right-hand card's edge, (1217, 315), (1224, 529) and down
  // to its bottom corner (1225, 620), take one of two shades from run to run
  // (up to 6 levels apart; 2 of 6 runs under load): painted over in both.
  constexpr tavrin_client::program_run::UnsteadyArea kCardEdge[] = {{1212, 310, 18, 320}};
  tavrin_client::program_run::expect_steady_capture(path, ui_paint_testing::docs_picture("live-start.png"), 1600, 900,
                                                    kCardEdge);
}

// A capture of that start (DASH_CAPTURE) records each pane's answer: every
// data document lies beside the view it answers, and the catalogue's
// warm-up (the data types) lies in discovery. A replay of the folder
// (TAVRIN_LIVE=0, no service at all) answers every pane from its own
// capture, and the ring shows the same rows as the live start did.
TEST_F(LiveRun, ACaptureOfTheStartReplaysItsRowsWithoutTheService) {
  fake_backend::serve_dashboard_world(backend_, fake_backend::with_pane_views(fake_backend::sample_dashboard_world()));
  fake_backend::serve_data_world(backend_, "20260805");
  const fs::path folder = dir_ / "capture";
  const LiveProgramRun live = run({{"DASH_GOLDEN", "ring"}, {"DASH_CAPTURE", folder.string()}});
  ASSERT_EQ(live.exit_code, 0) << live.err;
  EXPECT_NE(live.err.find("[app] DASH_CAPTURE: recording"), std::string::npos) << live.err;
  const fs::path live_picture = dir_ / "live-ring.png";
  fs::rename(dir_ / "ring@1.00.png", live_picture);

  // What the capture holds: each spec with its document, each spec a view.
  std::size_t specs = 0;
  std::set<std::string> views;
  for (const auto& entry : fs::directory_iterator(folder / "data")) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".spec.json")) continue;
    ++specs;
    const fs::path document = folder / "data" / (name.substr(0, name.size() - 10) + ".json");
    EXPECT_TRUE(fs::is_regular_file(document)) << name << " has no document beside it";
    EXPECT_GT(fs::file_size(document), 0u) << document;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto spec = dataview::DataViewSpec::from_str(text);
    ASSERT_TRUE(spec) << name << ": " << spec.error().display();
    views.insert(spec->name);
  }
  // Risk Overview's three panes, each its own view.
  EXPECT_GE(specs, 3u);
  EXPECT_GE(views.size(), 3u);
  std::size_t type_keys = 0;
  for (const auto& entry : fs::directory_iterator(folder / "discovery")) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("types-") || !name.ends_with(".key.json")) continue;
    std::ifstream in(entry.path());
    const std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(key, "types") << name;
    ++type_keys;
  }
  EXPECT_EQ(type_keys, 1u);

  // The replay: the service stopped, so nothing can reach it.
  backend_.stop();
  const LiveProgramRun replay = tavrin_client::program_run::run_program(
      dir_, {{"TAVRIN_LIVE", "0"}, {"DASH_REPLAY", folder.string()}, {"DASH_GOLDEN", "ring"}});
  ASSERT_EQ(replay.exit_code, 0) << replay.err;
  EXPECT_NE(replay.err.find("[app] replay: " + std::to_string(specs) + " data document(s), "), std::string::npos)
      << replay.err;
  // No pane was answered from another view's capture, and none was refused.
  EXPECT_EQ(replay.err.find("[replay] no captured document"), std::string::npos) << replay.err;
  EXPECT_EQ(replay.err.find("[replay] the decode worker is gone"), std::string::npos) << replay.err;
  // Painted over in both: the card edge that differs from run to run, and
  // the rail's user picture (a replay's people are the mock's).
  constexpr tavrin_client::program_run::UnsteadyArea kUnsteady[] = {{1212, 310, 18, 320}, {18, 844, 48, 48}};
  tavrin_client::program_run::expect_steady_capture((dir_ / "ring@1.00.png").string(), live_picture.string(), 1600, 900,
                                                    kUnsteady);
}

// The schedules' owners are named from the service's directory (the live
// listing replaces the built-in people): the seed's owners, Ana Lind (21)
// and Ravi Nair (23), are the service's Ana Lind (the signed-in user, 7) and
// a Ravi Nair its directory lists, so the Owner column and the detail card
// read as in the mock run.
TEST_F(LiveRun, TheStudiosWireSectionListsTheServicesSchedulesAsTheMockRunDoes) {
  fake_backend::DashboardWorld people = fake_backend::sample_dashboard_world();
  const fake_backend::WorldUser ravi{23, "ravi.nair@tavrin.example", "Ravi Nair"};
  people.people.push_back(ravi);
  fake_backend::serve_dashboard_world(backend_, people);
  const std::map<std::uint32_t, std::int64_t> owners{{wire::mock_world::kOwner, people.me.id}, {23, ravi.id}};
  fake_backend::WireWorld world(backend_, fake_backend::mock_wire_schedules(owners), [](std::string_view t) { return *auth::rest::path_segment(t); });
  world.serve();
  const LiveProgramRun r = run({{"DASH_GOLDEN", "studio-wire"}});
  // The rows came from the service's listing (the live arm asked for it).
  bool listed = false;
  std::string asked;
  for (const auto& req : backend_.requests()) {
    listed = listed || (req.method == "GET" && req.target.starts_with("/api/mcp/scheduled"));
    asked += req.method + " " + req.target + "\n";
  }
  EXPECT_TRUE(listed) << asked;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find(kLiveToken), std::string::npos) << r.err;
  const std::string path = (dir_ / "studio-wire@1.00.png").string();
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  tavrin_client::program_run::expect_capture(path, ui_paint_testing::docs_picture("live-studio-wire.png"));
}

// The explorer world beside the dashboard world, signed in as the same
// person: the Studio's Define section shows the service's library once the
// explorer machine, started by the sign-in, has fetched it (a live arm that
// never saw the sign-in left the section on "Loading the graph…" and the
// scene failed on the missing role).
TEST_F(LiveRun, TheStudiosDefineSectionShowsTheServicesLibrary) {
  fake_backend::ExplorerWorld explorer = fake_backend::sample_explorer_world();
  const fake_backend::DashboardWorld dashboards = fake_backend::sample_dashboard_world();
  explorer.me = dashboards.me;
  explorer.people = dashboards.people;
  fake_backend::serve_explorer_world(backend_, std::make_shared<fake_backend::ExplorerWorldState>(explorer));
  const LiveProgramRun r = run({{"DASH_GOLDEN", "studio-define"}});
  // The world came from the service: the library listing, the orchestrator's
  // record and its newest payload were asked for.
  std::size_t listings = 0, records = 0, payloads = 0;
  std::string asked;
  for (const auto& req : backend_.requests()) {
    listings += req.method == "GET" && req.target.starts_with("/api/asset?filter=AGENT");
    records += req.method == "GET" && req.target == "/api/asset/31";
    payloads += req.method == "GET" && req.target.starts_with("/api/asset-payload?payloadURI=") &&
                req.target.find("31") != std::string::npos;
    asked += req.method + " " + req.target + "\n";
  }
  EXPECT_GE(listings, 1u) << asked;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GE(records + payloads, 1u) << asked;
  EXPECT_EQ(r.err.find("Loading the graph"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kLiveToken), std::string::npos) << r.err;
  const std::string path = (dir_ / "studio-define@1.00.png").string();
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  tavrin_client::program_run::expect_capture(path, ui_paint_testing::docs_picture("live-studio-define.png"));
}

// The access world beside the dashboard world: the browser's Share… on the
// first stored dashboard ("Risk Overview", 101) shows the service's holders
// (the signed-in owner and the Administrators), "quant" added through the
// search goes out as the role's grant patch and comes back as a Viewer row,
// expanded to its members (a live arm that never saw the sign-in left the
// dialog without its access report and the scene failed on the search).
TEST_F(LiveRun, TheBrowsersShareDialogShowsTheServicesHoldersAndGrantsATeam) {
  const std::shared_ptr<fake_backend::AccessWorldState> access = fake_backend::serve_access_world(backend_);
  const LiveProgramRun r = run({{"DASH_GOLDEN", "share"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The grant went to the service as quant's patch: READ on the dashboard.
  EXPECT_EQ(access->patches_applied(), 1u) << r.err;
  const std::vector<fake_backend::AccessGrant> quant = access->grants_of(fake_backend::kAccessQuant);
  EXPECT_NE(std::find(quant.begin(), quant.end(), fake_backend::AccessGrant{"READ", "ASSET_DASHBOARD", "101"}),
            quant.end());
  EXPECT_EQ(r.err.find(kLiveToken), std::string::npos) << r.err;
  const std::string path = (dir_ / "share@1.00.png").string();
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  tavrin_client::program_run::expect_capture(path, ui_paint_testing::docs_picture("live-share-dialog.png"));
}

// The fake-backend program's hub world beside the dashboard world: the Hub
// slide lists the service's channels once the world's catalogue has come on
// the hub's topics (a catalogue sent on the channels' own ids never passed
// the router, and the rail stayed empty), and the hub subscribed each one.
// The world is pushed once the client listens on the "channel" topic.
TEST_F(LiveRun, TheHubSlideShowsTheServicesHubWorld) {
  const std::unique_ptr<fake_backend::HubWorld> hub =
      fake_backend::sample_hub_world(backend_, fake_backend::sample_dashboard_world());
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    while (!stop.load()) {
      for (const fake_backend::Frame& f : backend_.frames()) {
        if (f.type == "NewSubscriptionRequestDTO" && f.text.find("\"channelId\":\"channel\"") != std::string::npos) {
          hub->push_world();
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const LiveProgramRun r = run({{"DASH_GOLDEN", "hub"}});
  stop = true;
  pusher.join();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The hub followed both channels (and so the router's hub lane grew) and
  // asked for their history; nothing of the world was dropped unclaimed.
  for (const std::string_view line : {"[hub] following ch-general -- the router's hub lane grows",
                                      "[hub] following ch-desk -- the router's hub lane grows"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\nin:\n" << r.err;
  EXPECT_EQ(r.err.find("event(s) on undeclared channel(s)"), std::string::npos) << r.err;
  std::size_t pages = 0;
  for (const auto& req : backend_.requests()) pages += req.method == "GET" && req.target.starts_with("/api/channel/ch-");
  EXPECT_GE(pages, 2u);
  EXPECT_EQ(r.err.find(kLiveToken), std::string::npos) << r.err;
  const std::string path = (dir_ / "hub@1.00.png").string();
  ASSERT_NE(r.err.find("[golden] done: " + path), std::string::npos) << r.err;
  tavrin_client::program_run::expect_capture(path, ui_paint_testing::docs_picture("live-hub.png"));
}

TEST_F(LiveRun, RefusedStartsEndBeforeAnySessionOpens) {
  struct Case {
    std::map<std::string, std::string> env;
    int exit_code;
    std::string_view says;
  };
  const Case cases[] = {
      {{{"DASH_GOLDEN", "no-such-scene"}}, 2, "is not a scene"},
      {{{"DASH_DATA_PREP_LIMIT", "0"}}, 1, "DASH_DATA_PREP_LIMIT"},
      {{{"DASH_CAPTURE", (dir_ / "plain-file" / "cap").string()}}, 1, "[app] DASH_CAPTURE: cannot write"},
  };
  std::ofstream(dir_ / "plain-file") << "not a directory";
  for (const Case& c : cases) {
    const LiveProgramRun r = run(c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[app] init complete"), std::string::npos) << r.err;
  }
  EXPECT_EQ(backend_.upgrade_requests(), 0);
  EXPECT_EQ(backend_.sessions_opened(), 0);
}

// A credential file far larger than any credential (a log or an image
// saved in its place, say) is refused unread: the live start ends with 1
// saying why, before any session opens, and none of the file's text
// reaches standard error.
TEST_F(LiveRun, AnOversizedCredentialFileRefusesTheStartUnread) {
  const os::Env env = os::Env::from_map({{"XDG_DATA_HOME", (dir_ / "data").string()}});
  auto path = auth::session::secret_path("PROD", env);
  ASSERT_TRUE(path) << path.error().text;
  std::string huge(std::string(kLiveToken) + std::string(auth::session::kMaxCredentialBytes, 'Q'));
  std::ofstream(*path, std::ios::binary | std::ios::trunc) << huge;
  const LiveProgramRun r = tavrin_client::program_run::run_program_until(
      dir_, {{"TAVRIN_LIVE", "1"}, {"REST_URL", backend_.rest_url()}, {"CHAT_URL", backend_.chat_url()}},
      "[app] init complete", std::chrono::seconds(60));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("credential file holds more than 65536 bytes"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("QQQQ"), std::string::npos);
  EXPECT_EQ(r.err.find(kLiveToken), std::string::npos);
  EXPECT_EQ(r.err.find("[app] init complete"), std::string::npos);
  EXPECT_EQ(backend_.sessions_opened(), 0);
}

}  // namespace
