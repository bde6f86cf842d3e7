#include "tavrin-client/app_mode.hpp"

#include <gtest/gtest.h>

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

TEST(Endpoints, PlainSchemesOnlyToLoopback) {
  struct Case {
    const char* url;
    bool refused;
  } cases[] = {
      {"ws://127.0.0.1:8081/chat", false},
      {"http://127.0.0.1:8081", false},
      {"http://127.1.2.3", false},
      {"HTTP://LocalHost:9000/x", false},
      {"ws://[::1]:8081/chat", false},
      {"http://user@localhost/", false},
      {"wss://example.com/chat", false},
      {"https://example.com", false},
      {"http://example.com", true},
      {"ws://10.0.0.5:8081/chat", true},
      {"http://127.0.0.1.evil.com/", true},
      {"http://localhost@evil.com/", true},
      {"http://[::2]/", true},
      {"http://128.0.0.1", true},
      {"http://", true},
  };
  for (const auto& c : cases) EXPECT_EQ(check_endpoint("REST_URL", c.url).has_value(), c.refused) << c.url;

  auto r = check_endpoint("CHAT_URL", "ws://chat.example.com/chat");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 1);
  EXPECT_EQ(r->channel, RefusalChannel::Logged);
  EXPECT_EQ(r->message,
            "[app] CHAT_URL is a plain ws:// address to chat.example.com -- the session's credential would travel "
            "unencrypted; use wss:// or a loopback host");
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
}
