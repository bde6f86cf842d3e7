/*
 * Shapes a fixed set of short texts once, then paints them at positions worked out from the canvas
 * size. `paint_body` changes nothing and reads only the canvas and the public fields, so repeated
 * paints with untouched fields give the same strokes. A test makes a difference by setting a field
 * between two recordings. `paint_body` does not look at `visible`; honouring it is left to whoever
 * asks `body_visible`.
 */
#pragma once
// A small window body for the recorder's tests: a framed list of people
// with role chips (layer shapes), an avatar image, and a tooltip in the
// floating layer. `accent` and `tip` let a test change one colour or hide
// the floating layer.
#include <string>
#include <vector>

#include "body-picture/body_picture.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/testing/fonts.hpp"

namespace body_picture_testing {

// Shapes with `test_fonts()`, the font system the tests also pass to `record_body`.
inline text_engine::Buffer shaped(const std::string& text, float size, float line) {
  text_engine::Buffer b(text_engine::Metrics{size, line});
  b.set_text(text, text_engine::Attrs{});
  b.shape(test_fonts());
  return b;
}

class SampleBody final : public body_picture::BodySource {
 public:
  SampleBody() {
    title = shaped("Teams & people", 18, 24);
    // Names, roles and initials are parallel lists, one entry per person. `paint_body` indexes
    // them, and its three tile colours, by the position in `names`, so adding a person means
    // extending all four.
    for (const char* n : {"Ada Quist", "Bo Lindqvist", "Chen Mara"}) names.push_back(shaped(n, 14, 20));
    for (const char* r : {"Owner", "Editor", "Viewer"}) roles.push_back(shaped(r, 12, 16));
    for (const char* i : {"AQ", "BL", "CM"}) initials.push_back(shaped(i, 13, 18));
    tip_text = shaped("Can edit every dashboard of the team", 12, 16);
  }

  bool visible = true;
  bool tip = true;
  ui_paint::Rgba accent{0x2F, 0x6F, 0xD6, 1};
  // An image key for the first person's picture; 0 draws none. The others
  // have no picture and keep their initials tiles.
  std::uint64_t avatar = 0;
  // A buffer needs metrics when it is constructed; the constructor then replaces this one with the
  // shaped title.
  text_engine::Buffer title{text_engine::Metrics{18, 24}};
  std::vector<text_engine::Buffer> names, roles, initials;
  text_engine::Buffer tip_text{text_engine::Metrics{12, 16}};

  bool body_visible() const override { return visible; }

  void paint_body(body_picture::BodyCanvas& c) override {
    ui_paint::UiPainter& p = c.body;
    const ui_paint::Rect all{0, 0, c.width, c.height};
    p.fill_rect(all, {0xEE, 0xF1, 0xF5, 1});
    const ui_paint::Rect frame{24, 24, c.width - 48, c.height - 48};
    p.bordered_rounded_rect(frame, 1, {10, 10, 10, 10}, {0xC9, 0xD0, 0xDA, 1}, {0xFF, 0xFF, 0xFF, 1});
    // Sits inside the one-pixel border, so its top corners use radius 9 where the frame has 10.
    p.fill_rounded_rect({frame.x + 1, frame.y + 1, frame.width - 2, 47}, {9, 9, 0, 0}, {0xF6, 0xF8, 0xFA, 1});
    p.hairline({frame.x, frame.y + 48, frame.width, 1}, {0xDD, 0xE2, 0xE8, 1});
    p.text(title, frame.x + 18, frame.y + 12, all, {0x1B, 0x22, 0x2C, 1});
    for (std::size_t i = 0; i < names.size(); ++i) {
      const float y = frame.y + 64 + float(i) * 52;
      // The highlight surrounds the 36 pixel tile with 6 pixels above and below: 6 + 36 + 6 = 48.
      // It is painted before the row's content so that it stays beneath it.
      if (i == 1) p.fill_rect({frame.x + 1, y - 6, frame.width - 2, 48}, {0xEE, 0xF4, 0xFF, 1});
      static constexpr ui_paint::Rgba kAvatar[3] = {{0x8E, 0x5B, 0xD6, 1}, {0x1F, 0x9D, 0x8A, 1}, {0xD9, 0x7A, 0x2B, 1}};
      if (avatar != 0 && i == 0) {
        // Radius 18 on a 36 pixel square makes a circle, the same outline as the initials tile it
        // replaces.
        p.image(avatar, {frame.x + 18, y, 36, 36}, all, 18, 1);
      } else {
        p.fill_rounded_rect({frame.x + 18, y, 36, 36}, {18, 18, 18, 18}, kAvatar[i]);
        p.text(initials[i], frame.x + 26, y + 9, all, {0xFF, 0xFF, 0xFF, 1});
      }
      p.text(names[i], frame.x + 66, y + 8, all, {0x1B, 0x22, 0x2C, 1});
      // The chip ends 110 - 86 = 24 pixels before the frame's right edge, and 7 + 22 + 7 = 36
      // centres it on the tile. Radius 11 is half its height, which gives fully round ends.
      const ui_paint::Rect chip{frame.x + frame.width - 110, y + 7, 86, 22};
      // `accent` colours only the first chip, so changing it alters a single layer shape and
      // nothing else in the picture.
      p.layer_fill_rounded_rect(chip, {11, 11, 11, 11}, i == 0 ? accent : ui_paint::Rgba{0xE3, 0xE8, 0xEF, 1});
      p.text(roles[i], chip.x + 14, chip.y + 3, all,
             i == 0 ? ui_paint::Rgba{0xFF, 0xFF, 0xFF, 1} : ui_paint::Rgba{0x44, 0x4C, 0x58, 1});
    }
    if (tip) {
      ui_paint::UiPainter& f = c.floating;
      // The offsets add up to 150 below the frame's top, in the second row, which starts at 64 +
      // 52 = 116.
      const ui_paint::Rect box{frame.x + frame.width - 330, frame.y + 64 + 52 + 34, 290, 28};
      f.fill_rounded_rect(box, {6, 6, 6, 6}, {0x1B, 0x22, 0x2C, 0.94f});
      f.text(tip_text, box.x + 10, box.y + 6, all, {0xF2, 0xF5, 0xFA, 1});
    }
  }
};

}  // namespace body_picture_testing
