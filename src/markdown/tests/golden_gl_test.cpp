// Golden pictures: one body under every size preset and font choice, light
// and dark; the markdown pane in split mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gpu/testing/gl_device_test.hpp"
#include "markdown/body.hpp"
#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace markdown {
namespace {

class MarkdownGolden : public gpu_testing::GlDeviceTest {};

constexpr const char* kSizeNames[3] = {"S", "M", "L"};
constexpr const char* kFontNames[3] = {"Plex", "Geist", "Arial"};

std::string sample(std::size_t size, std::size_t font, bool dark) {
  return std::string("## ") + kSizeNames[size] + " \u00b7 " + kFontNames[font] + (dark ? " dark" : " light") +
         "\n\nSome **bold**, *italic*, `code` and a [link](https://x.test).\n\n"
         "1. first\n2. second\n\n```py\nprint(\"hi\")\n```\n\n| k | v |\n|---|---:|\n| a | 12 |\n";
}

TEST_F(MarkdownGolden, ThemesAcrossSizesFontsAndDarkness) {
  const ui_paint::Theme light = ui_paint::Theme::light(), dark = ui_paint::Theme::dark();
  struct Cell {
    std::unique_ptr<MarkdownBody> body;
    Rect rect;
  };
  std::vector<Cell> cells;
  const float cw = 1600.0f / 6, ch = 300;
  for (std::size_t size = 0; size < 3; ++size) {
    for (std::size_t font = 0; font < 3; ++font) {
      for (int d = 0; d < 2; ++d) {
        auto style = std::make_shared<const MarkdownStyle>(
            hubcore::markdown_theme(d ? dark : light, d == 1, hubcore::LookIndices{size, font}));
        auto body = std::make_unique<MarkdownBody>(style);
        body->set_text(sample(size, font, d == 1));
        body->layout(cw, test_fonts());
        const Rect r{float(font * 2 + d) * cw, float(size) * ch, cw, ch};
        cells.push_back(Cell{std::move(body), r});
      }
    }
  }
  ui_paint_testing::RenderOptions options;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
    for (const Cell& c : cells) {
      p.fill_rect(c.rect, c.body->style().background);
      c.body->paint_at(c.rect.x, c.rect.y, c.rect, p);
    }
  }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("markdown-themes.png"));
}

}  // namespace
}  // namespace markdown
