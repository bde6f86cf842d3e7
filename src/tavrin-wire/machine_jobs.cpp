// The wire machine's schedule side: the listing and its status events, the
// request operations, deferral while not ready, and the REST jobs (queued,
// decoded on a worker or inline, applied here).
#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "auth/reply_text.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/overloaded.hpp"
#include "tavrin-wire/machine.hpp"

namespace tavrin_wire {

namespace {

constexpr std::string_view kScheduleOnly = "this type publishes on a schedule only -- choose a cron, not live";
constexpr std::string_view kNotASchedule = "the server's reply was not a schedule";

using base::Overloaded;

// Turns a raw reply into the result its job kind expects. Each branch checks `body` first, since
// it holds either the reply text or the failure that classify_reply found. Exceptions pass through
// to decode_reply.
DecodedReply decode_unchecked(const JobKind& kind, const auth::RestOutcome& outcome,
                              const DocumentDecoder& decode_document) {
  auto body = classify_reply(outcome);
  return std::visit(
      Overloaded{
          [&](const JobKind::Listing&) -> DecodedReply {
            // Two texts travel with a failed listing: the error in `entries`, which reaches the
            // ListingFailed event, and `failure`, which apply_listing prefers for its log line.
            if (!body) return {DecodedReply::Listing{std::unexpected(body.error().debug()), auth::failure_text(outcome)}};
            auto entries = scheduled::decode_listing(*body);
            std::string failure;
            if (!entries) failure = auth::failure_text(outcome) + "; " + entries.error();
            return {DecodedReply::Listing{std::move(entries), std::move(failure)}};
          },
          [&](const JobKind::Cancel& c) -> DecodedReply {
            if (!body) return {DecodedReply::JobResult{c.job, std::unexpected(body.error())}};
            // For a cancel or a publish-now the success of the reply is the whole answer, so the
            // body's content is not read.
            return {DecodedReply::JobResult{c.job, {}}};
          },
          [&](const JobKind::PublishNow& p) -> DecodedReply {
            if (!body) return {DecodedReply::JobResult{p.job, std::unexpected(body.error())}};
            return {DecodedReply::JobResult{p.job, {}}};
          },
          [&](const JobKind::Create& c) -> DecodedReply {
            if (!body) return {DecodedReply::Created{c.job, std::unexpected(body.error())}};
            std::optional<scheduled::ScheduledCall> entry = scheduled::decode_entry(*body);
            // A create has to report the new schedule's id, so a successful reply that holds no
            // readable entry still counts as a failure.
            if (!entry) return {DecodedReply::Created{c.job, std::unexpected(wire::WireFailure::rejected(std::string(kNotASchedule)))}};
            return {DecodedReply::Created{c.job, std::move(entry->schedule_id)}};
          },
          [&](const JobKind::History& h) -> DecodedReply {
            if (!body) return {decode_history_failure(h.feed, body.error())};
            return {decode_history_page(h.feed, *body, decode_document)};
          },
      },
      kind.kind);
}

}  // namespace

// Exceptions stop here and become an ordinary failed reply of the same kind, so on_decoded_reply
// can close the job as usual and its caller is not left waiting.
DecodedReply decode_reply(const JobKind& kind, const auth::RestOutcome& outcome,
                          const DocumentDecoder& decode_document) {
  try {
    return decode_unchecked(kind, outcome, decode_document);
  } catch (const std::exception& e) {  // the decoder's boundary: its job hears back with a failure
    return decoder_fault(kind, fmt::format("the reply decoder failed: {}", e.what()));
  } catch (...) {
    return decoder_fault(kind, "the reply decoder failed");
  }
}

// Builds a failure in the shape each job kind normally returns, with the job number or feed copied
// from `kind`, so it can be applied through the same path as a real reply.
DecodedReply decoder_fault(const JobKind& kind, std::string_view message) {
  const std::string text(message);
  return std::visit(
      Overloaded{
          [&](const JobKind::Listing&) -> DecodedReply { return {DecodedReply::Listing{std::unexpected(text), text}}; },
          [&](const JobKind::Cancel& c) -> DecodedReply {
            return {DecodedReply::JobResult{c.job, std::unexpected(wire::WireFailure::refused(text))}};
          },
          [&](const JobKind::PublishNow& p) -> DecodedReply {
            return {DecodedReply::JobResult{p.job, std::unexpected(wire::WireFailure::refused(text))}};
          },
          [&](const JobKind::Create& c) -> DecodedReply {
            return {DecodedReply::Created{c.job, std::unexpected(wire::WireFailure::refused(text))}};
          },
          [&](const JobKind::History& h) -> DecodedReply {
            return {HistoryPage{h.feed, HistoryPage::Failure{text}}};
          },
      },
      kind.kind);
}

// ---- queueing and the listing --------------------------------------------------------

void WireMachine::queue_rest(auth::RestRequest request, JobKind kind) {
  // The number ties the outgoing request to its entry in `jobs`; the reply comes back with it, and
  // the kind stored there decides how it is decoded.
  const std::uint64_t number = ++request_counter;
  jobs.emplace(number, std::move(kind));
  outbound_rest.push_back({number, std::move(request)});
}

// A feed is live when at least one Pending or Ok schedule publishes to its channel and topic.
// Schedules in Error or an unknown state do not count.
bool WireMachine::feed_is_live(const wire::FeedAddress& feed) const {
  return std::ranges::any_of(scheduled::active_calls(listing), [&](const scheduled::ScheduledCall* c) {
    return c->is_data_feed() && c->destination_channel_id == feed.channel && c->topic() == feed.topic;
  });
}

// Only marks a listing as wanted. Several calls can share one listing, since apply_listing answers
// all waiting job numbers together.
wire::JobNumber WireMachine::request_listing() {
  const wire::JobNumber job = ++job_counter;
  listing_jobs.push_back(job);
  listing_wanted = true;
  return job;
}

void WireMachine::apply_listing(std::expected<scheduled::ListingRead, std::string> entries,
                                std::string_view failure) {
  if (!entries) {
    // failed() gives a due time on the now_ms clock, so the wait is the difference: now_ms 10000
    // and due 12000 report 2000 ms.
    const std::int64_t due = listing_retry.failed(now_ms);
    base::log::warn(kMachineLog,
                    "[tavrin-wire] the schedule listing could not be read ({}); the last list stands -- trying again "
                    "in {} ms",
                    base::log_safe(failure.empty() ? std::string_view(entries.error()) : failure, 600), due - now_ms);
    // Taking listing_jobs with exchange answers every waiting job with this failure and leaves the
    // list empty, so the retry does not answer them again.
    events_new.push_back({wire::WireEvent::ListingFailed{entries.error(), std::exchange(listing_jobs, {}), due - now_ms}});
    // Publish-now requests held for a first listing are answered against
    // the list as it stands rather than waiting for a listing that failed.
    if (!listing_read) {
      // Set although the listing failed, so that replay_deferred stops holding publish-now
      // requests. An id that is not in the current list is answered with not_found.
      listing_read = true;
      for (DeferredRequest::PublishNow& p : std::exchange(held_publish, {})) run_publish_now(p.job, p.id);
    }
    return;
  }
  listing = std::move(entries->calls);
  // The readable entries are listed at once; what did not read (an entry
  // left out, a subscription without its view) is asked for again, since
  // only a new listing can bring it.
  wire::WireEvent::Listing rows;
  rows.unread = entries->unread;
  rows.schedules.reserve(listing.size());
  for (const scheduled::ScheduledCall& call : listing) {
    bool spec_unread = false;
    rows.schedules.push_back(schedule_row(call, &spec_unread));
    // The bool adds one for a row whose spec did not read. If 10 entries arrive, one is dropped
    // and one lacks its spec, unread is 2 and the total logged below is 1 + 9 = 10.
    rows.unread += spec_unread;
  }
  if (rows.unread > 0) {
    const std::int64_t due = listing_retry.failed(now_ms);
    rows.retry_in_ms = due - now_ms;
    base::log::warn(kMachineLog,
                    "[tavrin-wire] {} of the schedule listing's {} entries did not read whole; the others are listed "
                    "-- trying again in {} ms",
                    rows.unread, entries->unread + listing.size(), due - now_ms);
  } else {
    listing_retry.clear();
  }
  // The rows are stored even when some entries are unread, while the retry set above asks for the
  // rest.
  listing_rows = std::move(rows);
  listing_jobs.clear();  // the jobs were answered by this listing
  // Compares each followed feed with its state at the previous listing. Only a change from live to
  // not live closes it; a feed with no earlier state just has its state recorded.
  for (const wire::FeedAddress& feed : followed) {
    const bool now_live = feed_is_live(feed);
    const auto it = live.find(feed);
    if (it != live.end() && it->second && !now_live) {
      wire::ClosedReason reason;
      // A schedule for the same feed in Error state explains the stop, so its info text goes into
      // the reason. Otherwise the default reason stands.
      const auto failed = std::ranges::find_if(listing, [&](const scheduled::ScheduledCall& c) {
        return c.is_data_feed() && c.status.kind == scheduled::ScheduleStatus::Kind::Error &&
               c.destination_channel_id == feed.channel && c.topic() == feed.topic;
      });
      if (failed != listing.end()) reason = {wire::ClosedReason::Kind::RunFailed, failed->info_text};
      staged.push_back({wire::LandedItem::Closed{feed, std::move(reason)}});
    }
    // Storing the new state keeps the next listing from closing the same feed again.
    live[feed] = now_live;
  }
  // Held publish-now requests run only now because run_publish_now looks its schedule up in the
  // new `listing`.
  listing_read = true;
  for (DeferredRequest::PublishNow& p : std::exchange(held_publish, {})) run_publish_now(p.job, p.id);
}

void WireMachine::on_status_event(std::string_view body, const json::Value* reading) {
  // When the caller already has the parsed notification it is used as it is; otherwise the body is
  // parsed here.
  std::optional<scheduled::ScheduleInfo> info =
      reading != nullptr ? scheduled::on_status_event(*reading) : scheduled::on_status_event(body);
  if (!info) return;
  // Any valid status event asks for a new listing, since the event itself does not carry the whole
  // schedule. The steps below only bring forward the closing of a removed schedule's feed.
  listing_wanted = true;
  if (info->verb != "Remove") return;
  const auto entry = std::ranges::find_if(
      listing, [&](const scheduled::ScheduledCall& c) { return c.schedule_id == info->schedule_id; });
  // The event names just a schedule id, so the feed's channel and topic have to come from the last
  // listing; an id not found there is left to the next one.
  if (entry == listing.end()) return;
  wire::FeedAddress feed{entry->destination_channel_id, entry->topic()};
  const auto it = live.find(feed);
  if (!followed.contains(feed) || it == live.end() || !it->second) return;
  // Cleared so that the next apply_listing sees the feed as already stopped and does not stage a
  // second Closed.
  it->second = false;
  staged.push_back({wire::LandedItem::Closed{std::move(feed), {}}});
}

// ---- request operations ---------------------------------------------------------------

void WireMachine::queue_cancel(wire::JobNumber job, std::string_view id) {
  // An id that cannot stand in a path is answered here with a refused JobDone, and no request is
  // sent.
  auto request = scheduled::delete_request(id);
  if (!request) {
    events_new.push_back({wire::WireEvent::JobDone{job, std::unexpected(wire::WireFailure::refused(request.error()))}});
    return;
  }
  queue_rest(std::move(*request), JobKind{JobKind::Cancel{job}});
}

wire::JobNumber WireMachine::cancel_schedule(std::string_view id) {
  // The number is given out before the ready test, so the caller has one to match with the later
  // JobDone whether the request runs now or is deferred.
  const wire::JobNumber job = ++job_counter;
  if (ready) {
    queue_cancel(job, id);
  } else {
    // The id is copied into a string because the caller's view need not outlive this call.
    deferred.push_back({DeferredRequest::Cancel{std::string(id), job}});
  }
  return job;
}

// Publishing now means posting a copy of the listed schedule with frequency ONCE and no cron, so
// the entry must be in `listing`; an unknown id is answered with not_found.
void WireMachine::run_publish_now(wire::JobNumber job, std::string_view id) {
  const auto entry = std::ranges::find_if(listing, [&](const scheduled::ScheduledCall& c) { return c.schedule_id == id; });
  if (entry == listing.end()) {
    events_new.push_back({wire::WireEvent::JobDone{job, std::unexpected(wire::WireFailure::not_found())}});
    return;
  }
  queue_rest(scheduled::schedule_body(*entry), JobKind{JobKind::PublishNow{job}});
}

wire::JobNumber WireMachine::publish_now(std::string_view id) {
  const wire::JobNumber job = ++job_counter;
  if (ready) {
    run_publish_now(job, id);
  } else {
    deferred.push_back({DeferredRequest::PublishNow{std::string(id), job}});
  }
  return job;
}

void WireMachine::create_schedule(wire::JobNumber job, const scheduled::NewSchedule& request) {
  // build_schedule can refuse, for example a script-backed type without a cron. That ends the job
  // at once with a refused Created event.
  auto built = scheduled::build_schedule(request);
  if (!built) {
    events_new.push_back({wire::WireEvent::Created{job, std::unexpected(wire::WireFailure::refused(built.error()))}});
    return;
  }
  queue_rest(std::move(*built), JobKind{JobKind::Create{job}});
}

wire::JobNumber WireMachine::create_signal(const wire::NewSignal& request) {
  const wire::JobNumber job = ++job_counter;
  if (ready) {
    create_schedule(job, signal_request(request));
  } else {
    deferred.push_back({DeferredRequest::Signal{request, job}});
  }
  return job;
}

wire::JobNumber WireMachine::create_subscription(const wire::NewSubscription& request) {
  const wire::JobNumber job = ++job_counter;
  // Checked before the ready test because the answer does not depend on the connection: the caller
  // hears at once instead of after the replay.
  if (request.schedule_only && !request.cron) {
    events_new.push_back(
        {wire::WireEvent::Created{job, std::unexpected(wire::WireFailure::refused(std::string(kScheduleOnly)))}});
    return job;
  }
  if (!ready) {
    deferred.push_back({DeferredRequest::Subscription{request, job}});
    return job;
  }
  create_schedule(job, subscription_request(request));
  return job;
}

// Runs the deferred requests in the order they were made, each under the job number its caller
// already holds.
void WireMachine::replay_deferred() {
  for (DeferredRequest& d : std::exchange(deferred, {})) {
    std::visit(Overloaded{
                   [&](DeferredRequest::Cancel& c) { queue_cancel(c.job, c.id); },
                   [&](DeferredRequest::PublishNow& p) {
                     if (listing_read) {
                       run_publish_now(p.job, p.id);
                     } else {
                       // With no listing read yet the lookup would wrongly answer not_found, so
                       // the request waits in held_publish until apply_listing runs it.
                       held_publish.push_back(std::move(p));
                     }
                   },
                   [&](DeferredRequest::Signal& s) { create_schedule(s.job, signal_request(s.request)); },
                   [&](DeferredRequest::Subscription& s) { create_schedule(s.job, subscription_request(s.request)); },
               },
               d.kind);
  }
}

// ---- replies ----------------------------------------------------------------------------

std::optional<auth::FinishStep> WireMachine::decoder_for(std::uint64_t request) const {
  const auto it = jobs.find(request);
  if (it == jobs.end()) return std::nullopt;
  // The step holds its own copies of the kind and the decoder and no pointer to the machine, so it
  // can run on a worker while the machine's state changes. The job stays in `jobs` until
  // on_decoded_reply takes it.
  return auth::FinishStep([kind = it->second, decode = decode_document_](auth::RestOutcome outcome) mutable {
    return std::optional<auth::Payload>(auth::Payload::of(decode_reply(kind, outcome, decode)));
  });
}

void WireMachine::on_decoded_reply(std::uint64_t request, DecodedReply reply) {
  const auto it = jobs.find(request);
  if (it == jobs.end()) {
    base::log::warn(kMachineLog, "[tavrin-wire] reply for an unknown job #{}; dropped", request);
    return;
  }
  // Erased before the reply is applied, so a second reply with this number is dropped as unknown.
  // The handlers may add jobs themselves, as apply_listing does for held publish-now requests, and
  // the reply carries all they need.
  jobs.erase(it);
  std::visit(Overloaded{
                 [&](DecodedReply::Listing& l) { apply_listing(std::move(l.entries), l.failure); },
                 [&](DecodedReply::JobResult& r) {
                   // A cancel or publish-now that succeeded has changed the schedules, so a fresh
                   // listing is wanted. The test must come before the outcome is moved into the
                   // event.
                   if (r.outcome) listing_wanted = true;
                   events_new.push_back({wire::WireEvent::JobDone{r.job, std::move(r.outcome)}});
                 },
                 [&](DecodedReply::Created& c) {
                   if (c.outcome) listing_wanted = true;
                   events_new.push_back({wire::WireEvent::Created{c.job, std::move(c.outcome)}});
                 },
                 [&](HistoryPage& page) { apply_history(std::move(page)); },
             },
             reply.value);
}

// The inline path: decodes on the spot and then joins the route that worker replies take. The job
// is only read here, because on_decoded_reply looks it up again and erases it.
void WireMachine::on_rest_reply(std::uint64_t request, const auth::RestOutcome& outcome) {
  const auto it = jobs.find(request);
  if (it == jobs.end()) {
    base::log::warn(kMachineLog, "[tavrin-wire] rest reply for an unknown job #{}; dropped", request);
    return;
  }
  DecodedReply decoded = decode_reply(it->second, outcome, decode_document_);
  on_decoded_reply(request, std::move(decoded));
}

}  // namespace tavrin_wire
