// Toolkit widgets: CPU time of painting the widgets gallery frame, one combo
// filter keystroke over 10,000 items, hover and paint of a 200-item menu,
// and a 40-tab box's per-frame layout, hit test, animation and header paint.
// "reshaped" counts labels shaped again during the measured frames: an
// unchanged frame must shape none.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gallery.hpp"
#include "gallery2.hpp"
#include "tabpane/tab_box.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"

namespace {

// Built on the first call and then shared by the benchmarks that call it, so the set is not built
// again for each frame.
const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

// Adds two version counters, so only the difference between two readings is useful: it stays 0 as
// long as neither counter moves.
std::uint64_t measured(const ui_core::Label& l) { return l.measured_version + l.layout_version; }

void BM_WidgetsGalleryPaint(benchmark::State& state) {
  auto& fonts = test_fonts();
  toolkit_gallery::WidgetsGallery gallery(fonts);
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  {
    // One untimed frame lets the labels be shaped before the first reading, so the counter covers
    // only work repeated by later frames.
    ui_paint::UiPainter warm(mesh, lists, icons(), {0, 0, 1600, 900}, {255, 0, 255, 1}, 1.0f);
    gallery.paint(warm);
  }
  // Samples one label from the dark half and one from the light half; reshaping of other labels
  // does not show in the counter.
  const auto before = measured(gallery.dark.floating_title) + measured(gallery.light.menu_labels[0]);
  for (auto _ : state) {
    // Emptied on each pass, so a frame never adds to the one before, and the counters read after
    // the loop describe a single frame.
    mesh.vertices.clear();
    lists.clear();
    ui_paint::UiPainter painter(mesh, lists, icons(), {0, 0, 1600, 900}, {255, 0, 255, 1}, 1.0f);
    painter.snapping = true;
    gallery.paint(painter);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["vertices"] = double(mesh.vertices.size());
  state.counters["text_runs"] = double(lists.text_runs.size());
  state.counters["reshaped"] =
      double(measured(gallery.dark.floating_title) + measured(gallery.light.menu_labels[0]) - before);
}
BENCHMARK(BM_WidgetsGalleryPaint)->Unit(benchmark::kMicrosecond);

void BM_MenuHoverAndPaint(benchmark::State& state) {
  auto& fonts = test_fonts();
  std::vector<ui_core::MenuItem> items;
  std::vector<ui_core::Label> labels;
  for (int i = 0; i < 200; ++i) {
    // The last field is false for i = 0, 7, 14 and so on up to 196, which is 29 of the 200 items,
    // so the list mixes both kinds.
    items.push_back({"i" + std::to_string(i), "Item " + std::to_string(i), {}, i % 7 != 0});
    // Takes the text from the item just added, before items is moved into the menu, and keeps
    // labels at the same indices as the entries.
    labels.push_back(ui_core::Label::make(items.back().label, 13, 18, fonts));
    labels.back().layout(fonts);
  }
  ui_core::Menu menu = ui_core::Menu::single(100, 100, std::move(items));
  const ui_core::MenuMetrics m{24, 6, 6, 200};
  const ui_core::Rect window{0, 0, 1600, 900};
  // Scrolls once before timing, so hover and paint work with an offset list and not from its top.
  menu.scroll_by(2000, m, window);
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  float y = 200;
  for (auto _ : state) {
    // Sweeps the pointer down in steps of 7: 207 first, on to 802, then back to 200. Moving it on
    // each pass keeps the hover work from settling on one item.
    y = y > 800 ? 200 : y + 7;
    menu.on_hover(180, y, m, window);
    mesh.vertices.clear();
    lists.clear();
    ui_paint::UiPainter painter(mesh, lists, icons(), window, {255, 0, 255, 1}, 1.0f);
    ui_core::Menu::paint(painter, pal, menu, m, window, labels, 16, 8, 1);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
}
BENCHMARK(BM_MenuHoverAndPaint)->Unit(benchmark::kMicrosecond);

// Adds nothing to QuietContent, so the measured time is that of the box and its header and not of
// a real widget.
class Blank final : public ui_core::QuietContent {};

void BM_FortyTabBoxFrame(benchmark::State& state) {
  auto& fonts = test_fonts();
  // Captured by reference in the tab factory, so it is declared before the kit and outlives it.
  int made = 0;
  auto kit = tabpane::TabBoxTemplate::make(
      [&made](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
        return tabpane::TabEntry::make("Query " + std::to_string(made++), std::make_unique<Blank>(), m, f);
      },
      [](const tabpane::LookContext&) {
        ui_core::TabMetrics m;
        return m;
      },
      tabpane::PanelButton::application_list(), true);
  tabpane::PanelCtx ctx;
  ctx.fonts = &fonts;
  auto box = tabpane::TabBox::make(40, kit, ctx);
  const ui_core::Rect rect{0, 0, 1200, 600};
  box->set_bounds(rect);
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  const ui_core::TabMetrics m = box->look(ctx);
  float x = 0;
  {
    ui_paint::UiPainter warm(mesh, lists, *kit->icons, rect, {255, 0, 255, 1}, 1.0f);
    ui_core::PaintContext pc{warm, fonts, pal, kit->icons.get()};
    box->paint(pc, rect, ctx);  // the first frame measures every caption once
  }
  // Read after the warm frame, so the first shaping is left out. The sum runs over all 40 tabs,
  // including those that do not fit in the header.
  std::uint64_t shaped_before = 0;
  for (auto& it : box->state.tabs.items) shaped_before += measured(it.value.caption);
  for (auto _ : state) {
    // Moves along the header at height 15: 13, 26, up to 1105, then back to 0, so hit test and
    // hover meet different tabs.
    x = x > 1100 ? 0 : x + 13;
    box->layout(m, fonts);
    benchmark::DoNotOptimize(tabpane::header::hit_test(box->state, x, 15, m, fonts));
    // A fixed step of a sixtieth of a second, so the animation advances equally per pass however
    // long the pass really takes.
    box->tick(1.0f / 60, x, 15, "arrow-square-out");
    mesh.vertices.clear();
    lists.clear();
    ui_paint::UiPainter painter(mesh, lists, *kit->icons, rect, {255, 0, 255, 1}, 1.0f);
    ui_core::PaintContext pc{painter, fonts, pal, kit->icons.get()};
    box->paint(pc, rect, ctx);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  std::uint64_t shaped_after = 0;
  for (auto& it : box->state.tabs.items) shaped_after += measured(it.value.caption);
  // The number of tabs the last layout left out of the header.
  state.counters["hidden"] = double(box->state.overflow.size());
  state.counters["reshaped"] = double(shaped_after - shaped_before);
}
BENCHMARK(BM_FortyTabBoxFrame)->Unit(benchmark::kMicrosecond);

void BM_RangePickerOpenAndPaint(benchmark::State& state) {
  auto& fonts = test_fonts();
  toolkit_gallery::PanesGallery gallery(fonts);
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  const ui_core::Date today = gallery.today;
  // Computed once outside the loop, so building the preset list is not part of the measured time.
  const auto presets = ui_core::range_presets(today);
  for (auto _ : state) {
    // Closes the picker first, so each pass opens it from the closed state. The month titles stay
    // cached in range_painter, so passes after the first only look them up.
    gallery.range.open = false;
    gallery.range.open_at(today);
    mesh.vertices.clear();
    lists.clear();
    ui_paint::UiPainter painter(mesh, lists, icons(), {0, 0, 1600, 900}, {255, 0, 255, 1}, 1.0f);
    std::vector<std::pair<std::pair<std::int32_t, std::uint8_t>, ui_core::MonthCells>> months;
    const auto m = gallery.range.months();
    months.push_back({m[0], gallery.range.cells(false, today)});
    months.push_back({m[1], gallery.range.cells(true, today)});
    gallery.range_painter.paint(painter, gallery.palette, {0, 0, 1600, 900}, {20, 340, 200, 20}, months,
                                gallery.range.matching_preset(presets, today), gallery.range.relative, fonts);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["vertices"] = double(mesh.vertices.size());
}
BENCHMARK(BM_RangePickerOpenAndPaint)->Unit(benchmark::kMicrosecond);

void BM_PanesGalleryPaint(benchmark::State& state) {
  auto& fonts = test_fonts();
  // Built outside the loop, so only painting is timed. Month titles are made on demand, so the
  // first pass also shapes those.
  toolkit_gallery::PanesGallery gallery(fonts);
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  for (auto _ : state) {
    mesh.vertices.clear();
    lists.clear();
    ui_paint::UiPainter painter(mesh, lists, icons(), {0, 0, 1600, 900}, {255, 0, 255, 1}, 1.0f);
    painter.snapping = true;
    gallery.paint(painter);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
}
BENCHMARK(BM_PanesGalleryPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
