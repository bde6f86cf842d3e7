#pragma once
// hub: the hub panes of one hub hosting (the Hub window, an assistant
// window or a hub tab) and their headless model.
//
// The hosting's slot owns the hub state, the item store and one pane. The
// state changes only through `HubChange` values applied by the slot (mock
// mode) or the live hub client; after each change that reports a difference
// the slot builds a new `HubView` and the pane adopts it whole. The pane
// never changes the state or calls a service: it queues `HubIntent`s, which
// the slot takes whole after every input event. Everything here lives on
// the frame thread and must never block it; outside text that reaches a log
// line goes through `hub::log_text` (escaped and capped).
//
//   hub/state.hpp        `HubState`, `HubChange`, `TranscriptItem`, `ItemStore`,
//                        `state::normalize_path`, `state::time_of_day`
//   hub/model.hpp        `HubView`, `Conversation`, `Person`, `ItemKindTable`,
//                        `RailEntry`, `model::build_view`
//   hub/scan.hpp         unread, mention and attention scans
//   hub/renderers.hpp    `ItemRenderers`
//   hub/palette.hpp      `HubPalette`
//   hub/mock.hpp         the demo content and the mock operations
//   hub/counterpart.hpp  the scripted counterpart of mock mode
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "hub/counterpart.hpp"
#include "hub/mock.hpp"
#include "hub/model.hpp"
#include "hub/palette.hpp"
#include "hub/renderers.hpp"
#include "hub/scan.hpp"
#include "hub/state.hpp"

namespace hub {

// What the pane asks its host for, in kind order: the variant index of
// `HubIntent` is the kind number the slot and the live hub share.
namespace intent {
struct FollowChannel {  // 0: the selected channel changed to another one
  std::uint64_t channel = 0;
  friend bool operator==(const FollowChannel&, const FollowChannel&) = default;
};
struct Send {  // 1: the composer was submitted
  std::string text;
  std::uint64_t conversation = 0;
  friend bool operator==(const Send&, const Send&) = default;
};
struct Inspect {  // 2: an event link in the transcript was clicked
  std::uint64_t event = 0;
  friend bool operator==(const Inspect&, const Inspect&) = default;
};
struct MemberPick {  // 3: a member row was pressed
  bool agent = false;
  std::string key;
  friend bool operator==(const MemberPick&, const MemberPick&) = default;
};
struct Apply {  // 4: one change of the hub state
  HubChange change;
  friend bool operator==(const Apply&, const Apply&) = default;
};
struct LayoutChanged {  // 5: a persisted layout field or the selection changed
  friend bool operator==(const LayoutChanged&, const LayoutChanged&) = default;
};
struct Answer {  // 6: the pending question was answered or dismissed
  std::string question;
  std::optional<std::string> choice;
  std::optional<std::string> reply;
  friend bool operator==(const Answer&, const Answer&) = default;
};
struct CreateChannel {  // 7: the new-channel dialog was confirmed (name trimmed)
  std::string name;
  std::optional<std::string> section;
  friend bool operator==(const CreateChannel&, const CreateChannel&) = default;
};
struct DeleteChannel {  // 8: the delete confirmation was accepted
  std::uint64_t channel = 0;
  friend bool operator==(const DeleteChannel&, const DeleteChannel&) = default;
};
struct WhoHasAccess {  // 9: the channel menu's access item was chosen
  std::string label;
  std::uint64_t channel = 0;
  friend bool operator==(const WhoHasAccess&, const WhoHasAccess&) = default;
};
struct HostRow {  // 10: a menu row the host contributed was chosen
  std::string key;
  std::uint64_t channel = 0;
  friend bool operator==(const HostRow&, const HostRow&) = default;
};
struct Resend {  // 11: a message that was not sent is to be sent again
  std::uint64_t item = 0;
  friend bool operator==(const Resend&, const Resend&) = default;
};
}  // namespace intent

using HubIntent = std::variant<intent::FollowChannel, intent::Send, intent::Inspect, intent::MemberPick,
                               intent::Apply, intent::LayoutChanged, intent::Answer, intent::CreateChannel,
                               intent::DeleteChannel, intent::WhoHasAccess, intent::HostRow, intent::Resend>;

// The byte cap of one outside text (a name, a body) in a log line.
inline constexpr std::size_t kLogTextCap = 120;
// Outside text made safe for one "[hub] …" line: control characters escaped,
// at most `kLogTextCap` bytes.
std::string log_text(std::string_view text);

}  // namespace hub
