/*
 * Sends builds, column fits and reprojections to a worker pool and takes their answers back
 * through mailboxes. The submitting methods note what they asked for in `last_request` and the
 * in-flight flags; `adopt_jobs` then takes the answers, hands them to the pane and passes replaced
 * objects to the retire methods. With no pool, `request_build` rebuilds inline, and the fit and
 * reprojection requests return at once. Builds are followed by model serial, so the tab waits
 * while the requested serial differs from the pane's adopted one, unless that build panicked.
 */
#include "dataview-tab/dvtab.hpp"

#include "base/debug.hpp"
#include "table/columns.hpp"
#include "fmt/format.h"
#include "perf/perf.hpp"
#include "ui-shell/job_kinds.hpp"
#include "ui-shell/jobs.hpp"

// Sections: requesting builds; adopting job results; hub data; pools and
// retiring.

namespace dataview_tab {

using dataview_pane::StatusState;

std::vector<std::string> DvTab::view_names() const { return {adapter.view_name}; }

// Falls back to the noted generation when no pooled request is recorded, which is the case for a
// tab that builds inline.
std::uint64_t DvTab::recorded_filter_generation() const {
  return last_request ? last_request->filter_generation : noted_filter_generation;
}

// ---------------------------------------------------------- requesting builds

void DvTab::mark_waiting() {
  // With serial 7 requested and 6 adopted the tab waits. If the build of 7 panicked it stops
  // waiting, since no view for 7 is coming. `has_pending_work` repeats this test, so change both
  // together.
  const bool waiting = pool && last_request && last_request->model_serial != pane.adopted_serial &&
                       !(build_panicked && panicked_serial == last_request->model_serial);
  const bool was = pane.build_pending;
  pane.build_pending = waiting;
  // Settles the status only when waiting ends, not on each call that finds nothing to wait for.
  if (was && !waiting) pane.settle_status();
}

dataview_pane::SubmitOutcome DvTab::apply_proposal(DataViewSpec spec) {
  // The old spec must be read, and the renames worked out, before `apply_submit`: that call
  // replaces the spec in effect and `spec` is moved into it.
  const std::optional<DataViewSpec> previous = adapter.resolved_spec();
  std::vector<std::pair<std::string, std::string>> renames;
  if (previous) renames = table::renamed_fields(*previous, spec);
  const dataview_pane::SubmitOutcome outcome = adapter.apply_submit(std::move(spec));
  // The columns keep their widths, sorts and order under their new captions.
  if (!renames.empty()) pane.remap_view_state(renames);
  request_build();
  return outcome;
}

// Submits a pooled build only when its inputs differ from the last one submitted, so callers may
// call this freely after any change.
void DvTab::request_build() {
  const std::vector<std::string> names = view_names();
  const dataview_pane::RequestState request = adapter.request_state();
  // Without a pool, a spec or data there is no job to submit, so the pane handles the request on
  // the calling thread and `last_request` stays as it was.
  if (!pool || !request.spec_in_effect || !request.data) {
    pane.rebuild_inline(request, names);
    return;
  }
  const bool want_chart = pane.wants_chart();
  // Every input of a build must be compared here, or a change to it would go unnoticed. The chart
  // test runs one way: a build made with a chart also serves a request without one, but wanting a
  // chart after a build without one submits again.
  const bool unchanged = last_request && last_request->data == request.data &&
                         last_request->has_previous == static_cast<bool>(request.prev_data) &&
                         (!request.prev_data || last_request->previous == request.prev_data) &&
                         last_request->model_serial == request.model_serial &&
                         last_request->spec == *request.spec_in_effect &&
                         (!want_chart || last_request->want_chart) &&
                         last_request->filter_generation == pane.filter_generation &&
                         last_request->decorate == request.decorate;
  if (!unchanged) {
    dataview_pane::BuildRequest r;
    r.spec = *request.spec_in_effect;
    r.data = request.data;
    r.previous_data = request.prev_data;
    r.serial = request.model_serial;
    r.want_chart = want_chart;
    r.tracked_paths = pane.tracked_paths();
    r.want_paths = r.tracked_paths != nullptr;
    r.filter = pane.filter;
    r.decorate = request.decorate;
    r.label = label;
    // Copied out first because `r` is moved into the job below, and the panic answer still needs
    // the serial.
    const std::uint64_t serial = r.serial;
    // The job owns its request and reads no member of the tab, so the tab can change while the job
    // runs. `label` is also the lane that `detach_pool` cancels.
    ui_shell::jobs::submit_build<BuildResult>(
        *pool, label, base::log_safe(label), serial, build_mailbox,
        [r = std::move(r)]() { return BuildResult(dataview_pane::build::run(r)); },
        [serial] { return BuildResult(BuildPanicked{serial}); });
    last_request = LastRequest{request.data,        static_cast<bool>(request.prev_data),
                               request.prev_data,   *request.spec_in_effect,
                               request.model_serial, want_chart,
                               request.decorate,    pane.filter_generation};
  }
  mark_waiting();
  // Runs even when nothing was submitted: the pane gets the current request with no built view,
  // and whatever it gives up goes to `retire`.
  retire(pane.adopt_build(std::nullopt, request, names));
}

// ----------------------------------------------------------- column fits

void DvTab::request_fit() {
  if (!pool) return;
  // Empty when no grid has a fit to hand out; nothing is submitted and the flag stays as it is.
  std::optional<dataview_pane::PendingFit> fit = pane.pending_fit();
  if (!fit) return;
  // The sample carries its texts with the sizes the look gave the grid, so
  // the job measures with nothing of the tab's.
  ui_shell::jobs::submit_fit<FitResult>(
      *pool, label, base::log_safe(label), fit_mailbox,
      [pivot = fit->pivot, sample = std::move(fit->sample)](text_engine::FontSystem& fonts) {
        // `pivot` travels with the answer so that `adopt_jobs` can tell the pane which grid the
        // widths belong to.
        return FitResult(FitAnswer{pivot, table::measure_fit(sample, fonts)});
      },
      [] { return FitResult(); });
  // Cleared when an answer is taken, the empty one of a failed job included, or by `detach_pool`.
  fit_in_flight = true;
}

// ------------------------------------------------------------ reprojections

void DvTab::request_reprojection() {
  if (!pool) return;
  std::optional<table::ReprojectionRequest> request = pane.reprojection_request();
  if (!request) return;
  // Kept apart because the request is moved into the job; a failure must still name the request it
  // answers.
  const std::uint64_t id = request->id;
  ui_shell::jobs::submit_reproject<dataview_pane::ReprojectionOutcome>(
      *pool, label, reprojection_mailbox,
      [r = std::move(*request)] { return dataview_pane::reproject_view(r); },
      [id] { return dataview_pane::reprojection_failed(id); });
  reprojection_in_flight = true;
}

// ------------------------------------------------------ adopting job results

bool DvTab::adopt_jobs() {
  // Becomes true when a fit or reprojection was applied or a build result arrived, even a refused
  // or panicked one. A capture alone leaves it false.
  bool changed = false;
  // The last build left the chart out and the pane now finds its chart stale, so ask again;
  // `request_build` decides whether a chart is wanted.
  if (pool && last_request && !last_request->want_chart && pane.chart_stale()) request_build();
  if (pane.filter_generation != recorded_filter_generation()) {
    // Noted before the rebuild because the inline path records no `last_request`. With generation
    // 4 against a noted 3, this gives one rebuild; without it each later call would see the same
    // difference and rebuild again.
    noted_filter_generation = pane.filter_generation;
    request_build();
  }
  if (auto capture = capture_mailbox.take()) {
    ++deliveries_;
    // Must be tested before the text is moved into the cache below.
    if (capture->text) has_personal = true;
    // Only the answer for the awaited revision ends the wait. If revision 5 is awaited and 4
    // arrives, 4 is cached but the flag stays set.
    if (capture_in_flight && capture_revision == capture->revision) capture_in_flight = false;
    personal_cache = std::make_pair(capture->revision, std::move(capture->text));
    restored_personal.reset();
  }
  request_reprojection();
  request_fit();
  if (auto fit = fit_mailbox.take()) {
    ++deliveries_;
    fit_in_flight = false;
    // A failed fit leaves the widths; the next request still lands.
    if (*fit) {
      if (pane.apply_fit((*fit)->pivot, (*fit)->result)) {
        changed = true;
      } else {
        perf::count("fit.rejected (frame thread)", 1);
      }
    }
  }
  if (auto outcome = reprojection_mailbox.take()) {
    ++deliveries_;
    reprojection_in_flight = false;
    // A failure collapses the tree when the grid still waits for it; a
    // refused index is counted by the pane.
    if (dataview_pane::deliver_reprojection(pane, *outcome)) changed = true;
    // Adopted, it carries the index it replaced; refused, the one it built.
    retire_reprojection(std::move(*outcome));
  }
  if (auto result = build_mailbox.take()) {
    ++deliveries_;
    changed = true;
    if (auto* panicked = std::get_if<BuildPanicked>(&*result)) {
      // Remembering the serial is what ends the wait: `mark_waiting` and `has_pending_work` both
      // leave out a request whose serial panicked. The build isn't submitted again here.
      build_panicked = true;
      panicked_serial = panicked->serial;
      pane.build_pending = false;
      pane.settle_status();
    } else {
      auto& view = std::get<dataview_pane::BuiltView>(*result);
      perf::count("adopt.built (frame thread)", 1);
      const dataview_pane::RequestState request = adapter.request_state();
      // These comparisons and the serial are taken before `view` is moved into the pane. They only
      // feed the log line; the pane itself decides whether to adopt.
      const bool spec_matches = request.spec_in_effect && view.spec == *request.spec_in_effect;
      const bool filter_matches = view.filter == pane.filter;
      const std::uint64_t serial = view.serial;
      dataview_pane::RetiredBundle bundle;
      {
        auto span = perf::span("adopt.built (frame thread)");
        bundle = pane.adopt_build(std::move(view), request, view_names());
      }
      if (!bundle.refused.empty()) {
        // Say the model is at serial 9 and build 8 is refused. If `last_request` holds 9, the
        // right build is already on its way. If it still holds 8, it is dropped, so that the
        // `request_build` below can't take the request for unchanged.
        const bool queued = last_request && last_request->model_serial == request.model_serial;
        log(fmt::format("[dvtab] '{}': build {} rejected (model serial {}, spec {}, filter {}); a build for the model's "
                        "serial is {}",
                        base::log_safe(instance_id), serial, request.model_serial, spec_matches ? "matches" : "MOVED",
                        filter_matches ? "matches" : "MOVED", queued ? "queued" : "NOT queued -- resubmitting"));
        perf::count("adopt.rejected", 1);
        if (!queued) last_request.reset();
      }
      retire(std::move(bundle));
      // Also runs when no request was recorded before the result came, as after `detach_pool`.
      if (!last_request) request_build();
    }
  }
  return changed;
}

// ------------------------------------------------------------------ hub data

bool DvTab::deliver_hub(HubPort& hub) {
  if (!hub.deliver(adapter)) return false;
  pane.awaiting_data = false;
  request_build();
  retire_data(std::move(adapter.retired));
  // Gives the moved-from vector a known empty state before the adapter uses it again.
  adapter.retired.clear();
  return true;
}

// With `with_feeds` false, the adapter's waits are tested one by one and its feed requests are
// left out.
bool DvTab::has_pending_work(bool with_feeds) const {
  const DataViewAdapter& a = adapter;
  if (!a.requests.empty()) return true;
  if (with_feeds) {
    if (a.has_pending() || !a.feed_requests.empty()) return true;
  } else if (a.types_ticket || a.fields_pending || a.busy || a.properties_ticket || a.roles_ticket ||
             a.defaults_pending || a.values_pending || a.preview_busy) {
    return true;
  }
  // Queued fits count as well as running ones, since a queued fit still has to be submitted by a
  // later `adopt_jobs`.
  if (pool && (fit_in_flight || !pane.tree_grid.fit_queue.empty() || !pane.pivot_grid.fit_queue.empty())) return true;
  if (pool && (reprojection_in_flight || reprojection_due())) return true;
  return pool && last_request && last_request->model_serial != pane.adopted_serial &&
         !(build_panicked && panicked_serial == last_request->model_serial);
}

// ------------------------------------------------------- pools and retiring

void DvTab::attach_pool(std::optional<ui_shell::WorkerPool> p) {
  pool = std::move(p);
  // A live pool takes over the releasing, so the detached one kept for that purpose can go.
  if (pool) retire_pool.reset();
  pane.set_streaming(pool.has_value());
  // With a pool the grids leave their fits to `request_fit`.
  pane.set_fits_offloaded(pool.has_value());
  // ... and their expansions' row indexes to `request_reprojection`.
  pane.set_reprojection_offloaded(pool.has_value());
  if (adapter.spec && !adapter.feed) {
    // The adapter plans its requests again for the pooled mode.
    adapter.spec = DataViewSpec(*adapter.spec);
  }
  request_build();
}

void DvTab::detach_pool() {
  // A second call must stop here, or it would overwrite `retire_pool` with nothing.
  if (!pool) return;
  pool->cancel_lane(label);
  fit_in_flight = false;  // a cancelled fit never answers
  reprojection_in_flight = false;
  retire_pool = std::move(pool);
  // Moving from an optional leaves it engaged, so without this reset every `if (pool)` would still
  // pass on a moved-from pool.
  pool.reset();
  // The cancelled build may never answer. Forgetting it keeps a later `attach_pool` from finding
  // the same inputs unchanged and submitting nothing.
  last_request.reset();
  pane.set_streaming(false);
  pane.set_fits_offloaded(false);
  // A deferred expansion is dropped and indexed by the grid's next frame.
  pane.set_reprojection_offloaded(false);
  // The pool is gone by now, so this rebuilds inline.
  request_build();
}

void DvTab::retire(dataview_pane::RetiredBundle bundle) {
  if (bundle.empty()) return;
  // The lists a new build or fit replaced are released by a free job at
  // the back of the pool's queue.
  const ui_shell::WorkerPool* p = pool ? &*pool : retire_pool ? &*retire_pool : nullptr;
  // With neither pool, the bundle is simply destroyed here on the calling thread.
  if (p) ui_shell::jobs::drop_on_pool(*p, std::move(bundle));
}

void DvTab::retire_reprojection(dataview_pane::ReprojectionOutcome outcome) {
  // An outcome without a finished index holds nothing worth a job and is destroyed on return.
  if (!outcome.finished || !outcome.finished->rank) return;
  const ui_shell::WorkerPool* p = pool ? &*pool : retire_pool ? &*retire_pool : nullptr;
  if (p) ui_shell::retire_value(*p, std::move(outcome));
}

bool DvTab::reprojection_due() const {
  // The grid hands out a request while an expansion is deferred and it has
  // not asked for that expansion yet.
  const table::Table& grid = pane.tree_grid;
  if (!grid.reprojection || !grid.deferral || !grid.deferral_open) return false;
  // Due when nothing was asked yet, or when the request asked for is older: pending generation 3
  // against the view's 4 is due, 4 against 4 is not.
  return !grid.reprojection->pending || grid.reprojection->generation != grid.view.expansion_generation();
}

void DvTab::retire_data(std::vector<dataview::SharedRows> data) {
  if (data.empty()) return;
  const ui_shell::WorkerPool* p = pool ? &*pool : retire_pool ? &*retire_pool : nullptr;
  // Moving the row handles to the pool lets a last reference be dropped there, not on the calling
  // thread.
  if (p) ui_shell::retire_value(*p, std::move(data));
}

}  // namespace dataview_tab
