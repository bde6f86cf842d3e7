// Tab-pane verbs and the dashboard menu over the mock run: a data view
// tab's configure verb opens the modal host's tab menu, its Configure…
// entry opens the configure-view dialog on that tab through the data view
// host; a tab strip's list, the dashboard pick, unrouted verbs.
#include "tavrin-client/tab_verbs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dataview-tab/config_dialog.hpp"
#include "document-host/persist_host.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "mock_client_run.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_client {
namespace {

struct VerbRun : testing_support::MockClientRun {
  VerbRun() : MockClientRun(true) {}

  bool route(float x = 300, float y = 200) {
    return route_verbs(root->modal, main->viewer().dashboards, x, y, state->registry.get(),
                       [this](std::string_view l) { printed += l; });
  }
};

TEST_F(VerbRun, ConfigureFromTheTabMenuOpensTheDialogOnThatTab) {
  ASSERT_TRUE(settle());
  const Found f = find_data_tab();
  ASSERT_NE(f.box, nullptr) << "the corpus has a data view tab";
  f.box->event = tabpane::TabEvent{"dataview:configure", f.instance};
  ASSERT_TRUE(route(300, 200));
  ASSERT_TRUE(root->modal.menu.open);
  EXPECT_EQ(root->modal.menu.anchor, (std::pair<float, float>{300, 200}));
  // Configure…, Follow a feed… (both enabled for a data view tab), then the
  // kinds but the table kind, the tab's own kind disabled.
  ASSERT_GE(root->modal.menu.items.size(), 3u);
  EXPECT_EQ(root->modal.menu.items[0].id, "configure");
  EXPECT_EQ(root->modal.menu.items[0].label, "Configure\xE2\x80\xA6");
  EXPECT_TRUE(root->modal.menu.items[0].enabled);
  EXPECT_EQ(root->modal.menu.items[1].id, "follow");
  EXPECT_TRUE(root->modal.menu.items[1].enabled);
  for (std::size_t i = 2; i < root->modal.menu.items.size(); ++i) {
    const ui_core::MenuItem& item = root->modal.menu.items[i];
    EXPECT_NE(item.id, "component:table.v1");
    EXPECT_EQ(item.enabled, item.id != "component:dataview.v1") << item.id;
  }
  EXPECT_FALSE(f.box->event.has_value()) << "the verb was taken";
  // The choice reaches the data view host, which opens the dialog.
  root->modal.menu.open = false;
  root->modal.menu_choice = "configure";
  EXPECT_TRUE(dataview_host_step(app, 0));
  dataview_tab::ConfigDialog* dialog = root->modal.config_view();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->open);
  ASSERT_TRUE(root->dv->target.has_value());
  EXPECT_EQ(root->dv->target->key, f.instance);
  EXPECT_EQ(root->dv->target->dashboard, f.entry->id);
  EXPECT_FALSE(root->modal.menu_context.has_value());
  // The viewer now routes the pointer to the dialog (the modal host).
  EXPECT_TRUE(main->viewer().modal_active());
}

TEST_F(VerbRun, TabListNewAndUnroutedVerbs) {
  ASSERT_TRUE(settle());
  const Found f = find_data_tab();
  ASSERT_NE(f.box, nullptr);
  // "tabpane:new" is consumed without a menu.
  f.box->event = tabpane::TabEvent{"tabpane:new", ""};
  EXPECT_FALSE(route());
  EXPECT_FALSE(root->modal.menu.open);
  // An unknown verb is said and kept inert.
  f.box->event = tabpane::TabEvent{"tabpane:sparkle", "x-1"};
  EXPECT_FALSE(route());
  EXPECT_NE(printed.find("[dvhost] verb tabpane:sparkle on 'x-1' has no route (kept inert)\n"), std::string::npos);
  // A configure verb for a tab that has gone: dropped without a line.
  printed.clear();
  f.box->event = tabpane::TabEvent{"dataview:configure", "no-such-tab"};
  EXPECT_FALSE(route());
  EXPECT_TRUE(printed.empty());
  // The tab list: one entry per tab, in the box's order and by its title
  // (the tabs that overflow the header among them); choosing one brings it
  // to the front.
  const docking::PanelCtx& ctx = main->ctx();
  const ui_core::TabMetrics metrics = f.box->look(ctx);
  f.box->push_tab(tabpane::TabEntry::make("Second", state->registry->create("hub.v1", "second-1", nullptr, metrics,
                                                                            ctx.env, test_fonts()),
                                          metrics, test_fonts()),
                  ctx);
  const auto [active, snaps] = f.box->snapshot();
  (void)active;
  f.box->event = tabpane::TabEvent{"tabpane:tabs", ""};
  ASSERT_TRUE(route());
  ASSERT_EQ(root->modal.menu.items.size(), f.box->state.tabs.items.size());
  ASSERT_GE(snaps.size(), 2u);
  for (std::size_t i = 0; i < snaps.size(); ++i) {
    EXPECT_EQ(root->modal.menu.items[i].id, "tab:" + std::to_string(f.box->state.tabs.items[i].id)) << i;
    EXPECT_EQ(root->modal.menu.items[i].label, snaps[i].title) << i;
  }
  EXPECT_EQ(root->modal.menu.items.back().label, "Second");
  // The tab pushed last is in front; the first one is chosen.
  const std::uint64_t tab_id = f.box->state.tabs.items.front().id;
  ASSERT_NE(f.box->state.tabs.selected, std::optional<std::uint64_t>(tab_id));
  root->modal.menu_choice = root->modal.menu.items.front().id;
  root->modal.menu.open = false;
  EXPECT_TRUE(dataview_host_step(app, 0));
  EXPECT_EQ(f.box->state.tabs.selected, std::optional<std::uint64_t>(tab_id));
}

// The tab menu's entries by the asking tab's kind, against a registry that
// lists a kind twice (one entry, at its first place, named by its latest)
// and the table kind (never listed); of two tabs asking at once the one met
// last gets the menu.
TEST_F(VerbRun, TheTabMenuFollowsTheAskingTabsKindAndTheLastAskWins) {
  ASSERT_TRUE(settle());
  const Found f = find_data_tab();
  ASSERT_NE(f.box, nullptr);
  const docking::PanelCtx& ctx = main->ctx();
  const ui_core::TabMetrics metrics = f.box->look(ctx);
  f.box->push_tab(tabpane::TabEntry::make("Hub", state->registry->create("hub.v1", "hub-1", nullptr, metrics, ctx.env,
                                                                          test_fonts()),
                                          metrics, test_fonts()),
                  ctx);
  ui_core::ComponentRegistry kinds;
  for (const auto& [type, title] : std::vector<std::pair<std::string, std::string>>{
           {"dataview.v1", "Data view"}, {"hub.v1", "Hub"}, {"table.v1", "Table"}, {"dataview.v1", "Data view 2"}})
    kinds.register_kind(ui_core::ComponentKind{type, title, nullptr});
  auto route_with = [&](const std::string& instance) {
    f.box->event = tabpane::TabEvent{"dataview:configure", instance};
    return route_verbs(root->modal, main->viewer().dashboards, 10, 20, &kinds, {});
  };
  struct Case {
    const char* tab;
    bool configurable;
    bool dataview_enabled, hub_enabled;
  } cases[] = {{"data view", true, false, true}, {"hub", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    ASSERT_TRUE(route_with(std::string(c.tab) == "hub" ? "hub-1" : f.instance));
    const auto& items = root->modal.menu.items;
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"configure", "follow", "component:dataview.v1", "component:hub.v1"}));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].enabled, c.configurable);
    EXPECT_EQ(items[1].enabled, c.configurable);
    EXPECT_EQ(items[2].label, "Data view 2");
    EXPECT_EQ(items[2].enabled, c.dataview_enabled);
    EXPECT_EQ(items[3].enabled, c.hub_enabled);
  }
  // Two data view tabs of two dashboards ask in one frame: the later one's
  // menu opens.
  Found other;
  for (auto& e : main->viewer().dashboards) {
    if (&e == f.entry) continue;
    for (const docking::PanelId pid : e.content->panel_ids()) {
      std::any any = e.content->content_of_mut(pid)->as_any();
      auto** box = std::any_cast<tabpane::TabBox*>(&any);
      if (box == nullptr || other.box != nullptr) continue;
      for (auto& item : (*box)->state.tabs.items) {
        const auto ids = item.value.content->ids();
        if (ids && ids->first == "dataview.v1") {
          other = Found{&e, *box, ids->second};
          break;
        }
      }
    }
  }
  ASSERT_NE(other.box, nullptr) << "a second dashboard with a data view tab";
  const bool other_later = std::find_if(main->viewer().dashboards.begin(), main->viewer().dashboards.end(),
                                        [&](const auto& e) { return &e == other.entry; }) >
                           std::find_if(main->viewer().dashboards.begin(), main->viewer().dashboards.end(),
                                        [&](const auto& e) { return &e == f.entry; });
  f.box->event = tabpane::TabEvent{"dataview:configure", f.instance};
  other.box->event = tabpane::TabEvent{"dataview:configure", other.instance};
  ASSERT_TRUE(route());
  ASSERT_TRUE(root->modal.menu_context.has_value());
  const auto* menu = std::get_if<MenuContext::TabMenu>(&root->modal.menu_context->v);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->instance_id, other_later ? other.instance : f.instance);
  EXPECT_EQ(menu->dashboard, other_later ? other.entry->id : f.entry->id);
}

// A verb that opens a menu clears the viewer's hover and tips under it.
TEST_F(VerbRun, AMenuOpenedByAVerbDismissesTheViewersPopups) {
  ASSERT_TRUE(settle());
  const Found f = find_data_tab();
  ASSERT_NE(f.box, nullptr);
  dashboard::Viewer& v = main->viewer();
  v.new_card_hovered = true;
  v.rail_hover = 0;
  f.box->event = tabpane::TabEvent{"tabpane:new", ""};
  hooks->after_input(app, 0);
  EXPECT_TRUE(v.new_card_hovered) << "no menu, nothing dismissed";
  f.box->event = tabpane::TabEvent{"dataview:configure", f.instance};
  hooks->after_input(app, 0);
  ASSERT_TRUE(root->modal.menu.open);
  EXPECT_FALSE(v.new_card_hovered);
  EXPECT_FALSE(v.rail_hover.has_value());
}

TEST(DashboardPickMenu, ListsTheDashboardsThenNewAndIsRefusedWhileAModalIsOpen) {
  ModalHost host(base::CivilDate{2026, 8, 5});
  const std::vector<DashboardName> none;
  ASSERT_TRUE(open_dashboard_menu(host, "c1", "px", none, 10, 20));
  ASSERT_EQ(host.menu.items.size(), 1u);
  EXPECT_EQ(host.menu.items[0].id, "new");
  EXPECT_EQ(host.menu.items[0].label, "New dashboard\xE2\x80\xA6");
  // Two dashboards, then the new entry in a section of its own.
  const std::vector<DashboardName> two{{5, "Risk"}, {9, "FX Desk"}};
  host.menu.open = false;
  ASSERT_TRUE(open_dashboard_menu(host, "c1", "px", two, 10, 20));
  ASSERT_EQ(host.menu.items.size(), 3u);
  EXPECT_EQ(host.menu.items[0].id, "dash:5");
  EXPECT_EQ(host.menu.items[0].label, "Risk");
  EXPECT_EQ(host.menu.items[1].id, "dash:9");
  EXPECT_EQ(host.menu.items[1].label, "FX Desk");
  EXPECT_EQ(host.menu.items[2].id, "new");
  EXPECT_EQ(host.menu.items[2].label, "New dashboard\xE2\x80\xA6");
  for (const ui_core::MenuItem& item : host.menu.items) EXPECT_TRUE(item.enabled) << item.id;
  EXPECT_EQ(host.menu.separators, std::vector<std::size_t>{2});
  dataview_tab::dvhost::HostState dv;
  host.menu_choice = "dash:9";
  ASSERT_TRUE(take_menu_choice(host, dv));
  ASSERT_TRUE(host.pick_answer.has_value());
  EXPECT_EQ(host.pick_answer->dashboard, std::optional<std::uint64_t>(9));
  EXPECT_EQ(host.pick_answer->channel, "c1");
  EXPECT_EQ(host.pick_answer->topic, "px");
  // Refused while the settings window is open: nothing changes.
  host.menu = ui_core::Menu{};
  host.menu_context.reset();
  host.settings.open = true;
  const std::string channel = "c2", topic = "t";
  EXPECT_FALSE(open_dashboard_menu(host, channel, topic, two, 0, 0));
  EXPECT_FALSE(host.menu.open);
  EXPECT_FALSE(host.menu_context.has_value());
  // The caller kept its (channel, topic) and asks again once the window
  // closed: the menu opens for them.
  host.settings.open = false;
  ASSERT_TRUE(open_dashboard_menu(host, channel, topic, two, 0, 0));
  ASSERT_TRUE(host.menu_context.has_value());
  const auto* pick = std::get_if<MenuContext::DashboardPick>(&host.menu_context->v);
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->channel, "c2");
  EXPECT_EQ(pick->topic, "t");
}

}  // namespace
}  // namespace tavrin_client
