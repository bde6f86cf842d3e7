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

}  // namespace

void render(HubModel& model) {
  const std::pair stamp{model.events_generation, model.authors_generation};
  if (model.rendered_inputs == stamp) return;
  const auto& list = *model.events;
  std::vector<std::uint64_t> produced;
  produced.reserve(list.size());

  // Built once per call: the re-homing of session output channels, the input
  // channels and first-occurrence lookups of people and sessions.
  std::unordered_map<std::string_view, std::string_view> rehome;
  std::unordered_set<std::string_view> inputs;
  for (const auto& s : model.sessions) {
    if (s.input_channel_id) inputs.insert(*s.input_channel_id);
    if (s.output_channel_id && s.input_channel_id) rehome[*s.output_channel_id] = *s.input_channel_id;
  }
  std::unordered_map<std::string_view, const User*> people;
  people.reserve(model.people.size());
  for (const User& u : model.people) people.try_emplace(u.principal.text, &u);
  std::unordered_map<std::string_view, const SessionRecord*> sessions;
  sessions.reserve(model.sessions.size());
  for (const auto& s : model.sessions) sessions.try_emplace(s.session_id, &s);

  std::string brief;
  for (const EventPtr& ev : list) {
    const TranscriptEvent& e = *ev;
    const std::uint64_t id = model.item_ids.intern(e.event_id);
    produced.push_back(id);

    std::string_view channel_text = e.channel_id;
    if (auto it = rehome.find(channel_text); it != rehome.end()) channel_text = it->second;
    const std::uint64_t channel = model.channel_ids.intern(channel_text);

    Label label{kind::event, "(unrenderable event)"};
    switch (e.payload.index()) {
      case 0: {
        const auto& in = std::get<tavrin::InputWire>(e.payload);
        label = {kind::message, in.text};
        if (inputs.contains(channel_text) && !e.target_id.empty() && e.target_id != channel_text) {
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

    // The author, as views into the event and the lists.
    std::uint64_t variant = 0;
    std::string_view key = e.source.id, name = e.source.id;
    std::uint8_t session_flag = 0, has_photo = 0;
    if (e.payload.index() == 1) {
      const auto& sender = std::get<tavrin::EmailWire>(e.payload).sender_email_address;
      key = name = sender;
      if (auto it = people.find(sender); it != people.end()) name = it->second->display;
    } else if (e.source.kind != tavrin::SourcePrincipal::Kind::User) {
      variant = 1;
      session_flag = 1;
      if (auto it = sessions.find(key); it != sessions.end() && !it->second->name.empty()) name = it->second->name;
    } else if (auto it = people.find(key); it != people.end()) {
      name = it->second->display;
      has_photo = it->second->photo == identity_core::PhotoState::Present ? 1 : 0;
    }

    const hub::TranscriptItem* existing = model.items.get(id);
    const EventAttachment* old = existing ? existing->extra_as<EventAttachment>() : nullptr;
    const bool same_author = old && old->author.variant == variant && old->author.key == key &&
                             old->author.name == name && old->author.session_flag == session_flag &&
                             old->author.has_photo == has_photo;
    if (same_author && existing->kind == label.kind && existing->body == label.body &&
        existing->time_ms == e.timestamp && existing->conversation == channel && !existing->resolves) {
      // The item already is what this event renders to. A new list holds new
      // shared copies of the same events: the attachment takes the new
      // handle in place (the item map indexes nothing of the attachment),
      // so the revision stays and nothing is allocated per item.
      if (old->event != ev) const_cast<EventAttachment*>(old)->event = ev;
      continue;
    }

    Author author{variant, std::string(key), std::string(name), session_flag, has_photo};
    hub::TranscriptItem item = hub::TranscriptItem::make(id, channel, e.timestamp, label.kind, label.body);
    item.extra = EventAttachment{author, ev};
    const bool author_changed = old != nullptr && !same_author;
    model.items.upsert(std::move(item));
    if (author_changed) replace_attachment(model.items, id, EventAttachment{std::move(author), ev});
  }

  std::sort(produced.begin(), produced.end());
  produced.erase(std::unique(produced.begin(), produced.end()), produced.end());
  for (std::uint64_t old_id : model.rendered_ids)
    if (!std::binary_search(produced.begin(), produced.end(), old_id)) model.items.remove(old_id);
  model.rendered_ids = std::move(produced);
  model.rendered_inputs = stamp;
}

}  // namespace transcript
}  // namespace tavrin_hub
