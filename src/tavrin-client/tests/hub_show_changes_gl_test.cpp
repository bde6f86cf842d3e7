// The Hub window's right-click menu in the running client (mock mode, in a
// child process of this test, as the window input tests run it): the Hub
// slide opened from the rail, a channel "Holdings Watch" made through the
// rail's more menu and its name dialog (its "Who can see this?" answered
// with Escape), the channel's row right-clicked,
// and "Show changes · {topic}" chosen with a click; the event inspector
// then shows the changes between the feed's two publications. The menu's
// "Show on dashboard" puts the feed on Risk, whose card then sorts by clicks
// on a column header.
//
// Every step of the Hub is a pointer event or a key on the main window, sent
// through the application's own input routing. The two publications are
// the Wire section's Publish now, asked of the wire slot as its row menu
// asks it (the golden scene "event-inspector-changes" does the same).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control-host/tabs/host_exchange.hpp"
#include "dashboard/viewer.hpp"
#include "dataview-tab/dvtab.hpp"
#include "docking/dashboard_content.hpp"
#include "document-host/deck/deck.hpp"
#include "tabpane/tab_box.hpp"
#include "hub-slot/hub_window.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/inspector_host.hpp"
#include "inspector-window/inspector_window.hpp"
#include "wire-slot/wire_slot.hpp"

#include "deck_slides.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client {
namespace {
namespace show_changes {

using namespace scripted_client;
using ui_shell::ShellInputEvent;
using Events = std::vector<ShellInputEvent>;
using K = ShellInputEvent::Kind;

constexpr std::string_view kChannel = "Holdings Watch";

class HubShowChanges : public RunFolder {
 protected:
  HubShowChanges() : RunFolder("TAVRIN_HUB_SHOW_CHANGES_DIR", "hub-show-changes") {}
};

// The window point of a point of the Hub slide's body.
std::pair<float, float> on_window(ui_shell::App& app, float x, float y) {
  const ui_paint::Rect deck = main_deck(app)->rect();
  return {deck.x + x, deck.y + y};
}

Events click(std::pair<float, float> at) {
  return {pointer(K::PointerMoved, at.first, at.second), pointer(K::PointerDown, at.first, at.second),
          pointer(K::PointerUp, at.first, at.second)};
}

// 1. The rail's "Hub" entry.
Events click_hub(ui_shell::App& app) {
  const dashboard::Viewer& v = main_dashboards(app)->viewer();
  const dashboard::RailLayout layout = v.rail_layout();
  for (std::size_t i = 0; i < v.rail_items.size() && i < layout.rects.size(); ++i) {
    if (v.rail_items[i].label != "Hub") continue;
    const ui_paint::Rect r = layout.rects[i];
    return click({r.x + r.width / 2, r.y + r.height / 2});
  }
  ADD_FAILURE() << "no rail entry Hub";
  return {};
}

bool on_hub(ui_shell::App& app) {
  const document_host::Deck* deck = main_deck(app);
  return deck && !deck->pending() && !deck->transition() && deck->current() == 1 && hub_window(app) != nullptr;
}

// 2. Two publications of the first listed feed, as the Wire section's Publish
// now asks them. No events.
Events publish_twice(ui_shell::App& app) {
  ClientApp& c = client(app, "hub show changes");
  for (const wire::WireSchedule& r : c.wire->model().rows) {
    if (r.is_signal || !r.spec || r.feed.channel != kChannel) continue;
    for (int i = 0; i < 2; ++i)
      if (!c.wire->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::PublishNow{r.id}}))
        ADD_FAILURE() << "the wire slot refused Publish now";
    std::fprintf(stderr, "[test] published %s twice\n", r.feed.topic.c_str());
    return {};
  }
  ADD_FAILURE() << "no listed feed on " << kChannel;
  return {};
}

// 3. The rail's more button (three dots in its header).
Events click_more(ui_shell::App& app) {
  const ui_paint::Rect b = hub_window(app)->slot().pane().more_button_rect();
  return click(on_window(app, b.x + b.width / 2, b.y + b.height / 2));
}

// 4. "Add Channel", the more menu's second row.
Events click_add_channel(ui_shell::App& app) {
  hub::HubPane& pane = hub_window(app)->slot().pane();
  const ui_paint::Rect menu = pane.rail_popups().more_menu_rect(pane.more_button_rect(), pane.rect());
  // The menu's rows start 5 px below its top and end 5 px above its bottom.
  const auto& items = pane.rail_popups().more_items();
  const float row = items.empty() ? 0 : (menu.height - 10) / float(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].first.text != "Add Channel") continue;
    return click(on_window(app, menu.x + menu.width / 2, menu.y + 5 + row * (float(i) + 0.5f)));
  }
  ADD_FAILURE() << "the more menu has no Add Channel";
  return {};
}

// 5. The channel's name typed into the dialog, then Enter.
Events type_channel(ui_shell::App&) {
  Events out;
  for (const char ch : kChannel) {
    for (const bool pressed : {true, false}) {
      ShellInputEvent e;
      e.kind = K::Key;
      // The space key is named; its press carries the typed text " ".
      if (ch == ' ') {
        e.key.named = window_loop::key::kSpace;
      } else {
        e.key.character = std::string(1, ch);
      }
      if (pressed) e.key.text = std::string(1, ch);
      e.key.pressed = pressed;
      out.push_back(std::move(e));
    }
  }
  for (ShellInputEvent& e : named_key(window_loop::key::kEnter)) out.push_back(std::move(e));
  return out;
}

bool modal_active(ui_shell::App& app) { return main_dashboards(app)->viewer().modal_active(); }

// 6. The new channel's "Who can see this?" question, answered with Escape
// ("Just me").
Events answer_who_can_see(ui_shell::App&) { return named_key(window_loop::key::kEscape); }

// The channel's rail row, found as the pointer would.
std::optional<std::pair<float, float>> channel_row(ui_shell::App& app) {
  hub_slot::HubWindow* w = hub_window(app);
  if (w == nullptr) return std::nullopt;
  hub::HubPane& pane = w->slot().pane();
  const ui_paint::Rect r = pane.rail().rect();
  for (float y = r.y; y < r.y + r.height; y += 2) {
    const auto hit = pane.item_link_at(r.x + r.width / 2, y);
    if (hit && std::get<0>(*hit) == kChannel) return std::pair{r.x + r.width / 2, y};
  }
  return std::nullopt;
}

// 7. A right click on the channel's row.
Events right_click_channel(ui_shell::App& app) {
  const auto at = channel_row(app);
  if (!at) {
    ADD_FAILURE() << "the rail lists no " << kChannel;
    return {};
  }
  const auto [x, y] = on_window(app, at->first, at->second);
  ShellInputEvent down = pointer(K::PointerDown, x, y);
  down.button = window_loop::button::kRight;
  ShellInputEvent up = pointer(K::PointerUp, x, y);
  up.button = window_loop::button::kRight;
  return {pointer(K::PointerMoved, x, y), down, up};
}

bool menu_open(ui_shell::App& app) {
  hub_slot::HubWindow* w = hub_window(app);
  return w != nullptr && w->slot().pane().rail_popups().context_menu_open();
}

// 8. The menu's first enabled "Show changes" entry, clicked.
Events choose_show_changes(ui_shell::App& app) {
  hub::HubPane& pane = hub_window(app)->slot().pane();
  const hub::RailPopups& popups = pane.rail_popups();
  const auto& items = popups.context_menu().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::fprintf(stderr, "[test] menu entry \"%s\"%s\n", items[i].label.c_str(), items[i].enabled ? "" : " (disabled)");
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].enabled || !items[i].label.starts_with("Show changes")) continue;
    const ui_paint::Rect r = popups.context_menu().item_rect(i, popups.context_metrics(), pane.rect());
    return click(on_window(app, r.x + r.width / 2, r.y + r.height / 2));
  }
  ADD_FAILURE() << "the channel's menu has no enabled Show changes entry";
  return {};
}

InspectorHost* inspector(ui_shell::App& app) { return inspector_host(app); }

bool inspector_open(ui_shell::App& app) {
  InspectorHost* host = inspector(app);
  return host != nullptr && host->window().is_open();
}

// 9. What the inspector shows.
Events say_inspector(ui_shell::App& app) {
  std::fprintf(stderr, "[test] the inspector shows \"%s\"\n", inspector(app)->window().title().c_str());
  return {};
}

// 10. The inspector's "Raw" tab, clicked in the inspector's window.
Events click_raw_tab(ui_shell::App& app) {
  const ui_paint::Rect r = inspector(app)->window().inspect().tab_rect(hub::inspect::kRaw);
  return click({r.x + r.width / 2, r.y + r.height / 2});
}

bool inspector_shows_changes(ui_shell::App& app) {
  return inspector_open(app) && !inspector(app)->window().in_flight() && inspector(app)->window().body().text &&
         inspector(app)->window().body().text->starts_with("Changes");
}

// 11. The summary's lines that name the two publications.
Events say_summary(ui_shell::App& app) {
  const inspector_window::InspectorWindow& w = inspector(app)->window();
  std::fprintf(stderr, "[test] the inspector's tab: %s\n", w.inspect().tab() == hub::inspect::kRaw ? "Raw" : "other");
  std::istringstream lines(*w.body().text);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("Previous: ") || line.starts_with("Current: "))
      std::fprintf(stderr, "[test] %s\n", line.c_str());
  return {};
}

// The steps to the channel's open menu: the Hub, two publications, the
// channel made, its row right-clicked.
std::vector<Step> to_the_channels_menu() {
  return {
      {click_hub, true},
      {publish_twice, true, on_hub, 30},
      {click_more, true, {}, 30},
      {click_add_channel, true,
       [](ui_shell::App& app) { return hub_window(app)->slot().pane().rail_popups().more_menu_open(); }, 20},
      {type_channel, true,
       [](ui_shell::App& app) { return hub_window(app)->slot().pane().rail_popups().name_dialog_open(); }, 20},
      {answer_who_can_see, true, modal_active, 20},
      {right_click_channel, true,
       [](ui_shell::App& app) { return !modal_active(app) && channel_row(app).has_value(); }, 30},
  };
}

// Where the open menu draws each label, said: every one, the long
// disabled ones too, ends 24 pixels inside the menu's right edge (its
// row's gap and the menu's inset).
Events say_menu_labels(ui_shell::App& app) {
  hub::HubPane& pane = hub_window(app)->slot().pane();
  const hub::RailPopups& popups = pane.rail_popups();
  const ui_paint::Rect box = popups.context_menu().rect(popups.context_metrics(), pane.rect());
  bool inside = true;
  const auto& items = popups.context_menu().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::optional<ui_paint::Rect> at = popups.context_label_rect(i, pane.rect());
    const bool in = at && at->x >= box.x && at->x + at->width <= box.x + box.width - 24 + 0.01f;
    inside = inside && in;
    std::fprintf(stderr, "[test] menu label \"%s\"%s ends %.1f px inside the menu's right edge\n",
                 items[i].label.c_str(), items[i].enabled ? "" : " (disabled)",
                 at ? box.x + box.width - (at->x + at->width) : -1.0f);
  }
  std::fprintf(stderr, "[test] every label ends inside the menu: %s\n", inside ? "yes" : "no");
  return {};
}

// Steps 1 to 9: the channel's menu, then Show changes and the inspector.
std::vector<Step> to_the_inspector() {
  std::vector<Step> steps = to_the_channels_menu();
  steps.push_back({choose_show_changes, true, menu_open, 20});
  steps.push_back({say_inspector, true, inspector_open, 30});
  return steps;
}

TEST_F(HubShowChanges, ARightClickOnAChannelReachesShowChangesAndTheInspector) {
  std::vector<Step> steps = to_the_inspector();
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "published ([a-z]+) twice.*menu entry \"Show changes \u00b7 positions\"\n.*"
              "the inspector shows \"Event #[0-9]+ \u2014 Changes\"");
}

// The channel's menu as the user sees it: the feed with one publication
// has its "Show changes" item disabled with its reason, the longest item;
// it ends inside the menu like the others (docs/hub-channel-menu.png).
TEST_F(HubShowChanges, TheChannelsMenuHoldsItsLongDisabledItemsInsideItsEdge) {
  std::vector<Step> steps = to_the_channels_menu();
  steps.push_back({say_menu_labels, true, menu_open, 20});
  EXPECT_EXIT(run_client(dir_, "ring", steps), ::testing::ExitedWithCode(0),
              "menu label \"Show changes \u00b7 [a-z]+ \u2014 two events needed\" \\(disabled\\)(.|\n)*"
              "every label ends inside the menu: yes(.|\n)*ring@1\\.00\\.png written");
  if (owner_)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture("hub-channel-menu.png"));
}

// "Show on dashboard · {name} — {topic}": the menu's entry for the main
// window's first dashboard and a topic, clicked.
Events choose_show_on_first_dashboard(ui_shell::App& app) {
  hub::HubPane& pane = hub_window(app)->slot().pane();
  const hub::RailPopups& popups = pane.rail_popups();
  const auto& items = popups.context_menu().items;
  const std::string first = main_dashboards(app)->viewer().dashboards.at(0).name;
  const std::string want = "Show on dashboard \u00b7 " + first + " \u2014 positions";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].label != want) continue;
    std::fprintf(stderr, "[test] chose \"%s\"\n", items[i].label.c_str());
    const ui_paint::Rect r = popups.context_menu().item_rect(i, popups.context_metrics(), pane.rect());
    return click(on_window(app, r.x + r.width / 2, r.y + r.height / 2));
  }
  ADD_FAILURE() << "the channel's menu has no \"" << want << "\"";
  return {};
}

// The main window back on its dashboards, the first open flat with a data
// view tab titled after the topic.
bool first_dashboard_shows_the_feed(ui_shell::App& app) {
  const document_host::Deck* deck = main_deck(app);
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  if (deck == nullptr || deck->current() != 0 || deck->transition() || !v.selected || *v.selected != 0) return false;
  docking::DashboardContent& content = *v.dashboards[0].content;
  for (const docking::PanelId pid : content.panel_ids()) {
    std::any any = content.content_of_mut(pid)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    for (auto& item : (*box)->state.tabs.items) {
      const auto ids = item.value.content->ids();
      if (ids && ids->first == "dataview.v1" && item.value.caption.text == "positions") {
        std::fprintf(stderr, "[test] %s shows a data view tab \"positions\"\n", v.dashboards[0].name.c_str());
        return true;
      }
    }
  }
  return false;
}

TEST_F(HubShowChanges, ShowOnDashboardFromTheChannelsMenuOpensTheFeedOnThatDashboard) {
  std::vector<Step> steps = to_the_channels_menu();
  steps.push_back({choose_show_on_first_dashboard, true, menu_open, 20});
  steps.push_back({nullptr, true, first_dashboard_shows_the_feed, 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] chose \"Show on dashboard \u00b7 Risk \u2014 positions\"\n(.|\n)*"
              "\\[wire\\] show on dashboard: '[^']+' follows Holdings Watch \u00b7 positions on dashboard #0\n(.|\n)*"
              "\\[test\\] Risk shows a data view tab \"positions\"");
}

// "Publish now · {topic}": the channel's menu entry for one of its signals,
// clicked.
Events choose_publish_now(ui_shell::App& app) {
  hub::HubPane& pane = hub_window(app)->slot().pane();
  const hub::RailPopups& popups = pane.rail_popups();
  const auto& items = popups.context_menu().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::fprintf(stderr, "[test] menu entry \"%s\"%s\n", items[i].label.c_str(), items[i].enabled ? "" : " (disabled)");
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].enabled || !items[i].label.starts_with("Publish now \u00b7 ")) continue;
    std::fprintf(stderr, "[test] chose \"%s\"\n", items[i].label.c_str());
    const ui_paint::Rect r = popups.context_menu().item_rect(i, popups.context_metrics(), pane.rect());
    return click(on_window(app, r.x + r.width / 2, r.y + r.height / 2));
  }
  ADD_FAILURE() << "the channel's menu has no Publish now entry";
  return {};
}

ui_core::Prompt* main_prompt(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  return root != nullptr ? &root->prompt : nullptr;
}

bool publish_prompt_open(ui_shell::App& app) {
  const ui_core::Prompt* p = main_prompt(app);
  return p != nullptr && p->open && p->spec && p->spec->title == "Publish now?";
}

// What the main window's prompt asks, said; then Enter, its "Publish now".
Events say_prompt_and_confirm(ui_shell::App& app) {
  const ui_core::Prompt& p = *main_prompt(app);
  std::string message = p.spec->message;
  std::replace(message.begin(), message.end(), '\n', ' ');
  std::fprintf(stderr, "[test] the prompt asks \"%s\": %s\n", p.spec->title.c_str(), message.c_str());
  return named_key(window_loop::key::kEnter);
}

// The channel's signal published from the Hub: its menu offers it, the main
// window asks to confirm, and the confirmed answer publishes that signal.
TEST_F(HubShowChanges, PublishNowFromTheChannelsMenuAsksThenPublishesTheSignal) {
  std::vector<Step> steps = to_the_channels_menu();
  steps.push_back({choose_publish_now, true, menu_open, 20});
  steps.push_back({say_prompt_and_confirm, true, publish_prompt_open, 30});
  steps.push_back({nullptr, true, [](ui_shell::App& app) { return !main_prompt(app)->ask_pending(); }, 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] menu entry \"Publish now \u00b7 Run Report\"\n(.|\n)*"
              "\\[test\\] chose \"Publish now \u00b7 Run Report\"\n(.|\n)*"
              "\\[test\\] the prompt asks \"Publish now\\?\": \u2018Run Report\u2019 publishes to Holdings Watch at "
              "once, outside its schedule\\.\n(.|\n)*"
              "\\[wire\\] publish now \\(the hub's row menu, confirmed\\): schedule "
              "11111111-0000-0000-0000-000000000004\n");
}

// The comparison's summary, on the inspector's "Raw" tab, names each
// publication with its date and time of day, not its milliseconds since 1970.
TEST_F(HubShowChanges, TheInspectorsSummaryGivesEachPublicationsDateAndTime) {
  std::vector<Step> steps = to_the_inspector();
  Step raw{click_raw_tab, true, inspector_shows_changes, 20};
  raw.target = [](ui_shell::App& app) { return app.inspector->window_id; };
  steps.push_back(std::move(raw));
  steps.push_back({say_summary, true,
                   [](ui_shell::App& app) { return inspector(app)->window().inspect().tab() == hub::inspect::kRaw; }, 20});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the inspector's tab: Raw\n"
              "\\[test\\] Previous: [^\n]+ at [0-9]{1,2} [A-Z][a-z][a-z] [0-9]{4} [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\n"
              "\\[test\\] Current: [^\n]+ at [0-9]{1,2} [A-Z][a-z][a-z] [0-9]{4} [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\n");
}

// The data view tab "positions" that follows the feed on the first
// dashboard, when it is its pane's front tab (none otherwise).
dataview_tab::DvTab* positions_tab(ui_shell::App& app) {
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  if (v.dashboards.empty() || !v.dashboards[0].content) return nullptr;
  docking::DashboardContent& content = *v.dashboards[0].content;
  for (const docking::PanelId pid : content.panel_ids()) {
    std::any any = content.content_of_mut(pid)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    const auto front = (*box)->active_instance_id();
    for (auto& item : (*box)->state.tabs.items) {
      if (item.value.caption.text != "positions" || !item.value.content) continue;
      const auto ids = item.value.content->ids();
      if (!ids || !front || ids->second != *front) continue;
      return dataview_tab::as_dvtab(*item.value.content);
    }
  }
  return nullptr;
}

// The feed's tab is among the data view hub's subscribers of its feed, so
// a publication from now on reaches it (one made before its follow does
// not: a card waits for the feed's next event).
bool positions_followed(ui_shell::App& app) {
  const dataview_tab::DvTab* tab = positions_tab(app);
  const control_host::dvtab::HubExchange* exchange = data_exchange(*client(app, "hub show changes").host);
  if (tab == nullptr || exchange == nullptr || !tab->adapter.feed) return false;
  const auto& subscribers = exchange->hub().subscribers();
  const auto it = subscribers.find(tab->adapter.feed->address);
  return it != subscribers.end() &&
         std::find(it->second.begin(), it->second.end(), tab->adapter.view_key) != it->second.end();
}

// Where the tab's own coordinates start in the main window: the tab was
// last laid out where the pointer meets the dashboard (the window's content
// area) or where the viewer records it (from its own origin).
std::pair<float, float> tab_origin(ui_shell::App& app, const dataview_tab::DvTab& tab) {
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  const docking::Rect area = v.content_rect(1.0f);
  const bool recorded = v.dashboards[0].content->inner_bounds().x < area.x;
  return {(recorded ? area.x : 0) + tab.bounds.x, (recorded ? area.y : 0) + tab.bounds.y};
}

// The first shown value field of what the tab shows, with its header's
// window point; none until the feed's data is in the grid with that header
// wide enough to click.
struct HeaderPoint {
  std::string field_id;
  std::string label;
  float x = 0, y = 0;
};
std::optional<HeaderPoint> first_value_header(ui_shell::App& app) {
  dataview_tab::DvTab* tab = positions_tab(app);
  if (tab == nullptr || !tab->adapter.data || !tab->adapter.feed || tab->adapter.feed->events_landed == 0)
    return std::nullopt;
  const table::Table& grid = tab->pane.tree_grid;
  if (grid.rect.width <= 0) return std::nullopt;
  const auto [ox, oy] = tab_origin(app, *tab);
  for (const dataview::FieldSpec& f : tab->adapter.data->second.columns) {
    if (f.hidden) continue;
    const std::string label = f.name.value_or(f.id);
    for (const table::LayoutSpan& span : grid.clip_columns(grid.column_layout(), grid.scrollbar_gutter)) {
      if (grid.header.path_key(span.leaf) != label) continue;
      // The middle of the header's shown part, short of the resize grip
      // along its right edge, in the pane's zoomed body.
      const float cell = span.width - 8;
      if (cell < 20) return std::nullopt;
      const dataview_pane::Rect body = tab->pane.table_body_rect();
      const float z = tab->pane.zoom > 0 ? tab->pane.zoom : 1.0f;
      const float gx = span.x + cell / 2;
      const float gy = grid.rect.y + grid.header_row_height * (float(grid.header_levels()) - 0.5f);
      return HeaderPoint{f.id, label, ox + body.x + gx * z, oy + body.y + gy * z};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// The divider on the left of the feed's pane, found by the cursor along the
// pane's middle row (none while the tab is not its pane's front tab), and
// the same divider dragged 400 px to the left: the pane is too narrow to
// show a value column beside its tree column.
std::optional<std::pair<float, float>> positions_divider(ui_shell::App& app) {
  dataview_tab::DvTab* tab = positions_tab(app);
  if (tab == nullptr) return std::nullopt;
  dashboard::Viewer& v = main_dashboards(app)->viewer();
  const auto [left, top] = tab_origin(app, *tab);
  const float y = top + tab->bounds.height / 2;
  for (float x = left; x > left - 40; x -= 1)
    if (v.splitter_cursor(x, y) != dashboard::kCursorNone) return std::pair{x, y};
  return std::nullopt;
}

Events widen_positions(ui_shell::App& app) {
  const auto at = positions_divider(app);
  if (!at) {
    ADD_FAILURE() << "no divider on the left of the feed's pane";
    return {};
  }
  const auto [x, y] = *at;
  Events out{pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y)};
  for (int i = 1; i <= 10; ++i) out.push_back(pointer(K::PointerMoved, x - 40.0f * float(i), y));
  out.push_back(pointer(K::PointerUp, x - 400, y));
  std::fprintf(stderr, "[test] dragged the feed pane's divider 400 px to the left\n");
  return out;
}

// The order the tab shows the field in, as the grid was built with it.
std::optional<dataview::SortOrder::Kind> shown_order(ui_shell::App& app, const std::string& field_id) {
  dataview_tab::DvTab* tab = positions_tab(app);
  if (tab == nullptr || !tab->adapter.data) return std::nullopt;
  for (const dataview::FieldSpec& f : tab->adapter.data->second.columns) {
    if (f.id != field_id || !f.sort_order || f.sort_order->kind() == dataview::SortOrder::None) continue;
    return f.sort_order->kind();
  }
  return std::nullopt;
}

// The header the run clicks, found once, and the clicks made on it.
struct HeaderClicks {
  std::optional<HeaderPoint> at;
  int clicks = 0;
};

Events click_header(ui_shell::App& app, HeaderClicks& state) {
  if (!state.at) state.at = first_value_header(app);
  if (!state.at) {
    ADD_FAILURE() << "the feed's tab shows no value header";
    return {};
  }
  ++state.clicks;
  std::fprintf(stderr, "[test] click %d on the \"%s\" header at %.0f, %.0f\n", state.clicks, state.at->label.c_str(),
               state.at->x, state.at->y);
  return click({state.at->x, state.at->y});
}

// The order the card now shows the clicked field in, and its status line.
Events say_order(ui_shell::App& app, const HeaderClicks& state) {
  const dataview_tab::DvTab* tab = positions_tab(app);
  const auto order = shown_order(app, state.at->field_id);
  const char* text = !order                                         ? "unsorted"
                     : *order == dataview::SortOrder::Ascending  ? "ascending"
                     : *order == dataview::SortOrder::Descending ? "descending"
                                                                 : "other";
  std::fprintf(stderr, "[test] after click %d: \"%s\" %s; the card says \"%s\"\n", state.clicks,
               state.at->label.c_str(), text, tab ? tab->adapter.feed_text.c_str() : "");
  return {};
}

// A card that follows a feed sorts by clicks on a header as a card of its
// own does: ascending, then descending on the second click, then unsorted.
// The feed is shown on Risk from the channel's menu and published to; its
// pane is widened by its divider until a value column shows beside the
// tree column, and that column's header is clicked three times.
TEST_F(HubShowChanges, HeaderClicksOnAFollowedFeedSortAscendingThenDescendingThenNot) {
  auto state = std::make_shared<HeaderClicks>();
  std::vector<Step> steps = to_the_channels_menu();
  steps.push_back({choose_show_on_first_dashboard, true, menu_open, 20});
  steps.push_back({publish_twice, true,
                   [](ui_shell::App& app) { return positions_followed(app) && first_dashboard_shows_the_feed(app); },
                   30});
  auto say = [state](ui_shell::App& app) { return say_order(app, *state); };
  auto header = [state](ui_shell::App& app) { return click_header(app, *state); };
  steps.push_back({widen_positions, true,
                   [](ui_shell::App& app) {
                     const dataview_tab::DvTab* tab = positions_tab(app);
                     // The feed's data in, and the divider where the
                     // pointer finds it (the flat view laid out).
                     return tab != nullptr && tab->adapter.feed && tab->adapter.feed->events_landed > 0 &&
                            positions_divider(app).has_value();
                   },
                   30});
  steps.push_back({header, true, [](ui_shell::App& app) { return first_value_header(app).has_value(); }, 30});
  // A click is taken with its events, so what the card shows after each
  // is said as it stands: a sort stuck at ascending is said too and fails
  // the run's expectation.
  steps.push_back({say, true, {}, 40});
  steps.push_back({header, true, {}, 10});
  steps.push_back({say, true, {}, 40});
  steps.push_back({header, true, {}, 10});
  steps.push_back({say, true, {}, 40});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(240, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after click 1: \"[^\"]+\" ascending; the card says \"header sort: [^\"]+ \\(folded into "
              "the feed card's presentation\\)\"\n(.|\n)*"
              "\\[test\\] after click 2: \"[^\"]+\" descending;(.|\n)*"
              "\\[test\\] after click 3: \"[^\"]+\" unsorted;");
}

}  // namespace show_changes
}  // namespace
}  // namespace tavrin_client
