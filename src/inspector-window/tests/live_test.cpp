// Live: the loopback back-end's wire world pushes two fires on a followed
// feed; the live wire arm decodes them and the inspector's Show changes of
// that pair shows what the same two notifications show when the inspector
// decodes them itself, as the mock path does.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "auth/path_segment.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "json/writer.hpp"
#include "live_session.hpp"
#include "machine-shell/ports.hpp"
#include "support.hpp"
#include "tavrin-wire/lane.hpp"
#include "tavrin-wire/shell.hpp"
#include "wire/mock.hpp"
#include "wire_world.hpp"

namespace inspector_window {
namespace {

using namespace std::chrono_literals;
using namespace test;

// Turns one seeded schedule into the world's own form, so that both sides name the same channel
// and topic. The spec is dereferenced without a check, so the schedule passed in must carry one.
fake_backend::WireWorldSchedule world_entry(const wire::WireSchedule& s) {
  fake_backend::WireWorldSchedule w;
  w.id = s.id;
  w.channel = s.feed.channel;
  w.topic = s.feed.topic;
  w.service = "Keld:dataview:requestData";
  // The spec's JSON goes in unquoted as a nested object, giving {"requestBody":{...}} and not a
  // string that holds JSON.
  w.parameters = "{\"requestBody\":" + json::to_text(s.spec->write_json()) + "}";
  w.frequency = "PUSH";
  w.status = "OK";
  return w;
}

// Builds the event text with the same fire_event the world offers, puts it in a notification frame
// and decodes that frame. The result is an event still in its stored form, for the inspector to
// decode. Null when the frame does not decode.
tavrin_wire::inspect::StoredEvent stored(const wire::FeedAddress& feed, std::string_view id, std::int64_t at,
                                         const std::string& doc) {
  const std::string event = fake_backend::WireWorld::fire_event(feed.channel, feed.topic, id, at, doc, true);
  std::string channel;
  // write_string supplies the quotes and escapes; the concatenation below adds none of its own.
  json::write_string(channel, feed.channel);
  const std::string frame = "{\"channelId\":" + channel + ",\"event\":" + event + "}";
  auto decoded = tavrin::decode_event(tavrin::kEventNotification, frame);
  auto* d = std::get_if<tavrin::Decoded>(&decoded);
  EXPECT_NE(d, nullptr);
  // EXPECT_NE does not stop the function, so a failed decode still needs this null branch.
  return d ? std::make_shared<const tavrin::InboundEvent>(std::move(d->event)) : nullptr;
}

TEST(InspectorLive, ShowChangesOfTwoPushedFiresShowsWhatTheStoredPairShows) {
  const auto seed = wire::MockWire::seed();
  const wire::FeedAddress feed = seed[0].feed;
  const std::string before = document({{"alpha", 1}, {"beta", 2}}, "Positions by strategy");
  // Against `before`, alpha goes from 1 to 1.5, beta stays at 2 and gamma is new: two changed row
  // paths, the count the summary must show.
  const std::string after = document({{"alpha", 1.5}, {"beta", 2}, {"gamma", 7}}, "Positions by strategy");

  fake_backend::FakeBackend fake;
  fake_backend::WireWorld world(fake, {world_entry(seed[0])}, [](std::string_view t) { return *auth::rest::path_segment(t); });
  world.serve();
  fake_backend::LiveSession live_session(fake, {.folder_prefix = "inspector-live"});
  auth::AuthSession& session = live_session.session();
  // Everything logged up to GetCapturedStderr is collected and then thrown away; this test checks
  // windows, not log lines.
  testing::internal::CaptureStderr();
  // Declared outside the block below because the fires must outlive the shell and the lane that
  // produced them.
  std::vector<wire::FeedFire> fires;
  {
    tavrin_wire::WireShell live(machine_shell::session_port(session.shared()),
                                machine_shell::rest_port(live_session.rest()));
    tavrin_wire::DecodeLane lane;
    bool listed = false;
    // Drives the live arm by hand until `done` holds. Each round hands over session events, pumps,
    // lets the lane decode and then collects the output. With 1000 rounds of at least 5 ms it
    // gives up after five seconds or a little more.
    auto run_until = [&](auto done) {
      for (int i = 0; i < 1000 && !done(); ++i) {
        for (auto& e : session.take_events()) live.push_event(e);
        live.pump(0);
        lane.run(live);
        // `|=` keeps the flag set once a listing was seen, since later batches may hold none.
        for (auto& e : live.take_events()) listed |= std::holds_alternative<wire::WireEvent::Listing>(e.event);
        for (auto& l : live.take_landed())
          if (auto* f = std::get_if<wire::LandedItem::Fire>(&l.item)) fires.push_back(std::move(f->fire));
        std::this_thread::sleep_for(5ms);
      }
      // Asked once more, so that a condition met by the last round still counts.
      return done();
    };
    // Ready: the live arm lists on its session's registration.
    ASSERT_TRUE(run_until([&] { return listed; }));
    live.follow(feed);
    // Followed: the channel's history page was read.
    ASSERT_TRUE(run_until([&] {
      // rfind with position 0 is a prefix test. The request alone is not enough: the shell must
      // also have stopped being busy.
      for (const auto& r : fake.requests())
        if (r.target.rfind("/api/channel/Holdings%20Watch/event", 0) == 0) return !live.busy();
      return false;
    }));
    // Drops whatever landed during the follow, so that fires[0] and fires[1] can only come from
    // the two pushes below.
    fires.clear();
    world.fire(feed.channel, feed.topic, "fire-1", 1789308000000, before);
    // The second push waits for the first to land, which fixes the order of the pair: previous
    // first, current second.
    ASSERT_TRUE(run_until([&] { return fires.size() >= 1; }));
    world.fire(feed.channel, feed.topic, "fire-2", 1789308300000, after);
    ASSERT_TRUE(run_until([&] { return fires.size() >= 2; }));
  }
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(fires.size(), 2u);

  auto& fonts = test_fonts();
  InspectorWindow live_window(fonts, [] { return WindowLook{}; });
  live_window.set_time_zone(nullptr);  // the fires' times in UTC
  ChangesAsk live_ask;
  live_ask.header = header(1, "publication");
  live_ask.name = "Holdings Watch \u00b7 positions";
  // This ask carries fires that are already decoded; the stored ask further down fills the same
  // field with undecoded events. Apart from that the two asks are equal.
  live_ask.fires.fires = std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(fires[0], fires[1]);
  live_window.show_changes(std::move(live_ask), fonts);

  InspectorWindow stored_window(fonts, [] { return WindowLook{}; });
  stored_window.set_time_zone(nullptr);
  ChangesAsk stored_ask;
  stored_ask.header = header(1, "publication");
  stored_ask.name = "Holdings Watch \u00b7 positions";
  stored_ask.fires.fires = tavrin_wire::inspect::FirePair::Events{stored(feed, "fire-1", 1789308000000, before),
                                                                   stored(feed, "fire-2", 1789308300000, after)};
  stored_window.show_changes(std::move(stored_ask), fonts);

  ASSERT_TRUE(live_window.body().text && stored_window.body().text);
  EXPECT_EQ(*live_window.body().text, *stored_window.body().text);
  // Equality alone would also pass if both windows were wrong in the same way, so the text is
  // pinned too. The two times lie 300000 ms apart, hence 14:00 and 14:05.
  EXPECT_EQ(*live_window.body().text,
            "Changes \u00b7 Holdings Watch \u00b7 positions\n\nPrevious: fire-1 at 13 Sep 2026 14:00:00\nCurrent: fire-2 "
            "at 13 Sep 2026 14:05:00\n\n2 changed row paths. Open Data for previous, current and \u0394 prev values.");
  ASSERT_NE(live_window.pane(), nullptr);
  ASSERT_NE(stored_window.pane(), nullptr);
  ASSERT_TRUE(live_window.pane()->build_inputs && stored_window.pane()->build_inputs);
  // Compares the tables by value through the pointers; the two windows build separate inputs.
  EXPECT_EQ(*live_window.pane()->build_inputs->data, *stored_window.pane()->build_inputs->data)
      << "the same change table";
}

}  // namespace
}  // namespace inspector_window
