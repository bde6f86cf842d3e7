// The explorer machine fed by hand: the world fetch and its retry, the
// world replies, history and reads, saving, notifications, the graph model.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "auth/frames.hpp"
#include "base/testing/log_capture.hpp"
#include "json/json.hpp"
#include "tavrin-explorer/machine.hpp"

namespace tavrin_explorer {
namespace {

using auth::outcome::Reply;

std::string version_json(std::int64_t vid, std::uint32_t n, std::int64_t by, std::int64_t at, std::string uri) {
  return fmt::format(R"({{"id":{},"version":{},"createdBy":{},"createdAt":{},"payload":"{}"}})", vid, n, by, at, uri);
}

// An asset object with versions 1..heads, each by `by`.
std::string asset_json(std::int64_t id, std::string_view type, std::string_view name, std::uint32_t head,
                       std::int64_t by = 5) {
  std::string versions;
  for (std::uint32_t n = 1; n <= head; ++n) {
    if (!versions.empty()) versions += ",";
    versions += version_json(id * 100 + n, n, by, 1000 + n, fmt::format("uri:{}:{}", id, n));
  }
  return fmt::format(R"({{"id":{},"type":"{}","name":"{}","description":"d{}","versions":[{}]}})", id, type, name, id,
                     versions);
}

struct Rig {
  ExplorerMachine m;
  std::int64_t now = 1'000'000;
  std::vector<machine_shell::OutboundRest> sent;  // everything sent, in order
  std::vector<ExplorerAnswer> answers;

  void tick() {
    m.tick(now);
    for (auto& r : m.take_rest()) sent.push_back(std::move(r));
    for (auto& a : m.take_outbox()) answers.push_back(std::move(a));
  }
  void items(std::vector<machine_shell::SessionItem> items) {
    m.set_now(now);
    m.on_items(std::move(items));
    tick();
  }
  void ready(std::string email = "ann@x") { items({auth::event::Authenticated{std::move(email), "1"}}); }
  void ask(ExplorerRequest r) {
    m.set_now(now);
    m.on_request(std::move(r));
    tick();
  }
  // The last request sent to `path` (with an optional query value).
  const machine_shell::OutboundRest* find(std::string_view path, std::string_view query_value = {}) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->request.path != path) continue;
      if (!query_value.empty() && (it->request.query.empty() || it->request.query[0].second != query_value)) continue;
      return &*it;
    }
    return nullptr;
  }
  void reply(std::uint64_t job, auth::RestOutcome outcome) {
    m.set_now(now);
    m.on_rest_reply(job, outcome);
    tick();
  }
  void reply(std::string_view path, std::uint16_t status, std::string body, std::string_view query_value = {}) {
    const auto* r = find(path, query_value);
    ASSERT_NE(r, nullptr) << path;
    reply(r->job, Reply{status, std::move(body)});
  }
  std::string listing = "[" + asset_json(1, "ROLE", "system/role/a", 2) + "," + asset_json(2, "PROMPT", "p", 1) +
                        "," + asset_json(3, "TEMPLATE", "t", 1) + "," + asset_json(4, "SKILL", "system/role/a", 1) +
                        "]";
  // Answers the four world requests of the current fetch.
  void world(std::string listing_body = {}) {
    reply("/api/asset", 200, listing_body.empty() ? listing : listing_body);
    reply("/api/auth/user", 200, R"([{"id":5,"email":"ann@x","name":"Ann","displayName":" Ann A "},{"id":6,"email":"bo@x"}])");
    reply("/api/mcp", 200, R"({"tools":[{"name":"fetchData","group":"Market"}]})");
    reply("/api/auth/user/id/0/grant", 200,
          R"([{"grantType":"VERSION","resourceType":"ASSET_ROLE","resourceId":"1"},{"grantType":"VERSION","resourceType":"ASSET_PROMPT","resourceId":"2"}])");
  }
  template <class T>
  std::vector<T> answers_of() const {
    std::vector<T> out;
    for (const auto& a : answers)
      if (const T* t = std::get_if<T>(&a)) out.push_back(*t);
    return out;
  }
};

TEST(ExplorerMachine, WorldFetchRetryAndParking) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ask(request::History{"system/role/a", 1});  // before the session: parked, nothing sent
  EXPECT_TRUE(rig.sent.empty());
  EXPECT_EQ(rig.m.parked(), 1u);
  EXPECT_EQ(rig.m.next_deadline(), std::nullopt);

  rig.ready();
  ASSERT_EQ(rig.sent.size(), 4u);
  EXPECT_EQ(rig.sent[0].request.path, "/api/asset");
  ASSERT_EQ(rig.sent[0].request.query.size(), 9u);
  EXPECT_EQ(rig.sent[0].request.query[8], (std::pair<std::string, std::string>{"filter", "DATA_SCHEMA"}));
  EXPECT_EQ(rig.sent[1].request.path, "/api/auth/user");
  EXPECT_EQ(rig.sent[2].request.path, "/api/mcp");
  EXPECT_EQ(rig.sent[3].request.path, "/api/auth/user/id/0/grant");
  EXPECT_EQ(rig.m.world_state(), WorldState::Fetching);

  // A second ready during the fetch only asks for another.
  rig.ready();
  EXPECT_EQ(rig.sent.size(), 4u);

  rig.reply("/api/asset", 500, "boom\r\nline");
  // The refetch wanted runs at once; the parked History was answered.
  ASSERT_EQ(rig.answers_of<answer::History>().size(), 1u);
  EXPECT_EQ(rig.answers_of<answer::History>()[0].result.error(), ExplorerError(error::Unavailable{}));
  EXPECT_TRUE(log.any_contains("the world fetch failed (HTTP 500, 10 bytes); parked calls answer Unavailable -- trying again in"));
  EXPECT_EQ(rig.m.world_state(), WorldState::Fetching);
  EXPECT_EQ(rig.sent.size(), 8u);

  // The new fetch fails too; a stale reply of the old epoch changes nothing.
  const std::uint64_t old_directory = rig.sent[1].job;
  rig.reply("/api/asset", 503, "");
  EXPECT_EQ(rig.m.world_state(), WorldState::Idle);
  // The second failure in a row: 2 s, less at most a quarter of jitter.
  ASSERT_TRUE(rig.m.next_deadline());
  const std::int64_t due = *rig.m.next_deadline();
  EXPECT_LE(due, rig.now + 2000);
  EXPECT_GE(due, rig.now + 1500);
  rig.reply(old_directory, Reply{200, "[]"});
  EXPECT_EQ(rig.m.world_state(), WorldState::Idle);

  rig.now = due - 1;
  rig.tick();
  EXPECT_EQ(rig.sent.size(), 8u);
  rig.now = due;
  rig.tick();
  EXPECT_EQ(rig.sent.size(), 12u);
  rig.world();
  EXPECT_EQ(rig.m.world_state(), WorldState::Ready);
  // Past the subscriptions' time-outs: a whole world waits for nothing.
  rig.now += 20000;
  rig.tick();
  EXPECT_EQ(rig.m.next_deadline(), std::nullopt);
}

TEST(ExplorerMachine, CompleteFilterRefusedDegradesForGood) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ready();
  rig.reply("/api/asset", 400, "unknown type");
  EXPECT_TRUE(rig.m.degraded_filter());
  EXPECT_TRUE(log.any_contains("the listing refused the 9-type filter (HTTP 400, 12 bytes)"));
  const auto* again = rig.find("/api/asset");
  ASSERT_EQ(again->request.query.size(), 8u);
  EXPECT_EQ(rig.m.world_state(), WorldState::Fetching);
  rig.world();
  EXPECT_EQ(rig.m.world_state(), WorldState::Ready);
  // A 400 to the established filter fails the world.
  Rig other;
  other.ready();
  other.reply("/api/asset", 400, "x");
  other.reply("/api/asset", 400, "x");
  EXPECT_EQ(other.m.world_state(), WorldState::Idle);
}

TEST(ExplorerMachine, WorldRepliesFillTheMapsAndSnapshot) {
  base_testing::LogCapture log;
  Rig rig;
  EXPECT_FALSE(rig.m.snapshot().serves_node("tool/x"));
  EXPECT_TRUE(rig.m.snapshot().serves_node("anything"));
  rig.ready();
  rig.world();
  const ExplorerSnapshot s = rig.m.snapshot();
  EXPECT_TRUE(s.ready);
  // ROLE and SKILL share the id; the ROLE sorts first and keeps it.
  EXPECT_EQ(s.nodes.at("system/role/a"), (NodeRef{"ROLE", 1}));
  EXPECT_TRUE(log.any_contains("node id collision on system/role/a; keeping the first"));
  EXPECT_EQ(s.node_of_asset.at(2), "prompt/p");
  EXPECT_FALSE(s.node_of_asset.contains(4));
  EXPECT_EQ(s.me, (std::pair<std::string, std::string>{"ann@x", "Ann A"}));
  EXPECT_EQ(rig.m.me(), 5);
  EXPECT_TRUE(s.tools.contains("tool/fetchData"));
  EXPECT_TRUE(s.serves_node("prompt/p"));
  EXPECT_FALSE(s.serves_node("tool/fetchData"));
  EXPECT_EQ(rig.m.writable_assets(), (std::unordered_set<std::int64_t>{1, 2}));
  ASSERT_TRUE(rig.m.readable_assets().has_value());
  EXPECT_TRUE(rig.m.readable_assets()->empty());
  EXPECT_TRUE(rig.answers_of<answer::NodeChanged>().empty());  // the first listing announces nothing

  // A second listing with one head moved: one NodeChanged for that node.
  const std::uint64_t gen = rig.m.generation();
  rig.m.set_now(rig.now);
  std::string moved = rig.listing;
  moved.replace(moved.find(asset_json(2, "PROMPT", "p", 1)), asset_json(2, "PROMPT", "p", 1).size(),
                asset_json(2, "PROMPT", "p", 2));
  rig.ready();  // a new fetch
  rig.world(moved);
  ASSERT_EQ(rig.answers_of<answer::NodeChanged>().size(), 1u);
  EXPECT_EQ(rig.answers_of<answer::NodeChanged>()[0].node_id, "prompt/p");
  EXPECT_GT(rig.m.generation(), gen);

  // A grants body that is not an array empties writable, keeps readable.
  rig.ready();
  rig.reply("/api/auth/user/id/0/grant", 200, "{}");
  EXPECT_TRUE(rig.m.writable_assets().empty());
  EXPECT_TRUE(rig.m.readable_assets().has_value());
  // A directory without the identity clears me.
  rig.reply("/api/auth/user", 200, R"([{"id":6,"email":"bo@x"}])");
  EXPECT_EQ(rig.m.me(), std::nullopt);
  EXPECT_EQ(rig.m.me_name(), std::nullopt);
}

TEST(ExplorerMachine, HistoryAndReads) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ready();
  rig.world();
  rig.ask(request::History{"nobody", 1});
  rig.ask(request::History{"system/role/a", 2});
  EXPECT_EQ(rig.find("/api/asset/1")->request.path, "/api/asset/1");
  rig.reply("/api/asset/1", 200,
            R"({"id":1,"type":"ROLE","name":"system/role/a","versions":[)" + version_json(11, 1, 5, 10, "u1") + "," +
                version_json(13, 3, 9, -4, "u3") + "," + version_json(12, 2, 6, 20, "u2") + "]}");
  const auto h = rig.answers_of<answer::History>();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].result.error(), ExplorerError(error::NotFound{}));
  ASSERT_TRUE(h[1].result.has_value());
  EXPECT_EQ(*h[1].result, (std::vector<VersionEntry>{{"user:9", 3, 0}, {"bo@x", 2, 20}, {"Ann A", 1, 10}}));

  // Read at the head: the asset, then its payload; the head's payload is kept.
  rig.ask(request::Read{"prompt/p", std::nullopt, 3});
  rig.reply("/api/asset/2", 200, asset_json(2, "PROMPT", "p", 1));
  const auto* payload = rig.find("/api/asset-payload", "uri:2:1");
  ASSERT_NE(payload, nullptr);
  rig.reply(payload->job, Reply{200, R"({"payloadType":"PROMPT","content":"hello"})"});
  auto reads = rig.answers_of<answer::Read>();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(*reads[0].result, (ReadText{1, "hello"}));
  // The same version again answers at once from the store.
  const std::size_t before = rig.sent.size();
  rig.ask(request::Read{"prompt/p", 1u, 4});
  EXPECT_EQ(rig.sent.size(), before);
  EXPECT_EQ(*rig.answers_of<answer::Read>().back().result, (ReadText{1, "hello"}));

  // A payload of the wrong type; a version the asset lacks; a 404 asset.
  rig.ask(request::Read{"system/role/a", 2u, 5});
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 2));
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"SKILL","text":"x"})", "uri:1:2");
  EXPECT_EQ(rig.answers_of<answer::Read>().back().result.error(), ExplorerError(error::Unavailable{}));
  EXPECT_TRUE(log.any_contains("body system/role/a v2: payloadType 'SKILL' is not ROLE"));
  rig.ask(request::Read{"system/role/a", 7u, 6});
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 2));
  EXPECT_EQ(rig.answers_of<answer::Read>().back().result.error(), ExplorerError(error::NotFound{}));
  rig.ask(request::Read{"template/t", std::nullopt, 7});
  rig.reply("/api/asset/3", 404, "gone");
  EXPECT_EQ(rig.answers_of<answer::Read>().back().result.error(), ExplorerError(error::NotFound{}));
  EXPECT_FALSE(rig.m.snapshot().nodes.contains("template/t"));
  EXPECT_TRUE(log.any_contains("template/t answered 404; gone from the store until a listing re-names it"));
}

TEST(ExplorerMachine, FailureTextsAndEditorText) {
  base_testing::LogCapture log;
  // The status and the length, never the body.
  EXPECT_EQ(describe_failure(Reply{500, std::string(300, 'a')}), "HTTP 500, 300 bytes");
  EXPECT_EQ(describe_failure(Reply{502, R"({"email":"dan@example.com"})"}), "HTTP 502, 27 bytes");
  EXPECT_EQ(describe_failure(Reply{503, ""}), "HTTP 503, 0 bytes");
  EXPECT_EQ(describe_failure(auth::outcome::Binary{200, "x"}), "HTTP 200, 1 binary bytes");
  EXPECT_EQ(describe_failure(auth::outcome::Failed{"timeout"}), "transport: timeout");
  EXPECT_EQ(classify_failure(auth::outcome::Binary{404, ""}), ExplorerError(error::NotFound{}));
  EXPECT_FALSE(log.any_contains("exchange failed"));
  EXPECT_EQ(classify_failure(Reply{200, "not json"}), ExplorerError(error::Unavailable{}));
  EXPECT_TRUE(log.any_contains("exchange failed: HTTP 200, 8 bytes"));

  const json::Value spec = *json::parse(R"({"payloadType":"RECORD_SPEC","extra":{"a":[1,2]}})");
  EXPECT_EQ(*editor_text("RECORD_SPEC", spec),
            "{\n  \"summary\": null,\n  \"shape\": null,\n  \"projections\": [],\n  \"extra\": {\n    \"a\": [\n      1,\n      2\n    ]\n  }\n}");
  EXPECT_EQ(*editor_text("TEMPLATE", *json::parse(R"({"a":1})")), "{\n  \"a\": 1\n}");
  EXPECT_EQ(editor_text("SKILL", *json::parse(R"({"text":3})")), std::nullopt);
  EXPECT_TRUE(log.any_contains("SKILL payload without 'text'"));
  EXPECT_EQ(check_payload_type(*json::parse("{}"), "ROLE"), "payload without payloadType");
}

TEST(ExplorerMachine, SavingFlows) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ready();
  rig.world();
  // Refusals without a request.
  const std::size_t before = rig.sent.size();
  rig.ask(request::Save{"template/t", "x", 1, 1});
  EXPECT_EQ(rig.m.notice(), "TEMPLATE is a structured kind -- read-only in this slice");
  rig.ask(request::Save{"prompt/p", "x", 4294967296ull, 2});
  EXPECT_EQ(rig.m.notice(), "base 4294967296 exceeds the wire's version range");
  EXPECT_EQ(rig.sent.size(), before);
  auto saves = rig.answers_of<answer::Save>();
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[1].result.error(), ExplorerError(error::Unavailable{}));

  // Base fetch, base payload, splice ("content" added last), post.
  rig.ask(request::Save{"prompt/p", "new text", 1, 3});
  EXPECT_EQ(rig.m.notice(), std::nullopt);
  rig.reply("/api/asset/2", 200, asset_json(2, "PROMPT", "p", 1));
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"PROMPT","title":"T"})", "uri:2:1");
  const auto* post = rig.find("/api/asset/2/save-version");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->request.method, auth::RestMethod::Post);
  EXPECT_EQ(*post->request.body, R"({"baseVersion":1,"payload":{"payloadType":"PROMPT","title":"T","content":"new text"}})");
  rig.reply(post->job, Reply{200, R"({"version":{"version":7}})"});
  saves = rig.answers_of<answer::Save>();
  ASSERT_TRUE(saves.back().result.has_value());
  EXPECT_EQ(*saves.back().result, (Committed{"Ann A", 7, rig.now}));
  EXPECT_EQ(std::get<answer::NodeChanged>(rig.answers.back()).node_id, "prompt/p");
  EXPECT_EQ(rig.sent.back().request.path, "/api/asset/2");  // the head refetch

  // A base the asset no longer lists: Conflict with the head, no post.
  rig.ask(request::Save{"system/role/a", "t", 1, 4});
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 9) .replace(0, 0, ""));
  // version 1 is still listed here, so it goes on; a 409 then probes.
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":"old","links":[]})", "uri:1:1");
  post = rig.find("/api/asset/1/save-version");
  EXPECT_EQ(*post->request.body, R"({"baseVersion":1,"payload":{"payloadType":"ROLE","text":"t","links":[]}})");
  rig.reply(post->job, Reply{409, "conflict"});
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 9));
  EXPECT_EQ(rig.answers_of<answer::Save>().back().result.error(), ExplorerError(error::Conflict{9}));
  EXPECT_EQ(rig.m.notice(), std::nullopt);

  rig.ask(request::Save{"system/role/a", "t", 12, 5});
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 9));
  EXPECT_EQ(rig.answers_of<answer::Save>().back().result.error(), ExplorerError(error::Conflict{9}));

  // A thin 2xx: the numbering refetch gives the number.
  rig.ask(request::Save{"system/role/a", "t2", 9, 6});
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 9));
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":"old"})", "uri:1:9");
  rig.reply("/api/asset/1/save-version", 200, "{}");
  EXPECT_TRUE(log.any_contains("save system/role/a: thin 2xx reply; numbering the head from a refetch"));
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 10));
  EXPECT_EQ(*rig.answers_of<answer::Save>().back().result, (Committed{"Ann A", 10, 1010}));

  // A "version" given as a string is no number: thin too.
  rig.ask(request::Save{"system/role/a", "t3", 10, 7});
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 10));
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":"old"})", "uri:1:10");
  rig.reply("/api/asset/1/save-version", 200, R"({"version":{"version":"11"}})");
  EXPECT_EQ(rig.find("/api/asset/1", "")->request.method, auth::RestMethod::Get);
  EXPECT_EQ(std::get<purpose::SaveNumbering>(rig.m.in_flight().rbegin()->second).id, 7u);
}

TEST(ExplorerMachine, CachedBasePostsAtOnceAndSilentSavesTimeOut) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ready();
  rig.world();
  // Hold the head payload of the PROMPT through a read.
  rig.ask(request::Read{"prompt/p", std::nullopt, 1});
  rig.reply("/api/asset/2", 200, asset_json(2, "PROMPT", "p", 1));
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"PROMPT","content":"c"})", "uri:2:1");
  // Past the subscriptions' own deadline, so the save's is the next one.
  rig.now += 20000;
  rig.tick();
  const std::size_t before = rig.sent.size();
  rig.ask(request::Save{"prompt/p", "c2", 1, 2});
  ASSERT_EQ(rig.sent.size(), before + 1);
  EXPECT_EQ(rig.sent.back().request.path, "/api/asset/2/save-version");
  EXPECT_EQ(rig.m.next_deadline(), rig.now + kSaveTimeoutMs);

  rig.now += kSaveTimeoutMs;
  rig.tick();
  auto saves = rig.answers_of<answer::Save>();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].result.error(), ExplorerError(error::Unavailable{}));
  ASSERT_TRUE(rig.m.notice().has_value());
  // The late reply still updates the store but answers nothing more.
  rig.reply("/api/asset/2/save-version", 200, R"({"version":{"version":2,"createdAt":5}})");
  EXPECT_EQ(rig.answers_of<answer::Save>().size(), 1u);
  EXPECT_EQ(rig.m.next_deadline(), std::nullopt);
}

// An asset reply and a payload reply are read once each: the store takes the
// reading the machine made, and holds what it would from their texts.
// The world listing is read once: the rows the machine maps and the
// kernel's capability list come from one reading, the store holds what a
// kernel fed the text holds, and the dropped rows are logged as before.
TEST(ExplorerMachine, TheWorldListingIsReadOnce) {
  Rig rig;
  rig.ready();
  const std::string body = "[" + asset_json(1, "ROLE", "system/role/a", 2) + R"(,{"type":"SKILL","name":"no id"},)" +
                           R"({"id":7,"type":"PROMPT","versions":[{"version":1.5}]},)" +
                           asset_json(2, "PROMPT", "p\u00e9", 1) + R"(,{"id":3,"name":"a","name":"b","type":"SKILL"}])";
  const auto* listing = rig.find("/api/asset");
  ASSERT_NE(listing, nullptr);
  base_testing::LogCapture log;
  rig.m.set_now(rig.now);
  const std::uint64_t before = json::reader_passes();
  rig.m.on_rest_reply(listing->job, Reply{200, body});
  EXPECT_EQ(json::reader_passes() - before, 1u);
  rig.tick();
  // The dropped rows are named by their id and shape, never by what they hold.
  EXPECT_EQ(log.matching("listing row dropped: asset without id: \\\"id\\\" absent, in an object of 2 members (31 bytes)")
                .size(),
            1u);
  EXPECT_EQ(log.matching("listing row dropped: asset 7: malformed version (a number of 3 characters)").size(), 1u);
  EXPECT_EQ(log.matching("listing row dropped").size(), 2u);
  EXPECT_FALSE(log.any_contains("no id"));
  EXPECT_FALSE(log.any_contains("1.5"));

  kernel::Kernel from_text;
  std::vector<kernel::IngestItem> items;
  items.emplace_back(tavrin::Frame{"tavrin:CapabilityList", body});
  from_text.ingest(std::move(items), 1);
  std::size_t held = 0;
  from_text.store().capability_asset.for_each([&](std::int64_t id, const pipeline::CapabilityAsset& want) {
    const auto* got = rig.m.kernel().store().capability_asset.get(id);
    ASSERT_NE(got, nullptr) << id;
    EXPECT_EQ(*got, want) << id;
    ++held;
  });
  EXPECT_EQ(held, 3u);
  ASSERT_NE(rig.m.kernel().store().capability_asset.get(3), nullptr);
  EXPECT_EQ(rig.m.kernel().store().capability_asset.get(3)->record.name, "b");
}

TEST(ExplorerMachine, RestRepliesAreReadOnceOnTheirWayIn) {
  Rig rig;
  rig.ready();
  rig.world();
  const auto passes_of = [&](std::uint64_t job, std::string body) {
    rig.m.set_now(rig.now);
    const std::uint64_t before = json::reader_passes();
    rig.m.on_rest_reply(job, Reply{200, std::move(body)});
    const std::uint64_t passes = json::reader_passes() - before;
    rig.tick();
    return passes;
  };
  rig.ask(request::Read{"prompt/p", std::nullopt, 3});
  const std::string asset = asset_json(2, "PROMPT", "p", 1);
  ASSERT_NE(rig.find("/api/asset/2"), nullptr);
  EXPECT_EQ(passes_of(rig.find("/api/asset/2")->job, asset), 1u);
  const std::string payload = R"({"payloadType":"PROMPT","content":"h\u00e9llo","n":1.50})";
  const auto* sent = rig.find("/api/asset-payload", "uri:2:1");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(passes_of(sent->job, payload), 1u);
  ASSERT_EQ(rig.answers_of<answer::Read>().size(), 1u);
  EXPECT_EQ(*rig.answers_of<answer::Read>()[0].result, (ReadText{1, "h\u00e9llo"}));

  kernel::Kernel from_text;
  std::vector<kernel::IngestItem> items;
  items.emplace_back(tavrin::Frame{"tavrin:CapabilityAsset", asset});
  items.emplace_back(tavrin::Frame{"tavrin:CapabilityPayload",
                                   std::string(R"({"assetId":2,"version":1,"payload":)") + payload + "}"});
  from_text.ingest(std::move(items), 1);
  const auto* want = from_text.store().capability_asset.get(2);
  const auto* got = rig.m.kernel().store().capability_asset.get(2);
  ASSERT_NE(want, nullptr);
  ASSERT_TRUE(want->loaded.has_value());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, *want);
}

std::string asset_event(std::string_view type, std::int64_t id) {
  return fmt::format(
      R"({{"channelId":"c","event":{{"eventTypeId":"Asset","routingDetails":{{"eventId":"e"}},"verb":"ADD","assetType":"{}","id":{}}}}})",
      type, id);
}

machine_shell::SessionItem message(std::string type, std::string body) {
  auth::event::Message m;
  m.message.type_id = std::move(type);
  m.message.text = std::move(body);
  return m;
}

TEST(ExplorerMachine, NotificationsPayloadsAndTheModel) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ready();
  // Subscriptions go out once the store is ready.
  EXPECT_EQ(rig.m.take_frames().size(), 2u);
  rig.world();
  // Graph payloads for the ROLE (head 2) and the SKILL (readable: its first
  // version is mine), never for PROMPT and TEMPLATE.
  const auto* role_payload = rig.find("/api/asset-payload", "uri:1:2");
  ASSERT_NE(role_payload, nullptr);
  EXPECT_EQ(rig.find("/api/asset-payload", "uri:2:1"), nullptr);
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"SKILL","text":""})", "uri:4:1");
  EXPECT_TRUE(rig.m.model_dirty());
  EXPECT_FALSE(rig.m.model().has_value());  // a payload is in flight

  rig.reply(role_payload->job, Reply{500, "no"});
  EXPECT_TRUE(log.any_contains("graph payload for asset 1 failed (HTTP 500, 2 bytes); struck out until its retry in"));
  ASSERT_TRUE(rig.m.model().has_value());
  EXPECT_TRUE(rig.m.model()->node_index("system/role/a").has_value());
  EXPECT_TRUE(rig.m.model()->node_index("tool/fetchData").has_value());
  // Struck out at head 2: not asked again while the head stays.
  const std::size_t before = rig.sent.size();
  rig.items({message("EventNotificationDTO", asset_event("TOOL", 1))});
  EXPECT_EQ(rig.sent.size(), before);
  rig.items({message("EventNotificationDTO", asset_event("ROLE", 1))});
  ASSERT_EQ(rig.sent.size(), before + 1);
  EXPECT_EQ(rig.sent.back().request.path, "/api/asset/1");
  rig.items({message("EventNotificationDTO", asset_event("ROLE", 1))});
  EXPECT_EQ(rig.sent.size(), before + 1);  // the refetch is in flight
  EXPECT_EQ(rig.answers_of<answer::NodeChanged>().size(), 2u);
  rig.items({message("EventNotificationDTO", asset_event("ROLE", 77))});
  EXPECT_TRUE(log.any_contains("asset event for unmapped id 77 (ROLE); the refetch introduces it"));

  // The head moved to 3: a new graph payload is fetched.
  rig.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 3));
  const auto* head3 = rig.find("/api/asset-payload", "uri:1:3");
  ASSERT_NE(head3, nullptr);
  rig.reply("/api/asset/77", 404, "");
  rig.reply(head3->job, Reply{200, R"({"payloadType":"ROLE","text":"","links":["x"]})"});
  ASSERT_TRUE(rig.m.model().has_value());
  EXPECT_TRUE(rig.m.model()->node_index("x").has_value());  // the link's dangling end

  // An authorisation notification refreshes the grants once, not in-world.
  const std::string auth_event =
      R"({"channelId":"c","event":{"eventTypeId":"Auth","routingDetails":{"eventId":"e"},"authEventType":"GRANT","affectedIds":["1"]}})";
  rig.items({message("EventNotificationDTO", auth_event), message("EventNotificationDTO", auth_event)});
  std::size_t grants = 0;
  for (const auto& [id, p] : rig.m.in_flight()) grants += std::holds_alternative<purpose::Grants>(p);
  EXPECT_EQ(grants, 1u);
  EXPECT_EQ(rig.m.world_state(), WorldState::Ready);

  // Losing the session keeps the world.
  rig.items({auth::event::Disconnected{}});
  EXPECT_FALSE(rig.m.enabled());
  EXPECT_EQ(rig.m.world_state(), WorldState::Ready);
}

// Frames as the session delivers them, with its reading: an asset frame
// reaches the store without another pass over its text, and a notification
// costs this machine one decode in all (its own checks and the kernel's).
TEST(ExplorerMachine, SessionFramesAreReadOnceOnTheirWayIn) {
  Rig rig;
  rig.ready();
  rig.world();
  const auto read_message = [](std::string type, std::string body) {
    auth::event::Message m;
    m.message.type_id = std::move(type);
    m.message.text = std::move(body);
    m.message.document = std::make_shared<const json::Value>(*json::parse(m.message.text));
    return machine_shell::SessionItem(std::move(m));
  };
  const std::string asset = R"({"id":9,"type":"DASHBOARD","name":"A","versions":[{"version":1}]})";
  // Counted over the hand-over alone: the tick after it derives the model.
  const auto passes_of = [&](machine_shell::SessionItem item) {
    std::vector<machine_shell::SessionItem> one;
    one.push_back(std::move(item));
    rig.m.set_now(rig.now);
    const std::uint64_t before = json::reader_passes();
    rig.m.on_items(std::move(one));
    const std::uint64_t passes = json::reader_passes() - before;
    rig.tick();
    return passes;
  };
  EXPECT_EQ(passes_of(read_message("tavrin:Asset", asset)), 0u);
  EXPECT_NE(rig.m.kernel().store().dashboard.get(9), nullptr);

  const std::string event = asset_event("ROLE", 1);
  const std::uint64_t before = json::reader_passes();
  (void)tavrin::decode_event(tavrin::kEventNotification, event);
  const std::uint64_t one_decode = json::reader_passes() - before;
  ASSERT_GT(one_decode, 0u);
  const std::size_t sent = rig.sent.size();
  // The notification is decoded from the session's reading: no pass at all.
  EXPECT_EQ(passes_of(read_message("EventNotificationDTO", event)), 0u);
  // The decode still drives the machine: the asset is fetched again.
  ASSERT_EQ(rig.sent.size(), sent + 1);
  EXPECT_EQ(rig.sent.back().request.path, "/api/asset/1");
  // A frame that names a member twice comes without a reading (the session
  // keeps none for it): its text is read once, and the envelope's refusal
  // of the repetition stands, so nothing is fetched.
  const std::string twice = R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":"a","channelId":"b",)" +
                            asset_event("ROLE", 2).substr(1);
  auto session_read = auth::session::decode_server_message(twice);
  ASSERT_TRUE(session_read);
  EXPECT_EQ(session_read->document, nullptr);
  EXPECT_EQ(passes_of(machine_shell::SessionItem(auth::event::Message{std::move(*session_read)})), one_decode);
  EXPECT_EQ(rig.sent.size(), sent + 1);
}


// ---- what failed is fetched again ----------------------------------------------------

// How many requests to `path` the rig has sent.
std::size_t sent_to(const Rig& rig, std::string_view path) {
  std::size_t n = 0;
  for (const auto& r : rig.sent) n += r.request.path == path;
  return n;
}

// A listing of which no entry can be read is a failed fetch: the world is
// fetched again on the backoff, the store keeps the library it held, and
// the next good listing is taken. A listing with some readable entries,
// and an empty one, are successes.
TEST(ExplorerMachine, AListingWithNoReadableEntryIsAFailedFetch) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ready();
  const std::string unreadable =
      R"([{"id":"1","type":"ROLE","name":"a"},{"id":"2","type":"SKILL","name":"b"},{"type":"PROMPT","name":"c"}])";
  rig.reply("/api/asset", 200, unreadable);
  EXPECT_EQ(rig.m.world_state(), WorldState::Idle);
  EXPECT_TRUE(log.any_contains("the world fetch failed (none of the 3 listed assets could be read)"));
  ASSERT_TRUE(rig.m.next_deadline());
  EXPECT_LE(*rig.m.next_deadline(), rig.now + 1000);
  EXPECT_GE(*rig.m.next_deadline(), rig.now + 750);
  EXPECT_TRUE(rig.m.listed_assets().empty());

  // The retry brings the good listing in.
  rig.now = *rig.m.next_deadline();
  rig.tick();
  EXPECT_EQ(rig.m.world_state(), WorldState::Fetching);
  rig.world();
  EXPECT_EQ(rig.m.world_state(), WorldState::Ready);
  EXPECT_EQ(rig.m.listed_assets().size(), 4u);

  // A later unreadable listing keeps the library the store holds.
  rig.ready();
  rig.reply("/api/asset", 200, unreadable);
  EXPECT_EQ(rig.m.world_state(), WorldState::Idle);
  EXPECT_EQ(rig.m.listed_assets().size(), 4u);
  EXPECT_TRUE(rig.m.snapshot().nodes.contains("prompt/p"));

  struct Case {
    const char* what;
    std::string body;
    std::size_t listed;
  } cases[] = {
      {"an empty list", "[]", 0},
      {"one readable entry among unreadable ones", "[" + asset_json(2, "PROMPT", "p", 1) + R"(,{"id":"x"}])", 1},
  };
  for (const Case& c : cases) {
    Rig one;
    one.ready();
    one.world(c.body);
    EXPECT_EQ(one.m.world_state(), WorldState::Ready) << c.what;
    EXPECT_EQ(one.m.listed_assets().size(), c.listed) << c.what;
    EXPECT_EQ(sent_to(one, "/api/asset"), 1u) << c.what;
  }
}

// A failed world fetch is said as a failure; the fetch that next succeeds
// publishes a graph in its place, also when the library it brings is the
// one the store already held (the failure would otherwise be the last word).
TEST(ExplorerMachine, TheFetchAfterAFailedOnePublishesAGraphAgain) {
  base_testing::LogCapture log;
  const std::string library = "[" + asset_json(2, "PROMPT", "p", 1) + "," + asset_json(3, "TEMPLATE", "t", 1) + "]";
  struct Case {
    const char* what;
    auth::RestOutcome listing;
  } cases[] = {
      {"HTTP 500", Reply{500, "down"}},
      {"no readable entry", Reply{200, R"([{"id":"2","type":"PROMPT","name":"p"}])"}},
      {"transport failure", auth::outcome::Failed{"connection reset"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.ready();
    rig.world(library);
    ASSERT_TRUE(rig.m.model().has_value()) << c.what;
    (void)rig.m.take_side();  // the shell publishes it

    rig.ready();  // a reconnect fetches the world again, and the listing fails
    rig.reply(rig.find("/api/asset")->job, c.listing);
    ASSERT_EQ(rig.m.world_state(), WorldState::Idle) << c.what;
    const auto failed = rig.m.take_side();
    ASSERT_EQ(failed.size(), 1u) << c.what;
    EXPECT_TRUE(failed[0].world_failure.has_value()) << c.what;
    EXPECT_FALSE(failed[0].model.has_value()) << c.what;

    // The retry brings the same library back: a graph goes out again.
    ASSERT_TRUE(rig.m.next_deadline()) << c.what;
    rig.now = *rig.m.next_deadline();
    rig.tick();
    rig.world(library);
    EXPECT_EQ(rig.m.world_state(), WorldState::Ready) << c.what;
    ASSERT_TRUE(rig.m.model().has_value()) << c.what;
    EXPECT_TRUE(rig.m.model()->node_index("prompt/p").has_value()) << c.what;
    // A fetch that follows a successful one and changes nothing derives nothing.
    (void)rig.m.take_side();
    rig.ready();
    rig.world(library);
    EXPECT_FALSE(rig.m.model().has_value()) << c.what;
  }
}

// The directory, the tool catalogue and the grants degrade when they fail
// (the world is still Ready) and are fetched again, alone, on their own
// backoff until they land; meanwhile the snapshot names what is missing.
TEST(ExplorerMachine, AFailedWorldPartIsFetchedAgainUntilItLands) {
  struct Case {
    const char* what;
    std::string path;
    int status;
    std::string body;
    std::string missing;
  } cases[] = {
      {"directory 500", "/api/auth/user", 500, "x", "the user directory"},
      {"directory not a list", "/api/auth/user", 200, R"({"items":[]})", "the user directory"},
      {"catalogue cut", "/api/mcp", 200, R"({"tools":[{"name":"fe)", "the tool catalogue"},
      {"catalogue without a readable tool", "/api/mcp", 200, R"({"tools":[{"name":""},{"group":"g"}]})",
       "the tool catalogue"},
      {"grants 503", "/api/auth/user/id/0/grant", 503, "", "the asset permissions"},
      {"grants not a list", "/api/auth/user/id/0/grant", 200, R"({"items":[]})", "the asset permissions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base_testing::LogCapture log;
    Rig rig;
    rig.ready();
    // The part fails; the other three answer well.
    rig.reply(c.path, c.status, c.body);
    rig.reply("/api/asset", 200, rig.listing);
    if (c.path != "/api/auth/user")
      rig.reply("/api/auth/user", 200, R"([{"id":5,"email":"ann@x","name":"Ann"}])");
    if (c.path != "/api/mcp") rig.reply("/api/mcp", 200, R"({"tools":[{"name":"fetchData","group":"Market"}]})");
    if (c.path != "/api/auth/user/id/0/grant")
      rig.reply("/api/auth/user/id/0/grant", 200, R"([{"grantType":"VERSION","resourceType":"ASSET_ROLE","resourceId":"1"}])");
    ASSERT_EQ(rig.m.world_state(), WorldState::Ready);
    EXPECT_EQ(rig.m.snapshot().missing, std::vector<std::string>{c.missing});
    EXPECT_TRUE(log.any_contains("is fetched again in"));
    ASSERT_TRUE(rig.m.next_deadline());
    const std::int64_t due = *rig.m.next_deadline();
    EXPECT_LE(due, rig.now + 1000);
    EXPECT_GE(due, rig.now + 750);
    const std::size_t asked = sent_to(rig, c.path);
    rig.now = due - 1;
    rig.tick();
    EXPECT_EQ(sent_to(rig, c.path), asked);
    rig.now = due;
    rig.tick();
    ASSERT_EQ(sent_to(rig, c.path), asked + 1);
    EXPECT_EQ(sent_to(rig, "/api/asset"), 1u);  // the part alone, not the world

    // It fails again: the wait doubles.
    rig.reply(c.path, 500, "");
    ASSERT_TRUE(rig.m.next_deadline());
    EXPECT_GE(*rig.m.next_deadline(), rig.now + 1500);
    EXPECT_LE(*rig.m.next_deadline(), rig.now + 2000);
    EXPECT_EQ(rig.m.snapshot().missing, std::vector<std::string>{c.missing});

    // Then it lands: nothing is missing, nothing is due, the world stays.
    rig.now = *rig.m.next_deadline();
    rig.tick();
    const std::string good = c.path == "/api/mcp" ? R"({"tools":[{"name":"lateTool","group":"Market"}]})"
                             : c.path == "/api/auth/user"
                                 ? R"([{"id":5,"email":"ann@x","name":"Ann"}])"
                                 : R"([{"grantType":"VERSION","resourceType":"ASSET_PROMPT","resourceId":"2"}])";
    rig.reply(c.path, 200, good);
    EXPECT_TRUE(rig.m.snapshot().missing.empty());
    EXPECT_EQ(rig.m.world_state(), WorldState::Ready);
    rig.now += 60000;
    rig.tick();
    EXPECT_EQ(rig.m.next_deadline(), std::nullopt);
    if (c.path == "/api/mcp") {
      EXPECT_TRUE(rig.m.snapshot().tools.contains("tool/lateTool"));
    }
    if (c.path == "/api/auth/user") {
      EXPECT_EQ(rig.m.me(), 5);
    }
    if (c.path == "/api/auth/user/id/0/grant") {
      EXPECT_TRUE(rig.m.writable_assets().contains(2));
    }
  }
}

// A graph payload that fails is fetched again on the backoff (not only
// when its head moves) and its edges come in when it lands.
TEST(ExplorerMachine, AFailedGraphPayloadIsFetchedAgainUntilItLands) {
  base_testing::LogCapture log;
  Rig rig;
  rig.ready();
  rig.world();
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"SKILL","text":""})", "uri:4:1");
  rig.reply("/api/asset-payload", 500, "no", "uri:1:2");
  ASSERT_TRUE(rig.m.model().has_value());
  EXPECT_FALSE(rig.m.model()->node_index("linked/skill").has_value());
  EXPECT_TRUE(rig.m.payload_missing(1));
  EXPECT_EQ(rig.m.snapshot().missing, std::vector<std::string>{"the contents of 1 asset"});
  ASSERT_TRUE(rig.m.next_deadline());
  const std::int64_t due = *rig.m.next_deadline();
  EXPECT_LE(due, rig.now + 1000);

  const auto payload_asks = [&] {
    std::size_t n = 0;
    for (const auto& r : rig.sent) n += r.request.path == "/api/asset-payload" && r.request.query[0].second == "uri:1:2";
    return n;
  };
  EXPECT_EQ(payload_asks(), 1u);
  rig.now = due;
  rig.tick();
  ASSERT_EQ(payload_asks(), 2u);
  rig.reply("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":"","links":["linked/skill"]})", "uri:1:2");
  EXPECT_FALSE(rig.m.payload_missing(1));
  EXPECT_TRUE(rig.m.snapshot().missing.empty());
  ASSERT_TRUE(rig.m.model().has_value());
  EXPECT_TRUE(rig.m.model()->node_index("linked/skill").has_value());
  rig.now += 60000;
  rig.tick();
  EXPECT_EQ(payload_asks(), 2u);
  EXPECT_EQ(rig.m.next_deadline(), std::nullopt);

  // A payload that a read of the asset brought in is no longer missing.
  Rig read;
  read.ready();
  read.world();
  read.reply("/api/asset-payload", 500, "", "uri:1:2");
  ASSERT_TRUE(read.m.payload_missing(1));
  read.ask(request::Read{"system/role/a", std::nullopt, 9});
  read.reply("/api/asset/1", 200, asset_json(1, "ROLE", "system/role/a", 2));
  read.reply("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":"t"})", "uri:1:2");
  EXPECT_FALSE(read.m.payload_missing(1));
  EXPECT_TRUE(read.m.snapshot().missing.empty());

  // A missing payload of an asset that leaves the library is no longer
  // missing, and never asked again.
  Rig gone;
  gone.ready();
  gone.world();
  gone.reply("/api/asset-payload", 500, "", "uri:1:2");
  EXPECT_TRUE(gone.m.payload_missing(1));
  gone.ready();
  gone.world("[" + asset_json(2, "PROMPT", "p", 1) + "]");
  gone.tick();
  EXPECT_FALSE(gone.m.payload_missing(1));
  EXPECT_TRUE(gone.m.snapshot().missing.empty());
}

// A graph payload that parses but does not read as its asset's payload
// (another payload type, none, or a member the edges come from in another
// shape) is a failed fetch: said as missing, fetched again on the backoff,
// its edges derived only from the answer that reads.
TEST(ExplorerMachine, AGraphPayloadThatDoesNotReadAsItsAssetsIsFetchedAgain) {
  struct Case {
    std::string body;
    std::string reason;
  };
  const Case cases[] = {
      {R"({"payloadType":"SKILL","links":["linked/skill"]})", "payloadType 'SKILL' is not ROLE"},
      {R"({"payloadType":3,"links":["linked/skill"]})", "payload without payloadType"},
      {R"({"links":["linked/skill"]})", "payload without payloadType"},
      {R"({"items":[{"payloadType":"ROLE","links":["linked/skill"]}]})", "payload without payloadType"},
      {R"({"payloadType":"ROLE","links":"linked/skill"})", R"(\"links\" is a string of 12 bytes, not a list of texts)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    base_testing::LogCapture log;
    Rig rig;
    rig.ready();
    rig.world();
    rig.reply("/api/asset-payload", 200, R"({"payloadType":"SKILL","text":""})", "uri:4:1");
    rig.reply("/api/asset-payload", 200, c.body, "uri:1:2");
    EXPECT_TRUE(log.any_contains("graph payload for asset 1 failed (HTTP 200, " + std::to_string(c.body.size()) +
                                 " bytes: " + c.reason + "); struck out until its retry in"));
    ASSERT_TRUE(rig.m.model().has_value());
    EXPECT_FALSE(rig.m.model()->node_index("linked/skill").has_value());
    EXPECT_TRUE(rig.m.payload_missing(1));
    EXPECT_EQ(rig.m.snapshot().missing, std::vector<std::string>{"the contents of 1 asset"});
    ASSERT_TRUE(rig.m.next_deadline());
    rig.now = *rig.m.next_deadline();
    rig.tick();
    rig.reply("/api/asset-payload", 200, R"({"payloadType":"ROLE","text":"","links":["linked/skill"]})", "uri:1:2");
    EXPECT_FALSE(rig.m.payload_missing(1));
    EXPECT_TRUE(rig.m.snapshot().missing.empty());
    ASSERT_TRUE(rig.m.model().has_value());
    EXPECT_TRUE(rig.m.model()->node_index("linked/skill").has_value());
  }
}

}  // namespace
}  // namespace tavrin_explorer
