// The inspected item's shared body: handed on without a copy, a text taken
// out of it only when nothing else reads the buffer.
#include "hub/shared_body.hpp"

#include <gtest/gtest.h>

namespace hub {
namespace {

TEST(SharedBody, ShareHandsOnTheBufferItself) {
  const auto stored = std::make_shared<const std::string>(std::string(1 << 16, 'x'));
  const SharedBody body(stored);
  EXPECT_EQ(body.share(), stored);
  EXPECT_EQ(body.data(), stored->data());
  const SharedBody copy = body;  // a second holder, not a second text
  EXPECT_EQ(copy.share(), stored);
  // No buffer reads as the empty text, and shares one.
  const SharedBody none;
  ASSERT_TRUE(none.share());
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none, "");
}

TEST(SharedBody, ATextIsMovedOutOnlyWhenThisBodyIsItsOneHolder) {
  struct Case {
    const char* name;
    bool held_elsewhere;  // another holder shares the buffer
    bool given;           // the buffer was handed in, not made here
    bool moved;           // the text comes out without a copy
  } cases[] = {
      {"made here, one holder", false, false, true},
      {"made here, shared", true, false, false},
      {"handed in", false, true, false},
  };
  for (const Case& c : cases) {
    const std::string text(1 << 16, 'y');
    SharedBody body = c.given ? SharedBody(std::make_shared<const std::string>(text)) : SharedBody(std::string(text));
    std::shared_ptr<const std::string> other;
    if (c.held_elsewhere) other = body.share();
    const char* bytes = body.data();
    const std::string out = std::move(body);
    EXPECT_EQ(out, text) << c.name;
    EXPECT_EQ(out.data() == bytes, c.moved) << c.name;
    if (other) {
      EXPECT_EQ(*other, text) << c.name << ": the other holder still reads the whole text";
    }
  }
}

TEST(SharedBody, ReadsAndComparesAsItsText) {
  SharedBody a = std::string("{\"a\":1}");
  SharedBody b(std::make_shared<const std::string>("{\"a\":1}"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, "{\"a\":1}");
  EXPECT_EQ(std::string("{\"a\":1}"), a);
  b = std::string("other");
  EXPECT_FALSE(a == b);
  const std::string& read = a;
  EXPECT_EQ(read.size(), a.size());
}

}  // namespace
}  // namespace hub
