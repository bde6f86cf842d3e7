// A dashboard built by the document host's dock builder from a stored
// document, seen by the dashboard calls through `DockedDashboard`.
#include "control-host/tabs/docked_calls.hpp"

#include <gtest/gtest.h>

#include "dataview-tab/factory.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "text-engine/testing/fonts.hpp"

namespace control_host::dvtab {
namespace {

namespace calls = dataview_tab::calls;

// Three tabs share the left panel and one fills the right, so a walk has to cross both tabs and
// panels. "i-2" has no configuration entry, and "i-3" is configured from a feed instead of a spec.
constexpr std::string_view kDocument = R"({
  "format": 1,
  "root": {
    "kind": "split", "axis": "h", "fraction": 0.5,
    "a": {"kind": "panel", "tabs": [
      {"title": "Exposure", "type_id": "dataview.v1", "instance_id": "i-1"},
      {"title": "Notes", "type_id": "notes.v1", "instance_id": "n-1"},
      {"title": "Limits", "type_id": "table.v1", "instance_id": "i-2"}]},
    "b": {"kind": "panel", "tabs": [
      {"title": "Alerts", "type_id": "dataview.v1", "instance_id": "i-3"}]}
  },
  "config": {
    "i-1": {"dataViewSpec": {"name": "Exposure"}},
    "i-3": {"source": "feed", "feed": {"channel": "desk", "topic": "alerts"}}
  }
})";

// Builds `kDocument` into a dashboard entry through the real dock builder, so the tests walk real
// panels and tab boxes rather than fakes.
struct Built {
  ui_core::ComponentRegistry registry;
  dashboard::DashboardEntry entry;
  Built() {
    auto factory = std::make_shared<dataview_tab::DataViewFactory>();
    factory->fonts = &test_fonts();
    // Both kinds come from the data view factory, which is why a "table.v1" tab is seen as a data
    // view too. "notes.v1" is left unregistered, and the walk must pass over its tab.
    for (const char* kind : {"dataview.v1", "table.v1"}) {
      ui_core::ComponentKind k;
      k.type_id = kind;
      k.factory = dataview_tab::component_factory(factory, kind);
      registry.register_kind(std::move(k));
    }
    tabpane::PanelCtx pctx;
    pctx.fonts = &test_fonts();
    auto kit = tabpane::TabBoxTemplate::make(
        [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
          return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
        },
        [](const tabpane::LookContext&) {
          return ui_core::TabMetrics::derive(ui_core::TabMetrics{}, ui_paint::Theme::light());
        },
        {}, false);
    auto panels = std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
        std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
        [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
    document_host::DockContentBuilder builder(registry, kit, pctx, panels);
    auto doc = dashboard_persist::DefinitionDoc::parse(kDocument);
    EXPECT_TRUE(doc);
    entry = builder.build_document("Risk", *doc, {}, {}).entry;
    // Starts the flag at false whatever the build left in it, so a later true can only come from
    // the test's own calls.
    entry.dirty = false;
  }
};

TEST(DockedDashboard, ItsDataViewTabsInLayoutOrderWithTheirCaptions) {
  Built b;
  ASSERT_TRUE(b.entry.content);
  DockedDashboard d("Risk", *b.entry.content, b.entry.dirty);
  std::vector<std::pair<std::string, std::string>> seen;
  d.visit_data_views([&](std::string_view id, std::string_view title, dataview_tab::DvTab&) {
    seen.emplace_back(id, title);
    return true;
  });
  // The notes tab is no data view; the table.v1 tab is one.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"i-1", "Exposure"}, {"i-2", "Limits"}, {"i-3", "Alerts"}}));
  int visits = 0;
  // The first visit returns 1 < 2 and goes on; the second returns 2 < 2, false, and stops. That
  // happens in the left panel, so "i-3" in the right one checks that the walk does not move on to
  // the next panel.
  d.visit_data_views([&](std::string_view, std::string_view, dataview_tab::DvTab&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);  // stops when told

  // Through the calls: the listing, and a view read by id.
  calls::Snapshot s;
  s.rows = {{"doc-risk", "Risk", true}};
  s.dashboards = {&d};
  // A `Call` left at its defaults asks for the listing, which is why the result is read as view
  // rows.
  calls::Call list;
  const calls::Reply listed = calls::answer(list, s);
  ASSERT_FALSE(listed.error);
  const auto& rows = std::get<std::vector<calls::ViewRow>>(listed.result);
  // Fatal, because the rows are indexed next. Row 0 is "i-1", configured with a spec; row 2 is
  // "i-3", configured with a feed.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].follows_feed);
  EXPECT_TRUE(rows[2].follows_feed);
  calls::Call get;
  get.kind = calls::Call::Kind::GetView;
  // This is the id from the snapshot's row, not the key "Risk" that the dashboard was constructed
  // with.
  get.dashboard_id = "doc-risk";
  get.view_id = "i-1";
  const calls::Reply got = calls::answer(get, s);
  ASSERT_FALSE(got.error) << *got.error;
  const auto& text = std::get<std::optional<std::string>>(got.result);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"Exposure\""), std::string::npos) << *text;

  // Ids compare byte for byte, and only a data view tab answers to its id.
  for (const char* id : {"I-1", "n-1", "Exposure"}) {
    get.view_id = id;
    const calls::Reply none = calls::answer(get, s);
    ASSERT_TRUE(none.error) << id;
    EXPECT_EQ(*none.error, calls::kNoDataView) << id;
  }
  // A feed whose first event has not landed has no spec to read yet.
  get.view_id = "i-3";
  const calls::Reply waiting = calls::answer(get, s);
  ASSERT_FALSE(waiting.error) << *waiting.error;
  // The view itself was found, so the reply carries no error; the absent spec shows as an empty
  // optional, which keeps it apart from an unknown id.
  EXPECT_EQ(std::get<std::optional<std::string>>(waiting.result), std::nullopt);
}

TEST(DockedDashboard, NewPanelsGoThroughTheClientsStepAndMarkTheDashboard) {
  Built b;
  // Built without a callback, so `add_data_view` returns none before it touches the content.
  DockedDashboard refusing("Risk", *b.entry.content, b.entry.dirty);
  EXPECT_EQ(refusing.add_data_view("New", "{}"), std::nullopt);
  std::vector<std::string> asked;
  DockedDashboard d("Risk", *b.entry.content, b.entry.dirty,
                    [&](docking::DashboardContent& content, std::string_view name, std::string_view config) {
                      // Compares addresses: the callback must get the entry's own content, not a
                      // copy.
                      EXPECT_EQ(&content, b.entry.content.get());
                      asked.push_back(std::string(name) + " " + std::string(config));
                      return std::optional<std::string>("t-9");
                    });
  EXPECT_EQ(d.add_data_view("New", R"({"dataViewSpec":{}})"), std::optional<std::string>("t-9"));
  EXPECT_EQ(asked, std::vector<std::string>{R"(New {"dataViewSpec":{}})"});
  // Adding a panel leaves the flag alone; `mark_dirty` is a separate step, and it writes through
  // to the entry's own flag.
  EXPECT_FALSE(b.entry.dirty);
  d.mark_dirty();
  EXPECT_TRUE(b.entry.dirty);
}

}  // namespace
}  // namespace control_host::dvtab
