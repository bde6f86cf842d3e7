#include "tavrin-client/app_mode.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <tuple>

using namespace tavrin_client;
using Map = std::map<std::string, std::string, std::less<>>;

TEST(AppMode, EnvironmentNameAndLiveFlag) {
  using O = std::optional<std::string>;
  struct Case {
    const char* build_default;
    O env, live;
    AppMode want;
  } cases[] = {
      {"PROD", std::nullopt, std::nullopt, {"PROD", true}},
      {"PROD", O(""), O(""), {"PROD", true}},
      {"PROD", O("  "), O("  "), {"PROD", true}},
      {"PROD", O("uat"), O("1"), {"uat", true}},
      {"PROD", O(" UAT "), O(" 1 "), {"UAT", true}},
      {"PROD", std::nullopt, O("0"), {"PROD", false}},
      {"PROD", std::nullopt, O("true"), {"PROD", false}},
      {"PROD", std::nullopt, O("yes"), {"PROD", false}},
      {"PROD", std::nullopt, O("2"), {"PROD", false}},
      // Only the build default decides liveness without TAVRIN_LIVE.
      {"PROD", O("DEV"), std::nullopt, {"DEV", true}},
      {"  ", std::nullopt, std::nullopt, {"DEV", false}},
      {"Dev", std::nullopt, std::nullopt, {"Dev", false}},
      {"dev", O("PROD"), O("1"), {"PROD", true}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app_mode(c.build_default, c.env, c.live), c.want)
        << c.build_default << " / " << c.env.value_or("<unset>") << " / " << c.live.value_or("<unset>");
}

TEST(Endpoints, VariableThenEnvironmentNameThenLocal) {
  const auto none = os::Env::from_map({});
  EXPECT_EQ(chat_url(none, "PROD"), "wss://tavrin.net/chat");
  EXPECT_EQ(rest_url(none, "PROD"), "https://tavrin.net");
  EXPECT_EQ(chat_url(none, "UAT"), "wss://uat.tavrin.net/chat");
  EXPECT_EQ(rest_url(none, "UAT"), "https://uat.tavrin.net");
  // The comparison keeps letter case.
  EXPECT_EQ(chat_url(none, "uat"), "ws://127.0.0.1:8081/chat");
  EXPECT_EQ(rest_url(none, "DEV"), "http://127.0.0.1:8081");

  const auto set = os::Env::from_map(Map{{"CHAT_URL", " wss://x.example/chat "}, {"REST_URL", ""}});
  EXPECT_EQ(chat_url(set, "PROD"), " wss://x.example/chat ");  // used as is, blanks included
  EXPECT_EQ(rest_url(set, "UAT"), "https://uat.tavrin.net");   // empty: the environment decides
}

TEST(Endpoints, EnvValueGivesTheDecidedNameForTavrinEnv) {
  const auto env = os::Env::from_map(Map{{"TAVRIN_ENV", "raw"}, {"X", "v"}, {"E", ""}});
  EXPECT_EQ(env_value(env, "TAVRIN_ENV", "UAT"), "UAT");
  EXPECT_EQ(env_value(env, "X", "UAT"), "v");
  EXPECT_EQ(env_value(env, "E", "UAT"), std::nullopt);
  EXPECT_EQ(env_value(env, "MISSING", "UAT"), std::nullopt);
}

// Every endpoint form the start may meet: accepted, refused as plain text to
// another machine, or refused as not a usable address at all (no scheme,
// another scheme, blanks or control characters, one slash, no host). Each
// refusal exits 1 and is logged; no refusal line shows a credential.
TEST(Endpoints, OnlySecureSchemesOrPlainToLoopback) {
  enum Verdict { Ok, Plain, Unusable };
  struct Case {
    const char* variable;
    std::string url;
    Verdict verdict;
  } cases[] = {
      {"CHAT_URL", "ws://127.0.0.1:8081/chat", Ok},
      {"REST_URL", "http://127.0.0.1:8081", Ok},
      {"REST_URL", "http://127.1.2.3", Ok},
      {"REST_URL", "HTTP://LocalHost:9000/x", Ok},
      {"CHAT_URL", "ws://[::1]:8081/chat", Ok},
      {"REST_URL", "http://user@localhost/", Ok},
      {"CHAT_URL", "wss://example.com/chat", Ok},
      {"REST_URL", "https://example.com", Ok},
      {"CHAT_URL", "ws://alice:S3cretPw@127.0.0.1:1/chat", Ok},
      {"REST_URL", "http://example.com", Plain},
      {"CHAT_URL", "ws://10.0.0.5:8081/chat", Plain},
      {"REST_URL", "http://127.0.0.1.evil.com/", Plain},
      {"REST_URL", "http://localhost@evil.com/", Plain},
      {"REST_URL", "http://[::2]/", Plain},
      {"REST_URL", "http://128.0.0.1", Plain},
      {"REST_URL", "http://", Unusable},
      {"REST_URL", "http:/evil.example.com", Unusable},
      {"REST_URL", "evil.example.com", Unusable},
      {"REST_URL", " http://evil.example.com", Unusable},
      {"REST_URL", "ftp://files.example.com/", Unusable},
      {"REST_URL", "file:///etc/passwd", Unusable},
      {"CHAT_URL", "file:///etc/passwd", Unusable},
      {"CHAT_URL", "ws://127.0.0.1:1/chat\r\n?token=S3cretPw", Unusable},
      {"CHAT_URL", "https://example.com/chat", Unusable},
      {"REST_URL", "wss://example.com", Unusable},
      {"CHAT_URL", "wss://u:S3cretPw@:443/chat?token=S3cretPw", Unusable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto kind =
        std::string_view(c.variable) == "CHAT_URL" ? auth::endpoint::Kind::Session : auth::endpoint::Kind::Rest;
    const auto r = check_endpoint(c.variable, c.url, kind);
    ASSERT_EQ(r.has_value(), c.verdict != Ok);
    if (!r) continue;
    EXPECT_EQ(r->exit_code, 1);
    EXPECT_EQ(r->channel, RefusalChannel::Logged);
    EXPECT_TRUE(r->message.starts_with(fmt::format("[app] {} ", c.variable))) << r->message;
    EXPECT_EQ(r->message.find("travel unencrypted") != std::string::npos, c.verdict == Plain) << r->message;
    EXPECT_EQ(r->message.find("S3cretPw"), std::string::npos) << r->message;
    EXPECT_EQ(r->message.find('\n'), std::string::npos) << r->message;
  }

  auto r = check_endpoint("CHAT_URL", "ws://chat.example.com/chat", auth::endpoint::Kind::Session);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message,
            "[app] CHAT_URL is a plain ws:// address to chat.example.com -- the session's credential would travel "
            "unencrypted; use wss:// or a loopback host");
  auto slash = check_endpoint("REST_URL", "http:/evil.example.com", auth::endpoint::Kind::Rest);
  ASSERT_TRUE(slash);
  EXPECT_EQ(slash->message,
            "[app] REST_URL http:/\xE2\x80\xA6 is not a usable address (it is not of the form http://host) -- "
            "use https://host, or http:// to a loopback host");
  // A password that holds '/', '?' or '#' never reaches the refusal line.
  for (const auto& [variable, address, kind] :
       {std::tuple{"CHAT_URL", "ws://alice:S3cretPw/x@127.0.0.1:1/chat", auth::endpoint::Kind::Session},
        std::tuple{"CHAT_URL", "ws://alice:S3cret?Pw@127.0.0.1:1/chat", auth::endpoint::Kind::Session},
        std::tuple{"REST_URL", "http://alice:S3cret#Pw@127.0.0.1:1/api", auth::endpoint::Kind::Rest},
        std::tuple{"REST_URL", "https://alice:S3cretPw/x@api.example.com/", auth::endpoint::Kind::Rest}}) {
    auto refused = check_endpoint(variable, address, kind);
    ASSERT_TRUE(refused) << address;
    EXPECT_EQ(refused->message.find("S3cret"), std::string::npos) << refused->message;
  }
  auto none = check_endpoint("REST_URL", "evil.example.com", auth::endpoint::Kind::Rest);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->message,
            "[app] REST_URL \xE2\x80\xA6 is not a usable address (it names no scheme) -- use https://host, or "
            "http:// to a loopback host");
}

// A CHAT_URL or REST_URL that is set but not valid UTF-8 is refused with its
// line and exit 1: the run must not go to the environment's endpoint (PROD's
// by default) with the user's credential when the user named another.
TEST(Endpoints, AnAddressThatIsNotUtf8IsRefused) {
  const std::string bad("wss://h\xff\xfe/chat", 14);
  for (const auto& [variable, env_name, expected] :
       {std::tuple{"CHAT_URL", "PROD",
                   "[app] CHAT_URL is set but is not valid UTF-8, so it is not a usable address -- use wss://host, or "
                   "ws:// to a loopback host"},
        std::tuple{"REST_URL", "PROD",
                   "[app] REST_URL is set but is not valid UTF-8, so it is not a usable address -- use https://host, "
                   "or http:// to a loopback host"},
        std::tuple{"REST_URL", "DEV",
                   "[app] REST_URL is set but is not valid UTF-8, so it is not a usable address -- use https://host, "
                   "or http:// to a loopback host"}}) {
    auto refused = live_endpoints(os::Env::from_map(Map{{variable, bad}}), env_name);
    ASSERT_FALSE(refused) << variable << " went to " << refused->rest;
    EXPECT_EQ(refused.error().message, expected);
    EXPECT_EQ(refused.error().exit_code, 1);
    EXPECT_EQ(refused.error().message.find("\xff"), std::string::npos);
  }
  // Both unreadable: CHAT_URL is named first, as every endpoint check is.
  auto both = live_endpoints(os::Env::from_map(Map{{"CHAT_URL", bad}, {"REST_URL", bad}}), "PROD");
  ASSERT_FALSE(both);
  EXPECT_TRUE(both.error().message.starts_with("[app] CHAT_URL is set but is not valid UTF-8")) << both.error().message;
  // A readable address beside it changes nothing of the refusal.
  auto one = live_endpoints(os::Env::from_map(Map{{"CHAT_URL", "wss://h.example/chat"}, {"REST_URL", bad}}), "PROD");
  ASSERT_FALSE(one);
  EXPECT_TRUE(one.error().message.starts_with("[app] REST_URL is set but")) << one.error().message;
  auto fine = live_endpoints(os::Env::from_map(Map{{"CHAT_URL", "wss://h.example/chat"}}), "DEV");
  ASSERT_TRUE(fine);
  EXPECT_TRUE(fine->lines.empty());
}

TEST(Endpoints, LiveEndpointsRefuseAPlainRemoteRestUrl) {
  auto ok = live_endpoints(os::Env::from_map({}), "DEV");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->chat, "ws://127.0.0.1:8081/chat");
  EXPECT_EQ(ok->rest, "http://127.0.0.1:8081");

  auto bad = live_endpoints(os::Env::from_map(Map{{"REST_URL", "http://api.example.com"}}), "PROD");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            "[app] REST_URL is a plain http:// address to api.example.com -- the session's credential would travel "
            "unencrypted; use https:// or a loopback host");

  // CHAT_URL is checked first, and by the session's schemes.
  auto chat = live_endpoints(os::Env::from_map(Map{{"CHAT_URL", "file:///etc/passwd"}, {"REST_URL", "ftp://x/"}}), "PROD");
  ASSERT_FALSE(chat);
  EXPECT_TRUE(chat.error().message.starts_with("[app] CHAT_URL file:///etc/passwd is not a usable address"))
      << chat.error().message;
  auto blank = live_endpoints(os::Env::from_map(Map{{"REST_URL", " https://api.example.com"}}), "PROD");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().exit_code, 1);
}
