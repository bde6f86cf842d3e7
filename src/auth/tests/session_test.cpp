#include "auth/session.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "auth/browser.hpp"
#include "fake_backend.hpp"
#include "json/reader.hpp"
#include "test_support.hpp"

namespace auth {
namespace {

using namespace std::chrono_literals;
using auth_test::eventually;
using auth_test::LogCapture;
using auth_test::TempDir;
using auth_test::threads_named;
using fake_backend::FakeBackend;

// Collects a session's events as they arrive.
class Events {
 public:
  explicit Events(std::shared_ptr<SessionShared> s) : s_(std::move(s)) {}
  // Waits until `pred` holds over everything seen so far.
  bool until(const std::function<bool(const std::vector<SessionEvent>&)>& pred, std::chrono::milliseconds t = 30s) {
    return eventually(
        [&] {
          for (auto& e : s_->take_events()) all_.push_back(std::move(e));
          return pred(all_);
        },
        t);
  }
  std::size_t count_authenticated() const { return count<event::Authenticated>(); }
  template <class E>
  std::size_t count() const {
    std::size_t n = 0;
    for (const auto& e : all_) n += std::holds_alternative<E>(e);
    return n;
  }
  // Kinds in order: A(uthenticated), M(essage), D(isconnected), R{n}.
  std::string shape() const {
    std::string out;
    for (const auto& e : all_) {
      if (std::holds_alternative<event::Authenticated>(e)) out += "A";
      else if (std::holds_alternative<event::Message>(e)) out += "M";
      else if (std::holds_alternative<event::Disconnected>(e)) out += "D";
      else out += "R" + std::to_string(std::get<event::Reconnecting>(e).attempt);
    }
    return out;
  }
  std::vector<session::ServerMessage> messages(std::string_view type) const {
    std::vector<session::ServerMessage> out;
    for (const auto& e : all_)
      if (auto* m = std::get_if<event::Message>(&e); m && m->message.type_id == type) out.push_back(m->message);
    return out;
  }

 private:
  std::shared_ptr<SessionShared> s_;
  std::vector<SessionEvent> all_;
};

// The nth registration answer has arrived: its `Authenticated` and the
// `Message` that follows it (the two are pushed one after the other).
auto authenticated(std::size_t n) {
  return [n](const std::vector<SessionEvent>& all) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (std::holds_alternative<event::Authenticated>(all[i]) && ++k == n) return i + 1 < all.size();
    }
    return false;
  };
}

class Session : public ::testing::Test {
 protected:
  Session() {
    secret = dir.path() / "secret.txt";
    std::ofstream(secret) << "stored-cred\n";
  }
  SessionConfig config() {
    SessionConfig c;
    c.address = fake.chat_url();
    c.secret_path = secret;
    c.heartbeat = 100ms;
    c.reconnect_delay = 50ms;
    c.registration_wait = 2s;
    c.connect_timeout = 2s;
    c.browser_opener = [](std::string_view) {};
    return c;
  }
  std::string stored() {
    std::ifstream in(secret);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir dir;
  std::filesystem::path secret;
  FakeBackend fake;
  LogCapture log;
};

TEST_F(Session, RegistersPersistsTheAnswerAndSendsHeartbeats) {
  fake.set_registration(fake_backend::RegistrationMode::Answer,
                        {.user_email = "ann@example.test", .secure_id = "fresh-id;impersonate=x", .server_version = "7.1"});
  auto session = AuthSession::spawn(config());
  EXPECT_FALSE(session.send(R"({"early":true})"));
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  EXPECT_TRUE(session.is_connected());

  auto reg = fake.wait_for_frame("AuthIdRegistrationRequest", 1s);
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->text, R"({"clientOriginatingMessageTypeId":"AuthIdRegistrationRequest","secretUniqueId":"stored-cred"})");
  EXPECT_EQ(stored(), "fresh-id");
  EXPECT_EQ(ev.shape(), "AM");
  EXPECT_EQ(ev.messages("AuthIdRegistrationResponse").size(), 1u);

  auto beat1 = fake.wait_for_frame("ClientHeartbeat", 2s, 1);
  auto beat2 = fake.wait_for_frame("ClientHeartbeat", 2s, 2);
  ASSERT_TRUE(beat1 && beat2);
  EXPECT_GE(beat2->at - beat1->at, 80ms);
  auto doc = json::parse(beat1->text);
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->get("timestamp") && doc->get("timestamp")->is_number());
  EXPECT_EQ(doc->get("timestamp")->number_text().find_first_not_of("0123456789"), std::string::npos);
  EXPECT_TRUE(log.any_contains("auth: authenticated as ann@example.test (server 7.1)"));
  for (const auto& r : log.records()) {
    EXPECT_EQ(r.message.find("stored-cred"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find("fresh-id"), std::string::npos) << r.message;
  }
}

// Events that land before a notifier is bound (the boot binds it after the
// session has started) are told to that notifier once it is bound: no later
// event would turn the inbox non-empty again, so the wake-up would be lost.
TEST_F(Session, ANotifierBoundAfterEventsLandedHearsOfThemAtOnce) {
  auto session = AuthSession::spawn(config());
  ASSERT_TRUE(eventually([&] { return session.is_connected(); }));
  std::this_thread::sleep_for(20ms);  // the registration's events follow the flag
  std::atomic<int> notified{0};
  session.set_notifier([&] { ++notified; });
  EXPECT_EQ(notified.load(), 1);
  EXPECT_FALSE(session.take_events().empty());
}

TEST_F(Session, CommandsAreAnsweredOrLeftUnanswered) {
  fake.set_command_rule("RemoveChannelRequestDTO", {.drop = true});
  auto session = AuthSession::spawn(config());
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  const std::string frame =
      R"({"clientOriginatingMessageTypeId":"NewChannelRequestDTO","correlationId":"c-1","channelName":"x","channelType":"SHARED"})";
  ASSERT_TRUE(session.send(frame));
  ASSERT_TRUE(session.send(R"({"clientOriginatingMessageTypeId":"RemoveChannelRequestDTO","correlationId":"c-2","channelId":"x"})"));
  ASSERT_TRUE(ev.until([&](auto&) { return ev.messages("NewChannelResponseDTO").size() == 1; }));
  auto sent = fake.wait_for_frame("NewChannelRequestDTO", 1s);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->text, frame);  // queued and sent byte for byte
  auto reply = json::parse(ev.messages("NewChannelResponseDTO")[0].text);
  EXPECT_EQ(reply->get("correlationId")->as_string(), "c-1");
  EXPECT_EQ(reply->get("responseType")->as_string(), "Accept");
  ASSERT_TRUE(fake.wait_for_frame("RemoveChannelRequestDTO", 10s));
  std::this_thread::sleep_for(200ms);
  ev.until([](auto&) { return true; });
  EXPECT_TRUE(ev.messages("RemoveChannelResponseDTO").empty());
}

TEST_F(Session, ReconnectsAfterADroppedConnectionAndRegistersAgain) {
  fake.set_registration(fake_backend::RegistrationMode::Answer, {.secure_id = "id-after-first"});
  auto session = AuthSession::spawn(config());
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  fake.drop_connections();
  ASSERT_TRUE(ev.until(authenticated(2)));
  EXPECT_EQ(ev.shape(), "AMDR1AM");
  auto second = fake.wait_for_frame("AuthIdRegistrationRequest", 1s, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text,
            R"({"clientOriginatingMessageTypeId":"AuthIdRegistrationRequest","secretUniqueId":"id-after-first"})");
  EXPECT_EQ(fake.sessions_opened(), 2);
}

TEST_F(Session, CloseFramesAreLoggedInTheirDebugForm) {
  auto session = AuthSession::spawn(config());
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  fake.close_sessions(4001);
  ASSERT_TRUE(ev.until(authenticated(2)));
  fake.close_sessions(std::nullopt);
  ASSERT_TRUE(ev.until(authenticated(3)));
  EXPECT_TRUE(log.any_contains(R"(auth: connection closed (Some(CloseFrame { code: 4001, reason: "" })))"));
  EXPECT_TRUE(log.any_contains("auth: connection closed (None)"));
  EXPECT_EQ(ev.shape(), "AMDR1AMDR1AM");
}

TEST_F(Session, StalledHandshakeTimesOutAndReconnects) {
  fake.queue_upgrade({.mode = fake_backend::UpgradeMode::Stall});
  auto c = config();
  c.connect_timeout = 300ms;
  const auto t0 = std::chrono::steady_clock::now();
  auto session = AuthSession::spawn(c);
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);
  EXPECT_EQ(ev.shape(), "R1AM");  // no Disconnected: the handshake never completed
  auto failed = log.matching("auth: connect failed: ");
  ASSERT_EQ(failed.size(), 1u);
}

TEST_F(Session, RefusedUpgradeLogsStatusAndBodyAndCountsAttempts) {
  fake.queue_upgrade({.mode = fake_backend::UpgradeMode::Refuse, .status = 403, .body = "go away\n"});
  fake.queue_upgrade({.mode = fake_backend::UpgradeMode::Refuse, .status = 503, .body = ""});
  auto session = AuthSession::spawn(config());
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  EXPECT_EQ(ev.shape(), "R1R2AM");
  EXPECT_TRUE(log.any_contains("auth: connect refused: HTTP 403 -- go away\\n"));
  EXPECT_TRUE(log.any_contains("auth: connect refused: HTTP 503 -- "));
}

TEST_F(Session, HandshakeRedirectsOnlyWithinTheOrigin) {
  const std::string same = fmt::format("http://127.0.0.1:{}/chat?hop=1", fake.port());
  const std::string foreign = fmt::format("ws://127.0.0.2:{}/chat", fake.port());
  fake.queue_upgrade({.mode = fake_backend::UpgradeMode::Redirect, .status = 307, .location = same});
  auto session = AuthSession::spawn(config());
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  EXPECT_EQ(ev.shape(), "AM");  // followed within one attempt
  EXPECT_EQ(fake.upgrade_requests(), 2);

  fake.queue_upgrade({.mode = fake_backend::UpgradeMode::Redirect, .status = 302, .location = foreign});
  fake.drop_connections();
  ASSERT_TRUE(ev.until(authenticated(2)));
  EXPECT_EQ(ev.shape(), "AMDR1R2AM");
  EXPECT_EQ(fake.upgrade_requests(), 4);  // the foreign target was never asked
  EXPECT_TRUE(log.any_contains("auth: connect refused: HTTP 302 -- "));
}

TEST_F(Session, MissingRegistrationAnswerReconnects) {
  fake.set_registration(fake_backend::RegistrationMode::Silent);
  auto c = config();
  c.registration_wait = 250ms;
  auto session = AuthSession::spawn(c);
  Events ev(session.shared());
  // Other frames meanwhile do not end the wait.
  ASSERT_TRUE(fake.wait_for_sessions(1, 30s));
  fake.push(fake_backend::server_frame("Heartbeat", ""));
  ASSERT_TRUE(ev.until([](auto& all) { return all.size() >= 3; }));
  EXPECT_EQ(ev.shape().substr(0, 3), "MDR");
  EXPECT_TRUE(log.any_contains("auth: no registration response or browser redirect after"));
  EXPECT_FALSE(session.is_connected());
  EXPECT_EQ(fake.count_frames("ClientHeartbeat"), 0u);
}

TEST_F(Session, BrowserSignInKeepsTheConnectionUntilTheAnswer) {
  fake.set_registration(fake_backend::RegistrationMode::SignInRedirect, {.secure_id = "after-sign-in"});
  auto c = config();
  c.registration_wait = 200ms;
  std::mutex m;
  std::string opened;
  c.browser_opener = [&](std::string_view address) {
    std::lock_guard lock(m);
    opened = address;
  };
  auto session = AuthSession::spawn(c);
  Events ev(session.shared());
  ASSERT_TRUE(ev.until([&](auto&) { return ev.messages("AuthElevationRedirectRequest").size() == 1; }));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return !opened.empty();
  }));
  EXPECT_EQ(opened, "https://sign-in.example.test/start?s=1");
  std::this_thread::sleep_for(400ms);  // beyond the registration wait: still up
  EXPECT_EQ(fake.sessions_opened(), 1);
  EXPECT_FALSE(session.is_connected());
  EXPECT_EQ(fake.count_frames("ClientHeartbeat"), 0u);
  fake.complete_sign_in();
  ASSERT_TRUE(ev.until(authenticated(1)));
  EXPECT_EQ(ev.shape(), "MAM");
  EXPECT_EQ(stored(), "after-sign-in");
  EXPECT_TRUE(log.any_contains("auth: invoking browser opener"));
  EXPECT_TRUE(log.any_contains("auth: browser opener returned after"));
}

TEST_F(Session, UndecodableFramesAreDroppedWithTheirSecretsHidden) {
  auto session = AuthSession::spawn(config());
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  fake.push(R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"ana@x.example","secureId":"LEAK-ME","serverVersion":3})");
  fake.push(fake_backend::event_notification("ch-1", R"({"eventTypeId":"Text"})"));
  ASSERT_TRUE(ev.until([&](auto&) { return ev.messages("EventNotificationDTO").size() == 1; }));
  auto lines = log.matching("auth: undecodable message: ");
  ASSERT_EQ(lines.size(), 1u);
  // Its length and what it lacks; no value of the frame, personal or secret.
  EXPECT_EQ(lines[0], R"(auth: undecodable message: 130 bytes, AuthIdRegistrationResponse whose "serverVersion" is a number, not a string)");
  EXPECT_EQ(lines[0].find("LEAK-ME"), std::string::npos);
  EXPECT_EQ(lines[0].find("ana@x.example"), std::string::npos);
  EXPECT_TRUE(session.is_connected());
  EXPECT_EQ(stored(), "secure-1");  // the undecodable answer wrote nothing
}

TEST_F(Session, StopClosesWithoutADisconnectedEvent) {
  auto session = std::make_optional(AuthSession::spawn(config()));
  auto shared = session->shared();
  Events ev(shared);
  ASSERT_TRUE(ev.until(authenticated(1)));
  session.reset();
  ASSERT_TRUE(eventually([&] { return !shared->is_connected(); }));
  std::this_thread::sleep_for(150ms);
  ev.until([](auto&) { return true; });
  EXPECT_EQ(ev.shape(), "AM");
  EXPECT_FALSE(shared->send("{}"));
}

// Dropping the handle ends the socket thread and the browser sign-in it
// started, and joins both: nothing of the session runs once the drop
// returns, so nothing of it can meet process teardown.
TEST_F(Session, DropJoinsTheSocketAndBrowserThreads) {
  fake.set_registration(fake_backend::RegistrationMode::SignInRedirect, {.secure_id = "after-sign-in"});
  auto c = config();
  std::atomic<bool> opened{false};
  c.browser_opener = [&](std::string_view) {
    std::this_thread::sleep_for(300ms);
    opened = true;
  };
  auto session = std::make_optional(AuthSession::spawn(c));
  Events ev(session->shared());
  ASSERT_TRUE(ev.until([&](auto&) { return ev.messages("AuthElevationRedirectRequest").size() == 1; }));
  ASSERT_TRUE(eventually([&] { return threads_named("auth-browser") == 1; }));
  session.reset();
  EXPECT_TRUE(auth_test::no_threads_named("auth-socket"));
  EXPECT_TRUE(auth_test::no_threads_named("auth-browser"));
  EXPECT_TRUE(opened);
  EXPECT_FALSE(log.any_contains("did not end"));
}

// A stop cuts short what would hold the thread long: a stalled handshake
// and the pause before the next attempt (both far longer than the wait).
TEST_F(Session, StopEndsAStalledConnectAndAPause) {
  for (const bool stall : {true, false}) {
    SCOPED_TRACE(stall ? "stalled connect" : "pause");
    auto c = config();
    c.connect_timeout = 120s;
    c.reconnect_delay = 120s;
    if (stall) fake.queue_upgrade({.mode = fake_backend::UpgradeMode::Stall});
    else c.address = "http://127.0.0.1/chat";  // unusable: retried after the pause
    auto session = std::make_optional(AuthSession::spawn(c));
    if (stall) {
      ASSERT_TRUE(eventually([&] { return fake.upgrade_requests() >= 1; }));
    } else {
      ASSERT_TRUE(eventually([&] { return log.any_contains("auth: bad url"); }));
    }
    session.reset();
    EXPECT_TRUE(auth_test::no_threads_named("auth-socket"));
    EXPECT_FALSE(log.any_contains("did not end"));
    EXPECT_TRUE(log.matching("auth: connect failed").empty());  // a stop is no failure
  }
}

// A thread that outlasts the stop wait is logged and left behind; the drop
// does not wait for it.
TEST_F(Session, AThreadThatDoesNotEndIsLoggedAndLeftBehind) {
  fake.set_registration(fake_backend::RegistrationMode::SignInRedirect, {.secure_id = "after-sign-in"});
  auto c = config();
  // The wait must cover the socket thread's own end (a pass, the close
  // handshake) however loaded the machine is, while the blocked opener
  // never ends within it: the one thread left behind is the opener's.
  c.stop_wait = 3s;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  c.browser_opener = [&](std::string_view) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  };
  auto session = std::make_optional(AuthSession::spawn(c));
  ASSERT_TRUE(eventually([&] { return threads_named("auth-browser") == 1; }));
  session.reset();
  EXPECT_TRUE(auth_test::no_threads_named("auth-socket"));
  EXPECT_EQ(log.matching("auth: thread auth-browser did not end within 3000 ms; left running").size(), 1u);
  EXPECT_TRUE(log.matching("auth: thread auth-socket did not end").empty());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // The opener refers to this test's locals: see the thread end before they go.
  ASSERT_TRUE(eventually([&] { return threads_named("auth-browser") == 0; }));
}

// A service that keeps the socket open and neither reads nor sends is taken
// for gone after three heartbeat periods (a period counts as at least a
// second): the session says so, disconnects, refuses sends and reconnects.
// While the service was still answering pings, the same span of quiet was
// no silence.
TEST_F(Session, AServiceThatFallsSilentIsDisconnectedAfterThreeHeartbeatPeriods) {
  auto session = AuthSession::spawn(config());
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  // Heard only through the pongs: no frame comes for longer than the bound.
  std::this_thread::sleep_for(3500ms);
  EXPECT_TRUE(session.is_connected());
  EXPECT_TRUE(log.matching("auth: nothing heard").empty());
  const std::size_t beats = fake.count_frames("ClientHeartbeat");
  // The silence is counted from the service's last pong or frame: on a busy
  // machine that may come well before this thread has asked for the stall,
  // or been scheduled again after asking.
  const auto t_silent = fake.stall_sessions();
  ASSERT_TRUE(ev.until([](const std::vector<SessionEvent>& all) {
    return std::any_of(all.begin(), all.end(), [](auto& e) { return std::holds_alternative<event::Disconnected>(e); });
  }));
  const auto noticed = std::chrono::steady_clock::now() - t_silent;
  EXPECT_GE(noticed, 2500ms);
  EXPECT_LT(noticed, 10s);
  EXPECT_EQ(log.matching("auth: nothing heard from the service for ").size(), 1u);
  EXPECT_TRUE(log.any_contains("(no frame, no pong, no heartbeat reply in 3 heartbeat periods); reconnecting"));
  EXPECT_FALSE(session.send(R"({"lost":false})"));
  // The next connection registers again and is heard again.
  ASSERT_TRUE(ev.until(authenticated(2)));
  EXPECT_EQ(ev.shape(), "AMDR1AM");
  EXPECT_TRUE(fake.wait_for_frame("ClientHeartbeat", 5s, beats + 1));
}

// A frame header that declares more than the frame limit is refused at the
// header, not after its bytes (which never come) or a silence: the session
// disconnects at once with its line, even though the service, stalled right
// after the header, never answers the close.
TEST_F(Session, AFrameHeaderPastTheLimitIsRefusedAtTheHeader) {
  auto c = config();
  c.heartbeat = 10s;  // the silence bound (30 s) is far away
  auto session = AuthSession::spawn(c);
  Events ev(session.shared());
  ASSERT_TRUE(ev.until(authenticated(1)));
  fake.stall_sessions(std::uint64_t{0x7FFF'FFFF'FFFF'FFFF});
  const auto t_header = std::chrono::steady_clock::now();
  ASSERT_TRUE(ev.until([](const std::vector<SessionEvent>& all) {
    return std::any_of(all.begin(), all.end(), [](auto& e) { return std::holds_alternative<event::Disconnected>(e); });
  }));
  EXPECT_LT(std::chrono::steady_clock::now() - t_header, 5s);
  EXPECT_EQ(log.matching("auth: a frame declaring more than the 64 MiB frame limit was refused at its header; "
                         "reconnecting")
                .size(),
            1u);
  EXPECT_TRUE(log.matching("auth: nothing heard").empty());
  ASSERT_TRUE(ev.until(authenticated(2)));
}

// An address that carries a credential (user information, a query value)
// is logged without it on every line: connecting, reconnecting, refused.
TEST_F(Session, LoggedAddressesCarryNoCredential) {
  {
    auto c = config();
    c.address = fake.chat_url() + "?token=S3cretPw";
    auto session = AuthSession::spawn(c);
    Events ev(session.shared());
    ASSERT_TRUE(ev.until(authenticated(1)));
    fake.drop_connections();
    ASSERT_TRUE(ev.until(authenticated(2)));
  }
  {
    auto c = config();
    c.address = fake.chat_url();
    c.address.insert(c.address.find("//") + 2, "alice:S3cretPw@");
    auto session = AuthSession::spawn(c);
    ASSERT_TRUE(eventually([&] { return log.matching("auth: bad url").size() >= 2; }));
  }
  EXPECT_EQ(log.matching(fmt::format("auth: connecting to {}?token=\xE2\x80\xA6...", fake.chat_url())).size(), 2u);
  EXPECT_FALSE(log.matching(fmt::format("auth: bad url {}: user info in the address", fake.chat_url())).empty());
  for (const auto& r : log.records()) EXPECT_EQ(r.message.find("S3cretPw"), std::string::npos) << r.message;
}

TEST_F(Session, BadAddressIsRetriedWithoutEvents) {
  auto c = config();
  c.address = "http://127.0.0.1/chat";
  auto session = AuthSession::spawn(c);
  ASSERT_TRUE(eventually([&] { return log.matching("auth: bad url").size() >= 2; }));
  EXPECT_TRUE(session.take_events().empty());
}

TEST(SessionSettings, HeartbeatSeconds) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::uint64_t> value;
  };
  for (const Case& c : {Case{"45", 45}, Case{"+45", 45}, Case{"0", 0}, Case{"-5", {}}, Case{"4.5", {}}, Case{" 45", {}},
                        Case{"+", {}}, Case{"", {}}, Case{"++4", {}}, Case{"18446744073709551615", 18446744073709551615ull},
                        Case{"18446744073709551616", {}}, Case{std::nullopt, {}}}) {
    EXPECT_EQ(session::parse_heartbeat_seconds(c.text), c.value) << c.text.value_or("<unset>");
  }
  TempDir dir;
  auto from = [&](std::optional<std::string> hb) {
    std::map<std::string, std::string, std::less<>> vars{{"XDG_DATA_HOME", dir.path().string()}};
    if (hb) vars["HEART_BEAT_SECONDS"] = *hb;
    return SessionConfig::from_env("ws://x/chat", "TEST", os::Env::from_map(vars));
  };
  EXPECT_EQ(from(std::nullopt)->heartbeat, 30s);
  EXPECT_EQ(from("45")->heartbeat, 45s);
  EXPECT_EQ(from("nope")->heartbeat, 30s);
  EXPECT_EQ(from("0")->heartbeat, 0s);
  // A period past what the steady clock's nanoseconds can hold (three times
  // over, for the silence bound) is held at the longest that can: compared
  // with the clock it is never due, where the unclamped value overflowed and
  // was always due.
  for (const char* huge : {"18446744073709551615", "9300000000", "9223372036854775807"}) {
    SCOPED_TRACE(huge);
    const auto hb = from(huge)->heartbeat;
    EXPECT_EQ(hb, std::chrono::seconds(session::kMaxHeartbeatSeconds));
    EXPECT_LE(std::chrono::duration_cast<std::chrono::nanoseconds>(hb).count(),
              std::chrono::nanoseconds::max().count() / 3);
    const std::chrono::nanoseconds an_hour = 1h;
    EXPECT_FALSE(an_hour >= hb);
    EXPECT_FALSE(an_hour >= 3 * hb);
  }
  EXPECT_EQ(from("2300000000")->heartbeat, 2300000000s);
  auto c = from(std::nullopt);
  EXPECT_EQ(c->reconnect_delay, 5s);
  EXPECT_EQ(c->registration_wait, 30s);
  EXPECT_EQ(c->connect_timeout, 30s);
  EXPECT_EQ(c->secret_path, dir.path() / "TAVRIN_TEST" / "secret.txt");
  EXPECT_TRUE(std::filesystem::exists(c->secret_path));
}

TEST(SessionSettings, WebSocketAddresses) {
  struct Case {
    std::string_view text;
    bool ok;
    bool tls;
    std::string_view host;
    std::uint16_t port;
    std::string_view target;
  };
  for (const Case& c : {Case{"ws://127.0.0.1:8081/chat", true, false, "127.0.0.1", 8081, "/chat"},
                        Case{"WSS://svc.example.com/chat?x=1#frag", true, true, "svc.example.com", 443, "/chat?x=1"},
                        Case{"ws://h", true, false, "h", 80, "/"}, Case{"ws://[::1]:9/c", true, false, "[::1]", 9, "/c"},
                        Case{"ws://h?q", true, false, "h", 80, "/?q"}, Case{"http://h/chat", false},
                        Case{"ws://", false}, Case{"ws://h:0/", false}, Case{"ws://h:99999/", false},
                        Case{"ws://h:/", true, false, "h", 80, "/"}, Case{"ws://u:p@h/", false},
                        Case{"ws://h/a b", false}, Case{"ws:/h/chat", false}, Case{"file:///etc/passwd", false},
                        Case{"ws://h/chat\r\nX: y", false}}) {
    auto a = session::parse_ws_address(c.text);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(a->tls, c.tls) << c.text;
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
    EXPECT_EQ(a->target, c.target) << c.text;
  }
}

TEST(BrowserSignIn, OnlyHttpsOrLoopbackHttpIsOpened) {
  struct Case {
    std::string_view address;
    bool ok;
  };
  for (const Case& c : {Case{"https://login.example.com/x?y=1", true}, Case{"HTTPS://login.example.com", true},
                        Case{"http://127.0.0.1:8080/cb", true}, Case{"http://localhost/cb", true},
                        Case{"http://[::1]:9/cb", true}, Case{"http://login.example.com/", false},
                        Case{"http://127.0.0.1.evil.com/", false}, Case{"http://localhost@evil.com/", false},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"https://", false}, Case{"https://a.com/ x", false}, Case{"https://a.com/\n", false},
                        Case{"--help", false}}) {
    EXPECT_EQ(session::is_browsable(c.address), c.ok) << c.address;
  }
  LogCapture log;
  session::open_in_browser("file:///etc/passwd");
  EXPECT_TRUE(log.any_contains("auth: failed to open browser -- sign in manually at file:///etc/passwd: "));
}

}  // namespace
}  // namespace auth

namespace auth {
namespace {

// wss: the certificate must chain to a trusted root and name the host asked
// for; the fake's certificate names "localhost" only.
TEST(SessionTls, VerifiesTheChainAndTheHostName) {
  const std::string data = TAVRIN_TEST_DATA_DIR;
  FakeBackend fake(FakeBackend::TlsFiles{data + "/localhost_cert.pem", data + "/localhost_key.pem"});
  TempDir dir;
  const auto secret = dir.path() / "secret.txt";
  std::ofstream(secret) << "";
  LogCapture log;
  auto config = [&](std::string host, bool trust) {
    SessionConfig c;
    c.address = fmt::format("wss://{}:{}/chat", host, fake.port());
    c.secret_path = secret;
    c.reconnect_delay = 50ms;
    c.registration_wait = 2s;
    c.connect_timeout = 2s;
    c.browser_opener = [](std::string_view) {};
    if (trust) c.extra_ca_file = data + "/test_ca.pem";
    return c;
  };
  {
    auto session = AuthSession::spawn(config("localhost", true));
    Events ev(session.shared());
    ASSERT_TRUE(ev.until(authenticated(1)));
  }
  for (const auto& [host, trust] : {std::pair<std::string, bool>{"127.0.0.1", true}, {"localhost", false}}) {
    const std::size_t before = log.matching("auth: connect failed: ").size();
    auto session = AuthSession::spawn(config(host, trust));
    ASSERT_TRUE(eventually([&] { return log.matching("auth: connect failed: ").size() >= before + 2; })) << host;
    EXPECT_FALSE(session.is_connected());
    for (const auto& e : session.take_events()) EXPECT_TRUE(std::holds_alternative<event::Reconnecting>(e)) << host;
  }
  EXPECT_EQ(fake.sessions_opened(), 1);
  // Each refusal says which check refused the certificate.
  const auto named = log.matching(": the certificate does not name 127.0.0.1");
  ASSERT_FALSE(named.empty());
  EXPECT_TRUE(named[0].starts_with("auth: connect failed: certificate verify failed")) << named[0];
  const auto untrusted = log.matching(": the certificate chain is not trusted (");
  ASSERT_FALSE(untrusted.empty());
  EXPECT_TRUE(untrusted[0].starts_with("auth: connect failed: certificate verify failed")) << untrusted[0];
}

}  // namespace
}  // namespace auth
