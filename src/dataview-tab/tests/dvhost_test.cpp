/*
 * Each test sets an input on HostState, such as queued verbs, a submitted dialog or a kind pick,
 * and lets World::step() run reconcile() over it. It then checks the dialog, the tab's adapter,
 * the dashboard and the lines collected in said. A verb has to be stepped first: that opens the
 * dialog and sets the target which a later submit acts on. The service behind the hub never
 * answers, so rows, feed events and preview data are put in by hand.
 */
#include "dataview-tab/dvhost.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../dataview-pane/tests/fixture.hpp"
#include "dataview-tab/factory.hpp"
#include "perf/perf.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_tab::dvhost_tests {
namespace {

using namespace dataview_tab::dvhost;
using namespace dataview_pane::testing;

// Hands out rising request ids from 1 and never delivers a reply. Its log holds data requests and
// cancels with their lane; the catalogue requests leave no entry.
class NullService final : public dataview_pane::DataViewService {
 public:
  std::vector<std::string> calls;
  dataview::RequestId next = 1;
  dataview::RequestId request_data(std::string_view lane, const DataViewSpec&) override {
    calls.push_back("data " + std::string(lane));
    return next++;
  }
  void cancel(std::string_view lane) override { calls.push_back("cancel " + std::string(lane)); }
  void pump() override {}
  std::vector<dataview::DataResult> take_data_replies() override { return {}; }
  dataview::RequestId request_types() override { return next++; }
  dataview::RequestId request_fields(std::string_view) override { return next++; }
  dataview::RequestId request_properties(std::string_view) override { return next++; }
  dataview::RequestId request_roles(std::string_view) override { return next++; }
  dataview::RequestId request_defaults(std::string_view, std::string_view) override { return next++; }
  dataview::RequestId request_values(const dataview::DataSpec&, std::string_view) override { return next++; }
  std::vector<dataview::CatalogueReply> take_replies() override { return {}; }
};

class FakeDashboard final : public HostedDashboard {
 public:
  // The verbs and picks in the tests carry this 7 to name the dashboard.
  std::uint64_t dashboard_id = 7;
  std::vector<std::unique_ptr<ui_core::TabContent>> tabs;
  bool dirty = false;

  std::uint64_t id() const override { return dashboard_id; }
  void visit_tabs(const std::function<bool(std::string_view, ui_core::TabContent&)>& visit) override {
    for (auto& t : tabs)
      if (!visit(t->ids()->second, *t)) return;
  }
  bool select_tab(std::string_view, std::uint64_t) override { return true; }
  std::optional<Replaced> replace_tab(std::string_view id, std::unique_ptr<ui_core::TabContent> with) override {
    for (auto& t : tabs) {
      if (t->ids()->second != id) continue;
      // The old tab's kind, configuration and personal text must be read before the assignment
      // below, which destroys that tab. References obtained earlier through tab() dangle from then
      // on.
      Replaced r{t->ids()->first, t->config_json(), t->personal_json()};
      t = std::move(with);
      return r;
    }
    // An unknown id replaces nothing, and the new tab passed in is destroyed with the parameter.
    return std::nullopt;
  }
  void mark_dirty() override { dirty = true; }
  // Throws std::bad_any_cast if the content at i is not a DvTab.
  DvTab& tab(std::size_t i) { return *std::any_cast<DvTab*>(tabs[i]->as_any()); }
};

DataViewSpec typed(std::string name = "Desks") {
  DataViewSpec s = tree_spec();
  s.name = std::move(name);
  s.data_spec.type = "Trades";
  return s;
}

// host and list hold raw pointers to this object's own members, so a World is used where it was
// built and not copied or moved. The two tabs cover both sources: "v1" has its own spec, "v2"
// follows feed c1 and topic px, with no event landed yet.
struct World {
  ConfigDialog dialog = ConfigDialog::make(ui_core::Date{2026, 1, 5}, test_fonts());
  FakeDashboard dash;
  dataview_pane::DataViewHub hub;
  NullService svc;
  std::vector<std::string> said;
  HostState host;
  std::vector<HostedDashboard*> list{&dash};
  World() {
    dash.tabs.push_back(DvTab::with_spec({"dataview.v1", "v1"}, test_fonts(), typed()));
    dash.tabs.push_back(DvTab::following({"dataview.v1", "v2"}, test_fonts(), {"c1", "px"}, {}));
    host.dialog = &dialog;
    host.said = &said;
    host.fonts = &test_fonts();
  }
  bool step() { return reconcile(host, list, hub, svc); }
};

TEST(DvHost, NewestVerbOpensTheDialogOnce) {
  World w;
  // Of the two queued verbs the later one, for "v1", is taken. The other is dropped rather than
  // kept for the next step, since the queue is empty afterwards.
  w.host.verbs = {{"v2", 7, 0}, {"v1", 7, 1}};
  EXPECT_TRUE(w.step());
  EXPECT_TRUE(w.dialog.open);
  EXPECT_EQ(w.host.target->key, "v1");
  EXPECT_EQ(w.dialog.baseline.name, "Desks");
  EXPECT_TRUE(w.host.verbs.empty());
  // The dialog's opening requests reached the adapter and the hub.
  EXPECT_GT(w.hub.issued(), 0u);
  // One step both opens the dialog and passes its requests on: they are already gone from the
  // adapter and counted by the hub.
  EXPECT_TRUE(w.dash.tab(0).adapter.requests.empty());

  // A verb for an unknown tab is reported and leaves the open dialog and its target as they were.
  w.host.verbs = {{"nope", 7, 0}};
  w.step();
  EXPECT_EQ(w.said.back(), "[dvhost] verb for 'nope' in dashboard 7: no data view tab there (kept inert)");
  EXPECT_EQ(w.host.target->key, "v1");
}

// The sorts chosen from the grid's column headers, which the view keeps
// apart from its spec, are marked "°" in the dialog's field picker; a field
// no header sorts is not.
TEST(DvHost, TheDialogsPickerMarksTheFieldsSortedFromTheHeaders) {
  World w;
  dataview_pane::DataViewAdapter& a = w.dash.tab(0).adapter;
  ASSERT_TRUE(a.data_ticket);
  // The rows are landed by hand under the ticket of the adapter's own outstanding request, as the
  // service will not send them.
  ASSERT_TRUE(a.apply_lane_event({dataview_pane::LaneEvent::Tree{shared(tree_rows()), {}}, *a.data_ticket}));
  a.header_sort("Qty", std::string("qty"), false);
  ASSERT_EQ(a.applied_sort_ids(), std::vector<std::string>{"qty"});
  w.host.verbs = {{"v1", 7, 0}};
  ASSERT_TRUE(w.step());
  ASSERT_TRUE(w.dialog.open);
  // The groups are flattened by field id, so a field listed in two groups would keep the mark of
  // the later one. at() throws for a field missing from the picker.
  std::map<std::string, std::string> marks;
  for (const dataview::SelectedFieldGroup& g : w.dialog.picker.groups)
    for (const dataview::SelectedFieldRow& r : g.rows) marks[r.id] = r.sort;
  EXPECT_EQ(marks.at("qty"), "\u00b0");
  EXPECT_EQ(marks.at("px"), "");
  EXPECT_EQ(marks.at("region"), "");
}

TEST(DvHost, SubmitClassifiesOrDetachesAndDirtiesTheDashboard) {
  World w;
  w.host.verbs = {{"v1", 7, 0}};
  w.step();
  // The edit changes the dialog's draft. The tab's spec follows in the step after submit(), when
  // reconcile() consumes host.submitted; a change of name alone is classed as Cosmetic.
  w.dialog.apply_data_edit({dataview_config::DataEdit::SetName{"Renamed"}});
  auto out = w.dialog.submit();
  // std::get throws if the dialog refused to submit, so a refusal fails the test here and not in a
  // later check.
  w.host.submitted = std::get<DialogOutcome::Submitted>(std::move(out.v));
  EXPECT_TRUE(w.step());
  EXPECT_EQ(w.said.back(), "[dvhost] 'v1': submit classified Cosmetic");
  EXPECT_TRUE(w.dash.dirty);
  EXPECT_FALSE(w.host.target);  // the dialog closed

  World f;
  f.host.verbs = {{"v2", 7, 0}};
  f.step();
  f.dialog.apply_data_edit({dataview_config::DataEdit::SetName{"Own"}});
  // KeepOwn switches the source from the feed to the card's own spec; this is what makes the
  // submit a detach instead of a change of presentation.
  f.dialog.apply_source_action({dataview_config::SourceAction::KeepOwn{}});
  f.host.submitted = std::get<DialogOutcome::Submitted>(f.dialog.submit().v);
  f.step();
  EXPECT_EQ(f.said.back(), "[dvhost] 'v2': submit detached the card from its feed");
  EXPECT_FALSE(f.dash.tab(1).adapter.feed);
  EXPECT_TRUE(f.dash.dirty);
}

// A feed card's Submit that keeps the card's own view: the view the feed
// delivered, submitted as it stands, stays as the card's request and the
// pane's info line says so; an edited view replaces it.
TEST(DvHost, KeepingTheFeedsViewAsTheCardsOwnSaysSoInThePane) {
  constexpr std::string_view kDetached = "feed: detached -- the view is this card's own request now";
  struct Case {
    const char* what;
    std::optional<std::string> rename;
    bool detached_line;
  };
  // Both cases detach and differ in the rename alone. Unrenamed, the submitted spec equals the one
  // the feed delivered, so the card keeps it and the info line appears; renamed to "Own", it
  // replaces that spec and the line is absent.
  for (const Case& c : {Case{"the feed's view as it stands", std::nullopt, true},
                        Case{"an edited view", std::string("Own"), false}}) {
    SCOPED_TRACE(c.what);
    World w;
    // Both references stay valid over the submit, because detaching changes the tab in place and
    // does not replace it.
    DvTab& tab = w.dash.tab(1);
    auto& a = tab.adapter;
    // The feed's first event landed with its view.
    a.feed->spec = typed();
    a.feed->outcome = dataview_pane::FeedAttachment::Outcome::Fired;
    a.feed->events_landed = 1;
    a.spec = typed();
    // Drops the follow request queued when the tab was made, as if the hub had already taken it.
    a.feed_requests.clear();
    a.refresh_status();
    w.host.verbs = {{"v2", 7, 0}};
    w.step();
    ASSERT_TRUE(w.dialog.open);
    if (c.rename) w.dialog.apply_data_edit({dataview_config::DataEdit::SetName{*c.rename}});
    w.dialog.apply_source_action({dataview_config::SourceAction::KeepOwn{}});
    w.host.submitted = std::get<DialogOutcome::Submitted>(w.dialog.submit().v);
    w.step();
    EXPECT_EQ(w.said.back(), "[dvhost] 'v2': submit detached the card from its feed");
    EXPECT_FALSE(a.feed);
    ASSERT_TRUE(a.spec);
    EXPECT_EQ(a.spec->name, c.rename.value_or("Desks"));
    const auto& info = tab.pane.messages[0];
    const bool line = std::find(info.begin(), info.end(), kDetached) != info.end();
    EXPECT_EQ(line, c.detached_line);
  }
}

TEST(DvHost, SameFeedMovesThePresentationWithoutFollowingAgain) {
  World w;
  auto& a = w.dash.tab(1).adapter;
  // Emptied first, so that the empty list at the end proves the submit queued neither a new follow
  // nor an unfollow.
  a.feed_requests.clear();
  a.feed->spec = typed();
  w.host.verbs = {{"v2", 7, 1}};
  w.step();
  ASSERT_TRUE(w.dialog.open);
  EXPECT_EQ(w.dialog.draft.name, "Desks");  // from the feed's published spec
  ASSERT_TRUE(w.dialog.can_submit());
  auto out = w.dialog.submit();
  // sub refers into out and is moved from a few lines below, so the checks on its feed have to
  // come before that.
  auto& sub = std::get<DialogOutcome::Submitted>(out.v);
  ASSERT_TRUE(sub.feed);
  EXPECT_EQ(sub.feed->second.show_changes, true);  // the "follow" verb's flag
  w.host.submitted = std::move(sub);
  w.step();
  EXPECT_EQ(w.said.back(), "[dvhost] 'v2': submit moved the presentation on feed c1 \xc2\xb7 px");
  EXPECT_TRUE(a.feed_requests.empty());
  EXPECT_TRUE(a.feed);
}

TEST(DvHost, PreviewBuildsOnThePoolReachTheDialog) {
  World w;
  auto pool = ui_shell::WorkerPool::create(2, "dataview-pipeline", [] {});
  w.dash.tab(0).attach_pool(pool);
  w.host.verbs = {{"v1", 7, 0}};
  w.step();
  w.dialog.select_tab(ConfigDialog::kCharts);
  w.step();  // the FetchPreview went to the adapter's preview lane
  // On the tab's own preview lane: its label's, not its instance id's.
  const std::string lane = "data " + w.dash.tab(0).label + "#preview";
  EXPECT_NE(std::find(w.svc.calls.begin(), w.svc.calls.end(), lane), w.svc.calls.end());
  w.dialog.adopt_input({DialogInput::PreviewData{typed(), dataview_pane::BuildKind::Tree, shared(tree_rows())}});
  // Kept to show that adopting the finished build does not start a further preview, which would
  // move the serial on.
  const auto serial = w.dialog.preview_serial;
  perf::set_enabled(true);
  // Empties the spans recorded so far, so the timing check below sees those of this preview job
  // alone.
  perf::take_spans();
  EXPECT_TRUE(w.step());  // queued on the pool
  EXPECT_FALSE(w.dialog.pending_preview);
  bool adopted = false;
  // The worker's result is adopted inside step(), so the loop has to keep stepping and not merely
  // sleep. It gives up after 500 rounds of 10 ms, about five seconds.
  for (int i = 0; i < 500 && !adopted; ++i) {
    w.step();
    adopted = w.dialog.charts.mapping.has_value();
    if (!adopted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool timed = false;
  for (const perf::SpanStat& s : perf::take_spans()) timed = timed || s.name == "pipeline.chart_preview (off-thread)";
  // Recording is switched off before the checks, so that a failure does not leave it on for later
  // tests.
  perf::set_enabled(false);
  EXPECT_TRUE(adopted);
  EXPECT_TRUE(timed) << "the preview job is timed under its off-thread name";
  EXPECT_EQ(w.dialog.preview_serial, serial);
  EXPECT_TRUE(w.dialog.retired.empty());  // handed to the pool's retire thread
}

TEST(DvHost, ClosingTheTabClosesItsDialog) {
  World w;
  w.host.verbs = {{"v1", 7, 0}};
  w.step();
  w.dialog.adopt_input({DialogInput::DefaultNames{{"A", "B"}}});  // a popup open too
  // Destroys the tab while host.target still names it; the next step has to notice that the id is
  // gone and must not reach for the old tab.
  w.dash.tabs.erase(w.dash.tabs.begin());
  EXPECT_TRUE(w.step());
  EXPECT_FALSE(w.dialog.open);
  EXPECT_FALSE(w.host.target);
  EXPECT_EQ(w.said.back(), "[dvhost] 'v1' went while its dialog was open -- closing");
  // Nothing may stay queued, because the tab that would have received the dialog's requests no
  // longer exists.
  EXPECT_TRUE(w.dialog.take_outbox().empty());
}

TEST(DvHost, PicksSwapKindsAndStashTheReplaced) {
  World w;
  ui_core::ComponentRegistry registry;
  auto factory = std::make_shared<DataViewFactory>();
  factory->fonts = &test_fonts();
  for (const char* kind : {"dataview.v1", "table.v1"}) {
    ui_core::ComponentKind k;
    k.type_id = kind;
    k.factory = component_factory(factory, kind);
    registry.register_kind(std::move(k));
  }
  w.host.registry = &registry;
  // The token appears in hexadecimal in the ids of swapped-in tabs, followed by a running number:
  // 0xab gives "t-ab-s1", then "t-ab-s2".
  w.host.token = 0xab;
  w.host.pick = Pick{"v1", 7, "table.v1"};
  EXPECT_TRUE(w.step());
  EXPECT_EQ(w.dash.tabs[0]->ids()->second, "t-ab-s1");
  EXPECT_TRUE(w.dash.dirty);
  ASSERT_TRUE(w.host.stash.contains("t-ab-s1"));
  // The stash is keyed by the new tab's id and then by the kind that was replaced. The swap back
  // must therefore name "t-ab-s1", since "v1" no longer exists.
  EXPECT_TRUE(w.host.stash["t-ab-s1"].contains("dataview.v1"));
  w.host.pick = Pick{"t-ab-s1", 7, "dataview.v1"};
  w.step();
  EXPECT_EQ(w.dash.tabs[0]->ids()->second, "t-ab-s2");
  // The stashed configuration came back: the tab shows its old view.
  EXPECT_EQ(w.dash.tab(0).adapter.spec->name, "Desks");
  // A pick whose tab has gone is dropped with a message, and the step still returns true.
  w.host.pick = Pick{"gone", 7, "dataview.v1"};
  EXPECT_TRUE(w.step());
  EXPECT_EQ(w.said.back(), "[dvhost] swap target 'gone' vanished before the pick landed; dropped");
}

}  // namespace
}  // namespace dataview_tab::dvhost_tests
