// The "auth-socket" thread: one WebSocket connection at a time, driven by an
// io_context that runs on this thread only. Every network step is an
// asynchronous operation run to its own deadline, so a peer that stalls TCP,
// TLS or the upgrade cannot hold the thread, and a pass never waits on the
// socket for more than 200 ms.
//
// Sections: helpers; connect (TCP, TLS, upgrade, same-origin redirects); the
// pass loop (read, drain, heartbeat); the connection cycle.
//
// This is the only unit of the client that includes Boost.Beast. The
// WebSocket runs straight on the TCP socket (or asio's TLS stream over it):
// every deadline is kept by run_until and every cancellation closes the
// socket, so Beast's timed stream and its write-flattening TLS wrapper would
// only add layers of template code (a third of this unit's compile time)
// without changing what the connection does.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <thread>

#include "auth/endpoint.hpp"
#include "auth/log_target.hpp"
#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "os/thread_name.hpp"

namespace auth::session {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPass = 200ms;
constexpr auto kWriteTimeout = 5s;
constexpr auto kCloseGrace = 1s;
constexpr int kMaxRedirects = 3;
constexpr std::size_t kMaxMessage = 64u << 20;
// A connection on which nothing is heard (no frame, no pong to the pings that
// go with the heartbeats) for three heartbeat periods is taken for dead: a
// service that holds the socket open and answers nothing would otherwise keep
// the client believing it is connected while what it sends is lost. A period
// counts as at least a second here, so that "0" (a heartbeat every pass) does
// not turn every pass into a silence.
constexpr int kSilentPeriods = 3;
constexpr std::chrono::milliseconds kMinSilencePeriod = 1s;

using PlainWs = websocket::stream<tcp::socket>;
using TlsWs = websocket::stream<ssl::stream<tcp::socket>>;

// ---- helpers -----------------------------------------------------------------

std::uint64_t ms_since(Clock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Runs handlers until `done` or the deadline; false when the deadline came.
// With `stop`, also false as soon as a stop is requested (looked at every
// pass), so a connect that stalls does not hold a stopping session.
bool run_until(net::io_context& ioc, const bool& done, Clock::time_point deadline,
               const SessionShared* stop = nullptr) {
  while (!done) {
    const auto now = Clock::now();
    if (now >= deadline || (stop && stop->stop_requested())) return false;
    if (ioc.stopped()) ioc.restart();
    ioc.run_one_until(stop ? std::min(deadline, now + kPass) : deadline);
  }
  return true;
}

// Lets every outstanding operation finish (they were cancelled by a close).
void drain(net::io_context& ioc) {
  ioc.restart();
  ioc.run_for(kCloseGrace);
}

template <class WS>
void close_socket(WS& ws) {
  beast::error_code ignored;
  beast::get_lowest_layer(ws).shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws).close(ignored);
}

std::string bare_host(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

bool is_ip_literal(const std::string& host) {
  beast::error_code ec;
  (void)net::ip::make_address(host, ec);
  return !ec;
}

bool same_text_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The next target when `location` points at the same scheme, host and port
// as `from` (http/https stand for ws/wss); nothing for any other origin.
std::optional<std::string> same_origin_target(const WsAddress& from, std::string_view location) {
  if (!location.empty() && location.front() == '/' && (location.size() < 2 || location[1] != '/'))
    return std::string(location);
  std::string as_ws(location);
  auto swap_prefix = [&](std::string_view http_prefix, std::string_view ws_prefix) {
    if (as_ws.size() >= http_prefix.size() && same_text_nocase(std::string_view(as_ws).substr(0, http_prefix.size()), http_prefix))
      as_ws = std::string(ws_prefix) + as_ws.substr(http_prefix.size());
  };
  swap_prefix("https://", "wss://");
  swap_prefix("http://", "ws://");
  auto to = parse_ws_address(as_ws);
  if (!to || to->tls != from.tls || to->port != from.port || !same_text_nocase(to->host, from.host))
    return std::nullopt;
  return to->target;
}

// UTF-8 text with invalid sequences replaced, cut to its first 300 characters.
std::string body_for_log(std::string_view body) {
  std::string out;
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < body.size() && chars < 300) {
    const auto c = static_cast<unsigned char>(body[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= body.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(body[i + k]) & 0xC0) == 0x80;
    if (ok && len > 1 && !os::is_valid_utf8(body.substr(i, len))) ok = false;
    if (ok) {
      out.append(body.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
    }
    ++chars;
  }
  return base::log_safe(out);
}

// ---- connect -------------------------------------------------------------------

enum class Opened { Ok, Refused, Redirected, Failed };

struct OpenResult {
  Opened status = Opened::Failed;
  unsigned http_status = 0;
  std::string body;
  std::string location;
  std::string error;
};

template <class WS>
OpenResult open(net::io_context& ioc, WS& ws, const WsAddress& addr, Clock::time_point deadline,
                const SessionShared& stop) {
  constexpr bool kTls = std::is_same_v<WS, TlsWs>;
  const std::string host = bare_host(addr.host);
  bool done = false;
  beast::error_code ec;
  auto timed_out = [&](auto&& cancel) {
    cancel();
    run_until(ioc, done, Clock::now() + kCloseGrace);
    OpenResult r;
    r.error = stop.stop_requested() ? "stopped" : "timed out before the WebSocket handshake completed";
    return r;
  };

  tcp::resolver resolver(ioc);
  tcp::resolver::results_type endpoints;
  resolver.async_resolve(host, std::to_string(addr.port), [&](beast::error_code e, tcp::resolver::results_type r) {
    ec = e;
    endpoints = std::move(r);
    done = true;
  });
  if (!run_until(ioc, done, deadline, &stop)) return timed_out([&] { resolver.cancel(); });
  if (ec) return OpenResult{Opened::Failed, 0, {}, {}, ec.message()};

  done = false;
  net::async_connect(beast::get_lowest_layer(ws), endpoints, [&](beast::error_code e, const tcp::endpoint&) {
    ec = e;
    done = true;
  });
  if (!run_until(ioc, done, deadline, &stop)) return timed_out([&] { close_socket(ws); });
  if (ec) return OpenResult{Opened::Failed, 0, {}, {}, ec.message()};

  if constexpr (kTls) {
    auto& tls = ws.next_layer();
    if (!is_ip_literal(host) && !SSL_set_tlsext_host_name(tls.native_handle(), host.c_str()))
      return OpenResult{Opened::Failed, 0, {}, {}, "could not set the TLS server name"};
    tls.set_verify_mode(ssl::verify_peer);
    // The TLS layer reports every refused certificate as "certificate verify
    // failed"; the check that refused it (the chain, or the host name the
    // leaf names) is noted here for the line.
    auto refused_by = std::make_shared<std::string>();
    tls.set_verify_callback([refused_by, host, names = ssl::host_name_verification(host)](
                                bool preverified, ssl::verify_context& ctx) {
      if (!preverified) {
        if (refused_by->empty()) {
          const int err = X509_STORE_CTX_get_error(ctx.native_handle());
          *refused_by = fmt::format("the certificate chain is not trusted ({})", X509_verify_cert_error_string(err));
        }
        return false;
      }
      if (!names(preverified, ctx)) {
        if (refused_by->empty()) *refused_by = fmt::format("the certificate does not name {}", base::log_safe(host, 200));
        return false;
      }
      return true;
    });
    done = false;
    tls.async_handshake(ssl::stream_base::client, [&](beast::error_code e) {
      ec = e;
      done = true;
    });
    if (!run_until(ioc, done, deadline, &stop)) return timed_out([&] { close_socket(ws); });
    if (ec && !refused_by->empty())
      return OpenResult{Opened::Failed, 0, {}, {}, fmt::format("{}: {}", ec.message(), *refused_by)};
    if (ec) return OpenResult{Opened::Failed, 0, {}, {}, ec.message()};
  }

  ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.set(http::field::user_agent, std::string(kUserAgent)); }));
  ws.read_message_max(kMaxMessage);
  ws.text(true);
  const bool default_port = addr.port == (addr.tls ? 443 : 80);
  const std::string host_header = default_port ? addr.host : fmt::format("{}:{}", addr.host, addr.port);
  websocket::response_type res;
  done = false;
  ws.async_handshake(res, host_header, addr.target, [&](beast::error_code e) {
    ec = e;
    done = true;
  });
  if (!run_until(ioc, done, deadline, &stop)) return timed_out([&] { close_socket(ws); });
  if (ec == websocket::error::upgrade_declined) {
    OpenResult r;
    r.http_status = res.result_int();
    r.body = res.body();
    if (r.http_status >= 300 && r.http_status < 400 && res.find(http::field::location) != res.end()) {
      r.status = Opened::Redirected;
      r.location = std::string(res[http::field::location]);
    } else {
      r.status = Opened::Refused;
    }
    return r;
  }
  if (ec) return OpenResult{Opened::Failed, 0, {}, {}, ec.message()};
  return OpenResult{Opened::Ok, 101, {}, {}, {}};
}

// ---- the pass loop ---------------------------------------------------------------

enum class Ended { ConnectFailed, Disconnect, Stopped };

struct ReadState {
  bool pending = false;
  bool done = false;
  beast::error_code ec;
  beast::flat_buffer buffer;
  // When anything last came from the service: a message, a ping or a pong
  // (the stream's control callback writes it, so it lives as long as the
  // stream may call back).
  Clock::time_point heard{};
  // The receiving side was shut to end a close handshake the WebSocket layer
  // started on its own (see the pass loop).
  bool receive_shut = false;
};

template <class WS>
beast::error_code write_text(net::io_context& ioc, WS& ws, std::string_view text) {
  bool done = false;
  beast::error_code ec;
  ws.async_write(net::buffer(text.data(), text.size()), [&](beast::error_code e, std::size_t) {
    ec = e;
    done = true;
  });
  if (!run_until(ioc, done, Clock::now() + kWriteTimeout)) {
    close_socket(ws);
    run_until(ioc, done, Clock::now() + kCloseGrace);
    return beast::error::timeout;
  }
  return ec;
}

template <class WS>
beast::error_code write_ping(net::io_context& ioc, WS& ws) {
  bool done = false;
  beast::error_code ec;
  ws.async_ping({}, [&](beast::error_code e) {
    ec = e;
    done = true;
  });
  if (!run_until(ioc, done, Clock::now() + kWriteTimeout)) {
    close_socket(ws);
    run_until(ioc, done, Clock::now() + kCloseGrace);
    return beast::error::timeout;
  }
  return ec;
}

std::string close_debug(const websocket::close_reason& r) {
  if (r.code == websocket::close_code::none) return "None";
  return fmt::format("Some(CloseFrame {{ code: {}, reason: {} }})", static_cast<unsigned>(r.code),
                     base::debug_quote(std::string_view(r.reason.data(), r.reason.size())));
}

void start_browser(const std::shared_ptr<SessionShared>& shared, std::string uri) {
  try {
    shared->threads().start("auth-browser",
                            [shared, uri = std::move(uri)]() mutable { browser_main(shared, std::move(uri)); });
  } catch (const std::system_error&) {
    base::panic("spawn auth-browser");
  }
}

// `rd` belongs to the caller: a read may still be pending when this returns,
// and it must stay alive until the caller has drained the io_context.
template <class WS>
Ended run_connection(const std::shared_ptr<SessionShared>& shared, net::io_context& ioc, WS& ws,
                     Clock::time_point t_connect, ReadState& rd) {
  SessionShared& s = *shared;
  const SessionConfig& cfg = s.config();
  s.mark_connected();
  base::log::info(kSessionLogTarget, "auth: connected in {} ms; loading stored credential", ms_since(t_connect));
  const auto t_load = Clock::now();
  std::string secret;
  if (auto loaded = registration_secret(cfg.secret_path)) {
    secret = std::move(*loaded);
  } else {
    base::log::warn(kSessionLogTarget, "auth: secret load failed ({}); registering empty", loaded.error().text);
  }
  base::log::info(kSessionLogTarget, "auth: credential loaded in {} ms; sending registration", ms_since(t_load));

  const auto t_send = Clock::now();
  if (auto ec = write_text(ioc, ws, registration_frame(secret))) {
    base::log::warn(kSessionLogTarget, "auth: registration send failed after {} ms: {}; reconnecting", ms_since(t_send),
                    ec.message());
    return Ended::Disconnect;
  }
  secret.assign(secret.size(), '\0');
  const auto t_registered = Clock::now();
  base::log::info(kSessionLogTarget, "auth: registration sent in {} ms; waiting up to {} ms for authentication response",
                  ms_since(t_send), cfg.registration_wait.count());
  bool waiting = true;
  auto t_beat = Clock::now();
  rd.heard = Clock::now();
  ws.control_callback([&rd](websocket::frame_type, beast::string_view) { rd.heard = Clock::now(); });
  const auto silence = kSilentPeriods * std::max(cfg.heartbeat, kMinSilencePeriod);

  for (;;) {
    // a. stop: a close frame without a code, then the socket goes.
    if (s.stop_requested()) {
      bool closed = false;
      ws.async_close(websocket::close_code::none, [&](beast::error_code) { closed = true; });
      run_until(ioc, closed, Clock::now() + kCloseGrace);
      s.mark_disconnected();
      close_socket(ws);
      drain(ioc);
      return Ended::Stopped;
    }
    // b. the registration answer is overdue.
    if (waiting && Clock::now() - t_registered >= cfg.registration_wait) {
      base::log::warn(kSessionLogTarget, "auth: no registration response or browser redirect after {} ms; reconnecting",
                      ms_since(t_registered));
      return Ended::Disconnect;
    }
    // c. one message, waiting at most one pass.
    if (!rd.pending && !rd.done) {
      rd.pending = true;
      ws.async_read(rd.buffer, [&rd](beast::error_code e, std::size_t) {
        rd.ec = e;
        rd.pending = false;
        rd.done = true;
      });
    }
    if (!rd.done) run_until(ioc, rd.done, Clock::now() + kPass);
    if (rd.pending && !rd.receive_shut && !ws.is_open()) {
      // The WebSocket layer is failing the connection by itself (a frame
      // header that declares more than the frame limit, a protocol error)
      // or answering the service's close. Its close handshake then reads
      // until the service closes, which a stalled service never does: what
      // the service sends after this no longer matters, so the receiving
      // side is shut and the read ends now with the layer's own error.
      beast::error_code ignored;
      beast::get_lowest_layer(ws).shutdown(tcp::socket::shutdown_receive, ignored);
      rd.receive_shut = true;
      if (!rd.done) run_until(ioc, rd.done, Clock::now() + kPass);
    }
    if (rd.done) {
      rd.done = false;
      if (!rd.ec) rd.heard = Clock::now();
      if (rd.ec == websocket::error::closed) {
        base::log::info(kSessionLogTarget, "auth: connection closed ({})", close_debug(ws.reason()));
        return Ended::Disconnect;
      }
      if (rd.ec == websocket::error::message_too_big) {
        base::log::warn(kSessionLogTarget,
                        "auth: a frame declaring more than the {} MiB frame limit was refused at its header; "
                        "reconnecting",
                        kMaxMessage >> 20);
        return Ended::Disconnect;
      }
      if (rd.ec) {
        base::log::warn(kSessionLogTarget, "auth: read failed: {}", rd.ec.message());
        return Ended::Disconnect;
      }
      const bool text = ws.got_text();
      std::string frame = beast::buffers_to_string(rd.buffer.data());
      rd.buffer.consume(rd.buffer.size());
      if (text) {
        const auto elapsed = ms_since(t_registered);
        if (auto msg = decode_server_message(frame)) {
          bool answers_registration = false;
          if (auto* reg = std::get_if<Registration>(&msg->body)) {
            base::log::info(kSessionLogTarget, "auth: registration response received {} ms after registration; persisting credential",
                            elapsed);
            persist_secure_id(cfg.secret_path, reg->secure_id);
            s.mark_authenticated();
            base::log::info(kSessionLogTarget, "auth: authenticated as {} (server {})", base::log_safe(reg->user_email),
                            base::log_safe(reg->server_version));
            s.push_event(event::Authenticated{reg->user_email, reg->server_version});
            answers_registration = true;
          } else if (auto* redirect = std::get_if<Redirect>(&msg->body)) {
            base::log::info(kSessionLogTarget, "auth: browser redirect received {} ms after registration; dispatching browser opener",
                            elapsed);
            start_browser(shared, redirect->browse_to_uri);
            answers_registration = true;
          }
          s.push_event(event::Message{std::move(*msg)});
          if (answers_registration) waiting = false;
        } else {
          base::log::warn(kSessionLogTarget, "auth: undecodable message: {}", undecodable_for_log(frame));
        }
      }
    }
    // c2. silence: nothing heard for three heartbeat periods once
    // authenticated (before that the registration wait, or a sign-in that
    // may take as long as the person needs, decides).
    if (s.is_connected() && Clock::now() - rd.heard >= silence) {
      base::log::warn(kSessionLogTarget,
                      "auth: nothing heard from the service for {} ms (no frame, no pong, no heartbeat reply in {} "
                      "heartbeat periods); reconnecting",
                      ms_since(rd.heard), kSilentPeriods);
      return Ended::Disconnect;
    }
    // d. everything queued, one frame at a time.
    while (auto out = s.pop_outbound()) {
      if (auto ec = write_text(ioc, ws, *out)) {
        base::log::warn(kSessionLogTarget, "auth: send failed: {}", ec.message());
        return Ended::Disconnect;
      }
    }
    // e. heartbeat once authenticated.
    if (s.is_connected() && Clock::now() - t_beat >= cfg.heartbeat) {
      t_beat = Clock::now();
      if (auto ec = write_text(ioc, ws, heartbeat_frame(std::chrono::system_clock::now()))) {
        base::log::warn(kSessionLogTarget, "auth: heartbeat failed: {}", ec.message());
        return Ended::Disconnect;
      }
      // A ping rides with each heartbeat: every WebSocket peer answers it,
      // so a live service that has nothing to say is still heard.
      if (auto ec = write_ping(ioc, ws)) {
        base::log::warn(kSessionLogTarget, "auth: heartbeat failed: {}", ec.message());
        return Ended::Disconnect;
      }
    }
    // f. every write above completed before its step went on: nothing to flush.
  }
}

// ---- the connection cycle ---------------------------------------------------------

template <class WS>
Ended attempt_once(const std::shared_ptr<SessionShared>& shared, ssl::context& tls_ctx, WsAddress addr,
                   std::uint32_t& attempt) {
  const auto t_connect = Clock::now();
  const auto deadline = t_connect + shared->config().connect_timeout;
  for (int hop = 0;; ++hop) {
    net::io_context ioc;
    std::optional<WS> ws;
    if constexpr (std::is_same_v<WS, TlsWs>) ws.emplace(ioc, tls_ctx);
    else ws.emplace(ioc);
    OpenResult r = open(ioc, *ws, addr, deadline, *shared);
    if (r.status == Opened::Failed && shared->stop_requested()) {
      close_socket(*ws);
      drain(ioc);
      return Ended::Stopped;
    }
    if (r.status == Opened::Redirected && hop < kMaxRedirects) {
      if (auto target = same_origin_target(addr, r.location)) {
        close_socket(*ws);
        drain(ioc);
        addr.target = std::move(*target);
        continue;
      }
    }
    switch (r.status) {
      case Opened::Refused:
      case Opened::Redirected:
        base::log::warn(kSessionLogTarget, "auth: connect refused: HTTP {} -- {}", r.http_status, body_for_log(r.body));
        close_socket(*ws);
        drain(ioc);
        return Ended::ConnectFailed;
      case Opened::Failed:
        base::log::warn(kSessionLogTarget, "auth: connect failed: {}", r.error);
        close_socket(*ws);
        drain(ioc);
        return Ended::ConnectFailed;
      case Opened::Ok: break;
    }
    attempt = 0;
    ReadState rd;  // outlives the drain below, which completes a pending read
    const Ended ended = run_connection(shared, ioc, *ws, t_connect, rd);
    if (ended == Ended::Disconnect) {
      shared->mark_disconnected();
      shared->push_event(event::Disconnected{});
      close_socket(*ws);
      drain(ioc);
    }
    return ended;
  }
}

}  // namespace

void socket_main(std::shared_ptr<SessionShared> shared) {
  os::set_thread_name("auth-socket");
  SessionShared& s = *shared;
  const SessionConfig& cfg = s.config();
  ssl::context tls_ctx(ssl::context::tls_client);
  tls_ctx.set_verify_mode(ssl::verify_peer);
  // The trust store is read before the first TLS attempt, not at the
  // thread's start: a plain address never needs it, and reading the
  // system's certificates is the slowest step of a start (a stop asked
  // meanwhile would find the thread still inside the TLS library).
  bool trust_loaded = false;
  auto load_trust = [&] {
    if (std::exchange(trust_loaded, true)) return;
    beast::error_code ignored;
    tls_ctx.set_default_verify_paths(ignored);
    if (!cfg.extra_ca_file.empty()) {
      beast::error_code ec;
      tls_ctx.load_verify_file(cfg.extra_ca_file.string(), ec);
      if (ec) base::log::warn(kSessionLogTarget, "auth: could not load {}: {}", base::log_safe(cfg.extra_ca_file.string()), ec.message());
    }
  };
  std::uint32_t attempt = 0;
  for (;;) {
    if (s.stop_requested()) return;
    base::log::info(kSessionLogTarget, "auth: connecting to {}...", endpoint::for_log(cfg.address));
    auto addr = parse_ws_address(cfg.address);
    if (!addr) {
      base::log::warn(kSessionLogTarget, "auth: bad url {}: {}", endpoint::for_log(cfg.address), addr.error());
      if (s.pause_unless_stopped(cfg.reconnect_delay)) return;
      continue;
    }
    if (addr->tls) load_trust();
    const Ended ended = addr->tls ? attempt_once<TlsWs>(shared, tls_ctx, std::move(*addr), attempt)
                                  : attempt_once<PlainWs>(shared, tls_ctx, std::move(*addr), attempt);
    if (ended == Ended::Stopped || s.stop_requested()) return;
    ++attempt;
    s.push_event(event::Reconnecting{attempt});
    base::log::info(kSessionLogTarget, "auth: reconnecting, attempt {}", attempt);
    // The pause ends early for a stop, so the owner's join is not held 5 s.
    if (s.pause_unless_stopped(cfg.reconnect_delay)) return;
  }
}

}  // namespace auth::session
