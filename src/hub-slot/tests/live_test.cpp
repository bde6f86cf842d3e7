// The hub slot's live arm: the four reply decoders by outcome and status;
// the live service step over a real session and REST client against the
// loopback back-end's hub world (history pages once per key, grants at user
// id 0, the assistants' fetches, refused keys, failed pages asked again, the
// feed index, the views held while the session is down); the live refresh's
// one page per selection change; the live pass of the intent drain.
#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "fake_backend.hpp"
#include "hub-slot/decoders.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/slot.hpp"
#include "hub_world.hpp"
#include "tavrin-hub/feed_index.hpp"
#include "live_session.hpp"
#include "wire_world.hpp"
#include "text-engine/testing/fonts.hpp"

namespace hub {
// The tests' way to select a rail channel as a click would.
struct PaneAccess {
  static void select(HubPane& pane, std::uint64_t id) { pane.select_channel(true, id); }
};
}  // namespace hub

namespace hub_slot {
namespace {

using namespace std::chrono_literals;
using fake_backend::HubWorld;

// ---- decoders ----------------------------------------------------------------------

template <class R>
std::expected<std::string, std::string> text_of(auth::FinishStep step, auth::RestOutcome outcome) {
  std::optional<auth::Payload> p = step(std::move(outcome));
  if (!p) return std::unexpected(std::string("no payload"));
  R* r = p->get<R>();
  if (r == nullptr) return std::unexpected(std::string("wrong type"));
  if (!r->value) return std::unexpected(r->value.error());
  if constexpr (std::is_same_v<R, HistoryPageResult>) {
    std::string out;
    for (const kernel::ReadFrame& f : *r->value) out += f.frame.type + (f.event ? "+;" : ";");
    return out;
  } else if constexpr (std::is_same_v<R, GrantsResult>) {
    return std::to_string(r->value->size()) + " grants";
  } else if constexpr (std::is_same_v<R, AssetListingResult>) {
    return std::to_string(r->value->assets.size()) + " assets";
  } else {
    return *r->value;
  }
}

auth::RestOutcome reply(std::uint16_t status, std::string body) { return auth::outcome::Reply{status, std::move(body)}; }

std::string page_of_three() {
  return "{\"events\":[" + HubWorld::input_event("ch", "user:a@x.test", "e1", 1, "one") + "," +
         HubWorld::input_event("ch", "user:a@x.test", "e2", 2, "two") + "," +
         HubWorld::input_event("ch", "user:a@x.test", "e3", 3, "three") + "]}";
}

TEST(LiveDecoders, StatusRulesAndErrorTexts) {
  const std::string grants = R"([{"grantType":"READ","resourceType":"CHANNEL","resourceId":1}])";
  const std::string listing = "[]";
  struct Case {
    const char* name;
    std::expected<std::string, std::string> got;
    std::expected<std::string, std::string> want;
  };
  const std::vector<Case> cases = {
      {"history 200", text_of<HistoryPageResult>(decode_history_page("ch"), reply(200, page_of_three())),
       "EventNotificationDTO+;EventNotificationDTO+;EventNotificationDTO+;"},  // each decoded once, here
      {"history 204", text_of<HistoryPageResult>(decode_history_page("ch"), reply(204, page_of_three())),
       std::unexpected("HTTP 204")},
      {"history 201", text_of<HistoryPageResult>(decode_history_page("ch"), reply(201, page_of_three())),
       std::unexpected("HTTP 201")},
      {"grants 299", text_of<GrantsResult>(decode_grants(), reply(299, grants)), "1 grants"},
      {"grants 300", text_of<GrantsResult>(decode_grants(), reply(300, grants)), std::unexpected("HTTP 300")},
      {"grants 199", text_of<GrantsResult>(decode_grants(), reply(199, grants)), std::unexpected("HTTP 199")},
      {"listing 200", text_of<AssetListingResult>(decode_asset_listing(), reply(200, listing)), "0 assets"},
      {"listing 404", text_of<AssetListingResult>(decode_asset_listing(), reply(404, listing)),
       std::unexpected("HTTP 404")},
      {"failed empty", text_of<GrantsResult>(decode_grants(), auth::outcome::Failed{""}),
       std::unexpected("transport: ")},
      {"failed quoted", text_of<HistoryPageResult>(decode_history_page("ch"), auth::outcome::Failed{"a\"b\n"}),
       std::unexpected("transport: a\"b\n")},
      {"binary empty", text_of<AssetListingResult>(decode_asset_listing(), auth::outcome::Binary{200, ""}),
       std::unexpected("HTTP 200, 0 binary bytes")},
      {"binary bytes", text_of<SpecialistPromptResult>(decode_specialist_prompt(), auth::outcome::Binary{200, "\x01\xff"}),
       std::unexpected("HTTP 200, 2 binary bytes")},  // the bytes never reach a line
      {"prompt 200", text_of<SpecialistPromptResult>(decode_specialist_prompt(), reply(200, R"({"prompt":"be brief"})")),
       "be brief"},
      {"prompt 404 message",
       text_of<SpecialistPromptResult>(decode_specialist_prompt(), reply(404, R"({"message":"no such specialist"})")),
       std::unexpected("HTTP 404: no such specialist")},
      {"prompt 404 bare", text_of<SpecialistPromptResult>(decode_specialist_prompt(), reply(404, "")),
       std::unexpected("HTTP 404")},
      {"prompt failed",
       text_of<SpecialistPromptResult>(decode_specialist_prompt(), auth::outcome::Failed{"connection refused"}),
       std::unexpected("transport: connection refused")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name << ": " << (c.got ? *c.got : c.got.error());
  // A page that does not read is the reader's error, not a crash.
  EXPECT_FALSE(text_of<HistoryPageResult>(decode_history_page("ch"), reply(200, "{not json")).has_value());
  // A page whose events all lost their shape (numbers turned to text) is a
  // failure, asked again; one good event among bad ones, or no events at
  // all, is a page.
  const std::string bad = R"({"eventTypeId":"Input","text":"x","routingDetails":"not an object"})";
  const auto none =
      text_of<HistoryPageResult>(decode_history_page("ch"), reply(200, "{\"events\":[" + bad + "," + bad + "]}"));
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().starts_with("none of the page's 2 events reads (the first: ")) << none.error();
  const std::string good = HubWorld::input_event("ch", "user:a@x.test", "e1", 1, "one");
  EXPECT_EQ(text_of<HistoryPageResult>(decode_history_page("ch"), reply(200, "{\"events\":[" + bad + "," + good + "]}")),
            "EventNotificationDTO+;EventNotificationDTO+;");
  EXPECT_EQ(text_of<HistoryPageResult>(decode_history_page("ch"), reply(200, R"({"events":[]})")), "");
}

// ---- the live step against the hub world ----------------------------------------------------

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

bool has_body(const tavrin_hub::HubModel& m, std::string_view body) {
  for (const auto& [id, item] : m.items)
    if (item.body.find(body) != std::string::npos) return true;
  return false;
}

class LiveStepTest : public ::testing::Test {
 protected:
  fake_backend::FakeBackend fake;
  HubWorld world{fake,
                 {{"ch-general", "general"}, {"ch-desk", "fx desk"}},
                 {"sess-1", "ch-in", "ch-out"}};
  std::optional<fake_backend::LiveSession> live;
  std::shared_ptr<ShellCell> shell;
  std::vector<std::string> lines;

  void SetUp() override {
    world.add_history("ch-general", HubWorld::input_event("ch-general", "user:ann@example.test", "h-1", 500,
                                                          "from the history page"));
    world.serve();
    live.emplace(fake);
    shell = live_shell(live->shared(), live->rest(), hub::mock::seed_accounts().front(),
                       [this](std::string_view l) { lines.emplace_back(l); });
  }
  LiveArm& arm() { return *std::get<std::shared_ptr<LiveArm>>(shell->hold()->arm); }
  // Whether the step answered that something shown changed.
  bool step() {
    {
      auto s = shell->hold();
      for (auto& e : live->session().take_events()) s->live()->hub.offer_session_event(std::move(e));
    }
    return live_history(*shell, wall_ms());
  }
  template <class F>
  bool run_until(F done, int rounds = 800) {
    for (int i = 0; i < rounds && !done(); ++i) {
      step();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  std::size_t requests_to(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& r : fake.requests())
      if (r.target.starts_with(prefix)) ++n;
    return n;
  }
  bool ready() { return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection); }
};

TEST_F(LiveStepTest, StartsWithItsLineAndTheMockShellsEmptiness) {
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[hub] live: every hosting reads the ONE fed shell"));
  EXPECT_TRUE(lines[0].ends_with("(OPEN.md)\n"));
  auto s = shell->hold();
  EXPECT_NE(s->live(), nullptr);
  EXPECT_EQ(s->version, 0u);
  EXPECT_FALSE(s->feed_index);
  EXPECT_TRUE(s->live()->replay_requested.empty());
}

TEST_F(LiveStepTest, OnePageAtATimePerKeyGrantsAtIdZeroAndAReconnectAsksAgain) {
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] {
    const auto& m = arm().hub.model;
    // Both followed channels' pages landed (the desk's may come last: each
    // page is asked once its channel's follow is answered).
    return m && has_body(*m, "from the history page") && m->grants_known && arm().pending_history.empty() &&
           requests_to("/api/channel/ch-desk/event") >= 1;
  }, 4000));
  EXPECT_EQ(requests_to("/api/auth/user/id/0/grant"), 1u);
  EXPECT_EQ(requests_to("/api/channel/ch-general/event?limit=50"), 1u);
  EXPECT_EQ(requests_to("/api/channel/ch-desk/event"), 1u);
  EXPECT_TRUE(arm().replay_requested.empty()) << "no page is on its way";
  // A page on its way is not asked for twice; once it landed, the key is
  // read again when asked.
  EXPECT_TRUE(request_history(arm(), "ch-general"));
  EXPECT_FALSE(request_history(arm(), "ch-general"));
  ASSERT_TRUE(run_until([&] { return arm().pending_history.empty(); }));
  EXPECT_EQ(requests_to("/api/channel/ch-general/event?limit=50"), 2u);

  // After a reconnection every followed channel replays once more.
  fake.drop_connections();
  ASSERT_TRUE(run_until([&] { return requests_to("/api/channel/ch-general/event") == 3; }, 4000));
  ASSERT_TRUE(run_until([&] { return requests_to("/api/auth/user/id/0/grant") == 2; }));
  // The pages go out one per followed channel, the desk's may come last.
  ASSERT_TRUE(run_until([&] { return requests_to("/api/channel/ch-desk/event") >= 2; }, 4000));
  EXPECT_EQ(requests_to("/api/channel/ch-desk/event"), 2u);
  EXPECT_EQ(requests_to("/api/channel/ch-general/event"), 3u);
}

// A session the back-end drops holds the hub's views (what they show is the
// lost session's); the reconnected session's history page writes the
// transcripts again and releases their view, its rows the page's.
TEST_F(LiveStepTest, ADroppedSessionHoldsTheViewsUntilTheReplayedHistoryWritesThem) {
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] {
    const auto& m = arm().hub.model;
    return m && has_body(*m, "from the history page") && arm().pending_history.empty();
  }, 4000));
  const auto& hub = arm().hub;
  const std::string transcripts = hub.views.transcript_events.key;
  ASSERT_FALSE(hub.registry.is_held(transcripts));
  const std::size_t pages = requests_to("/api/channel/ch-general/event");

  fake.drop_connections();
  ASSERT_TRUE(run_until([&] { return arm().hub.registry.is_held(transcripts); }, 4000))
      << "the lost session's transcripts were not held";
  for (const tavrin_hub::ViewHandle* h : {&hub.views.channel_views, &hub.views.session_list, &hub.views.live_turns})
    EXPECT_TRUE(hub.registry.is_held(h->key)) << h->key;
  EXPECT_TRUE(has_body(*hub.model, "from the history page")) << "holding dropped the rows";

  ASSERT_TRUE(run_until([&] {
    return ready() && requests_to("/api/channel/ch-general/event") > pages && arm().pending_history.empty() &&
           !arm().hub.registry.is_held(transcripts);
  }, 4000)) << "the replayed page did not release the transcripts";
  EXPECT_TRUE(has_body(*hub.model, "from the history page"));
}

// Whatever general publishes while the client is not following it yet (its
// subscription not answered: the back-end is slow to take it) is still
// shown, once, in order: general's history is read only after the answer,
// on the first connection and after a reconnection. Each message is
// published while general's page is being read, the moment a page read
// before the answer would miss it. One published after the answer, before
// the page lands, arrives both live and in the page, and shows once.
TEST_F(LiveStepTest, WhatAChannelPublishesBeforeItsFollowIsAnsweredIsShownOnceInOrder) {
  constexpr std::string_view kPage = "/api/channel/ch-general/event";
  std::optional<fake_backend::FakeBackend::Answerer> page = fake.take_answer("GET", std::string(kPage));
  ASSERT_TRUE(page);
  // What general publishes while its page is read: the message is stored
  // with general's history, but the page in hand was taken before it. The
  // back-end's connection thread and the test's both publish.
  struct Pending {
    std::mutex mu;
    std::optional<std::string> text;  // to publish at the next page read
    int serial = 0;
  };
  auto pending = std::make_shared<Pending>();
  const auto publish = [this, pending](std::string_view text) {
    int n = 0;
    {
      std::lock_guard lock(pending->mu);
      n = ++pending->serial;
    }
    const std::string event =
        HubWorld::input_event("ch-general", "user:raj@example.test", fmt::format("p-{}", n), 1000 + n, text);
    world.add_history("ch-general", event);
    fake.publish("ch-general", fake_backend::event_notification("ch-general", event));
  };
  // The text waiting for a page read, taken.
  const auto take_pending = [pending] {
    std::lock_guard lock(pending->mu);
    return std::exchange(pending->text, std::nullopt);
  };
  fake.answer("GET", std::string(kPage), [inner = *page, take_pending, publish](const fake_backend::Recorded& r) {
    fake_backend::Route route = inner(r);
    if (std::optional<std::string> text = take_pending()) publish(*text);
    return route;
  });
  const auto general_bodies = [&] {
    std::vector<std::pair<std::int64_t, std::string>> out;
    const auto& m = arm().hub.model;
    const std::optional<std::uint64_t> g = m ? m->channel_ids.lookup("ch-general") : std::nullopt;
    if (g)
      for (const auto& [id, item] : m->items)
        if (item.conversation == *g) out.emplace_back(item.time_ms, item.body);
    std::sort(out.begin(), out.end());
    std::vector<std::string> bodies;
    for (auto& [t, b] : out) bodies.push_back(std::move(b));
    return bodies;
  };
  const auto held = [&] { return fake.wait_for_held_subscriptions("ch-general", 1, 0ms); };
  // Follows general with its subscription held; the message goes out
  // while general's page is read, whenever the client reads it; then the
  // back-end takes the subscription and the message shows.
  const auto follow_with = [&](std::string_view text) {
    {
      std::lock_guard lock(pending->mu);
      pending->text = std::string(text);
    }
    ASSERT_TRUE(run_until(held, 4000)) << "general was never subscribed";
    // A client that reads the page before the answer has read it by now.
    run_until([&] {
      std::lock_guard lock(pending->mu);
      return !pending->text.has_value();
    }, 60);
    // Else it is published now, still before the answer.
    if (std::optional<std::string> left = take_pending()) publish(*left);
    fake.release_subscriptions("ch-general");
    ASSERT_TRUE(run_until([&] {
      const auto b = general_bodies();
      return std::find(b.begin(), b.end(), text) != b.end() && arm().pending_history.empty();
    })) << text << " never showed";
  };

  fake.hold_subscriptions("ch-general");
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  follow_with("while general was first followed");
  fake.hold_subscriptions("ch-general");
  fake.drop_connections();
  follow_with("while general was followed again");
  // After the answer, before the page lands: live and in the page.
  fake.hold_subscriptions("ch-general");
  fake.drop_connections();
  ASSERT_TRUE(run_until(held, 4000));
  fake.release_subscriptions("ch-general");
  ASSERT_TRUE(run_until([&] { return !arm().hub.follow_awaited("ch-general"); }));
  publish("just after the answer");
  ASSERT_TRUE(run_until([&] {
    const auto b = general_bodies();
    return std::find(b.begin(), b.end(), "just after the answer") != b.end() && arm().pending_history.empty();
  }));
  for (int i = 0; i < 20; ++i) step();
  EXPECT_EQ(general_bodies(), (std::vector<std::string>{"from the history page", "while general was first followed",
                                                         "while general was followed again", "just after the answer"}));
}

TEST_F(LiveStepTest, KeysThatAreNotOneSegmentAreRefusedAndEncodedOtherwise) {
  for (const char* bad : {"", ".", ".."}) {
    EXPECT_FALSE(request_history(arm(), bad)) << bad;
    EXPECT_FALSE(arm().replay_requested.contains(std::string_view(bad)));
  }
  EXPECT_TRUE(arm().pending_history.empty());
  EXPECT_TRUE(request_history(arm(), "a/b?c"));
  ASSERT_TRUE(fake.wait_for_requests(1, 5s));
  EXPECT_TRUE(fake.requests().back().target.starts_with("/api/channel/a%2Fb%3Fc/event?"));
}

TEST_F(LiveStepTest, AFailedPageLeavesTheKeySoALaterAskRetries) {
  fake.route("GET", "/api/channel/ch-bad/event", fake_backend::Route{500, R"({"message":"down"})"});
  ASSERT_TRUE(request_history(arm(), "ch-bad"));
  ASSERT_TRUE(run_until([&] { return arm().pending_history.empty(); }));
  EXPECT_FALSE(arm().replay_requested.contains("ch-bad"));
  EXPECT_TRUE(request_history(arm(), "ch-bad"));
}

// A grants fetch or a history page that failed is asked for again on its
// own, with backoff, and what it brings fills the model in.
TEST_F(LiveStepTest, AFailedGrantsFetchOrPageIsAskedAgainOnItsOwn) {
  auto grants = fake.take_answer("GET", "/api/auth/user/id/0/grant");
  ASSERT_TRUE(grants);
  auto answered = std::make_shared<std::atomic<int>>(0);
  fake.answer("GET", "/api/auth/user/id/0/grant", [grants = *grants, answered](const fake_backend::Recorded& r) {
    if (answered->fetch_add(1) == 0) return fake_backend::Route{503, R"({"message":"busy"})"};
    return grants(r);
  });
  fake.route("GET", "/api/channel/ch-bad/event", fake_backend::Route{500, R"({"message":"down"})"});
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(request_history(arm(), "ch-bad"));
  ASSERT_TRUE(run_until([&] { return arm().hub.model && arm().hub.model->grants_known; }));
  EXPECT_EQ(requests_to("/api/auth/user/id/0/grant"), 2u);
  ASSERT_TRUE(run_until([&] { return requests_to("/api/channel/ch-bad/event") >= 2; }));
  EXPECT_TRUE(arm().hub.history_retry.missing("ch-bad"));
}

TEST_F(LiveStepTest, FetchOrdersGoOutAndOnlyTheLatestPerKindCounts) {
  fake.route("GET", "/api/asset", fake_backend::Route{200, "[]"});
  fake.route("GET", "/api/specialist-prompt", fake_backend::Route{200, R"({"prompt":"p"})"});
  {
    auto s = shell->hold();
    auto& orders = s->live()->hub.assistant_orders;
    orders.emplace_back(tavrin_hub::Assistant::Orchestrator, std::nullopt);
    orders.emplace_back(tavrin_hub::Assistant::Orchestrator, std::nullopt);
    orders.emplace_back(tavrin_hub::Assistant::AgentCreator,
                        tavrin_hub::AssistantRequest("agent-creator", "create", std::string("s-9")));
  }
  step();
  EXPECT_EQ(arm().pending_listings.size(), 1u);  // the first order's fetch is forgotten
  EXPECT_EQ(arm().pending_prompts.size(), 1u);
  // The forgotten fetch still goes out: its request may reach the back-end
  // after the kept one's reply landed.
  ASSERT_TRUE(run_until([&] {
    return arm().pending_listings.empty() && arm().pending_prompts.empty() &&
           requests_to("/api/asset?filter=SESSION_CONFIGURATION&filter=PROMPT") >= 2;
  }));
  EXPECT_EQ(requests_to("/api/asset?filter=SESSION_CONFIGURATION&filter=PROMPT"), 2u);
  EXPECT_EQ(requests_to("/api/specialist-prompt?specialist=agent-creator&mode=create&targetSessionId=s-9"), 1u);
}

// The step submits a build for each transcript emission and adopts the
// one that still matches; an adopted change (here the channel's data feed
// with its two fires, replayed from history) advances the model's feed
// generation once and counts as a change of the step.
TEST_F(LiveStepTest, TheFeedIndexIsBuiltOffThreadAndAdopted) {
  world.add_history("ch-general", fake_backend::WireWorld::fire_event("ch-general", "pos", "fire-1", 600, "{}", true));
  world.add_history("ch-general", fake_backend::WireWorld::fire_event("ch-general", "pos", "fire-2", 700, "{}", true));
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "test-pool", [] {});
  const std::string key = attach(*shell, pool);
  EXPECT_TRUE(key.starts_with("hub.feed-index#"));
  EXPECT_NE(attach(*shell, pool), key);  // a fresh number per link
  // Every step is looked at (the adoption may come in any of them, even
  // before the world is pushed): only an adoption moves the generation on,
  // and a model the step builds afresh starts it again from zero.
  bool adopted_change_counted = false;
  const auto counted_step = [&] {
    const auto& m = arm().hub.model;
    const std::optional<std::uint64_t> generation_before =
        m ? std::optional<std::uint64_t>(m->feed_generation) : std::nullopt;
    const bool changed = step();
    if (m && m->feed_generation > generation_before.value_or(0))
      adopted_change_counted = adopted_change_counted || changed;
  };
  const auto steps_until = [&](auto done) {
    for (int i = 0; i < 800 && !done(); ++i) {
      counted_step();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  };
  ASSERT_TRUE(steps_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(steps_until([&] {
    const auto& m = arm().hub.model;
    return has_body(*m, "from the history page") && tavrin_hub::feed_index::entries_for(*m, "ch-general", "pos");
  }));
  EXPECT_TRUE(adopted_change_counted);
  auto s = shell->hold();
  const tavrin_hub::HubModel& m = *s->live()->hub.model;
  EXPECT_TRUE(tavrin_hub::feed_index::is_current(m));
  EXPECT_EQ(m.feed_generation, 1u);
  EXPECT_EQ(s->feed_index->installed, m.feed_index);
  const auto pair = tavrin_hub::feed_index::entries_for(m, "ch-general", "pos");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first->event_id, "fire-1");
  EXPECT_EQ(pair->second->event_id, "fire-2");
}

// The channels the live hub subscribed are announced to the application
// once each (its router lets their session events through only then): the
// re-registration after a reconnection replays every follow, and announces
// nothing again.
TEST_F(LiveStepTest, EachSubscribedChannelIsAnnouncedOnceAcrossAReRegistration) {
  std::vector<std::string> got;
  const auto take = [&] {
    for (std::string& id : take_announced_channels(*shell)) got.push_back(std::move(id));
  };
  EXPECT_TRUE(take_announced_channels(*shell).empty());  // nothing subscribed yet
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] {
    take();
    return std::ranges::count(got, "ch-general") == 1 && std::ranges::count(got, "ch-desk") == 1;
  }));
  // Both followed (their subscriptions answered, so their pages read).
  ASSERT_TRUE(run_until([&] {
    return requests_to("/api/channel/ch-general/event") == 1 && requests_to("/api/channel/ch-desk/event") == 1;
  }));
  take();
  const std::size_t before = got.size();
  EXPECT_TRUE(take_announced_channels(*shell).empty());  // taken whole

  fake.drop_connections();
  ASSERT_TRUE(run_until([&] { return requests_to("/api/channel/ch-general/event") == 2; }, 4000));
  ASSERT_TRUE(run_until([&] { return requests_to("/api/channel/ch-desk/event") == 2; }));
  take();
  EXPECT_EQ(got.size(), before) << "a re-registration announced a channel again";
  std::vector<std::string> sorted = got;
  std::ranges::sort(sorted);
  EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end()) << "an id announced twice";

  // The mock arm announces nothing.
  EXPECT_TRUE(take_announced_channels(*mock_corpus(hub::mock::seed_accounts())).empty());
}

// A rail item's link on the live arm is the live model's channel for the
// row's conversation id, whatever the row's text; none before the model
// exists or for an id it does not know. The mock arm copies the text.
TEST_F(LiveStepTest, FeedTargetsAreTheLiveModelsChannels) {
  EXPECT_EQ(feed_target(*shell, 1, "general"), std::nullopt);  // no model yet
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] {
    return arm().hub.model->channel_id_for_name("fx desk").has_value() &&
           arm().hub.model->channel_ids.lookup("ch-general").has_value();
  }));
  const std::uint64_t general = *arm().hub.model->channel_ids.lookup("ch-general");
  ASSERT_TRUE(run_until([&] { return arm().hub.model->channel_ids.lookup("ch-desk").has_value(); }));
  const std::uint64_t desk = *arm().hub.model->channel_ids.lookup("ch-desk");
  struct Case {
    std::uint64_t item;
    const char* text;
    std::optional<std::string> want;
  };
  const std::vector<Case> by_item = {{general, "fx desk", "ch-general"},  // the id decides, not the text
                                     {desk, "general", "ch-desk"},
                                     {desk, "", "ch-desk"},
                                     {0, "general", std::nullopt},
                                     {999999, "general", std::nullopt}};
  for (const Case& c : by_item) EXPECT_EQ(feed_target(*shell, c.item, c.text), c.want) << c.item;

  auto mock = mock_corpus(hub::mock::seed_accounts());
  EXPECT_EQ(feed_target(*mock, 7, "fx desk"), "fx desk");
  EXPECT_EQ(feed_target(*mock, 0, "anything"), "anything");
}

// The keys the hub knows for a channel's name (a new channel whose create
// answer came without its id takes one of them): the live model's listed
// channels so named, none before the model or for a name it does not list;
// the mock arm's new channels come with their key, so it answers none.
TEST_F(LiveStepTest, ChannelKeysAreTheLiveModelsChannelsOfThatName) {
  EXPECT_TRUE(channel_keys(*shell, "general").empty());  // no model yet
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return arm().hub.model->channel_id_for_name("fx desk").has_value(); }));
  EXPECT_EQ(channel_keys(*shell, "fx desk"), std::vector<std::string>{"ch-desk"});
  EXPECT_EQ(channel_keys(*shell, "general"), std::vector<std::string>{"ch-general"});
  EXPECT_TRUE(channel_keys(*shell, "ch-general").empty()) << "a name, not an id";
  EXPECT_TRUE(channel_keys(*mock_corpus(hub::mock::seed_accounts()), "general").empty());
}

// ---- refresh and drain on the live arm -----------------------------------------------------

TEST_F(LiveStepTest, RefreshAsksOnePagePerSelectionChange) {
  ui_core::FontSystem& fonts = test_fonts();
  auto directory = make_directory_cell();
  HubSlot slot([] { return WindowLook{ui_paint::Theme::light(), 0}; }, directory, shell, HubHostOptions::hub_window(),
               fonts);
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return arm().hub.model->channel_ids.lookup("ch-desk").has_value(); }));
  const std::uint64_t desk = *arm().hub.model->channel_ids.lookup("ch-desk");
  const std::uint64_t general = *arm().hub.model->channel_ids.lookup("ch-general");
  // Let the fresh follows' pages land: nothing is on its way then, so the
  // selection's own asks are what is counted.
  ASSERT_TRUE(run_until([&] { return requests_to("/api/channel/ch-desk/event") == 1 && arm().pending_history.empty(); }));
  EXPECT_TRUE(arm().replay_requested.empty());

  struct Case {
    std::uint64_t select;
    std::size_t desk_pages;
    std::size_t general_pages;
  };
  // Selecting desk asks once; staying on it asks nothing; general asks
  // once; desk and general selected again read their history again; 0 and
  // an id past the table ask nothing.
  const std::vector<Case> cases = {{desk, 2, 1},    {desk, 2, 1}, {general, 2, 2},     {desk, 3, 2},
                                   {general, 3, 3}, {0, 3, 3},    {999999, 3, 3}};
  for (const Case& c : cases) {
    hub::PaneAccess::select(slot.pane(), c.select);
    slot.refresh();
    // Steps until the asks expected have reached the back-end (half a
    // second at most), then a while longer, so an extra ask would be seen.
    run_until([&] {
      return requests_to("/api/channel/ch-desk/event") == c.desk_pages &&
             requests_to("/api/channel/ch-general/event") == c.general_pages;
    }, 100);
    step();
    std::this_thread::sleep_for(50ms);
    step();
    EXPECT_EQ(requests_to("/api/channel/ch-desk/event"), c.desk_pages) << c.select;
    EXPECT_EQ(requests_to("/api/channel/ch-general/event"), c.general_pages) << c.select;
  }
  EXPECT_EQ(arm().selection_followed, general);
}

// A hosting with no selection takes the rail's first row at its first live
// refresh, and that channel's history page is asked.
TEST_F(LiveStepTest, ARefreshWithNoSelectionSelectsTheRailsFirstRow) {
  ui_core::FontSystem& fonts = test_fonts();
  auto directory = make_directory_cell();
  HubSlot slot([] { return WindowLook{ui_paint::Theme::light(), 0}; }, directory, shell, HubHostOptions::hub_window(),
               fonts);
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return arm().hub.model->channel_ids.lookup("ch-desk").has_value(); }));
  slot.pane().select_channel(false, 0);
  ASSERT_FALSE(slot.pane().selected_channel().has_value());
  const std::optional<tavrin_hub::PaneRefresh> expected = arm().hub.pane_refresh(std::nullopt);
  ASSERT_TRUE(expected.has_value());
  ASSERT_TRUE(expected->select_first.has_value());
  slot.refresh();
  EXPECT_EQ(slot.pane().selected_channel(), expected->select_first);
  EXPECT_EQ(slot.pane().shown_transcript(), expected->select_first);
  EXPECT_EQ(arm().selection_followed, expected->select_first);
}

// A hosting bound to no conversation yet (an assistant before its session)
// never takes the rail's first row: it shows none, and Enter there sends
// nothing to any channel.
TEST_F(LiveStepTest, AHostingWithNoConversationNeverTakesTheRailsFirstRow) {
  ui_core::FontSystem& fonts = test_fonts();
  auto directory = make_directory_cell();
  HubSlot slot([] { return WindowLook{ui_paint::Theme::light(), 0}; }, directory, shell,
               HubHostOptions{1, false, false, true, false}, fonts);
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return arm().hub.model->channel_ids.lookup("ch-desk").has_value(); }));
  slot.pane().select_conversation(1, 0);
  const std::optional<tavrin_hub::PaneRefresh> view = arm().hub.pane_refresh(std::nullopt, false);
  ASSERT_TRUE(view.has_value());
  EXPECT_FALSE(view->select_first.has_value());
  EXPECT_FALSE(view->view.has_selection);
  slot.refresh();
  EXPECT_FALSE(slot.pane().selected_channel().has_value());
  EXPECT_FALSE(slot.pane().shown_transcript().has_value());
  EXPECT_TRUE(slot.key({document_host::EditKey::Kind::Text, "hi"}));
  slot.key({document_host::EditKey::Kind::Enter, ""});
  EXPECT_EQ(slot.pane().composer_text(), "hi");
  EXPECT_TRUE(arm().hub.outbox.empty()) << "nothing queued for any channel";
}

// A channel named with the rail's dialog in one hosting is opened there
// once the service made it, as the mock arm opens it; another hosting of
// the same hub keeps what it shows, and a name the service refuses leaves
// the selection where it was.
TEST_F(LiveStepTest, AChannelMadeInAHostingIsOpenedThereOnceTheServiceMadeIt) {
  ui_core::FontSystem& fonts = test_fonts();
  auto directory = make_directory_cell();
  auto hosting = [&] {
    return std::make_unique<HubSlot>([] { return WindowLook{ui_paint::Theme::light(), 0}; }, directory, shell,
                                     HubHostOptions::hub_window(), fonts);
  };
  auto a = hosting(), b = hosting();
  world.refuse_name("taken");
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return arm().hub.model->channel_ids.lookup("ch-desk").has_value(); }));
  a->refresh();
  b->refresh();
  const std::optional<std::uint64_t> general = arm().hub.model->channel_ids.lookup("ch-general");
  ASSERT_TRUE(general.has_value());
  ASSERT_EQ(a->pane().selected_channel(), general);
  ASSERT_EQ(b->pane().selected_channel(), general);
  const auto name_in_a = [&](std::string_view name) {
    a->pane().rail_popups().open_name_dialog(true, fonts);
    a->pane().insert_text(name, fonts);
    a->pane().enter(false, fonts);
    a->drain_intents();
  };
  // Refused: nothing to open.
  name_in_a("taken");
  ASSERT_TRUE(run_until([&] { return shell->hold()->notice.has_value(); }));
  a->refresh();
  EXPECT_EQ(a->pane().selected_channel(), general);
  // Made: opened in the hosting that named it, once the service answered.
  const std::uint64_t before = shell->hold()->version;
  name_in_a("rates desk");
  EXPECT_EQ(a->pane().selected_channel(), general) << "not before the service made it";
  const auto listed = [&](std::string_view id) {
    const std::optional<std::uint64_t> handle = arm().hub.model->channel_ids.lookup(id);
    const std::optional<tavrin_hub::PaneRefresh> view = arm().hub.pane_refresh(std::nullopt);
    return handle && view &&
           std::any_of(view->view.rail_entries.begin(), view->view.rail_entries.end(),
                       [&](const hub::RailEntry& e) { return e.id == *handle; });
  };
  ASSERT_TRUE(run_until([&] {
    const bool moved = shell->hold()->version != before;
    return moved && listed("hub-new-1");
  }));
  const std::optional<std::uint64_t> made = arm().hub.model->channel_ids.lookup("hub-new-1");
  EXPECT_TRUE(a->stale());
  a->refresh();
  b->refresh();
  EXPECT_EQ(a->pane().selected_channel(), made);
  EXPECT_EQ(a->pane().shown_transcript(), made);
  EXPECT_EQ(b->pane().selected_channel(), general) << "the other hosting keeps its channel";
  // Opened once: a later pick stays.
  a->pane().select_channel(true, *general);
  a->refresh();
  EXPECT_EQ(a->pane().selected_channel(), general);
}

TEST_F(LiveStepTest, TheDrainCarriesIntentsToTheLiveHubAndHostRowsToTheShell) {
  ui_core::FontSystem& fonts = test_fonts();
  auto directory = make_directory_cell();
  HubSlot slot([] { return WindowLook{ui_paint::Theme::light(), 0}; }, directory, shell, HubHostOptions::hub_window(),
               fonts);
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return arm().hub.model->channel_ids.lookup("ch-general").has_value(); }));
  const std::uint64_t general = *arm().hub.model->channel_ids.lookup("ch-general");
  {
    auto s = shell->hold();
    drain_pass(*s, slot.fixtures(),
                                    {hub::intent::HostRow{"row-1", general},
                                     hub::intent::Send{"hello from the slot", general}},
                                    wall_ms(), identity_core::Directory{});
    EXPECT_EQ(s->host_rows, std::vector<std::string>{"row-1"});
  }
  // Shown at once as not yet sent, then replaced by the service's copy.
  ASSERT_TRUE(run_until([&] { return arm().hub.outgoing().empty() && has_body(*arm().hub.model, "hello from the slot"); }));
  EXPECT_EQ(world.sent_texts(), std::vector<std::string>{"hello from the slot"});
  // The mock fixtures saw nothing of it.
  EXPECT_EQ(slot.fixtures().next_mock_id, kFirstMockId);
}

// An inspect of a stored event hands the inspector the live model's own
// text of the event: the request's body is that buffer, never a copy.
TEST_F(LiveStepTest, AnInspectHandsOverTheStoredEventsTextWithoutACopy) {
  ASSERT_TRUE(run_until([&] { return ready() && arm().hub.model.has_value(); }));
  world.push_world();
  ASSERT_TRUE(run_until([&] { return arm().hub.model && has_body(*arm().hub.model, "from the history page"); }));
  const tavrin_hub::HubModel& m = *arm().hub.model;
  std::uint64_t id = 0;
  const std::string* stored = nullptr;
  for (const auto& [item_id, item] : m.items) {
    const auto* a = item.extra_as<tavrin_hub::EventAttachment>();
    if (a == nullptr || !a->event || item.body != "from the history page") continue;
    id = item_id;
    stored = &std::get<tavrin::InputWire>(a->event->payload).text;
  }
  ASSERT_NE(stored, nullptr);
  auto s = shell->hold();
  MockFixtures unused;
  drain_pass(*s, unused, {hub::intent::Inspect{id}}, wall_ms(), identity_core::Directory{});
  ASSERT_TRUE(s->inspect_request.has_value());
  EXPECT_EQ(s->inspect_request->event, id);
  EXPECT_EQ(s->inspect_request->body, "from the history page");
  EXPECT_EQ(s->inspect_request->body.share().get(), stored) << "the body is the stored event's text";
}

}  // namespace
}  // namespace hub_slot
