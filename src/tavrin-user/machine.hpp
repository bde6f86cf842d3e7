#pragma once
// The user machine: the directory, the signed-in user's record, one photo
// fetch per person and one resample per (person, size).
//
// Single-threaded and owned by the user shell on the frame thread. It never
// touches a thread or a socket: it queues REST requests and resample jobs
// that the shell drains, and reports what it learns as `UserEvent`s. Maps
// and sets index people by their key's 64-bit hash and compare the whole key
// (variant and text), so a crafted name never takes a colleague's photo.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "tavrin-user/wire.hpp"

namespace tavrin_user {

inline constexpr std::string_view kMachineLog = "tavrin_user::machine";

namespace user_event {
struct Me {
  User user;
};
struct Directory {
  std::vector<User> users;
};
struct Tile {
  AvatarKey key;
  std::uint32_t size = 0;
  AvatarImage image;
};
struct NoPhoto {
  AvatarKey key;
};
struct Failed {
  AvatarError error;
  std::uint64_t ticket = 0;
};
}  // namespace user_event

using UserEvent = std::variant<user_event::Me, user_event::Directory, user_event::Tile, user_event::NoPhoto,
                               user_event::Failed>;

struct ResampleJob {
  std::shared_ptr<const AvatarImage> photo;
  AvatarKey key;
  std::uint32_t size = 0;
};

namespace pending_request {
struct Users {
  std::uint64_t ticket = 0;
};
struct Me {
  std::uint64_t ticket = 0;
};
struct Photo {
  AvatarKey key;
  std::uint64_t ticket = 0;
};
}  // namespace pending_request

using PendingRequest = std::variant<pending_request::Users, pending_request::Me, pending_request::Photo>;

struct OutboundRequest {
  std::uint64_t id = 0;
  auth::RestRequest request;
};

// A (key, size) pair, hashed by the key's hash and the size.
struct KeySize {
  AvatarKey key;
  std::uint32_t size = 0;
  friend bool operator==(const KeySize&, const KeySize&) = default;
};

struct KeySizeHash {
  identity_core::AvatarKeyHash key_hash;
  std::size_t operator()(const KeySize& k) const {
    return key_hash(k.key) ^ (static_cast<std::size_t>(k.size) * 0x9e3779b97f4a7c15ull);
  }
};

struct Unresolved {
  AvatarKey key;
  std::uint32_t size = 0;
  std::uint64_t ticket = 0;
};

class UserMachine {
 public:
  UserMachine() : UserMachine(identity_core::AvatarKeyHash{}) {}
  // Tests pass a hasher under which every key collides.
  explicit UserMachine(identity_core::AvatarKeyHash hasher);

  std::uint64_t take_ticket() { return ++next_ticket_; }
  // `ready` := true; the deferred refresh's ticket (or a new one); the
  // directory pair; parked requests retried.
  void start();
  // A refresh: queued now when ready, else deferred (a newer one replaces an
  // older one). Refreshes coalesce: while a directory pair is still in
  // flight, another refresh queues nothing and returns that pair's ticket.
  // Returns its ticket.
  std::uint64_t refresh();

  void queue_refresh(std::uint64_t ticket);
  std::uint64_t request(const AvatarKey& key, std::uint32_t size);
  void fetch_photo(const AvatarKey& key, UserId id, std::uint64_t ticket);
  void resolve_unresolved();
  void on_reply(std::uint64_t request_id, UserOutcome outcome);
  void fail(const PendingRequest& pending, AvatarError error);
  void on_resampled(const AvatarKey& key, std::uint32_t size, std::optional<AvatarImage> tile);

  std::vector<OutboundRequest> take_outbound() { return std::exchange(outbound_, {}); }
  std::vector<ResampleJob> take_jobs() { return std::exchange(jobs_, {}); }
  std::vector<UserEvent> take_events() { return std::exchange(events_, {}); }

  // What `UserShell::is_busy` reads.
  bool busy() const {
    return !pending_.empty() || !outbound_.empty() || !jobs_.empty() || deferred_refresh_ || !events_.empty() ||
           !unresolved_.empty();
  }
  bool ready() const { return ready_; }
  const std::optional<User>& me() const { return me_; }
  std::size_t photo_count() const { return photos_.size(); }

 private:
  std::uint64_t next_request_id() { return ++next_request_id_; }
  void add_waiter_or_job(const AvatarKey& key, std::uint32_t size, UserId id, std::uint64_t ticket);
  void drop_photo_work(const AvatarKey& key);

  identity_core::AvatarKeyHash hasher_;
  std::optional<std::uint64_t> deferred_refresh_;
  std::optional<User> me_;
  std::vector<Unresolved> unresolved_;
  std::vector<OutboundRequest> outbound_;
  std::vector<ResampleJob> jobs_;
  std::vector<UserEvent> events_;
  std::vector<KeySize> waiters_;
  std::unordered_map<std::uint64_t, PendingRequest> pending_;
  std::unordered_map<AvatarKey, UserId, identity_core::AvatarKeyHash> directory_index_;
  std::unordered_map<AvatarKey, std::shared_ptr<const AvatarImage>, identity_core::AvatarKeyHash> photos_;
  std::unordered_set<AvatarKey, identity_core::AvatarKeyHash> absent_;
  std::unordered_set<KeySize, KeySizeHash> requested_;
  std::unordered_set<AvatarKey, identity_core::AvatarKeyHash> fetching_;
  std::uint64_t refresh_ticket_ = 0;
  int refresh_outstanding_ = 0;  // replies of the last directory pair still owed
  std::uint64_t next_request_id_ = 0;
  std::uint64_t next_ticket_ = 0;
  bool ready_ = false;
};

}  // namespace tavrin_user
