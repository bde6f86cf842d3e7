/*
 * Pins what the JSON parser accepts, what it keeps and which errors it gives. A table of broken
 * texts runs through both json::parse and json::value_text, which must agree on message, line and
 * column. Other cases look at what a successful parse holds: number spelling, member order and
 * decoded strings. The nesting cases set the depth limit of json::parse against skipping, which
 * has to cope with far deeper input and still check what it passes over.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

namespace {

struct SyntaxCase {
  // Lines count from 1 and columns count bytes within the line, so column 0 stands for a text with
  // nothing read, as in the empty case.
  std::string text;
  std::string message;
  std::size_t line;
  std::size_t column;
};

// Every syntax error text, with the position it must stand on: the offending
// character, or the last character when the text ends first.
TEST(JsonParse, SyntaxErrorsCarryTextAndPosition) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value", 1, 0},
      {"   ", "EOF while parsing a value", 1, 3},
      {"[1,2", "EOF while parsing a list", 1, 4},
      {"[", "EOF while parsing a list", 1, 1},
      {"{", "EOF while parsing an object", 1, 1},
      {R"({"a":1)", "EOF while parsing an object", 1, 6},
      {R"({"a")", "EOF while parsing an object", 1, 4},
      {R"({"a":)", "EOF while parsing a value", 1, 5},
      {R"({"a":1,)", "EOF while parsing a value", 1, 7},
      {"[1,", "EOF while parsing a value", 1, 3},
      {R"("abc)", "EOF while parsing a string", 1, 4},
      {"nul", "EOF while parsing a value", 1, 3},
      {"nulx", "expected ident", 1, 4},
      {"trux", "expected ident", 1, 4},
      {"[1,]", "trailing comma", 1, 4},
      {R"({"a":1,})", "trailing comma", 1, 8},
      {"[\n1,\n]", "trailing comma", 3, 1},
      {R"({"x":{"a":1,}})", "trailing comma", 1, 13},
      {R"({"x":[1, ]})", "trailing comma", 1, 10},
      {"{1:2}", "key must be a string", 1, 2},
      {R"({"a" 1})", "expected `:`", 1, 6},
      {"[1 2]", "expected `,` or `]`", 1, 4},
      {R"({"a":1 "b":2})", "expected `,` or `}`", 1, 8},
      {"01", "invalid number", 1, 2},
      {"1.", "EOF while parsing a value", 1, 2},
      {"1.x", "invalid number", 1, 3},
      {"1e", "invalid number", 1, 2},
      {"1ex", "invalid number", 1, 3},
      {"-", "invalid number", 1, 1},
      {"-a", "invalid number", 1, 2},
      {R"("\x")", "invalid escape", 1, 3},
      {R"("\u12")", "EOF while parsing a string", 1, 6},
      {R"("\u12zz")", "invalid escape", 1, 7},
      {R"("\udc00")", "lone leading surrogate in hex escape", 1, 7},
      {R"("\ud800x")", "unexpected end of hex escape", 1, 8},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape", 1, 13},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
      {"\"\xff\"", "invalid unicode code point", 1, 3},
      {"[1] x", "trailing characters", 1, 5},
      {"1 2", "trailing characters", 1, 3},
      {"{} {}", "trailing characters", 1, 4},
      {"x", "expected value", 1, 1},
      {"\xEF\xBB\xBF" "1", "expected value", 1, 1},
      {"// c\n1", "expected value", 1, 1},
      {"[1,\n  2,\n  x]", "expected value", 3, 3},
  };
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = json::parse(c.text);
    // ASSERT leaves the test at once, because error() may only be read when there is no value. A
    // text that is wrongly accepted therefore also stops the rows after it.
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().message, c.message);
    EXPECT_EQ(v.error().line, c.line);
    EXPECT_EQ(v.error().column, c.column);
    // The road that only scans (raw value text, skipped members) must give
    // the same text at the same place as the road that builds a document.
    const auto span = json::value_text(c.text);
    ASSERT_FALSE(span.has_value());
    EXPECT_EQ(span.error().message, c.message);
    EXPECT_EQ(span.error().line, c.line);
    EXPECT_EQ(span.error().column, c.column);
  }
}

TEST(JsonParse, DisplayTextAddsThePositionOnlyForText) {
  // `[1]` takes columns 1 to 3 and the space column 4, so the stray x stands at column 5.
  EXPECT_EQ(json::parse("[1] x").error().display(), "trailing characters at line 1 column 5");
  EXPECT_EQ((json::Error{"invalid number"}).display(), "invalid number");
}

TEST(JsonParse, WhitespaceAroundTheValueIsAccepted) {
  const auto v = json::parse(" \t\r\n[1] \n");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(json::to_text(*v), "[1]");
}

TEST(JsonParse, NumbersKeepTheirWrittenText) {
  // Numbers are held as text, so a 30-digit integer and the zero in `1.50` survive. The one
  // rewrite here is `-0`, held as `0`, while `-0.0` keeps its sign.
  const std::pair<const char*, const char*> cases[] = {
      {"1.50", "1.50"},   {"-0", "0"},        {"-0.0", "-0.0"},       {"1E3", "1E3"},
      {"1e+3", "1e+3"},   {"10", "10"},       {"-12", "-12"},         {"0.000001", "0.000001"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"-9223372036854775808", "-9223372036854775808"},
  };
  for (const auto& [in, held] : cases) {
    SCOPED_TRACE(in);
    const auto v = json::parse(in);
    ASSERT_TRUE(v.has_value());
    ASSERT_TRUE(v->is_number());
    EXPECT_EQ(v->number_text(), held);
    EXPECT_EQ(json::to_text(*v), held);
  }
}

TEST(JsonParse, RepeatedNameKeepsFirstPlaceAndLastValue) {
  // The second `a` overwrites the value 1 with 3 but stays ahead of `b`, as no new member is
  // appended.
  const auto v = json::parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(json::to_text(*v), R"({"a":3,"b":2})");
}

TEST(JsonParse, StringsDecodeEscapesAndSurrogatePairs) {
  // The raw string passes the backslashes on to the parser. The pair d83d, de00 joins to 0x10000 +
  // (0x3d << 10) + 0x200 = 0x1F600, which is the four bytes F0 9F 98 80 in UTF-8.
  const auto v = json::parse(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->as_string(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonParse, ManyMembersStayOrderedAndFindable) {
  std::string text = "{";
  // The inner parentheses make the right side a std::string first; without them two character
  // pointers would be added, which does not compile.
  for (int i = 0; i < 500; ++i) text += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":" + std::to_string(i));
  // This is the 501st member written but repeats a name, so the size stays 500 and index 7 holds
  // "x" instead of the number 7.
  text += ",\"k7\":\"x\"}";
  const auto v = json::parse(text);
  ASSERT_TRUE(v.has_value());
  const json::Object& o = v->as_object();
  ASSERT_EQ(o.size(), 500u);
  EXPECT_EQ(o.members()[7].key, "k7");
  EXPECT_EQ(o.members()[7].value.as_string(), "x");
  EXPECT_EQ(o.find("k499")->number_text(), "499");
  EXPECT_EQ(o.find("k500"), nullptr);
}

std::string nested(int levels, const std::string& inner = "") {
  return std::string(static_cast<std::size_t>(levels), '[') + inner + std::string(static_cast<std::size_t>(levels), ']');
}

TEST(JsonNesting, OneHundredTwentySevenLevelsParseAndTheNextIsRefused) {
  EXPECT_TRUE(json::parse(nested(127)).has_value());
  const auto v = json::parse(nested(128));
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().message, "recursion limit exceeded");
  EXPECT_EQ(v.error().column, 128u);  // the refused bracket itself
  // Objects use up the same limit as arrays: 127 brackets are allowed, and the object inside them
  // is level 128.
  const auto objects = json::parse(std::string(127, '[') + "{\"a\":1}" + std::string(127, ']'));
  ASSERT_FALSE(objects.has_value());
  EXPECT_EQ(objects.error().message, "recursion limit exceeded");
}

TEST(JsonSkip, HundredThousandLevelsAreSkippedWithoutRecursion) {
  const std::string deep = nested(100000);
  json::Reader r(deep);
  // skip_value returns an error or nothing, so a false result means success.
  ASSERT_FALSE(r.skip_value());
  EXPECT_FALSE(r.finish());
  // Hostile input that never closes fails at its end, and nothing overflows.
  const std::string unclosed(1000000, '[');
  json::Reader open(unclosed);
  const auto f = open.skip_value();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->message, "EOF while parsing a list");
  EXPECT_EQ(f->column, 1000000u);
}

TEST(JsonSkip, SkippedValuesAreStillChecked) {
  // Counting depth alone would let `[{"a":1]]` through; the skipper must know whether the
  // innermost open container is a list or an object.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"a":[1,{"b":tru}]})", "expected ident"},
      {R"({"a" 1})", "expected `:`"},
      {R"([1,,2])", "expected value"},
      {R"([{"a":1]])", "expected `,` or `}`"},
      {R"({1:1})", "key must be a string"},
      {R"(["\q"])", "invalid escape"},
  };
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    json::Reader r(text);
    const auto f = r.skip_value();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, message);
  }
}

TEST(JsonRawValue, SpansAreTheExactCharactersOfOneValue) {
  const auto span = json::value_text("  [1, 2]  ");
  ASSERT_TRUE(span.has_value());
  // The outer blanks are cut off, but the blank after the comma stays, since the span is source
  // text and not rewritten output.
  EXPECT_EQ(*span, "[1, 2]");
  const auto trailing = json::value_text("[1] x");
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error().display(), "trailing characters at line 1 column 5");
  // Skipping ignores the nesting limit.
  EXPECT_TRUE(json::value_text(nested(500)).has_value());
}

}  // namespace
