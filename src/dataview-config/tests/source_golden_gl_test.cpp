// Golden picture of the Source section following a feed ("A feed" mode) at
// the dialog's 1060 x 680, light look.
#include <gtest/gtest.h>

#include "dataview-config/source.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

// The test feeds a fixed catalogue to a source section, follows one of its feeds, hovers another
// topic and compares the rendered frame with a stored picture.
class SourceGolden : public gpu_testing::GlDeviceTest {};

dataview::FeedListing feed(std::string channel, std::string topic, std::string status, std::string owner,
                           bool ended = false) {
  dataview::FeedListing f;
  f.channel = std::move(channel);
  f.topic = std::move(topic);
  // An ended feed shows "ended" as its status while publishes keeps the rhythm passed in. status
  // is copied here because the next line still needs it.
  f.status = ended ? "ended" : status;
  f.publishes = status;
  f.owner = std::move(owner);
  f.name = "Desk risk";
  f.shape = "12 fields, grouped by desk";
  f.latest = "17:02 today";
  f.readers = "4 cards";
  if (ended) f.ended = "16 Dec 26";
  return f;
}

TEST_F(SourceGolden, FollowingAFeed) {
  auto& fonts = test_fonts();
  const Palette pal = Palette::from_theme(ui_paint::Theme::light());
  dataview::FeedCatalogue c;
  c.channels = {{"risk", "Risk desk"}, {"fx", "FX"}};
  c.feeds = {feed("risk", "intraday", "every minute", "Ana Ruiz"), feed("risk", "eod", "at 18:00", "Ben Ode"),
             feed("risk", "limits", "live", "Cai Lin"), feed("risk", "legacy", "once", "Dee Park", true),
             feed("fx", "spot", "live", "Eve Marsh")};
  SourcePanel s = SourcePanel::make(fonts);
  s.rect = {20, 20, 1020, 640};
  s.set_feeds(c);
  s.sync({FeedRef{"risk", "intraday"}, {}, {}, SourceMode::AFeed});
  s.prepare(fonts);
  // Rows have rectangles only once prepare has run. Only topics of the followed feed's channel are
  // listed, so rows[2] is "limits"; it shows the hover while "intraday" is the followed one.
  s.pointer_move(s.rows[2].rect.x + 40, s.rows[2].rect.y + 5, fonts);
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = pal.clear},
      {[&](ui_paint::UiPainter& u) {
        // The background is filled first, in the same callback, so the section is painted on top
        // of it.
        u.fill_rect({0, 0, 1060, 680}, paint_colour(body_colour(pal)));
        s.paint(u, pal, 1);
      }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-source.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_config
