/*
 * Runs a ReplayMachine, which answers data, values and catalogue requests from a folder of
 * captured replies. Tests fill a temporary folder, either through a live DataViewMachine with a
 * fake submitter or by writing to the store or the folder directly, and open the machine on it
 * afterwards. A request returns its id at once, and its answer is collected later by polling and
 * then taking. Data answers are decoded by a worker, so they can need several polls and are
 * matched to their requests by id.
 */
#include "tavrin-dataview/replay.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "machine_support.hpp"
#include "tavrin-dataview/capture.hpp"
#include "tavrin-dataview/params.hpp"
#include "tavrin-dataview/rows.hpp"
#include "temp_dir.hpp"

namespace tavrin_dataview {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::view;

// Answers from the corpus arrive after at most a few polls.
template <class Take>
auto await(ReplayMachine& m, Take take) {
  // Bounded to 2000 rounds with a pause of 1 ms, so a missing answer ends in an empty result after
  // some seconds instead of a hang.
  for (int i = 0; i < 2000; ++i) {
    m.poll();
    auto got = take();
    // Gives back the first batch that holds anything. It can hold fewer answers than were
    // requested, so callers that wait for several call this again and append.
    if (!got.empty()) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // An empty container of the type that take returns, which the callers' size or emptiness checks
  // then report.
  return decltype(take()){};
}

// A live machine records answers through its capture store.
void record(const fs::path& root, const dataview::DataViewSpec& spec, const std::string& doc,
            const std::string& types) {
  auto store = *CaptureStore::open(root);
  DataViewMachine m(ToolSource::Keld);
  m.set_capture(store);
  testing::FakeSubmitter rest;
  // Polled before the data request is made, so the request for the types goes out first: below,
  // sent[0] is answered with the types text and sent[1] with the data document. Swapping the two
  // replies would give each request the other's document.
  m.poll(false, true);
  m.request_data("k", spec);
  auto sent = m.submit_outbound(rest);
  m.on_reply(sent[0].local, rest.reply(0, testing::tool_text(types)));
  m.on_reply(sent[1].local, rest.reply(1, testing::tool_text(doc)));
  // The store is closed before a test opens the same folder for replay.
  store->close();
}

TEST(Replay, CaptureThenReplayGivesTheSameRows) {
  TempDir tmp;
  const auto spec = view("v", {"n"});
  const std::string doc = testing::tree_reply("n", {{"a", 2}, {"b", 9}});
  record(tmp.path, spec, doc, R"({"dataTypes":[{"type":"Trade","name":"Trades"}]})");

  auto m = ReplayMachine::open(tmp.path);
  ASSERT_TRUE(m) << m.error();
  ReplayMachine& r = **m;
  EXPECT_EQ(r.data_documents(), 1u);
  EXPECT_EQ(r.discovery_documents(), 1u);

  const RequestId types = r.request_types();
  EXPECT_TRUE(r.take_catalogue_results().empty());  // takeable after the next poll
  r.poll();
  const auto cat = r.take_catalogue_results();
  ASSERT_EQ(cat.size(), 1u);
  // The third member is empty because the captured types document gives only a type and a name.
  EXPECT_EQ(cat[0], (CatalogueResult{CatalogueResult::Types{{{"Trade", "Trades", ""}}}, types}));

  const RequestId first = r.request_data("tab", spec);
  auto got = await(r, [&] { return r.take_data_results(); });
  ASSERT_EQ(got.size(), 1u);
  // The expected result is the captured text put through the ordinary decoder with this request's
  // id, so replay may neither add to the rows nor lose any.
  DataResult expected = wire::decode_data_response(doc, first);
  EXPECT_EQ(got[0], expected);
  // A second request is served from the cache, under its own id.
  const RequestId second = r.request_data("tab", spec);
  got = await(r, [&] { return r.take_data_results(); });
  ASSERT_EQ(got.size(), 1u);
  expected.request = second;
  EXPECT_EQ(got[0], expected);
}

// Asks for views that have no exact capture. The same view is requested under two keys: both get
// an answer, but the log has one line for them. The third request has a data type for which
// nothing was captured, so it is refused instead of being given a near match.
TEST(Replay, NearestCaptureAndRefusalAreReportedOnce) {
  TempDir tmp;
  const std::string doc = testing::tree_reply("n", {{"a", 2}});
  record(tmp.path, view("zz", {"n"}), doc, "{}");
  {
    // A second capture of the same shape whose text sorts first wins.
    auto store = *CaptureStore::open(tmp.path);
    store->capture_data(spec_text(view("aa", {"m"})), testing::tree_reply("m", {{"q", 1}}));
    store->close();
  }
  auto r = std::move(*ReplayMachine::open(tmp.path));
  ::testing::internal::CaptureStderr();
  auto asked = view("asked", {"x"});
  // Gives the request a second difference from the capture besides its column, so the log line has
  // to list both.
  asked.include_leaves = true;
  r->request_data("k1", asked);
  r->request_data("k2", asked);
  auto other = view("other", {});
  other.data_spec.type = "Nope";
  r->request_data("k3", other);
  auto got = await(*r, [&] { return r->take_data_results(); });
  // The three answers may come in separate batches, so they are gathered until all are there.
  // Standard error is read only after that, when all the requests have been handled.
  while (got.size() < 3) {
    auto more = await(*r, [&] { return r->take_data_results(); });
    got.insert(got.end(), more.begin(), more.end());
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[replay] no captured document for 'asked' (Trade) -- answering the nearest capture 'aa' in its CAPTURED "
            "order; differs in: columns [\"x\"] vs [\"m\"], includeLeaves/showTotals\n"
            "[replay] no captured document for 'other' (Nope) and nothing of that shape in " +
                tmp.path.string() + " -- refused\n");
  ASSERT_EQ(got.size(), 3u);
  // Key "q" exists only in the 'aa' capture; an answer from 'zz' would have the key "a".
  EXPECT_EQ(got[0].tree()->rows.at(0).key, "q");
  EXPECT_EQ(got[1].tree()->rows.at(0).key, "q");
  EXPECT_EQ(got[2].failure()->errors,
            std::vector<std::string>{"no captured document for 'other' (Nope); capture it with DASH_CAPTURE against "
                                     "the live service"});
}

TEST(Replay, ValuesFromTheExactCaptureOrACandidate) {
  TempDir tmp;
  dataview::DataSpec scope;
  scope.type = "Trade";
  {
    auto store = *CaptureStore::open(tmp.path);
    // Stored under the text that values_spec gives for this scope and field, which makes the
    // "desk" request below an exact match. The "n" request has no such capture and must go through
    // the candidates.
    store->capture_data(spec_text(wire::values_spec(scope, "desk")),
                        testing::tree_reply("desk", {{"a", 1}, {"b", 5}}));
    store->capture_data(spec_text(view("v", {"n"})), testing::tree_reply("n", {{"z", 1}, {"y", 2}}));
    store->close();
  }
  auto r = std::move(*ReplayMachine::open(tmp.path));
  const RequestId exact = r->request_values(scope, "desk");
  const RequestId candidate = r->request_values(scope, "n");
  dataview::DataSpec none;
  // No capture has this data type, so there is neither an exact match nor a candidate to answer
  // from.
  none.type = "Other";
  const RequestId missing = r->request_values(none, "desk");
  std::vector<CatalogueResult> got;
  while (got.size() < 3) {
    auto more = await(*r, [&] { return r->take_catalogue_results(); });
    // Ends the test when await times out, as this loop would otherwise go on for ever.
    ASSERT_FALSE(more.empty());
    got.insert(got.end(), more.begin(), more.end());
  }
  // Sorted by id so that the checks do not depend on the order of arrival. Ids grow with each
  // request, so the order becomes exact, candidate, missing.
  std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.request < b.request; });
  // Values are ranked by their count, not by name: b has 5 and a has 1, so b comes first.
  EXPECT_EQ(got[0], (CatalogueResult{CatalogueResult::Values{"desk", {"b", "a"}}, exact}));
  // The first tree among the candidates in byte order answers: the desk
  // values capture, which has no cell for n.
  EXPECT_EQ(got[1], (CatalogueResult{CatalogueResult::Values{"n", {}}, candidate}));
  EXPECT_EQ(got[2], (CatalogueResult{CatalogueResult::Failed{"no captured values for 'desk' of Other"}, missing}));
}

// A second request under a key replaces the first one, so only the later id is answered. cancel
// drops the request under its key without putting an answer in its place.
TEST(Replay, SupersededAndCancelledAnswersAreDropped) {
  TempDir tmp;
  record(tmp.path, view("v", {"n"}), testing::tree_reply("n", {{"a", 2}}), "{}");
  auto r = std::move(*ReplayMachine::open(tmp.path));
  r->request_data("k", view("v", {"n"}));
  const RequestId second = r->request_data("k", view("v", {"n"}));
  auto got = await(*r, [&] { return r->take_data_results(); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].request, second);
  r->request_data("c", view("v", {"n"}));
  r->cancel("c");
  // There is no event that tells that an answer will not come, so the check is repeated over 50
  // polls.
  for (int i = 0; i < 50; ++i) {
    r->poll();
    EXPECT_TRUE(r->take_data_results().empty());
  }
}

TEST(Replay, AnEndedWorkerAnswersAtOnce) {
  TempDir tmp;
  record(tmp.path, view("v", {"n"}), testing::tree_reply("n", {{"a", 2}}), "{}");
  auto r = std::move(*ReplayMachine::open(tmp.path));
  // Ended before the requests are made, so neither of them can reach the worker. Each request logs
  // its own line and fails, and nobody waits for a reply that cannot come.
  r->end_worker();
  ::testing::internal::CaptureStderr();
  const RequestId data = r->request_data("k", view("v", {"n"}));
  dataview::DataSpec scope;
  scope.type = "Trade";
  const RequestId values = r->request_values(scope, "n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[replay] the decode worker is gone; replies stop here\n"
            "[replay] the decode worker is gone; replies stop here\n");
  // A single poll instead of await: the failures are ready without the worker, the data one and
  // the values one alike.
  r->poll();
  const auto d = r->take_data_results();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].request, data);
  EXPECT_EQ(d[0].failure()->errors, std::vector<std::string>{"the replay worker is gone"});
  EXPECT_EQ(r->take_catalogue_results(),
            (std::vector<CatalogueResult>{{CatalogueResult::Failed{"the replay worker is gone"}, values}}));
}

// Each spec file in the data folder is broken in one way: "lonely" has no document beside it,
// "bad" is not UTF-8, and "nospec" is JSON but an array. Each is skipped with a line in the log,
// and opening the folder still succeeds.
TEST(Replay, OpeningSkipsBadSamplesAndReportsMissingCatalogue) {
  TempDir tmp;
  fs::create_directories(tmp.path / "data");
  fs::create_directories(tmp.path / "discovery");
  // Binary mode writes the bytes as given, which the sample with invalid UTF-8 needs.
  auto put = [&](const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; };
  put(tmp.path / "data" / "lonely.spec.json", R"({"name":"a"})");
  put(tmp.path / "data" / "bad.spec.json", "\xff\xfe");
  put(tmp.path / "data" / "bad.json", "{}");
  put(tmp.path / "data" / "nospec.spec.json", "[1]");
  put(tmp.path / "data" / "nospec.json", "{}");
  put(tmp.path / "discovery" / "types.key.json", "types");  // no hyphen: ignored
  put(tmp.path / "discovery" / "types.json", "{}");
  ::testing::internal::CaptureStderr();
  auto r = ReplayMachine::open(tmp.path);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)->data_documents(), 0u);
  EXPECT_EQ((*r)->discovery_documents(), 0u);
  EXPECT_NE(err.find("bad.spec.json is not a spec (not valid UTF-8); skipped"), std::string::npos) << err;
  EXPECT_NE(err.find("lonely.spec.json has no document beside it; skipped"), std::string::npos) << err;
  EXPECT_NE(err.find("nospec.spec.json is not a spec ("), std::string::npos) << err;
  (*r)->request_defaults("T", "R");
  (*r)->poll();
  const auto got = (*r)->take_catalogue_results();
  ASSERT_EQ(got.size(), 1u);
  // The message names both parts of the request and the folder searched, so a reader can tell
  // which capture is absent and where it was expected.
  EXPECT_EQ(std::get<CatalogueResult::Failed>(got[0].answer).message,
            "no captured defaults for 'T / R' in " + (tmp.path / "discovery").string());
}

}  // namespace
}  // namespace tavrin_dataview
