// The write side of the outcome routing: creates, saves, replaces, the two
// steps of a restore, and the metadata edits. Conflicts and name clashes
// ask again; every other failed write reports through
// `notify_write_failed`, which cancels a running close or switch flow.
//
// Sections:
//   1. Create
//   2. Save
//   3. Replace
//   4. Restore
//   5. Metadata edits
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "base/debug.hpp"
#include "document-host/persist_host.hpp"
#include "document-host/log.hpp"

namespace document_host {

namespace {

// A listing row named and owned by the given texts, every other field empty.
dp::DashboardSummary listing_row_for(std::string name, std::string owner) {
  dp::DashboardSummary row;
  row.name = std::move(name);
  // Only `owner` is filled, so `owner_name` stays empty; code that shows an owner has to fall back
  // to `owner`, as on_saved does.
  row.owner = std::move(owner);
  return row;
}

}  // namespace

// ---- 1. Create ------------------------------------------------------------------------

void PersistHost::on_created(PendingRequest::Create& req, dp::PersistResult<dp::DashboardSummary> result) {
  // A refused name becomes a question, not a failure; other errors end in `notify_write_failed`.
  // On both paths the entry under `req.key` is left as it was.
  if (!result) {
    const PersistError& err = result.error();
    if (err.kind == PersistError::Kind::NameExists) {
      eprint(fmt::format("[persist] the name '{}' is taken (existing {} at v{}) -- asking Replace/Rename",
                         base::log_safe(req.name), base::log_safe(err.existing_id), err.latest));
      // The document and its view halves move into the question, so the answer can go on from them
      // without rebuilding anything. `err.latest` goes along as the version the existing document
      // had reached.
      queue_front(Ask{Ask::NameTaken{req.name, err.existing_id, std::move(req.doc), std::move(req.halves), req.key,
                                     err.latest, req.purpose}});
      return;
    }
    eprint(fmt::format("[persist] create failed ({})", debug(err)));
    notify_write_failed("Creating the dashboard failed");
    return;
  }
  const dp::DashboardSummary& row = *result;
  // Read before `put_doc` stores the new entry under this key: record_new_id below needs the
  // former id, which stays empty for a dashboard that was never stored.
  std::optional<std::string> old_id;
  if (auto it = docs_.find(req.key); it != docs_.end()) old_id = it->second.doc_id;
  // The dashboard on screen takes the name it was created under (a new
  // one went on showing "Dashboard 1").
  rename_shown(req.key, row.name);
  DocEntry entry;
  entry.owner = row.owner;
  entry.owner_display = row.owner_name;
  entry.name = row.name;
  entry.version = row.latest;
  entry.doc_id = row.id;
  // Copied first, then moved into `current`, so the entry starts with both sides equal and nothing
  // left to save.
  entry.stored = req.doc;
  entry.current = std::move(req.doc);
  // on_saved compares this handle with the one in the request, so an answer meant for the entry
  // that held this key before is not applied to the new one.
  entry.handle = new_handle();
  // The first version is 1, so an answer carrying v2 passes the `version <= entry.base` check in
  // on_saved.
  entry.base = 1;
  put_doc(req.key, std::move(entry));
  scratch_.erase(req.key);
  // The whole overlay is set at once, unlike in on_replaced, which merges into what the record
  // already holds for the id.
  if (!req.halves.empty()) record_.overlays.insert_or_assign(row.id, std::move(req.halves));
  record_new_id(req.key, old_id, row.id);
  eprint(fmt::format("[persist] created '{}' (id {}) at v1", base::log_safe(row.name), base::log_safe(row.id)));
  if (!flow_) created_.emplace_back(row.id, row.name);
  record_dirty_ = true;
  write_store();
}

// ---- 2. Save ---------------------------------------------------------------------------

void PersistHost::on_saved(PendingRequest::Save& req, dp::PersistResult<dp::VersionMeta> result) {
  auto it = docs_.find(req.key);
  // The tile may have been closed, or its key given another document, while the save was under
  // way. Such an answer is dropped without a message, whether it succeeded or failed.
  if (it == docs_.end() || it->second.doc_id != req.id || it->second.handle != req.handle) return;
  DocEntry& entry = it->second;
  if (!result) {
    // Stale: a later save of this entry has already been answered.
    if (req.seq <= entry.answered_seq) return;
    // With `answered_seq` at 5, a failure of save 4 has returned above, while one of save 6 gets
    // here and raises the mark to 6.
    entry.answered_seq = req.seq;
    // A failure also cancels the follow-up save; the edits themselves stay in `entry.current`.
    entry.save_queued = false;
    const PersistError& err = result.error();
    if (err.kind == PersistError::Kind::Conflict) {
      eprint(fmt::format("[persist] CONFLICT saving '{}': based on v{}, latest is v{} -- asking",
                         base::log_safe(entry.name), req.base, err.latest));
      queue_front(Ask{Ask::ChangedUpstream{entry.name, req.key, req.base, err.latest}});
      return;
    }
    eprint(fmt::format("[persist] save failed ({}) for {}", debug(err),
                       base::debug_option(base::debug_quote(entry.name))));
    notify_write_failed("Saving the dashboard failed");
    return;
  }
  const std::uint32_t version = result->version;
  // Answers can arrive out of order: with the base at 7, a late answer for v6 must not put an
  // older document back into `stored`.
  if (version <= entry.base) return;
  // `stored` takes the document as it was sent, not `current`, so edits made since then still
  // count as changes.
  entry.stored = std::move(req.doc);
  entry.base = version;
  // The mark never goes back: if save 5 has already failed and save 4 then succeeds, it stays at
  // 5.
  entry.answered_seq = std::max(entry.answered_seq, req.seq);
  entry.version = version;
  eprint(fmt::format("[persist] saved '{}' as v{}", base::log_safe(entry.name), version));
  if (entry.save_queued && entry.changed()) {
    // The edits made while this save was in flight go out now, on the
    // version it produced.
    send_save(entry, req.id);
  } else {
    entry.save_queued = false;
    // Edits that nobody queued are left alone in normal use, but a running close or switch flow
    // has to ask about them before it goes on.
    if (flow_ && entry.changed()) {
      const std::string& owner = entry.owner_display.empty() ? entry.owner : entry.owner_display;
      queue_back(Ask{Ask::UnsavedChanges{entry.name, owner, req.key, UnsavedKind::Owned}});
    }
  }
  write_store();
}

// ---- 3. Replace -------------------------------------------------------------------------

void PersistHost::on_replaced(PendingRequest::ReplaceSave& req, dp::PersistResult<dp::VersionMeta> result) {
  if (!result) {
    const PersistError& err = result.error();
    if (err.kind == PersistError::Kind::Conflict) {
      eprint(fmt::format("[persist] replace of '{}' raced a new version (latest now v{}) -- re-asking",
                         base::log_safe(req.name), err.latest));
      // The same question as in on_created, now with the newer `latest`. The document and halves
      // move along again, so another round loses nothing.
      queue_front(Ask{Ask::NameTaken{req.name, req.existing_id, std::move(req.doc), std::move(req.halves), req.key,
                                     err.latest, req.purpose}});
      return;
    }
    eprint(fmt::format("[persist] replace failed ({})", debug(err)));
    notify_write_failed("Replacing the dashboard failed");
    return;
  }
  const std::uint32_t version = result->version;
  std::optional<std::string> old_id;
  if (auto it = docs_.find(req.key); it != docs_.end()) old_id = it->second.doc_id;
  rename_shown(req.key, req.name);
  // The row is built by hand because the answer is only a version's metadata. Its `owner_name` is
  // empty, and so is `owner_display` below.
  dp::DashboardSummary row = listing_row_for(req.name, user_display());
  row.id = req.existing_id;
  row.latest = version;
  DocEntry entry;
  entry.owner = row.owner;
  entry.owner_display = row.owner_name;
  entry.name = row.name;
  entry.version = version;
  entry.doc_id = req.existing_id;
  entry.stored = req.doc;
  entry.current = std::move(req.doc);
  entry.handle = new_handle();
  // The document existed before, so the base is the version just written: replacing one at v5
  // gives 6, and the next save builds on 6.
  entry.base = version;
  put_doc(req.key, std::move(entry));
  scratch_.erase(req.key);
  if (!req.halves.empty()) {
    // Creates the overlay if the id has none. The merge goes key by key: incoming values win, and
    // keys found only in the existing overlay survive.
    dp::DashboardViewState& ov = record_.overlays[req.existing_id];
    for (auto& [k, v] : req.halves.fractions) ov.fractions.insert_or_assign(k, v);
    for (auto& [k, v] : req.halves.selected) ov.selected.insert_or_assign(k, v);
    for (auto& [k, v] : req.halves.component) ov.component.insert_or_assign(k, v);
    record_dirty_ = true;
  }
  record_new_id(req.key, old_id, req.existing_id);
  eprint(fmt::format("[persist] replaced '{}' -- now its v{}", base::log_safe(req.name), version));
  write_store();
}

// ---- 4. Restore -------------------------------------------------------------------------

void PersistHost::on_restore_fetched(PendingRequest::RestoreFetch& req, dp::PersistResult<dp::LoadedDashboard> result) {
  if (!result) {
    eprint(fmt::format("[persist] restore fetch failed ({}) -- nothing was written", debug(result.error())));
    notify_write_failed("Loading the version to restore failed");
    return;
  }
  eprint(fmt::format("[persist] restoring '{}' v{} as v{}", base::log_safe(req.name), result->version, req.latest + 1));
  // History is never rewritten: the old version is committed again as the
  // next one, on the latest as its base.
  const RequestId rid = arm_->save(req.id, req.latest, std::move(result->doc));
  // Only `doc` was moved out of the result, so `version` can still be read. The pending kind
  // differs from a normal save, so the answer goes to on_restore_committed and not through
  // on_saved's entry checks.
  add_pending(rid, PendingRequest::RestoreCommit{req.name, result->version});
}

// No entry in `docs_` is changed here; the new version becomes known through the listing refresh
// at the end.
void PersistHost::on_restore_committed(PendingRequest::RestoreCommit& req, dp::PersistResult<dp::VersionMeta> result) {
  if (!result) {
    eprint(fmt::format("[persist] restore commit failed ({})", debug(result.error())));
    notify_write_failed("Saving the restored version failed");
    return;
  }
  eprint(fmt::format("[persist] restored '{}' v{} as v{} (a new version; the history is untouched)",
                     base::log_safe(req.name), req.restored, result->version));
  write_store();
  refresh_listing();
}

// ---- 5. Metadata edits --------------------------------------------------------------------

void PersistHost::on_meta(PendingRequest::MetaEdit& req, dp::PersistResult<void> result) {
  const MetaChange& change = req.change;
  if (!result) {
    const PersistError& err = result.error();
    // A name clash can be asked again only for a rename; for other kinds of change it counts as a
    // plain failure.
    if (err.kind == PersistError::Kind::NameExists && change.kind == MetaChangeKind::SetName) {
      eprint(fmt::format("[persist] the name '{}' is taken -- re-asking", base::log_safe(change.text)));
      const dp::DashboardSummary* row = listing_row(req.id);
      // The refused text goes back into the question so it can be corrected; the current name is
      // empty when the listing has no row for the id.
      queue_front(Ask{Ask::EditDetails{req.id, row ? row->name : std::string(), change.text, false}});
      return;
    }
    eprint(fmt::format("[persist] a metadata edit failed ({})", debug(err)));
    notify_write_failed("Updating the dashboard details failed");
    return;
  }
  switch (change.kind) {
    case MetaChangeKind::SetName: {
      // Every open copy takes the new name, on screen too.
      for (auto& [key, entry] : docs_) {
        if (entry.doc_id != req.id) continue;
        rename_shown(key, change.text);
        entry.name = change.text;
      }
      break;
    }
    case MetaChangeKind::SetDescription:
    case MetaChangeKind::SetVisibility: break;
    case MetaChangeKind::DeleteDocument: {
      eprint(fmt::format("[persist] deleted {}; any open copy is now unsaved work", base::log_safe(req.id)));
      for (auto it = docs_.begin(); it != docs_.end();) {
        if (it->second.doc_id == req.id) {
          // Without this, the next unforced reconcile pass would find the revision unmoved and
          // skip the dashboard, leaving it with no `scratch_` entry until it changed. It has to
          // run before the erase, which invalidates `it`.
          revisions_.erase(it->first);
          it = docs_.erase(it);
        } else {
          ++it;
        }
      }
      std::erase_if(record_.open, [&](const dp::OpenRef& r) { return r.id == req.id; });
      std::erase_if(record_.satellites, [&](const dp::SatelliteRef& r) { return r.id == req.id; });
      // reconcile puts waiting restore entries back into the open and satellite lists, so one left
      // here would bring the deleted id back into the record.
      std::erase_if(restore_list_, [&](const RestoreEntry& r) { return r.id == req.id; });
      record_dirty_ = true;
      forget_previews_of(req.id);
      break;
    }
  }
  write_store();
  refresh_listing();
}

}  // namespace document_host
