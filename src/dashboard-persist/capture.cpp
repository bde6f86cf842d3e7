// The capture of a live run and its two files.
#include "dashboard-persist/capture.hpp"

#include <fmt/format.h>

#include <system_error>
#include <variant>

#include "json/writer.hpp"

namespace dashboard_persist {

// Linear scan that keeps user ids unique and in the order they were first seen. The generation
// rises only on an actual append, so repeating a known user does not make a snapshot look newer.
bool Capture::add_user(const std::string& user_id, const std::string& display_name) {
  for (const auto& [id, name] : users_) {
    if (id == user_id) return false;
  }
  users_.emplace_back(user_id, display_name);
  ++generation_;
  return true;
}

bool Capture::note_user(const std::string& user_id, const std::string& display_name) {
  bool changed = false;
  if (!principal_) {
    // Counted as a change on its own: a principal who was already listed as
    // an owner would otherwise never reach "principal.json" in a passive
    // capture, and its replay would run as nobody.
    principal_.emplace(user_id, display_name);
    ++generation_;
    changed = true;
  }
  // add_user stands first in the expression so that it runs even when changed is already true. A
  // first call with a new user therefore raises the generation twice, once for the principal and
  // once for the list.
  return add_user(user_id, display_name) || changed;
}

bool Capture::ingest(const std::vector<DashboardOutcome>& answers) {
  bool changed = false;
  for (const DashboardOutcome& answer : answers) {
    if (const auto* listed = std::get_if<DashboardOutcome::Listed>(&answer.v)) {
      if (!listed->result) continue;
      // The |= does not short-circuit, so each row's owner is recorded even after an earlier one
      // set changed.
      for (const DashboardSummary& row : *listed->result) changed |= add_user(row.owner, row.owner_name);
    } else if (const auto* loaded = std::get_if<DashboardOutcome::Loaded>(&answer.v)) {
      if (!loaded->result) continue;
      const LoadedDashboard& l = *loaded->result;
      if (l.version != l.meta.latest) continue;  // an older, pinned version is not the corpus
      add_user(l.meta.owner, l.meta.owner_name);
      auto d = std::make_shared<StoredDoc>();
      d->id = l.meta.id;
      d->owner = l.meta.owner;
      d->name = l.meta.name;
      d->description = l.meta.description;
      d->visibility = l.meta.visibility;
      d->created = l.meta.created;
      d->versions.push_back(StoredVersion{l.meta.owner, l.meta.updated, l.doc, l.foreign_personal});
      bool replaced = false;
      for (auto& held : docs_) {
        if (held->id == d->id) {
          held = std::move(d);  // snapshots keep the old one
          replaced = true;
          // Leaving the loop here is required: d was just moved from, and another pass would read
          // d->id through a null pointer.
          break;
        }
      }
      if (!replaced) docs_.push_back(std::move(d));
      ++generation_;
      changed = true;
    }
  }
  return changed;
}

Store Capture::store() const {
  Store s;
  s.users = users_;
  s.docs.reserve(docs_.size());
  // Copies each document out of its shared pointer, so the store owns its data and no longer
  // depends on the capture.
  for (const auto& d : docs_) s.docs.push_back(*d);
  s.next_id = 0;
  return s;
}

namespace capture {

std::expected<void, IoError> write_store(const Capture& capture, const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(IoError{IoError::Kind::Other, fmt::format("cannot create {}: {}", dir.string(), ec.message())});
  if (auto r = MockStore::write(capture.store(), dir / "mock-store.json"); !r) return r;
  const auto& principal = capture.principal();
  // Without a principal only the store is written, and a principal.json already in the directory
  // is left as it is.
  if (!principal) return {};
  std::string text;
  json::Writer w(text);
  w.begin_object();
  w.key("id");
  w.string(principal->first);
  w.key("display");
  w.string(principal->second);
  w.end_object();
  return write_file_whole(dir / "principal.json", text);
}

void SnapshotSlot::post(Capture snapshot) {
  {
    std::lock_guard lock(mu_);
    // Only the newest snapshot counts, so this overwrites one still waiting. Notification follows
    // after the lock is released, so the woken writer need not wait for it.
    slot_ = std::move(snapshot);
  }
  cv_.notify_one();
}

std::optional<Capture> SnapshotSlot::take() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return closed_ || (slot_ && slot_->generation() > taken_); });
  // A pending newer snapshot wins over closing: the last one posted before close is still handed
  // out, and the next call returns none. As taken_ starts at 0, a snapshot of generation 0 is
  // never delivered.
  if (closed_ && !(slot_ && slot_->generation() > taken_)) return std::nullopt;
  taken_ = slot_->generation();
  std::optional<Capture> out = std::move(slot_);
  // Moving from an optional leaves it engaged with a moved-from value, so the slot has to be
  // emptied explicitly.
  slot_.reset();
  return out;
}

void SnapshotSlot::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  cv_.notify_all();
}

}  // namespace capture

}  // namespace dashboard_persist
