// One small hub world shown by both arms: the live arm over a real session
// and REST client against the loopback back-end's hub world (its channels
// pushed, their history pages fetched, the people handed over as the
// client's directory gives them), and the mock arm's view built over
// fixtures holding the same channels, messages and people. The rail, the
// selected channel's transcript and its members must read the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "fake_backend.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "hub/mock.hpp"
#include "hub/model.hpp"
#include "hub_world.hpp"
#include "live_session.hpp"
#include "tavrin-hub/live.hpp"
#include "tavrin-hub/model.hpp"

namespace hub_slot {
namespace {
// Named, so the helpers stay apart from the other test files' in one
// unity unit.
namespace parity {

using namespace std::chrono_literals;
using fake_backend::HubWorld;

// ---- the world, once -----------------------------------------------------------------

struct WorldPerson {
  std::string email;
  std::string name;
  std::int64_t id = 0;
};
struct WorldMessage {
  std::string channel;  // a channel id
  std::size_t author = 0;  // into the people
  std::string text;
  std::int64_t at = 0;
};
struct WorldChannel {
  std::string id;
  std::string name;
  std::vector<std::size_t> members;  // into the people
};

const std::vector<WorldPerson>& people() {
  static const std::vector<WorldPerson> p = {{"ana.lind@tavrin.example", "Ana Lind", 7},
                                             {"tomas.berg@tavrin.example", "Tomas Berg", 12},
                                             {"kenji.sato@tavrin.example", "Kenji Sato", 14}};
  return p;
}
const std::vector<WorldChannel>& channels() {
  static const std::vector<WorldChannel> c = {{"ch-desk", "fx desk", {2}}, {"ch-general", "general", {0, 1, 2}}};
  return c;
}
const std::vector<WorldMessage>& messages() {
  static const std::vector<WorldMessage> m = {
      {"ch-general", 1, "Morning all", 1786492800000},
      {"ch-general", 2, "EURUSD through 1.09", 1786492860000},
      {"ch-general", 0, "Thanks, watching it", 1786492920000},
      {"ch-desk", 2, "Forwards rolled", 1786492900000},
  };
  return m;
}

// ---- what a hosting shows ---------------------------------------------------------------

struct Shown {
  std::vector<std::string> rail;     // the rail rows' names, in order
  std::vector<std::string> items;    // "{author}|{body}" of the selected channel, in order
  std::vector<std::string> members;  // "{name}|{display}|{agent}" of the selected channel
};

// The mock arm keeps a message's author as its `Person`, the live arm as the
// event attachment's `Author`; either way the name the header shows.
std::string author_of(const hub::TranscriptItem& item) {
  if (const hub::Person* p = item.extra_as<hub::Person>()) return p->display.value_or(p->name);
  if (const auto* a = item.extra_as<tavrin_hub::EventAttachment>()) return a->author.name;
  return "-";
}

Shown shown(const hub::HubView& view) {
  Shown s;
  for (const hub::RailEntry& r : view.rail_entries) s.rail.push_back(r.name);
  for (const hub::TranscriptItem* item : view.items)
    s.items.push_back(author_of(*item) + "|" + item->body);
  for (const hub::Member& m : view.members)
    s.members.push_back(m.name + "|" + m.display_name + "|" + (m.is_agent ? "agent" : "person"));
  return s;
}

std::string text(const Shown& s) {
  std::string out = "rail:";
  for (const auto& r : s.rail) out += " [" + r + "]";
  out += "\nitems:";
  for (const auto& i : s.items) out += "\n  " + i;
  out += "\nmembers:";
  for (const auto& m : s.members) out += " [" + m + "]";
  return out;
}

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// ---- the live arm ------------------------------------------------------------------------

struct LiveWorld {
  fake_backend::FakeBackend fake;
  HubWorld world;
  std::optional<fake_backend::LiveSession> live;
  std::shared_ptr<ShellCell> shell;

  // `with_members`: the world pushes the channels' memberships with them.
  explicit LiveWorld(bool with_members = true)
      : world(fake, hub_channels(), {"sess-1", "ch-in", "ch-out"}, people().front().email) {
    int n = 0;
    for (const WorldMessage& m : messages()) {
      world.add_history(m.channel, HubWorld::input_event(m.channel, "user:" + people().at(m.author).email,
                                                         "h-" + std::to_string(++n), m.at, m.text));
    }
    if (with_members)
      for (const WorldChannel& c : channels())
        for (const std::size_t p : c.members) world.add_member(c.id, people().at(p).email);
    world.serve();
    live.emplace(fake);
    shell = live_shell(live->shared(), live->rest(), hub::mock::seed_accounts().front(), [](std::string_view) {});
  }
  static std::vector<fake_backend::HubWorldChannel> hub_channels() {
    std::vector<fake_backend::HubWorldChannel> out;
    for (const WorldChannel& c : channels()) out.push_back({c.id, c.name, people().front().id});
    return out;
  }
  LiveArm& arm() { return *std::get<std::shared_ptr<LiveArm>>(shell->hold()->arm); }
  void step() {
    {
      auto s = shell->hold();
      for (auto& e : live->session().take_events()) s->live()->hub.offer_session_event(std::move(e));
    }
    live_history(*shell, wall_ms());
  }
  template <class F>
  bool run_until(F done, int rounds = 1200) {
    for (int i = 0; i < rounds && !done(); ++i) {
      step();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
};

std::vector<identity_core::User> directory_users() {
  std::vector<identity_core::User> out;
  for (const WorldPerson& p : people()) {
    identity_core::User u;
    u.principal = identity_core::Principal::user(p.email);
    u.name = p.name;
    u.display = p.name;
    u.id = identity_core::UserId{static_cast<std::uint32_t>(p.id)};
    out.push_back(std::move(u));
  }
  return out;
}

// ---- the mock arm ------------------------------------------------------------------------

hub::MemberRef ref_of(const WorldPerson& p) { return hub::MemberRef{hub::kPersonKind, p.email}; }

hub::Person person_of(const WorldPerson& p) {
  hub::Person out;
  out.member = ref_of(p);
  out.name = p.name;
  return out;
}

struct MockWorld {
  std::vector<hub::Conversation> conversations;
  std::vector<hub::Person> people;
  hub::ItemStore records;
  hub::HubState state;
  hub::LocalUser user{hub::kPersonKind, people_list().front().email, people_list().front().name};

  static const std::vector<WorldPerson>& people_list() { return parity::people(); }

  MockWorld() {
    std::uint64_t id = 1;
    for (const WorldChannel& c : channels()) {
      hub::Conversation conv;
      conv.name = c.name;
      conv.id = id++;
      conv.kind = hub::kChannel;
      for (const std::size_t p : c.members) conv.participants.push_back(ref_of(people_list().at(p)));
      conversations.push_back(std::move(conv));
    }
    for (const WorldPerson& p : people_list()) people.push_back(person_of(p));
    std::uint64_t item = 100;
    for (const WorldMessage& m : messages()) {
      hub::TranscriptItem t =
          hub::TranscriptItem::make(item++, conversation(m.channel), m.at, hub::item_kind::kMsg, m.text);
      t.extra = person_of(people_list().at(m.author));
      records.upsert(std::move(t));
    }
  }
  std::uint64_t conversation(std::string_view channel_id) const {
    for (std::size_t i = 0; i < channels().size(); ++i)
      if (channels()[i].id == channel_id) return conversations[i].id;
    return 0;
  }
  hub::HubView view(std::string_view channel_id) const {
    return hub::model::build_view(records, conversations, people, user, state,
                                  hub::Selection{true, conversation(channel_id)}, hub::mock::item_kind_table(), {});
  }
};

// The live hub's view of one channel once its history page has landed.
hub::HubView live_view(LiveWorld& w, std::string_view channel_id, std::size_t messages_in_it) {
  const std::optional<std::uint64_t> id = w.arm().hub.model->channel_ids.lookup(channel_id);
  EXPECT_TRUE(id.has_value()) << channel_id;
  if (!id) return {};
  request_history(w.arm(), channel_id);  // a second ask for a key already asked is refused
  std::optional<tavrin_hub::PaneRefresh> r;
  w.run_until([&] {
    r = w.arm().hub.pane_refresh(*id);
    return r && r->view.items.size() >= messages_in_it && w.arm().pending_history.empty();
  });
  EXPECT_TRUE(r.has_value()) << channel_id;
  return r ? std::move(r->view) : hub::HubView{};
}

TEST(LiveMockParity, TheRailTranscriptAndMembersReadTheSameOnBothArms) {
  LiveWorld w;
  ASSERT_TRUE(w.run_until([&] {
    return std::holds_alternative<tavrin_hub::connection::Ready>(w.arm().hub.connection) && w.arm().hub.model;
  }));
  {
    // The people as the client's directory hands them to the live hub.
    auto s = w.shell->hold();
    s->live()->hub.offer_event(directory_users());
  }
  w.world.push_world();
  ASSERT_TRUE(w.run_until([&] {
    const auto& m = w.arm().hub.model;
    return m && m->channel_ids.lookup("ch-general") && m->channel_ids.lookup("ch-desk") &&
           w.arm().pending_history.empty();
  }));
  const MockWorld mock;
  for (const WorldChannel& c : channels()) {
    const std::size_t count = static_cast<std::size_t>(
        std::count_if(messages().begin(), messages().end(), [&](const WorldMessage& m) { return m.channel == c.id; }));
    const Shown live = shown(live_view(w, c.id, count));
    const Shown want = shown(mock.view(c.id));
    ASSERT_EQ(want.items.size(), count) << c.name << "\n" << text(want);
    ASSERT_EQ(want.members.size(), c.members.size()) << c.name << "\n" << text(want);
    // The world's own session sits on the live rail; every shared channel
    // in the mock's order.
    std::vector<std::string> live_channels;
    for (const std::string& name : live.rail)
      if (std::find(want.rail.begin(), want.rail.end(), name) != want.rail.end()) live_channels.push_back(name);
    EXPECT_EQ(live_channels, want.rail) << c.name << "\nlive:\n" << text(live) << "\nmock:\n" << text(want);
    EXPECT_EQ(live.items, want.items) << c.name << "\nlive:\n" << text(live) << "\nmock:\n" << text(want);
    EXPECT_EQ(live.members, want.members) << c.name << "\nlive:\n" << text(live) << "\nmock:\n" << text(want);
  }
}

// A person who joins a channel after the channel was listed shows among its
// members as soon as the membership arrives, on either topic the service
// may use for it (the catalogue's or the channel's own, once followed).
TEST(LiveMockParity, AMembershipArrivingAfterItsChannelWasListedShows) {
  struct Late {
    const char* what;
    bool on_channel_topic;
  };
  for (const Late late : {Late{"on the catalogue topic", true}, Late{"on the channel's own id", false}}) {
    SCOPED_TRACE(late.what);
    LiveWorld w(false);
    ASSERT_TRUE(w.run_until([&] {
      return std::holds_alternative<tavrin_hub::connection::Ready>(w.arm().hub.connection) && w.arm().hub.model;
    }));
    {
      auto s = w.shell->hold();
      s->live()->hub.offer_event(directory_users());
    }
    w.world.push_world();
    const WorldChannel& c = channels().front();
    const std::size_t count = static_cast<std::size_t>(
        std::count_if(messages().begin(), messages().end(), [&](const WorldMessage& m) { return m.channel == c.id; }));
    ASSERT_TRUE(w.run_until([&] { return w.arm().hub.model && w.arm().hub.model->channel_ids.lookup(c.id); }));
    const Shown before = shown(live_view(w, c.id, count));
    int n = 0;
    for (const std::size_t p : c.members) {
      ++n;
      const std::string event =
          HubWorld::subscription_event(c.id, people().at(p).email, "late-sub-" + std::to_string(n), 5000 + n);
      w.fake.push(fake_backend::event_notification(late.on_channel_topic ? HubWorld::kChannelTopic : c.id, event));
    }
    const std::optional<std::uint64_t> id = w.arm().hub.model->channel_ids.lookup(c.id);
    ASSERT_TRUE(id.has_value());
    std::vector<std::string> got;
    w.run_until([&] {
      std::optional<tavrin_hub::PaneRefresh> r = w.arm().hub.pane_refresh(*id);
      if (r) got = shown(r->view).members;
      return got.size() > before.members.size();
    });
    const Shown want = shown(MockWorld().view(c.id));
    EXPECT_EQ(got, want.members) << "before: " << text(before);
  }
}

}  // namespace parity
}  // namespace
}  // namespace hub_slot
