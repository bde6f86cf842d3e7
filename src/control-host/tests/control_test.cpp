// Addressing and the control host against fake viewers: resolution by table,
// requests and their answers, unasked change reports, the tour's pace on a
// fixed clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "control-host/control_host.hpp"

namespace control_host {
namespace {

using ::testing::HasSubstr;
using E = ControlEvent;
using R = ControlRequest;

// One dashboard as a fake window holds it. Leaves and panels are separate, so a leaf can exist
// without a panel and a dashboard without a split root.
struct FakeDash {
  std::uint64_t id;
  std::string title;
  std::vector<ViewerLeaf> leaves;                 // empty: no split root
  std::map<std::uint64_t, ViewerPanel> panels;    // by leaf
};

// A window without a user interface. Queries answer from the public fields a test fills in;
// commands change those fields, and the void ones also append to log, so a test can check both the
// final state and the order of calls.
class FakeViewer : public ViewerPort {
 public:
  std::vector<ViewerDashboard> dashboards() const override {
    std::vector<ViewerDashboard> out;
    for (const auto& d : dash) out.push_back({d.id, d.title});
    return out;
  }
  std::optional<std::uint64_t> selected_id() const override { return selected; }
  bool open_flat() const override { return flat; }
  // An unknown id and a dashboard without a split root both answer nullopt, so a caller cannot
  // tell the two apart here.
  std::optional<std::vector<ViewerLeaf>> leaves(std::uint64_t id) const override {
    const FakeDash* d = find(id);
    if (d == nullptr || d->leaves.empty()) return std::nullopt;
    return d->leaves;
  }
  // Answers nullopt for an unknown dashboard and for a leaf without a panel. describe_panes()
  // turns the second case into a pane with no components.
  std::optional<ViewerPanel> panel_at(std::uint64_t id, std::uint64_t leaf) const override {
    const FakeDash* d = find(id);
    if (d == nullptr) return std::nullopt;
    auto it = d->panels.find(leaf);
    if (it == d->panels.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> focused_dashboard() const override { return lit; }
  void clear_focus() override {
    lit.reset();
    log.push_back("clear");
  }
  // Selecting also sets flat, because the host counts a selection only while the window is open
  // flat. Setting selected alone would leave the dashboard reported as not selected.
  void select_by_id(std::uint64_t id) override {
    selected = id;
    flat = true;
    log.push_back("select " + std::to_string(id));
  }
  void focus_leaf(std::uint64_t d, std::uint64_t leaf) override {
    lit = {d, leaf};
    log.push_back("focus " + std::to_string(d) + "/" + std::to_string(leaf));
  }
  // Steps through the leaves of the selected dashboard in list order and wraps at both ends. It
  // answers false, changing nothing, when no dashboard is selected or the selected one has no
  // leaves. Unlike the other commands it writes no log line.
  bool focus_pane(std::int32_t step) override {
    if (!selected) return false;
    const FakeDash* d = find(*selected);
    if (d == nullptr || d->leaves.empty()) return false;
    // Nothing lit: the first pane, or the last for a negative step.
    const std::size_t n = d->leaves.size();
    // This start also stands when the lit pane belongs to another dashboard or its leaf is no
    // longer in the list, since the loop below then finds no match.
    std::size_t at = step < 0 ? n - 1 : 0;
    if (lit && lit->first == *selected) {
      for (std::size_t i = 0; i < n; ++i) {
        // n is added before the last remainder so that a negative step does not go below zero.
        // With three panes, the first lit and step -1: -1 + 3 is 2, 0 + 3 + 2 is 5, and 5 % 3
        // gives index 2, the last pane.
        if (d->leaves[i].leaf == lit->second) at = (i + n + static_cast<std::size_t>(step % static_cast<int>(n) + n)) % n;
      }
    }
    lit = {*selected, d->leaves[at].leaf};
    return true;
  }
  void set_path_overlay(bool on) override {
    overlay = on;
    log.push_back(on ? "overlay on" : "overlay off");
  }

  // The pointer leads into dash, so it holds only until that vector is changed.
  const FakeDash* find(std::uint64_t id) const {
    for (const auto& d : dash)
      if (d.id == id) return &d;
    return nullptr;
  }

  std::vector<FakeDash> dash;
  std::optional<std::uint64_t> selected;
  bool flat = false;
  // The lit pane as dashboard id and leaf id, in that order; unset when nothing is lit in this
  // window.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> lit;
  bool overlay = false;
  // Commands in the order they arrived. Tests compare the whole list, so a new line logged here
  // changes their expectations.
  std::vector<std::string> log;
};

// A split whose second half is split again: leaf 11 at "a", 12 at "ba" and 13 at "bb". Leaf 11
// holds three components, the last without a type or an id, and leaf 13 has no panel, which covers
// the pane that describes as empty.
FakeDash three_panes(std::uint64_t id, std::string title) {
  FakeDash d{id, std::move(title), {{11, "a"}, {12, "ba"}, {13, "bb"}}, {}};
  d.panels[11] = ViewerPanel{{{"Exposure", "dataview.v1", "i-1"}, {"Limits", "dataview.v1", "i-2"}, {"Notes", {}, {}}}, 1};
  d.panels[12] = ViewerPanel{{{"P&L", "dataview.v1", "i-3"}}, 0};
  return d;
}

// Two windows over one set of documents. Dashboards 1 and 3 share document "d-1", so the same
// document can be open in both windows, while "d-7" is known but belongs to no dashboard. The
// context points at the fixture's own viewers, so it must not outlive the fixture.
struct Fixture {
  FakeViewer main, second;
  ControlContext ctx() {
    ControlContext c;
    c.main = &main;
    c.others = {&second};
    // Dashboards missing from this map, such as 2 or 4, have no document id and are referred to by
    // title.
    c.doc_ids = {{1, "d-1"}, {3, "d-1"}};
    c.known_ids = {"d-1", "d-7"};
    return c;
  }
};

TEST(Addressing, ResolveByTable) {
  Fixture f;
  f.main.dash = {{1, "Risk", {}, {}}, {2, "SALES", {}, {}}, {4, "Scratch", {}, {}}};
  f.second.dash = {{3, "Risk copy", {}, {}}, {5, "sales", {}, {}}};
  const auto open = open_dashboards(f.ctx());
  // Names match without regard to case, so "scratch" finds "Scratch", and "Sales" fits both
  // "SALES" and "sales" and is ambiguous. A document open twice is not ambiguous, as the main
  // window wins. A position is window, then index: {0, 2} is the main window's third dashboard,
  // {1, 0} the other window's first.
  const struct {
    DashboardRef ref;
    std::expected<Position, ControlError> want;
  } cases[] = {
      {DashboardRef::doc("d-1"), Position{0, 0}},  // the main window's copy first
      {DashboardRef::doc("d-7"), std::unexpected(ControlError::NotOpen)},
      {DashboardRef::doc("d-9"), std::unexpected(ControlError::NotFound)},
      {DashboardRef::doc(""), std::unexpected(ControlError::NotFound)},
      {DashboardRef::name("scratch"), Position{0, 2}},
      {DashboardRef::name("Sales"), std::unexpected(ControlError::Ambiguous)},
      {DashboardRef::name("risk copy"), Position{1, 0}},
      {DashboardRef::name("d-1"), std::unexpected(ControlError::NotFound)},
  };
  // The known ids separate the two failures: "d-7" is listed there and answers NotOpen, "d-9" is
  // not and answers NotFound.
  for (const auto& c : cases) EXPECT_EQ(resolve_dashboard(open, c.ref, f.ctx().known_ids), c.want) << c.ref.debug();
}

TEST(Addressing, DescribePanes) {
  Fixture f;
  FakeDash d = three_panes(1, "Risk");
  d.leaves.push_back({14, "bx"});  // a path PanePath refuses: dropped with a line
  f.main.dash = {d, {2, "Flat", {{21, ""}}, {}}};
  f.main.selected = 1;
  f.main.flat = true;
  ::testing::internal::CaptureStderr();
  auto panes = describe_panes(f.ctx(), 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[control] a leaf path refused PanePath::parse -- pane dropped from a description\n");
  // Four leaves went in. The refused path costs its own pane and not the whole description.
  ASSERT_EQ(panes.size(), 3u);
  EXPECT_EQ(panes[0].components.size(), 3u);
  EXPECT_EQ(std::count_if(panes[0].components.begin(), panes[0].components.end(),
                          [](const ComponentInfo& c) { return c.fronted; }),
            1);
  EXPECT_TRUE(panes[2].components.empty());  // no panel at the leaf
  auto flat = describe_panes(f.ctx(), 0, 1);
  // A dashboard that is not split still describes as one pane, whose empty path stands for the
  // root.
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].path.text(), "");
  EXPECT_EQ(list_dashboards(f.ctx()).at(0), (DashboardInfo{DashboardDocId{"d-1"}, "Risk", true}));
  // This dashboard has no document id, so its title fills both the reference and the name.
  EXPECT_EQ(open_dashboard_views(f.ctx()).at(1), (DashboardViewRow{"Flat", "Flat", 0, false}));
}

// The dashboard calls slot's rows: every open dashboard, the main window's
// first; each named by its own title, referenced by its document id when it
// has one; selected only in the main window.
TEST(Addressing, OpenDashboardViewsRowPerDashboard) {
  Fixture f;
  f.main.dash = {{1, "Risk", {}, {}}, {2, "Flat", {}, {}}};
  f.main.selected = 2;
  f.main.flat = true;
  f.second.dash = {{3, "Risk copy", {}, {}}, {4, "Ops", {}, {}}};
  f.second.selected = 4;  // another window's selection marks nothing
  f.second.flat = true;
  // Both windows hold "d-1", so the reference occurs twice, and the window number in the third
  // column tells the rows apart.
  const std::vector<DashboardViewRow> want{{"d-1", "Risk", 0, false},
                                           {"Flat", "Flat", 0, true},
                                           {"d-1", "Risk copy", 1, false},
                                           {"Ops", "Ops", 1, false}};
  EXPECT_EQ(open_dashboard_views(f.ctx()), want);
  // Not open flat: nothing is selected.
  f.main.flat = false;
  for (const DashboardViewRow& r : open_dashboard_views(f.ctx())) EXPECT_FALSE(r.selected) << r.name;
}

// Takes the outbox, which empties it, so a second call returns only what was reported in between.
// Debug text lets a test compare whole events at once.
std::vector<std::string> rendered(ControlHost& h) {
  std::vector<std::string> out;
  for (const auto& e : h.take_outbox()) out.push_back(e.debug());
  return out;
}

TEST(ControlHostTour, NothingOpen) {
  Fixture f;
  ControlHost h;
  ::testing::internal::CaptureStderr();
  h.start_tour();
  // step() answers requests against the viewers and tick() moves the tour on from those answers.
  // With an empty list the tour ends right here, without asking for a description.
  h.step(f.ctx());
  h.tick(0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[control] script: list -> describe -> select -> focus each pane -> clear (paced 1200ms)\n"
            "[control] script issued RequestId(1): ListDashboards\n"
            "[control] script: nothing open to tour -- done\n");
  EXPECT_EQ(rendered(h), (std::vector<std::string>{"Listed(RequestId(1), [])"}));
  EXPECT_TRUE(std::holds_alternative<ControlHost::Idle>(h.tour()));
}

TEST(ControlHostTour, PacedWalkOfAnUnsplitDashboard) {
  Fixture f;
  f.main.dash = {{1, "Risk", {{21, ""}}, {}}};
  ControlHost h;
  ::testing::internal::CaptureStderr();
  h.start_tour();
  // The clock starts away from zero to show that the pace counts from the first scripted request
  // and not from the clock's origin.
  std::uint64_t now = 5000;
  h.step(f.ctx());
  h.tick(now);  // the first scripted request at once
  std::vector<std::uint64_t> issued_at{now};
  // 400 frames of 16 ms make 6400 ms. The five paced requests span about 4 x 1200 = 4800 ms, so
  // the tour ends with time to spare.
  for (int frame = 1; frame <= 400; ++frame) {
    now += 16;
    h.step(f.ctx());
    const auto before = f.main.log.size();
    h.tick(now);
    (void)before;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[control] script issued RequestId(2): Describe(Doc(DashboardDocId(\"d-1\")))"));
  EXPECT_THAT(err, HasSubstr("[control] script: 'Risk' described -- 1 pane(s) to tour"));
  EXPECT_THAT(err, HasSubstr("[control] script issued RequestId(5): Focus(Address { dashboard: "
                             "Doc(DashboardDocId(\"d-1\")), pane: Some(PanePath(\"\")), component: None })"));
  EXPECT_THAT(err, HasSubstr("[control] script issued RequestId(7): SetPathOverlay(false)\n[control] script complete\n"));
  // Six calls come from five requests: the leading "clear" belongs to the select, which puts out
  // any lit pane before it switches.
  EXPECT_EQ(f.main.log,
            (std::vector<std::string>{"clear", "select 1", "overlay on", "focus 1/21", "clear", "overlay off"}));
  EXPECT_TRUE(std::holds_alternative<ControlHost::Idle>(h.tour()));
  // Five requests issued 1200 ms apart: the last (n + 3) x 1200 ms after the first.
  const auto events = rendered(h);
  // Listing and describing answer with events of their own, so the Acks count just the select,
  // overlay on, focus, clear and overlay off.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& s) { return s.starts_with("Ack("); }), 5);
  EXPECT_THAT(events, ::testing::Contains("FocusChanged { focus: None }"));
}

TEST(ControlHostTour, PaceIsTwelveHundredMilliseconds) {
  Fixture f;
  f.main.dash = {three_panes(1, "Risk")};
  ControlHost h;
  ::testing::internal::CaptureStderr();
  h.start_tour();
  h.step(f.ctx());
  std::vector<std::uint64_t> issued;
  for (std::uint64_t now = 0; now <= 12'000; now += 100) {
    // The script can be read only while the tour is Running, so its length is taken before and
    // after tick() with 0 standing in for other states.
    const bool running = std::holds_alternative<ControlHost::Running>(h.tour());
    const std::size_t left = running ? std::get<ControlHost::Running>(h.tour()).script.size() : 0;
    h.tick(now);
    const std::size_t after =
        std::holds_alternative<ControlHost::Running>(h.tour()) ? std::get<ControlHost::Running>(h.tour()).script.size() : 0;
    // A tick that shortened the script, or that ended the tour, issued a request. The clock moves
    // in 100 ms steps, of which 1200 is a multiple, so the times come out exact.
    if (running && (after < left || !std::holds_alternative<ControlHost::Running>(h.tour()))) issued.push_back(now);
    // Stepping after the tick gets the request answered before the next tick looks at the tour.
    h.step(f.ctx());
  }
  ::testing::internal::GetCapturedStderr();
  // select, overlay, three focuses, clear, overlay off.
  EXPECT_EQ(issued, (std::vector<std::uint64_t>{0, 1200, 2400, 3600, 4800, 6000, 7200}));
}

TEST(ControlHostRequests, SelectFocusCycleAndRejections) {
  Fixture f;
  f.main.dash = {three_panes(1, "Risk"), {2, "Other", {{31, ""}}, {}}};
  f.second.dash = {three_panes(3, "Risk elsewhere")};
  ControlHost h;
  // Carries one request through a full round and returns just that round's events. Ids count up by
  // one per call, so the numbers expected below follow the order of the run() calls.
  auto run = [&](R r) {
    h.issue(std::move(r));
    h.step(f.ctx());
    h.tick(0);
    return rendered(h);
  };
  // Another window's dashboard: Ack, nothing changes.
  EXPECT_EQ(run(R{R::SelectDashboard{DashboardRef::name("risk elsewhere")}}), (std::vector<std::string>{"Ack(RequestId(1))"}));
  EXPECT_TRUE(f.main.log.empty());
  // A component no pane holds, with a pane that exists: lights that pane.
  auto ev = run(R{R::Focus{Address{DashboardRef::name("Risk"), PanePath::parse("ba"), std::string("i-404")}}});
  EXPECT_EQ(f.main.lit, (std::pair<std::uint64_t, std::uint64_t>{1, 12}));
  // Lighting a pane in one window clears the other, so at most one pane is lit across both.
  EXPECT_EQ(f.second.log, (std::vector<std::string>{"clear"}));
  // The request named the dashboard by title, but the reports use its document id. The component
  // that was not found is left out, so the event says what is really lit. Focusing also selected
  // the dashboard, hence the extra event.
  EXPECT_EQ(ev, (std::vector<std::string>{
                    "Ack(RequestId(2))", "DashboardSelected { dashboard: Some(Doc(DashboardDocId(\"d-1\"))) }",
                    "FocusChanged { focus: Some(Address { dashboard: Doc(DashboardDocId(\"d-1\")), pane: "
                    "Some(PanePath(\"ba\")), component: None }) }"}));
  // A component held: its pane wins over the named pane.
  run(R{R::Focus{Address{DashboardRef::name("Risk"), PanePath::parse("bb"), std::string("i-2")}}});
  // "i-2" sits in leaf 11 at "a", although the request named "bb", which is leaf 13.
  EXPECT_EQ(f.main.lit->second, 11u);
  // With neither a pane nor a component there is nothing to light, so a dashboard alone is
  // refused.
  EXPECT_EQ(run(R{R::Focus{Address{DashboardRef::name("Risk"), std::nullopt, std::nullopt}}}),
            (std::vector<std::string>{"Rejected { id: RequestId(4), reason: Unaddressable }"}));
  // Cycle back one with nothing lit: the last pane.
  run(R{R::ClearFocus{}});
  ev = run(R{R::CycleFocus{-1}});
  EXPECT_EQ(f.main.lit->second, 13u);
  EXPECT_EQ(ev.at(0), "Ack(RequestId(6))");
  // After a clear, "no focus" is reported once.
  EXPECT_THAT(run(R{R::ClearFocus{}}), ::testing::Contains("FocusChanged { focus: None }"));
  // A round without requests must stay silent, because reports are sent on a change and not
  // repeated each frame.
  h.step(f.ctx());
  h.tick(0);
  EXPECT_TRUE(rendered(h).empty());
  // selected still holds the dashboard. Leaving the flat view is enough for the host to refuse the
  // cycle and to report, unasked, that nothing is selected any more.
  f.main.flat = false;
  EXPECT_EQ(run(R{R::CycleFocus{1}}), (std::vector<std::string>{"Rejected { id: RequestId(8), reason: NotOpen }",
                                                                "DashboardSelected { dashboard: None }"}));
}

TEST(ControlHostRequests, ARejectionAbortsTheTourAndCleansUp) {
  Fixture f;
  f.main.dash = {three_panes(1, "Risk")};
  ControlHost h;
  ::testing::internal::CaptureStderr();
  h.start_tour();
  h.step(f.ctx());
  h.tick(0);
  rendered(h);
  // This request does not come from the tour. A rejection that turns up while the tour runs ends
  // it all the same.
  h.issue(R{R::Describe{DashboardRef::doc("d-404")}});
  h.step(f.ctx());
  // One millisecond later is far short of the 1200 ms pace, yet both cleanup answers are already
  // in the outbox after this tick: the cleanup neither waits nor needs another step().
  h.tick(1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[control] script ABORTED: RequestId("));
  EXPECT_THAT(err, HasSubstr("rejected (NotFound) -- clearing focus + overlay"));
  const auto ev = rendered(h);
  // Other events may come before the rejection, so its position is searched for. The two asserts
  // that follow guard the indexing of the two events after it.
  auto at = std::find_if(ev.begin(), ev.end(), [](const std::string& s) { return s.starts_with("Rejected {"); });
  ASSERT_NE(at, ev.end());
  ASSERT_GE(ev.end() - at, 3);
  EXPECT_THAT(at[1], HasSubstr("Ack("));  // ClearFocus
  EXPECT_THAT(at[2], HasSubstr("Ack("));  // SetPathOverlay(false)
  EXPECT_FALSE(f.main.overlay);
  EXPECT_TRUE(std::holds_alternative<ControlHost::Idle>(h.tour()));
}

}  // namespace
}  // namespace control_host

namespace control_host {
namespace {

// The log line says what happened in words, never the record's debug
// rendering; a dashboard named by its document id is named by its name
// while it is open.
TEST(ControlPumpTest, EventsAreSaidInWords) {
  Fixture f;
  f.main.dash = {{1, "Risk", {}, {}}, {2, "Sales", {}, {}}};
  // event_sentence() looks document ids up in this list. "d-1" is open and becomes "Risk", while
  // "d-9" is not and is said by its id.
  const std::vector<OpenDashboard> open = open_dashboards(f.ctx());
  const Address lit{DashboardRef::doc("d-1"), PanePath::parse("ab"), std::nullopt};
  const Address lit_root{DashboardRef::name("Sales"), PanePath::parse(""), std::nullopt};
  const Address lit_component{DashboardRef::doc("d-1"), PanePath::parse("a"), std::string("i-1")};
  DashboardDescription described;
  described.dashboard.name = "Risk";
  // The sentence uses the number of panes and not their content, so three empty ones are enough.
  described.panes.resize(3);
  const struct {
    ControlEvent event;
    const char* want;
  } cases[] = {
      {E{E::DashboardSelected{DashboardRef::doc("d-1")}}, "\"Risk\" is selected"},
      {E{E::DashboardSelected{DashboardRef::doc("d-9")}}, "the dashboard d-9 is selected"},
      {E{E::DashboardSelected{DashboardRef::name("Sales")}}, "\"Sales\" is selected"},
      {E{E::DashboardSelected{std::nullopt}}, "no dashboard is selected any more"},
      {E{E::FocusChanged{lit}}, "pane ab of \"Risk\" is lit"},
      {E{E::FocusChanged{lit_root}}, "the root pane of \"Sales\" is lit"},
      {E{E::FocusChanged{lit_component}}, "component \"i-1\" in pane a of \"Risk\" is lit"},
      {E{E::FocusChanged{std::nullopt}}, "no pane is lit any more"},
      {E{E::Ack{RequestId{3}}}, "request 3 carried out"},
      {E{E::Rejected{RequestId{4}, ControlError::NotOpen}}, "request 4 refused: the dashboard it names is not open"},
      {E{E::Rejected{RequestId{5}, ControlError::Ambiguous}},
       "request 5 refused: more than one open dashboard has that name"},
      {E{E::Listed{RequestId{1}, {{DashboardDocId{"d-1"}, "Risk", true}, {std::nullopt, "Sales", false}}}},
       "request 1 listed 2 open dashboard(s): \"Risk\" (selected), \"Sales\""},
      {E{E::Listed{RequestId{1}, {}}}, "request 1 listed no open dashboard"},
      {E{E::Described{RequestId{2}, described}}, "request 2 described \"Risk\": 3 pane(s)"},
      // Outside text is quoted and escaped.
      {E{E::DashboardSelected{DashboardRef::name("a\nb")}}, "\"a\\nb\" is selected"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(event_sentence(c.event, open), c.want) << c.event.debug();
  }
}

// The slot pump's share: events written one a line, a redraw when a request
// was handled or an event taken, "live" alone while a tour waits its pace.
TEST(ControlPumpTest, EventsRedrawAndLiveness) {
  struct Case {
    const char* what;
    std::uint64_t at;
    bool redraw, live;
    const char* line;  // a line the pump writes, or empty for none
  };
  Fixture f;
  f.main.dash = {{1, "Risk", {{21, ""}}, {}}};
  ControlHost h;
  ControlPump pump;
  ::testing::internal::CaptureStderr();
  pump.run_at(h, f.ctx(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no tour, nothing to say";
  h.start_tour();
  // The rows are one timeline on the same host and pump, so their order matters. The select issued
  // at 0 is answered at 100, and the overlay issued at 1200 is answered at 1300: a request issued
  // late in one pump is carried out by the next.
  const std::vector<Case> cases = {
      {"listed, described, the select issued", 0, true, true,
       "[control] event: request 1 listed 1 open dashboard(s): \"Risk\"\n"},
      {"the select answered", 100, true, true, "[control] event: request 3 carried out\n"},
      {"waiting for the pace", 200, false, true, ""},
      {"the overlay issued (answered by the next step)", 1200, false, true, ""},
      {"the overlay answered in this step", 1300, true, true, "[control] event: request 4 carried out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStderr();
    const PumpOutcome out = pump.run_at(h, f.ctx(), c.at);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.redraw, c.redraw);
    EXPECT_EQ(out.live, c.live);
    // A row without a line demands silence only if it expects no redraw, since a pump that redraws
    // may well have written events.
    if (*c.line != '\0') {
      EXPECT_THAT(err, HasSubstr(c.line));
    } else if (!c.redraw) {
      EXPECT_THAT(err, ::testing::Not(HasSubstr("[control] event:")));
    }
  }
  // Run out the tour: afterwards the pump is quiet and not live.
  ::testing::internal::CaptureStderr();
  // With one pane the last request goes out at 4 x 1200 = 4800 ms, so running to 9000 leaves the
  // tour finished and its answers taken.
  for (std::uint64_t t = 1400; t <= 9000; t += 100) pump.run_at(h, f.ctx(), t);
  ::testing::internal::GetCapturedStderr();
  const PumpOutcome idle = pump.run_at(h, f.ctx(), 9100);
  EXPECT_FALSE(idle.redraw);
  EXPECT_FALSE(idle.live);
}

}  // namespace
}  // namespace control_host
