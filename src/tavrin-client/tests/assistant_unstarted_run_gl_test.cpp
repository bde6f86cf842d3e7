// The Vezevuru RA in a LIVE run of the real client against the fake-backend
// program's default worlds, through the fault proxy, while the service
// answers the assistant's configuration listing with an HTTP 500; driven as
// a user drives it: the rail's AI entry, a prompt typed into the window and
// Enter, then Retry once the service answers well.
//
//  - The window says what failed in a user's words ("Could not start: the
//    service did not send this assistant's settings.") and offers Retry,
//    not the client's own wording ("… HTTP 500").
//  - The prompt entered meanwhile stays in the composer with a note that
//    says why, and reaches no channel: it used to be posted to #general as
//    the user's own message, for every other client to see.
//  - Retried, the session starts and the prompt goes to it, and to it
//    alone: the service saw one message, on the session's input channel.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant-window/assistant_window.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "seen_mark.hpp"
#include "served_run.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-hub/live.hpp"

namespace tavrin_client::assistant_unstarted_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;

constexpr At kRailAi{42, 280};
constexpr std::string_view kPrompt = "which desks breached";

assistant_window::AssistantWindow* ra(ui_shell::App& app) {
  AssistantHost* host = assistant_host(app, 0);
  return host != nullptr ? &host->window() : nullptr;
}

// The channels (as the rail titles them) whose transcript holds the
// prompt as a message.
std::string channels_holding_the_prompt(ui_shell::App& app) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr || !live->hub.model) return "(no hub)";
  std::string out;
  for (const auto& [id, item] : live->hub.model->items) {
    if (!item.body.starts_with(kPrompt)) continue;  // the message, not an answer quoting it
    const std::optional<std::string> key = live->hub.model->channel_id_of(item.conversation);
    const std::optional<std::string> title = key ? live->hub.model->rail_title(*key) : std::nullopt;
    out += (out.empty() ? "" : ", ") + title.value_or("?");
  }
  return out.empty() ? "none" : out;
}

// The service has taken the prompt: the client's own copy of it left its
// outbox once the service's echo landed.
bool prompt_taken(ui_shell::App& app) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr) return false;
  for (const tavrin_hub::OutgoingMessage& m : live->hub.outgoing())
    if (m.text == kPrompt) return false;
  return true;
}

class AssistantUnstartedRun : public seen_mark::ProxiedRun {
 protected:
  AssistantUnstartedRun()
      : ProxiedRun("TAVRIN_ASSISTANT_UNSTARTED_DIR", "assistant-unstarted-run", "TAVRIN_ASSISTANT_UNSTARTED_REST",
                   "TAVRIN_ASSISTANT_UNSTARTED_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-assistant-unstarted");
    // The assistants' configuration listing answered 500 until the child
    // has seen the failure and entered its prompt.
    spoil_answers("GET", "/api/asset", [failing = failing_](const fake_backend::Recorded& r, fake_backend::Route own) {
      if (*failing && r.target.find("SESSION_CONFIGURATION") != std::string::npos) {
        return fake_backend::Route{.status = 500, .body = R"({"message":"internal error"})"};
      }
      return own;
    });
    const fs::path dir = dir_;
    proxy_and_hand_over([failing = failing_, dir] {
      *failing = false;
      seen_mark::mark_healed(dir);
    });
  }
  std::shared_ptr<std::atomic<bool>> failing_ = std::make_shared<std::atomic<bool>>(true);
};

TEST_F(AssistantUnstartedRun, APromptEnteredBeforeTheSessionReachesNoChannelAndGoesToTheSessionOnceRetried) {
  const fs::path dir = dir_;
  const auto into_ra = [](ui_shell::App& app) { return app.assistants[0]->window_id; };
  const auto failed = [](ui_shell::App& app) {
    assistant_window::AssistantWindow* w = ra(app);
    if (w == nullptr || !w->is_open() || !w->retry_shown() || !app.assistants[0] || !app.assistants[0]->visible)
      return false;
    std::fprintf(stderr, "[test] the window says: %s\n", w->status_text().value_or("(nothing)").c_str());
    return true;
  };
  const auto held = [dir](ui_shell::App& app) {
    assistant_window::AssistantWindow* w = ra(app);
    if (!w->note_text()) return false;
    std::fprintf(stderr, "[test] the composer holds: %s\n", w->slot().pane().composer_text().c_str());
    std::fprintf(stderr, "[test] the note says: %s\n", w->note_text()->c_str());
    std::fprintf(stderr, "[test] channels holding the prompt: %s\n", channels_holding_the_prompt(app).c_str());
    seen_mark::mark_seen(dir);
    return true;
  };
  const auto sent = [](ui_shell::App& app) {
    assistant_window::AssistantWindow* w = ra(app);
    if (w->shown().code != 2 || channels_holding_the_prompt(app) == "none" || !prompt_taken(app)) return false;
    std::fprintf(stderr, "[test] retried: the window shows its session (status %s)\n",
                 w->status_text().value_or("none").c_str());
    std::fprintf(stderr, "[test] channels holding the prompt: %s\n", channels_holding_the_prompt(app).c_str());
    std::fprintf(stderr, "[test] the composer holds: '%s'\n", w->slot().pane().composer_text().c_str());
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailAi); }, true});
  Step type{[](ui_shell::App&) { return served_run::type_and_enter(kPrompt); }, true,
            announced("the Vezevuru RA's failed start", failed), 30};
  type.target = into_ra;
  steps.push_back(std::move(type));
  Step retry{[](ui_shell::App& app) {
               const ui_paint::Rect r = ra(app)->retry_rect();
               return click({r.x + r.width / 2, r.y + r.height / 2});
             },
             true,
             announced("the prompt held, then the service answering",
                       [held, dir](ui_shell::App& app) {
                         static bool seen = false;
                         if (!seen) seen = held(app);
                         return seen && seen_mark::healed(dir);
                       }),
             10};
  retry.target = into_ra;
  steps.push_back(std::move(retry));
  steps.push_back({nullptr, true, announced("the prompt in the session's conversation", sent), 10});
  steps.push_back(end_run());
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the window says: Could not start: the service did not send this assistant's settings\\.\n"
              "(.|\n)*\\[test\\] the composer holds: which desks breached\n"
              "\\[test\\] the note says: Not sent yet: your message waits here and goes to Vezevuru RA once it has "
              "started\\.\n"
              "\\[test\\] channels holding the prompt: none\n"
              "(.|\n)*\\[test\\] retried: the window shows its session \\(status none\\)\n"
              // The session's conversation, under Agents beside the
              // back-end's own Vezevuru RA.
              "\\[test\\] channels holding the prompt: Vezevuru RA \\(2\\)\n"
              "\\[test\\] the composer holds: ''\n");
  if (!owner_) return;
  // What the service saw: the prompt once, on a session's input channel.
  std::vector<std::string> sends;
  for (const fake_backend::Frame& f : backend_->frames())
    if (f.type == "SendEventRequestDTO" && f.text.find(kPrompt) != std::string::npos) sends.push_back(f.text);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_NE(sends[0].find("\"targetId\":\"ch-in-new-"), std::string::npos) << sends[0];
}

}  // namespace
}  // namespace tavrin_client::assistant_unstarted_run_test
