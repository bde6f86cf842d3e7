/*
 * Collects one row per draw attempt in memory and turns the rows into a text file on a detached
 * thread. record() decides when the capture engages and when it ends, then calls spawn_writer();
 * the destructor does the same for a capture still open. spawn_writer() gives the thread its own
 * rows, path and header, so the thread shares no state with the trace object. Writers counts the
 * running threads, and join_writers() waits on that count.
 */
#include "dashboard-gfx/trace.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "os/thread_name.hpp"

namespace dashboard_gfx::pacing_trace {
namespace {

// The trigger texts below and the row limits repeat this number, so change them together: 720 is
// 120 rows of pre-roll plus 600.
constexpr std::size_t kPreRoll = 120;
constexpr const char* kWarmupTrigger = "120 warm-up spin frames";
constexpr const char* kPhaseTrigger = "phase engagement after warm-up; keeps 120 preceding attempts";

// Writers still running, so that exit can wait for the file to be whole.
struct Writers {
  // Guards running; done is signalled under it when a writer finishes.
  std::mutex mu;
  std::condition_variable done;
  int running = 0;
};
Writers& writers() {
  static auto* w = new Writers();  // outlives detached writers at exit
  return *w;
}

bool is_spin(const std::optional<std::string>& live) { return live && *live == "spin"; }

// Finite values get six decimals, so 16.7 gives 16.700000; NaN and the infinities get fixed
// spellings.
void put_f64(std::string& out, double v) {
  if (std::isnan(v))
    out += "NaN";
  else if (std::isinf(v))
    out += v > 0 ? "inf" : "-inf";
  else
    fmt::format_to(std::back_inserter(out), "{:.6f}", v);
}
void put_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

}  // namespace

std::string micros_field(Instant t, Instant origin) {
  // The smaller instant is taken from the larger and the sign is put back as text, so the unsigned
  // sum has no negative case. Digits below a microsecond are cut: 1.2345678 s after the origin
  // gives 1000000 + 234567 = 1234567.
  const bool before = t < origin;
  const auto d = before ? origin - t : t - origin;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
  const std::uint64_t us = std::uint64_t(secs.count()) * 1000000u + std::uint64_t(nanos.count()) / 1000u;
  return before ? fmt::format("-{}", us) : fmt::format("{}", us);
}

// The column order is kept by hand in two places, the heading line and the row loop, and both come
// to 50 columns. A new field must go in at the same position in each.
std::string file_text(const std::string& header, std::string_view reason, const std::deque<PacingRow>& rows,
                      Instant origin) {
  std::string out;
  fmt::format_to(std::back_inserter(out), "# pacing-trace-v1; {}; end={}; timestamps=monotonic_us; pose=scene_ms\n",
                 header, reason);
  out +=
      "# Root only; frame is capture index, seq is submission identity; blanks mean unavailable. next_acquire "
      "belongs to the following drawable. No GPU callback or scanout timestamps. Instrumentation adds CPU clock "
      "reads.\n";
  out +=
      "frame,serial,seq,reason,live,presented,unseen,refused,phase,flying,pulse_ms,budget_ms,wake_us,draw_us,after_"
      "draw_us,anchor_us,aim_us,pose_ms,acquire_start_us,acquire_end_us,finish_start_us,finish_end_us,submit_start_"
      "us,submit_end_us,register_start_us,register_end_us,present_start_us,present_end_us,next_acquire_start_us,next_"
      "acquire_end_us,next_acquired,width_px,height_px,acquire_kind,vsync,nominal_ms,judge_us,judge_anchor_before_us,"
      "judge_anchor_after_us,judge_pulse_before_ms,judge_pulse_after_ms,judge_blocked,judge_grid_pulses,encode_ms,"
      "rebuilds,deferred,flat_builds,lod_rasters,ladder_misses,ladder_landed\n";
  // Writes its own leading comma, so a missing instant still leaves a blank column.
  auto instant = [&](const std::optional<Instant>& t) {
    out += ',';
    if (t) out += micros_field(*t, origin);
  };
  auto span = [&](const SpanPair& s) {
    instant(s ? std::optional<Instant>(s->first) : std::nullopt);
    instant(s ? std::optional<Instant>(s->second) : std::nullopt);
  };
  std::uint64_t index = 0;
  for (const PacingRow& r : rows) {
    // The frame column is the position in this file, from 0, so rows dropped from the pre-roll
    // leave no gap.
    fmt::format_to(std::back_inserter(out), "{},{},", index++, r.serial);
    if (r.seq) fmt::format_to(std::back_inserter(out), "{}", *r.seq);
    // Text goes out unquoted, so reason, live and acquire_kind must hold no comma or line break.
    fmt::format_to(std::back_inserter(out), ",{},{},", r.reason, r.live.value_or(""));
    put_bool(out, r.presented);
    out += ',';
    put_bool(out, r.unseen);
    out += ',';
    put_bool(out, r.refused);
    out += ',';
    put_bool(out, r.phase);
    out += ',';
    put_bool(out, r.flying);
    out += ',';
    put_f64(out, r.pulse_ms);
    out += ',';
    put_f64(out, r.budget_ms);
    instant(r.wake);
    instant(r.draw);
    instant(r.after_draw);
    instant(r.anchor);
    instant(r.aim);
    out += ',';
    put_f64(out, r.pose_ms);
    span(r.acquire);
    span(r.finish);
    span(r.submit);
    span(r.register_serial);
    span(r.present);
    span(r.next_acquire);
    out += ',';
    if (r.next_acquired) put_bool(out, *r.next_acquired);
    fmt::format_to(std::back_inserter(out), ",{},{},{},", r.width_px, r.height_px, r.acquire_kind);
    put_bool(out, r.vsync);
    out += ',';
    put_f64(out, r.nominal_ms);
    if (r.judge) {
      instant(r.judge->judge);
      instant(r.judge->anchor_before);
      instant(r.judge->anchor_after);
      out += ',';
      put_f64(out, r.judge->pulse_before_ms);
      out += ',';
      put_f64(out, r.judge->pulse_after_ms);
      out += ',';
      put_bool(out, r.judge->blocked);
      out += ',';
      if (r.judge->grid_pulses) fmt::format_to(std::back_inserter(out), "{}", *r.judge->grid_pulses);
    } else {
      // Seven commas for the seven judge columns, to keep the encode columns in place.
      out += ",,,,,,,";
    }
    if (r.encode) {
      out += ',';
      put_f64(out, r.encode->encode_ms);
      fmt::format_to(std::back_inserter(out), ",{},{},{},{},{},{}", r.encode->rebuilds, r.encode->deferred,
                     r.encode->flat_builds, r.encode->lod_rasters, r.encode->ladder_misses, r.encode->ladder_landed);
    } else {
      out += ",,,,,,,";
    }
    out += '\n';
  }
  return out;
}

PacingTrace::PacingTrace(std::string path, bool phase_mode, std::string header, Instant origin)
    : header_(std::move(header)),
      capacity_(phase_mode ? 720 : 600),
      phase_mode_(phase_mode),
      path_(std::move(path)),
      origin_(origin) {}

// A phase capture that has not engaged still writes its pre-roll; a warm-up capture in that state
// has no rows, so no file results.
PacingTrace::~PacingTrace() {
  if (!path_) return;  // moved from, or already ended
  spawn_writer(phase_mode_ && !engaged_ ? "shutdown-before-phase" : "shutdown-partial");
}

void PacingTrace::record(PacingRow row) {
  if (finished_) return;
  const bool qualifying = is_spin(row.live) && row.presented;
  if (engaged_) {
    // Worked out before the row is moved away. The row that ends the spin is itself kept, and an
    // attempt that was not presented does not end the capture.
    const bool ended = row.presented && !is_spin(row.live);
    rows_.push_back(std::move(row));
    if (ended || rows_.size() == capacity_) {
      finished_ = true;
      spawn_writer(rows_.size() == capacity_ ? "limit" : "spin-ended");
    }
    return;
  }
  if (!phase_mode_) {
    if (qualifying) {
      // Needs 120 qualifying rows in succession. The 120th engages but is not stored; the capture
      // starts with the next attempt.
      if (++counter_ == kPreRoll) engaged_ = true;
    } else {
      counter_ = 0;
    }
    return;
  }
  // Tests the count from before this row, so 120 qualifying rows already sit in rows_. The
  // engaging row is then kept without dropping the oldest, which gives 121 rows and leaves room
  // for 599 more.
  const bool engage = counter_ == kPreRoll && row.flying && is_spin(row.live);
  engaged_ = engage;
  if (rows_.size() == kPreRoll && !engage) rows_.pop_front();
  counter_ = qualifying ? std::min<std::uint64_t>(counter_ + 1, kPreRoll) : 0;
  rows_.push_back(std::move(row));
}

void PacingTrace::spawn_writer(std::string_view reason) {
  if (!path_) return;
  // Clearing path_ marks the capture as ended, so a second call, such as the one from the
  // destructor, returns at once.
  std::string path = std::move(*path_);
  path_.reset();
  finished_ = true;
  if (rows_.empty()) return;
  std::deque<PacingRow> rows = std::move(rows_);
  rows_.clear();
  auto& w = writers();
  {
    // Counted before the thread starts; otherwise join_writers() could see zero and return while a
    // writer is just starting.
    std::lock_guard lock(w.mu);
    ++w.running;
  }
  try {
    // Captures by value, the reason as an owned string, because the detached thread may outlive
    // the trace and the caller's text.
    std::thread([rows = std::move(rows), path, header = header_, origin = origin_, reason = std::string(reason)] {
      os::set_thread_name("dashboard-trace-writer");
      const std::string text = file_text(header, reason, rows, origin);
      bool ok = false;
      std::string error;
      if (FILE* f = std::fopen(path.c_str(), "w")) {
        char buffer[8192];
        std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (!ok) error = std::strerror(errno);
        // A full fwrite may have reached just the buffer, so errors such as a full disk can first
        // appear at the flush. An earlier error is kept.
        if (std::fflush(f) != 0 && ok) {
          ok = false;
          error = std::strerror(errno);
        }
        std::fclose(f);
      } else {
        error = std::strerror(errno);
      }
      if (ok)
        std::fprintf(stderr, "[pacing-trace] saved %zu rows (%s): %s\n", rows.size(), reason.c_str(), path.c_str());
      else
        std::fprintf(stderr, "[pacing-trace] could not write %s: %s\n", path.c_str(), error.c_str());
      auto& w = writers();
      std::lock_guard lock(w.mu);
      --w.running;
      w.done.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "[pacing-trace] could not start writer: %s\n", e.what());
    std::lock_guard lock(w.mu);
    --w.running;
  }
}

std::optional<PacingTrace> arm_with(const char* path, const char* trigger, const std::string& description) {
  if (!path || !*path) return std::nullopt;
  // Any trigger other than exactly "phase", including none, selects warm-up mode.
  const bool phase_mode = trigger && std::strcmp(trigger, "phase") == 0;
  const char* trigger_text = phase_mode ? kPhaseTrigger : kWarmupTrigger;
  std::fprintf(stderr, "[pacing-trace] armed: %s (%s, up to %d root attempts)\n", path, trigger_text,
               phase_mode ? 720 : 600);
  const Instant origin = std::chrono::steady_clock::now();
  return PacingTrace(path, phase_mode, description + "; trigger=" + trigger_text, origin);
}

std::optional<PacingTrace> arm(const std::string& description) {
  return arm_with(std::getenv("DASH_PACING_TRACE"), std::getenv("DASH_PACING_TRACE_TRIGGER"), description);
}

void join_writers(std::chrono::milliseconds limit) {
  auto& w = writers();
  std::unique_lock lock(w.mu);
  // Returns at once when no writer runs. After the limit it returns without a sign that writers
  // remain.
  w.done.wait_for(lock, limit, [&] { return w.running == 0; });
}

}  // namespace dashboard_gfx::pacing_trace
