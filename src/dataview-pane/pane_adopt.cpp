/*
 * Swaps finished builds into the pane and works out from the request what the pane says about
 * them. run_build_inline() builds on the spot and passes the result to adopt_build(), which
 * refuses a build that no longer matches the request or hands it to install_build(). Texts and
 * status are then derived whether or not a build came in. ensure_chart() can make a missing chart
 * later from the inputs that adopt_build() kept in build_inputs. Replaced trees, pivots, charts
 * and builds travel back to the caller in a RetiredBundle. The last part restores and fingerprints
 * the user's view settings.
 */
#include "dataview-pane/pane.hpp"

#include <algorithm>
#include <cmath>

#include "base/hash.hpp"
#include "dataview-pane/changes.hpp"
#include "perf/perf.hpp"
#include "table/build_support.hpp"
#include "table/levels.hpp"

// Sections: installing a build; adopting a build (the serial rule, texts and
// status); chart on demand and inline builds; personal state.

namespace dataview_pane {

namespace {

// A missing spec, a missing chart part, one for which known() answers null and an unset show_chart
// all count as no chart.
bool shows_chart_by_spec(const std::optional<DataViewSpec>& spec) {
  if (!spec || !spec->chart_spec) return false;
  const dataview::ChartSpec* chart = spec->chart_spec->known();
  return chart && chart->show_chart.value_or(false);
}

// The flag bytes have a fixed order, which restore_view_state() writes and state_revision()
// hashes. A byte other than 1 turns its option off.
void apply_options(table::Table& t, const TableOptions& o) {
  t.frozen_columns = o.pinned;
  t.zebra = o.flags[0] == 1;
  t.row_lines = o.flags[1] == 1;
  t.column_lines = o.flags[2] == 1;
  t.fit_tree_column = o.flags[3] == 1;
}

}  // namespace

// --------------------------------------------------------- installing a build

RetiredBundle DataViewPane::install_build(BuiltView build) {
  // Collects what this build displaces, so that the caller decides when those objects are
  // released.
  RetiredBundle bundle;
  build.publish();
  // The model is taken out because the rest of the build ends up const in last_build. The reset is
  // needed since a moved-from optional still counts as holding a value.
  std::optional<chart::ChartModel> model = std::move(build.chart);
  build.chart.reset();
  chart->set_config(build.chart_settings);
  if (model) {
    bundle.charts.push_back(chart->swap_model(std::move(*model)));
    has_chart_model = true;
    chart_model_id = build.serial;
  } else {
    // The old model stays in the chart widget, but with the flag cleared chart_stale() no longer
    // takes it as matching the adopted build.
    has_chart_model = false;
  }
  view_empty = build.empty;
  row_count = build.leaf_count;
  filter_outcome = build.filter_outcome;
  // Has to run before the grid gets its new rows, as it moves the old shared tree or pivot out
  // into the bundle. It is applied just to the grid being refilled; the other one keeps its rows.
  auto take_rows = [&](table::Table& grid) {
    if (!grid.rows) return;
    if (grid.rows->shared_tree) bundle.trees.push_back(std::move(grid.rows->shared_tree));
    if (grid.rows->shared_pivot) bundle.pivots.push_back(std::move(grid.rows->shared_pivot));
  };
  std::optional<std::pair<std::string, bool>> sort;
  if (build.sort_key) sort = std::make_pair(build.sort_key->key, build.sort_key->descending);
  if (build.kind == BuildKind::Tree) {
    take_rows(tree_grid);
    tree_grid.set_shared_tree(build.shared_tree);
    grid_kind = GridKind::Tree;
  } else {
    take_rows(pivot_grid);
    pivot_grid.set_shared_pivot(build.shared_pivot);
    grid_kind = GridKind::Pivot;
  }
  // Both grids get the same sort, so an empty one also clears what an earlier build had set.
  tree_grid.sort = sort;
  pivot_grid.sort = sort;
  // The build is moved from on the next line, so whatever is read from it has to be read above.
  if (last_build) bundle.builds.push_back(std::move(last_build));
  last_build = std::make_shared<const BuiltView>(std::move(build));
  return bundle;
}

// ---------------------------------------------------------- adopting a build

RetiredBundle DataViewPane::adopt_build(std::optional<BuiltView> build, const RequestState& request,
                                        const std::vector<std::string>& names) {
  // Works in two halves: first the build is accepted or refused, then messages, status and empty
  // texts are recomputed from the request. Without a build the second half still runs, which is
  // how a request that brings no new rows updates the pane.
  view_names = names;
  title_text = request.title;
  RetiredBundle bundle;
  bool adopted = false;
  if (build) {
    // Serial, spec, filter and change marking must all agree, and a diff must be present exactly
    // when the request has previous data. For example, a build of serial 7 is refused once the
    // request stands at 8, and so is one made before the filter was edited.
    const bool current = build->serial == request.model_serial && request.spec_in_effect &&
                         build->spec == *request.spec_in_effect && build->filter == filter &&
                         build->decorated == request.decorate &&
                         static_cast<bool>(build->diff) == static_cast<bool>(request.prev_data);
    if (!current) {
      bundle.refused.push_back(std::move(*build));
    } else {
      // Kept so that ensure_chart() can later build from the same spec and data without the
      // request.
      build_inputs = BuildInputs{*request.spec_in_effect, request.data, request.prev_data};
      bundle = install_build(std::move(*build));
      // The installed build is the adopted one from here on, so a chart
      // made on demand below is current for it.
      if (request.model_serial != adopted_serial) adopted_serial = request.model_serial;
      // Expansion to the requested level, only when the data shown changes.
      if (!request.feed_status) {
        // Forgetting the identity makes the next request that has a feed status count as new data.
        data_identity.reset();
      } else if (!data_identity || *data_identity != request.source_texts) {
        data_identity = request.source_texts;
        if (grid_kind == GridKind::Tree && request.expand_to) {
          auto span = perf::span("pane.expand_to");
          // Collapsing first makes the result depend on the requested level, not on what was open
          // under the earlier data.
          table::collapse_all(tree_grid.tree(), tree_grid.view);
          // A level that expands nothing ends the walk: a huge stored level
          // never holds the frame.
          for (std::uint32_t i = 0; i < request.expand_level; ++i) {
            const std::uint64_t before = tree_grid.view.generation();
            table::expand_level(tree_grid.tree(), tree_grid.view);
            // With a requested level of 500 and a tree where the third call opens nothing, the
            // loop stops after three calls.
            if (tree_grid.view.generation() == before) break;
          }
        }
      }
      // A mode the user picked is left alone; the spec may choose the chart just while no such
      // choice was made.
      if (!view_mode_set_by_user && shows_chart_by_spec(request.spec_in_effect) && view_mode != ViewMode::Chart) {
        // Read before the mode changes, so the transition starts from the division shown until
        // now.
        const float from = current_fraction();
        view_mode = ViewMode::Chart;
        view_toggle.set_selected(true, 2);
        // The mode must be Chart by now: in Table mode with a closed chart region chart_stale()
        // answers false and no chart would be made.
        bundle.append(ensure_chart());
        split_from = from;
        // The fraction is the table's share: 0 leaves everything to the chart, 1 everything to the
        // table.
        split_to = 0.0f;
        split_progress = 0.0f;
        ++paint_serial;
      }
      adopted = true;
    }
  }
  show_changes = request.decorate;

  std::optional<FeedHeader> header;
  if (request.feed_status) {
    FeedHeader h{request.source_texts.first, request.source_texts.second, request.feed_status->kind, std::nullopt};
    if (h.state >= 2) h.detail = request.feed_status->detail;
    header = std::move(h);
  }
  if (header != feed_header) feed_header = std::move(header);

  set_messages(MessageKind::Info, request.notice ? std::vector<std::string>{*request.notice} : std::vector<std::string>{});
  set_messages(MessageKind::Warning, request.warnings);
  set_messages(MessageKind::Error, {});

  if (!request.errors.empty()) {
    failure_detail = request.errors.front();
  } else if (!request.metadata.empty()) {
    failure_detail = "metadata: " + request.metadata.front();
  } else {
    failure_detail.reset();
  }
  empty_lines.clear();
  if (!request.errors.empty() || !request.metadata.empty()) {
    empty_lines.push_back("Submit failed");
    for (const auto& e : request.errors) empty_lines.push_back(e);
    for (const auto& m : request.metadata) empty_lines.push_back("metadata: " + m);
    empty_lines.push_back("(right-click \xe2\x86\x92 Refresh to retry)");
  }

  // Activity outranks failure: errors together with a request in flight give Refreshing, and
  // RefreshFailed appears once nothing is running or pending. Live needs at least one push as well
  // as following; otherwise the state is DataAsOf.
  StatusState s;
  if (!request.spec_in_effect) {
    s = request.in_flight ? StatusState::Requesting : StatusState::NoData;
  } else if (!request.errors.empty() || request.in_flight || request.refresh_pending) {
    s = (request.in_flight || request.refresh_pending) ? StatusState::Refreshing : StatusState::RefreshFailed;
  } else if (!request.metadata.empty()) {
    s = StatusState::RefreshFailed;
  } else if (request.from_cache) {
    s = StatusState::Cached;
  } else {
    s = (request.live_pushes != 0 && request.following) ? StatusState::Live : StatusState::DataAsOf;
  }
  // settled_status keeps this value even when the pending-build case below replaces status.
  status = settled_status = s;

  if (adopted) {
    build_pending = false;
    if (request.model_serial != adopted_serial) adopted_serial = request.model_serial;
  } else if (request.spec_in_effect && build_pending &&
             (s == StatusState::Cached || s == StatusState::Live || s == StatusState::DataAsOf)) {
    // The data has arrived but its build has not been adopted, so a settled state would be
    // premature. A serial of 0 means nothing was adopted yet, hence Requesting instead of
    // Refreshing.
    status = adopted_serial != 0 ? StatusState::Refreshing : StatusState::Requesting;
  }

  const bool filtered = !filter.is_empty();
  // Without a spec, the failure lines gathered above take the place of the single empty text.
  if (!request.spec_in_effect && !empty_lines.empty()) {
    empty_text.reset();
  } else if (request.spec_in_effect) {
    if (view_empty && !awaiting_data) {
      empty_text = filtered ? "No rows match the filter \xe2\x80\x94 Esc clears it."
                            : "No rows \xe2\x80\x94 the spec's shaping removed everything.";
    } else {
      empty_text.reset();
    }
  } else if (request.in_flight) {
    empty_text = "Requesting data";
  } else if (request.feed_status) {
    if (request.feed_status->kind == 0) {
      empty_text = "Awaiting the feed's first event";
    } else {
      empty_text.reset();
    }
  } else {
    empty_text.reset();
  }

  // The retry line comes and goes with what the service asks for again; the
  // regions are laid out again around its band.
  std::optional<std::string> retry = texts::retry_line(request.data_retrying, request.catalogue_retrying);
  if (retry != retry_text) {
    retry_text = std::move(retry);
    ++paint_serial;
  }

  // Each part ends with the separator, and the last one is cut off below: "filtered: 12 cut" keeps
  // its text and loses the four trailing bytes.
  std::string summary;
  if (filtered) {
    const bool na = !filter_outcome.na_columns.empty() || !filter_outcome.na_value_fields.empty();
    summary += "filtered: " + std::to_string(filter_outcome.dropped) + " cut" + (na ? " (some totals n/a)" : "") +
               " \xc2\xb7 ";
  }
  if (!request.sort_overrides.empty()) {
    std::string keys;
    if (request.spec_in_effect) {
      // Walking the spec's columns lists the keys in column order, not override order, and leaves
      // out overrides whose id is not a column.
      for (const auto& f : request.spec_in_effect->columns) {
        if (std::find(request.sort_overrides.begin(), request.sort_overrides.end(), f.id) ==
            request.sort_overrides.end())
          continue;
        if (!keys.empty()) keys += ", ";
        keys += f.name ? *f.name : f.id;
      }
    }
    summary += "sort override: " + keys + " \xc2\xb7 ";
  }
  constexpr std::string_view kSep = " \xc2\xb7 ";
  if (summary.ends_with(kSep)) summary.resize(summary.size() - kSep.size());
  shaping_summary = std::move(summary);
  dirty = true;
  return bundle;
}

// ------------------------------------------------ chart on demand and inline

bool DataViewPane::chart_stale() const {
  // A chart nobody can see is not stale. The width test keeps it wanted while the region is still
  // open in Table mode.
  if (view_mode == ViewMode::Table && split_rects().chart.width <= 2) return false;
  if (has_chart_model && chart_model_id == adopted_serial) return false;
  return row_count != 0;
}

RetiredBundle DataViewPane::ensure_chart() {
  // Without kept inputs there is nothing to build from, so an empty bundle comes back and the pane
  // stays as it is.
  if (!chart_stale() || !build_inputs || !build_inputs->data) return {};
  // Uses adopted_serial, the value chart_stale() compares chart_model_id with after the install.
  BuiltView v = build::resolve_and_build(*build_inputs->data, build_inputs->spec, adopted_serial, true, true,
                                         filter, nullptr);
  if (show_changes && last_build && build_inputs->previous_data) {
    auto diff = std::make_shared<ReplyDiff>();
    table::build::diff_stage(*diff, build_inputs->previous_data, build_inputs->data, build_inputs->spec);
    // Decorating reads the diff, so it comes before the pointer is moved into the view.
    changes::decorate(v, build_inputs->spec, *diff);
    v.diff = std::move(diff);
    v.decorated = true;
  }
  return install_build(std::move(v));
}

RetiredBundle DataViewPane::run_build_inline(const RequestState& request, const std::vector<std::string>& names,
                                             std::string_view label) {
  // The last case foresees the switch to chart mode in adopt_build(); including the chart here
  // spares a second build in ensure_chart().
  const bool want_chart = view_mode != ViewMode::Table || chart_visible() ||
                          (!view_mode_set_by_user && shows_chart_by_spec(request.spec_in_effect));
  std::optional<BuiltView> built;
  if (request.data) {
    BuildRequest r;
    // The default spec just lets the build run: with no spec in effect adopt_build() refuses the
    // result.
    r.spec = request.spec_in_effect.value_or(DataViewSpec{});
    r.data = request.data;
    r.previous_data = request.prev_data;
    r.serial = request.model_serial;
    r.want_chart = want_chart;
    r.want_paths = true;
    r.filter = filter;
    r.decorate = request.decorate;
    r.label = std::string(label);
    built = build::run(r);
  }
  RetiredBundle bundle = adopt_build(std::move(built), request, names);
  // Covers a chart that is needed but did not come with an adopted build.
  bundle.append(ensure_chart());
  return bundle;
}

void DataViewPane::rebuild_inline(const RequestState& request, const std::vector<std::string>& names) {
  // The retired objects are released here, as the local goes out of scope, instead of going to the
  // caller.
  RetiredBundle dropped = run_build_inline(request, names, "inline");
}

std::shared_ptr<const TrackedPaths> DataViewPane::tracked_paths() const { return nullptr; }

// ------------------------------------------------------------- column fits

std::optional<PendingFit> DataViewPane::pending_fit() {
  // Hands out one fit per call, the tree grid's before the pivot grid's. A grid that yields no
  // sample does not block the other.
  for (const bool pivot : {false, true}) {
    table::Table& g = pivot ? pivot_grid : tree_grid;
    if (g.fit_queue.empty()) continue;
    // A grid without rows answers nothing and forgets its requests.
    if (auto sample = g.fit_sample()) return PendingFit{pivot, std::move(*sample)};
  }
  return std::nullopt;
}

void DataViewPane::set_fits_offloaded(bool offloaded) {
  tree_grid.fit_paused = offloaded;
  pivot_grid.fit_paused = offloaded;
}

// ---------------------------------------------------------- personal state

void DataViewPane::restore_view_state(const dataview::DataViewViewState& state) {
  tree_grid.view = view_state_from_table(state.tree, tree_grid.view);
  pivot_grid.view = view_state_from_table(state.pivot, pivot_grid.view);
  // The bounds are exclusive, so a stored 0 or 1 falls back to one half, and so does NaN, which
  // fails both comparisons.
  divider.set_fraction((state.split_fraction && *state.split_fraction > 0 && *state.split_fraction < 1)
                           ? *state.split_fraction
                           : 0.5f);
  const float px = state.messages_px.value_or(kDrawerDefault);
  drawer.set_size(std::isfinite(px) ? px : kDrawerDefault);
  const float z = state.scale.value_or(1.0f);
  // The finite test comes first because clamping does not repair NaN. A stored 5 becomes 3, while
  // infinity becomes 1.
  zoom = std::isfinite(z) ? std::clamp(z, 0.5f, 3.0f) : 1.0f;
  TableOptions o = tree_options;
  o.pinned = state.pinned_columns.value_or(0);
  o.flags = {std::uint8_t(state.zebra.value_or(false)), std::uint8_t(state.row_lines.value_or(false)),
             std::uint8_t(state.col_lines.value_or(false)), std::uint8_t(state.fit_tree_column.value_or(false))};
  tree_options = o;
  pivot_options = o;  // the pivot grid takes the tree grid's option byte too
  apply_options(tree_grid, o);
  apply_options(pivot_grid, o);
  // A stored mode counts as the user's own choice, which keeps adopt_build() from switching to the
  // chart. The cast relies on both enums using the same numbers.
  if (state.mode) {
    view_mode_set_by_user = true;
    view_mode = static_cast<ViewMode>(static_cast<std::uint8_t>(*state.mode));
  } else {
    view_mode_set_by_user = false;
    view_mode = ViewMode::Table;
  }
  view_toggle.set_selected(true, static_cast<std::size_t>(view_mode));
  // Read from the divider after set_fraction() above. Equal ends and a progress of 1 place the
  // regions at once, without a transition.
  const float at = view_mode == ViewMode::Table ? 1.0f : view_mode == ViewMode::Split ? divider.fraction : 0.0f;
  split_from = split_to = at;
  split_progress = 1.0f;
  dirty = true;
}

void DataViewPane::remap_view_state(const std::vector<std::pair<std::string, std::string>>& renames) {
  if (renames.empty()) return;
  // Goes through a full capture and restore, so a running split transition is ended as well.
  dataview::DataViewViewState s = capture_state();
  s.tree = table_state_remap(s.tree, renames);
  s.pivot = table_state_remap(s.pivot, renames);
  restore_view_state(s);
}

std::uint64_t DataViewPane::state_revision() const {
  // Hashes view generations instead of their contents, so a change inside a grid's view shows
  // through its counter. The order of the writes is part of the result. Pivot options are left out
  // because restore_view_state() sets them equal to the tree's.
  base::SipHasher13 h;
  h.write_u64(tree_grid.view.generation());
  h.write_u64(pivot_grid.view.generation());
  h.write_bool(view_mode_set_by_user);
  h.write_u8(static_cast<std::uint8_t>(view_mode));
  h.write_f32(divider.fraction);
  h.write_f32(drawer.size);
  h.write_f32(zoom);
  h.write_u8(tree_options.flags[0]);
  h.write_u8(tree_options.flags[1]);
  h.write_u8(tree_options.flags[2]);
  h.write_u64(tree_options.pinned);
  h.write_u8(tree_options.flags[3]);
  return h.finish();
}

}  // namespace dataview_pane
