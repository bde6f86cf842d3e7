// Sections: executor adapter | descriptions | window_frame and update_viewer |
// handle_render_event | frame_tail | boot
#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/panic.hpp"
#include "dashboard-gfx/stage.hpp"
#include "render-core/mesh.hpp"
#include "perf/perf.hpp"
#include "ui-shell/font_cell.hpp"
#include "app-loop/frame_steps.hpp"
#include "app-loop/memory_report.hpp"
#include "dashboard-scene/clock.hpp"
#include "ui-shell-gfx/loop_window.hpp"

namespace app_loop {

namespace ui = ui_shell;
namespace gfx = dashboard_gfx;

// ---------------------------------------------------------------- executor adapter

void ExecutorAdapter::publish(WindowId w, ui::PacketBox packet) {
  if (!packet) return;
  // The box is the runner's alone after a frame; copy only if someone kept it.
  gfx::FramePacket p = packet.use_count() == 1 ? std::move(packet->packet) : packet->packet;
  h_->publish(w, std::move(p));
  // Under a scripted run's fixed clock, the frame made at the clock's
  // instant is now the render side's.
  dashboard_scene::mark_fixed_step_built();
}

void ExecutorAdapter::add_window(const std::shared_ptr<window_loop::Window>& window) {
  if (window) h_->add_window(window->id(), ui_shell_gfx::loop_window(window));
}

std::vector<std::pair<WindowId, ui::NoticeBox>> ExecutorAdapter::take_notices() {
  std::vector<std::pair<WindowId, ui::NoticeBox>> out;
  for (auto& [w, n] : h_->take_notices()) out.emplace_back(w, std::make_shared<ui::RenderNotice>(ui::RenderNotice{std::move(n)}));
  return out;
}

// ---------------------------------------------------------------- descriptions

namespace {

// Floats compare exactly and NaN never equals itself, so a NaN always
// counts as a change.
bool same_description(const FrameDescription& a, const FrameDescription& b) {
  return a.window == b.window && a.width == b.width && a.height == b.height && a.scale == b.scale &&
         a.repaint == b.repaint && a.owed == b.owed && a.hud_revision == b.hud_revision && a.scene == b.scene;
}

}  // namespace

bool merge_description(std::optional<FrameDescription>& last, const FrameDescription& next, bool force_active,
                       bool force_backlog, bool force_readback) {
  const bool differs = !last || !same_description(*last, next);
  if (differs) last = next;
  return differs || force_active || force_backlog || force_readback;
}

bool draws_like(FrameDescription last, const FrameDescription& next, std::optional<double> now_ms) {
  last.repaint = next.repaint;
  last.owed = next.owed;
  if (last.scene && next.scene) {
    last.scene->cards.recording = next.scene->cards.recording;
    last.scene->cards.flags.more_frames = next.scene->cards.flags.more_frames;
    // Two springs at rest by `now_ms` on one target show that target at
    // every later time: a frame's pose is never behind the instant it was
    // built at. Retargeting a spring whose settle time has passed collapses
    // it onto its target, which a press often does to the cards' labels.
    std::vector<dashboard_scene::CardValues>& a = last.scene->card_values;
    const std::vector<dashboard_scene::CardValues>& b = next.scene->card_values;
    if (now_ms && a.size() == b.size()) {
      const auto at_rest_alike = [&](const dashboard_scene::Approach& x, const dashboard_scene::Approach& y) {
        return x.to == y.to && x.settle_at() <= *now_ms && y.settle_at() <= *now_ms;
      };
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (at_rest_alike(a[i].pill_a, b[i].pill_a)) a[i].pill_a = b[i].pill_a;
        if (at_rest_alike(a[i].pill_b, b[i].pill_b)) a[i].pill_b = b[i].pill_b;
      }
    }
  }
  return same_description(last, next);
}

// ---------------------------------------------------------------- HUD

std::string hud_mode_line(const HudModeInputs& in) {
  if (in.deck_surface) {
    return fmt::format("{} {}| the Dashboard tile: back | [M]/{}+M: switch motion ({}) | {}+T: theme",
                       in.surface_name, in.switching ? "(switching) " : "", "Ctrl",
                       in.motion_push ? "push" : "slide-fade", "Ctrl");
  }
  if (in.dashboard_open) {
    return "dashboard OPEN | drag 'new panel' from the rail | arrows: flip neighbour | header buttons: maximize, pop "
           "out, close | [Esc] or the Dashboard tile: back";
  }
  return fmt::format(
      "{} dashboards ({} popped out) | click: open \u00b7 hover: name + close \u00b7 [+]/ghost pane: new \u00b7 "
      "[Home]/dbl-click: fit \u00b7 {}+arrows: reorder",
      in.dashboards, in.popped_out, "Ctrl");
}

std::string hud_text(float fps, float ms, std::string_view mode_line, bool vsync, std::string_view status) {
  return fmt::format(
      "{:6} fps  {:5.2f} ms | {} | vsync {} ({})\n[V] vsync  [T] theme  [M] motion  [Z] deep zoom  [Home] fit  "
      "click: select  drag/scroll: camera  flat: [ctrl+wheel] table zoom  [ctrl+Tab] spotlight  [I] ids  [P] tour  "
      "[Esc] back",
      fps, ms, mode_line, vsync ? "ON" : "OFF", status);
}

bool hud_requested(const char* value) { return value && std::string_view(value) != "0"; }

// ---------------------------------------------------------------- frames

FrameHooks::FrameHooks(std::shared_ptr<gfx::ExecutorHandle> executor, std::shared_ptr<ui::PerfRecord> perf_record)
    : executor_(std::move(executor)), perf_record_(std::move(perf_record)) {}

void FrameHooks::forget_window(ui::App&, WindowId window) {
  drop_window_entries(pending_notices, window);
  (void)split_target_commands(commands_, window);
  roots_.erase(window);
}

void FrameHooks::fold_main_notices_for_golden(ui::App& app) {
  if (app.roots.empty()) return;
  ui::RootWindow& main = app.roots.front();
  accumulate_frame_stats(root_state(main.window_id), root_deck(app, main),
                         collect_frame_stats(pending_notices, main.window_id), root_viewer(app, main));
}

void FrameHooks::note_input(WindowId window, double at_ms) {
  // The window's next frame answers the earliest input it has not
  // answered; a later one merges into it when the frame takes them.
  for (const auto& c : commands_)
    if (c && c->target == window && c->input_ms) return;
  commands_.push_back(RenderCommand{window, false, at_ms});
}

std::optional<double> FrameHooks::take_input(WindowId window) {
  // The window's read-backs stay queued for its frame.
  std::optional<double> at;
  for (auto& c : commands_)
    if (c && c->target == window && c->input_ms) {
      if (!at || *c->input_ms < *at) at = c->input_ms;
      c->input_ms.reset();
    }
  std::erase_if(commands_, [&](const auto& c) { return c && c->target == window && !c->readback && !c->input_ms; });
  return at;
}

RootFrameState& FrameHooks::root_state(WindowId window) {
  auto [it, added] = roots_.try_emplace(window);
  if (added) it->second.hud.on = hud_on;
  return it->second;
}

void FrameHooks::paint_hud(RootFrameState& st, std::size_t extra_roots, float logical_w, float logical_h,
                           RootViewer* viewer, const RootDeck* deck) {
  HudState& hud = st.hud;
  // The frame rate is sampled only for a window with a deck (it reads 0
  // elsewhere).
  HudModeInputs mode;
  mode.popped_out = extra_roots;
  if (viewer) {
    mode.dashboard_open = viewer->dashboard_open();
    mode.dashboards = viewer->dashboards();
  }
  if (deck) deck->hud_mode(mode);
  std::string text = hud_text(hud.fps, hud.ms, hud_mode_line(mode), vsync, executor_->status_text());
  // The box: where the window's viewer gives the line its place (beside its
  // rail, above its footer's toggles), else along the window's bottom edge.
  const std::optional<HelpPlace> place = viewer ? viewer->help_place() : std::nullopt;
  const float box[4] = {place ? place->left : 0.0f, (place ? place->bottom : logical_h) - kHudBoxHeight,
                        place ? place->width : logical_w, kHudBoxHeight};
  const std::uint32_t colour = place ? place->text : kHudColour;
  const std::array<float, 4> backing = place ? place->backing : std::array<float, 4>{};
  if (hud.record && text == hud.text && std::equal(box, box + 4, hud.box) && colour == hud.colour &&
      backing == hud.backing_colour)
    return;
  hud.text = std::move(text);
  std::copy(box, box + 4, hud.box);
  hud.colour = colour;
  hud.backing_colour = backing;
  auto record = std::make_shared<gfx::HudRecord>();
  record->revision = hud.record ? hud.record->revision + 1 : 1;
  hud.backing.reset();
  if (fonts) {
    // Two lines centred in the box, inset from its left edge.
    const float y = box[1] + (kHudBoxHeight - 2 * kHudLineHeight) / 2;
    const ui_paint::Rect clip{box[0], box[1], box[2], box[3]};
    hud.painter.begin_frame();
    hud.painter.text_regular(hud.text, kHudFontSize, kHudLineHeight, 0, box[0] + kHudInset, y, colour, clip);
    ui_paint::GlyphBatch batch;
    hud.painter.draw(*fonts, batch);
    record->glyphs = std::move(batch.glyphs);
    if (place) {
      // The backing: the lines' own extent with the inset around them, so
      // the line reads whatever the stage shows under it.
      float wide = 0;
      for (const ui_paint::TextEntry& e : hud.painter.entries)
        if (e.layout)
          for (const text_engine::LayoutRun& run : e.layout->layout_runs()) wide = std::max(wide, run.line_w);
      const float w = std::min(wide + 2 * kHudInset, box[2]);
      const float h = 2 * kHudLineHeight + kHudInset;
      render_core::Mesh mesh;
      mesh.push_quad({box[0], y - kHudInset / 2, w, h}, {6, 6, 6, 6}, backing);
      hud.backing = std::make_shared<gfx::Vertices>(std::move(mesh.vertices));
    }
  }
  hud.record = std::move(record);
}

ui::WindowFrame FrameHooks::window_frame(ui::App& app, const ui::FrameRequest& request) {
  // This frame takes the window's queued commands: the packet it builds
  // (viewer or sheet) carries the earliest unanswered input's instant (a
  // window that builds no packet here drops it), and a read-back asked for
  // it builds the frame even when nothing changed.
  frame_command_ = split_target_commands(commands_, request.window);
  ui::WindowFrame f = build_frame(app, request);
  const std::optional<double> input_ms = frame_command_ ? frame_command_->input_ms : std::nullopt;
  frame_command_.reset();
  if (f.packet) std::visit([&](auto& frame) { frame.stamps.input_ms = input_ms; }, f.packet->packet);
  return f;
}

ui::WindowFrame FrameHooks::build_frame(ui::App& app, const ui::FrameRequest& request) {
  app.frame_window = request.window;
  const ui::WindowKind kind = ui::window_kind(app, request.window);
  if (kind.kind == ui::window_kinds::kNone) return {};
  if (kind.kind == ui::window_kinds::kRoot) {
    if (!app.init) return {};
    TAVRIN_ASSERT(kind.index < app.roots.size(), "a root window index the registry produced");
    const std::size_t extra = app.roots.size() - 1;
    ui::RootWindow& root = app.roots[kind.index];
    // The pools' retire fallbacks since the main window's last frame, while
    // the performance report records.
    if (kind.index == 0 && ui::frame_trace().recording()) sample_retire_fallback(app);
    ui::WindowFrame f = update_viewer(app, root, extra, request.dt);
    if (kind.index == 0) f.wants_anim = f.wants_anim || root.owed;
    return f;
  }
  // Secondary windows: their hosts draw them (through
  // `secondary_window_frame` with their bodies); here none exists, so a
  // hidden window keeps its state and a visible one yields no frame.
  return secondary_window_frame(app, kind.kind, kind.index, request, nullptr, {}, false);
}

ui::WindowFrame FrameHooks::update_viewer(ui::App& app, ui::RootWindow& root, std::size_t extra_roots, float dt) {
  RootFrameState& st = root_state(root.window_id);
  RootViewer* viewer = root_viewer(app, root);
  RootDeck* deck = root_deck(app, root);
  // 1
  const Instant now = app.clocks.now();
  const float since_update =
      st.last_update ? std::chrono::duration<float>(now - *st.last_update).count() : 0.0f;
  const bool carried = root.owed || st.owed_pending;
  st.owed_pending = true;
  st.last_update = now;
  // The wait since the main window's first redraw request, taken at the
  // start of the frame that serves it.
  std::optional<float> request_latency;
  if (perf_record_ && ui::perf_root_window() == root.window_id)
    request_latency = perf_record_->take_redraw_latency(now);
  // 2: the HUD's frame rate, sampled at most every 0.25 s (a window with
  // a deck only).
  if (deck) {
    HudState& hud = st.hud;
    ++hud.frames;
    if (!hud.sample) hud.sample = now;
    const float elapsed = std::chrono::duration<float>(now - *hud.sample).count();
    if (elapsed >= 0.25f) {
      hud.fps = static_cast<float>(hud.frames) / elapsed;
      hud.ms = elapsed * 1000.0f / static_cast<float>(hud.frames);
      hud.frames = 0;
      hud.sample = now;
    }
  }
  // 3
  const double scene_ms = gfx::scene::now();
  const float scale = root.window ? static_cast<float>(root.window->scale_factor()) : 1.0f;
  const float s = scale > 0 ? scale : 1.0f;
  // 4: the render results that waited for this frame, as one record.
  FrameStats waited = collect_frame_stats(pending_notices, root.window_id);
  accumulate_frame_stats(st, deck, waited, viewer);
  // 5
  executor_->configure(root.window_id);
  const auto [px_w, px_h] = executor_->target_size(root.window_id);
  const float logical_w = static_cast<float>(px_w) / s;
  const float logical_h = static_cast<float>(px_h) / s;
  // 6: the deck over the viewer, stepped before the viewer hears whether
  // it is covered.
  const bool deck_animating = deck && deck->step(dt, s, logical_w, logical_h);
  const bool deck_covers = deck && deck->covers();
  // 7: the viewer steps; landed cuts change it too, and drawing them is
  // the frame thread's own work while the executor is inline.
  bool viewer_changed = false;
  bool inline_work = false;
  if (viewer) {
    // The title-bar buttons it draws show the window's maximised state
    // (the restore icon while maximised), however the state came about.
    viewer->set_maximized(root.maximized);
    viewer_changed = viewer->update(dt, s, logical_w, logical_h);
    const bool landed = viewer->land_cuts();
    inline_work = landed && !threaded(app);
    viewer_changed = viewer_changed || landed;
  }
  // 8
  if (viewer_changed) perf::count("live.viewer.update", 1);
  if (inline_work) perf::count("live.inline.desc", 1);
  if (deck_animating || deck_covers) perf::count("live.deck", 1);
  // 9: the phase-loop diagnostic keeps an open, settled, idle dashboard
  // of the deck's window taking one phase step a frame.
  bool phase = false;
  if (deck && viewer && phase_loop(app)) {
    viewer->phase_items(phase_items_);
    if (!phase_items_.empty()) {
      viewer->phase_step(phase_items_.front());
      perf::count("live.phase.loop", 1);
      phase = true;
    }
  }
  // 10
  root.owed = viewer_changed || inline_work || deck_animating || phase;
  // 11: the frame trace's timing is the frame profiler's own.
  // 12: the injected stall, every 30th frame of the deck's window.
  float stalled_ms = 0;
  if (deck) {
    if (const std::optional<std::uint64_t> ms = stall_ms(app); ms && *ms > 0) {
      if (!stall_) stall_.emplace(*ms, stall_sleep);
      stalled_ms = static_cast<float>(stall_->step());
    }
  }
  // 13: the viewer records its scene into the description; a window
  // without a viewer describes only its size.
  FrameDescription& desc = st.next_description;
  desc.window = root.window_id;
  desc.width = px_w;
  desc.height = px_h;
  desc.scale = scale;
  desc.repaint = desc.owed = false;
  desc.hud_revision = 0;
  std::shared_ptr<const dashboard_scene::Scene> scene;
  FramePerf::Clock::time_point encode_lap = FramePerf::Clock::now();
  if (viewer) scene = viewer->record(root.window_id, px_w, px_h, s);
  if (scene) {
    if (!desc.scene) desc.scene.emplace();
    scene->snapshot(*desc.scene);  // into the lists of the previous frames
  } else {
    desc.scene.reset();
  }
  const float encode_ms = frame_perf ? FramePerf::lap_ms(encode_lap) : 0.0f;
  // 14: a scripted run's read-back of this window, or one queued for it.
  const bool asked = frame_command_ && frame_command_->readback;
  const bool readback = wants_readback(app, root) || asked;
  if (readback) executor_->send(gfx::command::GoldenReadback{root.window_id});
  // 15: the deck's part of the frame, and the surface's capture once per
  // request (its answer lands as a DeckSnapshotDone notice).
  std::shared_ptr<const gfx::DeckPacket> deck_packet;
  std::uint32_t fresh_pictures = 0;
  bool snapshot = false;
  if (deck) {
    deck_packet = deck->frame(fresh_pictures);
    st.totals.deck_pictures += fresh_pictures;
    if (deck->take_capture_send()) {
      executor_->send(gfx::command::DeckSnapshot{});
      snapshot = true;
    }
  }
  // 16
  const bool hud_shown = st.hud.on || (deck && deck->help());
  if (hud_shown) {
    vsync = app.vsync;
    paint_hud(st, extra_roots, logical_w, logical_h, viewer, deck);
    desc.hud_revision = st.hud.record->revision;
  }
  // 18: the content the render side still owes (glyphs on their way) and
  // what the viewer owes keep the window drawing.
  bool completion = std::exchange(st.dirty_once, false);
  if (st.content_owed || (viewer && viewer->content_owed())) {
    perf::count("live.viewer.content_owed", 1);
    root.owed = true;
  }
  if (deck && deck->content_owed()) root.owed = true;
  // 19
  const bool repaint = root.owed || root.fresh || completion;
  desc.repaint = repaint;
  desc.owed = root.owed;
  // 20: a render backlog forces the frame (the records left over are
  // drawn by the next ones); drawing directly is the window's ordinary
  // path, and forcing for it would build a packet on every redraw.
  //
  // A frame that would draw the picture the window's last packet drew
  // builds none when only the window's own marks ask for it: the viewer
  // stepped without a drawn change (a press that arms a click), or only the
  // recording counters, the more-frames marks and springs at rest moved. On the software
  // rasteriser such a packet costs a whole frame's raster, and the packet
  // of the input that follows (the click's release, milliseconds later)
  // waited behind it: the click was answered a frame late. The render
  // thread animates what its last packet holds by itself, and a window
  // still owed steps again a display period later. Kept: a deck covering or
  // moving (its part is not in the description), inline drawing (the frame
  // thread draws only what it publishes), the phase loop, content the render
  // side owes, a read-back, a capture, a backlog in a window no longer owed
  // (its packet is what brings the next frame round), and every frame on
  // the fixed clock, whose render side draws each step from that step's
  // packet.
  const RenderFlags flags = render_flags(viewer);
  const bool same_picture = threaded(app) && !dashboard_scene::clock_is_fixed() && !deck_covers &&
                            !deck_animating && !inline_work && !phase && !st.content_owed &&
                            (root.owed || !flags.backlog) && !readback && !snapshot && st.last_description &&
                            draws_like(*st.last_description, desc, scene_ms);
  const bool changed = !same_picture && merge_description(st.last_description, desc, root.owed || deck_covers,
                                                          flags.backlog, readback || snapshot);
  if (same_picture) st.last_description = desc;
  // 21
  FrameReport report;
  report.carried_owe = carried;
  report.dt_ms = dt * 1000.0f;
  report.since_update_ms = since_update * 1000.0f;
  report.since_publish_ms =
      st.last_publish ? std::chrono::duration<float, std::milli>(now - *st.last_publish).count() : 0.0f;
  report.frame_start = now;
  report.request_latency = request_latency;
  report.dashboards = viewer ? static_cast<std::uint32_t>(viewer->dashboards()) : 0;
  report.flat = viewer && viewer->is_settled();
  report.report_seen = changed;
  report.stall_ms = stalled_ms;
  report.records_allocated = fresh_pictures;
  // The render thread's frames since this window's last one are this
  // frame's render figures (an inline frame's own report replaces them
  // while it is drawn).
  if (threaded(app)) report.timing = std::move(waited.timing);
  report.encode_ms = encode_ms;
  if (frame_perf) report.built_at = FramePerf::Clock::now();
  st.frame_report = report;
  // 22
  ui::WindowFrame out;
  out.clock_ms = scene_ms;
  out.in_flight = repaint;
  out.wants_anim = root.owed;
  if (changed) {
    ++root.serial;
    gfx::ViewerFrame frame;
    frame.generation = root.serial;
    // The build stamp on the process clock the render loop reads too: it
    // measures how long the packet waited before it was taken.
    frame.stamps.clock_ms = scene_ms;
    frame.width = px_w;
    frame.height = px_h;
    frame.scene.background = gfx::stage_scene(1, 1, 1.0f).background;
    frame.scene.scale = s;
    if (scene) {
      frame.viewer_scene = std::move(scene);
    } else {
      render_core::Mesh mesh;
      if (auto recycled = executor_->shared_state()->take()) mesh.replace(std::move(*recycled));
      gfx::build_stage_shapes(mesh, logical_w, logical_h);
      frame.scene.shapes = std::make_shared<gfx::Vertices>(std::move(mesh.vertices));
    }
    if (hud_shown) {
      frame.hud = st.hud.record;
      frame.overlay = st.hud.backing;
    }
    frame.deck = std::move(deck_packet);
    out.packet = std::make_shared<ui::FramePacket>(ui::FramePacket{std::move(frame)});
  }
  out.packet_seq = root.serial;
  return out;
}

// ---------------------------------------------------------------- notices

ui::EventOutcome FrameHooks::handle_render_event(ui::App& app, WindowId window, const ui::NoticeBox& box) {
  ui::EventOutcome out;  // presented 2, kind 0, wants_anim 2, release_show 0
  const ui::WindowKind wk = ui::window_kind(app, window);
  if (wk.kind == ui::window_kinds::kNone || !app.init || !box) return out;
  const gfx::RenderNotice& n = box->notice;
  const bool is_inline = !threaded(app);
  // 2
  if (std::holds_alternative<gfx::notice::Presented>(n)) out.kind = 1;
  else if (const auto* s = std::get_if<gfx::notice::Stats>(&n)) out.kind = (is_inline && s->busy) ? 2 : 0;
  else if (std::holds_alternative<gfx::notice::DeckSnapshotDone>(n)) out.kind = 2;
  // 3
  const bool inline_frame = is_inline && app.frame_window && *app.frame_window == window;
  auto presented_fields = [&](const gfx::notice::Presented& p) {
    out.presented_seq = p.generation;
    out.present_ms = p.after_ms;
    out.presented = p.first ? 1 : 0;
  };
  auto readback = [&](const gfx::notice::Readback& r, float scale) {
    if (on_readback) on_readback(window, scale, r);
  };
  // 4: secondary windows
  if (wk.kind != ui::window_kinds::kRoot) {
    ui::SecondaryWindow* sw = ui::secondary(app, wk.kind, wk.index);
    if (!sw) return ui::EventOutcome{};
    if (!sw->visible) out.kind = 0;
    const float scale = sw->window ? static_cast<float>(sw->window->scale_factor()) : 1.0f;
    // The window's last picture is on the screen once the present of its
    // generation (or a later one) comes; an older frame's late present says
    // nothing about the picture built since. A present whose frame still
    // owed the builders' work (glyphs not resident yet: its timing, which
    // follows the present, says so) showed the picture unfinished; the
    // render side draws it again once the work is done, and that present
    // counts.
    if (const auto* t = std::get_if<gfx::notice::Timing>(&n); t && t->block.pending != 0) sw->presented = false;
    if (const auto* p = std::get_if<gfx::notice::Presented>(&n)) {
      if (p->generation >= sw->serial) sw->presented = true;
      presented_fields(*p);
    } else if (const auto* s = std::get_if<gfx::notice::Stats>(&n); s && inline_frame) {
      if (s->busy) {
        perf::count("live.sheet.busy", 1);
        sw->repaint = true;
        out.wants_anim = 1;
      }
    } else if (const auto* r = std::get_if<gfx::notice::Readback>(&n)) {
      readback(*r, scale);
    } else if (const auto* b = std::get_if<gfx::notice::Blocked>(&n)) {
      sw->visibility = b->reason;
      out.release_show = b->reason;
    } else if (!inline_frame) {
      pending_notices.emplace_back(window, n);
    }
    return out;
  }
  // 5-6: root windows
  ui::RootWindow& root = app.roots[wk.index];
  const float scale = root.window ? static_cast<float>(root.window->scale_factor()) : 1.0f;
  RootFrameState& st = root_state(window);
  RootViewer* viewer = root_viewer(app, root);
  // The main window's timing reports say how long the packet the render
  // side drew had waited for it: the report's packet age.
  if (frame_perf && wk.index == 0)
    if (const auto* t = std::get_if<gfx::notice::Timing>(&n); t && t->block.pacing)
      frame_perf->add_packet_age(t->block.pacing->age_ms);
  if (!inline_frame) {
    if (const auto* p = std::get_if<gfx::notice::Presented>(&n)) {
      root.fresh = false;
      presented_fields(*p);
    } else if (const auto* r = std::get_if<gfx::notice::Readback>(&n)) {
      readback(*r, scale);
    } else if (const auto* b = std::get_if<gfx::notice::Blocked>(&n)) {
      out.release_show = b->reason;
      if (b->reason != 0) root.fresh = false;
    } else {
      pending_notices.emplace_back(window, n);
    }
    return out;
  }
  if (!st.frame_report) return ui::EventOutcome{.kind = out.kind};
  FrameReport& rep = *st.frame_report;
  rep.report_inline = true;
  FrameStats result;
  if (const auto* r = std::get_if<gfx::notice::Readback>(&n)) {
    readback(*r, scale);
  } else if (const auto* t = std::get_if<gfx::notice::Timing>(&n)) {
    fold_notice(result, n);
    accumulate_frame_stats(st, root_deck(app, root), result, viewer);
    rep.timing = t->block;
    rep.report_stats = true;
    // A render backlog keeps the window owing as the render side's pending
    // word does; drawing directly is counted, and owes nothing by itself.
    const RenderFlags flags = render_flags(viewer);
    if (flags.any()) perf::count(flags.direct ? "live.viewer.direct" : "live.viewer.render_backlog", 1);
    const bool owes = flags.backlog || st.content_owed;
    root.owed = root.owed || owes;
    out.wants_anim = owes ? 1 : 0;
  } else if (const auto* b = std::get_if<gfx::notice::Blocked>(&n)) {
    rep.blocked = b->reason;
    out.release_show = b->reason;
    if (b->reason != 0) root.fresh = false;
    if (!rep.report_stats) {
      out.wants_anim = note_backlog(viewer, threaded(app));
      root.owed = root.owed || out.wants_anim != 0;
    }
  } else if (const auto* p = std::get_if<gfx::notice::Presented>(&n)) {
    rep.report_other = true;
    root.fresh = false;
    presented_fields(*p);
  } else if (fold_notice(result, n)) {
    // The builders' counts, or the deck's capture landing.
    accumulate_frame_stats(st, root_deck(app, root), result, viewer);
  }
  return out;
}

// ---------------------------------------------------------------- frame tail

namespace {
// The main window's figures for the performance report: the frame's
// interval (the wall time since the window's previous frame, which the
// report classes against the period) and the gap since its last publish;
// the animation clock's step, counted only while the window animated into
// this frame (a clock at rest restarts and does not advance, as the
// runner's clock counts it); the render side's recording, acquire and
// remaining frame time from its timing block; the window's frame period
// (the display's); the GPU clock's counters as the window's totals last
// heard them (a frame whose report has not come back yet keeps them, so no
// period sees them fall and rise again).
FrameFigures frame_figures(const FrameReport& r, const FrameTotals& totals, float period_ms, Instant now) {
  FrameFigures f;
  f.interval = r.since_update_ms;
  f.between = r.since_publish_ms;
  if (r.carried_owe) f.anim_advance = r.dt_ms;
  f.records_allocated = r.records_allocated;
  f.gpu_skipped = totals.latest.clock_skipped;
  f.gpu_refused = totals.latest.clock_invalid;
  f.gpu_inverted = totals.latest.clock_overlong;
  f.prepare = std::chrono::duration<float, std::milli>(now - r.frame_start).count();
  f.period = period_ms;
  f.request_latency = r.request_latency;
  if (r.timing) {
    f.raster = r.timing->record_ms;
    f.acquire = r.timing->acquire_ms;
    f.present = std::max(r.timing->total_ms - r.timing->record_ms - r.timing->acquire_ms, 0.0f);
    f.bodies_returned = r.timing->recycled;
    f.bodies_dropped = r.timing->dropped;
    f.channel_tally = r.timing->channel_tally;
    if (r.timing->gpu) {
      // The GPU clock's reading, by span name, with its age in frames.
      GpuReading g;
      bool any = false;
      for (const auto& [name, ms] : r.timing->gpu->spans_ms) {
        const float v = static_cast<float>(ms);
        if (name == "frame") {
          g.total = v;
          any = true;
        } else if (name == "cylinder") {
          g.cyl = v;
        } else if (name == "overlay") {
          g.ovl = v;
        } else if (name == "lead") {
          g.lead = v;
        } else if (name == "age") {
          g.age = static_cast<std::uint32_t>(std::max(ms, 0.0));
        }
      }
      if (any) f.gpu_reading = g;
    }
  }
  f.encode = r.encode_ms;
  // From the end of the frame's build to its tail: the publish.
  if (r.built_at) {
    Instant lap = *r.built_at;
    f.publish = FramePerf::lap_ms(lap);
  }
  f.publish_skipped = !r.report_seen;
  return f;
}
}  // namespace

void FrameHooks::frame_tail(ui::App& app, WindowId window, std::uint8_t outcome) {
  app.frame_window.reset();
  const ui::WindowKind wk = ui::window_kind(app, window);
  if (wk.kind == ui::window_kinds::kRoot) {
    for (auto& c : app.deferred_commands) app.shell_commands.push_back(std::move(c));
    app.deferred_commands.clear();
    ui::RootWindow& root = app.roots[wk.index];
    RootFrameState& st = root_state(window);
    if (app.init) {
      std::optional<FrameReport> report = std::exchange(st.frame_report, std::nullopt);
      if (report) {
        const Instant now = app.clocks.now();
        // The main window's figures go to the report once per frame it
        // published, inline (2) or through the render thread (4); a
        // threaded run publishes every frame with outcome 4, so a report
        // fed only on 2 never reaches its period line.
        auto report_frame = [&] {
          if (frame_perf) {
            // The frame's class is read against the display's period.
            const float period_ms =
                std::chrono::duration<float, std::milli>(app.effective_frame_interval()).count();
            FrameFigures figures = frame_figures(*report, st.totals, period_ms, now);
            figures.mailboxes_dropped = mailboxes_replaced;
            // The render side's running totals: published frames a newer
            // one displaced before they were drawn, and the displaced
            // frames' buffers kept for reuse or let go.
            figures.packets_dropped = executor_->superseded_frames();
            const auto [returned, dropped] = executor_->render_stats();
            figures.ui_bodies_returned = returned;
            figures.ui_bodies_dropped = dropped;
            frame_perf->report(std::move(figures), report->flat, report->dashboards);
          }
          if (memory_line_delay && !memory_report) memory_report = std::make_shared<MemoryReport>(*memory_line_delay);
        };
        switch (outcome) {
          case 2:
            st.last_publish = now;
            if (perf_record_ && !root_deck(app, root)) perf_record_->on_frame();  // no deck: one more frame
            report_frame();
            break;
          case 0:
          case 1:
          case 3:
            if (report->report_seen) {
              if (report->report_inline) {
                const std::uint32_t failed = report->timing ? report->timing->failed_acquires : 0;
                if (failed) perf::count("acquire.failed", failed);
              }
              st.last_description.reset();  // the next frame is built completely
            }
            break;
          case 4:
            if (render_flags(root_viewer(app, root)).any()) perf::count("live.viewer.render_backlog", 1);
            st.last_publish = now;
            report_frame();
            break;
          default: break;
        }
        if (!root.owed) st.owed_pending = false;
      }
    }
    perf::Span span("frame.tail");
    after_input(app, wk.index);
    return;
  }
  if (!app.init) return;
  ui::SecondaryWindow* sw = ui::secondary(app, wk.kind, wk.index);
  if (!sw) return;
  const bool built = std::exchange(sw->built, false);
  // `presented` stays until the window builds its next picture (or is
  // hidden): frames that build nothing (a caret's blink between its flips,
  // a repaint wish with an unchanged picture) leave the picture on the
  // screen as it was. Cleared here after every frame, the mark was gone for
  // good whenever such a frame followed the last present and nothing new
  // was drawn after it, so a shown window read as never presented.
  const bool presented = sw->presented;
  if (!sw->visible) sw->presented = false;
  sw->visibility = 2;
  if (outcome == 2) {
    if (perf_record_) perf_record_->on_frame();
  } else if ((outcome == 0 || outcome == 1 || outcome == 3) && built && !presented && sw->window) {
    sw->window->request_redraw();
  }
}

// ---------------------------------------------------------------- boot

ui::shell::BootResult attach_render(ui::App& app, const ui::shell::BootContext& context, ui::shell::BootResult base,
                                    const gfx::RenderConfig& config, std::shared_ptr<ui::PerfRecord> perf_record,
                                    const MakeFrameHooks& make_hooks) {
  gfx::WindowList windows{{context.root->id(), ui_shell_gfx::loop_window(context.root)}};
  // One font set: the frame thread shapes with it, the render side's glyph
  // rasteriser builds its own from the same setup.
  auto fonts = std::make_unique<text_engine::FontSystem>(ui::build_font_system());
  gfx::FontBundle bundle;
  bundle.setup = std::make_shared<const text_engine::FontSetup>(fonts->setup());
  // The render thread hands notices back through the event loop: one user
  // event per batch wakes the frame thread to take them.
  auto wake = std::make_shared<std::function<void()>>(
      [proxy = context.proxy] { proxy.send_event(ui::user_event::kNotice, 0); });
  auto handle = std::make_shared<gfx::ExecutorHandle>(gfx::ExecutorHandle::spawn(windows, config, bundle, wake));
  auto adapter = std::make_shared<ExecutorAdapter>(handle);
  std::shared_ptr<FramePerf> frame_perf;
  if (config.perf_report) {
    frame_perf = std::make_shared<FramePerf>(handle->info().gpu_timing, handle->is_threaded());
    if (!perf_record) perf_record = frame_perf;
  }
  // The one record: the frame tail reports into it and the shell's notices
  // (wake accounting, other windows' frames) count into it.
  base.perf_record = perf_record;
  std::unique_ptr<FrameHooks> hooks = make_hooks ? make_hooks(handle, std::move(perf_record))
                                                 : std::make_unique<FrameHooks>(handle, std::move(perf_record));
  hooks->frame_perf = std::move(frame_perf);
  hooks->hud_on = hud_requested(std::getenv("DASH_HUD"));
  hooks->vsync = config.vsync;
  app.vsync = config.vsync;
  hooks->fonts = std::move(fonts);
  app.hooks = std::move(hooks);
  app.init = std::make_unique<ui::AppInit>();
  app.init->executor = adapter;
  app.init->executor_threaded = handle->is_threaded();
  base.executor = adapter;
  return base;
}

}  // namespace app_loop
