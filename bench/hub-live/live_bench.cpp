// `transcript::render` of 10,000 stored events by 500 people (a full render
// after the event list was replaced, budget 4 ms; also with the replaced
// events held elsewhere, the render's own share; and the list a store
// change with one new event gives, unchanged handles kept), the same render of
// unchanged input (no revision moves and no allocation per item: "allocs"
// per render), and `inspect::prepare` of a
// 1 MB JSON payload as the inspector's worker runs it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "alloc_count.hpp"
#include "hub/inspect.hpp"
#include "markdown/style.hpp"
#include "tavrin-hub/model.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace tavrin_hub;

constexpr int kEvents = 10'000, kPeople = 500;

std::vector<TranscriptEvent> events() {
  std::vector<TranscriptEvent> out;
  out.reserve(kEvents);
  for (int i = 0; i < kEvents; ++i) {
    TranscriptEvent e;
    e.event_id = "event-" + std::to_string(i);
    e.channel_id = "channel-" + std::to_string(i % 40);
    e.timestamp = 1'700'000'000'000 + i * 1000;
    e.source = {tavrin::SourcePrincipal::Kind::User, "person" + std::to_string(i % kPeople) + "@fx.com"};
    tavrin::InputWire w;
    w.text = "message number " + std::to_string(i) + " about the EU book";
    e.payload = std::move(w);
    out.push_back(std::move(e));
  }
  return out;
}

HubModel model() {
  HubModel m("person0@fx.com");
  std::vector<User> people;
  for (int p = 0; p < kPeople; ++p) {
    User u;
    u.principal = identity_core::Principal::user("person" + std::to_string(p) + "@fx.com");
    u.display = "Person " + std::to_string(p);
    people.push_back(std::move(u));
  }
  m.set_people(std::move(people));
  return m;
}

// A fresh list of shared copies of the rows, as every store change hands
// the model one.
EventList fresh_list(const std::vector<TranscriptEvent>& rows) {
  auto list = std::make_shared<std::vector<EventPtr>>();
  list->reserve(rows.size());
  for (const auto& e : rows) list->push_back(std::make_shared<const TranscriptEvent>(e));
  return list;
}

void BM_RenderReplacedEvents(benchmark::State& state) {
  HubModel m = model();
  const auto rows = events();
  m.set_events(rows);
  // A fresh list of the same events each time: every item gets the new
  // event handle, nothing else changes.
  for (auto _ : state) {
    state.PauseTiming();
    m.events = fresh_list(rows);
    ++m.events_generation;
    state.ResumeTiming();
    transcript::render(m);
  }
  state.counters["items"] = double(m.items.size());
}
BENCHMARK(BM_RenderReplacedEvents)->Unit(benchmark::kMillisecond);

// The same render while the replaced copies are still held elsewhere (the
// previous list kept by a reader): the render's own work, without the
// release of the 10,000 events the items let go of, which the render above
// pays when the items held the last references.
void BM_RenderReplacedEventsOldHeld(benchmark::State& state) {
  HubModel m = model();
  const auto rows = events();
  m.set_events(rows);
  for (auto _ : state) {
    state.PauseTiming();
    EventList old = m.events;
    m.events = fresh_list(rows);
    ++m.events_generation;
    state.ResumeTiming();
    transcript::render(m);
    state.PauseTiming();
    old.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RenderReplacedEventsOldHeld)->Unit(benchmark::kMillisecond);

// What a store change that brought one new event hands the render: the
// list `set_events` builds keeps every unchanged event's handle and adds
// the new one. The two lists alternate, so each render passes 10,000 known
// events and adds (or removes) one item.
void BM_RenderOneNewEvent(benchmark::State& state) {
  HubModel m = model();
  auto rows = events();
  m.set_events(rows);
  const EventList without = m.events;
  TranscriptEvent extra = rows.back();
  extra.event_id = "event-new";
  extra.timestamp += 1000;
  rows.push_back(extra);
  m.set_events(rows);
  const EventList with = m.events;
  bool add = false;
  for (auto _ : state) {
    m.events = add ? with : without;
    ++m.events_generation;
    transcript::render(m);
    add = !add;
  }
  state.counters["items"] = double(m.items.size());
}
BENCHMARK(BM_RenderOneNewEvent)->Unit(benchmark::kMillisecond);

// The path a store change takes today: `set_events` copies every row into a
// fresh list and renders it (the copies, the render and the release of the
// previous copies), for a change that left all 10,000 events as they were.
void BM_SetEventsSameRows(benchmark::State& state) {
  HubModel m = model();
  const auto rows = events();
  m.set_events(rows);
  for (auto _ : state) m.set_events(rows);
}
BENCHMARK(BM_SetEventsSameRows)->Unit(benchmark::kMillisecond);

// "faults" per render: the minor page faults the render itself takes (the
// kernel's zeroing of fresh pages it touches), counted outside the timing.
std::int64_t minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

void BM_RenderFromEmpty(benchmark::State& state) {
  const auto rows = events();
  std::int64_t faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    HubModel m = model();
    m.events = fresh_list(rows);
    ++m.events_generation;
    const std::int64_t f0 = minor_faults();
    state.ResumeTiming();
    transcript::render(m);
    state.PauseTiming();
    faults += minor_faults() - f0;
    benchmark::DoNotOptimize(m.items.size());
    { HubModel dropped = std::move(m); }
    state.ResumeTiming();
  }
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderFromEmpty)->Unit(benchmark::kMillisecond);

void BM_RenderUnchanged(benchmark::State& state) {
  HubModel m = model();
  m.set_events(events());
  std::uint64_t allocs = 0, revisions = 0;
  auto revision_sum = [&] {
    std::uint64_t s = 0;
    for (const auto& [id, it] : m.items) s += it.revision;
    return s;
  };
  const std::uint64_t before = revision_sum();
  for (auto _ : state) {
    const std::uint64_t a0 = bench_support::allocations();
    transcript::render(m);
    allocs += bench_support::allocations() - a0;
  }
  revisions = revision_sum() - before;
  state.counters["allocs"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
  state.counters["revision_moves"] = double(revisions);
}
BENCHMARK(BM_RenderUnchanged)->Unit(benchmark::kMillisecond);

// The people or sessions were handed in again unchanged: the whole list is
// walked, but every item already is what its event renders to, so nothing
// is rebuilt ("allocs" are the per-call lookup maps, not per item).
void BM_RenderUnchangedFullPass(benchmark::State& state) {
  HubModel m = model();
  m.set_events(events());
  std::uint64_t allocs = 0;
  std::uint64_t before = 0, after = 0;
  for (const auto& [id, it] : m.items) before += it.revision;
  for (auto _ : state) {
    ++m.authors_generation;
    const std::uint64_t a0 = bench_support::allocations();
    transcript::render(m);
    allocs += bench_support::allocations() - a0;
  }
  for (const auto& [id, it] : m.items) after += it.revision;
  state.counters["allocs"] = benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
  state.counters["revision_moves"] = double(after - before);
}
BENCHMARK(BM_RenderUnchangedFullPass)->Unit(benchmark::kMillisecond);

std::string megabyte_payload() {
  std::string s = "{\"rows\":[";
  for (int i = 0; s.size() < 1'000'000; ++i) {
    if (i) s += ',';
    s += "{\"isin\":\"DE" + std::to_string(100000 + i) + "\",\"qty\":" + std::to_string(i * 7) +
         ",\"flat\":false,\"note\":\"checked against the close\"}";
  }
  return s + "]}";
}

void BM_InspectPrepare(benchmark::State& state) {
  const std::string text = megabyte_payload();
  auto [payload, value] = hub::inspect::make_payload(text);
  hub::inspect::PrepareRequest r;
  r.payload = payload;
  r.tree_value = value;
  r.theme = std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  r.tab = std::uint8_t(state.range(0));
  r.wrap_width = 900;
  r.disclosure = std::make_shared<hub::inspect::Disclosure>();
  r.disclosure_setting = ~0ull;
  auto& fonts = test_fonts();
  for (auto _ : state) benchmark::DoNotOptimize(hub::inspect::prepare(r, fonts));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_InspectPrepare)->Arg(hub::inspect::kTree)->Arg(hub::inspect::kRaw)->Unit(benchmark::kMillisecond);

void BM_InspectMakePayload(benchmark::State& state) {
  const std::string text = megabyte_payload();
  for (auto _ : state) benchmark::DoNotOptimize(hub::inspect::make_payload(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_InspectMakePayload)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
