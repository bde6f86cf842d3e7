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
  EXPECT_EQ(AccessError::rejected("a \"b\"").debug(), "Rejected(\"a \\\"b\\\"\")");
}

}  // namespace
}  // namespace access_core
