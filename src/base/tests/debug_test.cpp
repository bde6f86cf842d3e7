/*
 * Pins the exact text of the debug and log helpers, byte for byte. Quoting, capping and line
 * flattening are each tried on control characters and multi-byte UTF-8, where a bytewise scan
 * could split or misread a character. The record, tuple, option and list helpers are tested by
 * nesting one's output in another.
 */
#include "base/debug.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DebugRendering, QuotedTextEscapes) {
  const struct { const char* in; const char* want; } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
      {"\x1b[0m", "\"\\u{1b}[0m\""},
      {"\x7f", "\"\\u{7f}\""},
      {"\xc2\x85", "\"\\u{85}\""},
      {"é ✓", "\"é ✓\""},
      {"\xc2\xa9 2026 \xc2\x9f end\xc2", "\"\xc2\xa9 2026 \\u{9f} end\xc2\""},  // © stays, a lone C2 too
      {"long plain run, then \"q\" and \\ and \n at the end", "\"long plain run, then \\\"q\\\" and \\\\ and \\n at the end\""},
  };
  for (const auto& c : cases) EXPECT_EQ(base::debug_quote(c.in), c.want) << c.in;
  // The explicit length is needed because a view built from a plain C string would stop at the NUL
  // and be empty.
  EXPECT_EQ(base::debug_quote(std::string_view("\0", 1)), "\"\\0\"");
  std::string out = "x=";
  base::debug_quote_into(out, "a\tb");
  EXPECT_EQ(out, "x=\"a\\tb\"");
}

TEST(DebugRendering, ComposesRecordsTuplesOptionsLists) {
  using base::debug_option;
  using base::debug_quote;
  using base::debug_record;
  using base::debug_tuple;
  // Parts arrive already rendered and go in as they are: NotOpen stays bare, and a text gets
  // quotes only if the caller ran `debug_quote` on it.
  EXPECT_EQ(debug_record("Rejected", {{"id", debug_tuple("RequestId", {"3"})}, {"reason", "NotOpen"}}),
            "Rejected { id: RequestId(3), reason: NotOpen }");
  EXPECT_EQ(debug_tuple("Listed", {debug_tuple("RequestId", {"4"}), base::debug_list({})}),
            "Listed(RequestId(4), [])");
  EXPECT_EQ(debug_record("FocusChanged", {{"focus", debug_option(std::nullopt)}}), "FocusChanged { focus: None }");
  EXPECT_EQ(debug_tuple("PanePath", {debug_quote("")}), "PanePath(\"\")");
  EXPECT_EQ(debug_option(debug_quote("x")), "Some(\"x\")");
  EXPECT_EQ(base::debug_list({"1", "2"}), "[1, 2]");
}

TEST(LogSafe, EscapesWithoutQuotesAndCapsOnCharacterBoundaries) {
  EXPECT_EQ(base::log_safe("a\nb\"c"), "a\\nb\\\"c");
  // The cap counts bytes of text; the ellipsis comes on top of it.
  EXPECT_EQ(base::log_safe("abcdef", 3), "abc…");
  // "é" is two bytes: a cap inside it backs off to the boundary.
  EXPECT_EQ(base::log_safe("aé", 2), "a…");
  EXPECT_EQ(base::log_safe("short", 10), "short");
}

TEST(OneLine, NeutralisesEveryLineBreak) {
  EXPECT_EQ(base::one_line("name\n; DROP TABLE x; --"), "name ; DROP TABLE x; --");
  // Each break becomes one space, even the three-byte U+2028. The literals are split because a hex
  // escape would otherwise swallow the letters c and e as further digits.
  EXPECT_EQ(base::one_line("a\rb\x0b" "c\xe2\x80\xa8" "d\xc2\x85" "e"), "a b c d e");
  EXPECT_EQ(base::one_line("ünïcode ok"), "ünïcode ok");
  EXPECT_TRUE(base::has_unit_separator("a\x1f" "b"));
}

}  // namespace
