/*
 * Turns the events of a launch into changes of one state variant plus entries in the queues.
 * `open` enters `Resolving`; a launch that holds a request needs `prompt_landed` before
 * `start_interactive` can move it to `Requesting`, and `session_reply` then ends in `Live` or
 * `Failed`. While live, `check_ended` watches the session list and `answer_choice` and
 * `answer_posted` handle one answer at a time. The launch steps test the current state first, so a
 * late or repeated call is noted or dropped. `failure_words` recognises messages by the same
 * `failure` constants that build them here, so the two sides must change together.
 */
#include "tavrin-hub/assistant.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/debug.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/replies.hpp"
#include "tavrin/user_choice.hpp"

namespace tavrin_hub {

std::string_view assistant_name(Assistant kind) {
  return kind == Assistant::Orchestrator ? "Orchestrator" : "AgentCreator";
}

namespace profiles {

const AssistantProfile& orchestrator() {
  // The values fill the struct by position, and the last two are both optional string views, so
  // swapping them would still compile. The static lives until the program ends, so callers may
  // keep the reference.
  static const AssistantProfile p{"System/Default/Hub Agent",
                                  "System/Default/Empty",
                                  {},
                                  "How can I help you today?",
                                  "Assistant",
                                  "orchestrator",
                                  "general-purpose-hub-agent"};
  return p;
}

const AssistantProfile& agent_creator() {
  static const AssistantProfile p{
      "System/Default/Multi Action",
      "System/Default/Empty",
      {{"clearHistoryOnInput", "false"}},
      "Hi -- describe the agent you want to set up and I'll build it. Tell me what should trigger it, what it "
      "should do, and which channel(s) it should use.",
      "Agent Creator",
      std::nullopt,
      std::nullopt};
  return p;
}

}  // namespace profiles

namespace live {
AssistantLaunch text_message(std::string text) { return launch::Context{std::move(text)}; }
}  // namespace live

std::string failure_words(std::string_view message) {
  namespace f = assistant_state::failure;
  // Messages with a variable tail are matched by prefix. The unresolved marker is searched for
  // anywhere, because the resolver's reason comes before it, as in `no match; available: ["A"]`.
  // The remaining constants are whole messages and are compared for equality.
  if (message.starts_with(f::kListing)) return "the service did not send this assistant's settings.";
  if (message.starts_with(f::kInstructions)) return "the service did not send the Agent Creator's instructions.";
  if (message.find(f::kUnresolved) != std::string_view::npos) return "this assistant is not set up on the service.";
  if (message == f::kTimedOut) return "the service did not answer in time.";
  if (message == f::kNotSent) return "the connection to the service is down.";
  if (message == f::kUndecodable || message == f::kNoChannels) return "the service's answer could not be read.";
  if (message == f::kRejected || message.empty()) return "the service refused to start it.";
  // The service's own words: quoted, on one line, capped.
  constexpr std::size_t kCap = 120;
  std::string said = base::log_safe(message, kCap);
  return fmt::format("the service refused to start it (\u201c{}\u201d).", said);
}

namespace {

using namespace assistant_state;

// The resolver's launch record for a profile: its template is the middle
// part of the session's name, its specialist the profile the session runs
// under.
tavrin::SessionLaunch launch_of(const AssistantProfile& p) {
  tavrin::SessionLaunch l;
  l.configuration = std::string(p.session_configuration);
  l.prompt = std::string(p.prompt);
  // The profile holds views, while the launch record gets its own strings. An absent specialist or
  // template leaves its field at the default.
  for (const auto& [k, v] : p.parameters) l.parameters.emplace_back(std::string(k), std::string(v));
  if (p.specialist) l.profile_id = std::string(*p.specialist);
  if (p.template_name) l.name_part = std::string(*p.template_name);
  return l;
}

tavrin::commands::InteractiveSessionSpec request_of(tavrin::NewSessionSpec s) {
  tavrin::commands::InteractiveSessionSpec r;
  r.name = std::move(s.name);
  r.additional_prompt = std::move(s.additional_prompt);
  r.tools_requiring_user_approval = std::move(s.tools_requiring_user_approval);
  r.profile_id = std::move(s.profile_id);
  r.session_configuration_version_id = s.session_configuration_version_id;
  r.parameters = std::move(s.parameters);
  r.not_interactive_linger_seconds = s.not_interactive_linger_seconds;
  return r;
}

std::string name_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    out += names[i];
    out += '"';
  }
  return out + "]";
}

}  // namespace

AssistantSession::AssistantSession(std::string u, AssistantProfile p) : user(std::move(u)), profile(std::move(p)) {}

void AssistantSession::open(AssistantLaunch launch, std::optional<std::string> opening_text) {
  // Only the three resting states accept a launch. Replacing a `Requesting` or `Live` state here
  // would lose track of the session already under way.
  if (!std::holds_alternative<NotStarted>(state) && !std::holds_alternative<Failed>(state) &&
      !std::holds_alternative<Ended>(state)) {
    note("open ignored: a session is already open (use renew)");
    return;
  }
  opening = std::move(opening_text);
  // The order is copied out of the launch before the launch is moved into the state below. A
  // launch with its own context skips the prompt and asks for the listing at once.
  if (const auto* r = std::get_if<launch::Request>(&launch)) {
    orders.emplace_back(*r);
  } else {
    orders.emplace_back(std::nullopt);
  }
  state = Resolving{std::move(launch)};
}

void AssistantSession::reset() {
  // With the state back at `NotStarted`, a reply to an earlier request no longer matches anything
  // and `session_reply` drops it.
  state = NotStarted{};
  commands.clear();
  orders.clear();
  posting_answer.reset();
  opening.reset();
}

void AssistantSession::prompt_landed(std::string prompt) {
  auto* r = std::get_if<Resolving>(&state);
  if (r == nullptr) {
    note("specialist prompt ignored: no launch is resolving");
  } else if (std::holds_alternative<launch::Context>(r->launch)) {
    note("specialist prompt ignored: this launch carries its own context");
  } else {
    // Swapping the request for a context is what lets `start_interactive` proceed, and the empty
    // order asks for the listing it needs. A second prompt then finds a context and is only noted.
    r->launch = launch::Context{std::move(prompt)};
    orders.emplace_back(std::nullopt);
  }
}

void AssistantSession::creator_unavailable(std::string_view reason) {
  auto* r = std::get_if<Resolving>(&state);
  if (r == nullptr) {
    note("specialist-prompt failure ignored: no launch is resolving");
  } else if (std::holds_alternative<launch::Context>(r->launch)) {
    note("specialist-prompt failure ignored: this launch carries its own context");
  } else {
    // The message must begin with `kInstructions`, since `failure_words` tests for that prefix.
    state = Failed{fmt::format(
        "{} The assistant has not started — check the server is reachable and the agentic-context skills are "
        "seeded, then try again. ({})",
        failure::kInstructions, reason)};
  }
}

void AssistantSession::start_interactive(const std::vector<tavrin::asset::AssetRecord>& listing, std::int64_t now) {
  auto* r = std::get_if<Resolving>(&state);
  if (r == nullptr) {
    note("asset listing ignored: no launch is resolving");
    return;
  }
  const auto* context = std::get_if<launch::Context>(&r->launch);
  // The launch still holds a request, so there is no context text to resolve with; the state stays
  // `Resolving` until the prompt lands.
  if (context == nullptr) {
    note("asset listing ignored: the specialist prompt has not landed yet");
    return;
  }
  tavrin::SessionResolution res =
      tavrin::scheduled::resolve_session_configuration(launch_of(profile), listing, user, context->text, now);
  tavrin::NewSessionSpec spec;
  if (auto* failed = std::get_if<tavrin::SessionFailed>(&res)) {
    state = Failed{fmt::format("{}{}{}", failed->reason, failure::kUnresolved, name_list(failed->available))};
    return;
  }
  // A warning does not stop the launch: it is noted and the spec is used like any other.
  if (auto* warned = std::get_if<tavrin::SessionReadyWithWarning>(&res)) {
    note(warned->warning);
    spec = std::move(warned->spec);
  } else {
    spec = std::move(std::get<tavrin::SessionReady>(res).spec);
  }
  // `spec.name` is copied into the state before the next line moves the spec away. The assignment
  // also destroys the `Resolving` value, so `r` and `context` must not be used after it.
  state = Requesting{false, 0, spec.name};
  commands.emplace_back(assistant_command::Issue{tavrin::commands::new_interactive_session(request_of(std::move(spec)))});
}

void AssistantSession::session_reply(const kernel::CommandOutcome& outcome) {
  auto* r = std::get_if<Requesting>(&state);
  // An outcome counts only once the request is marked sent and its ticket matches. Without the
  // `sent` test, the initial sequence 0 could match a ticket 0.
  if (r == nullptr || !r->sent || r->sequence != outcome.ticket) return;
  if (std::holds_alternative<kernel::TimedOut>(outcome.reply)) {
    state = Failed{std::string(failure::kTimedOut)};
    return;
  }
  if (std::holds_alternative<kernel::Unavailable>(outcome.reply)) {
    state = Failed{std::string(failure::kNotSent)};
    return;
  }
  // Time-out and unavailability are handled above, because `std::get` throws if the reply holds
  // another alternative.
  const auto& ok = std::get<kernel::ReplyOk>(outcome.reply);
  auto reply = tavrin::commands::decode_new_session_reply(ok.type_id, ok.body());
  if (!reply) {
    state = Failed{std::string(failure::kUndecodable)};
    return;
  }
  if (!reply->accepted) {
    state = Failed{reply->text.empty() ? std::string(failure::kRejected) : reply->text};
    return;
  }
  if (!reply->input_channel_id || !reply->output_channel_id) {
    state = Failed{std::string(failure::kNoChannels)};
    return;
  }
  // Both channels are queued for subscription ahead of the welcome, so a reader taking the queue
  // in order meets them first.
  commands.emplace_back(assistant_command::Subscribe{*reply->input_channel_id});
  commands.emplace_back(assistant_command::Subscribe{*reply->output_channel_id});
  commands.emplace_back(assistant_command::Welcome{reply->session_id, *reply->input_channel_id,
                                                   opening ? *opening : std::string(profile.greeting)});
  state = Live{std::nullopt, reply->session_id, *reply->input_channel_id, *reply->output_channel_id, false};
}

void AssistantSession::check_ended(std::span<const std::string> session_ids) {
  auto* l = std::get_if<Live>(&state);
  if (l == nullptr) return;
  // A session missing from the list counts as ended only after it has been listed once. With lists
  // {}, {s1}, {} for session s1, the first leaves it live, the second sets `seen` and the third
  // ends it.
  if (std::find(session_ids.begin(), session_ids.end(), l->session_id) != session_ids.end()) {
    l->seen = true;
  } else if (l->seen) {
    state = Ended{"the server ended this session"};
  }
}

void AssistantSession::answer_choice(std::string_view correlation_id, const std::optional<std::string>& choice,
                                     const std::optional<std::string>& reason) {
  const auto* l = std::get_if<Live>(&state);
  if (l == nullptr) {
    note("answer ignored: no session is linked");
    return;
  }
  if (posting_answer) {
    note("answer ignored: a previous answer is still posting");
    return;
  }
  // The session id is kept so that `answer_posted` can name the session that was answered, even if
  // the state has changed by then.
  posting_answer = l->session_id;
  commands.emplace_back(assistant_command::Post{tavrin::commands::user_choice_response(correlation_id, choice, reason)});
}

void AssistantSession::answer_posted(bool sent) {
  if (!posting_answer) return;
  // Clearing the id on either result allows another answer, so a failed post can be tried again.
  std::string session_id = *std::exchange(posting_answer, std::nullopt);
  last_answer = sent;
  if (sent) {
    commands.emplace_back(assistant_command::Answered{std::move(session_id)});
  } else {
    note("answer not sent: not connected -- the question stands");
  }
}

}  // namespace tavrin_hub
