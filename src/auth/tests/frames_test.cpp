#include "auth/frames.hpp"

#include "json/reader.hpp"
#include "json/value.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <vector>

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

// The frame is read once, as json::parse reads it; the reading travels only
// when it answers as the text does: a frame in which some object names a
// member twice keeps none (a document folds the repetition, which records
// read from text refuse), and the session's own fields take the last value.
TEST(DecodeServerMessage, AReadingIsKeptOnlyWhenNoObjectNamesAMemberTwice) {
  std::string wide = R"({"serverOriginatingMessageTypeId":"W")";
  for (int i = 0; i < 40; ++i) wide += fmt::format(R"(,"m{}":{})", i, i);
  const std::string wide_twice = wide + R"(,"m17":true})";
  wide += "}";
  const std::string deep = R"({"serverOriginatingMessageTypeId":"D","x":)" + std::string(126, '[') + std::string(126, ']') + "}";
  const std::string too_deep = R"({"serverOriginatingMessageTypeId":"D","x":)" + std::string(127, '[') + std::string(127, ']') + "}";
  struct Case {
    std::string text;
    std::string_view type;  // empty: undecodable
    bool kept;
  };
  const Case cases[] = {
      {R"({"serverOriginatingMessageTypeId":"X","a":{"serverOriginatingMessageTypeId":1},"b":[{"a":1},{"a":2}]})", "X", true},
      {wide, "W", true},
      {deep, "D", true},
      {too_deep, "", false},
      {R"({"serverOriginatingMessageTypeId":"A","serverOriginatingMessageTypeId":"EventNotificationDTO","event":{}})",
       "EventNotificationDTO", false},
      {R"({"serverOriginatingMessageTypeId":"X","a":{"b":1,"b":2}})", "X", false},
      {R"({"serverOriginatingMessageTypeId":"X","a":[1,[{"c":null,"d":0,"c":null}]]})", "X", false},
      {R"({"serverOriginatingMessageTypeId":"X","\u0061":1,"a":2})", "X", false},
      {wide_twice, "W", false},
      {R"({"serverOriginatingMessageTypeId":"X","a":{"b":1,"b":2}} x)", "", false},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = json::reader_passes();
    auto m = decode_server_message(c.text);
    EXPECT_EQ(json::reader_passes() - before, 1u) << c.text;
    ASSERT_EQ(m.has_value(), !c.type.empty()) << c.text;
    EXPECT_EQ(json::parse(c.text).has_value(), !c.type.empty()) << c.text;
    if (!m) continue;
    EXPECT_EQ(m->type_id, c.type) << c.text;
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->document != nullptr, c.kept) << c.text;
    if (m->document) {
      EXPECT_EQ(*m->document, *json::parse(c.text)) << c.text;
    }
  }
  // The session's own answers read the folded document: the last value.
  auto reg = decode_server_message(
      R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"old@x","secureId":"s",)"
      R"("serverVersion":"1","userEmail":"a@b"})");
  ASSERT_TRUE(reg);
  EXPECT_EQ(std::get<Registration>(reg->body).user_email, "a@b");
  EXPECT_EQ(reg->document, nullptr);
}

TEST(UndecodableForLog, SaysLengthAndCauseAndNoValueOfTheFrame) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {R"({"secureId":"SECRET-1)", "21 bytes, not JSON (line 1 column 21)"},
      {R"(["SECRET-1","a@b"])", "18 bytes, the top level is an array, not an object"},
      {R"("SECRET-1")", "10 bytes, the top level is a string, not an object"},
      {R"({"secureId":"SECRET-1","userEmail":"a@b"})",
       R"(41 bytes, an object without "serverOriginatingMessageTypeId")"},
      {R"({"serverOriginatingMessageTypeId":["SECRET-1"]})",
       R"(47 bytes, "serverOriginatingMessageTypeId" is an array, not a string)"},
      {R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"a@b","secureId":"SECRET-1"})",
       R"(103 bytes, AuthIdRegistrationResponse without "serverVersion")"},
      {R"({"serverOriginatingMessageTypeId":"AuthIdRegistrationResponse","userEmail":"a@b","secureId":12345,"serverVersion":"SECRET-1"})",
       R"(125 bytes, AuthIdRegistrationResponse whose "secureId" is a number, not a string)"},
      {R"({"serverOriginatingMessageTypeId":"AuthElevationRedirectRequest","browseToUri":"https://x/?t=SECRET-1"})",
       R"(103 bytes, AuthElevationRedirectRequest without "correlationId")"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(decode_server_message(c.text).has_value()) << c.text;
    const std::string logged = undecodable_for_log(c.text);
    EXPECT_EQ(logged, c.logged);
    EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("a@b"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("12345"), std::string::npos) << logged;
  }
  // A long frame is described by its length, whatever it carries.
  const std::string long_text = "{\"note\":\"" + std::string(5000, 'x') + "\"}";
  EXPECT_EQ(undecodable_for_log(long_text), R"(5011 bytes, an object without "serverOriginatingMessageTypeId")");
}

}  // namespace
}  // namespace auth::session
