// One Configure view dialog frame with every panel laid out (prepare, then
// paint into a recording painter) on each of its four tabs, over the mock
// engine's Position view with 200 available fields and a built chart
// preview.
#include <benchmark/benchmark.h>

#include <string>

#include "dataview-tab/config_dialog.hpp"
#include "dataview/mock.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace dataview_tab;

text_engine::FontSystem& dialog_fonts() {
  static text_engine::FontSystem* f = [] {
    auto* s = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*s);
    return s;
  }();
  return *f;
}

struct DialogFixture {
  // Default member initialisers run before the constructor body, so the dialog already exists with
  // its fonts when the body below drives it.
  ConfigDialog dialog = ConfigDialog::make(ui_core::Date{2026, 1, 5}, dialog_fonts());
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());

  DialogFixture() {
    dataview::mock::Fixtures fixtures;
    dataview::DataViewSpec spec;
    // The search stops at the first role that has a default view and takes that view. If no role
    // has one, spec stays default-constructed.
    for (const auto& r : fixtures.roles("Position")) {
      auto views = fixtures.default_views("Position", r.id, "20260105");
      if (!views.empty()) {
        spec = views.front();
        break;
      }
    }
    std::vector<dataview::FieldSpec> available = *fixtures.fields("Position");
    // Pads the list to 200 by copying the first ten fields in turn, so a list shorter than 200
    // needs at least ten to begin with. Entry 57 copies field 7 and adds ".57" to its id, which
    // keeps the copies' ids apart.
    for (std::size_t i = available.size(); i < 200; ++i) {
      dataview::FieldSpec f = available[i % 10];
      f.id += "." + std::to_string(i);
      available.push_back(std::move(f));
    }
    dialog.begin(spec);
    // Drops what begin queued, so the outbox read after select_tab starts with later events.
    dialog.take_outbox();
    dialog.adopt_input({DialogInput::Fields{spec.data_spec.type, std::move(available)}});
    dialog.select_tab(ConfigDialog::kCharts);
    auto out = dialog.take_outbox();
    // A reference into out, which must live until fetch.spec has been used below. std::get throws
    // if the first event is of another kind.
    auto& fetch = std::get<DialogEvent::FetchPreview>(out.at(0).v);
    dataview::mock::MockEngine engine("20260105");
    auto rows = engine.run_request(fetch.spec);
    dialog.adopt_input({DialogInput::PreviewData{fetch.spec, dataview_pane::BuildKind::Tree,
                                                 std::make_shared<const dataview::Rows>(*rows.take_rows())}});
    auto request = dialog.take_pending_preview();
    // The chart is built right here on the calling thread, so the timed frames find it ready.
    dialog.adopt_input({DialogInput::PreviewBuilt{build::run_from_job(*request)}});
    // Steps the animations by 50 ms until none asks for more, so that the timed frames show a
    // settled dialog.
    while (dialog.animate(0.05f)) {
    }
  }
};

void BM_DialogFrame(benchmark::State& state) {
  // The library may call this function several times per tab, so the costly set-up is done once
  // and shared by all the runs.
  static DialogFixture* f = new DialogFixture();
  static const ui_icons::IconSet icons = ui_icons::IconSet::build();
  const ui_paint::Rect window{0, 0, 1600, 900};
  f->dialog.tab = static_cast<ConfigDialog::Tab>(state.range(0));
  for (auto _ : state) {
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, window, ui_paint::Rgba{}, 1.0f);
    f->dialog.prepare(window, f->palette);
    f->dialog.paint(p, f->palette);
    f->dialog.paint_chart_preview(p, f->palette);
    f->dialog.paint_overlay(p, f->palette);
    benchmark::DoNotOptimize(mesh);
  }
}
// DenseRange includes both ends: tabs 0, 1, 2 and 3.
BENCHMARK(BM_DialogFrame)->DenseRange(0, 3)->ArgNames({"tab"})->Unit(benchmark::kMicrosecond);

}  // namespace
