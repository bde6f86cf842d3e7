// LiveHub: construction, the intake of session events, `follow` and the
// view updates it hands to the model.
#include "tavrin-hub/live.hpp"

#include <algorithm>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin/commands.hpp"

namespace tavrin_hub {
namespace {

constexpr std::string_view kTopics[] = {"agent", "sessionEvents", "channel", "admin", "schedulerEvents"};

// The same state: the same kind with the same payload.
bool same_connection(const ConnectionState& a, const ConnectionState& b) { return a == b; }

// A frame past the size cap is dropped here, before the store sees it, with
// one warning; what was ingested before stays.
bool within_cap(const tavrin::Frame& frame) {
  if (frame.body.size() <= kMaxFrameBytes) return true;
  base::log::warn(kLiveLog, "[tavrin-hub] frame {} dropped: its body of {} bytes passes the {} byte cap",
                  base::log_safe(frame.type, kLiveLogCap), frame.body.size(), kMaxFrameBytes);
  return false;
}

}  // namespace

LiveHub::LiveHub(std::shared_ptr<auth::SessionShared> s)
    : connection(connection::Connecting{}), session(std::move(s)), kind_styles(transcript::kind_defaults()) {
  views = register_hub_views(registry, kernel.store());
}

bool LiveHub::offer_event(std::vector<User> people) {
  if (!model) return false;
  model->set_people(std::move(people));
  people_dirty = true;
  return true;
}

bool LiveHub::set_grants(std::vector<Grant> grants) { return model ? model->set_grants(std::move(grants)) : false; }

void LiveHub::ingest(std::vector<kernel::IngestItem> items) {
  const kernel::IngestReport report = kernel.ingest(std::move(items), now);
  registry.refresh(report.changed, kernel.store());
  // What the lost session left is held until the new one writes it again;
  // a view whose held state flips joins the changed set, so it is read
  // below like a recomputed one.
  registry.set_held(report.held, true);
  registry.set_held(report.released, false);
  note_subscription_answers(report.subscriptions);
}

void LiveHub::note_subscription_answers(const std::vector<kernel::SubscriptionAnswer>& answers) {
  using Kind = kernel::SubscriptionAnswer::Kind;
  for (const kernel::SubscriptionAnswer& a : answers) {
    const auto it = follow_tickets.find(a.ticket);
    if (it == follow_tickets.end()) continue;  // a topic: no history to read
    const std::string id = it->second;
    follows_awaited.erase(id);
    if (a.kind == Kind::Refused) {
      // Not followed on this connection: what its page holds is what the
      // hub sees of it. A first refusal ends the kept frame too, and then
      // no later registration waits for it.
      base::log::warn(kLiveLog,
                      "[tavrin-hub] subscription of channel {} refused: its messages do not reach the hub; its "
                      "history is read",
                      base::log_safe(id, kLiveLogCap));
      const auto& kept = kernel.pending().retained();
      if (std::none_of(kept.begin(), kept.end(), [&](const kernel::RetainedFrame& r) { return r.ticket == a.ticket; }))
        follow_tickets.erase(it);
    } else if (a.kind == Kind::Unanswered) {
      base::log::warn(kLiveLog, "[tavrin-hub] subscription of channel {} not answered in time; its history is read now",
                      base::log_safe(id, kLiveLogCap));
    }
    if (std::find(replay_due.begin(), replay_due.end(), id) == replay_due.end()) replay_due.push_back(id);
  }
}

void LiveHub::follow_channel(std::string channel_id, std::uint64_t at) {
  fresh_follows.push_back(channel_id);
  if (kernel.ready()) {
    issue_follow(std::move(channel_id), at);
  } else {
    follows_unsent.push_back(std::move(channel_id));
  }
}

void LiveHub::issue_follow(std::string channel_id, std::uint64_t at) {
  const std::uint64_t ticket =
      kernel.issue(tavrin::commands::subscribe_channel(channel_id, static_cast<std::int64_t>(at)), at);
  follows_awaited.insert(channel_id);
  follow_tickets.emplace(ticket, std::move(channel_id));
}

FollowResult LiveHub::follow(std::uint64_t now_ms, std::vector<kernel::IngestItem> replayed) {
  now = now_ms;
  FollowResult result;
  const ConnectionState was = connection;
  const std::optional<std::string> redirect_was = redirect;

  std::vector<kernel::IngestItem> items;
  // A model made in this call takes every view as it stands: what the store
  // learned before the registration never shows as a change again.
  bool model_made = false;
  for (SessionEvent& event : std::exchange(inbox, {})) {
    if (auto* a = std::get_if<auth::event::Authenticated>(&event)) {
      user = a->user_email;
      if (!model) {
        model.emplace(a->user_email);
        model_made = true;
        assistants.emplace_back(Assistant::Orchestrator, AssistantSession(a->user_email, profiles::orchestrator()));
      }
      connection = connection::Ready{a->user_email};
      redirect.reset();
      fresh_follows.assign(subscribed.begin(), subscribed.end());
      // The kernel sends every kept subscription again: each followed
      // channel's history waits for the answer to its copy.
      follows_awaited.clear();
      for (const auto& [ticket, id] : follow_tickets) follows_awaited.insert(id);
      people_dirty = true;
      channels_changed = true;
      result.registered = true;
      items.emplace_back(kernel::Registered{a->user_email, a->server_version});
    } else if (auto* m = std::get_if<auth::event::Message>(&event)) {
      auth::session::ServerMessage& msg = m->message;
      if (const auto* r = std::get_if<auth::session::Redirect>(&msg.body)) {
        redirect = r->correlation_id;
      } else if (std::holds_alternative<auth::session::Registration>(msg.body)) {
        // The session acted on it already; the store has nothing to learn.
      } else if (msg.type_id != "ServerHeartbeat") {
        // The session's reading goes in with the text, so the kernel routes
        // the frame without reading it again (a message the session did not
        // read has none, and is read from its text).
        kernel::ReadFrame read{tavrin::Frame{std::move(msg.type_id), std::move(msg.text)}, std::move(msg.document),
                               std::nullopt};
        if (within_cap(read.frame)) items.emplace_back(std::move(read));
      }
    } else if (std::holds_alternative<auth::event::Disconnected>(event)) {
      if (auto* r = std::get_if<connection::Ready>(&connection)) connection = connection::Lost{std::move(r->user)};
      redirect.reset();
      items.emplace_back(kernel::Break{});
    } else if (auto* rc = std::get_if<auth::event::Reconnecting>(&event)) {
      if (auto* r = std::get_if<connection::Ready>(&connection)) {
        connection = connection::Lost{std::move(r->user)};
      } else if (!std::holds_alternative<connection::Lost>(connection)) {
        connection = connection::Reconnecting{rc->attempt};
      }
      redirect.reset();
      items.emplace_back(kernel::Break{});
    }
  }
  for (kernel::IngestItem& item : replayed) {
    const tavrin::Frame* f = std::get_if<tavrin::Frame>(&item);
    if (const auto* read = std::get_if<kernel::ReadFrame>(&item)) f = &read->frame;
    if (f != nullptr && !within_cap(*f)) continue;
    items.push_back(std::move(item));
  }
  ingest(std::move(items));

  bool applied = false;
  if (kernel.ready() && !topics_subscribed) {
    for (std::string_view topic : kTopics)
      kernel.issue(tavrin::commands::subscribe_channel(topic, static_cast<std::int64_t>(now)), now);
    topics_subscribed = true;
  }
  if (kernel.ready())
    for (std::string& id : std::exchange(follows_unsent, {})) issue_follow(std::move(id), now);
  const bool channels_moved = model_made || registry.is_changed(views.channel_views.key);
  if ((channels_moved || people_dirty) && kernel.ready()) select_channels();

  if (model) {
    if (channels_moved) {
      if (const auto* rows = registry.get<pipeline::catalogue::ChannelRows>(views.channel_views.key)) {
        model->set_channel_views(*rows);
        applied = true;
      }
    }
    if (model_made || registry.is_changed(views.transcript_events.key)) {
      if (const auto* rows = registry.get<pipeline::catalogue::TranscriptRows>(views.transcript_events.key)) {
        model->set_events(*rows);
        applied = true;
        result.transcripts_changed = true;
      }
    }
    if (model_made || registry.is_changed(views.session_list.key)) {
      if (const auto* rows = registry.get<pipeline::catalogue::SessionRows>(views.session_list.key)) {
        model->set_sessions(*rows);
        applied = true;
        if (!assistants.empty()) {
          std::vector<std::string> ids;
          ids.reserve(rows->size());
          for (const SessionRecord& s : *rows) ids.push_back(s.session_id);
          for (auto& [kind, s] : assistants) s.check_ended(ids);
        }
      }
    }
    applied |= apply_views(model_made);

    std::vector<kernel::IngestItem> echoes = lapse_questions();
    if (!echoes.empty()) {
      ingest(std::move(echoes));
      apply_views();
      applied = true;
    }
    recompute_lapse_deadline();
    // What was kept while the session was down goes out now, and what the
    // service's copies replaced leaves.
    applied |= flush_outbox();
    applied |= settle_outbox();
  }

  for (std::size_t i = 0; i < assistants.size(); ++i) applied |= run_command(i, now);

  result.connection_changed = !same_connection(was, connection) || redirect != redirect_was;
  result.changed = applied || result.connection_changed;
  return result;
}

void LiveHub::select_channels() {
  std::optional<std::string_view> signed_in;
  if (const auto* r = std::get_if<connection::Ready>(&connection)) signed_in = r->user;
  if (const auto* l = std::get_if<connection::Lost>(&connection)) signed_in = l->user;
  std::optional<std::uint32_t> user_id;
  if (model) {
    for (const User& p : model->people)
      if (p.principal.text == model->user) {
        if (p.id) user_id = p.id->value;
        break;
      }
  }
  std::vector<std::string> fresh;
  kernel.store().channel.for_each([&](const std::string&, const pipeline::ChannelEntry& c) {
    if (subscribed.contains(c.channel_id)) return;
    if (!pipeline::catalogue::channel_visible(c.channel_name, c.channel_type, signed_in, user_id)) return;
    fresh.push_back(c.channel_id);
  });
  for (std::string& id : fresh) {
    if (!subscribed.insert(id).second) continue;
    follow_channel(std::move(id), now);
  }
  people_dirty = false;
}

bool LiveHub::apply_views() { return apply_views(false); }

bool LiveHub::apply_views(bool all) {
  if (!model) return false;
  bool applied = false;
  if (all || registry.is_changed(views.conversation_states.key)) {
    if (const auto* rows = registry.get<pipeline::catalogue::ConversationRows>(views.conversation_states.key)) {
      model->set_conversation_states(*rows);
      applied = true;
    }
  }
  if (all || registry.is_changed(views.live_turns.key)) {
    if (const auto* rows = registry.get<pipeline::catalogue::LiveTurnRows>(views.live_turns.key)) {
      model->set_live_turns(*rows);
      applied = true;
    }
  }
  if (all || registry.is_changed(views.user_choices.key)) {
    if (const auto* rows = registry.get<pipeline::catalogue::UserChoiceRows>(views.user_choices.key)) {
      model->set_user_choices(*rows);
      applied = true;
    }
  }
  return applied;
}

std::vector<kernel::IngestItem> LiveHub::lapse_questions() {
  std::vector<kernel::IngestItem> out;
  // A cancel cannot leave while the session is down; the question is
  // looked at again once the kernel is Ready instead of failing (and
  // logging) on every frame until then.
  if (!model || !kernel.ready()) return out;
  std::vector<std::string> lapsed;
  for (const auto& [session_id, open] : model->questions) {
    if (open.question.expires_at > now) continue;
    const bool assistant_owned = std::any_of(assistants.begin(), assistants.end(), [&](const auto& a) {
      const auto* l = a.second.live();
      return l != nullptr && l->session_id == session_id;
    });
    if (!assistant_owned) lapsed.push_back(open.question.correlation_id);
  }
  std::sort(lapsed.begin(), lapsed.end());  // the map's order is not stable across runs
  for (const std::string& id : lapsed) {
    base::log::info(kLiveLog, "[tavrin-hub] question {} lapsed; cancelling (the Java auto-cancel)",
                    base::log_safe(id, kLiveLogCap));
    if (auto item = answer_open_question(id, std::nullopt, std::nullopt, false)) out.push_back(std::move(*item));
  }
  return out;
}

void LiveHub::recompute_lapse_deadline() {
  lapse_deadline.reset();
  if (!model) return;
  for (const auto& [session_id, open] : model->questions) {
    const std::uint64_t at = open.question.expires_at;
    if (at > now && (!lapse_deadline || at < *lapse_deadline)) lapse_deadline = at;
  }
}

std::optional<PaneRefresh> LiveHub::pane_refresh(std::optional<std::uint64_t> selection, bool follows_rail) const {
  if (!model) return std::nullopt;
  PaneRefresh out;
  if (!selection && follows_rail) {
    hub::HubView first = model->pane_view(hub_state, hub::Selection{}, kind_styles);
    if (!first.rail_entries.empty()) {
      out.select_first = first.rail_entries.front().id;
      selection = out.select_first;
    }
  }
  out.view = model->pane_view(hub_state, hub::Selection{selection.has_value(), selection.value_or(0)}, kind_styles);
  return out;
}

}  // namespace tavrin_hub
