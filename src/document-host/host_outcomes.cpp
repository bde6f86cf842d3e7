// The outcome pump and the read side of its routing: listings, loads (opens
// and previews), version histories and upstream changes; the busy
// predicate and the window title.
//
// Sections:
//   1. Pump and routing
//   2. Listings
//   3. Loads: previews and opens
//   4. Histories and upstream changes
//   5. Documents, busy, title
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>

#include "base/date.hpp"
#include "base/debug.hpp"
#include "document-host/persist_host.hpp"
#include "document-host/log.hpp"

namespace document_host {

namespace {

bool is_layout_error(const PersistError& e) {
  return e.kind == PersistError::Kind::FormatError || e.kind == PersistError::Kind::UnsupportedLayout;
}

}  // namespace

// ---- 1. Pump and routing --------------------------------------------------------

std::vector<Arrival> PersistHost::pump_outcomes() {
  // A clock read before the epoch must not stall the stores that count on
  // it: it advances by one frame instead.
  const std::uint64_t now = wall_ms();
  clock_ms_ = now == 0 ? clock_ms_ + 16 : now;
  arm_->advance(clock_ms_);
  const std::uint64_t made = requests_made_;

  // Only a sign-in still awaited, or a live session, can change whose record
  // is loaded: an idle mock pump reads no principal (and allocates nothing).
  std::optional<std::string> principal;
  if (!persist_enabled_ || mode() == HostMode::Live) principal = arm_->principal();
  if (!persist_enabled_ && principal) {
    eprint(fmt::format("[persist] signed in as {}: restoring the workspace", base::log_safe(*principal)));
    load_user_record();
    keep_early_look();
    reopen_workspace();
    persist_enabled_ = true;
    record_loaded_ = true;
  } else if (mode() == HostMode::Live && persist_enabled_ && principal && record_principal_ &&
             *principal != *record_principal_ && !principal_switch_) {
    // Someone else signed in: writing the first user's record under the new
    // session would mix two users' workspaces. The drain switches users.
    eprint(fmt::format("[persist] the signed-in principal changed from {} to {} -- switching users",
                       base::log_safe(*record_principal_), base::log_safe(*principal)));
    principal_switch_ = *principal;
    record_principal_ = principal;
  }

  for (dp::DashboardOutcome& o : arm_->take_outcomes()) route_outcome(std::move(o));
  if (listing_owed_ && !arm_->dashboards_missing()) relist_owed();
  relist_due();
  reopen_due();
  // A live host asks for no wake of its own (its replies wake the loop), so
  // the requests this pump made (the listing at sign-in, the first run's
  // loads) go out now, not at some unrelated later wake that may never come.
  if (mode() == HostMode::Live && requests_made_ != made) arm_->advance(clock_ms_);
  return std::exchange(arrivals_, {});
}

void PersistHost::route_outcome(dp::DashboardOutcome outcome) {
  using O = dp::DashboardOutcome;
  if (auto* changed = std::get_if<O::Changed>(&outcome.v)) {
    on_upstream(changed->id);
    return;
  }
  const RequestId id{*outcome.request()};
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingRequest& p) { return p.id == id; });
  if (it == pending_.end()) return;
  PendingRequest req = std::move(*it);
  pending_.erase(it);
  using P = PendingRequest;
  std::visit(
      [&](auto& answer) {
        using A = std::decay_t<decltype(answer)>;
        if constexpr (std::is_same_v<A, O::Listed>) {
          if (std::holds_alternative<P::Listing>(req.kind) || std::holds_alternative<P::BrowserListing>(req.kind)) {
            on_listed(req.kind, std::move(answer.result));
          }
        } else if constexpr (std::is_same_v<A, O::Loaded>) {
          if (auto* pv = std::get_if<P::Preview>(&req.kind)) {
            on_preview(*pv, std::move(answer.result));
          } else if (auto* op = std::get_if<P::Open>(&req.kind)) {
            on_open(*op, std::move(answer.result));
          } else if (auto* rf = std::get_if<P::RestoreFetch>(&req.kind)) {
            on_restore_fetched(*rf, std::move(answer.result));
          }
        } else if constexpr (std::is_same_v<A, O::Versions>) {
          if (auto* h = std::get_if<P::History>(&req.kind)) on_history(*h, std::move(answer.result));
        } else if constexpr (std::is_same_v<A, O::Created>) {
          if (auto* c = std::get_if<P::Create>(&req.kind)) on_created(*c, std::move(answer.result));
        } else if constexpr (std::is_same_v<A, O::Saved>) {
          if (auto* s = std::get_if<P::Save>(&req.kind)) {
            on_saved(*s, std::move(answer.result));
          } else if (auto* r = std::get_if<P::ReplaceSave>(&req.kind)) {
            on_replaced(*r, std::move(answer.result));
          } else if (auto* rc = std::get_if<P::RestoreCommit>(&req.kind)) {
            on_restore_committed(*rc, std::move(answer.result));
          }
        } else if constexpr (std::is_same_v<A, O::Done>) {
          if (auto* m = std::get_if<P::MetaEdit>(&req.kind)) on_meta(*m, std::move(answer.result));
        }
      },
      outcome.v);
}

// ---- 2. Listings ------------------------------------------------------------------

void PersistHost::on_listed(PendingRequest::Kind& kind, dp::PersistResult<std::vector<dp::DashboardSummary>> result) {
  const bool first_run = std::holds_alternative<PendingRequest::Listing>(kind);
  if (!result) {
    if (arm_->dashboards_missing()) listing_owed_ = first_run || listing_owed_.value_or(false);
    // Whatever failed, the listing is asked again on the backoff: one lost
    // just after the service's dashboards arrived left the cylinder empty
    // for good once its question was dismissed. Only the first failure of
    // a run asks the user; a dismissed question leaves the stage's line.
    const bool again = listing_retries_.missing(first_run);
    const std::int64_t now = retry_clock();
    const std::int64_t due = listing_retries_.failed(first_run, now);
    eprint(fmt::format("[persist] the {} listing failed ({}) -- asked again in {} ms",
                       first_run ? "first run's" : "browser's", debug(result.error()), due - now));
    if (again) return;
    queue_back(Ask{Ask::RequestFailed{
        "Could not list dashboards",
        fmt::format("{}\nPreviously listed dashboards are kept.\nUse Retry to request the list again.",
                    persist_error_text(result.error())),
        Ask::RequestFailed::ListingRetry{first_run}}});
    return;
  }
  listing_retries_.clear(first_run);
  if (listing_owed_ == first_run) listing_owed_.reset();
  drop_listing_questions(first_run);
  if (first_run) {
    eprint(capture_run_ ? fmt::format("[persist] capture run for {}: opening all {} readable dashboards",
                                      base::log_safe(user_display()), result->size())
                        : fmt::format("[persist] first run for {}: opening {} readable dashboards",
                                      base::log_safe(user_display()), result->size()));
    for (const dp::DashboardSummary& row : *result) {
      const RequestId rid = send_load(row.id, false, 0);
      add_pending(rid, PendingRequest::Open{row.id, dp::VersionRef::latest(), Place::Main, {}, true});
    }
    return;
  }
  eprint(fmt::format("[persist] browse listing: {} readable dashboard(s)", result->size()));
  // The service's names stand: an open dashboard renamed elsewhere shows
  // its new name.
  for (auto& [key, entry] : docs_) {
    if (!entry.doc_id) continue;
    const auto row = std::find_if(result->begin(), result->end(),
                                  [&](const dp::DashboardSummary& r) { return r.id == *entry.doc_id; });
    if (row == result->end() || row->name == entry.name) continue;
    rename_shown(key, row->name);
    entry.name = row->name;
  }
  listing_ = std::move(*result);
  browser_changed_ = true;
}

void PersistHost::drop_listing_questions(std::optional<bool> first_run) {
  const auto listing_retry = [&](const Ask& a) {
    const auto* failed = std::get_if<Ask::RequestFailed>(&a.v);
    const auto* retry = failed != nullptr ? std::get_if<Ask::RequestFailed::ListingRetry>(&failed->retry) : nullptr;
    return retry != nullptr && (!first_run || retry->first_run == *first_run);
  };
  std::erase_if(asks_, listing_retry);
  if (dialog_ && listing_retry(*dialog_)) {
    dialog_.reset();
    dialog_choices_.clear();
    close_prompt_ = true;
  }
}

bool PersistHost::send_listing(bool first_run) {
  const bool pending = std::any_of(pending_.begin(), pending_.end(), [&](const PendingRequest& p) {
    return first_run ? std::holds_alternative<PendingRequest::Listing>(p.kind)
                     : std::holds_alternative<PendingRequest::BrowserListing>(p.kind);
  });
  if (pending) return false;
  if (first_run) {
    add_pending(arm_->listing(), PendingRequest::Listing{});
  } else {
    add_pending(arm_->listing(), PendingRequest::BrowserListing{});
  }
  return true;
}

void PersistHost::relist_owed() {
  const bool first_run = *std::exchange(listing_owed_, std::nullopt);
  drop_listing_questions(std::nullopt);
  eprint(fmt::format("[persist] the dashboards arrived: listing them again ({})", first_run ? "first run" : "browser"));
  send_listing(first_run);
}

void PersistHost::relist_due() {
  if (listing_retries_.empty()) return;
  for (const bool first_run : listing_retries_.take_due(retry_clock())) {
    if (!send_listing(first_run)) continue;
    eprint(fmt::format("[persist] asking for the {} listing again", first_run ? "first run's" : "browser's"));
  }
}

std::int64_t PersistHost::retry_clock() const {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(clock_ms_, std::numeric_limits<std::int64_t>::max()));
}

// ---- 3. Loads: previews and opens ------------------------------------------------------

void PersistHost::on_preview(const PendingRequest::Preview& req, dp::PersistResult<dp::LoadedDashboard> result) {
  const PreviewKey& key = req.key;
  if (!result) {
    if (is_layout_error(result.error())) {
      mark_unreadable(key.id, result.error().kind == PersistError::Kind::FormatError);
    }
    failed_previews_.insert(key);
    browser_changed_ = true;
    return;
  }
  if (!result->doc.root) {
    failed_previews_.insert(key);
    browser_changed_ = true;
    return;
  }
  auto tree = layout_from_definition(result->doc);
  if (result->version != key.version) preview_docs_.insert_or_assign(PreviewKey{key.id, result->version}, tree);
  preview_docs_.insert_or_assign(key, tree);
  // Kept under the version asked, which is the selection's: a load answered
  // with a newer version must still build the preview the user selected.
  if (selection_ == key) {
    loaded_preview_ = LoadedPreview{key.id, std::move(result->doc), key.version};
  }
  browser_changed_ = true;
}

void PersistHost::on_open(PendingRequest::Open& req, dp::PersistResult<dp::LoadedDashboard> result) {
  if (!result) {
    const PersistError& err = result.error();
    if (req.restore && err.kind == PersistError::Kind::Unavailable) {
      retry_recorded_open(req, err);
      return;
    }
    if (req.restore) {
      eprint(fmt::format("[persist] a recorded dashboard failed to load ({}) -- its reference stays in the workspace "
                         "and a placeholder stands in",
                         debug(err)));
      if (front_ == req.id) front_.reset();
      if (is_layout_error(err)) mark_unreadable(req.id, err.kind == PersistError::Kind::FormatError);
      dashboard::DashboardEntry tile = unavailable_tile(req.id, err);
      placeholders_.insert_or_assign(tile.id, req.id);
      // Opened by the user while this load was on its way: its tile comes
      // forward in its place.
      const bool bring = opening_.erase(req.id) > 0;
      arrivals_.push_back(Arrival{std::move(tile), Place::Main, std::nullopt, bring});
      return;
    }
    opening_.erase(req.id);
    eprint(fmt::format("[persist] open failed for {} ({})", base::log_safe(req.id), debug(err)));
    const dp::DashboardSummary* row = listing_row(req.id);
    const std::string name = row ? row->name : req.id;
    if (is_layout_error(err)) {
      mark_unreadable(req.id, err.kind == PersistError::Kind::FormatError);
      queue_back(Ask{Ask::CannotOpen{name, err.kind == PersistError::Kind::FormatError}});
      return;
    }
    queue_back(Ask{Ask::RequestFailed{
        fmt::format("Could not open '{}'", name),
        fmt::format("{}\nYour open dashboards are kept.\nUse Retry to request this dashboard again.",
                    persist_error_text(err)),
        Ask::RequestFailed::OpenRetry{req.id, req.pin.pinned.has_value(), req.pin.pinned.value_or(0)}}});
    return;
  }
  dp::LoadedDashboard& loaded = *result;
  std::optional<std::uint64_t> replaces;
  if (req.tile) {
    // The user closed the tile while it was asked for: nothing opens.
    if (!placeholders_.contains(*req.tile)) return;
    placeholders_.erase(*req.tile);
    forget_retrying_open(req.id);
    eprint(fmt::format("[persist] '{}' loaded on a later try -- it opens in its tile's place",
                       base::log_safe(loaded.meta.name)));
    replaces = req.tile;
    reload_keys_.push_back(*req.tile);
  }
  std::erase_if(restore_list_, [&](const RestoreEntry& r) { return r.id == req.id; });
  dp::DashboardViewState personal;
  if (auto it = record_.overlays.find(req.id); it != record_.overlays.end()) personal = it->second;
  if (ctx_.builder == nullptr) return;
  BuiltContent built = ctx_.builder->build_document(loaded.meta.name, loaded.doc, personal, loaded.foreign_personal);
  // The components' own view of their config halves is what the document
  // holds from now on; components the definition does not name are dropped.
  for (auto& [instance, half] : built.reported) {
    if (auto it = loaded.doc.config.find(instance); it != loaded.doc.config.end()) it->second = std::move(half);
  }
  bool bring = false;
  if (front_ == req.id) {
    front_.reset();
    bring = req.place == Place::Main;
  } else if (req.place == Place::Main) {
    bring = opening_.erase(req.id) > 0;
  }
  DocEntry entry;
  entry.owner = loaded.meta.owner;
  entry.owner_display = loaded.meta.owner_name;
  entry.name = loaded.meta.name;
  entry.version = loaded.version;
  entry.doc_id = req.id;
  entry.stored = loaded.doc;
  entry.current = std::move(loaded.doc);
  entry.handle = new_handle();
  entry.base = loaded.version;
  const std::uint64_t key = built.entry.id;
  put_doc(key, std::move(entry));
  browser_changed_ = true;
  arrivals_.push_back(Arrival{std::move(built.entry), req.place,
                              req.place == Place::Satellite ? std::optional<Rect4>(req.rect) : std::nullopt, bring,
                              replaces});
}

void PersistHost::retry_recorded_open(const PendingRequest::Open& req, const PersistError& err) {
  const std::int64_t now = retry_clock();
  const std::int64_t due = open_retries_.failed(req.id, now);
  if (auto it = retrying_opens_.find(req.id); it != retrying_opens_.end()) {
    eprint(fmt::format("[persist] '{}' could not be loaded again ({}) -- asked again in {} ms",
                       base::log_safe(it->second.name), debug(err), due - now));
    return;
  }
  if (front_ == req.id) front_.reset();
  const std::string name = shown_name_of(req.id);
  dashboard::DashboardEntry tile = retrying_tile(req.id, name, err);
  eprint(fmt::format("[persist] a recorded dashboard failed to load ({}) -- its reference stays in the workspace, a "
                     "placeholder named '{}' stands in and it is asked for again in {} ms",
                     debug(err), base::log_safe(name), due - now));
  placeholders_.insert_or_assign(tile.id, req.id);
  retrying_opens_.insert_or_assign(req.id, RetryingOpen{tile.id, req.pin, req.place, req.rect, name});
  browser_changed_ = true;  // the list marks it open
  // The restore entry stays, so the record keeps the reference meanwhile.
  // Opened by the user while its first load was on its way, the tile comes
  // forward in its place.
  const bool bring = opening_.erase(req.id) > 0;
  arrivals_.push_back(Arrival{std::move(tile), Place::Main, std::nullopt, bring, std::nullopt});
}

void PersistHost::reopen_due() {
  if (open_retries_.empty()) return;
  for (const std::string& id : open_retries_.take_due(retry_clock())) {
    const auto it = retrying_opens_.find(id);
    if (it == retrying_opens_.end() || !placeholders_.contains(it->second.tile)) {
      forget_retrying_open(id);
      continue;
    }
    eprint(fmt::format("[persist] asking for '{}' again", base::log_safe(it->second.name)));
    send_retry(id, it->second);
  }
}

void PersistHost::ask_again_now(const std::string& id) {
  const auto it = retrying_opens_.find(id);
  if (it == retrying_opens_.end()) return;
  // Between a taken try and its answer nothing waits: one load at a time.
  if (!open_retries_.waiting(id)) {
    eprint(fmt::format("[persist] '{}' opened while it is retried -- its tile comes forward, its load is on its way",
                       base::log_safe(it->second.name)));
    return;
  }
  eprint(fmt::format(
      "[persist] '{}' opened while it is retried -- its tile comes forward and it is asked for again now",
      base::log_safe(it->second.name)));
  // The backoff's count stays: a service that fails this try too is not
  // asked sooner the next time.
  open_retries_.cancel(id);
  send_retry(id, it->second);
}

void PersistHost::send_retry(const std::string& id, const RetryingOpen& r) {
  const RequestId rid = send_load(id, r.pin.pinned.has_value(), r.pin.pinned.value_or(0));
  add_pending(rid, PendingRequest::Open{id, r.pin, r.place, r.rect, true, r.tile});
}

void PersistHost::forget_retrying_open(const std::string& id) {
  open_retries_.clear(id);
  if (retrying_opens_.erase(id) > 0) browser_changed_ = true;
}

std::string PersistHost::shown_name_of(const std::string& id) const {
  if (std::optional<std::string> name = arm_->name_of(id)) return std::move(*name);
  if (const dp::DashboardSummary* row = listing_row(id)) return row->name;
  return id;
}

// ---- 4. Histories and upstream changes ---------------------------------------------------

void PersistHost::on_history(const PendingRequest::History& req, dp::PersistResult<std::vector<dp::VersionMeta>> result) {
  if (!result) {
    eprint(fmt::format("[persist] history fetch failed ({})", debug(result.error())));
    return;
  }
  HistoryView view{req.id, {}};
  view.rows.reserve(result->size());
  for (const dp::VersionMeta& v : *result) {
    HistoryRow row;
    auto person = account_info_.people.find(v.created_by);
    row.author = person != account_info_.people.end() ? person->second.display : v.created_by;
    row.author_id = v.created_by;
    row.agent = person != account_info_.people.end() && person->second.kind == 2;
    const auto days = static_cast<std::int64_t>(v.created / 86'400'000ULL);
    const std::uint64_t rest = v.created % 86'400'000ULL;
    const auto d = base::civil_from_days(days).value_or(base::CivilDate{});
    row.time_text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", d.year, d.month, d.day, rest / 3'600'000ULL,
                                (rest / 60'000ULL) % 60);
    row.version = v.version;
    view.rows.push_back(std::move(row));
  }
  history_view_ = std::move(view);
}

void PersistHost::forget_previews_of(std::string_view id) {
  std::erase_if(preview_docs_, [&](const auto& kv) { return kv.first.id == id; });
  std::erase_if(failed_previews_, [&](const PreviewKey& k) { return k.id == id; });
  std::erase_if(recent_previews_, [&](const PreviewKey& k) { return k.id == id; });
  if (loaded_preview_ && loaded_preview_->id == id) loaded_preview_.reset();
  if (preview_target_ && preview_target_->id == id) preview_target_.reset();
}

void PersistHost::on_upstream(const std::string& id) {
  // The map has no order: the entry with the lowest key counts as the first.
  const DocEntry* first = nullptr;
  for (const auto& [key, entry] : docs_) {
    if (entry.doc_id == id && (first == nullptr || key < first->key)) first = &entry;
  }
  if (first != nullptr) {
    eprint(fmt::format("[persist] '{}' changed upstream -- a restart re-resolves the Latest pin",
                       base::log_safe(first->name)));
  }
  if (!browser_open_) return;
  forget_previews_of(id);
  if (auto it = unreadable_.find(id); it != unreadable_.end()) {
    unreadable_.erase(it);
    browser_changed_ = true;
  }
  refresh_listing();
}

// ---- 5. Documents, busy, title -------------------------------------------------------------

void PersistHost::put_doc(std::uint64_t key, DocEntry entry) {
  entry.key = key;
  docs_.insert_or_assign(key, std::move(entry));
  revisions_.erase(key);
  generation_ += 1;
}

void PersistHost::rename_shown(std::uint64_t key, std::string name) {
  std::erase_if(renamed_, [key](const auto& r) { return r.first == key; });
  renamed_.emplace_back(key, std::move(name));
}

bool PersistHost::busy() const {
  return flow_.has_value() || (dialog_ && !dialog_->is_write_failed()) ||
         std::any_of(asks_.begin(), asks_.end(), [](const Ask& a) { return !a.is_write_failed(); }) ||
         (mode() != HostMode::Live && !pending_.empty()) || loaded_preview_.has_value() || data_hub_busy_;
}

void PersistHost::window_title_into(std::string& out, bool shows_selected, std::optional<std::uint64_t> key,
                                    std::string_view title) const {
  // The mock store's principal is read in place; other arms hand a copy.
  std::optional<std::string> copied;
  std::string_view user;
  if (const dp::MockStore* store = arm_->store(); store != nullptr && !store->principal().empty()) {
    user = store->principal();
  } else {
    copied = user_display();
    user = *copied;
  }
  out.clear();
  if (!shows_selected || !key) {
    fmt::format_to(std::back_inserter(out), "dashboard \u2014 {}", user);
    return;
  }
  std::string_view star;
  if (!placeholders_.contains(*key)) {
    auto it = docs_.find(*key);
    star = (it == docs_.end() || it->second.changed()) ? "*" : "";
  }
  fmt::format_to(std::back_inserter(out), "dashboard \u2014 {} \u2014 {}{}", user, title, star);
}

}  // namespace document_host
