// User-choice bodies and the session configuration resolver.

#include <gtest/gtest.h>

#include "tavrin/user_choice.hpp"

namespace {

using namespace tavrin;
using asset::AssetRecord;
using asset::AssetVersion;

// Choices keep their text order and their repeats, and non-string values become JSON text: 2 gives
// "2" and null gives "null". A null payload, in contrast, reads as absent.
TEST(UserChoice, RequestBody) {
  auto r = read_user_choice_request(
      R"({"correlationId":"q","sessionId":"s","choices":{"a":"x","b":2,"a":null},"mcpCall":{"serviceName":"svc"},"payload":null})");
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ(r->choices, (std::vector<std::pair<std::string, std::string>>{{"a", "x"}, {"b", "2"}, {"a", "null"}}));
  ASSERT_TRUE(r->mcp_call.has_value());
  EXPECT_EQ(r->mcp_call->service_name, "svc");
  EXPECT_FALSE(r->payload.has_value());
  // Repeats are tolerated only among the choices; a repeated field of the record itself is
  // refused.
  EXPECT_FALSE(read_user_choice_request(R"({"sessionId":"s","sessionId":"t"})").has_value());
  EXPECT_FALSE(read_user_choice_request(R"({"choices":"x"})").has_value());
  // The record may also come as an array, with its values taken by position.
  EXPECT_EQ(read_answered(R"(["s"])")->session_id, "s");
}

TEST(UserChoice, AnsweredFrameEscapesTheId) {
  const Frame f = scheduled::user_choice_answered("a\"b");
  EXPECT_EQ(f.type, "tavrin:UserChoiceAnswered");
  EXPECT_EQ(f.body, R"({"sessionId":"a\"b"})");
}

// Numbers the versions from 1 in the order of the ids given, so the last id belongs to the newest
// version. An id of 0 plays the version without a row id.
AssetRecord asset(std::string type, std::string name, std::vector<std::int64_t> version_ids) {
  AssetRecord a;
  a.type = std::move(type);
  a.name = std::move(name);
  std::uint32_t v = 1;
  for (std::int64_t id : version_ids) a.versions.push_back(AssetVersion{v++, id, 0, 0, ""});
  return a;
}

TEST(UserChoice, ResolveSessionConfiguration) {
  const std::vector<AssetRecord> listing{
      asset("SESSION_CONFIGURATION", "analyst", {5, 0}),
      asset("SESSION_CONFIGURATION", "analyst", {9}),
      asset("SESSION_CONFIGURATION", "writer", {0, 11}),
      asset("PROMPT", "house", {21}),
  };
  SessionLaunch launch{"analyst", "house", {}, std::nullopt, std::nullopt};
  // The first analyst ends with id 0, so the launch fails. Neither its earlier version with id 5
  // nor the second analyst with id 9 is used instead. The available names keep the repeat.
  auto failed = std::get<SessionFailed>(scheduled::resolve_session_configuration(launch, listing, "p", "", 7));
  EXPECT_EQ(failed.reason, "'analyst' has no committed version with a row id");
  EXPECT_EQ(failed.available, (std::vector<std::string>{"analyst", "analyst", "writer"}));
  launch.configuration = "nobody";
  EXPECT_EQ(std::get<SessionFailed>(scheduled::resolve_session_configuration(launch, listing, "p", "", 7)).reason,
            "no SESSION_CONFIGURATION named 'nobody'");

  // The repeated k shows that the later value wins, and the caller's promptVersionId "x" must give
  // way to the resolved prompt's id 21.
  launch = SessionLaunch{"writer", "house", {{"promptVersionId", "x"}, {"k", "1"}, {"k", "2"}}, "prof", "mid"};
  auto ready = std::get<SessionReady>(scheduled::resolve_session_configuration(launch, listing, "p", "extra", -3));
  EXPECT_EQ(ready.spec.name, "p#mid#-3");
  EXPECT_EQ(ready.spec.session_configuration_version_id, 11);
  EXPECT_EQ(ready.spec.parameters, (std::map<std::string, std::string>{{"k", "2"}, {"promptVersionId", "21"}}));
  EXPECT_EQ(ready.spec.tools_requiring_user_approval, (std::vector<std::string>{"commitAssetVersion"}));
  EXPECT_EQ(ready.spec.profile_id, "prof");
  EXPECT_EQ(ready.spec.additional_prompt, "extra");

  // A missing prompt does not stop the launch: the spec is still built, with a warning beside it.
  launch = SessionLaunch{"writer", "missing", {}, std::nullopt, std::nullopt};
  auto warned =
      std::get<SessionReadyWithWarning>(scheduled::resolve_session_configuration(launch, listing, "p", "", 7));
  EXPECT_EQ(warned.spec.name, "p#7");
  EXPECT_EQ(warned.warning, "no PROMPT named 'missing' with a committed version -- launching without 'promptVersionId'");
  EXPECT_FALSE(warned.spec.parameters.contains("promptVersionId"));
}

}  // namespace
