/*
 * Carries data between the session and REST ports and the wire machine, which holds the protocol
 * state and decides what to send. Session events wait in the inbox until a pump hands them over. A
 * REST request is remembered under its REST id together with the machine's job number, and its
 * reply finds its way back through that entry. Replies then reach the machine either already
 * decoded or as a raw outcome, depending on how the request was submitted.
 */
#include "tavrin-wire/shell.hpp"

#include <algorithm>

#include "base/debug.hpp"
#include "base/log.hpp"

namespace tavrin_wire {

WireShell::WireShell(std::shared_ptr<machine_shell::SessionPort> session, std::shared_ptr<machine_shell::RestPort> rest,
                     machine_shell::Clock clock, DocumentDecoder decode_document)
    : machine_(std::move(decode_document)),
      session_(std::move(session)),
      rest_(std::move(rest)),
      clock_(std::move(clock)) {}

void WireShell::pump(std::uint64_t) {
  // A clock before 1970 stops the program ("clock before 1970").
  const std::int64_t now = machine_shell::now_ms(clock_());
  // Set before the events and replies go in, so handlers that read the machine's clock see this
  // pump's time and not the last one's.
  machine_.now_ms = now;
  machine_.on_session_events(std::exchange(inbox_, {}));
  for (auth::RestReply& reply : rest_->take_replies()) {
    const auto it = jobs_by_rest_.find(reply.id.value);
    if (it == jobs_by_rest_.end()) {
      base::log::warn(kShellLog, "[tavrin-wire] rest reply with no mapping; dropped");
      continue;
    }
    // Copied out before the erase, which invalidates the iterator. Erasing first also means a
    // second reply with the same id finds no entry and is dropped.
    const Submitted submitted = it->second;
    jobs_by_rest_.erase(it);
    route_reply(submitted, std::move(reply));
  }
  machine_.tick(now);
  send_socket();
  send_rest();
}

void WireShell::route_reply(Submitted submitted, auth::RestReply reply) {
  const std::string status = machine_shell::status_text(reply.outcome);
  // Only the queue wait counts as slow: 1000 ms queued warns, while 999 ms queued with a long wire
  // time stays at info.
  if (reply.queued_ms > 999) {
    base::log::warn(kShellLog,
                    "[tavrin-wire] SLOW reply #{} ({}): queued {} ms | wire {} ms | decode {} ms -- the pool is the wait",
                    submitted.request, status, reply.queued_ms, reply.request_ms, reply.finish_ms);
  } else {
    base::log::info(kShellLog, "[tavrin-wire] reply #{} ({}): queued {} ms | wire {} ms | decode {} ms",
                    submitted.request, status, reply.queued_ms, reply.request_ms, reply.finish_ms);
  }
  if (reply.payload) {
    if (DecodedReply* decoded = reply.payload->get<DecodedReply>()) {
      machine_.on_decoded_reply(submitted.request, std::move(*decoded));
      return;
    }
    base::log::warn(kShellLog, "[tavrin-wire] reply payload of an unexpected type; decoding inline");
    reply.payload.reset();
  }
  if (submitted.hooked) {
    // The decoder ran (or should have) on the worker and the body is gone:
    // decoding the emptied body would read as a failed listing or a create
    // that never happened, so the job fails as a decoder fault.
    const auto job = machine_.jobs.find(submitted.request);
    if (job == machine_.jobs.end()) {
      base::log::warn(kMachineLog, "[tavrin-wire] reply for an unknown job #{}; dropped", submitted.request);
      return;
    }
    DecodedReply fault = decoder_fault(job->second, "the reply decoder gave no result");
    machine_.on_decoded_reply(submitted.request, std::move(fault));
    return;
  }
  machine_.on_rest_reply(submitted.request, reply.outcome);
}

void WireShell::send_socket() {
  for (OutboundMessage& m : std::exchange(machine_.outbound_socket, {})) {
    // A message that fails this check is skipped alone; the rest of the batch still goes out.
    if (auto error = machine_shell::frame_error(m.text)) {
      base::log::warn(kShellLog, "[tavrin-wire] unserialisable outbound {}: {}", base::log_safe(m.label),
                      base::log_safe(*error));
      continue;
    }
    // A null session is handled like a refusal. Only the text is moved from, so the label can
    // still be logged.
    if (!session_ || !session_->send(std::move(m.text))) {
      base::log::info(kShellLog, "[tavrin-wire] transport refused {} (guard closed); dropped -- the follow re-issues on Ready",
                      base::log_safe(m.label));
    }
  }
}

void WireShell::send_rest() {
  for (machine_shell::OutboundRest& out : std::exchange(machine_.outbound_rest, {})) {
    std::optional<auth::FinishStep> decoder = machine_.decoder_for(out.job);
    const bool hooked = decoder.has_value();
    const auth::RestId id = hooked ? rest_->submit_with_finish(std::move(out.request), std::move(*decoder))
                                   : rest_->submit(std::move(out.request));
    // The id exists only once the request is submitted. Recording it here is early enough because
    // replies are taken on this same thread, in a later pump.
    jobs_by_rest_[id.value] = Submitted{out.job, hooked};
  }
}

// Listing, create and cancel jobs do not count by themselves; of the jobs, only history loads do.
bool WireShell::busy() const {
  const WireMachine& m = machine_;
  if (!m.history_wanted.empty()) return true;
  if (std::ranges::any_of(m.jobs, [](const auto& j) { return std::holds_alternative<JobKind::History>(j.second.kind); }))
    return true;
  // A channel is waiting while it has neither a subscription id nor a refusal; without the second
  // test, one refused channel would keep this true.
  if (std::ranges::any_of(m.channels,
                          [](const auto& c) { return !c.second.subscription_id && !c.second.refused; }))
    return true;
  if (!m.decode_queue.empty()) return true;
  // Frames handed out for decoding but not yet released: with 5 handed out and 3 released, the
  // shell is still busy.
  return m.released < m.handed_out;
}

}  // namespace tavrin_wire
