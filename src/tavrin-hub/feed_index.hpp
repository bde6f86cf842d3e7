#pragma once
// The feed index: each channel's data feeds (scheduled data requests that
// publish into the channel), with the two latest fires of each, so the hub
// can offer "Show changes" entries and the wire slot can fetch the two
// events to compare.
//
// Built off the frame thread by the pool job "hub.feed-index" from a shared
// snapshot of the hub model's transcript events; the output returns through
// a single-slot mailbox and is adopted on the frame thread only while it
// still matches the model (same instance, same events generation, same
// snapshot). The index is immutable and shared; a build never touches the
// model, and the frame thread never takes a lock for it beyond the mailbox.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/client_store.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace tavrin_hub {

class HubModel;

using TranscriptEvent = pipeline::TranscriptEntry;
using EventPtr = std::shared_ptr<const TranscriptEvent>;
using EventList = std::shared_ptr<const std::vector<EventPtr>>;

struct FeedEvent {
  std::string event_id;
  std::uint64_t position = 0;  // index in the snapshot the index was built from
  std::int64_t time = 0;
  friend bool operator==(const FeedEvent&, const FeedEvent&) = default;
};

struct FeedEntry {
  std::vector<FeedEvent> events;  // at most two, oldest first
  std::string label;
};

// Keyed by (channel id, topic), bytewise.
using FeedIndex = std::map<std::pair<std::string, std::string>, FeedEntry>;
using FeedIndexPtr = std::shared_ptr<const FeedIndex>;
// The model's (instance, events generation) a build was made for.
using FeedStamp = std::pair<std::uint64_t, std::uint64_t>;

// The job's input (`changed` unused) and its output.
struct FeedBuild {
  EventList events;
  FeedIndexPtr index;
  FeedStamp stamp{};
  bool changed = false;
};

struct FeedTarget {
  std::string topic;
  std::string label;
  std::size_t count = 0;  // events held: 1 or 2
  friend bool operator==(const FeedTarget&, const FeedTarget&) = default;
};

namespace feed_index {

// The job's work; pure, its inputs shared and read-only.
FeedBuild build(EventList events, FeedIndexPtr previous, FeedStamp stamp);

// The two fires (older, newer) of the feed; nothing unless the model's index
// is current and the feed holds exactly two.
std::optional<std::pair<EventPtr, EventPtr>> entries_for(const HubModel& model, std::string_view channel_id,
                                                         std::string_view topic);
// One record per feed of the channel, in topic order; empty unless current.
std::vector<FeedTarget> target_of(const HubModel& model, std::string_view channel_id);
// Whether the model's index was built from its present events.
bool is_current(const HubModel& model);

// Submits a build on the pool (job kind 16): on `lane`, the hosting's own
// ("hub.feed-index#" and its number; a newer build of that hosting
// supersedes its queued one, never another hosting's), label "pairs",
// timed under "hub.feed-index (off-thread)".
inline constexpr std::string_view kJobLabel = "pairs";
void submit(const ui_shell::WorkerPool& pool, std::string lane, ui_shell::ResultMailbox<FeedBuild> mailbox,
            FeedBuild input);

// Installs an output that matches the model; what it replaces, or the whole
// output when it is stale, goes to the pool's retire thread. True when the
// adopted index changed.
bool adopt(HubModel& model, FeedBuild output, const ui_shell::WorkerPool& pool);

}  // namespace feed_index
}  // namespace tavrin_hub
