/*
 * Connects the data view machine to a session, a clock and a REST client, pairing each REST id
 * with the machine's local id so that replies find their way back.
 */
#include "tavrin-dataview/live.hpp"

#include <utility>

namespace tavrin_dataview {

LiveDataView::LiveDataView(ToolSource source, RestSubmitter& rest, SessionPort session, ClockPort clock)
    : machine_(source), rest_(rest), session_(std::move(session)), clock_(std::move(clock)) {}

void LiveDataView::pump() {
  const LiveSession state = session_ ? session_() : LiveSession{};
  // Set before the poll, which compares this time with the retries' due times.
  if (clock_) machine_.set_now(clock_());
  machine_.poll(state.ready_seen, state.connected);
  for (const Submitted& s : machine_.submit_outbound(rest_)) submitted_.emplace(s.rest, s.local);
}

bool LiveDataView::offer_reply(auth::RestReply& reply) {
  const auto it = submitted_.find(reply.id);
  if (it == submitted_.end()) return false;
  const LocalId local = it->second;
  // Erased before the reply is handed on, so one id claims one reply.
  submitted_.erase(it);
  // A cancelled job's reply still goes to the machine, which drops it.
  machine_.on_reply(local, std::move(reply));
  return true;
}

}  // namespace tavrin_dataview
