// A live slot over a real session and REST client against the loopback
// back-end's wire world (seeded with the mock wire's four schedules) shows
// what a mock slot shows: the same rows, fire labels and published feeds,
// and a pushed fire lands through the slot's worker pool.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "auth/path_segment.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "json/writer.hpp"
#include "live_session.hpp"
#include "machine-shell/ports.hpp"
#include "wire-slot/feedcat.hpp"
#include "wire-slot/wire_slot.hpp"
#include "wire_seed.hpp"
#include "wire_world.hpp"

namespace {

using namespace std::chrono_literals;

TEST(WireSlotLiveWorld, ALiveSlotShowsWhatTheMockSlotShowsAndLandsAPushedFire) {
  const auto seed = wire::MockWire::seed();
  fake_backend::FakeBackend fake;
  const std::vector<fake_backend::WireWorldSchedule> entries = fake_backend::mock_wire_schedules({});
  fake_backend::WireWorld world(fake, entries, [](std::string_view t) { return *auth::rest::path_segment(t); });
  world.serve();

  fake_backend::LiveSession live_session(fake, {.folder_prefix = "wire-slot-live"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  testing::internal::CaptureStderr();
  {
    std::vector<std::string> lines;
    auto live = wire_slot::WireSlot::connect_live(machine_shell::session_port(session.shared()),
                                                  machine_shell::rest_port(client),
                                                  [&](std::string_view l) { lines.emplace_back(l); });
    auto mock = wire_slot::WireSlot::start_mock([](std::string_view) {});
    for (auto* s : {live.get(), mock.get()}) s->set_zone_source([] { return base::TimeZone(nullptr); });
    live->set_channel_names(mock->channel_names());  // the hub's list, in a live run
    wire_slot::WireFeed::set_worker(*live, ui_shell::WorkerPool::create(2, "wire-slot-live", [] {}));
    const std::uint64_t now = 1789257600000;
    auto run_until = [&](auto done) {
      for (int i = 0; i < 1000 && !done(); ++i) {
        for (auto& e : session.take_events()) live->push_event(e);
        live->pump(now);
        std::this_thread::sleep_for(5ms);
      }
      return done();
    };
    mock->pump(now);
    ASSERT_TRUE(run_until([&] { return live->model().rows.size() == mock->model().rows.size(); }));
    live->refresh_listing(now);
    mock->refresh_listing(now);
    EXPECT_EQ(live->model().rows, mock->model().rows);
    EXPECT_EQ(live->model().next_fires, mock->model().next_fires);
    EXPECT_EQ(wire_slot::feedcat::build(*live, nullptr), wire_slot::feedcat::build(*mock, nullptr));
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(wire_slot::kLiveLine)}));

    // A followed feed's fire, pushed by the service, lands decoded.
    const wire::FeedAddress feed = seed[0].feed;
    live->with_service([&](wire::WireService& w) { w.follow(feed); });
    std::vector<wire::LandedItem> landed;
    auto fires = [&] {
      for (auto& l : live->with_service([](wire::WireService& w) { return w.take_landed(); })) landed.push_back(std::move(l));
      return landed.size();
    };
    // The follow settles: the channel subscribed, the history page read.
    ASSERT_TRUE(run_until([&] {
      fires();
      return !live->busy();
    }));
    const std::size_t before = landed.size();
    world.fire(feed.channel, feed.topic, "fire-1", 1789308300000,
               R"({"dataViewSpecDTO":)" + json::to_text(seed[0].spec->write_json()) +
                   R"(,"tree":{"columns":[{"id":"a"}],"root":{"leaves":[{"values":["x"]}]}}})");
    ASSERT_TRUE(run_until([&] { return fires() > before; }));
    const auto* fire = std::get_if<wire::LandedItem::Fire>(&landed.back().item);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->feed, feed);
    EXPECT_EQ(fire->fire.id, "fire-1");
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
