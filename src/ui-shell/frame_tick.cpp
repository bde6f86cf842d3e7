#include "ui-shell/frame_tick.hpp"

#include "base/hash.hpp"
#include "base/panic.hpp"
#include "perf/perf.hpp"
#include "ui-shell/notices.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ui_shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A fired deadline asks the window for a frame and marks the frame trace.
template <class W>
void fire_deadline(W& window) {
  window.push_reason("deadline");
  frame_trace().push("deadline");
}

// The running wake candidate: the earliest instant folded in.
struct Candidate {
  std::optional<Instant> at;
  void fold(std::optional<Instant> t) {
    if (t && (!at || *t < *at)) at = t;
  }
};

RootWindow& main_root(App& app) {
  TAVRIN_ASSERT(!app.roots.empty(), "the main root window stands once the boot has run");
  return app.roots.front();
}

void write_stderr(const std::string& line) { std::fputs(line.c_str(), stderr); }

// Steps 4 and 5 share the size request of the inspector body.
void apply_inspector_size(App& app) {
  if (auto size = app.hook().take_inspector_size_request(app); size && app.inspector && app.inspector->window)
    app.inspector->window->request_inner_size(size->width, size->height);
}

void inspector_requests(App& app) {
  AppHooks& h = app.hook();
  bool show_changes = h.take_hub_show_changes(app);
  std::optional<std::uint64_t> inspect = h.take_hub_inspect_event(app);
  const bool parts = app.init && app.inspector && h.inspector_exists(app);
  auto adopt = [&] {
    apply_inspector_size(app);
    if (app.inspector->window) app.inspector->window->set_title(h.inspector_title(app));
    h.sync_inspector_window(app, true);
  };
  if (show_changes) {
    if (!parts) {
      write_stderr("[hub] Show changes asked; no inspector window this session\n");
      return;
    }
    h.inspector_show_changes(app);
    adopt();
  } else if (inspect) {
    if (!parts) {
      write_stderr(fmt::format("[hub] inspect event #{} asked; no inspector window this session (refused at boot)\n",
                               *inspect));
      return;
    }
    h.inspector_refresh(app, *inspect);
    adopt();
  } else {
    h.sync_inspector_window(app, false);
  }
}

SettleProbe settle_probe(App& app) {
  SettleProbe probe = app.hook().settle_probe_parts(app);
  RootWindow& main = main_root(app);
  probe.cut_backlog = 0;
  for (const auto& root : app.roots)
    if (root.content) probe.cut_backlog += root.content->cut_backlog();
  probe.fingerprint = content_fingerprint(main.content ? main.content->dashboard_revisions()
                                                       : std::vector<std::optional<std::uint64_t>>{});
  probe.owed = main.owed;
  probe.awaiting_present = main.repaint_pending;
  probe.frames_refused = app.init && app.init->executor && app.init->executor->has_deadline(main.window_id);
  ServicesBusy b = app.hook().services_busy(app);
  probe.services_busy =
      b.persist || b.control || b.users || b.asset_mock || b.team_mock || b.data_mock || b.wire_mock;
  return probe;
}

// Step 7. Answers false when the run is done and the tick must end.
bool golden_step(App& app, Instant now, std::optional<Instant>& g) {
  TAVRIN_ASSERT(app.init != nullptr, "the golden runs after init");
  GoldenRun* run = app.init->golden.get();
  if (!run) return true;
  if (run->done()) {
    auto text = run->result_text();
    write_stderr(fmt::format("[golden] done{}\n", text ? ": " + *text : std::string()));
    app.queue_command(ShellCommand::simple(ShellCommand::Kind::Exit));
    return false;
  }
  Instant step_at = run->next_step().value_or(now);
  g = step_at;
  if (now >= step_at) {
    app.hook().fold_main_notices_for_golden(app);
    SettleProbe probe = settle_probe(app);
    run->tick(app, probe, now);
    RootWindow& main = main_root(app);
    if (main.golden_redraw) fire_deadline(main);
    if (run->scene_index() == 14 && app.browser) app.browser->redraw_reasons.push_back("deadline");
    if (run->done()) {
      g.reset();
    } else {
      g = run->next_step().value_or(now);
    }
  }
  return true;
}

void caret_step(App& app, CaretWindow which, SecondaryWindow* win, CaretBlink& rec, bool idle, Candidate& c) {
  if (!win) return;
  AppHooks& h = app.hook();
  std::optional<std::uint64_t> input;
  bool can_run = win->visible;
  if (can_run && app.init && app.init->executor && app.init->executor->has_deadline(win->window_id)) can_run = false;
  if (can_run) input = h.caret_input(app, which);
  if (input) {
    Instant fresh = app.clocks.now();
    if (!rec.started) {
      rec = CaretBlink{fresh, *input, true};
    } else if (rec.input != *input) {
      rec.started = fresh;
      rec.input = *input;
    }
    bool shown = caret_phase(fresh - *rec.started).shown;
    if (shown != rec.shown) {
      rec.shown = shown;
      h.set_caret(app, which, shown);
      fire_deadline(*win);
    }
  } else {
    bool was_running = rec.started.has_value();
    rec.started.reset();
    if (was_running && !rec.shown) {
      rec.shown = true;
      h.set_caret(app, which, true);
      fire_deadline(*win);
    }
  }
  if (idle && rec.started) {
    if (auto next = caret_phase(app.clocks.now() - *rec.started).next_change) c.fold(*rec.started + *next);
  }
}

// Folds a wall-clock due time (Unix ms) into the candidate, or fires it.
// Folded only while no animation redraw is pending: frames come anyway.
void wall_due(App& app, std::optional<std::uint64_t> due, std::string_view counter, Candidate& c) {
  if (!due) return;
  std::uint64_t w = app.clocks.wall_ms();
  if (w >= *due) {
    perf::count(counter, 1);
    fire_deadline(main_root(app));
  } else if (!app.anim_requested) {
    c.fold(app.clocks.now() + milliseconds(*due - w));
  }
}

}  // namespace

CaretPhase caret_phase(std::chrono::nanoseconds e) {
  // Whole nanoseconds keep the boundaries exact: a wake at the announced
  // instant always finds the change made.
  if (e >= kCaretBlinkFor) return {true, std::nullopt};
  std::int64_t ns = std::max<std::int64_t>(e.count(), 0);
  std::int64_t q = ns / kCaretHalfPeriod.count();
  std::uint32_t n = q >= 4294967295 ? 4294967295u : static_cast<std::uint32_t>(q);
  return {n % 2 == 0, (static_cast<std::int64_t>(n) + 1) * kCaretHalfPeriod};
}

std::optional<Instant> keep_or_replace(std::optional<Instant> stored, std::optional<Instant> fresh, Instant now) {
  if (!fresh) return std::nullopt;
  if (stored && *stored > now) return stored;
  return fresh;
}

std::uint64_t content_fingerprint(const std::vector<std::optional<std::uint64_t>>& revisions) {
  std::uint64_t u = 0;
  for (const auto& v : revisions) {
    u ^= v ? *v + base::kSplitMixIncrement : base::kSplitMixIncrement;
    u = base::splitmix64_mix(u);
  }
  return u;
}

std::vector<std::pair<WindowId, Reason>> frame_tick(App& app, Instant now, bool anim_requested) {
  // 1. Before the boot nothing is alive and nothing asks for a wake.
  app.anim_requested = anim_requested;
  app.next_wake.reset();
  if (!app.init) return {};
  AppHooks& h = app.hook();
  Candidate c;

  // 2. The browser follows the docked setting.
  if (app.browser) {
    RootWindow& main = main_root(app);
    bool popped = !h.browser_docked(app);
    if (main.content && main.content->browser_popped_out() != popped) main.content->set_browser_popped_out(popped);
  }

  // 3. Secondary windows follow their bodies.
  {
    RootWindow& main = main_root(app);
    if (!(main.content && main.content->has_text_focus())) app.main_refocused = false;
  }
  h.sync_browser_window(app);
  h.sync_assistant_window(app, 0);
  h.sync_assistant_window(app, 1);

  // 4. The inspector's own due work.
  if (h.inspector_exists(app) && h.inspector_on_due(app) && app.inspector) {
    apply_inspector_size(app);
    app.inspector->push_reason("damage");
  }

  // 5, 6. The hub's inspector requests; the editor and Teams windows.
  inspector_requests(app);
  h.sync_editor_window(app);
  h.sync_teams_window(app);

  // 7. A scripted run.
  std::optional<Instant> g;
  if (!golden_step(app, now, g)) return drain_redraw_reasons(app);

  // 8. Slot pump: when its deadline passed, or owed to another window's
  // input.
  std::optional<Instant> n = h.slots_next_deadline(app, now);
  const bool owed = std::exchange(app.pump_owed, false);
  if (owed || (app.pump_due && n && now >= *app.pump_due)) {
    perf::count(owed ? "live.pump.owed" : "live.pump.due", 1);
    h.pump_slots(app);
    n = h.slots_next_deadline(app, now);
  }
  app.pump_due = keep_or_replace(app.pump_due, n, now);

  // 9. Preview redraws of the main window.
  {
    RootWindow& main = main_root(app);
    std::optional<Instant> p;
    if (main.content && main.content->preview_pending() && !main.owed) p = now + app.effective_frame_interval();
    if (app.preview_due && now >= *app.preview_due && p) {
      perf::count("live.preview.due", 1);
      fire_deadline(main);
    }
    app.preview_due = keep_or_replace(app.preview_due, p, now);
  }

  // 10. Carets of the root windows and the browser.
  const bool idle = !g && !anim_requested;
  bool any_focus = app.browser && app.browser->visible;
  for (const auto& root : app.roots)
    if (root.content && root.content->has_text_focus()) any_focus = true;
  if (idle && any_focus) {
    Instant fresh = app.clocks.now();
    if (!app.blink_due || fresh >= *app.blink_due) {
      app.blink_due = fresh + kCaretHalfPeriod;
      for (auto& root : app.roots)
        if (root.content && root.content->has_text_focus()) fire_deadline(root);
      if (app.browser && app.browser->visible) fire_deadline(*app.browser);
    }
  } else {
    app.blink_due.reset();
  }

  // 11. The wake candidate so far.
  if (idle) c.fold(app.blink_due);
  c.fold(g);
  c.fold(app.pump_due);
  c.fold(app.preview_due);

  // 12. Settles of the root windows.
  const double t0 = app.clocks.process_ms();
  for (auto& root : app.roots) {
    double t = app.clocks.process_ms();
    std::optional<double> settle;
    bool animating = false;
    if (root.content) {
      settle = root.content->deck_settle_at(t);
      animating = root.content->animation_state() == 1;
      if (animating) {
        settle = t;
      } else if (const std::optional<double> wanted = root.content->next_frame_at(t);
                 wanted && *wanted > t && (!settle || *wanted < *settle)) {
        // A tween's end or a pane's delay (a tooltip's wait, a spinner's
        // step): the window is drawn then with no input. On a clock that
        // moves only with the frames drawn, it is drawn a frame at a time
        // until then.
        if (app.clocks.steps_with_frames && app.clocks.steps_with_frames()) {
          settle = t;
          animating = true;
        } else {
          settle = wanted;
        }
      }
    }
    if (root.settle.armed && t0 >= root.settle.at) {
      perf::count("live.settle.due", 1);
      fire_deadline(root);
    }
    root.settle = SettleRecord{settle.has_value(), settle.value_or(0.0)};
    // A running animation is looked at again a frame later, not at once:
    // one that runs for good (the cylinder's auto-rotation) would keep the
    // loop from ever sleeping between its frames.
    if (animating) c.fold(app.clocks.now() + app.effective_frame_interval());
    else if (settle) c.fold(app.clocks.instant_at_ms(*settle));
  }

  // 13. The main window's deck caret.
  {
    RootWindow& main = main_root(app);
    if (main.content && main.content->has_deck()) {
      if (main.content->deck_caret_tick(app.clocks.now())) fire_deadline(main);
      if (idle) c.fold(main.content->deck_next_caret_change());
    }
  }

  // 14. Carets of the assistants, the editor and Teams.
  caret_step(app, CaretWindow::Assistant0, secondary(app, window_kinds::kAssistant, 0), app.carets[0], idle, c);
  caret_step(app, CaretWindow::Assistant1, secondary(app, window_kinds::kAssistant, 1), app.carets[1], idle, c);
  caret_step(app, CaretWindow::Editor, secondary(app, window_kinds::kEditor), app.carets[2], idle, c);
  caret_step(app, CaretWindow::Teams, secondary(app, window_kinds::kTeams), app.carets[3], idle, c);

  // 15. The hub's due time.
  wall_due(app, h.hub_due_ms(app), "live.hub.due", c);

  // 16. Time labels turn at the minute.
  if (app.shown_minute && main_root(app).content && main_root(app).content->shows_clock()) {
    std::uint64_t w = app.clocks.wall_ms();
    std::uint64_t limit = (*app.shown_minute + 1) * 60000;
    if (w < limit) {
      c.fold(app.clocks.now() + milliseconds(limit - w));
    } else {
      perf::count("clocks.due", 1);
      fire_deadline(main_root(app));
    }
  }

  // 17. The agent's scheduled run.
  wall_due(app, h.agent_next_run_ms(app), "run.due", c);

  // 18. Scheduled jobs of the service shells: one kick per due time.
  {
    const std::uint64_t w = app.clocks.wall_ms();
    for (std::size_t i = 0; i < kDoorSources.size(); ++i) {
      std::optional<std::uint64_t> d = h.door_next_due(app, i);
      if (!d) {
        app.door_kicked[i].reset();
      } else if (w < *d) {
        app.door_kicked[i].reset();
        c.fold(app.clocks.now() + milliseconds(*d - w));
      } else if (app.door_kicked[i] != d) {
        app.door_kicked[i] = d;
        perf::count(kDoorSources[i].counter, 1);
        h.door_kick(app, i);
      }
    }
  }

  // 19. The mock wire's next fire.
  wall_due(app, h.wire_next_fire_ms(app), "wire.due", c);

  // 20. The inspector's settle.
  {
    double t = app.clocks.process_ms();
    std::optional<double> settle;
    if (app.inspector && app.inspector->visible) {
      if (auto r = h.inspector_animating(app)) settle = t + std::max(*r, 0.0) * 1000.0;
    }
    if (app.inspector_settle.armed && t >= app.inspector_settle.at) {
      app.inspector_settle.armed = false;
      if (app.inspector && app.inspector->visible) {
        perf::count("live.settle.due", 1);
        fire_deadline(*app.inspector);
      }
    } else {
      app.inspector_settle = SettleRecord{settle.has_value(), settle.value_or(0.0)};
      if (settle) c.fold(app.clocks.instant_at_ms(*settle));
    }
  }

  // 21. Fresh windows stop being fresh 500 ms after their creation.
  for (auto& root : app.roots) {
    if (root.fresh && root.created &&
        std::chrono::duration_cast<milliseconds>(now - *root.created) >= milliseconds(500))
      root.fresh = false;
  }

  // 22.
  app.next_wake = c.at;
  return drain_redraw_reasons(app);
}

}  // namespace ui_shell
