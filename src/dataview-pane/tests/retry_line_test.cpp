// The retry line: while the data service asks again for the view's data or
// the data type catalogue, a band along the foot of the body says what is
// missing; the regions above it shrink by its height and take it back when
// the line goes.
#include "dataview-pane/pane.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dataview_pane {
namespace {

using namespace testing;

// Checks the retry line first as bare wording, then as a band in a laid-out pane. The pane tests
// share one cycle: set the retry flags on a RequestState, hand it to rebuild_inline, call prepare,
// then read the label, the rectangles and the painted texts. Sizes are compared with a layout
// taken before the line appeared, so the tests hold no pixel heights of their own.
constexpr std::string_view kDataLine = "The view's data could not be loaded \xe2\x80\x94 retrying\xe2\x80\xa6";

TEST(RetryLine, NamesWhatIsMissing) {
  struct Case {
    bool data, catalogue;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {false, false, std::nullopt},
      {true, false, std::string(kDataLine)},
      {false, true, "The data type catalogue could not be loaded \xe2\x80\x94 retrying\xe2\x80\xa6"},
      {true, true, "The view's data and the data type catalogue could not be loaded \xe2\x80\x94 retrying\xe2\x80\xa6"},
  };
  // The two flags are streamed so that a failure names its row: "10" is data missing with the
  // catalogue present.
  for (const Case& c : cases) EXPECT_EQ(texts::retry_line(c.data, c.catalogue), c.line) << c.data << c.catalogue;
}

// Paints the whole pane at origin 0, 0 into a recorder. Callers run prepare first, so the texts
// match the latest state.
std::vector<std::string> painted_texts(DataViewPane& p) {
  ui_core_test::Recorder rec;
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  p.paint(rec, test_fonts(), palette, 0, 0);
  return rec.texts();
}

// Matches a whole recorded text, so a label painted shortened would not count as present.
bool has(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Shown over data already on screen (a refresh retried) and over none yet
// (the first answer retried).
TEST(RetryLine, TheBandTakesTheFootOfTheBodyAndGoesWithTheLine) {
  for (const bool with_data : {true, false}) {
    SCOPED_TRACE(with_data ? "over data" : "first answer");
    DataViewPane p = DataViewPane::make(test_fonts());
    p.bounds = {0, 0, 1000, 600};
    RequestState r;
    r.title = "Desks";
    // Without data the request carries just its title and the in-flight flag, which is the state
    // of a first load.
    if (with_data) {
      r.spec_in_effect = tree_spec();
      r.data = shared(tree_rows());
      r.model_serial = 1;
    }
    r.in_flight = true;
    p.rebuild_inline(r, {"Desks"});
    p.prepare(test_fonts(), p.style, 1);
    // The baseline without the band; the shrunken and the restored heights below are both measured
    // against it.
    const Rect table = p.split_rects().table;
    const Rect bar = p.status_bar_rect;
    EXPECT_FALSE(p.has_retry_label);
    EXPECT_FALSE(has(painted_texts(p), kDataLine));

    // Read after the first prepare and paint, so the increase expected below can come from
    // rebuild_inline alone.
    const std::uint64_t serial = p.paint_serial;
    r.data_retrying = true;
    p.rebuild_inline(r, {"Desks"});
    EXPECT_GT(p.paint_serial, serial) << "the regions move: a frame is wanted";
    p.prepare(test_fonts(), p.style, 1);
    ASSERT_TRUE(p.has_retry_label);
    EXPECT_EQ(p.retry_label.text, kDataLine);
    const Rect band = p.retry_rect;
    const float h = p.retry_band_height();
    // One line of small text with the same spacing above and below it.
    EXPECT_EQ(h, p.metrics.text.small_line + 2 * p.metrics.spacing.space3);
    EXPECT_FLOAT_EQ(band.height, h);
    const Rect above = p.drawer.content_rect();
    EXPECT_FLOAT_EQ(band.y + band.height, above.y + above.height) << "at the foot of the body above the drawer";
    EXPECT_LE(band.y + band.height, bar.y);
    EXPECT_FLOAT_EQ(band.width, p.bounds.width);
    const Rect shrunk = p.split_rects().table;
    EXPECT_FLOAT_EQ(shrunk.height, table.height - h);
    EXPECT_LE(shrunk.y + shrunk.height, band.y);
    EXPECT_FLOAT_EQ(p.divider.rect.height, table.height - h) << "the divider keeps to the same area";
    EXPECT_TRUE(has(painted_texts(p), kDataLine));
    if (!with_data) {
      EXPECT_TRUE(has(painted_texts(p), "Requesting data")) << "the table still says it waits";
    }

    // Both flags change in a single rebuild, so the wording has to be replaced while the band
    // stays up.
    r.data_retrying = false;
    r.catalogue_retrying = true;
    p.rebuild_inline(r, {"Desks"});
    p.prepare(test_fonts(), p.style, 1);
    EXPECT_EQ(p.retry_label.text, "The data type catalogue could not be loaded \xe2\x80\x94 retrying\xe2\x80\xa6");

    r.catalogue_retrying = false;
    p.rebuild_inline(r, {"Desks"});
    p.prepare(test_fonts(), p.style, 1);
    EXPECT_FALSE(p.has_retry_label);
    EXPECT_EQ(p.retry_rect.width, 0.0f);
    EXPECT_FLOAT_EQ(p.split_rects().table.height, table.height);
    const auto texts = painted_texts(p);
    // Every wording of the line has this ending, so the count catches a leftover of either
    // message, not just kDataLine.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.ends_with("retrying\xe2\x80\xa6"); }),
              0);
  }
}

// A body too short for the band keeps a region at least 1 tall.
TEST(RetryLine, AShortBodyKeepsItsRegions) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 300, 60};
  RequestState r;
  r.data_retrying = true;
  p.rebuild_inline(r, {});
  p.prepare(test_fonts(), p.style, 1);
  EXPECT_GE(p.split_rects().table.height, 1.0f);
  const Rect above = p.drawer.content_rect();
  // With 30 of height above the drawer the band may take at most 29; with less than 1 the limit is
  // 0 and the band must vanish.
  EXPECT_LE(p.retry_rect.height, std::max(above.height - 1, 0.0f)) << "the band gives way first";
}

}  // namespace
}  // namespace dataview_pane
