#pragma once
// The client store: the client's model of what the service pushes.
//
// Thirteen named slots (`StoreSlot`s) and two counters. Every inbound frame
// reaches the store through the frame router (ingest.hpp) as a batch of
// `StoreChange`s applied in order; after each drain the owner calls `flush`
// once and hands the `ChangedSlots` to its watchers, which re-read the slots
// they depend on. The store notifies nobody and holds no reference to
// anything outside it.
//
// Ownership and threads: a plain value inside its owner (a machine shell,
// the wire client, the live hub's kernel). Writes and the flush need
// exclusive use; reads need only that no write runs. No locks.
//
// Never: fail on any content, log, or keep more than the newest 1000
// diagnostics.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "pipeline/store_slot.hpp"
#include "tavrin/assets.hpp"
#include "tavrin/events.hpp"
#include "tavrin/kind_names.hpp"
#include "tavrin/records.hpp"

namespace pipeline {

// ---- slot values ---------------------------------------------------------------

struct ChannelEntry {
  std::optional<std::int64_t> created_by_user_id;
  std::string channel_id;
  std::string channel_name;
  tavrin::ChannelType channel_type = tavrin::ChannelType::Other;
};

// Where a subscription between channels delivers (a session or a socket).
using ChannelSubscriptionEntry = tavrin::SubscriptionDestination;
using SessionEntry = tavrin::SessionEntry;
// One event of a channel's transcript: the decoded notification.
using TranscriptEntry = tavrin::InboundEvent;
using DashboardAsset = tavrin::asset::DashboardAsset;
using CapabilityAsset = tavrin::asset::CapabilityAsset;

struct Diagnostic {
  std::string message;
  std::uint64_t at = 0;  // the recording pump's clock, Unix milliseconds
};

// The turn an agent session is producing.
struct LiveTurn {
  std::string text;         // received so far
  std::string channel_id;   // the session's output channel
  std::int64_t started_at = 0;
};

// A session's open question to the user.
struct UserChoiceEntry {
  std::string correlation_id;
  std::int64_t expiration_epoch_millis = 0;
  std::string choice_description;
  std::vector<std::pair<std::string, std::string>> choices;
  std::optional<tavrin::McpCall> mcp_call;
  std::optional<json::Value> payload;
  std::uint64_t received_at = 0;  // set by the write, from its clock reading
};

// The latest node status of a session's execution tree.
struct BtStateEntry {
  std::string path;
  std::int64_t at = 0;
  tavrin::NodeStatus status = tavrin::NodeStatus::Other;
};

using TextKey = std::string;
using PairKey = std::pair<std::string, std::string>;

// ---- the store -----------------------------------------------------------------

// The slot names, in slot order; a flush reports these texts.
namespace slot_name {
inline constexpr std::string_view channel = "channel";
inline constexpr std::string_view channel_subscription = "channel_subscription";
inline constexpr std::string_view session = "session";
inline constexpr std::string_view user_online = "user_online";
inline constexpr std::string_view conversation_state = "conversation_state";
inline constexpr std::string_view channel_transcript = "channel_transcript";
inline constexpr std::string_view file_upload = "file_upload";
inline constexpr std::string_view diagnostics = "diagnostics";
inline constexpr std::string_view live_turn = "live_turn";
inline constexpr std::string_view user_choice = "user_choice";
inline constexpr std::string_view bt_state = "bt_state";
inline constexpr std::string_view dashboard = "dashboard";
inline constexpr std::string_view capability_asset = "capability_asset";
}  // namespace slot_name

// The names of the slots one flush found written, and that flush's number.
class ChangedSlots {
 public:
  explicit ChangedSlots(std::uint64_t flush_number = 0) : flush_number_(flush_number) {}

  // Adds a slot name unless present. Names are the store's constant texts.
  void insert(std::string_view name);
  // Byte-for-byte membership.
  bool contains(std::string_view name) const;
  bool empty() const { return names_.empty(); }
  std::size_t size() const { return names_.size(); }
  // In slot order (the order they were inserted by the flush).
  const std::vector<std::string_view>& names() const { return names_; }
  std::uint64_t flush_number() const { return flush_number_; }

 private:
  std::vector<std::string_view> names_;  // at most 13
  std::uint64_t flush_number_;
};

class ClientStore {
 public:
  // The diagnostics slot keeps this many of the newest lines.
  static constexpr std::uint64_t kDiagnosticsKept = 1000;

  // Defined in the source, so that a file holding a store does not compile
  // the thirteen slots' maps' members itself.
  ClientStore();
  ~ClientStore();
  ClientStore(ClientStore&&) noexcept;
  ClientStore& operator=(ClientStore&&) noexcept;

  StoreSlot<TextKey, ChannelEntry> channel;
  StoreSlot<PairKey, ChannelSubscriptionEntry> channel_subscription;  // (source channel, subscription id)
  StoreSlot<TextKey, SessionEntry> session;
  StoreSlot<TextKey, bool> user_online;
  StoreSlot<TextKey, tavrin::ConversationStatus> conversation_state;
  StoreSlot<PairKey, TranscriptEntry> channel_transcript;  // (channel id, event id)
  StoreSlot<PairKey, TranscriptEntry> file_upload;         // (channel id, event id)
  StoreSlot<std::uint64_t, Diagnostic> diagnostics;        // sequence number
  StoreSlot<TextKey, LiveTurn> live_turn;
  StoreSlot<TextKey, UserChoiceEntry> user_choice;
  StoreSlot<TextKey, BtStateEntry> bt_state;
  StoreSlot<std::int64_t, DashboardAsset> dashboard;          // asset id
  StoreSlot<std::int64_t, CapabilityAsset> capability_asset;  // asset id
  std::uint64_t next_diagnostic_seq = 0;
  std::uint64_t flush_number = 0;

  // Takes every slot's change mark; the first flush is number 1.
  ChangedSlots flush();

  // Appends a diagnostic under the next sequence number and drops the one
  // 1000 numbers older, so the newest 1000 stay.
  void record_diagnostic(std::string text, std::uint64_t now);
};

// ---- changes -------------------------------------------------------------------

struct ChannelPut { ChannelEntry entry; };
struct ChannelGone { std::string channel_id; };
struct ChannelSubscriptionPut {
  std::string source_channel_id;
  std::string subscription_id;
  ChannelSubscriptionEntry entry;
};
struct ChannelSubscriptionGone { PairKey key; };
struct SessionPut { SessionEntry entry; };
struct SessionGone { std::string session_id; };
struct UserOnline {
  std::string user_id;
  bool online = false;
};
struct ConversationStatePut {
  std::string session_id;
  tavrin::ConversationStatus status = tavrin::ConversationStatus::Idle;
};
struct TranscriptPut {
  std::string channel_id;
  TranscriptEntry event;
};
struct FileUploadPut {
  std::string channel_id;
  TranscriptEntry event;
};
struct LiveTurnPut {
  std::string session_id;
  LiveTurn turn;
};
// Appends to the session's turn, or starts one with this text, channel and
// time stamp when the session has none.
struct LiveTurnText {
  std::string session_id;
  std::string text;
  std::string channel_id;
  std::int64_t timestamp = 0;
};
struct LiveTurnGone { std::string session_id; };
struct UserChoicePut {
  std::string session_id;
  UserChoiceEntry entry;  // received_at is set by the write
};
struct UserChoiceGone { std::string session_id; };
struct BtStatePut {
  std::string session_id;
  BtStateEntry entry;
};
struct BtStateGone { std::string session_id; };
struct DashboardPut { DashboardAsset asset; };
struct DashboardGone { std::int64_t id = 0; };
// Rewrites a stored dashboard with this loaded layout; nothing when absent.
struct DashboardPayload {
  json::Value layout;
  std::int64_t id = 0;
  std::uint32_t version = 0;
};
struct CapabilityPut { CapabilityAsset asset; };
struct CapabilityGone { std::int64_t id = 0; };
struct CapabilityPayload {
  json::Value payload;
  std::int64_t id = 0;
  std::uint32_t version = 0;
};
struct DiagnosticNote { std::string text; };

// One entry of a change batch; the alternatives are in the order of the
// change kinds.
using StoreChange =
    std::variant<ChannelPut, ChannelGone, ChannelSubscriptionPut, ChannelSubscriptionGone, SessionPut, SessionGone,
                 UserOnline, ConversationStatePut, TranscriptPut, FileUploadPut, LiveTurnPut, LiveTurnText,
                 LiveTurnGone, UserChoicePut, UserChoiceGone, BtStatePut, BtStateGone, DashboardPut, DashboardGone,
                 DashboardPayload, CapabilityPut, CapabilityGone, CapabilityPayload, DiagnosticNote>;
using ChangeBatch = std::vector<StoreChange>;

// A batch of the one change `c`.
ChangeBatch batch_of(StoreChange c);

// A batch of one diagnostic note.
ChangeBatch note_batch(std::string text);

namespace ingest {

// Applies the batch entry by entry, in order, so a later change sees the
// earlier ones. Never fails.
void apply_changes(ClientStore& store, ChangeBatch batch, std::uint64_t now);

}  // namespace ingest

}  // namespace pipeline
