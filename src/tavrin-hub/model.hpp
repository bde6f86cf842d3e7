#pragma once
// tavrin-hub: the live hub's model of the hub service.
//
// `HubModel` keeps what the client store's derived views deliver (channel
// views, transcript events, sessions, conversation states, live turns, user
// choices) plus the people directory and the signed-in user's grants, and
// from them, always up to date: the transcript items of every channel
// (render.cpp for stored events, live_items.cpp for live turns, questions
// and welcome texts), the rail rows (rows.cpp), the members and the open
// questions. The hub pane's view is built from it with `pane_view`.
//
// Owned by the live hub and used on the frame thread only. The event list
// and its events are shared read-only values, so a list a worker holds
// stays valid while the model replaces its own. Never fails: unknown
// handles, names and sessions answer nothing; renderers are idempotent
// (unchanged input keeps every item's revision).
//
//   tavrin-hub/views.hpp         `ViewRegistry`, the six hub views
//   tavrin-hub/model.hpp         `HubModel`, authors, attachments, rows
//   tavrin-hub/kinds.hpp         kind styles and card factories
//   tavrin-hub/cards.hpp         `EventCard`, `StatusCard`, message cards
//   tavrin-hub/inspect_docs.hpp  `InspectPayload`, the outbound commands
//   tavrin-hub/live.hpp          `LiveHub`, the client of the live service
//   tavrin-hub/assistant.hpp     `AssistantSession`, one per assistant kind
//   tavrin-hub/specialist.hpp    the specialist prompt, the review opening
//   tavrin-hub/feed_index.hpp    `FeedIndex`, built on the worker pool
#include <atomic>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "hub/model.hpp"
#include "hub/state.hpp"
#include "identity-core/principal.hpp"
#include "kernel/pending_commands.hpp"
#include "pipeline/catalogue.hpp"
#include "tavrin-hub/feed_index.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_hub {

using ChannelView = pipeline::catalogue::ChannelView;
using SessionRecord = pipeline::SessionEntry;
using Grant = tavrin::asset::Grant;
using User = identity_core::User;

// The kind labels every reader of transcript items shares.
namespace kind {
inline constexpr std::string_view message = "message", email = "email", scheduled = "scheduled",
                                  processing = "processing", file = "file", tool_call = "tool-call",
                                  tool_result = "tool-result", question = "question", event = "event";
}

// Who wrote an item: variant 0 a person or an e-mail sender, 1 an agent
// session, 2 nobody.
struct Author {
  std::uint64_t variant = 2;
  std::string key;
  std::string name;
  std::uint8_t session_flag = 0;
  std::uint8_t has_photo = 0;
  friend bool operator==(const Author&, const Author&) = default;
};

// An author every item a render attributes to them shares: one per person
// and render, not a copy per item. Immutable once made.
using AuthorPtr = std::shared_ptr<const Author>;

// What a stored event's item came from. `author` reads the shared author as
// a plain value; the attachment holds its count, so the value lives as long
// as the attachment (only a moved-from attachment's `author` must not be
// read). Small enough to sit inside the item (`hub::ItemExtra`).
struct EventAttachment {
  EventAttachment(AuthorPtr shared, EventPtr ev) noexcept
      : author(*shared), event(std::move(ev)), shared_(std::move(shared)) {}
  EventAttachment(const EventAttachment& o) noexcept : author(o.author), event(o.event), shared_(o.shared_) {}
  EventAttachment(EventAttachment&& o) noexcept
      : author(o.author), event(std::move(o.event)), shared_(std::move(o.shared_)) {}
  EventAttachment& operator=(const EventAttachment&) = delete;
  EventAttachment& operator=(EventAttachment&&) = delete;

  // Another counted handle on the author.
  const AuthorPtr& shared_author() const { return shared_; }

  const Author& author;
  EventPtr event;

 private:
  AuthorPtr shared_;
};

// A user choice request made into the question a session waits on.
struct LiveQuestion {
  std::string correlation_id;
  std::string description;
  std::vector<std::pair<std::string, std::string>> choices;
  std::optional<std::string> summary;
  std::optional<tavrin::McpCall> approval;
  std::uint64_t expires_at = 0;
};

// A live item's source: its session author and, for a question, the question.
struct LiveAttachment {
  Author author;
  std::optional<LiveQuestion> question;
};

struct MemberEntry {
  std::uint64_t variant = 0;  // 0 a person, 1 a session
  std::string key;
  std::string name;
  std::optional<std::string> note;
  std::uint8_t flag = 1;
  std::uint8_t has_photo = 0;
  friend bool operator==(const MemberEntry&, const MemberEntry&) = default;
};

// One rail row: kind 0 or 1 a channel, 2 a direct conversation, 3 a
// session's channel.
struct ChannelRow {
  std::string title;
  std::vector<std::pair<std::uint64_t, std::string>> members;
  std::optional<std::vector<std::pair<std::uint64_t, std::string>>> extra_members;
  std::uint64_t channel = 0;
  bool deletable = false;
  std::uint8_t kind = 0;
  friend bool operator==(const ChannelRow&, const ChannelRow&) = default;
};

// A session that is busy or waits for an answer: activity 0 idle, 1
// processing, 2 waiting on the user.
struct SessionRow {
  std::optional<LiveQuestion> question;
  std::uint64_t channel = 0;
  std::uint8_t activity = 0;
};

// A text -> handle table whose interned names resolve back to their text.
// Names (`intern`) and keys (`intern_key`) share one numbering from 1.
class HandleTable {
 public:
  std::uint64_t intern(std::string_view name) { return table_.intern(name); }
  // A name hashed ahead of its intern, its slot warmed (`kernel::NameTable`).
  using Hashed = kernel::NameTable::Hashed;
  static Hashed hashed(std::string_view name) { return kernel::NameTable::hashed(name); }
  void warm(const Hashed& name) const { table_.warm(name); }
  std::uint64_t intern(const Hashed& name) { return table_.intern(name); }
  std::uint64_t intern_key(std::string_view key) { return table_.intern_key(key); }
  std::optional<std::uint64_t> lookup(std::string_view name) const { return table_.lookup(name); }
  // The interned name of the handle; nothing for 0, a key or an unknown one.
  const std::string* text_of(std::uint64_t handle) const { return table_.name_of(handle); }
  // Room for `count` more texts (a render about to intern a long list).
  void reserve(std::size_t count) { table_.reserve(count); }

 private:
  kernel::NameTable table_;
};

// What the last render made of the event list, kept so that the next render
// can pass over an event it has seen without reading the event or its item
// (render.cpp). Authors and channels are interned once into slots; a slot
// is resolved against the people and sessions once per change of those, not
// once per event. Holds no pointer into the item store, so nothing here can
// dangle when items are edited or removed elsewhere; a copy starts empty
// (the next render of the copy then reads everything). Event items are the
// renderer's: with the same people and sessions, an event it saw at the
// same place is trusted to still have the item it rendered.
class RenderMemo {
 public:
  // One event of the last render, in list order.
  struct Row {
    // The event its item holds. Only compared, never read: while the item
    // holds it no other event can have its address.
    const TranscriptEvent* event = nullptr;
    std::uint64_t id = 0;                    // the item's handle
    std::uint32_t author = 0;   // slot in `authors`; ~0 when the author was carried over unread
    std::uint32_t channel = 0;  // slot in `channels`
    // Where its item was last seen, for prefetching only: the item may have
    // moved or gone since, so this is never read through.
    const void* item_hint = nullptr;
  };
  // An author input (an e-mail sender, a session, a person) and the author
  // it resolved to.
  struct AuthorSlot {
    std::uint8_t source = 0;
    std::string key;
    AuthorPtr resolved;  // null until first resolved
    std::uint64_t resolved_for = 0;  // authors generation + 1; 0 never
  };
  // An event's channel id, the channel it shows in (a session's output is
  // re-homed to its input) and whether that is a session's input channel.
  struct ChannelSlot {
    std::string text;
    std::string shown;
    std::uint64_t handle = 0;
    bool input = false;
    std::uint64_t resolved_for = 0;  // authors generation + 1; 0 never
  };

  RenderMemo() = default;
  RenderMemo(const RenderMemo&) {}
  RenderMemo& operator=(const RenderMemo&) {
    *this = RenderMemo();
    return *this;
  }
  RenderMemo(RenderMemo&&) noexcept = default;
  RenderMemo& operator=(RenderMemo&&) noexcept = default;

  std::vector<Row> rows;
  std::vector<Row> spare;  // the buffer the next render's rows go to
  // True when the last render's ids were all distinct (a repeated id leaves
  // its item to the last occurrence, which the fast pass must not assume).
  bool unique = false;
  std::vector<AuthorSlot> authors;
  std::vector<ChannelSlot> channels;
  // The author inputs by key, one table per source: handle h of table s
  // names slot `author_slots[s][h - 1]`.
  kernel::NameTable author_keys[3];
  std::vector<std::uint32_t> author_slots[3];
  // The channel texts: handle h names `channels[h - 1]`.
  kernel::NameTable channel_texts;
};

struct Welcome {
  std::string channel_id;
  std::string text;
  std::int64_t time = 0;
};

struct OpenQuestion {
  std::uint64_t item_id = 0;
  LiveQuestion question;
};

// The live kind styles' value.
struct KindStyle {
  std::uint64_t action = 0;
  std::string_view label;
  bool shown = true;
  bool counts_unread = true;
  friend bool operator==(const KindStyle&, const KindStyle&) = default;
};
using KindStyles = std::unordered_map<std::string, KindStyle, hub::TextHash, std::equal_to<>>;

class HubModel {
 public:
  explicit HubModel(std::string user);

  // ---- setters (each rebuilds only what depends on its input) ----
  void set_events(std::span<const TranscriptEvent> rows);
  void set_people(std::vector<User> users);
  // True when a rail row's channel or `deletable` changed.
  bool set_grants(std::vector<Grant> grants);
  void set_channel_views(std::vector<ChannelView> rows);
  void set_sessions(std::vector<SessionRecord> rows);
  void set_conversation_states(std::span<const std::pair<std::string, tavrin::ConversationStatus>> rows);
  void set_live_turns(std::vector<std::pair<std::string, pipeline::LiveTurn>> rows);
  void set_user_choices(std::vector<std::pair<std::string, pipeline::UserChoiceEntry>> rows);
  void set_welcome(std::string session_id, std::string channel_id, std::string text, std::int64_t time);

  // ---- queries ----
  std::optional<std::string> channel_id_of(std::uint64_t handle) const;
  std::optional<std::string> channel_id_for_name(std::string_view name) const;
  std::optional<LiveQuestion> open_question_for(std::uint64_t channel) const;
  std::optional<std::uint64_t> session_channel(std::string_view session_id);
  // The name the rail gives the channel `channel_id`: its own row's title;
  // an agent's channel (its input or output) goes by the agent's row, or by
  // the agent's name while it has none; else a listed channel's key. None
  // for a channel the model knows nothing of.
  std::optional<std::string> rail_title(std::string_view channel_id) const;
  Author session_author(std::string_view session_id) const;
  std::vector<SessionRow> session_rows() const;
  // The pane's view for the selection, with the state and the kind styles.
  hub::HubView pane_view(const hub::HubState& state, hub::Selection selection, const KindStyles& styles) const;
  // The rail rows as the pane's conversations, the members as its people.
  std::vector<hub::Conversation> conversations() const;
  std::vector<hub::Person> pane_people() const;

  // ---- derivations (run by the setters) ----
  void rebuild_channel_rows();
  void rebuild_members();
  void upsert_live_item(hub::TranscriptItem item, LiveAttachment attachment);

  // ---- fields, in the model's order ----
  // The (instance, events generation) the installed `feed_index` was built
  // for; absent until the first adoption. The index answers lookups only
  // while this equals the model's present pair (feed_index::is_current).
  std::optional<FeedStamp> feed_stamp;
  User viewer;
  HandleTable item_ids;
  HandleTable channel_ids;
  std::vector<ChannelRow> channel_rows;
  std::vector<ChannelView> channel_views;
  std::vector<SessionRecord> sessions;
  std::vector<User> people;
  std::vector<Grant> grants;
  std::vector<std::pair<std::string, pipeline::LiveTurn>> live_turns;
  std::vector<std::pair<std::string, pipeline::UserChoiceEntry>> user_choices;
  std::vector<MemberEntry> members;
  std::vector<MemberEntry> people_members;
  std::vector<MemberEntry> session_members;
  std::string user;
  EventList events;
  // The feed index of `events` (feed_index.hpp): never null, an empty index
  // from creation until the first adoption replaces it.
  FeedIndexPtr feed_index;
  std::vector<std::uint64_t> rendered_ids;  // ascending: the ids the last render produced
  std::map<std::string, Welcome, std::less<>> welcomes;
  std::unordered_map<std::string, std::uint64_t> live_turn_items;
  std::unordered_map<std::string, OpenQuestion> questions;
  std::unordered_map<std::string, std::uint8_t> conversation_states;
  hub::ItemStore items;
  std::uint64_t instance = 0;
  std::uint64_t events_generation = 0;
  bool grants_known = false;
  // Raised by every replacement of people or sessions, the inputs of authors
  // and channel re-homing besides the events.
  std::uint64_t authors_generation = 0;
  // What the last render read (`events_generation`, `authors_generation`):
  // with the same event list and the same authors' inputs a render changes
  // nothing, so it returns at once.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> rendered_inputs;
  // The last render's rows and its author and channel slots.
  RenderMemo render_memo;
  // The count of adoptions that changed the feed index.
  std::uint64_t feed_generation = 0;
  // The order the model first saw each session in (the order they
  // started, for those that start while it runs): the Agents rows of
  // sessions that go by the same name are numbered in it.
  std::unordered_map<std::string, std::uint64_t> session_seen;

 private:
  MemberEntry user_entry() const;
};

// Replaces an item's attachment, raising its revision by one.
void replace_attachment(hub::ItemStore& items, std::uint64_t id, hub::ItemExtra attachment);
// A copy of an item's author: the attached `Author`, or the placeholder of
// variant 2 named "?".
Author author_of(const hub::TranscriptItem& item);

namespace transcript {
// Stored events -> items (render.cpp).
void render(HubModel& model);
// Live turns, questions and welcome texts -> items (live_items.cpp).
void render_live(HubModel& model);
LiveQuestion question_from_choice(const pipeline::UserChoiceEntry& request);
// "Approve `service`: label" and the parameters' pretty JSON (none without
// parameters).
std::pair<std::string, std::optional<std::string>> approval_title(const tavrin::McpCall& call);
// The brief excerpt: white space collapsed, at most 160 scalar values.
std::string brief_excerpt(std::string_view text);
// (channel id, title) of a row.
std::optional<std::pair<std::string, std::string>> channel_entry(const HubModel& model, const ChannelRow& row);
}  // namespace transcript

namespace live {
// Every channel row of kind 0 or 1 as (channel id, title), in row order.
std::vector<std::pair<std::string, std::string>> collect_sessions(const HubModel& model);
}  // namespace live

}  // namespace tavrin_hub
