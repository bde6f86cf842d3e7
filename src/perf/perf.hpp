#pragma once
// Frame profiler.
//
// One process-wide profiler: named spans, counters and samples, the slow-span
// list and two notes about the latest slow grid events. Any thread records;
// the frame thread's report drains. Each table has its own short lock and no
// operation holds two of them. While profiling is off every recording call
// costs one relaxed flag read and never touches the clock.
//
// Names are static texts owned by the caller (string literals); the tables
// keep them by reference and never copy them. A name recorded on a pool
// worker thread gets the suffix " (off-thread)", built once per name.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace perf {

using Duration = std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

inline constexpr std::string_view kWorkerSuffix = " (off-thread)";
inline constexpr std::size_t kMaxCounters = 64;
inline constexpr std::size_t kMaxSlowSpans = 32;

struct SampleStat {
  std::string_view name;
  std::uint64_t sum = 0;
  std::uint32_t count = 0;
  std::uint64_t max = 0;
};

struct SpanStat {
  std::string_view name;
  Duration total{0};
  std::uint32_t count = 0;
  Duration max{0};
};

struct SlowSpan {
  std::string_view name;
  Duration duration{0};
};

struct PointerNote {
  std::string_view label;
  Duration elapsed{0};
  Duration total{0};
};

struct RowsNote {
  std::uint64_t nodes = 0;
  std::uint64_t collapsed_keys = 0;
  std::uint64_t rows = 0;
  Duration elapsed{0};
};

// Switches.
void set_enabled(bool on);
bool enabled();
void mark_worker_thread();

// Recording.
void count(std::string_view name, std::uint64_t n);
void sample(std::string_view name, std::uint64_t value);
void record_span(std::string_view name, Duration elapsed);
void note_pointer(PointerNote note);
void note_rows(RowsNote note);
std::string_view thread_label(std::string_view name);

// A timed span; records on end() or when it goes out of scope. Opened while
// profiling is off it records nothing.
class Span {
 public:
  explicit Span(std::string_view name);
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;
  Span(Span&& other) noexcept;
  Span& operator=(Span&&) = delete;
  ~Span() { end(); }
  void end();

 private:
  std::string_view name_;
  std::optional<Clock::time_point> start_;
};

[[nodiscard]] inline Span span(std::string_view name) { return Span(name); }

// Runs `step` and, while profiling is on, records its time as the span
// `name` (also when the step throws). Off, it only runs the step and never
// reads the clock. Returns what the step returns.
template <class F>
decltype(auto) timed(std::string_view name, F&& step) {
  if (!enabled()) return std::invoke(std::forward<F>(step));
  struct Record {
    std::string_view name;
    Clock::time_point start;
    ~Record() { record_span(name, std::chrono::duration_cast<Duration>(Clock::now() - start)); }
  } record{name, Clock::now()};
  return std::invoke(std::forward<F>(step));
}

// Drains (the report, on the frame thread).
std::vector<std::pair<std::string_view, std::uint64_t>> take_counters();
std::vector<SampleStat> take_samples();
std::vector<SpanStat> take_spans();
std::vector<SlowSpan> take_slow_spans();
std::optional<PointerNote> take_pointer_note();
std::optional<RowsNote> take_rows_note();

// The grid's trace switch: TABLE_TRACE exactly "1", read once per process.
bool table_trace_enabled();

// Whole milliseconds and microseconds of a duration (negative counts as 0).
std::uint64_t whole_ms(Duration d);
std::uint64_t whole_us(Duration d);

}  // namespace perf
