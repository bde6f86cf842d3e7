// The viewer's per-frame update: cut landing, the recording work of the
// frame, the flat record, the wide card titles and the scene handed to the
// render side.
//
// Sections: cut landing; layer records; recording work; card titles; the
// scene.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "base/debug.hpp"
#include "base/num.hpp"
#include "dashboard-scene/budget.hpp"
#include "dashboard/viewer.hpp"
#include "perf/perf.hpp"
#include "text-engine/buffer.hpp"

namespace dashboard {

namespace {

using Steady = std::chrono::steady_clock;

// A body leaving a card: its list joins the card's spares when the card
// held the only reference; otherwise the render side still draws it.
void recycle_body(CardRecord& card, Body& body) {
  if (!body) return;
  if (body.is_unique()) {
    if (auto list = body.try_take()) {
      if (card.spare_lists.size() < 2) {
        list->clear_arrays();
        card.spare_lists.push_back(std::move(*list));
      }
    }
  } else {
    ++card.bodies_shared;
    body.reset();
  }
}

std::array<float, 4> lin4(const ui_paint::Linear& c) { return {c[0], c[1], c[2], c[3]}; }

std::uint32_t swap_rb(std::uint32_t argb) {
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

ui_paint::Linear srgb_linear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {ui_paint::byte_to_linear(r), ui_paint::byte_to_linear(g), ui_paint::byte_to_linear(b), 1.0f};
}

}  // namespace

// ---- Cut landing -----------------------------------------------------------------------------

std::size_t Viewer::land_cuts() {
  const auto now_t = Steady::now();
  std::size_t landed = 0;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    CardRecord& card = cards[i];
    const auto& sink = card.slots[0].sink;
    if (!sink) continue;
    while (auto r = sink->take()) {
      if (!card.cut_in_flight || r->sequence != card.cut_sequence) {
        ++cut_stats.dropped;
        if (!card.fill) card.fill = std::move(r->fill);
        recycle_body(card, r->body);
        continue;
      }
      if (r->failed) {
        // The awaited cut will not come: the card keeps its last picture
        // (or none) and waits for its content's next change.
        card.cut_in_flight = 0;
        card.cut_failed = true;
        ++cut_stats.failed;
        std::fputs(fmt::format("[viewer] the preview cut of panel {} '{}' failed on its worker; the card keeps its "
                               "last picture until its content changes\n",
                               i, base::log_safe(i < dashboards.size() ? dashboards[i].name : std::string(), 120))
                       .c_str(),
                   stderr);
        continue;
      }
      Body old = std::move(card.cut_body);
      card.cut_body = std::move(r->body);
      card.has_cut = true;
      card.cut_in_flight = 0;
      card.cut_ms = float(r->stats.cut_ms);
      const auto& f = r->stats.fill;
      card.cut_grid = {f.cols, f.rows};
      card.cut_covers = {f.opaque_rects, f.interiors, f.whole_occluded, f.whole_pass_cap, f.whole_layer_cap,
                         f.whole_no_interior};
      card.cut_work = {r->stats.pieces, f.passes_total, f.items, f.passes_max};
      if (!card.fill) card.fill = std::move(r->fill);
      recycle_body(card, old);
      ++cut_stats.landings;
      cut_stats.ms_sum += card.cut_ms;
      cut_stats.last_blended = card.cut_body->base_vertices.size();
      cut_stats.last_opaque = card.cut_body->cut_vertices.size();
      for (std::size_t k = 0; k < 6; ++k) cut_stats.cover_sums[k] += card.cut_covers[k];
      ++cut_stats.total;
      ++landed;
      if (r->submitted) {
        const float latency = std::chrono::duration<float, std::milli>(now_t - *r->submitted).count();
        cut_stats.latency_sum += latency;
        if (latency > cut_stats.latency_max) cut_stats.latency_max = latency;  // NaN keeps the old value
        ++cut_stats.latency_count;
      }
      if (card.cut_ms > cut_slow_ms) {
        const auto& c = card.cut_covers;
        const std::string line = fmt::format(
            "[perf] SLOW cut ({}): panel {} '{}' {:.2f} ms | {} blended + {} opaque | {} covers -> {} promoted / {} "
            "smothered / {} capped / {} laddered / {} no interior, {} pieces in a {}x{} grid, {} steps, {} visits "
            "(worst {})\n",
            r->submitted ? "off-thread" : "inline", i,
            base::log_safe(i < dashboards.size() ? dashboards[i].name : std::string(), 120), card.cut_ms,
            cut_stats.last_blended, cut_stats.last_opaque, c[0], c[1], c[2], c[3], c[4], c[5], card.cut_work[0],
            card.cut_grid[0], card.cut_grid[1], card.cut_work[1], card.cut_work[2], card.cut_work[3]);
        std::fputs(line.c_str(), stderr);
      }
    }
  }
  if (landed > 0 && perf::enabled()) perf::count("live.cut.landed", landed);
  return landed;
}

void Viewer::add_render_figures(const dashboard_scene::RenderFigures& f) {
  DirectWindow& w = direct_window;
  w.rebuilds += f.rebuilds;
  w.deferred += f.deferred;
  w.lod_rasters += f.lod_rasters;
  w.lod_ms += f.lod_ms;
  w.thumbnails += f.thumbnails;
  w.flat_builds += f.flat_builds;
  w.flat_ms += f.flat_build_ms;
  render_figures.add(f);
  // The previews' placements go to their slots (the periodic line keeps
  // only the counts).
  render_figures.previews.clear();
  if (!f.previews.empty()) {
    RasterReport r;
    for (const dashboard_scene::CardPlacement& p : f.previews)
      r.previews.push_back(RasterResult{p.id, p.texels[0], p.texels[1], p.texels[2], p.texels[3], p.raster_ms,
                                        p.flag_a, p.flag_b});
    apply_raster_report(r);
  }
}

// ---- Layer records -----------------------------------------------------------------------------

bool LayerRecord::commit(std::span<const render_core::MeshVertex> tail) {
  static_assert(sizeof(render_core::MeshVertex) == sizeof(DrawVertex), "a mesh vertex is a draw vertex's bytes");
  const DrawList& last = *body;
  const std::vector<DrawVertex>& head = next.base_vertices;
  // The vertices to publish are `head` then `tail`, compared with the last
  // list's bytes where they stand.
  auto same_bytes = [](const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; };
  auto same_vertices = [&] {
    const std::vector<DrawVertex>& old = last.base_vertices;
    return old.size() == head.size() + tail.size() &&
           same_bytes(old.data(), head.data(), head.size() * sizeof(DrawVertex)) &&
           same_bytes(old.data() + head.size(), tail.data(), tail.size() * sizeof(DrawVertex));
  };
  auto same_glyphs = [&] {
    const std::vector<DrawGlyph>& a = next.base_glyphs;
    const std::vector<DrawGlyph>& b = last.base_glyphs;
    return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size() * sizeof(DrawGlyph));
  };
  // The cheap fields first: a resized or re-laid frame is told apart before
  // a megabyte of vertices is read.
  if (next.width == last.width && next.height == last.height && next.base_texts == last.base_texts &&
      next.base_images == last.base_images && same_glyphs() && same_vertices())
    return false;
  next.generation = last.generation + 1;
  ++version;
  DrawList published;
  if (DrawList* old = body.unique_mut()) {
    // No one else holds the last list (the render side let it go): its
    // storage carries the new one, so a changing layer does not map and
    // fault in a fresh megabyte each frame. The new body is made while the
    // old one still lives, so its identity differs.
    published.base_vertices = std::move(old->base_vertices);
    published.base_glyphs = std::move(old->base_glyphs);
    published.base_texts = std::move(old->base_texts);
    published.base_images = std::move(old->base_images);
  }
  published.base_vertices.clear();
  published.base_vertices.reserve(head.size() + tail.size());
  published.base_vertices.insert(published.base_vertices.end(), head.begin(), head.end());
  append_vertices(published.base_vertices, tail);
  published.base_glyphs = next.base_glyphs;
  published.base_texts = next.base_texts;
  published.base_images = next.base_images;
  published.width = next.width;
  published.height = next.height;
  published.generation = next.generation;
  body = Body::make(std::move(published));
  return true;
}

void LayerRecord::reset(float width, float height) {
  next.clear_arrays();
  next.width = std::max(width, 1.0f);
  next.height = std::max(height, 1.0f);
  opacity = 1.0f;
}

// ---- Recording work ------------------------------------------------------------------------------

void Viewer::record_step(const RecordPainter& painter, float stage_w, float stage_h, float scale) {
  const std::size_t n = dashboards.size();
  candidates_.resize(n);
  const auto view = view_matrix();
  // With a dashboard open flat (no switch running) or the viewer paused no
  // card is seen: none is recorded or cut, and what they owe waits. The
  // open dashboard's own changes go to its flat record, which marks its
  // card's preview owed for the way back to the ring.
  const ModeState m = mode();
  const bool suppress = cards_hidden();
  // A card flying to flat is recorded flat already (`flat_record`); the
  // preview that recording leaves owed is made once the card is back on
  // the ring, not during the flight (each would undo the other's record).
  const std::optional<std::size_t> opening =
      m.mode == ViewerMode::Selected && open_requested ? selected : std::nullopt;
  auto due = [&](std::size_t i) {
    const CardRecord& c = cards[i];
    const bool owed = c.preview_owed && opening != i;
    return dashboards[i].dirty || c.repaint_owed || owed || (!c.has_cut && !c.cut_in_flight && !c.cut_failed);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const CardRecord& c = cards[i];
    const auto pose = card_pose(i);
    const float z = view[2] * pose.position[0] + view[6] * pose.position[1] + view[10] * pose.position[2] + view[14];
    dashboard_scene::budget::WorkCandidate w;
    w.priority = z;  // nearer cards (larger view-space z) first
    w.cost_ms = c.last_record_ms > 0 ? float(c.last_record_ms) : 1.0f;
    w.due = due(i);
    w.visible = !c.hidden && !suppress;
    w.ranked = true;
    w.gated = true;  // every card passes the facing gate until it is painted
    w.glass = selected && *selected == i && !c.has_cut;
    candidates_[i] = w;
  }
  // The drawer's shown preview competes for the same budget: once it has
  // waited, its estimated cost is kept back from the cards'.
  const PreviewPlan plan = plan_preview(records_pending);
  const float allowance =
      plan.reserved ? std::max(raster_allowance_ms - plan.estimate_ms, 0.0f) : raster_allowance_ms;
  dashboard_scene::budget::select_into(selection_, candidates_, std::size_t(round_robin), std::size_t(raster_budget_k),
                                       std::size_t(glass_cap_g), allowance, carried_candidate);
  round_robin = selection_.cursor;
  carried_candidate = selection_.carried;
  float spent = 0;
  for (std::size_t i : selection_.chosen)
    if (i < n) spent += std::max(candidates_[i].cost_ms, 0.0f);
  std::vector<std::size_t> immediate;
  for (std::size_t i : selection_.chosen) {
    if (i >= n) continue;
    const double ms = record_for_cut(cards[i], dashboards[i], painter, stage_w, stage_h, scale, 0,
                                     buffer_pool.get(), fresh_allocations, fill_legacy);
    frame_record_ms += float(ms);
    ++frame_records;
    ++report_records;
    ++cut_stats.total;
    ++direct_window.records;
    if (perf::enabled()) perf::count("record", 1);
    direct_window.ms += float(ms);
    if (ms > direct_window.worst) direct_window.worst = float(ms);  // NaN keeps the old value
    if (flat_valid && flat_for == dashboards[i].id) flat_valid = false;
    if (ms > 8.0)
      std::fputs(fmt::format("[viewer] SLOW record: panel {} '{}' {:.1f} ms (phase A: {} glyphs, {} raw rect verts)\n",
                             i, base::log_safe(dashboards[i].name, 120), ms, cards[i].last_glyphs,
                             cards[i].last_vertices)
                     .c_str(),
                 stderr);
    dashboards[i].dirty = false;
    cards[i].repaint_owed = false;
    cards[i].preview_owed = false;
    if (selected && *selected == i && !cards[i].has_cut) immediate.push_back(i);
  }
  // Inline cuts land in this frame; pooled ones are taken by the frame loop.
  for (std::size_t i = 0; i < n; ++i) {
    CardRecord& c = cards[i];
    if (!c.pending) continue;
    if (cuts_inline || std::find(immediate.begin(), immediate.end(), i) != immediate.end()) {
      CutRequest req = std::move(*c.pending);
      c.pending.reset();
      land_cut_inline(std::move(req));
    }
  }
  land_cuts();
  // What is left for the next frames: the cards still due once this
  // frame's records and landed cuts are counted.
  for (std::size_t i = 0; i < n; ++i) {
    candidates_[i].due = due(i);
    candidates_[i].glass = selected && *selected == i && !cards[i].has_cut;
  }
  records_pending = dashboard_scene::budget::has_work(candidates_, raster_budget_k != 0);
  record_browser_preview(painter, plan, !selection_.chosen.empty(), spent);
}

float preview_raster_estimate(const CardPlacement& placement, float ms_per_mtexel) {
  const CardPlacement& p = placement;
  const double wanted = p.target_width != 0 && p.target_height != 0
                            ? double(p.target_width) * double(p.target_height)
                            : double(kPreviewTextureWidth) * double(kPreviewTextureHeight);
  const double measured = std::max(double(p.measured_width) * double(p.measured_height), 1.0);
  const double r = p.raster_ms > 0 ? double(p.raster_ms) : 0.0;  // NaN counts as 0
  const double m = ms_per_mtexel > 0 ? double(ms_per_mtexel) : 0.0;
  const double scaled = r * std::max(wanted, 1.0) / measured;
  const double charged = m * std::max(wanted, 1.0) / 1e6;
  return float(charged > scaled ? charged : scaled);
}

Viewer::PreviewPlan Viewer::plan_preview(bool pending_before) {
  PreviewPlan plan;
  const std::optional<std::uint64_t> shown = browser.preview_picture();
  if (!shown) return plan;
  PreviewSlot* slot = preview_slot(*shown);
  if (slot == nullptr || !slot->payload->content || (slot->recorded && !slot->dirty)) return plan;
  plan.slot = slot;
  plan.estimate_ms = preview_raster_estimate(slot->card.placement, gpu_ms_per_mtexel);
  // A first chance, and up to 30 frames behind cards that still have work,
  // leave the cards their whole budget.
  plan.reserved = !(slot->waits == 0 || (slot->waits < 30 && pending_before));
  return plan;
}

bool Viewer::cards_hidden() const {
  const ModeState m = mode();
  return (m.mode == ViewerMode::Flat && !m.switching) || frozen;
}

bool Viewer::change_waits(std::size_t i) const {
  if (!cards_hidden()) return false;
  // The dashboard shown flat is recorded flat (the flat record runs only
  // while the viewer is not paused).
  const ModeState m = mode();
  return !(m.mode == ViewerMode::Flat && !m.switching && !frozen && selected && *selected == i);
}

void Viewer::collect_flat_quads(docking::DashboardContent& content) {
  // Read right after the flat recording: the quads are in the coordinates
  // the content was just painted in (a cut recording paints at origin 0).
  flat_quads.clear();
  for (const docking::Quad& q : content.overlay_quads()) {
    const float a = q.colour[3] * q.alpha;
    if (!(a > 0) || !(q.rect.width >= 1.0f) || !(q.rect.height >= 1.0f)) continue;
    flat_quads.push_back(dashboard_scene::ExtraRect{{q.rect.x, q.rect.y, q.rect.width, q.rect.height},
                                                    {q.colour[0], q.colour[1], q.colour[2], a},
                                                    q.radii});
  }
}

void Viewer::flat_record(const RecordPainter& painter, float scale, bool dirty) {
  const ModeState m = mode();
  const bool usable = !m.switching && selected && *selected < dashboards.size() && texture_flag;
  // A card on its way to flat is recorded flat already during its opening,
  // from the opening's second frame on (the first goes out without the
  // recording's cost: it shows the opening's start). The render side then
  // builds the flat records and asks for their glyphs while the card still
  // flies, so the first frame shown flat has its text; recorded only once
  // the opening has ended, that frame showed the dashboard without its
  // text and the text came a frame or two later.
  const bool opening = usable && m.mode == ViewerMode::Selected && open_requested && open_tween.present() &&
                       open_tween.to == 1.0f;
  opening_frames = opening ? opening_frames + 1 : 0;
  if (!usable || (m.mode != ViewerMode::Flat && !(opening && opening_frames > 1))) return;
  DashboardEntry& e = dashboards[*selected];
  CardRecord& card = cards[*selected];
  if (flat_valid && flat_for == e.id && !dirty && !e.dirty && !card.repaint_owed) return;
  std::vector<DrawList> none;
  DrawList& list = body_mut(flat_body, none, buffer_pool.get(), fresh_allocations);
  const docking::Rect r = content_rect(scale);
  const double ms =
      record_direct(*e.content, painter, r.x, r.y, r.width, r.height, scale, flat_mesh_, flat_overlay_mesh_, list);
  frame_record_ms += float(ms);
  collect_flat_quads(*e.content);
  if (ms > 8.0)
    std::fputs(fmt::format("[viewer] SLOW flat record: panel {} '{}' {:.1f} ms ({} glyphs, {} rect verts)\n",
                           *selected, base::log_safe(e.name, 120), ms, list.base_glyphs.size(),
                           list.base_vertices.size())
                   .c_str(),
               stderr);
  ++direct_records;
  ++cut_stats.total;
  ++direct_window.flat_records;
  if (perf::enabled()) perf::count("record.flat", 1);
  direct_window.flat_ms += float(ms);
  if (ms > direct_window.flat_worst) direct_window.flat_worst = float(ms);
  flat_valid = true;
  flat_for = e.id;
  e.dirty = false;
  card.repaint_owed = false;
  card.preview_owed = true;
}

void Viewer::record_browser_preview(const RecordPainter& painter, const PreviewPlan& plan, bool cards_chosen,
                                    float spent_ms) {
  PreviewSlot* p = plan.slot;
  if (p == nullptr) return;
  // Recorded when its cost was kept back for it, or when the cards have no
  // work left and it fits what they left of the budget.
  const bool fits = !cards_chosen || raster_allowance_ms >= spent_ms + plan.estimate_ms;
  if (!plan.reserved && !(!records_pending && fits)) {
    if (p->waits < std::numeric_limits<std::uint32_t>::max()) ++p->waits;
    return;
  }
  // Laid out at the preview's own size whatever the drawer's picture area
  // is: the render side scales the raster into the area.
  const float texel = float(kPreviewTextureWidth) / kPreviewLayoutWidth;
  const auto start = std::chrono::steady_clock::now();
  std::vector<DrawList> none;
  DrawList& list = body_mut(p->body, none, buffer_pool.get(), fresh_allocations);
  const CutStats stats = record_cut_inline(*p->payload->content, painter, kPreviewLayoutWidth, kPreviewLayoutHeight,
                                           texel, 0, p->card.mesh, list, fill_legacy);
  // The render side rasters a preview again only when its generation moves.
  list.generation = ++p->generation;
  const double elapsed_us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  p->record_ms = stats.cut_ms;
  p->recorded = true;
  p->planned = false;
  p->dirty = false;
  p->waits = 0;
  frame_record_ms += float(stats.cut_ms);
  ++frame_records;
  ++direct_window.records;
  ++cut_stats.total;
  if (perf::enabled()) perf::count("preview record, us", base::saturating_cast<std::uint64_t>(elapsed_us));
  if (stats.cut_ms > 8.0)
    std::fputs(fmt::format("[viewer] SLOW record: PREVIEW {:.1f} ms\n", stats.cut_ms).c_str(), stderr);
}

void Viewer::periodic_report() {
  if (++report_frames <= 119) return;
  // The direct line: the window's recording and cut figures.
  DirectWindow& w = direct_window;
  const std::uint64_t in_flight = cuts_in_flight();
  std::uint64_t boxes = 0;
  for (const CardRecord& c : cards)
    if (c.slots[0].sink) boxes += c.slots[0].sink->replacements();
  const std::uint64_t allocs = fresh_allocations - w.allocations_at_last;
  // The cut figures of this window: the running totals less the totals at
  // the last report (the latency's maximum is the running one).
  CutTotals k = cut_stats;
  for (std::size_t i = 0; i < 6; ++i) k.cover_sums[i] -= cut_at_report.cover_sums[i];
  k.ms_sum -= cut_at_report.ms_sum;
  k.landings -= cut_at_report.landings;
  k.dropped -= cut_at_report.dropped;
  k.latency_sum -= cut_at_report.latency_sum;
  k.latency_count -= cut_at_report.latency_count;
  // The render side's glyph figures since the last report, taken and zeroed.
  const dashboard_scene::RenderFigures g = std::exchange(render_figures, dashboard_scene::RenderFigures{});
  const bool any = w.records != 0 || w.ms != 0 || k.landings != 0 || k.dropped != 0 || w.flat_records != 0 ||
                   w.flat_builds != 0 || w.lod_rasters != 0 || w.thumbnails != 0 || w.rebuilds != 0 ||
                   w.deferred != 0 || allocs != 0 || in_flight != 0;
  if (any) {
    const float mean = k.latency_count > 0 ? k.latency_sum / float(k.latency_count) : 0.0f;
    std::fputs(
        fmt::format("[viewer] direct: {} record(s) {:.1f} ms (worst {:.1f}; cut {:.2f} ms, last lanes {} opaque / {} "
                    "blended verts; covers {} -> {} promoted / {} smothered / {} capped / {} laddered / {} no "
                    "interior; cut latency {:.2f} mean / {:.2f} max ms over {}; landings {} dropped {} (boxes {} "
                    "over their lives); cuts in flight {}; cuts {}; alloc {}) | flat {} record(s) + {} build(s) "
                    "{:.1f} ms (worst {:.1f}; {} ops of {} glyphs; rail {} ops) | lod rasters {} / {:.1f} ms, "
                    "thumbnails {} | {} rebuild(s), {} deferred | rung.miss {} landed {} ({:.1f} us/glyph on the "
                    "worker) | atlas {}x{} mask + {}x{} color, {} cells, {} eviction pass(es), {} parked, {} "
                    "refused\n",
                    w.records, w.ms, w.worst, k.ms_sum, k.last_opaque, k.last_blended, k.cover_sums[0],
                    k.cover_sums[1], k.cover_sums[2], k.cover_sums[3], k.cover_sums[4], k.cover_sums[5], mean,
                    k.latency_max, k.latency_count, k.landings, k.dropped, boxes, in_flight,
                    cuts_inline ? "inline" : "pool", allocs, w.flat_records + w.flat_builds == 0 ? 0 : w.flat_records,
                    w.flat_builds, w.flat_ms, w.flat_worst, flat_body ? flat_body->base_vertices.size() / 6 : 0,
                    flat_body ? flat_body->base_glyphs.size() : 0, layers[0].body->base_vertices.size() / 6,
                    w.lod_rasters, w.lod_ms, w.thumbnails, w.rebuilds, w.deferred, g.rung_misses, g.glyphs_landed,
                    g.worker_us / float(std::max<std::uint32_t>(g.glyphs_landed, 1)), g.mask_side, g.mask_side,
                    g.colour_side, g.colour_side, g.cells, g.evictions, g.parked, g.refused)
            .c_str(),
        stderr);
  }
  cut_at_report = cut_stats;
  w = DirectWindow{};
  w.allocations_at_last = fresh_allocations;
  const bool muted = texture_flag && direct_draw;
  if (report_records != 0 && !muted) {
    const ModeState m = mode();
    const bool flat = m.mode == ViewerMode::Flat && !m.switching;
    const std::string in_3d =
        flat ? std::string() : fmt::format(" -- IN 3D: contents reporting changed() (budget {} per frame)", raster_budget_k);
    std::fputs(fmt::format("[viewer] {} panel records in the last {} frames{} | {} extent retargets, {} kits live, {} "
                           "textures pending\n",
                           report_records, report_frames, in_3d, extent_retargets, render_kits_live,
                           render_textures_pending)
                   .c_str(),
               stderr);
  }
  report_records = 0;
  report_frames = 0;
  extent_retargets = 0;
}

// ---- Card titles ----------------------------------------------------------------------------------

void Viewer::record_titles(const RecordPainter& painter, float stage_w) {
  const docking::DockLook look = dashboards.empty() ? current_style() : dashboards.front().content->look();
  const float m = look.half_gap, g = look.content_metrics[2];
  const float h = metrics.card_title_line();
  std::vector<DrawList> none;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    DrawList& list =
        body_mut(cards[i].slots[1].body, none, buffer_pool.get(), fresh_allocations);
    text_engine::Buffer b(text_engine::Metrics{metrics.card_title_size(), h});
    b.set_text(dashboards[i].name, text_engine::Attrs{});
    b.shape(painter.fonts);
    append_glyphs(b, 2 * m + g, (48 - h) / 2, 1, ui_paint::Rect{0, 0, std::max(stage_w, 1.0f), 48},
                  look.content_text_colour, list.base_glyphs);
    list.width = std::max(stage_w, 1.0f);
    list.height = 60;
    ++list.generation;
    cards[i].title_recorded = true;
  }
}

// ---- The scene ----------------------------------------------------------------------------------

namespace {

// Takes a list's storage out of the scene being refilled, emptied.
template <class T>
std::vector<T> reuse_list(std::vector<T>& from) {
  std::vector<T> out = std::move(from);
  out.clear();
  return out;
}

}  // namespace

void Viewer::update_frame(dashboard_scene::Scene& scene, const RecordPainter& painter, std::uint64_t window_id,
                          std::uint32_t width_px, std::uint32_t height_px, float scale) {
  using namespace dashboard_scene;
  const float s = scale > 0 ? scale : 1.0f;
  // 1-2. Stage and its size.
  const docking::Rect stage_rect = content_rect(s);
  frame_record_ms = 0;
  frame_records = 0;
  if (stage_rect.width != stage_size[0] || stage_rect.height != stage_size[1]) {
    stage_size = {stage_rect.width, stage_rect.height};
    for (DashboardEntry& e : dashboards) e.dirty = true;
    chrome_dirty = true;
  }
  // 3. Raster extents and the deep zoom boost.
  raster_step(stage_rect.width, stage_rect.height, s);
  // 4. Wide title labels.
  if (s != last_scale) {
    last_scale = s;
    chrome_dirty = true;
  }
  const bool titles_ran = chrome_dirty;
  if (chrome_dirty) {
    ++chrome_records;
    chrome_dirty = false;
    if (perf::enabled()) perf::count("chrome.recorded", 1);
    record_titles(painter, stage_rect.width);
  }
  // 6. Label pills.
  record_pills(painter, titles_ran);
  // 7. The New dashboard card's title, with the titles.
  if (titles_ran) {
    std::vector<DrawList> none;
    DrawList& list = body_mut(new_card_body, none, buffer_pool.get(), fresh_allocations);
    text_engine::Buffer b(text_engine::Metrics{44, 54});
    b.set_text("New dashboard", text_engine::Attrs{});
    b.shape(painter.fonts);
    const std::uint32_t colour =
        dashboards.empty() ? theme_record.at(38).argb() : dashboards.front().content->look().content_text_colour;
    append_glyphs(b, 0, 3, 1, ui_paint::Rect{0, 0, new_card_title_width + 3, 60}, colour, list.base_glyphs);
    list.width = std::max(new_card_title_width + 3, 1.0f);
    list.height = 60;
    ++list.generation;
    new_card_recorded = true;
  }
  // 8, 10. Recording work and the flat record (the open dashboard's dirty
  // mark is read first: the preview recording clears it).
  const bool open_dirty = selected && *selected < dashboards.size() && dashboards[*selected].dirty;
  record_step(painter, stage_rect.width, stage_rect.height, s);
  flat_record(painter, s, open_dirty);
  // 9. The periodic report.
  periodic_report();

  // 13. Chrome; 13-17. the other layer records, each reset and committed
  // every frame.
  const std::array<float, 2> logical{width_px / s, height_px / s};
  std::uint32_t commits = 0;
  {
    const ModeState fm = mode();
    const bool flat_now = fm.mode == ViewerMode::Flat && !fm.switching && selected && *selected < dashboards.size();
    const float open_v = open_tween.present() ? open_tween.value_at(now()) : 0.0f;
    const float footer_alpha = frozen ? 0.0f : 1.0f - open_v;
    commits += paint_chrome(painter, s, logical, flat_now ? dashboards[*selected].id : 0,
                            flat_now ? *selected : 0, footer_alpha);
    commits += paint_layers(painter, s, logical);
  }

  // 18. The scene. Every value starts afresh; the lists keep the storage
  // of the scene handed in.
  CardsScene c;
  if (CardsScene* old = std::get_if<CardsScene>(&scene.content)) {
    c.cards = reuse_list(old->cards);
    c.tagged = reuse_list(old->tagged);
    c.channels.transition.poses = reuse_list(old->channels.transition.poses);
    c.text_items = reuse_list(old->text_items);
    c.extra_rects = reuse_list(old->extra_rects);
    c.keyed = reuse_list(old->keyed);
    c.preview_items = reuse_list(old->preview_items);
  }
  const double t = now();
  const ModeState m = mode();
  const bool flat = m.mode == ViewerMode::Flat && !m.switching && selected && *selected < dashboards.size();
  if (flat) c.open = dashboards[*selected].id;
  c.recording = RecordCounters{frame_record_ms, frame_records, commits, std::uint32_t(direct_records - direct_seen)};
  direct_seen = direct_records;
  // The animation block.
  Channels& ch = c.channels;
  if (selected && open_tween.present()) open_tween.index = *selected;
  fill_animation_block(ch);
  ch.transition.pair_a = {transition ? transition->from_radius : ring_radius(), ring_radius()};
  ch.transition.pair_b = {transition ? transition->from_arrangement : arrangement_blend(), layout->is_flat() ? 0.f : 1.f};
  // Cards.
  // Each list of the scene is sized once: an idle frame makes one block
  // per list, never a growth chain.
  c.cards.reserve(dashboards.size());
  ch.transition.poses.reserve(dashboards.size());
  c.tagged.reserve(10);
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    const CardRecord& card = cards[i];
    SceneCard sc;
    sc.raster = i < raster_requests.size() ? raster_requests[i] : RasterRequest{};
    sc.presence = card.presence;
    sc.key = dashboards[i].id;
    if (card.has_cut) sc.layer0 = card.cut_body;
    if (card.title_recorded) sc.layer1 = card.slots[1].body;
    if (card.pill_recorded) {
      sc.layer2 = card.slots[2].body;
      sc.layer3 = card.slots[3].body;
      sc.layer4 = card.slots[4].body;
    }
    if (i < labels.size()) {
      sc.pill_a = labels[i].presence;
      sc.pill_b = labels[i].highlight;
    }
    sc.pill_width = card.pill_width;
    const docking::DockLook& look = dashboards[i].content->look();
    sc.look = LookWords{reinterpret_cast<std::uintptr_t>(&look), look.content_text_colour};
    sc.flags = card.hidden ? 1 : 0;
    const bool dragged = card_drag.active && card_drag.id == dashboards[i].id;
    const dashboard_scene::CardPose to = dragged ? card_pose(i) : target_pose(i);
    PoseBlend blend{0, {}, to};
    if (transition)
      for (const CapturedPose& cp : transition->poses)
        if (cp.id == dashboards[i].id) {
          blend = PoseBlend{1, cp.pose, to};
          break;
        }
    ch.transition.poses.push_back(blend);
    c.cards.push_back(std::move(sc));
  }
  if (new_card_shown) {
    ch.transition.extra = PoseBlend{transition && transition->new_card_pose ? 1u : 0u,
                                    transition && transition->new_card_pose ? *transition->new_card_pose : dashboard_scene::CardPose{},
                                    target_pose(dashboards.size())};
    c.ghost = GhostValues{stage_rect.width, stage_rect.height + 48, chrome_records, new_card_fade,
                          new_card_title_width + 3};
    if (new_card_recorded) c.ghost_body = new_card_body;
  } else {
    c.ghost.tween = Tween::absent();
  }
  // Window and stage.
  c.window = WindowValues{window_id, 0, width_px, height_px,
                          Rect4{viewport.x + metrics.rail_width(), viewport.y, std::max(viewport.w - metrics.rail_width(), 1.f),
                                std::max(viewport.h, 1.f)},
                          s};
  c.stage = StageValues{Rect4{stage_rect.x, stage_rect.y, stage_rect.width, stage_rect.height}, stage_extent,
                        std::uint32_t(selected.has_value() || switch_tween.kind != 255)};
  // Colours.
  const ui_paint::Theme& th = theme_record;
  const ui_paint::Linear stage_ref = th.at(14).linear();
  const ui_paint::Linear bar = ui_paint::luminance(th.at(10).linear()) > ui_paint::luminance(stage_ref)
                                   ? th.at(10).linear()
                                   : th.at(11).linear();
  const std::uint32_t text_colour =
      dashboards.empty() ? th.at(38).argb() : dashboards.front().content->look().content_text_colour;
  c.colours.surface = lin4(th.at(9).linear());
  c.colours.stage = lin4(stage_clear);
  c.colours.pill = lin4(bar);
  c.colours.accent = lin4(th.at(25).linear());
  c.colours.clear = lin4(ui_paint::luminance(stage_ref) < 0.2f ? srgb_linear(6, 6, 8) : srgb_linear(60, 52, 44));
  c.colours.packed_a = swap_rb(text_colour);
  c.colours.packed_b = swap_rb(th.at(38).argb());
  c.picture = direct_draw && texture_flag ? 0 : 1;
  c.label_metrics = label_metric_values();
  c.label_buttons = label_buttons ? 1 : 0;
  c.flags = SceneFlags{open_requested, fill_legacy, frozen,
                       live || preview_pending || records_pending || report_flag != 0};
  // Bodies: the flat recording while valid, and the ten layer tags. The
  // render side draws the flat dashboard only under an overlay item of kind
  // 2, so while the open dashboard is shown flat (not mid-switch) its
  // recording is that item's content; otherwise tag 2 stays empty and a kept
  // recording never covers the cylinder.
  if (flat_valid) c.flat_body = flat_body;
  const ModeState shown = mode();
  const bool shown_flat = flat_valid && shown.mode == ViewerMode::Flat && !shown.switching && selected &&
                          *selected < dashboards.size() && flat_for == dashboards[*selected].id;
  // The open dashboard's overlay quads travel beside its recording.
  if (flat && shown_flat) c.extra_rects.assign(flat_quads.begin(), flat_quads.end());
  static constexpr std::array<std::int8_t, 10> kLayerOfTag = {0, -1, -1, 1, 2, 3, 4, 5, 6, 7};
  for (std::uint8_t tag = 0; tag < 10; ++tag) {
    TaggedBody tb;
    tb.tag = tag;
    if (kLayerOfTag[tag] >= 0) tb.body = layers[std::size_t(kLayerOfTag[tag])].body;
    if (tag == 2 && shown_flat) tb.body = flat_body;
    c.tagged.push_back(std::move(tb));
  }
  // The hosted browser previews, each rastered under its key; the drawer
  // over this viewer shows the selected one in its picture area, cut to
  // its preview pane (in its own window the browser names the picture in
  // its body instead).
  for (const PreviewSlot& p : browser_previews)
    if (p.payload && p.recorded && p.body)
      c.keyed.push_back(KeyedBody{p.body, p.dashboard_id, {kPreviewTextureWidth, kPreviewTextureHeight}});
  if (const std::optional<std::uint64_t> shown = browser.preview_picture(); shown && !browser.own_window()) {
    const PreviewSlot* slot = preview_slot(*shown);
    if (slot != nullptr && slot->recorded && browser.preview_rect() && browser.preview_clip()) {
      const ui_paint::Rect& r = *browser.preview_rect();
      const ui_paint::Rect& k = *browser.preview_clip();
      c.preview_items.push_back(PreviewImageItem{*shown, Rect4{r.x, r.y, r.width, r.height}, theme.radius,
                                                 browser.opacity(), Rect4{k.x, k.y, k.width, k.height}});
    }
  }
  preview_pending = browser_preview_owed();
  c.flags.more_frames = c.flags.more_frames || preview_pending;
  c.avatar_slot = Rect4{avatar_slot.rect.x, avatar_slot.rect.y, avatar_slot.rect.width, avatar_slot.rect.height};
  // The identity's picture, once delivered, is the overlay image the render
  // side draws over the chrome's avatar square; until then the chrome draws
  // the initials there.
  if (avatar_slot.has_image)
    c.image = OverlayImage{avatar_slot.key_hash, c.avatar_slot, {1, 1, 1, 1}, avatar_slot.radius};
  (void)t;
  scene.content = std::move(c);
  scene.mark = {};
}

}  // namespace dashboard
