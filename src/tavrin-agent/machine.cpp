// Index: decode; session items and watched events; requests and jobs; the
// watch; tick and command completions; job step and grants; session rows.
#include "tavrin-agent/machine.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "auth/path_segment.hpp"
#include "auth/reply_text.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "json/json.hpp"
#include "pipeline/catalogue.hpp"
#include "tavrin/grants.hpp"
#include "tavrin/replies.hpp"

namespace tavrin_agent {

namespace {

constexpr std::string_view kTag = "[tavrin-agent]";

std::uint64_t unsigned_now(std::int64_t now) { return now < 0 ? 0 : static_cast<std::uint64_t>(now); }

// The session ids as the grants write them: a session id is text, so it is
// kept byte for byte (never read as a number).
std::optional<SessionIdSet> grant_set(std::string_view body, std::string_view grant_type, std::string* error) {
  auto ids = tavrin::asset::granted_resource_ids(body, grant_type, "SESSION");
  if (!ids) {
    *error = ids.error();
    return std::nullopt;
  }
  return SessionIdSet(ids->begin(), ids->end());
}

// The text as it appears inside a JSON string, so that the watch's
// pre-filter finds ids the service wrote with escapes.
std::string json_escaped(std::string_view text) {
  std::string quoted;
  json::write_string(quoted, text);
  return quoted.substr(1, quoted.size() - 2);
}

bool mentions(std::string_view body, std::string_view text) {
  if (body.find(text) != std::string_view::npos) return true;
  const std::string escaped = json_escaped(text);
  return escaped != text && body.find(escaped) != std::string_view::npos;
}

}  // namespace

// ---- decode ------------------------------------------------------------------

AgentOutcome AgentMachine::decode(AgentJob kind, RequestId id, const auth::RestOutcome& reply) {
  switch (kind) {
    case AgentJob::Identity:
      return agent_outcome::Identity{wire::decode_identity_reply(reply)};
    case AgentJob::Grants: {
      const auto* r = std::get_if<auth::outcome::Reply>(&reply);
      if (!r || r->status < 200 || r->status > 299) {
        base::log::warn(kMachineLog,
                        "{} the grants fetch failed ({}); nothing is deletable or operable and the list keeps its last "
                        "word until the next refetch",
                        kTag, base::log_safe(auth::failure_text(reply)));
        return agent_outcome::Grants{};
      }
      std::string error;
      GrantSets sets;
      auto read = grant_set(r->body, "READ", &error);
      auto del = read ? grant_set(r->body, "DELETE", &error) : std::nullopt;
      auto write = del ? grant_set(r->body, "WRITE", &error) : std::nullopt;
      if (!write) {
        base::log::warn(kMachineLog,
                        "{} undecodable grants ({}); nothing is deletable or operable and the list keeps its last word "
                        "until the next refetch",
                        kTag, base::log_safe(error));
        return agent_outcome::Grants{};
      }
      return agent_outcome::Grants{GrantSets{std::move(*read), std::move(*del), std::move(*write)}};
    }
    case AgentJob::RunningState: {
      auto text = wire::reply_text(reply);
      if (!text) return agent_outcome::RunningState{id, std::unexpected(text.error())};
      return agent_outcome::RunningState{id, {}};
    }
    case AgentJob::Deploy:
      return agent_outcome::Deploy{id, wire::decode_deploy_reply(reply)};
    case AgentJob::Memory:
      return agent_outcome::Memory{id, wire::decode_memory_reply(reply)};
    case AgentJob::Payload:
      return agent_outcome::Payload{id, wire::decode_payload_reply(reply)};
  }
  return agent_outcome::Identity{};
}

std::optional<auth::FinishStep> AgentMachine::job_decoder(std::uint64_t job) const {
  const auto it = jobs_.find(job);
  if (it == jobs_.end()) return std::nullopt;
  const Job j = it->second;
  return auth::FinishStep([j](auth::RestOutcome reply) -> std::optional<auth::Payload> {
    return auth::Payload::of(AgentOutcome(AgentMachine::decode(j.kind, j.id, reply)));
  });
}

void AgentMachine::decode_inline(std::uint64_t job, const auth::RestReply& reply) {
  const auto it = jobs_.find(job);
  if (it == jobs_.end()) {
    base::log::warn(kMachineLog, "{} rest reply for an unknown job #{}; dropped", kTag, job);
    return;
  }
  on_job_outcome(job, decode(it->second.kind, it->second.id, reply.outcome));
}

// ---- session items -------------------------------------------------------------

void AgentMachine::note_changes(const kernel::IngestReport& report) {
  if (report.changed.contains(pipeline::slot_name::session) || report.changed.contains(pipeline::slot_name::channel)) {
    sessions_changed_ = true;
  }
  if (std::ranges::any_of(bt_view_.reads, [&](std::string_view slot) { return report.changed.contains(slot); })) {
    bt_rows_ = std::get<pipeline::catalogue::BtStateRows>(bt_view_.build(kernel_.store()));
    watch_state_changed_ = true;
  }
}

void AgentMachine::ingest_frames(std::vector<kernel::IngestItem>& batch) {
  if (batch.empty()) return;
  note_changes(kernel_.ingest(std::exchange(batch, {}), unsigned_now(now_)));
}

void AgentMachine::on_items(std::vector<machine_shell::SessionItem> items) {
  std::vector<kernel::IngestItem> batch;
  for (machine_shell::SessionItem& item : items) {
    if (auto* m = std::get_if<auth::event::Message>(&item)) {
      // The session's reading of the frame goes on with it, so that neither
      // the watch nor the kernel reads an asset frame or a watched event
      // again.
      tavrin::Frame frame{std::move(m->message.type_id), std::move(m->message.text)};
      watched_event(frame, m->message.document.get());
      batch.emplace_back(kernel::ReadFrame{std::move(frame), std::move(m->message.document), std::nullopt});
      continue;
    }
    ingest_frames(batch);
    if (auto* a = std::get_if<auth::event::Authenticated>(&item)) {
      ready_ = true;
      std::vector<kernel::IngestItem> one;
      one.emplace_back(kernel::Registered{a->user_email, a->server_version});
      note_changes(kernel_.ingest(std::move(one), unsigned_now(now_)));
      if (connection_ != 1) {
        connection_ = 1;
        connection_changed_ = true;
      }
      on_authenticated();
    } else {
      ready_ = false;
      std::vector<kernel::IngestItem> one;
      one.emplace_back(kernel::Break{});
      note_changes(kernel_.ingest(std::move(one), unsigned_now(now_)));
      if (connection_ != 2) {
        connection_ = 2;
        connection_changed_ = true;
      }
    }
  }
  ingest_frames(batch);
}

void AgentMachine::on_authenticated() {
  watch_subscription_.reset();
  watch_channel_.reset();
  watch_wanted_ = watch_target_.has_value();
  identity_wanted_ = true;
  // The fetch a sign-in makes replaces a retry still waiting.
  grants_retry_.cancel();
  for (AgentRequest& r : std::exchange(deferred_, {})) on_request(std::move(r));
  resolve_watch();
}

void AgentMachine::watched_event(const tavrin::Frame& frame, const json::Value* document) {
  if (!watch_channel_ || !watch_target_ || frame.type != "EventNotificationDTO") return;
  if (!mentions(frame.body, *watch_channel_) || !mentions(frame.body, *watch_target_)) return;
  auto event = document ? wire::event_summary(frame.type, *document) : wire::event_summary(frame.type, frame.body);
  if (!event || event->channel_id != *watch_channel_ || event->source_id != *watch_target_) return;
  pending_updates_.emplace_back(agent_update::WatchEvent{*watch_target_, std::move(event->event_id),
                                                         std::move(event->event_type), std::move(event->summary),
                                                         event->timestamp, event->is_status});
}

// ---- requests and jobs -----------------------------------------------------------

void AgentMachine::on_request(AgentRequest request) {
  if (auto* w = std::get_if<agent_request::Watch>(&request)) {
    set_watch(std::move(w->session_id));
    return;
  }
  if (!ready_) {
    deferred_.push_back(std::move(request));
    return;
  }
  execute(std::move(request));
}

void AgentMachine::fail_request(AgentJob kind, RequestId id, AgentError error) {
  switch (kind) {
    case AgentJob::Memory:
      pending_updates_.emplace_back(agent_update::Memory{id, std::unexpected(std::move(error))});
      break;
    default:
      pending_updates_.emplace_back(agent_update::Done{id, std::unexpected(std::move(error))});
      break;
  }
}

std::optional<std::string> AgentMachine::session_path(std::string_view session_id, std::string_view suffix,
                                                      AgentJob kind, RequestId id) {
  auto segment = auth::rest::path_segment(session_id);
  if (!segment) {
    const std::string_view why = auth::rest::segment_error_text(segment.error());
    base::log::warn(kMachineLog, "{} session id {} refused as a path segment ({})", kTag,
                    base::debug_quote(session_id), why);
    fail_request(kind, id, agent_error::Rejected{fmt::format("invalid session id: {}", why)});
    return std::nullopt;
  }
  return fmt::format("/api/session/{}{}", *segment, suffix);
}

void AgentMachine::queue_job(AgentJob kind, RequestId id, auth::RestRequest request) {
  const std::uint64_t job = ++next_job_;
  jobs_[job] = Job{kind, id};
  rest_.push_back(machine_shell::OutboundRest{job, std::move(request)});
}

std::uint64_t AgentMachine::issue(tavrin::Command command) { return kernel_.issue(std::move(command), unsigned_now(now_)); }

void AgentMachine::execute(AgentRequest request) {
  std::visit(
      [&](auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, agent_request::RunningState>) {
          auto path = session_path(r.session_id, "", AgentJob::RunningState, r.id);
          if (!path) return;
          auth::RestRequest req;
          req.method = auth::RestMethod::Patch;
          req.path = std::move(*path);
          req.priority = 1;
          req.body = wire::running_state_body(r.paused);
          queue_job(AgentJob::RunningState, r.id, std::move(req));
        } else if constexpr (std::is_same_v<T, agent_request::Remove>) {
          ++correlation_;
          const std::uint64_t ticket = issue(
              tavrin::commands::remove_session(r.session_id, fmt::format("remove-{}-{}", r.session_id, correlation_)));
          commands_[ticket] = CommandEntry{AgentCommand::Remove, r.id};
        } else if constexpr (std::is_same_v<T, agent_request::Deploy>) {
          queue_job(AgentJob::Deploy, r.id,
                    wire::deploy_call(r.agent_name, r.session_name, r.description, r.allow_multiple));
        } else if constexpr (std::is_same_v<T, agent_request::Memory>) {
          auto path = session_path(r.session_id, "/memory", AgentJob::Memory, r.id);
          if (!path) return;
          auth::RestRequest req;
          req.path = std::move(*path);
          req.priority = 1;
          queue_job(AgentJob::Memory, r.id, std::move(req));
        } else if constexpr (std::is_same_v<T, agent_request::Payload>) {
          auth::RestRequest req;
          req.path = "/api/asset-payload";
          req.priority = 1;
          req.add_query("payloadURI", r.payload_uri);
          queue_job(AgentJob::Payload, r.id, std::move(req));
        }
      },
      request);
}

// ---- the watch -------------------------------------------------------------------

void AgentMachine::set_watch(std::optional<std::string> target) {
  if (target == watch_target_) return;
  ++watch_generation_;
  watch_target_ = std::move(target);
  last_watch_state_.reset();
  watch_channel_.reset();
  if (watch_subscription_) release_subscription(*std::exchange(watch_subscription_, std::nullopt));
  if (!watch_target_) {
    notices_.emplace_back(std::nullopt);
    watch_wanted_ = false;
  } else {
    watch_wanted_ = true;
  }
  resolve_watch();
}

void AgentMachine::release_subscription(std::string subscription_id) {
  ++correlation_;
  const std::uint64_t ticket = issue(tavrin::commands::unsubscribe_channel(
      subscription_id, fmt::format("unwatch-{}-{}", subscription_id, correlation_)));
  commands_[ticket] = CommandEntry{AgentCommand::Unwatch, 0};
}

void AgentMachine::resolve_watch() {
  if (!watch_wanted_ || !ready_) return;
  if (!watch_target_) {
    watch_wanted_ = false;
    return;
  }
  const tavrin::SessionEntry* found = kernel_.store().session.get(*watch_target_);
  if (!found || !found->output_channel_id || found->output_channel_id->empty()) return;
  watch_wanted_ = false;
  watch_channel_ = *found->output_channel_id;
  notices_.emplace_back(*watch_channel_);
  const std::uint64_t ticket =
      issue(tavrin::commands::subscribe_channel_types(*watch_channel_, {}, stamps_.next(now_)));
  commands_[ticket] = CommandEntry{AgentCommand::Watch, watch_generation_};
}

void AgentMachine::publish_watch_state() {
  if (!watch_target_) return;
  const auto found = std::ranges::lower_bound(bt_rows_, *watch_target_, {}, [](const auto& row) -> const std::string& {
    return row.first;
  });
  if (found == bt_rows_.end() || found->first != *watch_target_) return;
  const pipeline::BtStateEntry* bt = &found->second;
  auto state = std::make_tuple(bt->path, bt->at, static_cast<std::uint8_t>(bt->status));
  if (last_watch_state_ == state) return;
  last_watch_state_ = state;
  pending_updates_.emplace_back(
      agent_update::WatchState{*watch_target_, std::get<0>(state), std::get<1>(state), std::get<2>(state)});
}

// ---- tick and command completions ---------------------------------------------

void AgentMachine::tick(std::int64_t now) {
  now_ = now;
  // An empty ingest expires the commands whose deadline has passed (none of
  // those issued below can be due yet, so doing it first changes nothing
  // for them) and flushes what was written into the store outside a batch.
  note_changes(kernel_.ingest({}, unsigned_now(now_)));
  if (kernel_.ready() && !agent_channel_subscribed_) {
    issue(tavrin::commands::subscribe_channel("agent", stamps_.next(now_)));
    agent_channel_subscribed_ = true;
  }
  if (grants_retry_.take(now_)) {
    base::log::info(kMachineLog, "{} fetching the identity and grants again (attempt {})", kTag,
                    grants_retry_.failures() + 1);
    identity_wanted_ = true;
  }
  if (ready_ && identity_wanted_ && !identity_in_flight()) {
    identity_wanted_ = false;
    auth::RestRequest req;
    req.path = "/api/auth/user/id/0";
    req.priority = 1;
    queue_job(AgentJob::Identity, 0, std::move(req));
  }
  if (sessions_changed_) resolve_watch();
  for (kernel::CommandOutcome& c : kernel_.take_outcomes()) on_completion(std::move(c));
  // Taken after the completions: a stale subscription's release issued just
  // above leaves in this pump, not at the next deadline.
  for (tavrin::Frame& f : kernel_.take_outbound()) {
    frames_.push_back(machine_shell::OutboundFrame{std::move(f.type), std::move(f.body)});
  }
  if (connection_changed_) {
    connection_changed_ = false;
    pending_updates_.emplace_back(agent_update::Connection{connection_});
  }
  if (sessions_changed_) {
    sessions_changed_ = false;
    pending_updates_.emplace_back(agent_update::Sessions{session_rows(), grants_missing()});
  }
  if (watch_state_changed_) {
    watch_state_changed_ = false;
    publish_watch_state();
  }
  for (AgentUpdate& u : pending_updates_) published_.push_back(std::move(u));
  pending_updates_.clear();
}

void AgentMachine::on_completion(kernel::CommandOutcome outcome) {
  const auto it = commands_.find(outcome.ticket);
  if (it == commands_.end()) return;
  const CommandEntry entry = it->second;
  commands_.erase(it);
  const auto* ok = std::get_if<kernel::ReplyOk>(&outcome.reply);
  switch (entry.kind) {
    case AgentCommand::Remove: {
      std::expected<void, AgentError> result;
      if (!ok) {
        result = std::unexpected(AgentError{agent_error::Unavailable{}});
      } else if (auto r = tavrin::commands::decode_remove_session_reply(ok->type_id, ok->body()); !r) {
        result = std::unexpected(AgentError{agent_error::Rejected{"undecodable remove reply"}});
      } else if (!r->accepted) {
        result = std::unexpected(AgentError{agent_error::Rejected{r->text}});
      }
      pending_updates_.emplace_back(agent_update::Done{entry.value, std::move(result)});
      break;
    }
    case AgentCommand::Watch: {
      auto r = ok ? tavrin::commands::decode_subscribe_reply(ok->type_id, ok->body()) : std::nullopt;
      if (!r) {
        const std::string what = ok ? "an unreadable answer" : std::holds_alternative<kernel::TimedOut>(outcome.reply)
                                                                   ? "timed out"
                                                                   : "unavailable";
        base::log::warn(kMachineLog, "{} the watch subscription did not answer: {}", kTag, what);
      } else if (!r->accepted) {
        base::log::warn(kMachineLog, "{} the watch subscription was refused: {}", kTag, base::log_safe(r->message));
      } else if (entry.value == watch_generation_) {
        watch_subscription_ = r->subscription_id;
      } else {
        base::log::info(kMachineLog, "{} a stale watch subscription arrived; releasing it", kTag);
        release_subscription(r->subscription_id);
      }
      break;
    }
    case AgentCommand::Unwatch: {
      if (ok) {
        auto r = tavrin::commands::decode_unsubscribe_reply(ok->type_id, ok->body());
        if (r && !r->accepted) {
          base::log::info(kMachineLog, "{} the hang-up was refused: {}", kTag, base::log_safe(r->text));
        }
      }
      break;
    }
  }
}

// ---- job step and grants ---------------------------------------------------------

bool AgentMachine::identity_in_flight() const {
  return std::ranges::any_of(jobs_, [](const auto& kv) {
    return kv.second.kind == AgentJob::Identity || kv.second.kind == AgentJob::Grants;
  });
}

void AgentMachine::on_job_outcome(std::uint64_t job, AgentOutcome outcome) {
  if (jobs_.erase(job) == 0) {
    base::log::warn(kMachineLog, "{} reply for an unknown job #{}; dropped", kTag, job);
    return;
  }
  std::visit(
      [&](auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, agent_outcome::Identity>) {
          if (!o.user_id) {
            const std::int64_t due = grants_retry_.failed(now_);
            base::log::warn(kMachineLog,
                            "{} the identity reply named no user id; nothing is deletable meanwhile (the list stays "
                            "as it was) -- trying again in {} ms",
                            kTag, due - now_);
            apply_grants(std::nullopt);
            sessions_changed_ = true;
            return;
          }
          if (principal_ != o.user_id) {
            principal_ = o.user_id;
            sessions_changed_ = true;
          }
          auth::RestRequest req;
          req.path = fmt::format("/api/auth/user/id/{}/grant", *o.user_id);
          req.priority = 1;
          queue_job(AgentJob::Grants, 0, std::move(req));
        } else if constexpr (std::is_same_v<T, agent_outcome::Grants>) {
          const bool was_missing = grants_missing();
          if (o.sets) {
            grants_retry_.clear();
          } else {
            const std::int64_t due = grants_retry_.failed(now_);
            base::log::info(kMachineLog, "{} the grants are fetched again in {} ms", kTag, due - now_);
          }
          if (was_missing != grants_missing()) sessions_changed_ = true;
          apply_grants(std::move(o.sets));
        } else if constexpr (std::is_same_v<T, agent_outcome::RunningState>) {
          pending_updates_.emplace_back(agent_update::Done{o.id, std::move(o.result)});
        } else if constexpr (std::is_same_v<T, agent_outcome::Deploy>) {
          if (o.result) identity_wanted_ = true;
          pending_updates_.emplace_back(agent_update::Deployed{o.id, std::move(o.result)});
        } else if constexpr (std::is_same_v<T, agent_outcome::Memory>) {
          pending_updates_.emplace_back(agent_update::Memory{o.id, std::move(o.result)});
        } else {
          pending_updates_.emplace_back(agent_update::Payload{o.id, std::move(o.result)});
        }
      },
      outcome);
}

void AgentMachine::apply_grants(std::optional<GrantSets> sets) {
  bool changed = false;
  if (sets) {
    changed = read_ != sets->read || delete_ != sets->del || write_ != sets->write;
    read_ = std::move(sets->read);
    delete_ = std::move(sets->del);
    write_ = std::move(sets->write);
  } else {
    changed = !delete_.empty() || !write_.empty();
    delete_.clear();
    write_.clear();
  }
  if (changed) sessions_changed_ = true;
}

bool AgentMachine::pending() const {
  return !jobs_.empty() || !kernel_.pending().in_flight().empty() || !rest_.empty() || !frames_.empty();
}

// ---- session rows ------------------------------------------------------------------

std::vector<AgentSessionRow> AgentMachine::session_rows() const {
  const pipeline::ClientStore& store = kernel_.store();
  std::vector<AgentSessionRow> rows;
  for (tavrin::SessionEntry& s : pipeline::catalogue::session_list(store)) {
    const bool own = principal_ && s.user_id == principal_;
    if (!own && read_ && !read_->contains(s.session_id)) continue;
    AgentSessionRow row;
    row.deletable = delete_.contains(s.session_id);
    row.operable = write_.contains(s.session_id);
    if (s.output_channel_id) {
      if (const pipeline::ChannelEntry* c = store.channel.get(*s.output_channel_id)) {
        row.output_channel_name = c->channel_name;
      }
    }
    row.session = std::move(s);
    rows.push_back(std::move(row));
  }
  std::ranges::stable_sort(rows, [](const AgentSessionRow& a, const AgentSessionRow& b) {
    if (a.session.name != b.session.name) return a.session.name < b.session.name;
    return a.session.session_id < b.session.session_id;
  });
  return rows;
}

}  // namespace tavrin_agent
