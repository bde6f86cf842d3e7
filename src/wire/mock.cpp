// The mock wire.
//
// Sections:
//   seeded world      the directory, the four schedules, the listing
//   operations        job numbers, requests, events, the pump
//   feeds and fires   follow/unfollow, landed items, the fire timer,
//                     building fires with the exposure drift, history
#include "wire/mock.hpp"

#include <algorithm>
#include <memory>

#include "dataview/mock_fixtures.hpp"
#include "tavrin-dataview/feed_document.hpp"

namespace wire {

namespace {

using dataview::DataViewSpec;
using dataview::FieldSpec;

constexpr std::string_view kExposure = "Position.exposure";

// The first default view of (type, role) on the mock's today; the fixtures
// always hold one for the two pairs the seed names.
DataViewSpec default_view(std::string_view type, std::string_view role, std::string name) {
  auto views = dataview::mock::Fixtures{}.default_views(type, role, mock_world::kToday);
  // An empty result gives a default spec, since calling front() on an empty vector is undefined.
  DataViewSpec spec = views.empty() ? DataViewSpec{} : std::move(views.front());
  spec.name = std::move(name);
  return spec;
}

FieldSpec named(std::string id, std::string name) {
  FieldSpec f(std::move(id));
  f.name = std::move(name);
  return f;
}

FieldSpec summed(std::string id, std::string name) {
  FieldSpec f = named(std::move(id), std::move(name));
  f.format = "DP0";
  f.aggregation_type = dataview::AggregationType::Sum;
  return f;
}

// The channel is fixed, so seeded feeds differ only by topic.
WireSchedule seeded(std::string id, std::string topic, Trigger trigger, std::optional<std::int64_t> next_fire,
                    ScheduleStatus status, std::optional<DataViewSpec> spec, std::uint32_t owner, bool signal) {
  WireSchedule s;
  s.next_fire = next_fire;
  s.trigger = std::move(trigger);
  s.status = std::move(status);
  s.id = std::move(id);
  s.feed = {std::string(mock_world::kHoldingsWatch), std::move(topic)};
  s.spec = std::move(spec);
  s.owner = owner;
  s.is_signal = signal;
  return s;
}

Trigger cron_trigger(std::string expression) { return Trigger{Trigger::Cron{std::move(expression)}}; }

// Whether the spec's columns sum the exposure, which the drift moves.
bool sums_exposure(const DataViewSpec& spec) {
  return std::any_of(spec.columns.begin(), spec.columns.end(), [](const FieldSpec& f) {
    return f.id == kExposure && f.aggregation_type && *f.aggregation_type == dataview::AggregationType::Sum;
  });
}

// A cell that is absent or holds something other than a double is left as it is.
void add_exposure(dataview::CellStore& store, dataview::CellStore::Ref& cells, double d) {
  const auto v = store.cells(cells).get(kExposure);
  if (!v) return;
  if (const double* x = std::get_if<double>(&*v)) store.set(cells, kExposure, dataview::FieldRef(*x + d));
}

// Moves the leftmost path (first row, its first child, ... down to a row
// without children) and the totals by `d`, so every sum stays consistent.
// Walks by loop: a document is never recursed over.
void drift(dataview::TreeRows& tree, double d) {
  std::vector<dataview::RowNode>* level = &tree.rows;
  // Each level gets `d` once. With d = 2000, a first row of 10000 whose first child is 4000
  // becomes 12000 and 6000, and the totals rise by the same 2000. The depth limit bounds the walk.
  for (std::size_t depth = 0; !level->empty() && depth <= dataview::kMaxReplyDepth; ++depth) {
    dataview::RowNode& node = level->front();
    add_exposure(tree.store, node.cells, d);
    level = &node.children;
  }
  if (tree.totals) add_exposure(tree.store, *tree.totals, d);
}

}  // namespace

// ---------------------------------------------------------------------------
// Seeded world

MockWire::MockWire() : schedules_(seed()), engine_(std::string(mock_world::kToday)) {
  // Delay 0 reads as one step: `build_fire` ages the engine once per request.
  engine_.set_delay(0);
}

std::vector<std::pair<std::string, std::string>> MockWire::channels() {
  return {{std::string(mock_world::kHoldingsWatch), std::string(mock_world::kHoldingsWatch)},
          {std::string(mock_world::kRebalanceCheck), std::string(mock_world::kRebalanceCheck)}};
}

std::vector<WireSchedule> MockWire::seed() {
  const DataViewSpec positions = default_view("Position", "", "Positions by strategy");
  // Starts as a copy, so whatever is not replaced below comes from the positions view. The new
  // columns leave out the exposure, so `build_fire` applies no drift to this view.
  DataViewSpec allocations = positions;
  allocations.name = "Today's allocations";
  allocations.row_groupings = {named("Position.instrument", "Instrument")};
  allocations.columns = {summed("Position.quantity", "Quantity"), summed("Position.notional", "Notional")};
  const DataViewSpec pnl = default_view("DailyPnl", "PM", "Daily PnL by fund");

  const ScheduleStatus ok{ScheduleStatus::Ok{}};
  std::vector<WireSchedule> out;
  out.push_back(seeded("11111111-0000-0000-0000-000000000001", "positions", Trigger{Trigger::Live{}}, std::nullopt,
                       ok, positions, 21, false));
  out.push_back(seeded("11111111-0000-0000-0000-000000000002", "trades", cron_trigger("0 0/5 * * * ?"), 1789308300000, ok,
                       allocations, 21, false));
  out.push_back(seeded("11111111-0000-0000-0000-000000000003", "pnl", cron_trigger("0 0 9 * * ?"), 1789376400000,
                       ScheduleStatus{ScheduleStatus::Pending{}}, pnl, 23, false));
  // A signal without a spec: `serving` passes over it, so its feed delivers no fires, and
  // publishing it only reports the job done.
  WireSchedule report = seeded("11111111-0000-0000-0000-000000000004", "Run Report", cron_trigger("0 0 7 ? * MON-FRI"),
                               1789369200000, ok, std::nullopt, 21, true);
  report.description = "Kick the morning report";
  out.push_back(std::move(report));
  return out;
}

std::vector<WireSchedule> MockWire::listing() const {
  std::vector<WireSchedule> out;
  for (const WireSchedule& s : schedules_)
    if (s.status.is_active()) out.push_back(s);
  return out;
}

// ---------------------------------------------------------------------------
// Operations and replies

void MockWire::queue_event(WireEvent event, std::uint32_t delay) { events_.push_back({std::move(event), delay}); }

// The listing is copied when it is queued, not when it is delivered, so callers must change
// `schedules_` first or the event shows the old state.
void MockWire::queue_listing() { queue_event(WireEvent{WireEvent::Listing{listing()}}, reply_delay_); }

// Searches inactive schedules too, unlike `listing`. The iterator is valid only until `schedules_`
// is next added to or erased from.
std::vector<WireSchedule>::iterator MockWire::find_id(std::string_view id) {
  return std::find_if(schedules_.begin(), schedules_.end(), [id](const WireSchedule& s) { return s.id == id; });
}

JobNumber MockWire::request_listing() {
  const JobNumber job = next_job();
  queue_listing();
  return job;
}

// An unknown id gets a failed JobDone and no listing. Otherwise JobDone is queued ahead of the
// listing with the same delay, so the two come out in that order.
JobNumber MockWire::publish_now(std::string_view schedule_id) {
  const JobNumber job = next_job();
  const auto it = find_id(schedule_id);
  if (it == schedules_.end()) {
    queue_event(WireEvent{WireEvent::JobDone{job, std::unexpected(WireFailure::not_found())}}, reply_delay_);
    return job;
  }
  queue_event(WireEvent{WireEvent::JobDone{job, {}}}, reply_delay_);
  // `fire_feed` looks the address up again, so the spec used is that of the first schedule serving
  // the feed, which need not be this one. Without a follower the fire still goes into the history.
  if (!it->is_signal && it->spec) fire_feed(FeedAddress(it->feed));
  queue_listing();
  return job;
}

JobNumber MockWire::cancel_schedule(std::string_view schedule_id) {
  const JobNumber job = next_job();
  const auto it = find_id(schedule_id);
  if (it == schedules_.end()) {
    queue_event(WireEvent{WireEvent::JobDone{job, std::unexpected(WireFailure::not_found())}}, reply_delay_);
    return job;
  }
  // Copied because the erase below destroys the schedule that holds it.
  const FeedAddress feed = it->feed;
  schedules_.erase(it);
  queue_event(WireEvent{WireEvent::JobDone{job, {}}}, reply_delay_);
  queue_listing();
  // Asked after the erase, so a feed that another active schedule still serves stays open. The
  // address remains in `followed_`, and a live schedule created on it later starts firing for the
  // same follower.
  if (serving(feed) == nullptr && is_followed(feed)) {
    land(LandedItem{LandedItem::Closed{feed, ClosedReason{}}});
  }
  // The erased schedule may have been the last live one that kept the timer running.
  rearm_timer();
  return job;
}

// The timer is not rearmed here, because a signal never serves a feed.
JobNumber MockWire::create_signal(const NewSignal& request) {
  const JobNumber job = next_job();
  // The counter is shared with `create_subscription`: a signal "mock-signal-1" is followed by a
  // subscription "mock-sub-2".
  const std::string id = "mock-signal-" + std::to_string(++id_counter_);
  WireSchedule s;
  // The cron text is not evaluated; the next fire is a fixed offset from the time given to the
  // last `pump`.
  s.next_fire = static_cast<std::int64_t>(clock_) + mock_world::kNextFireAfterMs;
  s.trigger = cron_trigger(request.cron);
  s.status = ScheduleStatus{ScheduleStatus::Pending{}};
  s.id = id;
  s.feed = {request.channel, request.topic};
  s.description = request.description;
  s.owner = owner_;
  s.is_signal = true;
  schedules_.push_back(std::move(s));
  queue_event(WireEvent{WireEvent::Created{job, id}}, reply_delay_);
  queue_listing();
  return job;
}

JobNumber MockWire::create_subscription(const NewSubscription& request) {
  const JobNumber job = next_job();
  // Schedule-only without a cron expression is refused before an id is used up or a schedule
  // stored, so no listing follows.
  if (!request.cron && request.schedule_only) {
    queue_event(WireEvent{WireEvent::Created{
                    job, std::unexpected(WireFailure::refused(std::string(mock_world::kScheduleOnlyRefusal)))}},
                reply_delay_);
    return job;
  }
  const std::string id = "mock-sub-" + std::to_string(++id_counter_);
  WireSchedule s;
  if (request.cron) {
    s.trigger = cron_trigger(*request.cron);
    s.next_fire = static_cast<std::int64_t>(clock_) + mock_world::kNextFireAfterMs;
  } else {
    // A live subscription gets no next fire time; its fires come from the timer.
    s.trigger = Trigger{Trigger::Live{}};
  }
  s.status = ScheduleStatus{ScheduleStatus::Pending{}};
  s.id = id;
  s.feed = {request.channel, request.topic};
  s.spec = request.spec;
  s.owner = owner_;
  s.schedule_only = request.schedule_only;
  schedules_.push_back(std::move(s));
  queue_event(WireEvent{WireEvent::Created{job, id}}, reply_delay_);
  queue_listing();
  // The feed may already be followed, in which case this new schedule can be what starts the
  // timer.
  rearm_timer();
  return job;
}

namespace {

// Moves out the due items (delay 0) in queue order; the rest keep theirs.
// With nothing due it touches nothing, so an idle wake allocates nothing.
template <class T, class Q>
std::vector<T> take_due(Q& queue) {
  std::vector<T> out;
  if (std::none_of(queue.begin(), queue.end(), [](const auto& w) { return w.delay == 0; })) return out;
  for (auto& w : queue) {
    if (w.delay == 0) out.push_back(std::move(w.item));
  }
  // Only the item was moved out, so the emptied entries still have delay 0 and the same test
  // removes exactly those.
  std::erase_if(queue, [](const auto& w) { return w.delay == 0; });
  return out;
}

}  // namespace

std::vector<WireEvent> MockWire::take_events() { return take_due<WireEvent>(events_); }

// Calls drive all progress here. The clock is set first because fires and the timer read it.
// Delays are counted down before the automatic fires, so a fire landed in this call keeps its full
// delay: with a reply delay of 2 it can be taken after two more calls.
void MockWire::pump(std::uint64_t now_ms) {
  clock_ = now_ms;
  if (!connected_announced_) {
    connected_announced_ = true;
    queue_event(WireEvent{WireEvent::Connection{LinkState::Up}}, 0);
  }
  // A delay of 0 stays 0, so an item nobody has taken yet remains due.
  for (auto& w : events_) w.delay = w.delay > 0 ? w.delay - 1 : 0;
  for (auto& w : landed_) w.delay = w.delay > 0 ? w.delay - 1 : 0;
  auto_fire_step(now_ms);
  rearm_timer();
}

// ---------------------------------------------------------------------------
// Feeds and fires

const WireSchedule* MockWire::serving(const FeedAddress& feed) const {
  // The first match in list order wins. A returned schedule always has a spec, which callers
  // dereference unchecked, and the pointer lasts only until `schedules_` changes.
  for (const WireSchedule& s : schedules_) {
    if (s.status.is_active() && !s.is_signal && s.spec && s.feed == feed) return &s;
  }
  return nullptr;
}

bool MockWire::is_followed(const FeedAddress& feed) const {
  return std::find(followed_.begin(), followed_.end(), feed) != followed_.end();
}

void MockWire::land(LandedItem item) { landed_.push_back({std::move(item), reply_delay_}); }

std::vector<LandedItem> MockWire::take_landed() { return take_due<LandedItem>(landed_); }

void MockWire::follow(const FeedAddress& feed) {
  // Recorded before the check below, so a refused feed still counts as followed and can start
  // firing if a live schedule appears for it later.
  if (!is_followed(feed)) followed_.push_back(feed);
  const WireSchedule* s = serving(feed);
  if (s == nullptr) {
    land(LandedItem{LandedItem::Refused{feed, "nothing publishes " + feed.topic + " on this channel"}});
    return;
  }
  const auto held = history_.find(feed);
  // With no history yet, one fire is built at once so that the follower need not wait for the
  // timer. If that fails, nothing lands.
  if (held == history_.end() || held->second.empty()) {
    const DataViewSpec spec = *s->spec;
    if (auto fire = build_fire(spec)) keep_in_history(feed, *fire);
  }
  if (const auto it = history_.find(feed); it != history_.end()) {
    // Replays the held fires, oldest first. Following the same feed again replays them again.
    for (const FeedFire& f : it->second) land(LandedItem{LandedItem::Fire{feed, f}});
  }
  rearm_timer();
}

void MockWire::unfollow(const FeedAddress& feed) {
  std::erase(followed_, feed);
  // Items still waiting for this feed are dropped, so none can be taken after the call. The
  // history stays and is replayed on the next follow.
  std::erase_if(landed_, [&](const Waiting<LandedItem>& w) { return w.item.feed() == feed; });
  rearm_timer();
}

// Runs the timer exactly while some followed feed is served by a live schedule. An armed timer
// keeps its due time, so calling this on every pump postpones nothing: armed at 1000 with an
// interval of 5000, it stays due at 6000 when called at 2000. After a stop, a full interval starts
// afresh.
void MockWire::rearm_timer() {
  bool run = false;
  for (const FeedAddress& feed : followed_) {
    const WireSchedule* s = serving(feed);
    if (s != nullptr && std::holds_alternative<Trigger::Live>(s->trigger.kind)) {
      run = true;
      break;
    }
  }
  if (!run) {
    timer_armed_ = false;
  } else if (!timer_armed_) {
    timer_armed_ = true;
    timer_due_ = clock_ + fire_interval_;
  }
}

void MockWire::auto_fire_step(std::uint64_t t) {
  if (!timer_armed_ || t < timer_due_) return;
  std::vector<FeedAddress> live;
  for (const FeedAddress& feed : followed_) {
    const WireSchedule* s = serving(feed);
    if (s != nullptr && std::holds_alternative<Trigger::Live>(s->trigger.kind)) live.push_back(feed);
  }
  for (const FeedAddress& feed : live) fire_feed(feed);
  timer_armed_ = true;
  // Counted from now and not from the missed due time, so a late pump gives one round instead of a
  // burst: due at 6000, pumped at 17000 with an interval of 5000, the next round is at 22000.
  timer_due_ = t + fire_interval_;
}

// Holds at most the two newest fires, oldest first: adding a third drops the first.
// `last_two_fires` depends on this limit and order.
void MockWire::keep_in_history(const FeedAddress& feed, const FeedFire& fire) {
  std::vector<FeedFire>& held = history_[feed];
  held.push_back(fire);
  while (held.size() > 2) held.erase(held.begin());
}

void MockWire::fire_feed(const FeedAddress& feed) {
  const WireSchedule* s = serving(feed);
  if (s == nullptr) return;
  const DataViewSpec spec = *s->spec;
  auto fire = build_fire(spec);
  if (!fire) return;
  // Must come before the move below, which empties `fire`. The history grows whether or not the
  // feed is followed.
  keep_in_history(feed, *fire);
  if (is_followed(feed)) land(LandedItem{LandedItem::Fire{feed, std::move(*fire)}});
}

// The first fire has n = 0, so no drift, and id "mock-1"; the second adds 1000 and is "mock-2".
// The counter is shared by all feeds, so two successive fires of one feed can differ by more than
// 1000. It advances only on success, so a failed attempt leaves no gap in the ids.
std::optional<FeedFire> MockWire::build_fire(const DataViewSpec& spec) {
  const std::uint64_t n = fire_counter_;
  const std::string key = "wire-mock-" + std::to_string(n);
  engine_.request_data(key, spec);
  // One pump is enough to bring the reply, given the engine's delay of 0, so it can be taken
  // straight away.
  engine_.pump();
  std::vector<dataview::DataReply> answers = engine_.take_data_replies();
  if (answers.empty()) return std::nullopt;
  engine_.cancel(key);
  dataview::DataReply answer = std::move(answers.front());
  if (answer.failure() != nullptr) return std::nullopt;
  std::vector<std::string> notes = std::move(answer.warnings);
  std::optional<dataview::Rows> rows = answer.take_rows();
  if (!rows) return std::nullopt;
  // Only tree rows drift; any other kind of rows goes into the document as received.
  if (auto* tree = std::get_if<dataview::TreeRows>(&*rows); tree != nullptr && sums_exposure(spec)) {
    drift(*tree, static_cast<double>(n) * 1000.0);
  }
  fire_counter_ = n + 1;
  FeedFire fire;
  // Shared and const, so the copies in the history and in landed items all point to one document.
  fire.document = std::make_shared<const FeedDocument>(FeedDocument{std::move(*rows)});
  fire.id = "mock-" + std::to_string(fire_counter_);
  fire.spec = spec;
  fire.notes = std::move(notes);
  fire.fired_at = clock_;
  return fire;
}

std::optional<std::array<FeedFire, 2>> MockWire::last_two_fires(const FeedAddress& feed) const {
  const auto it = history_.find(feed);
  // Fewer than two fires means there is nothing to compare. The result holds copies, with the
  // older fire at index 0.
  if (it == history_.end() || it->second.size() != 2) return std::nullopt;
  return std::array<FeedFire, 2>{it->second[0], it->second[1]};
}

// Counts held fires, not all ever made, so a count never exceeds 2. Feeds that were cancelled or
// unfollowed still appear, because neither step clears the history.
std::vector<std::pair<std::string, std::size_t>> MockWire::channel_fire_counts(std::string_view channel) const {
  std::vector<std::pair<std::string, std::size_t>> out;
  for (const auto& [feed, fires] : history_) {
    if (feed.channel == channel) out.emplace_back(feed.topic, fires.size());
  }
  return out;
}

}  // namespace wire
