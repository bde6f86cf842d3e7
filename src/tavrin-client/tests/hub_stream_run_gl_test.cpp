// The real client in a live run against the fake back-end's default worlds:
// the rail's AI entry opens the Vezevuru RA on its greeting, and its session
// then answers on its output channel as a language model does: it starts a
// turn, streams two pieces of text, then completes.
//  - While the turn streams, the window's conversation holds one message of
//    the session's with the pieces joined in the order they came.
//  - Once the turn completes, that message is gone and the answer the
//    session completed with is in the conversation in its place.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "assistant-window/assistant_window.hpp"
#include "fake_backend.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "json/writer.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-hub/live.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_stream_run {

using namespace scripted_client;
using served_run::announced;
using served_run::At;
using served_run::click;

constexpr At kRailAi{42, 280};
constexpr std::string_view kFirstPiece = "Reading the desk's limits, ";
constexpr std::string_view kSecondPiece = "then its exposure.";
constexpr std::string_view kAnswer = "The desk is within every limit it has.";
constexpr std::string_view kAnswerEvent = "stream-done-1";
// The child's words to the parent, files in the run's folder: the first
// holds the session's id and its output channel, a line each.
constexpr const char* kOpenMark = "session-open";
constexpr const char* kStreamedMark = "turn-streamed";

// The Vezevuru RA's window (the first assistant's).
assistant_window::AssistantWindow* vezevuru(ui_shell::App& app) {
  AssistantHost* host = assistant_host(app, 0);
  return host != nullptr ? &host->window() : nullptr;
}

// The Vezevuru RA's live session, once the Hub follows its output channel
// (the service answered the subscription, so what it publishes there
// reaches the client) and no history page is on its way: its id and that
// channel.
std::optional<std::pair<std::string, std::string>> followed_session(ui_shell::App& app) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* arm = shell->live();
  if (arm == nullptr || !arm->hub.model || !arm->pending_history.empty()) return std::nullopt;
  for (const auto& [kind, session] : arm->hub.assistants) {
    if (kind != tavrin_hub::Assistant::Orchestrator) continue;
    const auto* live = std::get_if<tavrin_hub::assistant_state::Live>(&session.state);
    if (live == nullptr) return std::nullopt;
    bool followed = false;
    for (const auto& [ticket, channel] : arm->hub.follow_tickets) followed |= channel == live->output_channel;
    if (!followed || arm->hub.follow_awaited(live->output_channel)) return std::nullopt;
    return std::pair{live->session_id, live->output_channel};
  }
  return std::nullopt;
}

// The message of `session`'s conversation, as the Vezevuru RA's window
// shows that conversation, kept under the event id `name` or, for the
// client's own items, under the key `name`; none while the window shows
// another conversation or there is no such message.
struct ItemName {
  std::string text;
  bool client_key = false;  // "live-turn:{session}" and the like
};
std::optional<std::string> shown_message(ui_shell::App& app, std::string_view session, const ItemName& name) {
  assistant_window::AssistantWindow* window = vezevuru(app);
  if (window == nullptr || !window->is_open() || window->shown().code != 2) return std::nullopt;
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* arm = shell->live();
  if (arm == nullptr || !arm->hub.model) return std::nullopt;
  tavrin_hub::HubModel& m = *arm->hub.model;
  if (m.session_channel(session) != window->shown().id) return std::nullopt;
  const std::optional<std::uint64_t> id =
      name.client_key ? std::optional<std::uint64_t>(m.item_ids.intern_key(name.text)) : m.item_ids.lookup(name.text);
  const hub::TranscriptItem* item = id ? m.items.get(*id) : nullptr;
  if (item == nullptr || item->conversation != window->shown().id) return std::nullopt;
  return item->body;
}

std::string quoted(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

// One event of the session on its output channel, as the service sends it.
std::string session_event(std::string_view session, std::string_view output, std::string_view type,
                          std::string_view event_id, std::int64_t at, std::string_view members) {
  std::string event = "{\"eventTypeId\":" + quoted(type) + ",\"routingDetails\":{\"sourceId\":" + quoted(session) +
                      ",\"targetId\":" + quoted(output) + ",\"topic\":\"\",\"timestamp\":" + std::to_string(at) +
                      ",\"traceId\":\"tr-stream\",\"eventId\":" + quoted(event_id) + "}";
  if (!members.empty()) event += "," + std::string(members);
  event += "}";
  return fake_backend::event_notification(output, event);
}

class HubStreamRun : public served_run::PlainServedRun {
 protected:
  HubStreamRun()
      : PlainServedRun("TAVRIN_HUB_STREAM_DIR", "hub-stream", "TAVRIN_HUB_STREAM_REST", "TAVRIN_HUB_STREAM_CHAT",
                       "tok-stream-run") {}

  // The parent: the session's turn, streamed once the child names the
  // session, completed once the child saw the pieces.
  std::jthread stream_a_turn() {
    return std::jthread([this](std::stop_token stop) {
      if (!served_run::wait_seen(dir_ / kOpenMark, stop)) return;
      std::string session, output;
      {
        std::ifstream in(dir_ / kOpenMark);
        std::getline(in, session);
        std::getline(in, output);
      }
      const std::int64_t at = served_run::kServiceNow + 60'000;
      const auto say = [&](std::string_view type, std::string_view id, std::int64_t t, const std::string& members) {
        backend_->publish(output, session_event(session, output, type, id, t, members));
      };
      say("LLMStart", "stream-start-1", at, "");
      say("LLMFragment", "stream-piece-1", at + 1, "\"text\":" + quoted(kFirstPiece));
      say("LLMFragment", "stream-piece-2", at + 2, "\"text\":" + quoted(kSecondPiece));
      if (!served_run::wait_seen(dir_ / kStreamedMark, stop)) return;
      say("LLMComplete", kAnswerEvent, at + 3, "\"text\":" + quoted(kAnswer) + ",\"failed\":false");
    });
  }
};

TEST_F(HubStreamRun, AStreamedTurnShowsItsPiecesThenTheAnswer) {
  std::jthread service;
  if (backend_) service = stream_a_turn();  // the parent alone serves
  // The session the child names to the parent, and its output channel.
  auto session = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  const std::string joined = std::string(kFirstPiece) + std::string(kSecondPiece);
  const auto greeted = [session, output](ui_shell::App& app) {
    const auto s = followed_session(app);
    if (!s || !shown_message(app, s->first, {"welcome:" + s->first, true})) return false;
    *session = s->first;
    *output = s->second;
    return true;
  };
  const auto name_the_session = [this, session, output](ui_shell::App&) -> std::vector<ui_shell::ShellInputEvent> {
    std::fprintf(stderr, "[test] the Vezevuru RA greets in its window\n");
    std::ofstream(dir_ / kOpenMark) << *session << "\n" << *output << "\n";
    return {};
  };
  const auto streamed = [session, joined](ui_shell::App& app) {
    return shown_message(app, *session, {"live-turn:" + *session, true}) == joined;
  };
  const auto say_streamed = [this, session](ui_shell::App& app) -> std::vector<ui_shell::ShellInputEvent> {
    std::fprintf(stderr, "[test] the window streams \"%s\"\n",
                 shown_message(app, *session, {"live-turn:" + *session, true}).value_or("").c_str());
    std::ofstream(dir_ / kStreamedMark) << "1\n";
    return {};
  };
  const auto answered = [session](ui_shell::App& app) {
    if (shown_message(app, *session, {"live-turn:" + *session, true})) return false;
    const std::optional<std::string> answer = shown_message(app, *session, {std::string(kAnswerEvent)});
    if (answer != kAnswer) return false;
    std::fprintf(stderr, "[test] the streamed message gave way to the answer \"%s\"\n", answer->c_str());
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailAi); }, true});
  steps.push_back({name_the_session, true, announced("the Vezevuru RA's greeting, its session followed", greeted), 10});
  steps.push_back({say_streamed, true, announced("the streamed pieces", streamed), 1});
  steps.push_back({nullptr, true, announced("the answer", answered), 1});
  steps.push_back(end_run());
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the Vezevuru RA greets in its window\n"
              "(.|\n)*\\[test\\] the window streams \"Reading the desk's limits, then its exposure\\.\"\n"
              "(.|\n)*\\[test\\] the streamed message gave way to the answer \"The desk is within every limit it "
              "has\\.\"\n");
}

}  // namespace hub_stream_run
}  // namespace tavrin_client
