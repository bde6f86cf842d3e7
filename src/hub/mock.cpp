// The demo content of mock mode and its two operations.
//
//   1. People, accounts and the kind table
//   2. Conversations and the hub state
//   3. Items
//   4. create_channel, delete_channel
#include "hub/mock.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "identity-core/directory.hpp"
#include "text-engine/unicode.hpp"

namespace hub {

namespace mock_detail {

// The demo's three people; A is the local user. A is the person the mock
// dashboards sign in (their store's user), so what the user sends in the
// Hub is credited to the person the rail's foot shows signed in.
struct DemoPerson {
  // The e-mail doubles as the member key that `person` builds. Participants, directory entries and
  // accounts all take it from these constants, so a person matches across the three lists as long
  // as none of them spells the key out by itself.
  std::string_view name, email, handle;
};
constexpr DemoPerson kPersonA{"Ana Ruiz", "ana.ruiz@example.com", "ana"};
constexpr DemoPerson kPersonB{"Sam Lee", "sam.lee@example.com", "sam"};
constexpr DemoPerson kPersonC{"Jordan Park", "jordan.park@example.com", ""};

// The keys go into member refs and the names are display text. Run titles and the authors of agent
// messages use the names, so changing a name does not break a participant's match, while a key has
// to agree between `seed_directory` and `seed_conversations`.
constexpr std::string_view kCommentaryAgent = "commentary-agent";
constexpr std::string_view kMailboxAgent = "mailbox-agent";
constexpr std::string_view kCommentaryAgentName = "Commentary Agent";
constexpr std::string_view kMailboxAgentName = "Mailbox Agent";

MemberRef person(const DemoPerson& p) { return {kPersonKind, std::string(p.email)}; }
MemberRef agent(std::string_view key) { return {kAgentKind, std::string(key)}; }
// `pos_monitor(1)` gives "pos-monitor-1". The directory and conversation 103 both build their keys
// through this call, which keeps the two in step.
std::string pos_monitor(int n) { return fmt::format("pos-monitor-{}", n); }

// Milliseconds since midnight of a clock time.
constexpr std::int64_t at(std::int64_t hours, std::int64_t minutes) { return (hours * 60 + minutes) * 60'000; }

}  // namespace mock_detail

namespace mock {

using namespace mock_detail;

// ---------------------------------------------------------------------------
// 1. People, accounts, kinds

MemberRef person_ref_1() { return person(kPersonA); }
MemberRef person_ref_2() { return person(kPersonB); }
MemberRef person_ref_3() { return person(kPersonC); }

// The comparison is exact, including case. A name that is not one of the three gives no value, and
// `person_message` turns that into an author without a member.
std::optional<std::string> email_of(std::string_view display_name) {
  for (const DemoPerson* p : {&kPersonA, &kPersonB, &kPersonC}) {
    if (p->name == display_name) return std::string(p->email);
  }
  return std::nullopt;
}

std::vector<Person> seed_directory() {
  auto agent_person = [](std::string key, std::string_view name) {
    return Person{{kAgentKind, std::move(key)}, std::string(name), std::nullopt, true, false, 0};
  };
  // Person C goes in without a handle and with both flags false, unlike the other two people.
  // Lookups in the model match on the member ref and not on the position in this list.
  return {
      Person{person_ref_1(), std::string(kPersonA.name), std::string(kPersonA.handle), true, true, 0},
      Person{person_ref_2(), std::string(kPersonB.name), std::string(kPersonB.handle), true, true, 0},
      Person{person_ref_3(), std::string(kPersonC.name), std::nullopt, false, false, 0},
      agent_person(std::string(kCommentaryAgent), kCommentaryAgentName),
      agent_person(pos_monitor(1), "Position Monitor 1"),
      agent_person(pos_monitor(2), "Position Monitor 2"),
      agent_person(std::string(kMailboxAgent), kMailboxAgentName),
  };
}

std::vector<Account> seed_accounts() {
  // The keys are the same e-mails `person` uses, so the `LocalUser` made from an account matches
  // the participant refs by kind and key. Person C has no account.
  return {
      Account{kPersonKind, std::string(kPersonA.email), std::string(kPersonA.handle), std::string(kPersonA.name), 1,
              false},
      Account{kPersonKind, std::string(kPersonB.email), std::string(kPersonB.handle), std::string(kPersonB.name), 2,
              false},
  };
}

ItemKindTable item_kind_table() {
  // Consumers read this table by kind name. In the model a kind that is missing here counts as
  // shown, so leaving out a row does not hide its items.
  ItemKindTable t;
  // attention, label, shown, counts unread
  t.emplace(item_kind::kMsg, KindEntry{0, "", 1, 1});
  // Runs, like day markers, tool calls and system data, appear in the transcript but do not add to
  // the unread count.
  t.emplace(item_kind::kRun, KindEntry{0, "", 1, 0});
  t.emplace(item_kind::kDay, KindEntry{0, "", 1, 0});
  t.emplace(item_kind::kToolCall, KindEntry{0, "", 1, 0});
  t.emplace(item_kind::kSystemData, KindEntry{0, "", 1, 0});
  // Approvals carry an attention value but are not shown: `conversation_items` leaves items 108
  // and 152 out of the transcript although they are in the store.
  t.emplace(item_kind::kApproval, KindEntry{2, "approve", 0, 0});
  // Unlike approvals, routing items stay visible in the transcript as well as carrying an
  // attention value.
  t.emplace(item_kind::kRouting, KindEntry{1, "route", 1, 0});
  return t;
}

// The display name is resolved to an e-mail first, and the e-mail then serves both as the member
// key and as the directory principal. Display names therefore have to match the demo constants
// exactly to get a member.
Person person_message(const identity_core::Directory& directory, std::string_view display_name) {
  Person p;
  p.name = std::string(display_name);
  if (auto email = email_of(display_name)) {
    p.member = {kPersonKind, *email};
    // A person without a directory entry is not an error: the flag keeps its default, just as it
    // does when the entry has no photo present.
    auto entry = directory.entry(identity_core::Principal::user(*email));
    if (entry && entry->photo == identity_core::PhotoState::Present) p.third_flag = 1;
  } else {
    // An unknown name, such as the "Robin Hale" of item 107, still yields an author with that
    // name, but one tied to no member.
    p.member = {kNoMemberKind, ""};
  }
  return p;
}

Person named_message(std::string_view name) {
  return Person{{kNoMemberKind, ""}, std::string(name), std::nullopt, true, false, 0};
}

// The address takes the place of the name and no member is attached, so an outside sender is never
// matched to a participant. The two flags are the reverse of those `named_message` sets.
Person sender_message(std::string_view address, std::optional<std::string> attachment) {
  return Person{{kNoMemberKind, ""}, std::string(address), std::move(attachment), false, true, 0};
}

// ---------------------------------------------------------------------------
// 2. Conversations and state

std::vector<Conversation> seed_conversations() {
  // No access list means `model::visible` accepts any user, and the flag value 1 makes the rail
  // entry deletable.
  auto conv = [](std::uint64_t id, std::uint8_t kind, std::string name, std::vector<MemberRef> participants) {
    return Conversation{std::move(name), std::move(participants), std::nullopt, id, 1, kind};
  };
  std::vector<Conversation> out;
  // Conversation ids and item ids are separate but overlap in range: item 102 belongs to
  // conversation 101, while conversation 102 has items of its own. Check which of the two an id
  // means before changing it.
  out.push_back(conv(101, kChannel, "desk-commentary", {person(kPersonA), person(kPersonB), agent(kCommentaryAgent)}));
  out.push_back(conv(102, kChannel, "commentary-runs", {person(kPersonA), agent(kCommentaryAgent)}));
  out.push_back(conv(103, kChannel, "positions-monitor",
                     {person(kPersonA), person(kPersonB), agent(pos_monitor(1)), agent(pos_monitor(2))}));
  out.push_back(conv(104, kMailbox, "thematicmailbox", {person(kPersonA), agent(kMailboxAgent)}));
  out.push_back(conv(105, kMailbox, "careers", {person(kPersonA)}));
  out.push_back(conv(106, kChannel, "EU Equity Rebalance Check", {person(kPersonA), person(kPersonB), person(kPersonC)}));
  // A direct conversation lists the local user as well; `rail_entry` takes the first participant
  // who is not the user as the counterpart, so its status and picture come from the other person.
  out.push_back(conv(201, kDirect, std::string(kPersonB.name), {person(kPersonA), person(kPersonB)}));
  out.push_back(conv(202, kDirect, std::string(kPersonC.name), {person(kPersonA), person(kPersonC)}));
  out.push_back(conv(301, kAgentSession, std::string(kMailboxAgentName), {agent(kMailboxAgent)}));
  Conversation hidden = conv(401, kChannel, "risk-private", {person(kPersonB)});
  // With an access list naming just person B, `build_view` skips this conversation for person A,
  // and its items yield no unread count or attention entry there. It shows that the filter works
  // on content that is present.
  hidden.access = std::vector<MemberRef>{person(kPersonB)};
  out.push_back(std::move(hidden));
  return out;
}

HubState seed_state() {
  HubState s;
  // A path stored here replaces the default folder of the conversation's kind. None of these paths
  // starts with one of the section names `section_rank` knows ("Direct Messages" is not "Direct"),
  // so they all rank 4 and keep the order of the conversation list.
  for (std::uint64_t id : {101, 102, 103}) s.paths[id] = "Trading Ops/Fixed Income/Commentary";
  for (std::uint64_t id : {104, 105}) s.paths[id] = "Trading Ops/Fixed Income/Mailboxes";
  s.paths[106] = "Trading Ops/Equity";
  for (std::uint64_t id : {201, 202, 301}) s.paths[id] = "Direct Messages";
  // The time and id of each mark are those of an item in `seed_items`, so the two places must
  // change together. Here the mark is item 103 at 9:10, which leaves the "msg" items 104, 105 and
  // 107 after it. Conversations 105 and 201 have no mark.
  s.mark_read(101, at(9, 10), 103);
  s.mark_read(102, at(10, 7), 115);
  s.mark_read(103, at(8, 46), 123);
  s.mark_read(104, at(11, 20), 136);
  s.mark_read(106, at(9, 45), 153);
  s.mark_read(202, at(10, 7), 173);
  s.mark_read(301, at(10, 7), 183);
  // These are item ids, not conversation ids: 106, 123 and 135 are run items in conversations 101,
  // 103 and 104. The run 133 is left out.
  s.disclosed = {106, 123, 135};
  // This one is a conversation id; `rail_entry` looks it up to set the entry's muted mark.
  s.muted = {105};
  return s;
}

// ---------------------------------------------------------------------------
// 3. Items

ItemStore seed_items(const identity_core::Directory& directory) {
  ItemStore store;
  // `make` takes the plain fields, and the extra is attached before the item is moved into the
  // store. Ids are written out by hand because the read marks, the disclosed set and `resolves`
  // refer to them.
  auto add = [&](std::uint64_t conversation, std::uint64_t id, std::int64_t time, std::string_view kind,
                 std::string_view body, ItemExtra extra = {}) {
    TranscriptItem item = TranscriptItem::make(id, conversation, time, kind, body);
    item.extra = std::move(extra);
    store.upsert(std::move(item));
    return id;
  };
  // Goes through the directory to read the picture flag, whereas `named` needs no lookup and gives
  // an author without a member.
  auto from = [&](const DemoPerson& p) { return ItemExtra(person_message(directory, p.name)); };
  auto named = [](std::string_view name) { return ItemExtra(named_message(name)); };
  // The parameter order differs from the field order of `RunDetails`: the outcome and the acted
  // flag come before the duration and number here, but after them in the struct. All the texts are
  // strings, so a swap would compile.
  auto run = [](std::string_view title, std::string_view outcome, bool acted, std::string_view duration,
                std::string_view number) {
    return ItemExtra(RunDetails{std::string(title), std::string(duration), std::string(number), std::string(outcome),
                                std::uint8_t(acted ? 1 : 0)});
  };
  const std::string_view kMsg = item_kind::kMsg, kRun = item_kind::kRun;
  const std::string address = "enquiries@example.net";
  const std::string applicant = "applicant@example.org";
  const std::string careers = "careers@example.com";

  const std::pair<std::uint64_t, std::uint64_t> days[] = {{101, 101}, {102, 111}, {103, 121}, {104, 131}, {106, 151},
                                                          {401, 191}, {201, 161}, {202, 171}, {301, 181}};
  // At 8:00 the day marker precedes the other items of its conversation in time order.
  // Conversation 105 gets no marker; its own first message is at 8:00.
  for (auto [conversation, id] : days) add(conversation, id, at(8, 0), item_kind::kDay, "Today");

  add(101, 102, at(9, 0), kMsg, "Draft is ready for review.", from(kPersonB));
  add(101, 103, at(9, 10), kMsg, "Numbers reconciled against the close.", from(kPersonB));
  add(101, 104, at(9, 20), kMsg, "One outstanding query on the EU book.", from(kPersonB));
  add(101, 105, at(19, 0), kMsg, "Daily signal to request Commentary Report", named("Run Report"));
  add(101, 106, at(19, 1), kRun,
      "**Daily Commentary Report — EU Rates**\n\nPositions, pricing and delta sourced from start-of-day snapshots; "
      "2 keys, 60.4 KB retrieved via `getInputEventsOfChannelDataViewDiff`. Report body published to the channel.",
      run(kCommentaryAgentName, "Report published", true, "39s", "64839"));
  add(101, 107, at(19, 12), kMsg, "Commentary looks right today — the energy attribution matches my numbers.",
      ItemExtra(person_message(directory, "Robin Hale")));
  add(101, 108, at(19, 30), item_kind::kApproval, "Publish the commentary?");

  // The run numbers in these two messages are those of items 133 and 135 in conversation 104, so
  // the texts have to change along with those runs.
  add(102, 112, at(10, 0), kMsg, "Run 38536 complete.", named(kMailboxAgentName));
  add(102, 113, at(10, 5), kMsg, fmt::format("Run 38426 forwarded to {}.", kPersonA.name), named(kMailboxAgentName));
  add(102, 114, at(10, 6), item_kind::kToolCall, "→ calling fetch_positions");
  add(102, 115, at(10, 7), item_kind::kSystemData, "positions snapshot");

  add(103, 122, at(8, 45), kMsg, "Position snapshots are flowing again after the overnight fix.", from(kPersonB));
  add(103, 123, at(8, 46), kRun, "Delta scan found no position changes since the last snapshot; nothing published.",
      run(kCommentaryAgentName, "No change", false, "2s", "64801"));

  add(104, 132, at(9, 14), kMsg, "**Test email**\n\nHi — just checking this address works.",
      ItemExtra(sender_message(address, std::nullopt)));
  add(104, 133, at(9, 15), kRun,
      "No CV or software development experience mentioned. 0 matching rule groups; no forward sent.",
      run(kMailboxAgentName, "No match", false, "3s", "38536"));
  // The attachment name travels in the author value, while the body holds just the message text.
  add(104, 134, at(11, 2), kMsg,
      "**Application — Senior Developer**\n\nPlease consider my CV for the senior developer role.",
      ItemExtra(sender_message(applicant, std::string("cv-senior-developer.pdf"))));
  add(104, 135, at(11, 3), kRun,
      fmt::format("CV attached with seven years of software development experience. Matched the rule group "
                  "*Engineering candidates*; forwarded to {}.",
                  kPersonA.name),
      run(kMailboxAgentName, fmt::format("Forwarded to {}", kPersonA.name), true, "6s", "38426"));
  add(104, 136, at(11, 20), kMsg, "Nice — the matching rules are working. I'll review the CV this afternoon.",
      from(kPersonA));
  add(104, 137, at(11, 30), item_kind::kRouting, "Fund launch enquiry needs routing.");
  add(104, 138, at(11, 31), item_kind::kRouting, "Press request needs routing.");
  add(104, 139, at(11, 32), item_kind::kRouting, "Compliance query needs routing.");

  for (std::uint64_t i = 0; i < 7; ++i) {
    // Gives ids 141 to 147 at 8:00 to 8:06, one minute apart, so time order and id order agree.
    // Item 151 is the next id in use, which leaves room for three more.
    add(105, 141 + i, at(8, std::int64_t(i)), kMsg, "Application received", ItemExtra(sender_message(careers, std::nullopt)));
  }

  add(106, 152, at(9, 40), item_kind::kApproval, "Rebalance?");
  {
    // Built by hand because `add` has no parameter for `resolves`. The link names item 152, the
    // approval request added just above in the same conversation.
    TranscriptItem approved = TranscriptItem::make(153, 106, at(9, 45), kMsg, "Approved.");
    approved.resolves = 152;
    approved.extra = named(kMailboxAgentName);
    store.upsert(std::move(approved));
  }

  add(401, 192, at(9, 30), kMsg, "Limits draft attached — keep this off the desk channel for now.", from(kPersonB));
  add(401, 193, at(9, 35), kMsg, "Flag anything above 2% tracking error.", from(kPersonB));
  add(401, 194, at(9, 40), item_kind::kRouting, "Limits breach memo needs routing.");

  add(201, 162, at(10, 0), kMsg, "Are you around this afternoon?", from(kPersonB));
  add(201, 163, at(10, 10), kMsg, "Never mind — found it.", from(kPersonB));

  add(202, 172, at(10, 5), kMsg, "Morning — do you have a minute to look at the hub redesign?", from(kPersonC));
  add(202, 173, at(10, 7), kMsg, "Sure — send it over.", from(kPersonA));

  add(301, 182, at(10, 5), kMsg, "Routing rules reloaded — 14 groups active.", named(kMailboxAgentName));
  add(301, 183, at(10, 7), kMsg, "Thanks — leave the engineering group as is.", from(kPersonA));
  return store;
}

// ---------------------------------------------------------------------------
// 4. Mock operations

std::uint64_t create_channel(std::vector<Conversation>& conversations, const ItemStore& items, HubState& state,
                             const MemberRef& creator, std::string_view name, std::optional<std::string_view> folder) {
  // Both id ranges are covered because items and conversations are numbered apart. With the seed
  // content the greatest is conversation 401, ahead of item 194, so the first new channel gets
  // 402.
  std::uint64_t greatest = items.max_id().value_or(0);
  for (const Conversation& c : conversations) greatest = std::max(greatest, c.id);
  const std::uint64_t id = greatest + 1;
  conversations.push_back(Conversation{std::string(text_engine::trim(name)), {creator}, std::nullopt, id, 1, kChannel});
  // Without a folder no path is stored, and `rail_entry` then files the channel under the default
  // "Channels".
  if (folder) state.apply(change::SetPath{std::string(*folder), id});
  return id;
}

bool delete_channel(std::vector<Conversation>& conversations, std::uint64_t id) {
  // The vector closes up over the removed elements, so pointers and references into it from before
  // the call must not be used afterwards.
  return std::erase_if(conversations, [&](const Conversation& c) { return c.id == id; }) > 0;
}

}  // namespace mock

}  // namespace hub
