// The loopback back-end. Sections: gzip; shared state; REST answers; the
// WebSocket session (async on its connection's own io_context); connections
// and the acceptor; the public operations.
#include "fake_backend.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <zlib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fmt/format.h>
#include <iterator>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace fake_backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {
// The connection whose frame the answerer on this thread is answering.
thread_local std::optional<int> answering;
}  // namespace

// ---- gzip -------------------------------------------------------------------------

std::string gzip(std::string_view bytes) {
  z_stream zs{};
  // The 16 added to the window bits of 15 makes zlib write a gzip header and trailer instead of
  // its own wrapper.
  deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // Sized to zlib's worst case for this input, so the single Z_FINISH call below can take all of
  // it in one go; the bound depends on the stream's settings, hence after deflateInit2. The
  // surplus is cut off once total_out is known.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Inflates in pieces of up to 64 KiB and gives nullopt for anything but a complete stream. Empty
// input is refused as well: inflate can make no progress and reports a code other than Z_OK.
// Decoding ends at the first end of stream, and bytes after it are ignored.
std::optional<std::string> gunzip(std::string_view bytes) {
  z_stream zs{};
  // Adding 32 lets zlib detect the wrapper, so zlib-wrapped data is accepted as well as gzip.
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buf[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      return std::nullopt;
    }
    out.append(buf, sizeof buf - zs.avail_out);
    // Input used up with room left in the buffer means no more output can come. A buffer filled to
    // the brim proves nothing, since inflate may still hold output, so that case goes round again.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      return std::nullopt;  // truncated
    }
  }
  inflateEnd(&zs);
  return out;
}

// Names compare without regard to case, and the first match wins when a header is repeated.
std::optional<std::string> Recorded::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < k.size() && same; ++i) same = std::tolower(k[i]) == std::tolower(name[i]);
    if (same) return v;
  }
  return std::nullopt;
}

// `members` is spliced in as raw JSON text without its braces, so the caller must have escaped it:
// type X with members "a":1 gives {"serverOriginatingMessageTypeId":"X","a":1}. Empty members
// leave out the comma too, which keeps the object valid.
std::string server_frame(std::string_view type, std::string_view members) {
  std::string out = "{\"serverOriginatingMessageTypeId\":";
  json::write_string(out, type);
  if (!members.empty()) {
    out.push_back(',');
    out.append(members);
  }
  out.push_back('}');
  return out;
}

// `event` goes in verbatim and must already be a JSON value; only the channel id is escaped here.
std::string event_notification(std::string_view channel_id, std::string_view event) {
  std::string members = "\"subscriptionId\":\"sub-fake\",\"channelId\":";
  json::write_string(members, channel_id);
  members += ",\"event\":";
  members.append(event);
  return server_frame("EventNotificationDTO", members);
}

// The views point at string literals, so the result stays valid after the call. An empty view
// means the type has no automatic answer, and `on_frame` then stays silent.
std::string_view FakeBackend::reply_type_for(std::string_view request_type) {
  static const std::map<std::string_view, std::string_view> kReplies = {
      {"SendEventRequestDTO", "SendEventResponseDTO"},
      {"NewChannelRequestDTO", "NewChannelResponseDTO"},
      {"RemoveChannelRequestDTO", "RemoveChannelResponseDTO"},
      {"RemoveSessionRequestDTO", "RemoveSessionResponseDTO"},
      {"NewSubscriptionRequestDTO", "NewSubscriptionResponseDTO"},
      {"RemoveSubscriptionRequestDTO", "RemoveSubscriptionResponseDTO"},
      {"NewSessionRequestV2DTO", "NewSessionResponseV2DTO"},
  };
  auto it = kReplies.find(request_type);
  return it == kReplies.end() ? std::string_view{} : it->second;
}

// ---- shared state -----------------------------------------------------------------

// What the test API needs of a session, whatever stream it runs over. Used
// on the connection's own thread only.
struct WsSessionBase {
  virtual ~WsSessionBase() = default;
  virtual void send(std::string text) = 0;
  virtual void send_registration() = 0;
  virtual void close(std::optional<std::uint16_t> code) = 0;
  virtual void stall(std::optional<std::uint64_t> declared_length) = 0;
  // Set when `on_frame` answers a registration with the sign-in redirect, cleared by
  // `complete_sign_in`, so that repeated calls of the latter send one registration per redirect.
  bool awaiting_sign_in = false;
  // When the session last put something on the wire for the client (a
  // frame's write started, a ping read and so about to be answered): on the
  // connection's own thread.
  std::chrono::steady_clock::time_point spoke{};
};

// One accepted connection with its own loop and thread. `ioc` stands before `socket` because the
// socket is built on it and must be destroyed first.
struct Conn {
  int id = 0;
  net::io_context ioc;
  tcp::socket socket{ioc};
  std::mutex fd_mutex;
  // A copy of the socket's descriptor, kept so that another thread can shut the connection down
  // without touching the asio object. It still names the right socket after `socket` has been
  // moved into a WebSocket session.
  int fd = -1;
  std::thread thread;
  std::shared_ptr<WsSessionBase> ws;  // set on the connection thread before it is published

  // Shuts down rather than closes: a read or write blocked on the connection's thread returns,
  // while closing stays with the socket's owner. Once `serve` has set -1 this does nothing.
  void shutdown_fd() {
    std::lock_guard lock(fd_mutex);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
};

struct StoredRoute {
  Route route;
  std::string wire_body;  // the body as sent (compressed when gzip)
};

// The wire body is made once here, so a static route is compressed when it is set and not per
// request. A `generated` count replaces the body with that many letters: 3 gives "aaa". `r` is
// moved last because the lines before still read it.
std::shared_ptr<const StoredRoute> stored_route(Route r) {
  auto stored = std::make_shared<StoredRoute>();
  std::string plain = r.generated ? std::string(*r.generated, 'a') : r.body;
  stored->wire_body = r.gzip ? gzip(plain) : std::move(plain);
  stored->route = std::move(r);
  return stored;
}

// Held by shared_ptr because the accept handler and each connection's thread keep their own
// reference. `tls` and `port` are set before the accept thread starts and only read afterwards;
// the members below `mutex` and `cv` are guarded by `mutex`.
struct FakeBackend::Impl : std::enable_shared_from_this<FakeBackend::Impl> {
  net::io_context accept_ioc;
  tcp::acceptor acceptor{accept_ioc};
  std::uint16_t port = 0;
  std::thread accept_thread;
  std::unique_ptr<ssl::context> tls;  // wss only when set

  // Answerers are called with this released, so they may call back into the public operations that
  // lock it.
  mutable std::mutex mutex;
  mutable std::condition_variable cv;
  bool stopping = false;
  // Entries stay after their connection has ended, since `stop` joins the threads through this
  // list. That a session is over therefore shows in a null `Conn::ws`, not in an expired weak_ptr.
  std::list<std::shared_ptr<Conn>> conns;
  int next_conn_id = 0;

  std::map<std::pair<std::string, std::string>, std::shared_ptr<const StoredRoute>> routes;
  std::map<std::pair<std::string, std::string>, FakeBackend::Answerer> answerers;
  std::optional<std::string> bearer;
  std::vector<Recorded> recorded;
  std::vector<FakeBackend::Answered> answered;

  Upgrade upgrade;
  std::deque<Upgrade> upgrade_queue;
  int upgrades = 0;
  RegistrationMode registration_mode = RegistrationMode::Answer;
  RegistrationAnswer registration;
  std::map<std::string, CommandRule, std::less<>> command_rules;
  std::map<std::string, FakeBackend::FrameAnswerer, std::less<>> frame_answerers;
  std::vector<Frame> frames;
  int sessions = 0;
  std::vector<std::weak_ptr<Conn>> ws_conns;
  // Goes up by one for each frame received on any connection, answered or not, so the ids built
  // from it (`sub-7`, `chan-8`) are unique across connections but not consecutive.
  int serial = 0;
  // What each connection follows: the channels of its accepted
  // subscriptions, and each subscription's (connection, channel) by id.
  std::map<int, std::multiset<std::string, std::less<>>> follows;
  std::map<std::string, std::pair<int, std::string>, std::less<>> subscriptions;
  // Channels whose subscriptions wait (`hold_subscriptions`), and the
  // subscriptions waiting: the connection, the request's text and the
  // serial its answer takes.
  struct HeldSubscription {
    // Weak, so that a waiting subscription does not keep its connection alive.
    std::weak_ptr<Conn> conn;
    int id = 0;
    std::string channel;
    std::string text;
    std::string correlation;
    int n = 0;
  };
  std::set<std::string, std::less<>> held_channels;
  std::vector<HeldSubscription> held;

  // The shared handle of a connection, under `mutex`.
  std::weak_ptr<Conn> conn_of(const Conn& c) const {
    // The session knows its connection only by reference, so the owning pointer is looked up by
    // address.
    for (const auto& p : conns)
      if (p.get() == &c) return p;
    return {};
  }

  // The channel a subscribe request names, when it names one as text.
  static std::optional<std::string> subscribed_channel(const std::string& text) {
    // A frame without a readable channel gives nullopt, which means it cannot be held and takes
    // the ordinary answer path.
    auto doc = json::parse(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    const json::Value* c = doc->get("channelId");
    if (c == nullptr || !c->is_string()) return std::nullopt;
    return c->as_string();
  }

  void start_accept();
  void serve(std::shared_ptr<Conn> conn);
  bool serve_rest(Conn& conn, http::request<http::string_body>& req);
  void serve_upgrade(const std::shared_ptr<Conn>& conn, http::request<http::string_body> req);
  void serve_tls(const std::shared_ptr<Conn>& conn);
  Upgrade next_upgrade();
  template <class Session>
  void run_session(const std::shared_ptr<Conn>& conn, const std::shared_ptr<Session>& session,
                   const http::request<http::string_body>& req);

  // Records what a subscribe or unsubscribe frame of connection `id` that
  // the automatic answer takes (as reply `n`) changes in what it follows.
  // Under `mutex`.
  void note_follow(int id, const std::string& type, const std::string& text, const std::optional<CommandRule>& rule,
                   int n) {
    // No rule counts as acceptance. A rule's delay plays no part: the subscription is followed
    // from the frame's arrival on, even if its answer goes out later.
    const bool accepted = !rule || (!rule->drop && rule->response_type == "Accept");
    auto doc = json::parse(text);
    if (!accepted || !doc || !doc->is_object()) return;
    if (type == "NewSubscriptionRequestDTO") {
      const json::Value* c = doc->get("channelId");
      if (c == nullptr || !c->is_string()) return;
      follows[id].insert(c->as_string());
      // Must match the id that `command_reply` builds from the same `n`; otherwise a later
      // unsubscribe would not find its entry. Reply 7 is `sub-7` in both places.
      subscriptions[fmt::format("sub-{}", n)] = {id, c->as_string()};
    } else if (type == "RemoveSubscriptionRequestDTO") {
      const json::Value* sub = doc->get("subscriptionId");
      if (sub == nullptr || !sub->is_string()) return;
      // An id that was never given out, or was already removed, changes nothing.
      auto it = subscriptions.find(sub->as_string());
      if (it == subscriptions.end()) return;
      auto& followed = follows[it->second.first];
      // Erasing by iterator takes out one entry, where erasing by key would take them all. With
      // two subscriptions to the same channel, removing one leaves the connection following it.
      if (auto f = followed.find(it->second.second); f != followed.end()) followed.erase(f);
      subscriptions.erase(it);
    }
  }

  // Sleeps up to `d`; false when the server is stopping.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex);
    // `wait_for` returns the predicate's value, so this is true when the time ran out and false
    // when `stop` cut the sleep short. Notifications for other changes do not end it, as the
    // predicate is still false.
    return !cv.wait_for(lock, d, [&] { return stopping; });
  }
};

// ---- REST answers -------------------------------------------------------------------

namespace {

std::string reason_text(unsigned status) {
  return std::string(http::obsolete_reason(static_cast<http::status>(status)));
}

// Blocks until all bytes are written. False means the connection is of no more use and the caller
// gives it up.
bool write_all(tcp::socket& s, std::string_view bytes) {
  beast::error_code ec;
  net::write(s, net::buffer(bytes.data(), bytes.size()), ec);
  return !ec;
}

// The automatic answer of type `reply` to the command of `correlation`,
// the back-end's `n`th frame: what the service made for it is named by `n`.
std::string command_reply(std::string_view reply, std::string_view correlation, std::string_view response_type,
                          int n) {
  std::string members = "\"correlationId\":";
  json::write_string(members, correlation);
  members += ",\"responseType\":";
  json::write_string(members, response_type);
  // The ids depend on the reply's type alone and are added whatever the response type says. The
  // doubled braces further down are fmt's escape for literal ones; with `n` 4 the session gets
  // sess-4, in-4 and out-4.
  if (reply == "NewSubscriptionResponseDTO") members += fmt::format(",\"subscriptionId\":\"sub-{}\"", n);
  if (reply == "NewChannelResponseDTO") members += fmt::format(",\"channelId\":\"chan-{}\"", n);
  if (reply == "NewSessionResponseV2DTO")
    members += fmt::format(
        ",\"sessionId\":\"sess-{0}\",\"sessionData\":{{\"inputChannelId\":\"in-{0}\",\"outputChannelId\":\"out-{0}\"}}", n);
  return server_frame(reply, members);
}

}  // namespace

// Handles one request, blocking, on the connection's thread. The result tells `serve` whether to
// read another request from the socket; false ends the connection, be it for an error, a stop, an
// abrupt close or a client that does not want keep-alive.
bool FakeBackend::Impl::serve_rest(Conn& conn, http::request<http::string_body>& req) {
  Recorded rec;
  rec.method = std::string(req.method_string());
  rec.target = std::string(req.target());
  for (const auto& f : req) rec.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  rec.body = std::move(req.body());
  bool bad_body = false;
  if (auto enc = rec.header("Content-Encoding"); enc && *enc == "gzip") {
    rec.body_was_gzip = true;
    // The record keeps the inflated text, so tests compare plain bodies. If inflating fails it
    // keeps the bytes as received and the answer becomes 400.
    if (auto plain = gunzip(rec.body)) rec.body = std::move(*plain);
    else bad_body = true;
  }
  // Without a '?' find gives npos and the whole target is the path; "/a?x=1" gives "/a".
  const std::string path = rec.target.substr(0, rec.target.find('?'));
  std::shared_ptr<const StoredRoute> route;
  FakeBackend::Answerer answerer;
  bool authorised = true;
  {
    std::lock_guard lock(mutex);
    // A missing header compares unequal to the expected text and so counts as unauthorised.
    if (bearer) authorised = rec.header("Authorization") == "Bearer " + *bearer;
    // What answers the whole target (with its query) before what answers
    // the path; at each, a static route before an answerer.
    for (const std::string* key : {static_cast<const std::string*>(&rec.target), &path}) {
      if (auto it = routes.find({rec.method, *key}); it != routes.end()) {
        route = it->second;
        break;
      }
      if (auto a = answerers.find({rec.method, *key}); a != answerers.end()) {
        answerer = a->second;
        break;
      }
    }
    // Recorded before any answer is chosen, so refused and unrouted requests show up too, and
    // `wait_for_requests` can return while the answer is still on its way.
    recorded.push_back(rec);
  }
  cv.notify_all();
  // Called outside the lock on this connection's thread, so a slow answerer holds up only this
  // connection. It runs even for a request that is then refused with 400 or 401.
  if (answerer) route = stored_route(answerer(rec));

  unsigned status = 200;
  // Only a view: it points at a literal, at `scratch` or at the stored route's wire body. All of
  // them last to the end of the function, the last because `route` keeps its own reference even if
  // the entry is replaced meanwhile.
  std::string_view body;
  std::string scratch;
  std::vector<std::pair<std::string, std::string>> extra;
  // The order decides which fault is reported: an unreadable body before a missing token, and both
  // before a missing route.
  if (bad_body) {
    status = 400;
    body = "request body is not valid gzip";
  } else if (!authorised) {
    status = 401;
    body = "unauthorized";
  } else if (!route) {
    status = 404;
    scratch = fmt::format("no route for {} {}", rec.method, path);
    body = scratch;
  } else {
    const Route& r = route->route;
    // Leaving here or by the abrupt close sends no byte and adds no entry to `answered`, though
    // the request is already in `recorded`.
    if (r.delay_before_headers.count() > 0 && !pause(r.delay_before_headers)) return false;
    if (r.close_abruptly) return false;
    status = r.status;
    body = route->wire_body;
    extra = r.headers;
    if (r.gzip) extra.emplace_back("Content-Encoding", "gzip");
  }
  {
    std::lock_guard lock(mutex);
    // Entered before the first byte is written, so a client that has seen the answer will also
    // find it in this list.
    answered.push_back(FakeBackend::Answered{rec.method, rec.target, status});
  }
  std::string head = fmt::format("HTTP/1.1 {} {}\r\nContent-Length: {}\r\nContent-Type: application/json\r\n", status,
                                 reason_text(status), body.size());
  for (const auto& [k, v] : extra) head += fmt::format("{}: {}\r\n", k, v);
  head += "\r\n";
  const auto mid = route ? route->route.delay_mid_body : std::chrono::milliseconds(0);
  // Up to 65536 bytes are copied behind the head; a larger body is written on its own and spared
  // the copy.
  if (mid.count() <= 0 && body.size() <= (64u << 10)) {
    head.append(body);  // one write for a small answer
    return write_all(conn.socket, head) && req.keep_alive();
  }
  if (!write_all(conn.socket, head)) return false;
  // A body of 0 or 1 bytes cannot be split, so it goes out without the pause. Five bytes are sent
  // as two, then three after the delay, while Content-Length has already announced all five.
  if (mid.count() > 0 && body.size() > 1) {
    const std::size_t half = body.size() / 2;
    if (!write_all(conn.socket, body.substr(0, half)) || !pause(mid)) return false;
    return write_all(conn.socket, body.substr(half)) && req.keep_alive();
  }
  return write_all(conn.socket, body) && req.keep_alive();
}

// ---- the WebSocket session ------------------------------------------------------------

template <class Stream>
struct WsSession : WsSessionBase, std::enable_shared_from_this<WsSession<Stream>> {
  // The trailing arguments build the stream under the WebSocket: a socket alone for the plain
  // case, a socket and the TLS context for wss.
  template <class... Args>
  WsSession(FakeBackend::Impl& impl, Conn& conn, Args&&... args)
      : impl(impl), conn(conn), ws(std::forward<Args>(args)...) {}

  // Plain references suffice because the connection's thread holds shared pointers to both for as
  // long as it runs the session.
  FakeBackend::Impl& impl;
  Conn& conn;
  websocket::stream<Stream> ws;
  beast::flat_buffer buffer;
  // Beast allows one write at a time, so texts wait here. The front one stays in place until its
  // write completes, since the write reads straight from it; push_back on a deque does not move
  // existing elements.
  std::deque<std::string> queue;
  bool writing = false;
  bool registered_seen = false;
  // Set once by `close` or `stall` and never reset. From then on `send` drops its text and a
  // second `close` or `stall` does nothing.
  bool closing = false;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> stall_hold;

  // The base depends on the template parameter, so its member would not be found by an unqualified
  // call; this forwards to it.
  std::shared_ptr<WsSession> shared_from_this() { return std::enable_shared_from_this<WsSession>::shared_from_this(); }

  // All below run on the connection's io_context.
  void start() {
    spoke = Clock::now();  // the upgrade's answer
    // Capturing plain `this` is enough, as the callback is stored in the session's own stream and
    // goes with it.
    ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::ping) spoke = Clock::now();  // the pong goes next
    });
    read();
  }

  void read() {
    // The handler's reference keeps the session alive while a read is pending. On an error no new
    // read is started, and once nothing else is pending the connection's loop runs out.
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      std::string text = beast::buffers_to_string(self->buffer.data());
      self->buffer.consume(self->buffer.size());
      self->on_frame(std::move(text));
      // The next read starts only after the frame has been handled, so frames are dealt with one
      // by one in the order they came.
      self->read();
    });
  }

  void send(std::string text) override {
    if (closing) return;
    queue.push_back(std::move(text));
    // With a write under way its completion handler picks the new text up; starting a second one
    // here would overlap the two.
    if (!writing) write_next();
  }

  void write_next() {
    if (queue.empty()) {
      writing = false;
      return;
    }
    writing = true;
    spoke = Clock::now();
    ws.text(true);
    ws.async_write(net::buffer(queue.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      // The finished text goes first, whether it succeeded or not. After an error the rest is
      // dropped too, as the stream can no longer carry it.
      self->queue.pop_front();
      if (ec) {
        self->queue.clear();
        self->writing = false;
        return;
      }
      self->write_next();
    });
  }

  void send_registration() override {
    RegistrationAnswer a;
    {
      // Read at the moment of sending, so an answer set between the redirect and
      // `complete_sign_in` is the one the client gets.
      std::lock_guard lock(impl.mutex);
      a = impl.registration;
    }
    std::string members = "\"userEmail\":";
    json::write_string(members, a.user_email);
    members += ",\"secureId\":";
    json::write_string(members, a.secure_id);
    members += ",\"serverVersion\":";
    json::write_string(members, a.server_version);
    send(server_frame("AuthIdRegistrationResponse", members));
  }

  // Records a frame and decides its answer. The order of precedence is: the first registration
  // request, a frame answerer, a held subscription, then the automatic answer with its rule. Text
  // that is not a JSON object is still recorded, with an empty type.
  void on_frame(std::string text) {
    std::string type;
    std::string correlation;
    if (auto doc = json::parse(text); doc && doc->is_object()) {
      if (auto* t = doc->get("clientOriginatingMessageTypeId"); t && t->is_string()) type = t->as_string();
      if (auto* c = doc->get("correlationId"); c && c->is_string()) correlation = c->as_string();
    }
    RegistrationMode mode;
    std::optional<CommandRule> rule;
    FakeBackend::FrameAnswerer answerer;
    int n = 0;
    bool held = false;
    {
      // One lock covers the record, the choice of answer and the hold, so `release_subscriptions`
      // cannot slip in between the check of the held channels and the entry in `held`.
      std::lock_guard lock(impl.mutex);
      impl.frames.push_back(Frame{conn.id, type, text, Clock::now()});
      mode = impl.registration_mode;
      if (auto it = impl.command_rules.find(type); it != impl.command_rules.end()) rule = it->second;
      if (auto it = impl.frame_answerers.find(type); it != impl.frame_answerers.end()) answerer = it->second;
      n = ++impl.serial;
      // A rule or an answerer for this type takes precedence over holding.
      if (!answerer && !rule && type == "NewSubscriptionRequestDTO" && !impl.held_channels.empty()) {
        const std::optional<std::string> channel = FakeBackend::Impl::subscribed_channel(text);
        if (channel && impl.held_channels.contains(*channel)) {
          held = true;
          impl.held.push_back(
              FakeBackend::Impl::HeldSubscription{impl.conn_of(conn), conn.id, *channel, text, correlation, n});
        }
      }
      // With an answerer nothing is noted, so such a subscription does not make `publish` reach
      // the connection. A held one is noted on its release.
      if (!answerer && !held) impl.note_follow(conn.id, type, text, rule, n);
    }
    impl.cv.notify_all();

    // Only the first such request of a session is handled here, and in a mode other than the two
    // below it gets no answer. A repeated one falls through and, having no automatic reply, is
    // answered only by a frame answerer.
    if (type == "AuthIdRegistrationRequest" && !registered_seen) {
      registered_seen = true;
      if (mode == RegistrationMode::Answer) {
        send_registration();
      } else if (mode == RegistrationMode::SignInRedirect) {
        awaiting_sign_in = true;
        send(server_frame("AuthElevationRedirectRequest",
                          "\"correlationId\":\"sign-in-1\",\"browseToUri\":\"https://sign-in.example.test/start?s=1\""));
      }
      return;
    }
    if (answerer) {
      // Lets `answering_connection` tell the answerer which connection it serves; cleared right
      // after, so the value does not linger on this thread.
      answering = conn.id;
      std::vector<std::string> answers = answerer(text);
      answering.reset();
      for (std::string& f : answers) send(std::move(f));
      return;
    }
    if (held) return;  // answered by `release_subscriptions`
    const std::string_view reply = FakeBackend::reply_type_for(type);
    if (reply.empty()) return;
    const CommandRule r = rule.value_or(CommandRule{});
    if (r.drop) return;
    std::string frame = command_reply(reply, correlation, r.response_type, n);
    if (r.delay.count() <= 0) {
      send(std::move(frame));
      return;
    }
    // The timer runs on the connection's own loop, so reading goes on meanwhile and later frames
    // may be answered first. The handler holds the timer itself, because destroying it would
    // cancel the wait.
    auto timer = std::make_shared<net::steady_timer>(conn.ioc, r.delay);
    timer->async_wait([self = shared_from_this(), timer, frame = std::move(frame)](beast::error_code ec) mutable {
      if (!ec) self->send(std::move(frame));
    });
  }

  // Stops reading (so no ping is answered) and sending, keeping the socket
  // open; with a length, first writes a text frame header that declares
  // that many payload bytes, none of which follow.
  void stall(std::optional<std::uint64_t> declared_length) override {
    if (closing) return;
    closing = true;
    // The connection's loop would end (and close the socket) once nothing
    // is pending: the guard holds it, and the connection this session,
    // until stop().
    stall_hold.emplace(conn.ioc.get_executor());
    beast::error_code ignored;
    // The pending read completes with an error and its handler does not start another, which is
    // what ends the reading.
    beast::get_lowest_layer(ws).cancel(ignored);
    if (!declared_length) return;
    // 0x81 is a final text frame; 0x7f is no mask and the length code 127, which says that the
    // length follows in eight bytes.
    auto header = std::make_shared<std::string>("\x81\x7f");
    // Highest byte first, as the protocol requires: 65536 becomes 00 00 00 00 00 01 00 00.
    for (int shift = 56; shift >= 0; shift -= 8)
      header->push_back(static_cast<char>((*declared_length >> shift) & 0xFF));
    // Written to the layer below the WebSocket, as the stream would otherwise frame these bytes
    // itself; over TLS they are still encrypted. The handler's copy of `header` keeps the bytes in
    // place until the write is done.
    net::async_write(ws.next_layer(), net::buffer(*header),
                     [self = shared_from_this(), header](beast::error_code, std::size_t) {});
  }

  void close(std::optional<std::uint16_t> code) override {
    if (closing) return;
    closing = true;
    websocket::close_reason reason;
    // Without a code the close frame is sent with an empty payload.
    if (code) reason.code = *code;
    ws.async_close(reason, [self = shared_from_this()](beast::error_code) {});
  }
};

// Counts the attempt and picks its treatment: queued entries are used up one by one, then the
// standing one applies each time. With one queued Refuse and a standing Accept, the first attempt
// is refused and the second accepted.
Upgrade FakeBackend::Impl::next_upgrade() {
  Upgrade u;
  {
    std::lock_guard lock(mutex);
    ++upgrades;
    if (!upgrade_queue.empty()) {
      u = std::move(upgrade_queue.front());
      upgrade_queue.pop_front();
    } else {
      u = upgrade;
    }
  }
  cv.notify_all();
  return u;
}

void FakeBackend::Impl::serve_upgrade(const std::shared_ptr<Conn>& conn, http::request<http::string_body> req) {
  const Upgrade u = next_upgrade();
  switch (u.mode) {
    case UpgradeMode::Stall: {
      // Sends nothing and keeps the socket open until `stop` wakes it; the wait releases the
      // mutex, so other connections go on.
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return stopping; });
      return;
    }
    case UpgradeMode::Refuse:
    case UpgradeMode::Redirect: {
      // Both modes share the head. A redirect has a Location and a length of 0, a refusal its own
      // body; returning afterwards lets `serve` close the socket as announced.
      std::string head = fmt::format("HTTP/1.1 {} {}\r\nContent-Length: {}\r\nConnection: close\r\n", u.status,
                                     reason_text(u.status), u.mode == UpgradeMode::Refuse ? u.body.size() : 0);
      if (u.mode == UpgradeMode::Redirect) head += fmt::format("Location: {}\r\n", u.location);
      head += "\r\n";
      if (u.mode == UpgradeMode::Refuse) head += u.body;
      write_all(conn->socket, head);
      return;
    }
    case UpgradeMode::Accept: break;
  }
  // The socket moves into the session, which leaves `conn->socket` closed; `conn->fd` still names
  // the descriptor, so `shutdown_fd` keeps working.
  run_session(conn, std::make_shared<WsSession<tcp::socket>>(*this, *conn, std::move(conn->socket)), req);
}

// Over TLS only the WebSocket is served, and every upgrade is accepted.
void FakeBackend::Impl::serve_tls(const std::shared_ptr<Conn>& conn) {
  using TlsStream = ssl::stream<tcp::socket>;
  // Made before the handshake, because the TLS stream lives inside the session and the handshake
  // has to run on that very stream.
  auto session = std::make_shared<WsSession<TlsStream>>(*this, *conn, std::move(conn->socket), *tls);
  beast::error_code ec;
  session->ws.next_layer().handshake(ssl::stream_base::server, ec);
  if (ec) return;
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  http::read(session->ws.next_layer(), buffer, req, ec);
  // A plain request over TLS gets no HTTP answer; the connection just ends.
  if (ec || !websocket::is_upgrade(req)) return;
  (void)next_upgrade();
  run_session(conn, session, req);
}

template <class Session>
void FakeBackend::Impl::run_session(const std::shared_ptr<Conn>& conn, const std::shared_ptr<Session>& session,
                                    const http::request<http::string_body>& req) {
  beast::error_code ec;
  // Blocks until the upgrade's answer is written, so the session is counted only once the client
  // can have it.
  session->ws.accept(req, ec);
  if (ec) return;
  {
    std::lock_guard lock(mutex);
    conn->ws = session;
    ++sessions;
    ws_conns.push_back(conn);
    // The loop is not entered once a stop has begun: `restart` below would lift the stopped state
    // that `stop` gives the loop.
    if (stopping) return;
  }
  cv.notify_all();
  // Queues the first read, so that `run` finds work; without any it would return at once. `run`
  // then occupies this thread until nothing is pending or `stop` ends it.
  session->start();
  conn->ioc.restart();
  conn->ioc.run();
  {
    std::lock_guard lock(mutex);
    // The entry in `conns` outlives the session, so its reference has to be dropped here. Steps
    // posted later see the null pointer and do nothing.
    conn->ws.reset();
  }
}

// ---- connections and the acceptor -------------------------------------------------------

void FakeBackend::Impl::serve(std::shared_ptr<Conn> conn) {
  // Shared by all requests of the connection, since a read may take in the beginning of the next
  // one.
  beast::flat_buffer buffer;
  if (tls) serve_tls(conn);
  while (!tls) {
    // A parser serves one message only, hence a fresh one each time round. The limit is raised to
    // 256 MiB because Beast's default for requests is far lower.
    http::request_parser<http::string_body> parser;
    parser.body_limit(256u << 20);
    beast::error_code ec;
    http::read(conn->socket, buffer, parser, ec);
    if (ec) break;
    auto req = parser.release();
    if (websocket::is_upgrade(req)) {
      serve_upgrade(conn, std::move(req));
      break;
    }
    if (!serve_rest(*conn, req)) break;
  }
  // Another thread may be in `shutdown_fd`. For a socket still held here, the descriptor is
  // withdrawn under the same lock before it is closed, so a number the system has reused is not
  // shut down by mistake.
  std::lock_guard lock(conn->fd_mutex);
  conn->fd = -1;
  beast::error_code ignored;
  if (conn->socket.is_open()) {
    conn->socket.shutdown(tcp::socket::shutdown_both, ignored);
    conn->socket.close(ignored);
  }
}

void FakeBackend::Impl::start_accept() {
  auto conn = std::make_shared<Conn>();
  // The new socket is created on the connection's own loop, so its asynchronous work runs on the
  // connection's thread and not on the acceptor's.
  acceptor.async_accept(conn->ioc, [self = shared_from_this(), conn](beast::error_code ec, tcp::socket socket) {
    // Ends the chain of accepts: no new one is started, the accept loop runs out of work and its
    // thread finishes, which `stop` waits for.
    if (ec) return;
    {
      std::lock_guard lock(self->mutex);
      if (self->stopping) return;
      conn->id = ++self->next_conn_id;
      conn->socket = std::move(socket);
      beast::error_code ignored;
      conn->socket.set_option(tcp::no_delay(true), ignored);  // answers are written in pieces
      conn->fd = conn->socket.native_handle();
      self->conns.push_back(conn);
      // Started under the lock together with the entry in `conns`, so whoever copies the list
      // finds each thread already in place to be joined. The thread's own references keep the
      // back-end's state and the connection alive.
      conn->thread = std::thread([self, conn] { self->serve(conn); });
    }
    self->start_accept();
  });
}

// ---- public operations --------------------------------------------------------------------

FakeBackend::FakeBackend(std::optional<TlsFiles> tls, std::uint16_t port) : impl_(std::make_shared<Impl>()) {
  // Files that cannot be loaded make the constructor throw before a thread has been started.
  if (tls) {
    impl_->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(tls->certificate_chain);
    impl_->tls->use_private_key_file(tls->private_key, ssl::context::pem);
  }
  tcp::endpoint ep(net::ip::make_address("127.0.0.1"), port);
  impl_->acceptor.open(ep.protocol());
  // A program the test starts (a death test's child) does not inherit the
  // listener: a back-end stopped in the test's process frees its port.
  ::fcntl(impl_->acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
  // Has to come before bind to have an effect; it lets a fixed port be taken again soon after an
  // earlier listener has gone.
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen(net::socket_base::max_listen_connections);
  // Read back because port 0 asks the system for a free one.
  impl_->port = impl_->acceptor.local_endpoint().port();
  // The first accept must be pending before the thread calls `run`, which would otherwise return
  // for lack of work.
  impl_->start_accept();
  impl_->accept_thread = std::thread([impl = impl_] { impl->accept_ioc.run(); });
}

FakeBackend::~FakeBackend() { stop(); }

// Ends everything in order: waiters, acceptor, connections, threads. A second call returns at
// once, so the destructor may follow an explicit stop. Not to be called from an answerer: that
// runs on a connection's thread, which this would then try to join.
void FakeBackend::stop() {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
  }
  impl_->cv.notify_all();
  // Closed on the accept thread, since the acceptor is in use there and asio objects must not be
  // shared between threads without care.
  net::post(impl_->accept_ioc, [impl = impl_] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
  });
  // After this no connection can be added, so the copy taken next is complete.
  impl_->accept_thread.join();
  std::list<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard lock(impl_->mutex);
    // Copied so that the joins happen without the lock: a session takes it as it ends, and joining
    // while holding it would deadlock.
    conns = impl_->conns;
  }
  for (auto& c : conns) {
    // Both are needed: the shutdown frees a thread blocked in a synchronous read or write, and
    // stopping the loop ends a session that has a stall guard or a timer pending.
    c->shutdown_fd();
    c->ioc.stop();
  }
  for (auto& c : conns)
    if (c->thread.joinable()) c->thread.join();
}

std::uint16_t FakeBackend::port() const { return impl_->port; }
std::string FakeBackend::rest_url() const { return fmt::format("http://127.0.0.1:{}", impl_->port); }
// The path is for the client's sake; an upgrade is served on any target.
std::string FakeBackend::chat_url() const {
  return fmt::format("{}://127.0.0.1:{}/chat", impl_->tls ? "wss" : "ws", impl_->port);
}

void FakeBackend::route(std::string method, std::string path, Route r) {
  // Compressed before the lock is taken, so a large body does not hold up the connections.
  auto stored = stored_route(std::move(r));
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(stored);
}

// A static route under the same method and path still comes first.
void FakeBackend::answer(std::string method, std::string path, Answerer answerer) {
  std::lock_guard lock(impl_->mutex);
  impl_->answerers[{std::move(method), std::move(path)}] = std::move(answerer);
}

// Removes and hands over whatever answers this key, for instance to wrap it and set it again with
// `answer`. A static route comes back as an answerer that returns it, and an answerer hidden
// behind it is removed as well. nullopt means there was none.
std::optional<FakeBackend::Answerer> FakeBackend::take_answer(const std::string& method, const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  if (auto it = impl_->routes.find({method, path}); it != impl_->routes.end()) {
    std::shared_ptr<const StoredRoute> stored = it->second;
    impl_->routes.erase(it);
    impl_->answerers.erase({method, path});
    return Answerer([stored](const Recorded&) { return stored->route; });
  }
  if (auto it = impl_->answerers.find({method, path}); it != impl_->answerers.end()) {
    Answerer a = std::move(it->second);
    impl_->answerers.erase(it);
    return a;
  }
  return std::nullopt;
}

// nullopt switches the check off.
void FakeBackend::require_bearer(std::optional<std::string> token) {
  std::lock_guard lock(impl_->mutex);
  impl_->bearer = std::move(token);
}

std::vector<Recorded> FakeBackend::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::vector<FakeBackend::Answered> FakeBackend::answered() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->answered;
}

// `n` counts all requests since the start, so earlier ones count and the call may return at once.
bool FakeBackend::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->cv.wait_for(lock, timeout, [&] { return impl_->recorded.size() >= n; });
}

void FakeBackend::set_upgrade(Upgrade u) {
  std::lock_guard lock(impl_->mutex);
  impl_->upgrade = std::move(u);
}

void FakeBackend::queue_upgrade(Upgrade u) {
  std::lock_guard lock(impl_->mutex);
  impl_->upgrade_queue.push_back(std::move(u));
}

void FakeBackend::set_registration(RegistrationMode mode, RegistrationAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->registration_mode = mode;
  impl_->registration = std::move(answer);
}

// Replaces an earlier rule for the type. It matters only for types that `reply_type_for` knows,
// and only where no frame answerer is set.
void FakeBackend::set_command_rule(std::string request_type, CommandRule rule) {
  std::lock_guard lock(impl_->mutex);
  impl_->command_rules[std::move(request_type)] = rule;
}

void FakeBackend::answer_frames(std::string type, FrameAnswerer answerer) {
  std::lock_guard lock(impl_->mutex);
  impl_->frame_answerers[std::move(type)] = std::move(answerer);
}

// `nth` counts from 1 over all frames since the start, so one that came before the call is found
// at once. The frame is copied under the lock, because the vector may grow as soon as it is
// released. nullopt means the time ran out.
std::optional<Frame> FakeBackend::wait_for_frame(std::string_view type, std::chrono::milliseconds timeout,
                                                 std::size_t nth) const {
  std::unique_lock lock(impl_->mutex);
  std::optional<Frame> found;
  impl_->cv.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& f : impl_->frames) {
      if (f.type == type && ++seen == nth) {
        found = f;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<Frame> FakeBackend::frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frames;
}

std::size_t FakeBackend::count_frames(std::string_view type) const {
  std::lock_guard lock(impl_->mutex);
  std::size_t n = 0;
  for (const auto& f : impl_->frames) n += f.type == type;
  return n;
}

namespace {
// Runs `f` for each live session on that session's own thread, where its members may be touched
// without a lock. It only posts: `f` may run after this has returned, so it must own what it uses.
template <class F>
void for_each_session(FakeBackend::Impl& impl, F f) {
  std::vector<std::shared_ptr<Conn>> live;
  {
    std::lock_guard lock(impl.mutex);
    for (auto& w : impl.ws_conns)
      if (auto c = w.lock()) live.push_back(std::move(c));
  }
  // The posted step holds its connection weakly: one that lands after the
  // connection's loop ended must not keep the connection (and its loop) alive.
  for (auto& c : live) {
    net::post(c->ioc, [weak = std::weak_ptr<Conn>(c), f] {
      if (auto conn = weak.lock(); conn && conn->ws) f(*conn->ws);
    });
  }
}
}  // namespace

void FakeBackend::push(std::string text) {
  for_each_session(*impl_, [text](WsSessionBase& s) { s.send(text); });
}

// Who follows the channel is settled at the time of the call. A connection with several
// subscriptions to it gets the text once.
void FakeBackend::publish(std::string_view channel, std::string text, std::optional<int> except) {
  std::vector<std::shared_ptr<Conn>> followers;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& w : impl_->ws_conns) {
      auto c = w.lock();
      // An unset `except` equals no id, so nobody is left out then.
      if (!c || c->id == except) continue;
      auto f = impl_->follows.find(c->id);
      if (f != impl_->follows.end() && f->second.contains(channel)) followers.push_back(std::move(c));
    }
  }
  for (auto& c : followers) {
    net::post(c->ioc, [weak = std::weak_ptr<Conn>(c), text] {
      if (auto conn = weak.lock(); conn && conn->ws) conn->ws->send(text);
    });
  }
}

// Affects requests that arrive from now on; subscriptions already accepted stay in force.
void FakeBackend::hold_subscriptions(std::string channel) {
  std::lock_guard lock(impl_->mutex);
  impl_->held_channels.insert(std::move(channel));
}

void FakeBackend::release_subscriptions(std::string_view channel) {
  std::vector<Impl::HeldSubscription> released;
  {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->held_channels.find(channel); it != impl_->held_channels.end()) impl_->held_channels.erase(it);
    // Stable, so the answers go out in the order of the requests. Held a1, b1, a2: releasing
    // channel a leaves b1 and answers a1, then a2.
    auto moved = std::stable_partition(impl_->held.begin(), impl_->held.end(),
                                       [&](const Impl::HeldSubscription& h) { return h.channel != channel; });
    released.assign(std::make_move_iterator(moved), std::make_move_iterator(impl_->held.end()));
    impl_->held.erase(moved, impl_->held.end());
    // In force from the answer on, as the service takes it.
    for (const Impl::HeldSubscription& h : released)
      impl_->note_follow(h.id, "NewSubscriptionRequestDTO", h.text, std::nullopt, h.n);
  }
  impl_->cv.notify_all();
  for (Impl::HeldSubscription& h : released) {
    auto c = h.conn.lock();
    if (!c) continue;
    // Uses the serial taken when the request arrived, so the id in the answer is the one
    // `note_follow` has just stored.
    net::post(c->ioc, [weak = h.conn, frame = command_reply("NewSubscriptionResponseDTO", h.correlation, "Accept", h.n)] {
      if (auto conn = weak.lock(); conn && conn->ws) conn->ws->send(frame);
    });
  }
}

bool FakeBackend::wait_for_held_subscriptions(std::string_view channel, std::size_t n,
                                              std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Counts those waiting now, not those ever held; a release brings the number down again.
  return impl_->cv.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(impl_->held.begin(), impl_->held.end(), [&](const auto& h) {
             return h.channel == channel;
           })) >= n;
  });
}

// Has a value only inside a frame answerer, on the thread that runs it. A REST answerer gets
// nullopt.
std::optional<int> FakeBackend::answering_connection() { return answering; }

void FakeBackend::complete_sign_in() {
  for_each_session(*impl_, [](WsSessionBase& s) {
    if (s.awaiting_sign_in) {
      s.awaiting_sign_in = false;
      s.send_registration();
    }
  });
}

// Cuts the transport under the sessions without a close frame, unlike `close_sessions`.
// Connections that never became a session are left alone.
void FakeBackend::drop_connections() {
  std::vector<std::shared_ptr<Conn>> live;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& w : impl_->ws_conns)
      if (auto c = w.lock()) live.push_back(std::move(c));
  }
  for (auto& c : live) c->shutdown_fd();
}

std::chrono::steady_clock::time_point FakeBackend::stall_sessions(std::optional<std::uint64_t> declared_length) {
  // Each session stalls on its own thread; the last of the posted steps to
  // go (run, or dropped with a loop that ended) lets the caller on.
  struct Gathered {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    Clock::time_point spoke{};
  };
  auto gathered = std::make_shared<Gathered>();
  {
    // Owns nothing; only its deleter matters, which runs when the last copy goes. The posted steps
    // hold copies, and the enclosing block drops the caller's own before the wait, which could not
    // finish otherwise. With no session the deleter runs at the end of the block.
    std::shared_ptr<void> pending(nullptr, [gathered](void*) {
      std::lock_guard lock(gathered->mutex);
      gathered->done = true;
      gathered->cv.notify_all();
    });
    for_each_session(*impl_, [declared_length, gathered, pending](WsSessionBase& s) {
      {
        std::lock_guard lock(gathered->mutex);
        // Taken before the session is stalled, and the latest over all sessions wins. With no
        // session the result is the clock's epoch.
        gathered->spoke = std::max(gathered->spoke, s.spoke);
      }
      s.stall(declared_length);
    });
  }
  std::unique_lock lock(gathered->mutex);
  // Bounded, so a session whose thread is held up cannot block the caller for good; what has been
  // gathered by then is returned. Late steps still find `gathered`, as they share it.
  gathered->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gathered->done; });
  return gathered->spoke;
}

void FakeBackend::close_sessions(std::optional<std::uint16_t> code) {
  for_each_session(*impl_, [code](WsSessionBase& s) { s.close(code); });
}

// Counts refused, redirected and stalled attempts as well as accepted ones.
int FakeBackend::upgrade_requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrades;
}

int FakeBackend::sessions_opened() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sessions;
}

// The count does not go down when a session ends, so after a reconnect a test waits for 2, not for
// 1 again.
bool FakeBackend::wait_for_sessions(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->cv.wait_for(lock, timeout, [&] { return impl_->sessions >= n; });
}

}  // namespace fake_backend
