// The fault proxy: accept, read one request at a time from a client
// connection, pass it on over a fresh upstream connection, read the whole
// answer, spoil it when a rule picks it, hand it back; keep the client
// connection for its next request until either side closes. An upgrade
// turns the connection into a tunnel to the back-end's WebSocket, whose
// messages a rule may send twice.
//
// Sections: body rewrites; HTTP reading; the proxy.
#include "fault_proxy.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

#include <boost/asio.hpp>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace test_support {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string_view fault_name(Fault f) {
  switch (f) {
    case Fault::Held: return "held";
    case Fault::Dropped: return "dropped";
    case Fault::Cut: return "cut";
    case Fault::Retyped: return "retyped";
    case Fault::Doubled: return "doubled";
    case Fault::EntriesRetyped: return "entries retyped";
  }
  return "?";
}

// ---- body rewrites ---------------------------------------------------------------

namespace {

json::Value retype(const json::Value& v) {
  if (v.is_array()) {
    json::Array out;
    for (const json::Value& e : v.as_array()) out.push_back(retype(e));
    return json::Value(std::move(out));
  }
  if (v.is_object()) {
    json::Object out;
    for (const json::Member& m : v.as_object()) out.insert(m.key, retype(m.value));
    return json::Value(std::move(out));
  }
  if (v.is_string() || v.is_null()) return v;
  // A number keeps its written text; a boolean its word.
  return json::Value(json::to_text(v));
}

}  // namespace

std::string retyped(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return std::string(text);
  json::Value out = retype(*doc);
  if (out.is_array()) {
    json::Object wrap;
    wrap.insert("items", std::move(out));
    out = json::Value(std::move(wrap));
  }
  return json::to_text(out);
}

std::string entries_retyped(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return std::string(text);
  return json::to_text(retype(*doc));
}

std::string cut(std::string_view body) { return std::string(body.substr(0, body.size() / 2)); }

// ---- HTTP reading ------------------------------------------------------------------

namespace {

struct Message {
  std::string start;  // the request or status line
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> header(const Message& m, std::string_view name) {
  for (const auto& [k, v] : m.headers)
    if (lower(k) == name) return v;
  return std::nullopt;
}

// Reads more bytes into `buf`; false at the end of the stream or an error.
bool fill(tcp::socket& s, std::string& buf) {
  char chunk[16384];
  boost::system::error_code ec;
  const std::size_t n = s.read_some(asio::buffer(chunk), ec);
  if (ec || n == 0) return false;
  buf.append(chunk, n);
  return true;
}

// One message from `s`; `buf` keeps bytes read past it. `until_close`: a
// body with no length runs to the end of the stream (an answer's).
std::optional<Message> read_message(tcp::socket& s, std::string& buf, bool until_close) {
  std::size_t end = 0;
  while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
    if (buf.size() > (1u << 20) || !fill(s, buf)) return std::nullopt;
  }
  Message m;
  const std::string head = buf.substr(0, end);
  buf.erase(0, end + 4);
  std::size_t at = head.find("\r\n");
  m.start = head.substr(0, at);
  while (at != std::string::npos) {
    const std::size_t next = head.find("\r\n", at + 2);
    const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
      std::size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      m.headers.emplace_back(line.substr(0, colon), line.substr(v));
    }
    at = next;
  }
  const auto length = header(m, "content-length");
  const auto encoding = header(m, "transfer-encoding");
  if (length) {
    std::size_t n = 0;
    std::from_chars(length->data(), length->data() + length->size(), n);
    while (buf.size() < n)
      if (!fill(s, buf)) return std::nullopt;
    m.body = buf.substr(0, n);
    buf.erase(0, n);
  } else if (encoding && lower(*encoding).find("chunked") != std::string::npos) {
    while (true) {
      std::size_t line_end = 0;
      while ((line_end = buf.find("\r\n")) == std::string::npos)
        if (!fill(s, buf)) return std::nullopt;
      std::size_t size = 0;
      std::from_chars(buf.data(), buf.data() + line_end, size, 16);
      buf.erase(0, line_end + 2);
      while (buf.size() < size + 2)
        if (!fill(s, buf)) return std::nullopt;
      m.body.append(buf, 0, size);
      buf.erase(0, size + 2);
      if (size == 0) break;
    }
  } else if (until_close) {
    while (fill(s, buf)) {
    }
    m.body = std::move(buf);
    buf.clear();
  }
  return m;
}

// A message as it goes on, its length restated and its connection to be
// closed after it: the proxy carries one exchange per connection, both ways.
std::string write_message(const Message& m) {
  std::string out = m.start + "\r\n";
  for (const auto& [k, v] : m.headers) {
    const std::string l = lower(k);
    if (l == "content-length" || l == "transfer-encoding" || l == "connection" || l == "keep-alive") continue;
    out += k + ": " + v + "\r\n";
  }
  out += "Content-Length: " + std::to_string(m.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += m.body;
  return out;
}

// The request's target as it came: its path and its query.
std::string target_of(const Message& request) {
  const std::size_t sp = request.start.find(' ');
  if (sp == std::string::npos) return {};
  const std::size_t end = request.start.find(' ', sp + 1);
  return request.start.substr(sp + 1, end == std::string::npos ? std::string::npos : end - sp - 1);
}

std::string path_of(const Message& request) {
  const std::size_t sp = request.start.find(' ');
  if (sp == std::string::npos) return {};
  const std::size_t end = request.start.find_first_of(" ?", sp + 1);
  return request.start.substr(sp + 1, end == std::string::npos ? std::string::npos : end - sp - 1);
}

void shut(int fd) { ::shutdown(fd, SHUT_RDWR); }

bool is_upgrade(const Message& request) {
  const auto upgrade = header(request, "upgrade");
  return upgrade && lower(*upgrade) == "websocket";
}

// The head of a message with every header as it came but the one named
// `dropped` (lower case; "" for none).
std::string raw_head(const Message& m, std::string_view dropped) {
  std::string out = m.start + "\r\n";
  for (const auto& [k, v] : m.headers)
    if (lower(k) != dropped) out += k + ": " + v + "\r\n";
  return out + "\r\n";
}

// Frames over 64 MiB are not read (no test sends one): the tunnel closes.
constexpr std::uint64_t kMaxFrame = std::uint64_t{64} << 20;

// One WebSocket frame from `s` as it came (header, mask key, payload) into
// `frame`; `buf` keeps bytes read past it. False at the end of the stream.
bool read_frame(tcp::socket& s, std::string& buf, std::string& frame) {
  const auto need = [&](std::size_t n) {
    while (buf.size() < n)
      if (!fill(s, buf)) return false;
    return true;
  };
  if (!need(2)) return false;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(buf[i]); };
  std::size_t head = 2;
  std::uint64_t length = byte(1) & 0x7Fu;
  if (length == 126) {
    head = 4;
    if (!need(head)) return false;
    length = (std::uint64_t{byte(2)} << 8) | byte(3);
  } else if (length == 127) {
    head = 10;
    if (!need(head)) return false;
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
  }
  if (byte(1) & 0x80u) head += 4;  // a mask key
  if (length > kMaxFrame) return false;
  const std::size_t whole = head + static_cast<std::size_t>(length);
  if (!need(whole)) return false;
  frame.assign(buf, 0, whole);
  buf.erase(0, whole);
  return true;
}

}  // namespace

// ---- the proxy ---------------------------------------------------------------------

struct FaultProxy::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t upstream_port = 0;
  std::uint16_t port = 0;

  std::mutex mu;
  std::condition_variable cv;
  bool stopping = false;
  struct RuleState {
    FaultRule rule;
    std::size_t seen = 0;
    std::size_t struck = 0;  // answers (or messages) it has spoilt
  };
  std::vector<RuleState> rules;
  // A heal was asked: each rule goes once it has struck (`heal`).
  bool healing = false;
  std::size_t answers = 0;
  std::size_t messages = 0;
  std::map<Fault, std::size_t> spoilt;
  std::vector<int> open_fds;
  std::vector<std::thread> threads;
  std::thread acceptor_thread;

  // A rule's prefix is matched against the request's target (its path and
  // query); a whole-path rule against the path alone, its query aside.
  static bool matches(const FaultRule& rule, const std::string& target) {
    if (!rule.whole_path) return target.starts_with(rule.path_prefix);
    return std::string_view(target).substr(0, target.find('?')) == rule.path_prefix;
  }

  // Whether the rule at `at` picks the answer (or message) it has just
  // seen; a rule that strikes while a heal is asked goes with it (the
  // caller stops looking at the rules then).
  bool strikes(std::size_t at) {
    RuleState& r = rules[at];
    const std::size_t seen = ++r.seen;
    if (seen <= r.rule.skip) return false;
    const std::size_t n = seen - r.rule.skip;
    if (!(r.rule.every > 0 ? n % r.rule.every == 0 : n <= r.rule.first)) return false;
    ++r.struck;
    ++spoilt[r.rule.fault];
    if (healing) rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }

  // The rule that spoils the answer to a request for `target`, if one does.
  std::optional<FaultRule> pick(const std::string& target) {
    std::lock_guard lock(mu);
    ++answers;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].rule.fault == Fault::Doubled || !matches(rules[i].rule, target)) continue;
      FaultRule rule = rules[i].rule;
      if (strikes(i)) return rule;
    }
    return std::nullopt;
  }

  // Whether the service's next data message on a tunnel opened at `path`
  // goes out twice.
  bool pick_message(const std::string& path) {
    std::lock_guard lock(mu);
    ++messages;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].rule.fault != Fault::Doubled || !matches(rules[i].rule, path)) continue;
      if (strikes(i)) return true;
    }
    return false;
  }

  void track(int fd, bool add) {
    std::lock_guard lock(mu);
    if (add) open_fds.push_back(fd);
    else std::erase(open_fds, fd);
  }

  // One exchange with the upstream: the request as it came, asked to close.
  std::optional<Message> forward(const Message& request) {
    asio::io_context local;
    tcp::socket up(local);
    boost::system::error_code ec;
    up.connect(tcp::endpoint(asio::ip::address_v4::loopback(), upstream_port), ec);
    if (ec) return std::nullopt;
    track(up.native_handle(), true);
    asio::write(up, asio::buffer(write_message(request)), ec);
    std::optional<Message> answer;
    if (!ec) {
      std::string buf;
      answer = read_message(up, buf, true);
    }
    track(up.native_handle(), false);
    return answer;
  }

  // An upgraded connection: the upgrade passed on, the service's answer
  // handed back, then the client's bytes on as they come (on a thread of
  // the tunnel's own) and the service's frames back one by one, a message a
  // rule picks twice. Ends when either side closes.
  void tunnel(tcp::socket& client, std::string& client_buf, const Message& request) {
    asio::io_context local;
    tcp::socket up(local);
    boost::system::error_code ec;
    up.connect(tcp::endpoint(asio::ip::address_v4::loopback(), upstream_port), ec);
    if (ec) return;
    const int up_fd = up.native_handle();
    track(up_fd, true);
    std::string up_buf;
    std::optional<Message> answer;
    asio::write(up, asio::buffer(raw_head(request, "sec-websocket-extensions")), ec);
    if (!ec) answer = read_message(up, up_buf, false);
    if (answer) asio::write(client, asio::buffer(raw_head(*answer, "") + answer->body), ec);
    if (!answer || ec || answer->start.find(" 101") == std::string::npos) {
      track(up_fd, false);
      return;
    }
    std::thread outbound([&client, &up, &client_buf] {
      boost::system::error_code wec;
      if (!client_buf.empty()) asio::write(up, asio::buffer(client_buf), wec);
      char chunk[16384];
      while (!wec) {
        const std::size_t n = client.read_some(asio::buffer(chunk), wec);
        if (!wec) asio::write(up, asio::buffer(chunk, n), wec);
      }
      boost::system::error_code ignored;
      up.shutdown(tcp::socket::shutdown_send, ignored);
    });
    const std::string path = path_of(request);
    std::string frame, message;
    while (read_frame(up, up_buf, frame)) {
      const auto first = static_cast<std::uint8_t>(frame[0]);
      if ((first & 0x0Fu) >= 0x8u) {  // a control frame, between fragments too
        asio::write(client, asio::buffer(frame), ec);
        if (ec) break;
        continue;
      }
      message += frame;
      if (!(first & 0x80u)) continue;  // more fragments to come
      const bool twice = pick_message(path);
      asio::write(client, asio::buffer(message), ec);
      if (!ec && twice) asio::write(client, asio::buffer(message), ec);
      message.clear();
      if (ec) break;
    }
    // The service ended (or the client went): the client's reads end too.
    shut(client.native_handle());
    outbound.join();
    track(up_fd, false);
  }

  // One request per connection: every answer closes it. A client that had
  // reused a connection would send its request again on its own when that
  // connection closed with no answer (libcurl does), and a dropped answer
  // would quietly become the next rule's.
  void answer_one(tcp::socket& client) {
    std::string buf;
    auto request = read_message(client, buf, false);
    if (!request) return;
    if (is_upgrade(*request)) {
      tunnel(client, buf, *request);
      return;
    }
    auto answer = forward(*request);
    if (!answer) return;
    const std::optional<FaultRule> rule = pick(target_of(*request));
    const std::optional<Fault> fault = rule ? std::optional(rule->fault) : std::nullopt;
    if (fault == Fault::Dropped) return;
    if (fault == Fault::Held) {
      // As long as the rule that picked it says, healed or not since.
      std::unique_lock lock(mu);
      cv.wait_for(lock, rule->hold, [&] { return stopping; });
      return;
    }
    if (fault == Fault::Cut) answer->body = cut(answer->body);
    if (fault == Fault::Retyped) answer->body = retyped(answer->body);
    if (fault == Fault::EntriesRetyped) answer->body = entries_retyped(answer->body);
    boost::system::error_code ec;
    asio::write(client, asio::buffer(write_message(*answer)), ec);
  }

  void serve(std::shared_ptr<tcp::socket> client) {
    const int fd = client->native_handle();
    answer_one(*client);
    boost::system::error_code ignored;
    client->shutdown(tcp::socket::shutdown_both, ignored);
    track(fd, false);
    client->close(ignored);
  }

  void accept_loop() {
    while (true) {
      auto client = std::make_shared<tcp::socket>(io);
      boost::system::error_code ec;
      acceptor.accept(*client, ec);
      std::lock_guard lock(mu);
      if (stopping) return;
      if (ec) continue;
      open_fds.push_back(client->native_handle());
      threads.emplace_back([this, client] { serve(client); });
    }
  }
};

FaultProxy::FaultProxy(std::string upstream) : impl_(std::make_shared<Impl>()) {
  const std::size_t colon = upstream.rfind(':');
  const std::string port = upstream.substr(colon + 1);
  std::from_chars(port.data(), port.data() + port.size(), impl_->upstream_port);
  const tcp::endpoint at(asio::ip::address_v4::loopback(), 0);
  impl_->acceptor.open(at.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(at);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->acceptor_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

FaultProxy::~FaultProxy() { stop(); }

std::string FaultProxy::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void FaultProxy::add_rule(FaultRule rule) {
  std::lock_guard lock(impl_->mu);
  impl_->rules.push_back(Impl::RuleState{std::move(rule)});
}

void FaultProxy::clear_rules() {
  std::lock_guard lock(impl_->mu);
  impl_->rules.clear();
}

void FaultProxy::heal() {
  std::lock_guard lock(impl_->mu);
  impl_->healing = true;
  std::erase_if(impl_->rules, [](const Impl::RuleState& r) { return r.struck > 0; });
}

bool FaultProxy::healed() const {
  std::lock_guard lock(impl_->mu);
  return impl_->rules.empty();
}

std::vector<std::string> FaultProxy::unstruck() const {
  std::lock_guard lock(impl_->mu);
  std::vector<std::string> out;
  for (const Impl::RuleState& r : impl_->rules)
    if (r.struck == 0) out.push_back(std::string(fault_name(r.rule.fault)) + " " + r.rule.path_prefix);
  return out;
}

std::size_t FaultProxy::answers() const {
  std::lock_guard lock(impl_->mu);
  return impl_->answers;
}

std::size_t FaultProxy::messages() const {
  std::lock_guard lock(impl_->mu);
  return impl_->messages;
}

std::size_t FaultProxy::spoilt(Fault f) const {
  std::lock_guard lock(impl_->mu);
  const auto it = impl_->spoilt.find(f);
  return it == impl_->spoilt.end() ? 0 : it->second;
}

void FaultProxy::stop() {
  Impl& p = *impl_;
  {
    std::lock_guard lock(p.mu);
    if (p.stopping) return;
    p.stopping = true;
    for (int fd : p.open_fds) shut(fd);
  }
  p.cv.notify_all();
  // Wakes the blocked accept; it sees the stop and returns.
  {
    asio::io_context local;
    tcp::socket poke(local);
    boost::system::error_code ec;
    poke.connect(tcp::endpoint(asio::ip::address_v4::loopback(), p.port), ec);
  }
  if (p.acceptor_thread.joinable()) p.acceptor_thread.join();
  boost::system::error_code ignored;
  p.acceptor.close(ignored);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(p.mu);
    threads.swap(p.threads);
    for (int fd : p.open_fds) shut(fd);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace test_support
