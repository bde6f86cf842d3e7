// The per-frame update: the scene it fills, publishing only on change, cut
// landing (current and stale), the flat record and layer commits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "dashboard-gfx/notices.hpp"
#include "dashboard-gfx/viewer_camera.hpp"
#include "dashboard/dialog.hpp"
#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "perf/perf.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-icons/testing/icons.hpp"

namespace dashboard {
namespace {

using docking::testing::FakeContent;

struct Frame {
  std::shared_ptr<docking::testing::Log> log = std::make_shared<docking::testing::Log>();
  std::unique_ptr<Viewer> v;
  docking::PanelCtx ctx;
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  RecordPainter painter{test_fonts(), test_icons(), palette, ctx};

  // `setup` runs before the first tick (a setting changed after it starts
  // that tick's fades over again).
  explicit Frame(std::size_t n, const std::function<void(Viewer&)>& setup = {}) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back("Dashboard " + std::to_string(i + 1));
    v = Viewer::create(test_fonts(), names, ViewerMetrics::medium(), nullptr);
    for (DashboardEntry& e : v->dashboards)
      e.content->insert_content(std::make_unique<FakeContent>(log, "a"), 0, std::nullopt);
    v->viewport = {0, 0, 1600, 900};
    v->cuts_inline = true;
    v->set_buffer_pool(std::make_shared<BufferPool>());
    if (setup) setup(*v);
    v->tick(0.016f, 1);
  }
  dashboard_scene::Scene frame() {
    dashboard_scene::Scene s;
    v->update_frame(s, painter, 42, 1600, 900, 1.0f);
    return s;
  }
};

// What the render side reads of a viewer settled on the cylinder or the
// grid: the scene `ahead_ms` after a frame, the viewer frozen at that time
// so both sides read one instant.
struct SettledView {
  dashboard_gfx::ViewerInputs in;
  dashboard_gfx::ViewerGeometry g;
  dashboard_gfx::ViewerCamera cam;
  dashboard_gfx::FrameChannels ch;
};

// The render side's reading of `scene` at time `t`.
SettledView render_view(Viewer& v, const dashboard_scene::CardsScene& scene, double t) {
  v.frozen = true;
  v.frozen_at = t;
  dashboard_gfx::ViewerInputs in = dashboard_gfx::viewer_inputs(scene, t);
  const auto g = dashboard_gfx::viewer_geometry(in.rect, 1600, 900, in.scale);
  const auto cam = dashboard_gfx::viewer_camera(in.distance, in.yaw, in.pitch, in.rect);
  const auto ch = dashboard_gfx::frame_channels(in);
  return SettledView{std::move(in), g, cam, ch};
}

SettledView settled_view(Frame& f, bool grid, double ahead_ms) {
  Viewer& v = *f.v;
  v.fit_step();
  if (grid) v.set_grid(true);
  v.tick(0.016f, 1.0f);
  const auto s = f.frame();
  return render_view(v, std::get<dashboard_scene::CardsScene>(s.content), v.now() + ahead_ms);
}

TEST(UpdateFrame, FillsTheCardsSceneForTheRenderSide) {
  Frame f(3);
  const dashboard_scene::Scene s = f.frame();
  const auto& c = std::get<dashboard_scene::CardsScene>(s.content);
  ASSERT_EQ(c.cards.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c.cards[i].key, f.v->dashboards[i].id);
    EXPECT_TRUE(c.cards[i].layer1);  // the wide title
    EXPECT_TRUE(c.cards[i].layer0);  // the inline cut landed this frame
  }
  EXPECT_EQ(c.channels.transition.poses.size(), 3u);
  ASSERT_EQ(c.tagged.size(), 10u);
  EXPECT_FALSE(c.tagged[1].body);
  EXPECT_FALSE(c.tagged[2].body);
  EXPECT_TRUE(c.tagged[0].body);
  EXPECT_EQ(c.window.id, 42u);
  EXPECT_EQ(c.window.width, 1600u);
  EXPECT_EQ(c.stage.rect, (dashboard_scene::Rect4{84, 48, 1516, 852}));
  EXPECT_EQ(c.label_metrics[0], 15.0f);  // value 11 first
  EXPECT_EQ(c.label_metrics[9], 16.0f);  // value 39
  EXPECT_EQ(c.picture, 1u);              // no texture capability yet
  EXPECT_EQ(c.stage.extent, (std::array<std::uint32_t, 2>{1536, 1024}));
  // The light stage reference is bright: the warm clear colour.
  EXPECT_NEAR(c.colours.clear[0], ui_paint::byte_to_linear(60), 1e-6);
  EXPECT_EQ(c.recording.records, 3u);
  EXPECT_FALSE(f.v->dashboards[0].dirty);
}

// A scene handed back is refilled in place: the same values as a fresh
// one, in the storage its lists already had; a single scene handed in
// becomes a cards scene.
TEST(UpdateFrame, AHandedBackSceneIsRefilledInItsOwnStorage) {
  Frame f(3);
  dashboard_scene::Scene kept;
  kept.content = dashboard_scene::SingleScene{};
  f.v->update_frame(kept, f.painter, 42, 1600, 900, 1.0f);
  auto* c = std::get_if<dashboard_scene::CardsScene>(&kept.content);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->cards.size(), 3u);
  const void* cards = c->cards.data();
  const void* tagged = c->tagged.data();
  const void* poses = c->channels.transition.poses.data();
  f.v->update_frame(kept, f.painter, 42, 1600, 900, 1.0f);
  c = std::get_if<dashboard_scene::CardsScene>(&kept.content);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->cards.data(), cards);
  EXPECT_EQ(c->tagged.data(), tagged);
  EXPECT_EQ(c->channels.transition.poses.data(), poses);
  EXPECT_EQ(c->cards.size(), 3u);
  EXPECT_EQ(c->tagged.size(), 10u);
  const dashboard_scene::Scene fresh = f.frame();
  EXPECT_TRUE(kept.snapshot() == fresh.snapshot());
}

TEST(UpdateFrame, TheNewCardCarriesItsTitleWhileShown) {
  Frame f(1);
  f.v->new_card_shown = true;
  auto s = f.frame();
  const auto& c = std::get<dashboard_scene::CardsScene>(s.content);
  ASSERT_TRUE(c.ghost_body);
  EXPECT_FALSE(c.ghost_body->base_glyphs.empty());
  EXPECT_EQ(c.ghost.title_width, f.v->new_card_title_width + 3);
  EXPECT_EQ(c.ghost.height, 852.0f + 48);
  f.v->new_card_shown = false;
  auto t = f.frame();
  EXPECT_FALSE(std::get<dashboard_scene::CardsScene>(t.content).ghost.tween.present());
}

TEST(UpdateFrame, AnIdleViewerPublishesNothingNew) {
  Frame f(3);
  f.frame();
  const auto a = f.frame().snapshot();
  const auto b = f.frame().snapshot();
  EXPECT_EQ(a, b);
  // A restyle makes the cards due again: the next frame differs.
  f.v->set_content_theme(1);
  const auto c = f.frame().snapshot();
  EXPECT_NE(b, c);
}

// The open dashboard's overlay quads (here the shade over the pane outside
// the spotlight) travel as the scene's extra rectangles, in the window's
// logical px, only while it is shown flat.
TEST(UpdateFrame, TheOpenDashboardsShadesTravelAsExtraRects) {
  Frame f(2);
  Viewer& v = *f.v;
  v.set_texture_limit({8192, true});
  docking::DashboardContent& content = *v.dashboards[0].content;
  const docking::PanelId a = content.panel_ids().front();
  ASSERT_TRUE(content.insert_content(std::make_unique<FakeContent>(f.log, "b"), a, docking::Side::Right).first);
  content.set_spotlight(a);
  auto extra = [](const dashboard_scene::Scene& s) {
    return std::get<dashboard_scene::CardsScene>(s.content).extra_rects;
  };
  for (int i = 0; i < 30; ++i) {
    v.tick(1.0f / 60, 1);
    EXPECT_TRUE(extra(f.frame()).empty());  // on the cylinder: none
  }
  // On the cylinder the shade travels in the card's cut instead, one item
  // for the one shaded pane; the other card has none.
  std::vector<ScriptRecord> script = v.describe_for_script();
  ASSERT_EQ(script.size(), 3u);
  EXPECT_TRUE(script[0].recorded);
  EXPECT_GT(script[0].rects, 0u);  // the fake panes paint no text
  EXPECT_EQ(script[0].quads, 1u);
  EXPECT_TRUE(script[1].recorded);
  EXPECT_EQ(script[1].quads, 0u);
  EXPECT_FALSE(script[2].recorded);  // nothing open flat yet
  EXPECT_EQ(script[2].glyphs, 0u);
  v.select_now(0);
  std::vector<dashboard_scene::ExtraRect> rects;
  for (int i = 0; i < 60; ++i) {
    v.tick(1.0f / 60, 1);
    rects = extra(f.frame());
  }
  ASSERT_EQ(rects.size(), 1u);
  script = v.describe_for_script();
  EXPECT_EQ(script[2].title, "<flat>");
  EXPECT_TRUE(script[2].recorded);
  EXPECT_EQ(script[2].quads, 1u);
  const docking::Rect r = v.content_rect(1);
  const dashboard_scene::ExtraRect& shade = rects[0];
  // The right-hand pane, inside the flat area.
  EXPECT_GT(shade.rect.x, r.x + r.width / 2 - 20);
  EXPECT_GE(shade.rect.y, r.y);
  EXPECT_LE(shade.rect.x + shade.rect.w, r.x + r.width);
  EXPECT_LE(shade.rect.y + shade.rect.h, r.y + r.height);
  const docking::DockLook& look = content.look();
  EXPECT_FLOAT_EQ(shade.colour[0], look.dim_colour[0]);
  EXPECT_GT(shade.colour[3], 0.0f);
  EXPECT_LE(shade.colour[3], look.dim_strength + 1e-6f);
  EXPECT_EQ(shade.radii, (std::array<float, 4>{look.panel_radius, look.panel_radius, look.panel_radius,
                                               look.panel_radius}));
  // Back on the cylinder: none again.
  v.close_flat(f.ctx);
  for (int i = 0; i < 5; ++i) {
    v.tick(1.0f / 60, 1);
    rects = extra(f.frame());
  }
  EXPECT_TRUE(rects.empty());
}

// The rail's foot avatar: the initials until the photo is delivered, then
// the scene's overlay image over the bare square (the render side draws it
// from its image table); gone again with the photo.
TEST(UpdateFrame, TheIdentityPictureIsTheOverlayImageOverTheAvatarSquareAndTheInitialsShowUntilThen) {
  Frame f(1);
  Viewer& v = *f.v;
  struct Seen {
    std::vector<dashboard_scene::DrawImage> images;
    std::size_t glyphs = 0;
    std::optional<dashboard_scene::OverlayImage> overlay_image;
    dashboard_scene::Rect4 slot;
  };
  auto look = [&]() {
    const dashboard_scene::Scene s = f.frame();
    const auto& c = std::get<dashboard_scene::CardsScene>(s.content);
    Seen out;
    out.overlay_image = c.image;
    out.slot = c.avatar_slot;
    for (const dashboard_scene::TaggedBody& tb : c.tagged)
      if (tb.tag == 0 && tb.body) {
        out.images = tb.body->base_images;
        out.glyphs = tb.body->base_glyphs.size();
      }
    return out;
  };
  const Seen nobody = look();
  EXPECT_FALSE(nobody.overlay_image);
  v.set_identity("u-1", "Ada Lovelace");
  // Until the picture arrives the chrome draws the initials (two more
  // glyphs) and asks for it.
  const Seen waiting = look();
  EXPECT_EQ(waiting.glyphs, nobody.glyphs + 2) << "the initials \"AL\" on the square";
  EXPECT_TRUE(waiting.images.empty());
  EXPECT_FALSE(waiting.overlay_image);
  const auto asks = v.take_requests();
  ASSERT_EQ(asks.size(), 1u);
  v.put(asks[0].key, AvatarPicture{1, 2});
  const Seen shown = look();
  EXPECT_EQ(shown.glyphs, nobody.glyphs) << "the photo covers the square: no initials under it";
  EXPECT_TRUE(shown.images.empty()) << "the chrome layer draws the photo a second time";
  ASSERT_TRUE(shown.overlay_image) << "the photo is not the scene's overlay image";
  EXPECT_EQ(shown.overlay_image->key, asks[0].key);
  EXPECT_EQ(shown.overlay_image->rect, (dashboard_scene::Rect4{22, 900 - 12 - 40, 40, 40}));
  EXPECT_EQ(shown.overlay_image->rect, shown.slot);
  EXPECT_EQ(shown.overlay_image->radius, 12.0f);
  EXPECT_EQ(shown.overlay_image->tint, (std::array<float, 4>{1, 1, 1, 1}));
  // A picture known to be gone: the initials again, no overlay image.
  v.forget(asks[0].key);
  const Seen gone = look();
  EXPECT_EQ(gone.glyphs, waiting.glyphs);
  EXPECT_FALSE(gone.overlay_image);
}

TEST(UpdateFrame, FlatRecordWrittenInPlaceUntilTheRenderSideHoldsIt) {
  Frame f(2);
  f.v->set_texture_limit({8192, true});
  f.v->select_now(1);
  auto s = f.frame();
  auto& c = std::get<dashboard_scene::CardsScene>(s.content);
  ASSERT_TRUE(c.flat_body);
  EXPECT_EQ(c.open, std::optional<std::uint64_t>(f.v->dashboards[1].id));
  EXPECT_EQ(c.picture, 0u);
  EXPECT_EQ(c.recording.direct, 1u);
  const void* first = c.flat_body.identity();
  // The published scene holds the body: a re-record takes a new one.
  f.v->dashboards[1].dirty = true;
  auto s2 = f.frame();
  const auto& c2 = std::get<dashboard_scene::CardsScene>(s2.content);
  EXPECT_NE(c2.flat_body.identity(), first);
  EXPECT_GT(c.flat_body->base_vertices.size(), 0u);  // the held one untouched
  // Nothing changed: no new recording.
  auto s3 = f.frame();
  EXPECT_EQ(std::get<dashboard_scene::CardsScene>(s3.content).recording.direct, 0u);
}

// The profiler's count of one named counter since the last drain.
std::uint64_t counted(std::string_view name) {
  std::uint64_t n = 0;
  for (const auto& [k, v] : perf::take_counters())
    if (k == name) n += v;
  return n;
}

// Every recording counts for the profiler and in the cut total: the cards'
// under "record", the open dashboard's flat one under "record.flat". The
// flat record is made again when its dashboard changed or its card owes a
// repaint, and clears that mark.
TEST(UpdateFrame, RecordingsAreCountedAndTheFlatRecordTakesEitherMark) {
  const bool was = perf::enabled();
  perf::set_enabled(true);
  // Pooled cuts: no landing adds to the total here.
  Frame f(3, [](Viewer& v) { v.cuts_inline = false; });
  f.v->set_texture_limit({8192, true});
  perf::take_counters();
  const std::uint64_t before = f.v->cut_stats.total;
  f.frame();
  EXPECT_EQ(counted("record"), 3u);
  EXPECT_EQ(f.v->cut_stats.total - before, 3u);
  f.v->select_now(1);
  f.frame();
  perf::take_counters();
  struct Case {
    const char* mark;
    bool dirty, repaint;
  };
  const Case cases[] = {{"nothing", false, false}, {"the dashboard changed", true, false},
                        {"the card owes a repaint", false, true}};
  for (const Case& c : cases) {
    f.v->dashboards[1].dirty = c.dirty;
    f.v->cards[1].repaint_owed = c.repaint;
    const std::uint64_t total = f.v->cut_stats.total;
    const auto s = f.frame();
    const std::uint32_t expected = (c.dirty || c.repaint) ? 1u : 0u;
    EXPECT_EQ(std::get<dashboard_scene::CardsScene>(s.content).recording.direct, expected) << c.mark;
    EXPECT_EQ(counted("record.flat"), expected) << c.mark;
    EXPECT_EQ(f.v->cut_stats.total - total, expected) << c.mark;
    EXPECT_FALSE(f.v->dashboards[1].dirty) << c.mark;
    EXPECT_FALSE(f.v->cards[1].repaint_owed) << c.mark;
  }
  perf::set_enabled(was);
}

// While a dashboard is open flat no card is seen: a change of every
// dashboard records and cuts none of the cards, only the open dashboard's
// flat record; back on the ring every card is recorded, the
// open one too (its preview lags what was shown flat), and then nothing.
TEST(UpdateFrame, NoCardIsRecordedOrCutWhileADashboardIsOpenFlat) {
  Frame f(3, [](Viewer& v) { v.cuts_inline = false; });
  Viewer& v = *f.v;
  v.set_texture_limit({8192, true});
  auto records = [](const dashboard_scene::Scene& s) {
    return std::get<dashboard_scene::CardsScene>(s.content).recording;
  };
  // The panes' fades settle first, on the ring and then flat: from then
  // on nothing changes by itself.
  auto settle = [&] {
    for (int i = 0; i < 120; ++i) {
      v.tick(1.0f / 60, 1);
      f.frame();
    }
    v.take_cut_requests();
  };
  settle();
  v.select_now(1);
  settle();
  ASSERT_EQ(v.mode().mode, ViewerMode::Flat);
  for (DashboardEntry& e : v.dashboards) e.dirty = true;
  std::uint32_t card_records = 0, flat_records = 0;
  std::size_t cuts = 0;
  for (int i = 0; i < 5; ++i) {
    v.tick(1.0f / 60, 1);
    const auto r = records(f.frame());
    card_records += r.records;
    flat_records += r.direct;
    cuts += v.take_cut_requests().size();
  }
  EXPECT_EQ(card_records, 0u) << "cards recorded behind the flat dashboard";
  EXPECT_EQ(cuts, 0u) << "cuts asked for behind the flat dashboard";
  EXPECT_EQ(flat_records, 1u) << "the open dashboard's change reaches its flat record";
  EXPECT_TRUE(v.dashboards[0].dirty && v.dashboards[2].dirty) << "the hidden cards' changes wait";
  EXPECT_TRUE(v.change_waits(0) && v.change_waits(2));
  EXPECT_FALSE(v.change_waits(1)) << "the dashboard shown flat takes its changes now";
  v.set_frozen(true);
  EXPECT_TRUE(v.change_waits(1)) << "paused, nothing is recorded";
  v.set_frozen(false);

  v.close_flat(f.ctx);
  card_records = 0;
  for (int i = 0; i < 40 && card_records < 3; ++i) {
    v.tick(1.0f / 60, 1);
    card_records += records(f.frame()).records;
  }
  EXPECT_EQ(card_records, 3u) << "every card, the one shown flat too, is recorded on the ring";
  EXPECT_FALSE(v.change_waits(0));
  EXPECT_FALSE(v.cards[1].preview_owed);
  v.tick(1.0f / 60, 1);
  EXPECT_EQ(records(f.frame()).records, 0u);
}

// Recordings take their draw lists from the render executor's pool, and
// the render side gives back those of the scenes it retires: with every
// card re-recorded and cut each frame while the render side still holds
// the last frame, the steady state allocates no draw list.
TEST(UpdateFrame, RecordingsReuseTheListsTheRenderSideGivesBack) {
  dashboard_gfx::RecyclePool pool;
  Frame f(3, [&](Viewer& v) { v.set_buffer_pool(pool.draw_lists()); });
  Viewer& v = *f.v;
  std::optional<dashboard_gfx::FramePacket> held;  // what the render side draws
  auto draw = [&] {
    v.tick(1.0f / 60, 1);
    for (DashboardEntry& e : v.dashboards) e.dirty = true;
    auto scene = std::make_shared<dashboard_scene::Scene>();
    v.update_frame(*scene, f.painter, 42, 1600, 900, 1.0f);
    dashboard_gfx::ViewerFrame vf;
    vf.viewer_scene = std::move(scene);
    dashboard_gfx::FramePacket next{std::move(vf)};
    if (held) dashboard_gfx::recycle_replaced(pool, std::move(*held), &next);
    held = std::move(next);
  };
  for (int i = 0; i < 5; ++i) draw();
  const std::uint64_t warm = v.fresh_allocations;
  std::uint32_t records = 0;
  for (int i = 0; i < 20; ++i) {
    draw();
    records += std::get<dashboard_scene::CardsScene>(
                   std::get<dashboard_gfx::ViewerFrame>(*held).viewer_scene->content).recording.records;
  }
  EXPECT_EQ(records, 60u) << "every card recorded each frame";
  EXPECT_EQ(v.fresh_allocations, warm) << "draw lists allocated in the steady state";
}

// A card opening towards flat is recorded flat from the opening's second
// frame on, so the render side builds the flat records (and rasters their
// glyphs) while the card flies; the recording is not drawn before the card
// lands (no kind-2 item), and the landing frame shows the dashboard flat.
// The opening's first frame carries no such recording: it goes out at once.
TEST(UpdateFrame, AnOpeningCardIsRecordedFlatBeforeItLands) {
  Frame f(2);
  f.v->set_texture_limit({8192, true});
  // The cards have their cuts, as they do long before a click.
  for (int i = 0; i < 4; ++i) {
    f.v->tick(0.016f, 1);
    f.frame();
  }
  f.v->select(1);
  ASSERT_EQ(f.v->mode().mode, ViewerMode::Selected);
  auto first = f.frame();
  EXPECT_FALSE(std::get<dashboard_scene::CardsScene>(first.content).flat_body) << "the opening's first frame";
  f.v->tick(0.016f, 2);
  auto second = f.frame();
  const auto& c = std::get<dashboard_scene::CardsScene>(second.content);
  ASSERT_EQ(f.v->mode().mode, ViewerMode::Selected) << "the card still flies";
  ASSERT_TRUE(c.flat_body) << "recorded during the opening";
  EXPECT_EQ(c.recording.direct, 1u);
  EXPECT_FALSE(c.tagged[2].body) << "drawn before the card landed";
  // The opening ends: the landing frame shows the dashboard flat (recorded
  // again when the content, shown now, moved).
  f.v->open_tween.start_ms -= f.v->open_tween.duration_ms + 1;
  f.v->tick(0.016f, 3);
  auto landed = f.frame();
  const auto& l = std::get<dashboard_scene::CardsScene>(landed.content);
  ASSERT_EQ(f.v->mode().mode, ViewerMode::Flat);
  ASSERT_TRUE(l.tagged[2].body);
  EXPECT_EQ(l.tagged[2].body.identity(), l.flat_body.identity());
}

// The render side draws the flat dashboard only under an overlay item of
// kind 2: while the dashboard is shown flat the recording is that item, and
// once the viewer leaves it the item goes while the recording may be kept.
TEST(UpdateFrame, TheFlatDashboardIsTheKindTwoItemOnlyWhileShownFlat) {
  Frame f(2);
  f.v->set_texture_limit({8192, true});
  f.v->select_now(1);
  auto s = f.frame();
  const auto& c = std::get<dashboard_scene::CardsScene>(s.content);
  ASSERT_TRUE(c.flat_body);
  ASSERT_TRUE(c.tagged[2].body);
  EXPECT_EQ(c.tagged[2].body.identity(), c.flat_body.identity());
  EXPECT_FALSE(c.tagged[1].body);

  f.v->close_flat(f.ctx);
  f.v->tick(0.016f, 2);
  auto s2 = f.frame();
  const auto& c2 = std::get<dashboard_scene::CardsScene>(s2.content);
  EXPECT_FALSE(c2.tagged[2].body);
}

TEST(LabelPills, RecordedOnceAndAgainOnlyForTheHoveredButton) {
  Frame f(3);
  Viewer& v = *f.v;
  v.fit_step();
  auto s1 = f.frame();
  const auto& c1 = std::get<dashboard_scene::CardsScene>(s1.content);
  for (const auto& card : c1.cards) {
    ASSERT_TRUE(card.layer2 && card.layer3 && card.layer4);
    EXPECT_GT(card.pill_width, 2 * v.metrics[2]);
  }
  ASSERT_TRUE(v.label_boxes[0].present);
  EXPECT_FALSE(c1.cards[0].layer3->base_glyphs.empty());
  EXPECT_TRUE(c1.cards[0].layer4->base_vertices.empty());  // no highlight without hover
  // Pointer on card 0's close button: only that card's pills are recorded anew.
  const ui_paint::Rect b = v.close_button_rect(0);
  v.hovered = 0;
  v.pointer_x = b.x + b.width / 2;
  v.pointer_y = b.y + b.height / 2;
  auto s2 = f.frame();
  const auto& c2 = std::get<dashboard_scene::CardsScene>(s2.content);
  EXPECT_NE(c2.cards[0].layer4.identity(), c1.cards[0].layer4.identity());
  EXPECT_FALSE(c2.cards[0].layer4->base_vertices.empty());  // highlight and icon
  EXPECT_EQ(c2.cards[1].layer4.identity(), c1.cards[1].layer4.identity());
  EXPECT_EQ(c2.cards[2].layer2.identity(), c1.cards[2].layer2.identity());
}

TEST(RasterExtents, StageExtentTexelsAndCap) {
  Frame f(0);
  f.v->raster_step(1000, 700, 1.5f);
  EXPECT_EQ(f.v->stage_extent, (std::array<std::uint32_t, 2>{1536, 1280}));
  f.v->set_texture_limit({0, false});  // 1024 at least
  f.v->raster_step(1000, 700, 1.5f);
  EXPECT_EQ(f.v->stage_extent, (std::array<std::uint32_t, 2>{1024, 1024}));
  EXPECT_FALSE(f.v->extents_pending);  // no cards, nothing pending
  // 2^32 - 1 texels never wrap to a zero-size texture.
  f.v->set_texture_limit({16384, false});
  f.v->raster_step(4.3e9f, 10, 1.0f);
  EXPECT_EQ(f.v->stage_extent[0], 4096u);
}

TEST(RasterExtents, RetargetOnlyOnceSettledSelectedAtOnceAndTheBoost) {
  Frame f(6);
  Viewer& v = *f.v;
  v.fit_step();
  v.raster_step(1516, 852, 1.0f);
  // The camera has not rested: previews wait, and say so.
  EXPECT_TRUE(v.extents_pending);
  EXPECT_EQ(v.raster_requests[0].present, 0u);
  v.tilt_still_s = 0.3f;
  v.raster_step(1516, 852, 1.0f);
  EXPECT_FALSE(v.extents_pending);
  const auto ref = v.front_extent(1.0f);
  ASSERT_TRUE(ref);
  EXPECT_EQ(v.raster_requests[0], (dashboard_scene::RasterRequest{1, (*ref)[0], (*ref)[1], 1.0f}));
  EXPECT_GE((*ref)[0], 256u);
  EXPECT_LE((*ref)[0], v.stage_extent[0]);
  // Deep zoom: the nearest card rasters at twice the stage, factor 2.
  v.set_deep_zoom(true);
  v.distance = 3.2f;
  v.raster_step(1516, 852, 1.0f);
  const auto [found, front] = v.frontmost_card();
  ASSERT_TRUE(found);
  EXPECT_EQ(v.raster_extents[front].factor, 2.0f);
  EXPECT_EQ(v.raster_extents[front].width, 3072u);
  // Zoomed out past 4: released once the camera rests.
  v.distance = 4.5f;
  v.tilt_still_s = 0.3f;
  v.raster_step(1516, 852, 1.0f);
  EXPECT_EQ(v.raster_extents[front].factor, 1.0f);
  // The selected card takes the stage extent at once.
  v.select(2);
  v.raster_step(1516, 852, 1.0f);
  EXPECT_EQ(v.raster_extents[2], (dashboard_scene::RasterRequest{1, v.stage_extent[0], v.stage_extent[1], 1.0f}));
  v.raster_extents[2].width = 256;  // an entry that differs is requested at once
  v.raster_step(1516, 852, 1.0f);
  EXPECT_EQ(v.raster_requests[2], (dashboard_scene::RasterRequest{1, v.stage_extent[0], v.stage_extent[1], 1.0f}));
}

TEST(PeriodicReport, EveryHundredAndTwentyFramesWhenRecordsWereMade) {
  Frame f(2);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 119; ++i) f.frame();
  EXPECT_EQ(f.v->report_frames, 119u);
  EXPECT_EQ(f.v->report_records, 2u);
  f.frame();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[viewer] 2 panel records in the last 120 frames -- IN 3D: contents reporting changed() (budget 8 "
                     "per frame) | "),
            std::string::npos)
      << err;
  EXPECT_EQ(f.v->report_frames, 0u);
  EXPECT_EQ(f.v->report_records, 0u);
  // The direct line of the same window: two records, their cuts landed
  // inline; its window counters then start over.
  EXPECT_NE(err.find("[viewer] direct: 2 record(s) "), std::string::npos) << err;
  EXPECT_NE(err.find("landings 2 dropped 0"), std::string::npos) << err;
  EXPECT_NE(err.find("cuts inline;"), std::string::npos) << err;
  EXPECT_EQ(f.v->direct_window.records, 0u);
  // A quiet window writes neither line.
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 120; ++i) f.frame();
  const std::string quiet = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(quiet.find("[viewer] direct:"), std::string::npos) << quiet;
  EXPECT_EQ(quiet.find("panel records"), std::string::npos) << quiet;
}

TEST(PeriodicReport, MutedUnderDirectDrawingWithTextureSupport) {
  Frame f(1);
  f.v->set_texture_limit(ExecutorInfo{8192, true});
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 120; ++i) f.frame();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("panel records"), std::string::npos) << err;
  EXPECT_NE(err.find("[viewer] direct: 1 record(s) "), std::string::npos) << err;
}

TEST(CutLanding, CurrentResultsLandStaleOnesAreDropped) {
  Frame f(1);
  Viewer& v = *f.v;
  CardRecord& card = v.cards[0];
  card.cut_in_flight = 1;
  card.cut_sequence = 5;
  CutResult stale;
  stale.sequence = 4;
  stale.body = Body::make(DrawList{});
  card.slots[0].sink->put(std::move(stale));
  EXPECT_EQ(v.land_cuts(), 0u);
  EXPECT_EQ(v.cut_stats.dropped, 1u);
  EXPECT_FALSE(card.has_cut);
  EXPECT_EQ(card.spare_lists.size(), 1u);  // the stale body's list recycled

  CutResult current;
  current.sequence = 5;
  current.body = Body::make(DrawList{});
  current.submitted = std::chrono::steady_clock::now();
  card.slots[0].sink->put(std::move(current));
  EXPECT_EQ(v.land_cuts(), 1u);
  EXPECT_TRUE(card.has_cut);
  EXPECT_EQ(card.cut_in_flight, 0u);
  EXPECT_EQ(v.cut_stats.landings, 1u);
  EXPECT_EQ(v.cut_stats.latency_count, 1u);
  // A late duplicate of the same sequence is stale now.
  CutResult late;
  late.sequence = 5;
  late.body = Body::make(DrawList{});
  card.slots[0].sink->put(std::move(late));
  v.land_cuts();
  EXPECT_EQ(v.cut_stats.dropped, 2u);
}

// A cut whose job failed on its worker still answers its card: the card no
// longer waits for it (the cut backlog drains, the run can settle), says so
// once, keeps what it showed and is not cut again, frame after frame, until
// its content changes.
TEST(CutLanding, AFailedCutAnswersItsCardWhichWaitsForItsContentsNextChange) {
  Frame f(1, [](Viewer& v) { v.cuts_inline = false; });
  Viewer& v = *f.v;
  CardRecord& card = v.cards[0];
  f.frame();
  std::vector<CutRequest> asked = v.take_cut_requests();
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(card.cut_in_flight, 1u);
  EXPECT_EQ(v.cuts_in_flight(), 1u);

  card.slots[0].sink->put(failed_cut(asked[0].id, asked[0].sequence));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(v.land_cuts(), 0u) << "nothing to show";
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(card.cut_in_flight, 0u);
  EXPECT_FALSE(card.has_cut);
  EXPECT_EQ(v.cut_stats.failed, 1u);
  EXPECT_EQ(v.cut_stats.landings, 0u);
  EXPECT_EQ(v.cuts_in_flight(), 0u) << "the backlog drains";
  EXPECT_FALSE(v.cut_pending());
  EXPECT_NE(err.find("[viewer] the preview cut of panel 0 'Dashboard 1' failed on its worker"), std::string::npos)
      << err;

  for (int i = 0; i < 5; ++i) f.frame();
  EXPECT_TRUE(v.take_cut_requests().empty()) << "no new cut for unchanged content";

  v.dashboards[0].dirty = true;
  f.frame();
  asked = v.take_cut_requests();
  EXPECT_EQ(asked.size(), 1u) << "its content changed: cut again";
  EXPECT_FALSE(card.cut_failed);
  EXPECT_EQ(card.cut_in_flight, 1u);

  // A failed answer to a sequence no longer awaited is only stale.
  card.slots[0].sink->put(failed_cut(asked[0].id, asked[0].sequence - 1));
  v.land_cuts();
  EXPECT_EQ(card.cut_in_flight, 1u);
  EXPECT_EQ(v.cut_stats.failed, 1u);
}

TEST(LayerCommit, PublishesOnlyWhatChanged) {
  LayerRecord l;
  l.reset(100, 50);
  EXPECT_TRUE(l.commit());  // the size differs from the empty body
  const void* id = l.body.identity();
  l.reset(100, 50);
  EXPECT_FALSE(l.commit());
  EXPECT_EQ(l.body.identity(), id);
  l.reset(100, 50);
  l.next.base_vertices.resize(6);
  EXPECT_TRUE(l.commit());
  EXPECT_EQ(l.version, 2u);
}

// A layer painted through the chrome canvas hands its vertices to `commit`
// where the canvas holds them: the published list is the record's own
// vertices followed by them, an unchanged frame publishes nothing (however
// the same bytes are split), and one changed byte anywhere publishes.
TEST(LayerCommit, ComparesTheCanvasVerticesWhereTheyStand) {
  auto mesh_vertices = [](std::size_t n) {
    std::vector<render_core::MeshVertex> out(n);
    for (std::size_t i = 0; i < n; ++i) {
      const float f = float(i);
      out[i] = {{f, f + 0.5f}, {0, 1}, {8, 8}, {1, 2, 3, 4}, {0.25f, 0.5f, 0.75f, 1}};
    }
    return out;
  };
  auto as_draw = [](const render_core::MeshVertex& v) { return std::bit_cast<DrawVertex>(v); };
  const std::vector<render_core::MeshVertex> base_tail = mesh_vertices(3000);
  const std::vector<DrawVertex> base_head = {as_draw(mesh_vertices(7)[6]), as_draw(mesh_vertices(9)[8])};
  const DrawGlyph glyph{};

  struct Frame {
    std::vector<DrawVertex> head;
    std::vector<render_core::MeshVertex> tail;
    std::vector<DrawGlyph> glyphs;
    float width = 100;
  };
  auto publish = [](LayerRecord& l, const Frame& f) {
    l.reset(f.width, 50);
    l.next.base_vertices = f.head;
    l.next.base_glyphs = f.glyphs;
    return l.commit(f.tail);
  };
  auto published_is = [&](const LayerRecord& l, const Frame& f) {
    std::vector<DrawVertex> want = f.head;
    for (const auto& v : f.tail) want.push_back(as_draw(v));
    const auto& got = l.body->base_vertices;
    return got.size() == want.size() && std::memcmp(got.data(), want.data(), got.size() * sizeof(DrawVertex)) == 0 &&
           l.body->base_glyphs.size() == f.glyphs.size() && l.body->width == f.width;
  };

  const Frame base{base_head, base_tail, {}, 100};
  LayerRecord l;
  ASSERT_TRUE(publish(l, base));
  EXPECT_TRUE(published_is(l, base));
  EXPECT_EQ(l.next.base_vertices.size(), base_head.size()) << "the record's own vertices stay as painted";

  // The same bytes again, whole or split at another place between the
  // record's list and the canvas: nothing is published.
  const void* id = l.body.identity();
  const std::uint64_t version = l.version;
  Frame moved = base;
  moved.head.push_back(as_draw(base_tail[0]));
  moved.tail.erase(moved.tail.begin());
  Frame all_in_canvas = base;
  all_in_canvas.head.clear();
  all_in_canvas.tail.insert(all_in_canvas.tail.begin(), {std::bit_cast<render_core::MeshVertex>(base_head[0]),
                                                         std::bit_cast<render_core::MeshVertex>(base_head[1])});
  for (const Frame* same : {&base, static_cast<const Frame*>(&moved), static_cast<const Frame*>(&all_in_canvas)}) {
    EXPECT_FALSE(publish(l, *same));
    EXPECT_EQ(l.body.identity(), id);
    EXPECT_EQ(l.version, version);
  }

  struct Change {
    const char* what;
    std::function<void(Frame&)> apply;
  };
  const std::vector<Change> changes = {
      {"first canvas vertex", [](Frame& f) { f.tail.front().colour[3] = 0.5f; }},
      {"a middle canvas vertex", [](Frame& f) { f.tail[1500].position[0] += 1; }},
      {"last canvas vertex", [](Frame& f) { f.tail.back().radii[2] = 0; }},
      {"one canvas vertex fewer", [](Frame& f) { f.tail.pop_back(); }},
      {"one canvas vertex more", [&](Frame& f) { f.tail.push_back(base_tail[5]); }},
      {"the record's own vertex", [](Frame& f) { f.head[1].f[13] = 0.125f; }},
      {"no canvas vertices", [](Frame& f) { f.tail.clear(); }},
      {"a glyph", [&](Frame& f) { f.glyphs.push_back(glyph); }},
      {"the width", [](Frame& f) { f.width = 101; }},
  };
  for (const Change& c : changes) {
    Frame changed = base;
    c.apply(changed);
    const std::uint64_t before = l.version;
    const void* before_id = l.body.identity();
    EXPECT_TRUE(publish(l, changed)) << c.what;
    EXPECT_NE(l.body.identity(), before_id) << c.what << ": the render side tells bodies apart by identity";
    EXPECT_TRUE(published_is(l, changed)) << c.what;
    EXPECT_EQ(l.version, before + 1) << c.what;
    EXPECT_FALSE(publish(l, changed)) << c.what << ", painted again";
    EXPECT_TRUE(publish(l, base)) << c.what << ", back to the first frame";
    EXPECT_TRUE(published_is(l, base)) << c.what;
  }

  // A list the render side still holds is left as it was: the next one
  // gets storage of its own, and a body of its own identity.
  const Body held = l.body;
  Frame changed = base;
  changed.tail[10].colour[0] = 0;
  EXPECT_TRUE(publish(l, changed));
  EXPECT_NE(l.body.identity(), held.identity());
  EXPECT_TRUE(published_is(l, changed));
  ASSERT_EQ(held->base_vertices.size(), base_head.size() + base_tail.size());
  EXPECT_EQ(std::memcmp(held->base_vertices.data() + base_head.size(), base_tail.data(),
                        base_tail.size() * sizeof(DrawVertex)),
            0);
}

// The pointer zones of the name pills are the rectangles the render side
// draws for the same scene: the pill's box and the close button's, at any
// card scale (near and far camera). Both sides are pure functions of the
// scene at one time, so the viewer's clock is held at that time.
struct PixelBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PixelBox drawn_box(const dashboard_gfx::PanelUniform& u, dashboard_scene::Rect4 rect) {
  PixelBox b{1e9f, 1e9f, -1e9f, -1e9f};
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f}) {
      const float p[4] = {sx * u.params[0], sy * u.params[1], 0, 1};
      float c[4] = {};
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) c[r] += u.mvp[k * 4 + r] * p[k];
      const float x = rect.x + (1 + c[0] / c[3]) * 0.5f * rect.w;
      const float y = rect.y + (1 - c[1] / c[3]) * 0.5f * rect.h;
      b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    }
  return b;
}

TEST(LabelZones, HoverAndCloseZonesAreTheDrawnPillAndButton) {
  constexpr float kPx = 1.0f;
  for (const float distance : {0.0f, 3.0f, 9.0f}) {
    SCOPED_TRACE(distance);
    Frame f(3);
    Viewer& v = *f.v;
    v.fit_step();
    if (distance > 0) v.distance = distance;
    const auto s = f.frame();
    const auto& scene = std::get<dashboard_scene::CardsScene>(s.content);
    SettledView view = render_view(v, scene, v.now());
    auto& [in, g, cam, ch] = view;
    const CameraRecord viewer_cam = v.camera_now();
    std::size_t checked = 0;
    for (std::size_t i = 0; i < scene.cards.size(); ++i) {
      SCOPED_TRACE(i);
      // Shown and highlighted, so the render side writes the pill and its button.
      in.cards[i].pill_fade = 1;
      in.cards[i].ring_fade = 1;
      const float text_w = std::max(in.cards[i].pill_width - 2 * in.pill_inset, 0.0f);
      const auto placed = dashboard_scene::label_placement({cam.frame, {}}, in.cards[i].pose, in.rect, in.metrics,
                                                           in.scale, text_w);
      const LabelBox box = v.label_layout(i, viewer_cam, in.scale);
      ASSERT_EQ(box.present, placed.has_value());
      if (!placed) continue;
      const auto c = dashboard_gfx::card_frame(in, g, cam, ch, i, true, 1600, 900, 1600, 900);
      const auto u = dashboard_gfx::pill_uniforms(in, g, cam, ch, c, i, placed);
      ASSERT_TRUE(u.pill_written && u.label);
      // The zone is the render side's placement exactly ...
      EXPECT_NEAR(box.x, placed->pill.x, 1e-3f);
      EXPECT_NEAR(box.y, placed->pill.y, 1e-3f);
      EXPECT_NEAR(box.w, placed->pill.w, 1e-3f);
      EXPECT_NEAR(box.h, placed->pill.h, 1e-3f);
      // ... and covers what is drawn to within a pixel (the camera-facing
      // box seen off-axis lands up to ~0.85 px beside its placement).
      const PixelBox pill = drawn_box(u.u2, in.rect);
      EXPECT_NEAR(box.x, pill.x0, kPx);
      EXPECT_NEAR(box.y, pill.y0, kPx);
      EXPECT_NEAR(box.x + box.w, pill.x1, kPx);
      EXPECT_NEAR(box.y + box.h, pill.y1, kPx);
      v.label_boxes.resize(scene.cards.size());
      v.label_boxes[i] = box;
      const ui_paint::Rect zone = v.close_button_rect(i);
      const PixelBox button = drawn_box(u.u4, in.rect);
      EXPECT_NEAR(zone.x, button.x0, kPx);
      EXPECT_NEAR(zone.y, button.y0, kPx);
      EXPECT_NEAR(zone.x + zone.width, button.x1, kPx);
      EXPECT_NEAR(zone.y + zone.height, button.y1, kPx);
      EXPECT_GT(zone.width, 4.0f);
      ++checked;
    }
    EXPECT_GT(checked, 0u);
  }
}

// The name pills as drawn at rest: on the cylinder only the cards that face
// the camera show their names, so no two shown pills overlap (the side
// cards' names used to stack over the front card's); on the grid every
// name shows; a hovered side card's ring lifts its name back. The viewer's
// pointer zones band the same visibility the render side draws with.
TEST(LabelPills, OnTheCylinderOnlyFacingNamesShowAndNoneOverlap) {
  struct Case {
    std::size_t n;
    bool grid;
  };
  for (const Case k : {Case{5, false}, Case{8, false}, Case{12, false}, Case{5, true}, Case{8, true}}) {
    SCOPED_TRACE(::testing::Message() << k.n << (k.grid ? " on the grid" : " on the cylinder"));
    Frame f(k.n);
    Viewer& v = *f.v;
    // Both sides read the scene once the layout and the names settled.
    SettledView view = settled_view(f, k.grid, 2000.0);
    dashboard_gfx::ViewerInputs& in = view.in;
    const auto& g = view.g;
    const auto& cam = view.cam;
    const auto& ch = view.ch;
    const CameraRecord viewer_cam = v.camera_now();
    auto draw = [&](std::size_t i) {
      const float text_w = std::max(in.cards[i].pill_width - 2 * in.pill_inset, 0.0f);
      const auto placed = dashboard_scene::label_placement({cam.frame, {}}, in.cards[i].pose, in.rect, in.metrics,
                                                           in.scale, text_w);
      const auto c = dashboard_gfx::card_frame(in, g, cam, ch, i, true, 1600, 900, 1600, 900);
      return dashboard_gfx::pill_uniforms(in, g, cam, ch, c, i, placed);
    };
    std::vector<PixelBox> shown;
    std::optional<std::size_t> hidden;
    for (std::size_t i = 0; i < in.cards.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_NEAR(in.cards[i].pill_fade, 1.0f, 1e-6f);  // names on, settled
      ASSERT_EQ(in.cards[i].ring_fade, 0.0f);           // nothing hovered
      const auto u = draw(i);
      const float opacity = u.pill_written ? u.u2.params2[1] : 0.0f;
      // The viewer's zone shows the name exactly when the render side does.
      const LabelBox box = v.label_layout(i, viewer_cam, in.scale);
      EXPECT_NEAR(box.present ? dashboard_scene::fade_band(box.opacity) : 0.0f, opacity, 1e-4f);
      if (opacity > 0.01f) {
        shown.push_back(drawn_box(u.u2, in.rect));
      } else {
        EXPECT_EQ(u.u6.params2[1], 0.0f) << "the pill's ground hides with its name";
        if (u.pill_written && !hidden) hidden = i;
      }
    }
    if (k.grid) {
      EXPECT_EQ(shown.size(), k.n);
      continue;
    }
    EXPECT_GE(shown.size(), 1u) << "the front card's name shows";
    EXPECT_LT(shown.size(), k.n);
    for (std::size_t a = 0; a < shown.size(); ++a)
      for (std::size_t b = a + 1; b < shown.size(); ++b) {
        const bool apart = shown[a].x1 <= shown[b].x0 || shown[b].x1 <= shown[a].x0 || shown[a].y1 <= shown[b].y0 ||
                           shown[b].y1 <= shown[a].y0;
        EXPECT_TRUE(apart) << "pills " << a << " and " << b << " overlap";
      }
    // Hovering a side card lifts its name to full strength.
    ASSERT_TRUE(hidden);
    in.cards[*hidden].ring_fade = 1;
    const auto lifted = draw(*hidden);
    EXPECT_NEAR(lifted.u2.params2[1], in.cards[*hidden].presence * in.cards[*hidden].pill_fade, 1e-4f);
  }
}

// A click on a card where the render side draws it picks that card: its
// centre and points 5% in from its top and bottom edges, on the cylinder
// (the card nearest the eye; the others may stand behind it) and on the
// grid (every card).
TEST(CardPicking, APointOnADrawnCardPicksItInBothLayouts) {
  for (const bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "grid" : "cylinder");
    Frame f(5);
    Viewer& v = *f.v;
    // Both sides read the scene at one time, after the layout switch settled.
    const SettledView view = settled_view(f, grid, 1000.0);
    const dashboard_gfx::ViewerInputs& in = view.in;
    const auto& g = view.g;
    const auto& cam = view.cam;
    const auto& ch = view.ch;
    auto on_screen = [&](const dashboard_gfx::PanelUniform& u, float fy) {
      const float p[4] = {0, fy * u.params[1], 0, 1};
      float c[4] = {};
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) c[r] += u.mvp[k * 4 + r] * p[k];
      return std::array<float, 2>{in.rect.x + (1 + c[0] / c[3]) * 0.5f * in.rect.w,
                                  in.rect.y + (1 - c[1] / c[3]) * 0.5f * in.rect.h};
    };
    std::size_t nearest = 0;
    float nearest_d = INFINITY;
    for (std::size_t i = 0; i < in.cards.size(); ++i) {
      const auto c = dashboard_gfx::card_frame(in, g, cam, ch, i, true, 1600, 900, 1600, 900);
      const float d = std::hypot(c.p[0] - cam.eye[0], c.p[1] - cam.eye[1], c.p[2] - cam.eye[2]);
      if (d < nearest_d) {
        nearest_d = d;
        nearest = i;
      }
    }
    std::size_t checked = 0;
    for (std::size_t i = 0; i < in.cards.size(); ++i) {
      if (!grid && i != nearest) continue;
      SCOPED_TRACE(i);
      const auto c = dashboard_gfx::card_frame(in, g, cam, ch, i, true, 1600, 900, 1600, 900);
      const auto u = dashboard_gfx::body_uniform(in, g, cam, ch, c, i);
      const auto top = on_screen(u, 0.5f), bottom = on_screen(u, -0.5f);
      ASSERT_GT(bottom[1] - top[1], 40.0f);  // a card of some size, upright
      for (const float fy : {0.0f, 0.45f, -0.45f}) {
        const auto pt = on_screen(u, fy);
        EXPECT_EQ(v.pick_card(pt[0], pt[1]), std::optional<std::size_t>(i)) << "at " << pt[0] << ", " << pt[1];
      }
      ++checked;
    }
    EXPECT_EQ(checked, grid ? in.cards.size() : 1u);
  }
}

// With name labels off and nothing hovered, the scene's pill fades stay 0
// at every frame, so the render side writes no pill, ring or button for any
// card (the grid picture must not depend on when it is taken).
TEST(LabelZones, NameLabelsOffDrawNoPillAtAnyFrame) {
  // Off from the first tick: names switched off later fade out, as they
  // should, and a slow run would catch the tail of that fade.
  Frame f(5, [](Viewer& v) {
    v.set_grid(true);
    v.name_labels = false;
  });
  Viewer& v = *f.v;
  for (int frame = 0; frame < 30; ++frame) {
    v.tick(1.0f / 60.0f, 1.0f);
    const auto s = f.frame();
    const auto& scene = std::get<dashboard_scene::CardsScene>(s.content);
    const double t = v.now();
    const dashboard_gfx::ViewerInputs in = dashboard_gfx::viewer_inputs(scene, t);
    const auto g = dashboard_gfx::viewer_geometry(in.rect, 1600, 900, in.scale);
    const auto cam = dashboard_gfx::viewer_camera(in.distance, in.yaw, in.pitch, in.rect);
    const auto ch = dashboard_gfx::frame_channels(in);
    for (std::size_t i = 0; i < in.cards.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "frame " << frame << " card " << i);
      EXPECT_EQ(in.cards[i].pill_fade, 0.0f);
      EXPECT_EQ(in.cards[i].ring_fade, 0.0f);
      const float text_w = std::max(in.cards[i].pill_width - 2 * in.pill_inset, 0.0f);
      const auto placed = dashboard_scene::label_placement({cam.frame, {}}, in.cards[i].pose, in.rect, in.metrics,
                                                           in.scale, text_w);
      const auto c = dashboard_gfx::card_frame(in, g, cam, ch, i, true, 1600, 900, 1600, 900);
      const auto u = dashboard_gfx::pill_uniforms(in, g, cam, ch, c, i, placed);
      EXPECT_FALSE(u.pill_written || u.label || u.ring || u.parked);
    }
  }
}

}  // namespace
}  // namespace dashboard
