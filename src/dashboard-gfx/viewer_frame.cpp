// Sections: the direct pipeline set; card records; depth order; the
// cylinder pass (uniforms and refreshes, then the pass's phases).
#include "dashboard-gfx/viewer_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "perf/perf.hpp"

namespace dashboard_gfx {

namespace ds = dashboard_scene;

// ---- The direct pipeline set ------------------------------------------------

SettingsReports& process_settings_reports() {
  // A function-local static gives one set of flags for the whole process, so each line guarded by
  // these flags is printed once even when several viewers pass the same reports.
  static SettingsReports reports;
  return reports;
}

namespace {
// The flag is set before the write, so a failed write is not retried on the next frame.
void report_once(bool& done, const std::string& line) {
  if (done) return;
  done = true;
  std::fputs(line.c_str(), stderr);
}
}  // namespace

// Each call counts as one frame: it advances the frame number and, when a set exists, steps the
// glyph ladder. The set is built whether or not `want_direct` is true, because band titles, pills
// and the ghost label draw from it too; `want_direct` only decides `direct_on`. Single-sampled
// targets build no set, so both outcome flags keep their defaults.
DirectSetOutcome ensure_direct_set(ViewerGfx& shared, const text_engine::FontSetup* fonts, bool want_direct,
                                   bool legacy, SettingsReports& reports) {
  const std::uint8_t mode = legacy ? 1 : 0;
  // The fill mode is baked into the pipelines, so a change drops the whole set and the code below
  // rebuilds it in the same call. A set built with mode 0 and a call with `legacy` true (mode 1)
  // takes this path; the value 2 matches neither mode and is left out of the comparison.
  if (shared.fill_mode != 2 && shared.fill_mode != mode) shared.direct.reset();
  if (!shared.direct && shared.sample_count < 2) {
    report_once(reports.refusal,
                "[viewer] DASH_DIRECT_DRAW refused: the host target is single-sampled and the direct pass draws raw "
                "meshes (ruling Q14); the picture path stands\n");
  } else if (!shared.direct) {
    auto set = std::make_unique<DirectSet>();
    // A device limit of 16384 is held to 8192, while 4096 passes through unchanged.
    set->atlas_ceiling = std::clamp<std::uint32_t>(shared.max_texture_2d, 1024, 8192);
    // `set->ladder` is a plain pointer in both cases. A ladder held by `shared` is borrowed and
    // must outlive the set; otherwise the set owns the one it spawns. Fonts are needed only for
    // spawning, so null is accepted when a shared ladder exists.
    if (shared.ladder) {
      set->ladder = shared.ladder.get();
    } else {
      if (fonts == nullptr) base::panic("boot clones the fonts");
      set->own_ladder = render_core::GlyphLadder::spawn(shared.device, *fonts, set->atlas_ceiling);
      set->ladder = set->own_ladder.get();
    }
    // The callback captures its own copy of the waker, so it holds no reference to `shared`.
    if (shared.waker) {
      auto waker = shared.waker;
      set->ladder->set_waker([waker] { (*waker)(); });
    }
    // The ladder has to exist by now, because the pipelines are built against its bind group
    // layout as well as the target's format and sample count.
    set->pipes = std::make_unique<DirectPipelines>(shared.device, shared.format, shared.sample_count,
                                                   set->ladder->bind_group_layout(), legacy);
    const auto& l = set->pipes->ladder();
    const std::int32_t a = l[0], o = l[1], b = l[2];
    const std::int32_t last = o == a ? a : a - 64;
    report_once(reports.ladder,
                fmt::format("[viewer] GLYPH LADDER on: every posed glyph draws from it -- the band titles, the pills, "
                            "the ghost label, and under the direct slot the records too ({} rungs, atlas ceiling {})\n",
                            render_core::kRungCount, set->atlas_ceiling));
    report_once(reports.fill,
                fmt::format("[viewer] FILL: {} (depth ladder: opaque layers {}..{} / ops {} / band {})\n",
                            legacy ? "legacy -- the pre-cut record and ladder (DASH_FILL=legacy)"
                                   : "cut -- opaque interiors layered and drawn front-to-back under depth, the "
                                     "covered rejected by early-z",
                            a, last, o, b));
    // The set is stored only once it is complete. The counters then restart from zero, the
    // generation goes up once per build, and `fill_mode` keeps the mode that later calls compare
    // with.
    shared.direct = std::move(set);
    shared.counters = {};
    ++shared.direct_generation;
    shared.fill_mode = mode;
  }
  DirectSetOutcome out;
  if (want_direct && shared.direct) {
    report_once(reports.direct,
                "[viewer] DIRECT DRAW on: previews and the flight draw their records through the panel pose\n");
    out.direct_on = true;
  }
  ++shared.frame_number;
  if (shared.direct) {
    // The ladder's own frame count advances only while a set exists, unlike `frame_number`, which
    // also counts refused frames. `deferred_frame` is zeroed here so that `build_viewer_frame` can
    // add up this frame's deferrals; `deferred_total` keeps running.
    shared.direct->ladder->begin_frame(++shared.ladder_frame);
    shared.direct->ladder->adopt();
    shared.ladder_stepped = true;
    shared.counters.deferred_frame = 0;
    out.set_present = true;
  }
  return out;
}

// ---- Card records -----------------------------------------------------------

void sync_cards(ViewerGfx& shared, Sheet& sheet, const ds::CardsScene& scene) {
  // The list is rebuilt in scene order, so afterwards `sheet.cards[j]` and `scene.cards[j]` are
  // the same card, which `build_viewer_frame` relies on when it indexes both. Moving the pointers
  // keeps a surviving card's buffers and records. With old keys 1, 2, 3 and scene keys 3, 1, 4,
  // cards 3 and 1 move over, 4 is created and 2 is destroyed by the final assignment.
  std::vector<std::unique_ptr<CardGpu>> next;
  next.reserve(scene.cards.size());
  for (const ds::SceneCard& card : scene.cards) {
    // Entries already moved out are null, so the null test must come before the key is read. It
    // also means a second scene card with the same key finds no match and gets a new record.
    auto it = std::find_if(sheet.cards.begin(), sheet.cards.end(),
                           [&](const std::unique_ptr<CardGpu>& c) { return c && c->key == card.key; });
    if (it != sheet.cards.end()) {
      next.push_back(std::move(*it));
    } else {
      next.push_back(std::make_unique<CardGpu>(shared, card.key));
    }
  }
  sheet.cards = std::move(next);
}

// ---- Depth order ------------------------------------------------------------

RecorderSettings card_record_settings(int r, bool exact, float card_px, float pill_px, float s, float flat_x,
                                      float flat_y, float band_y) {
  RecorderSettings st;
  // Only the content (0) and the band title (1) can be exact; pill texts (2 to 4) have a scale of
  // their own.
  st.flat_or_exact = exact && r < 2;
  st.offset_x = flat_x;
  st.offset_y = r == 1 ? band_y : flat_y;
  // With s = 2, an exact content record uses 2 even if the computed card scale is 1.99, so its
  // glyphs keep their native raster size. A card in mid-flight at 1.3 uses 1.3, and a pill text
  // uses `pill_px` in both cases.
  st.glyph_scale = r >= 2 ? pill_px : (st.flat_or_exact ? s : card_px);
  st.atlas_scale = st.glyph_scale;
  return st;
}

// Sorts ascending by view z, which puts the farthest first: depths -4, -7, -5 become -7, -5, -4.
// Both branches are stable, so cards at equal depth keep their input order and do not swap when
// the list grows past 20.
void sort_by_depth(std::vector<std::pair<std::size_t, float>>& list) {
  auto less = [](const std::pair<std::size_t, float>& x, const std::pair<std::size_t, float>& y) {
    // A sort needs a consistent ordering, which plain `<` on floats does not give once a NaN is in
    // the list.
    return base::total_cmp(x.second, y.second) < 0;
  };
  if (list.size() <= 20) {
    for (std::size_t i = 1; i < list.size(); ++i) {
      auto v = list[i];
      std::size_t j = i;
      for (; j > 0 && less(v, list[j - 1]); --j) list[j] = list[j - 1];
      list[j] = v;
    }
  } else {
    std::stable_sort(list.begin(), list.end(), less);
  }
}

// ---- The cylinder pass ------------------------------------------------------

namespace {

void write(gpu::Device& d, const gpu::Owned<gpu::Buffer>& b, const PanelUniform& u) {
  d.write_buffer(b.get(), 0, &u, sizeof u);
}

// Takes the third row of the column-major view matrix times (p, 1). With v[10] = 1, v[14] = -4 and
// the other two terms 0, a point at z = 1 gives -3 and one at z = 0 gives -4, so the larger value
// is nearer.
float view_z(const ViewerCamera& cam, const Vec3& p) {
  const Mat4& v = cam.view;
  return v[2] * p[0] + v[6] * p[1] + v[10] * p[2] + v[14];
}

// The body a role names, or none.
const ds::Body* card_body(const ds::SceneCard& card, int record) {
  // The result points into the card, so it lives only as long as the scene does. An empty layer
  // and an unknown role both give null, which the refresh step takes as nothing to do.
  switch (record) {
    case 0: return card.layer0 ? &card.layer0 : nullptr;
    case 1: return card.layer1 ? &card.layer1 : nullptr;
    case 2: return card.layer2 ? &card.layer2 : nullptr;
    case 3: return card.layer3 ? &card.layer3 : nullptr;
    case 4: return card.layer4 ? &card.layer4 : nullptr;
    default: return nullptr;
  }
}

}  // namespace

// Works in two halves: first every card's uniforms and records are brought up to date, then a
// single render pass draws them in phases. `sync_cards` must have run for this same scene, since
// sheet, scene and inputs are indexed together.
ViewerPassStats build_viewer_frame(ViewerGfx& shared, Sheet& sheet, const ds::CardsScene& scene,
                                   const ViewerInputs& in, double t, bool direct, const BuilderContext& ctx,
                                   gpu::CommandEncoder& encoder, gpu::TextureView colour, float s) {
  (void)t;
  ViewerPassStats stats;
  gpu::Device& d = shared.device;
  const PanelPipelines& pp = *shared.panels;
  const DiagSwitches& diag = shared.diag;
  const std::size_t n = sheet.cards.size();
  TAVRIN_ASSERT(in.cards.size() >= n && scene.cards.size() >= n, "the sheet holds {} cards, the scene {}", n,
                in.cards.size());
  // The pipelines can be present while `direct` is false. Card bodies then come from their
  // pictures, but band titles, pill texts and the ghost label still draw through the pipelines.
  const DirectPipelines* pipes = shared.direct ? shared.direct->pipes.get() : nullptr;
  render_core::GlyphLadder* ladder = shared.direct ? shared.direct->ladder : nullptr;

  // Cleared on every record up front, so a card whose refresh is skipped below does not keep last
  // frame's mark.
  for (auto& card : sheet.cards)
    for (RecordCache& r : card->records) r.used_this_frame = false;
  if (sheet.ghost) sheet.ghost->label.used_this_frame = false;

  // 1. Geometry, camera, channels.
  const ViewerGeometry g = viewer_geometry(in.rect, ctx.width, ctx.height, s);
  const ViewerCamera cam = viewer_camera(in.distance, in.yaw, in.pitch, in.rect);
  const FrameChannels ch = frame_channels(in);

  // 2-3. The reused lists.
  std::vector<std::uint8_t> translucent = std::move(shared.translucent);
  // The list is moved out of `shared` to reuse its storage and handed back later, as is `pills`;
  // neither may be read through `shared` in between. `assign` resets every entry, so nothing
  // carries over from the last frame.
  translucent.assign(n, 0);
  std::vector<std::uint8_t> back;
  // Stays empty unless `nofar` is on, so every read of `back` has to test that switch first.
  if (diag.nofar) back.assign(n, 0);
  std::vector<std::optional<ds::LabelPlacement>> pills = std::move(shared.pills);
  pills.assign(n, std::nullopt);
  const ds::LabelCamera label_cam{cam.frame, {}};
  for (std::size_t i = 0; i < n; ++i) {
    const CardInput& card = in.cards[i];
    // The placement takes the name's width: the pill less its two margins.
    const float text_w = std::max(card.pill_width - 2 * in.pill_inset, 0.0f);
    // A 100 wide pill with an inset of 10 leaves 80 for the text; a 12 wide one would give -8 and
    // is held at 0.
    pills[i] = ds::label_placement(label_cam, card.pose, in.rect, in.metrics, s, text_w);
  }

  // 4. Per card: uniforms and record refreshes.
  std::vector<std::pair<std::size_t, float>> order;
  order.reserve(n);
  std::vector<std::uint8_t> pill_written(n, 0);
  std::vector<float> ring_fades(n, 0), pill_fades(n, 0);
  std::uint32_t rebuilt_now = 0;
  std::vector<BitmapKey> misses;
  // The pictures a card's content paints (a hub tab's avatars) come from
  // the image table.
  const TableBitmaps bitmaps(&shared.images);
  for (std::size_t j = 0; j < n; ++j) {
    CardGpu& gpu_card = *sheet.cards[j];
    const CardInput& card = in.cards[j];
    const ds::SceneCard& sc = scene.cards[j];
    const CardFrame c = card_frame(in, g, cam, ch, j, direct, gpu_card.panel.current.width,
                                   gpu_card.panel.current.height, ctx.width, ctx.height);
    write(d, gpu_card.panel.uniforms[0], body_uniform(in, g, cam, ch, c, j));
    write(d, gpu_card.panel.uniforms[1], band_uniform(g, cam, ch, in, c));
    // Depth comes from the position computed for this frame, so a card in flight is sorted where
    // it is drawn and not where it rests.
    order.emplace_back(j, view_z(cam, c.p));
    // While a spotlight key is set, the selected and the spotlighted card count as translucent
    // even at alpha 1. Flagged cards skip the opaque pass and are drawn whole in the
    // farthest-first phase.
    translucent[j] = in.spotlight_key ? (c.selected || c.spotlighted || c.alpha < 1) : (c.alpha < 1);
    if (diag.nofar) {
      const Vec3 normal = rotate(c.q, {0, 0, 1});
      const Vec3 to_eye{cam.eye[0] - c.p[0], cam.eye[1] - c.p[1], cam.eye[2] - c.p[2]};
      // A negative dot product of the card's normal and the direction to the eye means its back is
      // showing. For a normal of (0, 0, 1), a card at z = -3 and an eye at z = 4 give 7, a front;
      // the reversed normal gives -7. An edge-on card gives 0 and is kept.
      back[j] = normal[0] * to_eye[0] + normal[1] * to_eye[1] + normal[2] * to_eye[2] < 0;
    }
    ring_fades[j] = card.ring_fade;
    pill_fades[j] = card.pill_fade;
    if (!(in.flat_mode && c.selected)) {
      const PillUniforms pu = pill_uniforms(in, g, cam, ch, c, j, pills[j]);
      // Parked uniforms are written too, replacing the previous placement in the buffers, but
      // `pill_written` stays 0, so the pill's records are not refreshed and it leaves no depth.
      if (pu.pill_written || pu.parked) {
        write(d, gpu_card.panel.uniforms[2], pu.u2);
        write(d, gpu_card.panel.uniforms[3], pu.u3);
        write(d, gpu_card.panel.uniforms[4], pu.u4);
        write(d, gpu_card.panel.uniforms[6], pu.u6);
      }
      if (pu.ring) write(d, gpu_card.panel.uniforms[5], pu.u5);
      pill_written[j] = pu.pill_written;
    }
    // Everything below concerns records, which need the direct pipelines; the uniforms above are
    // needed by the picture path as well.
    if (!pipes) continue;
    // The card at exactly 1:1 draws its glyphs from their own rasters on
    // whole device pixels.
    const float sp = c.screen * s;
    // The flight must have landed, the card must be flat and its scale within 1% of 1:1: a
    // `c.screen` of 1.005 passes, 1.02 does not.
    const bool exact = c.flies && c.f >= 0.999999f && std::fabs(c.curvature) < 1e-4f && std::fabs(sp / s - 1) <= 0.01f;
    // Pill texts are drawn at the pill's scale, not the card's.
    const float pill_sp = pills[j] ? pills[j]->ratio_scale * s : sp;
    auto settings = [&](int r) {
      // The band's y is rounded to a whole device pixel: 10.3 at s = 2 is 20.6, becomes 21 and
      // goes back to 10.5.
      RecorderSettings st =
          card_record_settings(r, exact, sp, pill_sp, s, g.flat_x, g.flat_y, std::round(in.rect.y * s) / s);
      st.current_rungs = ctx.readback;
      return st;
    };
    // Maps a record to the uniform buffer it is drawn with. The order is not straight: record 2
    // uses buffer 3 and record 3 uses buffer 2.
    static constexpr std::size_t kUniformOf[5] = {0, 1, 3, 2, 4};
    auto refresh = [&](int r, bool allow) {
      const ds::Body* body = card_body(sc, r);
      if (!body) return;
      RecordCache& rec = gpu_card.records[static_cast<std::size_t>(r)];
      ensure_record_bind_group(d, rec, pipes->uniform_layout(), gpu_card.panel.uniforms[kUniformOf[r]].get());
      // A record whose placements an eviction freed is rebuilt outside the
      // cap and does not use up the cap's share of the frame.
      const bool evicted = rec.recorded && ladder && rec.atlas_generation != ladder->generation();
      const Refresh res = refresh_record(rec, pictured_content(**body, bitmaps, rec.items, rec.pictures), d, ladder,
                                         settings(r), allow, &bitmaps, misses);
      stats.owed = stats.owed || rec.owed || res == Refresh::Deferred;
      // Only content records count towards the cap and the frame's rebuilt and deferred figures;
      // the other roles touch just the shared rebuild counter.
      if (r == 0) {
        if (res == Refresh::Rebuilt) {
          ++shared.counters.content_rebuilt;
          shared.counters.rebuilt();
          if (!evicted) ++rebuilt_now;
          ++stats.rebuilt;
        } else if (res == Refresh::Deferred) {
          ++shared.counters.deferred_total;
          ++shared.counters.deferred_frame;
          ++stats.deferred;
          perf::count("rebuild.deferred", 1);
        }
      } else if (res == Refresh::Rebuilt) {
        shared.counters.rebuilt();
      }
    };
    // The cap is tested afresh for each card in scene order. With a cap of 2 and five changed
    // cards, the first two rebuilds use it up and the remaining three are called with `allow`
    // false. Band and pill texts are always allowed.
    if (!in.flat_mode && direct) refresh(0, rebuilt_now < shared.raster.rebuild_cap);
    refresh(1, true);
    if (pill_written[j] && card.has_pill)
      for (int r = 2; r <= 4; ++r) refresh(r, true);
  }

  // 6. The ghost pane.
  std::optional<float> ghost_depth;
  GhostGpu* ghost = sheet.ghost.get();
  // The ghost gives way as a card opens: `sel` = 0.9 leaves 0.1, and at 1 the pane is neither
  // updated nor drawn.
  const float strength = in.selected ? 1 - in.sel : 1.0f;
  if (in.ghost && in.flight_pose && ghost && !ghost->absent && strength > 0.003f) {
    const GhostUniforms gu = ghost_uniforms(in, g, cam, ch, ghost->ghost.width, ghost->ghost.height);
    write(d, ghost->ghost.uniforms[0], gu.body);
    write(d, ghost->ghost.uniforms[2], gu.ring);
    if (scene.ghost_body && pipes) {
      write(d, ghost->ghost.uniforms[1], gu.label);
      ensure_record_bind_group(d, ghost->label, pipes->uniform_layout(), ghost->ghost.uniforms[1].get());
      RecorderSettings st;
      // The ghost's label is set at the display scale alone, with no card scale in it.
      st.glyph_scale = st.atlas_scale = s;
      st.current_rungs = ctx.readback;
      const DirectContent label = direct_content(*scene.ghost_body, ghost->label.items);
      if (refresh_record(ghost->label, label, d, ladder, st, true, nullptr, misses) == Refresh::Rebuilt)
        shared.counters.rebuilt();
    }
    // Setting the depth is also what puts the ghost into the overlay phase below.
    ghost_depth = view_z(cam, in.flight_pose->position);
    stats.ghost = true;
  }

  // 7. The vignette.
  const VigUniform vig = vignette_uniform(in, ch);
  d.write_buffer(sheet.vignette_uniform.get(), 0, &vig, sizeof vig);

  // 8-9. The pass. The atlas's bind group is taken after the refreshes: a
  // record's first picture makes the colour atlas, and with it a new group
  // (the old one showed the mask atlas where the colour atlas goes).
  const gpu::BindGroup atlas = ladder ? ladder->bind_group() : gpu::BindGroup{};
  const gpu::ColorAttachment ca{.view = colour,
                                .load = in.clear_stage ? gpu::LoadOp::Clear : gpu::LoadOp::Load,
                                .store = gpu::StoreOp::Store,
                                .clear_value = {in.flat[0], in.flat[1], in.flat[2], 1.0}};
  std::optional<gpu::PassTimestampWrites> tw;
  if (sheet.timestamps)
    tw = gpu::PassTimestampWrites{sheet.timestamps->query_set, sheet.timestamps->base, sheet.timestamps->base + 1};
  // Depth is cleared to the far value even when the colour is loaded, so only what this pass draws
  // can hide anything in it.
  gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "cylinder",
       .color_attachments = {&ca, 1},
       .depth_attachment = gpu::DepthAttachment{.view = ctx.depth_view, .load = gpu::LoadOp::Clear,
                                                .store = gpu::StoreOp::Store, .clear_value = 1.0f},
       .timestamp_writes = tw});
  pass.set_viewport(g.vp_x, g.vp_y, g.vp_w, g.vp_h, 0, 1);

  // 10. Vignette.
  if (vig.params[0] > 0.001f && !diag.novignette) {
    pass.set_pipeline(vig.params[0] >= 1.0f ? pp.vignette_opaque() : pp.vignette());
    pass.set_bind_group(0, sheet.vignette_bind.get());
    pass.draw(3, 1);
    stats.vignette = true;
  }

  // 11-12. Depth order and the band pipeline.
  sort_by_depth(order);
  const bool cut = direct && !in.legacy_fill;
  const gpu::RenderPipeline band = pp.band(cut ? 1 : 0);

  // 13. Opaque pass, nearest first.
  if (direct && !in.flat_mode && !in.legacy_fill && !diag.norects && pipes) {
    // Counts down with an unsigned index: the test comes before the decrement, so it visits n-1 to
    // 0 and does nothing for an empty list.
    for (std::size_t k = order.size(); k-- > 0;) {
      const std::size_t j = order[k].first;
      if ((diag.nofar && back[j]) || translucent[j]) continue;
      const RecordCache& r0 = sheet.cards[j]->records[0];
      // A card without a content body never had its record refreshed, so it may have no bind group
      // to draw with.
      if (r0.interior_count == 0 || !r0.bind_group) continue;
      draw_opaque_lane(*pipes, pass, r0, atlas);
      ++stats.opaque_cards;
    }
  }

  // 14-15. Card phase, farthest first.
  if (!in.flat_mode) {
    for (const auto& [j, depth] : order) {
      (void)depth;
      if (diag.nofar && back[j]) continue;
      CardGpu& cg = *sheet.cards[j];
      if (direct) {
        if (!diag.noground) pp.draw_quad(pass, pp.ground(), cg.panel.bind_group.get());
        // The last argument is true for the cards the opaque pass left out as translucent, under
        // the legacy fill or with `norects` on.
        if (pipes)
          draw_ops(*pipes, pass, cg.records[0], atlas, diag.norects, diag.notext,
                   translucent[j] || in.legacy_fill || diag.norects);
      } else if (!diag.noground) {
        pp.draw_quad(pass, pp.panel(), cg.panel.bind_group.get());
      }
      if (!diag.noband) {
        pp.draw_quad(pass, band, cg.panel.extra_bind_groups[0].get());
        if (pipes && !diag.notext) draw_lane(*pipes, pass, cg.records[1], atlas, 0);
      }
    }
  }
  // Card indices from farthest to nearest, taken before the ghost joins the overlay list.
  stats.order.reserve(order.size());
  for (const auto& e : order) stats.order.push_back(e.first);

  // 16. The translucent flags go back.
  shared.translucent = std::move(translucent);

  // 17. Overlay phase: rings and the ghost, by depth.
  {
    // A copy, so that `order` keeps cards only; the pill phase indexes cards with it and must not
    // meet the ghost's entry.
    std::vector<std::pair<std::size_t, float>> overlay = order;
    constexpr std::size_t kGhost = static_cast<std::size_t>(-1);
    if (ghost_depth) {
      overlay.emplace_back(kGhost, *ghost_depth);
      // The ghost was appended last and the sort is stable, so at equal depth it is drawn after
      // the card.
      sort_by_depth(overlay);
    }
    for (const auto& [j, depth] : overlay) {
      (void)depth;
      // The marker is the largest `size_t` and not a card index, so it has to be handled before
      // anything is indexed with `j`.
      if (j == kGhost) {
        TAVRIN_ASSERT(ghost && !ghost->absent, "ghost_draw implies residency");
        pp.draw_quad(pass, pp.label(), ghost->ghost.bind_group.get());
        if (in.ghost.value_or(0) > 0.003f) pp.draw_quad(pass, pp.label(), ghost->ghost.bind_group_b.get());
        if (pipes) draw_lane(*pipes, pass, ghost->label, atlas, 1);
        continue;
      }
      // The flat view drops the rings but still lets the ghost through, which is why this test
      // sits inside the loop.
      if (in.flat_mode) continue;
      if (ring_fades[j] > 0.003f) pp.draw_quad(pass, pp.label(), sheet.cards[j]->panel.extra_bind_groups[1].get());
    }
  }

  // 18. Pill phase. The pills are drawn farthest first, each over the
  // cards by depth; a pill's ground is translucent, so every shown pill's
  // ground first leaves its depth: a nearer pill then hides what lies
  // under it of a farther one, however faint it is in its fade (a card
  // hovered behind another one lifts its name under the front card's,
  // never over it).
  if (!in.flat_mode && !diag.nopills) {
    if (pipes) {
      // This loop has to finish for all pills before the next one starts; merged into one, a
      // farther pill would be drawn before a nearer one had left its depth.
      for (const auto& [j, depth] : order) {
        (void)depth;
        if (pill_fades[j] > 0.003f && pill_written[j]) draw_occluder(*pipes, pass, sheet.cards[j]->records[2], atlas);
      }
    }
    for (const auto& [j, depth] : order) {
      (void)depth;
      // Written as a negated comparison, so a NaN fade is skipped as well.
      if (!(pill_fades[j] > 0.003f)) continue;
      CardGpu& cg = *sheet.cards[j];
      if (pipes) {
        draw_lane(*pipes, pass, cg.records[2], atlas, 1);
        draw_lane(*pipes, pass, cg.records[3], atlas, 1);
      }
      pp.draw_quad(pass, pp.label(), cg.panel.extra_bind_groups[2].get());
      // The ring label needs a placement, the scene's label flag and a visible ring, besides the
      // pill fade tested above.
      if (pills[j] && in.label_flag && ring_fades[j] > 0.003f && pipes) draw_lane(*pipes, pass, cg.records[4], atlas, 1);
    }
  }

  // 19.
  pass.end();
  // Returned only now because the pill phase still reads the placements.
  shared.pills = std::move(pills);
  return stats;
}

}  // namespace dashboard_gfx
