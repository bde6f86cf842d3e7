// The wire pump over fake windows: each step by table, over the mock wire
// slot (and a live one for the router's lane).
#include <gtest/gtest.h>

#include <map>

#include "base/debug.hpp"
#include "dashboard-persist/doc.hpp"
#include "tavrin-client/wire_pump.hpp"
#include "tavrin-wire/tests/live_support.hpp"
#include "text-engine/testing/fonts.hpp"
#include "wire-pane/testing/world.hpp"
#include "wire-slot/tests/support.hpp"
#include "wire-slot/wire_slot.hpp"

namespace {

using namespace tavrin_client;
using wire_slot::WireSlot;

// The default clock for the fixture's pumps. Tests that need a later pump add to it, as in kNow +
// 1000, and the live tests pass 0 instead.
constexpr std::uint64_t kNow = wire_pane::testing::kNow;

// Stands in for the windows around the pump. A port either answers from a public field the test
// sets beforehand or records its call in a vector or counter the test reads afterwards. Since it
// is a plain value, a test can reset it whole with `ports = FakePorts{}`.
struct FakePorts final : WirePorts {
  // While this is false, actions stay queued in WirePumpState, which lets a test look at the queue
  // before anything consumes it.
  bool ready = true;
  bool router = false;
  bool rename = false;
  bool menu_free = true;
  bool panel_opens = true;
  std::vector<std::string> marks;
  std::vector<std::pair<PromotionOrigin, wire::FeedAddress>> promoted;
  bool promote_finds = true;
  std::vector<std::vector<std::string>> lanes;
  // Empty stands for no host. The shown documents are collected when this value moves, so a test
  // that changes `docs` must also change this number, or the pump keeps the views it has.
  std::optional<std::uint64_t> host_rev;
  std::vector<std::pair<std::string, dashboard_persist::DefinitionDoc>> docs;  // dashboards 1, 2, ... in order
  std::vector<dataview::FeedCatalogue> feeds;
  std::vector<PublishRequest> publish;
  std::vector<wire::FeedAddress> open;
  // Names by dashboard id. An id left out here appears as plain "Dashboard" in the pump's publish
  // line.
  std::map<std::uint64_t, std::string> names;
  std::vector<studio::StudioInboxRequest> asks;
  int studio_switches = 0, dashboards_switches = 0, dismissals = 0;
  ui_core::Prompt prompt = ui_core::Prompt::make();
  std::vector<wire::FeedAddress> menus;
  std::optional<FeedPick> pick;
  // The position in this vector is the dashboard index the pump works with: id 11 is index 0 and
  // id 12 is index 1.
  std::vector<std::uint64_t> ids = {11, 12};  // the main viewer's dashboards
  std::vector<std::tuple<std::size_t, wire::FeedAddress, bool>> tabs;
  std::vector<std::size_t> forward;

  bool booted() const override { return ready; }
  void mark_main(std::string_view reason) override { marks.emplace_back(reason); }
  bool promote(const PromotionOrigin& origin, const wire::FeedAddress& feed) override {
    // Recorded before the answer is given, so a promotion whose card is not found still counts as
    // one call.
    promoted.emplace_back(origin, feed);
    return promote_finds;
  }
  bool has_router() const override { return router; }
  void grow_wire_lane(std::span<const std::string> channels) override { lanes.emplace_back(channels.begin(), channels.end()); }
  std::optional<std::uint64_t> host_revision() const override { return host_rev; }
  std::vector<ShownDocument> shown_documents() override {
    std::vector<ShownDocument> out;
    // Ids come from the position: the list is still empty for the first document, which gets 1,
    // and the next gets 2. The pointer leads into `docs`, so that vector must not change while the
    // returned list is in use.
    for (auto& [n, d] : docs) out.push_back(ShownDocument{out.size() + 1, n, &d});
    return out;
  }
  // A fixed revision and a null directory: neither can be the reason for a change between two
  // pumps over this fake.
  std::uint64_t hub_core_revision() const override { return 0; }
  const identity_core::Directory* directory() const override { return nullptr; }
  void set_feeds(const dataview::FeedCatalogue& f) override { feeds.push_back(f); }
  void take_modal_requests(std::vector<PublishRequest>& p, std::vector<wire::FeedAddress>& o) override {
    // Both outputs are overwritten, and the fake's lists are left empty, so a request is seen by
    // one pump and the next finds nothing.
    p = std::exchange(publish, {});
    o = std::exchange(open, {});
  }
  std::optional<std::string> dashboard_name(std::uint64_t id) const override {
    const auto it = names.find(id);
    if (it == names.end()) return std::nullopt;
    return it->second;
  }
  void queue_studio_asks(std::vector<studio::StudioInboxRequest> a) override {
    // Appended rather than replaced: the asks of several pumps add up until the test resets the
    // fake.
    for (auto& x : a) asks.push_back(std::move(x));
  }
  void switch_to_studio() override { ++studio_switches; }
  ui_core::Prompt* root_prompt() override { return &prompt; }
  bool rename_pending() const override { return rename; }
  text_engine::FontSystem* fonts() override { return &test_fonts(); }
  void dismiss_popups() override { ++dismissals; }
  bool open_dashboard_menu(const wire::FeedAddress& feed) override {
    // A refusal returns before the feed is recorded, so `menus` holds just the menus that did
    // open.
    if (!menu_free) return false;
    menus.push_back(feed);
    return true;
  }
  // The pick is handed out once; a later pump gets nullopt unless the test sets another.
  std::optional<FeedPick> take_pick() override { return std::exchange(pick, std::nullopt); }
  std::optional<std::size_t> add_dashboard() override {
    // The new dashboard goes to the end, so the index returned is the old size: 2 when the two
    // starting ids are there. The id stays in the vector for later pumps.
    ids.push_back(99);
    return ids.size() - 1;
  }
  std::optional<std::size_t> dashboard_index(std::uint64_t id) const override {
    // Turns an id into an index. An id that is not in the list, such as 77, stands for a dashboard
    // that was closed in the meantime.
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) return i;
    return std::nullopt;
  }
  std::optional<std::string> open_feed_tab(std::size_t index, const wire::FeedAddress& feed, bool prefer) override {
    // A refused panel leaves no entry in `tabs`, so a test can tell a dropped pick from one that
    // landed.
    if (!panel_opens) return std::nullopt;
    tabs.emplace_back(index, feed, prefer);
    return "tab-new";
  }
  void bring_forward(std::size_t index) override { forward.push_back(index); }
  void switch_to_dashboards() override { ++dashboards_switches; }
  // Empty stands for no hub. The live arm compares this value between pumps and asks for the
  // sessions when it moves.
  std::optional<std::uint64_t> hub_rev;
  std::optional<std::vector<std::pair<std::string, std::string>>> sessions;
  int session_asks = 0;
  std::vector<std::string> picks;
  std::optional<std::uint64_t> hub_revision() const override { return hub_rev; }
  std::optional<std::vector<std::pair<std::string, std::string>>> hub_sessions() override {
    // Counted even when the answer is nullopt, so a test sees that the question was asked although
    // nothing came back.
    ++session_asks;
    return sessions;
  }
  // Empties the fake's list as it hands it over, so no pick is turned into an action twice.
  std::vector<std::string> take_hub_row_picks() override { return std::exchange(picks, {}); }
  std::vector<std::pair<std::string, tavrin_wire::inspect::FirePair>> changes;
  void ask_changes(std::string title, tavrin_wire::inspect::FirePair fires) override {
    changes.emplace_back(std::move(title), std::move(fires));
  }
};

// Holds everything that must live from one pump to the next: the mock slot, the pump's state, the
// app's requests and the fake windows. GoogleTest builds a new fixture for each test, so nothing
// leaks between tests; within one, `said` and the recorded calls grow until they are cleared.
struct WirePump : ::testing::Test {
  std::shared_ptr<WireSlot> slot = WireSlot::start_mock([](std::string_view) {});
  WirePumpState state;
  AppRequestState requests;
  FakePorts ports;
  std::vector<std::string> said;
  // Copies the text into a string, because a string_view need not stay valid after the call. It
  // captures `this`, so it writes to the `said` of this fixture.
  SayLine say = [this](std::string_view l) { said.emplace_back(l); };

  // Applies to the slot made with the fixture; a slot that a test puts in its place later does not
  // get this source.
  WirePump() { slot->set_zone_source([] { return base::TimeZone(nullptr); }); }
  // Repeated calls without an argument use the same instant, so what changes between them comes
  // from the test and not from the clock.
  void pump(std::uint64_t at = kNow) { pump_wire(*slot, state, requests, ports, at, say); }
  // The first pump (the listing lands), its lines and marks forgotten.
  void settle() {
    // Without this pump, the "sweep" mark and any lines of the first listing would mix with those
    // a test expects from its own step. Other records, such as `ports.feeds`, are kept.
    pump();
    said.clear();
    ports.marks.clear();
  }
  std::size_t count_mark(std::string_view m) const { return std::count(ports.marks.begin(), ports.marks.end(), m); }
  // Creates a subscription through the same outcome type the pane uses. The view is borrowed from
  // the first listed row: `at(0)` throws on an empty list, and `value()` throws if that row has no
  // spec.
  void create_subscription(std::string topic) {
    wire::NewSubscription sub;
    sub.channel = "Holdings Watch";
    sub.topic = std::move(topic);
    sub.spec = slot->model().rows.at(0).spec.value();
    slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::CreateSubscription{sub}});
  }
};

// ---- 1, 15: the slot's pump and a moved listing ---------------------------

TEST_F(WirePump, AMovedListingIsRestampedAndMarkedSweepAndAnIdlePumpMarksNothing) {
  // No settle() here, since the marks of this first pump are the thing under test.
  pump();
  EXPECT_EQ(count_mark("sweep"), 1u);
  EXPECT_FALSE(slot->model().next_fires.empty());
  ports.marks.clear();
  said.clear();
  // A later clock with an unmoved listing is not a change: no mark and no line may follow.
  pump(kNow + 1000);
  EXPECT_TRUE(ports.marks.empty());
  EXPECT_TRUE(said.empty());
}

// ---- 3, 4: the seeded form and the promotion -------------------------------

TEST_F(WirePump, APromotionRepointsTheOriginCardOrSaysItIsGone) {
  struct Case {
    bool has_origin;
    bool card_found;
    std::size_t promotions;
    std::string line;
  };
  // The first case finds the card, the second calls promote() and is told the card is gone, and
  // the third creates a subscription with no origin, so promote() is not called and no line
  // appears.
  const std::vector<Case> cases = {
      {true, true, 1, "[wire] promotion: 'tab-7' now follows Holdings Watch \u00b7 fresh -- the subscription it published\n"},
      {true, false, 1, "[wire] promotion: the originating card 'tab-7' is gone; the subscription stands on its own\n"},
      {false, true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case creates the same topic, "fresh", so each gets its own slot, and the pump state is
    // reset with it. The fake stays, which is why its promotions are cleared by hand.
    slot = WireSlot::start_mock([](std::string_view) {});
    state = {};
    ports.promoted.clear();
    settle();
    // Set after settle(), so the pump that meets the origin is the one that also meets the new
    // subscription.
    if (c.has_origin) state.origin = PromotionOrigin{7, "tab-7"};
    ports.promote_finds = c.card_found;
    create_subscription("fresh");
    pump();
    ASSERT_EQ(ports.promoted.size(), c.promotions);
    if (c.promotions > 0) {
      EXPECT_EQ(ports.promoted[0].first.dashboard, 7u);
      EXPECT_EQ(ports.promoted[0].second, (wire::FeedAddress{"Holdings Watch", "fresh"}));
    }
    EXPECT_FALSE(state.origin);  // taken either way
    // The whole vector is compared, so an extra line fails the case as surely as a missing one.
    EXPECT_EQ(said, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    // A repaint is asked for only when a card was really repointed: one mark in the first case,
    // none in the other two.
    EXPECT_EQ(count_mark("damage"), c.card_found && c.has_origin ? 1u : 0u);
  }
}

TEST_F(WirePump, ASeededFormClosedWithoutCreatingForgetsTheOriginWithItsLine) {
  settle();
  // The line break in the id checks that the line quotes it: the expected text has a backslash and
  // an n, so the message stays on one line.
  state.origin = PromotionOrigin{7, "tab\n7"};
  slot->note_form_dismissed();
  pump();
  EXPECT_FALSE(state.origin);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "[wire] the promotion's origin is forgotten: the seeded form for 'tab\\n7' was closed without "
                      "creating\n"}));
  said.clear();
  slot->note_form_dismissed();  // no origin: nothing to say
  pump();
  EXPECT_TRUE(said.empty());
  // The pump takes the dismissal even when there is no origin to forget. A note left behind could
  // otherwise clear the origin of a form seeded later.
  EXPECT_FALSE(slot->take_form_dismissed());
}

// ---- 5: the router's wire lane ---------------------------------------------

TEST(WirePumpLive, TheRoutersWireLaneGrowsOncePerChannel) {
  using namespace tavrin_wire::test;
  // The live arm is built over a fake session and a fake REST client, with the same REST object
  // given to both the shell and the slot.
  auto session = std::make_shared<machine_shell::testing::FakeSession>();
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  auto slot = WireSlot::live(std::make_unique<tavrin_wire::WireShell>(session, rest), rest, [](std::string_view) {});
  slot->push_event(ready_event());
  WirePumpState state;
  AppRequestState requests;
  FakePorts ports;
  std::vector<std::string> said;
  const SayLine say = [&](std::string_view l) { said.emplace_back(l); };
  ports.router = false;
  // Followed while there is no router. The next pump must leave the channel pending, because the
  // pump after the router appears still has to find it.
  slot->with_service([](wire::WireService& w) { w.follow({"Desk", "eu"}); });
  pump_wire(*slot, state, requests, ports, 0, say);
  EXPECT_TRUE(ports.lanes.empty());  // no router: the channels stay with the slot
  ports.router = true;
  // The first of these two pumps grows the lane and the second must not grow it again, hence the
  // single entry expected below.
  pump_wire(*slot, state, requests, ports, 0, say);
  pump_wire(*slot, state, requests, ports, 0, say);
  ASSERT_EQ(ports.lanes.size(), 1u);
  // The lane takes channels, not feeds: the topic "eu" is not part of the entry.
  EXPECT_EQ(ports.lanes[0], (std::vector<std::string>{"Desk"}));
  EXPECT_EQ(std::count(said.begin(), said.end(),
                       "[wire] following 1 channel(s) -- the router's wire lane grows (no disallow; declared)\n"),
            1);
}

TEST_F(WirePump, TheMockArmNeverGrowsTheRouter) {
  // The router is there, so the empty lanes come from the slot being a mock and not from a missing
  // router.
  ports.router = true;
  pump();
  pump();
  EXPECT_TRUE(ports.lanes.empty());
}

// ---- 6: the hub's live sessions --------------------------------------------

std::vector<std::pair<std::string, std::string>> names_of(const WireSlot& slot) {
  // Keeps the slot's order, so comparing the result with a session list checks order as well as
  // ids and names.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& c : slot.channel_names()) out.emplace_back(c.id, c.name);
  return out;
}

// On the live arm the sessions are asked for only when the hub moved, and
// handed to the pane only when they differ from the list handed on last.
TEST(WirePumpLive, HubSessionsNameThePanesChannelsWhenTheHubMovedAndTheListDiffers) {
  using namespace tavrin_wire::test;
  using Sessions = std::vector<std::pair<std::string, std::string>>;
  auto session = std::make_shared<machine_shell::testing::FakeSession>();
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  auto slot = WireSlot::live(std::make_unique<tavrin_wire::WireShell>(session, rest), rest, [](std::string_view) {});
  slot->push_event(ready_event());
  WirePumpState state;
  AppRequestState requests;
  FakePorts ports;
  const SayLine say = [](std::string_view) {};
  const Sessions two = {{"c1", "Desk"}, {"c2", "Ops"}};
  // Same ids and same order as `two`, with one title changed: the smallest difference that must
  // still reach the pane.
  const Sessions renamed = {{"c1", "Desk"}, {"c2", "Ops room"}};
  // The steps build on each other: `asks` is a running total, and `names` is what the pane shows
  // after the pump, including names kept from an earlier step.
  struct Step {
    std::optional<std::uint64_t> hub_rev;
    std::optional<Sessions> sessions;
    int asks;           // sessions asked for so far
    Sessions names;     // the pane's channel names after the pump
    bool model_moved;   // the pane's choices moved in this pump
  } steps[] = {
      {std::nullopt, two, 0, {}, false},  // no hub
      {1, two, 1, two, true},
      {1, renamed, 1, two, false},        // the hub did not move
      {2, two, 2, two, false},            // an equal list is dropped
      {3, renamed, 3, renamed, true},     // one title differs
      {4, std::nullopt, 4, renamed, false},  // the hub is not live: nothing to hand on
      {5, Sessions{}, 5, {}, true},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& st = steps[i];
    ports.hub_rev = st.hub_rev;
    ports.sessions = st.sessions;
    // Read before the pump, since the check below is whether this one step moved the revision, not
    // what its value is.
    const std::uint64_t before = slot->model().choices_revision;
    pump_wire(*slot, state, requests, ports, 0, say);
    EXPECT_EQ(ports.session_asks, st.asks) << i;
    EXPECT_EQ(names_of(*slot), st.names) << i;
    EXPECT_EQ(slot->model().choices_revision != before, st.model_moved) << i;
  }
}

TEST_F(WirePump, TheMockArmKeepsItsOwnChannelNames) {
  settle();
  const auto names = names_of(*slot);
  // With a hub revision and a session list both present, a live slot would ask; the mock arm must
  // not, and must keep its own names.
  ports.hub_rev = 1;
  ports.sessions = std::vector<std::pair<std::string, std::string>>{{"c1", "Desk"}};
  pump();
  EXPECT_EQ(ports.session_asks, 0);
  EXPECT_EQ(names_of(*slot), names);
}

// ---- 7: wire views ---------------------------------------------------------

dashboard_persist::DefinitionDoc doc(std::string_view tabs, std::string_view config) {
  // Puts the given tabs into a single panel at the root and the given members into the config
  // object. The doubled braces are fmt's escape for literal ones, so only the two `{}` are filled
  // in.
  auto d = dashboard_persist::DefinitionDoc::parse(
      fmt::format(R"({{"format":1,"root":{{"kind":"panel","tabs":[{}]}},"config":{{{}}}}})", tabs, config));
  // A function that returns a value cannot use ASSERT_TRUE, so a failed parse is reported here and
  // an empty document is returned in its place.
  EXPECT_TRUE(d);
  return d ? *d : dashboard_persist::DefinitionDoc{};
}

TEST_F(WirePump, WireViewsComeFromTheShownDocumentsOnlyAndABadSpecIsSaid) {
  settle();
  // Must hold a value before the pump, as it is the move from no revision to 1 that has the
  // documents collected.
  ports.host_rev = 1;
  // Of the eight tabs two give a view: v1, a data view, and v2, a table. v3 is a chart, v4 takes
  // its source from a feed, v5 has a number for a name, v6 is no object, and v7 holds no spec.
  ports.docs.emplace_back(
      "Risk", doc(R"({"title":"a","type_id":"dataview.v1","instance_id":"v1"},
                     {"title":"b","type_id":"table.v1","instance_id":"v2"},
                     {"title":"c","type_id":"chart.v1","instance_id":"v3"},
                     {"title":"d","type_id":"dataview.v1","instance_id":"v4"},
                     {"title":"e","type_id":"dataview.v1","instance_id":"v5"},
                     {"title":"f","type_id":"dataview.v1","instance_id":"v6"},
                     {"title":"g","type_id":"dataview.v1","instance_id":"v7"},
                     {"title":"h","type_id":"dataview.v1","instance_id":"V1"})",
                  R"("v1":{"dataViewSpec":{"name":"Exposure"}},
                     "v2":{"dataViewSpec":{"name":"Limits"}},
                     "v3":{"dataViewSpec":{"name":"Chart"}},
                     "v4":{"source":"feed","dataViewSpec":{"name":"Fed"}},
                     "v5":{"dataViewSpec":{"name":5}},
                     "v6":"not an object",
                     "v7":{})"));  // V1 has no configuration: a key is matched exactly
  pump();
  const auto& views = slot->model().views;
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].dashboard, "Risk");
  EXPECT_EQ(views[0].view, "a");  // the tab's title, as the dashboard shows it
  EXPECT_EQ(views[0].spec.name, "Exposure");
  EXPECT_EQ(views[1].view, "b");
  // The one line is for v5, whose spec is there but cannot be decoded. v6, v7 and V1 have no spec
  // to decode and are passed over silently.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].starts_with("[dvtab] config's dataViewSpec did not decode ("));
  EXPECT_TRUE(said[0].ends_with(") -- the tab opens with no spec\n"));
  // The host did not move: nothing is collected again.
  ports.docs.clear();
  pump();
  EXPECT_EQ(slot->model().views.size(), 2u);
  // It moved, and no document is shown any more: the list empties.
  ports.host_rev = 2;
  pump();
  EXPECT_TRUE(slot->model().views.empty());
}

// A view is offered by the name a user knows it by (its tab's title, else
// its view's name, else only its instance id), never twice alike: a label
// met again, in one dashboard or in two of one name, is told apart by its
// place.
TEST_F(WirePump, WireViewsAreNamedAsTheDashboardsNameThemAndNeverTwiceAlike) {
  settle();
  ports.host_rev = 1;
  // i-2 has a blank title and falls back to its view's name, "Limits"; i-3 has both blank and
  // falls back to its id. i-4 repeats "Exposure" and becomes "Exposure (2)", so i-5, really titled
  // that, must become "Exposure (2) (2)".
  ports.docs.emplace_back(
      "Risk", doc(R"x({"title":"Exposure","type_id":"dataview.v1","instance_id":"i-1"},
                      {"title":"  ","type_id":"dataview.v1","instance_id":"i-2"},
                      {"title":"","type_id":"table.v1","instance_id":"i-3"},
                      {"title":"Exposure","type_id":"dataview.v1","instance_id":"i-4"},
                      {"title":"Exposure (2)","type_id":"dataview.v1","instance_id":"i-5"})x",
                  R"("i-1":{"dataViewSpec":{"name":"Exposure by strategy"}},
                     "i-2":{"dataViewSpec":{"name":"Limits"}},
                     "i-3":{"dataViewSpec":{"name":" "}},
                     "i-4":{"dataViewSpec":{"name":"Exposure by desk"}},
                     "i-5":{"dataViewSpec":{"name":"Other"}})"));
  // Reuses the instance id i-1 in another dashboard, which is no clash: labels are told apart by
  // dashboard and name, not by id.
  ports.docs.emplace_back("FX Desk", doc(R"({"title":"Majors","type_id":"dataview.v1","instance_id":"i-1"})",
                                         R"("i-1":{"dataViewSpec":{"name":"Majors"}})"));
  // A second dashboard called "Risk". Its "Exposure" meets two labels already taken, the plain one
  // and "(2)", so it ends as "Exposure (3)".
  ports.docs.emplace_back("Risk", doc(R"({"title":"Exposure","type_id":"dataview.v1","instance_id":"i-1"})",
                                      R"("i-1":{"dataViewSpec":{"name":"Exposure"}})"));
  pump();
  std::vector<std::string> labels;
  for (const wire_pane::ViewChoice& v : slot->model().views) labels.push_back(v.label());
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "Risk \u203a Exposure", "Risk \u203a Limits", "Risk \u203a i-3", "Risk \u203a Exposure (2)",
                        "Risk \u203a Exposure (2) (2)", "FX Desk \u203a Majors", "Risk \u203a Exposure (3)"}));
  // A card of a shown dashboard published as a feed seeds the form with the
  // list's entry for its tab, so the form finds it there.
  dataview::DataViewSpec spec;
  spec.name = "Exposure by desk";
  ports.names[1] = "Risk";
  // Dashboard 1 is the first document, and i-4 is its fourth tab, so the entry to be found is
  // views[3].
  ports.publish = {PublishRequest{1, "i-4", spec}};
  pump();
  ASSERT_EQ(ports.asks.size(), 1u);
  const auto& seeded = *std::get<studio::StudioInboxRequest::NewSubscription>(ports.asks[0].v).prefill;
  // The seeded form must match the list's entry and carry its numbered label. The spec's name,
  // "Exposure by desk", stays as it was requested and does not replace the label.
  EXPECT_TRUE(seeded.same_view(slot->model().views[3]));
  EXPECT_EQ(seeded.label(), "Risk \u203a Exposure (2)");
  EXPECT_EQ(seeded.spec.name, "Exposure by desk");
}

// ---- 8: published feeds ----------------------------------------------------

TEST_F(WirePump, PublishedFeedsAreHandedOnOnlyWhenTheListingMoved) {
  pump();
  ASSERT_EQ(ports.feeds.size(), 1u);
  EXPECT_EQ(ports.feeds[0].feeds.size(), 3u);  // the mock's three subscriptions with views
  pump(kNow + 1000);
  EXPECT_EQ(ports.feeds.size(), 1u);
  // Cancelling a schedule moves the listing. The first row is one of the three with a view, so the
  // next catalogue has two feeds.
  slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::CancelSchedule{slot->model().rows[0].id}});
  pump(kNow + 2000);
  // A second pump after the change: together the two may hand on just one new catalogue.
  pump(kNow + 3000);
  ASSERT_EQ(ports.feeds.size(), 2u);
  EXPECT_EQ(ports.feeds[1].feeds.size(), 2u);
}

// ---- 9: the modal hosts' requests ------------------------------------------

TEST_F(WirePump, PublishAsFeedSeedsTheFormAndTheLastRequestIsTheOrigin) {
  settle();
  dataview::DataViewSpec named;
  named.name = "Exposure";
  dataview::DataViewSpec blank;
  // A name of spaces counts as no name, so the form for this request is labelled with its instance
  // id, "tab-b".
  blank.name = "  ";
  ports.names[1] = "Risk";
  // Both requests arrive in one pump. Each seeds a form, but there is room for one origin, and the
  // later request, tab-b on dashboard 2, keeps it.
  ports.publish = {PublishRequest{1, "tab-a", named}, PublishRequest{2, "tab-b", blank}};
  ports.open = {{"Holdings Watch", "eu"}};
  pump();
  EXPECT_EQ(said, (std::vector<std::string>{
                      "[wire] publish as feed: 'tab-a' on Risk -> the Wire section's New Subscription, seeded\n",
                      "[wire] publish as feed: 'tab-b' on Dashboard -> the Wire section's New Subscription, seeded\n",
                      "[wire] open in Studio \u203a Wire: Holdings Watch \u00b7 eu\n"}));
  // The publish requests come first and the open request after them, in the same order as the
  // lines.
  ASSERT_EQ(ports.asks.size(), 3u);
  const auto& first = *std::get<studio::StudioInboxRequest::NewSubscription>(ports.asks[0].v).prefill;
  EXPECT_EQ(first.dashboard, "Risk");
  // No document is shown in this test, so there is no list entry to take the label from, and the
  // view's own name is used.
  EXPECT_EQ(first.view, "Exposure");
  EXPECT_EQ(first.spec.name, "Exposure");
  EXPECT_EQ(std::get<studio::StudioInboxRequest::NewSubscription>(ports.asks[1].v).prefill->view, "tab-b");
  EXPECT_EQ(std::get<studio::StudioInboxRequest::OpenInWire>(ports.asks[2].v).feed,
            (wire::FeedAddress{"Holdings Watch", "eu"}));
  ASSERT_TRUE(state.origin);
  EXPECT_EQ(state.origin->dashboard, 2u);
  EXPECT_EQ(state.origin->instance_id, "tab-b");
  // Three requests in one pump still make one switch to the Studio and one repaint.
  EXPECT_EQ(ports.studio_switches, 1);
  EXPECT_EQ(count_mark("damage"), 1u);
  said.clear();
  pump();  // nothing new: no switch, no line
  EXPECT_EQ(ports.studio_switches, 1);
  EXPECT_TRUE(said.empty());
}

// ---- 11-13: Publish now ----------------------------------------------------

TEST_F(WirePump, PublishNowWaitsWhileThePromptIsAnotherAsksAndPublishesOnTheSecondButton) {
  settle();
  const std::string id = slot->model().rows[0].id;
  state.actions.push_back(WireAction{WireAction::PublishNow{id}});
  // The root prompt is shared. The action must stay queued while another ask holds it, or the
  // confirmation would take over that dialog.
  ports.rename = true;  // a tab rename holds the prompt
  pump();
  EXPECT_FALSE(ports.prompt.open);
  EXPECT_EQ(state.actions.size(), 1u);
  ports.rename = false;
  requests.pending_drop = "sales";  // then a drop confirmation
  pump();
  EXPECT_FALSE(ports.prompt.open);
  requests.pending_drop.reset();
  pump();
  ASSERT_TRUE(ports.prompt.open);
  EXPECT_EQ(ports.prompt.owner, kPublishPromptOwner);
  EXPECT_EQ(ports.prompt.spec->title, "Publish now?");
  // The id moves from the queue to `pending_publish` when the prompt opens; from here on the
  // answer is matched to this id.
  EXPECT_EQ(state.pending_publish, id);
  EXPECT_TRUE(state.actions.empty());
  // Popups were dismissed once over three pumps, so the two that had to wait left them alone.
  EXPECT_EQ(ports.dismissals, 1);
  // A rename opens meanwhile: the answer waits, with its line.
  ports.rename = true;
  said.clear();
  pump();
  EXPECT_EQ(said, (std::vector<std::string>{fmt::format(
                      "[wire] publish now \"{}\": the root dialog is another ask's this frame -- the confirm's answer "
                      "waits\n",
                      id)}));
  ports.rename = false;
  said.clear();
  // Button 1 confirms and button 0 cancels. The answer is read by the next pump, not at the moment
  // of the choice.
  ports.prompt.choose(1);
  pump();
  EXPECT_EQ(said, (std::vector<std::string>{
                      fmt::format("[wire] publish now (the hub's row menu, confirmed): schedule {}\n", id)}));
  EXPECT_FALSE(state.pending_publish);
  // One intent in total: neither opening the prompt nor the pump that waited may have sent
  // anything.
  ASSERT_EQ(slot->model().intents.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<wire_pane::WireIntent::PublishNow>(slot->model().intents[0].v));
}

TEST_F(WirePump, APublishNowAnsweredWithCancelSendsNothing) {
  settle();
  // The quote inside the id shows that the cancel line escapes it.
  state.actions.push_back(WireAction{WireAction::PublishNow{"sched\"1"}});
  pump();
  ASSERT_TRUE(ports.prompt.open);
  ports.prompt.choose(0);
  said.clear();
  pump();
  EXPECT_EQ(said, (std::vector<std::string>{"[wire] publish now \"sched\\\"1\": cancelled\n"}));
  EXPECT_TRUE(slot->model().intents.empty());
}

TEST_F(WirePump, ASecondPublishNowWaitsForTheFirstConfirmation) {
  settle();
  state.actions.push_back(WireAction{WireAction::PublishNow{"a"}});
  state.actions.push_back(WireAction{WireAction::PublishNow{"b"}});
  pump();
  EXPECT_EQ(state.pending_publish, "a");
  // A single confirmation can be pending, so "b" stays in the queue while "a" is being asked.
  ASSERT_EQ(state.actions.size(), 1u);
  ports.prompt.choose(0);
  pump();  // "a" answered; "b" opens in the same pump
  EXPECT_EQ(state.pending_publish, "b");
  EXPECT_TRUE(state.actions.empty());
}

TEST_F(WirePump, BeforeTheBootEveryActionWaitsInOrder) {
  settle();
  // Set after settle(), so the listing has landed and only the actions are held back.
  ports.ready = false;
  state.actions.push_back(WireAction{WireAction::PublishNow{"a"}});
  state.actions.push_back(WireAction{WireAction::ShowOnDashboard{{"c", "t"}}});
  pump();
  ASSERT_EQ(state.actions.size(), 2u);
  // The publish is still in front, so waiting neither drops the actions nor changes their order.
  EXPECT_TRUE(std::holds_alternative<WireAction::PublishNow>(state.actions[0].v));
  EXPECT_FALSE(ports.prompt.open);
  EXPECT_TRUE(ports.menus.empty());
}

// ---- 11, 13, 14: Show on dashboard ---------------------------------------

// ---- 10: the hub's row picks -----------------------------------------------

// Each pick in this host's spelling becomes its wire action, in order; any
// other spelling is dropped with its line (the text in its quoted form).
TEST_F(WirePump, HubRowPicksBecomeWireActionsInOrderAndOtherSpellingsAreSaid) {
  settle();
  // The ASCII unit separator, which splits a pick into its verb and fields. Being a control
  // character, it is unlikely to occur in a channel or topic name.
  const std::string us = "\x1f";
  // In order: no id field, an empty id, one field too many, a feed without its topic, a verb with
  // a capital letter, and an unknown verb.
  const std::vector<std::string> rejected = {"publish",  "publish" + us,           "publish" + us + "a" + us + "b",
                                             "show" + us + "one", "Show" + us + "a" + us + "b", "bogus" + us + "x"};
  // Bad picks stand between the good ones, which shows that a dropped pick does not stop those
  // after it.
  ports.picks = {"publish" + us + "s-1", rejected[0], "show" + us + "Holdings Watch" + us + "eu", rejected[1],
                 "changes" + us + "Holdings Watch" + us + "eu", rejected[2], rejected[3], rejected[4], rejected[5]};
  ports.ready = false;  // every action waits, so the queue shows what the picks made
  pump();
  EXPECT_TRUE(ports.picks.empty());
  ASSERT_EQ(state.actions.size(), 3u);
  EXPECT_EQ(std::get<WireAction::PublishNow>(state.actions[0].v).id, "s-1");
  EXPECT_EQ(std::get<WireAction::ShowOnDashboard>(state.actions[1].v).feed,
            (wire::FeedAddress{"Holdings Watch", "eu"}));
  EXPECT_EQ(std::get<WireAction::ShowChanges>(state.actions[2].v).feed, (wire::FeedAddress{"Holdings Watch", "eu"}));
  std::vector<std::string> lines;
  // The expected lines follow the order of `rejected`, which is also the order in which these
  // picks appear in the list above.
  for (const std::string& r : rejected)
    lines.push_back(fmt::format("[wire] hub row pick {} is not this host's spelling; dropped\n", base::debug_quote(r)));
  EXPECT_EQ(said, lines);

  // Once booted, Publish now opens the confirmation, Show on dashboard the
  // menu, and Show changes, with no two publications of that feed loaded,
  // says so and is not retried.
  ports.ready = true;
  said.clear();
  pump();
  EXPECT_TRUE(ports.prompt.open);
  EXPECT_EQ(state.pending_publish, "s-1");
  // The menu opens in the same pump as the confirmation: an open publish prompt does not hold back
  // the other kinds of action.
  EXPECT_EQ(ports.menus, (std::vector<wire::FeedAddress>{{"Holdings Watch", "eu"}}));
  EXPECT_TRUE(state.actions.empty());
  EXPECT_TRUE(ports.changes.empty());
  EXPECT_EQ(said, (std::vector<std::string>{"[hub] Show changes: Holdings Watch \u00b7 eu needs two loaded "
                                            "publications\n"}));
}

TEST_F(WirePump, ShowOnDashboardOpensTheMenuAndLeavesOtherRequestsForTheirStage) {
  settle();
  // Two requests share the queue, and the pump may take out only its own. The DropSchema stays for
  // the stage that handles it.
  requests.queue->push_back(AppRequest{AppRequest::DropSchema{"sales"}});
  requests.queue->push_back(AppRequest{AppRequest::ShowOnDashboard{"Holdings Watch", "eu"}});
  ports.menu_free = false;  // another modal is open: the action waits
  pump();
  EXPECT_TRUE(ports.menus.empty());
  ASSERT_EQ(requests.queue->size(), 1u);
  EXPECT_EQ((*requests.queue)[0].number(), 5);
  // The refused request has already left the app's queue and waits among the pump's actions, from
  // where the next pump tries it again.
  ASSERT_EQ(state.actions.size(), 1u);
  ports.menu_free = true;
  pump();
  EXPECT_EQ(ports.menus, (std::vector<wire::FeedAddress>{{"Holdings Watch", "eu"}}));
  EXPECT_TRUE(state.actions.empty());
  // One dismissal over two pumps: popups are left alone while the menu cannot open.
  EXPECT_EQ(ports.dismissals, 1);
}

TEST_F(WirePump, TheDashboardPickOpensAFeedTabInThePickedOrANewDashboard) {
  struct Case {
    std::optional<std::uint64_t> dashboard;
    bool opens;
    std::optional<std::tuple<std::size_t, bool>> tab;  // (index, prefer existing)
    std::string line;
  };
  // With ids 11 and 12, picking 12 gives index 1 and a tab of its own. No id adds a dashboard at
  // index 2, where an existing panel is preferred. 77 is not in the list, and 11 is found but its
  // panel will not open.
  const std::vector<Case> cases = {
      {12, true, std::tuple<std::size_t, bool>{1, false},
       "[wire] show on dashboard: 'tab-new' follows c \u00b7 t on dashboard #1\n"},
      {std::nullopt, true, std::tuple<std::size_t, bool>{2, true},
       "[wire] show on dashboard: 'tab-new' follows c \u00b7 t on dashboard #2\n"},
      {77, true, std::nullopt, "[wire] show on dashboard 77: the dashboard closed before the pick landed; dropped\n"},
      {11, false, std::nullopt, "[wire] show on dashboard: no data view panel could be opened for c/t; dropped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A full reset, because the second case adds a dashboard to `ids` that would otherwise still
    // be there for the later ones.
    ports = FakePorts{};
    settle();
    ports.panel_opens = c.opens;
    // Set after settle(), whose own pump would otherwise take the pick and have its line cleared.
    ports.pick = FeedPick{c.dashboard, {"c", "t"}};
    pump();
    EXPECT_EQ(said, (std::vector<std::string>{c.line}));
    if (c.tab) {
      ASSERT_EQ(ports.tabs.size(), 1u);
      EXPECT_EQ(std::get<0>(ports.tabs[0]), std::get<0>(*c.tab));
      EXPECT_EQ(std::get<1>(ports.tabs[0]), (wire::FeedAddress{"c", "t"}));
      EXPECT_EQ(std::get<2>(ports.tabs[0]), std::get<1>(*c.tab));
      // The dashboard brought forward must be the one that received the tab.
      EXPECT_EQ(ports.forward, (std::vector<std::size_t>{std::get<0>(*c.tab)}));
      EXPECT_EQ(count_mark("input"), 1u);
      EXPECT_EQ(ports.dashboards_switches, 1);
    } else {
      // A dropped pick leaves the user where they were: nothing comes forward and the view does
      // not switch.
      EXPECT_TRUE(ports.forward.empty());
      EXPECT_EQ(ports.dashboards_switches, 0);
    }
  }
}

// The Hub window's "Show on dashboard · {name}": its pick names the
// dashboard, so no menu asks for one; the feed lands there as that menu's
// answer would, and a dashboard closed meanwhile is said.
TEST_F(WirePump, AShowPickNamingItsDashboardOpensTheFeedThereWithoutTheMenu) {
  settle();
  const std::string us = "\x1f";
  // A fourth field names the dashboard by id. 12 is index 1 in the fake's list, while 77 is in no
  // list and must be dropped.
  ports.picks = {"show" + us + "Holdings Watch" + us + "eu" + us + "12",
                 "show" + us + "Holdings Watch" + us + "us" + us + "77"};
  pump();
  EXPECT_TRUE(ports.menus.empty()) << "no dashboard menu";
  EXPECT_TRUE(state.actions.empty());
  // Both picks are used up, the dropped one as well, so neither is tried again in the next pump.
  EXPECT_TRUE(state.chosen.empty());
  ASSERT_EQ(ports.tabs.size(), 1u);
  EXPECT_EQ(std::get<0>(ports.tabs[0]), 1u);
  EXPECT_EQ(std::get<1>(ports.tabs[0]), (wire::FeedAddress{"Holdings Watch", "eu"}));
  EXPECT_FALSE(std::get<2>(ports.tabs[0])) << "a panel of its own beside the dashboard's last";
  EXPECT_EQ(ports.forward, (std::vector<std::size_t>{1}));
  EXPECT_EQ(ports.dashboards_switches, 1);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "[wire] show on dashboard: 'tab-new' follows Holdings Watch \u00b7 eu on dashboard #1\n",
                      "[wire] show on dashboard 77: the dashboard closed before the pick landed; dropped\n"}));
  // Before the boot the pick waits, in its order.
  ports = FakePorts{};
  said.clear();
  ports.ready = false;
  ports.picks = {"show" + us + "c" + us + "t" + us + "11"};
  pump();
  // The pick has left the fake's list by now, so the pump itself has to hold it until the boot.
  EXPECT_TRUE(ports.tabs.empty());
  ports.ready = true;
  pump();
  ASSERT_EQ(ports.tabs.size(), 1u);
  // Id 11 is the first dashboard, hence index 0.
  EXPECT_EQ(std::get<0>(ports.tabs[0]), 0u);
}

}  // namespace

namespace {

// Show changes: the feed's two latest fires (the mock wire's when the hub
// has none) go to the inspector; a feed without two says so.
TEST_F(WirePump, ShowChangesHandsTheFeedsTwoLatestFiresToTheInspector) {
  settle();
  const wire::WireSchedule schedule = wire::MockWire::seed().front();
  // The test depends on the first seeded schedule being one with a view and not a signal; if the
  // seed changes, it stops here with a clear failure.
  ASSERT_TRUE(!schedule.is_signal && schedule.spec);
  const wire::FeedAddress feed = schedule.feed;
  state.actions.push_back(WireAction{WireAction::ShowChanges{feed}});
  pump();
  ASSERT_TRUE(ports.changes.empty());
  EXPECT_EQ(said, (std::vector<std::string>{"[hub] Show changes: Holdings Watch \u00b7 positions needs two loaded "
                                            "publications\n"}));
  EXPECT_TRUE(state.actions.empty()) << "said once, not retried";

  // Two Publish nows of the feed's schedule make the mock's two latest.
  for (std::uint64_t i = 1; i <= 2; ++i) {
    slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::PublishNow{schedule.id}});
    // A pump after each publish, at kNow + 1000 and then kNow + 2000, gives each its own turn and
    // time, so two separate fires result.
    pump(kNow + i * 1000);
  }
  ASSERT_TRUE(slot->mock_publications(feed));
  said.clear();
  // The action has to be queued again, as the first one was dropped after its line.
  state.actions.push_back(WireAction{WireAction::ShowChanges{feed}});
  pump();
  EXPECT_TRUE(said.empty());
  ASSERT_EQ(ports.changes.size(), 1u);
  EXPECT_EQ(ports.changes[0].first, "Holdings Watch \u00b7 positions");
  auto* fires = std::get_if<tavrin_wire::inspect::FirePair::Decoded>(&ports.changes[0].second.fires);
  // The first test rules out another alternative in the variant, and the second an empty value,
  // before the line below reads through both.
  ASSERT_TRUE(fires && *fires);
  // Different ids prove that the pair holds two publications and not the latest one twice.
  EXPECT_NE((*fires)->first.id, (*fires)->second.id);
}

}  // namespace
