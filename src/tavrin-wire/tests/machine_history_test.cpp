// History pages: the feed's fires picked from the page, sorted, the newest
// two landed; failures by kind; a page for an unfollowed feed.
#include <gtest/gtest.h>

#include "live_support.hpp"

namespace {

using namespace tavrin_wire::test;
using tavrin_wire::HistoryPage;

// Joins ready-made event objects into a page body. No events gives {"events":[]}, a valid page
// without fires.
std::string page(std::initializer_list<std::string> events) {
  std::string out = R"({"events":[)";
  bool first = true;
  for (const std::string& e : events) {
    if (!first) out += ",";
    out += e;
    first = false;
  }
  return out + "]}";
}

// Shows a decoded page as short strings. On a page whose outcome is a Failure, std::get throws, so
// a test that expects entries cannot pass on a failed page.
std::vector<std::string> entry_ids(const HistoryPage& p) {
  std::vector<std::string> out;
  for (const auto& e : std::get<std::vector<HistoryPage::Entry>>(p.outcome)) {
    // An entry is either a fire or the text saying why a fire could not be shown; the prefix keeps
    // such a text from passing for an id.
    if (const auto* f = std::get_if<wire::FeedFire>(&e)) out.push_back(f->id);
    else out.push_back("msg:" + std::get<std::string>(e));
  }
  return out;
}

const wire::FeedAddress kFeed{"Desk", "eu"};

TEST(WireHistory, KeepsTheTopicsFiresSortedAndLandsTheNewestTwo) {
  // The us event is the newest of all (900), so it would take a place if the two newest were
  // picked before filtering by topic. The eu fires, shuffled here, sort to e1 to e5, and the last
  // two, 400 and 500, remain, oldest first.
  const std::string body = page({fire_event("eu", "e5", 500), fire_event("us", "u9", 900), fire_event("eu", "e1", 100),
                                 fire_event("eu", "e4", 400), fire_event("eu", "e2", 200), fire_event("eu", "e3", 300)});
  EXPECT_EQ(entry_ids(tavrin_wire::decode_history_page(kFeed, body, scripted_decoder)),
            (std::vector<std::string>{"e4", "e5"}));
}

TEST(WireHistory, EqualTimesOrderByFireIdAndAPageWithoutTheFeedIsEmpty) {
  // All three share time 7, so only the id orders them: a, b, bb. The page holds them in reverse,
  // so page order cannot give the expected result.
  const std::string body = page({fire_event("eu", "bb", 7), fire_event("eu", "b", 7), fire_event("eu", "a", 7)});
  EXPECT_EQ(entry_ids(tavrin_wire::decode_history_page(kFeed, body, scripted_decoder)),
            (std::vector<std::string>{"b", "bb"}));
  EXPECT_TRUE(entry_ids(tavrin_wire::decode_history_page(kFeed, page({fire_event("us", "u", 1)}), scripted_decoder))
                  .empty());
}

TEST(WireHistory, FailuresByKind) {
  struct Case {
    wire::WireFailure failure;
    std::optional<std::string> message;
  };
  // A missing message is itself a result: denied permission carries no text and, as the last test
  // shows, closes the feed as AccessLost. A rejection keeps the service's own words.
  const Case cases[] = {
      {wire::WireFailure::not_found(), "no such channel"},
      {wire::WireFailure::permission_denied(), std::nullopt},
      {wire::WireFailure::rejected("nope"), "nope"},
      {wire::WireFailure::unavailable(), "the channel's history could not be fetched"},
      {wire::WireFailure::unsupported(), "the channel's history could not be fetched"},
  };
  for (const Case& c : cases) {
    const HistoryPage p = tavrin_wire::decode_history_failure(kFeed, c.failure);
    EXPECT_EQ(std::get<HistoryPage::Failure>(p.outcome).message, c.message);
  }
  // This body is not JSON at all. Only the start of the message is compared, since the rest is the
  // reader's own error text.
  const HistoryPage bad = tavrin_wire::decode_history_page(kFeed, "nope", scripted_decoder);
  EXPECT_EQ(std::get<HistoryPage::Failure>(bad.outcome).message->rfind("bad ChannelHistoryPage: ", 0), 0u);
}

TEST(WireHistory, TheLiveShellRequestsThePageOnFollowAndEveryReadyAndLandsItsFires) {
  LogCapture log;
  LiveFixture f;
  f.push(ready_event());
  f.pump();
  f.shell.follow(kFeed);
  f.pump();
  // A copy of the list, so the iterator found in it stays valid while later pumps add requests.
  auto sent = f.rest->sent();
  const auto history = std::find_if(sent.begin(), sent.end(), [](const auto& s) {
    return s.request.path == "/api/channel/Desk/event";
  });
  ASSERT_NE(history, sent.end());
  EXPECT_TRUE(history->with_finish);
  EXPECT_EQ(history->request.query, (std::vector<std::pair<std::string, std::string>>{
                                        {"limit", "50"}, {"fullEvents", "ScheduledMcpComplete"}}));
  EXPECT_TRUE(f.shell.busy());
  // The newest fire's run failed: one warning, the older fire lands.
  f.rest->answer(history->id, ok(page({fire_event("eu", "old", 1), fire_event("eu", "new", 2, false)})));
  // The answer reaches the shell in this pump; only then is there something to take.
  f.pump();
  auto landed = f.shell.take_landed();
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(std::get<wire::LandedItem::Fire>(landed[0].item).fire.id, "old");
  EXPECT_EQ(log.matching("[tavrin-wire] a history event of FeedAddress").size(), 1u);
  // Every Ready asks again for every followed feed.
  const std::size_t before = f.rest->sent().size();
  // Counting starts at `before`, so the page already asked for by the follow is left out.
  f.push(ready_event());
  f.pump();
  std::size_t pages = 0;
  for (std::size_t i = before; i < f.rest->sent().size(); ++i)
    if (f.rest->sent()[i].request.path == "/api/channel/Desk/event") ++pages;
  EXPECT_EQ(pages, 1u);
}

TEST(WireHistory, APageForAnUnfollowedFeedIsDroppedAndAccessLostCloses) {
  LogCapture log;
  // A bare machine, without shell or ports: the test hands it each reply by job number.
  tavrin_wire::WireMachine m{scripted_decoder};
  std::vector<auth::SessionEvent> e;
  e.push_back(ready_event());
  m.on_session_events(std::move(e));
  m.follow(kFeed);
  m.follow({"Desk", "us"});
  m.tick(1);
  std::vector<std::uint64_t> history;
  for (const auto& [n, k] : m.jobs)
    if (std::holds_alternative<tavrin_wire::JobKind::History>(k.kind)) history.push_back(n);
  ASSERT_EQ(history.size(), 2u);  // two topics of one channel: two requests
  // The feed goes while its request is still open, so history[0] answers a feed nobody follows.
  m.unfollow(kFeed);
  m.on_rest_reply(history[0], ok(page({fire_event("eu", "a", 1)})));
  EXPECT_TRUE(log.any_contains("[tavrin-wire] a history page landed for an unfollowed feed; dropped"));
  // 403 decodes to PermissionDenied, which becomes a page failure without a message, and that
  // closes Desk/us.
  m.on_rest_reply(history[1], auth::outcome::Reply{403, ""});
  m.tick(2);
  auto landed = m.take_landed();
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(std::get<wire::LandedItem::Closed>(landed[0].item).reason.kind, wire::ClosedReason::Kind::AccessLost);
}

}  // namespace
