// The wire slot's wiring in the application: the wire pump's ports over
// the root windows, their modal hosts and the deck, the router and the
// document host.
#include "tavrin-client/wire_host.hpp"

#include <fmt/format.h>

#include "dashboard/layout.hpp"
#include "dashboard/viewer.hpp"
#include "hub-slot/live_step.hpp"
#include "tavrin-hub/model.hpp"
#include "dataview-tab/dvtab.hpp"
#include "dataview-tab/factory.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/live_boot.hpp"
#include "tavrin-client/root_lookup.hpp"
#include "tavrin-client/tab_verbs.hpp"
#include "tavrin-client/tab_visitors.hpp"
#include "tavrin-client/wire_pump.hpp"
#include "wire-slot/feedcat.hpp"
#include "wire-slot/wire_slot.hpp"
#include "hub-slot/live_step.hpp"
#include "inspector-window/inspector_window.hpp"
#include "tavrin-hub/feed_index.hpp"

namespace tavrin_client {

namespace {

// A system clock set before its epoch gives a negative count; it reads as 0, since the cast would
// turn it into a huge time.
std::uint64_t wire_now_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Null both for a window without a ClientRoot and for one whose viewer is of another type, so
// callers walking all roots simply skip those windows.
RootDashboards* wire_root_dashboards(ui_shell::RootWindow& root) {
  ClientRoot* r = client_root(root);
  return r != nullptr ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
}

// The application's windows as the wire pump sees them.
class ClientWirePorts final : public WirePorts {
 public:
  // Holds references only, so the application must outlive the ports. wire_step makes new ones for
  // each pump and drops them on return.
  ClientWirePorts(ui_shell::App& app, ClientApp& c) : app_(app), c_(c) {}

  bool booted() const override { return app_.init != nullptr && main() != nullptr; }

  // Passes on a literal rather than the view itself, so the stored reason does not depend on the
  // caller's buffer. A label other than "sweep" or "input" becomes "damage".
  void mark_main(std::string_view reason) override {
    if (app_.roots.empty()) return;
    // Reasons are kept by view: only the pump's static labels reach here.
    app_.roots[0].push_reason(reason == "sweep" ? "sweep" : reason == "input" ? "input" : "damage");
  }

  // Looks in every root window for the dashboard the request came from and offers the feed to its
  // tabs. One visitor serves the whole walk, and its applied flag is the result.
  bool promote(const PromotionOrigin& origin, const wire::FeedAddress& feed) override {
    PromotionVisitor visitor{origin.instance_id, feed, false};
    for (ui_shell::RootWindow& root : app_.roots) {
      RootDashboards* d = wire_root_dashboards(root);
      if (d == nullptr) continue;
      bool visited = false;
      for (dashboard::DashboardEntry& e : d->viewer().dashboards) {
        if (e.id != origin.dashboard || !e.content) continue;
        // The visitor is captured by reference: a copy would keep the applied flag to itself, and
        // the checks below would go on reading false.
        visit_tabs(*e.content, [&visitor](const std::any& content) { visitor(content); });
        visited = true;
        if (visitor.applied) e.dirty = true;
      }
      if (visited && visitor.applied) root.push_reason("damage");
    }
    return visitor.applied;
  }

  bool has_router() const override { return c_.live != nullptr; }

  // Only adds: a channel missing from this list stays in the lane if it was there before. The lane
  // index is checked against the router's lanes first, so with two lanes an index of 2 changes
  // nothing.
  void grow_wire_lane(std::span<const std::string> channels) override {
    if (!c_.live || c_.live->lanes.wire >= c_.live->router.lanes.size()) return;
    auto& lane = c_.live->router.lanes[c_.live->lanes.wire].channels;
    for (const std::string& ch : channels) lane.insert(ch);
  }

  // nullopt means there is no document host, which a caller can tell apart from a generation of 0.
  std::optional<std::uint64_t> host_revision() const override {
    if (!c_.host) return std::nullopt;
    return c_.host->generation();
  }

  // Joins what the windows list with what the host holds: names by id first, then the ids in order
  // of first appearance, then the host's document for each. Windows listing 4, 7 and 7, 2 give the
  // order 4, 7, 2; if the host has no document 7, the result is 4, 2. The entries point into the
  // host's own documents, so they must be used before the host changes or drops those.
  std::vector<ShownDocument> shown_documents() override {
    std::unordered_map<std::uint64_t, std::string> names;
    for (ui_shell::RootWindow& root : app_.roots)
      if (RootDashboards* d = wire_root_dashboards(root))
        for (const dashboard::DashboardEntry& e : d->viewer().dashboards) names[e.id] = e.name;
    std::vector<ShownDocument> out;
    if (!c_.host) return out;
    // In the viewers' order, so the form lists views as the windows show them.
    std::vector<std::uint64_t> order;
    for (ui_shell::RootWindow& root : app_.roots)
      if (RootDashboards* d = wire_root_dashboards(root))
        for (const dashboard::DashboardEntry& e : d->viewer().dashboards)
          if (std::find(order.begin(), order.end(), e.id) == order.end()) order.push_back(e.id);
    for (const std::uint64_t id : order) {
      const auto it = c_.host->docs().find(id);
      if (it != c_.host->docs().end()) out.push_back(ShownDocument{id, names[id], &it->second.current});
    }
    return out;
  }

  // The hub core as the published feeds read it: its people directory,
  // which names each feed's owner (the hub's hostings read the listing
  // published from it). A directory that lands after the schedules moves
  // it, and the feeds are built again with their owners' names.
  std::uint64_t hub_core_revision() const override { return c_.people.directory.revision(); }
  std::optional<std::uint64_t> hub_revision() const override {
    if (!c_.hub_shell) return std::nullopt;
    return c_.hub_shell->hold()->version;
  }
  // nullopt says there is no live model to ask, which an empty list would not tell. The held shell
  // stays in a local because the live pointer was obtained through it and is used until the
  // return.
  std::optional<std::vector<std::pair<std::string, std::string>>> hub_sessions() override {
    if (!c_.hub_shell) return std::nullopt;
    auto shell = c_.hub_shell->hold();
    hub_slot::LiveArm* live = shell->live();
    if (live == nullptr || !live->hub.model) return std::nullopt;
    return tavrin_hub::live::collect_sessions(*live->hub.model);
  }
  // The shell's row picks, then the Hub window's menu picks (its "Show
  // changes" entries, which leave the pane as host rows in the same
  // spelling), oldest first each.
  std::vector<std::string> take_hub_row_picks() override {
    if (!c_.hub_shell) return {};
    auto shell = c_.hub_shell->hold();
    // Both lists are emptied as they are read, so a pick is handed out once: row picks a, b and
    // host row c give a, b, c, and the next call gives nothing until new picks arrive.
    std::vector<std::string> picks = std::exchange(shell->row_picks, {});
    for (std::string& row : shell->host_rows) picks.push_back(std::move(row));
    // Moving the strings out does not shorten the list; without the clear the next call would
    // return the leftovers as picks.
    shell->host_rows.clear();
    return picks;
  }

  // Gives nullopt in three cases: no hub shell, no live model, or no entries in the model for this
  // channel and topic.
  std::optional<tavrin_wire::inspect::FirePair> hub_feed_pair(const wire::FeedAddress& feed) override {
    if (!c_.hub_shell) return std::nullopt;
    auto shell = c_.hub_shell->hold();
    hub_slot::LiveArm* live = shell->live();
    if (live == nullptr || !live->hub.model) return std::nullopt;
    auto pair = tavrin_hub::feed_index::entries_for(*live->hub.model, feed.channel, feed.topic);
    if (!pair) return std::nullopt;
    return tavrin_wire::inspect::FirePair{tavrin_wire::inspect::FirePair::Events{pair->first, pair->second}};
  }

  void ask_changes(std::string title, tavrin_wire::inspect::FirePair fires) override {
    auto ask = std::make_shared<inspector_window::ChangesAsk>();
    ask->header.subject = "Changes";
    // The title is copied here and moved only into the name below; moving it first would leave the
    // author with a moved-from string.
    ask->header.author = title;
    ask->header.time = static_cast<std::int64_t>(wire_now_ms());
    ask->name = std::move(title);
    ask->fires = std::move(fires);
    c_.inspector_changes = std::move(ask);
  }
  const identity_core::Directory* directory() const override { return &c_.people.directory; }

  // The new list has to reach three places: the shared cell, the kit that new tabs are made from,
  // and each configure dialog the windows have now. The cell is made on the first call and
  // refilled after that.
  void set_feeds(const dataview::FeedCatalogue& feeds) override {
    if (!c_.feeds) c_.feeds = std::make_shared<wire_slot::FeedCatalogueCell>();
    // Runs before the kit takes the cell's content, so that the kit gets the content as it stands
    // after this call.
    c_.feeds->replace(feeds);
    // Tabs made from now on read the new list.
    if (c_.kit && c_.kit->dataview) c_.kit->dataview->catalogue = c_.feeds->content;
    for (ui_shell::RootWindow& root : app_.roots) {
      ClientRoot* r = client_root(root);
      if (r == nullptr) continue;
      if (dataview_tab::ConfigDialog* dialog = r->modal.config_view()) dialog->set_feeds(feeds);
    }
  }

  // Appends to the caller's lists, in window order and then in the order asked, and clears each
  // host's queue so that no request is taken twice.
  void take_modal_requests(std::vector<PublishRequest>& publish, std::vector<wire::FeedAddress>& open) override {
    for (ui_shell::RootWindow& root : app_.roots) {
      ClientRoot* r = client_root(root);
      if (r == nullptr) continue;
      for (PublishRequest& p : r->modal.publish_requests) publish.push_back(std::move(p));
      r->modal.publish_requests.clear();
      for (wire::FeedAddress& f : r->modal.open_requests) open.push_back(std::move(f));
      r->modal.open_requests.clear();
    }
  }

  // The first match in window order wins; nullopt means no root window lists a dashboard with this
  // id.
  std::optional<std::string> dashboard_name(std::uint64_t id) const override {
    for (ui_shell::RootWindow& root : app_.roots)
      if (RootDashboards* d = wire_root_dashboards(root))
        for (const dashboard::DashboardEntry& e : d->viewer().dashboards)
          if (e.id == id) return e.name;
    return std::nullopt;
  }

  // Makes the inbox on first use. New asks go behind those still waiting, and one hold covers the
  // whole batch.
  void queue_studio_asks(std::vector<studio::StudioInboxRequest> asks) override {
    if (!c_.studio_inbox) c_.studio_inbox = studio::make_inbox();
    auto inbox = c_.studio_inbox->hold();
    for (studio::StudioInboxRequest& a : asks) inbox->push_back(std::move(a));
  }

  void switch_to_studio() override {
    ClientRoot* r = main();
    // The studio's position comes from the deck itself, so a main window without a deck stays as
    // it is.
    if (r != nullptr && r->deck) switch_deck(app_, 0, r->deck->studio(), "damage");
  }

  ui_core::Prompt* root_prompt() override {
    ClientRoot* r = main();
    return r != nullptr ? &r->prompt : nullptr;
  }
  // Counts only a rename in the main window; one under way in another window gives false.
  bool rename_pending() const override {
    return !app_.roots.empty() && c_.rename && c_.rename->window == app_.roots[0].window_id;
  }
  text_engine::FontSystem* fonts() override { return c_.fonts; }

  void dismiss_popups() override {
    if (RootDashboards* d = main_viewer()) d->viewer().reset_transient(d->ctx());
  }

  // Offers the main viewer's dashboards as they are at this moment, by id and name. The menu opens
  // at the pointer, or at 0, 0 when the window has no pointer position.
  bool open_dashboard_menu(const wire::FeedAddress& feed) override {
    ClientRoot* r = main();
    RootDashboards* d = main_viewer();
    if (r == nullptr || d == nullptr) return false;
    std::vector<DashboardName> names;
    for (const dashboard::DashboardEntry& e : d->viewer().dashboards) names.push_back({e.id, e.name});
    const auto [x, y] = r->pointer.value_or(std::pair<double, double>{0, 0});
    // The namespace is spelled out because the method of the same name hides the free function; an
    // unqualified call would find only the method.
    return tavrin_client::open_dashboard_menu(r->modal, feed.channel, feed.topic, names, static_cast<float>(x),
                                              static_cast<float>(y));
  }

  std::optional<FeedPick> take_pick() override {
    ClientRoot* r = main();
    if (r == nullptr || !r->modal.pick_answer) return std::nullopt;
    DashboardPickAnswer a = std::move(*r->modal.pick_answer);
    // Moving the answer out leaves the optional engaged. Without the reset the next call would
    // report the pick again, with moved-from channel and topic.
    r->modal.pick_answer.reset();
    return FeedPick{a.dashboard, {std::move(a.channel), std::move(a.topic)}};
  }

  std::optional<std::size_t> add_dashboard() override {
    if (main_viewer() == nullptr) return std::nullopt;
    return tavrin_client::add_dashboard(app_, 0, false);
  }

  // Turns a lasting id into a position, the form open_feed_tab and bring_forward take: with ids 5,
  // 9, 12, id 9 gives 1. The position holds only until the list changes, so look it up again after
  // that.
  std::optional<std::size_t> dashboard_index(std::uint64_t id) const override {
    RootDashboards* d = main_viewer();
    if (d == nullptr) return std::nullopt;
    const auto& list = d->viewer().dashboards;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].id == id) return i;
    return std::nullopt;
  }

  // Opens a data view tab on one feed in a dashboard of the main window, with a default
  // presentation. It needs the registry, the kit and the kit's pane, and an index inside the
  // current list; otherwise it gives nullopt and opens nothing.
  std::optional<std::string> open_feed_tab(std::size_t index, const wire::FeedAddress& feed,
                                           bool prefer_existing) override {
    RootDashboards* d = main_viewer();
    if (d == nullptr || index >= d->viewer().dashboards.size() || !c_.registry || !c_.kit || !c_.kit->pane) {
      return std::nullopt;
    }
    dataview_tab::ConfigSnapshot snapshot;
    snapshot.feed = std::make_pair(feed, dataview::Presentation{});
    std::optional<std::string> config = dataview_tab::DvTab::encode_config(snapshot);
    if (!config) return std::nullopt;
    // Taken after the checks and the encoding, so a call that fails there uses up no instance id.
    const NewTab minted = c_.kit->pane->next_tab();
    return dashboard::open_panel_tab(
        d->viewer().dashboards[index],
        dashboard::PanelTabSpec{"dataview.v1", minted.instance_id, feed.topic,
                                std::make_shared<const std::string>(std::move(*config))},
        *c_.registry, c_.kit->kit, d->ctx(), 0, 0, prefer_existing, {});
  }

  // The index is handed on as it is, so it must belong to the main viewer's current list.
  void bring_forward(std::size_t index) override {
    RootDashboards* d = main_viewer();
    if (d == nullptr) return;
    if (d->focus_state()) {
      d->activate(index);
    } else {
      d->select(index);
    }
  }

  void switch_to_dashboards() override { switch_deck(app_, 0, 0, "input"); }

 private:
  // Looked up on each call rather than kept, so the ports follow changes to the root list. Null is
  // an ordinary answer here, and callers test for it.
  ClientRoot* main() const { return app_.roots.empty() ? nullptr : client_root(app_.roots[0]); }
  RootDashboards* main_viewer() const { return app_.roots.empty() ? nullptr : wire_root_dashboards(app_.roots[0]); }

  ui_shell::App& app_;
  ClientApp& c_;
};

}  // namespace

// Uses the live slot if there is one and starts a mock otherwise. Either kind gets the worker
// before it is returned, provided a pool exists.
std::shared_ptr<wire_slot::WireSlot> make_wire_slot(std::shared_ptr<wire_slot::WireSlot> live_slot,
                                                    const std::optional<ui_shell::WorkerPool>& pool) {
  std::shared_ptr<wire_slot::WireSlot> slot = live_slot ? std::move(live_slot) : wire_slot::WireSlot::start_mock();
  if (pool) wire_slot::WireFeed::set_worker(*slot, *pool);
  return slot;
}

// Runs one pump step, or nothing when the application has no wire slot. The ports and the print
// callback last only for this call; what must carry over between steps sits in the ClientApp, as
// the pump's state and the drain's requests.
void wire_step(ui_shell::App& app) {
  ClientApp& c = client(app, "wire pump");
  if (!c.wire) return;
  ClientWirePorts ports(app, c);
  const SayLine say = [&app](std::string_view line) { app.print(line); };
  pump_wire(*c.wire, c.wire_pump, c.drain.requests, ports, wire_now_ms(), say);
}

std::optional<ui_shell::Instant> wire_next_wake(wire_slot::WireSlot& slot, ui_shell::Instant now,
                                                std::chrono::nanoseconds interval) {
  // A negative interval counts as 0, since the cast would make it an enormous wait.
  const auto ns = interval.count() < 0 ? 0 : static_cast<std::uint64_t>(interval.count());
  // The slot is asked with a current time of 0, so its answer is a distance from now and is added
  // to now below. An answer of 2000000 means a wake 2 ms from now; no answer means no wake is
  // needed for the slot.
  const auto wake = slot.next_wake(0, ns);
  if (!wake) return std::nullopt;
  return now + std::chrono::nanoseconds(static_cast<std::int64_t>(*wake));
}

// A live slot gives false without being asked whether it is busy.
bool wire_mock_busy(wire_slot::WireSlot& slot) { return !slot.is_live() && slot.busy(); }

}  // namespace tavrin_client
