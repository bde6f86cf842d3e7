#pragma once
// The submitters of the off-thread job kinds whose owners hand in their
// computation as an owned callable.
//
// Each submitter fixes its kind's lane, label, profiler names and failure
// text; the owner's subsystem supplies the computation and the value its
// mailbox receives when that computation fails, so an owner with a request
// in flight always hears back (the preview cut and the column fit included:
// a cut that never answers would keep the viewer's cut backlog and its
// pending preview up for ever, a fit that never answers would keep the
// tab's fit pending). Kinds without a mailbox (the CSV export, the release
// of retired lists) deliver nothing. Any thread may submit; results are
// taken on the frame thread.
#include <chrono>
#include <concepts>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fmt/format.h"
#include "os/env.hpp"
#include "perf/perf.hpp"
#include "ui-shell/font_cell.hpp"
#include "ui-shell/jobs.hpp"

namespace ui_shell::jobs {

// Labels and lanes.
inline constexpr std::string_view kCutLabel = "cut";
inline constexpr std::string_view kChartPreviewLabel = "chart-preview";
inline constexpr std::string_view kBuildLabel = "build";
inline constexpr std::string_view kFitLabel = "fit";
inline constexpr std::string_view kCaptureLabel = "capture";
inline constexpr std::string_view kReprojectLabel = "reproject";
inline constexpr std::string_view kInspectLabel = "inspect";
inline constexpr std::string_view kInspectModeLabel = "inspect-mode";
inline constexpr std::string_view kCsvLabel = "csv";
inline constexpr std::string_view kInspectorLane = "inspector";
inline constexpr std::string_view kExportLane = "data.export";
inline constexpr std::string_view kExportFileName = "agentdata-export.csv";
inline constexpr std::string_view kChangesFailedText =
    "Changes could not be computed: the comparison job failed. Try Show changes again.";

std::string cut_lane(std::string_view dashboard_id);

// A computation that measures its own time (the preview cut).
template <class T>
struct Measured {
  T value;
  double ms = 0;
};

// Kind 2, the viewer's preview cut of one dashboard: lane "cut:{id}", at the
// head of the queue. The picture goes to the owner's slot through `put`
// (true when the slot was empty), and then, when it was, `waker` (the
// submitter's) is called; the cut's own measured time is recorded as
// "pipeline.cut (off-thread)". A cut that panics is contained by the pool,
// whose on-panic step delivers `failure` the same way, so the owner hears
// back either way.
template <class T>
void submit_cut(const WorkerPool& pool, std::string_view dashboard_id, std::shared_ptr<std::move_only_function<bool(T)>> put,
                Waker waker, std::move_only_function<Measured<T>()> cut, std::move_only_function<T()> failure) {
  auto run = [put, waker, cut = std::move(cut)](const Waker&) mutable {
    Measured<T> out = cut();
    if (perf::enabled() && out.ms >= 0) {
      perf::record_span("pipeline.cut (off-thread)",
                        std::chrono::duration_cast<perf::Duration>(std::chrono::duration<double, std::milli>(out.ms)));
    }
    if ((*put)(std::move(out.value)) && waker) waker();
  };
  auto on_panic = [put, waker, failure = std::move(failure)](const Waker&) mutable {
    if ((*put)(failure()) && waker) waker();
  };
  pool.submit_lane_front(cut_lane(dashboard_id), kCutLabel, std::move(run), std::move(on_panic));
}

// The same into a result mailbox.
template <class T>
void submit_cut(const WorkerPool& pool, std::string_view dashboard_id, ResultMailbox<T> box, Waker waker,
                std::move_only_function<Measured<T>()> cut, std::move_only_function<T()> failure) {
  auto put = std::make_shared<std::move_only_function<bool(T)>>([box](T value) mutable { return box.put(std::move(value)); });
  submit_cut<T>(pool, dashboard_id, std::move(put), std::move(waker), std::move(cut), std::move(failure));
}

// Kind 3: the chart preview of a view on the tab's lane.
template <class T>
void submit_chart_preview(const WorkerPool& pool, std::string lane, std::string_view view, std::uint64_t serial,
                          ResultMailbox<T> box, std::move_only_function<T()> compute,
                          std::move_only_function<T()> failure) {
  MailboxJob<T> job;
  job.lane = std::move(lane);
  job.label = kChartPreviewLabel;
  job.perf_name = "pipeline.chart_preview (off-thread)";
  job.compute = std::move(compute);
  job.failure = std::move(failure);
  job.panic_line =
      fmt::format("[pipeline] the preview job on {} (serial {}) panicked; the dialog keeps its picture", view, serial);
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 4: a tab's view build. Counts "build.started (off-thread)" at the
// start and "build.finished (off-thread), ms" with the whole milliseconds it
// took, inside the span "pipeline.build (off-thread)".
template <class T>
void submit_build(const WorkerPool& pool, std::string lane, std::string_view tab, std::uint64_t serial,
                  ResultMailbox<T> box, std::move_only_function<T()> compute, std::move_only_function<T()> failure) {
  MailboxJob<T> job;
  job.lane = std::move(lane);
  job.label = kBuildLabel;
  job.perf_name = "pipeline.build (off-thread)";
  job.compute = [compute = std::move(compute)]() mutable {
    perf::count("build.started (off-thread)", 1);
    const auto start = perf::Clock::now();
    T value = compute();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(perf::Clock::now() - start).count();
    perf::count("build.finished (off-thread), ms", ms < 0 ? 0 : static_cast<std::uint64_t>(ms));
    return value;
  };
  job.failure = std::move(failure);
  job.panic_line =
      fmt::format("[pipeline] the build for {} (serial {}) panicked; the tab keeps its last rows", tab, serial);
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 5: a tab's column fit, measured with the shared font system (built
// first when needed; the cell stays locked while the fit measures). A fit
// that panics writes its line and delivers `failure`, so the pending fit
// clears; the table's widths stand.
template <class T>
void submit_fit(const WorkerPool& pool, std::string lane, std::string_view tab, ResultMailbox<T> box,
                std::move_only_function<T(text_engine::FontSystem&)> measure, std::move_only_function<T()> failure) {
  MailboxJob<T> job;
  job.lane = std::move(lane);
  job.label = kFitLabel;
  job.perf_name = "pipeline.fit (off-thread)";
  job.compute = [measure = std::move(measure)]() mutable {
    return with_font_system([&](text_engine::FontSystem& fonts) { return measure(fonts); });
  };
  job.failure = std::move(failure);
  job.panic_line = fmt::format("[pipeline] the column fit on {} panicked; the table's widths stand", tab);
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 6: a capture of the tab's personal state as JSON text; `failure` is
// the owner's "no text" with the request's generation.
template <class T>
void submit_capture(const WorkerPool& pool, std::string lane, ResultMailbox<T> box,
                    std::move_only_function<T()> capture, std::move_only_function<T()> failure) {
  MailboxJob<T> job;
  job.lane = std::move(lane);
  job.label = kCaptureLabel;
  job.perf_name = "pipeline.capture (off-thread)";
  job.compute = std::move(capture);
  job.failure = std::move(failure);
  job.panic_line = "[pipeline] a personal capture panicked; the tab's last text stands";
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 7: a reprojection on the tab's lane, or "inspector".
template <class T>
void submit_reproject(const WorkerPool& pool, std::string lane, ResultMailbox<T> box,
                      std::move_only_function<T()> compute, std::move_only_function<T()> failure) {
  MailboxJob<T> job;
  job.panic_line = fmt::format("[pipeline] the reprojection for {} panicked; the tab resolves inline", lane);
  job.lane = std::move(lane);
  job.label = kReprojectLabel;
  job.perf_name = "pipeline.reproject (off-thread)";
  job.compute = std::move(compute);
  job.failure = std::move(failure);
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 10: the changes view of the inspected event. A panic is contained by
// the pool; the owner receives `from_text` of the fixed failure text.
template <class T>
void submit_inspect_changes(const WorkerPool& pool, ResultMailbox<T> box, std::move_only_function<T()> compute,
                            std::move_only_function<T(std::string)> from_text) {
  MailboxJob<T> job;
  job.lane = std::string(kInspectorLane);
  job.label = kInspectLabel;
  job.perf_name = "inspector.changes (off-thread)";
  job.compute = std::move(compute);
  job.failure = [from_text = std::move(from_text)]() mutable { return from_text(std::string(kChangesFailedText)); };
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 11: the payload tree of the inspected event, computed while holding
// the lock of the cache the job shares with the window (no other lock is
// taken meanwhile). A panic delivers the fallback the submitter prepared.
template <class T>
void submit_inspect_mode(const WorkerPool& pool, ResultMailbox<T> box, std::shared_ptr<std::mutex> cache_lock,
                         std::move_only_function<T()> compute, T fallback) {
  MailboxJob<T> job;
  job.lane = std::string(kInspectorLane);
  job.label = kInspectModeLabel;
  job.compute = [cache_lock = std::move(cache_lock), compute = std::move(compute)]() mutable {
    std::lock_guard lock(*cache_lock);
    return compute();
  };
  job.failure = [fallback = std::optional<T>(std::move(fallback))]() mutable { return std::move(*fallback); };
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 12: the data half of ask `ask`. A panic writes its line and
// delivers the raw body as text (`failure`).
template <class T>
void submit_inspect_resolve(const WorkerPool& pool, std::uint64_t ask, ResultMailbox<T> box,
                            std::move_only_function<T()> compute, std::move_only_function<T()> failure) {
  MailboxJob<T> job;
  job.lane = std::string(kInspectorLane);
  job.label = kInspectLabel;
  job.perf_name = "inspector.resolve (off-thread)";
  job.compute = std::move(compute);
  job.failure = [ask, failure = std::move(failure)]() mutable {
    const std::string line = fmt::format("[inspector] the data half of ask {} panicked; the body lands as text\n", ask);
    std::fputs(line.c_str(), stderr);
    return failure();
  };
  submit_mailbox_job(pool, std::move(box), std::move(job));
}

// Kind 17: the data panel's CSV export on the "dataview-pipeline" pool. The
// rows are rendered by `to_csv` on the worker and written into the private
// per-user export folder (owner-only folder, a file created exclusively
// with mode 0600), as `file_name` made one plain name there. Writes
// "[data] exported {} bytes of CSV to {} ..." or "[data] CSV export to {}
// failed: {}"; delivers nothing.
void submit_csv_export(const WorkerPool& pool, std::move_only_function<std::string()> to_csv,
                       std::string file_name = std::string(kExportFileName), os::Env env = os::Env::process());
// The export's body, run on the worker: answers the line it wrote.
std::string export_csv(std::string_view csv, std::string_view file_name, const os::Env& env);

// Kind 19: releases a bundle of retired lists off the frame thread. An
// empty bundle (`empty()`) is released here; otherwise a free job with an
// empty label releases it at the back of the queue.
template <class Bundle>
  requires requires(const Bundle& b) {
    { b.empty() } -> std::convertible_to<bool>;
  }
void drop_on_pool(const WorkerPool& pool, Bundle bundle) {
  if (bundle.empty()) return;
  auto held = std::make_unique<Bundle>(std::move(bundle));
  pool.submit_free("", [held = std::move(held)](const Waker&) mutable { held.reset(); });
}

}  // namespace ui_shell::jobs
