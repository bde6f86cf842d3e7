// The Studio's Run section in a LIVE run of the real client against the
// fake-backend program's default worlds, driven as a user drives it.
//
// Pause: Studio › Run, the row menu of the first agent the user may
// operate, its first entry ("Pause" for a running agent, "Resume" for a
// paused one).
//  - The click goes to the service as the session's running-state patch,
//    and the service's answer settles the row: the pane no longer holds the
//    state it showed while the answer was on its way.
//  - The row's state is then the one the service's agent channel reported:
//    the session list read from the pushed agent frame says the new state.
//  - The back-end saw exactly one running-state patch, for the state asked.
//
// Restart: Studio › Run, the row menu's "Restart" of the first agent the
// user may manage that names its source, confirmed with Enter.
//  - The session is removed over the socket (the service accepts) and a
//    new one deployed with the tool call; this service has no deploy tool,
//    so the pane says the agent stopped but could not be relaunched, with
//    the service's word.
//
// Watch: Studio › Run, a click on the first agent's row.
//  - The selected agent's memory and template are the service's: its
//    session memory and the template payload by the session's URI.
//  - The client subscribes to that session's output channel, and the
//    session's node events on it reach the pane: the router's agent lane
//    took the channel the agent machine started watching, so the frames
//    get to the agent shell; the pane's current node and its events show
//    what the service sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agent-slot/feed.hpp"
#include "agent_world.hpp"
#include "deck_slides.hpp"
#include "served_run.hpp"
#include "studio/run_section.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"

namespace tavrin_client::agent_live_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

constexpr At kRailStudio{42, 531}, kTabRun{661, 24};

studio::RunSection* run_section(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Run) return nullptr;
  return body->run();
}

At on_window(ui_shell::App& app, float x, float y) {
  const ui_paint::Rect deck = main_deck(app)->rect();
  return {deck.x + x, deck.y + y};
}

const agent_pane::AgentAdapter* live_agents(ui_shell::App& app) {
  ClientApp& c = client(app, "test");
  if (!c.agent || !c.agent->is_live()) return nullptr;
  return &c.agent->adapter();
}

using AgentRowAt = std::optional<std::pair<std::string, std::pair<float, float>>>;

// The first row the Run section's agents table draws (top down) for an
// agent whose record `wanted` takes: its id and a point on it, in the
// slide's points; none while no such agent is listed.
AgentRowAt first_row_where(ui_shell::App& app, const std::function<bool(const agent::AgentRecord&)>& wanted) {
  studio::RunSection* run = run_section(app);
  const agent_pane::AgentAdapter* live = live_agents(app);
  if (run == nullptr || live == nullptr) return std::nullopt;
  agent_pane::AgentPane& pane = run->pane;
  const ui_paint::Rect r = pane.agents_table.rect;
  for (float y = r.y + 1; y < r.y + r.height; y += 2) {
    const std::optional<std::string> key = pane.agents_table.row_at_y(r.x + r.width / 2, y);
    if (!key) continue;
    const std::size_t cut = key->rfind('\x1f');
    const std::string id = key->substr(cut == std::string::npos ? 0 : cut + 1);
    const bool agent = std::any_of(pane.agent_rows.begin(), pane.agent_rows.end(),
                                   [&](const agent::AgentRow& row) { return row.id == id; });
    const agent::AgentRecord* record = live->record(id);
    if (agent && record != nullptr && wanted(*record)) return std::pair{id, std::pair{r.x + r.width / 2, y + 4}};
  }
  return std::nullopt;
}

// The first agent the user may operate (the service's grants say so).
AgentRowAt first_agent_row(ui_shell::App& app) {
  return first_row_where(app, [](const agent::AgentRecord& r) { return r.may_operate; });
}

// The user's way to the Run section: the rail's Studio, then its Run tab
// once the deck rests on the Studio.
std::vector<Step> to_the_run_section() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true});
  steps.push_back({[](ui_shell::App&) { return click(kTabRun); }, true, announced("the Studio", deck_rests_on_studio)});
  return steps;
}

// What the run clicked: the agent and the state its menu entry asked for.
struct Asked {
  std::string id;
  bool paused = false;
};

class AgentLiveRun : public served_run::PlainServedRun {
 protected:
  AgentLiveRun()
      : PlainServedRun("TAVRIN_AGENT_LIVE_DIR", "agent-live-run", "TAVRIN_AGENT_LIVE_REST", "TAVRIN_AGENT_LIVE_CHAT",
                       "tok-agent-live") {}
};

TEST_F(AgentLiveRun, TheRowMenusFirstEntryReachesTheServiceAndTheRowShowsItsWord) {
  auto asked = std::make_shared<Asked>();
  const auto agents_listed = [](ui_shell::App& app) {
    return deck_rests_on_studio(app) && live_agents(app) != nullptr && first_agent_row(app).has_value() &&
           !run_section(app)->needs_paint();
  };
  const auto right_click_first = [asked](ui_shell::App& app) -> std::vector<ShellInputEvent> {
    const auto row = first_agent_row(app);
    if (!row) return {};
    asked->id = row->first;
    const At w = on_window(app, row->second.first, row->second.second);
    ShellInputEvent down = pointer(K::PointerDown, w.x, w.y);
    down.button = window_loop::button::kRight;
    ShellInputEvent up = pointer(K::PointerUp, w.x, w.y);
    up.button = window_loop::button::kRight;
    return {pointer(K::PointerMoved, w.x, w.y), down, up};
  };
  const auto menu_open = [](ui_shell::App& app) {
    studio::RunSection* run = run_section(app);
    return run != nullptr && run->pane.menu.open && !run->needs_paint();
  };
  const auto click_first_entry = [asked](ui_shell::App& app) -> std::vector<ShellInputEvent> {
    agent_pane::AgentPane& pane = run_section(app)->pane;
    const agent::AgentRecord* r = live_agents(app)->record(asked->id);
    if (pane.menu.items.empty() || r == nullptr) return {};
    asked->paused = !r->paused;
    const ui_paint::Rect at = pane.menu.item_rect(0, pane.menu_style.metrics(), pane.bounds);
    std::fprintf(stderr, "[test] pressing \"%s\" on the first agent (the service lists it %s)\n",
                 pane.menu.items[0].label.c_str(), r->paused ? "paused" : "running");
    return click(on_window(app, at.x + at.width / 2, at.y + at.height / 2));
  };
  // The service answered the patch (the pane holds no state of its own for
  // the agent any more) and its agent channel lists the asked state.
  const auto service_says = [asked](ui_shell::App& app) {
    const agent_pane::AgentAdapter* a = live_agents(app);
    if (a == nullptr || !a->pause_overrides.empty()) return false;
    const agent::AgentRecord* r = a->record(asked->id);
    if (r == nullptr || r->paused != asked->paused) return false;
    std::fprintf(stderr, "[test] the service lists the first agent %s\n", r->paused ? "paused" : "running");
    return true;
  };
  std::vector<Step> steps = to_the_run_section();
  steps.push_back({right_click_first, true, announced("the agents listed", agents_listed)});
  steps.push_back({click_first_entry, true, announced("the agent's menu", menu_open), 10});
  steps.push_back({nullptr, true, announced("the service's word on the agent", service_says), 10});
  steps.push_back(end_run());
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] pressing \"Pause\" on the first agent \\(the service lists it running\\)\n"
              "(.|\n)*\\[test\\] the service lists the first agent paused\n|"
              "\\[test\\] pressing \"Resume\" on the first agent \\(the service lists it paused\\)\n"
              "(.|\n)*\\[test\\] the service lists the first agent running\n");

  // The parent served the run: one running-state patch reached it.
  std::vector<std::string> patches;
  for (const fake_backend::Recorded& r : backend_->requests()) {
    if (r.method == "PATCH" && r.target.starts_with("/api/session/")) patches.push_back(r.body);
  }
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_TRUE(patches[0] == R"([{"op":"add","path":"/runningState","value":"paused"}])" ||
              patches[0] == R"([{"op":"add","path":"/runningState","value":"running"}])")
      << patches[0];
}

// The parent: for every agent session whose output channel the client
// subscribed to (the Hub follows each of them, the agent machine the one it
// watches), that session's node events on it, one every half second with an
// id of its own until the run ends (a frame that came before the client's
// router took the channel for its agent lane is not one the agent shell sees).
std::jthread push_node_events(fake_backend::FakeBackend& backend, std::string_view path) {
  return std::jthread([&backend, path = std::string(path)](std::stop_token stop) {
    static constexpr std::string_view kOutput = "ch-out-";
    fake_backend::AgentWorld world;
    while (!stop.stop_requested()) {
      std::set<std::string> subscribed;
      for (const fake_backend::Frame& f : backend.frames()) {
        if (f.type != "NewSubscriptionRequestDTO") continue;
        const std::size_t at = f.text.find(kOutput);
        if (at == std::string::npos) continue;
        std::size_t end = at + kOutput.size();
        while (end < f.text.size() && std::isdigit(static_cast<unsigned char>(f.text[end]))) ++end;
        subscribed.insert(f.text.substr(at + kOutput.size(), end - at - kOutput.size()));
      }
      for (const std::string& id : subscribed)
        backend.push(world.step_frame(id, path, "RUNNING", served_run::kServiceNow));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
}

TEST_F(AgentLiveRun, AClickedAgentIsWatchedAndItsNodeEventsReachThePane) {
  static constexpr std::string_view kNode = "Repeat/0:WaitForEvent";
  auto watched = std::make_shared<std::string>();
  const auto agents_listed = [](ui_shell::App& app) {
    return deck_rests_on_studio(app) && live_agents(app) != nullptr && first_agent_row(app).has_value() &&
           !run_section(app)->needs_paint();
  };
  const auto click_first = [watched](ui_shell::App& app) -> std::vector<ShellInputEvent> {
    const auto row = first_agent_row(app);
    if (!row) return {};
    *watched = row->first;
    std::fprintf(stderr, "[test] clicking the first agent's row\n");
    return click(on_window(app, row->second.first, row->second.second));
  };
  const auto node_shown = [watched](ui_shell::App& app) {
    const agent_pane::AgentAdapter* a = live_agents(app);
    if (a == nullptr || a->watched != *watched || a->current_node != std::optional<std::string>(kNode)) return false;
    const auto event = std::find_if(a->event_rows.begin(), a->event_rows.end(),
                                    [](const agent::AgentEvent& e) { return e.kind == "BtNode"; });
    if (event == a->event_rows.end()) return false;
    std::fprintf(stderr, "[test] the pane shows the node %s and the event \"%s\"\n", a->current_node->c_str(),
                 event->text.c_str());
    return true;
  };
  // The selected agent's memory and template, read from the service.
  const auto memory_and_template = [watched](ui_shell::App& app) {
    const agent_pane::AgentAdapter* a = live_agents(app);
    if (a == nullptr || a->selected != *watched) return false;
    const auto* memory = std::get_if<agent_pane::state::MemoryReady>(&a->memory);
    if (memory == nullptr || !std::holds_alternative<agent_pane::state::TemplateReady>(a->template_state)) return false;
    std::fprintf(stderr, "[test] the pane shows the template and %zu memory entries\n", memory->entries.size());
    return true;
  };
  std::vector<Step> steps = to_the_run_section();
  steps.push_back({click_first, true, announced("the agents listed", agents_listed)});
  steps.push_back({nullptr, true, announced("the selected agent's memory and template", memory_and_template), 10});
  steps.push_back({nullptr, true, announced("the watched session's node", node_shown), 10});
  steps.push_back(end_run());
  {
    // The parent alone serves (the child runs the client).
    std::jthread pusher;
    if (backend_) pusher = push_node_events(*backend_, kNode);
    EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
                "\\[test\\] clicking the first agent's row\n"
                "(.|\n)*\\[test\\] the pane shows the template and [1-9][0-9]* memory entries\n"
                "(.|\n)*\\[test\\] the pane shows the node Repeat/0:WaitForEvent and the event "
                "\"Repeat/0:WaitForEvent \xC2\xB7 RUNNING\"\n");
  }
  // The parent served the run: the memory and the template were fetched
  // from the service.
  bool memory = false, payload = false;
  for (const fake_backend::Recorded& r : backend_->requests()) {
    if (r.method != "GET") continue;
    memory |= r.target.starts_with("/api/session/") && r.target.ends_with("/memory");
    payload |= r.target.starts_with("/api/asset-payload?payloadURI=");
  }
  EXPECT_TRUE(memory);
  EXPECT_TRUE(payload);
}

// The first agent the user may manage and that names the asset it was
// deployed from.
AgentRowAt first_restartable_row(ui_shell::App& app) {
  return first_row_where(app, [](const agent::AgentRecord& r) { return r.may_manage && r.source_asset; });
}

TEST_F(AgentLiveRun, ARestartRemovesTheSessionAndSaysWhyItWasNotRelaunched) {
  const auto agents_listed = [](ui_shell::App& app) {
    return deck_rests_on_studio(app) && first_restartable_row(app).has_value() && !run_section(app)->needs_paint();
  };
  const auto right_click_row = [](ui_shell::App& app) -> std::vector<ShellInputEvent> {
    const auto row = first_restartable_row(app);
    if (!row) return {};
    const At w = on_window(app, row->second.first, row->second.second);
    ShellInputEvent down = pointer(K::PointerDown, w.x, w.y);
    down.button = window_loop::button::kRight;
    ShellInputEvent up = pointer(K::PointerUp, w.x, w.y);
    up.button = window_loop::button::kRight;
    return {pointer(K::PointerMoved, w.x, w.y), down, up};
  };
  const auto menu_open = [](ui_shell::App& app) {
    studio::RunSection* run = run_section(app);
    return run != nullptr && run->pane.menu.open && !run->needs_paint();
  };
  const auto click_restart = [](ui_shell::App& app) -> std::vector<ShellInputEvent> {
    agent_pane::AgentPane& pane = run_section(app)->pane;
    for (std::size_t i = 0; i < pane.menu.items.size(); ++i) {
      if (pane.menu.items[i].label != "Restart") continue;
      const ui_paint::Rect r = pane.menu.item_rect(i, pane.menu_style.metrics(), pane.bounds);
      std::fprintf(stderr, "[test] pressing \"Restart\"\n");
      return click(on_window(app, r.x + r.width / 2, r.y + r.height / 2));
    }
    std::fprintf(stderr, "[test] the agent's menu has no Restart\n");
    return {};
  };
  const auto dialog_open = [](ui_shell::App& app) {
    studio::RunSection* run = run_section(app);
    return run != nullptr && run->pane.prompt.open && !run->needs_paint();
  };
  const auto confirm = [](ui_shell::App&) {
    std::fprintf(stderr, "[test] confirming with Enter\n");
    return named_key(window_loop::key::kEnter);
  };
  const auto told = [](ui_shell::App& app) {
    const agent_pane::AgentAdapter* a = live_agents(app);
    if (a == nullptr) return false;
    for (const std::string& n : a->notices) {
      if (!n.starts_with("Stopped '")) continue;
      std::fprintf(stderr, "[test] the pane says: %s\n", n.substr(0, n.find('\n')).c_str());
      return true;
    }
    return false;
  };
  std::vector<Step> steps = to_the_run_section();
  steps.push_back({right_click_row, true, announced("the agents listed", agents_listed)});
  steps.push_back({click_restart, true, announced("the agent's menu", menu_open), 10});
  steps.push_back({confirm, true, announced("the restart's question", dialog_open), 10});
  steps.push_back({nullptr, true, announced("the pane's word on the restart", told), 10});
  steps.push_back(end_run());
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] pressing \"Restart\"\n"
              "(.|\n)*\\[test\\] confirming with Enter\n"
              "(.|\n)*\\[test\\] the pane says: Stopped '[^'\n]+' but couldn't relaunch from '[^'\n]+'\\.\n");

  // The parent served the run: the session's removal came over the socket,
  // the relaunch as the deploy tool call.
  std::size_t removals = 0, deploys = 0;
  for (const fake_backend::Frame& f : backend_->frames())
    removals += f.type == "RemoveSessionRequestDTO" && f.text.find("\"remove-") != std::string::npos;
  for (const fake_backend::Recorded& r : backend_->requests())
    deploys += r.method == "POST" && r.target == "/api/mcp" && r.body.find("\"deployAgent\"") != std::string::npos;
  EXPECT_EQ(removals, 1u);
  EXPECT_EQ(deploys, 1u);
}

}  // namespace
}  // namespace tavrin_client::agent_live_run_test
