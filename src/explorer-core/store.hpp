#pragma once
// The explorer's built-in asset store: versioned asset texts held in memory,
// served to mock mode in place of the live asset service.
//
// It answers the live service's three requests (version list, text of one
// version, commit of a new version) the same way the live service does:
// each request returns a `Ticket` at once and its `StoreReply` becomes ready
// at the first `pump` after the request, so the asset slot's code is the
// same for both arms. A commit is accepted only on the newest version.
//
// Owned by the asset slot's mock arm on the frame thread; never blocks,
// never touches the disk (a restart loses every commit).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "explorer-core/graph.hpp"

namespace explorer_core {

// Request numbers: 1, 2, 3, ... per store. Tickets of the live service come
// from its own counter; never compare tickets of the two arms.
using Ticket = std::uint64_t;

struct AssetVersion {
  std::string author;
  std::uint64_t number = 0;  // version k is the k-th entry, from 1
  std::uint64_t at_ms = 0;   // milliseconds since the Unix epoch
  std::string text;
  friend bool operator==(const AssetVersion&, const AssetVersion&) = default;
};

struct VersionInfo {
  std::string author;
  std::uint64_t number = 0;
  std::uint64_t at_ms = 0;
  friend bool operator==(const VersionInfo&, const VersionInfo&) = default;
};

struct StoreError {
  enum class Kind : std::uint8_t { Conflict, NotFound, Unavailable };
  Kind kind = Kind::NotFound;
  std::uint64_t latest = 0;  // Conflict only: the newest version at the commit
  static StoreError conflict(std::uint64_t latest) { return {Kind::Conflict, latest}; }
  static StoreError not_found() { return {Kind::NotFound, 0}; }
  static StoreError unavailable() { return {Kind::Unavailable, 0}; }
  friend bool operator==(const StoreError&, const StoreError&) = default;
};
// "Conflict { latest: 4 }", "NotFound", "Unavailable".
std::string debug_text(const StoreError& e);

struct Committed {
  std::string author;
  std::uint64_t version = 0;
  std::uint64_t at_ms = 0;
  friend bool operator==(const Committed&, const Committed&) = default;
};

template <class T>
using StoreResult = std::variant<T, StoreError>;

// The replies, shared by the live service and this store.
struct StoreReply {
  struct Versions {
    StoreResult<std::vector<VersionInfo>> result;  // newest first
    friend bool operator==(const Versions&, const Versions&) = default;
  };
  struct Text {
    std::uint64_t version = 0;  // the asked version (the newest when none was asked)
    StoreResult<std::string> result;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Commit {
    StoreResult<Committed> result;
    friend bool operator==(const Commit&, const Commit&) = default;
  };
  struct Changed {
    std::string id;
    friend bool operator==(const Changed&, const Changed&) = default;
  };
  std::variant<Versions, Text, Commit, Changed> body;
  friend bool operator==(const StoreReply&, const StoreReply&) = default;
};

struct ReadyReply {
  StoreReply reply;
  Ticket ticket = 0;
};

class AssetStore {
 public:
  explicit AssetStore(std::string user);

  // Resets `id` to the single version 1. Queues nothing.
  void seed(std::string_view id, std::string_view author, std::uint64_t at_ms, std::string_view text);
  // Appends version n + 1 and a `Changed` notice straight to the ready list
  // (its ticket means nothing). An unknown id changes nothing and writes
  // "explorer-store mock: seed_version({id}) ignored — unknown asset" to
  // standard error.
  void seed_version(std::string_view id, std::string_view author, std::uint64_t at_ms, std::string_view text);
  bool contains(std::string_view id) const;

  Ticket versions(std::string_view id);
  // The newest version when `version` is none.
  Ticket version_text(std::string_view id, std::optional<std::uint64_t> version);
  // Accepted only when `base` is the newest version; stamped with the clock
  // of the last pump.
  Ticket commit_version(std::string_view id, std::uint64_t base, std::string text);

  // Sets the clock and ages the in-flight replies: with the fixed latency of
  // 1, a reply is ready after the first pump that follows its request.
  void pump(std::uint64_t now_ms);
  // Moves the whole ready list out, in the order the replies became ready.
  std::vector<ReadyReply> take_ready();

  const std::string& user() const { return user_; }
  // The author of later commits (the signed-in user, who may change).
  void set_user(std::string user) { user_ = std::move(user); }
  std::uint64_t now_ms() const { return now_ms_; }
  // The history of an id (null when the store does not hold it).
  const std::vector<AssetVersion>* history(std::string_view id) const;

 private:
  struct InFlight {
    std::uint32_t countdown = 0;
    StoreReply reply;
    Ticket ticket = 0;
  };
  Ticket queue(StoreReply reply);
  Ticket queue_with(Ticket ticket, StoreReply reply);

  std::string user_;
  std::unordered_map<std::string, std::vector<AssetVersion>, IdHash, std::equal_to<>> assets_;
  std::vector<InFlight> in_flight_;
  std::vector<ReadyReply> ready_;
  Ticket last_ticket_ = 0;
  std::uint64_t now_ms_ = 0;
  std::uint32_t latency_ = 1;
};

}  // namespace explorer_core
