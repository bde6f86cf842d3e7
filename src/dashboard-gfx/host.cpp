// The render host: boot, targets, acquire, and one window's frame.
//
// Sections: helpers | boot | targets | acquire | render_frame | after_frame
#include "dashboard-gfx/host.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "base/hash.hpp"
#include "dashboard-gfx/notices.hpp"
#include "dashboard-gfx/body_draw.hpp"
#include "base/panic.hpp"
#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard-scene/scene.hpp"
#include "perf/perf.hpp"
#include "text-engine/font_system.hpp"

namespace dashboard_gfx {

// ---------------------------------------------------------------- helpers

double scene::now() { return dashboard_scene::process_clock_ms(); }

std::string target_debug(TargetId id) { return fmt::format("TargetId({})", id); }

namespace {
using Clock = std::chrono::steady_clock;

// The default end is evaluated at each call, so the one-argument form measures up to the moment of
// the call, while passing both ends gives the length of a span already taken.
float ms_since(Instant start, Instant end = Clock::now()) {
  return std::chrono::duration<float, std::milli>(end - start).count();
}
}  // namespace

// Defaulted here and not in the header because the host owns a FontSystem through a unique_ptr,
// and the header only forward-declares that type: destroying it needs the full definition included
// above.
RenderHost::RenderHost(RenderHost&&) noexcept = default;
RenderHost& RenderHost::operator=(RenderHost&&) noexcept = default;
RenderHost::~RenderHost() = default;

// ---------------------------------------------------------------- boot

RenderHost RenderHost::boot(const std::vector<std::pair<TargetId, ui_shell_gfx::WindowHandle>>& windows,
                            const RenderConfig& config, const FontBundle& font_bundle, gpu::Instance instance,
                            GpuClockFactory clock_factory) {
  // The first window supplies the surface the GPU context is created against, so without one there
  // is nothing to boot from, and front() on an empty vector is undefined.
  if (windows.empty()) base::panic("boot takes at least one window");
  // 2-3
  ui_shell_gfx::GpuConfig gc{.max_texture_2d_override = config.texture_override,
                             .wanted_features = config.gpu_timing ? std::uint32_t{gpu::Feature::TimestampQuery} : 0u,
                             .depth_format = gpu::TextureFormat::Depth32Float,
                             .frame_latency = config.frame_latency,
                             .vsync = config.vsync};
  // Creates the context together with the first window's surface and consumes the instance. Later
  // windows get their surfaces from this same context, which is how one device serves them all.
  auto [ctx, first_surface] = ui_shell_gfx::init_gpu(windows.front().second, gc, std::move(instance));
  RenderHost host;
  // The context has to be in place before the shared renderer state, which is built from its
  // device and surface format, and before the glyph ladder and the targets that build on those in
  // turn.
  host.gpu_ = std::move(ctx);
  // 4-5
  host.shared_ = std::make_unique<ViewerGfx>(host.gpu_.device, host.gpu_.surface_format, ui_shell_gfx::kSampleCount);
  host.shared_->raster = config.raster;
  host.shared_->diag = config.diag;
  host.shared_->lod = {config.lod_k, config.lod_glass, config.lod_allowance_ms};
  // Prints only when a setting differs from the defaults 8, 3 and 6.0 ms. The allowance is a
  // float, so it is compared with a small tolerance instead of for equality.
  if (!(config.lod_k == 8 && std::fabs(config.lod_allowance_ms - 6.0f) <= 0.000001f && config.lod_glass == 3)) {
    std::fprintf(stderr, "[viewer] LOD raster budget: k=%llu, allowance %.1f ms, glass %llu\n",
                 static_cast<unsigned long long>(config.lod_k), static_cast<double>(config.lod_allowance_ms),
                 static_cast<unsigned long long>(config.lod_glass));
  }
  // 6
  host.fonts = font_bundle.setup ? std::make_unique<text_engine::FontSystem>(*font_bundle.setup)
                                 : std::make_unique<text_engine::FontSystem>();
  // Text needs faces to rasterise from: the glyph rasteriser starts only
  // with the fonts the boot was given. Its atlases may grow to the device's
  // limit within 1024..8192 texels a side.
  if (font_bundle.setup) {
    // A device limit of 16384 gives 8192 here, while 4096 stays 4096.
    const std::uint32_t limit = std::clamp(host.shared_->max_texture_2d, 1024u, 8192u);
    host.shared_->ladder = render_core::GlyphLadder::spawn(host.gpu_.device, *font_bundle.setup, limit);
  }
  // 7-8
  auto first = std::make_unique<RenderTarget>(windows.front().first, std::move(first_surface), *host.shared_);
  // Only this first target can receive a clock, and only with timing requested and a factory
  // supplied. For the others gpu_clock stays null, which is why each later use tests it.
  if (config.gpu_timing && clock_factory) first->gpu_clock = clock_factory(host.gpu_, config.scratch_bracket);
  // The first window must go in at index 0: render_frame takes the target at the front as the main
  // window, which alone draws the overlay and the head-up display.
  host.targets_.push_back(std::move(first));
  // 9
  for (std::size_t i = 1; i < windows.size(); ++i) {
    auto surface = ui_shell_gfx::WindowSurface::create(host.gpu_, windows[i].second, config.vsync);
    host.targets_.push_back(std::make_unique<RenderTarget>(windows[i].first, std::move(surface), *host.shared_));
  }
  // 10-11
  host.gpu_meter = {};
  host.frame_period = kDefaultFramePeriod;
  host.vsync = config.vsync;
  return host;
}

// ---------------------------------------------------------------- targets

RenderTarget* RenderHost::find(TargetId id) {
  // A linear scan by id. Targets sit behind unique_ptr, so a returned pointer survives the vector
  // growing or other targets being removed; it dangles once its own target is removed.
  for (auto& t : targets_)
    if (t->window_id == id) return t.get();
  return nullptr;
}
const RenderTarget* RenderHost::find(TargetId id) const {
  for (const auto& t : targets_)
    if (t->window_id == id) return t.get();
  return nullptr;
}
// For ids the caller must already own. Use find where a missing target is an ordinary outcome, as
// extent_summaries and remove_target do.
RenderTarget& RenderHost::target(TargetId id) {
  RenderTarget* t = find(id);
  if (!t) base::panic("a target this host owns");
  return *t;
}

void RenderHost::add_target(TargetId id, ui_shell_gfx::WindowSurface surface) {
  // A second target under the same id could not be reached, since find stops at the first match.
  if (find(id)) base::panic(fmt::format("target {} already exists", target_debug(id)));
  targets_.push_back(std::make_unique<RenderTarget>(id, std::move(surface), *shared_));
}

void RenderHost::remove_target(TargetId id) {
  auto it = std::find_if(targets_.begin(), targets_.end(), [&](const auto& t) { return t->window_id == id; });
  // An unknown id is ignored, so removing a target twice is harmless. Removing the front target
  // makes the next one in the list the main window for render_frame.
  if (it == targets_.end()) return;
  // The key list lives inside the target, so the shared set has to be purged before targets_.erase
  // destroys it. Keys this target does not list stay in host_extents.
  auto& keys = (*it)->renderer.host_extent_keys;
  std::erase_if(shared_->host_extents,
                [&](std::uint64_t k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); });
  // A held frame was acquired but will not be presented, so it is given back to the surface before
  // the surface goes away with its target.
  if ((*it)->held_frame) (*it)->surface.surface.discard();
  targets_.erase(it);
}

void RenderHost::set_target_callback(TargetId id, std::function<void()> callback) {
  RenderTarget* t = find(id);
  if (!t) base::panic(fmt::format("no target {} on this host", target_debug(id)));
  // render_frame runs the callback after the submit and just before the present. Passing an empty
  // function clears it.
  t->pre_present = std::move(callback);
}

// Answers true only when the surface was really reconfigured. The size is first raised to at least
// 1x1 and capped at the texture limit, and the comparison with the current size uses that adjusted
// value.
bool RenderHost::resize_target(TargetId id, std::uint32_t width, std::uint32_t height) {
  RenderTarget& t = target(id);
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  // A surface past the device's texture limit is refused at configure, and
  // every acquire after it would fail validation: the surface stays at the
  // limit (the present stretches it over the window), said once.
  if (const std::uint32_t cap = max_texture_2d(); cap > 0 && (width > cap || height > cap)) {
    if (!t.size_capped)
      std::fprintf(stderr,
                   "[render] %s: the window's %ux%u is past the texture limit %u (DASH_TEX_MAX or the adapter's); its "
                   "surface stays at %ux%u, stretched over the window\n",
                   target_debug(id).c_str(), width, height, cap, std::min(width, cap), std::min(height, cap));
    t.size_capped = true;
    // Each side is capped by itself: with a limit of 4096 a 5000x3000 window gets a 4096x3000
    // surface, so the proportions can differ from the window's.
    width = std::min(width, cap);
    height = std::min(height, cap);
  } else {
    // Fitting again clears the flag, so the next time the window outgrows the limit the message is
    // printed once more.
    t.size_capped = false;
  }
  // Comparing after the cap matters for oversized windows: growing from 5000 to 6000 pixels under
  // a limit of 4096 asks for 4096 both times, and the second call changes nothing.
  if (t.surface.width() == width && t.surface.height() == height) return false;
  // A held frame belongs to the old configuration. Its handle is dropped and the surface told to
  // discard it before the resize, so that render_frame cannot draw into an image of the previous
  // size.
  if (t.held_frame) {
    t.held_frame.reset();
    t.surface.surface.discard();
  }
  const bool timed = perf::enabled();
  const auto start = Clock::now();
  t.surface.resize(gpu_, width, height);
  if (timed) {
    perf::sample("resize.configure.us",
                 static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
  }
  return true;
}

namespace {
// Takes the fonts out for a preparation and puts them back.
struct FontLoan {
  // The reference is bound first and the pointer then moved out, which leaves the host's slot null
  // for the life of the loan. A second loan taken meanwhile would find the slot null and panic.
  FontLoan(std::unique_ptr<text_engine::FontSystem>& slot) : slot_(slot), fonts_(std::move(slot)) {
    if (!fonts_) base::panic("boot clones the fonts");
  }
  // Running in the destructor returns the fonts on every way out of the scope, an exception
  // included.
  ~FontLoan() { slot_ = std::move(fonts_); }  // a set that appeared meanwhile is dropped
  std::unique_ptr<text_engine::FontSystem>& slot_;
  std::unique_ptr<text_engine::FontSystem> fonts_;
};
}  // namespace

void RenderHost::prepare_sheet(TargetId id, std::uint32_t width, std::uint32_t height) {
  configure_target(id, width, height);
  RenderTarget& t = target(id);
  // The preparation draws nothing: a target let go stays so until a frame draws.
  if (t.surface.has_targets() && !t.surface.depth_view) base::panic("dashboard windows carry depth (gpu_spec_of)");
  // The loan is a named local so that it lasts through prepare_frame; as a temporary it would end
  // at once and put the fonts back before the preparation ran.
  FontLoan loan(fonts);
  prepare_frame(*shared_, t.renderer, false, shared_->prepared_fill.value_or(false));
}

void RenderHost::prepare_viewer(TargetId id, std::uint32_t width, std::uint32_t height, bool fill_cut, bool fill_flag) {
  configure_target(id, width, height);
  RenderTarget& t = target(id);
  // Missing targets are accepted, because render_frame makes them again before it draws. Only a
  // surface that has targets but no depth view breaks the rule.
  if (t.surface.has_targets() && !t.surface.depth_view) base::panic("dashboard windows carry depth (gpu_spec_of)");
  {
    FontLoan loan(fonts);
    prepare_frame(*shared_, t.renderer, fill_cut, fill_flag);
  }
  // Labels whose rasterised form is missing or outdated would be rasterised
  // here; without a glyph rasteriser there is nothing to rasterise into.
}

void RenderHost::apply_command(const HostCommand& command) { dashboard_gfx::apply_command(*shared_, command); }

std::vector<ExtentSummary> RenderHost::extent_summaries(TargetId id) const {
  std::vector<ExtentSummary> out;
  const RenderTarget* t = find(id);
  // An unknown id yields an empty list, the same answer as a target without extents.
  // extents_signature tells the two apart by returning 0 for the unknown id.
  if (!t) return out;
  for (const auto& e : t->renderer.extents) {
    out.push_back({e.id, e.width, e.height, e.density, e.kind, e.retarget.has_value()});
  }
  return out;
}

// Folds each extent's fields, in list order, into one 64-bit hash, so a reordering counts as a
// change too. publish_shared compares it with the last one published; a field left out here could
// change without being mirrored.
std::uint64_t RenderHost::extents_signature(TargetId id) const {
  if (!find(id)) return 0;
  std::uint64_t h = base::kFnv64Offset;
  for (const auto& s : extent_summaries(id)) {
    h = base::fnv1a64_word(h, s.id);
    h = base::fnv1a64_word(h, s.width);
    h = base::fnv1a64_word(h, s.height);
    // The exact bits of the density are hashed, so even the smallest change in the float alters
    // the signature.
    h = base::fnv1a64_word(h, std::bit_cast<std::uint32_t>(s.density));
    // The pending flag is packed in beside the kind as the value 2: kind 1 hashes as 1 when
    // settled and as 3 while a retarget is pending.
    h = base::fnv1a64_word(h, static_cast<std::uint64_t>(s.kind | (s.retarget_pending ? 2 : 0)));
  }
  // The closing word is folded in for an empty list as well, so a target without extents does not
  // hash to the bare starting value.
  return base::fnv1a64_word(h, 1);
}

void RenderHost::publish_shared(std::mutex& lock, HostMirror& shared, const std::vector<TargetId>& windows) const {
  // One lock covers the whole loop, so a reader holding the same lock sees wake flags and extent
  // lists of all the listed windows from a single pass.
  std::lock_guard guard(lock);
  for (TargetId id : windows) {
    const RenderTarget* t = find(id);
    if (!t) base::panic(fmt::format("no target {} on this host", target_debug(id)));
    WakeFlags& flags = shared.wake_flags[id];
    const bool not_idle = !t->wake.is_idle();
    // The flags are written only when the target crosses between idle and not idle. Idle to At
    // sets mirrored and blocked; At to Occluded changes nothing; the return to Idle clears both
    // and also ui_occluded. Writing on every call would overwrite what the other thread set in
    // between.
    if (not_idle != flags.mirrored) {
      flags.mirrored = not_idle;
      flags.blocked = not_idle;
      if (!not_idle) flags.ui_occluded = false;
    }
    ExtentMirror& extents = shared.extent_lists[id];
    const std::uint64_t sig = extents_signature(id);
    // List and signature are replaced together under the lock. A new mirror entry starts with
    // signature 0 and an empty list.
    if (sig != extents.signature) {
      extents.signature = sig;
      extents.list = extent_summaries(id);
    }
  }
}

std::vector<WakeCandidate> RenderHost::wake_candidates(const std::vector<LoopWindow>& loop_windows,
                                                       const std::vector<TargetId>& exclude,
                                                       const std::function<bool(TargetId)>& has_last_packet) const {
  std::vector<WakeCandidate> out;
  for (const auto& lw : loop_windows) {
    if (std::find(exclude.begin(), exclude.end(), lw.window) != exclude.end()) continue;
    const RenderTarget* t = find(lw.window);
    if (!t) base::panic(fmt::format("no target {} on this host", target_debug(lw.window)));
    WakeCandidate c{lw.window};
    // An occluded target skips this block and is still added below with its default values, so
    // each window that is not excluded has an entry. The packet callback is not asked for occluded
    // windows.
    if (t->wake.kind != WakeState::Kind::Occluded) {
      const bool packet = has_last_packet(lw.window);
      c.flag_a = lw.flag_a && packet;
      c.flag_b = lw.flag_b && packet;
      if (packet && t->wake.kind == WakeState::Kind::At) c.deadline = t->wake.at;
    }
    out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------- acquire

std::optional<gpu::SurfaceFrame> RenderHost::acquire(RenderTarget& t, Instant now, Duration retry) {
  auto r = t.surface.surface.acquire();
  switch (r.status) {
    case gpu::SurfaceStatus::Success:
    // A suboptimal image can still be drawn to and presented, so it counts as success.
    case gpu::SurfaceStatus::Suboptimal:
      t.wake = WakeState::idle();
      return r.frame;
    case gpu::SurfaceStatus::Outdated:
    case gpu::SurfaceStatus::Lost:
      // Reconfigures at the unchanged size, which is what revives an outdated or lost surface.
      // resize_target would not do here, since it returns early when the size is the same.
      t.surface.resize(gpu_, t.surface.width(), t.surface.height());
      t.wake = WakeState::at_instant(now + retry);
      return std::nullopt;
    case gpu::SurfaceStatus::Occluded:
      // No retry instant is set: polling a hidden window gains nothing, and wake_candidates gives
      // such a target no deadline.
      t.wake = WakeState::occluded();
      return std::nullopt;
    case gpu::SurfaceStatus::Timeout:
    case gpu::SurfaceStatus::Validation:
      std::fprintf(stderr, "surface error: %s\n", gpu::surface_status_name(r.status));
      t.wake = WakeState::at_instant(now + retry);
      return std::nullopt;
  }
  return std::nullopt;
}

// Takes the surface image for a coming frame ahead of time and parks it in held_frame, where
// render_frame picks it up. The result is the wait in milliseconds and the scene clock just after
// it; it is empty when holding is off, when an image is already held, or when the acquire failed.
std::optional<std::pair<float, double>> RenderHost::pre_acquire(TargetId id) {
  // Cleared before the early returns, so a call that acquires nothing does not leave an older span
  // behind.
  next_acquire.reset();
  RenderTarget& t = target(id);
  if (!hold_frames || t.held_frame) return std::nullopt;
  const auto start = Clock::now();
  auto frame = acquire(t, start, frame_period);
  const auto end = Clock::now();
  if (trace_timings) next_acquire = std::pair{start, end};
  if (!frame) return std::nullopt;
  t.held_frame = frame;
  return std::pair{ms_since(start, end), scene::now()};
}

// ---------------------------------------------------------------- render_frame

FrameReport RenderHost::render_frame(TargetId id, const FramePacket& packet, double scene_ms) {
  // 1
  if (trace_timings) timings = FrameTimings{};
  // These are reset at the start because the function has several exits. late_acquire_ms and its
  // clock value are not reset, so they describe this frame only while late_acquired is true.
  last_submit_at.reset();
  late_acquired = false;
  // 2-3
  const bool primary = !targets_.empty() && targets_.front()->window_id == id;
  RenderTarget& t = target(id);
  // The size stays valid for the whole frame, because an acquire that reconfigures the surface
  // does so at the same width and height.
  const auto [w, h] = t.size();
  FrameReport report;
  // 4
  std::optional<gpu::SurfaceFrame> frame;
  // The exchange empties the slot, so one image cannot be used for two frames and pre_acquire may
  // fetch the next.
  if (hold_frames && t.held_frame) frame = std::exchange(t.held_frame, std::nullopt);
  // 5: the guard acquire, while the previous acquire left the target waiting
  if (!frame && !t.wake.is_idle()) {
    const auto start = Clock::now();
    frame = acquire(t, start, frame_period);
    const auto end = Clock::now();
    if (trace_timings) {
      timings.acquire = std::pair{start, end};
      timings.acquire_kind = "guard";
    }
    // Giving up here, before an encoder exists, avoids recording a frame that cannot be shown. The
    // report keeps drawn false, and a pending read-back request stays set for a later frame.
    if (!frame) {
      ++guard_refused;
      perf::count("acquire.guard_refused", 1);
      return report;
    }
    report.acquire_ms = ms_since(start, end);
  }
  report.drawn = true;
  // 6-7
  const auto frame_start = Clock::now();
  auto& device = gpu_.device;
  auto encoder = device.create_command_encoder("frame");
  std::optional<std::uint32_t> clock_slot;
  t.timestamp_writes.reset();
  if (t.gpu_clock) {
    clock_slot = t.gpu_clock->begin_frame(encoder);
    // Slots lie eight query indices apart. For slot 2 the recorded passes start at index 18, and
    // the final pass below uses 17.
    if (t.gpu_clock->enabled() && clock_slot) t.timestamp_writes = TimestampWrites{t.gpu_clock->query_set(), 8 * *clock_slot + 2};
  }
  // 8: a target let go while its window showed nothing is made again
  t.surface.ensure_targets(gpu_);
  if (!t.surface.depth_view) base::panic("dashboard windows carry depth (gpu_spec_of)");
  // The context takes the views only after ensure_targets has run, since that call may just have
  // created them.
  BuilderContext ctx{device, t.surface.msaa_view.get(), t.surface.depth_view->get(), w, h, t.readback_requested};
  // 9
  const auto* viewer = std::get_if<ViewerFrame>(&packet);
  const dashboard_scene::CardsScene* cards =
      viewer && viewer->viewer_scene ? std::get_if<dashboard_scene::CardsScene>(&viewer->viewer_scene->content) : nullptr;
  if (cards) {
    // The direct set steps the glyph ladder once per frame before any
    // record reads it; without a glyph rasteriser only pictures draw.
    t.renderer.timestamps.reset();
    if (t.timestamp_writes) t.renderer.timestamps = TimestampSlot{t.timestamp_writes->query_set, t.timestamp_writes->base};
    if (shared_->ladder) ensure_direct_set(*shared_, nullptr, cards->picture == 0, cards->flags.fill_legacy);
    // The deck of slides over the viewer, posed at this frame's time.
    const std::optional<DeckInput> deck = viewer->deck ? std::optional<DeckInput>(deck_input(*viewer->deck)) : std::nullopt;
    report.builder = record_dashboard_frame(*shared_, t.renderer, *cards, scene_ms, ctx, encoder, ctx.msaa_view,
                                            deck ? &*deck : nullptr);
    // The glyph atlas's figures since the main window's last frame, for
    // the viewer's periodic line.
    if (render_core::GlyphLadder* ladder = shared_->direct ? shared_->direct->ladder : shared_->ladder.get();
        primary && ladder) {
      const render_core::LadderStats ls = ladder->take_stats();
      dashboard_scene::RenderFigures& fig = report.builder.figures;
      fig.rung_misses = ls.requests;
      fig.glyphs_landed = ls.placed;
      fig.worker_us = ls.raster_us;
      fig.atlas_seen = true;
      fig.mask_side = ls.mask_size;
      fig.colour_side = ls.color_size;
      fig.cells = ls.resident;
      fig.evictions = ls.evictions;
      fig.parked = ls.deferred;
      fig.refused = ls.refused;
    }
    // An animating scene keeps the render side drawing on its own; so does
    // a deck whose slides are still moving.
    if (const auto channel = viewer->viewer_scene->active_channel(scene_ms)) {
      report.builder.live_animation = std::string(*channel);
      // The wake reasons by channel, for the render line.
      const std::optional<std::size_t> index = dashboard_scene::channel_index(*channel);
      TAVRIN_ASSERT(index && *index < report.channel_tally.size(), "an animation channel of the table");
      ++report.channel_tally[*index];
    } else if (viewer->deck && viewer->deck->motion && viewer->deck->motion->tween.runs(scene_ms)) {
      // The deck is reported only when no scene channel is active. Either value is enough to mark
      // the frame as animating.
      report.builder.live_animation = "deck";
    }
  } else if (viewer) {
    report.builder = record_dashboard_frame(*shared_, t.renderer, *viewer, scene_ms, ctx, encoder, t.timestamp_writes);
    // A stage without a viewer scene has no poses, so no channel animates.
  } else if (const auto& sheet = std::get<SheetFrame>(packet); sheet.picture) {
    report.builder = record_body_frame(*shared_, t.body, sheet, ctx, encoder, t.timestamp_writes);
  } else {
    report.builder = record_sheet_frame(*shared_, t.renderer, sheet, ctx, encoder, t.timestamp_writes);
  }
  // 10
  if (primary && viewer && shared_->deck_snapshot_requested) {
    // The request is spent by the first main-window viewer frame that sees it.
    shared_->deck_snapshot_requested = false;
    const auto [view, slot] = t.renderer.deck_snapshot.ensure(device, w, h, gpu_.surface_format, t.renderer.deck_quads);
    t.renderer.snapshot_slot = slot;
    // The pass contains no draws. Load keeps the multisampled picture, the end of the pass
    // resolves it into the snapshot, and Store preserves it for the passes that follow. The
    // overlay and head-up display come later, in the final pass, and so are not part of the
    // snapshot.
    gpu::ColorAttachment ca{.view = t.surface.msaa_view.get(), .resolve_target = view, .load = gpu::LoadOp::Load,
                            .store = gpu::StoreOp::Store};
    encoder.begin_render_pass({.label = "deck snapshot", .color_attachments = {&ca, 1}}).end();
    report.deck_snapshots += 1;
    report.deck_snapshot_drawn = true;
    report.deck_snapshot_key = t.renderer.deck_snapshot.next_key();
    report.deck_snapshot_width = w;
    report.deck_snapshot_height = h;
  }
  // The labels the main window shows with this frame (key, value): the
  // render loop passes on the ones no earlier report listed.
  if (primary && viewer)
    for (const auto& [key, label] : shared_->labels)
      if (label) report.builder.labels.emplace_back(key, label->value);
  // 11
  if (viewer) record_viewer_overlay(*shared_, t.renderer, *viewer, ctx);
  // Has to run before the read-back decision below, because head-up text that is still owed sets
  // work_pending and so counts as unfinished work there.
  if (viewer && primary && prepare_hud(*shared_, t.renderer, *viewer, ctx)) report.builder.work_pending = true;
  // The scene's own head-up display record (rects and direct ops), drawn in
  // the final pass of the main window.
  const bool scene_hud = cards && primary && cards->hud_body;
  if (cards && primary) prepare_hud(*shared_, t.renderer, *cards, ctx, cards->window.scale);
  // 12: golden read-back
  gpu::Owned<gpu::Buffer> golden_buffer;
  // Both owners are declared outside the branch since the recorded commands need them until after
  // the submit. A filled golden_buffer also tells the later step that there is something to read.
  gpu::Owned<gpu::TextureView> golden_view;
  // A width of 100 needs 400 bytes and gets (100 + 63) / 64 * 256 = 512; a width of 1920 needs
  // 7680 and gets exactly that. Texture-to-buffer copies require rows aligned to 256 bytes.
  const std::uint32_t row_pitch = readback_row_pitch(w);
  // A frame that still owes glyphs (a stand-in rung drawn while the right
  // one rasters) or records is not the picture the caller asked for: the
  // read-back waits for a complete frame, for a bounded while
  // (`kReadbackPatience`).
  const bool owing = report.builder.more_pending || report.builder.work_pending;
  // Set only on the first postponed frame, so the elapsed time counts from the start of the wait.
  if (t.readback_requested && owing && !t.readback_waiting_since) t.readback_waiting_since = Clock::now();
  // The wait goes on while either limit is unspent. At 60 frames a second 240 frames pass in 4 s
  // and the 15 s rule decides; at 10 a second they take 24 s and the frame count decides.
  const bool patient = t.readback_waited < kReadbackPatience ||
                       (t.readback_waiting_since && Clock::now() - *t.readback_waiting_since < kReadbackPatienceTime);
  if (t.readback_requested && owing && patient) {
    // The request flag is left set, so the next frame tries again.
    ++t.readback_waited;
    report.readback_postponed = true;
  } else if (t.readback_requested) {
    if (owing)
      std::fprintf(stderr, "[dashboard-gfx] read-back: the frame still owes work after %u frames; taken as it is\n",
                   t.readback_waited);
    t.readback_requested = false;
    t.readback_waited = 0;
    t.readback_waiting_since.reset();
    auto tex = device.create_texture({.label = "golden resolve", .width = w, .height = h, .mip_level_count = 1,
                                      .sample_count = 1, .format = gpu_.surface_format,
                                      .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    golden_view = {device, device.create_view(tex, {.label = "golden resolve"})};
    // Another pass without draws: it resolves the picture as it stands into a single-sample
    // texture, which can then be copied to a buffer. Multisampled textures cannot be copied that
    // way.
    gpu::ColorAttachment ca{.view = t.surface.msaa_view.get(), .resolve_target = golden_view.get(),
                            .load = gpu::LoadOp::Load, .store = gpu::StoreOp::Store};
    encoder.begin_render_pass({.label = "golden", .color_attachments = {&ca, 1}}).end();
    golden_buffer = {device, device.create_buffer({.label = "golden readback",
                                                   .size = std::uint64_t(row_pitch) * h,
                                                   .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst,
                                                   .mapped_at_creation = false})};
    encoder.copy_texture_to_buffer(tex, 0, w, h, golden_buffer.get(), 0, row_pitch);
    device.destroy(tex);  // the view keeps it until the frame is done
  }
  // 13
  report.record_ms = ms_since(frame_start);
  // 14: the late acquire
  if (!frame) {
    // Reached when no image was held and the target was idle. Acquiring after the recording keeps
    // the surface image in hand for a shorter time.
    const auto start = Clock::now();
    frame = acquire(t, start, frame_period);
    const auto end = Clock::now();
    if (trace_timings) {
      timings.acquire = std::pair{start, end};
      timings.acquire_kind = "late";
    }
    if (frame) {
      late_acquired = true;
      late_acquire_ms = ms_since(start, end);
      late_acquire_clock_ms = scene::now();
      report.acquire_ms = late_acquire_ms;
    } else {
      // There will be no final pass, so the clock's slot is abandoned instead of closed. This must
      // come before the submit, which consumes the encoder.
      if (t.gpu_clock) t.gpu_clock->abandon_frame(encoder);
      const auto finish_start = Clock::now();
      const auto finish_end = Clock::now();  // recording ends with the encoder; nothing to finish
      // The commands are submitted even without an image to show, so the work already recorded
      // into textures and buffers still runs. No serial is taken, and last_submit_at stays empty.
      device.submit(std::move(encoder));
      const auto submit_end = Clock::now();
      if (trace_timings) {
        timings.finish = std::pair{finish_start, finish_end};
        timings.submit = std::pair{finish_end, submit_end};
      }
      if (t.gpu_clock) t.gpu_clock->request_maps();
      report.acquire_ms = ms_since(start);
      report.submitted_unpresented = true;
      report.presented = false;
      report.total_ms = ms_since(frame_start);
      return report;  // the golden buffer goes unread
    }
  }
  // 15: the final pass resolves into the surface frame
  gpu::Owned<gpu::TextureView> frame_view{device, device.create_view(frame->texture, {.label = "surface frame"})};
  {
    // Load is essential: the scene is already in the multisampled target, and this pass only adds
    // to it before resolving. For a window other than the main one it draws nothing and the
    // resolve is its whole effect.
    gpu::ColorAttachment ca{.view = t.surface.msaa_view.get(), .resolve_target = frame_view.get(),
                            .load = gpu::LoadOp::Load, .store = gpu::StoreOp::Store};
    std::optional<gpu::PassTimestampWrites> tw;
    const bool clock_passes = primary && t.gpu_clock && t.gpu_clock->enabled() && t.gpu_clock->passes_mode() && clock_slot;
    if (clock_passes) tw = gpu::PassTimestampWrites{t.gpu_clock->query_set(), std::nullopt, 8 * *clock_slot + 1};
    auto pass = encoder.begin_render_pass(
        {.label = primary ? "hud" : "resolve", .color_attachments = {&ca, 1}, .timestamp_writes = tw});
    if (primary) {
      if (clock_passes) t.gpu_clock->draw_carrier(pass);
      // The order sets the layering: the overlay lies lowest, the viewer's head-up text over it
      // and the scene's own display on top. The prepared flags guard against drawing what this
      // frame's preparation did not supply.
      if (viewer && viewer->overlay && !viewer->overlay->empty() && t.renderer.overlay_prepared) {
        t.renderer.overlay.draw(pass);
      }
      if (viewer && shared_->ladder && t.renderer.hud_prepared) t.renderer.hud_text.draw(pass, *shared_->ladder);
      if (scene_hud) draw_hud(*shared_, t.renderer, pass);
    }
    pass.end();
  }
  // 16
  if (t.gpu_clock) t.gpu_clock->close_frame(encoder);
  // 17: submit and present
  {
    const auto finish_start = Clock::now();
    const auto after_finish = Clock::now();
    device.submit(std::move(encoder));
    const auto after_submit = Clock::now();
    // The meter is given the time taken before the submit, and last_submit_at stores the same
    // instant, so serial and time describe one submission.
    last_submit_serial = gpu_meter.on_submit(finish_start);
    last_submit_at = finish_start;
    const auto after_register = Clock::now();
    if (t.pre_present) t.pre_present();
    const auto before_present = Clock::now();
    t.surface.surface.present();
    const auto after_present = Clock::now();
    if (trace_timings) {
      timings.finish = std::pair{finish_start, after_finish};
      timings.submit = std::pair{after_finish, after_submit};
      timings.register_serial = std::pair{after_submit, after_register};
      timings.present = std::pair{before_present, after_present};
    }
  }
  frame_view.reset();
  // 18: golden read-back completion
  if (golden_buffer) {
    std::optional<gpu::MapStatus> status;
    const std::uint64_t size = std::uint64_t(row_pitch) * h;
    // The callback writes to a local by reference. That holds because the loop below polls until
    // the status arrives, which also blocks this thread until the GPU has finished the copy.
    device.map_async(golden_buffer.get(), 0, size, [&](gpu::MapStatus s) { status = s; });
    while (!status) device.poll(true);
    if (*status != gpu::MapStatus::Success) {
      std::fprintf(stderr, "[golden] FAILED to map the readback: %s\n", gpu::map_status_name(*status));
      // A failed map leaves no pixels, as a failed read does: the previous
      // frame's pixels must never pass for this one's.
      t.readback.reset();
    } else {
      const bool bgra = gpu_.surface_format == gpu::TextureFormat::Bgra8Unorm ||
                        gpu_.surface_format == gpu::TextureFormat::Bgra8UnormSrgb;
      auto bytes = device.mapped_range(golden_buffer.get(), 0, size);
      if (bytes) {
        // The bytes are copied out because the mapped range ends with the unmap below. Rows keep
        // their padding, so a reader must step by row_pitch and not by width times four.
        t.readback = ReadbackPixels{{bytes->begin(), bytes->end()}, w, h, row_pitch, bgra};
      } else {
        std::fprintf(stderr, "[golden] FAILED to read the readback: %s\n", bytes.error().message.c_str());
        t.readback.reset();
      }
      device.unmap(golden_buffer.get());
    }
    golden_buffer.reset();
  }
  golden_view.reset();
  // 19
  if (t.gpu_clock) {
    // Mapping the timing results can only be asked for after the commands that write them have
    // been submitted.
    t.gpu_clock->request_maps();
    report.gpu_timing = t.gpu_clock->collect();
    auto c = t.gpu_clock->counters();
    report.clock_skipped = c[0];
    report.clock_invalid = c[1];
    report.clock_overlong = c[2];
  }
  // 20
  report.total_ms = ms_since(frame_start);
  report.presented = true;
  return report;
}

// ---------------------------------------------------------------- after_frame

bool after_frame(TargetId window, std::uint64_t generation, FrameReport& report, bool first, bool readback,
                 std::optional<ReadbackPixels> pixels, double t_before, double t_after, bool emit_presented,
                 std::vector<RenderNotice>& notices) {
  // A frame refused by the guard acquire produces no notices, not even for a read-back.
  if (!report.drawn) return false;
  if (report.presented) {
    if (emit_presented) notices.emplace_back(notice::Presented{window, t_before, t_after, generation, first});
    // The pixels are empty when mapping or reading failed, and the notice goes out all the same so
    // that the request gets an answer.
    if (readback) notices.emplace_back(notice::Readback{std::move(pixels), window});
  } else if (readback) {
    // A frame that was recorded but not presented answers the read-back with no pixels, even if
    // the caller passed some in.
    notices.emplace_back(notice::Readback{std::nullopt, window});
  }
  // The notices derived from the report follow the presented and read-back ones. All are appended,
  // so entries already in the list are kept.
  for (auto& n : report_notices(window, report)) notices.push_back(std::move(n));
  return true;
}

}  // namespace dashboard_gfx
