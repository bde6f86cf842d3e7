// The assistant windows on the live arm against the loopback back-end's hub
// world: opening the Vezevuru RA runs the launch through the real session
// and REST client (the asset listing, the new interactive session) until
// the window shows the session's conversation with its greeting in place of
// the status line; a review opens the Agent Creator, whose launch fetches
// the specialist prompt for the agent under review first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "assistant-window/assistant_window.hpp"
#include "fake_backend.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/mock.hpp"
#include "hub_world.hpp"
#include "live_session.hpp"
#include "text-engine/testing/fonts.hpp"

namespace assistant_window {
namespace {

using namespace std::chrono_literals;
using fake_backend::HubWorld;

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

class AssistantLive : public ::testing::Test {
 protected:
  fake_backend::FakeBackend fake;
  HubWorld world{fake, {{"ch-general", "general"}}, {"sess-1", "ch-in", "ch-out"}};
  std::optional<fake_backend::LiveSession> live;
  std::shared_ptr<hub_slot::ShellCell> shell;
  std::shared_ptr<hub_slot::DirectoryCell> directory = hub_slot::make_directory_cell();

  void SetUp() override {
    world.serve();
    live.emplace(fake, fake_backend::LiveSessionOptions{.folder_prefix = "assistant-live"});
    shell = hub_slot::live_shell(live->shared(), live->rest(), hub::mock::seed_accounts().front(),
                                 [](std::string_view) {});
  }
  hub_slot::LiveArm& arm() { return *std::get<std::shared_ptr<hub_slot::LiveArm>>(shell->hold()->arm); }
  void step(AssistantWindow& w) {
    {
      auto s = shell->hold();
      for (auto& e : live->session().take_events()) s->live()->hub.offer_session_event(std::move(e));
    }
    hub_slot::live_history(*shell, wall_ms());
    w.layout({0, 0, 1600, 900});
    w.tick(1.0f / 60);
    w.prepare(test_fonts(), 1);
  }
  template <class F>
  bool run_until(AssistantWindow& w, F done, int rounds = 1000) {
    for (int i = 0; i < rounds && !done(); ++i) {
      step(w);
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  std::size_t requests_to(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& r : fake.requests())
      if (r.target.starts_with(prefix)) ++n;
    return n;
  }
  Inputs inputs() { return {[] { return WindowLook{}; }, shell, directory, nullptr}; }
};

TEST_F(AssistantLive, TheOrchestratorGoesLiveAndShowsItsConversation) {
  testing::internal::CaptureStderr();
  AssistantWindow w(inputs(), Assistant::Orchestrator, test_fonts());
  ASSERT_TRUE(run_until(w, [&] {
    return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) && arm().hub.model.has_value();
  }));
  world.push_world();
  EXPECT_EQ(w.shown(), (Conversation{1, 0}));
  w.start_session(wall_ms(), false, true);
  ASSERT_TRUE(run_until(w, [&] { return w.shown().code == 2; })) << w.status_text().value_or("(no status)");
  EXPECT_EQ(w.status_text(), std::nullopt);
  EXPECT_EQ(requests_to("/api/asset?filter=SESSION_CONFIGURATION&filter=PROMPT"), 1u);
  // The conversation shown is the session's input channel.
  const auto handle = tavrin_hub::live::assistant_handle(arm().hub, Assistant::Orchestrator);
  ASSERT_TRUE(handle.has_value());
  EXPECT_EQ(w.shown().id, *handle);
  // Reopening resumes the same conversation.
  w.start_session(wall_ms(), false, true);
  step(w);
  EXPECT_EQ(w.shown().id, *handle);
  testing::internal::GetCapturedStderr();
}

// What a user types into the live conversation goes to the session's input
// channel on Enter, and the session's reply on its output channel lands in
// the same transcript after the message.
TEST_F(AssistantLive, AMessageTypedAndEnteredReachesTheSessionAndItsReplyIsShown) {
  testing::internal::CaptureStderr();
  AssistantWindow w(inputs(), Assistant::Orchestrator, test_fonts());
  ASSERT_TRUE(run_until(w, [&] {
    return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) && arm().hub.model.has_value();
  }));
  world.push_world();
  w.start_session(wall_ms(), false, true);
  ASSERT_TRUE(run_until(w, [&] { return w.shown().code == 2; })) << w.status_text().value_or("(no status)");
  for (const char* c : {"h", "e", "l", "l", "o"}) {
    w.key({document_host::EditKey::Kind::Text, c});
    for (int i = 0; i < 10; ++i) step(w);  // frames go by between a user's keys
  }
  // While the session's conversation is being made the view may show none
  // for a moment (the longer, the busier the machine), and Send has no
  // target meanwhile: a user presses Enter once Send is enabled, and what
  // was typed in the gap is still there.
  ASSERT_TRUE(run_until(w, [&] { return w.slot().pane().send_enabled(); }));
  w.key({document_host::EditKey::Kind::Enter, ""});
  ASSERT_TRUE(run_until(w, [&] {
    const auto sent = world.sent_texts();
    return std::find(sent.begin(), sent.end(), "hello") != sent.end();
  })) << testing::internal::GetCapturedStderr();
  // The reply: the session's answer, after the message in the conversation.
  const std::string answer = HubWorld::session_answer("hello");
  const auto position = [&](std::string_view body) -> std::optional<std::pair<std::int64_t, std::uint64_t>> {
    const auto handle = tavrin_hub::live::assistant_handle(arm().hub, Assistant::Orchestrator);
    for (const auto& [id, item] : arm().hub.model->items)
      if (item.body == body && handle && item.conversation == *handle) return std::pair{item.time_ms, id};
    return std::nullopt;
  };
  ASSERT_TRUE(run_until(w, [&] { return position(answer).has_value() && position("hello").has_value(); }))
      << testing::internal::GetCapturedStderr();
  EXPECT_LT(*position("hello"), *position(answer));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("dropped"), std::string::npos) << err;
}

// A start that fails says what failed in a user's words and offers Retry;
// a prompt entered meanwhile stays in the composer and reaches no channel
// (the Hub's first channel used to take it, as the user's own message),
// and once Retry has started the session it goes to the session alone.
TEST_F(AssistantLive, APromptEnteredBeforeTheSessionWaitsForItAndNeverReachesAChannel) {
  testing::internal::CaptureStderr();
  auto failing = std::make_shared<std::atomic<bool>>(true);
  std::optional<fake_backend::FakeBackend::Answerer> listing = fake.take_answer("GET", "/api/asset");
  ASSERT_TRUE(listing.has_value());
  fake.answer("GET", "/api/asset", [failing, listing = *listing](const fake_backend::Recorded& r) {
    if (*failing && r.target.find("SESSION_CONFIGURATION") != std::string::npos)
      return fake_backend::Route{500, R"({"message":"internal error"})"};
    return listing(r);
  });
  AssistantWindow w(inputs(), Assistant::Orchestrator, test_fonts());
  ASSERT_TRUE(run_until(w, [&] {
    return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) && arm().hub.model.has_value();
  }));
  world.push_world();
  w.start_session(wall_ms(), false, true);
  ASSERT_TRUE(run_until(w, [&] { return w.retry_shown(); })) << w.status_text().value_or("(no status)");
  EXPECT_EQ(w.status_text(), "Could not start: the service did not send this assistant's settings.");
  for (const char* c : {"h", "e", "l", "l", "o"}) w.key({document_host::EditKey::Kind::Text, c});
  w.key({document_host::EditKey::Kind::Enter, ""});
  for (int i = 0; i < 40; ++i) step(w);
  EXPECT_EQ(w.slot().pane().composer_text(), "hello");
  EXPECT_EQ(w.note_text(), held_note("Vezevuru RA", true));
  EXPECT_EQ(fake.count_frames("SendEventRequestDTO"), 0u) << "nothing was sent to any channel";
  EXPECT_TRUE(world.sent_texts().empty());

  // The service answers again; Retry, pressed as a pointer does.
  *failing = false;
  const Rect r = w.retry_rect();
  w.pointer_down(r.x + r.width / 2, r.y + r.height / 2, test_fonts());
  w.pointer_up(r.x + r.width / 2, r.y + r.height / 2, wall_ms());
  ASSERT_TRUE(run_until(w, [&] {
    const auto sent = world.sent_texts();
    return std::find(sent.begin(), sent.end(), "hello") != sent.end();
  })) << w.status_text().value_or("(no status)");
  const tavrin_hub::AssistantSession* a = arm().hub.assistant_session(Assistant::Orchestrator);
  const auto* live_state = a ? std::get_if<tavrin_hub::assistant_state::Live>(&a->state) : nullptr;
  ASSERT_NE(live_state, nullptr);
  const std::vector<fake_backend::Frame> sends = [&] {
    std::vector<fake_backend::Frame> out;
    for (fake_backend::Frame& f : fake.frames())
      if (f.type == "SendEventRequestDTO") out.push_back(std::move(f));
    return out;
  }();
  ASSERT_EQ(sends.size(), 1u) << "sent once";
  EXPECT_NE(sends[0].text.find("\"targetId\":\"" + live_state->input_channel + "\""), std::string::npos)
      << "to the session's input channel: " << sends[0].text;
  EXPECT_EQ(sends[0].text.find("ch-general"), std::string::npos);
  EXPECT_EQ(w.slot().pane().composer_text(), "");
  EXPECT_EQ(w.note_text(), std::nullopt);
  EXPECT_FALSE(w.retry_shown());
  testing::internal::GetCapturedStderr();
}

TEST_F(AssistantLive, AReviewFetchesTheSpecialistPromptForTheAgent) {
  testing::internal::CaptureStderr();
  AssistantWindow w(inputs(), Assistant::AgentCreator, test_fonts());
  ASSERT_TRUE(run_until(w, [&] {
    return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) && arm().hub.model.has_value();
  }));
  world.push_world();
  w.review("agent-7", "ops/mail/Invoice Triage", wall_ms());
  ASSERT_TRUE(run_until(w, [&] {
    return requests_to("/api/specialist-prompt?specialist=agent-creator&mode=REVIEW&targetSessionId=agent-7") == 1;
  }));
  ASSERT_TRUE(run_until(w, [&] { return w.shown().code == 2; })) << w.status_text().value_or("(no status)");
  EXPECT_EQ(w.status_text(), std::nullopt);
  testing::internal::GetCapturedStderr();
}

// Each assistant's conversation goes by the assistant's name, as the
// service names the session its configuration runs: its greeting and
// answers are signed so (not by the request's made-up key, which starts
// with the user's address and read as the user's own), and the Hub lists
// the conversation under that name among the Agents.
TEST_F(AssistantLive, EachAssistantsConversationGoesByTheAssistantsName) {
  struct Case {
    Assistant kind;
    const char* name;
  };
  for (const Case c : {Case{Assistant::Orchestrator, "Vezevuru RA"}, Case{Assistant::AgentCreator, "Agent Creator"}}) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    AssistantWindow w(inputs(), c.kind, test_fonts());
    ASSERT_TRUE(run_until(w, [&] {
      return std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection) &&
             arm().hub.model.has_value();
    }));
    if (c.kind == Assistant::Orchestrator) {
      w.start_session(wall_ms(), false, true);
    } else {
      w.review("agent-7", "ops/mail/Invoice Triage", wall_ms());
    }
    const auto session_id = [&]() -> std::optional<std::string> {
      const tavrin_hub::AssistantSession* a = arm().hub.assistant_session(c.kind);
      const auto* live_state = a ? std::get_if<tavrin_hub::assistant_state::Live>(&a->state) : nullptr;
      return live_state ? std::optional(live_state->session_id) : std::nullopt;
    };
    // The rail's row of the conversation, once it is listed (its session
    // known, the user's grants in).
    const auto row = [&]() -> std::optional<hub::RailEntry> {
      const std::optional<tavrin_hub::PaneRefresh> view = arm().hub.pane_refresh(std::nullopt);
      if (!view || w.shown().code != 2) return std::nullopt;
      for (const hub::RailEntry& e : view->view.rail_entries)
        if (e.id == w.shown().id) return e;
      return std::nullopt;
    };
    ASSERT_TRUE(run_until(w, [&] { return session_id().has_value() && row().has_value(); }))
        << w.status_text().value_or("(no status)");
    EXPECT_EQ(arm().hub.model->session_author(*session_id()).name, c.name);
    EXPECT_EQ(row()->name, c.name);
    EXPECT_EQ(row()->path, "Agents");
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
}  // namespace assistant_window
