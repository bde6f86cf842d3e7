// The viewer end to end on llvmpipe at 1600x900: five dashboards of the
// mock corpus, restored into their docking panes, ticked and updated by the
// viewer on a fixed clock, and each published scene recorded by the render
// side's dashboard frame (cards, pills, chrome and the other layers):
// the cylinder with the chrome (tests/data/viewer-cylinder.png), the grid
// (tests/data/viewer-grid.png) and the first dashboard opened flat at 1:1
// (tests/data/viewer-flat.png), also with a pane in the spotlight
// (tests/data/viewer-flat-spotlight.png), and a preview card on the cylinder
// with that shade over it (tests/data/preview-floating-items.png).
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <optional>
#include <string>
#include <set>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "dashboard-persist/mock.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard/layout.hpp"
#include "dashboard/viewer.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "identity-core/principal.hpp"
#include "ui-icons/icon_set.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "render-core/glyph_ladder.hpp"
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dashboard {
namespace {

constexpr std::uint32_t kW = 1600, kH = 900;
constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;

docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

dashboard_persist::DefinitionDoc mock_document(dashboard_persist::MockStore& store, std::string_view id) {
  store.load(id, false, 0);
  store.pump(10);
  for (const auto& o : store.take_outbox())
    if (const auto* l = std::get_if<dashboard_persist::DashboardOutcome::Loaded>(&o.v); l && l->result)
      return l->result->doc;
  ADD_FAILURE() << "no mock document " << id;
  return {};
}

// The glyph ladder's raster worker, answered between frames: the requests a
// frame made reach the worker only after it, and every answer reaches the
// ladder before the next frame, in the order the frame asked. The ladder
// places glyphs in its atlas in the order their rasters land, and where a
// glyph sits in the atlas moves its sampled texels by a few levels at the
// edges; a free-running worker lands them in an order set by thread timing,
// so a picture drawn over it differed between runs on a loaded machine.
class PacedRasterWorker {
 public:
  explicit PacedRasterWorker(const text_engine::FontSetup& setup) {
    auto [to_ladder_tx, to_ladder_rx] = base::make_channel<render_core::RasterReply>();
    auto [from_ladder_tx, from_ladder_rx] = base::make_channel<render_core::RasterRequest>();
    auto [to_worker_tx, to_worker_rx] = base::make_channel<render_core::RasterRequest>();
    auto [from_worker_tx, from_worker_rx] = base::make_channel<render_core::RasterReply>();
    to_ladder_ = std::move(to_ladder_tx);
    from_ladder_ = std::move(from_ladder_rx);
    to_worker_ = std::move(to_worker_tx);
    from_worker_ = std::move(from_worker_rx);
    ladder_end_ = {std::move(from_ladder_tx), std::move(to_ladder_rx)};
    render_core::spawn_raster_worker(
        setup, render_core::WorkerLink{std::move(to_worker_rx), std::move(from_worker_tx), waker_});
  }

  // The ladder over the device's atlases, talking to this worker.
  std::unique_ptr<render_core::GlyphLadder> ladder(gpu::Device device, std::uint32_t max_texture) {
    return std::make_unique<render_core::GlyphLadder>(std::make_unique<render_core::GpuAtlases>(std::move(device)),
                                                      max_texture, std::move(ladder_end_.first),
                                                      std::move(ladder_end_.second), waker_);
  }

  // Answers every request made since the last call, in the order made (a
  // key asked twice once, urgent when either ask was); false when the worker
  // ended before answering.
  bool answer_all() {
    std::vector<render_core::RasterRequest> asked;
    std::unordered_map<text_engine::GlyphKey, std::size_t, text_engine::GlyphKeyHash> at;
    while (auto r = from_ladder_.try_recv()) {
      if (auto it = at.find(r->key); it != at.end()) {
        if (r->priority == render_core::RasterPriority::Urgent) asked[it->second].priority = r->priority;
        continue;
      }
      at.emplace(r->key, asked.size());
      asked.push_back(*r);
    }
    for (const auto& r : asked)
      if (!to_worker_.send(r)) return false;
    std::vector<std::optional<render_core::RasterReply>> got(asked.size());
    for (std::size_t n = 0; n < asked.size(); ++n) {
      auto reply = from_worker_.recv();
      if (!reply) return false;
      got[at.at(reply->key)] = std::move(*reply);
    }
    for (auto& reply : got)
      if (!to_ladder_.send(std::move(*reply))) return false;
    return true;
  }

 private:
  std::shared_ptr<render_core::WakerSlot> waker_ = std::make_shared<render_core::WakerSlot>();
  std::pair<base::Sender<render_core::RasterRequest>, base::Receiver<render_core::RasterReply>> ladder_end_;
  base::Sender<render_core::RasterReply> to_ladder_;
  base::Receiver<render_core::RasterRequest> from_ladder_;
  base::Sender<render_core::RasterRequest> to_worker_;
  base::Receiver<render_core::RasterReply> from_worker_;
};

class ViewerPicture : public gpu_testing::GlDeviceTest {
 protected:
  gpu::Device& dev() { return *device_; }

  struct Target {
    gpu::Device d;
    gpu::Texture msaa, depth, resolved;
    gpu::TextureView msaa_view, depth_view, resolved_view;
    explicit Target(gpu::Device dev) : d(dev) {
      msaa = d.create_texture({.label = "msaa", .width = kW, .height = kH, .sample_count = 4, .format = kFormat,
                               .usage = gpu::TextureUsage::RenderAttachment});
      depth = d.create_texture({.label = "depth", .width = kW, .height = kH, .sample_count = 4,
                                .format = gpu::TextureFormat::Depth32Float,
                                .usage = gpu::TextureUsage::RenderAttachment});
      resolved = d.create_texture({.label = "resolved", .width = kW, .height = kH, .format = kFormat,
                                   .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
      msaa_view = d.create_view(msaa);
      depth_view = d.create_view(depth);
      resolved_view = d.create_view(resolved);
    }
    ~Target() {
      for (auto v : {msaa_view, depth_view, resolved_view}) d.destroy(v);
      for (auto t : {msaa, depth, resolved}) d.destroy(t);
    }
  };

  ui_paint_testing::Frame finish(Target& t, gpu::CommandEncoder enc) {
    const gpu::ColorAttachment ca{.view = t.msaa_view, .resolve_target = t.resolved_view, .load = gpu::LoadOp::Load,
                                  .store = gpu::StoreOp::Store};
    enc.begin_render_pass({.label = "resolve", .color_attachments = {&ca, 1}}).end();
    const std::uint32_t pitch = (kW * 4 + 255) / 256 * 256;
    auto rb = dev().create_buffer(
        {.size = std::uint64_t(pitch) * kH, .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    enc.copy_texture_to_buffer(t.resolved, 0, kW, kH, rb, 0, pitch);
    dev().submit(std::move(enc));
    dev().map_async(rb, 0, std::uint64_t(pitch) * kH, [](gpu::MapStatus) {});
    dev().poll(true);
    ui_paint_testing::Frame f{kW, kH, std::vector<std::uint8_t>(std::size_t(kW) * kH * 4)};
    auto bytes = *dev().mapped_range(rb, 0, std::uint64_t(pitch) * kH);
    for (std::uint32_t y = 0; y < kH; ++y) std::memcpy(&f.rgba[std::size_t(y) * kW * 4], &bytes[y * pitch], kW * 4);
    dev().unmap(rb);
    dev().destroy(rb);
    return f;
  }

  // The viewer with its five dashboards, chrome inputs and render links.
  std::unique_ptr<Viewer> make_viewer() {
    // The corpus documents the signed-in owner may open; the fifth card
    // shows the first document again under another name.
    static const char* const ids[] = {"d-1", "d-2", "d-3", "d-5", "d-1"};
    static const char* const names[] = {"Risk", "FX Desk", "PM Overview", "Flow Monitor", "Risk (copy)"};
    auto v = Viewer::create(test_fonts(), {names, names + 5}, ViewerMetrics::medium(), no_panels());
    v->viewport = {0, 0, float(kW), float(kH)};
    v->set_texture_limit(ExecutorInfo{8192, true});
    v->set_buffer_pool(std::make_shared<BufferPool>());
    v->cuts_inline = true;
    v->raster_allowance_ms = 1000;  // every card in the first frame, on any machine
    ctx_.look.theme = 0;
    ctx_.fonts = &test_fonts();
    auto kit = tabpane::TabBoxTemplate::make(
        [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
          return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
        },
        [](const tabpane::LookContext& l) {
          return ui_core::TabMetrics::derive(ui_core::TabMetrics{}, theme_preset(l.theme));
        },
        {}, false);
    dashboard_persist::MockStore store = dashboard_persist::mock::seed_corpus();
    for (std::size_t i = 0; i < 5; ++i) {
      const auto doc = mock_document(store, ids[i]);
      DashboardLayout::restore(v->dashboards[i], &doc, {}, {}, registry_, kit, ctx_);
      v->dashboards[i].content->apply_look(v->current_style());
      v->dashboards[i].dirty = true;
    }
    v->rail_items = {
        {"Dashboards", "squares-four", RailKind::Tile, RailGroup::Top},
        {"Data", "database", RailKind::Tile, RailGroup::Top},
        {"Agents", "robot", RailKind::Tile, RailGroup::Top},
        {"", "", RailKind::Separator, RailGroup::Top},
        {"Search", "magnifying-glass", RailKind::Square, RailGroup::Bottom},
        {"Settings", "gear", RailKind::Square, RailGroup::Bottom},
    };
    v->rail_current = 0;
    v->set_identity("u-1", "Ana Ruiz");
    v->set_clocks({{"09:30", "London 09:30", "London", "LDN", false},
                   {"04:30", "New York 04:30", "New York", "NYC", false},
                   {"17:30", "Tokyo 17:30", "Tokyo", "TYO", true}});
    v->set_connection(ConnectionStatus{"Connected", "", 0});
    return v;
  }

  // Runs the viewer for `frames` fixed-clock frames, then records its
  // scene until every glyph and card landed; the picture.
  // `render_setup` prepares the render side's state first (its image table).
  ui_paint_testing::Frame run(Viewer& v, int frames, const std::function<void(int)>& before = {},
                              const std::function<void(dashboard_gfx::ViewerGfx&)>& render_setup = {}) {
    RecordPainter painter{test_fonts(), icons_, v.theme, ctx_};
    dashboard_scene::Scene scene;
    for (int i = 0; i < frames; ++i) {
      if (before) before(i);
      dashboard_scene::step_fixed_clock();
      v.tick(1.0f / 60.0f, 1.0f);
      v.update_frame(scene, painter, 1, kW, kH, 1.0f);
    }
    const auto& cards = std::get<dashboard_scene::CardsScene>(scene.content);
    dashboard_gfx::ViewerGfx shared(dev(), kFormat, 4);
    PacedRasterWorker worker(test_fonts().setup());
    shared.ladder = worker.ladder(dev(), 4096);
    if (render_setup) render_setup(shared);
    dashboard_gfx::SettingsReports reports;
    dashboard_gfx::Sheet sheet(shared);
    dashboard_gfx::sync_cards(shared, sheet, cards);
    Target t(dev());
    const dashboard_gfx::BuilderContext bctx{dev(), t.msaa_view, t.depth_view, kW, kH};
    const double at = dashboard_scene::process_clock_ms();
    ::testing::internal::CaptureStderr();
    bool owed = true;
    for (int f = 0; f < 400 && owed; ++f) {
      dashboard_gfx::ensure_direct_set(shared, nullptr, true, false, reports);
      auto enc = dev().create_command_encoder("viewer picture");
      const auto r = dashboard_gfx::record_dashboard_frame(shared, sheet, cards, at, bctx, enc, t.msaa_view);
      dev().submit(std::move(enc));
      EXPECT_TRUE(worker.answer_all()) << "the raster worker ended";
      owed = r.more_pending || f < 4;
      if (owed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A few more frames once nothing is owed.
    for (int f = 0; f < 10 && !owed; ++f) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      dashboard_gfx::ensure_direct_set(shared, nullptr, true, false, reports);
      auto enc = dev().create_command_encoder("viewer picture");
      const auto r = dashboard_gfx::record_dashboard_frame(shared, sheet, cards, at, bctx, enc, t.msaa_view);
      dev().submit(std::move(enc));
      EXPECT_TRUE(worker.answer_all()) << "the raster worker ended";
      owed = r.more_pending;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(owed);
    dashboard_gfx::ensure_direct_set(shared, nullptr, true, false, reports);
    auto enc = dev().create_command_encoder("viewer picture");
    dashboard_gfx::record_dashboard_frame(shared, sheet, cards, at, bctx, enc, t.msaa_view);
    return finish(t, std::move(enc));
  }

  void SetUp() override {
    GlDeviceTest::SetUp();
    fresh_clock();
  }

  // Afresh for every picture: a test that read the clock before this one in
  // the process would otherwise have left it on the wall arm (or on another
  // grid), and the picture would follow the machine's timing.
  static void fresh_clock() {
    dashboard_scene::testing::restart_fixed_clock(16.66666753590107);
    ASSERT_TRUE(dashboard_scene::clock_is_fixed());
  }

  const ui_icons::IconSet icons_ = ui_icons::IconSet::build();
  ui_core::ComponentRegistry registry_;
  tabpane::PanelCtx ctx_;
};

TEST_F(ViewerPicture, FiveDashboardsOnTheCylinderWithChromeAndPills) {
  auto v = make_viewer();
  const auto frame = run(*v, 90);
  for (const CardRecord& c : v->cards) EXPECT_TRUE(c.has_cut);
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-cylinder.png");
}

// The same picture after other tests used the process clock (read it, set
// it to another step, stepped it), as the label and picking tests do before
// this suite in one process: the picture does not depend on what ran first.
TEST_F(ViewerPicture, TheCylinderIsTheSameAfterOtherTestsUsedTheClock) {
  dashboard_scene::testing::restart_fixed_clock(1.0);
  for (int i = 0; i < 37; ++i) dashboard_scene::step_fixed_clock();
  (void)dashboard_scene::process_clock_ms();
  fresh_clock();
  auto v = make_viewer();
  const auto frame = run(*v, 90);
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-cylinder.png");
}

// While the service's dashboards are fetched again after a failed answer,
// the empty stage says so in its middle (docs/main-window-retrying.png); the
// line goes once they arrive.
TEST_F(ViewerPicture, TheEmptyStageSaysTheDashboardsAreFetchedAgain) {
  auto v = Viewer::create(test_fonts(), {}, ViewerMetrics::medium(), no_panels());
  v->viewport = {0, 0, float(kW), float(kH)};
  v->set_texture_limit(ExecutorInfo{8192, true});
  v->set_buffer_pool(std::make_shared<BufferPool>());
  v->rail_items = {
      {"Dashboards", "squares-four", RailKind::Tile, RailGroup::Top},
      {"Settings", "gear", RailKind::Square, RailGroup::Bottom},
  };
  v->rail_current = 0;
  v->set_identity("u-1", "Ana Ruiz");
  v->set_connection(ConnectionStatus{"Connected", "", 0});
  EXPECT_TRUE(v->set_missing({"the dashboards"}));
  EXPECT_FALSE(v->set_missing({"the dashboards"})) << "the same line again changes nothing";
  EXPECT_EQ(v->missing_text(), "The dashboards could not be loaded \u2014 retrying\u2026");
  EXPECT_EQ(v->browser.status_line(), v->missing_text()) << "the browser's list says it too";
  const auto frame = run(*v, 30);
  ASSERT_TRUE(v->missing_rect());
  // In the middle of the stage, right of the rail.
  const ui_paint::Rect r = *v->missing_rect();
  const float stage_mid = (v->metrics.rail_width() + float(kW)) / 2;
  EXPECT_NEAR(r.x + r.width / 2, stage_mid, 1.0f);
  EXPECT_NEAR(r.y + r.height / 2, float(kH) / 2, 1.0f);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("main-window-retrying.png"));
  // The fetch whole: the line goes from the stage and the browser.
  EXPECT_TRUE(v->set_missing({}));
  run(*v, 2);
  EXPECT_FALSE(v->missing_rect());
  EXPECT_EQ(v->browser.status_line(), "");
}

// The run's lasting notice (a capture that can no longer write) stands where
// the stage's line does when no other line is there; the missing line takes
// the place while it stands, and the notice comes back after it.
TEST_F(ViewerPicture, TheRunsNoticeStandsWhereNoOtherLineDoes) {
  auto v = make_viewer();
  const std::string notice = "Recording stopped \u2014 the capture folder cannot be written";
  EXPECT_TRUE(v->set_run_notice(notice));
  EXPECT_FALSE(v->set_run_notice(notice)) << "the same notice again changes nothing";
  run(*v, 10);
  ASSERT_TRUE(v->missing_rect());
  const ui_paint::Rect alone = *v->missing_rect();
  EXPECT_LE(alone.bottom(), v->footer_rect().y - 12 + 0.5f) << "above the footer, clear of the cards";
  v->set_missing({"the dashboards"});
  run(*v, 2);
  ASSERT_TRUE(v->missing_rect());
  EXPECT_NE(v->missing_rect()->width, alone.width) << "the missing line stands in the notice's place";
  v->set_missing({});
  run(*v, 2);
  ASSERT_TRUE(v->missing_rect());
  EXPECT_EQ(v->missing_rect()->width, alone.width);
  EXPECT_TRUE(v->set_run_notice(""));
  run(*v, 2);
  EXPECT_FALSE(v->missing_rect());
}

// With the dashboards of an earlier fetch on the cylinder, the line stands
// above the footer, clear of the cards' stage middle; open flat, the
// dashboard keeps the whole stage.
TEST_F(ViewerPicture, WithDashboardsShownTheLineStandsAboveTheFooter) {
  auto v = make_viewer();
  v->set_missing({"the dashboards"});
  run(*v, 10);
  ASSERT_TRUE(v->missing_rect());
  EXPECT_LE(v->missing_rect()->bottom(), v->footer_rect().y - 12 + 0.5f);
  EXPECT_GT(v->missing_rect()->y, float(kH) / 2) << "not over the middle of the cylinder";
  run(*v, 60, [&](int i) {
    if (i == 0) v->select(0);
  });
  ASSERT_TRUE(v->flat_focus());
  EXPECT_FALSE(v->missing_rect());
  EXPECT_EQ(v->browser.status_line(), v->missing_text()) << "the browser still says it";
}

// Which line the empty stage stands, by case: the dashboards' missing line
// goes before the service's unreachable one, and neither is drawn while a
// slide of the window's deck covers the stage (the slide says its own).
TEST_F(ViewerPicture, TheStagesLineIsTheDashboardsAndNotOverASlide) {
  struct Case {
    const char* name;
    std::vector<std::string> missing;
    std::string unreachable;
    bool covered;
    std::optional<std::string> drawn;  // the line the stage shows, none for none
  };
  const std::string line = "The service at 127.0.0.1:9 cannot be reached \u2014 retrying\u2026";
  const std::string missing = "The dashboards could not be loaded \u2014 retrying\u2026";
  const Case cases[] = {
      {"nothing wrong", {}, "", false, std::nullopt},
      {"unreachable", {}, line, false, line},
      {"dashboards missing", {"the dashboards"}, "", false, missing},
      {"both", {"the dashboards"}, line, false, missing},
      {"unreachable under a slide", {}, line, true, std::nullopt},
      {"missing under a slide", {"the dashboards"}, "", true, std::nullopt},
  };
  for (const Case& c : cases) {
    auto v = Viewer::create(test_fonts(), {}, ViewerMetrics::medium(), no_panels());
    v->viewport = {0, 0, float(kW), float(kH)};
    v->set_texture_limit(ExecutorInfo{8192, true});
    v->set_buffer_pool(std::make_shared<BufferPool>());
    v->set_missing(c.missing);
    v->set_unreachable_line(c.unreachable);
    v->set_stage_covered(c.covered);
    run(*v, 3);
    EXPECT_EQ(v->missing_rect().has_value(), c.drawn.has_value()) << c.name;
    if (c.drawn) {
      EXPECT_EQ(c.missing.empty() ? v->unreachable_line() : v->missing_text(), *c.drawn) << c.name;
    }
    // Uncovered again, the line comes back.
    if (c.covered) {
      EXPECT_TRUE(v->set_stage_covered(false)) << c.name;
      run(*v, 2);
      EXPECT_TRUE(v->missing_rect().has_value()) << c.name;
    }
  }
}

TEST_F(ViewerPicture, TheGrid) {
  auto v = make_viewer();
  v->switch_layout(true);
  // Without name labels: on a loaded machine the grid's pill rings settled
  // one pixel apart between runs.
  v->name_labels = false;
  const auto frame = run(*v, 90);
  EXPECT_TRUE(v->layout->is_flat());
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-grid.png");
}

TEST_F(ViewerPicture, OneDashboardOpenedFlatWithItsDockedPanes) {
  auto v = make_viewer();
  const auto frame = run(*v, 90, [&](int i) {
    if (i == 10) v->select(0);
  });
  EXPECT_TRUE(v->flat_focus());
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-flat.png");
}

// The open dashboard with its first pane in the spotlight: the layout's
// shade over the other pane travels as the scene's extra rectangle and the
// render side lays it over that pane (tests/data/viewer-flat-spotlight.png).
TEST_F(ViewerPicture, TheSpotlightShadesTheOtherPaneOfTheFlatView) {
  auto v = make_viewer();
  const auto frame = run(*v, 90, [&](int i) {
    if (i == 10) v->select(0);
    if (i == 20) v->dashboards[0].content->set_spotlight(v->dashboards[0].content->panel_ids().front());
  });
  EXPECT_TRUE(v->flat_focus());
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-flat-spotlight.png");
}

// The first dashboard with its first pane in the spotlight, left on the
// cylinder: its preview card carries the layout's shade over the other
// pane as a floating item of its recording, and the render side lays it
// over that pane of the card, in the card's own space
// (tests/data/preview-floating-items.png).
TEST_F(ViewerPicture, ThePreviewCardShowsTheSpotlightShadeOverItsOtherPane) {
  auto v = make_viewer();
  const auto frame = run(*v, 90, [&](int i) {
    if (i == 10) v->dashboards[0].content->set_spotlight(v->dashboards[0].content->panel_ids().front());
  });
  EXPECT_FALSE(v->flat_focus());
  ASSERT_TRUE(v->cards[0].has_cut);
  // The card's landed cut holds the shade; the other cards hold none.
  for (std::size_t i = 0; i < v->cards.size(); ++i) {
    ASSERT_TRUE(v->cards[i].cut_body) << i;
    EXPECT_EQ(v->cards[i].cut_body->extra_texts.empty(), i != 0) << i;
  }
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/preview-floating-items.png");
}

// The open dashboard with the ids overlay naming each pane's path and
// component, under the shared prompt asking for a new name: the tips and
// prompt layers over the flat view (tests/data/viewer-overlays.png).
TEST_F(ViewerPicture, TheIdsOverlayAndThePromptOverTheFlatView) {
  auto v = make_viewer();
  ui_core::Prompt prompt = ui_core::Prompt::make();
  v->attach_prompt(&prompt);
  v->ids_overlay = true;
  const auto frame = run(*v, 90, [&](int i) {
    if (i == 10) v->select(0);
    if (i == 40)
      prompt.open_with(ui_core::PromptSpec{"Rename dashboard", "Give \"Risk\" a new name.",
                                           {ui_core::PromptButton::plain("Cancel"),
                                            ui_core::PromptButton::primary("Rename")},
                                           std::string("Risk"), 1, 0},
                       test_fonts());
  });
  EXPECT_TRUE(v->flat_focus());
  EXPECT_EQ(v->overlay.amount, 1.0f);
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-overlays.png");
}

// The ids overlay's chips hide no tab label: each pane's tabs read the same
// with the overlay on as with it off, and each pane's chip is drawn, opaque,
// in the free part of its header band.
TEST_F(ViewerPicture, TheIdsOverlayChipsLeaveTheTabLabelsAsTheyWere) {
  const auto flat = [&](bool overlay, std::vector<ui_paint::Rect>* tabs, std::vector<ui_paint::Rect>* bands) {
    auto v = make_viewer();
    v->ids_overlay = overlay;
    const auto frame = run(*v, 90, [&](int i) {
      if (i == 10) v->select(0);
    });
    EXPECT_TRUE(v->flat_focus());
    if (tabs && bands) {
      for (const docking::LeafRect& pane : v->dashboards[0].content->panel_rects()) {
        docking::PanelContent* panel = v->dashboards[0].content->content_of_mut(pane.id);
        std::any any = panel ? panel->as_any() : std::any{};
        auto* const* box = std::any_cast<tabpane::TabBox*>(&any);
        if (box == nullptr) {
          ADD_FAILURE() << "pane " << pane.id << " holds no tab box";
          continue;
        }
        const ui_paint::Rect h = (*box)->state.header;
        tabs->push_back({h.x, h.y, tabpane::header::strip_end((*box)->state), h.height});
        bands->push_back(h);
      }
    }
    return frame;
  };
  std::vector<ui_paint::Rect> tabs, bands;
  const auto off = flat(false, nullptr, nullptr);
  const auto on = flat(true, &tabs, &bands);
  ASSERT_EQ(tabs.size(), 2u);
  const auto differs = [&](std::uint32_t x, std::uint32_t y) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(off.at(x, y)[c]) - int(on.at(x, y)[c])) > 3) return true;
    return false;
  };
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(tabs[i].width, 40.0f);
    std::size_t over_tabs = 0, chip = 0;
    for (auto y = std::uint32_t(bands[i].y); y < std::uint32_t(bands[i].bottom()); ++y) {
      for (auto x = std::uint32_t(bands[i].x); x < std::uint32_t(bands[i].right()); ++x) {
        if (float(x) < tabs[i].right() && differs(x, y)) ++over_tabs;
        const auto* px = on.at(x, y);
        if (float(x) >= tabs[i].right() && std::max({px[0], px[1], px[2]}) <= 40) ++chip;  // the dark box
      }
    }
    EXPECT_EQ(over_tabs, 0u) << "the chip changed pixels over the tab labels";
    EXPECT_GT(chip, 1000u) << "no opaque chip in the header band";
  }
}

// The rail's foot avatar of the signed-in user: "AR" on the avatar's colour
// until the photo is delivered, then the photo over the square, the
// scene's overlay image drawn from the render side's image table (the
// picture docs/rail-avatar-photo.png shows both, the initials on the left).
TEST_F(ViewerPicture, TheRailFootShowsTheInitialsUntilThePhotoArrivesThenThePhoto) {
  constexpr std::uint32_t kSx = 22, kSy = kH - 12 - 40, kSide = 40;
  const std::uint64_t key = identity_core::AvatarKey::hash(identity_core::Principal::Kind::User, "u-1");
  // A photo of one colour, 48 texels a side as the people feed delivers it.
  constexpr std::uint8_t kPhoto[3] = {214, 64, 32};
  auto photo = std::make_shared<dashboard_gfx::ImagePayload>();
  photo->tag = 48;
  for (std::uint32_t i = 0; i < 48 * 48; ++i) photo->bytes.insert(photo->bytes.end(), {kPhoto[0], kPhoto[1], kPhoto[2], 255});
  auto square = [&](const ui_paint_testing::Frame& f) {
    ui_paint_testing::Frame out{kSide + 8, kSide + 8, {}};
    for (std::uint32_t y = 0; y < out.height; ++y)
      for (std::uint32_t x = 0; x < out.width; ++x) {
        const std::uint8_t* px = f.at(kSx - 4 + x, kSy - 4 + y);
        out.rgba.insert(out.rgba.end(), px, px + 4);
      }
    return out;
  };
  // Pixels of the (cut out) square's inner part: the photo's colour, and
  // the others.
  auto count = [&](const ui_paint_testing::Frame& f) {
    std::pair<std::size_t, std::size_t> n{0, 0};
    for (std::uint32_t y = 4 + 8; y < 4 + kSide - 8; ++y)
      for (std::uint32_t x = 4 + 8; x < 4 + kSide - 8; ++x) {
        const std::uint8_t* px = f.at(x, y);
        const bool photo_colour = std::abs(int(px[0]) - kPhoto[0]) <= 6 && std::abs(int(px[1]) - kPhoto[1]) <= 6 &&
                                  std::abs(int(px[2]) - kPhoto[2]) <= 6;
        (photo_colour ? n.first : n.second) += 1;
      }
    return n;
  };
  auto v = make_viewer();
  const auto waiting = square(run(*v, 30, {}, [&](dashboard_gfx::ViewerGfx& shared) {
    dashboard_gfx::image_put(shared.images, key, photo);  // held, but not yet delivered to the viewer
  }));
  fresh_clock();
  auto w = make_viewer();
  w->put(key, AvatarPicture{std::uint32_t(key), std::uint32_t(key >> 32)});
  const auto shown = square(run(*w, 30, {}, [&](dashboard_gfx::ViewerGfx& shared) {
    dashboard_gfx::image_put(shared.images, key, photo);
  }));
  const auto [waiting_photo, waiting_other] = count(waiting);
  const auto [shown_photo, shown_other] = count(shown);
  EXPECT_EQ(waiting_photo, 0u) << "the photo showed before the viewer had it";
  // The initials: light text on the avatar's colour, so the square is not
  // one colour.
  std::set<std::array<std::uint8_t, 3>> colours;
  for (std::uint32_t y = 12; y < kSide - 4; ++y)
    for (std::uint32_t x = 12; x < kSide - 4; ++x) {
      const std::uint8_t* px = waiting.at(x, y);
      colours.insert({px[0], px[1], px[2]});
    }
  EXPECT_GT(colours.size(), 8u) << "no initials on the square while the photo is on its way";
  EXPECT_EQ(shown_other, 0u) << "the photo does not cover the square: " << shown_photo << " photo pixels";
  // Both side by side: the initials, then the photo.
  ui_paint_testing::Frame both{2 * waiting.width, waiting.height, {}};
  for (std::uint32_t y = 0; y < waiting.height; ++y) {
    both.rgba.insert(both.rgba.end(), waiting.rgba.begin() + y * waiting.width * 4,
                     waiting.rgba.begin() + (y + 1) * waiting.width * 4);
    both.rgba.insert(both.rgba.end(), shown.rgba.begin() + y * shown.width * 4,
                     shown.rgba.begin() + (y + 1) * shown.width * 4);
  }
  ui_paint_testing::expect_golden(both, ui_paint_testing::docs_picture("rail-avatar-photo.png"));
}

}  // namespace
}  // namespace dashboard
