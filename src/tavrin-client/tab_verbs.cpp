// Tab-pane verbs and the dashboard menu.
//
// Sections: a dashboard as the data view host reaches it | verbs | the
// dashboard pick | the chosen entry
#include "tavrin-client/tab_verbs.hpp"

#include <fmt/format.h>

#include <charconv>

#include "base/scratch.hpp"
#include "tabpane/tab_box.hpp"

namespace tavrin_client {

namespace {

// The content hands itself out as a std::any holding a TabBox pointer. The pointer form of
// any_cast answers null for another type instead of throwing, so an empty panel and a panel of
// another kind both end as null, which callers skip.
tabpane::TabBox* verb_tab_box(docking::PanelContent* content) {
  if (content == nullptr) return nullptr;
  std::any any = content->as_any();
  if (auto** box = std::any_cast<tabpane::TabBox*>(&any)) return *box;
  return nullptr;
}

// Accepts the text only when all of it is one unsigned decimal that fits 64 bits: "12" gives 12,
// while "", "-1", "12a" (parsing stops before the end) and an overflowing number give nullopt.
std::optional<std::uint64_t> verb_decimal(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// A dashboard as the data view host reaches it

void EntryDashboard::visit_tabs(const std::function<bool(std::string_view id, ui_core::TabContent& tab)>& visit) {
  if (!entry_.content) return;
  base::ScratchVec<docking::PanelId> pids;
  entry_.content->panel_ids_into(*pids);
  for (const docking::PanelId pid : *pids) {
    tabpane::TabBox* box = verb_tab_box(entry_.content->content_of_mut(pid));
    if (box == nullptr) continue;
    for (auto& item : box->state.tabs.items) {
      ui_core::TabContent* tab = item.value.content.get();
      if (tab == nullptr) continue;
      const auto ids = tab->ids();
      // A tab without ids is still visited, under an empty id. The id is a view into the local
      // `ids`, so a visitor that keeps it must copy it. A false answer ends the whole walk, not
      // just this box.
      if (!visit(ids ? std::string_view(ids->second) : std::string_view(), *tab)) return;
    }
  }
}

bool EntryDashboard::select_tab(std::string_view box_key, std::uint64_t tab_id) {
  // The key is the decimal panel id that route_verbs writes into its list target, so "12"
  // addresses panel 12; text that is not a plain number selects nothing.
  const auto pid = verb_decimal(box_key);
  if (!pid || !entry_.content) return false;
  tabpane::TabBox* box = verb_tab_box(entry_.content->content_of_mut(*pid));
  return box != nullptr && box->select_tab(tab_id, ctx_);
}

std::optional<dataview_tab::dvhost::Replaced> EntryDashboard::replace_tab(std::string_view id,
                                                                         std::unique_ptr<ui_core::TabContent> with) {
  if (!entry_.content) return std::nullopt;
  base::ScratchVec<docking::PanelId> pids;
  entry_.content->panel_ids_into(*pids);
  for (const docking::PanelId pid : *pids) {
    tabpane::TabBox* box = verb_tab_box(entry_.content->content_of_mut(pid));
    if (box == nullptr) continue;
    for (auto& item : box->state.tabs.items) {
      ui_core::TabContent* tab = item.value.content.get();
      const auto ids = tab ? tab->ids() : std::nullopt;
      // A tab without ids never matches, and the first match in panel order is the one replaced.
      if (!ids || ids->second != id) continue;
      // The old tab's type and both configurations are read before the swap, since `tab` may no
      // longer be valid after it.
      dataview_tab::dvhost::Replaced replaced{ids->first, tab->config_json(), tab->personal_json()};
      // `with` is given away here, so a refusal ends the search: there is nothing left to offer to
      // a later box.
      if (!box->replace_component(id, std::move(with))) return std::nullopt;
      return replaced;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Verbs

namespace {

// Owns copies of its strings, because the snapshot it is filled from is gone when the menu is
// built. An empty `type_id` means that the snapshot named no type.
struct TabMenuTarget {
  std::optional<std::string> type_id;
  std::string instance_id;
  std::uint64_t dashboard = 0;
};

// `component` is the strip's panel id in decimal, the form EntryDashboard::select_tab parses;
// `tabs` pairs each tab's id with its title, in strip order.
struct TabListTarget {
  std::uint64_t dashboard = 0;
  std::string component;
  std::vector<std::pair<std::uint64_t, std::string>> tabs;
};

bool configurable(const std::optional<std::string>& type_id) {
  return type_id && (*type_id == "table.v1" || *type_id == "dataview.v1");
}

// The item ids are what take_menu_choice later parses back, so both sides must agree on the
// spelling. Entries that do not apply are listed disabled rather than left out.
std::vector<ui_core::MenuItem> tab_menu_items(const TabMenuTarget& t, const ui_core::ComponentRegistry* registry) {
  std::vector<ui_core::MenuItem> items;
  const bool can = configurable(t.type_id);
  items.push_back(ui_core::MenuItem{"configure", "Configure\xE2\x80\xA6", {}, can});
  items.push_back(ui_core::MenuItem{"follow", "Follow a feed\xE2\x80\xA6", {}, can});
  if (registry == nullptr) return items;
  // Each kind once, at its first registration, named by its latest.
  std::vector<std::pair<std::string, std::string>> kinds;
  for (const ui_core::ComponentKind& k : registry->kinds()) {
    if (k.type_id == "table.v1") continue;
    // Registrations a "A", b "B", a "A2" give the entries a "A2", then b "B".
    auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& e) { return e.first == k.type_id; });
    if (it == kinds.end()) {
      kinds.emplace_back(k.type_id, k.title);
    } else {
      it->second = k.title;
    }
  }
  for (const auto& [type, title] : kinds) {
    // The kind the tab already has cannot be picked again; with no known type every kind stays
    // enabled.
    const bool enabled = !t.type_id || *t.type_id != type;
    items.push_back(ui_core::MenuItem{fmt::format("component:{}", type), title, {}, enabled});
  }
  return items;
}

}  // namespace

// Works in two passes: the walk over the panels only records targets, each overwriting the one
// before, and the menu is opened once afterwards. Every panel is therefore drained of its pending
// event even when its menu loses to a later one.
bool route_verbs(ModalHost& host, std::span<dashboard::DashboardEntry> dashboards, float x, float y,
                 const ui_core::ComponentRegistry* registry, const std::function<void(std::string_view)>& say) {
  std::optional<TabMenuTarget> menu_target;
  std::optional<TabListTarget> list_target;
  for (dashboard::DashboardEntry& e : dashboards) {
    if (!e.content) continue;
    base::ScratchVec<docking::PanelId> pids;
    e.content->panel_ids_into(*pids);
    for (const docking::PanelId pid : *pids) {
      docking::PanelContent* content = e.content->content_of_mut(pid);
      if (content == nullptr) continue;
      const std::optional<tabpane::TabEvent> verb = content->take_event();
      if (!verb) continue;
      if (verb->action == "tabpane:new") continue;
      if (verb->action == "dataview:configure") {
        auto [active, tabs] = content->snapshot();
        (void)active;
        for (const tabpane::TabSnapshot& t : tabs) {
          // The instance must still be found among the panel's tabs, as its type decides which
          // entries are enabled; without a match an earlier target stays in place.
          if (t.instance_id && *t.instance_id == verb->instance_id) {
            menu_target = TabMenuTarget{t.type_id, verb->instance_id, e.id};
            break;
          }
        }
        continue;
      }
      if (verb->action == "tabpane:tabs") {
        tabpane::TabBox* box = verb_tab_box(content);
        if (box == nullptr || box->state.tabs.items.empty()) continue;
        TabListTarget t{e.id, std::to_string(pid), {}};
        const auto [active, snaps] = box->snapshot();
        (void)active;
        for (std::size_t i = 0; i < box->state.tabs.items.size(); ++i) {
          // Titles are paired with tabs by position in the snapshot; a tab beyond the snapshot's
          // end gets an empty title but can still be chosen by its id.
          t.tabs.emplace_back(box->state.tabs.items[i].id, i < snaps.size() ? snaps[i].title : std::string());
        }
        list_target = std::move(t);
        continue;
      }
      if (say) say(fmt::format("[dvhost] verb {} on '{}' has no route (kept inert)\n", verb->action, verb->instance_id));
    }
  }
  bool opened = false;
  if (menu_target) {
    host.menu = ui_core::Menu::single(x, y, tab_menu_items(*menu_target, registry));
    host.menu_context = MenuContext{MenuContext::TabMenu{menu_target->instance_id, menu_target->dashboard}};
    opened = true;
  }
  // Runs after the tab menu so that the list replaces both menu and context when both were asked
  // for. The two must change together, because the context decides how a choice is read.
  if (list_target) {
    std::vector<ui_core::MenuItem> items;
    for (const auto& [id, title] : list_target->tabs) items.push_back(ui_core::MenuItem{fmt::format("tab:{}", id), title, {}, true});
    host.menu = ui_core::Menu::single(x, y, std::move(items));
    host.menu_context = MenuContext{MenuContext::TabList{list_target->dashboard, list_target->component}};
    opened = true;
  }
  // A choice left from an earlier menu would otherwise be read against the new context.
  if (opened) host.menu_choice.reset();
  return opened;
}

// ---------------------------------------------------------------------------
// The dashboard pick

bool open_dashboard_menu(ModalHost& host, std::string_view channel, std::string_view topic,
                         std::span<const DashboardName> dashboards, float x, float y) {
  if (host.any_open()) return false;
  std::vector<ui_core::MenuItem> first;
  for (const DashboardName& d : dashboards) first.push_back(ui_core::MenuItem{fmt::format("dash:{}", d.id), d.name, {}, true});
  std::vector<std::vector<ui_core::MenuItem>> sections;
  if (!first.empty()) sections.push_back(std::move(first));
  // Has a section of its own and is present even when there are no dashboards to list.
  sections.push_back({ui_core::MenuItem{"new", "New dashboard\xE2\x80\xA6", {}, true}});
  host.menu = ui_core::Menu::make(x, y, std::move(sections));
  host.menu_context = MenuContext{MenuContext::DashboardPick{std::string(channel), std::string(topic)}};
  host.menu_choice.reset();
  return true;
}

// ---------------------------------------------------------------------------
// The chosen entry

bool take_menu_choice(ModalHost& host, dataview_tab::dvhost::HostState& dv) {
  if (!host.menu_choice) return false;
  // Choice and context are both taken out before anything is checked, so an entry acts at most
  // once and a rejected one leaves nothing behind for a later call.
  const std::string choice = std::exchange(host.menu_choice, std::nullopt).value();
  const std::optional<MenuContext> context = std::exchange(host.menu_context, std::nullopt);
  if (!context) return false;
  // An id that is none of the host's spellings is dropped with its context.
  const std::optional<modal_host::MenuId> id = modal_host::parse_menu_id(choice);
  if (!id) return false;
  using K = modal_host::MenuId::Kind;
  // Each context accepts only its own kinds of id: "tab:5" chosen under a tab menu is dropped with
  // false.
  if (const auto* t = std::get_if<MenuContext::TabMenu>(&context->v)) {
    if (id->kind == K::Configure || id->kind == K::Follow) {
      // The last field tells the two verbs apart: 1 to follow a feed, 0 to configure.
      dv.verbs.push_back(dataview_tab::dvhost::Verb{t->instance_id, t->dashboard, id->kind == K::Follow ? std::uint8_t{1} : std::uint8_t{0}});
    } else if (id->kind == K::Component) {
      dv.pick = dataview_tab::dvhost::Pick{t->instance_id, t->dashboard, id->component};
    } else {
      return false;
    }
    return true;
  }
  if (const auto* t = std::get_if<MenuContext::TabList>(&context->v)) {
    if (id->kind != K::Tab) return false;
    // For panel 12 the choice "tab:5" becomes the component "12" with tab 5, which are the two
    // arguments select_tab takes.
    dv.front = dataview_tab::dvhost::FrontTab{t->dashboard, t->component, id->number};
    return true;
  }
  if (std::holds_alternative<MenuContext::RailEntries>(context->v)) {
    if (id->kind != K::Rail) return false;
    host.rail_choice = id->number;
    return true;
  }
  // DashboardPick is the only alternative expected here; std::get throws on any other, so a new
  // kind of context needs its own branch above.
  const auto& pick = std::get<MenuContext::DashboardPick>(context->v);
  if (id->kind == K::New) {
    // No dashboard id in the answer stands for a new dashboard; the feed's channel and topic
    // travel along in both answers.
    host.pick_answer = DashboardPickAnswer{std::nullopt, pick.channel, pick.topic};
    return true;
  }
  if (id->kind != K::Dashboard) return false;
  host.pick_answer = DashboardPickAnswer{id->number, pick.channel, pick.topic};
  return true;
}

}  // namespace tavrin_client
