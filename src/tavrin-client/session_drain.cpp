// The head of the drain: session events by lane, the status line, people.
//
// Sections:
//   1. connection status and its line
//   2. lanes
//   3. people and avatars (the step on its ports)
//   4. the steps on the application
#include "tavrin-client/session_drain.hpp"

#include "agent-slot/feed.hpp"
#include "asset-slot/slot.hpp"
#include "dashboard-persist/mock.hpp"
#include "dashboard/viewer.hpp"
#include "data-slot/slot.hpp"
#include "hub-slot/hubcore.hpp"
#include "hub-slot/live_step.hpp"
#include "wire-slot/wire_slot.hpp"
#include "tavrin-client/agent_host.hpp"
#include "tavrin-client/team_host.hpp"
#include "tavrin-client/teams_window_host.hpp"
#include "team-slot/feed.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"
#include "base/scratch.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "base/pixel.hpp"
#include "control-host/rpc_slot.hpp"
#include "dashboard-gfx/frame.hpp"
#include "document-host/persist_host.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/control_step.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/live_boot.hpp"
#include "tavrin-client/live_host.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "tavrin-user/shell.hpp"
#include "tavrin-vask/shell.hpp"

namespace tavrin_client {

// ---------------------------------------------------------------------------
// 1. Connection status and its line

bool operator==(const ConnectionStatus& a, const ConnectionStatus& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ConnectionKind::Connecting: return a.attempt == b.attempt && a.reached == b.reached;
    case ConnectionKind::Connected: return a.user == b.user && a.server == b.server;
    case ConnectionKind::NoSession:
    case ConnectionKind::Disconnected: return true;
  }
  return true;
}

StatusLine status_line(const ConnectionStatus& status, std::string_view env, std::string_view where) {
  switch (status.kind) {
    case ConnectionKind::NoSession: return {"Mock services \xC2\xB7 local, no server session", 0};
    case ConnectionKind::Connecting:
      if (status.attempt == 0)
        return {fmt::format("Connecting \xE2\x80\xA6 {}", env), 1, status.reached ? "" : "Connecting\xE2\x80\xA6"};
      if (!status.reached) {
        // No connection was ever made: nothing is re-made, the service is
        // not there (a closed port, a wrong address). Say so, and where.
        const std::string at = where.empty() ? std::string("the service") : std::string(where);
        return {fmt::format("Cannot reach {} at {} (attempt {}) \xE2\x80\x94 retrying", env, at, status.attempt), 1,
                fmt::format("Cannot reach {}", at),
                fmt::format("The service at {} cannot be reached \xE2\x80\x94 retrying\xE2\x80\xA6", at)};
      }
      return {fmt::format("Reconnecting \xE2\x80\xA6 {} (attempt {})", env, status.attempt), 1};
    case ConnectionKind::Connected:
      return {fmt::format("Connected \xC2\xB7 {} \xC2\xB7 {} \xC2\xB7 server {}", env, status.user, status.server), 0};
    case ConnectionKind::Disconnected: return {fmt::format("Disconnected \xC2\xB7 {}", env), 2};
  }
  return {};
}

void apply_status_items(ConnectionStatus& status, const std::vector<auth::SessionEvent>& batch) {
  for (const auth::SessionEvent& item : batch) {
    if (const auto* a = std::get_if<auth::event::Authenticated>(&item)) {
      status = ConnectionStatus{ConnectionKind::Connected, 0, a->user_email, a->server_version, true};
    } else if (std::holds_alternative<auth::event::Disconnected>(item)) {
      status = ConnectionStatus{ConnectionKind::Disconnected, 0, {}, {}, status.reached};
    } else if (const auto* r = std::get_if<auth::event::Reconnecting>(&item)) {
      status = ConnectionStatus{ConnectionKind::Connecting, r->attempt, {}, {}, status.reached};
    }
  }
}

// ---------------------------------------------------------------------------
// 2. Lanes

std::optional<std::string_view> empty_arm_line(std::size_t index) {
  static constexpr std::array<std::string_view, 8> kLines = {
      "[service-slot] session event on the mock/replay arm; dropped -- no session exists here\n",
      "[hub] a session frame reached the MOCK feed; dropped\n",
      "[agent-slot] session event on the mock arm; dropped -- no session exists here\n",
      "[asset-slot] session event on the mock arm; dropped -- no session exists here\n",
      "[team-slot] session event on the mock arm; dropped -- no session exists here\n",
      "",
      "[wire-slot] session event on the mock arm; dropped -- no session exists here\n",
      "",
  };
  if (index >= kLines.size() || kLines[index].empty()) return std::nullopt;
  return kLines[index];
}

void deliver_batch(const std::vector<auth::SessionEvent>& batch, const ui_shell::Router& router,
                   const LaneIndices& lanes, LaneArms& arms, const std::function<void(std::string_view)>& print) {
  // 4. The frames as the router reads them; status items are not routed.
  // A frame the session read where it entered goes with that reading and
  // without a copy of its text.
  std::vector<ui_shell::SessionEvent> frames;
  std::vector<std::size_t> at;  // the batch position of each routed frame
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (const auto* m = std::get_if<auth::event::Message>(&batch[i])) {
      const auth::session::ServerMessage& message = m->message;
      frames.push_back(ui_shell::SessionEvent{message.type_id, message.document ? std::string() : message.text,
                                              message.document});
      at.push_back(i);
    }
  }
  ui_shell::RouteResult routed = ui_shell::router::route(router, frames);
  // 5. Unclaimed notifications: one warning for the batch, to the log only.
  if (auto summary = ui_shell::router::describe_undeclared(routed)) base::log::warn("tavrin_client", "{}", *summary);
  // 6. Lane after lane in the table's order, each lane's frames in batch
  // order.
  const std::array<std::size_t, 8> order = {lanes.dashboard, lanes.hub,  lanes.agent, lanes.asset,
                                            lanes.team,      lanes.data, lanes.wire,  lanes.rpc};
  for (std::size_t t = 0; t < order.size(); ++t) {
    const std::size_t lane = order[t];
    TAVRIN_ASSERT(lane < routed.lanes.size() && lane < arms.live.size(), "a registered lane");
    std::vector<std::size_t> items;
    for (const std::size_t f : routed.lanes[lane]) items.push_back(at[f]);
    if (t != order.size() - 1 && arms.live[lane]) {
      // Every live arm also takes the status items (the registration among
      // them), in batch order: each machine starts on the sign-in (the wire
      // its schedule listing, the explorer its world, the access machine
      // its grants, the agent and data machines their subscriptions) and
      // parks its calls on a break. Without them a fed shell never leaves
      // its signed-out state.
      for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!std::holds_alternative<auth::event::Message>(batch[i])) items.push_back(i);
      }
      std::sort(items.begin(), items.end());
    }
    for (const std::size_t i : items) {
      if (t == order.size() - 1) {
        // "rpc": offered to the ask queue whatever the mode.
        const auto& m = std::get<auth::event::Message>(batch[i]).message;
        if (arms.asks != nullptr) arms.asks->offer_message(m.type_id, m.text, m.document.get());
      } else if (arms.live[lane]) {
        arms.live[lane](batch[i]);
      } else if (const auto line = empty_arm_line(t)) {
        if (print) print(*line);
      }
    }
  }
  // 7. The batch is the caller's, released after the last lane.
}

// ---------------------------------------------------------------------------
// 3. People and avatars

std::uint32_t avatar_photo_px(float s) { return base::scaled_px(40.0f, s); }

void run_people_step(PeopleStepPorts& p) {
  TAVRIN_ASSERT(p.directory != nullptr && p.state != nullptr && p.users != nullptr, "the people step's ports");
  identity_core::Directory& directory = *p.directory;
  PeopleDrain& state = *p.state;
  identity_core::UserService& users = *p.users;
  // 1. The first people listing, once the principal is known.
  if (!state.users_requested && p.principal) {
    users.request_directory();
    state.users_requested = true;
  }
  // 2. The dashboard machine's principal changed (live arm only).
  if (p.take_principal_changed && p.take_principal_changed()) users.request_directory();
  // The user's Retry: asked at once, not when the listing's backoff would.
  if (state.users_requested && p.take_directory_retry && p.take_directory_retry()) users.request_directory();
  // 3. The principal to the mock service, once per change (the live
  // service knows who signed in).
  if (p.principal && state.last_principal != p.principal) {
    if (p.mock != nullptr) {
      if (p.mock_signed_in) p.mock_signed_in(*p.principal);
      p.mock->set_viewer(identity_core::Principal::user(std::string(*p.principal)));
      p.mock->request_directory();
    }
    state.last_principal = p.principal;
  }
  // 4. What the service delivered, through the avatar feed; the new tiles
  // and the keys that lost their photo go to every sink.
  const std::uint64_t generation = directory.revision();
  identity_core::avatar_feed::Delivery delivered;
  if (identity_core::avatar_feed::pump(directory, users, &delivered)) {
    for (AvatarSink* sink : p.sinks) {
      for (const identity_core::KeySize& at : delivered.photos) sink->put_photo(at.first, directory.tiles().at(at));
      for (const auto& key : delivered.dropped) sink->forget_photo(key);
    }
    if (!delivered.photos.empty() || !delivered.dropped.empty()) {
      perf::count("live.users.delivered", 1);
      if (p.damage_on_delivery && p.damage_windows) p.damage_windows();
    }
  }
  // 5. People changed: the hosts and the hub take them.
  if (directory.revision() != generation) {
    const std::vector<identity_core::User> people = directory.people();
    if (p.host_directory) p.host_directory();
    if (p.machine_people) p.machine_people(people);
    if (p.hub_people) p.hub_people(directory, people);
    if (p.people_windows) p.people_windows();
  }
  // The listed users' missing photos at the window's scale, once the
  // service was asked for its people (a live run asks nothing before its
  // sign-in): the feed walks the people only after something moved, and
  // asks each pair once while it is pending.
  if (state.users_requested)
    identity_core::avatar_feed::request_photos(directory, users, avatar_photo_px(p.scale));
  // 6. Wanted photos: the sinks in order, then the secondary windows'.
  std::vector<WantedPhoto> wanted;
  for (AvatarSink* sink : p.sinks) {
    auto w = sink->wanted_photos();
    wanted.insert(wanted.end(), w.begin(), w.end());
  }
  for (std::vector<WantedPhoto>* list : p.secondary_wanted) {
    wanted.insert(wanted.end(), list->begin(), list->end());
    list->clear();
  }
  const bool asked = identity_core::avatar_feed::request_wanted(directory, users, wanted);
  // 7. Busy.
  if (asked || (p.mock != nullptr && p.mock->has_pending())) perf::count("live.users.busy", 1);
}

// ---------------------------------------------------------------------------
// 4. The steps on the application

namespace {

namespace de = identity_core::directory_event;

// The live user service: the user machine's shell. Its first directory
// request starts the machine (which lists the people), later ones refresh;
// its events are taken after a pump of the shell (its requests go out, its
// answers land).
class LiveUserService final : public identity_core::UserService {
 public:
  explicit LiveUserService(tavrin_user::UserShell& shell) : shell_(shell) {}
  std::uint64_t request_directory() override {
    if (shell_.machine().ready()) return shell_.refresh();
    shell_.start();
    return 0;
  }
  std::uint64_t request_photo(const identity_core::AvatarKey& key, std::uint32_t size) override {
    return shell_.request(key, size);
  }
  void pump() override { shell_.pump(); }
  std::vector<identity_core::DirectoryEvent> take_events() override {
    std::vector<identity_core::DirectoryEvent> out;
    for (tavrin_user::UserEvent& e : shell_.take_events()) {
      std::visit(
          [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, tavrin_user::user_event::Me>) out.emplace_back(de::Me{std::move(v.user)});
            else if constexpr (std::is_same_v<T, tavrin_user::user_event::Directory>)
              out.emplace_back(de::Users{std::move(v.users)});
            else if constexpr (std::is_same_v<T, tavrin_user::user_event::Tile>)
              out.emplace_back(de::Photo{std::move(v.image), std::move(v.key), v.size});
            else if constexpr (std::is_same_v<T, tavrin_user::user_event::NoPhoto>)
              out.emplace_back(de::NoPhoto{std::move(v.key)});
            else if constexpr (std::is_same_v<T, tavrin_user::user_event::DirectoryMissing>)
              out.emplace_back(de::ListingMissing{});
            else out.emplace_back(de::Failed{std::move(v.error), v.ticket});
          },
          e);
    }
    return out;
  }
  bool has_pending() const override { return shell_.is_busy(); }

 private:
  tavrin_user::UserShell& shell_;
};

// A root window's viewer: it keeps which people have a picture (by their
// key's hash) and asks for the ones its chrome shows.
class ViewerAvatarSink final : public AvatarSink {
 public:
  explicit ViewerAvatarSink(dashboard::Viewer& v) : v_(v) {}
  void put_photo(const identity_core::AvatarKey& key, const identity_core::AvatarImage&) override {
    const std::uint64_t h = key.hash();
    v_.put(h, dashboard::AvatarPicture{static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(h >> 32)});
  }
  void forget_photo(const identity_core::AvatarKey& key) override { v_.forget(key.hash()); }
  std::vector<WantedPhoto> wanted_photos() override {
    std::vector<WantedPhoto> out;
    for (const dashboard::AvatarRequest& r : v_.take_requests()) out.push_back(WantedPhoto{r.key, r.size});
    return out;
  }

 private:
  dashboard::Viewer& v_;
};

// The render executor: a copy of the picture goes to its image table under
// the person's key hash, which the viewer's overlay names.
class ExecutorAvatarSink final : public AvatarSink {
 public:
  explicit ExecutorAvatarSink(dashboard_gfx::ExecutorHandle& h) : h_(h) {}
  void put_photo(const identity_core::AvatarKey& key, const identity_core::AvatarImage& photo) override {
    auto payload = std::make_shared<dashboard_gfx::ImagePayload>();
    payload->bytes = photo.pixels;
    payload->tag = photo.size;
    h_.send(dashboard_gfx::command::ImagePut{key.hash(), std::move(payload)});
  }
  void forget_photo(const identity_core::AvatarKey& key) override {
    h_.send(dashboard_gfx::command::ImageForget{key.hash()});
  }
  std::vector<WantedPhoto> wanted_photos() override { return {}; }

 private:
  dashboard_gfx::ExecutorHandle& h_;
};

void session_print_line(ui_shell::App& app, std::string_view line) {
  if (app.print) app.print(line);
  else std::fwrite(line.data(), 1, line.size(), stderr);
}

void show_connection_status(ui_shell::App& app, ClientApp& c) {
  RootDashboards* main = main_dashboards(app);
  std::optional<StatusLine> line;
  if (c.live) {
    SessionDrainState& s = *c.live->drain;
    if (!s.shown || !(*s.shown == s.status)) {
      s.shown = s.status;
      line = status_line(s.status, c.env_name, c.live->service_where);
    }
  } else if (!c.drain.status_shown) {
    line = status_line(ConnectionStatus{}, c.env_name);
  }
  c.drain.status_shown = true;
  if (!line || main == nullptr) return;
  bool changed = main->viewer().set_connection(
      dashboard::ConnectionStatus{line->text, std::string(kStatusIcon), line->kind, line->word});
  if (main->viewer().set_unreachable_line(line->stage)) changed = true;
  if (changed) app.roots[0].push_reason("damage");
}

// The Studio of a mock run acts as the signed-in user: the asset store's
// commits are theirs, a new Wire signal or subscription is owned by them,
// and the directory knows them by their id (so the Wire names the owner).
void studio_signs_in(ClientApp& c, identity_core::MockUserService& users, std::string_view principal) {
  if (c.assets) {
    if (explorer_core::AssetStore* store = c.assets->mock_store()) store->set_user(std::string(principal));
  }
  const dashboard_persist::MockStore* store = c.host->arm().store();
  if (store == nullptr) return;
  std::optional<identity_core::User> person = mock_signed_in_person(store->users(), principal);
  if (!person || !person->id) return;
  const std::uint32_t id = person->id->value;
  users.upsert_user(std::move(*person));
  if (c.wire) c.wire->set_mock_owner(id);
}

void drain_people_step(ui_shell::App& app, ClientApp& c) {
  PeopleDrain& state = *c.people.drain;
  std::unique_ptr<LiveUserService> live_users;
  identity_core::UserService* users = nullptr;
  identity_core::MockUserService* mock = nullptr;
  if (c.live && c.live->users) {
    live_users = std::make_unique<LiveUserService>(*c.live->users);
    users = live_users.get();
  } else if (c.live) {
    // A live run without its user shell (its REST configuration failed)
    // knows no people: the built-in ones are not on the service.
    return;
  } else {
    if (!state.mock) state.mock = std::make_unique<MockUsers>(c.people);
    users = mock = &state.mock->service;
  }
  PeopleStepPorts p;
  p.directory = &c.people.directory;
  p.state = &state;
  p.users = users;
  p.mock = mock;
  if (mock != nullptr)
    p.mock_signed_in = [&c, mock](std::string_view principal) { studio_signs_in(c, *mock, principal); };
  // The mock store's principal is read in place: an idle drain copies
  // nothing.
  std::optional<std::string> principal_copy;
  if (const std::string* in_place = c.host->store_principal()) {
    p.principal = *in_place;
  } else if ((principal_copy = c.host->principal_id())) {
    p.principal = *principal_copy;
  }
  if (tavrin_dashboard::DashboardShell* shell = live_dashboard_shell(*c.host)) {
    p.take_principal_changed = [shell] { return shell->take_directory_flag(); };
    p.machine_people = [shell](const std::vector<identity_core::User>& people) { shell->set_directory(people); };
  }
  p.host_directory = [&c] { c.host->set_people(&c.people.directory); };
  if (TeamsHost* teams = teams_host(app)) p.take_directory_retry = [teams] { return teams->window().pane().take_directory_retry(); };
  // The hub's hostings read the published listing (photo flags included);
  // a live hub's model takes the people too, one shell change.
  if (c.hub_directory && c.hub_shell) {
    p.hub_people = [&c](const identity_core::Directory& directory, const std::vector<identity_core::User>& people) {
      hub_slot::hubcore::publish_directory(*c.hub_directory, directory);
      auto shell = c.hub_shell->hold();
      if (hub_slot::LiveArm* arm = shell->live(); arm != nullptr && arm->hub.offer_event(people)) ++shell->version;
    };
  }
  // The sinks and their list live in leased storage: an idle drain
  // allocates nothing for them.
  base::ScratchVec<ViewerAvatarSink> viewer_sinks;
  for (ui_shell::RootWindow& root : app.roots) {
    ClientRoot* r = client_root(root);
    if (auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr) viewer_sinks->emplace_back(d->viewer());
  }
  std::optional<ExecutorAvatarSink> executor_sink;
  if (app.init) {
    if (auto* adapter = dynamic_cast<app_loop::ExecutorAdapter*>(app.init->executor.get()))
      executor_sink.emplace(adapter->handle());
  }
  base::ScratchVec<AvatarSink*> sink_list;
  for (ViewerAvatarSink& s : *viewer_sinks) sink_list->push_back(&s);
  if (executor_sink) sink_list->push_back(&*executor_sink);
  p.sinks = std::move(*sink_list);
  // The secondary windows' bodies keep no wanted photos in this build.
  p.damage_on_delivery = !app.init || !app.init->executor || !app.init->executor->is_threaded();
  p.damage_windows = [&app] {
    for (ui_shell::RootWindow& root : app.roots) root.push_reason("damage");
    for (ui_shell::SecondaryWindow* w : {app.browser ? &*app.browser : nullptr,
                                         app.assistants[0] ? &*app.assistants[0] : nullptr,
                                         app.assistants[1] ? &*app.assistants[1] : nullptr,
                                         app.inspector ? &*app.inspector : nullptr, app.editor ? &*app.editor : nullptr,
                                         app.teams ? &*app.teams : nullptr}) {
      if (w != nullptr) w->push_reason("damage");
    }
  };
  // A hidden window reads the people when it is shown again.
  p.people_windows = [&app] {
    if (app.teams && app.teams->visible) app.teams->push_reason("damage");
  };
  if (!app.roots.empty() && app.roots[0].window) {
    const double s = app.roots[0].window->scale_factor();
    p.scale = s > 0 ? static_cast<float>(s) : 1.0f;
  }
  run_people_step(p);
  *sink_list = std::move(p.sinks);  // back to the lease, with its storage
}

// The live arms of this build's lanes.
LaneArms session_lane_arms(ClientApp& c, LiveServices& live) {
  LaneArms arms;
  if (tavrin_dashboard::DashboardShell* shell = c.host ? live_dashboard_shell(*c.host) : nullptr) {
    arms.live[live.lanes.dashboard] = [shell](const auth::SessionEvent& item) { shell->ingest(item); };
  }
  // The team slot's live arm hands the lane's frames to the access shell.
  if (c.teams && c.teams->feed->arm == team_slot::Arm::Live) {
    arms.live[live.lanes.team] = [feed = c.teams->feed](const auth::SessionEvent& item) { feed->ingest(item); };
  }
  // The data slot's live arm hands the data lane's frames to the vask shell;
  // on its mock arm they vanish without a message.
  if (c.data && c.data->feed()->is_live()) {
    arms.live[live.lanes.data] = [feed = c.data->feed()](const auth::SessionEvent& item) {
      feed->live()->shell()->ingest(item);
    };
  }
  // The agent feed's live arm hands the agent lane's frames to the agent
  // shell.
  if (c.agent && c.agent->is_live()) {
    arms.live[live.lanes.agent] = [feed = c.agent](const auth::SessionEvent& item) { feed->on_session_event(item); };
  }
  // The live hub takes the hub lane's frames and the session's status
  // items into its inbox; the slot pump's live step follows them.
  if (c.hub_shell && c.hub_shell->hold()->live() != nullptr) {
    arms.live[live.lanes.hub] = [shell = c.hub_shell](const auth::SessionEvent& item) {
      auto s = shell->hold();
      if (hub_slot::LiveArm* arm = s->live()) arm->hub.offer_session_event(item);
    };
  }
  // The asset slot's live arm hands the asset lane's frames to the
  // explorer shell; on its mock arm the lane keeps its "[asset-slot]" line.
  if (c.assets && c.assets->is_live()) {
    arms.live[live.lanes.asset] = [slot = c.assets](const auth::SessionEvent& item) { slot->route_event(item); };
  }
  // The wire slot's live arm hands the wire lane's frames to the wire
  // shell; on its mock arm the lane keeps its "[wire-slot]" line.
  if (c.wire && c.wire->is_live()) {
    arms.live[live.lanes.wire] = [slot = c.wire](const auth::SessionEvent& item) { slot->push_event(item); };
  }
  arms.asks = c.control && c.control->asks ? c.control->asks.get() : live.asks.get();
  return arms;
}

}  // namespace

void drain_session_and_people(ui_shell::App& app) {
  ClientApp& c = client(app, "drain");
  if (!c.host) return;
  // 2. Session events (live runs only: a session and a router).
  if (LiveServices* live = c.live.get(); live != nullptr && live->link.session) {
    // The control step answers the dashboard asks: its queue becomes the one
    // that sends over the run's session.
    if (live->asks && c.control) c.control->asks = std::move(live->asks);
    std::vector<auth::SessionEvent> batch = live->link.session->take_events();
    if (!batch.empty()) {
      // The agent feed's watches grow the router's agent lane first, so a
      // channel it started watching routes in this batch.
      if (c.agent) {
        grow_agent_lane(*c.agent, live->router, live->lanes.agent, kAgentLaneAtDrain,
                        [&app](std::string_view line) { session_print_line(app, line); });
      }
      apply_status_items(live->drain->status, batch);
      LaneArms arms = session_lane_arms(c, *live);
      deliver_batch(batch, live->router, live->lanes, arms, [&app](std::string_view line) { session_print_line(app, line); });
    }
  }
  // 3. The status line.
  show_connection_status(app, c);
  // 4. People and avatars.
  drain_people_step(app, c);
}

}  // namespace tavrin_client
