// Live items: a session's streaming turn, its open question and its welcome
// text. Each has a fixed id text (a prefix and the session id), so a session
// has at most one item of each kind; turns and questions go when their row
// leaves the views, welcome texts stay.
#include <algorithm>

#include "json/writer.hpp"
#include "tavrin-hub/markdown_escape.hpp"
#include "tavrin-hub/model.hpp"

namespace tavrin_hub {
namespace {

// Two absent questions are equal, and an absent one differs from a present one. The approval call
// is compared through summary, which question_from_choice builds from its title and parameters.
bool same_question(const std::optional<LiveQuestion>& a, const std::optional<LiveQuestion>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->correlation_id == b->correlation_id && a->description == b->description && a->choices == b->choices &&
         a->summary == b->summary;
}

// Authors of variant 2 are equal whatever their other fields hold; every other pair is compared in
// full.
bool same_author(const Author& a, const Author& b) {
  if (a.variant == 2 || b.variant == 2) return a.variant == b.variant;
  return a == b;
}

}  // namespace

// Inserts or updates an item and replaces its attachment separately when the author or question
// changed. A new item, or one without a LiveAttachment, needs no replacement, so differs stays
// false for it.
void HubModel::upsert_live_item(hub::TranscriptItem item, LiveAttachment attachment) {
  const std::uint64_t id = item.id;
  bool differs = false;
  // The comparison has to come before the upsert, while the store still holds the old attachment.
  // The id was copied out earlier because item is moved from below.
  if (const hub::TranscriptItem* existing = items.get(id)) {
    if (const auto* old = existing->extra_as<LiveAttachment>())
      differs = !same_author(old->author, attachment.author) || !same_question(old->question, attachment.question);
  }
  item.extra = attachment;
  items.upsert(std::move(item));
  if (differs) replace_attachment(items, id, std::move(attachment));
}

namespace transcript {

// With service "files" and no user message the title reads "Approve `files`: files". Null
// parameters give no details, so callers leave that part out. The user message is returned
// unescaped, which is why render_live builds its own label and takes only the details from here.
std::pair<std::string, std::optional<std::string>> approval_title(const tavrin::McpCall& call) {
  std::string title = "Approve `" + call.service_name + "`: " +
                      (call.user_message.empty() ? call.service_name : call.user_message);
  std::optional<std::string> details;
  if (!call.parameters.is_null()) details = json::to_pretty_text(call.parameters);
  return {std::move(title), std::move(details)};
}

LiveQuestion question_from_choice(const pipeline::UserChoiceEntry& r) {
  LiveQuestion q;
  q.correlation_id = r.correlation_id;
  q.description = r.choice_description;
  q.choices = r.choices;
  q.approval = r.mcp_call;
  // A negative expiry becomes 0; cast directly, -1 would wrap to the largest 64-bit value and read
  // as a time far in the future.
  q.expires_at = r.expiration_epoch_millis < 0 ? 0 : std::uint64_t(r.expiration_epoch_millis);
  if (r.mcp_call) {
    auto [title, details] = approval_title(*r.mcp_call);
    q.summary = details ? title + "\n" + *details : title;
  }
  return q;
}

// Brings the live items in line with the model and can be run again at will: the same key text
// interns to the same id, so a repeat updates items instead of adding more. Turns and questions
// are first upserted, then swept for sessions that are no longer present.
void render_live(HubModel& m) {
  // 1. Live turns.
  std::unordered_set<std::string> streaming;
  for (const auto& [session, turn] : m.live_turns) {
    // Marked before the empty-text check: a turn without text removes its own item here, and the
    // sweep below is left with sessions that have no turn at all.
    streaming.insert(session);
    if (turn.text.empty()) {
      if (auto it = m.live_turn_items.find(session); it != m.live_turn_items.end()) {
        m.items.remove(it->second);
        m.live_turn_items.erase(it);
      }
      continue;
    }
    // A turn whose session has no known channel is still shown, in the channel the turn itself
    // names. Questions have no such fallback and are skipped.
    auto channel = m.session_channel(session);
    const std::uint64_t ch = channel ? *channel : m.channel_ids.intern(turn.channel_id);
    const std::uint64_t id = m.item_ids.intern_key("live-turn:" + session);
    m.upsert_live_item(hub::TranscriptItem::make(id, ch, turn.started_at, kind::message, turn.text),
                       LiveAttachment{m.session_author(session), std::nullopt});
    m.live_turn_items[session] = id;
  }
  for (auto it = m.live_turn_items.begin(); it != m.live_turn_items.end();) {
    if (streaming.contains(it->first)) {
      ++it;
      continue;
    }
    m.items.remove(it->second);
    // erase() returns the next position, so the iterator is advanced by hand only when the entry
    // stays.
    it = m.live_turn_items.erase(it);
  }

  // 2. Questions.
  std::unordered_set<std::string> open;
  // Holds pointers to the session keys inside user_choices, so that container must not change
  // during this pass. One entry is added per choice with none skipped, which lets the loop below
  // use the same index for received_at.
  std::vector<std::pair<const std::string*, LiveQuestion>> list;
  list.reserve(m.user_choices.size());
  for (const auto& [session, choice] : m.user_choices) list.emplace_back(&session, question_from_choice(choice));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& session = *list[i].first;
    const LiveQuestion& q = list[i].second;
    auto channel = m.session_channel(session);
    // Not added to open, so an item shown earlier for this session is removed by the sweep.
    if (!channel) continue;
    open.insert(session);
    const std::uint64_t id = m.item_ids.intern_key("question:" + session);
    std::string body = q.description;
    if (q.approval) {
      // The agent's own words sit inside the bold title: escaped, they can
      // only ever read as text, never as markup that fakes the real
      // parameters below them.
      const auto& call = *q.approval;
      const auto details = approval_title(call).second;
      const std::string label = call.user_message.empty() ? call.service_name : escape_markdown(call.user_message);
      body += "\n\n**Approve `" + call.service_name + "`: " + label + "**";
      if (details) body += "\n\n```json\n" + *details + "\n```";
    }
    m.upsert_live_item(
        hub::TranscriptItem::make(id, *channel, std::int64_t(m.user_choices[i].second.received_at), kind::question,
                                  body),
        LiveAttachment{m.session_author(session), q});
  }
  for (auto it = m.questions.begin(); it != m.questions.end();) {
    if (open.contains(it->first)) {
      ++it;
      continue;
    }
    m.items.remove(it->second.item_id);
    it = m.questions.erase(it);
  }
  // Records every question, including one that has no channel and therefore no item. It has to
  // follow the sweep, which would otherwise erase the entry of such a question. Each q is moved
  // from here, so list is spent afterwards.
  for (auto& [session, q] : list)
    m.questions.insert_or_assign(*session, OpenQuestion{m.item_ids.intern_key("question:" + *session), std::move(q)});

  // 3. Welcome texts.
  for (const auto& [session, w] : m.welcomes) {
    // The channel comes from the welcome itself, so the text is shown even when the session's
    // channel is unknown.
    const std::uint64_t ch = m.channel_ids.intern(w.channel_id);
    const std::uint64_t id = m.item_ids.intern_key("welcome:" + session);
    m.upsert_live_item(hub::TranscriptItem::make(id, ch, w.time, kind::message, w.text),
                       LiveAttachment{m.session_author(session), std::nullopt});
  }
}

}  // namespace transcript
}  // namespace tavrin_hub
