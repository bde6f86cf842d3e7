/*
 * Takes in new hub data, stores it, and rederives what depends on it before the setter returns.
 * Where members, rail rows and items all depend on an input, they are redone in that order, and
 * the renderers come last because they read the model back. The event renderer skips its work when
 * neither generation counter has moved, so a setter that changes its inputs raises one first.
 * Queries scan the stored lists, or resolve handles through the channel table, and answer nothing
 * when there is no match.
 */
#include "tavrin-hub/model.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace tavrin_hub {
namespace {

// Gives each constructed model its own number, from 0 up. Two models can both be at events
// generation 3, so the generation alone would not tell their lists apart.
std::atomic<std::uint64_t> g_instances{0};

}  // namespace

// ---- creation and setters -----------------------------------------------------

HubModel::HubModel(std::string u) : user(std::move(u)) {
  viewer.principal = identity_core::Principal::user(user);
  viewer.name = user;
  viewer.display = identity_core::first_nonblank(std::string_view(user), std::nullopt, user);
  members.push_back(user_entry());
  // Both pointers start on empty values rather than null, since set_events dereferences the
  // present list without a check.
  events = std::make_shared<const std::vector<EventPtr>>();
  feed_index = std::make_shared<const FeedIndex>();
  instance = g_instances.fetch_add(1);
}

MemberEntry HubModel::user_entry() const { return MemberEntry{0, user, user, std::nullopt, 1, 0}; }

// An unchanged row keeps the handle it had in the previous list (looked up at
// the same place, else by its event id), so the render's items see the same
// event handle and neither copy nor free it; only new or changed rows are
// copied. A handle is reused only for a row equal to what it points at.
void HubModel::set_events(std::span<const TranscriptEvent> rows) {
  // This reference, and the map's keys and pointers below, point into the old list, so they may be
  // used only until `events` is replaced at the end.
  const std::vector<EventPtr>& before = *events;
  std::unordered_map<std::string_view, const EventPtr*> by_id;  // built at the first miss
  bool by_id_built = false;
  auto list = std::make_shared<std::vector<EventPtr>>();
  list->reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TranscriptEvent& e = rows[i];
    if (i < before.size() && *before[i] == e) {
      list->push_back(before[i]);
      continue;
    }
    if (!by_id_built) {
      by_id.reserve(before.size());
      // For a repeated id the first old event is kept. After a removal at the front, [A, B, C]
      // becoming [B, C], the places no longer match, but B and C are found here and keep their
      // handles.
      for (const EventPtr& p : before) by_id.try_emplace(p->event_id, &p);
      by_id_built = true;
    }
    const auto hit = by_id.find(e.event_id);
    if (hit != by_id.end() && **hit->second == e) {
      list->push_back(*hit->second);
    } else {
      list->push_back(std::make_shared<const TranscriptEvent>(e));
    }
  }
  events = std::move(list);
  // Raised even when the rows are all equal, because the list itself is new and the renderer would
  // otherwise return at once.
  ++events_generation;
  transcript::render(*this);
}

void HubModel::set_people(std::vector<User> users) {
  people = std::move(users);
  ++authors_generation;
  people_members.clear();
  for (const User& u : people) {
    // Agents get no person entry, but they stay in `people`, where author lookups still find them.
    if (u.principal.kind == identity_core::Principal::Kind::Agent) continue;
    people_members.push_back(MemberEntry{0, u.principal.text, u.display, std::nullopt, 1,
                                         std::uint8_t(u.photo == identity_core::PhotoState::Present ? 1 : 0)});
  }
  rebuild_members();
  rebuild_channel_rows();
  transcript::render(*this);
}

bool HubModel::set_grants(std::vector<Grant> list) {
  // `grants_known` lets a first, empty list through: it equals the initial empty `grants`, yet it
  // is an answer and not the lack of one.
  if (grants_known && list == grants) return false;
  grants = std::move(list);
  grants_known = true;
  // Only channel and `deletable` are compared, position by position: a changed title alone gives
  // false, a changed row order gives true.
  std::vector<std::pair<std::uint64_t, bool>> before, after;
  for (const auto& r : channel_rows) before.emplace_back(r.channel, r.deletable);
  rebuild_channel_rows();
  for (const auto& r : channel_rows) after.emplace_back(r.channel, r.deletable);
  return before != after;
}

void HubModel::set_channel_views(std::vector<ChannelView> rows) {
  channel_views = std::move(rows);
  rebuild_channel_rows();
}

void HubModel::set_sessions(std::vector<SessionRecord> rows) {
  sessions = std::move(rows);
  // The size is read before the insertion, so it is the next free number, and known sessions keep
  // theirs. Sessions A and B get 0 and 1; a later list of B and C leaves B at 1 and gives C 2, as
  // A's entry stays.
  for (const SessionRecord& s : sessions) session_seen.try_emplace(s.session_id, session_seen.size());
  ++authors_generation;
  session_members.clear();
  for (const auto& s : sessions) session_members.push_back(MemberEntry{1, s.session_id, s.name, std::nullopt, 1, 0});
  rebuild_members();
  rebuild_channel_rows();
  // Sessions supply author names and the re-homing of output channels, so stored events are
  // rendered again as well as live items.
  transcript::render(*this);
  transcript::render_live(*this);
}

void HubModel::set_conversation_states(std::span<const std::pair<std::string, tavrin::ConversationStatus>> rows) {
  // The new rows replace the whole map: an id they leave out loses its state, and the last row
  // wins for a repeated id.
  conversation_states.clear();
  for (const auto& [id, status] : rows) conversation_states[id] = static_cast<std::uint8_t>(status);
}

void HubModel::set_live_turns(std::vector<std::pair<std::string, pipeline::LiveTurn>> rows) {
  live_turns = std::move(rows);
  transcript::render_live(*this);
}

void HubModel::set_user_choices(std::vector<std::pair<std::string, pipeline::UserChoiceEntry>> rows) {
  user_choices = std::move(rows);
  transcript::render_live(*this);
}

void HubModel::set_welcome(std::string session_id, std::string channel_id, std::string text, std::int64_t time) {
  // A session has one welcome; a second call replaces its channel, text and time together.
  welcomes.insert_or_assign(std::move(session_id), Welcome{std::move(channel_id), std::move(text), time});
  transcript::render_live(*this);
}

void HubModel::rebuild_members() {
  std::vector<MemberEntry> out = people_members;
  // Checked before the sessions are appended, so only a person's key can stand for the signed-in
  // user. The order is people, then the user if absent there, then sessions.
  if (std::none_of(out.begin(), out.end(), [&](const MemberEntry& m) { return m.key == user; }))
    out.push_back(user_entry());
  out.insert(out.end(), session_members.begin(), session_members.end());
  members = std::move(out);
}

// ---- queries ------------------------------------------------------------------

std::optional<std::string> HubModel::channel_id_of(std::uint64_t handle) const {
  if (handle == 0) return std::nullopt;
  const std::string* t = channel_ids.text_of(handle);
  return t ? std::optional<std::string>(*t) : std::nullopt;
}

std::optional<std::string> HubModel::channel_id_for_name(std::string_view name) const {
  for (const auto& v : channel_views)
    if (v.channel_name == name) return v.channel_id;
  return std::nullopt;
}

std::optional<LiveQuestion> HubModel::open_question_for(std::uint64_t channel) const {
  if (questions.empty()) return std::nullopt;
  auto id = channel_id_of(channel);
  if (!id) return std::nullopt;
  for (const auto& s : sessions) {
    // A session without an input channel never compares equal. The first session that reads this
    // channel decides the answer, even when it has no open question.
    if (s.input_channel_id != *id) continue;
    auto it = questions.find(s.session_id);
    if (it == questions.end()) return std::nullopt;
    return it->second.question;
  }
  return std::nullopt;
}

// Not const: interning gives the channel a handle if it has none yet.
std::optional<std::uint64_t> HubModel::session_channel(std::string_view session_id) {
  for (const auto& s : sessions) {
    if (s.session_id != session_id) continue;
    if (!s.input_channel_id) return std::nullopt;
    return channel_ids.intern(*s.input_channel_id);
  }
  return std::nullopt;
}

Author HubModel::session_author(std::string_view session_id) const {
  // The id doubles as the name, so an unknown or unnamed session still shows something.
  Author a{1, std::string(session_id), std::string(session_id), 1, 0};
  for (const auto& s : sessions) {
    if (s.session_id != session_id) continue;
    if (!s.name.empty()) a.name = s.name;
    break;
  }
  return a;
}

// ---- attachments ----------------------------------------------------------------

void replace_attachment(hub::ItemStore& items, std::uint64_t id, hub::ItemExtra attachment) {
  items.replace_extra(id, std::move(attachment));
}

Author author_of(const hub::TranscriptItem& item) {
  const Author* a = nullptr;
  if (const auto* e = item.extra_as<EventAttachment>()) a = &e->author;
  else if (const auto* l = item.extra_as<LiveAttachment>()) a = &l->author;
  // An attached author of variant 2 is also swapped for the placeholder, so callers see one form
  // of "nobody" whatever its fields held.
  if (a == nullptr || a->variant == 2) return Author{2, {}, "?", 0, 0};
  return *a;
}

namespace live {

std::vector<std::pair<std::string, std::string>> collect_sessions(const HubModel& model) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : model.channel_rows) {
    // Skips direct conversations and sessions' own channels.
    if (row.kind > 1) continue;
    if (auto e = transcript::channel_entry(model, row)) out.push_back(std::move(*e));
  }
  return out;
}

}  // namespace live

namespace transcript {

// Answers nothing when the row's handle has no interned text, and the caller above then leaves
// that row out.
std::optional<std::pair<std::string, std::string>> channel_entry(const HubModel& model, const ChannelRow& row) {
  auto id = model.channel_id_of(row.channel);
  if (!id) return std::nullopt;
  return std::pair{std::move(*id), row.title};
}

}  // namespace transcript

}  // namespace tavrin_hub
