// The mock dashboard store: rights, requests, the delayed delivery and the
// corpus duplication of replay runs.
//
// Sections: answers' debug text; corpus and directory; requests; delivery;
// duplication and seeding.
#include "dashboard-persist/mock.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/panic.hpp"

namespace dashboard_persist {

namespace {

// Clamps instead of wrapping, so an oversized count never turns into a small one.
std::uint32_t count_of(std::size_t n) { return static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX)); }

// Equal or older formats pass; only a document written in a later format than this program knows
// is refused.
bool future_format(const DefinitionDoc& doc) { return doc.format > CURRENT_FORMAT; }

}  // namespace

// ---------------------------------------------------------------------------
// Answers' debug text

std::string PersistError::debug() const {
  switch (kind) {
    case Kind::NameExists:
      return fmt::format("NameExists {{ existing_id: \"{}\", latest: {} }}", existing_id, latest);
    case Kind::Conflict:
      return fmt::format("Conflict {{ latest: {} }}", latest);
    case Kind::NotFound:
      return "NotFound";
    case Kind::PermissionDenied:
      return "PermissionDenied";
    case Kind::FormatError:
      return "FormatError";
    case Kind::UnsupportedLayout:
      return "UnsupportedLayout";
    case Kind::Unavailable:
      return "Unavailable";
    case Kind::Unsupported:
      return "Unsupported";
  }
  // Reached only by a value outside the enumerators. The switch has no default case, so a compiler
  // can still warn when a new kind is left out.
  return "Unsupported";
}

std::optional<RequestId> DashboardOutcome::request() const {
  return std::visit(
      [](const auto& a) -> std::optional<RequestId> {
        // Must be `if constexpr`: Changed has no `request` member, so the other branch would not
        // compile for it. A new variant without that member fails to compile here until it is
        // handled.
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Changed>) {
          return std::nullopt;
        } else {
          return a.request;
        }
      },
      v);
}

// ---------------------------------------------------------------------------
// Corpus and directory

MockStore::MockStore(std::string principal) : principal_(std::move(principal)) {}

void MockStore::add_user(std::string user_id, std::string display_name) {
  for (const auto& [id, name] : store_.users) {
    if (id == user_id) return;
  }
  store_.users.emplace_back(std::move(user_id), std::move(display_name));
}

// The pointer goes straight into `store_.docs`. Adding or erasing a document, or replacing the
// corpus, may invalidate it, so callers use it before such a step. Null means an unknown id.
StoredDoc* MockStore::find(std::string_view id) {
  for (StoredDoc& d : store_.docs) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

// Judged against the principal at the moment of the call, so set_principal changes the outcome of
// later requests but not of answers already queued.
bool MockStore::may_read(const StoredDoc& d) const {
  return d.owner == principal_ || d.visibility == Visibility::Organisation;
}

DashboardSummary MockStore::summary_of(const StoredDoc& d) const {
  DashboardSummary m;
  m.id = d.id;
  m.owner = d.owner;
  m.owner_name = d.owner;
  for (const auto& [id, name] : store_.users) {
    if (id == d.owner) {
      m.owner_name = name;
      break;
    }
  }
  m.name = d.name;
  m.description = d.description;
  m.created = d.created;
  m.updated = d.versions.empty() ? d.created : d.versions.back().created;
  m.latest = count_of(d.versions.size());
  m.visibility = d.visibility;
  return m;
}

std::vector<DashboardSummary> MockStore::all_rows() const {
  std::vector<DashboardSummary> rows;
  rows.reserve(store_.docs.size());
  for (const StoredDoc& d : store_.docs) rows.push_back(summary_of(d));
  return rows;
}

std::string MockStore::mint_id() {
  // A store file whose counter lags its ids must not make a second "d-N":
  // lookups by id would then reach the older document.
  for (;;) {
    // Raised before use: with next_id at 2 and "d-3" already stored, the first pass tries 3 and
    // finds it taken, and the second returns "d-4" with next_id left at 4.
    ++store_.next_id;
    std::string id = fmt::format("d-{}", store_.next_id);
    if (!find(id)) return id;
  }
}

// ---------------------------------------------------------------------------
// Requests

void MockStore::queue(DashboardOutcome reply) {
  // A delay of 0 is treated as 1, so no answer is delivered before the next pump. A delay of 3
  // delivers at the third pump after the request.
  pending_.emplace_back(std::max<std::uint32_t>(reply_delay_, 1), std::move(reply));
}

// Has no failure path: documents the principal may not read are left out, not reported as
// PermissionDenied.
RequestId MockStore::listing() {
  const RequestId rid = next_request();
  std::vector<DashboardSummary> rows;
  for (const StoredDoc& d : store_.docs) {
    if (may_read(d)) rows.push_back(summary_of(d));
  }
  queue({DashboardOutcome::Listed{std::move(rows), rid}});
  return rid;
}

// The answer is worked out now and only its delivery waits, so a save made before the next pump
// does not alter a load already queued. `version` counts only when `pinned` is set; otherwise the
// newest version is read.
RequestId MockStore::load(std::string_view id, bool pinned, std::uint32_t version) {
  const RequestId rid = next_request();
  auto answer = [&]() -> PersistResult<LoadedDashboard> {
    const StoredDoc* d = find(id);
    if (!d) return std::unexpected(PersistError::of(PersistError::Kind::NotFound));
    if (!may_read(*d)) return std::unexpected(PersistError::of(PersistError::Kind::PermissionDenied));
    const std::uint32_t n = count_of(d->versions.size());
    const std::uint32_t v = pinned ? version : n;
    // Versions are 1-based: with three stored, 2 reads index 1, while 0 and 4 are NotFound. An
    // unpinned load of a document with no versions gives v = 0 and ends here too, which also keeps
    // `v - 1` from wrapping.
    if (v == 0 || v > n) return std::unexpected(PersistError::of(PersistError::Kind::NotFound));
    const StoredVersion& sv = d->versions[v - 1];
    if (future_format(sv.doc)) return std::unexpected(PersistError::of(PersistError::Kind::FormatError));
    return LoadedDashboard{summary_of(*d), v, sv.doc, sv.foreign_personal};
  };
  queue({DashboardOutcome::Loaded{answer(), rid}});
  return rid;
}

// Appends a version if the caller worked from the newest one. The checks run in a fixed order
// (existence, rights, format, base) and the first to fail decides the answer, so a future format
// is reported even when the base is stale as well.
RequestId MockStore::save(std::string_view id, std::uint32_t base, DefinitionDoc doc) {
  const RequestId rid = next_request();
  StoredDoc* d = find(id);
  auto fail = [&](PersistError e) {
    queue({DashboardOutcome::Saved{std::unexpected(std::move(e)), rid}});
    return rid;
  };
  if (!d) return fail(PersistError::of(PersistError::Kind::NotFound));
  if (!may_write(*d)) return fail(PersistError::of(PersistError::Kind::PermissionDenied));
  // The stored newest version is checked as well as the incoming one, so a document last saved in
  // a later format cannot be covered by a version in an older one.
  if (future_format(doc) || (!d->versions.empty() && future_format(d->versions.back().doc))) {
    return fail(PersistError::of(PersistError::Kind::FormatError));
  }
  const std::uint32_t n = count_of(d->versions.size());
  // `base` is the version count the caller last saw. With two versions stored, base 2 appends
  // version 3, while base 1 means someone saved in between and gets Conflict with latest 2. For a
  // document with no versions the matching base is 0.
  if (base != n) return fail(PersistError::conflict(n));
  d->versions.push_back(StoredVersion{principal_, now_, std::move(doc), {}});
  // `d` is still valid: the push above grew the document's own version list, not `store_.docs`.
  queue_changed(d->id);
  queue({DashboardOutcome::Saved{VersionMeta{n + 1, principal_, now_}, rid}});
  return rid;
}

// The checks come before mint_id, so a refused create uses up no id. The name is compared only
// with the principal's own documents; two owners may hold the same name. A new document starts out
// private with one version.
RequestId MockStore::create(std::string name, std::string description, DefinitionDoc doc) {
  const RequestId rid = next_request();
  auto fail = [&](PersistError e) {
    queue({DashboardOutcome::Created{std::unexpected(std::move(e)), rid}});
    return rid;
  };
  if (future_format(doc)) return fail(PersistError::of(PersistError::Kind::FormatError));
  if (auto clash = find_by_name(store_.docs, principal_, name)) {
    return fail(PersistError::name_exists(std::move(clash->first), clash->second));
  }
  StoredDoc d;
  d.id = mint_id();
  d.owner = principal_;
  d.name = std::move(name);
  d.description = std::move(description);
  d.visibility = Visibility::Private;
  d.created = now_;
  d.versions.push_back(StoredVersion{principal_, now_, std::move(doc), {}});
  store_.docs.push_back(std::move(d));
  // Taken after the push, since `d` has been moved from. Queuing touches only `pending_`, so the
  // reference holds for both answers below.
  const StoredDoc& added = store_.docs.back();
  queue_changed(added.id);
  queue({DashboardOutcome::Created{summary_of(added), rid}});
  return rid;
}

namespace {

// The common head of the metadata writes: the document, or the error.
std::expected<StoredDoc*, PersistError> writable(StoredDoc* d, bool may_write) {
  // Tested before the rights, so an unknown id is NotFound and not PermissionDenied.
  if (!d) return std::unexpected(PersistError::of(PersistError::Kind::NotFound));
  if (!may_write) return std::unexpected(PersistError::of(PersistError::Kind::PermissionDenied));
  return d;
}

}  // namespace

RequestId MockStore::rename(std::string_view id, std::string new_name) {
  const RequestId rid = next_request();
  StoredDoc* found = find(id);
  // The `&&` stops may_write from dereferencing a null `found`.
  auto d = writable(found, found && may_write(*found));
  if (d) {
    // The document's own id is left out, so changing only the case of its name, "risk" to "Risk",
    // is no clash with itself. Searching the principal's documents is enough, because writable has
    // already required the principal to be the owner.
    if (auto clash = find_by_name(store_.docs, principal_, new_name, (*d)->id)) {
      d = std::unexpected(PersistError::name_exists(std::move(clash->first), clash->second));
    }
  }
  // Catches both the failures from writable and the name clash, before anything is changed.
  if (!d) {
    queue({DashboardOutcome::Done{std::unexpected(d.error()), rid}});
    return rid;
  }
  (*d)->name = std::move(new_name);
  queue_changed((*d)->id);
  queue({DashboardOutcome::Done{{}, rid}});
  return rid;
}

// Like the other metadata writes, this adds no version: `latest` and `updated` stay as they were,
// and a save based on the count seen before the edit still goes through.
RequestId MockStore::describe(std::string_view id, std::string new_description) {
  const RequestId rid = next_request();
  StoredDoc* found = find(id);
  auto d = writable(found, found && may_write(*found));
  if (!d) {
    queue({DashboardOutcome::Done{std::unexpected(d.error()), rid}});
    return rid;
  }
  (*d)->description = std::move(new_description);
  queue_changed((*d)->id);
  queue({DashboardOutcome::Done{{}, rid}});
  return rid;
}

// Later requests see the new value at once, while listings already queued keep the rows they were
// built with.
RequestId MockStore::set_visibility(std::string_view id, Visibility visibility) {
  const RequestId rid = next_request();
  StoredDoc* found = find(id);
  auto d = writable(found, found && may_write(*found));
  if (!d) {
    queue({DashboardOutcome::Done{std::unexpected(d.error()), rid}});
    return rid;
  }
  // A notice even when the value stays: the service sends one too.
  (*d)->visibility = visibility;
  queue_changed((*d)->id);
  queue({DashboardOutcome::Done{{}, rid}});
  return rid;
}

RequestId MockStore::delete_(std::string_view id) {
  const RequestId rid = next_request();
  StoredDoc* found = find(id);
  auto d = writable(found, found && may_write(*found));
  if (!d) {
    queue({DashboardOutcome::Done{std::unexpected(d.error()), rid}});
    return rid;
  }
  // Copied before the erase, which destroys the document or moves its neighbour into the slot `*d`
  // points at.
  std::string removed = (*d)->id;
  // The documents lie contiguously in a vector, so the distance from data() is the index to erase.
  store_.docs.erase(store_.docs.begin() + (*d - store_.docs.data()));
  queue_changed(std::move(removed));
  queue({DashboardOutcome::Done{{}, rid}});
  return rid;
}

// Does not look at the format, so the history of a document can be listed even when load answers
// FormatError for its versions.
RequestId MockStore::versions(std::string_view id) {
  const RequestId rid = next_request();
  auto answer = [&]() -> PersistResult<std::vector<VersionMeta>> {
    const StoredDoc* d = find(id);
    if (!d) return std::unexpected(PersistError::of(PersistError::Kind::NotFound));
    if (!may_read(*d)) return std::unexpected(PersistError::of(PersistError::Kind::PermissionDenied));
    std::vector<VersionMeta> out;
    out.reserve(d->versions.size());
    for (std::size_t i = 0; i < d->versions.size(); ++i) {
      out.push_back(VersionMeta{count_of(i + 1), d->versions[i].created_by, d->versions[i].created});
    }
    return out;
  };
  queue({DashboardOutcome::Versions{answer(), rid}});
  return rid;
}

// ---------------------------------------------------------------------------
// Delivery

std::size_t MockStore::pump(std::uint64_t now_ms) {
  now_ = now_ms;
  for (auto& [countdown, reply] : pending_) {
    // Answers held up behind a slower one stay at 0; without the test the unsigned countdown would
    // wrap to a huge value. This happens when the delay is lowered from 3 to 1 between two
    // requests: the second is due first but waits for the first.
    if (countdown > 0) --countdown;
  }
  // The first answer not yet due stops delivery, so answers leave in order.
  while (!pending_.empty() && pending_.front().first == 0) {
    outbox_.push_back(std::move(pending_.front().second));
    pending_.pop_front();
  }
  return pending_.size();
}

std::vector<DashboardOutcome> MockStore::take_outbox() { return std::exchange(outbox_, {}); }

// ---------------------------------------------------------------------------
// Duplication and seeding

std::vector<std::string> MockStore::duplicate_to(std::size_t target) {
  std::vector<std::string> added;
  // Copies are made from this snapshot because pushing to `store_.docs` may move its elements and
  // leave `src` dangling. It also means that copies are never copied again.
  const std::vector<StoredDoc> snapshot = store_.docs;
  if (snapshot.empty()) return added;
  const bool any_version =
      std::any_of(snapshot.begin(), snapshot.end(), [](const StoredDoc& d) { return !d.versions.empty(); });
  // Sources without a version are skipped below, so if none had one the corpus would never grow
  // and the loop would not end.
  if (!any_version) return added;
  for (std::size_t k = 0; store_.docs.size() < target; ++k) {
    const StoredDoc& src = snapshot[k % snapshot.size()];
    if (src.versions.empty()) continue;
    // One pass over the snapshot shares a number: with two documents, k = 0 and 1 give "(2)", k =
    // 2 and 3 give "(3)". A name already taken by the same owner moves on to the next free number.
    std::uint64_t number = k / snapshot.size() + 2;
    std::string name = fmt::format("{} ({})", src.name, number);
    while (find_by_name(store_.docs, src.owner, name)) {
      ++number;
      name = fmt::format("{} ({})", src.name, number);
    }
    StoredDoc copy;
    copy.id = mint_id();
    copy.owner = src.owner;
    copy.name = std::move(name);
    copy.description = src.description;
    copy.visibility = src.visibility;
    copy.created = src.created;
    copy.versions.push_back(src.versions.back());
    added.push_back(copy.id);
    store_.docs.push_back(std::move(copy));
  }
  return added;
}

std::string MockStore::seed(std::string owner, std::string name, std::string description, Visibility visibility,
                            DefinitionDoc doc) {
  if (find_by_name(store_.docs, owner, name)) base::panic(fmt::format("seed: duplicate name {} for {}", name, owner));
  StoredDoc d;
  d.id = mint_id();
  // This copies `owner` and has to come before the move on the next line, or the version would
  // lose its creator.
  d.versions.push_back(StoredVersion{owner, now_, std::move(doc), {}});
  d.owner = std::move(owner);
  d.name = std::move(name);
  d.description = std::move(description);
  d.visibility = visibility;
  d.created = now_;
  store_.docs.push_back(std::move(d));
  return store_.docs.back().id;
}

void MockStore::seed_version(std::string_view id, std::string created_by, DefinitionDoc doc) {
  StoredDoc* d = find(id);
  if (!d) base::panic("seed_version: unknown id");
  d->versions.push_back(StoredVersion{std::move(created_by), now_, std::move(doc), {}});
  // Unlike seed, this queues a Changed notice, so the caller has to pump to clear it.
  queue_changed(d->id);
}

namespace mock {

// Reads into a local corpus first, so a missing file or a failed read leaves the store as it was.
// On success only the corpus is swapped; the principal, the clock and any queued answers stay.
std::expected<bool, IoError> read_store(MockStore& store, const std::filesystem::path& path) {
  Store corpus;
  auto read = read_store(path, corpus);
  if (!read || !*read) return read;
  store.replace_store(std::move(corpus));
  return true;
}

}  // namespace mock

}  // namespace dashboard_persist
