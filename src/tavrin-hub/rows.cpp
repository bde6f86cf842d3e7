// Rail rows, session rows and the pane's view of the model.
#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "hub/model.hpp"
#include "tavrin-hub/model.hpp"

namespace tavrin_hub {
namespace {

namespace cat = pipeline::catalogue;

// The pointer returned points into the caller's span, so it holds only while that storage is
// unchanged. People without an id are passed over, and null means nobody matched.
const User* user_with_id(std::span<const User> people, std::uint32_t id) {
  for (const User& u : people)
    if (u.id && u.id->value == id) return &u;
  return nullptr;
}

}  // namespace

// Rows keep the order of channel_views, and a view that fails its kind's checks gets no row. They
// are built in a local vector, so channel_rows keeps its former content until the final move.
void HubModel::rebuild_channel_rows() {
  // Stays empty when the user isn't in people or their entry has no id. Then no direct row is
  // shown and no session counts as the viewer's own.
  std::optional<std::uint32_t> viewer_id;
  for (const User& u : people) {
    if (u.principal.text != user) continue;
    if (u.id) viewer_id = u.id->value;
    break;
  }
  const std::string own_mailbox = cat::email_path(user);
  std::vector<ChannelRow> rows;
  rows.reserve(channel_views.size());
  // The Agents rows, each with when its session was first seen.
  std::vector<std::pair<std::size_t, std::uint64_t>> agent_rows;
  for (const ChannelView& v : channel_views) {
    ChannelRow row;
    std::vector<std::pair<std::uint64_t, std::string>> extra;
    // Values 0 and 1 share the first branch, 2 is a direct conversation, and anything higher is
    // treated as a session channel and stored as kind 3.
    const auto k = static_cast<std::uint8_t>(v.kind);
    if (k <= 1) {
      if (v.listed != 1 || !cat::email_visible(v.channel_type, v.channel_name, user)) continue;
      // The viewer's own mailbox skips the grant check. Until grants_known is set, grants hide
      // nothing here.
      if (v.channel_name != own_mailbox && grants_known && !tavrin::asset::can_read_channel(grants, v.channel_id))
        continue;
      row.title = std::string(cat::parse_key(v.channel_name));
      row.kind = k;
    } else if (k == 2) {
      auto ids = cat::parse_direct(v.channel_name);
      if (!ids || !viewer_id || (*viewer_id != ids->first && *viewer_id != ids->second)) continue;
      // With ids 4 and 9 and viewer 9, the other is 4. A pair holding the viewer twice gives the
      // viewer.
      const std::uint32_t other = ids->first == *viewer_id ? ids->second : ids->first;
      const User* o = user_with_id(people, other);
      row.title = o ? o->display : v.channel_name;
      // Both sides are added as participants even if the view's member list lacks them. The 0
      // matches the tag given to non-session members below, which the duplicate check relies on.
      for (std::uint32_t id : {ids->first, ids->second})
        if (const User* u = user_with_id(people, id)) extra.emplace_back(0, u->principal.text);
      row.kind = 2;
    } else {
      const SessionRecord* session = nullptr;
      // Sessions are matched by input channel alone, and the first match wins. A channel that is
      // just a session's output gets no row.
      for (const auto& s : sessions)
        if (s.input_channel_id == v.channel_id) {
          session = &s;
          break;
        }
      if (session == nullptr) continue;
      const bool own = viewer_id && session->user_id && *session->user_id == std::int64_t(*viewer_id);
      if (grants_known && !own && !tavrin::asset::can_read_session(grants, session->session_id)) continue;
      row.title = session->name.empty() ? v.channel_name : session->name;
      row.kind = 3;
      const auto seen = session_seen.find(session->session_id);
      // rows.size() is the index this row is about to take, so nothing between here and the push
      // may skip the row. A session missing from session_seen uses the map's size as its sort key.
      agent_rows.emplace_back(rows.size(), seen != session_seen.end() ? seen->second : session_seen.size());
    }
    for (const auto& m : v.members) row.members.emplace_back(m.is_session ? 1 : 0, m.id);
    // Checking after each push also drops a repeat within extra itself.
    for (auto& e : extra)
      if (std::find(row.members.begin(), row.members.end(), e) == row.members.end())
        row.members.push_back(std::move(e));
    row.channel = channel_ids.intern(v.channel_id);
    row.deletable = tavrin::asset::can_delete_channel(grants, v.channel_id);
    rows.push_back(std::move(row));
  }
  // Sessions go by their agent's name, so two conversations with one
  // assistant (a second review, a New) would read alike under Agents: the
  // later ones are told apart by their number, in the order they started
  // ("Agent Creator", "Agent Creator (2)", ...).
  std::stable_sort(agent_rows.begin(), agent_rows.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  std::map<std::string, std::size_t, std::less<>> named;
  for (const auto& [index, seen] : agent_rows) {
    // The count is taken on the title before its suffix is added, so a third "Agent Creator"
    // becomes "Agent Creator (3)", not a suffix on a suffix.
    const std::size_t n = ++named[rows[index].title];
    if (n > 1) rows[index].title += fmt::format(" ({})", n);
  }
  channel_rows = std::move(rows);
}

// Tries the channel's own row first, then a session using the channel, then the name of a kind 0
// or 1 channel. Any other id gives nullopt.
std::optional<std::string> HubModel::rail_title(std::string_view channel_id) const {
  const auto row_title = [&](std::string_view id) -> std::optional<std::string> {
    const std::optional<std::uint64_t> handle = channel_ids.lookup(id);
    // An id can have a handle yet no row, so the search below may still come up empty.
    if (!handle) return std::nullopt;
    for (const ChannelRow& row : channel_rows)
      if (row.channel == *handle) return row.title;
    return std::nullopt;
  };
  if (std::optional<std::string> title = row_title(channel_id)) return title;
  for (const SessionRecord& s : sessions) {
    if (s.input_channel_id != channel_id && s.output_channel_id != channel_id) continue;
    // An output channel borrows the title of its session's input row, including any number added
    // to it. The bare session name is the fallback, and an unnamed session lets the search go on.
    if (s.input_channel_id)
      if (std::optional<std::string> title = row_title(*s.input_channel_id)) return title;
    if (!s.name.empty()) return s.name;
  }
  for (const ChannelView& v : channel_views)
    if (v.channel_id == channel_id && static_cast<std::uint8_t>(v.kind) <= 1)
      return std::string(cat::parse_key(v.channel_name));
  return std::nullopt;
}

// Yields just the sessions that are busy or have a question waiting, and whose input channel
// already has a handle.
std::vector<SessionRow> HubModel::session_rows() const {
  std::vector<SessionRow> out;
  for (const auto& s : sessions) {
    if (!s.input_channel_id) continue;
    auto channel = channel_ids.lookup(*s.input_channel_id);
    if (!channel) continue;
    // States 0 and 1 become activity 1 and 2. State 2, or no recorded state, leaves the session
    // idle. Any other state keeps activity 0 but still counts as not idle, so its row is kept.
    std::uint8_t activity = 0;
    bool idle = true;
    if (auto it = conversation_states.find(s.session_id); it != conversation_states.end()) {
      switch (it->second) {
        case 0: activity = 1, idle = false; break;
        case 1: activity = 2, idle = false; break;
        case 2: break;
        default: idle = false; break;
      }
    }
    std::optional<LiveQuestion> q;
    if (auto it = questions.find(s.session_id); it != questions.end()) q = it->second.question;
    if (idle && !q) continue;
    out.push_back(SessionRow{std::move(q), *channel, activity});
  }
  return out;
}

// Works from channel_rows, so it reflects the last rebuild_channel_rows, numbered titles included.
std::vector<hub::Conversation> HubModel::conversations() const {
  std::vector<hub::Conversation> out;
  out.reserve(channel_rows.size());
  for (const auto& r : channel_rows) {
    hub::Conversation c;
    c.name = r.title;
    for (const auto& [variant, key] : r.members) c.participants.push_back({std::int32_t(variant), key});
    // The same handle goes into PendingQuestion::conversation in pane_view, which lets a pending
    // entry be tied to its conversation.
    c.id = r.channel;
    c.flag = r.deletable ? 1 : 0;
    c.kind = r.kind;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<hub::Person> HubModel::pane_people() const {
  std::vector<hub::Person> out;
  out.reserve(members.size());
  for (const auto& m : members) {
    hub::Person p;
    p.member = {std::int32_t(m.variant), m.key};
    p.name = m.name;
    p.first_flag = m.flag != 0;
    p.third_flag = m.has_photo;
    out.push_back(std::move(p));
  }
  return out;
}

hub::HubView HubModel::pane_view(const hub::HubState& state, hub::Selection selection,
                                 const KindStyles& styles) const {
  hub::ItemKindTable kinds;
  for (const auto& [name, s] : styles)
    kinds.emplace(name, hub::KindEntry{std::uint8_t(s.action), std::string(s.label), std::uint8_t(s.shown ? 1 : 0),
                                       std::uint8_t(s.counts_unread ? 1 : 0)});
  std::vector<hub::PendingQuestion> pending;
  for (auto& row : session_rows()) {
    hub::PendingQuestion p;
    if (row.question) {
      hub::Question q;
      q.id = row.question->correlation_id;
      // The names cross over here: the model's description becomes the prompt, and its summary
      // becomes the pane's description.
      q.prompt = row.question->description;
      for (const auto& [key, label] : row.question->choices) q.choices.push_back({key, label});
      q.description = row.question->summary;
      p.question = std::move(q);
    }
    p.conversation = row.channel;
    p.activity = row.activity;
    pending.push_back(std::move(p));
  }
  const auto convs = conversations();
  const auto persons = pane_people();
  const hub::LocalUser local{0, user, viewer.display};
  return hub::model::build_view(items, convs, persons, local, state, selection, kinds, pending);
}

}  // namespace tavrin_hub
