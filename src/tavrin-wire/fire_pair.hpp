#pragma once
// The event inspector's fire-pair decode: two fires of one feed (two stored
// event notifications, or two fires the mock wire already decoded) become
// what changed between their published documents.
//
// Runs on a worker of the pool that runs the inspector's jobs. The stored
// notifications are shared read-only with the frame thread, so they are
// copied before anything is decoded; every handle passed in is released by
// the call, whatever its outcome. Failures are values (a text the caller
// shows in place of the comparison); nothing is logged here. A document
// decoder that throws does not escape: that fire lands as no publication,
// the wire's rule for a panicked decode.
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "dataview/change_set.hpp"
#include "dataview/spec.hpp"
#include "tavrin-wire/codec.hpp"
#include "tavrin/events.hpp"
#include "wire/records.hpp"

namespace tavrin_wire::inspect {

using StoredEvent = std::shared_ptr<const tavrin::InboundEvent>;

inline constexpr std::string_view kNotAPublication = "the selected event is not a data-feed publication";
inline constexpr std::string_view kDecodePanicked = "the selected event's publication could not be decoded";

// The input: two selected events, previous and current, or two fires
// already decoded (boxed, previous first).
struct FirePair {
  struct Events {
    StoredEvent previous;
    StoredEvent current;
  };
  using Decoded = std::unique_ptr<std::pair<wire::FeedFire, wire::FeedFire>>;
  std::variant<Events, Decoded> fires;
};

struct FireChanges {
  dataview::DataViewSpec spec;  // the current fire's published spec
  std::string previous_id;
  std::string current_id;
  std::shared_ptr<const dataview::ChangeSet> changes;
  std::uint64_t previous_at = 0;
  std::uint64_t current_at = 0;
};

// One stored notification (its share released) → its decoded fire, or why
// it is none.
std::expected<wire::FeedFire, std::string> fire_of_event(StoredEvent event,
                                                         const DocumentDecoder& decode_document = decode_data_document);

// The pair (consumed) → what changed from the previous to the current fire,
// compared at the precision the current fire's spec shows; or the first
// failure text (the current event is not decoded when the previous fails).
std::expected<FireChanges, std::string> decode_fire_pair(FirePair pair,
                                                         const DocumentDecoder& decode_document = decode_data_document);

}  // namespace tavrin_wire::inspect
