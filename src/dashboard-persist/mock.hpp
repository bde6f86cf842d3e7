#pragma once
// The in-process dashboard service of mock and replay runs: a corpus of
// stored dashboards with their versions, a user directory and the signed-in
// user, answering list, load, save, create, rename, describe, share, delete
// and version requests with the service's rights model (one owner writes;
// "organisation" dashboards are read by everyone).
//
// A store is a plain value owned by its host on the frame thread. Requests
// return a `RequestId` at once; their answers wait in a queue until a pump
// moves them to the outbox, in the order they were queued, so the host sees
// the same asynchrony as with the live service. The store never touches the
// disk (the store file's reader and writer do that) and never blocks.
//
// Must stay true: a failed request changes nothing and queues no `Changed`;
// a successful write queues `Changed` before its own answer; a minted "d-N"
// id is never one a document already has.
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/store_file.hpp"
#include "json/value.hpp"

namespace dashboard_persist {

using RequestId = std::uint64_t;

// One listing row.
struct DashboardSummary {
  std::string id;
  std::string owner;
  std::string owner_name;  // the directory's name for the owner, else the owner id
  std::string name;
  std::string description;
  std::uint64_t created = 0;
  std::uint64_t updated = 0;  // the last version's stamp; `created` with no version
  std::uint32_t latest = 0;   // number of versions
  Visibility visibility = Visibility::Private;
  friend bool operator==(const DashboardSummary&, const DashboardSummary&) = default;
};

struct VersionMeta {
  std::uint32_t version = 0;  // 1-based
  std::string created_by;
  std::uint64_t created = 0;
  friend bool operator==(const VersionMeta&, const VersionMeta&) = default;
};

struct LoadedDashboard {
  DashboardSummary meta;
  std::uint32_t version = 0;  // the version that was read
  DefinitionDoc doc;
  std::map<std::string, json::Value> foreign_personal;
};

struct PersistError {
  enum class Kind : std::uint8_t {
    NameExists,
    Conflict,
    NotFound,
    PermissionDenied,
    FormatError,
    UnsupportedLayout,
    Unavailable,
    Unsupported,
  };
  Kind kind = Kind::NotFound;
  std::string existing_id;  // NameExists
  std::uint32_t latest = 0;  // NameExists: the clashing document's versions; Conflict: the current count

  static PersistError of(Kind k) { return PersistError{k, {}, 0}; }
  static PersistError name_exists(std::string id, std::uint32_t latest) {
    return PersistError{Kind::NameExists, std::move(id), latest};
  }
  static PersistError conflict(std::uint32_t latest) { return PersistError{Kind::Conflict, {}, latest}; }
  // "NameExists { existing_id: \"d-1\", latest: 1 }", "Conflict { latest: 2 }", "NotFound", ...
  std::string debug() const;
  friend bool operator==(const PersistError&, const PersistError&) = default;
};

template <class T>
using PersistResult = std::expected<T, PersistError>;

// The answers of the dashboard service, live or mock. Every variant but
// `Changed` carries the request it answers.
struct DashboardOutcome {
  struct Listed {
    PersistResult<std::vector<DashboardSummary>> result;
    RequestId request = 0;
  };
  struct Loaded {
    PersistResult<LoadedDashboard> result;
    RequestId request = 0;
  };
  struct Versions {
    PersistResult<std::vector<VersionMeta>> result;
    RequestId request = 0;
  };
  struct Created {
    PersistResult<DashboardSummary> result;
    RequestId request = 0;
  };
  struct Saved {
    PersistResult<VersionMeta> result;
    RequestId request = 0;
  };
  struct Done {
    PersistResult<void> result;
    RequestId request = 0;
  };
  // An unsolicited notice: this document's stored content changed.
  struct Changed {
    std::string id;
  };

  std::variant<Listed, Loaded, Versions, Created, Saved, Done, Changed> v;

  // The request answered; none for `Changed`.
  std::optional<RequestId> request() const;
};

class MockStore {
 public:
  explicit MockStore(std::string principal);

  // --- The corpus and its directory.
  void set_principal(std::string user_id) { principal_ = std::move(user_id); }
  const std::string& principal() const { return principal_; }
  const std::vector<std::pair<std::string, std::string>>& users() const { return store_.users; }
  // Appends the pair unless a user with that id exists.
  void add_user(std::string user_id, std::string display_name);
  // The serialisable corpus {users, docs, next_id}; docs in corpus order.
  const Store& to_store() const { return store_; }
  // Replaces the corpus (users, docs, next_id), as a read of the store file does.
  void replace_store(Store store) { store_ = std::move(store); }
  // Every document's row in store order, with no rights filter.
  std::vector<DashboardSummary> all_rows() const;
  std::uint64_t now() const { return now_; }
  std::uint32_t reply_delay() const { return reply_delay_; }
  void set_reply_delay(std::uint32_t pumps) { reply_delay_ = pumps; }

  // --- Requests: each returns its id at once; the answer waits for a pump.
  RequestId listing();
  RequestId load(std::string_view id, bool pinned, std::uint32_t version);
  RequestId save(std::string_view id, std::uint32_t base, DefinitionDoc doc);
  RequestId create(std::string name, std::string description, DefinitionDoc doc);
  RequestId rename(std::string_view id, std::string new_name);
  RequestId describe(std::string_view id, std::string new_description);
  RequestId set_visibility(std::string_view id, Visibility visibility);
  RequestId delete_(std::string_view id);
  RequestId versions(std::string_view id);

  // Sets the clock, counts every queued answer down and moves the due ones,
  // in queue order, to the outbox. Answers how many are still pending.
  std::size_t pump(std::uint64_t now_ms);
  // The delivered answers, leaving the outbox empty.
  std::vector<DashboardOutcome> take_outbox();
  const std::vector<DashboardOutcome>& outbox() const { return outbox_; }
  std::size_t pending() const { return pending_.size(); }

  // Grows the corpus to `target` documents by copies of the present ones
  // (each copy holds its source's latest version only); the new ids.
  std::vector<std::string> duplicate_to(std::size_t target);

  // Built-in seeding: no request, no rights or format checks. A duplicate
  // name, or an unknown id, stops the program.
  std::string seed(std::string owner, std::string name, std::string description, Visibility visibility,
                   DefinitionDoc doc);
  void seed_version(std::string_view id, std::string created_by, DefinitionDoc doc);

  // --- The store file's operations and the name rule.
  static std::expected<void, IoError> write(const Store& store, const std::filesystem::path& path);
  std::expected<void, IoError> write(const std::filesystem::path& path) const { return write(store_, path); }
  // A document of `owner` whose name equals `name` ignoring case (full
  // Unicode lower-casing), other than `leave_out`: its id and its number of
  // versions. The first in store order wins; other owners never clash.
  static std::optional<std::pair<std::string, std::uint32_t>> find_by_name(
      const std::vector<StoredDoc>& docs, std::string_view owner, std::string_view name,
      std::optional<std::string_view> leave_out = std::nullopt);

 private:
  StoredDoc* find(std::string_view id);
  DashboardSummary summary_of(const StoredDoc& d) const;
  bool may_read(const StoredDoc& d) const;
  bool may_write(const StoredDoc& d) const { return d.owner == principal_; }
  RequestId next_request() { return next_request_++; }
  void queue(DashboardOutcome reply);
  void queue_changed(std::string id) { queue(DashboardOutcome{DashboardOutcome::Changed{std::move(id)}}); }
  // Raises `next_id` until "d-{next_id}" is free and answers that id.
  std::string mint_id();

  Store store_;
  std::string principal_;
  std::deque<std::pair<std::uint32_t, DashboardOutcome>> pending_;
  std::vector<DashboardOutcome> outbox_;
  std::uint64_t now_ = 0;
  RequestId next_request_ = 1;
  std::uint32_t reply_delay_ = 1;
};

namespace mock {

// Reads the store file into `store`'s corpus; true when a file was read,
// false when there is none (the store untouched), or the I/O error.
std::expected<bool, IoError> read_store(MockStore& store, const std::filesystem::path& path);

// --- The built-in sample corpus: three users, five dashboards, each
// version stamped with a fixed sample date.
MockStore seed_corpus();
TabDef tab(std::string title, std::string instance_id);
Node split(Axis axis, float fraction, Node a, Node b);
DefinitionDoc with_specs(DefinitionDoc doc, std::vector<std::pair<std::string, json::Value>> specs);
json::Value positions_spec(std::string_view title);
json::Value pnl_spec(std::string_view title);

}  // namespace mock

}  // namespace dashboard_persist
