// Index: notices and request ids; readiness and frames; requests and
// dispatch; decoding; the job step and the drop confirm step; channels.
#include "tavrin-vask/machine.hpp"

#include <algorithm>

#include "auth/reply_text.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "json/reader.hpp"
#include "tavrin/commands.hpp"

namespace tavrin_vask {

// Whether a notice belongs to a request is settled at compile time, by whether its type has an
// `id` member. `forget` relies on this to remove a request's notices and leave the others.
std::optional<RequestId> notice_request(const VaskNotice& n) {
  return std::visit(
      [](const auto& x) -> std::optional<RequestId> {
        if constexpr (requires { x.id; }) {
          return x.id;
        } else {
          return std::nullopt;
        }
      },
      n);
}

namespace {

// Unlike notices, every request type must have an `id`; one without it would not compile.
RequestId request_id(const VaskRequest& r) {
  return std::visit([](const auto& x) { return x.id; }, r);
}

}  // namespace

// ---- readiness and frames ------------------------------------------------------

void VaskMachine::set_link(LinkState state) {
  // Repeated states are swallowed, so readers of the replies see changes only. `link_` starts
  // empty, which equals no state, so the first one is always reported.
  if (link_ == state) return;
  link_ = state;
  replies_.push_back(agentdata::reply::Link{state});
}

void VaskMachine::on_items(std::vector<machine_shell::SessionItem> items) {
  for (const auto& item : items) on_item(item);
}

// Session events switch readiness; messages are tried as a data change, then as an unreadable data
// event, then as the answer to a subscribe. Losing the link stops neither jobs nor their numbers:
// it makes later requests wait in `held_` until the next login.
void VaskMachine::on_item(const machine_shell::SessionItem& item) {
  if (std::holds_alternative<auth::event::Authenticated>(item)) {
    // Readiness comes first because `subscribe_wanted` does nothing without it.
    ready_ = true;
    set_link(LinkState::Up);
    // A catalogue waiting for its retry is asked for in this pump.
    catalogue_retry_.due_now(now_);
    // Subscriptions are counted per session. Forgetting the sent ones while keeping `wanted_`
    // makes the new session subscribe to every wanted schema again.
    subscribed_.clear();
    subscribe_wanted();
    // Held requests go out in the order they came. The list is emptied before the loop, so none is
    // sent twice.
    std::vector<VaskRequest> held = std::exchange(held_, {});
    for (VaskRequest& r : held) dispatch(std::move(r));
    return;
  }
  if (std::holds_alternative<auth::event::Disconnected>(item)) {
    ready_ = false;
    set_link(LinkState::Lost);
    return;
  }
  if (std::holds_alternative<auth::event::Reconnecting>(item)) {
    ready_ = false;
    set_link(LinkState::Connecting);
    return;
  }
  const auto& message = std::get<auth::event::Message>(item).message;
  const std::string_view type = message.type_id;
  const std::string_view body = message.text;
  // The session's reading of the frame answers every question below; a
  // message built without one (a test's) is read here once.
  const json::Value* doc = message.document.get();
  // Declared outside the `if` because `doc` may point into it until the function ends.
  std::optional<json::Value> own;
  if (!doc && (type == "EventNotificationDTO" || type == "NewSubscriptionResponseDTO")) {
    if (auto parsed = json::parse(body)) doc = &own.emplace(std::move(*parsed));
  }
  if (!doc) return;
  if (auto change = wire::read_data_changed(type, *doc)) {
    // A dropped schema leaves both sets, so the next login doesn't subscribe to it, while a later
    // catalogue that lists the same name again does. The erasing comes before the move, which
    // would empty the name.
    if (change->dropped) {
      wanted_.erase(change->schema);
      subscribed_.erase(change->schema);
      replies_.push_back(agentdata::reply::SchemaDropped{std::move(change->schema)});
    } else {
      replies_.push_back(agentdata::reply::DataChanged{std::move(change->schema), std::move(change->table)});
    }
    return;
  }
  // Reached only when the reading above gave nothing, so a data event here is one that could not
  // be understood. It is logged, cut to a short prefix, and goes no further.
  if (wire::is_data_event(type, *doc)) {
    base::log::warn(kMachineLog, "[tavrin-vask] an event on a data channel decoded to nothing; ignored: {}",
                    base::log_safe(wire::first_chars(body, 200)));
    return;
  }
  if (auto answer = wire::read_subscribe_reply(type, *doc)) {
    if (answer->accepted) {
      base::log::info(kMachineLog, "[tavrin-vask] subscribed to {}", base::log_safe(answer->channel));
    } else {
      base::log::warn(kMachineLog,
                      "[tavrin-vask] the server REFUSED the subscribe to {}: {} -- no Changed will arrive on it this session",
                      base::log_safe(answer->channel), base::log_safe(answer->reason));
      // Kept until `take_side` turns it into a notice. The name stays in `subscribed_`, so a
      // refused channel is not asked for again with each new catalogue in this session.
      refusals_.emplace_back(std::move(answer->channel), std::move(answer->reason));
    }
  }
}

// A catalogue request can be in three places: waiting for its retry, held until login, or running
// as a job. All three count, otherwise a run of failures would be cleared while its next try is
// under way.
bool VaskMachine::catalogue_wanted() const {
  if (!catalogue_again_.empty()) return true;
  const auto asks = [](const VaskRequest& r) { return std::holds_alternative<vask_request::Catalogue>(r); };
  if (std::any_of(held_.begin(), held_.end(), asks)) return true;
  return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& entry) {
    return std::holds_alternative<job_kind::Catalogue>(entry.second.kind);
  });
}

void VaskMachine::tick(std::int64_t now) {
  // The stored time is what later steps use for retry due times and subscribe commands, so it is
  // set before anything else.
  now_ = now;
  if (!link_) set_link(LinkState::Connecting);
  // A catalogue no longer asked for (forgotten, with no newer request in
  // this pump) ends its run of failures.
  if (catalogue_retry_.failures() > 0 && !catalogue_wanted()) catalogue_retry_.clear();
  // The list is tested first, so the retry's turn is not taken when nobody waits for it.
  if (!catalogue_again_.empty() && catalogue_retry_.take(now)) {
    base::log::info(kMachineLog, "[tavrin-vask] asking for the catalogue again (attempt {})", catalogue_retry_.failures() + 1);
    ask_catalogue_again();
  }
}

void VaskMachine::ask_catalogue_again() {
  // The list is emptied before the jobs start. Each waiting request gets a job of its own under
  // its old request id, and goes back on the list if that job fails in passing too.
  for (const RequestId id : std::exchange(catalogue_again_, {})) {
    start_job(id, job_kind::Catalogue{}, wire::catalogue_call());
  }
}

void VaskMachine::subscribe_wanted() {
  // Nothing is lost by returning here: the names stay in `wanted_` and the login step calls this
  // again.
  if (!ready_) return;
  // std::set keeps byte order already.
  for (const std::string& name : wanted_) {
    if (subscribed_.contains(name)) continue;
    const std::string channel = "data/" + name;
    tavrin::Command command = tavrin::commands::subscribe_channel(channel, now_);
    base::log::info(kMachineLog, "[tavrin-vask] subscribing {} (DM3)", base::log_safe(channel));
    frames_.push_back({"NewSubscriptionRequestDTO", std::move(command.body)});
    // Marked when the frame is queued, not when the server accepts, so a second call before the
    // answer sends no duplicate.
    subscribed_.insert(name);
  }
}

// Empties the notices gathered since the last call: drop results first, then refused subscribes,
// then a change in the retry state.
std::vector<VaskNotice> VaskMachine::take_side() {
  std::vector<VaskNotice> out = std::exchange(drop_notices_, {});
  for (auto& [channel, reason] : std::exchange(refusals_, {})) {
    out.push_back(vask_notice::SubscribeRefused{std::move(channel), std::move(reason)});
  }
  // A failure in a row and the catalogue still asked for: it waits for (or
  // is in) its next try.
  const bool retrying = catalogue_retry_.failures() > 0 && catalogue_wanted();
  // Only a change is told. With three failures in a row the notice goes out once as true, and once
  // as false when the catalogue arrives or is forgotten.
  if (retrying != catalogue_retry_told_) {
    catalogue_retry_told_ = retrying;
    out.push_back(vask_notice::CatalogueRetry{retrying});
  }
  return out;
}

// ---- requests and dispatch ------------------------------------------------------

void VaskMachine::on_request(VaskRequest request) {
  // Handled ahead of the readiness check, since a request must be forgettable while it is still
  // held.
  if (const auto* f = std::get_if<vask_request::Forget>(&request)) {
    forget(f->id);
    return;
  }
  if (ready_) {
    dispatch(std::move(request));
  } else {
    held_.push_back(std::move(request));
  }
}

// Removes a request from every place it can be: retry list, held requests, undelivered replies and
// notices, jobs and unsent calls. A call already handed out can't be recalled; its reply finds no
// job and is dropped in `on_job_outcome`.
void VaskMachine::forget(RequestId id) {
  // The retry is called off only when this request was the last one waiting; others still need it.
  if (std::erase(catalogue_again_, id) > 0 && catalogue_again_.empty()) catalogue_retry_.cancel();
  std::erase_if(held_, [&](const VaskRequest& r) { return request_id(r) == id; });
  std::erase_if(replies_, [&](const StoreReply& r) { return agentdata::reply_request(r) == id; });
  std::erase_if(drop_notices_, [&](const VaskNotice& n) { return notice_request(n) == id; });
  std::erase_if(jobs_, [&](const auto& entry) { return entry.second.id == id; });
  // Must follow the erasing of jobs: an outbound call knows its job number but not the request id,
  // so it is stale once its job is gone.
  std::erase_if(rest_, [&](const machine_shell::OutboundRest& r) { return !jobs_.contains(r.job); });
}

// Job numbers are separate from request ids and are not reused. A retried catalogue keeps its
// request id under a new number, so replies are matched to the attempt they answer.
void VaskMachine::start_job(RequestId id, JobKind kind, auth::RestRequest request) {
  const std::uint64_t job = job_counter_++;
  jobs_.emplace(job, Job{id, std::move(kind)});
  rest_.push_back({job, std::move(request)});
}

// What a reader will need later is copied into the job kind, because the request itself is not
// kept: the schema for a description or a drop, and for a drop also whether it carried a token.
void VaskMachine::dispatch(VaskRequest request) {
  std::visit(
      [this](auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, vask_request::Catalogue>) {
          start_job(r.id, job_kind::Catalogue{}, wire::catalogue_call());
        } else if constexpr (std::is_same_v<T, vask_request::Describe>) {
          start_job(r.id, job_kind::Describe{r.schema}, wire::describe_call(r.schema));
        } else if constexpr (std::is_same_v<T, vask_request::Query>) {
          start_job(r.id, job_kind::Query{}, wire::query_call(r.args));
        } else if constexpr (std::is_same_v<T, vask_request::Explain>) {
          start_job(r.id, job_kind::Explain{}, wire::explain_call(r.args));
        } else if constexpr (std::is_same_v<T, vask_request::Execute>) {
          start_job(r.id, job_kind::Execute{}, wire::execute_call(r.args));
        } else if constexpr (std::is_same_v<T, vask_request::History>) {
          start_job(r.id, job_kind::History{}, wire::history_call(r.schema, r.table, r.row_id));
        } else if constexpr (std::is_same_v<T, vask_request::DropSchema>) {
          // The presence of a token marks the drop as confirmed, and `drop_step` treats the two
          // cases differently.
          start_job(r.id, job_kind::Drop{r.schema, r.confirm_token.has_value()},
                    wire::drop_schema_call(r.schema, r.confirm_token));
        }
      },
      request);
}

// ---- decoding --------------------------------------------------------------------

JobOutcome VaskMachine::decode_reply(const JobKind& kind, const auth::RestOutcome& reply) {
  // Opened once for all kinds; on failure each branch wraps the error in the result type its kind
  // would have had.
  auto payload = wire::open_reply(reply);
  return std::visit(
      [&](const auto& k) -> JobOutcome {
        using T = std::decay_t<decltype(k)>;
        // The tag argument names the result type, as the error alone can't tell which one is
        // meant. Call it only when `payload` holds an error.
        auto fail = [&]<class R>(std::in_place_type_t<R>) -> JobOutcome {
          return std::expected<R, ToolError>(std::unexpect, payload.error());
        };
        if constexpr (std::is_same_v<T, job_kind::Drop>) {
          if (!payload) {
            // Both readings get the error, so `drop_step` finds neither an ask nor a drop and
            // reports a refusal.
            return DropReading{std::unexpected(payload.error()), std::unexpected(payload.error())};
          }
          // One payload is read two ways, since the server may answer a drop with a request to
          // confirm or with the finished drop. `drop_step` decides which reading counts.
          return DropReading{wire::read_execute(*payload), wire::read_drop(*payload, k.schema)};
        } else if constexpr (std::is_same_v<T, job_kind::Catalogue>) {
          // A failed catalogue carries two things: the error for whoever asked, and a fuller text
          // for the log. If the reply opened but did not read, that text joins the reply's own
          // description and the reader's message with a semicolon.
          if (!payload) return CatalogueFailure{payload.error(), auth::failure_text(reply)};
          auto read = wire::read_catalogue(*payload);
          if (!read)
            return CatalogueFailure{read.error(), fmt::format("{}; {}", auth::failure_text(reply), read.error().message)};
          return read;
        } else if constexpr (std::is_same_v<T, job_kind::Describe>) {
          if (!payload) return fail(std::in_place_type<agentdata::SchemaDescription>);
          return wire::read_definition(k.schema, *payload);
        } else if constexpr (std::is_same_v<T, job_kind::Query>) {
          if (!payload) return fail(std::in_place_type<agentdata::ResultPage>);
          return wire::read_page(*payload);
        } else if constexpr (std::is_same_v<T, job_kind::Explain>) {
          if (!payload) return fail(std::in_place_type<std::string>);
          return wire::read_plan(*payload);
        } else if constexpr (std::is_same_v<T, job_kind::Execute>) {
          if (!payload) return fail(std::in_place_type<ExecuteOutcome>);
          return wire::read_execute(*payload);
        } else {
          if (!payload) return fail(std::in_place_type<std::vector<agentdata::HistoryEntry>>);
          return wire::read_history(*payload);
        }
      },
      kind);
}

std::optional<auth::FinishStep> VaskMachine::job_decoder(std::uint64_t job) const {
  const auto it = jobs_.find(job);
  if (it == jobs_.end()) return std::nullopt;
  // The step holds its own copy of the kind and neither the machine nor the map entry, so it can
  // still run after the job has been forgotten.
  return auth::FinishStep([kind = it->second.kind](auth::RestOutcome reply) -> std::optional<auth::Payload> {
    return auth::Payload::of(decode_reply(kind, reply));
  });
}

void VaskMachine::decode_inline(std::uint64_t job, const auth::RestReply& reply) {
  const auto it = jobs_.find(job);
  if (it == jobs_.end()) {
    base::log::info(kMachineLog, "[tavrin-vask] reply #{} for a cancelled or unknown job; dropped", job);
    return;
  }
  // The same reading as the attached decoder, done on the spot. The kind is borrowed from the map,
  // which holds because decoding finishes before `on_job_outcome` erases the job.
  on_job_outcome(job, decode_reply(it->second.kind, reply.outcome));
}

// ---- the job step --------------------------------------------------------------------

void VaskMachine::on_job_outcome(std::uint64_t job, JobOutcome outcome) {
  const auto it = jobs_.find(job);
  if (it == jobs_.end()) {
    base::log::info(kMachineLog, "[tavrin-vask] reply #{} for a cancelled or unknown job; dropped", job);
    return;
  }
  // The job is taken out before anything is answered, so a second reply with the same number is
  // treated as unknown. It also means the steps below may start new jobs without touching this
  // one.
  const Job done = std::move(it->second);
  jobs_.erase(it);
  const RequestId id = done.id;

  if (auto* reading = std::get_if<DropReading>(&outcome)) {
    const auto* drop = std::get_if<job_kind::Drop>(&done.kind);
    TAVRIN_ASSERT(drop != nullptr, "a Drop reply lands on a Drop job");
    drop_step(id, *drop, std::move(*reading));
    return;
  }
  auto failed = [&](ToolError e) { replies_.push_back(agentdata::reply::Failed{std::move(e), id}); };
  // A failed catalogue goes on as its error; its warning names the failure.
  std::string catalogue_failure = "no reading";
  // The failure is rewritten as an ordinary catalogue error, so the visit below has one path for
  // success and failure alike.
  if (auto* cf = std::get_if<CatalogueFailure>(&outcome)) {
    catalogue_failure = std::move(cf->failure);
    ToolError error = std::move(cf->error);
    outcome = std::expected<std::vector<agentdata::SchemaEntry>, ToolError>(std::unexpect, std::move(error));
  }
  std::visit(
      [&](auto& r) {
        using E = std::decay_t<decltype(r)>;
        // The two types excluded here are not `std::expected` and have no `value_type`; both were
        // dealt with above.
        if constexpr (!std::is_same_v<E, DropReading> && !std::is_same_v<E, CatalogueFailure>) {
          using T = typename E::value_type;
          if constexpr (std::is_same_v<T, std::vector<agentdata::SchemaEntry>>) {
            // Only what may pass: the service unreachable, its answer not
            // read, or timed out; a refusal is answered at once.
            const bool passing = !r && (r.error().kind == ToolErrorKind::Unavailable ||
                                        r.error().kind == ToolErrorKind::Timeout);
            // No reply is sent in this case: the request stays open on the retry list under its
            // id, and is answered by a later attempt or removed by `forget`.
            if (passing) {
              const std::int64_t due = catalogue_retry_.failed(now_);
              base::log::warn(kMachineLog, "[tavrin-vask] the catalogue failed ({}); trying again in {} ms",
                              base::log_safe(catalogue_failure), due - now_);
              if (std::find(catalogue_again_.begin(), catalogue_again_.end(), id) == catalogue_again_.end())
                catalogue_again_.push_back(id);
              return;
            }
            // Reached on success and on a lasting refusal; either one ends the run of failures.
            catalogue_retry_.clear();
            // An older request still waiting for the retry is asked now:
            // the service answers again.
            ask_catalogue_again();
          }
          if (!r) return failed(std::move(r.error()));
          if constexpr (std::is_same_v<T, std::vector<agentdata::SchemaEntry>>) {
            // Names are copied before the entries are moved into the reply.
            std::set<std::string> names;
            for (const auto& s : *r) names.insert(s.name);
            // The new catalogue replaces the wanted set. If `a` and `b` were subscribed and `b`
            // and `c` are listed, `a` leaves both sets, `b` is left alone and `c` gets a subscribe
            // frame.
            wanted_ = names;
            std::erase_if(subscribed_, [&](const std::string& n) { return !names.contains(n); });
            subscribe_wanted();
            replies_.push_back(agentdata::reply::Catalogue{agentdata::Catalogue{std::move(*r)}, id});
          } else if constexpr (std::is_same_v<T, agentdata::SchemaDescription>) {
            replies_.push_back(agentdata::reply::Described{std::move(*r), id});
          } else if constexpr (std::is_same_v<T, agentdata::ResultPage>) {
            replies_.push_back(agentdata::reply::Page{std::move(*r), id});
          } else if constexpr (std::is_same_v<T, std::string>) {
            replies_.push_back(agentdata::reply::Plan{std::move(*r), id});
          } else if constexpr (std::is_same_v<T, ExecuteOutcome>) {
            if (auto* done_ = std::get_if<execute_outcome::Done>(&*r)) {
              replies_.push_back(agentdata::reply::Executed{std::move(done_->audit_batch), done_->affected, id});
            } else {
              // A statement that needs confirming is not an error: the token and the estimate go
              // back to the asker under the same request id.
              auto& ask = std::get<execute_outcome::NeedsConfirm>(*r);
              replies_.push_back(agentdata::reply::NeedsConfirm{std::move(ask.token), ask.estimate, id});
            }
          } else {
            replies_.push_back(agentdata::reply::History{std::move(*r), id});
          }
        }
      },
      outcome);
}

void VaskMachine::drop_step(RequestId id, const job_kind::Drop& kind, DropReading reading) {
  const std::string& schema = kind.schema;
  // Points into `reading`, which lives until this step returns.
  const auto* ask = reading.execute ? std::get_if<execute_outcome::NeedsConfirm>(&*reading.execute) : nullptr;
  // Logs first, because the move into the notice empties the drop's fields. Needs `reading.drop`
  // to hold a value.
  auto dropped = [&] {
    base::log::warn(kMachineLog, "[tavrin-vask] vaskDropSchema {}: dropped; export {} ({} audit rows)",
                    base::log_safe(reading.drop->schema), base::log_safe(reading.drop->file_url),
                    reading.drop->audit_rows);
    drop_notices_.push_back(vask_notice::Dropped{id, std::move(*reading.drop)});
  };
  auto refused = [&] {
    // The execute reading's error is preferred. The other is used when that reading succeeded, and
    // exists because this is called only after `reading.drop` was found to have failed.
    const std::string message = !reading.execute ? reading.execute.error().message : reading.drop.error().message;
    base::log::warn(kMachineLog, "[tavrin-vask] vaskDropSchema {} refused: {}", base::log_safe(schema),
                    base::log_safe(message));
    drop_notices_.push_back(vask_notice::DropFailed{id, schema, message});
  };
  // On a first attempt the ask is looked at before the drop, so nothing is reported as dropped
  // while the server waits for a yes.
  if (!kind.confirmed) {
    if (ask) {
      // The user confirms, not the machine: the ask goes to the slot with the
      // server's estimate, and only a drop sent again with the token goes on.
      base::log::info(kMachineLog, "[tavrin-vask] vaskDropSchema {}: the server asks to confirm (estimate {}); asking the user",
                      base::log_safe(schema), ask->estimate);
      // The token travels with the notice. It comes back in a new `DropSchema` request, which
      // `dispatch` turns into a confirmed job.
      drop_notices_.push_back(vask_notice::DropConfirm{id, schema, ask->estimate, ask->token});
      return;
    }
    if (reading.drop) return dropped();
    return refused();
  }
  // With a token sent, a finished drop is the expected answer and is checked first. A second ask
  // ends the attempt as a failure and is not passed on, so the user is not led round in a loop.
  if (reading.drop) return dropped();
  if (ask) {
    base::log::warn(kMachineLog, "[tavrin-vask] vaskDropSchema {}: the server asked to confirm AGAIN -- the token expired; not dropped",
                    base::log_safe(schema));
    drop_notices_.push_back(vask_notice::DropFailed{
        id, schema,
        "the server asked to confirm again (the confirm token expired) -- nothing was dropped; drop the schema again"});
    return;
  }
  refused();
}

}  // namespace tavrin_vask
