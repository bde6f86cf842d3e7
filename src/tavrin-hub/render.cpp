// Stored events -> transcript items. Every event yields exactly one item
// under its id's handle; rendering the same list again changes nothing (and
// allocates nothing per item); items of events that left the list go.
#include <algorithm>

#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "tavrin-hub/model.hpp"

namespace tavrin_hub {
namespace transcript {

std::string brief_excerpt(std::string_view text) {
  std::string out;
  std::size_t scalars = 0;
  std::size_t cut = std::string::npos;  // byte length after 159 scalars
  std::size_t at = 0;
  bool pending_space = false;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t c = base::utf8::decode(text, at);
    if (base::is_white_space(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out.push_back(' ');
      if (++scalars == 159) cut = out.size();
      pending_space = false;
    }
    out.append(text.substr(start, at - start));
    if (++scalars == 159) cut = out.size();
  }
  if (scalars > 160) {
    out.resize(cut);
    out += "\u2026";
  }
  return out;
}

namespace {

struct Label {
  std::string_view kind;
  std::string_view body;
};

constexpr std::string_view kBrief = "*\u2192 brief dispatched to the specialist";

// Who an event's author is, as the author rule reads it: an e-mail's sender,
// else a session by its source id, else a person by its source id. Two
// events with the same input get the same author from the same people and
// sessions.
struct AuthorInput {
  std::uint8_t source = 0;  // 0 an e-mail sender, 1 a session, 2 a person
  std::string_view key;
  friend bool operator==(const AuthorInput&, const AuthorInput&) = default;
};

AuthorInput author_input(const TranscriptEvent& e) {
  if (e.payload.index() == 1) return {0, std::get<tavrin::EmailWire>(e.payload).sender_email_address};
  if (e.source.kind != tavrin::SourcePrincipal::Kind::User) return {1, e.source.id};
  return {2, e.source.id};
}

// The author input an item rendered here was made from, read off the item
// alone (its event is not touched): only an e-mail gets the "email" kind,
// only a session author variant 1, and the author's key is the input's key.
AuthorInput author_input(const hub::TranscriptItem& item, const Author& author) {
  if (item.kind == kind::email) return {0, author.key};
  return {static_cast<std::uint8_t>(author.variant == 1 ? 1 : 2), author.key};
}

// First-occurrence lookups by text over one sorted vector (one allocation
// per list, however long).
template <class T>
class FirstByText {
 public:
  template <class Range, class Key>
  void build(const Range& list, Key key) {
    entries_.clear();
    entries_.reserve(std::size(list));
    for (const auto& v : list) entries_.push_back({key(v), &v});
    // Stable: among equal texts the first in the list comes first.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.text < b.text; });
  }
  const T* find(std::string_view text) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), text,
                               [](const Entry& e, std::string_view t) { return e.text < t; });
    return it != entries_.end() && it->text == text ? it->value : nullptr;
  }

 private:
  struct Entry {
    std::string_view text;
    const T* value;
  };
  std::vector<Entry> entries_;
};

// The lookups of people and sessions by their first occurrence, built on
// the first author that needs them: a render whose authors all carry over
// builds neither.
class AuthorMaps {
 public:
  explicit AuthorMaps(const HubModel& model) : model_(model) {}
  const User* person(std::string_view key) {
    if (!people_built_) {
      people_.build(model_.people, [](const User& u) { return std::string_view(u.principal.text); });
      people_built_ = true;
    }
    return people_.find(key);
  }
  const SessionRecord* session(std::string_view id) {
    if (!sessions_built_) {
      sessions_.build(model_.sessions, [](const SessionRecord& s) { return std::string_view(s.session_id); });
      sessions_built_ = true;
    }
    return sessions_.find(id);
  }

 private:
  const HubModel& model_;
  FirstByText<User> people_;
  FirstByText<SessionRecord> sessions_;
  bool people_built_ = false, sessions_built_ = false;
};

// A handle of `table` whose text is `text`: the hint when it names that text
// (a handle names one text), else the interned one.
std::uint64_t handle_for(HandleTable& table, std::string_view text, std::uint64_t hint) {
  if (hint != 0) {
    if (const std::string* named = table.text_of(hint); named && *named == text) return hint;
  }
  return table.intern(text);
}

}  // namespace

// The walk is built for the common case, a list that differs from the last
// one in a few events at most: the i-th event's handle is tried as the last
// render's i-th id (ids ascend with the order events were first seen, which
// is the list's order while events are only added at its end), its stored
// item as the one after the previous event's, its channel as the one the
// item already has, and its author as the one the item already carries when
// neither the author's input nor the people and sessions moved. Each guess
// is checked against the text it stands for, so a wrong guess costs only
// the lookup it tried to spare; nothing here trusts a guess.
void render(HubModel& model) {
  const std::pair stamp{model.events_generation, model.authors_generation};
  if (model.rendered_inputs == stamp) return;
  const auto& list = *model.events;
  const std::vector<std::uint64_t>& last_ids = model.rendered_ids;
  const bool authors_kept = model.rendered_inputs && model.rendered_inputs->second == model.authors_generation;
  std::vector<std::uint64_t> produced;
  produced.reserve(list.size());

  // Built once per call: the re-homing of session output channels and the
  // input channels (a handful of sessions).
  std::unordered_map<std::string_view, std::string_view> rehome;
  std::unordered_set<std::string_view> inputs;
  for (const auto& s : model.sessions) {
    if (s.input_channel_id) inputs.insert(*s.input_channel_id);
    if (s.output_channel_id && s.input_channel_id) rehome[*s.output_channel_id] = *s.input_channel_id;
  }
  AuthorMaps maps(model);

  const hub::ItemStore::Map& stored = model.items.items();
  auto next_stored = stored.begin();
  bool ascending = true;
  std::string brief;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const EventPtr& ev = list[i];
    const TranscriptEvent& e = *ev;
    const std::uint64_t id = handle_for(model.item_ids, e.event_id, i < last_ids.size() ? last_ids[i] : 0);
    if (!produced.empty() && id <= produced.back()) ascending = false;
    produced.push_back(id);

    auto found = next_stored != stored.end() && next_stored->first == id ? next_stored : stored.find(id);
    const hub::TranscriptItem* existing = nullptr;
    if (found != stored.end()) {
      existing = &found->second;
      next_stored = std::next(found);
    }
    const EventAttachment* old = existing ? existing->extra_as<EventAttachment>() : nullptr;

    std::string_view channel_text = e.channel_id;
    if (!rehome.empty()) {
      if (auto it = rehome.find(channel_text); it != rehome.end()) channel_text = it->second;
    }
    const std::uint64_t channel = handle_for(model.channel_ids, channel_text, existing ? existing->conversation : 0);

    Label label{kind::event, "(unrenderable event)"};
    switch (e.payload.index()) {
      case 0: {
        const auto& in = std::get<tavrin::InputWire>(e.payload);
        label = {kind::message, in.text};
        if (!inputs.empty() && inputs.contains(channel_text) && !e.target_id.empty() &&
            e.target_id != channel_text) {
          const std::string excerpt = brief_excerpt(in.text);
          brief.assign(kBrief);
          if (!excerpt.empty()) brief.append(" \u2014 ").append(excerpt);
          brief.push_back('*');
          label = {kind::tool_call, brief};
        }
        break;
      }
      case 1: label = {kind::email, std::get<tavrin::EmailWire>(e.payload).subject}; break;
      case 2: label = {kind::scheduled, std::get<tavrin::ScheduledWire>(e.payload).result}; break;
      case 3: label = {kind::processing, {}}; break;
      case 4: label = {kind::file, std::get<tavrin::FileUploadedWire>(e.payload).filename}; break;
      case 5: {
        const auto& c = std::get<tavrin::LlmCompleteWire>(e.payload);
        if (c.mcp_call)
          label = {kind::tool_call, c.mcp_call->user_message.empty() ? std::string_view(c.text)
                                                                      : std::string_view(c.mcp_call->user_message)};
        else label = {kind::message, c.text};
        break;
      }
      case 6: label = {kind::tool_result, std::get<tavrin::McpCompleteWire>(e.payload).text}; break;
      default: break;
    }

    // The author, as views into the event and the lists; carried over from
    // the item when its event had the same author input and the people and
    // sessions are the ones the last render read.
    const AuthorInput input = author_input(e);
    bool same_author = false;
    std::uint64_t variant = 0;
    std::string_view key = input.key, name = input.key;
    std::uint8_t session_flag = 0, has_photo = 0;
    if (old && authors_kept && author_input(*existing, old->author) == input) {
      same_author = true;
    } else {
      if (input.source == 0) {
        if (const User* u = maps.person(key)) name = u->display;
      } else if (input.source == 1) {
        variant = 1;
        session_flag = 1;
        if (const SessionRecord* s = maps.session(key); s && !s->name.empty()) name = s->name;
      } else if (const User* u = maps.person(key)) {
        name = u->display;
        has_photo = u->photo == identity_core::PhotoState::Present ? 1 : 0;
      }
      same_author = old && old->author.variant == variant && old->author.key == key && old->author.name == name &&
                    old->author.session_flag == session_flag && old->author.has_photo == has_photo;
    }

    if (same_author && existing->kind == label.kind && existing->body == label.body &&
        existing->time_ms == e.timestamp && existing->conversation == channel && !existing->resolves) {
      // The item already is what this event renders to. A new list holds new
      // shared copies of the same events: the attachment takes the new
      // handle in place (the item map indexes nothing of the attachment),
      // so the revision stays and nothing is allocated per item.
      if (old->event != ev) const_cast<EventAttachment*>(old)->event = ev;
      continue;
    }
    if (same_author) {
      // Carried over, but the item changes: the author is the item's own.
      variant = old->author.variant;
      key = old->author.key;
      name = old->author.name;
      session_flag = old->author.session_flag;
      has_photo = old->author.has_photo;
    }

    Author author{variant, std::string(key), std::string(name), session_flag, has_photo};
    hub::TranscriptItem item = hub::TranscriptItem::make(id, channel, e.timestamp, label.kind, label.body);
    item.extra = EventAttachment{author, ev};
    const bool author_changed = old != nullptr && !same_author;
    model.items.upsert(std::move(item));
    if (author_changed) replace_attachment(model.items, id, EventAttachment{std::move(author), ev});
  }

  if (!ascending) {
    std::sort(produced.begin(), produced.end());
    produced.erase(std::unique(produced.begin(), produced.end()), produced.end());
  }
  // Both lists ascend: one walk finds the ids that left.
  auto kept = produced.begin();
  for (std::uint64_t old_id : last_ids) {
    while (kept != produced.end() && *kept < old_id) ++kept;
    if (kept == produced.end() || *kept != old_id) model.items.remove(old_id);
  }
  model.rendered_ids = std::move(produced);
  model.rendered_inputs = stamp;
}

}  // namespace transcript
}  // namespace tavrin_hub
