// The wire machine's feed frames: the prefix filter, the bounded decode
// queue, the hand-out window and the in-order landing of decoded frames.
#include <algorithm>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin-wire/machine.hpp"

namespace tavrin_wire {

namespace {

// The first min(n, 4096) bytes, cut back to the start of a UTF-8 character
// that would straddle the mark.
std::string_view filter_prefix(std::string_view body) {
  // A body of up to kFilterPrefix bytes comes back whole, which also keeps body[cut] below within
  // bounds.
  if (body.size() <= kFilterPrefix) return body;
  // With a three-byte character at bytes 4095 to 4097, body[4096] is a continuation byte, so cut
  // steps back to 4095 and that character is left out whole.
  std::size_t cut = kFilterPrefix;
  // A continuation byte at the cut means the character began before it.
  while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
  return body.substr(0, cut);
}

}  // namespace

// The sorting is by substring search, so a match may be accidental; a queued frame that turns out
// to be something else comes back as NotAFire. `prefix` is a view into `body` and must not be read
// once `body` has been moved into queue_frame.
void WireMachine::on_notification(std::string body, std::shared_ptr<const json::Value> reading) {
  const std::string_view prefix = filter_prefix(body);
  if (prefix.find(kInfoEvent) != std::string_view::npos) {
    on_status_event(body, reading.get());
    return;
  }
  // Status events are handled above this test because they refresh the schedule listing even when
  // there is no channel to match.
  if (channels.empty()) return;
  // In a long body the names may lie past the prefix, so a miss would prove nothing and the frame
  // is queued untested. A shorter body was searched whole, so a miss there is final.
  if (body.size() > kFilterPrefix) {
    queue_frame(std::move(body), false, std::move(reading));
    return;
  }
  if (prefix.find(kCompleteEvent) == std::string_view::npos) return;
  for (const auto& [channel, entry] : channels) {
    if (prefix.find(channel) != std::string_view::npos) {
      queue_frame(std::move(body), true, std::move(reading));
      return;
    }
  }
}

void WireMachine::queue_frame(std::string body, bool tested, std::shared_ptr<const json::Value> reading) {
  if (decode_queue.size() >= kQueueBound) {
    // An untested (long) body gives way first, so a burst of big unrelated
    // notifications cannot push out frames that named a followed channel.
    auto victim = std::ranges::find_if(decode_queue, [](const WaitingFrame& f) { return !f.tested; });
    if (victim == decode_queue.end()) victim = decode_queue.begin();
    decode_queue.erase(victim);
    ++dropped;
    base::log::warn(kMachineLog,
                    "[tavrin-wire] a burst on a followed channel outran the decode lane: the oldest queued frame was "
                    "dropped ({} so far; {} in flight, {} queued)",
                    dropped, in_flight(), decode_queue.size());
  }
  decode_queue.push_back({std::move(body), tested, std::move(reading)});
}

std::vector<QueuedFrame> WireMachine::take_frames() {
  const std::uint64_t flying = in_flight();
  // The subtraction is unsigned, so a full window must be caught first or the result would wrap to
  // a huge number. If kWindow were 8 with 5 flying, up to 3 frames would go out.
  const std::uint64_t window = flying >= kWindow ? 0 : kWindow - flying;
  std::vector<QueuedFrame> out;
  while (out.size() < window && !decode_queue.empty()) {
    // Numbers follow queue order, and land_decoded uses them to restore that order whichever
    // decode finishes first.
    out.push_back({std::move(decode_queue.front().text), handed_out, std::move(decode_queue.front().reading)});
    decode_queue.pop_front();
    // run_watchdog measures the decode time from this moment, so time spent waiting in the queue
    // does not count.
    handed_at[handed_out] = now_ms;
    ++handed_out;
  }
  return out;
}

void WireMachine::land_decoded(std::uint64_t seq, DecodedFrame frame) {
  // A number below `released` has had its turn, by a result or by run_watchdog giving up on it, so
  // a late result ends here.
  if (seq < released) {
    base::log::warn(kMachineLog, "[tavrin-wire] a decoded frame landed twice (seq {}); dropped", seq);
    return;
  }
  if (seq >= handed_out) {
    base::log::warn(kMachineLog, "[tavrin-wire] a decoded frame landed that was never handed out (seq {}); dropped",
                    seq);
    return;
  }
  reorder.insert_or_assign(seq, std::move(frame));
  // With `released` at 5 and frames 6 and 7 waiting, landing 5 lets all three go and leaves
  // `released` at 8. Landing 7 before 5 only stores it.
  for (auto it = reorder.find(released); it != reorder.end(); it = reorder.find(released)) {
    DecodedFrame next = std::move(it->second);
    reorder.erase(it);
    handed_at.erase(released);
    ++released;
    release(std::move(next));
  }
}

bool WireMachine::repeated_fire(const wire::FeedAddress& feed, const std::string& id) {
  // A fire without an id cannot be told from another: it always lands.
  if (id.empty()) return false;
  // apply_history checks the same list, so a fire seen both live and in a history page lands once,
  // as long as its id is still remembered.
  std::deque<std::string>& ids = fire_ids[feed];
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  ids.push_back(id);
  if (ids.size() > kFireIdsKept) ids.pop_front();
  return false;
}

void WireMachine::release(DecodedFrame frame) {
  if (auto* p = std::get_if<DecodedFrame::Published>(&frame.outcome)) {
    // The followed test comes first so that an unfollowed feed gets no entry in fire_ids.
    if (followed.contains(p->address) && repeated_fire(p->address, p->fire_id)) {
      base::log::debug(kMachineLog, "[tavrin-wire] event {} of {} landed already; the repeat is dropped",
                       base::log_safe(p->fire_id), base::log_safe(p->address.debug(), 600));
    } else if (followed.contains(p->address)) {
      landed.push_back({wire::LandedItem::Fire{std::move(p->address), std::move(*p->fire)}});
    } else {
      base::log::info(kMachineLog, "[tavrin-wire] a decoded event ({}) landed for an unfollowed feed {}; dropped",
                      base::log_safe(p->fire_id), base::log_safe(p->address.debug(), 600));
    }
  } else if (auto* n = std::get_if<DecodedFrame::NotAFire>(&frame.outcome)) {
    base::log::debug(kMachineLog, "[tavrin-wire] a frame on a followed channel was not a feed's fire ({}); dropped",
                     base::log_safe(n->message, 400));
  } else {
    // The id is not recorded for a failed decode, so a later copy that does decode can still land.
    auto& f = std::get<DecodedFrame::Failed>(frame.outcome);
    base::log::warn(kMachineLog, "[tavrin-wire] feed event {} of {} kept the last one up: {}",
                    base::log_safe(f.fire_id), base::log_safe(f.address.debug(), 600), base::log_safe(f.message, 400));
  }
}

// Fills the gaps among the handed-out numbers with NotAFire, so results already waiting in
// `reorder` still land and nothing blocks later frames.
void WireMachine::abandon_in_flight(std::string_view message) {
  for (std::uint64_t s = released; s < handed_out; ++s) {
    if (!reorder.contains(s)) land_decoded(s, DecodedFrame{DecodedFrame::NotAFire{std::string(message)}});
  }
}

void WireMachine::run_watchdog() {
  // Only the oldest number can hold the lane: later ones wait behind it.
  while (released < handed_out) {
    const auto at = handed_at.find(released);
    if (at == handed_at.end() || now_ms - at->second < kDecodeWatchdogMs) return;
    base::log::warn(kMachineLog, "[tavrin-wire] decoded frame seq {} did not land within {} ms; landed as not a fire",
                    released, kDecodeWatchdogMs);
    // This raises `released` by at least one, so the loop ends, and results waiting behind the
    // stuck number land in the same call.
    land_decoded(released, DecodedFrame{DecodedFrame::NotAFire{"decode abandoned"}});
  }
}

}  // namespace tavrin_wire
