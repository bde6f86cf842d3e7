#pragma once
// The store catalogue: named views over the client store, and the
// channel-name rules that decide which channels a user is shown.
//
// A `CatalogueEntry` names a view, the slots it reads and a build function
// that turns the store's current slots into sorted rows (copies). Owners
// register the entries they need and rebuild a view when a flush names one
// of the slots it reads. Builds read only their slots and change nothing;
// every sort is stable, so rows that compare equal keep the slot's order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "pipeline/client_store.hpp"

namespace pipeline::catalogue {

struct ChannelMember {
  bool is_session = false;
  std::string id;
  friend bool operator==(const ChannelMember&, const ChannelMember&) = default;
};

enum class ChannelKind : std::uint8_t { Plain = 0, Mailbox = 1, Direct = 2, Bound = 3 };

struct ChannelView {
  std::string channel_id;
  std::string channel_name;
  std::vector<ChannelMember> members;
  ChannelKind kind = ChannelKind::Plain;
  tavrin::ChannelType channel_type = tavrin::ChannelType::Other;
  // 1 when the channel may be listed at all: its type is `Other` (the hub
  // then applies the name rules of `email_visible`).
  std::uint8_t listed = 0;
};

using LiveTurnRows = std::vector<std::pair<std::string, LiveTurn>>;
using SessionRows = std::vector<SessionEntry>;
using UserChoiceRows = std::vector<std::pair<std::string, UserChoiceEntry>>;
using ChannelRows = std::vector<ChannelView>;
using TranscriptRows = std::vector<TranscriptEntry>;
using ConversationRows = std::vector<std::pair<std::string, tavrin::ConversationStatus>>;
using BtStateRows = std::vector<std::pair<std::string, BtStateEntry>>;

using CatalogueRows = std::variant<LiveTurnRows, SessionRows, UserChoiceRows, ChannelRows, TranscriptRows,
                                   ConversationRows, BtStateRows>;

struct CatalogueEntry {
  std::string param;                   // empty for every entry here
  std::vector<std::string_view> reads;  // slot names
  std::string_view name;
  CatalogueRows (*build)(const ClientStore& store) = nullptr;
};

// ---- entries ---------------------------------------------------------------------

CatalogueEntry live_turns_key();           // by session id
CatalogueEntry session_list_key();         // by name, then session id
CatalogueEntry user_choices_key();         // by session id
CatalogueEntry channel_views_key();        // the channel slot's order
CatalogueEntry transcript_events_key();    // by routing timestamp, then event id
CatalogueEntry conversation_states_key();  // by session id
CatalogueEntry bt_states_key();            // by session id

// The builds, typed.
LiveTurnRows live_turns(const ClientStore& store);
SessionRows session_list(const ClientStore& store);
UserChoiceRows user_choices(const ClientStore& store);
ChannelRows channel_views(const ClientStore& store);
TranscriptRows transcript_events(const ClientStore& store);
ConversationRows conversation_states(const ClientStore& store);
BtStateRows bt_states(const ClientStore& store);

// ---- channel-name rules ---------------------------------------------------------

// "/system/email/" followed by the user text: the user's mailbox channel.
std::string email_path(std::string_view user);
// (a, b) for exactly "DIRECT_" a "_" b, each an unsigned 32-bit decimal with
// an optional leading "+".
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_direct(std::string_view name);
// The display part of a channel path: after the last "/", up to the last "@"
// of that part when it has one.
std::string_view parse_key(std::string_view text);
// Whether a channel of this name and type is listed for the user.
bool channel_visible(std::string_view name, tavrin::ChannelType type, std::optional<std::string_view> user,
                     std::optional<std::uint32_t> user_id);
// The narrower test the hub applies to channels of kind Plain and Mailbox.
bool email_visible(tavrin::ChannelType type, std::string_view name, std::optional<std::string_view> user);

}  // namespace pipeline::catalogue
