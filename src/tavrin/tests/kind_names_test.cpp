/*
 * Checks the functions that turn received names into enum values, and the one that splits a source
 * into kind and id. The enum names match whole and without regard to ASCII case, whereas the
 * source prefix must match exactly. A name that is not known gives std::nullopt, an Other value or
 * false, depending on the parser.
 */
#include <gtest/gtest.h>

#include "tavrin/kind_names.hpp"

namespace {

using namespace tavrin;

TEST(KindNames, VerbsFoldOnlyAsciiLetters) {
  EXPECT_EQ(parse_kind_name("ADD"), Verb::Add);
  EXPECT_EQ(parse_kind_name("add"), Verb::Add);
  EXPECT_EQ(parse_kind_name("Add"), Verb::Add);
  EXPECT_EQ(parse_kind_name("remove"), Verb::Remove);
  // Spaces are not trimmed, and a longer word that starts with a known name does not match.
  EXPECT_EQ(parse_kind_name("Remove "), std::nullopt);
  EXPECT_EQ(parse_kind_name(" ADD"), std::nullopt);
  EXPECT_EQ(parse_kind_name("ADDED"), std::nullopt);
  EXPECT_EQ(parse_kind_name(""), std::nullopt);
  // Non-ASCII letters are not folded: U+0131 (dotless i) is no "I".
  EXPECT_EQ(parse_session_type("\xC4\xB1nteractive"), SessionType::Other);
}

// Channel types, session types and node statuses fall back to Other, so callers cannot tell an
// empty text from an unknown one. Conversation states have no such value and give std::nullopt.
TEST(KindNames, FallbacksOfEachParser) {
  EXPECT_EQ(parse_channel_type("Transient"), ChannelType::Transient);
  EXPECT_EQ(parse_channel_type("direct"), ChannelType::Direct);
  EXPECT_EQ(parse_channel_type("SYSTEM"), ChannelType::System);
  EXPECT_EQ(parse_channel_type("PRIVATE"), ChannelType::Other);
  EXPECT_EQ(parse_channel_type(""), ChannelType::Other);
  // The numeric values are pinned too, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(ChannelType::Direct), 0);
  EXPECT_EQ(static_cast<int>(ChannelType::System), 3);

  EXPECT_EQ(parse_session_type("agentic"), SessionType::Agentic);
  EXPECT_EQ(parse_session_type("INTERACTIVE"), SessionType::Interactive);
  EXPECT_EQ(parse_session_type(""), SessionType::Other);

  EXPECT_TRUE(parse_running_state("paused"));
  EXPECT_FALSE(parse_running_state("PAUSING"));
  EXPECT_FALSE(parse_running_state(""));

  EXPECT_EQ(parse_node_status("success"), NodeStatus::Success);
  EXPECT_EQ(parse_node_status("Failure"), NodeStatus::Failure);
  EXPECT_EQ(parse_node_status("RUNNING"), NodeStatus::Running);
  EXPECT_EQ(parse_node_status("DONE"), NodeStatus::Other);

  EXPECT_EQ(parse_conversation_state("waiting_on_user"), ConversationStatus::WaitingOnUser);
  EXPECT_EQ(parse_conversation_state("waiting on user"), std::nullopt);
  EXPECT_EQ(parse_conversation_state("busy"), ConversationStatus::Busy);
  EXPECT_EQ(parse_conversation_state("IDLE"), ConversationStatus::Idle);
  EXPECT_EQ(parse_conversation_state("DONE"), std::nullopt);
}

// With the prefix the id is what follows it, possibly nothing; without it the whole text is the
// id, so no input is lost.
TEST(KindNames, SourceNeedsTheExactLowerCasePrefix) {
  EXPECT_EQ(parse_source("user:"), (SourcePrincipal{SourcePrincipal::Kind::User, ""}));
  EXPECT_EQ(parse_source("user:42"), (SourcePrincipal{SourcePrincipal::Kind::User, "42"}));
  EXPECT_EQ(parse_source("User:42"), (SourcePrincipal{SourcePrincipal::Kind::Other, "User:42"}));
  EXPECT_EQ(parse_source("user"), (SourcePrincipal{SourcePrincipal::Kind::Other, "user"}));
  EXPECT_EQ(parse_source("session-9"), (SourcePrincipal{SourcePrincipal::Kind::Other, "session-9"}));
}

}  // namespace
