// The team slot's steps. Sections:
//   1. the per-wake pump (steps 1 to 9)
//   2. resolving a picker outcome
//   3. the share dialog's refresh and the picker's opening
#include "team-slot/slot.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "access-core/lookups.hpp"
#include "access-core/sharing.hpp"
#include "base/debug.hpp"
#include "team-slot/feed.hpp"

namespace team_slot {

namespace {

constexpr std::size_t kTitleCap = 120;
constexpr std::size_t kServerTextCap = 300;

std::string safe(std::string_view text, std::size_t cap) { return base::log_safe(text, cap); }

void line(std::string_view text) { fmt::print(stderr, "{}\n", text); }

}  // namespace

std::string request_title(const GeneralAccessRequest& r) {
  return r.kind == GeneralAccessRequest::Kind::Dashboard ? r.name : "#" + r.name;
}

// ---- 1. the per-wake pump --------------------------------------------------------------

void TeamSlot::pump(SlotWorld& world, std::int64_t now_ms) {
  // 1 and 2: open-team requests and general-access changes of every host.
  for (std::size_t i = 0; i < world.root_count(); ++i) {
    SlotHost* host = world.host(i);
    if (!host) continue;
    if (const auto team = host->take_open_team()) {
      if (world.has_teams_window()) {
        world.show_team(*team);
      } else {
        line("[access] Teams & people: this session has no Teams window (refused at boot; the layer arm is owed)");
      }
    }
    // The changes themselves were applied to the model when the dialog made
    // them. The mock dashboard store takes a dashboard's level only from the
    // mock access service's accepted requests (after the model pump), so a
    // refused change never flips it; the live service applies its own.
    (void)host->take_general_access_changes();
  }
  // 3: new requests, channels first.
  for (auto source : {&SlotWorld::take_channel_requests, &SlotWorld::take_dashboard_requests}) {
    for (GeneralAccessRequest& r : (world.*source)()) {
      r.asked_ms = now_ms;
      if (r.kind == GeneralAccessRequest::Kind::Channel && !r.resource_id) r.known_keys = world.channel_keys(r.name);
      requests_.push_back(std::move(r));
    }
  }
  // 4: the head request goes to the first root window.
  if (!requests_.empty()) {
    SlotHost* host = world.root_count() > 0 ? world.host(0) : nullptr;
    if (world.root_count() == 0 || !host) {
      requests_.pop_front();
    } else if (!host->any_open()) {
      const GeneralAccessRequest head = requests_.front();
      requests_.pop_front();
      if (open_picker(*host, request_title(head), head)) world.repaint_root(0);
    }
  }
  // 5: posted outcomes.
  for (std::size_t i = 0; i < world.root_count(); ++i) {
    if (SlotHost* host = world.host(i))
      if (auto posted = host->take_picker_outcome())
        outcomes_.push_back({std::move(posted->first), posted->second, now_ms});
  }
  // 6: resolving; a channel without its key waits at most 30 s.
  std::vector<PendingOutcome> waiting;
  for (PendingOutcome& o : outcomes_) {
    if (resolve(o, world)) continue;
    if (now_ms - o.answered_ms <= kKeyWaitMs) {
      waiting.push_back(std::move(o));
    } else {
      line(fmt::format("[access] {}: its share key never arrived -- stays private (the lane's deadline)",
                       safe(request_title(o.request), kTitleCap)));
    }
  }
  outcomes_ = std::move(waiting);
  // 7: the people directory.
  if (!feed_->directory_sent || world.directory_version() != feed_->directory_version) {
    auto f = feed_->borrow();
    f->sync_directory(world.directory_version(), world.directory());
  }
  // 8: the model's pump.
  {
    auto f = feed_->borrow();
    f->pump(now_ms);
    if (auto* mock = f->mock())
      for (const access_mock::DashboardLevel& d : mock->take_dashboard_levels())
        world.set_mock_dashboard_visible(d.dashboard, d.organisation);
  }
  // 9: the refusal line, once per failure notice.
  {
    auto f = feed_->borrow();
    if (f->model.failure_revision != f->reported_failure) {
      f->reported_failure = f->model.failure_revision;
      if (f->model.failure) line(fmt::format("[access] refused -- {}", safe(*f->model.failure, kServerTextCap)));
    }
  }
}

// ---- 2. resolving a picker outcome -----------------------------------------------------

bool TeamSlot::resolve(const PendingOutcome& o, SlotWorld& world) {
  const std::string title = safe(request_title(o.request), kTitleCap);
  access_core::ShareTarget target;
  if (o.request.kind == GeneralAccessRequest::Kind::Dashboard) {
    target = access_core::sharing::dashboard_texts(o.request.resource_id.value_or(""), o.request.name);
  } else {
    std::optional<std::string> key = o.request.resource_id;
    if (!key) {
      // The key the hub now knows for a channel of that name. Names are not
      // unique: a channel the hub knew before the question was asked is not
      // the new one, and only a single newcomer may take the grant.
      std::vector<std::string> keys = world.channel_keys(o.request.name);
      std::erase_if(keys, [&](const std::string& k) {
        return std::find(o.request.known_keys.begin(), o.request.known_keys.end(), k) != o.request.known_keys.end();
      });
      if (keys.empty()) return false;
      if (keys.size() > 1) {
        line(fmt::format("[access] {}: more than one new channel has that name -- stays private", title));
        return true;
      }
      key = keys.front();
    }
    target = access_core::sharing::channel_texts(*key, o.request.name);
  }
  const bool mock = feed_->arm == Arm::Mock;
  std::optional<access_pane::AccessIntent> intent;
  switch (o.choice.option) {
    case 0:
      line(mock ? fmt::format("[access] {}: stays private (mock: no creator stamp -- the Share dialog reads the fixture)", title)
                : fmt::format("[access] {}: stays private (the create stamped you and Administrators)", title));
      return true;
    case 1: {
      const access_core::RoleByte role = access_core::default_grant_role(target.roles);
      if (role == access_core::kNoRole || !o.choice.team) {
        line(fmt::format("[access] {}: this kind has no rung for a team -- stays private", title));
        return true;
      }
      intent = access_pane::intent::Grant{access_core::Principal::of_team(*o.choice.team), target.resource, role};
      break;
    }
    case 2: intent = access_pane::intent::SetGeneralAccess{target.resource, access_core::kOrganisation}; break;
    default:
      line(fmt::format("[access] {}: an answer {} the picker does not offer; dropped", title, o.choice.option));
      return true;
  }
  line(fmt::format("[access] {}: born {}", title, access_pane::debug_text(*intent)));
  // A dashboard's mock store flag follows the mock service's accepted
  // answer (after the model pump), never this intent alone.
  apply(*intent);
  return true;
}

void TeamSlot::apply(const access_pane::AccessIntent& intent) {
  auto f = feed_->borrow();
  f->model.apply_intent(intent);
}

// ---- 3. the share dialog's refresh and the picker's opening ------------------------------

void TeamSlot::refresh(SlotHost& host, const identity_core::Directory& directory) {
  if (!host.has_feed()) return;
  for (access_pane::AccessIntent& i : host.take_share_intents()) {
    if (const auto* g = std::get_if<access_pane::intent::SetGeneralAccess>(&i)) {
      host.push_general_access_change({g->resource, g->level});
      apply(i);
    } else if (const auto* show = std::get_if<access_pane::intent::ShowTeam>(&i)) {
      host.set_open_team(show->team);
      host.close_share_dialog();
    } else {
      apply(i);
    }
  }
  // Closing the dialog queued its Watch of no resource.
  for (access_pane::AccessIntent& i : host.take_share_intents())
    if (!std::holds_alternative<access_pane::intent::ShowTeam>(i)) apply(i);
  if (!host.share_dialog_shown()) return;
  const RebuildMark now{feed_->model.revision, directory.revision(), host.share_interactions()};
  auto it = std::find_if(marks_.begin(), marks_.end(), [&](const auto& m) { return m.first == &host; });
  if (it != marks_.end() && it->second.revision == now.revision && it->second.directory == now.directory &&
      it->second.interactions == now.interactions)
    return;
  if (it == marks_.end()) {
    marks_.push_back({&host, now});
  } else {
    it->second = now;
  }
  auto f = feed_->borrow();
  host.rebuild_share_dialog(f->model, directory);
}

bool TeamSlot::open_picker(SlotHost& host, std::string_view title, const GeneralAccessRequest& request) {
  if (host.any_open() || !host.has_feed()) return false;
  auto f = feed_->borrow();
  host.open_picker(title, request, f->model);
  return true;
}

void TeamSlot::sync_dashboards(const std::vector<std::pair<std::string, bool>>& dashboards) {
  auto f = feed_->borrow();
  if (auto* mock = f->mock())
    for (const auto& [id, organisation] : dashboards)
      mock->sync_general_access(access_core::ResourceRef::asset("DASHBOARD", id, 0), organisation ? 1 : 0);
}

}  // namespace team_slot
