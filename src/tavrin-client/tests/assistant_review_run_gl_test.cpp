// The assistant windows in a LIVE run of the real client against the
// fake-backend program's default worlds, driven as a user drives them: the
// rail's AI entry opens the Vezevuru RA, a question is typed into it and
// answered; then Studio › Run, an agent's row menu, "Review with AI" opens
// the Agent Creator, and a second agent's review after it.
//
//  - Each assistant shows its own conversation: the Agent Creator's review
//    opens on its greeting for the agent alone, without the Vezevuru RA's
//    question and answer; the Vezevuru RA keeps its greeting, question and
//    answer.
//  - A second agent's review is a conversation of its own: the first
//    review's greeting stays in the first review's conversation.
//  - The Hub lists both reviews under Agents, the second as "Agent
//    Creator (2)": two sessions of one assistant are told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assistant-window/assistant_window.hpp"
#include "deck_slides.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "served_run.hpp"
#include "studio/run_section.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-hub/live.hpp"

namespace tavrin_client::assistant_review_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

constexpr At kRailAi{42, 280}, kRailStudio{42, 531}, kTabRun{661, 24};
constexpr std::string_view kQuestion = "hello there";

// What an item of an assistant's conversation is, in a few words: the
// Vezevuru RA's greeting, a review's greeting (with the agent it names),
// the question typed, the session's answer to it, or something else.
std::string item_word(const std::string& body) {
  if (body == "How can I help you today?") return "greeting";
  static constexpr std::string_view kOpening = "Looking at \u201c";
  if (body.starts_with(kOpening)) {
    const std::size_t end = body.find("\u201d", kOpening.size());
    return "review of " + body.substr(kOpening.size(), end == std::string::npos ? 0 : end - kOpening.size());
  }
  if (body == kQuestion) return "question";
  if (body.starts_with("You asked: \u201chello there\u201d")) return "answer";
  return "other";
}

// The items of the live hub's conversation `handle`, in words, in the
// words' order (the service stamps what it takes with its own clock, the
// client its greetings with the machine's).
std::string conversation_words(ui_shell::App& app, std::uint64_t handle) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr || !live->hub.model) return "(no hub)";
  std::vector<std::string> words;
  for (const auto& [id, item] : live->hub.model->items)
    if (item.conversation == handle) words.push_back(item_word(item.body));
  std::sort(words.begin(), words.end());
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
  return out.empty() ? "(nothing)" : out;
}

assistant_window::AssistantWindow* assistant(ui_shell::App& app, std::size_t index) {
  AssistantHost* host = assistant_host(app, index);
  return host != nullptr ? &host->window() : nullptr;
}

// The Studio's Run section when it is the current section.
studio::RunSection* run_section(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Run) return nullptr;
  return body->run();
}

// The window point of a point of the Studio slide.
At on_window(ui_shell::App& app, float x, float y) {
  const ui_paint::Rect deck = main_deck(app)->rect();
  return {deck.x + x, deck.y + y};
}

// Where the Run section's agents table draws the row of agent `n` (0 the
// first), in the slide's points; none while it is not listed.
std::optional<std::pair<float, float>> agent_row(ui_shell::App& app, std::size_t n) {
  studio::RunSection* run = run_section(app);
  if (run == nullptr) return std::nullopt;
  agent_pane::AgentPane& pane = run->pane;
  const ui_paint::Rect r = pane.agents_table.rect;
  std::size_t seen = 0;
  std::optional<std::string> last;
  for (float y = r.y + 1; y < r.y + r.height; y += 2) {
    const std::optional<std::string> key = pane.agents_table.row_at_y(r.x + r.width / 2, y);
    if (!key || key == last) continue;
    last = key;
    const std::string id = key->substr(key->rfind('\x1f') == std::string::npos ? 0 : key->rfind('\x1f') + 1);
    const bool agent = std::any_of(pane.agent_rows.begin(), pane.agent_rows.end(),
                                   [&](const agent::AgentRow& row) { return row.id == id; });
    if (!agent) continue;
    if (seen++ == n) return std::pair{r.x + r.width / 2, y + 4};
  }
  return std::nullopt;
}

// A right click on agent `n`'s row.
std::vector<ShellInputEvent> right_click_agent(ui_shell::App& app, std::size_t n) {
  const auto at = agent_row(app, n);
  if (!at) {
    std::fprintf(stderr, "[test] the Run section lists no agent %zu\n", n + 1);
    return {};
  }
  const At w = on_window(app, at->first, at->second);
  ShellInputEvent down = pointer(K::PointerDown, w.x, w.y);
  down.button = window_loop::button::kRight;
  ShellInputEvent up = pointer(K::PointerUp, w.x, w.y);
  up.button = window_loop::button::kRight;
  return {pointer(K::PointerMoved, w.x, w.y), down, up};
}

bool menu_open(ui_shell::App& app) {
  studio::RunSection* run = run_section(app);
  return run != nullptr && run->pane.menu.open && !run->needs_paint();
}

// A click on the open row menu's "Review with AI".
std::vector<ShellInputEvent> click_review(ui_shell::App& app) {
  agent_pane::AgentPane& pane = run_section(app)->pane;
  for (std::size_t i = 0; i < pane.menu.items.size(); ++i) {
    if (pane.menu.items[i].label != "Review with AI") continue;
    const ui_paint::Rect r = pane.menu.item_rect(i, pane.menu_style.metrics(), pane.bounds);
    return click(on_window(app, r.x + r.width / 2, r.y + r.height / 2));
  }
  std::fprintf(stderr, "[test] the agent's menu has no Review with AI\n");
  return {};
}

// The names the Hub lists under Agents, in the rail's order.
std::string agents_folder(ui_shell::App& app) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr) return "(no hub)";
  const std::optional<tavrin_hub::PaneRefresh> view = live->hub.pane_refresh(std::nullopt);
  if (!view) return "(no model)";
  std::string out;
  for (const hub::RailEntry& e : view->view.rail_entries)
    if (e.path == "Agents") out += (out.empty() ? "" : ", ") + e.name;
  return out;
}

// The Agent Creator open on a live conversation other than `other` that
// holds its review's greeting.
bool creator_reviewing(ui_shell::App& app, std::optional<std::uint64_t> other) {
  assistant_window::AssistantWindow* creator = assistant(app, 1);
  if (creator == nullptr || !creator->is_open() || creator->shown().code != 2) return false;
  if (other && creator->shown().id == *other) return false;
  return conversation_words(app, creator->shown().id).find("review of ") != std::string::npos;
}

class AssistantReviewRun : public served_run::PlainServedRun {
 protected:
  AssistantReviewRun()
      : PlainServedRun("TAVRIN_ASSISTANT_REVIEW_DIR", "assistant-review-run", "TAVRIN_ASSISTANT_REVIEW_REST",
                       "TAVRIN_ASSISTANT_REVIEW_CHAT", "tok-assistant-review") {}
};

TEST_F(AssistantReviewRun, EachAssistantAndEachReviewKeepsItsOwnConversation) {
  const auto ra_live = [](ui_shell::App& app) {
    assistant_window::AssistantWindow* ra = assistant(app, 0);
    return ra != nullptr && ra->is_open() && ra->shown().code == 2 && app.assistants[0];
  };
  const auto into_ra = [](ui_shell::App& app) { return app.assistants[0]->window_id; };
  const auto answered = [](ui_shell::App& app) {
    assistant_window::AssistantWindow* ra = assistant(app, 0);
    const std::string words = conversation_words(app, ra->shown().id);
    if (words.find("answer") == std::string::npos) return false;
    std::fprintf(stderr, "[test] the Vezevuru RA shows: %s\n", words.c_str());
    return true;
  };
  auto first = std::make_shared<std::optional<std::uint64_t>>();
  const auto first_review = [first](ui_shell::App& app) {
    if (!creator_reviewing(app, std::nullopt)) return false;
    *first = assistant(app, 1)->shown().id;
    std::fprintf(stderr, "[test] the first review shows: %s\n", conversation_words(app, **first).c_str());
    return true;
  };
  const auto second_review = [first](ui_shell::App& app) {
    if (!creator_reviewing(app, *first)) return false;
    const std::string second = conversation_words(app, assistant(app, 1)->shown().id);
    std::fprintf(stderr, "[test] the second review shows: %s (another agent: %s)\n", second.c_str(),
                 second != conversation_words(app, **first) ? "yes" : "no");
    std::fprintf(stderr, "[test] the first review's conversation holds: %s\n",
                 conversation_words(app, **first).c_str());
    std::fprintf(stderr, "[test] the Vezevuru RA still shows: %s\n",
                 conversation_words(app, assistant(app, 0)->shown().id).c_str());
    return true;
  };
  // The second review listed under Agents beside the first.
  const auto both_listed = [](ui_shell::App& app) {
    const std::string agents = agents_folder(app);
    if (agents.find("Agent Creator (2)") == std::string::npos) return false;
    std::fprintf(stderr, "[test] the Hub lists under Agents: %s\n", agents.c_str());
    return true;
  };
  const auto agents_listed = [](ui_shell::App& app) {
    return deck_rests_on_studio(app) && agent_row(app, 1).has_value() && !run_section(app)->needs_paint();
  };
  Step type{[](ui_shell::App&) { return served_run::type_and_enter(kQuestion); }, true,
            announced("the Vezevuru RA on its live conversation", ra_live)};
  type.target = into_ra;
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailAi); }, true});
  steps.push_back(std::move(type));
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true,
                   announced("the session's answer", answered)});
  steps.push_back({[](ui_shell::App&) { return click(kTabRun); }, true, announced("the Studio", deck_rests_on_studio)});
  steps.push_back({[](ui_shell::App& app) { return right_click_agent(app, 0); }, true,
                   announced("the agents listed", agents_listed)});
  steps.push_back({click_review, true, announced("the first agent's menu", menu_open), 10});
  steps.push_back({[](ui_shell::App& app) { return right_click_agent(app, 1); }, true,
                   announced("the Agent Creator on the first review", first_review)});
  steps.push_back({click_review, true, announced("the second agent's menu", menu_open), 10});
  steps.push_back({nullptr, true, announced("the Agent Creator on the second review", second_review), 10});
  steps.push_back({nullptr, true, announced("both reviews under Agents", both_listed), 10});
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the Vezevuru RA shows: answer, greeting, question\n"
              "(.|\n)*\\[test\\] the first review shows: review of [^,\n]+\n"
              "(.|\n)*\\[test\\] the second review shows: review of [^,\n]+ \\(another agent: yes\\)\n"
              "\\[test\\] the first review's conversation holds: review of [^,\n]+\n"
              "\\[test\\] the Vezevuru RA still shows: answer, greeting, question\n"
              "(.|\n)*\\[test\\] the Hub lists under Agents: [^\n]*Agent Creator \\(2\\)[^\n]*\n");
}

}  // namespace
}  // namespace tavrin_client::assistant_review_run_test
