/*
 * Fixes which argument types json::Value accepts, mostly at compile time: a constructor that
 * becomes too permissive stops the build at a static_assert. The one runtime test then checks that
 * the accepted types produce the right kind and content.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "json/value.hpp"

namespace {

// Only a bool makes a boolean: every other arithmetic type and every pointer
// that is not text fails to compile instead of quietly becoming `true`.
static_assert(std::is_constructible_v<json::Value, bool>);
static_assert(!std::is_constructible_v<json::Value, int>);
static_assert(!std::is_constructible_v<json::Value, unsigned>);
static_assert(!std::is_constructible_v<json::Value, std::int64_t>);
static_assert(!std::is_constructible_v<json::Value, std::uint64_t>);
static_assert(!std::is_constructible_v<json::Value, std::size_t>);
static_assert(!std::is_constructible_v<json::Value, double>);
static_assert(!std::is_constructible_v<json::Value, float>);
static_assert(!std::is_constructible_v<json::Value, char>);
static_assert(!std::is_constructible_v<json::Value, char32_t>);
static_assert(!std::is_constructible_v<json::Value, const int*>);
static_assert(!std::is_constructible_v<json::Value, json::Value*>);
static_assert(!std::is_convertible_v<int, json::Value>);
// Text pointers need care because pointer to bool is a standard conversion, which overload
// resolution prefers to a user-defined one such as to std::string_view.
static_assert(std::is_constructible_v<json::Value, const char*>);
static_assert(std::is_constructible_v<json::Value, char*>);
static_assert(std::is_constructible_v<json::Value, std::nullptr_t>);

TEST(JsonValue, EachConstructorMakesItsOwnKind) {
  EXPECT_EQ(json::Value(true).kind(), json::Kind::Bool);
  EXPECT_FALSE(json::Value(false).as_bool());
  EXPECT_TRUE(json::Value(nullptr).is_null());
  char text[] = "x";
  // The cast passes a plain non-const char*, which must become a string and not `true`.
  EXPECT_EQ(json::Value(static_cast<char*>(text)).as_string(), "x");
  EXPECT_EQ(json::Value("lit").as_string(), "lit");
  EXPECT_EQ(json::Value::from_i64(5).number_text(), "5");
}

}  // namespace
