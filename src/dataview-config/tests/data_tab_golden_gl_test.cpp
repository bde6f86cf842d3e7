// Golden picture of the Data tab of a fixture view at the dialog's
// 1060 x 680, light look, with the date range picker open.
#include <gtest/gtest.h>

#include "dataview-config/data_tab.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

// Fills a data panel with a fixed spec, type list and property listing, opens the date range
// picker with a simulated click and compares the rendered frame with the stored picture. Control
// runs from adopting the listings through sync to prepare, which places the editors the click is
// aimed at. The tab and its popup are painted by separate calls.
class DataTabGolden : public gpu_testing::GlDeviceTest {};

TEST_F(DataTabGolden, CalendarOpen) {
  auto& fonts = test_fonts();
  const Palette pal = Palette::from_theme(ui_paint::Theme::light());
  using dataview::PropertyValue;
  dataview::DataViewSpec s;
  s.name = "Risk by desk";
  s.data_spec.type = "risk";
  s.data_spec.properties["live"] = PropertyValue{PropertyValue::Vanilla{"true"}};
  s.data_spec.properties["desks"] = PropertyValue{PropertyValue::List{{"Rates", "FX"}}};
  s.data_spec.properties["range"] = PropertyValue{PropertyValue::DateRange{"20260210", "20260224"}};
  // The listing below declares depth as an int, so this row is drawn holding text that isn't a
  // whole number.
  s.data_spec.properties["depth"] = PropertyValue{PropertyValue::Vanilla{"3x"}};
  s.include_leaves = true;
  const std::vector<dataview::PropertySpecDto> props = {
      {"range", "Period", std::nullopt, "date_range", {}},
      {"asof", "As of", std::nullopt, "date", {}},
      {"live", "Live prices", std::string("Reprice on every tick"), "boolean", {}},
      {"ccy", "Currency", std::nullopt, "enum", {"EUR", "USD", "GBP"}},
      {"depth", "Depth", std::string("Levels to expand"), "int", {}},
      {"desks", "Desks", std::nullopt, "list/desk", {"Credit", "Rates", "FX", "Equities", "Commodities"}},
  };
  // Today is passed in rather than read from the clock, so the calendar looks the same whatever
  // day the test runs.
  DataPanel d = DataPanel::make(Date{2026, 3, 1}, fonts);
  d.bounds = {20, 20, 1020, 600};
  // The viewport is the whole frame, larger than the tab's bounds, which end at x 1040 and y 620.
  d.viewport = {0, 0, 1060, 680};
  d.adopt_types(std::vector<dataview::DataTypeDto>{{"pnl", "P&L", ""}, {"risk", "Risk", ""}});
  d.adopt_properties({PropertyListing::State::Listed, "", props});
  d.set_note("Defaults loaded (Standard)");
  d.sync(s, fonts);
  d.prepare(fonts);
  // Rows are sorted by kind and name rather than kept in listing order, so the row is found by id.
  // Its index also serves for editors.
  std::size_t range_row = 0;
  for (std::size_t i = 0; i < d.rows.size(); ++i)
    if (d.rows[i].id == "range") range_row = i;
  const Rect in = d.editors[range_row].input.rect;
  // 5 px in from the right edge hits the square that opens the picker; a press further left would
  // focus the text instead.
  d.pointer_down(in.x + in.width - 5, in.y + 5, fonts);
  d.pointer_up(in.x + in.width - 5, in.y + 5, fonts);
  ASSERT_TRUE(d.picker.has_value());
  // The click changed the panel's state, so it is prepared again before painting.
  d.prepare(fonts);
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = pal.clear},
      {[&](ui_paint::UiPainter& u) {
         u.fill_rect({0, 0, 1060, 680}, paint_colour(body_colour(pal)));
         d.paint(u, pal, 1);
       },
       [&](ui_paint::UiPainter& u) { d.paint_overlay(u, pal, 1); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-data-tab.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_config
