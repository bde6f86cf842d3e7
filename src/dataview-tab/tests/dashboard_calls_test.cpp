/*
 * The tests put a Call and a Snapshot of in-memory dashboards through answer() and check the Reply
 * together with the traces the call leaves. Those traces are the snapshot's changed and
 * gained_panel lists, the fake dashboard's dirty flag and added list, and the spec in the tab's
 * adapter. World ties dashboards, listing rows and channels together. The case tables that go
 * through answer() build a fresh World per case, because a successful apply or create alters that
 * shared state. The dashboard id lookup is also tested directly, on bare rows.
 */
#include "dataview-tab/dashboard_calls.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "../../dataview-pane/tests/fixture.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_tab::calls_tests {
namespace {

using namespace dataview_tab::calls;
using namespace dataview_pane::testing;

struct Panel {
  std::string title;
  std::unique_ptr<DvTab> tab;
};

// A view accepted by add_data_view is recorded in added and does not join panels, so a later
// visit_data_views will not show it. Tests read the new view's name and configuration from added
// instead.
class FakeDashboard final : public OpenDashboard {
 public:
  explicit FakeDashboard(std::string key) : key_(std::move(key)) {}
  std::string key() const override { return key_; }
  void visit_data_views(
      const std::function<bool(std::string_view, std::string_view, DvTab&)>& visit) override {
    // A visitor that returns false ends the walk, so a lookup can stop at the view it wanted.
    for (auto& p : panels)
      if (!visit(p.tab->instance_id, p.title, *p.tab)) return;
  }
  std::optional<std::string> add_data_view(std::string_view name, std::string_view config) override {
    if (!accepts) return std::nullopt;
    added.emplace_back(name, config);
    // The size is read after the append, so the first accepted view is "t-new-1".
    return "t-new-" + std::to_string(added.size());
  }
  void mark_dirty() override { dirty = true; }

  std::vector<Panel> panels;
  std::vector<std::pair<std::string, std::string>> added;
  bool accepts = true;
  bool dirty = false;

 private:
  std::string key_;
};

// The refusal cases pass "" or three spaces as the type: a spec with a blank type counts as empty
// even though its columns are filled in.
DataViewSpec typed(std::string type = "Trades") {
  DataViewSpec s = tree_spec();
  s.data_spec.type = std::move(type);
  return s;
}

std::string text_of(const DataViewSpec& s) {
  std::string out;
  s.write_text(out);
  return out;
}

// snap.dashboards holds the addresses of this object's own members, so a World must stay where it
// was built; a copy's snapshot would still point at the old dashboards. The keys in the rows match
// the keys of the dashboards, and answer() refuses calls once they disagree.
struct World {
  FakeDashboard a{"key-a"}, b{"key-b"};
  Snapshot snap;
  World() {
    a.panels.push_back({"Desks", DvTab::with_spec({"dataview.v1", "v1"}, test_fonts(), typed())});
    a.panels.push_back({"Feed", DvTab::following({"dataview.v1", "v2"}, test_fonts(), {"c1", "px"}, {})});
    b.panels.push_back({"Other", DvTab::with_spec({"dataview.v1", "v3"}, test_fonts(), typed())});
    snap.rows = {{"D-1", "key-a", false}, {"D-2", "key-b", true}, {"d-x", "key-e", false}};
    snap.dashboards = {&a, &b, &empty};
    // Two channels differ only in case, so the name "Risk" fits both and resolves to neither,
    // although one is spelled exactly so. Dashboard ids are looked up less strictly: there a
    // single exact match wins.
    snap.channels = {{"channel:7", "Prices"}, {"channel:8", "Risk"}, {"channel:9", "risk"}};
  }
  // Declared after snap, yet already constructed when the constructor body takes its address,
  // since members are initialised before the body runs.
  FakeDashboard empty{"key-e"};
};

Call call(Call::Kind kind, std::string dashboard = "", std::string view = "") {
  Call c;
  c.kind = kind;
  c.dashboard_id = std::move(dashboard);
  c.view_id = std::move(view);
  return c;
}

TEST(DashboardCalls, FindDashboardByTable) {
  std::vector<ListingRow> rows;
  for (const char* id : {"Risk", "risk", "FX Desk", "\xCE\xA3\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82"})
    rows.push_back({id, "k", false});  // the last one: Σίσυφος
  using Found = std::optional<std::size_t>;
  // The Greek pair needs more than ASCII folding: the capital form ends in Σ and the row in the
  // final ς, while plain lowercasing of Σ gives σ, so both small forms have to compare equal.
  const struct {
    const char* id;
    Found found;
  } cases[] = {
      {"risk", Found(1)},     // the exact row, though another equals it ignoring case
      {"fx desk", Found(2)},  // ignoring case when no row is exact
      {"\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3", Found(3)},  // ΣΊΣΥΦΟΣ
      {"nope", Found()},
      {"RISK", Found()},  // two rows ignoring case: no guess between them
  };
  for (const auto& c : cases) EXPECT_EQ(find_dashboard(rows, c.id), c.found) << c.id;
  // Two rows with one id: neither is taken.
  rows.push_back({"FX Desk", "k2", false});
  EXPECT_EQ(find_dashboard(rows, "FX Desk"), Found());
  // This id matches no row exactly, so the comparison ignoring case decides. It found row 2 alone
  // in the table above; now rows 2 and 4 both fit and the answer is empty.
  EXPECT_EQ(find_dashboard(rows, "fx desk"), Found());
}

TEST(DashboardCalls, ListingRowsPerViewAndOnePerEmptyDashboard) {
  World w;
  Reply r = answer(call(Call::Kind::ListViews), w.snap);
  ASSERT_FALSE(r.error);
  // A reference into r, so r has to outlive it. std::get throws if the reply holds another
  // alternative.
  const auto& rows = std::get<std::vector<ViewRow>>(r.result);
  // Rows come in listing order and, within a dashboard, in the order its views are visited. The
  // last flag is true for the view that follows a feed. A dashboard without views still gives one
  // row, with id and title empty.
  const std::vector<ViewRow> want{{"D-1", "key-a", false, "v1", "Desks", false},
                                  {"D-1", "key-a", false, "v2", "Feed", true},
                                  {"D-2", "key-b", true, "v3", "Other", false},
                                  {"d-x", "key-e", false, std::nullopt, std::nullopt, false}};
  EXPECT_EQ(rows, want);
  EXPECT_EQ(answer(call(Call::Kind::ListTypes), w.snap).error, std::string(kNoTypes));
}

TEST(DashboardCalls, DisagreeingListingRefusesEveryKind) {
  World w;
  // Four rows now face three dashboards. The calls below name D-1 and v1, which both exist, and
  // are still refused: the agreement check runs before any lookup, and before the missing proposal
  // of ApplyView and CreateView could matter.
  w.snap.rows.push_back({"D-9", "key-z", false});
  for (auto kind : {Call::Kind::ListViews, Call::Kind::GetView, Call::Kind::ApplyView, Call::Kind::CreateView,
                    Call::Kind::ListTypes}) {
    Reply r = answer(call(kind, "D-1", "v1"), w.snap);
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.error, std::string(kNoDashboard));
  }
  w.snap.rows.pop_back();
  // The counts agree again and only one key differs, so comparing sizes alone would let this
  // through.
  w.snap.rows[1].dashboard_key = "renamed";
  EXPECT_EQ(answer(call(Call::Kind::ListViews), w.snap).error, std::string(kNoDashboard));
}

TEST(DashboardCalls, GetViewResolvesOnlyInsideTheNamedDashboard) {
  World w;
  Reply r = answer(call(Call::Kind::GetView, "D-1", "v1"), w.snap);
  ASSERT_FALSE(r.error);
  EXPECT_EQ(std::get<std::optional<std::string>>(r.result), text_of(typed()));
  // The view exists, but on another dashboard than the one named.
  EXPECT_EQ(answer(call(Call::Kind::GetView, "D-2", "v1"), w.snap).error, std::string(kNoDataView));
  // An empty dashboard id is not a wildcard: v1 exists on D-1 but is not searched for across
  // dashboards.
  EXPECT_EQ(answer(call(Call::Kind::GetView, "", "v1"), w.snap).error, std::string(kNoDataView));
  // The dashboard id matches ignoring case when nothing matches exactly.
  EXPECT_FALSE(answer(call(Call::Kind::GetView, "d-1", "v1"), w.snap).error);
}

TEST(DashboardCalls, GetViewWritesTheHeaderSortsNotYetTakenIntoTheSpec) {
  using dataview::SortOrder;
  using dataview::SortDeviation;
  // The tab's spec: "px" already sorts descending at position 3.
  DataViewSpec held = typed();
  // columns[1] is "px", the column that the switched-off case below refers to.
  held.columns[1].sort_order = SortOrder(SortOrder::Descending);
  held.columns[1].sort_idx = 3;
  // want edits a copy of the held spec into the expected one, so a case states just the fields the
  // header sorts change.
  struct Case {
    const char* what;
    std::vector<SortDeviation> sorts;
    std::function<void(DataViewSpec&)> want;
  };
  // In the switched-off case the sort carries no position, so the order becomes NONE while
  // sort_idx stays 3. With two sorts on "qty", {Ascending, 0} and then {Descending, 2}, both order
  // and position come from the second.
  const Case cases[] = {
      {"no header sort: the spec as held", {}, [](DataViewSpec&) {}},
      {"a column sorted ascending with its position",
       {{"qty", SortOrder(SortOrder::Ascending), 0}},
       [](DataViewSpec& s) {
         s.columns[0].sort_order = SortOrder(SortOrder::Ascending);
         s.columns[0].sort_idx = 0;
       }},
      {"a sort switched off on the header gives NONE and keeps the spec's position",
       {{"px", SortOrder(SortOrder::None), std::nullopt}},
       [](DataViewSpec& s) { s.columns[1].sort_order = SortOrder(SortOrder::None); }},
      {"a row grouping is a field of the view too",
       {{"region", SortOrder(SortOrder::Descending), 1}},
       [](DataViewSpec& s) {
         s.row_groupings[0].sort_order = SortOrder(SortOrder::Descending);
         s.row_groupings[0].sort_idx = 1;
       }},
      {"a sort on an id no field carries changes nothing", {{"gone", SortOrder(SortOrder::Ascending), 0}},
       [](DataViewSpec&) {}},
      {"the later of two sorts on one field wins",
       {{"qty", SortOrder(SortOrder::Ascending), 0}, {"qty", SortOrder(SortOrder::Descending), 2}},
       [](DataViewSpec& s) {
         s.columns[0].sort_order = SortOrder(SortOrder::Descending);
         s.columns[0].sort_idx = 2;
       }},
  };
  for (const Case& c : cases) {
    World w;
    DvTab& tab = *w.a.panels[0].tab;
    // Spec and header sorts are written straight into the adapter, without a submit, so the two
    // really are apart when the view is read.
    tab.adapter.spec = held;
    tab.adapter.header_sorts.entries = c.sorts;
    DataViewSpec want = held;
    c.want(want);
    Reply r = answer(call(Call::Kind::GetView, "D-1", "v1"), w.snap);
    ASSERT_FALSE(r.error) << c.what;
    EXPECT_EQ(std::get<std::optional<std::string>>(r.result), text_of(want)) << c.what;
    // Reading the view changes nothing the tab holds.
    EXPECT_EQ(*tab.adapter.spec, held) << c.what;
  }
}

TEST(DashboardCalls, ApplyViewChecksInOrderAndChangesOnlyOnSuccess) {
  struct Case {
    const char* what;
    std::string dashboard, view;
    std::optional<std::string> proposed;
    // Compared as a prefix, because the message for unreadable text goes on with the details of
    // the failure.
    std::optional<std::string> error_start;
  };
  DataViewSpec blank_type = typed("   ");
  // With its columns cleared, the one pivot column is enough for the spec not to count as empty.
  DataViewSpec pivot_only = typed();
  pivot_only.columns.clear();
  pivot_only.pivot_columns = {field("qty")};
  DataViewSpec renamed = typed();
  renamed.name = "Agent's";
  renamed.data_spec.user_id = "someone-else";
  // The feed case carries text that is not JSON and still gets the feed message, which pins the
  // order: find the view, refuse a feed view, read the text, then check for an empty spec.
  const Case cases[] = {
      {"other dashboard", "D-2", "v1", text_of(renamed), std::string(kNoDataView)},
      {"feed view refused before reading", "D-1", "v2", "{not json", std::string(kFeedLocked)},
      {"unreadable", "D-1", "v1", "{not json", "The proposed view could not be read as a valid DataViewSpec: "},
      {"blank type", "D-1", "v1", text_of(blank_type), std::string(kEmptyApplied)},
      {"pivot column only passes", "D-1", "v1", text_of(pivot_only), std::nullopt},
      {"applied", "D-1", "v1", text_of(renamed), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Call k = call(Call::Kind::ApplyView, c.dashboard, c.view);
    k.proposed = c.proposed;
    Reply r = answer(k, w.snap);
    if (c.error_start) {
      ASSERT_TRUE(r.error);
      EXPECT_TRUE(r.error->starts_with(*c.error_start)) << *r.error;
      EXPECT_TRUE(w.snap.changed.empty());
      EXPECT_FALSE(w.a.dirty);
      EXPECT_EQ(*w.a.panels[0].tab->adapter.spec, typed());
    } else {
      EXPECT_FALSE(r.error);
      // The entry is an index, not an id: D-1 is at position 0 of the snapshot.
      EXPECT_EQ(w.snap.changed, std::vector<std::size_t>{0});
      EXPECT_TRUE(w.a.dirty);
    }
  }
  World w;
  Call k = call(Call::Kind::ApplyView, "D-1", "v1");
  k.proposed = text_of(renamed);
  answer(k, w.snap);
  // The proposal reaches the adapter unchanged, its userId included, and
  // another user id is a change the service must see.
  EXPECT_EQ(*w.a.panels[0].tab->adapter.spec, renamed);
  // Both the name and the user id differ here. The tab tests class a new view name alone as a
  // local change, so the structural verdict comes from the user id.
  EXPECT_EQ(w.a.panels[0].tab->adapter.feed_text, "submit: structural \xe2\x80\x94 resubmitted");
}

// An agent's proposal that renames a column keeps what the user made of
// the view under the new caption (the pane's state is keyed by caption).
TEST(DashboardCalls, ApplyViewKeepsTheViewStateOfARenamedColumn) {
  World w;
  DvTab& tab = *w.a.panels[0].tab;
  dataview::DataViewViewState state;
  // The width must be in the pane before the call, since the proposal carries over what is there
  // when it is applied.
  state.tree.widths["Qty"] = 137;
  tab.pane.restore_view_state(state);
  DataViewSpec renamed = typed();
  renamed.columns[0].name = "Quantity";
  Call k = call(Call::Kind::ApplyView, "D-1", "v1");
  k.proposed = text_of(renamed);
  const Reply r = answer(k, w.snap);
  // The streamed *r.error is evaluated only if the assertion fails, so the empty optional is not
  // dereferenced on success.
  ASSERT_FALSE(r.error) << *r.error;
  const auto widths = dataview_pane::DataViewPane::capture(tab.pane.capture_input()).tree.widths;
  ASSERT_TRUE(widths.contains("Quantity")) << "the renamed column lost its width";
  EXPECT_EQ(widths.at("Quantity"), 137.0f);
  EXPECT_FALSE(widths.contains("Qty"));
}

TEST(DashboardCalls, CreateViewResolvesDashboardAndChannel) {
  struct Case {
    const char* what;
    std::string dashboard;
    std::optional<std::string> channel;
    std::optional<std::string> error_start;
  };
  // A channel counts as an id when the prefix is followed by digits alone, and it is then taken
  // without a lookup: "channel:42" passes although the snapshot does not list it. "channel:" and
  // "channel:12a" fall through to the name lookup and fail there.
  const Case cases[] = {
      {"own spec", "D-2", std::nullopt, std::nullopt},
      {"unknown dashboard", "D-3", std::nullopt, std::string(kNoDashboard)},
      {"channel by id", "D-1", "channel:7", std::nullopt},
      {"channel by name in another case", "D-1", "PRICES", std::nullopt},
      {"a name two channels share", "D-1", "Risk", "No channel 'Risk' is known"},
      {"prefix alone", "D-1", "channel:", "No channel 'channel:' is known"},
      {"prefix, digits and a letter", "D-1", "channel:12a", "No channel"},
      {"prefix and digits taken as id", "D-1", "channel:42", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Call k = call(Call::Kind::CreateView, c.dashboard);
    k.name = "";
    if (c.channel) {
      k.feed = FeedRef{*c.channel, "prices.eu"};
    } else {
      k.proposed = text_of(typed());
    }
    Reply r = answer(k, w.snap);
    if (c.error_start) {
      ASSERT_TRUE(r.error);
      EXPECT_TRUE(r.error->starts_with(*c.error_start)) << *r.error;
      EXPECT_TRUE(w.snap.changed.empty());
      continue;
    }
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(std::get<std::string>(r.result), "t-new-1");
    FakeDashboard& d = c.dashboard == "D-2" ? w.b : w.a;
    ASSERT_EQ(d.added.size(), 1u);
    // The call's name is empty, so the panel is named after its source: the topic "prices.eu" for
    // a feed, the spec's own name for a proposal.
    EXPECT_EQ(d.added[0].first, c.channel ? "prices.eu" : "Desks");
    EXPECT_EQ(w.snap.gained_panel.size(), 1u);
    EXPECT_TRUE(d.dirty);
    // The configuration opens a tab on the same source.
    auto tab = DvTab::from_config({"dataview.v1", "t"}, test_fonts(), d.added[0].second);
    EXPECT_EQ(tab->adapter.feed.has_value(), c.channel.has_value());
    // False for a case without a channel, as an empty optional equals no string. For "PRICES" the
    // stored address holds the id the name resolved to, not the name.
    if (c.channel == "PRICES") {
      EXPECT_EQ(tab->adapter.feed->address.channel, "channel:7");
    }
  }
}

TEST(DashboardCalls, CreateViewRefusals) {
  World w;
  w.snap.rows[1].dashboard_id = "d-1";  // "D-1" matches exactly: fine
  Call k = call(Call::Kind::CreateView, "D-1");
  k.proposed = text_of(typed());
  EXPECT_FALSE(answer(k, w.snap).error);
  // The trailing space is not trimmed, so the id matches neither "D-1" nor "d-1".
  k.dashboard_id = "d-1 ";
  EXPECT_EQ(answer(k, w.snap).error, std::string(kNoDashboard));
  // Two rows equal ignoring case, none exactly: ambiguous.
  w.snap.rows[1].dashboard_id = "D-1x";
  w.snap.rows[0].dashboard_id = "d-1X";
  k.dashboard_id = "D-1X";
  EXPECT_EQ(answer(k, w.snap).error, std::string(kNoDashboard));

  World x;
  Call e = call(Call::Kind::CreateView, "D-1");
  EXPECT_TRUE(answer(e, x.snap).error->starts_with("The proposed view could not be read"));  // absent: empty text
  e.proposed = text_of(typed(""));
  EXPECT_EQ(answer(e, x.snap).error, std::string(kEmptyCreated));
  e.proposed = text_of(typed());
  // The fake now returns no id from add_data_view. The check on changed after it covers the three
  // refusals made on this World.
  x.a.accepts = false;
  EXPECT_EQ(answer(e, x.snap).error, std::string(kNoPanel));
  EXPECT_TRUE(x.snap.changed.empty());
}

}  // namespace
}  // namespace dataview_tab::calls_tests
