// The dashboard calls slot: the ask queue's bound and batches, answers sent
// once, the replay setting, the mock arm's engine, the replay opening in a
// temporary directory, identity and row lookup.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include <fmt/format.h>

#include "base/testing/log_capture.hpp"
#include "control-host/rpc_slot.hpp"
#include "dashboard-persist/file_io.hpp"
#include "dataview/mock.hpp"
#include "json/reader.hpp"
#include "document-host/persist_host.hpp"

namespace control_host {
namespace {

using ::testing::HasSubstr;
namespace dp = dashboard_persist;

// The number ends up in the correlation id, so a test can read from it which asks survived and in
// what order.
RpcAsk ask(int n) { return RpcAsk{RpcAsk::Kind::GetDashboardView, "c-" + std::to_string(n), "{}"}; }

TEST(RpcAsks, BoundOf64AndBatchesOf8) {
  base_testing::LogCapture log;
  RpcAsks q;
  // 66 asks meet a bound of 64. The two latest are turned away and those already waiting keep
  // their places, which is why c-1 and c-64 end up first and last below.
  for (int i = 1; i <= 66; ++i) q.offer(ask(i));
  EXPECT_EQ(q.queued(), 64u);
  EXPECT_EQ(q.dropped_total(), 2u);
  EXPECT_EQ(q.dropped_in_storm(), 2u);
  ASSERT_EQ(log.lines().size(), 1u);  // one warning per storm
  EXPECT_EQ(log.lines()[0].target, "tavrin_client::rpc_slot");
  EXPECT_EQ(log.lines()[0].message,
            "[rpc] GetDashboardViewRequest c-65 dropped: 64 asks already queued (the server's call will time out); "
            "further drops in this storm are counted, not said");
  std::vector<std::size_t> sizes;
  std::vector<std::string> order;
  // Draining in batches gives 64 / 8 = 8 full ones. It also ends the storm, which is when the
  // second log line with the totals is written.
  while (q.queued() > 0) {
    auto batch = q.take_batch();
    sizes.push_back(batch.size());
    for (auto& a : batch) order.push_back(a.correlation_id);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{8, 8, 8, 8, 8, 8, 8, 8}));
  EXPECT_EQ(order.front(), "c-1");
  EXPECT_EQ(order.back(), "c-64");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].message,
            "[rpc] the storm passed: 2 ask(s) were dropped while the queue was full (2 in all this session)");
  // A second storm counts from 0; the total keeps growing.
  for (int i = 1; i <= 65; ++i) q.offer(ask(i));
  EXPECT_EQ(q.dropped_in_storm(), 1u);
  EXPECT_EQ(q.dropped_total(), 3u);
}

TEST(RpcAsks, TwentyAsksTakeThreePumps) {
  base_testing::LogCapture log;
  RpcAsks q;
  // 20 asks split into 8, 8 and 4: a batch takes what is there and does not wait to be full.
  for (int i = 0; i < 20; ++i) q.offer(ask(i));
  EXPECT_EQ(q.take_batch().size(), 8u);
  EXPECT_EQ(q.take_batch().size(), 8u);
  EXPECT_EQ(q.take_batch().size(), 4u);
  EXPECT_TRUE(log.lines().empty());  // nothing dropped, no storm line
}

TEST(RpcAsks, DecoderErrorsAreEchoedEscapedAndOthersIgnored) {
  RpcAsks q;
  ::testing::internal::CaptureStderr();
  // The first offer is a message that is no dashboard call and leaves no trace. The second is a
  // decoder error, whose line break must be escaped or outside text could start a log line of its
  // own.
  q.offer(NotADashboardCall{});
  q.offer(std::string("a call without a correlation id\n[persist] forged"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[rpc] a call without a correlation id\\n[persist] forged\n");
  EXPECT_EQ(q.queued(), 0u);
}

// Session messages go through the service client's decoder once: the ask
// carries the decoded record, other types are left alone, a call without a
// correlation id is reported and dropped.
TEST(RpcAsks, SessionMessagesAreDecodedOnce) {
  RpcAsks q;
  ::testing::internal::CaptureStderr();
  // Three outcomes in a row: a complete call is queued, a type that is no dashboard call is passed
  // over silently, and a call without its correlation id is reported. Only the first leaves an
  // ask.
  q.offer_message("GetDashboardViewRequest", R"({"correlationId":"c-9","viewId":"v-2"})");
  q.offer_message("AgentMessage", R"({"correlationId":"c-10"})");
  q.offer_message("ListDataTypesRequest", R"({})");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[rpc] ListDataTypesRequest without a correlationId; dropped"));
  ASSERT_EQ(q.queued(), 1u);
  const auto batch = q.take_batch();
  EXPECT_EQ(batch[0].kind, RpcAsk::Kind::GetDashboardView);
  EXPECT_EQ(batch[0].correlation_id, "c-9");
  // get_if answers null if the request holds another type, so the assert has to come before the
  // view id is read.
  const auto* get = std::get_if<tavrin::dashboard_rpc::request::GetDashboardView>(&batch[0].request);
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get->view_id, "v-2");
}

// The rpc lane is offered every frame the session delivers: one that is not a
// dashboard call (an asset frame, a notification) costs no pass over its
// text, a call the one reading its record reader makes.
TEST(RpcAsks, OnlyDashboardCallsAreRead) {
  RpcAsks q;
  struct Case {
    std::string_view type, body;
    // How many times the JSON reader may run over the body. Zero means the type name alone settled
    // the matter.
    std::uint64_t passes;
  };
  const Case cases[] = {
      {"tavrin:Asset", R"({"id":5,"type":"DASHBOARD","name":"A","versions":[{"version":1}]})", 0},
      {"tavrin:AssetList", R"([{"id":5}])", 0},
      {"EventNotificationDTO", R"({"channelId":"c","event":{"eventTypeId":"Asset"}})", 0},
      {"NewSubscriptionResponseDTO", R"({"correlationId":"c","responseType":"Accept"})", 0},
      {"GetDashboardViewRequest", R"({"correlationId":"c-9","viewId":"v-2"})", 1},
      {"ListDashboardViewsRequest", R"({"correlationId":"c-8"})", 1},
  };
  for (const Case& c : cases) {
    // The counter runs on across cases, so each one is measured as a difference from its own
    // starting value.
    const std::uint64_t before = json::reader_passes();
    q.offer_message(c.type, c.body);
    EXPECT_EQ(json::reader_passes() - before, c.passes) << c.type;
  }
  // Of the six frames, the two dashboard calls were queued and the other four left nothing behind.
  EXPECT_EQ(q.queued(), 2u);
}

// With the session's reading of a call (json::parse of a frame that names
// no member twice; the session keeps none for one that does) the call is
// read from it: no pass over the text, the same ask or the same refusal.
TEST(RpcAsks, ACallIsReadFromTheSessionsReading) {
  struct Case {
    std::string_view type, body;
    bool kept;        // the session keeps a reading of this frame
    bool reads_text;  // no reading, or a refusal whose text names a position
  };
  // The rows differ in who must read the text. An empty correlation id is refused from the reading
  // alone. A view id of the wrong type needs the text again to name the position, although a
  // reading was kept. The frame with "channel" twice has no reading at all.
  const Case cases[] = {
      {"GetDashboardViewRequest", R"({"serverOriginatingMessageTypeId":"GetDashboardViewRequest","correlationId":"c-9","viewId":"v-2"})", true, false},
      {"CreateDashboardViewRequest", R"({"correlationId":"c-7","name":"n","feed":{"channel":"ch","topic":"t"}})", true, false},
      {"ListDataTypesRequest", R"({"correlationId":""})", true, false},
      {"ApplyDataViewToDashboardRequest", R"({"correlationId":"c","viewId":5})", true, true},
      {"CreateDashboardViewRequest", R"({"correlationId":"c","feed":{"channel":"a","channel":"b","topic":"t"}})", false, true},
      {"tavrin:Asset", R"({"id":5})", true, false},
  };
  // Flattens the three possible results into one string, so an ask, an error and a message that is
  // no call can be compared alike. The variant's index stands for the type of the decoded request.
  const auto describe = [](const DecodedCall& d) -> std::string {
    if (std::holds_alternative<NotADashboardCall>(d)) return "not a call";
    if (const auto* e = std::get_if<std::string>(&d)) return "error: " + *e;
    const RpcAsk& a = std::get<RpcAsk>(d);
    return fmt::format("{} {} {} {}", a.kind_name(), a.correlation_id, a.body, static_cast<int>(a.request.index()));
  };
  for (const Case& c : cases) {
    // Decoding from text and parsing both run the reader, so they come before the counter is
    // noted. Otherwise their passes would be charged to the decode under test.
    const std::string from_text = describe(decode_call(c.type, c.body));
    const auto parsed = json::parse(c.body);
    ASSERT_TRUE(parsed) << c.body;
    const std::uint64_t before = json::reader_passes();
    // A null reading tells the decoder that the session kept none, and it falls back to the text.
    const std::string from_reading = describe(decode_call(c.type, c.body, c.kept ? &*parsed : nullptr));
    EXPECT_EQ(json::reader_passes() - before, c.reads_text ? 1u : 0u) << c.body;
    EXPECT_EQ(from_reading, from_text) << c.body;
  }
  RpcAsks q;
  const std::string_view body = R"({"correlationId":"c-8"})";
  const auto parsed = json::parse(body);
  const std::uint64_t before = json::reader_passes();
  // The same saving has to hold through the queue: with the reading handed over, offering the call
  // adds no pass.
  q.offer_message("ListDashboardViewsRequest", body, &*parsed);
  EXPECT_EQ(json::reader_passes(), before);
  ASSERT_EQ(q.queued(), 1u);
  EXPECT_EQ(q.take_batch()[0].correlation_id, "c-8");
}

// Stands in for the live session. It records every text it is given, including those it refuses,
// and answers whatever accept says.
class FakeSession : public RpcSession {
 public:
  bool send(std::string_view json) override {
    sent.emplace_back(json);
    return accept;
  }
  std::vector<std::string> sent;
  bool accept = true;
};

TEST(RpcAsks, AnswersAreSentOnceOrReported) {
  // Built without a session, as the mock arm does it, so an answer has nowhere to go and is
  // reported as dropped.
  RpcAsks mock;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(mock.send_answer(RpcAnswer{"ListDashboardViewsResponse", "{}"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[rpc] ListDashboardViewsResponse has no session to answer on (the mock arm composes none); dropped\n");

  auto session = std::make_shared<FakeSession>();
  RpcAsks live(session);
  ::testing::internal::CaptureStderr();
  // The closing brace is missing. The answer is checked before it is handed over, so the session
  // sees nothing of it.
  EXPECT_FALSE(live.send_answer(RpcAnswer{"X", "{\"a\":1"}));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[rpc] unserialisable reply X: "));
  EXPECT_TRUE(session->sent.empty());
  // The check does not rewrite the answer: the spaces inside and around it arrive as they were.
  EXPECT_TRUE(live.send_answer(RpcAnswer{"X", " {\"a\": 1} "}));
  EXPECT_EQ(session->sent, (std::vector<std::string>{" {\"a\": 1} "}));  // sent unchanged
  // From here the session turns messages down. The refusal comes back as false with a log line,
  // and the answer is dropped.
  session->accept = false;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(live.send_answer(RpcAnswer{"Y", "[]"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[rpc] transport refused Y (guard closed); dropped -- the server's call will time out\n");
}

TEST(MockArm, RowsSettingAndDataThroughTheEngine) {
  const struct {
    std::optional<std::string> value;
    std::uint64_t want;
    bool line;
  } cases[] = {
      {std::nullopt, 1, false}, {" 3 ", 3, true}, {"+0", 1, true}, {"-2", 1, false}, {"3x", 1, false}, {"+", 1, false},
  };
  // Spaces and a leading plus are accepted, so " 3 " gives 3. "+0" reads as a number and is raised
  // to 1, still with its log line. "-2", "3x" and "+" do not count as a setting: the value stays 1
  // and nothing is written.
  for (const auto& c : cases) {
    std::map<std::string, std::string, std::less<>> m;
    // Left out of the map when there is no value, so the first row tests an unset variable and not
    // an empty one.
    if (c.value) m.emplace("DASH_MOCK_ROWS", *c.value);
    ::testing::internal::CaptureStderr();
    RpcSlot slot = RpcSlot::open_mock_engine("20240105", os::Env::from_map(m));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The slot hands out the general backend, and the row multiplier exists only on the mock
    // engine. The cast also proves which engine was opened.
    auto* engine = dynamic_cast<dataview::mock::MockEngine*>(slot.data());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->row_multiplier(), c.want) << c.value.value_or("<unset>");
    EXPECT_EQ(err, c.line ? fmt::format("[app] mock rows x{} (DASH_MOCK_ROWS)\n", c.want) : "");
  }
  RpcSlot slot = RpcSlot::open_mock_engine("20240105", os::Env::from_map({}));
  auto step = slot.data_step();
  slot.data()->request_types();
  // The reply is held back for 20 pumps: 19 steps must yield nothing, and the next one delivers
  // it.
  for (int i = 0; i < 19; ++i) step();
  EXPECT_TRUE(slot.data()->take_replies().empty());  // paced 20 pumps
  step();
  EXPECT_EQ(slot.data()->take_replies().size(), 1u);
}

// Gives each test a new folder under the system's temporary directory and removes it afterwards,
// so saved replay state cannot leak from one test into another.
class ReplayDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "replay-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and
    // root_ must be taken from it after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void put(const std::string& rel, std::string_view text) {
    // An output stream does not create folders, so a nested path such as "data/a.json" needs its
    // parents made first.
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  // Writes the seed corpus where a replay looks for a capture. Without users there is no first
  // user to act as, which brings out the default principal.
  void put_corpus(bool with_users = true) {
    dp::MockStore store = dp::mock::seed_corpus();
    dp::Store s = store.to_store();
    if (!with_users) s.users.clear();
    ASSERT_TRUE(dp::MockStore::write(s, root_ / "mock-store.json"));
  }
  std::filesystem::path root_;
};

TEST_F(ReplayDir, OpensTheCorpusWithItsPrincipal) {
  put_corpus();
  ::testing::internal::CaptureStderr();
  auto r = RpcSlot::open_replay(root_, std::nullopt);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->slot.arm(), RpcSlot::Arm::Replay);
  EXPECT_EQ(r->slot.documents(), r->store.to_store().docs.size());
  // No principal.json exists yet, so the replay acts as the first user of the corpus.
  EXPECT_EQ(r->store.principal(), r->store.users().front().first);  // the first user
  EXPECT_EQ(err, fmt::format("[app] replay: 0 data document(s), 0 discovery document(s) from {}\n", root_.string()));

  // An empty "id" is a principal too: no first-user fallback.
  put("principal.json", R"({"id": ""})");
  auto empty = RpcSlot::open_replay(root_, std::nullopt);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->store.principal(), "");
  // An id that is not a string does not count, so the choice falls back to the first user, unlike
  // the empty string above.
  put("principal.json", R"({"id": 7})");
  EXPECT_EQ(RpcSlot::open_replay(root_, std::nullopt)->store.principal(), r->store.users().front().first);
}

TEST_F(ReplayDir, NoUsersKeepsTheDefaultPrincipal) {
  put_corpus(false);
  auto r = RpcSlot::open_replay(root_, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->store.principal(), "replay");
}

TEST_F(ReplayDir, RefusalsAndCopies) {
  // The folder exists but holds no corpus yet. That is reported as NotFound, with a hint on how to
  // make a capture.
  auto none = RpcSlot::open_replay(root_, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, dp::IoError::Kind::NotFound);
  EXPECT_THAT(none.error().message, HasSubstr("no captured corpus at "));
  EXPECT_THAT(none.error().message, HasSubstr("-- run once with DASH_CAPTURE=<dir> under TAVRIN_LIVE=1"));
  // Now the file is there but is not valid JSON, which must read as a different failure from a
  // missing one.
  put("mock-store.json", "{ broken");
  auto bad = RpcSlot::open_replay(root_, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().message, HasSubstr("the captured corpus "));
  EXPECT_THAT(bad.error().message, HasSubstr(" is unreadable: it does not read as a dashboard store ("));
  // A sentence, never the error record's debug rendering.
  EXPECT_THAT(bad.error().message, ::testing::Not(HasSubstr("Io {")));
  EXPECT_THAT(bad.error().message, ::testing::Not(HasSubstr("InvalidData")));

  put_corpus();
  const std::size_t captured = dp::mock::seed_corpus().to_store().docs.size();
  ::testing::internal::CaptureStderr();
  auto few = RpcSlot::open_replay(root_, captured);  // no larger than the corpus: nothing added
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("duplicated"), std::string::npos);
  EXPECT_EQ(few->slot.documents(), captured);
  ::testing::internal::CaptureStderr();
  // The number is the total wanted and not copies per dashboard: the captured ones are duplicated
  // until 40 are open.
  auto many = RpcSlot::open_replay(root_, 40);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr(fmt::format("[app] replay: {} captured dashboard(s) duplicated to 40 (DASH_REPLAY :N)", captured)));
  EXPECT_EQ(many->slot.documents(), 40u);
  // One more than the limit is refused outright and not cut down to the limit.
  auto capped = RpcSlot::open_replay(root_, kMaxReplayCopies + 1);
  ASSERT_FALSE(capped);
  EXPECT_THAT(capped.error().message, HasSubstr("above the most this build opens"));
}

// What a replay saved (a rename, here) lives in the folder's replay state,
// and the next replay of the folder opens it instead of the capture as it
// was captured; saves that do not read stop the start and say so (they are
// the user's work: never replayed over).
TEST_F(ReplayDir, TheNextReplayOpensWhatAnEarlierReplaySaved) {
  put_corpus();
  dp::Store saved = dp::mock::seed_corpus().to_store();
  ASSERT_FALSE(saved.docs.empty());
  const std::string id = saved.docs.front().id;
  saved.docs.front().name = "Renamed in a replay";
  // The capture beside it still has the old name, so the new name seen below can only have come
  // from the replay state folder.
  ASSERT_TRUE(dp::MockStore::write(saved, document_host::replay_state_dir(root_) / "mock-store.json"));
  ::testing::internal::CaptureStderr();
  auto r = RpcSlot::open_replay(root_, std::nullopt);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->store.to_store().docs.front().id, id);
  EXPECT_EQ(r->store.to_store().docs.front().name, "Renamed in a replay");
  EXPECT_THAT(err, HasSubstr(fmt::format("[app] replay: opening what an earlier replay saved in {} (remove that folder "
                                         "to replay the capture as it was captured)\n",
                                         (root_ / "replay-state").string())));

  // The capture itself still reads. Falling back to it would hide the user's saved work, so
  // opening has to fail instead.
  put("replay-state/mock-store.json", "{ broken");
  auto bad = RpcSlot::open_replay(root_, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().message,
              HasSubstr(fmt::format("what an earlier replay of this folder saved, {}, does not read (",
                                    (root_ / "replay-state" / "mock-store.json").string())));
  EXPECT_THAT(bad.error().message, HasSubstr(") -- move that file away to replay the capture as it was captured"));
  EXPECT_EQ(dp::read_text_file(root_ / "replay-state" / "mock-store.json").value_or(""), "{ broken") << "left as it was";
}

TEST_F(ReplayDir, DataAndDiscoveryPairsAreIndexed) {
  put_corpus();
  // A discovery document is a pair: the ".key.json" file holds its key and the ".json" file of the
  // same stem the content. The stem needs a "-" to be taken up.
  put("discovery/types-1.key.json", "types");
  put("discovery/types-1.json", "{}");
  put("discovery/nodash.key.json", "x");  // no "-": ignored
  put("discovery/nodash.json", "{}");
  put("discovery/fields-2.key.json", "orphan");  // no document: skipped silently
  put("data/a.spec.json", R"({"name":"a"})");
  put("data/a.json", "{}");
  put("data/b.spec.json", R"({"name":"a"})");  // the same text: one entry
  put("data/b.json", "{}");
  put("data/lonely.spec.json", R"({"name":"l"})");  // no document beside it
  ::testing::internal::CaptureStderr();
  auto r = RpcSlot::open_replay(root_, std::nullopt);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("lonely.spec.json has no document beside it; skipped"));
  // Two data pairs share one spec text and count once, and the spec without a document does not
  // count. Of the discovery files just "types-1" is complete and well named, so both totals are 1.
  EXPECT_THAT(err, HasSubstr("[app] replay: 1 data document(s), 1 discovery document(s)"));
  ASSERT_TRUE(r);
}

TEST(Identity, WhoamiAndPrincipal) {
  dp::MockStore store = dp::mock::seed_corpus();
  // Copied before the store is moved into the arm on the next line, as the store cannot be asked
  // afterwards.
  const auto first = store.users().front();
  document_host::StoreArm arm(document_host::HostMode::Mock, std::move(store), "20240101");
  EXPECT_EQ(whoami(arm), first);
  EXPECT_EQ(principal_id(arm), first.first);
  // This id is not among the store's users, so there is no name to show and the id serves as both
  // parts of the pair.
  arm.store()->set_principal("ghost@example.com");
  EXPECT_EQ(whoami(arm), (std::pair<std::string, std::string>{"ghost@example.com", "ghost@example.com"}));
}

}  // namespace
}  // namespace control_host

namespace control_host {
namespace {

TEST_F(ReplayDir, MockHostPumpsTheEngineItStarted) {
  // Declared before the host because the callback fills it and the host goes on calling the step
  // it returned. Locals are destroyed in reverse order, so the host goes first and the engine is
  // still there for it.
  std::optional<RpcSlot> slot;
  std::string seen_today;
  document_host::HostContext ctx;
  // The data folder points into the test's temporary directory, which keeps the host's files away
  // from the user's own, and the fixed day makes the date passed to the callback predictable.
  auto env = os::Env::from_map({{"XDG_DATA_HOME", root_.string()}, {"DASH_TODAY", "20240229"}});
  ::testing::internal::CaptureStderr();
  auto host = document_host::PersistHost::new_mock(env, "T", ctx, [&](const std::string& today) {
    seen_today = today;
    slot = RpcSlot::open_mock_engine(today, env);
    return slot->data_step();
  });
  EXPECT_EQ(seen_today, "20240229");
  slot->data()->request_types();
  // 20 pumps of the host match the engine's pace of 20 steps. The reply arriving shows that each
  // host pump also steps the engine opened in the callback.
  for (int i = 0; i < 20; ++i) host->pump_outcomes();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(slot->data()->take_replies().size(), 1u);
  EXPECT_EQ(whoami(host->arm()).second, "Ana Ruiz");
}

}  // namespace
}  // namespace control_host

namespace control_host {
namespace {

TEST_F(ReplayDir, StartReplayBuildsTheHostOverTheCapture) {
  put_corpus();
  ::testing::internal::CaptureStderr();
  auto start = start_replay(ReplayArg{root_.string(), 12}, document_host::HostContext{}, "20240105");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(start) << start.error().message;
  EXPECT_EQ(start->host->mode(), document_host::HostMode::Replay);
  EXPECT_EQ(start->host->pending().size(), 12u);  // every copy opens on the ring
  EXPECT_THAT(err, HasSubstr("[persist] replay: 12 dashboard(s) from "));
  // What the replay saves goes into a folder beside the capture, so the captured file is not
  // overwritten and the next replay finds the saves there.
  EXPECT_EQ(start->host->record_dir(), root_ / "replay-state");
  for (int i = 0; i < 5; ++i) start->host->pump_outcomes();  // pumps the replay machine too
  // A folder that does not exist comes back as the same NotFound as one without a corpus, and no
  // host is built.
  auto missing = start_replay(ReplayArg{(root_ / "nothing").string(), std::nullopt}, {}, "20240105");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, dp::IoError::Kind::NotFound);
}

}  // namespace
}  // namespace control_host
