#include "auth/frames.hpp"

#include "json/reader.hpp"
#include "json/value.hpp"

#include <gtest/gtest.h>

namespace auth::session {
namespace {

TEST(ClientFrames, RegistrationAndHeartbeatAreCompactWithTheirKeysInOrder) {
  EXPECT_EQ(registration_frame(""),
            R"({"clientOriginatingMessageTypeId":"AuthIdRegistrationRequest","secretUniqueId":""})");
  EXPECT_EQ(registration_frame("a\"b;impersonate=x"),
            R"({"clientOriginatingMessageTypeId":"AuthIdRegistrationRequest","secretUniqueId":"a\"b;impersonate=x"})");
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  EXPECT_EQ(heartbeat_frame(system_clock::time_point(milliseconds(1700000000123))),
            R"({"clientOriginatingMessageTypeId":"ClientHeartbeat","timestamp":1700000000123})");
  EXPECT_EQ(heartbeat_frame(system_clock::time_point(milliseconds(-5000))),
            R"({"clientOriginatingMessageTypeId":"ClientHeartbeat","timestamp":0})");
}

TEST(DecodeServerMessage, Table) {
  struct Case {
    std::string_view text;
    int kind;  // -1 undecodable, 0 Registration, 1 Redirect, 2 Other
    std::string_view type;
  };
  const Case cases[] = {
      {R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"a@b","secureId":"s","serverVersion":"1"})", 0,
       "AuthIdRegistrationResponse"},
      {R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"a@b","secureId":"s","serverVersion":"1","x":[1]})",
       0, "AuthIdRegistrationResponse"},
      {R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"a@b","secureId":"s","serverVersion":2})", -1, ""},
      {R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"a@b","serverVersion":"1"})", -1, ""},
      {R"({"serverOriginatingMessageTypeId":"authidregistrationresponse","userEmail":3})", 2, "authidregistrationresponse"},
      {R"({"serverOriginatingMessageTypeId":"AuthElevationRedirectRequest","correlationId":"c","browseToUri":"https://x"})", 1,
       "AuthElevationRedirectRequest"},
      {R"({"serverOriginatingMessageTypeId":"AuthElevationRedirectRequest","correlationId":"c"})", -1, ""},
      {R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","event":{}})", 2, "EventNotificationDTO"},
      {R"({"serverOriginatingMessageTypeId":5})", -1, ""},
      {R"({"other":"x"})", -1, ""},
      {R"(["serverOriginatingMessageTypeId"])", -1, ""},
      {"not json", -1, ""},
  };
  for (const Case& c : cases) {
    auto m = decode_server_message(c.text);
    if (c.kind < 0) {
      EXPECT_FALSE(m) << c.text;
      continue;
    }
    ASSERT_TRUE(m) << c.text;
    EXPECT_EQ(m->type_id, c.type);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(static_cast<int>(m->body.index()), c.kind) << c.text;
    // The reading travels with the message: the whole frame, as read here.
    ASSERT_NE(m->document, nullptr) << c.text;
    EXPECT_EQ(*m->document, *json::parse(c.text)) << c.text;
  }
  auto reg = decode_server_message(cases[0].text);
  const auto& r = std::get<Registration>(reg->body);
  EXPECT_EQ(r.user_email, "a@b");
  EXPECT_EQ(r.secure_id, "s");
  EXPECT_EQ(r.server_version, "1");
  auto red = decode_server_message(cases[5].text);
  EXPECT_EQ(std::get<Redirect>(red->body).browse_to_uri, "https://x");
}

TEST(UndecodableForLog, RedactsCredentialMembersAndCapsAt300Characters) {
  const std::string text =
      R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"a@b","secureId":"SECRET-1;x","serverVersion":2,"secretUniqueId" : "SECRET-2","secure_id":12345})";
  const std::string logged = undecodable_for_log(text);
  EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("12345"), std::string::npos) << logged;
  // Log-safe text escapes the quotes.
  EXPECT_NE(logged.find(R"(\"secureId\":\"<redacted>\")"), std::string::npos) << logged;
  EXPECT_NE(logged.find(R"(\"userEmail\":\"a@b\")"), std::string::npos);

  // A value cut by the end of the text is still hidden.
  EXPECT_EQ(undecodable_for_log(R"({"secureId":"abc)"), R"({\"secureId\":\"<redacted>\")");
  // 300 characters, counted as characters, with line breaks escaped.
  std::string long_text(290, 'x');
  long_text += "\n";
  for (int i = 0; i < 20; ++i) long_text += "\xc3\xa9";
  const std::string cut = undecodable_for_log(long_text);
  EXPECT_EQ(cut.substr(0, 290), std::string(290, 'x'));
  EXPECT_EQ(cut.substr(290, 2), "\\n");
  std::size_t accents = 0;
  for (std::size_t i = 0; i + 1 < cut.size(); ++i) accents += cut.compare(i, 2, "\xc3\xa9") == 0;
  EXPECT_EQ(accents, 9u);
}

}  // namespace
}  // namespace auth::session
