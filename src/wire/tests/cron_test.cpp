/*
 * Pins the exact wording of the cron parser's refusals and of the phrases built from an
 * expression. The tests are tables pairing an expression with the text it must give, so a changed
 * word or space in the output fails the row that shows it. Parsing and describing are checked
 * apart because they differ in strictness: describing still words some expressions that parsing
 * refuses.
 */
#include "wire/cron.hpp"

#include <gtest/gtest.h>

namespace {

using wire::cron::describe;
using wire::cron::parse;

// Folds both outcomes into one string, so accepted and refused expressions can share a table.
std::string message_of(std::string_view expression) {
  auto r = parse(expression);
  return r ? std::string("ok") : r.error();
}

TEST(CronParse, OutlineRulesInOrder) {
  const char* kBoth = "Day-of-month and day-of-week cannot both be specified (one must be '?')";
  const struct { const char* expr; const char* want; } cases[] = {
      {"", "Expression is empty"},
      {" \t\n ", "Expression is empty"},
      {"\xe3\x80\x80", "Expression is empty"},  // U+3000 alone
      {"0 0 0 1 *", "Expected at least 6 fields"},
      {"0 0 0 1 * MON 2030 x", "Expected at most 7 fields"},  // count before the day rule
      {"0 0 0 1 * MON", kBoth},
      {"0 0 0 * * *", "ok"},
      {"0 0 0 ? * ?", "ok"},
      {"0 0 0 ?? * MON", kBoth},
      {"\t0  0\n0 1 * ?  ", "ok"},
      {"0\xc2\xa0" "0\xe2\x80\x83" "0 1 * ?", "ok"},  // no-break space and em space separate
      {"0 0 0 ? * MON YEARS", "ok"},
      {"a b c ? d e", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.expr), c.want) << '"' << c.expr << '"';
  for (const char* preset : {"0 * * * * ?", "0 0 * * * ?", "0 0 0 * * ?", "0 0 9 ? * MON-FRI", "0 0 0 1 * ?"}) {
    EXPECT_EQ(message_of(preset), "ok") << preset;
  }
}

TEST(CronDescribe, WorkedExpressions) {
  // Fields run second, minute, hour, day of month, month, day of week and an optional year.
  // Weekdays count from SUN as 1, so 6#3 reads as the third FRI and 6L as the last FRI. A zero
  // second is left unsaid, but a nonzero one makes the zero minute appear too.
  const struct { const char* expr; const char* want; } cases[] = {
      {"0 * * * * ?", "At minute every minute"},
      {"0 0 * * * ?", "At every hour"},
      {"0 0 0 * * ?", "At midnight"},
      {"0 0 9 ? * MON-FRI", "At 9 AM, on MON through FRI"},
      {"0 0 0 1 * ?", "At midnight, on day 1"},
      {"30 */15 9-17 ? JAN,JUL 6#3 2030",
       "At 30 seconds, minute every 15 minutes, hour 9-17, on third FRI of JAN, JUL in 2030"},
      {"0 15 10 L * ?", "At minute 15 past 10 AM, on day the last day"},
      {"0 0 12 15W * ?", "At noon, on day the weekday nearest to day 15"},
      {"0 0 0 LW * ?", "At midnight, on day the last weekday"},
      {"30 * * * * ?", "At 30 seconds"},
      {"30 0 0 * * ?", "At 30 seconds, minute 0, midnight"},
      {"10-30/5 0 13 ? 1-3 6L", "At 10-30 (every 5) seconds, minute 0, 1 PM, on last FRI of JAN through MAR"},
      {"0 0 0 ? 13 1,7", "At midnight, on SUN, SAT of 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.expr), c.want) << c.expr;
}

TEST(CronDescribe, FieldEdges) {
  // Describing skips the day rule and ignores fields after the year; a blank input gives an empty
  // phrase, and five fields give the fixed invalid text. A second of 00 is still spoken, though an
  // hour of 00 reads as midnight.
  const struct { const char* expr; const char* want; } cases[] = {
      {"0 0 23 * * ?", "At 11 PM"},
      {"0 0 24 * * ?", "At 12 PM"},
      {"0 0 -3 * * ?", "At -3 AM"},
      {"0 0 00 * * ?", "At midnight"},
      {"0 0 +7 * * ?", "At 7 AM"},
      {"0 0 - * * ?", "At hour -"},
      {"0 0 9-17 * * ?", "At hour 9-17"},
      {"0 0 99999999999 * * ?", "At hour 99999999999"},  // beyond 32 bits: as written
      {"0 0 */2 ? * 2#0", "At every 2 hours, on  MON"},
      {"0 0 0 ? * 0", "At midnight, on 0"},
      {"0 0 0 ? * L", "At midnight, on last "},
      {"0 0 0 ? * 2#7", "At midnight, on 7 MON"},
      {"0 0 0 ? * 2#", "At midnight, on  MON"},
      {"0 0 0 ? * MON-WED,FRI", "At midnight, on MON through WED,FRI"},
      {"00 0 0 * * ?", "At 00 seconds, minute 0, midnight"},
      {"0 0 0 * * ? 2030 extra", "At midnight"},
      {"0 0 0 * ? ?", "At midnight of ?"},
      {"0 0 0 1 * MON", "At midnight, on MON, on day 1"},
      {"   ", ""},
      {"0 0 0 * *", "Invalid expression"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.expr), c.want) << c.expr;
  EXPECT_EQ(wire::cron::field_text("*/", "minute"), "every  minutes");  // an empty step stays empty
  // A step on a single number stays as written, unlike a step on a star or on a range such as
  // 10-30/5.
  EXPECT_EQ(wire::cron::field_text("5/10", "second"), "5/10");
  EXPECT_EQ(wire::cron::day_name("+1"), "SUN");
  EXPECT_EQ(wire::cron::month_name("mon"), "mon");
}

}  // namespace
