// The dashboard shell: request routing, dropped replies and items, the
// capture writes, and once end to end against the loopback back-end.
#include "tavrin-dashboard/shell.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/testing/log_capture.hpp"
#include "fake_backend.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-dashboard/tests/support.hpp"

namespace tavrin_dashboard {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using O = DashboardOutcome;
using Kind = PersistError::Kind;

// mkdtemp rewrites the six X characters in place, so the template lives in a non-const string and
// goes in through data(). Each caller removes the returned folder itself when its test ends.
std::filesystem::path temp_dir(std::string_view tag) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
  return ::mkdtemp(tmpl.data());
}

// The mask keeps only the permission bits, so a directory compares equal to 0700 without its
// file-type bits getting in the way.
unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// A shell with no session source and no drain function, so items reach it only through ingest and
// replies only through the fake. `rest` has to be declared before `shell`, because members
// initialise in that order and the shell's ports copy the pointer.
struct Fed {
  std::shared_ptr<machine_shell::testing::FakeRest> rest = std::make_shared<machine_shell::testing::FakeRest>();
  DashboardShell shell{DashboardPorts{nullptr, [] { return false; }, rest, {}, {}}};

  // Answers the oldest unanswered request of `path`.
  bool answer(std::string_view path, std::uint16_t status, std::string body) {
    // Answered ids are skipped, so two requests to one path take two calls, the first sent being
    // answered first. The loop returns right after answering and does not go on iterating over the
    // fake's list.
    for (const auto& s : rest->sent()) {
      if (s.request.path != path || answered.contains(s.id.value)) continue;
      answered.insert(s.id.value);
      rest->answer(s.id, auth::outcome::Reply{status, std::move(body)});
      return true;
    }
    return false;
  }
  // The first pump puts the queued requests into the fake, where answer() can find them; the last
  // one delivers the replies to the machine. The user is id 7, so assets created by 7 count as the
  // user's own. The empty role list leaves no role whose grants would need a reply.
  void world(const std::string& listing) {
    shell.pump();
    answer("/api/auth/user/id/0", 200, R"({"id":7,"email":"me@x","displayName":"Me"})");
    answer("/api/auth/role", 200, "[]");
    answer("/api/auth/user/id/0/grant", 200, "[]");
    answer("/api/asset", 200, listing);
    shell.pump();
  }
  std::set<std::uint64_t> answered;
};

TEST(Shell, BadIdsUnmappedRepliesAndItems) {
  base_testing::LogCapture log;
  Fed f;
  // "abc" is not a numeric asset id, so the load ends as NotFound without any request going out.
  // The outcome still carries the id that load() returned, which lets a caller match the failure
  // to its call.
  const RequestId r = f.shell.load("abc", 0, 0);
  f.shell.pump();
  EXPECT_TRUE(f.rest->sent().empty());
  auto out = f.shell.take_outcomes();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<O::Loaded>(out[0].v).request, r);
  EXPECT_EQ(std::get<O::Loaded>(out[0].v).result.error(), PersistError::of(Kind::NotFound));

  // No request was sent under id 77, so the shell finds no job for this reply. It logs the drop
  // and carries on instead of failing.
  auth::RestReply stray;
  stray.id = auth::RestId{77};
  stray.outcome = auth::outcome::Reply{200, ""};
  f.rest->push(std::move(stray));
  f.shell.pump();
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] rest reply with no mapping; dropped"));

  // A fed shell handles an item in the next pump.
  f.shell.ingest(authenticated());
  f.shell.pump();
  EXPECT_EQ(f.shell.machine().world_state(), WorldState::Fetching);
  EXPECT_TRUE(f.shell.take_directory_flag());

  // An owning shell drains its own session: ingest drops with a warning.
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  // The fourth port is what makes this shell an owning one: pump calls it to fetch session items,
  // and here it yields an authenticated item on each call.
  DashboardShell owning{DashboardPorts{nullptr, [] { return false; }, rest,
                                       [] { return std::vector<machine_shell::SessionItem>{authenticated()}; }, {}}};
  owning.ingest(authenticated());
  EXPECT_TRUE(log.any_contains("ingest on an owning shell; dropped -- the owner drains its own session"));
  owning.pump();
  // The warning above shows that the ingested item was discarded, so the fetch was started by the
  // item that pump drained through the port.
  EXPECT_EQ(owning.machine().world_state(), WorldState::Fetching);
}

TEST(Shell, DataViewRequestsRideTheMainPortWithoutADataPool) {
  base_testing::LogCapture log;
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  // with_data_pool is not called on this shell, which leaves `rest` as the single port for both
  // the machine's and the data view's requests.
  DashboardShell shell{DashboardPorts{.session = nullptr, .connected = [] { return true; }, .rest = rest}};
  shell.ingest(authenticated());
  shell.data_view().request_types();
  shell.pump();
  // Whatever is not one of the four world paths must come from the data view. Those requests get a
  // 500, while the world's stay open for the count at the end.
  std::size_t data_requests = 0;
  for (const auto& s : rest->sent())
    if (s.request.path != "/api/auth/user/id/0" && s.request.path != "/api/auth/role" &&
        s.request.path != "/api/auth/user/id/0/grant" && s.request.path != "/api/asset") {
      ++data_requests;
      rest->answer(s.id, auth::outcome::Reply{500, "down"});
    }
  // Without this check the test could pass with nothing sent, since an idle data view would not
  // log an unmapped reply either.
  ASSERT_GE(data_requests, 1u);
  shell.pump();
  EXPECT_FALSE(log.any_contains("no mapping"));
  EXPECT_EQ(shell.routes_in_flight(), 4u);  // only the world's four GETs remain
}

TEST(Shell, NotifierWakesOnEveryPort) {
  Fed f;
  // `wakes` and `session_wake` are declared before the shell because its callbacks hold references
  // to them, and locals are destroyed in reverse order.
  int wakes = 0;
  std::function<void()> session_wake;
  DashboardShell shell{DashboardPorts{.session = nullptr,
                                      .connected = [] { return false; },
                                      .rest = f.rest,
                                      .bind_session_notifier = [&](std::function<void()> w) { session_wake = std::move(w); }}};
  // The notifier is set before the data pool is attached, so the test also covers a pool that
  // joins later and still has to wake the shell.
  shell.set_notifier([&] { ++wakes; });
  auto data = std::make_shared<machine_shell::testing::FakeRest>();
  shell.with_data_pool(data);
  shell.list();
  shell.pump();
  f.rest->answer(f.rest->sent()[0].id, auth::outcome::Reply{200, "{}"});
  // The count rises with no pump after the answer: the wake comes from the reply's arrival, not
  // from its handling. That is also why id 5 below may be one that nobody requested.
  EXPECT_EQ(wakes, 1);
  auth::RestReply r;
  r.id = auth::RestId{5};
  data->push(std::move(r));
  EXPECT_EQ(wakes, 2);
  ASSERT_TRUE(session_wake);
  session_wake();
  EXPECT_EQ(wakes, 3);
}

TEST(Shell, RepliesRouteToTheirJobsAndDirectoryNamesOwners) {
  Fed f;
  f.shell.set_directory({identity_core::User{identity_core::Principal::user("bo@x"), "Bo", identity_core::UserId{8}, "Bo B"},
                         identity_core::User{identity_core::Principal::agent("bot"), "", std::nullopt, "Bot"}});
  const std::string listing = "[" + asset(3, "Theirs", 8) + "]";
  const RequestId r = f.shell.list();
  // world() answers one /api/asset request and the line after next answers a second: the world
  // fetch and the list call each send their own. Mixing up the two replies would leave a route
  // open or the listing unfinished.
  f.world(listing);
  EXPECT_EQ(f.shell.principal(), std::make_pair(std::string("me@x"), std::string("Me")));
  EXPECT_TRUE(f.answer("/api/asset", 200, listing));
  f.shell.pump();
  auto listed = of<O::Listed>(f.shell.take_outcomes());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].request, r);
  // Asset 3 belongs to user 8, the current user is 7 and the grant list is empty, so the listing
  // succeeds with no rows. Knowing Bo from the directory does not make his asset visible.
  EXPECT_TRUE(listed[0].result->empty());  // neither mine nor granted
  EXPECT_EQ(f.shell.routes_in_flight(), 0u);
}

TEST(Capture, WritesAnImmutableSnapshotPrivately) {
  const auto root = temp_dir("dash-capture");
  const auto dir = root / "cap";
  Fed f;
  ASSERT_TRUE(f.shell.with_capture(dir));
  // The mode is checked before anything is captured, so the folder must already be private when
  // with_capture returns.
  EXPECT_EQ(mode_of(dir), 0700u);
  const std::string listing = "[" + asset(5, "Five", 7) + "]";
  // The load is queued ahead of the world's replies and advances one reply at a time: world, then
  // asset 5, then its payload. Each pump between the answers is needed, because it handles one
  // reply and sends the request that the next answer looks for.
  f.shell.load("5", 0, 0);
  f.world(listing);
  f.answer("/api/asset/5", 200, asset(5, "Five", 7));
  f.shell.pump();
  f.answer("/api/asset-payload", 200,
           R"({"payloadType":"DASHBOARD","layout":{"name":"Five","child":{"type":"component","typeId":"Chart","instanceId":"c"}}})");
  f.shell.pump();
  auto out = f.shell.take_outcomes();
  ASSERT_EQ(of<O::Loaded>(out).size(), 1u);
  ASSERT_TRUE(of<O::Loaded>(out)[0].result);
  const auto store = dir / "mock-store.json";
  const auto principal = dir / "principal.json";
  // The files are not guaranteed to exist when pump returns, so this polls for both, at most 200
  // times 10 ms, about two seconds. The assertions after it report a timeout.
  for (int i = 0; i < 200 && !(std::filesystem::exists(store) && std::filesystem::exists(principal)); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(store));
  ASSERT_TRUE(std::filesystem::exists(principal));
  EXPECT_EQ(mode_of(store), 0600u);
  std::ifstream in(store);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Five"), std::string::npos);
  EXPECT_EQ(text.find("Bearer"), std::string::npos);
  std::filesystem::remove_all(root);
}

TEST(CaptureWriter, MissingGoneAndFailingWriters) {
  const auto root = temp_dir("dash-writer");
  std::ofstream(root / "file") << "x";
  dashboard_persist::Capture snapshot;
  snapshot.note_user("me@x", "Me");

  ::testing::internal::CaptureStderr();
  // A default-constructed writer has nothing behind it: submit neither creates the folder nor
  // prints the "writer is gone" line, which is why the count further down is two and not three.
  CaptureWriter none;
  none.submit(StoreWriteJob{(root / "never").string(), snapshot});
  auto writer = CaptureWriter::start();
  // A directory that cannot be made: under a plain file.
  writer->submit(StoreWriteJob{(root / "file" / "sub").string(), snapshot});
  // The failure text is expected in the captured output, so the job already queued has to be
  // finished by the time this returns. Jobs submitted afterwards are refused, each with its own
  // line.
  writer->stop_receiver();
  writer->submit(StoreWriteJob{(root / "late").string(), snapshot});
  writer->submit(StoreWriteJob{(root / "late").string(), snapshot});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(root / "never"));
  EXPECT_FALSE(std::filesystem::exists(root / "late"));
  EXPECT_NE(err.find("[capture] dashboard store write failed ("), std::string::npos);
  EXPECT_NE(err.find(") -- " + (root / "file" / "sub").string() + "\n"), std::string::npos);
  std::size_t gone = 0;
  // Stepping one character past each match makes the search move on; two late submits give two
  // lines, so the message is not limited to the first refusal.
  for (std::size_t at = 0; (at = err.find("[capture] the writer is gone; capture stops here\n", at)) != std::string::npos; ++at) ++gone;
  EXPECT_EQ(gone, 2u);
  std::filesystem::remove_all(root);
}

// The dashboards' writer reports each snapshot to the capture's health: a
// folder that cannot be written makes it failing, one that can resumed.
TEST(CaptureWriter, EachSnapshotsOutcomeReachesTheCapturesHealth) {
  const auto root = temp_dir("dash-writer-health");
  std::ofstream(root / "file") << "x";
  dashboard_persist::Capture snapshot;
  snapshot.note_user("me@x", "Me");
  auto health = std::make_shared<tavrin_dataview::CaptureHealth>();
  auto writer = CaptureWriter::start(health);
  ::testing::internal::CaptureStderr();
  writer->submit(StoreWriteJob{(root / "file" / "sub").string(), snapshot});
  // The failing state has to be seen before the next submit, since a successful write clears it.
  // The wait is capped at 500 times 10 ms.
  for (int i = 0; i < 500 && !health->state().failing; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(health->state(), (tavrin_dataview::CaptureHealth::State{true, true}));
  writer->submit(StoreWriteJob{(root / "cap").string(), snapshot});
  // Stopping lets the queued write finish, so the health can be read straight away without a
  // second polling loop.
  writer->stop_receiver();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(health->state(), (tavrin_dataview::CaptureHealth::State{true, false}));
  EXPECT_TRUE(std::filesystem::exists(root / "cap" / "mock-store.json"));
  std::filesystem::remove_all(root);
}

TEST(ShellEndToEnd, ListLoadAndSaveAgainstTheLoopbackBackEnd) {
  fake_backend::FakeBackend fake;
  // Two versions make 2 the newest, the number that the load, the payload address and the save's
  // base version must all agree on.
  const std::string a5 = asset(5, "Five", 7, 2);
  fake.route("GET", "/api/auth/user/id/0", {.body = R"({"id":7,"email":"me@x","displayName":"Me"})"});
  fake.route("GET", "/api/auth/role", {.body = R"([{"id":9,"displayName":"PUBLIC ACCESS"}])"});
  fake.route("GET", "/api/auth/role/9/grant", {.body = "[]"});
  fake.route("GET", "/api/auth/user/id/0/grant", {.body = "[]"});
  fake.route("GET", "/api/asset", {.body = "[" + a5 + "]"});
  fake.route("GET", "/api/asset/5", {.body = a5});
  fake.route("GET", "/api/asset-payload",
             {.body = R"({"payloadType":"DASHBOARD","layout":{"name":"Five","child":{"type":"component","typeId":"Chart","instanceId":"c"}}})"});
  fake.route("POST", "/api/asset/5/save-version", {.status = 409, .body = "stale"});

  auth::RestConfig rc;
  rc.base_url = fake.rest_url();
  rc.workers = 2;
  auto client = std::make_shared<auth::RestClient>(rc);
  DashboardShell shell{DashboardPorts{nullptr, [] { return false; }, machine_shell::rest_port(client), {}, {}}};
  const RequestId list = shell.list();
  const RequestId load = shell.load("5", 0, 0);
  std::vector<DashboardOutcome> got;
  RequestId save = 0;
  // Replies come from worker threads, so the loop pumps until all three outcomes are in. If the
  // deadline passes first, the size checks below fail instead of the test hanging.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    shell.pump();
    for (auto& o : shell.take_outcomes()) got.push_back(std::move(o));
    // Zero stands for "not saved yet", which keeps the save to a single call. It sends back the
    // loaded document unchanged, based on version 2.
    if (save == 0 && !of<O::Loaded>(got).empty()) save = shell.save("5", of<O::Loaded>(got)[0].result->doc, 2);
    // The listing runs on the other worker: on a busy machine it can land
    // after the save's answer.
    if (save != 0 && !of<O::Saved>(got).empty() && !of<O::Listed>(got).empty()) break;
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(of<O::Listed>(got).size(), 1u);
  EXPECT_EQ(of<O::Listed>(got)[0].request, list);
  ASSERT_EQ(of<O::Listed>(got)[0].result->size(), 1u);
  ASSERT_EQ(of<O::Loaded>(got).size(), 1u);
  EXPECT_EQ(of<O::Loaded>(got)[0].request, load);
  EXPECT_EQ(of<O::Loaded>(got)[0].result->version, 2u);
  ASSERT_EQ(of<O::Saved>(got).size(), 1u);
  EXPECT_EQ(of<O::Saved>(got)[0].request, save);
  // The 409 reply surfaces as a conflict carrying 2, which is both the base given to save and the
  // asset's newest version.
  EXPECT_EQ(of<O::Saved>(got)[0].result.error(), PersistError::conflict(2));
  bool saw_payload_query = false, saw_save_body = false;
  for (const auto& r : fake.requests()) {
    // The payload address "p/5/2" from the asset body has to arrive percent-encoded, its slashes
    // as %2F, to stay one query value.
    if (r.method == "GET" && r.target == "/api/asset-payload?payloadURI=p%2F5%2F2") saw_payload_query = true;
    if (r.method == "POST" && r.target == "/api/asset/5/save-version" &&
        r.body.find(R"("baseVersion":2,"payload":{"payloadType":"DASHBOARD","layout":{"name":"Five")") != std::string::npos)
      saw_save_body = true;
  }
  EXPECT_TRUE(saw_payload_query);
  EXPECT_TRUE(saw_save_body);
}

}  // namespace
}  // namespace tavrin_dashboard
