/*
 * Plays the chat hub's side of the service on top of a `FakeBackend`: it answers the client's
 * channel, message, session and question frames, and the REST reads that go with them. `serve`
 * registers the handlers, which then run on connection threads and share the channels, members,
 * histories and started sessions under `mutex_`. Each frame handler parses the request, updates
 * that state and returns the frames for the connection that asked, a direct reply first where
 * there is one; `share` also publishes an event to the other followers of its channel.
 * `push_world` announces the catalogue to the sessions open at that moment, so it belongs after
 * the client has connected. Histories and grants are built anew for each request, so they show
 * what the handlers changed.
 */
#include "hub_world.hpp"

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fake_backend {
namespace {

// Writes `s` as a JSON string with its quotes and escapes, which is why the templates below have a
// bare {} where a value made by `q` goes.
std::string q(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

// Gives the member alone, without braces, to be set inside an event. `event_id` also goes into
// "traceId" as it stands, without `q`, so event ids must be plain text that needs no escaping.
std::string routing(std::string_view source, std::string_view target, std::string_view event_id, std::int64_t at) {
  return fmt::format(R"("routingDetails":{{"sourceId":{},"targetId":{},"topic":"","timestamp":{},"traceId":"tr-{}","eventId":{}}})",
                     q(source), q(target), at, event_id, q(event_id));
}

// A member's text, or empty.
std::string text_of(const json::Value& v, std::string_view key) {
  // A missing member and one that is not a string both come out empty, so a request without a
  // "correlationId" is still answered, with an empty one.
  const json::Value* m = v.get(key);
  return m != nullptr && m->if_string() != nullptr ? *m->if_string() : std::string();
}

// `more` is JSON member text without braces or a leading comma; the comma is added only when there
// is something to add, so "" still gives a valid object.
std::string reply(std::string_view type, std::string_view correlation, bool accept, std::string_view more) {
  std::string members = "\"correlationId\":" + q(correlation) + ",\"responseType\":" + q(accept ? "Accept" : "Reject");
  if (!more.empty()) members += "," + std::string(more);
  return server_frame(type, members);
}

}  // namespace

// Turns an asset listing into a lookup from a configuration's version id to the configuration's
// name. The listing is asked again on every call, so the lookup follows whatever the answerer
// serves at that time, and it gives nothing when the body is not a JSON array or no version
// matches.
ConfigurationLookup configurations_in(FakeBackend::Answerer listing) {
  return [listing = std::move(listing)](std::int64_t version_id) -> std::optional<std::string> {
    // The answerer is called directly, with no connection involved, so it gets a made-up request
    // holding just the method and target. The type is checked again below because an answerer may
    // ignore the filter.
    Recorded asked;
    asked.method = "GET";
    asked.target = "/api/asset?filter=SESSION_CONFIGURATION";
    const auto doc = json::parse(listing(asked).body);
    const json::Array* assets = doc ? doc->if_array() : nullptr;
    if (assets == nullptr) return std::nullopt;
    const std::string wanted = std::to_string(version_id);
    for (const json::Value& a : *assets) {
      if (!a.is_object() || text_of(a, "type") != "SESSION_CONFIGURATION") continue;
      const json::Value* versions = a.get("versions");
      if (versions == nullptr || versions->if_array() == nullptr) continue;
      for (const json::Value& v : *versions->if_array()) {
        const json::Value* id = v.is_object() ? v.get("id") : nullptr;
        // Ids are compared as the text in the JSON: 12 matches a version written 12, but not one
        // written 12.0.
        if (id != nullptr && id->is_number() && id->number_text() == wanted) return text_of(a, "name");
      }
    }
    return std::nullopt;
  };
}

namespace {

// The assistant a session of configuration `name` runs; none for another.
std::optional<std::string_view> assistant_of(std::string_view name) {
  for (const AssistantConfiguration& c : kAssistantConfigurations)
    if (c.configuration == name) return c.agent;
  return std::nullopt;
}

}  // namespace

// Only stores the world. Nothing is answered until `serve` runs and nothing is announced until
// `push_world`.
HubWorld::HubWorld(FakeBackend& backend, std::vector<HubWorldChannel> channels, HubWorldSession session,
                   std::string user_email)
    : backend_(backend), session_(std::move(session)), user_email_(std::move(user_email)),
      channels_(std::move(channels)) {}

// Doubled braces in these templates are fmt's escape for one literal brace. `verb` is "ADD" or
// "REMOVE" here, and the channel is the event's target, with "system" as its source.
std::string HubWorld::channel_event(const HubWorldChannel& c, std::string_view verb, std::string_view event_id,
                                    std::int64_t at) {
  return fmt::format(R"({{"eventTypeId":"Channel",{},"channelId":{},"channelName":{},"channelType":"SHARED","verb":{},"createdByUserId":{}}})",
                     routing("system", c.id, event_id, at), q(c.id), q(c.name), q(verb), c.created_by);
}

// The session is the event's source and its output channel the target. The input and output
// channel ids in "sessionData" must be the ones announced by `session_channel_frames`, or the
// session would bind channels the client never heard of.
std::string HubWorld::session_event(const HubWorldSession& s, std::string_view verb, std::string_view event_id,
                                    std::int64_t at) {
  return fmt::format(R"({{"eventTypeId":"Agent",{},"agentSessionId":{},"verb":{},"sessionData":{{"inputChannelId":{},"outputChannelId":{},"runningState":"RUNNING","userId":{},"sessionBasicMetadata":{{"name":{}}}}}}})",
                     routing(s.id, s.output_channel, event_id, at), q(s.id), q(verb), q(s.input_channel),
                     q(s.output_channel), s.user_id, q(s.name));
}

std::vector<std::string> HubWorld::session_channel_frames(const HubWorldSession& s, std::string_view event_id,
                                                         std::int64_t at) {
  // A session's two channels are channels of the catalogue like any other:
  // the service announces them before the session that binds them, and a
  // conversation the hub shows is a channel it knows.
  std::vector<std::string> out;
  int n = 0;
  // Input first, then output: an `event_id` of "hub-sess-ch" gives the events "hub-sess-ch-1" and
  // "hub-sess-ch-2", so the two never share an id. The channel's id doubles as its name.
  for (const std::string& id : {s.input_channel, s.output_channel}) {
    ++n;
    const std::string event = fmt::format(
        R"({{"eventTypeId":"Channel",{},"channelId":{},"channelName":{},"channelType":"TRANSIENT","verb":"ADD","createdByUserId":{}}})",
        routing("system", id, fmt::format("{}-{}", event_id, n), at), q(id), q(id), s.user_id);
    out.push_back(event_notification(kChannelTopic, event));
  }
  return out;
}

// Says that `email` is a member of `channel`. The subscription's id is derived from the event's,
// so distinct event ids are enough to keep subscriptions apart.
std::string HubWorld::subscription_event(std::string_view channel, std::string_view email, std::string_view event_id,
                                         std::int64_t at) {
  return fmt::format(R"({{"eventTypeId":"ChannelSubscription",{},"verb":"ADD","subscriptionId":{},)"
                     R"("channelSubscriptionDetails":{{"sourceChannelId":{},"destination":{},"destinationType":"WEBSOCKET"}}}})",
                     routing("system", channel, event_id, at), q(fmt::format("sub-{}", event_id)), q(channel), q(email));
}

// One chat message as event JSON, not yet a frame: it can be kept in a history as it is, or
// wrapped by `event_notification` to be sent.
std::string HubWorld::input_event(std::string_view channel, std::string_view source, std::string_view event_id,
                                  std::int64_t at, std::string_view text) {
  return fmt::format(R"({{"eventTypeId":"Input",{},"text":{},"modelId":null,"parentId":"","files":[]}})",
                     routing(source, channel, event_id, at), q(text));
}

// Each choice is a pair of key and label, written as one member of a JSON object in the order
// given; no choices give {}. Keys should be distinct, as they are member names. `correlation_id`
// is what ties the later "UserChoiceResponse" to this question in `answers`.
std::string HubWorld::question_frame(std::string_view session_id, std::string_view correlation_id,
                                     std::string_view description,
                                     const std::vector<std::pair<std::string, std::string>>& choices,
                                     std::int64_t expires_at) {
  std::string c = "{";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i) c += ",";
    c += q(choices[i].first) + ":" + q(choices[i].second);
  }
  c += "}";
  return server_frame("UserChoiceRequest",
                      fmt::format(R"("correlationId":{},"expirationEpochMillis":{},"sessionId":{},"choiceDescription":{},"choices":{})",
                                  q(correlation_id), expires_at, q(session_id), q(description), c));
}

// The handlers capture `this`, so the hub must stay alive for as long as the back-end may still
// call them.
void HubWorld::serve() {
  backend_.answer_frames("NewChannelRequestDTO", [this](const std::string& t) { return on_new_channel(t); });
  backend_.answer_frames("RemoveChannelRequestDTO", [this](const std::string& t) { return on_remove_channel(t); });
  backend_.answer_frames("SendEventRequestDTO", [this](const std::string& t) { return on_send(t); });
  backend_.answer_frames("NewSessionRequestV2DTO", [this](const std::string& t) { return on_new_session(t); });
  backend_.answer_frames("UserChoiceResponse", [this](const std::string& t) { return on_answer(t); });
  // The grants of whoever asks: the service reads user id 0 as the caller.
  backend_.answer("GET", "/api/auth/user/id/0/grant", [this](const Recorded&) {
    std::lock_guard lock(mutex_);
    std::string body = "[";
    for (std::size_t i = 0; i < channels_.size(); ++i) {
      if (i) body += ",";
      body += fmt::format(R"({{"grantType":"READ","resourceType":"CHANNEL","resourceId":{}}},{{"grantType":"DELETE","resourceType":"CHANNEL","resourceId":{}}})",
                          q(channels_[i].id), q(channels_[i].id));
    }
    // The session the caller runs is theirs: the service grants its starter
    // every right on it, and a session without a READ grant is no
    // conversation the hub may show.
    std::vector<std::string> sessions{session_.id};
    for (const HubWorldSession& s : started_) sessions.push_back(s.id);
    for (const std::string& id : sessions) {
      for (const char* right : {"READ", "WRITE", "DELETE"}) {
        // The comma depends on the body's length, not on an index, because the channel loop may
        // have written nothing: a body of just "[" has length 1 and takes no comma.
        if (body.size() > 1) body += ",";
        body += fmt::format(R"({{"grantType":"{}","resourceType":"SESSION","resourceId":{}}})", right, q(id));
      }
    }
    return Route{200, body + "]"};
  });
  // The assistants' assets: the two session configurations and the prompt
  // their profiles name (one version each), whatever the filters; and the
  // Agent Creator's specialist prompt for any specialist and mode.
  const FakeBackend::Answerer listing = [](const Recorded&) {
    std::string body = "[";
    for (const HubWorldAsset& a : kAssistantAssets) {
      if (body.size() > 1) body += ",";
      body += fmt::format(R"({{"id":{},"type":{},"name":{},"description":"","versions":[{{"version":1,"id":{}}}]}})",
                          a.id, q(a.type), q(a.name), a.version_id);
    }
    return Route{200, body + "]"};
  };
  backend_.answer("GET", "/api/asset", listing);
  {
    std::lock_guard lock(mutex_);
    // A lookup that was set earlier is kept; otherwise new sessions are named from the same
    // listing the client sees. The lambda holds no state and takes no lock, so `on_new_session`
    // can call it while holding `mutex_`.
    if (!configuration_lookup_) configuration_lookup_ = configurations_in(listing);
  }
  backend_.answer("GET", "/api/specialist-prompt", [](const Recorded&) {
    return Route{200, R"({"prompt":"You review the agent named in the request and explain what it does."})"};
  });
  // Covers the channels known now; those created later get their history route in `on_new_channel`
  // and `on_new_session`. `channel_ids` takes `mutex_` itself, so it is called here after the
  // block above has released it.
  std::vector<std::string> ids = channel_ids();
  ids.push_back(session_.input_channel);
  ids.push_back(session_.output_channel);
  for (const std::string& id : ids) route_history(id);
}

// Only the answerer takes `mutex_`, at request time; the registration does not, so this may be
// called with or without the lock held. Events added after the registration are served too.
void HubWorld::route_history(const std::string& channel) {
  backend_.answer("GET", fmt::format("/api/channel/{}/event", channel), [this, channel](const Recorded&) {
    std::lock_guard lock(mutex_);
    std::string body = R"({"events":[)";
    const auto it = history_.find(channel);
    // Looked up with `find`, so that reading a channel without messages gives an empty "events"
    // array and leaves no entry in `history_`.
    if (it != history_.end()) {
      for (std::size_t i = 0; i < it->second.size(); ++i) body += (i ? "," : "") + it->second[i];
    }
    return Route{200, body + "]}"};
  });
}

// Copies the lists under the lock and pushes after releasing it, so that the handlers are not held
// up while frames go out.
void HubWorld::push_world() {
  std::vector<HubWorldChannel> channels;
  std::vector<std::pair<std::string, std::string>> members;
  {
    std::lock_guard lock(mutex_);
    channels = channels_;
    members = members_;
  }
  // The catalogue's events go out on the service topics: a channel is no
  // one's subscription until the hub learned of it from its ADD, so an ADD
  // (or a membership) sent on the channel's own id would never pass the
  // client's router. The memberships come with the channels, on the topic.
  int n = 0;
  // The counter runs on from channels to members, which keeps ids and times rising: two channels
  // and one member give "hub-ch-ev-1" at 1001, "hub-ch-ev-2" at 1002 and "hub-sub-ev-3" at 1003.
  for (const HubWorldChannel& c : channels) {
    ++n;
    backend_.push(event_notification(kChannelTopic, channel_event(c, "ADD", fmt::format("hub-ch-ev-{}", n), 1000 + n)));
  }
  for (const auto& [channel, email] : members) {
    ++n;
    backend_.push(
        event_notification(kChannelTopic, subscription_event(channel, email, fmt::format("hub-sub-ev-{}", n), 1000 + n)));
  }
  for (std::string& f : session_channel_frames(session_, "hub-sess-ch", 1099)) backend_.push(std::move(f));
  backend_.push(event_notification(kSessionTopic, session_event(session_, "ADD", "hub-sess-ev-1", 1100)));
}

// Asks on behalf of the world's own session, in every open client session; the user's reply
// arrives in `on_answer`.
void HubWorld::ask(std::string_view correlation_id, std::string_view description,
                   const std::vector<std::pair<std::string, std::string>>& choices, std::int64_t expires_at) {
  backend_.push(question_frame(session_.id, correlation_id, description, choices, expires_at));
}

// `event` is JSON text as `input_event` makes it and is served unchecked, in the order added. No
// frame is sent: a client sees it when it next reads the channel's history.
void HubWorld::add_history(std::string_view channel, std::string event) {
  std::lock_guard lock(mutex_);
  history_[std::string(channel)].push_back(std::move(event));
}

// Recorded only; the next `push_world` announces it.
void HubWorld::add_member(std::string_view channel, std::string email) {
  std::lock_guard lock(mutex_);
  members_.emplace_back(std::string(channel), std::move(email));
}

namespace {

// A side x side PNG of one colour, as the photo endpoint sends a picture.
std::string solid_png(std::uint32_t side, std::array<std::uint8_t, 3> rgb) {
  std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = rgb[0];
    px[i + 1] = rgb[1];
    px[i + 2] = rgb[2];
    px[i + 3] = 255;
  }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = side;
  img.height = side;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only works out how many bytes the picture needs and puts that in
  // `size`; the second call writes them. Either failure gives an empty string.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::string person_record(const WorldUser& u) {
  return fmt::format(R"({{"id":{},"email":{},"name":{},"displayName":{}}})", u.id, q(u.email), q(u.display_name),
                     q(u.display_name));
}

}  // namespace

// Derives a steady colour from the id, so a test can tell whose photo it sees. The unsigned
// product may wrap, which is well defined, and each part lands in 64 to 223, so it fits a byte. Id
// 1 gives {222, 87, 153}; id 0 gives {64, 64, 64}.
std::array<std::uint8_t, 3> HubWorld::photo_colour(std::int64_t user_id) {
  const auto v = static_cast<std::uint64_t>(user_id) * 0x9E3779B97F4A7C15ull;
  return {static_cast<std::uint8_t>(64 + (v >> 56) % 160), static_cast<std::uint8_t>(64 + (v >> 48) % 160),
          static_cast<std::uint8_t>(64 + (v >> 40) % 160)};
}

void HubWorld::serve_people(const std::vector<WorldUser>& people) { serve_people_directory(backend_, people); }

// The routes are static, fixed from `people` at the time of the call. The signed-in user must come
// first in the list, because the record for id 0, the caller, is taken from there.
void serve_people_directory(FakeBackend& backend, const std::vector<WorldUser>& people) {
  std::string directory = "[";
  for (std::size_t i = 0; i < people.size(); ++i) {
    if (i) directory += ",";
    directory += person_record(people[i]);
    // The path names a size of 240x240, but the picture served is 48 pixels a side, in the
    // person's `photo_colour`.
    backend.route("GET", fmt::format("/api/auth/user/id/{}/avatar/240x240", people[i].id),
                   Route{.body = solid_png(48, HubWorld::photo_colour(people[i].id)),
                         .headers = {{"Content-Type", "image/png"}}});
  }
  backend.route("GET", "/api/auth/user", Route{.body = directory + "]"});
  if (!people.empty()) backend.route("GET", "/api/auth/user/id/0", Route{.body = person_record(people.front())});
}

// From now on a request to create a channel of exactly this name is rejected; channels that exist
// already are not touched.
void HubWorld::refuse_name(std::string name) {
  std::lock_guard lock(mutex_);
  refused_.insert(std::move(name));
}

// A copy taken under the lock, so a test can read it while connections go on answering.
std::vector<HubWorldAnswer> HubWorld::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

std::vector<std::string> HubWorld::sent_texts() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<std::string> HubWorld::channel_ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const HubWorldChannel& c : channels_) out.push_back(c.id);
  return out;
}

// A frame that is not a JSON object gets no answer at all, here and in the other frame handlers.
std::vector<std::string> HubWorld::on_new_channel(const std::string& text) {
  auto doc = json::parse(text);
  if (!doc || !doc->is_object()) return {};
  const std::string correlation = text_of(*doc, "correlationId");
  const std::string name = text_of(*doc, "channelName");
  std::lock_guard lock(mutex_);
  // The refusal is scripted: it rests on the names given to `refuse_name`, not on a search of
  // `channels_`.
  if (refused_.contains(name))
    return {reply("NewChannelResponseDTO", correlation, false, R"("text":"a channel of that name exists")")};
  HubWorldChannel c{fmt::format("hub-new-{}", ++serial_), name, session_.user_id};
  channels_.push_back(c);
  // Registered before the reply is returned, so a client that asks for the history as soon as it
  // learns the id finds a route. The REMOVE in `on_remove_channel` leaves that route and the
  // history in place.
  route_history(c.id);
  return {reply("NewChannelResponseDTO", correlation, true,
                fmt::format(R"("channelId":{},"channelName":{})", q(c.id), q(c.name))),
          share(kChannelTopic,
                event_notification(kChannelTopic, channel_event(c, "ADD", fmt::format("hub-add-{}", serial_), 5000 + serial_)))};
}

std::vector<std::string> HubWorld::on_remove_channel(const std::string& text) {
  auto doc = json::parse(text);
  if (!doc || !doc->is_object()) return {};
  const std::string correlation = text_of(*doc, "correlationId");
  const std::string id = text_of(*doc, "channelId");
  std::lock_guard lock(mutex_);
  auto it = std::find_if(channels_.begin(), channels_.end(), [&](const HubWorldChannel& c) { return c.id == id; });
  if (it == channels_.end()) return {reply("RemoveChannelResponseDTO", correlation, false, R"("text":"no such channel")")};
  // Copied before the erase, since the REMOVE event still needs the channel's name and creator and
  // `it` is no longer valid afterwards.
  const HubWorldChannel gone = *it;
  channels_.erase(it);
  const int n = ++serial_;
  return {reply("RemoveChannelResponseDTO", correlation, true, ""),
          share(kChannelTopic, event_notification(kChannelTopic, channel_event(gone, "REMOVE", fmt::format("hub-rm-{}", n), 6000 + n)))};
}

std::vector<std::string> HubWorld::on_send(const std::string& text) {
  auto doc = json::parse(text);
  if (!doc || !doc->is_object()) return {};
  const std::string correlation = text_of(*doc, "correlationId");
  const json::Value* event = doc->get("event");
  // Without an event object the request is rejected and leaves no trace in `sent_` or the
  // histories.
  if (event == nullptr || !event->is_object()) return {reply("SendEventResponseDTO", correlation, false, "")};
  const json::Value* routing_v = event->get("routingDetails");
  const std::string channel = routing_v ? text_of(*routing_v, "targetId") : std::string();
  const std::string source = routing_v ? text_of(*routing_v, "sourceId") : std::string();
  const std::string body = text_of(*event, "text");
  const std::int64_t at = now_ms();
  std::lock_guard lock(mutex_);
  // The target is not checked against `channels_`: a message to any channel id is recorded and
  // accepted.
  sent_.push_back(body);
  const std::string event_id = fmt::format("hub-sent-{}", ++serial_);
  // The service stamps a message with the time it took it: the echo sorts
  // after the history the channel had, and shows the time it was sent.
  const std::string echo = input_event(channel, source, event_id, at, body);
  history_[channel].push_back(echo);
  std::vector<std::string> out{reply("SendEventResponseDTO", correlation, true, fmt::format(R"("eventId":{})", q(event_id))),
                               share(channel, event_notification(channel, echo))};
  // A message to a session's input channel is a turn of its conversation:
  // the session works on it and answers on its output channel.
  if (const HubWorldSession* session = session_on(channel)) {
    // Copied out so the frames below do not depend on the pointer into `started_`.
    const std::string outc = session->output_channel;
    const std::string sid = session->id;
    // A second number for the session's turn. With `serial_` at 0, the first message is
    // "hub-sent-1" and its turn uses "hub-state-2-1", "hub-llm-2" and "hub-state-2-3".
    const int n = ++serial_;
    auto state = [&](std::string_view value, int k) {
      return share(outc, event_notification(outc, fmt::format(R"({{"eventTypeId":"ConversationState",{},"state":{}}})",
                                                              routing(sid, outc, fmt::format("hub-state-{}-{}", n, k), at + k),
                                                              q(value))));
    };
    std::string answer = session_answer(body);
    const std::string said = fmt::format(R"({{"eventTypeId":"LLMComplete",{},"text":{},"failed":false}})",
                                         routing(sid, outc, fmt::format("hub-llm-{}", n), at + 2), q(answer));
    history_[outc].push_back(said);
    // `share` publishes at once, so the order of these calls is the order other followers see:
    // BUSY at `at` + 1, the answer at `at` + 2, IDLE at `at` + 3. Only the echo and the answer are
    // kept in the histories, not the states.
    out.push_back(state("BUSY", 1));
    out.push_back(share(outc, event_notification(outc, said)));
    out.push_back(state("IDLE", 3));
  }
  return out;
}

// Matches input channels only, so a message sent to an output channel starts no turn. Call it with
// `mutex_` held and drop the pointer before releasing it: a new session can move the elements of
// `started_`.
const HubWorldSession* HubWorld::session_on(std::string_view channel) const {
  if (channel == session_.input_channel) return &session_;
  for (const HubWorldSession& s : started_)
    if (channel == s.input_channel) return &s;
  return nullptr;
}

// The connection being answered is left out of the publishing because it gets the frame through
// the handler's return value; sending both ways would deliver it twice. The handler must therefore
// put the returned frame in its answer.
std::string HubWorld::share(std::string_view channel, std::string frame) {
  backend_.publish(channel, frame, FakeBackend::answering_connection());
  return frame;
}

std::string HubWorld::session_answer(std::string_view message) {
  return fmt::format("You asked: \u201c{}\u201d. This loopback service's session answers every message in this "
                     "one way; a real session would work on it with its tools.",
                     message);
}

// Milliseconds since the Unix epoch, from `clock_` when one is set, so that a test can fix the
// times of messages.
std::int64_t HubWorld::now_ms() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Every request starts a session of its own, as the service does: two
// assistants, or two reviews one after the other, never share a
// conversation (nor its greeting, which the hub keeps by session).
std::vector<std::string> HubWorld::on_new_session(const std::string& text) {
  auto doc = json::parse(text);
  if (!doc || !doc->is_object()) return {};
  const std::string correlation = text_of(*doc, "correlationId");
  std::lock_guard lock(mutex_);
  // Numbers the sessions from 1. Sessions are only ever appended here, so the size gives a fresh
  // number each time.
  const std::size_t n = started_.size() + 1;
  HubWorldSession s{fmt::format("sess-new-{}", n), fmt::format("ch-in-new-{}", n), fmt::format("ch-out-new-{}", n),
                    session_.user_id, "Assistant"};
  if (const json::Value* meta = doc->get("basicMetadata"); meta != nullptr && meta->is_object()) {
    // A session runs the agent its configuration describes and goes by that
    // agent's name, as the service's sessions do (the world's own is the
    // Vezevuru RA); the request's name is a unique key the client makes up
    // (its user, a part and a time) and names a session of another
    // configuration only.
    const json::Value* version = meta->get("sessionConfigurationVersionId");
    // Stays 0 when the id is missing, is not a number or does not fit. Parsing stops at the first
    // character that is not a digit, so "12.5" reads as 12.
    std::int64_t version_id = 0;
    if (version != nullptr && version->is_number()) {
      const std::string& t = version->number_text();
      std::from_chars(t.data(), t.data() + t.size(), version_id);
    }
    // The name is settled in this order: the agent of a known configuration, then the request's
    // own name if it is not empty, then "Assistant".
    const std::optional<std::string> configuration =
        configuration_lookup_ ? configuration_lookup_(version_id) : std::nullopt;
    if (const std::optional<std::string_view> agent = configuration ? assistant_of(*configuration) : std::nullopt) {
      s.name = std::string(*agent);
    } else if (std::string name = text_of(*meta, "name"); !name.empty()) {
      s.name = std::move(name);
    }
  }
  started_.push_back(s);
  route_history(s.input_channel);
  route_history(s.output_channel);
  // The first session gets 1210 and its channels 1209, so the channels sort before the session
  // that binds them and both after the world's own session at 1100.
  const std::int64_t at = 1200 + 10 * std::int64_t(n);
  std::vector<std::string> out = session_channel_frames(s, fmt::format("hub-sess-new-{}-ch", n), at - 1);
  // The reply goes in front, so the client knows the session's id and channels before their ADD
  // events arrive. These frames go to the asking connection alone; none passes through `share`.
  out.insert(out.begin(), reply("NewSessionResponseV2DTO", correlation, true,
                                fmt::format(R"("sessionId":{},"sessionData":{{"inputChannelId":{},"outputChannelId":{}}})",
                                            q(s.id), q(s.input_channel), q(s.output_channel))));
  out.push_back(event_notification(kSessionTopic, session_event(s, "ADD", fmt::format("hub-sess-new-{}-ev", n), at)));
  return out;
}

std::vector<std::string> HubWorld::on_answer(const std::string& text) {
  auto doc = json::parse(text);
  if (!doc || !doc->is_object()) return {};
  HubWorldAnswer a{text_of(*doc, "correlationId"), std::nullopt};
  // A missing choice, or one that is not a string, leaves `choice` empty, which is recorded as
  // such and echoed as "(none)".
  if (const json::Value* c = doc->get("choice"); c != nullptr && c->if_string() != nullptr) a.choice = *c->if_string();
  std::lock_guard lock(mutex_);
  answers_.push_back(a);
  const std::string said = fmt::format("answer {}: {}", a.correlation_id, a.choice.value_or("(none)"));
  const int n = ++serial_;
  // The frame type has no reply of its own. The answer shows up as a message on the output channel
  // of the world's own session, such as "answer q-1: yes", and is not added to the history.
  return {share(session_.output_channel,
                event_notification(session_.output_channel,
                                   input_event(session_.output_channel, session_.id, fmt::format("hub-echo-{}", n),
                                               now_ms(), said)))};
}

// Builds and serves a ready world, but announces nothing: the caller still has to call
// `push_world`, and must keep the returned hub while the back-end serves.
std::unique_ptr<HubWorld> sample_hub_world(FakeBackend& backend, const DashboardWorld& dashboards) {
  auto hub = std::make_unique<HubWorld>(backend, std::vector<HubWorldChannel>{{"ch-general", "general"}, {"ch-desk", "fx desk"}},
                                        HubWorldSession{"sess-1", "ch-in", "ch-out"}, dashboards.me.email);
  int n = 0;
  for (const WorldUser& p : dashboards.people) {
    hub->add_member("ch-general", p.email);
    ++n;
    // 2026-08-05 08:00 UTC and a minute per person after it.
    hub->add_history("ch-general", HubWorld::input_event("ch-general", "user:" + p.email, fmt::format("fb-h-{}", n),
                                                         1785916800000 + 60000 * n, "Morning from " + p.display_name));
  }
  // Only the signed-in user is in this channel, while "ch-general" holds everybody and one message
  // from each.
  hub->add_member("ch-desk", dashboards.me.email);
  hub->serve();
  hub->serve_people(dashboards.people);
  return hub;
}

}  // namespace fake_backend
