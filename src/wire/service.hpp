#pragma once
// The back-end interface of the wire slot.
//
// The slot holds exactly one back end (the live wire shell or the mock wire)
// and drives it through these operations, in the order of the slot table.
// The table names the pump twice (slots 3 and 11, the second one being the
// pump that precedes taking events); both entries are this one `pump`.
//
// Threads: every operation is called on the thread that owns the slot (the
// frame thread) and none blocks or waits for the network. A request answers
// its job number at once; its outcome comes later as a `WireEvent` carrying
// that number, taken after some pump. `take_events` and `take_landed` move
// the ready items out in the order they were made.
#include <cstdint>
#include <string_view>
#include <vector>

#include "wire/records.hpp"

namespace wire {

class WireService {
 public:
  virtual ~WireService() = default;

  virtual void follow(const FeedAddress& feed) = 0;
  virtual void unfollow(const FeedAddress& feed) = 0;
  // `now_ms`: the caller's clock. The live arm reads the wall clock itself
  // and ignores it; the mock arm runs on it.
  virtual void pump(std::uint64_t now_ms) = 0;
  virtual std::vector<LandedItem> take_landed() = 0;
  virtual bool busy() const = 0;
  virtual JobNumber request_listing() = 0;
  virtual JobNumber cancel_schedule(std::string_view schedule_id) = 0;
  virtual JobNumber publish_now(std::string_view schedule_id) = 0;
  virtual JobNumber create_signal(const NewSignal& request) = 0;
  virtual JobNumber create_subscription(const NewSubscription& request) = 0;
  virtual std::vector<WireEvent> take_events() = 0;
  virtual bool has_pending() const = 0;
};

}  // namespace wire
