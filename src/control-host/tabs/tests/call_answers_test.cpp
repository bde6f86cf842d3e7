// The calls slot's asks answered against data view tabs in fake open
// dashboards, over the real ask queue and a recording session.
#include "control-host/tabs/call_answers.hpp"

#include <gtest/gtest.h>

#include "../../../dataview-pane/tests/fixture.hpp"
#include "json/reader.hpp"
#include "text-engine/testing/fonts.hpp"

namespace control_host::dvtab {
namespace {

using dataview::DataViewSpec;
using dataview_tab::DvTab;

// An open dashboard held in memory: its tabs are real `DvTab`s, while the added count and the
// dirty flag record what the calls did to it.
class Dashboard final : public calls::OpenDashboard {
 public:
  explicit Dashboard(std::string key) : key_(std::move(key)) {}
  std::string key() const override { return key_; }
  void visit_data_views(const std::function<bool(std::string_view, std::string_view, DvTab&)>& visit) override {
    for (auto& [title, tab] : tabs)
      if (!visit(tab->instance_id, title, *tab)) return;
  }
  std::optional<std::string> add_data_view(std::string_view, std::string_view) override {
    // Counts before naming, so the first id is "t-new-1". Name and configuration are ignored and
    // no tab is stored, so a later visit does not show the new view.
    return "t-new-" + std::to_string(++added);
  }
  void mark_dirty() override { dirty = true; }
  void add(std::string title, std::string id, DataViewSpec spec) {
    tabs.emplace_back(std::move(title), DvTab::with_spec({"dataview.v1", std::move(id)}, test_fonts(), std::move(spec)));
  }

  std::vector<std::pair<std::string, std::unique_ptr<DvTab>>> tabs;
  int added = 0;
  bool dirty = false;

 private:
  std::string key_;
};

// A session that accepts every frame and keeps the bodies in sending order, so a test can compare
// them with the order in which the asks arrived.
class Recorded final : public RpcSession {
 public:
  bool send(std::string_view json) override {
    sent.emplace_back(json);
    return true;
  }
  std::vector<std::string> sent;
};

// The specs made here differ only by name, so the name a tab's adapter holds afterwards tells
// whether a proposal reached it.
DataViewSpec typed(std::string name) {
  DataViewSpec s = dataview_pane::testing::tree_spec();
  s.data_spec.type = "Trades";
  s.name = std::move(name);
  return s;
}

std::string text_of(const DataViewSpec& s) {
  std::string out;
  s.write_text(out);
  return out;
}

// Two open dashboards; "v1" is on both, "v2" only on the second.
struct World {
  // Snapshots hold plain pointers to these two members, so the World has to outlive each snapshot
  // taken from it.
  Dashboard a{"Risk"}, b{"Desk"};
  World() {
    a.add("Limits", "v1", typed("limits"));
    b.add("Alerts", "v1", typed("alerts"));
    b.add("P&L", "v2", typed("pnl"));
  }
  calls::Snapshot snapshot() {
    calls::Snapshot s;
    // `rows` and `dashboards` run in parallel: index 0 is Risk and index 1 is Desk in both. The
    // indexes in a `BatchOutcome` refer to this order.
    s.rows = {{"doc-risk", "Risk", true}, {"doc-desk", "Desk", false}};
    s.dashboards = {&a, &b};
    return s;
  }
};

// The JSON string form of a text.
std::string json_string(std::string_view text) {
  // Escapes just quotes and backslashes, so {"a":1} becomes "{\"a\":1}". Raw control characters
  // such as a newline would pass through and make the JSON invalid.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A failed parse is recorded without stopping the test; the caller then gets a default value, and
// its own checks for the fields stop it.
json::Value parsed(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : json::Value();
}

TEST(CallAnswers, EachCallKindIsAnsweredInItsReplyFrame) {
  World w;
  const std::string pnl2 = text_of(typed("pnl2"));
  struct Case {
    const char* name;
    const char* type;
    std::string body;
    const char* reply;
    std::string expect;  // a piece of the reply body
  };
  // "v1" sits on both dashboards and "v9" on neither, and both get the same refusal text: an
  // ambiguous id is treated like an unknown one. "v2" is on Desk alone, so its get succeeds and
  // the spec name "pnl" shows up in the body.
  const Case cases[] = {
      {"list", "ListDashboardViewsRequest", R"({"correlationId":"c1"})", "ListDashboardViewsReply",
       R"({"dashboardId":"doc-desk","dashboardName":"Desk","selected":false,"viewId":"v2","viewName":"P&L","locked":false})"},
      {"get, one dashboard holds it", "GetDashboardViewRequest", R"({"correlationId":"c2","viewId":"v2"})",
       "GetDashboardViewReply", "pnl"},
      {"get, two dashboards hold it", "GetDashboardViewRequest", R"({"correlationId":"c3","viewId":"v1"})",
       "GetDashboardViewReply", std::string(calls::kNoDataView)},
      {"get, none holds it", "GetDashboardViewRequest", R"({"correlationId":"c4","viewId":"v9"})",
       "GetDashboardViewReply", std::string(calls::kNoDataView)},
      {"apply, two dashboards hold it", "ApplyDataViewToDashboardRequest",
       R"({"correlationId":"c5","viewId":"v1","dataViewSpecJson":)" + json_string(pnl2) + "}",
       "ApplyDataViewToDashboardReply", std::string(calls::kNoDataView)},
      {"create", "CreateDashboardViewRequest",
       R"({"correlationId":"c6","dashboardId":"DOC-RISK","name":"New","dataViewSpecJson":)" + json_string(pnl2) + "}",
       "CreateDashboardViewReply", R"("viewId":"t-new-1")"},
      {"types", "ListDataTypesRequest", R"({"correlationId":"c7"})", "ListDataTypesReply",
       std::string(calls::kNoTypes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedCall decoded = decode_call(c.type, c.body);
    ASSERT_TRUE(std::holds_alternative<RpcAsk>(decoded));
    // Each case gets a fresh snapshot but the same World, so effects add up across the cases; the
    // checks after the loop rely on that to show that just the create changed anything.
    calls::Snapshot s = w.snapshot();
    const RpcAnswer answer = answer_ask(std::get<RpcAsk>(decoded), s);
    EXPECT_EQ(answer.name, c.reply);
    // `expect` is only a piece of the body, so the whole body is also parsed to show that the
    // reply is valid JSON.
    EXPECT_NE(answer.body.find(c.expect), std::string::npos) << answer.body;
    EXPECT_TRUE(json::parse(answer.body)) << answer.body;
  }
  // Nothing was applied to either "v1"; the new view went to the one
  // dashboard whose id matches ignoring case.
  EXPECT_EQ(w.a.tabs[0].second->adapter.spec->name, "limits");
  EXPECT_EQ(w.b.tabs[0].second->adapter.spec->name, "alerts");
  // "DOC-RISK" matched the row "doc-risk" at index 0, which is dashboard `a`; its counter went
  // from 0 to 1 and Desk's stayed at 0.
  EXPECT_EQ(w.a.added, 1);
  EXPECT_EQ(w.b.added, 0);
}

TEST(CallAnswers, ApplyReachesTheOneViewOfThatIdAndMarksItsDashboard) {
  World w;
  DecodedCall decoded = decode_call("ApplyDataViewToDashboardRequest",
                                    R"({"correlationId":"c1","viewId":"v2","dataViewSpecJson":)" +
                                        json_string(text_of(typed("pnl2"))) + "}");
  ASSERT_TRUE(std::holds_alternative<RpcAsk>(decoded));
  calls::Snapshot s = w.snapshot();
  const calls::Call call = call_of(std::get<RpcAsk>(decoded).request, s);
  // The request carries no dashboard id; it was filled in from the row of the one dashboard where
  // "v2" was found.
  EXPECT_EQ(call.dashboard_id, "doc-desk");
  const RpcAnswer answer = answer_ask(std::get<RpcAsk>(decoded), s);
  const json::Value body = parsed(answer.body);
  // The field must exist and be a boolean before its value is read; both are ASSERTs because the
  // next line dereferences the pointers.
  ASSERT_TRUE(body.get("ok"));
  ASSERT_TRUE(body.get("ok")->if_bool());
  EXPECT_TRUE(*body.get("ok")->if_bool()) << answer.body;
  // Index 1 on Desk is the "P&L" tab, added second with id "v2"; its spec was named "pnl" before
  // the call.
  EXPECT_EQ(w.b.tabs[1].second->adapter.spec->name, "pnl2");
  EXPECT_TRUE(w.b.dirty);
  EXPECT_FALSE(w.a.dirty);
}

// Twenty asks leave in three pumps of 8, 8 and 4, each answered once in
// arrival order; without a session nothing is sent and the queue still
// empties.
TEST(CallAnswers, BatchesOfEightEachAnsweredOnce) {
  World w;
  auto session = std::make_shared<Recorded>();
  RpcAsks asks(session);
  for (int i = 0; i < 20; ++i)
    asks.offer_message("ListDashboardViewsRequest", R"({"correlationId":"c)" + std::to_string(i) + R"("})");
  ASSERT_EQ(asks.queued(), 20u);
  int snapshots = 0;
  auto snapshot = [&] {
    ++snapshots;
    return w.snapshot();
  };
  EXPECT_EQ(answer_batch(asks, snapshot).taken, 8u);
  EXPECT_EQ(answer_batch(asks, snapshot).taken, 8u);
  EXPECT_EQ(answer_batch(asks, snapshot).taken, 4u);
  // The queue is empty by now, so this pump takes nothing and asks for no snapshot: the count
  // below stays at 8 + 8 + 4 = 20.
  EXPECT_EQ(answer_batch(asks, snapshot).taken, 0u);
  EXPECT_EQ(snapshots, 20);  // one snapshot per ask
  // Has to be fatal, since the loop below indexes `sent` up to 19.
  ASSERT_EQ(session->sent.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    const json::Value body = parsed(session->sent[i]);
    ASSERT_TRUE(body.get("correlationId"));
    EXPECT_EQ(*body.get("correlationId")->if_string(), "c" + std::to_string(i));
  }

  RpcAsks mock;  // mock and replay runs: no session to answer on
  mock.offer_message("ListDataTypesRequest", R"({"correlationId":"m1"})");
  // `taken` counts asks removed from the queue, not frames sent, so it is 1 even though there is
  // no session.
  EXPECT_EQ(answer_batch(mock, snapshot).taken, 1u);
  EXPECT_EQ(mock.queued(), 0u);
}

// A batch reports the dashboards its calls changed, each once, in the
// snapshots' order; a refused call changes none.
TEST(CallAnswers, ABatchReportsTheDashboardsItsCallsChanged) {
  World w;
  RpcAsks asks;
  const std::string spec = json_string(text_of(typed("pnl2")));
  asks.offer_message("ApplyDataViewToDashboardRequest",
                     R"({"correlationId":"c1","viewId":"v2","dataViewSpecJson":)" + spec + "}");
  asks.offer_message("ApplyDataViewToDashboardRequest",
                     R"({"correlationId":"c2","viewId":"v2","dataViewSpecJson":)" + spec + "}");
  asks.offer_message("ApplyDataViewToDashboardRequest",
                     R"({"correlationId":"c3","viewId":"no-such","dataViewSpecJson":)" + spec + "}");
  // c1 and c2 name the same view, on Desk at index 1, so the list holds 1 once rather than twice.
  // c3 names a view that no dashboard holds: it counts as taken but adds no index.
  const BatchOutcome out = answer_batch(asks, [&] { return w.snapshot(); });
  EXPECT_EQ(out.taken, 3u);
  EXPECT_EQ(out.changed, (std::vector<std::size_t>{1}));
  EXPECT_TRUE(out.gained_panel.empty());
}

}  // namespace
}  // namespace control_host::dvtab
