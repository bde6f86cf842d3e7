#include "tavrin/kind_names.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tavrin {

namespace {

// Only ASCII letters change case; other bytes, non-ASCII letters included,
// are compared as they are.
bool equals_upper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

template <class E, std::size_t N>
std::optional<E> match(std::string_view text, const std::array<std::pair<std::string_view, E>, N>& table) {
  for (const auto& [name, value] : table) {
    if (equals_upper(text, name)) return value;
  }
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, Verb>, 2> kVerbs{{{"ADD", Verb::Add}, {"REMOVE", Verb::Remove}}};

constexpr std::array<std::pair<std::string_view, ChannelType>, 3> kChannelTypes{
    {{"DIRECT", ChannelType::Direct}, {"TRANSIENT", ChannelType::Transient}, {"SYSTEM", ChannelType::System}}};

constexpr std::array<std::pair<std::string_view, SessionType>, 2> kSessionTypes{
    {{"INTERACTIVE", SessionType::Interactive}, {"AGENTIC", SessionType::Agentic}}};

constexpr std::array<std::pair<std::string_view, NodeStatus>, 3> kNodeStatuses{
    {{"SUCCESS", NodeStatus::Success}, {"FAILURE", NodeStatus::Failure}, {"RUNNING", NodeStatus::Running}}};

constexpr std::array<std::pair<std::string_view, ConversationStatus>, 3> kStates{
    {{"BUSY", ConversationStatus::Busy},
     {"WAITING_ON_USER", ConversationStatus::WaitingOnUser},
     {"IDLE", ConversationStatus::Idle}}};

}  // namespace

std::optional<Verb> parse_kind_name(std::string_view text) { return match(text, kVerbs); }

ChannelType parse_channel_type(std::string_view text) {
  return match(text, kChannelTypes).value_or(ChannelType::Other);
}

SessionType parse_session_type(std::string_view text) {
  return match(text, kSessionTypes).value_or(SessionType::Other);
}

bool parse_running_state(std::string_view text) { return equals_upper(text, "PAUSED"); }

NodeStatus parse_node_status(std::string_view text) {
  return match(text, kNodeStatuses).value_or(NodeStatus::Other);
}

std::optional<ConversationStatus> parse_conversation_state(std::string_view text) {
  return match(text, kStates);
}

SourcePrincipal parse_source(std::string_view text) {
  constexpr std::string_view kUser = "user:";
  if (text.starts_with(kUser)) return {SourcePrincipal::Kind::User, std::string(text.substr(kUser.size()))};
  return {SourcePrincipal::Kind::Other, std::string(text)};
}

}  // namespace tavrin
