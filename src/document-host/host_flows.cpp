// Quitting and switching users without losing work, the save command, the
// next user of the mock switcher, the launcher rows and the docked browser.
//
// Sections:
//   1. Beginning a flow
//   2. Flushing, completing a switch, quit readiness
//   3. Save command and next user
//   4. Launcher and the docked browser
#include <fmt/format.h>

#include <algorithm>
#include <cassert>

#include "base/date.hpp"
#include "base/debug.hpp"
#include "document-host/log.hpp"
#include "document-host/persist_host.hpp"

namespace document_host {

namespace {

// Both callers of write_failed_ask pass this as the reason, after cancel_flow, so the user learns
// that the quit or switch did not go through.
constexpr std::string_view kCancelledReason = "Closing or switching was cancelled.";

// Entries whose content is null are passed on too, so the result has one element per screen entry,
// in the same order.
std::vector<WindowDashboard> window_dashboards(const std::vector<ScreenEntry>& entries) {
  std::vector<WindowDashboard> out;
  out.reserve(entries.size());
  for (const ScreenEntry& e : entries) out.push_back(WindowDashboard{e.key, e.title, e.content});
  return out;
}

// Pass `what` without a full stop, because the format adds one. The same text can then serve as
// the reason given to cancel_flow.
Ask write_failed_ask(std::string_view what, std::string_view reason) {
  return Ask{Ask::WriteFailed{fmt::format(
      "{}.\n{}\nYour open workspace has been kept.\nPlease retry the operation before closing.", what, reason)}};
}

}  // namespace

// ---- 1. Beginning a flow ------------------------------------------------------------

bool PersistHost::begin_flow(FlowKind flow, const MainWindow& main, const std::vector<SatelliteWindow>& satellites) {
  // One flow at a time: a second request is refused before anything is reconciled or queued, so
  // the running flow's prompts stay as they are.
  if (flow_) return false;
  reconcile(main, satellites, true);
  queue_close_prompts(window_dashboards(main.dashboards));
  for (const SatelliteWindow& w : satellites) queue_close_prompts(window_dashboards(w.dashboards));
  handoff_record(true);
  // The log line has to come before the move below, which leaves `flow` without its value.
  eprint(fmt::format("[persist] {} flow begins: {} prompt(s) queued", flow.debug(), asks_.size()));
  flow_ = std::move(flow);
  return true;
}

// Returns whether a flow began. The switch itself happens later, in finish_switch, once the
// prompts are answered and no write is pending.
bool PersistHost::switch_by_command(const MainWindow& main, const std::vector<SatelliteWindow>& satellites) {
  if (mode() != HostMode::Mock) {
    eprint("[persist] no user switcher against the production service");
    return false;
  }
  // The target is fixed here, before the prompts are answered. With a single user in the store
  // next_user returns that same user, and the flow still runs in full.
  const bool began = begin_flow(FlowKind{FlowKind::Switch{next_user()}}, main, satellites);
  // The command's switch is the mock store's: the flow's completion makes the
  // target the store's principal.
  assert(!began || arm_->store() != nullptr);
  return began;
}

bool PersistHost::switch_to_new_principal(const MainWindow& main, const std::vector<SatelliteWindow>& satellites) {
  // The running flow is tested before the pending principal is taken, so a sign-in noticed during
  // a flow stays pending for a later call. The dereference below relies on this check.
  if (flow_ || !principal_switch_pending()) return false;
  std::optional<std::string> target = take_principal_switch();
  return begin_flow(FlowKind{FlowKind::Switch{std::move(*target)}}, main, satellites);
}

// ---- 2. Flushing, completing a switch, quit readiness --------------------------------------

bool PersistHost::flush_for_switch() {
  handoff_record(true);
  if (writer_.take_failed()) {
    // Marks the record as still unsaved, since the flow is cancelled and the session goes on with
    // the same user.
    record_dirty_ = true;
    cancel_flow("Saving the workspace record failed");
    queue_back(write_failed_ask("Saving the workspace record failed", kCancelledReason));
    return false;
  }
  // In Live the workspace record is all that is flushed here; the store write below belongs to the
  // other modes.
  if (mode() == HostMode::Live) return true;
  const bool handed = write_store();
  flush_store();
  // Two separate failures end here: the store could not be handed to the writer at all, or it was
  // handed over and the writer failed. Just the first gets its own log line.
  if (!handed || store_writer_.take_failed()) {
    if (!handed) {
      eprint("[persist] STORE WRITE FAILED (the unreadable corpus file could not be kept aside) -- the corpus lives "
             "in memory; a restart loses new versions");
    }
    cancel_flow("Saving the local dashboard store failed");
    queue_back(write_failed_ask("Saving the local dashboard store failed", kCancelledReason));
    return false;
  }
  return true;
}

namespace {
bool write_pending(const std::vector<PendingRequest>& pending) {
  return std::any_of(pending.begin(), pending.end(), [](const PendingRequest& p) { return p.is_write(); });
}
}  // namespace

// Drops what belongs to the user being left. It runs after finish_switch has flushed and has found
// no dialog, no queued question and no pending write, which is why asks_ and dialog_ are not
// touched.
void PersistHost::reset_for_switch() {
  docs_.clear();
  scratch_.clear();
  generation_ += 1;
  revisions_.clear();
  warned_no_revision_.clear();
  restore_list_.clear();
  placeholders_.clear();
  // An answer still on its way to the last user finds no entry here, so route_outcome drops it
  // instead of opening it in the next user's workspace.
  pending_.clear();
  arrivals_.clear();
  // The last user's retries end with their requests.
  listing_owed_.reset();
  listing_retries_.clear_all();
  open_retries_.clear_all();
  retrying_opens_.clear();
  renamed_.clear();
  browser_open_ = false;
  listing_.clear();
  preview_docs_.clear();
  failed_previews_.clear();
  recent_previews_.clear();
  selection_.reset();
  loaded_preview_.reset();
  preview_target_.reset();
  history_view_.reset();
  opening_.clear();
  front_.reset();
  browser_changed_ = true;
  record_dirty_ = false;
}

// Returns false while something is still awaited and changes nothing then, so it can be called
// again until the switch completes. A failed flush also returns false, but cancels the flow.
bool PersistHost::finish_switch() {
  const auto* sw = flow_ ? std::get_if<FlowKind::Switch>(&flow_->v) : nullptr;
  if (sw == nullptr || dialog_ || !asks_.empty() || write_pending(pending_)) return false;
  // A copy, because `sw` points into flow_, which is reset below while the name is still needed
  // for the log.
  const std::string target = sw->target;
  if (!flush_for_switch()) return false;
  // A command's switch is the mock store's; in `Live` the service has
  // already signed the new principal in.
  if (dp::MockStore* store = arm_->store()) store->set_principal(target);
  flow_.reset();
  // Must come before the two calls below: run after them, it would wipe what they had just loaded
  // for the new user.
  reset_for_switch();
  load_user_record();
  reopen_workspace();
  eprint(fmt::format("[persist] now acting as {} -- restoring their workspace", base::log_safe(target)));
  return true;
}

// Waits on the same conditions as finish_switch, but for a Quit flow. True means that the flush
// succeeded and the flow is over.
bool PersistHost::quit_ready() {
  if (!flow_ || !std::holds_alternative<FlowKind::Quit>(flow_->v) || dialog_ || !asks_.empty()) return false;
  if (write_pending(pending_)) return false;
  if (!flush_for_switch()) return false;
  flow_.reset();
  eprint(fmt::format("[persist] world persisted for {}", base::log_safe(user_display())));
  return true;
}

// ---- 3. Save command and next user --------------------------------------------------------

bool PersistHost::save_command(std::uint64_t key, std::string_view name) {
  // False means there was nothing to save; true means a save was sent, a name was asked for, or a
  // create is still in flight.
  if (placeholders_.contains(key)) {
    eprint(fmt::format("[persist] '{}' is a placeholder -- nothing to save", base::log_safe(name)));
    return false;
  }
  if (auto it = docs_.find(key); it != docs_.end()) {
    DocEntry& entry = it->second;
    if (!entry.changed()) {
      eprint(fmt::format("[persist] '{}' is clean -- nothing to save (the dirty gate)", base::log_safe(name)));
      return false;
    }
    // Without an id there is no document to save to yet, and a second create would make a
    // duplicate.
    if (!entry.doc_id) {
      eprint(fmt::format("[persist] '{}' has a create in flight -- wait for it to land", base::log_safe(name)));
      return true;
    }
    // Someone else's dashboard is not overwritten: the user is asked to name a fork. For user
    // "bo", "Sales" is offered as "Sales (bo)".
    if (entry.owner == user_display()) {
      save(key, *entry.doc_id);
      return true;
    }
    queue_back(Ask{Ask::NameDashboard{fmt::format("{} ({})", entry.name, user_display()), key, NamePurpose::Fork}});
    return true;
  }
  queue_back(Ask{Ask::NameDashboard{std::string(name), key, NamePurpose::ScratchCreate}});
  return true;
}

// Steps through the users in store order and wraps: of a, b, c, the one after c is a. A current
// user who is not listed gets index 1 % size: b here, or the sole user when there is just one.
std::string PersistHost::next_user() const {
  std::vector<std::string> users;
  if (mode() == HostMode::Live) {
    if (auto p = arm_->principal()) users.push_back(*p);
  } else if (const dp::MockStore* store = arm_->store()) {
    for (auto& [id, name] : store->users()) users.push_back(id);
  }
  const std::string current = user_display();
  if (users.empty()) return current;
  auto it = std::find(users.begin(), users.end(), current);
  if (it == users.end()) return users[1 % users.size()];
  ++it;
  return it == users.end() ? users.front() : *it;
}

// ---- 4. Launcher and the docked browser ------------------------------------------------------

namespace persist_host {

// Row positions shift with the assistant row: nine rows with it, eight without. Find a row through
// launcher_index, passing the same flag, rather than by a fixed number.
std::vector<LauncherItem> launcher_items(bool with_assistant) {
  std::vector<LauncherItem> rows;
  rows.reserve(9);
  if (with_assistant) rows.push_back(LauncherItem{"AI", "sparkle", 1, 1, 6, 0});
  rows.push_back(LauncherItem{"", "", 4, 1, 0, 0});
  rows.push_back(LauncherItem{"Dashboard", "monitor", 2, 1, 3, 0});
  rows.push_back(LauncherItem{"New dashboard", "plus", 3, 1, 1, 0});
  rows.push_back(LauncherItem{"Browse dashboards", "folder", 3, 1, 2, 0});
  rows.push_back(LauncherItem{"Hub", "graph", 2, 1, 4, 1});
  rows.push_back(LauncherItem{"Studio", "development", 2, 1, 4, 2});
  rows.push_back(LauncherItem{"", "", 4, 1, 0, 0});
  rows.push_back(LauncherItem{"Settings", "gear", 1, 2, 5, 0});
  return rows;
}

// Pane 0 stands for the Dashboard row; other panes match on action 4 and their pane number. Pane 2
// gives Studio, at index 6 with the assistant row and 5 without. When nothing matches, the index
// is one past the end, so check the flag first.
std::pair<bool, std::size_t> launcher_index(std::uint64_t pane, bool with_assistant) {
  const std::vector<LauncherItem> rows = launcher_items(with_assistant);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LauncherItem& r = rows[i];
    if (pane == 0 ? r.action == 3 : (r.action == 4 && r.pane == pane)) return {true, i};
  }
  return {false, rows.size()};
}

std::pair<std::string, std::string> listing_row_texts(const dp::DashboardSummary& row) {
  const std::uint64_t ms = row.updated;
  // Splits milliseconds into whole days and the rest of the day: 90,061,000 gives day 1 and
  // 3,661,000 left over, shown as 01:01. A day that cannot be converted falls back to a default
  // date.
  const auto days = static_cast<std::int64_t>(ms / 86'400'000ULL);
  const std::uint64_t rest = ms % 86'400'000ULL;
  const auto d = base::civil_from_days(days).value_or(base::CivilDate{});
  const std::string when = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", d.year, d.month, d.day, rest / 3'600'000ULL,
                                       (rest / 60'000ULL) % 60);
  return {row.name,
          fmt::format("{} \u2014 v{} \u2014 {} \u2014 {}", row.owner_name.empty() ? row.owner : row.owner_name,
                      row.latest, row.visibility == dp::Visibility::Organisation ? "public" : "private", when)};
}

}  // namespace persist_host

// Builds a snapshot: the lines are copied from listing_ now, and a listing that on_listed stores
// later does not change a tile already built.
dashboard::DashboardEntry PersistHost::docked_browser() {
  if (listing_.empty()) refresh_listing();
  std::vector<TextLine> lines;
  // Two lines for the heading and the empty-list hint, then a name and a detail line for each
  // dashboard.
  lines.reserve(2 + 2 * listing_.size());
  lines.push_back(TextLine{"Docked browser (prototype -- the drawer [B] is the live surface)", 11.0f, true});
  if (listing_.empty()) {
    lines.push_back(TextLine{"no listing yet: open the drawer [B] once, then spawn again", 11.0f, true});
  }
  for (const dp::DashboardSummary& row : listing_) {
    auto [name, detail] = persist_host::listing_row_texts(row);
    lines.push_back(TextLine{std::move(name), 13.0f, false});
    lines.push_back(TextLine{std::move(detail), 11.0f, true});
  }
  // Without a builder the entry still carries its title but has null content, which callers must
  // allow for.
  if (ctx_.builder == nullptr) return dashboard::DashboardEntry{"Browser (docked)", nullptr, 0, true, false};
  dashboard::DashboardEntry entry = ctx_.builder->build_text_lines("Browser (docked)", "Browser", std::move(lines));
  entry.dirty = true;
  return entry;
}

}  // namespace document_host
