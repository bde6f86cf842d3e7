// Reconcile cadence and revision skips, the record's open and satellite
// lists, the handoff to the real writer thread, and the data-hub exchange
// with the tab queries on a fake hub.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document-host/tests/fixture.hpp"

namespace document_host::testing {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;
using O = dp::DashboardOutcome;

// Drives the host's reconcile with hand-built windows and a clock the tests move through steady_.
// A ScreenEntry holds a raw pointer to its content, so contents_ owns the fakes that show() makes,
// and they outlive any entry or copied satellite window that a test passes on.
class Reconcile : public SignedInHostTest {
 protected:
  // A stored document on screen, its content showing tab `title`.
  FakeDashboard& show(std::uint64_t key, std::string id, std::string title, std::vector<ScreenEntry>& window) {
    DocEntry e;
    e.owner = "alice";
    // The id is copied into the name before the next line moves it away; swapped, the name would
    // come from a moved-from string.
    e.name = id;
    e.doc_id = std::move(id);
    // Stored and current layouts are built from the same title, and the content below shows that
    // title too, so a new dashboard starts out unchanged and a later change comes from the test.
    e.stored = doc_of(title);
    e.current = doc_of(title);
    e.handle = std::make_shared<const std::uint64_t>(key);
    host_->put_doc(key, std::move(e));
    auto content = std::make_unique<FakeDashboard>();
    content->described[1] = {PaneTab{title, std::string("dataview.v1"), "i-" + title, nullptr, nullptr}};
    // The raw pointer is taken before the content moves into contents_. The caller's choice of
    // window decides whether the dashboard counts as open in the main window or as a satellite.
    window.push_back(ScreenEntry{key, "Dash", content.get(), nullptr});
    contents_.push_back(std::move(content));
    return *contents_.back();
  }
  // Replaces the layout but leaves rev alone, so a test can move the layout and the revision
  // separately.
  void shows_tab(FakeDashboard& d, std::string title) {
    d.described[1] = {PaneTab{title, std::string("dataview.v1"), "i-" + title, nullptr, nullptr}};
  }
  // Runs one reconcile and returns what it wrote to stderr; tests that ignore the result still
  // keep that text out of their output. Satellites passed as {sat} are copies, so a change to sat
  // shows up in the next call, not in an earlier one.
  std::string pass(bool forced, const std::vector<SatelliteWindow>& sats = {}) {
    ::testing::internal::CaptureStderr();
    host_->reconcile(main_, sats, forced);
    return ::testing::internal::GetCapturedStderr();
  }

  MainWindow main_;
  std::vector<std::unique_ptr<FakeDashboard>> contents_;
};

TEST_F(Reconcile, CadenceAndRevisionSkips) {
  FakeDashboard& d = show(1, "d-1", "A", main_.dashboards);
  steady_ += 300ms;
  pass(false);
  EXPECT_FALSE(host_->docs().at(1).changed());
  // The layout moved but the revision did not: an unforced pass skips it.
  shows_tab(d, "B");
  steady_ += 300ms;
  pass(false);
  EXPECT_FALSE(host_->docs().at(1).changed());
  // The revision moved, but only 100 ms passed: no pass at all.
  d.rev = 2;
  steady_ += 100ms;
  pass(false);
  EXPECT_FALSE(host_->docs().at(1).changed());
  // The clock is now 900 ms past its start and the last pass that ran was at 600, so 300 ms have
  // gone by and the revision has moved to 2: this pass walks and finds tab B.
  steady_ += 200ms;
  pass(false);
  EXPECT_TRUE(host_->docs().at(1).changed());
  // A forced pass always walks.
  shows_tab(d, "A");
  // Neither the clock nor the revision has moved since the pass before. The layout matches the
  // stored one again, so changed() falls back to false: it follows the comparison and does not
  // stick once set.
  pass(true);
  EXPECT_FALSE(host_->docs().at(1).changed());
}

TEST_F(Reconcile, MissingRevisionIsWalkedEveryPassAndWarnedOnce) {
  FakeDashboard& d = show(1, "d-1", "A", main_.dashboards);
  d.rev.reset();
  steady_ += 300ms;
  EXPECT_THAT(pass(false), HasSubstr("holds a content that cannot say whether it moved (revision None)"));
  shows_tab(d, "B");
  steady_ += 300ms;
  // The warning is not repeated, yet tab B is still picked up below: without a revision there is
  // nothing to base a skip on.
  EXPECT_EQ(pass(false), "");
  EXPECT_TRUE(host_->docs().at(1).changed());
}

TEST_F(Reconcile, BusyContentsSettleOnlyWhenForced) {
  FakeDashboard& d = show(1, "d-1", "A", main_.dashboards);
  d.is_busy = true;
  shows_tab(d, "B");
  steady_ += 300ms;
  // The interval has passed, but an unforced pass leaves a busy content alone: it is not settled
  // and its move to tab B goes unnoticed until the forced pass.
  pass(false);
  EXPECT_FALSE(host_->docs().at(1).changed());
  EXPECT_EQ(d.settled, 0);
  pass(true);
  EXPECT_EQ(d.settled, 1);
  EXPECT_TRUE(host_->docs().at(1).changed());
}

TEST_F(Reconcile, RecordListsFollowTheWindows) {
  show(1, "d-1", "A", main_.dashboards);
  show(2, "d-2", "A", main_.dashboards);
  SatelliteWindow sat;
  sat.x = 10, sat.y = 20, sat.w = 300, sat.h = 200;
  show(3, "d-3", "A", sat.dashboards);
  // The selection is a zero-based index into the main window's dashboards, so 1 means d-2, and the
  // record stores that id instead of the index.
  main_.selected = 1;
  pass(true, {sat});
  const auto& rec = host_->record();
  ASSERT_EQ(rec.open.size(), 2u);
  EXPECT_EQ(rec.open[0].id, "d-1");
  EXPECT_EQ(rec.open[1].id, "d-2");
  ASSERT_EQ(rec.satellites.size(), 1u);
  EXPECT_EQ(rec.satellites[0].id, "d-3");
  EXPECT_EQ(rec.satellites[0].w, 300.0f);
  EXPECT_EQ(rec.selected, std::optional<std::string>("d-2"));
  EXPECT_EQ(host_->satellite_of().at(3), (Rect4{10, 20, 300, 200}));

  // Moving the satellite and back before the next pass marks nothing.
  host_->handoff_record(true);
  ASSERT_FALSE(host_->record_dirty());
  pass(true, {sat});
  EXPECT_FALSE(host_->record_dirty());
  // Closing the satellite removes its dashboard from the record.
  pass(true, {});
  EXPECT_TRUE(host_->record().satellites.empty());
  // The host drops the document as well as the record entry once no window shows it.
  EXPECT_FALSE(host_->docs().contains(3));
}

// Each pass writes its lists over the ones it kept from the pass before: a
// pass after a longer or a shorter one holds exactly the windows'
// dashboards (ids too long to be held inline), and one that changes
// nothing marks nothing.
TEST_F(Reconcile, RecordListsFollowEachPassAsDashboardsComeAndGo) {
  // With its digit an id is 26 characters long, more than the common standard libraries keep
  // inside the string object, so overwriting a kept entry deals with heap storage.
  const std::string id = "dashboard-with-a-long-id-";
  for (int i = 1; i <= 3; ++i) show(i, id + std::to_string(i), "A", main_.dashboards);
  SatelliteWindow sat;
  sat.w = 300, sat.h = 200;
  show(4, id + "4", "A", sat.dashboards);
  show(5, id + "5", "A", sat.dashboards);
  main_.selected = 2;
  // Both lambdas read the record afresh at each call and keep its order, so the comparisons check
  // order as well as content.
  const auto opens = [&] {
    std::vector<std::string> out;
    for (const dp::OpenRef& o : host_->record().open) out.push_back(o.id);
    return out;
  };
  const auto satellites = [&] {
    std::vector<std::string> out;
    for (const dp::SatelliteRef& r : host_->record().satellites) out.push_back(r.id);
    return out;
  };
  pass(true, {sat});
  EXPECT_EQ(opens(), (std::vector<std::string>{id + "1", id + "2", id + "3"}));
  EXPECT_EQ(satellites(), (std::vector<std::string>{id + "4", id + "5"}));
  EXPECT_EQ(host_->record().selected, std::optional<std::string>(id + "3"));

  // Two leave the main window and one the satellite; nothing is selected.
  main_.dashboards.erase(main_.dashboards.begin(), main_.dashboards.begin() + 2);
  sat.dashboards.pop_back();
  // The index has to go along with the dashboards: 2 would point past the single one left in the
  // main window.
  main_.selected.reset();
  pass(true, {sat});
  EXPECT_EQ(opens(), (std::vector<std::string>{id + "3"}));
  EXPECT_EQ(satellites(), (std::vector<std::string>{id + "4"}));
  EXPECT_EQ(host_->record().selected, std::nullopt);

  // One opens after them and is selected.
  show(6, id + "6", "A", main_.dashboards);
  // Dashboard 6 was appended behind 3, which puts it at index 1.
  main_.selected = 1;
  pass(true, {sat});
  EXPECT_EQ(opens(), (std::vector<std::string>{id + "3", id + "6"}));
  EXPECT_EQ(satellites(), (std::vector<std::string>{id + "4"}));
  EXPECT_EQ(host_->record().selected, std::optional<std::string>(id + "6"));
  // Shows that the changes did mark the record, which gives the clean state after the handoff its
  // meaning.
  ASSERT_TRUE(host_->record_dirty());

  host_->handoff_record(true);
  ASSERT_FALSE(host_->record_dirty());
  pass(true, {sat});
  EXPECT_FALSE(host_->record_dirty());
  EXPECT_EQ(opens(), (std::vector<std::string>{id + "3", id + "6"}));
}

TEST_F(Reconcile, AwaitedOpensAndTheFrontStayInTheRecord) {
  dp::DashboardUserState rec;
  rec.open = {dp::OpenRef{"d-1", dp::VersionRef::pin(2)}, dp::OpenRef{"d-9", dp::VersionRef::latest()}};
  rec.selected = "d-9";
  // The record must be in place before reopen_workspace, which takes the dashboards to load and
  // the front from it.
  host_->record() = rec;
  host_->reopen_workspace();  // d-9 first, front d-9; both awaited
  EXPECT_EQ(host_->front(), std::optional<std::string>("d-9"));
  // d-1 lands; d-9 is still loading.
  svc_->posted.push_back(O{O::Loaded{dp::LoadedDashboard{dp::DashboardSummary{"d-1", "alice", "", "One"}, 2,
                                                         doc_of("A"), {}},
                                     svc_->last_id()}});
  ::testing::internal::CaptureStderr();
  auto arrivals = host_->pump_outcomes();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(arrivals.size(), 1u);
  FakeDashboard content;
  content.described[1] = {PaneTab{"A", std::string("dataview.v1"), "i-A", nullptr, nullptr}};
  // The key comes from the arrival, since the host chose it when the document landed; a made-up
  // key would not match the loaded document.
  main_.dashboards.push_back(ScreenEntry{arrivals[0].content.id, "One", &content, nullptr});
  // Only d-1 is on screen and main_.selected is unset. d-9 stays listed because it is still
  // awaited, and the record keeps its own order although d-9 was requested first.
  pass(true);
  const auto& open = host_->record().open;
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].id, "d-1");
  EXPECT_EQ(open[0].pin, dp::VersionRef::pin(2)) << "the pin is kept";
  EXPECT_EQ(open[1].id, "d-9");
  EXPECT_EQ(host_->record().selected, std::optional<std::string>("d-9")) << "no selection yet: the front stays";
}

TEST_F(Reconcile, HandoffWritesOnTheWriterThreadAtMostOnceASecond) {
  show(1, "d-1", "A", main_.dashboards);
  steady_ += 300ms;
  pass(false);  // marks the record dirty; less than a second since the start
  EXPECT_TRUE(host_->record_dirty());
  // The clock stands at 1300 ms. The pass at 300 ms could only mark the record; now more than a
  // second has gone by and the same call hands it over.
  steady_ += 1000ms;
  pass(false);
  EXPECT_FALSE(host_->record_dirty());
  // The file is written on another thread, so the test waits for the writer before each look at
  // the disk; without that the read could come too early.
  host_->writer().wait_idle();
  auto read = dp::workspace::read_record(host_->record_path());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->open.size(), 1u);
  EXPECT_EQ(read->open[0].id, "d-1");
  // A change of the look goes to the writer at once, whatever the pace;
  // the same texts again hand nothing over.
  host_->set_look("M", "Geist", "Full");
  EXPECT_FALSE(host_->record_dirty());
  host_->writer().wait_idle();
  read = dp::workspace::read_record(host_->record_path());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->font, std::optional<std::string>("Geist"));
  // With the file gone, a needless second write would show itself by creating it again. Comparing
  // contents could not tell a rewrite from no write.
  std::filesystem::remove(host_->record_path());
  host_->set_look("M", "Geist", "Full");
  host_->writer().wait_idle();
  EXPECT_FALSE(std::filesystem::exists(host_->record_path())) << "nothing changed, nothing written";
}

TEST_F(Reconcile, AGridSwitchedOnScreenIsWrittenByTheNextPassWhateverThePace) {
  show(1, "d-1", "A", main_.dashboards);
  steady_ += 300ms;
  pass(false);
  // Clears the mark left by the first pass, so what reaches the disk below is due to the grid
  // switch.
  host_->handoff_record(true);
  // Well within both the pass's and the handoff's pace: the grid still goes.
  steady_ += 10ms;
  main_.grid = true;
  pass(false);
  EXPECT_TRUE(host_->record().grid);
  EXPECT_FALSE(host_->record_dirty());
  host_->writer().wait_idle();
  const auto read = dp::workspace::read_record(host_->record_path());
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->grid);
}

TEST_F(Reconcile, ClosedPlaceholderLeavesTheWorkspace) {
  // No window holds an entry with key 42, which is how the pass sees that the placeholder was
  // closed.
  host_->placeholders().insert_or_assign(42, "d-7");
  const std::string err = pass(true);
  EXPECT_THAT(err, HasSubstr("[persist] the placeholder for d-7 was closed -- the reference leaves the workspace"));
  EXPECT_TRUE(host_->placeholders().empty());
  EXPECT_TRUE(host_->record_dirty());
}

TEST_F(HostTest, UnreadableRecordIsKeptAsideBeforeItIsOverwritten) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  // The principal and the damaged file are both set up before pump_outcomes, because that call is
  // where alice's record gets read and found unreadable.
  svc->principal_ = "alice";
  const auto record = dp::doc::workspace_path(dp::doc::principal_folder(data_folder(), "alice"));
  put(record, "{ not json");
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("user record UNREADABLE"));
  EXPECT_EQ(slurp(record), "{ not json") << "untouched until the next write";
  ::testing::internal::CaptureStderr();
  host->set_look("S", "Geist", "Full");
  // Forced, so the write does not wait for the pace. The damaged text must be moved aside before
  // the new record takes its place, or it would be lost.
  host->handoff_record(true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const auto aside = record.parent_path() / "workspace.unreadable.json";
  EXPECT_THAT(err, HasSubstr("the unreadable user record was kept as " + aside.string()));
  EXPECT_EQ(slurp(aside), "{ not json");
  EXPECT_TRUE(dp::workspace::read_record(record));
}

// ---- The data-hub exchange ---------------------------------------------------------

class FakeHub : public DataHub {
 public:
  // pump, feed_step and route write to one shared log, so a test can check their order within an
  // exchange.
  void pump() override { log.push_back("pump"); }
  void feed_step() override { log.push_back("feed"); }
  std::vector<std::string> views() const override { return view_names; }
  // The name also leaves view_names, as a retired lane would, so the next exchange no longer finds
  // it and has nothing to report.
  void retire_view(const std::string& name) override {
    retired.push_back(name);
    std::erase(view_names, name);
  }
  void route() override { log.push_back("route"); }
  std::uint64_t change_marker() const override { return marker; }
  std::uint32_t unrouted() const override { return unrouted_n; }
  std::uint32_t refused() const override { return refused_n; }

  std::vector<std::string> log, view_names, retired;
  std::uint64_t marker = 0;
  std::uint32_t unrouted_n = 0, refused_n = 0;
};

class Exchange : public HostTest {
 protected:
  // Builds a mock host, not a live one, which matters for data_hub_busy. hub_ is a borrowed
  // pointer taken before ownership moves to the host, and it is good only until another hub is
  // set.
  void SetUp() override {
    HostTest::SetUp();
    ::testing::internal::CaptureStderr();
    host_ = PersistHost::new_mock(env(), "TEST", ctx());
    ::testing::internal::GetCapturedStderr();
    auto hub = std::make_unique<FakeHub>();
    hub_ = hub.get();
    host_->set_data_hub(std::move(hub));
  }
  // A dashboard with one pane of tabs (instance ids), the first in front.
  FakeDashboard& dash(std::uint64_t key, std::vector<std::string> tabs) {
    auto d = std::make_unique<FakeDashboard>();
    FakePane& p = d->panes[1];
    for (auto& t : tabs) p.tabs.push_back(std::make_unique<FakeTab>("view-" + t, t, &order_));
    if (!tabs.empty()) p.front = tabs.front();
    // Each flag has its own allocation because the entry keeps its address: growing the vector
    // moves the pointers, not the bools.
    dirty_.push_back(std::make_unique<bool>(false));
    entries_.push_back(ScreenEntry{key, "D", d.get(), dirty_.back().get()});
    dashes_.push_back(std::move(d));
    return *dashes_.back();
  }
  FakeTab& tab(FakeDashboard& d, std::size_t i) { return *d.panes[1].tabs[i]; }
  std::string run(bool retire, std::vector<std::uint64_t> selected, bool* repaint = nullptr) {
    ::testing::internal::CaptureStderr();
    const bool r = host_->exchange_data(entries_, retire, selected);
    if (repaint) *repaint = r;
    return ::testing::internal::GetCapturedStderr();
  }

  std::unique_ptr<PersistHost> host_;
  FakeHub* hub_ = nullptr;
  std::vector<std::string> order_;
  std::vector<std::unique_ptr<FakeDashboard>> dashes_;
  std::vector<std::unique_ptr<bool>> dirty_;
  std::vector<ScreenEntry> entries_;
};

TEST_F(Exchange, SelectedFrontTabsFirstThenOtherFrontsThenTheRest) {
  FakeDashboard& a = dash(1, {"a-front", "a-back"});
  FakeDashboard& b = dash(2, {"b-front", "b-back"});
  for (auto* d : {&a, &b}) {
    for (std::size_t i = 0; i < 2; ++i) tab(*d, i).outgoing = true;
  }
  // Dashboard 2 is selected, so b-front goes first, then a-front as the other front tab. The back
  // tabs follow in the order of entries_, where dashboard 1 comes first.
  run(false, {2});
  EXPECT_EQ(order_, (std::vector<std::string>{"exchange b-front", "exchange a-front", "exchange a-back",
                                              "exchange b-back"}));
  EXPECT_EQ(hub_->log, (std::vector<std::string>{"pump", "feed", "route"}));
  // A tab without outgoing work is not exchanged.
  order_.clear();
  // The test does not reset outgoing itself, so the empty log relies on the first exchange having
  // used the flags up.
  run(false, {2});
  EXPECT_TRUE(order_.empty());
}

TEST_F(Exchange, RetirementWaitsForIdleDashboardsAndReportsOnce) {
  FakeDashboard& a = dash(1, {"t1"});
  // view-t1 belongs to the open tab t1, while view-gone has no tab, so it alone is due for
  // retirement.
  hub_->view_names = {"view-t1", "view-gone"};
  a.is_busy = true;
  EXPECT_EQ(run(true, {}), "");
  EXPECT_TRUE(hub_->retired.empty()) << "a busy dashboard keeps every lane";
  a.is_busy = false;
  EXPECT_EQ(run(false, {}), "") << "only when the caller allows it";
  EXPECT_EQ(run(true, {}), "[persist] data view view-gone went with its tab -- lane retired\n");
  EXPECT_EQ(hub_->retired, std::vector<std::string>{"view-gone"});
  EXPECT_EQ(run(true, {}), "");
}

TEST_F(Exchange, RepaintAndBusy) {
  FakeDashboard& a = dash(1, {"t1"});
  tab(a, 0).changed = true;
  tab(a, 0).in_flight = true;
  bool repaint = false;
  EXPECT_EQ(run(false, {}, &repaint), "");
  EXPECT_TRUE(repaint);
  // The host reports a changed tab twice: through the return value and through the dirty flag the
  // entry points to.
  EXPECT_TRUE(*dirty_[0]);
  EXPECT_TRUE(host_->data_hub_busy()) << "outside Live, work in flight keeps the loop awake";
  tab(a, 0).in_flight = false;
  hub_->unrouted_n = 3;  // moved between calls, not during one: no line
  EXPECT_EQ(run(false, {}, &repaint), "");
  // The first run consumed the tab's change, so a second run without news asks for no repaint.
  EXPECT_FALSE(repaint);
  EXPECT_FALSE(host_->data_hub_busy());
}

TEST_F(Exchange, CountersLinePrintedOnlyWhenTheyMove) {
  dash(1, {"t1"});
  // The hub counts a refusal while it is pumped.
  struct Refusing : FakeHub {
    // Counting inside pump makes the total move during the exchange itself, which is what triggers
    // the line; each run adds one, hence 1 and then 2.
    void pump() override { ++refused_n; }
  };
  auto refusing = std::make_unique<Refusing>();
  Refusing* r = refusing.get();
  host_->set_data_hub(std::move(refusing));
  // The first hub has been replaced, so the borrowed pointer is cleared and the test reads the new
  // hub through r.
  hub_ = nullptr;
  EXPECT_EQ(run(false, {}), "[persist] data hub: 0 unrouted, 1 refused (cumulative)\n");
  EXPECT_EQ(run(false, {}), "[persist] data hub: 0 unrouted, 2 refused (cumulative)\n");
  EXPECT_EQ(r->refused_n, 2u);
}

TEST_F(HostTest, LiveHostIsNeverKeptAwakeByDataWork) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  host->set_data_hub(std::make_unique<FakeHub>());
  FakeDashboard d;
  d.panes[1].tabs.push_back(std::make_unique<FakeTab>("v", "t"));
  // The same in-flight tab would hold a mock host awake; on a live host the answer stays false.
  d.panes[1].tabs[0]->in_flight = true;
  host->exchange_data({ScreenEntry{1, "D", &d, nullptr}}, false, {});
  EXPECT_FALSE(host->data_hub_busy());
}

// Outside Live the loop is held awake while any data tab of any open
// dashboard, in front or behind, has work in flight.
TEST_F(Exchange, BusyWhileAnyTabOfAnyDashboardHasWorkInFlight) {
  const struct {
    const char* what;
    // An index into dashes below, with -1 for no tab in flight; tab 0 is the front one because
    // dash() puts the first tab in front.
    int dashboard;
    std::size_t tab;
    bool busy;
  } cases[] = {
      {"nothing in flight", -1, 0, false},
      {"the first dashboard's front tab", 0, 0, true},
      {"the first dashboard's back tab", 0, 1, true},
      {"the second dashboard's only tab", 1, 0, true},
  };
  FakeDashboard& a = dash(1, {"t1", "t2"});
  FakeDashboard& b = dash(2, {"t3"});
  FakeDashboard* dashes[] = {&a, &b};
  for (const auto& c : cases) {
    for (FakeDashboard* d : dashes) {
      // Flags outlive a case, so all are cleared first; otherwise an earlier case could make a
      // later one busy.
      for (auto& t : d->panes[1].tabs) t->in_flight = false;
    }
    if (c.dashboard >= 0) tab(*dashes[c.dashboard], c.tab).in_flight = true;
    // No dashboard is selected, so busyness cannot depend on the selection.
    run(false, {});
    EXPECT_EQ(host_->data_hub_busy(), c.busy) << c.what;
  }
}

}  // namespace
}  // namespace document_host::testing
