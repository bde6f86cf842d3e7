/*
 * Pins how a failed REST outcome turns into a `PersistError` and a log line, and how the text of a
 * document id turns into a signed integer. Each table row is checked on its own, with log lines
 * captured beside the returned value, so both the class and what gets logged are held.
 */
#include "tavrin-dashboard/errors.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/testing/log_capture.hpp"

namespace tavrin_dashboard {
namespace {

using Kind = PersistError::Kind;
namespace out = auth::outcome;

TEST(Classify, FailureClassesByTable) {
  struct Case {
    auth::RestOutcome reply;
    Kind kind;
    std::string_view line;  // empty: nothing logged
  };
  // 401, 403 and 404 classify silently; the other rows, even a 200 handed to the classifier, come
  // out Unavailable with one warning. The size counts body bytes: "a\nb" is 3.
  const Case cases[] = {
      {out::Reply{401, "x"}, Kind::PermissionDenied, ""},
      {out::Reply{403, ""}, Kind::PermissionDenied, ""},
      {out::Reply{404, "gone"}, Kind::NotFound, ""},
      {out::Reply{409, "conflict"}, Kind::Unavailable, "[tavrin-dashboard] save: HTTP 409, 8 bytes"},
      {out::Reply{200, "ok"}, Kind::Unavailable, "[tavrin-dashboard] save: HTTP 200, 2 bytes"},
      {out::Reply{500, "a\nb"}, Kind::Unavailable, "[tavrin-dashboard] save: HTTP 500, 3 bytes"},
      {out::Binary{200, std::string(12, 'x')}, Kind::Unavailable,
       "[tavrin-dashboard] save: unexpected binary reply, HTTP 200, 12 bytes"},
      {out::Failed{"timed out"}, Kind::Unavailable, "[tavrin-dashboard] save: transport failure -- timed out"},
  };
  for (const Case& c : cases) {
    base_testing::LogCapture log;
    EXPECT_EQ(classify_failure("save", c.reply), PersistError::of(c.kind)) << auth::debug_text(c.reply);
    const auto lines = log.lines();
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      // Stops the test here on a wrong count, since the next lines index the first entry.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].message, c.line);
      EXPECT_EQ(lines[0].target, "tavrin_dashboard::machine");
    }
  }
}

// A reply's body may hold a person's data: the warning and the reason name
// the status and the length only.
TEST(Classify, NoBodyContentReachesALine) {
  std::string body = R"({"message":"carol@example.com is not a member"})";
  // Each pass adds one character of two bytes, so the 47 ASCII bytes grow to 647; counting
  // characters would give 347 and fail.
  for (int i = 0; i < 300; ++i) body += "\xC3\xA9";
  base_testing::LogCapture log;
  classify_failure("list", out::Reply{500, body});
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].message, fmt::format("[tavrin-dashboard] list: HTTP 500, {} bytes", body.size()));
  EXPECT_EQ(failure_reason(out::Reply{500, body}), fmt::format("HTTP 500, {} bytes", body.size()));
  EXPECT_EQ(failure_reason(out::Reply{503, ""}), "HTTP 503, 0 bytes");
  EXPECT_EQ(failure_reason(out::Binary{200, "abc"}), "HTTP 200, 3 binary bytes");
  EXPECT_EQ(failure_reason(out::Failed{"refused: x"}), "transport: refused: x");
}

TEST(DocId, ConvertsSignedDecimalOnly) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> id;
  };
  // The whole text must be the number: spaces, a lone sign, a double sign or a tail refuse it.
  // Both ends of the 64-bit range convert, and one past the maximum gives no id instead of
  // wrapping.
  const Case cases[] = {{"12", 12},      {"+7", 7},   {"-3", -3},         {"0", 0},
                        {"", {}},        {"+", {}},   {"-", {}},          {"abc", {}},
                        {" 1", {}},      {"1 ", {}},  {"+-1", {}},        {"9223372036854775807", INT64_MAX},
                        {"9223372036854775808", {}},  {"-9223372036854775808", INT64_MIN}, {"1/../2", {}}};
  for (const Case& c : cases) EXPECT_EQ(parse_doc_id(c.text), c.id) << c.text;
  EXPECT_EQ(PersistError::conflict(7).debug(), "Conflict { latest: 7 }");
}

}  // namespace
}  // namespace tavrin_dashboard
