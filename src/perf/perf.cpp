#include "perf/perf.hpp"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

namespace perf {
namespace {

std::atomic<bool> g_enabled{false};
thread_local bool t_worker = false;

// A table behind its own lock. When an update throws while the lock is held
// (an allocation failure) the table is unusable from then on: recordings
// into it are skipped and its drain answers empty. That is the only failure
// the recording paths can meet.
template <class T>
struct Guarded {
  std::mutex mu;
  T value{};
  bool broken = false;

  template <class F>
  void update(F&& f) {
    std::lock_guard lock(mu);
    if (broken) return;
    try {
      f(value);
    } catch (...) {
      broken = true;
    }
  }

  T take() {
    std::lock_guard lock(mu);
    if (broken) return T{};
    return std::exchange(value, T{});
  }
};

struct SuffixTable {
  std::vector<std::pair<std::string_view, std::string_view>> entries;
  std::deque<std::string> storage;  // suffixed names live for the process
};

// Function-local statics: the profiler may be used from static initialisers
// and from detached threads still running at exit, so these are never
// destroyed.
Guarded<std::vector<std::pair<std::string_view, std::uint64_t>>>& counters() {
  static auto* t = new Guarded<std::vector<std::pair<std::string_view, std::uint64_t>>>();
  return *t;
}
Guarded<std::vector<SampleStat>>& samples() {
  static auto* t = new Guarded<std::vector<SampleStat>>();
  return *t;
}
Guarded<std::vector<SpanStat>>& spans() {
  static auto* t = new Guarded<std::vector<SpanStat>>();
  return *t;
}
Guarded<std::vector<SlowSpan>>& slow_spans() {
  static auto* t = new Guarded<std::vector<SlowSpan>>();
  return *t;
}
Guarded<SuffixTable>& suffixes() {
  static auto* t = new Guarded<SuffixTable>();
  return *t;
}
Guarded<std::optional<PointerNote>>& pointer_slot() {
  static auto* t = new Guarded<std::optional<PointerNote>>();
  return *t;
}
Guarded<std::optional<RowsNote>>& rows_slot() {
  static auto* t = new Guarded<std::optional<RowsNote>>();
  return *t;
}

void count_labelled(std::string_view label, std::uint64_t n) {
  counters().update([&](auto& table) {
    for (auto& [name, total] : table) {
      if (name == label) {
        total += n;  // wrapping: unsigned
        return;
      }
    }
    if (table.size() < kMaxCounters) table.emplace_back(label, n);
  });
}

}  // namespace

std::uint64_t whole_ms(Duration d) {
  auto ns = d.count();
  return ns <= 0 ? 0 : static_cast<std::uint64_t>(ns) / 1'000'000u;
}

std::uint64_t whole_us(Duration d) {
  auto ns = d.count();
  return ns <= 0 ? 0 : static_cast<std::uint64_t>(ns) / 1'000u;
}

void set_enabled(bool on) { g_enabled.store(on, std::memory_order_relaxed); }
bool enabled() { return g_enabled.load(std::memory_order_relaxed); }
void mark_worker_thread() { t_worker = true; }

std::string_view thread_label(std::string_view name) {
  if (!t_worker) return name;
  if (name.find(kWorkerSuffix) != std::string_view::npos) return name;
  std::string_view out = name;  // unchanged when the suffix table is unusable
  suffixes().update([&](SuffixTable& table) {
    for (const auto& [plain, suffixed] : table.entries) {
      if (plain == name) {
        out = suffixed;
        return;
      }
    }
    std::string built;
    built.reserve(name.size() + kWorkerSuffix.size());
    built.append(name).append(kWorkerSuffix);
    table.storage.push_back(std::move(built));
    std::string_view stored = table.storage.back();
    table.entries.emplace_back(name, stored);
    out = stored;
  });
  return out;
}

void count(std::string_view name, std::uint64_t n) {
  if (!enabled()) return;
  count_labelled(thread_label(name), n);
}

void sample(std::string_view name, std::uint64_t value) {
  if (!enabled()) return;
  std::string_view label = thread_label(name);
  samples().update([&](auto& table) {
    for (auto& s : table) {
      if (s.name == label) {
        s.sum += value;
        s.count += 1;
        if (value > s.max) s.max = value;
        return;
      }
    }
    table.push_back(SampleStat{label, value, 1, value});
  });
}

void record_span(std::string_view name, Duration elapsed) {
  if (!enabled()) return;
  const bool worker = t_worker;
  std::string_view label = thread_label(name);
  const std::uint64_t ms = whole_ms(elapsed);
  if (ms > 16) {
    slow_spans().update([&](auto& list) {
      if (list.size() < kMaxSlowSpans) list.push_back(SlowSpan{label, elapsed});
    });
  }
  // Frame-thread spans of 2 ms and more also show up as counters, so that a
  // per-frame report sees them without waiting for the periodic span table.
  if (!worker && whole_us(elapsed) >= 2000) count_labelled(label, ms);
  spans().update([&](auto& table) {
    for (auto& s : table) {
      if (s.name == label) {
        s.total += elapsed;
        s.count += 1;
        if (elapsed >= s.max) s.max = elapsed;
        return;
      }
    }
    table.push_back(SpanStat{label, elapsed, 1, elapsed});
  });
}

void note_pointer(PointerNote note) {
  pointer_slot().update([&](auto& slot) { slot = note; });
}

void note_rows(RowsNote note) {
  rows_slot().update([&](auto& slot) { slot = note; });
}

Span::Span(std::string_view name) : name_(name) {
  if (enabled()) start_ = Clock::now();
}

Span::Span(Span&& other) noexcept : name_(other.name_), start_(std::exchange(other.start_, std::nullopt)) {}

void Span::end() {
  if (!start_) return;
  auto elapsed = std::chrono::duration_cast<Duration>(Clock::now() - *start_);
  start_.reset();
  record_span(name_, elapsed);
}

std::vector<std::pair<std::string_view, std::uint64_t>> take_counters() { return counters().take(); }
std::vector<SampleStat> take_samples() { return samples().take(); }
std::vector<SpanStat> take_spans() { return spans().take(); }
std::vector<SlowSpan> take_slow_spans() { return slow_spans().take(); }
std::optional<PointerNote> take_pointer_note() { return pointer_slot().take(); }
std::optional<RowsNote> take_rows_note() { return rows_slot().take(); }

bool table_trace_enabled() {
  static const bool on = [] {
    const char* v = std::getenv("TABLE_TRACE");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return on;
}

}  // namespace perf
