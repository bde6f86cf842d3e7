// The data view host's reconcile: front tab, verb, submitted result, dialog
// pump, closing, pane-kind swap.
#include "dataview-tab/dvhost.hpp"

#include <cstdio>

#include "base/debug.hpp"
#include "fmt/format.h"
#include "ui-shell/job_kinds.hpp"
#include "ui-shell/jobs.hpp"

namespace dataview_tab::dvhost {

namespace {

// The dialog's Escape closes at most one layer per call; a dialog never
// holds this many, so a host that keeps pressing it cannot spin.
constexpr int kMaxDismissals = 16;

void say(HostState& host, std::string line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  if (host.said) host.said->push_back(std::move(line));
}

// Runs `fn` on the first data view tab with the key in the dashboard; true
// when it ran.
template <class Fn>
bool visit_target(std::span<HostedDashboard* const> dashboards, std::uint64_t dashboard, std::string_view key,
                  Fn&& fn) {
  for (HostedDashboard* d : dashboards) {
    if (!d || d->id() != dashboard) continue;
    bool ran = false;
    d->visit_tabs([&](std::string_view id, ui_core::TabContent& tab) {
      if (id != key) return true;
      DvTab* dv = as_dvtab(tab);
      if (!dv) return true;
      fn(*d, *dv);
      ran = true;
      return false;
    });
    return ran;
  }
  return false;
}

const char* classification(dataview_pane::SubmitOutcome o) {
  switch (o) {
    case dataview_pane::SubmitOutcome::Unchanged:
      return "Unchanged";
    case dataview_pane::SubmitOutcome::Local:
      return "Cosmetic";
    case dataview_pane::SubmitOutcome::Resubmitted:
      break;
  }
  return "Structural";
}

void open_dialog(HostState& host, DvTab& tab, std::uint8_t flag) {
  ConfigDialog& d = *host.dialog;
  d.incoming_look = table_look(tab);
  d.set_columns(tab.pane.leading_column_names());
  SourceContext ctx = source_context(tab);
  ctx.show_changes = flag == 1;
  d.set_source_context(std::move(ctx));
  std::vector<dataview::FieldSpec> fields;
  if (auto resolved = tab.adapter.resolved_spec()) {
    for (auto p : {dataview::Placement::RowGroupings, dataview::Placement::ColumnGroupings,
                   dataview::Placement::Columns, dataview::Placement::PivotColumns})
      for (const auto& f : resolved->placement(p)) fields.push_back(f);
  }
  d.set_resolved_fields(std::move(fields));
  // The sorts the user set from the grid's column headers, which the view
  // keeps apart from its spec: the picker marks their fields "°".
  d.set_viewer_sorts(tab.adapter.applied_sort_ids());
  d.begin(tab.adapter.spec.value_or(DataViewSpec{}));
}

void apply_submitted(HostState& host, const std::string& key, DvTab& tab, DialogOutcome::Submitted result) {
  auto& a = tab.adapter;
  // Each way requests the tab's build.
  if (a.feed && !result.feed) {
    // The feed's own spec submitted unchanged stays as the card's request.
    tab.set_source({TabSource::Spec{std::move(result.spec)}});
    say(host, fmt::format("[dvhost] '{}': submit detached the card from its feed", key));
  } else if (!result.feed) {
    const auto outcome = tab.apply_proposal(std::move(result.spec));
    say(host, fmt::format("[dvhost] '{}': submit classified {}", key, classification(outcome)));
  } else if (a.feed && a.feed->address == result.feed->first) {
    dataview_pane::adapter::apply_feed(a, std::move(result.feed->second));
    tab.request_build();
    say(host, fmt::format("[dvhost] '{}': submit moved the presentation on feed {} \xc2\xb7 {}", key,
                          result.feed->first.channel, result.feed->first.topic));
  } else {
    const auto feed = result.feed->first;
    tab.set_source({TabSource::Feed{feed, std::move(result.feed->second)}});
    say(host, fmt::format("[dvhost] '{}': submit adopted feed {} \xc2\xb7 {}", key, feed.channel, feed.topic));
  }
  take_table_look(tab, result.look);
}

void retire_dialog(DvTab& tab, DialogRetired retired) {
  if (retired.empty()) return;
  const auto& pool = tab.pool ? tab.pool : tab.retire_pool;
  if (pool) ui_shell::retire_value(*pool, std::move(retired));
}

bool pump_dialog(HostState& host, const std::string& key, DvTab& tab, dataview_pane::DataViewHub& hub,
                 dataview_pane::DataViewService& service) {
  ConfigDialog& d = *host.dialog;
  bool changed = false;
  auto& box = host.previews[key];
  while (auto taken = box.take()) {
    changed = true;
    if (auto* failed = std::get_if<PreviewFailed>(&*taken)) {
      say(host, fmt::format("[dvhost] the preview job (serial {}) failed on the pool; the dialog keeps its picture",
                            failed->serial));
    } else {
      d.adopt_input({DialogInput::PreviewBuilt{std::move(std::get<dataview_pane::BuiltView>(*taken))}});
    }
  }
  if (d.open) {
    for (;;) {
      bool moved = false;
      for (auto& e : d.take_outbox()) {
        tab.adapter.dialog_request(to_request(std::move(e)));
        moved = true;
      }
      for (auto& e : std::exchange(tab.adapter.events, {})) {
        if (auto in = from_adapter(std::move(e))) d.adopt_input(std::move(*in));
        moved = true;
      }
      if (auto request = d.take_pending_preview()) {
        if (tab.pool) {
          const std::uint64_t serial = request->serial;
          ui_shell::jobs::submit_chart_preview<PreviewOutcome>(
              *tab.pool, tab.job_lane(), base::log_safe(tab.job_lane()), serial, box,
              [r = std::move(*request)]() { return PreviewOutcome(build::run_from_job(r)); },
              [serial] { return PreviewOutcome(PreviewFailed{serial}); });
        } else {
          d.adopt_input({DialogInput::PreviewBuilt{build::run_from_job(*request)}});
        }
        changed = true;
        continue;
      }
      if (moved) {
        changed = true;
        continue;
      }
      retire_dialog(tab, d.take_retired());
      hub.submit(tab.adapter, service);
      break;
    }
  } else if (tab.adapter.preview_spec) {
    tab.adapter.cancel_preview();
    hub.submit(tab.adapter, service);
  }
  return changed;
}

bool land_pick(HostState& host, std::span<HostedDashboard* const> dashboards) {
  Pick pick = std::move(*host.pick);
  host.pick.reset();
  ++host.swaps;
  const std::string id = fmt::format("t-{:x}-s{}", host.token, host.swaps);
  ui_core::SharedText config, personal;
  if (auto s = host.stash.find(pick.key); s != host.stash.end()) {
    if (auto k = s->second.find(pick.kind); k != s->second.end()) {
      config = k->second.config;
      personal = k->second.personal;
    }
  }
  std::unique_ptr<ui_core::TabContent> made;
  if (host.registry && host.fonts)
    made = host.registry->create(pick.kind, id, config, host.look, nullptr, *host.fonts);
  if (made && personal) made->restore_personal(*personal);
  std::optional<Replaced> replaced;
  for (HostedDashboard* d : dashboards) {
    if (!d || d->id() != pick.dashboard || !made) continue;
    replaced = d->replace_tab(pick.key, std::move(made));
    if (replaced) d->mark_dirty();
    break;
  }
  if (!replaced) {
    say(host, fmt::format("[dvhost] swap target '{}' vanished before the pick landed; dropped", pick.key));
    return true;
  }
  std::map<std::string, Stashed> moved;
  if (auto s = host.stash.find(pick.key); s != host.stash.end()) {
    moved = std::move(s->second);
    host.stash.erase(s);
  }
  moved.erase(pick.kind);
  moved[replaced->kind] = Stashed{replaced->config, replaced->personal};
  host.stash[id] = std::move(moved);
  return true;
}

}  // namespace

SourceContext source_context(const DvTab& tab) {
  SourceContext c;
  const auto& a = tab.adapter;
  if (a.feed) {
    c.feed = a.feed->address;
    c.feed_spec = a.feed->spec;
    if (a.feed->outcome == dataview_pane::FeedAttachment::Outcome::Unavailable)
      c.feed_notice = " The feed could not be followed: " + a.feed->outcome_text.value_or(std::string());
    if (a.feed->presentation.expand_to) {
      c.expand_to = {1, *a.feed->presentation.expand_to};
    } else {
      c.expand_to = {0, 0};
    }
    c.show_changes = a.feed->presentation.show_changes;
  }
  return c;
}

TableLook table_look(const DvTab& tab) {
  const auto& o = tab.pane.tree_options;
  TableLook l;
  l.pinned_columns = o.pinned;
  l.zebra = o.flags[0] != 0;
  l.row_lines = o.flags[1] != 0;
  l.col_lines = o.flags[2] != 0;
  l.fit_tree_column = o.flags[3] != 0;
  return l;
}

void take_table_look(DvTab& tab, const TableLook& look) {
  dataview_pane::TableOptions o = tab.pane.tree_options;
  o.pinned = look.pinned_columns;
  o.flags = {std::uint8_t(look.zebra), std::uint8_t(look.row_lines), std::uint8_t(look.col_lines),
             std::uint8_t(look.fit_tree_column)};
  if (o == tab.pane.tree_options) return;
  tab.pane.set_table_options(o);
}

bool reconcile(HostState& host, std::span<HostedDashboard* const> dashboards, dataview_pane::DataViewHub& hub,
               dataview_pane::DataViewService& service) {
  bool changed = false;
  if (host.front) {
    FrontTab f = std::move(*host.front);
    host.front.reset();
    for (HostedDashboard* d : dashboards)
      if (d && d->id() == f.dashboard) changed = d->select_tab(f.box_key, f.tab_id) || changed;
  }
  if (host.pick) return land_pick(host, dashboards) || changed;
  if (!host.dialog) return changed;
  if (!host.verbs.empty()) {
    Verb v = std::move(host.verbs.back());
    host.verbs.clear();
    const bool found = visit_target(dashboards, v.dashboard, v.key, [&](HostedDashboard&, DvTab& tab) {
      open_dialog(host, tab, v.flag);
      host.target = Target{v.key, v.dashboard};
      host.submitted.reset();
    });
    if (found) {
      changed = true;
    } else {
      say(host, fmt::format("[dvhost] verb for '{}' in dashboard {}: no data view tab there (kept inert)", v.key,
                            v.dashboard));
    }
  }
  if (!host.target) return changed;
  const Target target = *host.target;
  if (host.submitted) {
    DialogOutcome::Submitted result = std::move(*host.submitted);
    host.submitted.reset();
    visit_target(dashboards, target.dashboard, target.key, [&](HostedDashboard& d, DvTab& tab) {
      apply_submitted(host, target.key, tab, std::move(result));
      d.mark_dirty();
    });
    changed = true;
  }
  const bool found = visit_target(dashboards, target.dashboard, target.key, [&](HostedDashboard&, DvTab& tab) {
    changed = pump_dialog(host, target.key, tab, hub, service) || changed;
  });
  ConfigDialog& d = *host.dialog;
  if (found) {
    if (!d.open) host.target.reset();
    return changed;
  }
  if (d.open) {
    say(host, fmt::format("[dvhost] '{}' went while its dialog was open -- closing", target.key));
    for (int i = 0; i < kMaxDismissals && d.open; ++i) d.dismiss_popups();
    if (d.open) d.close();
  }
  d.take_outbox();
  host.previews.erase(target.key);
  host.target.reset();
  return true;
}

}  // namespace dataview_tab::dvhost
