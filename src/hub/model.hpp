#pragma once
// The hub view model: the records the view is built from (conversations,
// people, the item-kind table, pending questions) and `HubView`, the one
// flat record the hub pane adopts whole. `model::build_view` reads its
// inputs and returns a fresh view with no side effects; the view's item
// pointers and set pointers refer into the item store and the hub state and
// stay valid until either changes. Frame thread, like the state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hub/state.hpp"
#include "identity-core/principal.hpp"

namespace hub {

// A participant: kind 0 person (key: e-mail address), 1 agent (key: its
// handle).
struct MemberRef {
  std::int32_t kind = 0;
  std::string key;
  friend bool operator==(const MemberRef&, const MemberRef&) = default;
};
inline constexpr std::int32_t kPersonKind = 0, kAgentKind = 1, kNoMemberKind = 2;

// The person record of people lists and message authors. `member.kind` 2
// means no member (an outside sender, a named service).
struct Person {
  MemberRef member;
  std::string name;
  std::optional<std::string> display;  // display override
  bool first_flag = false;   // online: the rail's and the members' presence dot
  bool second_flag = false;  // an outside sender
  std::uint8_t third_flag = 0;  // non-zero: the directory has a picture of the person
  bool has_picture() const { return third_flag != 0; }
  friend bool operator==(const Person&, const Person&) = default;
};

// Per kind name: attention rule (0 none, 1 while unread, 2 or more always),
// its label, whether items of the kind are shown and whether they count as
// unread.
struct KindEntry {
  std::uint8_t attention = 0;
  std::string label;
  std::uint8_t shown = 1;
  std::uint8_t counts_unread = 0;
  friend bool operator==(const KindEntry&, const KindEntry&) = default;
};
// Keyed by the exact bytes of the kind name.
using ItemKindTable = std::unordered_map<std::string, KindEntry, TextHash, std::equal_to<>>;

// The signed-in user as the view sees them; kind and key compare like a
// `MemberRef`.
struct LocalUser {
  std::int32_t kind = 0;
  std::string key;
  std::string name;
  friend bool operator==(const LocalUser&, const LocalUser&) = default;
};

// One channel or agent session.
struct Conversation {
  std::string name;
  std::vector<MemberRef> participants;
  std::optional<std::vector<MemberRef>> access;  // absent: open to everybody
  std::uint64_t id = 0;
  std::uint8_t flag = 0;  // set: the user may delete it
  std::uint8_t kind = 0;  // 0 channel, 1 mailbox, 2 direct, 3 agent session
  friend bool operator==(const Conversation&, const Conversation&) = default;
};
inline constexpr std::uint8_t kChannel = 0, kMailbox = 1, kDirect = 2, kAgentSession = 3;

struct QuestionChoice {
  std::string key;
  std::string label;
  friend bool operator==(const QuestionChoice&, const QuestionChoice&) = default;
};

// A question the composer shows as choices.
struct Question {
  std::string id;
  std::string prompt;
  std::vector<QuestionChoice> choices;
  std::optional<std::string> description;
  bool free_reply = false;
  friend bool operator==(const Question&, const Question&) = default;
};

inline constexpr std::uint8_t kIdle = 0, kProcessing = 1, kWaiting = 2;

struct PendingQuestion {
  std::optional<Question> question;
  std::uint64_t conversation = 0;
  std::uint8_t activity = kIdle;  // 0 idle, 1 processing, 2 waiting for the user
  friend bool operator==(const PendingQuestion&, const PendingQuestion&) = default;
};

// A participant described for display.
struct Member {
  std::int32_t kind = 0;
  std::string key;
  std::optional<identity_core::AvatarKey> avatar;  // a person with a picture
  std::string name;
  std::string display_name;
  bool first_flag = false;
  bool is_agent = false;
  friend bool operator==(const Member&, const Member&) = default;
};

struct AttentionEntry {
  std::string label;  // "mention", else the kind's attention label
  std::uint64_t conversation = 0;
  std::int64_t sort_key = 0;  // epoch ms of the earliest matching item
  friend bool operator==(const AttentionEntry&, const AttentionEntry&) = default;
};
inline constexpr std::string_view kMentionLabel = "mention";

// One row of the rail, one per visible conversation.
struct RailEntry {
  bool has_picture = false;
  identity_core::AvatarKey picture;  // read only when has_picture
  std::optional<MemberRef> colour_key;
  std::string name;
  std::string path;
  std::uint64_t id = 0;
  std::int64_t unread = 0;
  std::uint32_t agents = 0;
  bool attention = false;
  bool muted = false;
  bool deletable = false;
  std::uint8_t status = 2;  // 0/1 the counterpart's first flag, 2 none
  std::uint8_t kind = 0;
  friend bool operator==(const RailEntry&, const RailEntry&) = default;
};

struct HubView {
  bool has_selection = false;
  std::uint64_t selected_id = 0;
  std::vector<const TranscriptItem*> items;
  std::vector<Member> members;
  std::vector<AttentionEntry> attention;
  std::vector<std::string> folders;
  std::vector<RailEntry> rail_entries;
  std::optional<Question> question;
  const FolderSet* collapsed = &empty_folders();
  const FolderSet* explicit_folders = &empty_folders();
  const std::unordered_set<std::uint64_t>* disclosed = &empty_ids();
  std::optional<std::string> draft;
  bool rail_filter = false;
  std::uint8_t activity = kIdle;

  static const FolderSet& empty_folders();
  static const std::unordered_set<std::uint64_t>& empty_ids();
};

// The selection argument of `model::build_view`.
struct Selection {
  bool present = false;
  std::uint64_t id = 0;
};

namespace model {

HubView build_view(const ItemStore& items, std::span<const Conversation> conversations,
                   std::span<const Person> people, const LocalUser& user, const HubState& state, Selection selection,
                   const ItemKindTable& kinds, std::span<const PendingQuestion> questions);

// Whether the local user may see the conversation: no access list, or one
// that names the user's kind and key.
bool visible(const Conversation& conversation, const LocalUser& user);
// Whether items of the kind are shown (a kind missing from the table is).
bool kind_shown(const ItemKindTable& kinds, std::string_view kind);

// The conversation's shown items, sorted by (time signed, id unsigned).
std::vector<const TranscriptItem*> conversation_items(const ItemStore& items, std::uint64_t conversation,
                                                      const ItemKindTable& kinds);

// One rail entry of a visible conversation (unread count, counterpart,
// status and picture; attention and mention marks are set by build_view).
RailEntry rail_entry(const Conversation& conversation, std::span<const Person> people, const LocalUser& user,
                     const HubState& state, const ItemStore& items, const ItemKindTable& kinds);
// The same with the unread count already scanned.
RailEntry rail_entry(const Conversation& conversation, std::span<const Person> people, const LocalUser& user,
                     const HubState& state, std::uint64_t unread);
// The kind's default folder: "Channels", "Mailboxes", "Direct", "Agents".
std::string_view default_folder(std::uint8_t kind);

struct FlatRail {
  std::vector<RailEntry> entries;
  std::vector<std::string> folders;
};
// The sorted entries in tree order and every folder path in visit order.
FlatRail flatten_rail(std::vector<RailEntry> entries, const HubState& state);

// The lookup maps `flatten_folder` consumes.
struct RailMaps {
  std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>> children;
  std::unordered_map<std::string, std::vector<RailEntry>, TextHash, std::equal_to<>> entries;
};
void flatten_folder(std::string_view path, RailMaps& maps, const HubState& state, FlatRail& out);

// 0 "Channels", 1 "Direct", 2 "Mailboxes", 3 "Agents", 4 anything else, by
// the path's first segment.
int section_rank(std::string_view path);

// The override when not blank; else a person's address before the '@' (the
// whole key when that part is empty or there is no '@'); else an agent's
// name when not blank, else its key.
std::string display_name(const Person& person);

// The participant described with the people list.
Member describe_member(const MemberRef& ref, std::span<const Person> people);

// Element-wise equality of two lists of equal length (callers compare the
// lengths first).
bool same_rail_entries(std::span<const RailEntry> a, std::span<const RailEntry> b);
bool same_members(std::span<const Member> a, std::span<const Member> b);

}  // namespace model

}  // namespace hub
