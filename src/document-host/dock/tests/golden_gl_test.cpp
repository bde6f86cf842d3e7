// Golden pictures of the host's user-visible parts: the browser driven by
// the host over the mock corpus with a row's preview
// (tests/data/document-browser.png), the "Unavailable" tile of a dashboard that
// failed to load (docs/unavailable-tile.png), the unsaved-changes question
// over a flat dashboard (tests/data/document-dialog.png), the deck half-way
// through a slide-fade from the dashboard surface to the Hub slide
// (tests/data/deck-slide.png) and the editor window with its empty body
// (tests/data/editor-window-empty.png: a blank body is no picture for docs/).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "dashboard/browser.hpp"
#include "dashboard/dialog.hpp"
#include "document-host/deck/deck.hpp"
#include "document-host/deck/editor_window.hpp"
#include "document-host/deck/placeholder_body.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace document_host {
namespace {

// Gives each test a fresh temporary directory, which the tests pass to the mock host as
// XDG_DATA_HOME, so that nothing one test stores there reaches another test. The directory is
// removed before the base fixture tears down the device.
class HostGolden : public gpu_testing::GlDeviceTest {
 protected:
  void SetUp() override {
    gpu_testing::GlDeviceTest::SetUp();
    // mkdtemp replaces the six X's in place, so the path has to be a writable string that is
    // copied to `root_` only afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "dochost-golden-XXXXXX").string();
    // On failure `root_` stays empty. gtest still runs TearDown then, and remove_all on an empty
    // path deletes nothing.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::filesystem::remove_all(root_);
    gpu_testing::GlDeviceTest::TearDown();
  }
  std::filesystem::path root_;
};

// A factory that yields null for each panel id, so whatever a pane shows in these pictures was put
// there by another route.
docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
      std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

std::shared_ptr<const tabpane::TabBoxTemplate> quiet_kit(const ui_paint::Theme& theme) {
  // The theme is captured by value because the template keeps the callback after this function's
  // argument is gone.
  return tabpane::TabBoxTemplate::make(
      [](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
        return tabpane::TabEntry::make("New", std::make_unique<ui_core::QuietContent>(), m, f);
      },
      [theme](const tabpane::LookContext&) { return ui_core::TabMetrics::derive(ui_core::TabMetrics{}, theme); }, {},
      false);
}

TEST_F(HostGolden, BrowserDrivenByTheHostOverTheMockCorpus) {
  ui_core::ComponentRegistry registry;
  tabpane::PanelCtx pctx;
  pctx.fonts = &test_fonts();
  DockContentBuilder builder(registry, quiet_kit(ui_paint::Theme::light()), pctx, no_panels());
  HostContext ctx;
  ctx.builder = &builder;
  // A fixed clock: text made from the current time would otherwise differ between runs and no
  // longer match the stored picture.
  ctx.wall_ms = [] { return std::uint64_t{1'709'647'620'000}; };
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(os::Env::from_map({{"XDG_DATA_HOME", root_.string()}}), "GOLDEN", ctx);
  // Pumps until no request is pending, with a cap of 50 rounds so that a request that is never
  // answered ends in a failed assertion rather than a hang. What the pump returns is dropped, as
  // this test needs only the host's own state.
  auto settle = [&] {
    for (int i = 0; i < 50 && !host->pending().empty(); ++i) host->pump_outcomes();
  };
  settle();  // the first run opens every readable dashboard
  // Opening the browser sends a listing request unless one is already pending, so the rows can be
  // relied on only after the next settle.
  host->set_browser_open(true);
  settle();
  auto browser = std::make_unique<dashboard::Browser>(test_fonts());
  // `browser_model` hands out rows only when something changed since the last call, and the call
  // clears that mark. An empty optional means "unchanged", not "no dashboards".
  auto rows = host->browser_model();
  ASSERT_TRUE(rows);
  browser->set_listing(*rows);
  browser->set_open(true);
  browser->tick(1);
  browser->select_by_id("d-3");
  // The browser asks the versions of the selection; the host loads them and
  // the selected row's preview.
  while (auto action = browser->take_action()) host->browser_action(*action);
  // With `pinned` false the version argument is ignored and the row's latest version is loaded, so
  // the 0 is only a filler. An id absent from the listing would clear the selection instead.
  host->request_load(std::string("d-3"), false, 0);
  settle();
  // Taking the preview is what moves the row from outline only to ready: it records the version as
  // recent and marks the model changed. It yields nothing if the selection has moved to another
  // version meanwhile. The built entry itself is not needed here.
  ASSERT_TRUE(host->take_preview());
  ASSERT_TRUE(host->history_view());
  std::vector<dashboard::VersionRow> versions;
  for (const HistoryRow& r : host->history_view()->rows) {
    // The author is resolved through the host: the directory's display name first, then the owner
    // name from the listing, then the text stored in the row.
    versions.push_back(dashboard::VersionRow{std::nullopt, host->version_author(r), r.time_text, r.version, false});
  }
  browser->set_versions("d-3", versions);
  // A second model is due because the selection and the preview changed after the first. Without
  // it the browser would paint the row's state from before the load.
  rows = host->browser_model();
  ASSERT_TRUE(rows);
  browser->set_listing(*rows);
  browser->tick(1);  // the versions strip settles
  ::testing::internal::GetCapturedStderr();

  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Rect window{0, 0, 1600, 900};
  ui_paint_testing::RenderOptions o;
  o.clear = palette.clear;
  for (int i = 0; i < 2; ++i) {  // the first frame measures and places
    const auto frame = ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) {
      p.fill_rect(window, ui_paint::Rgba::from_linear(palette.canvas));
      browser->paint(p, palette, window);
    }});
    if (i == 1) ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/document-browser.png");
  }
}

TEST_F(HostGolden, UnavailableTileOfAFailedLoad) {
  ui_core::ComponentRegistry registry;
  tabpane::PanelCtx pctx;
  pctx.fonts = &test_fonts();
  DockContentBuilder builder(registry, quiet_kit(ui_paint::Theme::light()), pctx, no_panels());
  HostContext ctx;
  ctx.builder = &builder;
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(os::Env::from_map({{"XDG_DATA_HOME", root_.string()}}), "GOLDEN", ctx);
  // No load runs here: the tile is made from the id and the error alone, so the id need not exist
  // in the corpus. FormatError selects the reason that says the stored layout did not decode.
  dashboard::DashboardEntry tile =
      host->unavailable_tile("d-42", dashboard_persist::PersistError::of(dashboard_persist::PersistError::Kind::FormatError));
  // The host logs this phrase when the builder reports that the placeholder was not accepted, so
  // its absence shows that the tile really holds its text. Reading the log also ends the capture.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("refused the restore door"), std::string::npos);
  ASSERT_TRUE(tile.content);
  ASSERT_FALSE(tile.content->is_empty());
  EXPECT_EQ(tile.name, "Unavailable");

  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Rect window{0, 0, 1600, 900};
  // Leaves 40 free on each side of the window: 40 + 1520 = 1560 of 1600 across, and 40 + 820 = 860
  // of 900 down.
  tile.content->set_bounds({40, 40, 1520, 820});
  // 120 steps of 1/60 s give two simulated seconds for movement to settle, independent of the
  // machine's speed.
  for (int i = 0; i < 120; ++i) tile.content->tick(1.0f / 60.0f);
  ui_paint_testing::RenderOptions o;
  o.clear = palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) {
    p.fill_rect(window, ui_paint::Rgba::from_linear(palette.canvas));
    ui_core::PaintContext pc{p, test_fonts(), palette, &ui_paint_testing::test_icons()};
    tile.content->paint(pc, pctx);
    // Painted after the content so that the overlay lies on top of it.
    tile.content->paint_overlay(pc, pctx);
  }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("unavailable-tile.png"));
}


// The first dashboard of the mock corpus, opened by the host through the
// docking builder, as the viewer shows it flat.
struct OpenedDashboard {
  // The host keeps a plain pointer to the builder given to `open_first`, so the builder must
  // outlive this struct. The tests declare the builder first, which destroys it last.
  std::unique_ptr<PersistHost> host;
  dashboard::DashboardEntry entry;
};

// Runs a mock host until a dashboard has arrived and no request is left, then hands over both. The
// host is returned too because its document table is still needed to ask about changes.
OpenedDashboard open_first(const std::filesystem::path& root, DockContentBuilder& builder) {
  HostContext ctx;
  ctx.builder = &builder;
  ctx.wall_ms = [] { return std::uint64_t{1'709'647'620'000}; };
  ::testing::internal::CaptureStderr();
  OpenedDashboard out;
  out.host = PersistHost::new_mock(os::Env::from_map({{"XDG_DATA_HOME", root.string()}}), "GOLDEN", ctx);
  std::vector<Arrival> arrivals;
  // An empty pending list alone does not end the loop: it goes on until something has arrived as
  // well, for 50 rounds at most.
  for (int i = 0; i < 50 && (arrivals.empty() || !out.host->pending().empty()); ++i) {
    for (Arrival& a : out.host->pump_outcomes()) arrivals.push_back(std::move(a));
  }
  ::testing::internal::GetCapturedStderr();
  // Only the first arrival is kept. With none, the entry stays as default-made, which is why the
  // callers assert its content before using it.
  if (!arrivals.empty()) out.entry = std::move(arrivals.front().content);
  return out;
}

// Expects the caller to have set the content's bounds and ticked it; `window` only sizes the
// canvas fill behind it.
void paint_flat(dashboard::DashboardEntry& entry, ui_paint::UiPainter& p, const ui_paint::Palette& palette,
                const tabpane::PanelCtx& pctx, ui_paint::Rect window) {
  p.fill_rect(window, ui_paint::Rgba::from_linear(palette.canvas));
  ui_core::PaintContext pc{p, test_fonts(), palette, &ui_paint_testing::test_icons()};
  entry.content->paint(pc, pctx);
  entry.content->paint_overlay(pc, pctx);
}

TEST_F(HostGolden, UnsavedChangesQuestionOverAFlatDashboard) {
  ui_core::ComponentRegistry registry;
  tabpane::PanelCtx pctx;
  pctx.fonts = &test_fonts();
  DockContentBuilder builder(registry, quiet_kit(ui_paint::Theme::light()), pctx, no_panels());
  OpenedDashboard opened = open_first(root_, builder);
  ASSERT_TRUE(opened.entry.content);
  const ui_paint::Rect window{0, 0, 1600, 900};
  opened.entry.content->set_bounds({16, 16, 1568, 868});
  for (int i = 0; i < 120; ++i) opened.entry.content->tick(1.0f / 60.0f);

  // The user changed the dashboard and quits: the host asks about it.
  PersistHost& host = *opened.host;
  // The entry's id is the key of its document in the host; `at` throws if the host holds none
  // under it.
  DocEntry& doc = host.docs().at(opened.entry.id);
  // Only the host's current document is altered, by swapping its root for a panel without tabs.
  // The entry painted below is not touched.
  doc.current.root = dashboard_persist::Node::panel({});
  host.queue_close_prompts({WindowDashboard{opened.entry.id, opened.entry.name, nullptr}});
  auto spec = host.next_dialog();
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->title, "Save changes to '" + doc.name + "'?");
  ui_core::Prompt prompt = ui_core::Prompt::make();
  // The spec is moved into the prompt, so its title has to be checked before this. The owner given
  // here is the one that must later collect the answer.
  prompt.open_with(std::move(*spec), test_fonts(), kPromptOwner);
  prompt.tick(1);
  dashboard::dialog::PromptLabels labels;

  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_paint_testing::RenderOptions o;
  o.clear = palette.clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, o,
      {[&](ui_paint::UiPainter& p) { paint_flat(opened.entry, p, palette, pctx, window); },
       [&](ui_paint::UiPainter& p) {
         dashboard::dialog::paint_prompt(p, prompt, labels, window, palette, test_fonts(), true);
       }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/document-dialog.png");

  // The answer goes to the owner of the ask only.
  prompt.choose(0);
  // Asking as another owner must return nothing and also leave the answer in place, since the next
  // line still has to collect it.
  EXPECT_FALSE(prompt.take_result_for(ui_core::kNoOwner));
  auto result = prompt.take_result_for(kPromptOwner);
  ASSERT_TRUE(result);
  ::testing::internal::CaptureStderr();
  host.answer(result->first, result->second);
  // The first choice is the saving one, and the log line shows that the answer reached the save.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("as a new version"), std::string::npos);
}

TEST_F(HostGolden, DeckHalfWayThroughASlideFade) {
  ui_core::ComponentRegistry registry;
  tabpane::PanelCtx pctx;
  pctx.fonts = &test_fonts();
  DockContentBuilder builder(registry, quiet_kit(ui_paint::Theme::light()), pctx, no_panels());
  OpenedDashboard opened = open_first(root_, builder);
  ASSERT_TRUE(opened.entry.content);
  const ui_paint::Rect window{0, 0, 1600, 900};
  opened.entry.content->set_bounds({16, 16, 1568, 868});
  for (int i = 0; i < 120; ++i) opened.entry.content->tick(1.0f / 60.0f);

  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  double now = 5000;
  // The deck reads `now` by reference, so adding to the variable moves its time without waiting.
  Deck deck(std::make_shared<const ui_paint::Theme>(ui_paint::Theme::light()), true, [&] { return now; });
  auto hub = std::make_unique<PlaceholderBody>("Hub", palette);
  // Taken before the move, because the deck owns the body afterwards. The pointer is good only
  // while the deck keeps that slide.
  PlaceholderBody* hub_body = hub.get();
  deck.push(std::move(hub));
  deck.push(std::make_unique<PlaceholderBody>("Studio", palette));
  DeckCtx dctx{test_fonts(), ui_paint_testing::test_icons()};
  deck.set_rect(window, 1.0f, dctx);
  deck.set_chrome({48, 16, 16, 22, 120}, dctx);
  deck.navigate(1);
  deck.capture_landed(1600, 900);
  // Half the fade's length after the navigation, so both slides are partly visible.
  now += Deck::kFadeMs / 2;
  auto frame_record = deck.frame(dctx);
  ASSERT_TRUE(frame_record);
  ASSERT_TRUE(frame_record->transition);
  // Two items, the surface being left and the Hub being entered; Studio was pushed as well but
  // takes no part.
  ASSERT_EQ(frame_record->items.size(), 2u);

  // Each item posed by the render side's rule at this time: the surface
  // drifts left and fades, the Hub drifts in from the right and appears.
  std::vector<ui_paint_testing::PaintLayer> layers;
  for (const DeckItem& item : frame_record->items) {
    const auto pose = Deck::sample(*frame_record->transition, item.id, now);
    ASSERT_TRUE(pose);
    // The item and pose are copied because the layer runs only in `render_ui`, after this loop's
    // variables are gone. The rest is captured by reference and lives until the end of the test.
    layers.push_back([&, item, pose](ui_paint::UiPainter& p) {
      // The whole slide fades: its geometry through the mesh alpha, its text
      // through the painter's opacity.
      p.translation_x = pose->offset_x;
      p.mesh.set_alpha(pose->alpha);
      p.set_opacity(pose->alpha);
      // Id 0 is the dashboard surface. The other branch paints the Hub without looking at the id,
      // which holds only while the record has these two items.
      if (item.id == 0) {
        paint_flat(opened.entry, p, palette, pctx, window);
      } else {
        hub_body->paint(p, item.rect, 1.0f, test_fonts());
      }
    });
  }
  ui_paint_testing::RenderOptions o;
  o.clear = palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, o, layers);
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/deck-slide.png");
}

// Besides matching the picture, the paint must return false and leave no painted label, so the
// empty state is checked through the window's own answers too.
TEST_F(HostGolden, EditorWindowWithItsEmptyBody) {
  EditorWindow editor([] { return EditorLook{ui_paint::Theme::light(), 1, 0}; },
                      std::make_unique<EmptyEditorBody>());
  // Brings the window's look up to date before the paint, at the same scale of 1 that the paint
  // uses.
  editor.sync_look(1.0f);
  ui_paint_testing::RenderOptions o;
  o.width = 900;
  o.height = 640;
  o.clear = ui_paint::Palette::from_theme(ui_paint::Theme::light()).clear;
  const auto frame = ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) {
    ui_paint::UiPainter overlay = p;
    EXPECT_FALSE(editor.paint(p, overlay, test_fonts(), 1.0f));
  }});
  EXPECT_FALSE(editor.painted_label());
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/editor-window-empty.png");
}

}  // namespace
}  // namespace document_host
