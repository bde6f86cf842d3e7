#pragma once
// The hub world of the loopback back-end: the session side the live hub
// follows. Shared channels (pushed as "Channel" events), one agent session
// with its input and output channels (an "Agent" event), questions the
// session asks ("UserChoiceRequest"), and the answers to the hub's commands:
// a new channel (accepted with a fresh id and its "Channel" ADD event, or
// refused for a name marked taken), a channel removal (its REMOVE event), a
// sent message (accepted with an event id and echoed on its channel as an
// "Input" event), a new interactive session (a session of its own for each
// request, "sess-new-{n}" on "ch-in-new-{n}" and "ch-out-new-{n}", named
// after the assistant its session configuration runs, with its channels'
// ADD events and its own "Agent" event; it answers on its output channel
// what is sent to its input channel, as the world's session does)
// and the user-choice echo: an answer is recorded and the session says on
// its output channel what it was told.
// REST: the signed-in user's grants at user id 0 (the service reads 0 as
// the caller), each channel's history page, the assistants' asset listing
// ("/api/asset": the two session configurations and the prompt the
// assistant profiles name) and the specialist prompt
// ("/api/specialist-prompt"), and on request the people's directory and
// photos (`serve_people`).
//
// Topics: the catalogue (channel ADD and REMOVE events and the channels'
// "ChannelSubscription" memberships) goes out on the "channel" topic and the
// session's events on "sessionEvents", which a client hears from the start;
// a channel's messages go on the channel's own id, which the client hears
// once it subscribed the channel. What a command makes (a message, a
// channel, the session's answer) reaches its sender with the reply and
// every other session that follows its channel or topic, so clients on one
// back-end see each other's messages.
//
// Threads: the world is driven by its test's thread; the back-end calls its
// answers from the connection's thread, so its state is behind a mutex.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fake_backend.hpp"

namespace fake_backend {

struct HubWorldChannel {
  std::string id;
  std::string name;
  std::int64_t created_by = 7;
};

struct HubWorldSession {
  std::string id;
  std::string input_channel;
  std::string output_channel;
  std::int64_t user_id = 7;
  std::string name = "Vezevuru RA";  // what the hub's rail calls its conversation
};

// An asset of the assistants' listing ("/api/asset").
struct HubWorldAsset {
  std::int64_t id = 0;
  std::string_view type;
  std::string_view name;
  std::int64_t version_id = 0;  // its one committed version's row id
};
inline constexpr HubWorldAsset kAssistantAssets[] = {
    {901, "SESSION_CONFIGURATION", "System/Default/Hub Agent", 941},
    {902, "SESSION_CONFIGURATION", "System/Default/Multi Action", 942},
    {903, "PROMPT", "System/Default/Empty", 943},
};

// The session configurations the assistants run and the assistant each
// describes: a session started from one goes by the assistant's name.
struct AssistantConfiguration {
  std::string_view configuration;
  std::string_view agent;
};
inline constexpr AssistantConfiguration kAssistantConfigurations[] = {
    {"System/Default/Hub Agent", "Vezevuru RA"},
    {"System/Default/Multi Action", "Agent Creator"},
};

// The name of the session configuration whose version has row id
// `version_id`, as the asset service holds them; none for another id.
using ConfigurationLookup = std::function<std::optional<std::string>(std::int64_t version_id)>;
// The lookup over an asset listing as the service answers it ("/api/asset"
// filtered to SESSION_CONFIGURATION): the configuration one of whose
// versions has that row id.
ConfigurationLookup configurations_in(FakeBackend::Answerer listing);

// An answer the world received.
struct HubWorldAnswer {
  std::string correlation_id;
  std::optional<std::string> choice;
};

class HubWorld {
 public:
  HubWorld(FakeBackend& backend, std::vector<HubWorldChannel> channels, HubWorldSession session,
           std::string user_email = "user@example.test");

  // Installs the command answers and the REST routes.
  void serve();
  // Pushes every channel's ADD event and then every membership on
  // "channel", then the session's ADD on "sessionEvents".
  void push_world();
  // The session asks a question, pushed as "UserChoiceRequest".
  void ask(std::string_view correlation_id, std::string_view description,
           const std::vector<std::pair<std::string, std::string>>& choices, std::int64_t expires_at);
  // Adds an event (JSON text) to the channel's history page.
  void add_history(std::string_view channel, std::string event);
  // Subscribes a person (by e-mail) to a channel: pushed with the world as
  // a "ChannelSubscription" ADD to a WEBSOCKET destination, the channel's
  // member from then on.
  void add_member(std::string_view channel, std::string email);
  // A creation under this name is refused.
  void refuse_name(std::string name);
  // Serves the people as the user service does: the directory at
  // "/api/auth/user" (the first is the signed-in one, also at
  // "/api/auth/user/id/0") and each person's photo where the user machine
  // asks for it ("/api/auth/user/id/{id}/avatar/240x240"): a PNG of one
  // colour per person (`photo_colour`). Call before the client connects.
  void serve_people(const std::vector<WorldUser>& people);
  static std::array<std::uint8_t, 3> photo_colour(std::int64_t user_id);

  // The clock the service stamps what it takes with (ms since the Unix
  // epoch); none: the wall clock.
  void set_clock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
  // Where a new session's configuration is looked up by its version: the
  // asset library the service holds (`configurations_in`); by default the
  // world's own listing (`kAssistantAssets`). Call before the client
  // connects.
  void set_configuration_lookup(ConfigurationLookup lookup) { configuration_lookup_ = std::move(lookup); }
  // What the session says to a message on its input channel.
  static std::string session_answer(std::string_view message);

  static constexpr std::string_view kChannelTopic = "channel";
  static constexpr std::string_view kSessionTopic = "sessionEvents";

  std::vector<HubWorldAnswer> answers() const;
  std::vector<std::string> sent_texts() const;
  std::vector<std::string> channel_ids() const;

  // ---- the frames and events the world speaks (also for offline tests) ----
  static std::string channel_event(const HubWorldChannel& c, std::string_view verb, std::string_view event_id,
                                   std::int64_t at);
  static std::string session_event(const HubWorldSession& s, std::string_view verb, std::string_view event_id,
                                   std::int64_t at);
  // The "Channel" ADD events of a session's input and output channels, on
  // the catalogue's topic.
  static std::vector<std::string> session_channel_frames(const HubWorldSession& s, std::string_view event_id,
                                                         std::int64_t at);
  static std::string subscription_event(std::string_view channel, std::string_view email, std::string_view event_id,
                                        std::int64_t at);
  static std::string input_event(std::string_view channel, std::string_view source, std::string_view event_id,
                                 std::int64_t at, std::string_view text);
  static std::string question_frame(std::string_view session_id, std::string_view correlation_id,
                                    std::string_view description,
                                    const std::vector<std::pair<std::string, std::string>>& choices,
                                    std::int64_t expires_at);

 private:
  std::vector<std::string> on_new_channel(const std::string& text);
  std::vector<std::string> on_remove_channel(const std::string& text);
  std::vector<std::string> on_send(const std::string& text);
  std::vector<std::string> on_new_session(const std::string& text);
  std::vector<std::string> on_answer(const std::string& text);
  void route_history(const std::string& channel);
  // The world's session or a started one whose input channel is `channel`;
  // none for any other channel. Under the lock.
  const HubWorldSession* session_on(std::string_view channel) const;
  // An event of an answer: published to every other session that follows
  // `channel`, and handed back for the sender's answer.
  std::string share(std::string_view channel, std::string frame);
  std::int64_t now_ms() const;

  FakeBackend& backend_;
  std::function<std::int64_t()> clock_;
  ConfigurationLookup configuration_lookup_;
  const HubWorldSession session_;
  const std::string user_email_;
  mutable std::mutex mutex_;
  std::vector<HubWorldChannel> channels_;
  std::set<std::string> refused_;
  std::map<std::string, std::vector<std::string>> history_;
  std::vector<std::pair<std::string, std::string>> members_;  // (channel, e-mail), in order
  std::vector<HubWorldAnswer> answers_;
  std::vector<std::string> sent_;
  // The sessions the hub's new-session requests started, in order.
  std::vector<HubWorldSession> started_;
  int serial_ = 0;
};

// The people as the user service serves them (`HubWorld::serve_people`).
void serve_people_directory(FakeBackend& backend, const std::vector<WorldUser>& people);

// Serves the world on its back-end (`HubWorld::serve`).
inline void serve_hub_world(HubWorld& world) { world.serve(); }

// The hub world of the fake-backend program and of a live run's Hub slide:
// the shared channels "general" and "fx desk", the agent session "sess-1"
// ("ch-in", "ch-out"), the people of `dashboards` as general's members with
// a morning line each in its history, the signed-in user the desk's member;
// served, with the people's directory and photos (`serve_people`). Served
// after the dashboard world: its channel grants answer the caller's grants.
std::unique_ptr<HubWorld> sample_hub_world(FakeBackend& backend, const DashboardWorld& dashboards);

}  // namespace fake_backend
