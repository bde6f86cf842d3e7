#pragma once
// Helpers shared by the wire record tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/json.hpp"
#include "tavrin/records.hpp"

namespace tavrin_test {

// "ok", or the error's display text, of reading `text` parsed into a value.
template <class R>
std::string outcome(tavrin::Read<R> (*reader)(json::Value), std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error().display();
  auto r = reader(std::move(*v));
  return r ? std::string("ok") : r.error().display();
}

// The record read from `text`; a failed read fails the test.
template <class R>
R must(tavrin::Read<R> (*reader)(json::Value), std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  if (!v) return R{};
  auto r = reader(std::move(*v));
  EXPECT_TRUE(r.has_value()) << text << " -> " << (r ? "" : r.error().display());
  return r ? std::move(*r) : R{};
}

struct Case {
  const char* text;
  const char* outcome;
};

template <class R, std::size_t N>
void check(tavrin::Read<R> (*reader)(json::Value), const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(reader, c.text), c.outcome);
  }
}

}  // namespace tavrin_test
