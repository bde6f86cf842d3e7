// The wire machine's history pages: a newly followed feed (and every
// followed feed at each Ready) lands the newest two fires of its channel's
// recent events.
#include <algorithm>

#include "auth/history_request.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "tavrin-wire/machine.hpp"
#include "tavrin/events.hpp"
#include "tavrin/history.hpp"

namespace tavrin_wire {

constexpr std::string_view kNotFetched = "the channel's history could not be fetched";

// Works only from its arguments and touches no machine state; apply_history later applies the page
// it returns.
HistoryPage decode_history_page(const wire::FeedAddress& feed, std::string_view body,
                                const DocumentDecoder& decode_document) {
  auto frames = tavrin::history::decode_page(body, feed.channel);
  if (!frames) return {feed, HistoryPage::Failure{std::move(frames.error())}};
  std::vector<FireNotice> fires;
  for (const tavrin::Frame& frame : *frames) {
    tavrin::DecodeOutcome decoded = tavrin::decode_event(frame.type, frame.body);
    auto* event = std::get_if<tavrin::Decoded>(&decoded);
    // An event that does not decode, or is no fire of this exact channel and topic, is skipped
    // silently: a channel's page can hold other feeds' events.
    if (event == nullptr) continue;
    std::optional<FireNotice> fire = extract_fire(std::move(event->event));
    if (fire && fire->channel == feed.channel && fire->topic == feed.topic) fires.push_back(std::move(*fire));
  }
  // Byte order of the ids (std::string compares unsigned bytes, a prefix first).
  std::ranges::stable_sort(fires, [](const FireNotice& a, const FireNotice& b) {
    // The id breaks ties between equal times, so the choice of the newest two does not depend on
    // the order of the page.
    if (a.fired_at != b.fired_at) return a.fired_at < b.fired_at;
    return a.fire_id < b.fire_id;
  });
  const std::size_t keep = std::min<std::size_t>(fires.size(), 2);
  std::vector<HistoryPage::Entry> entries;
  // Starting at size minus keep cannot underflow, as keep is at most the size. Five fires give
  // indexes 3 and 4, oldest first; no fires give an empty page, which is a success. Only the kept
  // fires go through decode_publication, and one that fails is not replaced by an older fire.
  for (std::size_t i = fires.size() - keep; i < fires.size(); ++i) {
    auto published = decode_publication(std::move(fires[i]), decode_document);
    if (published) {
      entries.emplace_back(std::move(*published));
    } else {
      // The error text takes the fire's place, so apply_history can log it while the other entry
      // still lands.
      entries.emplace_back(std::move(published.error()));
    }
  }
  return {feed, std::move(entries)};
}

HistoryPage decode_history_failure(const wire::FeedAddress& feed, const wire::WireFailure& failure) {
  using Kind = wire::WireFailure::Kind;
  switch (failure.kind) {
    case Kind::NotFound: return {feed, HistoryPage::Failure{"no such channel"}};
    // A failure without a message is the mark for lost access: apply_history turns it into Closed
    // with AccessLost, whereas one with a message becomes Refused.
    case Kind::PermissionDenied: return {feed, HistoryPage::Failure{std::nullopt}};
    case Kind::Rejected: return {feed, HistoryPage::Failure{failure.text}};
    default: return {feed, HistoryPage::Failure{std::string(kNotFetched)}};
  }
}

void WireMachine::request_history() {
  // The wanted list is emptied as it is taken, so each feed in it is asked for once per request.
  for (wire::FeedAddress& feed : std::exchange(history_wanted, {})) {
    auto request = auth::history::channel_events_request(feed.channel);
    if (!request) {
      // A channel id that cannot stand as one path segment names no channel.
      staged.push_back({wire::LandedItem::Refused{std::move(feed), "no such channel"}});
      continue;
    }
    queue_rest(std::move(*request), JobKind{JobKind::History{std::move(feed)}});
  }
}

void WireMachine::apply_history(HistoryPage page) {
  // The feed may have been unfollowed while its request was out, so this is checked again when the
  // page lands.
  if (!followed.contains(page.feed)) {
    base::log::info(kMachineLog, "[tavrin-wire] a history page landed for an unfollowed feed; dropped");
    return;
  }
  if (auto* failure = std::get_if<HistoryPage::Failure>(&page.outcome)) {
    if (!failure->message) {
      staged.push_back({wire::LandedItem::Closed{page.feed, {wire::ClosedReason::Kind::AccessLost, {}}}});
    } else {
      staged.push_back({wire::LandedItem::Refused{page.feed, std::move(*failure->message)}});
    }
    return;
  }
  for (HistoryPage::Entry& entry : std::get<std::vector<HistoryPage::Entry>>(page.outcome)) {
    if (auto* fire = std::get_if<wire::FeedFire>(&entry)) {
      // A fire that already landed live is skipped, and one that lands here has its id recorded,
      // so a later live copy is dropped in release().
      if (repeated_fire(page.feed, fire->id)) continue;
      staged.push_back({wire::LandedItem::Fire{page.feed, std::move(*fire)}});
    } else {
      base::log::warn(kMachineLog, "[tavrin-wire] a history event of {} did not decode: {}",
                      base::log_safe(page.feed.debug(), 600), base::log_safe(std::get<std::string>(entry), 400));
    }
  }
}

}  // namespace tavrin_wire
