#pragma once
// The demo content of mock mode: ten conversations of a trading-operations
// workspace, the people directory, two accounts, the item-kind table, the
// hub state and the 48 transcript items, plus the two mock operations that
// carry the pane's create and delete intents out on that content. Each seed
// builder returns a fresh value; the hub slot calls them once per mock
// hosting on the frame thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/model.hpp"
#include "hub/state.hpp"

namespace identity_core {
class Directory;
}

namespace hub {

// The details of a "run" item, kept as its `extra`.
struct RunDetails {
  std::string title;        // the agent that ran
  std::string duration;     // "39s"
  std::string run_number;   // five digits
  std::string outcome;
  std::uint8_t acted = 0;   // set when the run published or forwarded something
  friend bool operator==(const RunDetails&, const RunDetails&) = default;
};

// A signed-in account of the demo: kind and key, a short handle, the name
// shown for the user, a number and a flag.
struct Account {
  std::int32_t kind = kPersonKind;
  std::string key;
  std::string handle;
  std::string name;
  std::uint64_t number = 0;
  bool flag = false;
  LocalUser local_user() const { return {kind, key, name}; }
  friend bool operator==(const Account&, const Account&) = default;
};

// The kind names of the demo (and of the mock slot's own messages).
namespace item_kind {
inline constexpr std::string_view kMsg = "msg", kRun = "run", kDay = "day", kToolCall = "tool-call",
                                  kSystemData = "system-data", kApproval = "approval", kRouting = "routing";
}

namespace mock {

ItemKindTable item_kind_table();
HubState seed_state();
std::vector<Conversation> seed_conversations();
std::vector<Person> seed_directory();
// The first is the local user.
std::vector<Account> seed_accounts();
// The 48 demo items; message authors read their picture flag from the
// directory.
ItemStore seed_items(const identity_core::Directory& directory);

MemberRef person_ref_1();
MemberRef person_ref_2();
MemberRef person_ref_3();

// The e-mail address of one of the three demo people by display name.
std::optional<std::string> email_of(std::string_view display_name);

// Author builders of "msg" items.
Person person_message(const identity_core::Directory& directory, std::string_view display_name);
Person named_message(std::string_view name);
Person sender_message(std::string_view address, std::optional<std::string> attachment);

// Appends a channel named `name` trimmed, with the creator as its one
// participant, open to all, flag 1, kind 0; files it under the folder path
// when one is given. Answers the new id: 1 + the greatest id among the
// conversations and the items (1 when there are none).
std::uint64_t create_channel(std::vector<Conversation>& conversations, const ItemStore& items, HubState& state,
                             const MemberRef& creator, std::string_view name, std::optional<std::string_view> folder);
// Removes every conversation with the id, keeping the others' order; its
// items and hub-state entries stay. True when any was removed.
bool delete_channel(std::vector<Conversation>& conversations, std::uint64_t id);

}  // namespace mock

}  // namespace hub
