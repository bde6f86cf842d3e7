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
//
// Dashboard calls: an agent's tools look at the dashboards the user has
// open, as the service forwards them over the session.
//  - Listing the views answers with every data view of the three open
//    dashboards, each under its dashboard's name.
//  - Reading one view answers with the definition the card shows; a
//    view no dashboard holds is answered with the error; a call without a
//    correlation id is dropped unanswered (the next call is answered).
//  - A definition the agent applies to a view is what reading that view
//    answers next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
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
#include "dashboard/viewer.hpp"
#include "dataview-tab/dashboard_calls.hpp"
#include "deck_slides.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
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


class AgentCallsLiveRun : public served_run::PlainServedRun {
 protected:
  AgentCallsLiveRun()
      : PlainServedRun("TAVRIN_AGENT_CALLS_LIVE_DIR", "agent-calls-live-run", "TAVRIN_AGENT_CALLS_LIVE_REST",
                       "TAVRIN_AGENT_CALLS_LIVE_CHAT", "tok-agent-calls-live") {}
};

// What the parent heard back from the client, one reply frame per call.
struct CallReplies {
  std::mutex mu;
  std::string list, get, get_unknown, apply, get_applied;
  std::string applied_name;  // the view name the agent applied
  std::string failure;       // why the parent stopped calling
};

// The reply frame's body as an object (null when it does not read).
json::Value reply_body(const std::string& text) {
  auto v = json::parse(text);
  return v && v->is_object() ? std::move(*v) : json::Value();
}

const std::string* string_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.get(key);
  return m != nullptr ? m->if_string() : nullptr;
}

// The parent: once the child says its dashboards are open, the agent's
// calls one after the other, as the service forwards them, each waiting
// for the client's reply; then it tells the child it is done.
std::jthread call_as_an_agent(fake_backend::FakeBackend& backend, std::filesystem::path dir,
                              std::shared_ptr<CallReplies> out) {
  return std::jthread([&backend, dir = std::move(dir), out](std::stop_token stop) {
    const auto done = [&] { std::ofstream(dir / "calls-answered") << "done\n"; };
    if (!served_run::wait_seen(dir / "dashboards-open", stop)) return;
    const auto call = [&](std::string_view type, const std::string& members, std::string_view reply,
                          std::size_t nth) -> std::string {
      backend.push(fake_backend::server_frame(type, members));
      auto f = backend.wait_for_frame(reply, std::chrono::seconds(30), nth);
      return f ? f->text : std::string();
    };
    std::string list = call("ListDashboardViewsRequest", R"("correlationId":"agent-list-1")", "ListDashboardViewsReply", 1);
    // The view the agent reads: the risk dashboard's "Exposure".
    std::string view_id;
    if (const json::Value body = reply_body(list); const json::Value* views = body.get("views")) {
      for (const json::Value& v : views->is_array() ? views->as_array() : json::Array{}) {
        const std::string* name = string_member(v, "viewName");
        const std::string* id = string_member(v, "viewId");
        if (name != nullptr && id != nullptr && *name == "Exposure") view_id = *id;
      }
    }
    {
      std::lock_guard lock(out->mu);
      out->list = list;
    }
    if (view_id.empty()) {
      std::lock_guard lock(out->mu);
      out->failure = "no Exposure view listed";
      return done();
    }
    const std::string id_json = json::to_text(json::Value(view_id));
    std::string get = call("GetDashboardViewRequest", R"("correlationId":"agent-get-1","viewId":)" + id_json,
                           "GetDashboardViewReply", 1);
    // A call without its id is dropped: the next reply of that kind is the
    // unknown view's.
    backend.push(fake_backend::server_frame("GetDashboardViewRequest", R"("viewId":)" + id_json));
    std::string unknown = call("GetDashboardViewRequest", R"("correlationId":"agent-get-2","viewId":"no-such-view")",
                               "GetDashboardViewReply", 2);
    // The agent renames the view it read and applies it.
    std::string proposal;
    std::string applied_name = "Exposure by desk, as the agent left it";
    if (const json::Value body = reply_body(get); const std::string* spec = string_member(body, "dataViewSpecJson")) {
      if (auto v = json::parse(*spec); v && v->is_object()) {
        v->as_object().insert("name", json::Value(applied_name));
        proposal = json::to_text(*v);
      }
    }
    {
      std::lock_guard lock(out->mu);
      out->get = get;
      out->get_unknown = unknown;
      out->applied_name = applied_name;
    }
    if (proposal.empty()) {
      std::lock_guard lock(out->mu);
      out->failure = "the view read had no definition";
      return done();
    }
    std::string apply = call("ApplyDataViewToDashboardRequest",
                             R"("correlationId":"agent-apply-1","viewId":)" + id_json +
                                 R"(,"dataViewSpecJson":)" + json::to_text(json::Value(proposal)),
                             "ApplyDataViewToDashboardReply", 1);
    std::string again = call("GetDashboardViewRequest", R"("correlationId":"agent-get-3","viewId":)" + id_json,
                             "GetDashboardViewReply", 3);
    {
      std::lock_guard lock(out->mu);
      out->apply = apply;
      out->get_applied = again;
    }
    done();
  });
}

TEST_F(AgentCallsLiveRun, TheAgentsToolsListReadAndChangeTheViewsOfTheOpenDashboards) {
  std::jthread agent;
  auto replies = std::make_shared<CallReplies>();
  if (backend_) agent = call_as_an_agent(*backend_, dir_, replies);  // the parent alone serves
  const auto panes_open = [](ui_shell::App& app) {
    RootDashboards* main = main_dashboards(app);
    if (main == nullptr || main->viewer().dashboards.size() < 3) return false;
    for (const dashboard::DashboardEntry& e : main->viewer().dashboards)
      if (!e.content) return false;
    return true;
  };
  const auto say_open = [this](ui_shell::App&) -> std::vector<ShellInputEvent> {
    std::fprintf(stderr, "[test] the dashboards' panes are open\n");
    std::ofstream(dir_ / "dashboards-open") << "open\n";
    return {};
  };
  const auto answered = [this](ui_shell::App&) {
    std::error_code ec;
    return std::filesystem::exists(dir_ / "calls-answered", ec);
  };
  std::vector<Step> steps;
  steps.push_back({say_open, false, announced("the dashboards' panes", panes_open)});
  steps.push_back({nullptr, false, announced("the agent's calls answered", answered), 10});
  steps.push_back(end_run());
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[rpc\\] ListDashboardViewsRequest agent-list-1 answered with ListDashboardViewsReply\n"
              "(.|\n)*\\[rpc\\] GetDashboardViewRequest without a correlationId; dropped"
              "(.|\n)*\\[rpc\\] ApplyDataViewToDashboardRequest agent-apply-1 answered with ApplyDataViewToDashboardReply\n");
  agent = {};

  std::lock_guard lock(replies->mu);
  ASSERT_EQ(replies->failure, "");
  // The listing: every data view of the three dashboards, under its
  // dashboard's name, and no error.
  const json::Value list = reply_body(replies->list);
  ASSERT_TRUE(list.is_object()) << replies->list;
  EXPECT_EQ(string_member(list, "correlationId") ? *string_member(list, "correlationId") : "", "agent-list-1");
  ASSERT_TRUE(list.get("error") && list.get("error")->is_null()) << replies->list;
  std::multiset<std::pair<std::string, std::string>> views;
  for (const json::Value& v : list.get("views")->as_array()) {
    const std::string* d = string_member(v, "dashboardName");
    const std::string* n = string_member(v, "viewName");
    views.emplace(d ? *d : "<none>", n ? *n : "<none>");
    EXPECT_TRUE(v.get("selected") && v.get("selected")->is_bool()) << replies->list;
    EXPECT_TRUE(v.get("locked") && v.get("locked")->is_bool()) << replies->list;
  }
  const std::multiset<std::pair<std::string, std::string>> want = {
      {"Risk Overview", "Exposure"}, {"Risk Overview", "Alerts"}, {"Risk Overview", "P&L"},
      {"Flow Monitor", "Flow"},      {"FX Desk", "Spot"},         {"FX Desk", "Forwards"}};
  EXPECT_EQ(views, want) << replies->list;

  // The view read: its definition, no error.
  const json::Value get = reply_body(replies->get);
  EXPECT_EQ(string_member(get, "correlationId") ? *string_member(get, "correlationId") : "", "agent-get-1");
  ASSERT_NE(string_member(get, "dataViewSpecJson"), nullptr) << replies->get;
  EXPECT_TRUE(json::parse(*string_member(get, "dataViewSpecJson"))) << replies->get;
  EXPECT_TRUE(get.get("error") && get.get("error")->is_null()) << replies->get;
  // The unknown view (the call before it, without its id, had no answer).
  const json::Value unknown = reply_body(replies->get_unknown);
  EXPECT_EQ(string_member(unknown, "correlationId") ? *string_member(unknown, "correlationId") : "", "agent-get-2")
      << replies->get_unknown;
  EXPECT_TRUE(unknown.get("dataViewSpecJson") && unknown.get("dataViewSpecJson")->is_null()) << replies->get_unknown;
  EXPECT_EQ(string_member(unknown, "error") ? *string_member(unknown, "error") : "",
            std::string(dataview_tab::calls::kNoDataView));
  // The applied definition is the one the view now gives.
  const json::Value apply = reply_body(replies->apply);
  ASSERT_TRUE(apply.get("ok") && apply.get("ok")->is_bool()) << replies->apply;
  EXPECT_TRUE(apply.get("ok")->as_bool()) << replies->apply;
  EXPECT_TRUE(apply.get("error") && apply.get("error")->is_null()) << replies->apply;
  const json::Value again = reply_body(replies->get_applied);
  EXPECT_EQ(string_member(again, "correlationId") ? *string_member(again, "correlationId") : "", "agent-get-3");
  const std::string* spec = string_member(again, "dataViewSpecJson");
  ASSERT_NE(spec, nullptr) << replies->get_applied;
  const auto read = json::parse(*spec);
  ASSERT_TRUE(read && read->is_object()) << *spec;
  ASSERT_NE(string_member(*read, "name"), nullptr) << *spec;
  EXPECT_EQ(*string_member(*read, "name"), replies->applied_name);
}

}  // namespace
}  // namespace tavrin_client::agent_live_run_test
