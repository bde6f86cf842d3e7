#pragma once
// A loopback stand-in for the service: one port on 127.0.0.1 serving the
// REST interface and the "/chat" WebSocket, scripted by the test that owns
// it, so the client's transport is tested against a real server.
//
// REST: records every request (method, raw target, headers, inflated body),
// answers scripted routes (status, given or generated bodies, gzip, delays
// before the headers and in mid-body, redirects, abrupt closes), checks a
// bearer token when asked to, and answers many requests at once.
// WebSocket: upgrade modes (accept, refuse, redirect, stall), registration
// answers (answer, sign-in redirect then answer, silence), auto-answers to the
// eight commands, pushed frames, closes and drops.
//
// Threads: one acceptor thread and one thread per connection; every public
// operation may be called from any thread. Loopback only; `stop` (or the
// destructor) ends and joins every thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fake_backend {

using namespace std::chrono_literals;

struct Recorded {
  std::string method;
  std::string target;  // as sent: path and query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // inflated when it came gzip-encoded
  bool body_was_gzip = false;
  // The first header of that name (case-insensitive), or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

struct Route {
  unsigned status = 200;
  std::string body;
  // When set, the body is this many bytes of 'a' instead of `body`.
  std::optional<std::size_t> generated;
  bool gzip = false;  // answer with Content-Encoding: gzip
  std::chrono::milliseconds delay_before_headers{0};
  std::chrono::milliseconds delay_mid_body{0};  // half the body, a pause, the rest
  bool close_abruptly = false;                  // close without answering
  std::vector<std::pair<std::string, std::string>> headers;
};

enum class UpgradeMode { Accept, Refuse, Redirect, Stall };
struct Upgrade {
  UpgradeMode mode = UpgradeMode::Accept;
  unsigned status = 403;      // Refuse and Redirect
  std::string body;           // Refuse
  std::string location;       // Redirect
};

enum class RegistrationMode { Answer, SignInRedirect, Silent };
struct RegistrationAnswer {
  std::string user_email = "user@example.test";
  std::string secure_id = "secure-1";
  std::string server_version = "fake-1";
};

struct CommandRule {
  std::string response_type = "Accept";
  bool drop = false;                    // never answer
  std::chrono::milliseconds delay{0};   // answer later
};

struct Frame {
  int connection = 0;  // the connection's number: 1, 2, ... as connections were accepted (REST ones too)
  std::string type;    // clientOriginatingMessageTypeId ("" when unreadable)
  std::string text;
  std::chrono::steady_clock::time_point at;
};

class FakeBackend {
 public:
  // PEM files of a server certificate chain and its key.
  struct TlsFiles {
    std::string certificate_chain;
    std::string private_key;
  };
  // Listens on 127.0.0.1 at `port`, or at a free port for 0 (a back-end
  // started again where a stopped one listened takes its port). With TLS
  // files it serves only the WebSocket, over TLS, accepting every upgrade.
  explicit FakeBackend(std::optional<TlsFiles> tls = std::nullopt, std::uint16_t port = 0);
  ~FakeBackend();
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  std::uint16_t port() const;
  std::string rest_url() const;  // http://127.0.0.1:{port}
  std::string chat_url() const;  // ws://127.0.0.1:{port}/chat (wss with TLS)
  void stop();

  // ---- REST ----
  // `path` is matched against the request's whole target (path and query)
  // first, then against its path alone.
  void route(std::string method, std::string path, Route r);
  // A route whose answer is computed from each request (on the connection's
  // thread), matched as a route is (the whole target, then the path); a
  // static route of the same method and target or path wins.
  using Answerer = std::function<Route(const Recorded&)>;
  void answer(std::string method, std::string path, Answerer answerer);
  // Removes what answers `method` and `path` now (a static route of that
  // path wins over an answerer, as when serving) and hands it back as an
  // answerer, so worlds that share a path can be answered together; none
  // when nothing answers it. Static routes for a whole target with its
  // query stay.
  std::optional<Answerer> take_answer(const std::string& method, const std::string& path);
  // Requests without "Authorization: Bearer {token}" get 401.
  void require_bearer(std::optional<std::string> token);
  std::vector<Recorded> requests() const;
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;
  // Every REST answer sent so far, in order: the request's method and
  // target and the answer's status (a 404 is a path or a tool no world
  // serves).
  struct Answered {
    std::string method;
    std::string target;
    unsigned status = 0;
  };
  std::vector<Answered> answered() const;

  // ---- WebSocket ----
  void set_upgrade(Upgrade u);             // for every upgrade request
  void queue_upgrade(Upgrade u);           // for the next one only (FIFO)
  void set_registration(RegistrationMode mode, RegistrationAnswer answer = {});
  void set_command_rule(std::string request_type, CommandRule rule);
  // Replaces the automatic answer to client frames of `type` (any type, not
  // only the eight commands): the frames the function returns are sent to
  // that session in order, none for no answer. Called on the connection's
  // thread with the frame's text, no lock of the back-end held; a command
  // rule's drop and delay do not apply to it.
  using FrameAnswerer = std::function<std::vector<std::string>(const std::string& text)>;
  void answer_frames(std::string type, FrameAnswerer answerer);
  // The `nth` (1-based) frame of that type, waiting up to `timeout`.
  std::optional<Frame> wait_for_frame(std::string_view type, std::chrono::milliseconds timeout, std::size_t nth = 1) const;
  std::vector<Frame> frames() const;
  std::size_t count_frames(std::string_view type) const;
  void push(std::string text);                         // to every open session
  // To every open session that follows `channel` (it asked to subscribe
  // the channel, the subscription was answered Accept and not ended), but
  // the connection numbered `except` (the sender, which its answer reaches).
  void publish(std::string_view channel, std::string text, std::optional<int> except = std::nullopt);
  // A service slow to take subscriptions to `channel`: from now on each
  // one that arrives waits, neither answered nor in force (what is
  // published on the channel does not reach that session), until
  // `release_subscriptions`, which answers the waiting ones Accept, in
  // arrival order, and puts them in force; later ones are taken at once.
  // A command rule or answerer for subscriptions passes them by.
  void hold_subscriptions(std::string channel);
  void release_subscriptions(std::string_view channel);
  // The subscriptions to `channel` waiting now, waiting up to `timeout`
  // for at least `n` of them.
  bool wait_for_held_subscriptions(std::string_view channel, std::size_t n, std::chrono::milliseconds timeout) const;
  // The number of the connection whose frame a `FrameAnswerer` is
  // answering, on that answerer's thread; none elsewhere.
  static std::optional<int> answering_connection();
  void complete_sign_in();                             // answers sessions waiting for sign-in
  void drop_connections();                             // ends every session's TCP connection
  void close_sessions(std::optional<std::uint16_t> code);  // a close frame (code or none)
  // Every open session goes silent with its socket open: it reads nothing
  // (answers no ping) and sends nothing. With a length, it first sends the
  // header of a text frame that declares that many bytes, and no payload.
  // Returns once every session has stalled, with the last moment one of
  // them spoke before (a frame's write started, a ping read to be answered):
  // the silence a client can hear starts there, which on a busy machine may
  // be well before the call returns, or before it was made.
  std::chrono::steady_clock::time_point stall_sessions(std::optional<std::uint64_t> declared_length = std::nullopt);
  int upgrade_requests() const;
  int sessions_opened() const;
  bool wait_for_sessions(int n, std::chrono::milliseconds timeout) const;

  // The reply type the service sends for a command's request type ("" for
  // none of the eight).
  static std::string_view reply_type_for(std::string_view request_type);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// A frame of the service: {"serverOriginatingMessageTypeId":type, ...members}
// where `members` is JSON member text without braces ("" for none).
std::string server_frame(std::string_view type, std::string_view members);

// An "EventNotificationDTO" frame for a channel with `event` (JSON text).
std::string event_notification(std::string_view channel_id, std::string_view event);

// gzip helpers (independent of the client's own).
std::string gzip(std::string_view bytes);
std::optional<std::string> gunzip(std::string_view bytes);

}  // namespace fake_backend

namespace fake_backend {

// One event of each of the sixteen kinds the client decodes, as the service
// writes it (the "event" member of an "EventNotificationDTO"), all on
// channel "ch-1" with distinct event ids.
struct SampleEvent {
  std::string_view kind;  // its eventTypeId
  std::string event;      // JSON text
};
std::vector<SampleEvent> sample_events();

// Events the client must drop without harm: missing event ids, wrong member
// types, unknown kinds, arrays too long.
std::vector<std::string> malformed_events();

}  // namespace fake_backend

namespace fake_backend {

// A small dashboard world as the dashboard service serves it: the signed-in
// user, the PUBLIC ACCESS role with its grants, the user directory and a few
// dashboards (each one version, its payload in the older layout shape).
struct WorldDashboard {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::string layout;  // the payload's "layout" JSON
  // The payload's answer waits this long, so a test can fix the order in
  // which the client's parallel loads land.
  std::chrono::milliseconds payload_delay{0};
};
struct WorldUser {
  std::int64_t id = 0;
  std::string email;
  std::string display_name;
};
struct DashboardWorld {
  WorldUser me;
  std::vector<WorldUser> people;  // the directory (me included)
  std::vector<WorldDashboard> dashboards;
};
// The world the live client's scripted runs show: three dashboards of Ana
// Lind's, whose payloads land 250 ms apart in listing order.
DashboardWorld sample_dashboard_world();

// The dashboards a served world holds, behind a lock: the seeded ones and
// what the clients created, saved, renamed, described, shared and deleted
// since. Answered on the connections' threads; read back by tests.
class DashboardWorldState {
 public:
  explicit DashboardWorldState(DashboardWorld world);
  ~DashboardWorldState();
  DashboardWorldState(const DashboardWorldState&) = delete;
  DashboardWorldState& operator=(const DashboardWorldState&) = delete;

  // One dashboard as it stands: `versions` counts its committed versions
  // (none while a create waits for its commit).
  struct Listed {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::uint32_t versions = 0;
    bool organisation = false;  // readable by everybody (PUBLIC ACCESS)
  };
  std::vector<Listed> dashboards() const;
  // The payload document stored as that version, if any.
  std::optional<std::string> payload(std::int64_t id, std::uint32_t version) const;
  // Called with a created dashboard's id (on the connection's thread, no
  // lock held): another world stamps its grants.
  void on_created(std::function<void(std::int64_t)> hook);
  // Another world serves an asset of this id: dashboards created from now
  // on are numbered above it (an id the service gives twice names two
  // assets to the client: a library asset's changes, a dashboard's).
  void keep_clear_of(std::int64_t id);

 private:
  friend std::shared_ptr<DashboardWorldState> serve_dashboard_world(FakeBackend& backend, const DashboardWorld& world);
  struct Version;
  struct Stored;
  std::string record_of(const Stored& d) const;
  Stored* find(std::int64_t id);
  bool name_taken(std::string_view name, std::int64_t owner, std::int64_t except) const;
  // The routes of one dashboard (its record, rename and describe, delete,
  // save, commit) and of one of its versions' payload.
  static void serve_dashboard(FakeBackend& backend, const std::shared_ptr<DashboardWorldState>& self, std::int64_t id);
  static void serve_payload(FakeBackend& backend, const std::shared_ptr<DashboardWorldState>& self, std::int64_t id,
                            std::uint32_t version, std::chrono::milliseconds delay);

  mutable std::mutex mu_;
  DashboardWorld world_;
  std::vector<Stored> stored_;
  std::set<std::int64_t> public_;
  std::int64_t next_id_ = 0;
  std::function<void(std::int64_t)> created_hook_;
};

// Routes every request of the dashboard machine's world, listing, loads and
// payloads, the writes on dashboards and the organisation-wide grants, and
// the user service's directory, for `world`; the state it answers from.
std::shared_ptr<DashboardWorldState> serve_dashboard_world(FakeBackend& backend, const DashboardWorld& world);

}  // namespace fake_backend

