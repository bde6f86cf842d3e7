// The words a failed REST answer is said in: the log form, and a redirect
// (which the client never follows) in a user's words with where it pointed.
#include "auth/reply_text.hpp"

#include <gtest/gtest.h>

namespace auth {
namespace {

TEST(ReplyText, TheLogFormNamesStatusLengthAndWhereARedirectPointed) {
  EXPECT_EQ(failure_text(outcome::Reply{500, "oops"}), "HTTP 500, 4 bytes");
  EXPECT_EQ(failure_text(outcome::Binary{200, "abc"}), "HTTP 200, 3 binary bytes");
  EXPECT_EQ(failure_text(outcome::Failed{"timed out"}), "transport: timed out");
  EXPECT_EQ(failure_text(outcome::Reply{302, "", "https://sso.example/login?ticket=secret"}),
            "HTTP 302 to https://sso.example/login, 0 bytes");
}

// What may be shown of a redirect's target: never its query, fragment or
// user part (a sign-in redirect carries tokens there), control characters
// escaped, long ones cut.
TEST(ReplyText, AShownAddressKeepsSchemeHostAndPathOnly) {
  struct Case {
    const char* location;
    const char* shown;
  };
  for (const Case& c : {Case{"https://sso.example/login", "https://sso.example/login"},
                        Case{"https://sso.example/login?token=abc&next=/x", "https://sso.example/login"},
                        Case{"https://sso.example/a#frag", "https://sso.example/a"},
                        Case{"https://ana:pw@sso.example/login", "https://sso.example/login"},
                        Case{"http://127.0.0.1:8081", "http://127.0.0.1:8081"},
                        Case{"/relative/path?q=1", "/relative/path"},
                        Case{"", ""}})
    EXPECT_EQ(shown_address(c.location), c.shown) << c.location;
  const std::string shown = shown_address("https://sso.example/\x1b[2Jx\n");
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  EXPECT_LE(shown_address("https://sso.example/" + std::string(400, 'a')).size(), 124u);
}

TEST(ReplyText, ARedirectIsSaidAsOneTheClientDoesNotFollow) {
  EXPECT_EQ(redirect_words("https://sso.example/login?t=1"),
            "The server sent the request on to https://sso.example/login \u2014 a redirect this client does not "
            "follow.");
  EXPECT_EQ(redirect_words(""),
            "The server sent the request on elsewhere without saying where \u2014 a redirect this client does not "
            "follow.");
  EXPECT_EQ(redirect_words_of(outcome::Reply{301, "", "http://x.example/y"}),
            std::optional<std::string>(redirect_words("http://x.example/y")));
  EXPECT_EQ(redirect_words_of(outcome::Reply{302, "<html>Found</html>", ""}), std::optional<std::string>(redirect_words("")));
  for (const RestOutcome& o : {RestOutcome(outcome::Reply{200, "{}"}), RestOutcome(outcome::Reply{404, ""}),
                               RestOutcome(outcome::Binary{302, ""}), RestOutcome(outcome::Failed{"x"})})
    EXPECT_FALSE(redirect_words_of(o)) << debug_text(o);
}

}  // namespace
}  // namespace auth
