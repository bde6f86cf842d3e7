// The agents' dashboard asks in the slot pump, over the mock run: the asks
// step runs after the control step, answers at most 8 asks a pump in
// arrival order (each once), keeps the pump due while asks wait, opens a
// Create call's new data view panel through the tab kinds' registry and
// brings its dashboard forward; asks before the boot are dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>

#include "control-host/addressing.hpp"
#include "control-host/control_host.hpp"
#include "control-host/rpc_slot.hpp"
#include "dataview-tab/dvtab.hpp"
#include "json/reader.hpp"
#include "mock_client_run.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/drain.hpp"

namespace tavrin_client {
namespace {

class SentAnswers final : public control_host::RpcSession {
 public:
  bool send(std::string_view json) override {
    sent.emplace_back(json);
    return true;
  }
  std::vector<std::string> sent;
};

std::string correlation_of(const std::string& body) {
  auto v = json::parse(body);
  if (!v || !v->get("correlationId") || !v->get("correlationId")->if_string()) return "<none>";
  return std::string(*v->get("correlationId")->if_string());
}

struct PumpAsks : testing_support::MockClientRun {
  PumpAsks() : MockClientRun(true) {}
  std::shared_ptr<SentAnswers> session = std::make_shared<SentAnswers>();

  void SetUp() override {
    ASSERT_TRUE(settle());
    state->control = std::make_unique<ControlSlot>();
    *state->control->asks = control_host::RpcAsks(session);
  }
  control_host::RpcAsks& asks() { return *state->control->asks; }
  bool damaged_main() const {
    const auto& r = app.roots[0].redraw_reasons;
    return std::find(r.begin(), r.end(), std::string_view("damage")) != r.end();
  }
  // The data view tabs of `entry`, by instance id and title.
  std::vector<std::pair<std::string, std::string>> data_tabs(dashboard::DashboardEntry& entry) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const docking::PanelId pid : entry.content->panel_ids()) {
      std::any any = entry.content->content_of_mut(pid)->as_any();
      auto** box = std::any_cast<tabpane::TabBox*>(&any);
      if (box == nullptr) continue;
      for (auto& item : (*box)->state.tabs.items) {
        const auto ids = item.value.content->ids();
        if (ids && ids->first == "dataview.v1") out.emplace_back(ids->second, item.value.caption.text);
      }
    }
    return out;
  }
};

TEST_F(PumpAsks, EightAPumpInArrivalOrderAfterTheControlStep) {
  state->control->host->issue(control_host::ControlRequest{control_host::ControlRequest::ListDashboards{}});
  for (int i = 0; i < 20; ++i)
    asks().offer_message("ListDashboardViewsRequest", R"({"correlationId":"c)" + std::to_string(i) + R"("})");
  ASSERT_EQ(asks().queued(), 20u);

  testing::internal::CaptureStderr();
  hooks->pump_slots(app);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(session->sent.size(), 8u);
  EXPECT_EQ(asks().queued(), 12u);
  // The control step's event is said before the first answer.
  const auto control_line = err.find("[control] event: ");
  const auto first_answer = err.find("[rpc] ListDashboardViewsRequest c0 answered with ListDashboardViewsReply");
  ASSERT_NE(control_line, std::string::npos) << err;
  ASSERT_NE(first_answer, std::string::npos) << err;
  EXPECT_LT(control_line, first_answer);
  // Asks still queued: the main window is drawn again and the pump is due
  // at once.
  EXPECT_TRUE(damaged_main());
  const ui_shell::Instant now = std::chrono::steady_clock::now();
  EXPECT_EQ(hooks->slots_next_deadline(app, now), std::optional<ui_shell::Instant>(now));

  testing::internal::CaptureStderr();
  hooks->pump_slots(app);
  EXPECT_EQ(session->sent.size(), 16u);
  hooks->pump_slots(app);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(session->sent.size(), 20u);
  EXPECT_EQ(asks().queued(), 0u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(correlation_of(session->sent[i]), "c" + std::to_string(i));
  // The listing names the open dashboards of the mock corpus.
  EXPECT_NE(session->sent[0].find(main->viewer().dashboards[0].name), std::string::npos) << session->sent[0];
  // Nothing queued: no further pump is due for the asks.
  app.roots[0].redraw_reasons.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(dashboard_asks_step(app), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(damaged_main());
}

TEST_F(PumpAsks, ACreateCallOpensANewDataViewPanelAndBringsItsDashboardForward) {
  const Found f = find_data_tab();
  ASSERT_NE(f.box, nullptr);
  // The spec of a tab of the corpus, under a new name.
  dataview_tab::DvTab* tab = nullptr;
  for (auto& item : f.box->state.tabs.items) {
    const auto ids = item.value.content->ids();
    if (ids && ids->second == f.instance) tab = dynamic_cast<dataview_tab::DvTab*>(item.value.content.get());
  }
  ASSERT_TRUE(tab != nullptr && tab->adapter.spec);
  dataview::DataViewSpec spec = *tab->adapter.spec;
  spec.name = "Agent view";
  std::string spec_text;
  spec.write_text(spec_text);
  std::string quoted = "\"";
  for (char c : spec_text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The dashboard's id as the listing gives it.
  ASSERT_TRUE(refresh_control_context(app, *state->control));
  const auto rows = control_host::open_dashboard_views(*state->control->ctx);
  std::size_t index = 0;
  while (index < main->viewer().dashboards.size() && main->viewer().dashboards[index].id != f.entry->id) ++index;
  ASSERT_LT(index, rows.size());
  const auto before = data_tabs(*f.entry);
  f.entry->dirty = false;
  // The main window shows the Studio's slide of its deck.
  BuiltDeck deck = build_deck(*main, test_fonts(), false);
  main->set_deck(deck.host.get());
  root->deck = std::move(deck.host);
  switch_deck(app, 0, 2, "input");
  root->deck->deck().capture_landed(1600, 900);  // the surface's capture starts the motion
  ASSERT_EQ(root->deck->deck().current(), 2u);

  asks().offer_message("CreateDashboardViewRequest", R"({"correlationId":"k1","dashboardId":")" +
                                                         rows[index].reference +
                                                         R"(","name":"Agent view","dataViewSpecJson":)" + quoted +
                                                         "}");
  testing::internal::CaptureStderr();
  hooks->pump_slots(app);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(session->sent.size(), 1u) << err;
  const auto after = data_tabs(*f.entry);
  ASSERT_EQ(after.size(), before.size() + 1) << session->sent[0];
  EXPECT_EQ(after.back().second, "Agent view");
  EXPECT_TRUE(after.back().first.starts_with("t-")) << after.back().first;
  EXPECT_NE(session->sent[0].find("\"viewId\":\"" + after.back().first + "\""), std::string::npos)
      << session->sent[0];
  EXPECT_TRUE(f.entry->dirty);
  EXPECT_TRUE(damaged_main());
  // Brought forward on the main window, its slide in front.
  EXPECT_EQ(main->viewer().selected, std::optional<std::size_t>(index));
  EXPECT_EQ(root->deck->deck().current(), 0u);
}

// A view an agent made (Create) and then renames a column of (Apply): the
// column keeps the width the user gave it meanwhile, under its new caption.
TEST_F(PumpAsks, AnApplyCallThatRenamesAColumnKeepsItsWidth) {
  const Found f = find_data_tab();
  ASSERT_NE(f.box, nullptr);
  dataview_tab::DvTab* corpus = nullptr;
  for (auto& item : f.box->state.tabs.items) {
    const auto ids = item.value.content->ids();
    if (ids && ids->second == f.instance) corpus = dynamic_cast<dataview_tab::DvTab*>(item.value.content.get());
  }
  ASSERT_TRUE(corpus != nullptr && corpus->adapter.spec && !corpus->adapter.spec->columns.empty());
  dataview::DataViewSpec spec = *corpus->adapter.spec;
  spec.name = "Agent view";
  const auto quoted = [](const dataview::DataViewSpec& s) {
    std::string text;
    s.write_text(text);
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + '"';
  };
  ASSERT_TRUE(refresh_control_context(app, *state->control));
  const auto rows = control_host::open_dashboard_views(*state->control->ctx);
  std::size_t index = 0;
  while (index < main->viewer().dashboards.size() && main->viewer().dashboards[index].id != f.entry->id) ++index;
  ASSERT_LT(index, rows.size());
  asks().offer_message("CreateDashboardViewRequest", R"({"correlationId":"k1","dashboardId":")" +
                                                         rows[index].reference +
                                                         R"(","name":"Agent view","dataViewSpecJson":)" +
                                                         quoted(spec) + "}");
  testing::internal::CaptureStderr();
  hooks->pump_slots(app);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(session->sent.size(), 1u) << err;
  const auto made = data_tabs(*f.entry);
  ASSERT_FALSE(made.empty());
  const std::string view = made.back().first;
  ASSERT_NE(session->sent[0].find("\"viewId\":\"" + view + "\""), std::string::npos) << session->sent[0];
  // The user widens its first column.
  dataview_tab::DvTab* tab = nullptr;
  for (const docking::PanelId pid : f.entry->content->panel_ids()) {
    std::any any = f.entry->content->content_of_mut(pid)->as_any();
    if (auto** box = std::any_cast<tabpane::TabBox*>(&any))
      for (auto& item : (*box)->state.tabs.items)
        if (auto* t = dynamic_cast<dataview_tab::DvTab*>(item.value.content.get()); t && t->instance_id == view) tab = t;
  }
  ASSERT_NE(tab, nullptr);
  const std::string caption = spec.columns[0].label();
  dataview::DataViewViewState widened = dataview_pane::DataViewPane::capture(tab->pane.capture_input());
  widened.tree.widths[caption] = 137;
  tab->pane.restore_view_state(widened);
  // The agent renames that column.
  spec.columns[0].name = caption + " (agent)";
  asks().offer_message("ApplyDataViewToDashboardRequest",
                       R"({"correlationId":"k2","viewId":")" + view + R"(","dataViewSpecJson":)" + quoted(spec) + "}");
  testing::internal::CaptureStderr();
  hooks->pump_slots(app);
  err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(session->sent.size(), 2u) << err;
  EXPECT_NE(session->sent[1].find("\"ok\":true"), std::string::npos) << session->sent[1];
  const auto widths = dataview_pane::DataViewPane::capture(tab->pane.capture_input()).tree.widths;
  ASSERT_TRUE(widths.contains(caption + " (agent)")) << "the renamed column lost the width it was given";
  EXPECT_EQ(widths.at(caption + " (agent)"), 137.0f);
  EXPECT_FALSE(widths.contains(caption));
}

TEST_F(PumpAsks, AsksBeforeTheBootAreDroppedWithOneLine) {
  asks().offer_message("ListDashboardViewsRequest", R"({"correlationId":"a"})");
  asks().offer_message("ListDataTypesRequest", R"({"correlationId":"b"})");
  app.init.reset();
  EXPECT_EQ(dashboard_asks_step(app), 2u);
  EXPECT_NE(printed.find("[rpc] 2 ask(s) arrived before the shell had a font system; dropped\n"), std::string::npos);
  EXPECT_TRUE(session->sent.empty());
  EXPECT_EQ(asks().queued(), 0u);
}

}  // namespace
}  // namespace tavrin_client
