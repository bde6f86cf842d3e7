#include <gtest/gtest.h>

#include <map>

#include "dashboard/layout.hpp"
#include "docking/pane.hpp"
#include "docking/secondary.hpp"
#include "json/writer.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

using dashboard_persist::DashboardViewState;
using dashboard_persist::DefinitionDoc;

// What each component received, by instance id.
struct Received {
  std::map<std::string, std::string> config;
  std::map<std::string, std::string> personal;
  std::map<std::string, std::string> foreign;
};

class Component final : public ui_core::QuietContent {
 public:
  Component(std::string id, ui_core::SharedText config, Received* got) : id_(std::move(id)), config_(std::move(config)), got_(got) {
    if (config_) got_->config[id_] = *config_;
  }
  std::optional<std::pair<std::string, std::string>> ids() override { return std::pair{std::string("test.v1"), id_}; }
  // "bad" reports a config half that is not JSON.
  ui_core::SharedText config_json() override {
    return id_ == "bad" ? std::make_shared<const std::string>("not json {") : config_;
  }
  bool restore_personal(std::string_view data) override {
    got_->personal[id_ + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(this))] = std::string(data);
    got_->personal[id_] = std::string(data);
    return true;
  }
  bool import_foreign_state(std::string_view data) override {
    got_->foreign[id_] = std::string(data);
    return true;
  }
  std::any as_any() override { return this; }

 private:
  std::string id_;
  ui_core::SharedText config_;
  Received* got_;
};

struct Fixture {
  Received got;
  ui_core::ComponentRegistry registry;
  std::shared_ptr<const tabpane::TabBoxTemplate> kit;
  tabpane::PanelCtx ctx;
  DashboardEntry entry;

  Fixture() {
    ctx.fonts = &test_fonts();
    registry.register_kind(ui_core::ComponentKind{
        "test.v1", "Test",
        std::make_shared<const ui_core::ComponentFactory>(
            [this](ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view id, ui_core::SharedText config)
                -> std::unique_ptr<ui_core::TabContent> {
              return std::make_unique<Component>(std::string(id), std::move(config), &got);
            }),
        nullptr});
    kit = tabpane::TabBoxTemplate::make(
        [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
          return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
        },
        [](const tabpane::LookContext&) { return ui_core::TabMetrics{}; }, {}, false);
    auto pane = std::make_unique<docking::DockPane>(
        std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(std::uint64_t, const docking::DockLook&,
                                                                                    const docking::PanelCtx&)>>(
            [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; }));
    pane->set_bounds({0, 0, 1200, 800});
    entry = DashboardEntry::make("Risk", std::move(pane));
  }
  docking::DockPane& pane() { return static_cast<docking::DockPane&>(*entry.content); }
  tabpane::TabBox& box(std::size_t i) {
    const auto ids = pane().panel_ids();
    return *std::any_cast<tabpane::TabBox*>(pane().content_of_mut(ids.at(i))->as_any());
  }
  ConfigHalves restore(const DefinitionDoc* doc, const DashboardViewState& view = {}, const ConfigHalves& foreign = {}) {
    return DashboardLayout::restore(entry, doc, view, foreign, registry, kit, ctx);
  }
};

DefinitionDoc doc(std::string_view text) {
  auto d = DefinitionDoc::parse(text);
  EXPECT_TRUE(d) << (d ? "" : d.error().debug());
  return *d;
}

std::string tab(std::string_view id) {
  return R"({"title":"T )" + std::string(id) + R"(","type_id":"test.v1","instance_id":")" + std::string(id) + R"("})";
}

TEST(LayoutRestore, NoDocumentEmptiesThePane) {
  Fixture f;
  f.restore(nullptr);
  const DefinitionDoc one = doc(R"({"format":1,"root":{"kind":"panel","tabs":[)" + tab("i") + "]}}");
  f.restore(&one);
  EXPECT_EQ(f.pane().panel_ids().size(), 1u);
  f.entry.dirty = false;
  DashboardViewState view;
  view.component["i"] = dashboard_persist::shared_text("{}");
  EXPECT_TRUE(f.restore(nullptr, view).empty());
  EXPECT_TRUE(f.pane().is_empty());
  EXPECT_TRUE(f.entry.dirty);
}

TEST(LayoutRestore, ConfigHalvesComeBackAndNonJsonIsAbsent) {
  Fixture f;
  const DefinitionDoc d = doc(R"({"format":1,"root":{"kind":"panel","tabs":[)" + tab("good") + "," + tab("bad") + "," +
                              R"({"title":"U","type_id":"nobody.v9","instance_id":"u"}]},)" +
                              R"("config":{"good":{"n":1.50},"bad":"not json","u":[1]}})");
  ::testing::internal::CaptureStderr();
  const ConfigHalves halves = f.restore(&d);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(json::to_text(halves.at("good")), R"({"n":1.50})");
  EXPECT_EQ(f.got.config.at("good"), R"({"n":1.50})");
  EXPECT_EQ(f.got.config.at("bad"), R"("not json")");  // built with the stored half
  EXPECT_EQ(halves.count("bad"), 0u);
  // The unknown kind keeps its half through the placeholder.
  EXPECT_EQ(json::to_text(halves.at("u")), "[1]");
  EXPECT_EQ(err.rfind("[restore] a component's config half is not JSON (expected ident at line 1 column 2) -- treated "
                      "as absent (degrade, loudly)\n", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(f.box(0).snapshot().second.size(), 3u);
}

TEST(LayoutRestore, FractionsSelectionAndHalvesFollowTheTree) {
  Fixture f;
  // a: a panel; b: a split of two panels. The same instance "dup" sits in
  // the first and the last panel.
  const std::string panel_a = R"({"kind":"panel","tabs":[)" + tab("x") + "," + tab("dup") + "]}";
  const std::string panel_ba = R"({"kind":"panel","tabs":[)" + tab("y") + "," + tab("z") + "]}";
  const std::string panel_bb = R"({"kind":"panel","tabs":[)" + tab("dup") + "]}";
  const DefinitionDoc d = doc(R"({"format":1,"root":{"kind":"split","axis":"h","fraction":0.5,"a":)" + panel_a +
                              R"(,"b":{"kind":"split","axis":"v","a":)" + panel_ba + R"(,"b":)" + panel_bb +
                              R"(}},"config":{"dup":{"v":1}}})");
  DashboardViewState view;
  view.fractions = {{"", 0.3f}, {"a", 0.9f}, {"ab", 0.9f}, {"b", 0.7f}};
  view.selected = {{"a", "x"}, {"ba", "nobody"}, {"bb", "dup"}, {"c", "x"}};
  view.component = {{"dup", dashboard_persist::shared_text(R"({"p":1})")}};
  const ConfigHalves foreign{{"dup", json::parse(R"({"f":1})").value()}, {"y", json::parse(R"({"f":2})").value()}};
  const ConfigHalves halves = f.restore(&d, view, foreign);

  const docking::DockNode root = f.pane().snapshot();
  EXPECT_FLOAT_EQ(root.fraction, 0.3f);      // the empty path: the root
  EXPECT_FLOAT_EQ(root.b->fraction, 0.7f);   // "b": the inner split
  EXPECT_EQ(root.b->axis, docking::Axis::V);
  EXPECT_EQ(halves.size(), 1u);
  // The first panel's front tab is x again; "ba" names no tab there, so the
  // panel keeps its current one (the last tab pushed).
  EXPECT_EQ(f.box(0).active_instance_id(), "x");
  EXPECT_EQ(f.box(1).active_instance_id(), "z");
  EXPECT_EQ(f.box(2).active_instance_id(), "dup");
  // The personal half went to the first panel holding "dup" only; the
  // foreign half of "dup" was not offered, that of "y" was.
  EXPECT_EQ(f.got.personal.at("dup"), R"({"p":1})");
  EXPECT_EQ(f.got.personal.size(), 2u);
  EXPECT_EQ(f.got.foreign.count("dup"), 0u);
  EXPECT_EQ(f.got.foreign.at("y"), R"({"f":2})");
}

}  // namespace
}  // namespace dashboard

namespace dashboard {
namespace {

// A new tab for a component: on an empty layout in a new root panel; then
// beside the last panel, or in it when an existing panel is preferred; the
// new tab is configured with the caller's values and the entry marked dirty.
TEST(OpenPanelTab, NewPanelOrTheLastOneAndTheTabConfigured) {
  Fixture f;
  std::vector<std::string> configured;
  const ConfigureTab configure = [&](ui_core::TabContent& tab, std::string_view id, std::uint64_t a, std::uint64_t b,
                                     const tabpane::PanelCtx&, const PanelTabSpec& spec) {
    ASSERT_NE(dynamic_cast<Component*>(&tab), nullptr);
    configured.push_back(std::string(id) + " " + std::to_string(a) + " " + std::to_string(b) + " " + spec.type_id);
  };
  auto spec = [](std::string id) { return PanelTabSpec{"test.v1", id, "View " + id, nullptr}; };

  EXPECT_EQ(open_panel_tab(f.entry, spec("v1"), f.registry, f.kit, f.ctx, 7, 9, true, configure),
            std::optional<std::string>("v1"));
  EXPECT_EQ(f.pane().panel_ids().size(), 1u);  // an empty layout always gets a panel
  EXPECT_TRUE(f.entry.dirty);
  EXPECT_EQ(open_panel_tab(f.entry, spec("v2"), f.registry, f.kit, f.ctx, 1, 2, false, configure),
            std::optional<std::string>("v2"));
  EXPECT_EQ(f.pane().panel_ids().size(), 2u);  // beside the last panel
  EXPECT_EQ(open_panel_tab(f.entry, spec("v3"), f.registry, f.kit, f.ctx, 3, 4, true, configure),
            std::optional<std::string>("v3"));
  EXPECT_EQ(f.pane().panel_ids().size(), 2u);  // into the last panel
  EXPECT_EQ(f.box(1).state.tabs.size(), 2u);
  EXPECT_EQ(f.box(1).active_instance_id(), std::optional<std::string>("v3"));
  EXPECT_EQ(configured, (std::vector<std::string>{"v1 7 9 test.v1", "v2 1 2 test.v1", "v3 3 4 test.v1"}));
}

// The panel a new tab opens in holds that tab alone, whatever the layout's
// own panel factory makes (the dashboards' factory makes a panel with a
// blank tab, shaped with the context the layout was last handed), and a
// dashboard that was never drawn or touched (its layout holds no context
// yet) opens its tab the same way.
TEST(OpenPanelTab, ANewPanelHoldsTheNewTabAloneEvenOnALayoutNeverDrawn) {
  struct Case {
    const char* name;
    bool touched;  // the layout was handed a context by a pointer move
  };
  for (const Case& c : {Case{"never drawn", false}, Case{"touched", true}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.entry.content = std::make_unique<docking::DockPane>(docking::panel_factory(f.kit));
    f.entry.content->set_bounds({0, 0, 1200, 800});
    if (c.touched) f.pane().pointer_move(10, 10, f.ctx);
    auto spec = [](std::string id) { return PanelTabSpec{"test.v1", id, "View " + id, nullptr}; };
    EXPECT_EQ(open_panel_tab(f.entry, spec("v1"), f.registry, f.kit, f.ctx, 0, 0, false, {}),
              std::optional<std::string>("v1"));
    EXPECT_EQ(open_panel_tab(f.entry, spec("v2"), f.registry, f.kit, f.ctx, 0, 0, false, {}),
              std::optional<std::string>("v2"));
    ASSERT_EQ(f.pane().panel_ids().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(f.box(i).state.tabs.size(), 1u) << "panel " << i;
      EXPECT_EQ(f.box(i).active_instance_id(), std::optional<std::string>(i == 0 ? "v1" : "v2"));
    }
  }
}

// Nothing opens, and nothing changes, when the new tab cannot be made: a
// context without a font system, a kind whose factory refuses, no tab-box
// kit for the new panel.
TEST(OpenPanelTab, ATabThatCannotBeMadeChangesNothing) {
  Fixture f;
  f.registry.register_kind(ui_core::ComponentKind{
      "refuses.v1", "Refuses",
      std::make_shared<const ui_core::ComponentFactory>(
          [](ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view, ui_core::SharedText)
              -> std::unique_ptr<ui_core::TabContent> { return nullptr; }),
      nullptr});
  tabpane::PanelCtx no_fonts = f.ctx;
  no_fonts.fonts = nullptr;
  f.entry.dirty = false;
  EXPECT_FALSE(open_panel_tab(f.entry, PanelTabSpec{"test.v1", "v1", "V", nullptr}, f.registry, f.kit, no_fonts, 0,
                              0, false, {}));
  EXPECT_FALSE(open_panel_tab(f.entry, PanelTabSpec{"refuses.v1", "v1", "V", nullptr}, f.registry, f.kit, f.ctx, 0,
                              0, false, {}));
  EXPECT_FALSE(open_panel_tab(f.entry, PanelTabSpec{"test.v1", "v1", "V", nullptr}, f.registry, nullptr, f.ctx, 0,
                              0, false, {}));
  EXPECT_TRUE(f.pane().panel_ids().empty());  // no empty panel left behind
  EXPECT_FALSE(f.entry.dirty);
  EXPECT_FALSE(f.entry.dirty);
}

}  // namespace
}  // namespace dashboard
