// Golden pictures of the Fields tab at the dialog's 1060 x 680, standard
// size, light look: the two lists over 40 fields (sections, chips, tags and
// the feed's lock notes), and the same in mid drag with its ghost and the
// open gap in the selected list.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dataview_config {
namespace {

using namespace dvc_testing;

// Each test puts a picker into one fixed state, renders it off the fixture's device_ and compares
// the frame with a stored picture. The device's error count is checked last, so a frame that
// matches but raised GL errors still fails.
class PickerGolden : public gpu_testing::GlDeviceTest {};

constexpr float kW = 1060, kH = 680;

// Covers the whole frame and goes first in the painter list of both tests, so the picker is
// painted over the dialog's body colour.
void body(ui_paint::UiPainter& p) {
  p.fill_rect({0, 0, kW, kH}, paint_colour(body_colour(light())));
}

// Forty available fields in five categories; a draft with fields in every
// shown placement, filters, a limit, a hidden field and sorts.
Draft golden_draft(bool pivot) {
  // Starts from the shared fixture draft and only appends, so the fixture's own fields keep their
  // indices; select_row(2, 0) below relies on that.
  Draft d = draft(pivot);
  d.row_groupings.push_back(field("region", "Region"));
  FieldSpec vol = field("vol", "Volume");
  vol.aggregation_type = dataview::AggregationType::Avg;
  vol.sort_order = dataview::SortOrder::Ascending;
  d.columns.push_back(vol);
  d.columns.push_back(with_filter(field("status", "Status"), "open*"));
  return d;
}

std::vector<FieldSpec> forty() {
  const char* cats[] = {"Trading", "Risk", "Market", "Reference", "Limits"};
  const char* names[] = {"Desk",    "Book",   "Region",   "Trader",   "Strategy", "Status",  "PnL",     "Delta",
                         "Gamma",   "Vega",   "Theta",    "Quantity", "Price",    "Currency", "Venue",  "Volume",
                         "Bid",     "Ask",    "Mid",      "Spread",   "Issuer",   "Sector",   "Country", "Rating",
                         "Maturity", "Coupon", "ISIN",    "Ticker",   "Notional", "Limit",    "Usage",   "Headroom",
                         "Breach",  "Owner",  "Approver", "Expiry",   "Comment",  "Source",   "Version", "Updated"};
  const char* ids[] = {"desk",   "book",   "region", "trader", "strategy", "status",   "pnl",    "delta",
                       "gamma",  "vega",   "theta",  "qty",    "px",       "ccy",      "venue",  "vol",
                       "bid",    "ask",    "mid",    "spread", "issuer",   "sector",   "country", "rating",
                       "maturity", "coupon", "isin", "ticker", "notional", "limit",    "usage",  "headroom",
                       "breach", "owner",  "approver", "expiry", "comment", "source",   "version", "updated"};
  std::vector<FieldSpec> out;
  // ids and names run in parallel and must stay in step. Eight fields share a category: i = 7
  // gives cats[0], i = 8 (gamma) gives cats[1], which is why the drag test finds it under "Risk".
  for (int i = 0; i < 40; ++i) out.push_back(field(ids[i], names[i], cats[i / 8]));
  return out;
}

FieldPicker golden_picker(bool pivot, PickerMode mode) {
  auto& fonts = test_fonts();
  FieldPicker p = FieldPicker::make(fonts);
  // A constant time keeps the picker's clock from depending on when the test runs.
  p.clock = [] { return 10.0; };
  p.bounds = {20, 64, 1020, 560};
  p.set_feed_owned(mode);
  p.sync(golden_draft(pivot), fonts);
  p.set_available(forty());
  // The drag test reads row rectangles straight from the returned picker, so the rows have to be
  // laid out here.
  prepare(p);
  return p;
}

TEST_F(PickerGolden, FieldsTab) {
  FieldPicker p = golden_picker(true, PickerMode::FeedOwned);
  p.select_row(2, 0);
  // select_row also starts a flash. Dropping its key keeps the selection in the picture without
  // the passing highlight.
  p.flash_key.reset();
  prepare(p);
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = light().clear},
      {body, [&](ui_paint::UiPainter& u) {
         p.paint(u, light(), 1);
         p.paint_overlay(u, light(), 1);
       }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-fields-tab.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(PickerGolden, FieldListsDrag) {
  FieldPicker p = golden_picker(false, PickerMode::Editable);
  auto src = p.available_grid.row_rect(std::string("Risk\x1fgamma"));
  auto dst = p.selected_grid.row_rect(std::string("Columns\x1fqty"));
  // row_rect gives an optional, and both are dereferenced right below, so a missing row has to end
  // the test here.
  ASSERT_TRUE(src && dst);
  const double x0 = src->x + 40, y0 = src->y + 12;
  p.pointer_down(x0, y0, test_fonts());
  const double x1 = dst->x + 120, y1 = dst->y + 6;
  // Twelve equal steps, the last one exactly on (x1, y1). No pointer_up follows, so the drag is
  // still open when the frame is painted.
  for (int i = 1; i <= 12; ++i) p.pointer_move(x0 + (x1 - x0) * i / 12.0, y0 + (y1 - y0) * i / 12.0);
  // Half a second of frames lets the lift and the opening gap move on from their first frame
  // before the picture is taken.
  for (int i = 0; i < 30; ++i) p.animate(1.0f / 60);
  prepare(p);
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = light().clear},
      {body, [&](ui_paint::UiPainter& u) { p.paint(u, light(), 1); },
       [&](ui_paint::UiPainter& u) { p.paint_overlay(u, light(), 1); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("field-lists-drag.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_config
