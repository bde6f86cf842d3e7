#pragma once
// The WebSocket session: the client's one long-lived connection to the
// service.
//
// A background thread "auth-socket" alone owns the connection: it connects
// (TCP, TLS with SNI and host-name verification for wss), registers with the
// stored credential, waits for the answer or follows it through a browser
// sign-in, sends heartbeats (each with a WebSocket ping), takes three
// heartbeat periods without a frame or pong from the service for a
// disconnect, puts every decoded server frame into the inbox,
// sends the frames other threads queue, and reconnects after any failure for
// as long as the owning `AuthSession` lives. Stopping or dropping the owner
// ends that thread and every browser sign-in it started and joins them,
// waiting at most `SessionConfig::stop_wait` (a thread that outlasts it is
// logged and left behind), so no session thread meets process teardown.
//
// Threads: `send`, `take_events`, `is_connected` and `set_notifier` may be
// called from any thread. The outbound, inbox and notifier locks are never
// nested and never held during network I/O; the notifier runs under its lock
// on the socket thread when the inbox turns non-empty (or on the binding
// thread, once, when it is bound over a non-empty inbox) and must only post
// a wake-up. Never: log a
// credential, follow a handshake redirect to another origin (or from wss to
// ws), or let a stalled peer hold the thread past the connect deadline.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/credential.hpp"
#include "auth/frames.hpp"
#include "auth/owned_threads.hpp"
#include "os/env.hpp"

namespace auth {

using BrowserOpener = std::function<void(std::string_view address)>;

struct SessionConfig {
  std::string address;  // ws:// or wss://
  std::filesystem::path secret_path;
  std::chrono::milliseconds heartbeat{30000};
  std::chrono::milliseconds reconnect_delay{5000};
  BrowserOpener browser_opener;
  // How long the registration answer may take after the registration went out.
  std::chrono::milliseconds registration_wait{30000};
  // How long TCP, TLS and the upgrade together may take before the attempt
  // fails with "auth: connect failed: ..." and a reconnect follows.
  std::chrono::milliseconds connect_timeout{30000};
  // PEM certificates trusted for wss besides the system's roots; empty for
  // none (the service's certificate chains to a system root). Tests that run
  // their own TLS service set it.
  std::filesystem::path extra_ca_file;
  // How long dropping the session waits for its threads to end. A stop is
  // seen within a pass (200 ms), a connect step or a pause; only loading the
  // system's CA store at the thread's start cannot be cut short.
  std::chrono::milliseconds stop_wait{10000};

  // `heartbeat` from HEART_BEAT_SECONDS (else 30 s), `secret_path` from
  // `session::secret_path` (whose error is returned), 5 s reconnect delay,
  // `session::open_in_browser`.
  static std::expected<SessionConfig, session::IoError> from_env(std::string address, std::string_view environment,
                                                                 const os::Env& env = os::Env::process());
};

namespace event {
struct Authenticated {
  std::string user_email;
  std::string server_version;
};
struct Message {
  session::ServerMessage message;
};
// A connection whose handshake had completed has ended (never after a stop).
struct Disconnected {};
// A new attempt follows after the reconnect delay; counts attempts since the
// last completed handshake, from 1.
struct Reconnecting {
  std::uint32_t attempt = 0;
};
}  // namespace event

using SessionEvent = std::variant<event::Authenticated, event::Message, event::Disconnected, event::Reconnecting>;

// The part of a session that the socket thread, the owner, borrowing shells
// and browser sign-ins share.
class SessionShared {
 public:
  explicit SessionShared(SessionConfig config);

  const SessionConfig& config() const { return config_; }

  // Queues a client frame (JSON text, sent byte for byte) when connected and
  // authenticated; otherwise logs and returns false. True means queued, not
  // delivered.
  bool send(std::string frame);
  std::vector<SessionEvent> take_events();
  bool is_connected() const { return authenticated_.load(); }
  // Runs when the inbox turns from empty to non-empty; bound over a
  // non-empty inbox, it runs once at once.
  void set_notifier(std::function<void()> notifier);
  // Sets `stop` and wakes a pause that waits for it.
  void request_stop();
  // The socket thread and the browser sign-ins it starts; the owner joins
  // them when it stops the session.
  OwnedThreads& threads() { return threads_; }

  // ---- socket thread only ----
  bool stop_requested() const { return stop_.load(); }
  // Sleeps `d` or until a stop is requested; true when stopped.
  bool pause_unless_stopped(std::chrono::milliseconds d);
  void push_event(SessionEvent e);
  void mark_connected() { connected_.store(true); }
  void mark_authenticated() { authenticated_.store(true); }
  // Clears both flags and drops the queued frames.
  void mark_disconnected();
  // The oldest queued frame, removed; nothing when the queue is empty.
  std::optional<std::string> pop_outbound();

 private:
  const SessionConfig config_;
  std::mutex outbound_mutex_;
  std::deque<std::string> outbound_;
  std::mutex inbox_mutex_;
  std::vector<SessionEvent> inbox_;
  std::mutex notifier_mutex_;
  std::function<void()> notifier_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> authenticated_{false};
  std::atomic<bool> stop_{false};
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  OwnedThreads threads_;
};

// The owning handle; destroying it (or assigning over it) stops the session:
// it asks the socket thread to stop and joins it and its browser sign-ins,
// waiting at most `stop_wait`.
class AuthSession {
 public:
  static AuthSession spawn(SessionConfig config);

  AuthSession(AuthSession&&) noexcept = default;
  AuthSession& operator=(AuthSession&& other) noexcept;
  AuthSession(const AuthSession&) = delete;
  AuthSession& operator=(const AuthSession&) = delete;
  ~AuthSession();

  bool send(std::string frame) { return shared_->send(std::move(frame)); }
  std::vector<SessionEvent> take_events() { return shared_->take_events(); }
  bool is_connected() const { return shared_->is_connected(); }
  void set_notifier(std::function<void()> notifier) { shared_->set_notifier(std::move(notifier)); }
  // A borrowing reference for other shells; releasing it does not stop.
  std::shared_ptr<SessionShared> shared() const { return shared_; }

 private:
  explicit AuthSession(std::shared_ptr<SessionShared> shared) : shared_(std::move(shared)) {}
  void stop();
  std::shared_ptr<SessionShared> shared_;
};

namespace session {

// HEART_BEAT_SECONDS: at most one leading "+", then only digits, within u64;
// anything else (unset included) is nothing.
std::optional<std::uint64_t> parse_heartbeat_seconds(std::optional<std::string_view> text);
// The longest heartbeat period `from_env` keeps: a quarter of what the steady
// clock's unit can count, so that three periods added to its time still fit.
inline constexpr std::uint64_t kMaxHeartbeatSeconds = static_cast<std::uint64_t>(
    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::duration::max()).count() / 4);

// A usable WebSocket address split up: "ws" or "wss", host (brackets kept
// for IPv6), port (default 80/443), target (path and query, at least "/").
struct WsAddress {
  bool tls = false;
  std::string host;
  std::uint16_t port = 0;
  std::string target;
};
std::expected<WsAddress, std::string> parse_ws_address(std::string_view address);

// The "auth-browser" thread's body: logs, calls the opener, logs its time.
// Started on the session's owned threads by the socket thread.
void browser_main(std::shared_ptr<SessionShared> shared, std::string address);

// The "auth-socket" thread's body (in the one translation unit that holds
// the WebSocket client).
void socket_main(std::shared_ptr<SessionShared> shared);

}  // namespace session

}  // namespace auth
