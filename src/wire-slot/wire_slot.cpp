// The wire slot.
//
//   1. the arm (forwarding to the mock or the live shell)
//   2. construction, the decode road's worker, the live wake-up
//   3. the pump and the per-wake hand-overs
//   4. on-demand queries and the pane's side
//   5. the data exchange's view
#include "wire-slot/wire_slot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "wire-pane/adapter.hpp"
#include "wire-pane/pane.hpp"
#include "wire/describe.hpp"

namespace wire_slot {

// ---- 1. the arm -------------------------------------------------------------

WireArm::WireArm(std::unique_ptr<wire::MockWire> mock) : arm_(std::move(mock)) {
  // The check reads arm_ because the parameter has already been moved from. It lets service()
  // dereference the held pointer without a null test of its own.
  TAVRIN_ASSERT(std::get<0>(arm_) != nullptr, "a wire arm needs its mock wire");
}
WireArm::WireArm(std::unique_ptr<tavrin_wire::WireShell> live) : arm_(std::move(live)) {
  TAVRIN_ASSERT(std::get<1>(arm_) != nullptr, "a wire arm needs its live shell");
}

// The variant's index decides, so on a constructed arm exactly one of mock() and live() is
// non-null. The slot's operations test one of these pointers to tell which arm they run on.
wire::MockWire* WireArm::mock() { return arm_.index() == 0 ? std::get<0>(arm_).get() : nullptr; }
const wire::MockWire* WireArm::mock() const { return arm_.index() == 0 ? std::get<0>(arm_).get() : nullptr; }
tavrin_wire::WireShell* WireArm::live() { return arm_.index() == 1 ? std::get<1>(arm_).get() : nullptr; }
const tavrin_wire::WireShell* WireArm::live() const { return arm_.index() == 1 ? std::get<1>(arm_).get() : nullptr; }

wire::WireService& WireArm::service() {
  if (auto* m = mock()) return *m;
  // A null mock() means the variant is at index 1, so live() has a shell to give here.
  return *live();
}
const wire::WireService& WireArm::service() const {
  if (const auto* m = mock()) return *m;
  return *live();
}

// The forwards take no access of the slot themselves. WireSlot::pump hands the arm to the adapter
// while it holds one, and with_service takes one for outside callers, so an access in here would
// be a nested one and trip the assertion.
void WireArm::follow(const wire::FeedAddress& feed) { service().follow(feed); }
void WireArm::unfollow(const wire::FeedAddress& feed) { service().unfollow(feed); }
void WireArm::pump(std::uint64_t now_ms) { service().pump(now_ms); }
std::vector<wire::LandedItem> WireArm::take_landed() { return service().take_landed(); }
bool WireArm::busy() const { return service().busy(); }
wire::JobNumber WireArm::request_listing() { return service().request_listing(); }
wire::JobNumber WireArm::cancel_schedule(std::string_view id) { return service().cancel_schedule(id); }
wire::JobNumber WireArm::publish_now(std::string_view id) { return service().publish_now(id); }
wire::JobNumber WireArm::create_signal(const wire::NewSignal& r) { return service().create_signal(r); }
wire::JobNumber WireArm::create_subscription(const wire::NewSubscription& r) {
  return service().create_subscription(r);
}
std::vector<wire::WireEvent> WireArm::take_events() { return service().take_events(); }
bool WireArm::has_pending() const { return service().has_pending(); }

// ---- 2. construction --------------------------------------------------------

WireSlot::Access::Access(const WireSlot& s) : s_(s) {
  TAVRIN_ASSERT(!s.borrowed_, "the wire slot is a shared cell with one operation at a time: a nested access is a "
                              "programming error");
  // Set only after the assertion has passed. The flag is a plain mutable bool, so const operations
  // can take it too; it detects re-entry on one thread and gives no locking between threads.
  s.borrowed_ = true;
}
// Releasing in the destructor covers every early return of an operation, and the unwinding of an
// exception.
WireSlot::Access::~Access() { s_.borrowed_ = false; }

// The zone source is only stored here; the lookup waits for the first zone() call.
WireSlot::WireSlot(WireArm arm, LineSink sink, tavrin_wire::DocumentDecoder decode)
    : arm_(std::move(arm)), feed_(std::move(decode)), sink_(std::move(sink)), zone_source_(base::system_time_zone) {}

WireSlot::~WireSlot() = default;

// Takes no access, so it can be used both inside and outside an operation. The sink must not call
// a slot operation if the line is written from within one.
void WireSlot::line(std::string_view text) const {
  if (sink_) {
    sink_(text);
    return;
  }
  // Written by length, since a string_view need not end in a null character.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

std::shared_ptr<WireSlot> WireSlot::start_mock(LineSink sink) {
  auto slot = std::make_shared<WireSlot>(WireArm(std::make_unique<wire::MockWire>()), std::move(sink));
  std::vector<wire_pane::ChannelChoice> names;
  for (auto& [id, name] : wire::MockWire::channels()) names.push_back({std::move(id), std::move(name)});
  slot->set_channel_names(std::move(names));
  return slot;
}

std::shared_ptr<WireSlot> WireSlot::connect_live(std::shared_ptr<machine_shell::SessionPort> session,
                                                 std::shared_ptr<machine_shell::RestPort> rest, LineSink sink) {
  // The port is copied here and moved only on the next step: the shell and the slot share one REST
  // port, and set_reply_notifier later reaches it through the slot's copy.
  auto shell = std::make_unique<tavrin_wire::WireShell>(std::move(session), rest);
  auto slot = live(std::move(shell), std::move(rest), std::move(sink));
  slot->line(kLiveLine);
  return slot;
}

std::shared_ptr<WireSlot> WireSlot::live(std::unique_ptr<tavrin_wire::WireShell> shell,
                                         std::shared_ptr<machine_shell::RestPort> rest, LineSink sink,
                                         tavrin_wire::DocumentDecoder decode) {
  auto slot = std::make_shared<WireSlot>(WireArm(std::move(shell)), std::move(sink), std::move(decode));
  slot->rest_ = std::move(rest);
  return slot;
}

bool WireSlot::set_reply_notifier(std::function<void()> notify) {
  Access a(*this);
  if (!arm_.is_live() || !rest_) return false;
  rest_->set_notifier(std::move(notify));
  return true;
}

void WireSlot::set_zone_source(ZoneSource source) {
  Access a(*this);
  zone_source_ = std::move(source);
  // Both caches came from the old source. If stamped_ stayed, a refresh_listing in the same minute
  // over the same rows would return early and keep the labels of the old zone.
  zone_.reset();
  stamped_.reset();
}

base::TimeZone WireSlot::zone() {
  // The optional separates "not looked up yet" (empty) from "looked up, and the answer was null"
  // (holds null, which means UTC). A null answer is therefore kept as well and not asked for
  // again. No access is taken, because refresh_listing already holds one.
  if (!zone_) zone_ = zone_source_ ? zone_source_() : nullptr;
  return *zone_;
}

void WireFeed::set_worker(WireSlot& slot, ui_shell::WorkerPool pool) {
  WireSlot::Access a(slot);
  WireFeed& feed = slot.feed_;
  // The lane swaps its mailbox: what already landed in the old one goes to
  // the shell, and every ticket still out lands as an error.
  if (auto* shell = slot.arm_.live()) feed.lane_.set_worker(*shell, std::move(pool));
  // Set on the mock arm too, where the lane is left as it was and the pool is released on return.
  feed.has_worker_ = true;
}

// ---- 3. the pump and the hand-overs -----------------------------------------

bool WireSlot::pump(std::uint64_t now_ms) {
  Access a(*this);
  // The adapter runs first, so that a ready id it leaves in the model is handed over in this same
  // pump.
  const bool changed = wire_pane::adapter::run(model_, arm_, now_ms);
  if (model_.ready_id) {
    std::string id = std::move(*model_.ready_id);
    // Moving the string out leaves the optional engaged, so without the reset the next pump would
    // treat the leftover string as another created id.
    model_.ready_id.reset();
    // Only a listed subscription that publishes a view is promoted. A created signal, or an id
    // with no row, skips the promotion but still becomes the pending selection below, replacing
    // one that sync_pane has not consumed yet.
    if (const wire::WireSchedule* row = model_.row(id); row != nullptr && !row->is_signal && row->spec)
      promotions_.push_back(row->feed);
    pending_select_ = std::move(id);
  }
  // The decode lane's work is not part of the returned flag, which speaks of the model alone;
  // has_landed() is the question to ask about landed items.
  if (auto* shell = arm_.live()) feed_.lane_.run(*shell);
  return changed;
}

bool WireSlot::has_landed() const {
  Access a(*this);
  const auto* shell = arm_.live();
  if (shell == nullptr) return false;
  const tavrin_wire::WireMachine& m = shell->machine();
  return !m.landed.empty() || !m.events.empty();
}

bool WireSlot::take_form_dismissed() {
  Access a(*this);
  return std::exchange(form_dismissed_, false);
}

std::optional<wire::FeedAddress> WireSlot::pop_promotion() {
  Access a(*this);
  if (promotions_.empty()) return std::nullopt;
  // One address leaves per call, so a caller that wants the whole queue repeats until it gets
  // nothing.
  wire::FeedAddress out = std::move(promotions_.front());
  promotions_.erase(promotions_.begin());
  return out;
}

std::optional<std::vector<std::string>> WireSlot::take_channels_to_follow() {
  Access a(*this);
  const auto* shell = arm_.live();
  if (shell == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> out;
  for (const auto& [channel, sub] : shell->machine().channels) {
    // The handed-out set only grows. With a and b followed, the first call returns both; once c
    // joins, the next returns c alone. A channel that the shell drops and later follows again is
    // not returned a second time.
    if (channels_handed_.contains(channel)) continue;
    channels_handed_.insert(channel);
    if (!out) out.emplace();
    out->push_back(channel);
  }
  return out;
}

// Needs no access: the arm keeps the same kind for the slot's whole life.
bool WireSlot::is_live() const { return arm_.is_live(); }

void WireSlot::set_channel_names(std::vector<wire_pane::ChannelChoice> names) {
  Access a(*this);
  model_.set_channel_names(std::move(names));
}

void WireSlot::set_views(std::vector<wire_pane::ViewChoice> views) {
  Access a(*this);
  model_.set_views(std::move(views));
}

std::uint64_t WireSlot::revision() const {
  Access a(*this);
  return model_.revision;
}

std::uint64_t WireSlot::listing_revision() const {
  Access a(*this);
  // Both counters only grow, so their sum moves whenever either does.
  return model_.rows_revision + model_.choices_revision;
}

void WireSlot::refresh_listing(std::uint64_t now_ms) {
  Access a(*this);
  // Clamped before the cast, as a value above INT64_MAX would turn negative.
  const auto now = static_cast<std::int64_t>(std::min<std::uint64_t>(now_ms, INT64_MAX));
  // A label reads now only through its local calendar day, and zone offsets
  // are whole minutes: within one minute of the last stamp over the same
  // rows, every label is what it was.
  const std::pair<std::uint64_t, std::int64_t> key{model_.rows_revision, now / 60'000};
  // For example, 120'000 and 179'999 both fall in minute 2, so the second call returns here unless
  // the rows revision moved in between.
  if (stamped_ == key) return;
  stamped_ = key;
  const base::TimeZone z = zone();
  // The labels are compared with the model's in place first, so a wake on
  // which no label moved builds no map.
  std::size_t labelled = 0;
  bool same = true;
  for (const wire::WireSchedule& r : model_.rows) {
    if (!r.next_fire) continue;
    ++labelled;
    const auto it = model_.next_fires.find(r.id);
    if (it == model_.next_fires.end() || it->second != base::next_fire_label(*r.next_fire, now, z)) {
      same = false;
      break;
    }
  }
  // The loop proves only that every row's label is present and right. The count catches leftovers:
  // with one labelled row A and a map holding A and B, labelled is 1 against a size of 2, and the
  // map is rebuilt without B.
  if (same && labelled == model_.next_fires.size()) return;
  std::map<std::string, std::string> labels;
  for (const wire::WireSchedule& r : model_.rows)
    if (r.next_fire) labels[r.id] = base::next_fire_label(*r.next_fire, now, z);
  model_.set_next_fires(std::move(labels));
}

// ---- 4. on demand -----------------------------------------------------------

std::pair<std::string, std::string> WireSlot::describe_schedule(std::string_view id) const {
  Access a(*this);
  const wire::WireSchedule* row = model_.row(id);
  if (row == nullptr) return {"\u2014", "\u2014"};
  std::string title = row->feed.topic.empty() ? std::string("Signal") : row->feed.topic;
  for (const wire_pane::ChannelChoice& c : model_.channel_names)
    if (c.id == row->feed.channel) return {std::move(title), c.name};
  return {std::move(title), row->feed.channel};
}

std::vector<std::pair<std::string, std::string>> WireSlot::signals_on_channel(std::string_view channel) const {
  Access a(*this);
  std::vector<std::pair<std::string, std::string>> out;
  // The pointers lead into the model's rows, so ids and topics are copied out before the access
  // ends.
  for (const wire::WireSchedule* s : wire::describe::channel_signals(model_.rows, channel))
    out.emplace_back(s->id, s->feed.topic);
  return out;
}

std::vector<wire::FeedAddress> WireSlot::schedules_on_channel(std::string_view channel) const {
  Access a(*this);
  std::vector<wire::FeedAddress> out;
  for (const wire::WireSchedule& r : model_.rows) {
    if (r.is_signal || !r.spec || !r.status.is_active() || r.feed.channel != channel) continue;
    // Comparing topics is enough, because everything in out already shares the channel. The first
    // row of a topic wins.
    if (std::ranges::any_of(out, [&](const wire::FeedAddress& f) { return f.topic == r.feed.topic; })) continue;
    out.push_back(r.feed);
  }
  return out;
}

void WireSlot::set_mock_owner(std::uint32_t owner) {
  Access a(*this);
  if (wire::MockWire* m = arm_.mock()) m->set_owner(owner);
}

std::optional<std::array<wire::FeedFire, 2>> WireSlot::mock_publications(const wire::FeedAddress& feed) const {
  Access a(*this);
  const wire::MockWire* m = arm_.mock();
  if (m == nullptr) return std::nullopt;
  return m->last_two_fires(feed);
}

std::vector<wire_pane::ChannelChoice> WireSlot::channel_names() const {
  Access a(*this);
  return model_.channel_names;
}

std::uint64_t WireSlot::sync_pane(wire_pane::WirePane& pane, const identity_core::Directory* directory,
                                  std::uint64_t directory_revision, text_engine::FontSystem& fonts) {
  Access a(*this);
  if (pending_select_) {
    // The id is taken out and cleared before the pane sees it, so a selection is applied once.
    // Both pane calls run under this access, so the pane must not call a slot operation from
    // within them.
    std::optional<std::string> id = std::move(pending_select_);
    pending_select_.reset();
    pane.select_pending(id);
  }
  pane.sync(model_, directory, directory_revision, fonts);
  return model_.revision;
}

void WireSlot::note_form_dismissed() {
  Access a(*this);
  // A flag and not a count: several dismissals before the next take_form_dismissed() are reported
  // as one.
  form_dismissed_ = true;
}

bool WireSlot::wants_frame() const {
  Access a(*this);
  return model_.wants_frame();
}

bool WireSlot::apply(const wire_pane::WireOutcome& outcome) {
  Access a(*this);
  return model_.apply_outcome(outcome);
}

bool WireSlot::push_event(const auth::SessionEvent& event) {
  Access a(*this);
  tavrin_wire::WireShell* shell = arm_.live();
  if (shell == nullptr) return false;
  // Only message events are measured. The limit itself still passes: 33'554'432 bytes go through,
  // one byte more is dropped.
  if (const auto* m = std::get_if<auth::event::Message>(&event); m != nullptr && m->message.text.size() > kMaxFrameBytes) {
    base::log::warn(kLogTarget, "[wire] a {} frame of {} bytes is over the wire's {} byte cap; dropped",
                    base::debug_quote(base::log_safe(m->message.type_id, 64)), m->message.text.size(), kMaxFrameBytes);
    // True means that the live arm dealt with the event, not that the shell received it.
    return true;
  }
  shell->push_event(event);
  return true;
}

namespace {

// A new slot counts as having work until its first listing is asked for. The service's own
// has-work answer is not included; callers add it.
bool model_has_work(const wire_pane::WireModel& m) {
  return !m.intents.empty() || !m.listing_asked || !m.pending.empty();
}

}  // namespace

std::optional<std::uint64_t> WireSlot::next_wake(std::uint64_t now_ns, std::uint64_t frame_ns) const {
  Access a(*this);
  const wire::MockWire* m = arm_.mock();
  if (m == nullptr) {
    // Live: the replies and frames wake the loop; the machine's own times
    // (a command's time-out, a retry) do not,
    // nor do the pane's intents (or the first listing) that the next pump
    // hands to the service: those are due now.
    if (!model_.intents.empty() || !model_.listing_asked) {
      const std::uint64_t frame = frame_ns == 0 ? kFrameNs : frame_ns;
      // The addition saturates, so a clock near the maximum cannot wrap round to a wake in the
      // past.
      return now_ns > UINT64_MAX - frame ? UINT64_MAX : now_ns + frame;
    }
    const tavrin_wire::WireShell* live = arm_.live();
    const auto due = live != nullptr ? live->next_due() : std::nullopt;
    if (!due) return std::nullopt;
    // The due time is on the wall clock in Unix milliseconds, while now_ns comes from the caller.
    // Only the distance is taken from the wall clock, and it is then added to now_ns.
    const std::int64_t wall = machine_shell::now_ms(std::chrono::system_clock::now());
    // An overdue time gives 0, a wake at once. A due time 5'000 ms ahead gives 5'000'000'000 ns.
    // The wait is capped at one day, which also keeps the multiplication below far from
    // overflowing; a later due time is reached by asking again after that wake.
    const std::uint64_t left_ms = *due > wall ? static_cast<std::uint64_t>(std::min<std::int64_t>(*due - wall, 86'400'000)) : 0;
    const std::uint64_t left = left_ms * 1'000'000;
    return now_ns > UINT64_MAX - left ? UINT64_MAX : now_ns + left;
  }
  if (!m->has_pending() && !model_has_work(model_) && !model_.service_has_work) return std::nullopt;
  const std::uint64_t frame = frame_ns == 0 ? kFrameNs : frame_ns;
  return now_ns > UINT64_MAX - frame ? UINT64_MAX : now_ns + frame;
}

bool WireSlot::busy() const {
  Access a(*this);
  // The mock is asked has_pending(), not its busy(), so this can differ from SlotService::busy(),
  // which forwards to the arm's busy() and leaves the model out.
  const bool arm_busy = arm_.is_live() ? arm_.live()->busy() : arm_.mock()->has_pending();
  return arm_busy || model_has_work(model_) || model_.service_has_work;
}

std::optional<std::uint64_t> WireSlot::mock_next_fire() const {
  Access a(*this);
  const wire::MockWire* m = arm_.mock();
  // Without an armed timer no due time is reported, even on the mock arm.
  if (m == nullptr || !m->timer_armed()) return std::nullopt;
  return m->timer_due();
}

// ---- 5. the data exchange's view ---------------------------------------------

void SlotService::follow(const wire::FeedAddress& feed) {
  // Capturing by reference is sound in these calls, since with_service runs the function before it
  // returns. Calling any of them from inside another slot operation trips the nested-access
  // assertion.
  slot_->with_service([&](wire::WireService& w) { w.follow(feed); });
}
void SlotService::unfollow(const wire::FeedAddress& feed) {
  slot_->with_service([&](wire::WireService& w) { w.unfollow(feed); });
}
void SlotService::pump(std::uint64_t now_ms) {
  // This pumps the back end alone. Unlike WireSlot::pump it does not run the model's adapter, the
  // created-id hand-over or the decode lane.
  slot_->with_service([&](wire::WireService& w) { w.pump(now_ms); });
}
std::vector<wire::LandedItem> SlotService::take_landed() {
  return slot_->with_service([](wire::WireService& w) { return w.take_landed(); });
}
bool SlotService::busy() const {
  // A const method can call the non-const with_service because the shared pointer's target is not
  // const.
  return slot_->with_service([](wire::WireService& w) { return w.busy(); });
}
wire::JobNumber SlotService::request_listing() {
  // The requests from here on go straight to the arm, so the model does not record them in its
  // intents or pending list, and this one leaves listing_asked alone.
  return slot_->with_service([](wire::WireService& w) { return w.request_listing(); });
}
wire::JobNumber SlotService::cancel_schedule(std::string_view id) {
  return slot_->with_service([&](wire::WireService& w) { return w.cancel_schedule(id); });
}
wire::JobNumber SlotService::publish_now(std::string_view id) {
  return slot_->with_service([&](wire::WireService& w) { return w.publish_now(id); });
}
wire::JobNumber SlotService::create_signal(const wire::NewSignal& r) {
  return slot_->with_service([&](wire::WireService& w) { return w.create_signal(r); });
}
wire::JobNumber SlotService::create_subscription(const wire::NewSubscription& r) {
  return slot_->with_service([&](wire::WireService& w) { return w.create_subscription(r); });
}
std::vector<wire::WireEvent> SlotService::take_events() {
  // Events taken here go to the caller and are not applied to the slot's model.
  return slot_->with_service([](wire::WireService& w) { return w.take_events(); });
}
bool SlotService::has_pending() const {
  return slot_->with_service([](wire::WireService& w) { return w.has_pending(); });
}

}  // namespace wire_slot
