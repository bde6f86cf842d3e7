#pragma once
// The intent drain of the mock arm: what one pass over the pane's queued
// intents does to the shell (host rows, created channels, access requests,
// inspect requests, the counterpart) and to the hosting's own fixtures
// (sent messages, channel creation and deletion, hub-state changes).
//
// The fixtures belong to one hosting: a message sent or a channel created
// there is seen only there. Only the counterpart, in the shell, is shared by
// every hosting. Frame thread only; the shell is held for the whole pass.
#include <cstdint>
#include <optional>
#include <vector>

#include "hub-slot/shell.hpp"
#include "hub/hub.hpp"

namespace hub_slot {

inline constexpr std::uint64_t kFirstMockId = 10000;
// A drain repeats while the pane keeps queueing, at most this often.
inline constexpr int kDrainPasses = 6;

// The mock content of one hosting.
struct MockFixtures {
  hub::Account account;        // the local user's account
  hub::Person local_user;      // mock sends are authored by it
  std::vector<hub::Conversation> channels;
  std::vector<hub::Person> people;
  hub::HubState state;
  hub::ItemStore records;
  hub::ItemKindTable kind_flags;
  std::uint64_t next_mock_id = kFirstMockId;
  // The earliest time (epoch ms) the next sent message may carry: a send is
  // stamped with the clock's reading when it is drained, so its label reads
  // the time it was sent, but never before the message sent before it (a
  // clock stepped back would reorder the transcript).
  std::int64_t next_mock_time = 0;
  // The channel the last pass created here: the hosting selects it, as the
  // user who named it expects to be in it.
  std::optional<std::uint64_t> created;

  // The demo content, message authors read against the directory.
  static MockFixtures seed(const hub::Account& account, const identity_core::Directory& directory);
  hub::LocalUser user() const { return account.local_user(); }
};

// One pass over the intents with the shell held; true when something a
// hosting shows changed (the caller then refreshes). `now` is epoch ms.
bool drain_pass(HubShell& shell, MockFixtures& fixtures, std::vector<hub::HubIntent> intents, std::uint64_t now,
                const identity_core::Directory& directory);

}  // namespace hub_slot
