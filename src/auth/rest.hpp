#pragma once
// The REST client: a pool of worker threads over one priority queue that
// carries requests to the service's REST interface and hands each outcome
// back to its submitter.
//
// A caller submits a request and at once gets its `RestId`; a worker
// ("auth-rest-{i}", below-normal priority, one HTTP handle of its own) sends
// it with gzip both ways and the bearer credential, waits for admission when
// the client has a `ResponseGate`, reads at most 64 MiB of decoded body, runs
// the request's finish step (decoding belongs there, off the pumps) and
// appends the reply. Pumps take every finished reply in one call; a notifier
// runs when the reply list turns from empty to non-empty.
//
// Threads: every operation may be called from any thread. Locks (queue,
// reply, notifier, and the gate's) are never nested, except the gate's lock
// taken inside the queue lock at shut-down; no lock is held during network
// I/O or a finish step. Never: follow a redirect, retry a request, throw to
// a submitter, or send a bearer token that could break out of its header.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "auth/credential.hpp"

namespace auth {

// The fixed agent text of REST requests and of the WebSocket handshake.
inline constexpr std::string_view kUserAgent = "tavrin-client/0.1";
// Largest decoded body a reply may carry (64 MiB).
inline constexpr std::uint64_t kMaxBodyBytes = 67108864;

enum class RestMethod : std::uint8_t { Get = 0, Post = 1, Put = 2, Patch = 3, Delete = 4 };
std::string_view method_name(RestMethod m);

using TokenSource = std::shared_ptr<const std::function<std::optional<std::string>()>>;

struct RestConfig {
  std::string base_url;
  std::chrono::milliseconds timeout{30000};
  TokenSource token_source;
  std::uint32_t workers = 3;
  // How long destroying the client waits for its workers to end.
  std::chrono::milliseconds stop_wait{10000};

  // The service's settings for an environment: `base_url` unchanged, 30 s,
  // `rest::bearer_token` over the environment's credential file, 3 workers.
  // Fails with `session::secret_path`'s error.
  static std::expected<RestConfig, session::IoError> make(std::string base_url, std::string_view environment);
};

struct RestRequest {
  std::string path;                                       // appended to base_url as is
  std::vector<std::pair<std::string, std::string>> query;  // percent-encoded when sent
  std::optional<std::string> body;                        // JSON; gzip-compressed when sent
  std::optional<std::chrono::milliseconds> timeout;       // replaces the client's
  bool raw = false;                                       // body as bytes (`Binary`)
  std::uint8_t priority = 1;                              // 0 low, 1 normal, else high
  RestMethod method = RestMethod::Get;

  RestRequest& add_query(std::string key, std::string value) & {
    query.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  RestRequest&& add_query(std::string key, std::string value) && {
    query.emplace_back(std::move(key), std::move(value));
    return std::move(*this);
  }
};

struct RestId {
  std::uint64_t value = 0;
  friend bool operator==(RestId, RestId) = default;
  friend auto operator<=>(RestId, RestId) = default;
};
std::string debug_text(RestId id);  // RestId(12)

namespace outcome {
struct Reply {
  std::uint16_t status = 0;
  std::string body;
  // A redirect's target (3xx): the address its Location named, made whole
  // against the request's; empty for other answers or when none was named.
  // The client follows no redirect (the credential would travel with it).
  std::string location;
};
struct Binary {
  std::uint16_t status = 0;
  std::string bytes;
};
struct Failed {
  std::string text;
};
}  // namespace outcome

// Kinds 0, 1, 2 in this order.
using RestOutcome = std::variant<outcome::Reply, outcome::Binary, outcome::Failed>;
// Reply { status: 404, body: "..." }, Binary { status: 200, bytes: [...] },
// Failed("...").
std::string debug_text(const RestOutcome& o);

// An owned value whose type only the submitter knows: a finish step's result.
class Payload {
 public:
  Payload() = default;
  template <class T>
  static Payload of(T value) {
    Payload p;
    p.ptr_ = Ptr(new T(std::move(value)), [](void* v) { delete static_cast<T*>(v); });
    p.type_ = &typeid(T);
    return p;
  }
  // The value when it is a T, else nullptr.
  template <class T>
  T* get() {
    return type_ && *type_ == typeid(T) ? static_cast<T*>(ptr_.get()) : nullptr;
  }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  using Ptr = std::unique_ptr<void, void (*)(void*)>;
  Ptr ptr_{nullptr, [](void*) {}};
  const std::type_info* type_ = nullptr;
};

// Runs once on the worker with the exchange's outcome.
using FinishStep = std::move_only_function<std::optional<Payload>(RestOutcome)>;

struct RestReply {
  // With a finish step: a copy of the kind and status with an empty body or
  // bytes (and the text of a `Failed`).
  RestOutcome outcome;
  RestId id;
  std::optional<Payload> payload;
  std::uint32_t queued_ms = 0;
  std::uint32_t request_ms = 0;
  std::uint32_t admission_ms = 0;
  std::uint32_t finish_ms = 0;
};

struct RestShared;

class RestClient {
 public:
  // A client without a response gate.
  explicit RestClient(RestConfig config);
  // A client whose responses pass a gate of `limit` (0 is a broken
  // invariant: "response admission limit must be positive").
  static RestClient with_admission_limit(RestConfig config, std::uint64_t limit);

  RestClient(RestClient&&) noexcept = default;
  RestClient& operator=(RestClient&&) noexcept;
  RestClient(const RestClient&) = delete;
  RestClient& operator=(const RestClient&) = delete;
  // Shuts down: idle workers end, busy ones after their current reply,
  // waiters for admission are refused, queued jobs are dropped unanswered;
  // then joins the workers, waiting at most `stop_wait` (one still busy
  // after that is logged and left to end on its own).
  ~RestClient();

  RestId submit(RestRequest request);
  RestId submit_with_finish(RestRequest request, FinishStep finish);
  // Every finished reply, in the order the workers finished them; releases
  // their admission permits.
  std::vector<RestReply> take_replies();
  // Runs (on a worker, under the notifier lock) when the reply list turns
  // from empty to non-empty; bound over a non-empty list, it runs once at
  // once on the binding thread. Must only post a wake-up.
  void set_notifier(std::function<void()> notifier);

 private:
  RestClient(RestConfig config, std::uint64_t gate_limit);
  void shut_down();
  std::shared_ptr<RestShared> shared_;
};

namespace rest {
// The URL of a request: base + path, then "?k=v&k=v" with every byte but
// A-Z a-z 0-9 "-._~" percent-encoded (upper-case hex).
std::string request_url(std::string_view base_url, const RestRequest& request);
// gzip at deflate level 6, or the compressor's error text.
std::expected<std::string, std::string> gzip_encode(std::string_view bytes);
}  // namespace rest

}  // namespace auth
