#pragma once
// What the inspector shows of a transcript item, and the commands the live
// hub builds from the pane's handles. Both only read the model; frame
// thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "hub/shared_body.hpp"
#include "tavrin-hub/model.hpp"
#include "tavrin/command.hpp"

namespace tavrin_hub {

struct InspectPayload {
  // The item's run state, copied: the id of the earlier item it settles (an
  // answer names its question), none for most items.
  std::optional<std::uint64_t> run_state;
  std::string kind;
  std::string channel;  // the rail title, else the channel id, else "#{handle}"
  std::uint64_t item_id = 0;
  std::int64_t time = 0;
  // Never empty. The text of the item's stored event where the event is
  // shown as it came (shared with the model's event, never copied), else a
  // document of its own.
  hub::SharedBody document;
  friend bool operator==(const InspectPayload&, const InspectPayload&) = default;
};

namespace live {

// Nothing when the item map has no item with that id.
std::optional<InspectPayload> inspect_payload(const HubModel& model, std::uint64_t item_id);
// The document of one item: its source event's whole content, or its body.
hub::SharedBody item_document(const hub::TranscriptItem& item);

// The send command for the channel handle. The sender is the model's `user`
// (the registration's), never anything the pane typed. Nothing for a
// handle that names no channel.
std::optional<tavrin::Command> send_message(const HubModel& model, std::uint64_t channel, std::string_view text,
                                            std::int64_t now);
std::optional<tavrin::Command> remove_channel(const HubModel& model, std::uint64_t channel,
                                              std::string correlation_id, std::int64_t now);
// The "UserChoiceResponse" frame for the open question with that
// correlation id, with its session id; nothing when no question has it.
std::optional<std::pair<tavrin::Frame, std::string>> choice_response(const HubModel& model,
                                                                     std::string_view correlation_id,
                                                                     const std::optional<std::string>& choice,
                                                                     const std::optional<std::string>& reason);

}  // namespace live
}  // namespace tavrin_hub
