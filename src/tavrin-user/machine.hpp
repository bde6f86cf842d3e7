#pragma once
// The user machine: the directory, the signed-in user's record, one photo
// fetch per person and one resample per (person, size).
//
// Single-threaded and owned by the user shell on the frame thread. It never
// touches a thread or a socket: it queues REST requests and resample jobs
// that the shell drains, and reports what it learns as `UserEvent`s.
//
// A fetch that fails for a passing cause (the service unavailable, held
// past the time-out, an answer that does not read) is tried again with the
// service machines' backoff until it lands: a photo keeps its waiting sizes
// meanwhile (the person shows initials), the directory pair keeps the last
// good directory. The machine's clock is the `now_ms` its shell's pump
// hands to `tick`; `next_due` is when the shell must pump it again. A
// refusal (not signed in, no right) is reported and not retried. Maps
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
#include "identity-core/directory.hpp"
#include "machine-shell/retry.hpp"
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
// The directory could not be fetched for a passing cause and is asked for
// again (after the `Failed` that reports it): whoever shows the people says
// they are missing until the next `Directory`.
struct DirectoryMissing {};
}  // namespace user_event

using UserEvent = std::variant<user_event::Me, user_event::Directory, user_event::Tile, user_event::NoPhoto,
                               user_event::Failed, user_event::DirectoryMissing>;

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
  // The clock moved to `now_ms` (ms since the Unix epoch): the retries due
  // by then go out. The shell calls it before it hands in the replies.
  void tick(std::int64_t now_ms);
  // When the next retry is due (none while nothing waits).
  std::optional<std::int64_t> next_due() const;
  // Whether the photo of `key` failed and waits for its retry.
  bool photo_waits(const AvatarKey& key) const;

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
  void send_photo(const AvatarKey& key, UserId id, std::uint64_t ticket);
  void send_directory_request(bool users, std::uint64_t ticket);
  void retry_photos_due(std::int64_t now_ms);

  void end_photo_retry(const AvatarKey& key);

  // A photo whose fetch failed: the ticket of the request that started the
  // fetch, and the last failure (reported should the person leave the
  // directory before the retry).
  struct PhotoFailure {
    std::uint64_t ticket = 0;
    AvatarError error;
  };
  // A directory request that failed: its backoff and its refresh's ticket.
  struct DirectoryRetry {
    machine_shell::Retry retry;
    std::uint64_t ticket = 0;
  };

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
  // The people whose photo is under way: fetched, or waiting for a retry.
  std::unordered_set<AvatarKey, identity_core::AvatarKeyHash> fetching_;
  // The photos that failed, by person: their backoffs and their failures.
  machine_shell::RetryMap<AvatarKey, identity_core::AvatarKeyLess> photo_retries_{0x7573'6572'7068ull};
  std::unordered_map<AvatarKey, PhotoFailure, identity_core::AvatarKeyHash> photo_failures_;
  DirectoryRetry users_retry_{machine_shell::Retry(0x7573'6572'7301ull), 0};
  DirectoryRetry me_retry_{machine_shell::Retry(0x7573'6572'6d65ull), 0};
  std::int64_t now_ms_ = 0;
  std::uint64_t refresh_ticket_ = 0;
  int refresh_outstanding_ = 0;  // replies of the last directory pair still owed
  std::uint64_t next_request_id_ = 0;
  std::uint64_t next_ticket_ = 0;
  bool ready_ = false;
};

}  // namespace tavrin_user
