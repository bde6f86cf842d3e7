// The assistant windows' use of the shell: status lines and start or
// restart on the mock arm (the orchestrator's scripted counterpart, the
// Agent Creator refused) and on the live arm (no session before the
// registration; a start that opens the kind's session and forgets the
// kind's earlier fetches; a refused open that still counts a change).
#include <gtest/gtest.h>

#include "hub-slot/assistant_status.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/mock.hpp"

namespace hub_slot {
namespace {

using tavrin_hub::Assistant;

TEST(AssistantStatus, MockArmOrchestratorGreetsAndRestartsAndTheCreatorIsRefused) {
  auto shell = mock_corpus(hub::mock::seed_accounts());
  const auto& profile = tavrin_hub::profiles::orchestrator();
  EXPECT_EQ(assistant_status_line(*shell, Assistant::Orchestrator), "Not started");
  EXPECT_EQ(assistant_status_line(*shell, Assistant::AgentCreator),
            "Not available on the mock feed — run with TAVRIN_LIVE=1");

  EXPECT_FALSE(start_assistant(*shell, Assistant::AgentCreator, tavrin_hub::profiles::agent_creator(),
                               tavrin_hub::live::text_message("hi"), std::nullopt, 1000, false));
  EXPECT_FALSE(shell->hold()->mock()->counterpart.has_value());

  EXPECT_TRUE(start_assistant(*shell, Assistant::Orchestrator, profile, tavrin_hub::live::text_message(""),
                              std::nullopt, 1000, false));
  EXPECT_EQ(assistant_status_line(*shell, Assistant::Orchestrator), std::nullopt);
  {
    auto s = shell->hold();
    ASSERT_TRUE(s->mock()->counterpart.has_value());
    s->mock()->counterpart->on_message("hello", 2000);  // the conversation moves on
  }
  const std::size_t talked = shell->hold()->mock()->counterpart->items.size();
  // A start without restart keeps the conversation; a restart replaces it.
  start_assistant(*shell, Assistant::Orchestrator, profile, tavrin_hub::live::text_message(""), std::nullopt, 3000,
                  false);
  EXPECT_EQ(shell->hold()->mock()->counterpart->items.size(), talked);
  const std::uint64_t before = shell->hold()->version;
  start_assistant(*shell, Assistant::Orchestrator, profile, tavrin_hub::live::text_message(""), std::nullopt, 4000,
                  true);
  EXPECT_EQ(shell->hold()->mock()->counterpart->items.size(),
            hub::counterpart::greeting(hub::kCounterpartConversation, hub::mock::seed_accounts().front(), 0)
                .items.size());
  EXPECT_EQ(shell->hold()->version, before + 1);
}

TEST(AssistantStatus, LiveArmConnectsOpensAndForgetsEarlierFetches) {
  auth::RestConfig rc;
  rc.base_url = "http://127.0.0.1:9";
  rc.workers = 1;
  auto shell = live_shell(nullptr, std::make_shared<auth::RestClient>(rc), hub::mock::seed_accounts().front(),
                          [](std::string_view) {});
  const auto& profile = tavrin_hub::profiles::orchestrator();
  for (Assistant kind : {Assistant::Orchestrator, Assistant::AgentCreator})
    EXPECT_EQ(assistant_status_line(*shell, kind), "Connecting…");

  // Signed in: the orchestrator's start opens its session.
  {
    auto s = shell->hold();
    s->live()->hub.offer_session_event(auth::event::Authenticated{"p0@fx.com", "v"});
    s->live()->hub.follow(1000, {});
    s->live()->pending_listings[auth::RestId{77}] = Assistant::Orchestrator;
    s->live()->pending_listings[auth::RestId{78}] = Assistant::AgentCreator;
  }
  const std::uint64_t v0 = shell->hold()->version;
  EXPECT_TRUE(start_assistant(*shell, Assistant::Orchestrator, profile, tavrin_hub::live::text_message("hi"),
                              std::nullopt, 2000, false));
  EXPECT_EQ(assistant_status_line(*shell, Assistant::Orchestrator), "Starting the conversation…");
  {
    auto s = shell->hold();
    EXPECT_EQ(s->version, v0 + 1);
    ASSERT_EQ(s->live()->pending_listings.size(), 1u);  // only the other kind's fetch is kept
    EXPECT_EQ(s->live()->pending_listings.begin()->second, Assistant::AgentCreator);
  }
  // Running: a second start without restart is refused, still counts a change.
  EXPECT_FALSE(start_assistant(*shell, Assistant::Orchestrator, profile, tavrin_hub::live::text_message("again"),
                               std::nullopt, 3000, false));
  EXPECT_EQ(shell->hold()->version, v0 + 2);
  // A restart renews it.
  EXPECT_TRUE(start_assistant(*shell, Assistant::Orchestrator, profile, tavrin_hub::live::text_message("again"),
                              std::nullopt, 4000, true));
}

}  // namespace
}  // namespace hub_slot
