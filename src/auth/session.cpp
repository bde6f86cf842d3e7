// The session's shared state, its handle and its settings. The connection
// itself lives in session_socket.cpp, the only unit that sees the WebSocket
// client.
#include "auth/session.hpp"

#include <charconv>
#include <thread>

#include "auth/browser.hpp"
#include "auth/endpoint.hpp"
#include "auth/log_target.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "os/thread_name.hpp"

namespace auth {
namespace {
std::uint64_t whole_ms(std::chrono::steady_clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}
}  // namespace

// ---- settings -----------------------------------------------------------------

namespace session {

std::optional<std::uint64_t> parse_heartbeat_seconds(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = *text;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::expected<WsAddress, std::string> parse_ws_address(std::string_view address) {
  // The one endpoint parser, so the session connects to the host that the
  // start-up's check saw.
  auto parts = endpoint::parse(address, endpoint::Kind::Session);
  if (!parts) return std::unexpected(std::move(parts.error().reason));
  if (parts->has_user_info) return std::unexpected(std::string("user info in the address"));
  WsAddress out;
  out.tls = parts->tls();
  out.host = std::move(parts->host);
  out.port = parts->port;
  out.target = std::move(parts->target);
  return out;
}

void browser_main(std::shared_ptr<SessionShared> shared, std::string address) {
  os::set_thread_name("auth-browser");
  const auto t = std::chrono::steady_clock::now();
  base::log::info(kSessionLogTarget, "auth: invoking browser opener");
  if (shared->config().browser_opener) shared->config().browser_opener(address);
  base::log::info(kSessionLogTarget, "auth: browser opener returned after {} ms",
                  whole_ms(std::chrono::steady_clock::now() - t));
}

}  // namespace session

std::expected<SessionConfig, session::IoError> SessionConfig::from_env(std::string address,
                                                                       std::string_view environment,
                                                                       const os::Env& env) {
  SessionConfig c;
  c.address = std::move(address);
  const auto raw = env.text("HEART_BEAT_SECONDS");
  const auto secs = session::parse_heartbeat_seconds(raw ? std::optional<std::string_view>(*raw) : std::nullopt);
  // A period is compared with the steady clock's nanoseconds and the silence
  // bound is three periods, so the longest period is a quarter of what that
  // clock can count (about 73 years): any longer setting is as good as never
  // and is held there, where no comparison overflows.
  c.heartbeat = std::chrono::milliseconds(
      static_cast<std::int64_t>(std::min(secs.value_or(30), session::kMaxHeartbeatSeconds)) * 1000);
  auto path = session::secret_path(environment, env);
  if (!path) return std::unexpected(std::move(path.error()));
  c.secret_path = std::move(*path);
  c.reconnect_delay = std::chrono::seconds(5);
  c.browser_opener = [](std::string_view a) { session::open_in_browser(a); };
  return c;
}

// ---- shared state ---------------------------------------------------------------

SessionShared::SessionShared(SessionConfig config) : config_(std::move(config)) {}

bool SessionShared::send(std::string frame) {
  {
    // The flags are tested under the queue's lock: a disconnect clears them
    // before it empties the queue, so no frame can slip in between and be
    // sent on the next connection before it is authenticated.
    std::lock_guard lock(outbound_mutex_);
    if (connected_.load() && authenticated_.load()) {
      outbound_.push_back(std::move(frame));
      return true;
    }
  }
  base::log::info(kSessionLogTarget, "auth: cannot send, dropping (not connected/authenticated)");
  return false;
}

std::vector<SessionEvent> SessionShared::take_events() {
  std::lock_guard lock(inbox_mutex_);
  return std::exchange(inbox_, {});
}

void SessionShared::set_notifier(std::function<void()> notifier) {
  {
    std::lock_guard lock(notifier_mutex_);
    std::function<void()> old = std::exchange(notifier_, std::move(notifier));
  }
  // Events that landed before any notifier was bound turned the inbox
  // non-empty with no one to tell; later ones will not tell either, so the
  // new notifier hears of them now.
  bool pending = false;
  {
    std::lock_guard lock(inbox_mutex_);
    pending = !inbox_.empty();
  }
  if (pending) {
    std::lock_guard lock(notifier_mutex_);
    if (notifier_) notifier_();
  }
}

void SessionShared::request_stop() {
  {
    std::lock_guard lock(stop_mutex_);
    stop_.store(true);
  }
  stop_cv_.notify_all();
}

bool SessionShared::pause_unless_stopped(std::chrono::milliseconds d) {
  std::unique_lock lock(stop_mutex_);
  return stop_cv_.wait_for(lock, d, [&] { return stop_.load(); });
}

void SessionShared::push_event(SessionEvent e) {
  bool was_empty = false;
  {
    std::lock_guard lock(inbox_mutex_);
    was_empty = inbox_.empty();
    inbox_.push_back(std::move(e));
  }
  if (was_empty) {
    std::lock_guard lock(notifier_mutex_);
    if (notifier_) notifier_();
  }
}

void SessionShared::mark_disconnected() {
  connected_.store(false);
  authenticated_.store(false);
  std::lock_guard lock(outbound_mutex_);
  outbound_.clear();
}

std::optional<std::string> SessionShared::pop_outbound() {
  std::lock_guard lock(outbound_mutex_);
  if (outbound_.empty()) return std::nullopt;
  std::string front = std::move(outbound_.front());
  outbound_.pop_front();
  return front;
}

// ---- handle ---------------------------------------------------------------------

AuthSession AuthSession::spawn(SessionConfig config) {
  auto shared = std::make_shared<SessionShared>(std::move(config));
  try {
    shared->threads().start("auth-socket", [shared] { session::socket_main(shared); });
  } catch (const std::system_error&) {
    base::panic("spawn auth-socket");
  }
  return AuthSession(std::move(shared));
}

void AuthSession::stop() {
  if (!shared_) return;
  shared_->request_stop();
  shared_->threads().join_for(shared_->config().stop_wait, kSessionLogTarget);
  shared_.reset();
}

AuthSession& AuthSession::operator=(AuthSession&& other) noexcept {
  if (this != &other) {
    stop();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

AuthSession::~AuthSession() { stop(); }

}  // namespace auth
