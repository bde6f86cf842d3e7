/*
 * Checks how a tool name is picked for a source and request kind, and how an HTTP status and body
 * become a Text, Failed or TimedOut reply. Tables of cases go through wire::tool_name and
 * wire::decode_tool_reply; results are compared as whole variants or, where the JSON reader
 * supplies the wording, by fragments of the message. The later tests hold the one-pass envelope
 * reader and the record reader to the same answers and probe deep nesting.
 */
#include "tavrin-dataview/tools.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "log_capture.hpp"

namespace tavrin_dataview {
namespace tool_reply {
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in
// tool_reply beside the types they print; in the anonymous namespace below they would not be
// found.
void PrintTo(const Text& t, std::ostream* os) { *os << "Text(" << t.text << ")"; }
void PrintTo(const Failed& f, std::ostream* os) { *os << "Failed(" << f.message << ")"; }
void PrintTo(const TimedOut&, std::ostream* os) { *os << "TimedOut"; }
}  // namespace tool_reply
namespace {

struct NameCase {
  ToolSource source;
  RequestKind kind;
  std::string_view name;
  // True for the pairs where the Keld name is returned in place of a Vask one, which must leave
  // exactly one error line.
  bool logs;
};

// Two sources by six kinds make the twelve rows. The name arrays are indexed by the numeric value
// of RequestKind, so reordering the enum without them shows up here as swapped names.
TEST(ToolName, EveryPairAndTheVaskFallback) {
  const NameCase cases[] = {
      {ToolSource::Keld, RequestKind::AvailableTypes, "Keld:dataview:availableTypes", false},
      {ToolSource::Keld, RequestKind::AvailableProperties, "Keld:dataview:availableProperties", false},
      {ToolSource::Keld, RequestKind::AvailableFields, "Keld:dataview:availableFields", false},
      {ToolSource::Keld, RequestKind::AvailableRoles, "Keld:dataview:availableRoles", false},
      {ToolSource::Keld, RequestKind::DefaultDataViewSpecs, "Keld:dataview:defaultDataViewSpecs", false},
      {ToolSource::Keld, RequestKind::RequestData, "Keld:dataview:requestData", false},
      {ToolSource::Vask, RequestKind::AvailableTypes, "vaskAvailableTypes", false},
      {ToolSource::Vask, RequestKind::AvailableProperties, "Keld:dataview:availableProperties", true},
      {ToolSource::Vask, RequestKind::AvailableFields, "vaskAvailableFields", false},
      {ToolSource::Vask, RequestKind::AvailableRoles, "Keld:dataview:availableRoles", true},
      {ToolSource::Vask, RequestKind::DefaultDataViewSpecs, "Keld:dataview:defaultDataViewSpecs", true},
      {ToolSource::Vask, RequestKind::RequestData, "vaskRequestData", false},
  };
  for (const NameCase& c : cases) {
    // Made anew for each row, so that the lines counted below come from this one call.
    LogCapture log;
    EXPECT_EQ(wire::tool_name(c.source, c.kind), c.name);
    const auto lines = log.lines();
    if (!c.logs) {
      EXPECT_TRUE(lines.empty()) << c.name;
      continue;
    }
    // ASSERT rather than EXPECT, because lines[0] is read next and must exist.
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].level, base::log::Level::Error);
    EXPECT_EQ(lines[0].target, "tavrin_dataview::wire");
    EXPECT_EQ(lines[0].message,
              "[tavrin-dataview] " + std::string(display_text(c.kind)) +
                  " has no Vask tool -- the machine answers it locally; falling back to the Keld name");
  }
}

struct ReplyCase {
  std::uint16_t status;
  std::string body;
  // Compared as a whole variant, so both the alternative and its exact wording have to match.
  ToolReply want;
};

ToolReply failed(std::string m) { return tool_reply::Failed{std::move(m)}; }
ToolReply text(std::string t) { return tool_reply::Text{std::move(t)}; }

TEST(DecodeToolReply, StatusesAndEnvelopes) {
  // Given only when the body fails to parse and nothing is left once the outer white space and
  // leading braces are dropped, as with " {{  \n". A complete "{}" parses, so it gets the wording
  // below instead.
  const std::string closed = "the connection closed before the tool answered";
  const std::string no_response = "the server answered without a tool response";
  // Rows with several members pin the precedence: a true timeout beats failed ("boom" is dropped),
  // and failed beats response. In the array form position stands for the name, so the third
  // element is the response. Statuses 401, 403 and 429 ignore the body, while others, even 201 and
  // 204, quote a string "message" only if the entire body parses; a trailing {} loses it.
  const ReplyCase cases[] = {
      {200, "", failed(closed)},
      {200, "{", failed(closed)},
      {200, " {{  \n", failed(closed)},
      {200, "{}", failed(no_response)},
      {200, R"({"response":{"text":null}})", failed(no_response)},
      {200, R"({"response":{}})", failed(no_response)},
      {200, R"({"response":null,"failed":null})", failed(no_response)},
      {200, R"([null,null,{"text":"payload"}])", text("payload")},
      {200, R"([null,null,["inner"]])", text("inner")},
      {200, R"({"response":{"text":"{\"rows\":[]}"}})", text(R"({"rows":[]})")},
      {200, R"({"timeout":true,"response":{"text":"x"}})", tool_reply::TimedOut{}},
      {200, R"({"timeout":true,"failed":"boom"})", tool_reply::TimedOut{}},
      {200, R"({"timeout":false,"failed":"","response":{"text":"x"}})", failed("")},
      {200, R"({"failed":"the tool broke","response":{"text":"x"}})", failed("the tool broke")},
      {200, R"({"unknown":[1,{"deep":true}],"response":{"text":"ok","other":1}})", text("ok")},
      {200, "  {\"response\":{\"text\":\"ok\"}} \r\n", text("ok")},
      {403, R"({"response":{"text":"x"}})", failed("not authorised (sign in again)")},
      {401, "", failed("not authorised (sign in again)")},
      {429, "anything", failed("rate limited by the server; try again shortly")},
      {500, R"({"message":"database down"})", failed("HTTP 500: database down")},
      {500, R"({"message":""})", failed("HTTP 500: ")},
      {500, R"({"message":42})", failed("server answered HTTP 500")},
      {500, R"(["message"])", failed("server answered HTTP 500")},
      {500, "not json", failed("server answered HTTP 500")},
      {500, R"({"message":"a"} {})", failed("server answered HTTP 500")},
      {204, "", failed("server answered HTTP 204")},
      {201, R"({"message":"created?"})", failed("HTTP 201: created?")},
  };
  for (const ReplyCase& c : cases) {
    EXPECT_EQ(wire::decode_tool_reply(c.status, c.body), c.want) << c.status << " " << c.body;
  }
}

// The reader's own words follow "unreadable server reply: "; what matters is
// that these bodies are unreadable rather than cut short, and that the
// reader names the fault.
TEST(DecodeToolReply, UnreadableBodiesNameTheReadersError) {
  struct Case {
    std::string body;
    // A fragment looked for anywhere in the message, which also carries the prefix and the
    // position.
    std::string names;
  };
  // Braces parted by a space do not count as cut short: leading braces are dropped only while they
  // touch, so " { {" leaves "{" and gets the reader's error, unlike " {{" in the table above.
  const Case cases[] = {
      {"{]", ""},
      {" { {", "key must be a string"},
      {R"([null,null])", "invalid length 2, expected struct CallMcpToolResponseRest with 3 elements"},
      {R"({"timeout":"yes"})", "expected a boolean"},
      {R"({"response":{"text":"a"}} {"x":1})", "trailing characters"},
      {R"({"failed":"a","failed":"b"})", "duplicate field `failed`"},
      {R"({"response":[]})", "struct CallMcpToolResponse with 1 element"},
      {"\"just text\"", "expected struct CallMcpToolResponseRest"},
  };
  for (const Case& c : cases) {
    const ToolReply r = wire::decode_tool_reply(200, c.body);
    const auto* f = std::get_if<tool_reply::Failed>(&r);
    ASSERT_NE(f, nullptr) << c.body;
    EXPECT_TRUE(f->message.starts_with("unreadable server reply: ")) << f->message;
    EXPECT_NE(f->message.find(c.names), std::string::npos) << f->message;
    EXPECT_NE(f->message.find(" at line "), std::string::npos) << f->message;
  }
}

// The common envelope {"response":{"text":...}} is read in one pass of its
// own; the same text behind a member the record reader skips takes that
// reader's road. Both must read every text alike: decoded the same, or both
// refused (their messages name different columns).
TEST(DecodeToolReply, TheCommonEnvelopeReadsAsTheRecordReaderDoes) {
  // Each entry is the string's content as it stands on the wire. Raw literals keep their
  // backslashes for the JSON decoder, while "\x01" or "\xff" puts that very byte in the body. The
  // lone backslash escapes the closing quote, leaving the string unterminated.
  std::vector<std::string> raws = {
      "", "plain", R"(a\"b\\c\/d\b\f\n\r\t)", R"(\u0041\u00e9\u20ac\u0000)", R"(\uD83D\uDE00)", R"(\ud800)",
      R"(\udc00x)", R"(\u12)", R"(\u12G4)", R"(\x)", "\\", "a\x01b", "caf\xc3\xa9 \xe2\x82\xac", "\xff",
      "\xc3", "\xc0\xaf", "\xed\xa0\x80", "tab\tin raw", "ends in \\\"",
  };
  // Escapes, control and high bytes at every place in and across an
  // eight-byte word.
  for (std::size_t k = 0; k < 18; ++k) {
    // At k = 7 the backslash is byte 7 of the text and the quote byte 8, so the escape straddles
    // the first word boundary; k = 15 does the same at the second.
    raws.push_back(std::string(k, 'a') + R"(\")" + std::string(17 - k, 'b'));
    raws.push_back(std::string(k, 'a') + "\xc3\xa9" + std::string(17 - k, 'b'));
    raws.push_back(std::string(k, 'a') + "\x1f" + std::string(17 - k, 'b'));
    // The tail grows with k here, so the total length changes too, from 8 bytes to 42.
    raws.push_back(std::string(k, 'a') + R"(\n\u00e9)" + std::string(k, 'c'));
  }
  for (const std::string& raw : raws) {
    const std::string common = R"({"response":{"text":")" + raw + R"("}})";
    // The leading member makes the one-pass reader give up at its first name check, which sends
    // the same text to the record reader.
    const std::string general = R"({"skipped":0,"response":{"text":")" + raw + R"("}})";
    const ToolReply a = wire::decode_tool_reply(200, common);
    const ToolReply b = wire::decode_tool_reply(200, general);
    // Stops the test on a mismatch, so the std::get on b below cannot throw.
    ASSERT_EQ(a.index(), b.index()) << raw;
    if (const auto* t = std::get_if<tool_reply::Text>(&a)) {
      EXPECT_EQ(t->text, std::get<tool_reply::Text>(b).text) << raw;
    }
    // Cut anywhere, the common form is never read as a text.
    for (std::size_t cut = 0; cut < common.size(); ++cut) {
      EXPECT_FALSE(std::holds_alternative<tool_reply::Text>(wire::decode_tool_reply(200, common.substr(0, cut))))
          << raw << " cut at " << cut;
    }
  }
  // A fixed expected value, since the comparisons above would also pass if both readers decoded a
  // text wrongly in the same way.
  EXPECT_EQ(wire::decode_tool_reply(200, R"({"response":{"text":"\u00e9\t\""}})"), text("\xc3\xa9\t\""));
}

TEST(DecodeToolReply, DeepEnvelopeIsRefusedNotRecursed) {
  std::string body = R"({"extra":)" + std::string(200, '[') + std::string(200, ']') + "}";
  const ToolReply r = wire::decode_tool_reply(200, body);
  // An unknown member is only skipped, so depth there is no fault.
  EXPECT_EQ(r, failed("the server answered without a tool response"));
  // Unlike the skipped member, response is read against a record whose array form starts with a
  // text or null, so a nested array has the wrong shape there. Only the prefix is checked, not
  // which fault the reader names.
  std::string deep_response = R"({"response":)" + std::string(130, '[') + std::string(130, ']') + "}";
  const ToolReply d = wire::decode_tool_reply(200, deep_response);
  const auto* f = std::get_if<tool_reply::Failed>(&d);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->message.starts_with("unreadable server reply: ")) << f->message;
}

}  // namespace
}  // namespace tavrin_dataview
