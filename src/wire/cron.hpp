#pragma once
// Cron expressions as the signals pane shows them.
//
// The client never evaluates a schedule: next fire times come from the
// service or the mock wire. It only checks an expression's outline before a
// subscription is created (`parse`) and words it in English for lists, detail
// cards and the create form's hint (`describe`). Fields keep the Quartz order:
// second, minute, hour, day of month, month, day of week, optional year.
//
// Both operations are pure and callable from any thread.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace wire::cron {

// The expression cut into fields: surrounding Unicode white space removed,
// runs of white space separating, empty pieces dropped.
std::vector<std::string_view> fields(std::string_view expression);

// Success, or one of four fixed messages: "Expression is empty",
// "Expected at least 6 fields", "Expected at most 7 fields",
// "Day-of-month and day-of-week cannot both be specified (one must be '?')".
std::expected<void, std::string> parse(std::string_view expression);

// "At 9 AM, on MON through FRI"; the empty text for a blank expression and
// "Invalid expression" for fewer than six fields.
std::string describe(std::string_view expression);

// The pieces of `describe`.
std::string field_text(std::string_view field, std::string_view unit);
std::string hour_text(std::string_view field);
std::string day_name(std::string_view text);
std::string month_name(std::string_view text);

inline constexpr std::string_view kInvalidExpression = "Invalid expression";

}  // namespace wire::cron
