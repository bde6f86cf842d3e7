#pragma once
// The mock wire: the wire slot's back end in mock mode.
//
// A small fixed world (three subscriptions and one signal publishing on
// "Holdings Watch", a directory of two channels) answers every request of
// `WireService` at once but delivers the answer one pump later, like a
// service round trip. Followed feeds get fires built from the mock data
// engine; a live subscription on a followed feed fires every 4000 ms of pump
// time, and each fire's exposure drifts so successive fires differ.
//
// Sections (mock.cpp): seeded world and listing; operations and replies;
// feeds, history and scripted fires.
//
// Threads: frame thread only, no locks. Events, landed items and listing
// copies are handed over owned; a fire's document is shared read-only.
//
// Never: evaluate a cron expression, read a clock (time comes only from
// `pump`), or advance the seeded next-fire times.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataview/mock.hpp"
#include "wire/service.hpp"

namespace wire {

// The fixed values of the mock's world.
namespace mock_world {
inline constexpr std::string_view kHoldingsWatch = "Holdings Watch";
inline constexpr std::string_view kRebalanceCheck = "EU Equity Rebalance Check";
// The engine's today text (eight digits) and the as-of date of the seeded
// specifications.
inline constexpr std::string_view kToday = "20260913";
inline constexpr std::uint32_t kOwner = 21;
inline constexpr std::uint64_t kFireIntervalMs = 4000;
inline constexpr std::int64_t kNextFireAfterMs = 60000;
inline constexpr std::string_view kScheduleOnlyRefusal =
    "this type publishes on a schedule only -- choose a cron, not live";
}  // namespace mock_world

class MockWire final : public WireService {
 public:
  MockWire();

  // ---- seeded world --------------------------------------------------------

  // (channel id, display name) pairs; a new list on every call.
  static std::vector<std::pair<std::string, std::string>> channels();
  // The four seeded schedules in list order.
  static std::vector<WireSchedule> seed();
  // Complete copies of the schedules that are Pending or OK, in list order.
  std::vector<WireSchedule> listing() const;

  // ---- WireService ---------------------------------------------------------

  void follow(const FeedAddress& feed) override;
  void unfollow(const FeedAddress& feed) override;
  void pump(std::uint64_t now_ms) override;
  std::vector<LandedItem> take_landed() override;
  bool busy() const override { return !landed_.empty(); }
  JobNumber request_listing() override;
  JobNumber cancel_schedule(std::string_view schedule_id) override;
  JobNumber publish_now(std::string_view schedule_id) override;
  JobNumber create_signal(const NewSignal& request) override;
  JobNumber create_subscription(const NewSubscription& request) override;
  std::vector<WireEvent> take_events() override;
  bool has_pending() const override { return !events_.empty() || !landed_.empty(); }

  // The user id a new signal or subscription is owned by: the signed-in
  // user's (the seeded schedules keep their owners).
  void set_owner(std::uint32_t owner) { owner_ = owner; }
  std::uint32_t owner() const { return owner_; }

  // ---- queries of the slot and the Hub window ------------------------------

  // Both held fires of the feed, older first, when it holds exactly two.
  std::optional<std::array<FeedFire, 2>> last_two_fires(const FeedAddress& feed) const;
  // (topic, fires held) of every history entry on the channel, topic order.
  std::vector<std::pair<std::string, std::size_t>> channel_fire_counts(std::string_view channel) const;

  // ---- fires ---------------------------------------------------------------

  // Fires the feed from its first serving schedule: kept in the history,
  // landed when the feed is followed.
  void fire_feed(const FeedAddress& feed);
  // A fire of the spec from the data engine, with the exposure drift of the
  // current fire number; none when the engine gives no tree or pivot.
  std::optional<FeedFire> build_fire(const dataview::DataViewSpec& spec);

  // Read-only views for tests and the slot's diagnostics.
  const std::vector<WireSchedule>& schedules() const { return schedules_; }
  const std::vector<FeedAddress>& followed() const { return followed_; }
  bool timer_armed() const { return timer_armed_; }
  std::uint64_t timer_due() const { return timer_due_; }
  std::uint64_t clock() const { return clock_; }

 private:
  template <class T>
  struct Waiting {
    T item;
    std::uint32_t delay = 0;
  };

  JobNumber next_job() { return ++job_counter_; }
  void queue_event(WireEvent event, std::uint32_t delay);
  void queue_listing();
  void land(LandedItem item);
  // The first schedule serving the feed, if any.
  const WireSchedule* serving(const FeedAddress& feed) const;
  std::vector<WireSchedule>::iterator find_id(std::string_view id);
  void rearm_timer();
  void auto_fire_step(std::uint64_t t);
  void keep_in_history(const FeedAddress& feed, const FeedFire& fire);
  bool is_followed(const FeedAddress& feed) const;

  std::uint64_t fire_interval_ = mock_world::kFireIntervalMs;
  bool timer_armed_ = false;
  std::uint64_t timer_due_ = 0;
  std::vector<WireSchedule> schedules_;
  std::vector<FeedAddress> followed_;
  dataview::mock::MockEngine engine_;
  std::deque<Waiting<WireEvent>> events_;
  std::deque<Waiting<LandedItem>> landed_;
  std::map<FeedAddress, std::vector<FeedFire>> history_;
  JobNumber job_counter_ = 0;
  std::uint64_t id_counter_ = 0;
  std::uint64_t fire_counter_ = 0;
  std::uint64_t clock_ = 0;
  std::uint32_t reply_delay_ = 1;
  bool connected_announced_ = false;
  std::uint32_t owner_ = mock_world::kOwner;
};

}  // namespace wire
