// The transport end to end: the client's session and REST client against the
// loopback back-end, driving a session kernel the way a machine shell's pump
// does (session events in, frames out, replies matched, time-outs expired).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>
#include <thread>

#include "auth/history_request.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "fake_backend.hpp"
#include "hub_world.hpp"
#include "json/reader.hpp"
#include "kernel/kernel.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/history.hpp"
#include "tavrin/replies.hpp"

namespace {

using namespace std::chrono_literals;
using fake_backend::FakeBackend;

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Generous bounds: a session thread first loads the system's CA store, which
// takes seconds under a sanitizer on a loaded machine (a wait here is no
// performance check).
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// A pump: the session's events become kernel items; the kernel's frames go
// out through the session.
class Pump {
 public:
  explicit Pump(auth::AuthSession& session) : session_(session) {}

  kernel::IngestReport once(std::uint64_t now) {
    std::vector<kernel::IngestItem> items;
    for (auto& e : session_.take_events()) {
      if (auto* a = std::get_if<auth::event::Authenticated>(&e)) {
        items.emplace_back(kernel::Registered{a->user_email, a->server_version});
      } else if (auto* m = std::get_if<auth::event::Message>(&e)) {
        items.emplace_back(tavrin::Frame{m->message.type_id, m->message.text});
      } else if (std::holds_alternative<auth::event::Disconnected>(e)) {
        items.emplace_back(kernel::Break{});
      }
    }
    auto report = k.ingest(std::move(items), now);
    for (auto& f : k.take_outbound()) sent_ += session_.send(std::move(f.body));
    return report;
  }
  // Pumps until `done` holds (with the wall clock as now).
  bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    return eventually(
        [&] {
          once(wall_ms());
          return done();
        },
        timeout);
  }

  kernel::Kernel k;
  int sent_ = 0;

 private:
  auth::AuthSession& session_;
};

class Transport : public ::testing::Test {
 protected:
  Transport() {
    dir = std::filesystem::temp_directory_path() /
          ("transport-test-" + std::to_string(::getpid()) + "-" + std::to_string(wall_ms()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "secret.txt") << "";
  }
  ~Transport() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  auth::AuthSession start() {
    auth::SessionConfig c;
    c.address = fake.chat_url();
    c.secret_path = dir / "secret.txt";
    c.heartbeat = 1s;
    c.reconnect_delay = 50ms;
    c.registration_wait = 2s;
    c.connect_timeout = 2s;
    c.browser_opener = [](std::string_view) {};
    return auth::AuthSession::spawn(std::move(c));
  }

  std::filesystem::path dir;
  FakeBackend fake;
};

TEST_F(Transport, CommandAnsweredAndCommandTimedOut) {
  fake.set_command_rule("RemoveChannelRequestDTO", {.drop = true});
  auto session = start();
  Pump pump(session);
  ASSERT_TRUE(pump.until([&] { return pump.k.ready(); }));
  const std::uint64_t t0 = wall_ms();
  const auto created = pump.k.issue(tavrin::commands::new_channel("  Team room ", "cid-new"), t0);
  const auto removed = pump.k.issue(tavrin::commands::remove_channel("ch-x", "cid-remove"), t0);
  std::vector<kernel::CommandOutcome> outcomes;
  ASSERT_TRUE(eventually([&] {
    pump.once(t0 + 100);
    for (auto& o : pump.k.take_outcomes()) outcomes.push_back(std::move(o));
    return !outcomes.empty();
  }));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].ticket, created);
  const auto* ok = std::get_if<kernel::ReplyOk>(&outcomes[0].reply);
  ASSERT_TRUE(ok);
  auto decoded = tavrin::commands::decode_new_channel_reply(ok->type_id, ok->raw);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->accepted);
  EXPECT_TRUE(decoded->channel_id);
  auto sent = fake.wait_for_frame("NewChannelRequestDTO", 1s);
  ASSERT_TRUE(sent);
  EXPECT_NE(sent->text.find(R"("channelName":"Team room")"), std::string::npos);

  // The remove is never answered: its deadline (10 s) passes.
  ASSERT_TRUE(fake.wait_for_frame("RemoveChannelRequestDTO", 1s));
  pump.once(t0 + 10000);
  auto late = pump.k.take_outcomes();
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].ticket, removed);
  EXPECT_EQ(late[0].verb, "remove_channel");
  EXPECT_TRUE(std::holds_alternative<kernel::TimedOut>(late[0].reply));
}

TEST_F(Transport, KeptSubscriptionIsSentAgainAfterReRegistration) {
  auto session = start();
  Pump pump(session);
  ASSERT_TRUE(pump.until([&] { return pump.k.ready(); }));
  tavrin::commands::CorrelationStamp stamp;
  const std::uint64_t now = wall_ms();
  pump.k.issue(tavrin::commands::subscribe_channel("ch-1", stamp.next(static_cast<std::int64_t>(now))), now);
  ASSERT_TRUE(pump.until([&] { return !pump.k.take_outcomes().empty(); }));
  auto first = fake.wait_for_frame("NewSubscriptionRequestDTO", 1s, 1);
  ASSERT_TRUE(first);

  fake.drop_connections();
  ASSERT_TRUE(pump.until([&] { return fake.count_frames("NewSubscriptionRequestDTO") == 2; }));
  auto again = fake.wait_for_frame("NewSubscriptionRequestDTO", 1s, 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->text, first->text);
  EXPECT_EQ(first->connection, 1);
  EXPECT_EQ(again->connection, 2);
  // It went out after the second registration, not before.
  auto second_registration = fake.wait_for_frame("AuthIdRegistrationRequest", 1s, 2);
  ASSERT_TRUE(second_registration);
  EXPECT_GT(again->at, second_registration->at);
}

TEST_F(Transport, EveryEventKindReachesTheStoreAndMalformedOnesAreDropped) {
  auto session = start();
  Pump pump(session);
  ASSERT_TRUE(pump.until([&] { return pump.k.ready(); }));
  const auto samples = fake_backend::sample_events();
  ASSERT_EQ(samples.size(), 16u);
  for (const auto& s : samples) fake.push(fake_backend::event_notification("ch-1", s.event));
  auto& store = pump.k.store();
  ASSERT_TRUE(pump.until([&] { return store.bt_state.size() == 1; }));  // the last sample
  // Every sample decodes. (The ingest rules may still note what they drop,
  // and the registration answer reaches the router as a type it does not
  // handle.)
  for (const auto& d : store.diagnostics.entries()) {
    const std::string& m = d.second.message;
    if (m.starts_with("undecodable frame") ||
        (m.starts_with("unknown event type") && m != "unknown event type 'AuthIdRegistrationResponse'; dropped"))
      ADD_FAILURE() << "sample did not decode: " << m;
  }
  EXPECT_TRUE(store.channel.get("ch-1"));
  EXPECT_TRUE(store.session.get("sess-1"));
  EXPECT_TRUE(store.user_online.get("u1"));
  EXPECT_TRUE(store.channel_transcript.get({"ch-1", "e-1"}));
  EXPECT_TRUE(store.file_upload.get({"ch-1", "e-5"}));

  const std::size_t before = store.diagnostics.size();
  const auto bad = fake_backend::malformed_events();
  for (const auto& e : bad) fake.push(fake_backend::event_notification("ch-1", e));
  fake.push(R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":"ch-1"})");
  ASSERT_TRUE(pump.until([&] { return store.diagnostics.size() == before + bad.size() + 1; }, 2s));
  EXPECT_TRUE(session.is_connected());
}

TEST_F(Transport, HistoryPageOverRestReplaysIntoTheStore) {
  std::string events = "[";
  for (const auto& s : fake_backend::sample_events())
    if (s.kind == "Input" || s.kind == "FileUploaded") events += (events.size() > 1 ? "," : "") + s.event;
  events += "]";
  fake.route("GET", "/api/channel/ch%2F1/event", {.body = R"({"events":)" + events + "}", .gzip = true});
  auth::RestConfig config;
  config.base_url = fake.rest_url();
  config.workers = 1;
  auth::RestClient client(config);
  auto request = auth::history::channel_events_request("ch/1");
  ASSERT_TRUE(request);
  client.submit_with_finish(std::move(*request), [](auth::RestOutcome o) {
    const auto& reply = std::get<auth::outcome::Reply>(o);
    return std::optional<auth::Payload>(auth::Payload::of(tavrin::history::decode_page(reply.body, "ch/1")));
  });
  std::vector<auth::RestReply> replies;
  ASSERT_TRUE(eventually([&] {
    replies = client.take_replies();
    return !replies.empty();
  }));
  auto* frames = replies[0].payload->get<std::expected<std::vector<tavrin::Frame>, std::string>>();
  ASSERT_TRUE(frames && *frames);
  ASSERT_EQ((*frames)->size(), 2u);
  kernel::Kernel k;
  std::vector<kernel::IngestItem> items((*frames)->begin(), (*frames)->end());
  k.ingest(std::move(items), wall_ms());
  EXPECT_TRUE(k.store().channel_transcript.get({"ch/1", "e-1"}));
  EXPECT_TRUE(k.store().file_upload.get({"ch/1", "e-5"}));
  EXPECT_EQ(fake.requests().at(0).target, "/api/channel/ch%2F1/event?limit=50&fullEvents=ScheduledMcpComplete");
}

// ---- the hub world's topics --------------------------------------------------------

// What the client's router sees of a notification: the channel it came on
// and the kind of event it carries, with a subscription's destination.
struct Seen {
  std::string channel;
  std::string kind;
  std::string destination;  // "ChannelSubscription" only
  friend bool operator==(const Seen&, const Seen&) = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "(" << s.channel << ", " << s.kind << ", " << s.destination << ")";
}

// A client hears the service topics from the start and a channel only once
// it subscribed it (the router drops the rest): the world's catalogue, its
// channels and their memberships, must come on the topics, or a live hub
// never learns of a channel to subscribe.
TEST_F(Transport, HubWorldSendsItsCatalogueOnTheServiceTopics) {
  fake_backend::HubWorld world(fake, {{"ch-general", "general"}, {"ch-desk", "fx desk"}}, {"sess-1", "ch-in", "ch-out"});
  world.add_member("ch-general", "ann@example.test");
  world.add_member("ch-desk", "cy@example.test");
  world.serve();
  auto session = start();
  std::vector<Seen> seen;
  bool registered = false;
  auto take = [&] {
    for (auto& e : session.take_events()) {
      if (std::holds_alternative<auth::event::Authenticated>(e)) registered = true;
      const auto* m = std::get_if<auth::event::Message>(&e);
      if (m == nullptr || m->message.type_id != "EventNotificationDTO") continue;
      auto doc = json::parse(m->message.text);
      ASSERT_TRUE(doc) << m->message.text;
      auto text = [](const json::Value* v, std::string_view key) {
        const json::Value* x = v != nullptr ? v->get(key) : nullptr;
        return x != nullptr && x->if_string() != nullptr ? *x->if_string() : std::string();
      };
      const json::Value* ev = doc->get("event");
      seen.push_back({text(&*doc, "channelId"), text(ev, "eventTypeId"),
                      text(ev != nullptr ? ev->get("channelSubscriptionDetails") : nullptr, "destination")});
    }
  };
  ASSERT_TRUE(eventually([&] {
    take();
    return registered;
  }));
  world.push_world();
  const std::vector<Seen> want = {{"channel", "Channel", ""},
                                  {"channel", "Channel", ""},
                                  {"channel", "ChannelSubscription", "ann@example.test"},
                                  {"channel", "ChannelSubscription", "cy@example.test"},
                                  // the session's input and output channels, before the session
                                  {"channel", "Channel", ""},
                                  {"channel", "Channel", ""},
                                  {"sessionEvents", "Agent", ""}};
  ASSERT_TRUE(eventually([&] {
    take();
    return seen.size() >= want.size();
  }));
  EXPECT_EQ(seen, want);

  // A channel the hub creates is announced on the topic too.
  seen.clear();
  ASSERT_TRUE(session.send(tavrin::commands::new_channel("desk two", "cid-new").body));
  ASSERT_TRUE(eventually([&] {
    take();
    return !seen.empty();
  }));
  EXPECT_EQ(seen, (std::vector<Seen>{{"channel", "Channel", ""}}));
}

}  // namespace
