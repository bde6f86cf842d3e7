// Golden picture of the transcript's message cards with an attachment whose
// name is longer than the pill's room (docs/hub-message-cards.png): the
// header card and the compact card, each with its footer wrapped over
// several lines inside a taller pill, and a short footer on one line; the
// light look on the left half, the dark look on the right.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gpu/testing/gl_device_test.hpp"
#include "hub/cards.hpp"
#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using ui_paint::Rect;

// Draws the same three cards in a light and a dark half and compares the single rendered frame
// with a stored picture. Each half is prepared completely first: palette, card style, markdown
// style, cards and their measured heights. The paint callback then only reads those heights and
// stacks the cards downwards. Measuring has to come first, because painting takes each card's
// height as given.
class HubCardsGolden : public gpu_testing::GlDeviceTest {};

hub::MessageCardSpec spec(std::string footer) {
  hub::MessageCardSpec s;
  s.author = "Avery Stone";
  s.time = "10:05";
  s.badge_text = "AS";
  s.slot = 3;
  s.footer = std::move(footer);
  return s;
}

TEST_F(HubCardsGolden, LongFooterNamesWrapInsideTheirPill) {
  text_engine::FontSystem& fonts = test_fonts();
  constexpr float kHalf = 440, kCardW = 400;
  const std::string long_name = "Quarterly risk attribution by desk and strategy, with the overnight moves.pdf";
  struct Half {
    // The palette stays with its cards because the paint callback needs its panel colour after the
    // loop that built them has ended.
    ui_paint::Palette palette;
    std::vector<std::unique_ptr<hub::TranscriptCard>> cards;
    std::vector<float> heights;
  };
  std::vector<Half> halves;
  // Half 0 is light and half 1 is dark; the paint loop relies on the same numbering to place them
  // left and right.
  for (int d = 0; d < 2; ++d) {
    Half h;
    h.palette = ui_paint::Palette::from_theme(d == 1 ? ui_paint::Theme::dark() : ui_paint::Theme::light());
    auto style = std::make_shared<hub::CardStyle>();
    style->surface = ui_paint::Rgba::from_linear(h.palette.sunken);
    style->pill = ui_paint::Rgba::from_linear(h.palette.control);
    if (d == 1) {
      style->name = {236, 238, 241, 1};
      style->secondary = {170, 176, 186, 1};
    }
    auto theme = std::make_shared<markdown::MarkdownStyle>(d == 1 ? markdown::MarkdownStyle::dark()
                                                                 : markdown::MarkdownStyle::light());
    h.cards.push_back(std::make_unique<hub::HeaderCard>(spec(long_name), "The attribution for the quarter is attached.",
                                                        theme, style));
    h.cards.push_back(std::make_unique<hub::CompactCard>(spec(long_name), "Same file, the compact card.", theme, style));
    h.cards.push_back(std::make_unique<hub::HeaderCard>(spec("cv.pdf"), "A short name stays on one line.", theme, style));
    for (auto& c : h.cards) h.heights.push_back(c->measure(kCardW, fonts).first);
    // The cards are held by unique_ptr, so a Half can only be moved into the vector, not copied.
    halves.push_back(std::move(h));
  }
  ui_paint_testing::RenderOptions options;
  options.width = 2 * std::uint32_t(kHalf);
  options.height = 500;
  // One clear colour serves the whole frame, taken from the light half; each half then covers its
  // own 440 px with its panel colour.
  options.clear = halves[0].palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
    for (int d = 0; d < 2; ++d) {
      Half& h = halves[std::size_t(d)];
      const float x0 = float(d) * kHalf;
      const Rect area{x0, 0, kHalf, 500};
      p.fill_rect(area, ui_paint::Rgba::from_linear(h.palette.panel));
      float y = 20;
      for (std::size_t i = 0; i < h.cards.size(); ++i) {
        // A 20 px margin on both sides of the 400 px card fills the 440 px half.
        h.cards[i]->paint_card(p, {x0 + 20, y, kCardW, h.heights[i]}, area);
        y += h.heights[i] + 24;
      }
    }
  }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-message-cards.png"));
}

}  // namespace
