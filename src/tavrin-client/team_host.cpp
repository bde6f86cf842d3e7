#include "tavrin-client/team_host.hpp"

#include "tavrin-client/data_host.hpp"

#include <chrono>

#include "agent-slot/feed.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/agent_host.hpp"
#include "tavrin-client/asset_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/drain.hpp"
#include "dashboard/viewer.hpp"
#include "tavrin-client/teams_window_host.hpp"
#include "hub-slot/shell.hpp"
#include "modal-host/modal_host.hpp"
#include "perf/perf.hpp"
#include "team-slot/slot.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client {

namespace {

std::int64_t unix_ms_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class ClientSlotWorld final : public team_slot::SlotWorld {
 public:
  // `hosts`: the slot's scratch list, filled here (its capacity kept
  // between pumps, so an idle pump allocates nothing).
  ClientSlotWorld(ui_shell::App& app, ClientApp& c, std::vector<hub_slot::CreatedChannel> channels,
                  std::vector<ModalHost*>& hosts)
      : app_(app), c_(c), hosts_(hosts), channels_(std::move(channels)) {
    hosts_.clear();
    for (ui_shell::RootWindow& r : app.roots) {
      ClientRoot* root = client_root(r);
      hosts_.push_back(root ? &root->modal : nullptr);
    }
  }
  std::size_t root_count() const override { return hosts_.size(); }
  team_slot::SlotHost* host(std::size_t i) override { return hosts_.at(i); }
  const std::vector<ModalHost*>& hosts() const { return hosts_; }
  void repaint_root(std::size_t i) override { app_.roots.at(i).push_reason("team"); }
  bool has_teams_window() const override { return app_.teams && teams_host(app_) != nullptr; }
  void show_team(access_core::TeamId team) override {
    if (TeamsHost* host = teams_host(app_)) {
      host->window().show_team(team);
      host->raise_wanted = true;
      sync_teams(app_);
    }
  }
  // The hub's channels created since the last pump, with their keys when
  // the create's reply carried one.
  std::vector<team_slot::GeneralAccessRequest> take_channel_requests() override {
    std::vector<team_slot::GeneralAccessRequest> out;
    for (hub_slot::CreatedChannel& ch : std::exchange(channels_, {}))
      out.push_back({team_slot::GeneralAccessRequest::Kind::Channel, std::move(ch.second), std::move(ch.name), 0});
    return out;
  }
  // The document host's dashboards created since the last pump.
  std::vector<team_slot::GeneralAccessRequest> take_dashboard_requests() override {
    std::vector<team_slot::GeneralAccessRequest> out;
    if (!c_.host) return out;
    for (auto& [id, name] : c_.host->take_created())
      out.push_back({team_slot::GeneralAccessRequest::Kind::Dashboard, std::move(id), std::move(name), 0});
    return out;
  }
  // The key the hub knows for a new channel of that name, when the create's
  // answer came without one.
  std::vector<std::string> channel_keys(std::string_view name) override {
    if (!c_.hub_shell) return {};
    return hub_slot::channel_keys(*c_.hub_shell, name);
  }
  void set_mock_dashboard_visible(std::string_view dashboard, bool organisation) override {
    if (c_.host) c_.host->set_visibility(std::string(dashboard), organisation);
  }
  std::uint64_t directory_version() const override { return c_.people.directory.revision(); }
  const identity_core::Directory& directory() const override { return c_.people.directory; }

 private:
  ui_shell::App& app_;
  ClientApp& c_;
  std::vector<ModalHost*>& hosts_;
  std::vector<hub_slot::CreatedChannel> channels_;
};

}  // namespace

TeamHost::TeamHost() = default;
TeamHost::~TeamHost() = default;

std::shared_ptr<TeamHost> make_team_host(std::shared_ptr<team_slot::TeamFeed> live) {
  auto h = std::make_shared<TeamHost>();
  h->feed = live ? std::move(live) : team_slot::TeamFeed::seeded_mock();
  h->slot = std::make_unique<team_slot::TeamSlot>(h->feed);
  return h;
}

// The Hub's "Who has access…" on a channel, left in the hub shell by its
// intent drain (the live channel's id and its name; on the mock arm the
// name twice): the Share dialog opens on that channel.
void take_channel_access(ui_shell::App& app, ClientApp& c) {
  if (!c.hub_shell) return;
  std::optional<std::pair<std::string, std::string>> asked;
  {
    auto shell = c.hub_shell->hold();
    asked = std::exchange(shell->access_request, std::nullopt);
  }
  if (!asked) return;
  deliver_share_request(app, ShareSubject{"channel", std::move(asked->first), std::move(asked->second), {}, {}});
}

void run_team_slot(ui_shell::App& app, ClientApp& c, std::vector<hub_slot::CreatedChannel> channels) {
  take_channel_access(app, c);
  if (!c.teams) return;
  // Mock runs: the dashboard store's listing, when it moved, to the access mock.
  // Compared in place first, so an unchanged listing costs no allocation.
  if (c.teams->feed->arm == team_slot::Arm::Mock && c.host) {
    const auto& listing = c.host->listing();
    const auto organisation = [](const dashboard_persist::DashboardSummary& row) {
      return row.visibility == dashboard_persist::Visibility::Organisation;
    };
    const auto& last = c.teams->dashboards;
    bool same = listing.size() == last.size();
    for (std::size_t i = 0; same && i < listing.size(); ++i)
      same = listing[i].id == last[i].first && organisation(listing[i]) == last[i].second;
    if (!same) {
      std::vector<std::pair<std::string, bool>> now;
      now.reserve(listing.size());
      for (const auto& row : listing) now.emplace_back(row.id, organisation(row));
      c.teams->slot->sync_dashboards(now);
      c.teams->dashboards = std::move(now);
    }
  }
  ClientSlotWorld world(app, c, std::move(channels), c.teams->hosts);
  const std::uint64_t before = c.teams->feed->model.revision;
  ClientRoot* main_root = app.roots.empty() ? nullptr : client_root(app.roots[0]);
  const bool picker_was_open = main_root != nullptr && main_root->modal.picker_open();
  {
    auto span = perf::span("team.pump");
    c.teams->slot->pump(world, unix_ms_now());
  }
  // "Who can see this?" opened on the main window in this pump, before any
  // frame draws it: the viewer's popups (a rail tip, a hover's pill) close,
  // or they would stay drawn under the dialog; and when another window
  // holds the keys (a pop-out saved by Ctrl+S), the main window comes to
  // the front with them, as for the host's questions.
  if (main_root != nullptr && !picker_was_open && main_root->modal.picker_open()) {
    if (RootDashboards* d = main_dashboards(app)) d->viewer().reset_transient(d->ctx());
    host_dialog_opened(app);
    app.roots[0].push_reason("damage");
  }
  // A moved slot redraws the windows showing a room it feeds and the Teams
  // & people window when it is shown.
  const bool moved = c.teams->feed->model.revision != before;
  // Who holds each dashboard, for the browser's Sharing column: the live
  // service's world, or the mock access service's grants.
  if (moved && c.host) {
    team_slot::TeamFeed& feed = *c.teams->feed;
    const std::map<std::string, std::vector<access_core::Principal>> held =
        feed.mock() != nullptr ? feed.mock()->dashboard_holders() : feed.model.dashboard_holders;
    std::map<std::string, std::vector<std::string>> keys;
    for (const auto& [dashboard, holders] : held) {
      std::vector<std::string>& to = keys[dashboard];
      for (const access_core::Principal& p : holders)
        to.push_back(p.is_team() ? "team:" + std::to_string(p.team) : access_core::lower_ascii(p.text));
    }
    if (keys != c.teams->dashboard_holders) {
      c.teams->dashboard_holders = keys;
      c.host->set_dashboard_holders(std::move(keys));
    }
  }
  const bool teams_shown = app.teams && app.teams->visible;
  const modal_host::TeamMovedMarks marks = modal_host::team_moved_marks(moved, world.hosts(), teams_shown);
  for (const std::size_t i : marks.roots) app.roots[i].push_reason("damage");
  if (moved && teams_shown) app.teams->push_reason("damage");
  if (marks.count) perf::count("live.team.moved", 1);
}

std::optional<std::chrono::steady_clock::time_point> team_next_wake(const TeamHost& h,
                                                                    std::chrono::steady_clock::time_point now,
                                                                    std::chrono::steady_clock::duration frame) {
  const double frame_ms = std::chrono::duration<double, std::milli>(frame).count();
  if (!h.feed->next_wake(0, frame_ms)) return std::nullopt;
  return now + (frame.count() > 0 ? frame : std::chrono::steady_clock::duration(std::chrono::microseconds(16667)));
}

std::optional<std::uint64_t> team_door_due(const TeamHost& h) {
  auto* live = h.feed->live();
  if (!live) return std::nullopt;
  const auto due = live->shell().next_due();
  if (!due || *due < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*due);
}

void team_door_kick(TeamHost& h) {
  if (auto* live = h.feed->live()) live->shell().schedule_pump();
}

bool team_mock_busy(const TeamHost& h) { return h.feed->arm == team_slot::Arm::Mock && h.feed->has_work(); }

// The tick's door sources are numbered as `ui_shell::kDoorSources`: 0 is
// "data" (a failed catalogue's retry), 1 "agent", 2 "team", 3 "asset".
std::optional<std::uint64_t> ClientHooks::door_next_due(const ui_shell::App&, std::size_t source) const {
  if (source == 0 && state.data) return data_door_due(*state.data);
  if (source == 1 && state.agent) return agent_door_due(*state.agent);
  if (source == 3 && state.assets) return asset_door_due(*state.assets);
  if (source != 2 || !state.teams) return std::nullopt;
  return team_door_due(*state.teams);
}

void ClientHooks::door_kick(ui_shell::App&, std::size_t source) {
  if (source == 0 && state.data) data_door_kick(*state.data);
  if (source == 1 && state.agent) agent_door_kick(*state.agent);
  if (source == 2 && state.teams) team_door_kick(*state.teams);
  if (source == 3 && state.assets) asset_door_kick(*state.assets);
}

}  // namespace tavrin_client
