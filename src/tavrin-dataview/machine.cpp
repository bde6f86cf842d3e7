// The data view machine.
//
// Sections:
//   1. finish-step bodies (any thread)
//   2. requests and the catalogue (owner's thread)
//   3. poll, warm-up and submission
//   4. replies: adoption, dispatch, catalogue answers, failures
#include "tavrin-dataview/machine.hpp"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "auth/reply_text.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin-dataview/params.hpp"
#include "tavrin-dataview/rows.hpp"

namespace tavrin_dataview {

namespace {

using base::log::Level;

// Serves as a marker as well as a message: read_data_answer compares with it to recognise a
// timed-out tool call, so reply_text must return exactly this text.
constexpr std::string_view kTimedOut = "the server timed out waiting for the data service";
constexpr std::string_view kDecoderFailed = "the reply's decoder failed";

DataResult failed_data(std::string message, RequestId request) {
  DataResult r;
  r.outcome = dataview::DataFailure{{std::move(message)}, {}};
  r.request = request;
  return r;
}

CatalogueResult failed_catalogue(std::string message, RequestId request) {
  return CatalogueResult{CatalogueResult::Failed{std::move(message)}, request};
}

// The tool's reply text, or the failure message.
std::variant<std::string, std::string> reply_text(const auth::RestOutcome& outcome) {
  using Out = std::variant<std::string, std::string>;
  // Both alternatives of the result are strings, so only the index tells them apart: 0 is the
  // reply text, 1 the failure message. They have to be built and read by index, never by type.
  if (const auto* b = std::get_if<auth::outcome::Binary>(&outcome)) {
    return Out(std::in_place_index<1>, fmt::format("unexpected binary reply (HTTP {})", b->status));
  }
  if (const auto* f = std::get_if<auth::outcome::Failed>(&outcome)) {
    return Out(std::in_place_index<1>, fmt::format("transport: {}", f->text));
  }
  // Binary and failed outcomes have returned by now. An outcome of any further kind would make
  // this std::get throw.
  const auto& reply = std::get<auth::outcome::Reply>(outcome);
  ToolReply tool = wire::decode_tool_reply(reply.status, reply.body);
  if (auto* t = std::get_if<tool_reply::Text>(&tool)) return Out(std::in_place_index<0>, std::move(t->text));
  if (auto* f = std::get_if<tool_reply::Failed>(&tool)) return Out(std::in_place_index<1>, std::move(f->message));
  // A tool reply that is neither text nor a failure is taken as the timeout.
  return Out(std::in_place_index<1>, std::string(kTimedOut));
}

// The numbers are positions in ServiceJob's list of alternatives. Reordering that list would file
// captured answers under the wrong kind without any compile error.
std::string_view capture_kind(const ServiceJob& job) {
  switch (job.index()) {
    case 0: return "types";
    case 1: return "fields";
    case 2: return "properties";
    case 3: return "roles";
    case 4: return "defaults";
    default: return "";
  }
}

// Must agree with submit_outbound, which gives a finish step to exactly these two kinds of job;
// dispatch relies on it to know whose body has already been taken.
bool hooked(const ServiceJob& job) {
  return std::holds_alternative<job::Data>(job) || std::holds_alternative<job::Values>(job);
}

// A status that says the service may answer a second asking: it failed in
// itself, timed out or asked the client to slow down.
bool passing_status(std::uint16_t status) { return status >= 500 || status == 408 || status == 429; }

// A 200 answer's failure that is ours to have not read (its envelope cut
// short or of another shape), not the tool's own failure.
bool unread_envelope(std::string_view message) {
  return message == wire::kCutShort || message.starts_with(wire::kUnreadableReply);
}

// What a warning says of a text our reader refused: what did not read and
// where (the error's " at line {} column {}"), never the reader's message,
// which may quote the service's values.
std::string unread_text(std::string_view what, std::string_view error) {
  const std::size_t at = error.rfind(" at line ");
  std::string out(what);
  if (at != std::string_view::npos) out += error.substr(at);
  return out;
}

// A decoded document's failure that is its text not reading.
bool unread_document(const DataResult& r) {
  const auto* f = r.failure();
  // Exactly one error is required: a failure that lists two is not taken for an unread text, even
  // if the first starts with the prefix.
  return f && f->errors.size() == 1 && f->errors.front().starts_with(wire::kUnreadableResponse);
}

}  // namespace

std::string debug_text_request(RequestId id) { return fmt::format("RequestId({})", id); }

// ---- 1. finish-step bodies ----------------------------------------------------

DataAnswer read_data_answer(const auth::RestOutcome& outcome, RequestId request,
                            const std::shared_ptr<CaptureStore>& capture,
                            const std::shared_ptr<const std::string>& capture_text) {
  // Works only on its arguments and touches no machine state, because it runs as a finish step on
  // whichever thread completes the call. `result` is what the requester gets, `failure` is the
  // text for the log, and `passing` tells data_failed whether another try makes sense.
  DataAnswer answer;
  auto text = reply_text(outcome);
  if (text.index() == 1) {
    std::string message = std::move(std::get<1>(text));
    answer.failure = auth::failure_text(outcome);
    if (std::holds_alternative<auth::outcome::Failed>(outcome)) {
      // A transport failure has no status to judge by, so it always counts as passing.
      answer.passing = true;
    } else if (const auto* r = std::get_if<auth::outcome::Reply>(&outcome)) {
      // These two cases need their own tests because the HTTP status is 200, which passing_status
      // would call final.
      if (r->status == 200 && message == kTimedOut) {
        answer.passing = true;
        answer.failure += "; the tool call timed out";
      } else if (r->status == 200 && unread_envelope(message)) {
        answer.passing = true;
        answer.failure += "; " + (message == wire::kCutShort ? message : unread_text("the envelope did not read", message));
      } else {
        // Here the status alone decides: 503, 408 and 429 may pass, while 403 or a 200 carrying
        // the tool's own failure is final.
        answer.passing = passing_status(r->status);
      }
    }
    answer.result = failed_data(std::move(message), request);
    return answer;
  }
  const std::string& document = std::get<0>(text);
  if (capture && capture_text) {
    // Captured before decoding, so a document that our decoder refuses is recorded too. A sample
    // that could not be queued changes nothing in the answer.
    const CaptureQueued q = capture->capture_data(*capture_text, document);
    if (base::log::enabled(Level::Info, kMemoryLog)) {
      const auto* reply = std::get_if<auth::outcome::Reply>(&outcome);
      base::log::info(kMemoryLog,
                      "[data-memory] request={} spec={} envelope_utf8_bytes={} document_utf8_bytes={} "
                      "capture_queued={} capture_sample={}",
                      request, capture_hash(*capture_text), reply ? reply->body.size() : 0, document.size(),
                      q.queued, q.queued ? q.sample_id : 0);
    }
  }
  answer.result = wire::decode_data_response(document, request);
  // Only a text that did not read is worth another try. Other decoded failures keep `passing` as
  // it was and reach the requester at once.
  if (unread_document(answer.result)) {
    answer.passing = true;
    answer.failure = fmt::format("{}; {}", auth::failure_text(outcome),
                                 unread_text("the document did not read", answer.result.failure()->errors.front()));
  }
  return answer;
}

// Keeps the result and drops the passing mark and the log text. The values hook uses this, so a
// failed values request is reported rather than retried.
DataResult decode_data_outcome(const auth::RestOutcome& outcome, RequestId request,
                               const std::shared_ptr<CaptureStore>& capture,
                               const std::shared_ptr<const std::string>& capture_text) {
  return read_data_answer(outcome, request, capture, capture_text).result;
}

CatalogueResult values_result(DataResult decoded, std::string field_id) {
  const RequestId request = decoded.request;
  if (const auto* tree = decoded.tree()) {
    // ranked_keys reads field_id, so it has to run before the next statement moves the string into
    // the result.
    std::vector<std::string> values = wire::ranked_keys(*tree, field_id);
    return CatalogueResult{CatalogueResult::Values{std::move(field_id), std::move(values)}, request};
  }
  if (decoded.pivot()) return failed_catalogue("the values request answered a pivot", request);
  const auto* f = decoded.failure();
  // Several errors become one message: "a" and "b" give "a; b".
  return failed_catalogue(fmt::format("{}", fmt::join(f->errors, "; ")), request);
}

// ---- 2. requests ----------------------------------------------------------------

DataViewMachine::DataViewMachine(ToolSource source) : source_(source) {}

// The local id is given out here even while offline, so it stays the same when poll() later moves
// the job on. Once online, the job goes to jobs_ and its call to outbound_ under the same id;
// before that both wait together in pending_.
void DataViewMachine::enqueue(ServiceJob job, auth::RestRequest request) {
  const LocalId local = next_local_id_++;
  if (online_) {
    jobs_.emplace(local, std::move(job));
    outbound_.push_back({local, std::move(request)});
  } else {
    pending_.push_back({std::move(job), local, std::move(request)});
  }
}

auth::RestRequest DataViewMachine::catalogue_call(RequestKind kind, json::Value parameters) const {
  auth::RestRequest r = wire::tool_call(source_, kind, std::move(parameters));
  r.priority = wire::kCataloguePriority;
  return r;
}

// Looks through calls already handed over and those still waiting for the session, so a question
// asked before sign-in can be joined as well. The pointer is good only until either container
// changes; callers use it at once.
template <class J, class Match>
J* DataViewMachine::find_job(Match&& match) {
  for (auto& [local, job] : jobs_) {
    if (auto* j = std::get_if<J>(&job); j && match(*j)) return j;
  }
  for (Pending& p : pending_) {
    if (auto* j = std::get_if<J>(&p.job); j && match(*j)) return j;
  }
  return nullptr;
}

// Answers from the cache, joins a call already under way, or starts a new one, in that order. If
// requests 1 and 2 arrive before the reply, one call goes out and both ids get a result. A cached
// answer also goes through catalogue_results_, so the caller collects it the same way as a fetched
// one.
RequestId DataViewMachine::request_types() {
  const RequestId id = next_request();
  if (types_cache_) {
    catalogue_results_.push_back({CatalogueResult::Types{*types_cache_}, id});
    return id;
  }
  if (auto* j = find_job<job::Types>([](const job::Types&) { return true; })) {
    j->waiters.push_back(id);
    return id;
  }
  enqueue(job::Types{{id}}, catalogue_call(RequestKind::AvailableTypes, json::Value(json::Object{})));
  return id;
}

RequestId DataViewMachine::request_fields(std::string_view data_type) {
  const RequestId id = next_request();
  if (auto it = fields_cache_.find(data_type); it != fields_cache_.end()) {
    catalogue_results_.push_back({CatalogueResult::Fields{std::string(data_type), it->second}, id});
    return id;
  }
  // Only a call for the same data type is joined; different types are fetched separately.
  if (auto* j = find_job<job::Fields>([&](const job::Fields& f) { return f.data_type == data_type; })) {
    j->waiters.push_back(id);
    return id;
  }
  enqueue(job::Fields{{id}, std::string(data_type)},
          catalogue_call(RequestKind::AvailableFields, wire::fields_parameters(source_, data_type)));
  return id;
}

RequestId DataViewMachine::request_properties(std::string_view data_type) {
  const RequestId id = next_request();
  // For this source an empty list is queued at once and no call is made. For the other source each
  // request makes its own call: properties, roles and defaults are neither cached nor joined.
  if (source_ == ToolSource::Vask) {
    catalogue_results_.push_back({CatalogueResult::Properties{std::string(data_type), {}}, id});
    return id;
  }
  enqueue(job::Properties{std::string(data_type), id},
          catalogue_call(RequestKind::AvailableProperties, wire::properties_parameters(data_type)));
  return id;
}

RequestId DataViewMachine::request_roles(std::string_view data_type) {
  const RequestId id = next_request();
  if (source_ == ToolSource::Vask) {
    catalogue_results_.push_back({CatalogueResult::Roles{std::string(data_type), {}}, id});
    return id;
  }
  enqueue(job::Roles{std::string(data_type), id},
          catalogue_call(RequestKind::AvailableRoles, wire::data_type_parameters(data_type)));
  return id;
}

RequestId DataViewMachine::request_defaults(std::string_view data_type, std::string_view role) {
  const RequestId id = next_request();
  if (source_ == ToolSource::Vask) {
    catalogue_results_.push_back({CatalogueResult::Defaults{std::string(data_type), std::string(role), {}}, id});
    return id;
  }
  enqueue(job::Defaults{std::string(data_type), std::string(role), id},
          catalogue_call(RequestKind::DefaultDataViewSpecs, wire::defaults_parameters(data_type, role)));
  return id;
}

RequestId DataViewMachine::request_values(const dataview::DataSpec& data, std::string_view field_id) {
  const RequestId id = next_request();
  // Distinct values are found through an ordinary data request on a specification built for the
  // one field; values_result later reads the keys out of the returned tree. The call still gets
  // catalogue priority.
  const dataview::DataViewSpec spec = wire::values_spec(data, field_id);
  std::shared_ptr<const std::string> capture;
  // The key text is built only when a store is set at the time of asking, so without capture the
  // specification is not serialised a second time.
  if (capture_) capture = std::make_shared<const std::string>(spec_text(spec));
  // The view records hold text keys only, so their JSON value always builds.
  auth::RestRequest request = wire::tool_call(source_, RequestKind::RequestData, wire::request_body(spec.write_json()));
  request.priority = wire::kCataloguePriority;
  enqueue(job::Values{std::string(field_id), id, std::move(capture)}, std::move(request));
  return id;
}

RequestId DataViewMachine::request_data(std::string_view key, const dataview::DataViewSpec& spec) {
  const RequestId id = next_request();
  // Has to come before the new id is recorded, because cancel() erases the key's entry in
  // latest_by_key_. It also ends a retry of the older request, so that one cannot come back and
  // compete with this one.
  const CancelCounts counts = cancel(key);
  if ((counts.queued != 0 || counts.in_flight != 0) && base::log::enabled(Level::Warn, kMachineLog)) {
    base::log::warn(kMachineLog,
                    "[tavrin-dataview] '{}' resubmitted ({}) with {} in flight and {} queued: the older reply is "
                    "dropped on arrival, its worker stays held",
                    base::log_safe(key), debug_text_request(id), counts.in_flight, counts.queued);
  }
  latest_by_key_.insert_or_assign(std::string(key), id);
  std::shared_ptr<const std::string> capture;
  if (capture_) capture = std::make_shared<const std::string>(spec_text(spec));
  auth::RestRequest call = wire::tool_call(source_, RequestKind::RequestData, wire::request_body(spec.write_json()));
  // The call itself is moved into the queue and used up by submission. This shared copy stays with
  // the job so that a retry can send the same request again.
  auto kept = std::make_shared<const auth::RestRequest>(call);
  enqueue(job::Data{std::string(key), id, std::move(capture), std::move(kept)}, std::move(call));
  return id;
}

// Clears every place where a request for the key can be: a finished result not yet collected, the
// queue waiting for the session, a retry, and calls already handed over. A call that is out is not
// recalled; with its job gone, take_job finds nothing and the reply is dropped.
CancelCounts DataViewMachine::cancel(std::string_view key) {
  if (auto it = latest_by_key_.find(key); it != latest_by_key_.end()) {
    // Copied out because the next line destroys the map entry it comes from.
    const RequestId latest = it->second;
    latest_by_key_.erase(it);
    std::erase_if(data_results_, [&](const DataResult& r) { return r.request == latest; });
  }
  auto is_key = [&](const ServiceJob& j) {
    const auto* d = std::get_if<job::Data>(&j);
    return d && d->key == key;
  };
  CancelCounts counts;
  counts.queued = std::erase_if(pending_, [&](const Pending& p) { return is_key(p.job); });
  // A request waiting for its next try counts as queued; the retry ends.
  if (auto it = data_retries_.find(key); it != data_retries_.end()) {
    // A retry entry without a waiting job has its call under way, and the loop below counts that
    // job as in flight, so it is not counted twice.
    if (it->second.waiting) ++counts.queued;
    data_retries_.erase(it);
  }
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (!is_key(it->second)) {
      ++it;
      continue;
    }
    // Copied before the job is erased, since `it->first` dies with the entry. A call still in
    // outbound_ is removed as well and so never reaches the REST client, though it counts as in
    // flight.
    const LocalId local = it->first;
    std::erase_if(outbound_, [&](const Outbound& o) { return o.local == local; });
    it = jobs_.erase(it);
    ++counts.in_flight;
  }
  return counts;
}

// ---- 3. poll, warm-up, submission -----------------------------------------------

void DataViewMachine::poll(bool ready_seen, bool connected) {
  // Requests wait for the first sign of the session; from then on a poll
  // with the link down still takes the retries that are due (the REST path
  // does not need the link, and a due try left waiting would wake the owner
  // at once, again and again).
  if (!online_ && !ready_seen && !connected) return;
  // Set before anything is enqueued below, so retries and the warm-up go straight to outbound_.
  // Nothing in this code sets it back, so a lost link does not send later requests to pending_.
  online_ = true;
  // A sign-in asks for a failed warm-up at once.
  if (ready_seen) warm_up_retry_.due_now(now_);
  if (warm_up_retry_.take(now_)) {
    base::log::info(kMachineLog, "[tavrin-dataview] asking for the catalogue again (attempt {})",
                    warm_up_retry_.failures() + 1);
    // Clearing the flag is what lets warm_up(), at the end of this poll, ask again. The logged
    // attempt is the failure count plus one, so the first retry reads "attempt 2".
    warm_up_started_ = false;
  }
  // Taken from the front with the ids given at request time, so the calls go out in the order they
  // were asked for. This precedes warm_up(), which then finds a types request just moved over and
  // does not add a second.
  while (!pending_.empty()) {
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    jobs_.emplace(p.local, std::move(p.job));
    outbound_.push_back({p.local, std::move(p.request)});
  }
  take_due_data_retries(ready_seen);
  warm_up();
}

void DataViewMachine::take_due_data_retries(bool signed_in) {
  for (auto& [key, r] : data_retries_) {
    // A sign-in asks for a waiting request at once (the count is kept).
    if (signed_in) r.retry.due_now(now_);
    // The waiting test must come first: an entry without a job has its try under way, and take()
    // should not be spent on it.
    if (!r.waiting || !r.retry.take(now_)) continue;
    job::Data job = std::move(*r.waiting);
    r.waiting.reset();
    base::log::info(kMachineLog, "[tavrin-dataview] asking for the data of '{}' again (attempt {})",
                    base::log_safe(key), r.retry.failures() + 1);
    // Copied, not moved, because the job keeps its call for yet another try. The job is queued
    // under a new local id but with its old request id, so the requester recognises the answer.
    // enqueue does not touch data_retries_, so the loop may go on.
    auth::RestRequest call = *job.call;
    enqueue(std::move(job), std::move(call));
  }
}

// The smallest of the warm-up's due time and those of all the data retries, so one timer in the
// owner serves them all.
std::optional<std::int64_t> DataViewMachine::next_deadline() const {
  std::optional<std::int64_t> due = warm_up_retry_.deadline();
  for (const auto& [key, r] : data_retries_) due = machine_shell::earliest(due, r.retry.deadline());
  return due;
}

// A key is listed from its first passing failure for as long as its retry entry exists, so it
// stays listed while a new try is out. The catalogue counts only while no types are cached and at
// least one attempt has failed.
dataview::Retrying DataViewMachine::retrying() const {
  dataview::Retrying out;
  out.data.reserve(data_retries_.size());
  for (const auto& [key, r] : data_retries_) out.data.push_back(key);
  out.catalogue = !types_cache_ && warm_up_retry_.failures() > 0;
  return out;
}

void DataViewMachine::warm_up() {
  if (source_ == ToolSource::Vask || warm_up_started_ || types_cache_) return;
  // Set before the search below, so a types request that is already under way serves as the
  // warm-up and no second call is made on later polls.
  warm_up_started_ = true;
  if (find_job<job::Types>([](const job::Types&) { return true; })) return;
  auth::RestRequest r = wire::tool_call(ToolSource::Keld, RequestKind::AvailableTypes, json::Value(json::Object{}));
  r.priority = wire::kCataloguePriority;
  // A types job with no waiters only fills the cache. A dialog that asks before the reply lands is
  // added as a waiter by request_types().
  enqueue(job::Types{}, std::move(r));
}

std::vector<Submitted> DataViewMachine::submit_outbound(RestSubmitter& rest) {
  // The queue is emptied in one step, so no call is submitted twice.
  std::vector<Outbound> out = std::exchange(outbound_, {});
  std::vector<Submitted> submitted;
  submitted.reserve(out.size());
  for (Outbound& o : out) {
    auto it = jobs_.find(o.local);
    const ServiceJob* job = it == jobs_.end() ? nullptr : &it->second;
    auto with_capture = [&](const std::shared_ptr<const std::string>& text) {
      // Gives both the store and the key text or neither, so a finish step never holds half of the
      // pair. The store may have been set or cleared since the request was made, hence the second
      // test of capture_.
      return text && capture_ ? std::pair{capture_, text}
                              : std::pair{std::shared_ptr<CaptureStore>(), std::shared_ptr<const std::string>()};
    };
    auth::RestId rest_id;
    if (const auto* d = job ? std::get_if<job::Data>(job) : nullptr) {
      // The finish step runs on another thread, perhaps after the job was cancelled. It therefore
      // captures the request id and shared pointers by value and never the job, `this` or any
      // machine state.
      auto [store, text] = with_capture(d->capture);
      rest_id = rest.submit_with_finish(
          std::move(o.request),
          [request = d->request, store, text](auth::RestOutcome outcome) -> std::optional<auth::Payload> {
            try {
              return auth::Payload::of(read_data_answer(outcome, request, store, text));
            } catch (const std::exception& e) {
              // An exception becomes an ordinary failed answer for this request. It is marked as
              // not passing, so a decoder that throws is not fed the same request again and again.
              return auth::Payload::of(
                  DataAnswer{failed_data(fmt::format("{}: {}", kDecoderFailed, e.what()), request), false, {}});
            }
          });
    } else if (const auto* v = job ? std::get_if<job::Values>(job) : nullptr) {
      auto [store, text] = with_capture(v->capture);
      rest_id = rest.submit_with_finish(
          std::move(o.request), [request = v->request, field = v->field_id, store,
                                 text](auth::RestOutcome outcome) -> std::optional<auth::Payload> {
            try {
              return auth::Payload::of(values_result(decode_data_outcome(outcome, request, store, text), field));
            } catch (const std::exception& e) {
              return auth::Payload::of(failed_catalogue(fmt::format("{}: {}", kDecoderFailed, e.what()), request));
            }
          });
    } else {
      // Catalogue calls have no finish step; their replies arrive without a payload and are
      // decoded in dispatch(), on the owner's thread.
      rest_id = rest.submit(std::move(o.request));
    }
    submitted.push_back({rest_id, o.local});
  }
  return submitted;
}

// ---- 4. replies -------------------------------------------------------------------

std::optional<ServiceJob> DataViewMachine::take_job(LocalId local) {
  auto it = jobs_.find(local);
  if (it == jobs_.end()) return std::nullopt;
  ServiceJob job = std::move(it->second);
  // Taking a job also removes it, so a local id is answered at most once; a second reply, or one
  // for a cancelled job, finds nothing.
  jobs_.erase(it);
  return job;
}

void DataViewMachine::on_reply(LocalId local, auth::RestReply reply) {
  std::string status;
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply.outcome)) {
    status = fmt::format("{}", r->status);
  } else if (const auto* b = std::get_if<auth::outcome::Binary>(&reply.outcome)) {
    status = fmt::format("{} (binary)", b->status);
  } else {
    status = "failed";
  }
  // Only waiting on our side counts, from a full second: 1000 ms in the queue is a warning, while
  // 5000 ms on the wire with 10 ms in the queue is logged as information.
  const bool slow = reply.queued_ms > 999 || reply.admission_ms > 999;
  const Level level = slow ? Level::Warn : Level::Info;
  if (base::log::enabled(level, kReplyLog)) {
    base::log::record(level, kReplyLog,
                      "[tavrin-dataview/{}] {}reply #{} ({}): queued {} ms | admission {} ms | wire {} ms | decode {} ms",
                      display_text(source_), slow ? "SLOW " : "", local, status, reply.queued_ms, reply.admission_ms,
                      reply.request_ms, reply.finish_ms);
  }
  // The payload's type shows which finish step ran: DataAnswer comes from a data call and
  // CatalogueResult from a values call. A bare DataResult is accepted too, but as a failure that
  // cannot pass, since it says nothing about retrying.
  if (reply.payload) {
    if (DataAnswer* d = reply.payload->get<DataAnswer>()) return adopt_data(local, std::move(*d));
    if (DataResult* d = reply.payload->get<DataResult>()) return adopt_data(local, DataAnswer{std::move(*d), false, {}});
    if (CatalogueResult* c = reply.payload->get<CatalogueResult>()) return adopt_values(local, std::move(*c));
    base::log::warn(kReplyLog, "[tavrin-dataview] reply payload of an unexpected type; decoding inline");
  }
  dispatch(local, reply.outcome, true);
}

void DataViewMachine::adopt_data(LocalId local, DataAnswer answer) {
  std::optional<ServiceJob> job = take_job(local);
  if (!job) {
    base::log::debug(kMachineLog, "[tavrin-dataview] decoded reply for local id {} has no job (cancelled); dropped",
                     local);
    return;
  }
  if (auto* d = std::get_if<job::Data>(&*job)) {
    // A failure goes through data_failed, which may hold it back for another try, so not every
    // failed answer reaches data_results_.
    if (answer.result.failure()) {
      return data_failed(std::move(*d), std::move(answer.result), answer.passing, answer.failure);
    }
    data_landed(*d);
    data_results_.push_back(std::move(answer.result));
    return;
  }
  fail_job(std::move(*job), "a decoded payload arrived for a discovery job");
}

void DataViewMachine::adopt_values(LocalId local, CatalogueResult result) {
  std::optional<ServiceJob> job = take_job(local);
  if (!job) {
    base::log::debug(kMachineLog,
                     "[tavrin-dataview] decoded values reply for local id {} has no job (cancelled); dropped", local);
    return;
  }
  if (std::holds_alternative<job::Values>(*job)) {
    // The finish step already put the request id and field into the result, so the job is needed
    // only to show that the request was not cancelled.
    catalogue_results_.push_back(std::move(result));
    return;
  }
  fail_job(std::move(*job), "a decoded values payload arrived for another job");
}

void DataViewMachine::dispatch(LocalId local, const auth::RestOutcome& outcome, bool) {
  std::optional<ServiceJob> job = take_job(local);
  if (!job) {
    base::log::debug(kMachineLog, "[tavrin-dataview] reply for local id {} has no job (cancelled); dropped", local);
    return;
  }
  // Data and values calls always carry a finish step, which took the body: a
  // reply that came back without its decoded result cannot be decoded here.
  if (hooked(*job) && !std::holds_alternative<auth::outcome::Failed>(outcome)) {
    return fail_job(std::move(*job), std::string(kDecoderFailed));
  }
  // A transport failure that reached no finish step may pass as any other.
  if (auto* d = std::get_if<job::Data>(&*job); d && std::holds_alternative<auth::outcome::Failed>(outcome)) {
    // Called without a store because a failed transport brings no document to record. It is used
    // here for its message and its passing mark.
    DataAnswer answer = read_data_answer(outcome, d->request, nullptr, nullptr);
    return data_failed(std::move(*d), std::move(answer.result), answer.passing, answer.failure);
  }
  auto text = reply_text(outcome);
  if (text.index() == 1) {
    // A refusal's message may be the service's own text: the warning names
    // the status and the body's length instead.
    std::string failure = auth::failure_text(outcome);
    // A 2xx status does not tell what went wrong, so the message is added for the log; a 404 is
    // logged with auth::failure_text alone.
    if (const auto* r = std::get_if<auth::outcome::Reply>(&outcome); r && r->status >= 200 && r->status <= 299)
      failure += "; " + std::get<1>(text);
    return fail_job(std::move(*job), std::get<1>(text), failure);
  }
  const std::string& reply = std::get<0>(text);
  // Recorded before decoding, so a catalogue reply that does not read is kept as well.
  if (capture_) capture_discovery(*job, reply);
  if (auto* v = std::get_if<job::Values>(&*job)) {
    if (capture_ && v->capture) capture_->capture_data(*v->capture, reply);
    catalogue_results_.push_back(values_result(wire::decode_data_response(reply, v->request), v->field_id));
    return;
  }
  if (auto* d = std::get_if<job::Data>(&*job)) {
    if (capture_ && d->capture) capture_->capture_data(*d->capture, reply);
    DataResult result = wire::decode_data_response(reply, d->request);
    if (result.failure()) {
      const bool passing = unread_document(result);
      std::string failure =
          passing ? fmt::format("{}; {}", auth::failure_text(outcome),
                                unread_text("the document did not read", result.failure()->errors.front()))
                  : std::string();
      return data_failed(std::move(*d), std::move(result), passing, failure);
    }
    data_landed(*d);
    data_results_.push_back(std::move(result));
    return;
  }
  answer_catalogue(std::move(*job), reply);
}

void DataViewMachine::capture_discovery(const ServiceJob& job, std::string_view text) {
  // The key text together with the kind names the sample. Defaults depend on two texts, joined by
  // a control character so that the pairs "ab" + "c" and "a" + "bc" give different keys.
  std::string key;
  if (std::holds_alternative<job::Types>(job)) key = "types";
  else if (const auto* f = std::get_if<job::Fields>(&job)) key = f->data_type;
  else if (const auto* p = std::get_if<job::Properties>(&job)) key = p->data_type;
  else if (const auto* r = std::get_if<job::Roles>(&job)) key = r->data_type;
  else if (const auto* d = std::get_if<job::Defaults>(&job)) key = d->data_type + '\x1f' + d->role;
  else return;
  capture_->capture_discovery(capture_kind(job), key, text);
}

void DataViewMachine::answer_catalogue(ServiceJob job, std::string_view text) {
  if (auto* t = std::get_if<job::Types>(&job)) {
    auto types = wire::decode_types(text);
    if (!types) return fail_job(std::move(job), types.error(), fmt::format("{} bytes; {}", text.size(), types.error()));
    // Kept for one source only; for the other, every types request that finds no call to join asks
    // the service again.
    if (source_ == ToolSource::Keld) types_cache_ = *types;
    warm_up_retry_.clear();
    if (t->waiters.empty() && base::log::enabled(Level::Info, kMachineLog)) {
      base::log::info(kMachineLog, "[tavrin-dataview] the catalogue warm-up landed: {} type(s)", types->size());
    }
    // The list is copied for each waiter, since several may need it. With no waiters the reply has
    // only filled the cache.
    for (RequestId w : t->waiters) catalogue_results_.push_back({CatalogueResult::Types{*types}, w});
    return;
  }
  if (auto* f = std::get_if<job::Fields>(&job)) {
    auto fields = wire::decode_fields(text);
    if (!fields) return fail_job(std::move(job), fields.error());
    if (source_ == ToolSource::Keld) fields_cache_.insert_or_assign(f->data_type, *fields);
    for (RequestId w : f->waiters) catalogue_results_.push_back({CatalogueResult::Fields{f->data_type, *fields}, w});
    return;
  }
  if (auto* p = std::get_if<job::Properties>(&job)) {
    auto props = wire::decode_properties(text);
    // Properties, roles and defaults have a single requester and no warm-up, so a text that does
    // not read is answered directly, without the logging and retry handling of fail_job.
    if (!props) return catalogue_results_.push_back(failed_catalogue(props.error(), p->request));
    catalogue_results_.push_back({CatalogueResult::Properties{p->data_type, std::move(*props)}, p->request});
    return;
  }
  if (auto* r = std::get_if<job::Roles>(&job)) {
    auto roles = wire::decode_roles(text);
    if (!roles) return catalogue_results_.push_back(failed_catalogue(roles.error(), r->request));
    catalogue_results_.push_back({CatalogueResult::Roles{r->data_type, std::move(*roles)}, r->request});
    return;
  }
  if (auto* d = std::get_if<job::Defaults>(&job)) {
    auto specs = wire::decode_defaults(text);
    if (!specs) return catalogue_results_.push_back(failed_catalogue(specs.error(), d->request));
    catalogue_results_.push_back({CatalogueResult::Defaults{d->data_type, d->role, std::move(*specs)}, d->request});
  }
}

void DataViewMachine::data_failed(job::Data job, DataResult result, bool passing, std::string_view failure) {
  const auto latest = latest_by_key_.find(job.key);
  // False when the key was cancelled or asked for again. Without this test an outdated request
  // could start a retry, or end the one that belongs to its successor.
  const bool current = latest != latest_by_key_.end() && latest->second == job.request;
  // A held-back failure is not reported: the requester hears nothing until a later try lands or
  // fails for good. The call must be there, because a retry sends it again.
  if (passing && current && job.call) {
    auto it = data_retries_.find(job.key);
    if (it == data_retries_.end()) {
      // The counter goes up with every new entry, so each gets its own seed. The multiplication
      // may wrap, which is well defined for unsigned numbers.
      const std::uint64_t seed = 0x6476'6461'7461ull + 0x9E3779B97F4A7C15ull * ++data_retries_made_;
      it = data_retries_.emplace(job.key, DataRetry{machine_shell::Retry(seed), std::nullopt}).first;
    }
    // The due time is absolute, on the same clock as now_: failing at 10000 with a due time of
    // 12000 is logged as 2000 ms.
    const std::int64_t due = it->second.retry.failed(now_);
    base::log::warn(kMachineLog, "[tavrin-dataview] the data of '{}' failed ({}); trying again in {} ms",
                    base::log_safe(job.key), base::log_safe(failure), due - now_);
    // The job is parked with its original request id until take_due_data_retries sends it again,
    // or until cancel() drops it. The key was logged before this line because the move empties it.
    it->second.waiting = std::move(job);
    return;
  }
  // A final failure ends the retrying, so retrying() stops listing the key from the moment the
  // result is there to collect.
  if (current) data_retries_.erase(job.key);
  data_results_.push_back(std::move(result));
}

void DataViewMachine::fail_job(ServiceJob job, const std::string& message, std::string_view failure) {
  // Requesters get `message`, while the log prefers `failure`, which callers fill when the message
  // should not be logged as it stands.
  const std::string_view said = failure.empty() ? std::string_view(message) : failure;
  std::visit(
      [&](auto& j) {
        using J = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<J, job::Types> || std::is_same_v<J, job::Fields>) {
          if (std::is_same_v<J, job::Types> && !types_cache_) {
            // The warm-up (or a dialog's types) failed: the catalogue is
            // asked for again with backoff, a dialog may ask sooner.
            const std::int64_t due = warm_up_retry_.failed(now_);
            base::log::warn(kMachineLog,
                            "[tavrin-dataview] the catalogue warm-up failed ({}); trying again in {} ms, the next dialog "
                            "asks for itself",
                            base::log_safe(said), due - now_);
          } else if (j.waiters.empty()) {
            base::log::warn(kMachineLog,
                            "[tavrin-dataview] the catalogue warm-up failed ({}); the next dialog asks for itself",
                            base::log_safe(said));
          }
          // One failure for each waiting request; the warm-up's own call has none, so it fails
          // without any result.
          for (RequestId w : j.waiters) catalogue_results_.push_back(failed_catalogue(message, w));
        } else if constexpr (std::is_same_v<J, job::Data>) {
          // Built before the job is moved on the next line, because it reads the job's request id.
          // The false that follows means no retry, so this failure is always delivered.
          DataResult failed = failed_data(message, j.request);
          data_failed(std::move(j), std::move(failed), false, {});
        } else {
          catalogue_results_.push_back(failed_catalogue(message, j.request));
        }
      },
      job);
}

}  // namespace tavrin_dataview
