// The live arm end to end: the wire shell over a real session and REST
// client against the loopback back-end's wire world, seeded with the mock
// wire's four schedules. A listing, a follow, a fire and a cancel must give
// the same events and landed items as the mock world.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "auth/path_segment.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "json/writer.hpp"
#include "live_session.hpp"
#include "machine-shell/ports.hpp"
#include "tavrin-wire/lane.hpp"
#include "wire/mock.hpp"
#include "wire_world.hpp"

namespace {

using namespace std::chrono_literals;
using wire::WireEvent;

fake_backend::WireWorldSchedule world_entry(const wire::WireSchedule& s) {
  fake_backend::WireWorldSchedule w;
  w.id = s.id;
  w.channel = s.feed.channel;
  w.topic = s.feed.topic;
  if (s.is_signal) {
    w.service = "echo";
    std::string input;
    json::write_string(input, s.description);
    w.parameters = "{\"input\":" + input + "}";
    w.signal = true;
  } else {
    w.service = "Keld:dataview:requestData";
    w.parameters = "{\"requestBody\":" + json::to_text(s.spec->write_json()) + "}";
  }
  if (const auto* cron = std::get_if<wire::Trigger::Cron>(&s.trigger.kind)) {
    w.frequency = "CRON";
    w.cron = cron->expression;
  } else {
    w.frequency = "PUSH";
  }
  w.status = std::holds_alternative<wire::ScheduleStatus::Pending>(s.status.kind) ? "PENDING" : "OK";
  w.next_trigger = s.next_fire.value_or(0);
  if (s.owner) w.user_id = *s.owner;
  return w;
}

// A published tree document of the spec, as the service pushes it.
std::string document_of(const dataview::DataViewSpec& spec) {
  return R"({"dataViewSpecDTO":)" + json::to_text(spec.write_json()) +
         R"(,"tree":{"columns":[{"id":"a"}],"root":{"leaves":[{"values":["x"]}]}}})";
}

struct Arm {
  std::vector<WireEvent> events;
  std::vector<wire::LandedItem> landed;
  void take(wire::WireService& s) {
    for (auto& e : s.take_events()) events.push_back(std::move(e));
    for (auto& l : s.take_landed()) landed.push_back(std::move(l));
  }
  const WireEvent::Listing* last_listing() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (const auto* l = std::get_if<WireEvent::Listing>(&it->event)) return l;
    return nullptr;
  }
  std::vector<WireEvent> job_events() const {
    std::vector<WireEvent> out;
    for (const auto& e : events)
      if (std::holds_alternative<WireEvent::JobDone>(e.event) || std::holds_alternative<WireEvent::Created>(e.event))
        out.push_back(e);
    return out;
  }
  // "fire Holdings Watch/positions Positions by strategy", "closed ...".
  std::vector<std::string> landed_lines() const {
    std::vector<std::string> out;
    for (const auto& l : landed) {
      if (const auto* f = std::get_if<wire::LandedItem::Fire>(&l.item)) {
        out.push_back("fire " + f->feed.channel + "/" + f->feed.topic + " " + f->fire.spec.name);
      } else if (const auto* c = std::get_if<wire::LandedItem::Closed>(&l.item)) {
        out.push_back("closed " + c->feed.channel + "/" + c->feed.topic + " " + std::to_string(int(c->reason.kind)));
      } else {
        const auto& r = std::get<wire::LandedItem::Refused>(l.item);
        out.push_back("refused " + r.feed.channel + "/" + r.feed.topic + " " + r.reason);
      }
    }
    return out;
  }
};

TEST(WireLiveWorld, AListingFollowFireAndCancelMatchTheMockWorld) {
  const auto seed = wire::MockWire::seed();
  const wire::FeedAddress positions = seed[0].feed;
  const dataview::DataViewSpec& spec = *seed[0].spec;

  fake_backend::FakeBackend fake;
  std::vector<fake_backend::WireWorldSchedule> entries;
  for (const auto& s : seed) entries.push_back(world_entry(s));
  fake_backend::WireWorld world(fake, entries, [](std::string_view t) { return *auth::rest::path_segment(t); });
  world.serve();
  // One fire before anyone follows: the history page holds it.
  world.fire(positions.channel, positions.topic, "fire-0", 1789308000000, document_of(spec));

  fake_backend::LiveSession live_session(fake, {.folder_prefix = "wire-live"});
  auth::AuthSession& session = live_session.session();
  const std::shared_ptr<auth::RestClient>& client = live_session.rest();
  {
    tavrin_wire::WireShell live(machine_shell::session_port(session.shared()), machine_shell::rest_port(client));
    tavrin_wire::DecodeLane lane;
    wire::MockWire mock;
    Arm live_arm, mock_arm;
    std::uint64_t mock_clock = 0;
    auto step_mock = [&] {
      for (int i = 0; i < 3; ++i) {
        mock.pump(mock_clock += 10);
        mock_arm.take(mock);
      }
    };
    auto run_until = [&](auto done) {
      for (int i = 0; i < 1000 && !done(); ++i) {
        for (auto& e : session.take_events()) live.push_event(e);
        live.pump(0);
        lane.run(live);
        live_arm.take(live);
        std::this_thread::sleep_for(5ms);
      }
      return done();
    };
    testing::internal::CaptureStderr();

    // Listing: the live arm lists on Ready; both show the same rows.
    mock.request_listing();
    step_mock();
    ASSERT_TRUE(run_until([&] { return live_arm.last_listing() != nullptr; }));
    ASSERT_NE(mock_arm.last_listing(), nullptr);
    EXPECT_EQ(live_arm.last_listing()->schedules, mock_arm.last_listing()->schedules);

    // Follow: the feed's newest fire lands at once in both worlds.
    live.follow(positions);
    mock.follow(positions);
    step_mock();
    ASSERT_TRUE(run_until([&] { return live_arm.landed.size() >= 1 && !live.busy(); }));

    // A fire of the feed.
    mock.fire_feed(positions);
    step_mock();
    world.fire(positions.channel, positions.topic, "fire-1", 1789308300000, document_of(spec));
    ASSERT_TRUE(run_until([&] { return live_arm.landed.size() >= 2; }));

    // Cancel the feed's only schedule: a job done, the shorter listing and
    // the feed closed.
    live_arm.events.clear();
    mock_arm.events.clear();
    live.cancel_schedule(seed[0].id);
    world.remove(seed[0].id);
    mock.cancel_schedule(seed[0].id);
    step_mock();
    ASSERT_TRUE(run_until([&] {
      return live_arm.landed.size() >= 3 && !live_arm.job_events().empty() && live_arm.last_listing() != nullptr &&
             live_arm.last_listing()->schedules.size() == 3;
    }));
    testing::internal::GetCapturedStderr();

    const std::string fire = "fire Holdings Watch/positions Positions by strategy";
    EXPECT_EQ(live_arm.landed_lines(), (std::vector<std::string>{fire, fire, "closed Holdings Watch/positions 0"}));
    EXPECT_EQ(live_arm.landed_lines(), mock_arm.landed_lines());
    // job_events() returns a copy: hold it while its elements are read.
    const std::vector<WireEvent> live_jobs = live_arm.job_events();
    const std::vector<WireEvent> mock_jobs = mock_arm.job_events();
    ASSERT_EQ(live_jobs.size(), 1u);
    const auto& live_done = std::get<WireEvent::JobDone>(live_jobs[0].event);
    const auto& mock_done = std::get<WireEvent::JobDone>(mock_jobs.at(0).event);
    EXPECT_EQ(live_done.outcome, mock_done.outcome);
    ASSERT_NE(mock_arm.last_listing(), nullptr);
    EXPECT_EQ(live_arm.last_listing()->schedules, mock_arm.last_listing()->schedules);
    // The live arm's requests went where the world serves them.
    bool deleted = false, history = false;
    for (const auto& r : fake.requests()) {
      if (r.method == "DELETE" && r.target == "/api/mcp/scheduled/" + seed[0].id) deleted = true;
      if (r.target.rfind("/api/channel/Holdings%20Watch/event?", 0) == 0) history = true;
    }
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(history);
  }
}

}  // namespace
