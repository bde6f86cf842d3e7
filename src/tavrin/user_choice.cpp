/*
 * Reads the bodies of the two user-choice frames, writes the answered frame, and resolves a named
 * configuration and prompt into the values of a new session. Both body readers are driven by the
 * field tables below, with two custom field kinds for values the stock kinds do not cover. The
 * resolver works only on the asset listing it is given: a configuration it cannot use ends in
 * failure, while a prompt it cannot use yields only a warning. Nothing here keeps state between
 * calls.
 */
#include "tavrin/user_choice.hpp"

#include <array>

#include <fmt/format.h>

#include "json/record.hpp"
#include "tavrin/field_table.hpp"
#include "tavrin/record_read.hpp"
#include "json/writer.hpp"

namespace {

using json::Failure;
using json::Presence;
namespace k = json::kind;

// An optional tool call, by its own reader (null gives absent).
struct OptMcpCall {
  using type = std::optional<tavrin::McpCall>;
  // An empty Failure means success, so the error is moved out only when the call did not read, and
  // out is left untouched in that case.
  static Failure read(json::Reader& r, type& out) {
    auto call = tavrin::McpCall::read(r);
    if (!call) return std::move(call.error());
    out = std::move(*call);
    return {};
  }
};

// The object of string values read from text, every member kept: a name
// given twice gives two pairs (unlike the document form, which holds each
// name once).
struct ChoicesText {
  using type = std::vector<std::pair<std::string, std::string>>;
  // Null is tried first and leaves the list empty, so a null "choices" reads like an absent one.
  // Anything else must be an object, or read_members refuses it.
  static Failure read(json::Reader& r, type& out) {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (was_null) return {};
    return json::read_members(r, k::StringMap::kExpected, [&](std::string key) -> Failure {
      // peek looks at the very next character. With whitespace still ahead, a string value would
      // miss the quote test and take the other branch, which keeps JSON text instead of the plain
      // string.
      r.skip_ws();
      std::string text;
      if (r.peek() == '"') {
        if (auto f = r.read_string(text)) return f;
      } else {
        // A value of another kind is read whole and written back as JSON, so 2 becomes "2". The
        // callback must consume the value in either branch, as the reader goes on to the next
        // member from there.
        json::Value v;
        if (auto f = r.read_value(v)) return f;
        text = json::to_text(v);
      }
      out.emplace_back(std::move(key), std::move(text));
      return {};
    });
  }
};

}  // namespace

// The table ties each JSON name to its member, its kind and what absence means. The specialization
// has to stand before the functions below that use it, since they instantiate the record reader.
template <>
struct json::Schema<tavrin::UserChoiceRequestWire> {
  using W = tavrin::UserChoiceRequestWire;
  static constexpr std::string_view name = "UserChoiceRequestWire";
  static constexpr std::array fields{
      field<k::Text, &W::correlation_id>("correlationId", Presence::Defaulted),
      field<k::I64, &W::expiration_epoch_millis>("expirationEpochMillis", Presence::Defaulted),
      field<k::Opt<k::Text>, &W::session_id>("sessionId", Presence::OptionalDefaulted),
      field<k::Text, &W::choice_description>("choiceDescription", Presence::Defaulted),
      field<ChoicesText, &W::choices>("choices", Presence::Defaulted),
      field<OptMcpCall, &W::mcp_call>("mcpCall", Presence::OptionalDefaulted),
      field<k::Opt<k::Any>, &W::payload>("payload", Presence::OptionalDefaulted),
  };
};

template <>
struct json::Schema<tavrin::AnsweredWire> {
  static constexpr std::string_view name = "AnsweredWire";
  static constexpr std::array fields{
      field<k::Text, &tavrin::AnsweredWire::session_id>("sessionId", Presence::Defaulted),
  };
};

namespace tavrin {

// Reads the record where the given reader stands, whereas read_user_choice_request starts from a
// whole body text.
Read<UserChoiceRequestWire> UserChoiceRequestWire::visit_map_text(json::Reader& r) {
  return read_record_at<UserChoiceRequestWire>(r);
}
Read<AnsweredWire> AnsweredWire::visit_map_text(json::Reader& r) { return read_record_at<AnsweredWire>(r); }

Read<UserChoiceRequestWire> read_user_choice_request(std::string_view body) {
  return json::record_from_text<UserChoiceRequestWire>(body, kWording);
}
Read<AnsweredWire> read_answered(std::string_view body) {
  return json::record_from_text<AnsweredWire>(body, kWording);
}

namespace scheduled {

// The writer fills body, so body is moved into the frame only after the object is closed. The id
// goes through the writer for escaping: a"b is written as "a\"b".
Frame user_choice_answered(std::string_view session_id) {
  std::string body;
  json::Writer w(body);
  w.begin_object();
  w.key("sessionId");
  w.string(session_id);
  w.end_object();
  return Frame{std::string(kUserChoiceAnswered), std::move(body)};
}

// Picks the configuration first, then fills the spec, and looks up the prompt last, because only
// the configuration can make the launch fail.
SessionResolution resolve_session_configuration(const SessionLaunch& launch,
                                                const std::vector<asset::AssetRecord>& listing,
                                                std::string_view name_prefix, std::string_view additional_prompt,
                                                std::int64_t name_number) {
  std::vector<std::string> available;
  // Points into the caller's listing, which must stay unchanged for the length of the call.
  const asset::AssetRecord* config = nullptr;
  // The loop goes on after a match, because a failure reports all the configuration names. The
  // null test makes the first of several equal names win.
  for (const asset::AssetRecord& a : listing) {
    if (a.type != "SESSION_CONFIGURATION") continue;
    available.push_back(a.name);
    if (config == nullptr && a.name == launch.configuration) config = &a;
  }
  if (config == nullptr) {
    return SessionFailed{fmt::format("no SESSION_CONFIGURATION named '{}'", launch.configuration),
                         std::move(available)};
  }
  // The last version is taken as the current one, with no falling back to earlier ones. The empty
  // test must come first, since back() on an empty vector is undefined.
  if (config->versions.empty() || config->versions.back().id == 0) {
    return SessionFailed{fmt::format("'{}' has no committed version with a row id", launch.configuration),
                         std::move(available)};
  }

  NewSessionSpec spec;
  spec.name = launch.name_part ? fmt::format("{}#{}#{}", name_prefix, *launch.name_part, name_number)
                               : fmt::format("{}#{}", name_prefix, name_number);
  spec.not_interactive_linger_seconds = 0;
  spec.session_configuration_version_id = config->versions.back().id;
  // Launch parameters may repeat a name; the later value replaces the earlier one.
  for (const auto& [name, text] : launch.parameters) spec.parameters.insert_or_assign(name, text);
  spec.additional_prompt = std::string(additional_prompt);
  spec.tools_requiring_user_approval = {"commitAssetVersion"};
  spec.profile_id = launch.profile_id;

  for (const asset::AssetRecord& a : listing) {
    if (a.type != "PROMPT" || a.name != launch.prompt) continue;
    if (!a.versions.empty() && a.versions.back().id != 0) {
      // Done after the launch parameters are copied, so the resolved id overrides a
      // promptVersionId the caller supplied.
      spec.parameters.insert_or_assign("promptVersionId", std::to_string(a.versions.back().id));
      return SessionReady{std::move(spec)};
    }
    break;  // only the first prompt of that name counts
  }
  // Reached when no prompt has the name, or when the first one that does has no versions or a last
  // version with id 0.
  return SessionReadyWithWarning{
      fmt::format("no PROMPT named '{}' with a committed version -- launching without '{}'", launch.prompt,
                  "promptVersionId"),
      std::move(spec)};
}

}  // namespace scheduled

}  // namespace tavrin
