#pragma once
// `WindowHeader`: the header band a window body (the Hub body, the Studio)
// opens with. The band carries the body's title and may be split: a left
// title area painted in the panel colour (the Hub passes the width of its
// pane's open side panel) and the rest in the window background with a
// one-pixel line at its bottom.
//
// The owner builds it once, lays it out when its bounds or metrics change
// and paints it first. Frame thread only; it keeps no font system.
#include <string>

#include "document-host/deck/hosted_pane.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace document_host {

class WindowHeader {
 public:
  // The title at 16 / 22, weight 500.
  static WindowHeader make(std::string title, Fonts& fonts);

  // `title_area` is the requested width of the left part; the caller passes
  // a value that is not negative and not NaN (it is clamped to [0, width]).
  void layout(float width, const HeaderMetrics& metrics, float title_area, const ui_paint::Palette& palette,
              Fonts& fonts);
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  // Whether the title is painted (a body whose header content needs the
  // title's room leaves it off; the band is painted either way).
  void set_title_shown(bool shown) { title_shown_ = shown; }
  bool title_shown() const { return title_shown_; }

  float width() const { return width_; }
  float height() const { return height_; }
  float title_width() const { return title_width_; }
  float title_area() const { return title_area_; }
  const std::string& title() const { return title_; }
  const HeaderMetrics& metrics() const { return metrics_; }
  const ui_core::Label& label() const { return label_; }
  float label_x() const { return label_x_; }
  float label_y() const { return label_y_; }
  // Re-measures the label (its ellipsis) after a font change; the title
  // width follows.
  void remeasure(Fonts& fonts);

  // The band's line: the border colour when its contrast with the
  // background reaches 1.15, else the faint border colour.
  static ui_paint::Linear line_colour(const ui_paint::Palette& palette);
  // (max(L1, L2) + 0.05) / (min(L1, L2) + 0.05) over linear luminances.
  static float contrast(const ui_paint::Linear& a, const ui_paint::Linear& b);

 private:
  float available_width() const;

  ui_core::Label label_;
  std::string title_;
  float width_ = 0;
  float height_ = 0;
  float label_font_size_ = 16;
  float label_line_height_ = 22;
  float title_width_ = 0;
  float title_area_ = 0;
  float label_x_ = 0, label_y_ = 0;
  bool title_shown_ = true;
  HeaderMetrics metrics_{48, 28, 16, 22, 0};
};

}  // namespace document_host
