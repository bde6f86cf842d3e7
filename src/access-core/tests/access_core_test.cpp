/*
 * Pins the rules for team names, the classes of role names and the two texts of an `AccessError`:
 * `debug()` for logs and tests, `message()` for the user. Most checks run over tables in which a
 * row pairs an input with its full expected result, and a failing row prints its input. No state
 * is shared between the tests.
 */
#include "access-core/access_core.hpp"

#include <gtest/gtest.h>

namespace access_core {
namespace {

TEST(TeamName, RulesByTable) {
  const std::vector<std::string> teams = {"Quant", "Admins"};
  struct Case {
    std::string_view name;
    std::expected<std::string, TeamNameRefusal> want;
  };
  // Blanks at both ends go first, then the checks run on what is left: " admins " becomes "admins"
  // and meets "Admins" without regard to case. The accepted value is the trimmed name, in its own
  // case. Only a whole name counts as taken, so "Quants" passes beside "Quant".
  const Case cases[] = {
      {"  Desk A \t", std::string("Desk A")},
      {"   ", std::unexpected(TeamNameRefusal::Empty)},
      {"", std::unexpected(TeamNameRefusal::Empty)},
      {"\xE2\x80\x83", std::unexpected(TeamNameRefusal::Empty)},  // em space
      {"a/b", std::unexpected(TeamNameRefusal::Slash)},
      {"quant", std::unexpected(TeamNameRefusal::Taken)},
      {" admins ", std::unexpected(TeamNameRefusal::Taken)},
      {"Quants", std::string("Quants")},
  };
  for (const Case& c : cases) EXPECT_EQ(validate_team_name(c.name, teams), c.want) << c.name;
  EXPECT_EQ(team_name_error(TeamNameRefusal::Empty), AccessError::rejected("Enter a team name"));
  EXPECT_EQ(team_name_error(TeamNameRefusal::Slash), AccessError::rejected("Team names can't contain '/'"));
  EXPECT_EQ(team_name_error(TeamNameRefusal::Taken), AccessError::of(AccessError::Kind::NameExists));
}

TEST(RoleNames, ClassesByTable) {
  using C = RoleName::Class;
  struct Case {
    std::string_view name;
    RoleName want;
  };
  // The fixed names must win over the prefixes, or "user/system_user" would come out as a User
  // called "system_user". Prefixes are case-sensitive and need their slash: "user/" is a User with
  // an empty name, "user" is Other.
  const Case cases[] = {
      {"user/system_user", {C::SystemUser, ""}}, {"group/superuser", {C::Superuser, ""}},
      {"PUBLIC ACCESS", {C::Public, ""}},        {"user/a@x", {C::User, "a@x"}},
      {"group/Quant", {C::Team, "Quant"}},       {"user/", {C::User, ""}},
      {"group/", {C::Team, ""}},                 {"user", {C::Other, ""}},
      {"public access", {C::Other, ""}},         {"Group/x", {C::Other, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_role_name(c.name), c.want) << c.name;
}

TEST(AccessErrors, DebugForms) {
  EXPECT_EQ(AccessError::of(AccessError::Kind::PermissionDenied).debug(), "PermissionDenied");
  EXPECT_EQ(AccessError::derived(7).debug(), "Derived(7)");
  // Quotes inside the text are escaped, so the debug form stays unambiguous.
  EXPECT_EQ(AccessError::rejected("a \"b\"").debug(), "Rejected(\"a \\\"b\\\"\")");
  // An unexplained status shares the Rejected form; only `message()` puts it in other words.
  EXPECT_EQ(AccessError::unexplained(500).debug(), "Rejected(\"server answered HTTP 500\")");
}

// What the user reads for a refusal: the service's own words when it gave
// some, else what the answer's status means to them, never "HTTP".
TEST(AccessErrors, MessagesSayAnUnexplainedRefusalInTheUsersWords) {
  struct Case {
    AccessError error;
    std::string_view want;
  };
  // The rows 499 and 500 sit on either side of the border between the two server texts. 200 and
  // 302 stand for statuses that aren't errors in themselves, yet came with an unusable answer.
  const Case cases[] = {
      {AccessError::rejected("The role service is down"), "The role service is down"},
      {AccessError::unexplained(400), "The server did not accept the change."},
      {AccessError::unexplained(409), "The server did not accept the change."},
      {AccessError::unexplained(499), "The server did not accept the change."},
      {AccessError::unexplained(500), "The server ran into a problem. Try again in a moment."},
      {AccessError::unexplained(503), "The server ran into a problem. Try again in a moment."},
      {AccessError::unexplained(200), "The server's answer could not be read."},
      {AccessError::unexplained(302), "The server's answer could not be read."},
      {AccessError::of(AccessError::Kind::PermissionDenied), "You don't have permission to do that."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.want) << c.error.debug() << " " << c.error.status;
    EXPECT_EQ(c.error.message().find("HTTP"), std::string::npos);
  }
}

}  // namespace
}  // namespace access_core
