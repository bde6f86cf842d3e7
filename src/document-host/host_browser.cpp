// Saving, loading and the browser: each sender records a pending request
// and returns at once; the answers land through the outcome pump.
//
// Sections:
//   1. Save
//   2. Browser open, selection and preview
//   3. Browser actions and visibility
//   4. Adopting dividers, recording new ids, the "Unavailable" and retrying tiles
//   5. The browser's rows and the id lists
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/date.hpp"
#include "base/debug.hpp"
#include "document-host/persist_host.hpp"
#include "document-host/log.hpp"
#include "perf/perf.hpp"

namespace document_host {

namespace {
}  // namespace

DocHandle PersistHost::new_handle() { return std::make_shared<const std::uint64_t>(next_handle_++); }

const dp::DashboardSummary* PersistHost::listing_row(std::string_view id) const {
  auto it = std::find_if(listing_.begin(), listing_.end(), [&](const dp::DashboardSummary& r) { return r.id == id; });
  return it == listing_.end() ? nullptr : &*it;
}

// ---- 1. Save ------------------------------------------------------------------

void PersistHost::save(std::uint64_t key, std::string id) {
  auto it = docs_.find(key);
  if (it == docs_.end()) return;
  DocEntry& entry = it->second;
  for (const PendingRequest& p : pending_) {
    const auto* s = std::get_if<PendingRequest::Save>(&p.kind);
    if (s == nullptr || s->handle != entry.handle) continue;
    // An identical save is already in flight: nothing to add.
    if (s->doc == entry.current) return;
    // One save in flight per dashboard: a second one would declare the same
    // base and meet the first as a conflict. It goes out with the new base
    // once the first answer lands.
    entry.save_queued = true;
    return;
  }
  send_save(entry, std::move(id));
}

void PersistHost::send_save(DocEntry& entry, std::string id) {
  dp::DefinitionDoc copy = entry.current;
  entry.save_seq += 1;
  entry.save_queued = false;
  const RequestId rid = arm_->save(id, entry.base, copy);
  add_pending(rid, PendingRequest::Save{std::move(id), std::move(copy), entry.handle, entry.key, entry.save_seq,
                                        entry.base});
}

// ---- 2. Browser open, selection and preview -----------------------------------

void PersistHost::set_browser_open(bool open) {
  browser_open_ = open;
  if (open) {
    refresh_listing();
  } else {
    preview_target_.reset();
  }
}

void PersistHost::refresh_listing() {
  const bool pending = std::any_of(pending_.begin(), pending_.end(), [](const PendingRequest& p) {
    return std::holds_alternative<PendingRequest::BrowserListing>(p.kind);
  });
  if (!pending) add_pending(arm_->listing(), PendingRequest::BrowserListing{});
}

void PersistHost::request_load(std::optional<std::string> id, bool pinned, std::uint32_t version) {
  const dp::DashboardSummary* row = id ? listing_row(*id) : nullptr;
  if (row == nullptr) {
    selection_.reset();
    preview_target_.reset();
    return;
  }
  PreviewKey key{row->id, pinned ? version : row->latest};
  if (selection_ != key) {
    selection_ = key;
    browser_changed_ = true;
  }
  if (preview_target_ && *preview_target_ != key) preview_target_.reset();
  if (failed_previews_.contains(key)) return;
  if (std::find(recent_previews_.begin(), recent_previews_.end(), key) != recent_previews_.end()) return;
  if (loaded_preview_ && loaded_preview_->id == key.id && loaded_preview_->version == key.version) return;
  for (const PendingRequest& p : pending_) {
    if (const auto* pv = std::get_if<PendingRequest::Preview>(&p.kind); pv && pv->key == key) return;
  }
  const RequestId rid = send_load(key.id, pinned, key.version);
  add_pending(rid, PendingRequest::Preview{std::move(key)});
}

std::optional<std::pair<std::uint64_t, dashboard::DashboardEntry>> PersistHost::take_preview() {
  if (!loaded_preview_) return std::nullopt;
  LoadedPreview loaded = std::move(*loaded_preview_);
  loaded_preview_.reset();
  PreviewKey key{loaded.id, loaded.version};
  if (!selection_ || *selection_ != key) return std::nullopt;
  if (ctx_.builder == nullptr) return std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  const dp::DashboardSummary* row = listing_row(key.id);
  std::string title = row ? row->name : std::string();
  dp::DashboardViewState personal;
  if (auto it = record_.overlays.find(key.id); it != record_.overlays.end()) personal = it->second;
  BuiltContent built = ctx_.builder->build_document(std::move(title), loaded.doc, personal, {});
  ctx_.builder->service_data_tabs(built.entry);
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  perf::count("preview build, us", static_cast<std::uint64_t>(us.count()));
  recent_previews_.erase(std::remove(recent_previews_.begin(), recent_previews_.end(), key), recent_previews_.end());
  recent_previews_.push_back(key);
  while (recent_previews_.size() > 2) recent_previews_.pop_front();
  browser_changed_ = true;
  return std::make_pair(view_key_hash(key.id, key.version), std::move(built.entry));
}

// ---- 3. Browser actions and visibility -------------------------------------------

std::optional<std::uint64_t> PersistHost::browser_action(const dashboard::BrowserAction& action) {
  using K = dashboard::BrowserAction::Kind;
  const dp::DashboardSummary* row = listing_row(action.id);
  const std::string row_name = row ? row->name : std::string();
  switch (action.kind) {
    case K::Open:
      return open_asked(action.id, dp::VersionRef::latest());
    case K::LoadData:
      if (selection_ && selection_->id == action.id) preview_target_ = selection_;
      return std::nullopt;
    case K::LoadVersions:
      add_pending(arm_->history(action.id), PendingRequest::History{action.id});
      return std::nullopt;
    case K::Restore:
      queue_back(Ask{Ask::RestoreVersion{action.id, row_name, action.version, row ? row->latest : 0}});
      return std::nullopt;
    case K::Rename:
      queue_back(Ask{Ask::EditDetails{action.id, row_name, row_name, false}});
      return std::nullopt;
    case K::Describe:
      queue_back(Ask{Ask::EditDetails{action.id, row_name, row ? row->description : std::string(), true}});
      return std::nullopt;
    case K::Share:
      share_target_ = std::make_pair(action.id, row_name);
      return std::nullopt;
    case K::Delete:
      queue_back(Ask{Ask::DeleteDashboard{action.id, row_name}});
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<PersistHost::Standing> PersistHost::standing_for(std::string_view id) const {
  for (const auto& [key, entry] : docs_) {
    if (entry.doc_id == id) return Standing{key, false};
  }
  if (const auto it = retrying_opens_.find(id);
      it != retrying_opens_.end() && placeholders_.contains(it->second.tile))
    return Standing{it->second.tile, true};
  return std::nullopt;
}

std::optional<std::uint64_t> PersistHost::open_asked(const std::string& id, const dp::VersionRef& pin) {
  // A dashboard the host already holds, or stands behind, comes forward:
  // a second load would put a second copy of it on the cylinder.
  if (const std::optional<Standing> standing = standing_for(id)) {
    // A tile that stands in while it is asked for again: as the user wants
    // it now, its next try goes now rather than at the end of the backoff.
    // The load landing fills that tile.
    if (standing->retrying_tile) ask_again_now(id);
    return standing->key;
  }
  opening_.insert(id);
  // Its load is on its way already (the workspace's, or an earlier Open):
  // it comes forward when it lands. A try for a tile since closed opens
  // nothing when it lands, so it does not count.
  const bool on_its_way = std::any_of(pending_.begin(), pending_.end(), [&](const PendingRequest& p) {
    const auto* open = std::get_if<PendingRequest::Open>(&p.kind);
    return open != nullptr && open->id == id && !open->tile;
  });
  if (on_its_way) return std::nullopt;
  const RequestId rid = send_load(id, pin.pinned.has_value(), pin.pinned.value_or(0));
  add_pending(rid, PendingRequest::Open{id, pin, Place::Main, {}, false});
  return std::nullopt;
}

void PersistHost::set_visibility(const std::string& id, bool organisation) {
  const RequestId rid = arm_->set_visibility(id, organisation);
  add_pending(rid, PendingRequest::MetaEdit{id, MetaChange{MetaChangeKind::SetVisibility, {}, organisation}});
}

// ---- 4. Adopting dividers, recording new ids, the "Unavailable" tile ------------

void PersistHost::adopt_dividers(std::uint64_t key, std::string_view title) {
  const std::string user = user_display();
  const std::string safe_title = base::log_safe(title);
  auto it = docs_.find(key);
  if (it == docs_.end()) {
    eprint(fmt::format("[persist] '{}' has no document -- a scratch layout is already all-authored", safe_title));
    return;
  }
  DocEntry& entry = it->second;
  if (entry.owner != user) {
    const std::string& owner = entry.owner_display.empty() ? entry.owner : entry.owner_display;
    eprint(fmt::format("[persist] '{}' is {}'s -- only its owner adopts divider positions into it; fork to make "
                       "the layout yours",
                       safe_title, base::log_safe(owner)));
    return;
  }
  if (!entry.doc_id) return;
  auto ov = record_.overlays.find(*entry.doc_id);
  bool moved = false;
  if (ov != record_.overlays.end()) {
    std::map<std::string, float> fractions = ov->second.fractions;
    moved = entry.current.absorb_fractions(fractions);
  }
  if (!moved) {
    eprint(fmt::format("[persist] '{}' has no personal divider positions to adopt", safe_title));
    return;
  }
  ov->second.fractions.clear();
  record_dirty_ = true;
  revisions_.erase(key);
  eprint(fmt::format("[persist] adopted your divider positions into '{}' -- save to publish them (the dashboard is now "
                     "dirty)",
                     safe_title));
}

void PersistHost::record_new_id(std::uint64_t key, const std::optional<std::string>& old_id,
                                const std::string& new_id) {
  if (auto sat = satellite_of_.find(key); sat != satellite_of_.end()) {
    auto& list = record_.satellites;
    auto it = old_id ? std::find_if(list.begin(), list.end(), [&](const dp::SatelliteRef& r) { return r.id == *old_id; })
                     : list.end();
    if (it != list.end()) {
      it->id = new_id;
      it->pin = dp::VersionRef::latest();
    } else if (std::none_of(list.begin(), list.end(), [&](const dp::SatelliteRef& r) { return r.id == new_id; })) {
      list.push_back(dp::SatelliteRef{new_id, dp::VersionRef::latest(), sat->second.x, sat->second.y, sat->second.w,
                                      sat->second.h});
    }
  } else {
    auto& list = record_.open;
    auto it = old_id ? std::find_if(list.begin(), list.end(), [&](const dp::OpenRef& r) { return r.id == *old_id; })
                     : list.end();
    if (it != list.end()) {
      it->id = new_id;
      it->pin = dp::VersionRef::latest();
    } else if (std::none_of(list.begin(), list.end(), [&](const dp::OpenRef& r) { return r.id == new_id; })) {
      list.push_back(dp::OpenRef{new_id, dp::VersionRef::latest()});
    }
  }
  record_dirty_ = true;
  revisions_.erase(key);
}

dashboard::DashboardEntry PersistHost::unavailable_tile(const std::string& id, const PersistError& error) {
  std::string reason;
  if (error.kind == PersistError::Kind::FormatError) {
    reason = fmt::format("{} (a newer format, or a corrupt payload)", "its stored layout did not decode");
  } else if (error.kind == PersistError::Kind::UnsupportedLayout) {
    reason = fmt::format("{} (a tab containing a nested layout) -- open it in the client that saved it",
                         "its layout holds a shape this build cannot show yet");
  } else {
    reason = std::string(persist_error_text(error));
  }
  const std::string body = fmt::format(
      "This dashboard could not load.\n\nid: {}\nreason: {}\n\nThe reference is kept and retries next "
      "restart.\nClosing this tile removes it from your workspace.",
      id, reason);
  if (ctx_.builder == nullptr) return dashboard::DashboardEntry{"Unavailable", nullptr, 0, false, false};
  auto [entry, accepted] = ctx_.builder->build_unavailable("Unavailable", body);
  if (!accepted) {
    eprint(fmt::format("[persist] the placeholder refused the restore door -- '{}' surfaces as an empty tile",
                       base::log_safe(id)));
  }
  return std::move(entry);
}

dashboard::DashboardEntry PersistHost::retrying_tile(const std::string& id, const std::string& name,
                                                    const PersistError& error) {
  const std::string body = fmt::format(
      "'{}' could not be loaded \u2014 retrying\u2026\n\nid: {}\nreason: {}\n\nIt opens here as soon as the service "
      "answers.\nClosing this tile removes it from your workspace.",
      name, id, persist_error_text(error));
  if (ctx_.builder == nullptr) return dashboard::DashboardEntry{name, nullptr, 0, false, false};
  auto [entry, accepted] = ctx_.builder->build_unavailable(name, body);
  if (!accepted) {
    eprint(fmt::format("[persist] the placeholder refused the restore door -- '{}' surfaces as an empty tile",
                       base::log_safe(id)));
  }
  return std::move(entry);
}

// ---- 5. The browser's rows and the id lists ----------------------------------------

namespace {
// E-mail addresses compared as the service keeps them (ASCII case aside).
bool same_address(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}
std::string utc_minute_text(std::uint64_t ms) {
  const auto days = static_cast<std::int64_t>(ms / 86'400'000ULL);
  const std::uint64_t rest = ms % 86'400'000ULL;
  const auto d = base::civil_from_days(days).value_or(base::CivilDate{});
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", d.year, d.month, d.day, rest / 3'600'000ULL,
                     (rest / 60'000ULL) % 60);
}
}  // namespace

namespace persist_host {

std::string listing_subtitle(std::string_view description, std::optional<std::uint8_t> unreadable_reason) {
  if (!unreadable_reason) return std::string(description);
  const std::string_view note = *unreadable_reason == 0 ? kPreviousClientNote : kUnreadableNote;
  if (description.empty()) return std::string(note);
  return fmt::format("{} \u00b7 {}", note, description);
}

}  // namespace persist_host

std::optional<std::vector<dashboard::BrowserRow>> PersistHost::browser_model() {
  if (!browser_changed_) return std::nullopt;
  browser_changed_ = false;
  // Without a signed-in principal "—" stands in its place, so only an owner
  // of that very text is mine.
  const std::string user = user_display();
  std::vector<dashboard::BrowserRow> rows;
  rows.reserve(listing_.size());
  for (const dp::DashboardSummary& s : listing_) {
    dashboard::BrowserRow row;
    // The drawer finds the owner's avatar by the hash of the owner's key.
    row.avatar_key = identity_core::AvatarKey::hash(identity_core::Principal::Kind::User, s.owner);
    row.id = s.id;
    row.name = s.name;
    row.owner_label = s.owner_name.empty() ? s.owner : s.owner_name;
    // A document this build cannot show normally says why in its subtitle:
    // a layout of the previous client (reason 0) or one that did not decode.
    std::optional<std::uint8_t> reason;
    if (auto it = unreadable_.find(s.id); it != unreadable_.end()) reason = it->second ? 1 : 0;
    row.description = persist_host::listing_subtitle(s.description, reason);
    row.modified_ms = s.updated;
    row.modified_text = utc_minute_text(s.updated);
    row.latest = s.latest;
    row.visibility = s.visibility == dp::Visibility::Organisation ? 1 : 0;
    // Shared: held by a person other than its owner, or by a team.
    if (const auto held = dashboard_holders_.find(s.id); held != dashboard_holders_.end())
      row.shared = std::any_of(held->second.begin(), held->second.end(),
                               [&](const std::string& who) { return !same_address(who, s.owner); });
    row.mine = s.owner == user;
    // Open: shown as a document, or as the tile that stands for it while its
    // load is retried.
    row.open = standing_for(s.id).has_value();
    // Only a fetched photo that was applied counts; a directory without the
    // owner, or a photo not fetched yet or failed, leaves the initials.
    if (people_ != nullptr) {
      const auto person = people_->find(s.owner);
      row.owner_has_image = person && person->photo == identity_core::PhotoState::Present;
    }
    // The preview of the version the row stands for: the pinned version when
    // the selection (which carries the pin) names this document, else the
    // latest. A finished cut that is current is ready; a finished outline
    // whose cut is not (or no longer) current is stale, outline only. A load
    // that failed, or a document this build cannot read, has no preview; any
    // other row waits (its load is in flight, or is asked when it is
    // selected): the drawer's record has one waiting state for both.
    PreviewKey key{s.id, (selection_ && selection_->id == s.id) ? selection_->version : s.latest};
    auto tree = preview_docs_.find(key);
    const bool current = std::find(recent_previews_.begin(), recent_previews_.end(), key) != recent_previews_.end();
    if (tree != preview_docs_.end() && current) {
      row.preview.v = dashboard::PreviewState::Ready{tree->second, view_key_hash(key.id, key.version)};
    } else if (tree != preview_docs_.end()) {
      row.preview.v = dashboard::PreviewState::SkeletonOnly{tree->second};
    } else if (failed_previews_.contains(key) || unreadable_.contains(s.id)) {
      row.preview.v = dashboard::PreviewState::Unavailable{};
    } else {
      row.preview.v = dashboard::PreviewState::Loading{};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string PersistHost::version_author(const HistoryRow& row) const {
  if (people_ != nullptr && !row.author_id.empty()) {
    const auto person = people_->find(row.author_id);
    if (person && !person->display.empty()) return person->display;
  }
  for (const dp::DashboardSummary& s : listing_)
    if (s.owner == row.author_id && !s.owner_name.empty() && s.owner_name != s.owner) return s.owner_name;
  return row.author;
}

std::vector<std::string> PersistHost::known_ids() const {
  std::vector<std::string> ids;
  ids.reserve(listing_.size() + docs_.size());
  for (const auto& r : listing_) ids.push_back(r.id);
  std::vector<std::pair<std::uint64_t, std::string>> extra;
  for (const auto& [key, entry] : docs_) {
    if (entry.doc_id && std::find(ids.begin(), ids.end(), *entry.doc_id) == ids.end()) {
      extra.emplace_back(key, *entry.doc_id);
    }
  }
  // The map has no order of its own: by dashboard key, so the list is stable.
  std::sort(extra.begin(), extra.end());
  for (auto& [key, id] : extra) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  }
  return ids;
}

std::vector<std::pair<std::uint64_t, const dp::ScratchEntry*>> PersistHost::scratch_list() const {
  std::vector<std::pair<std::uint64_t, const dp::ScratchEntry*>> out;
  out.reserve(scratch_.size());
  for (const auto& [key, entry] : scratch_) out.emplace_back(key, &entry);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

}  // namespace document_host
