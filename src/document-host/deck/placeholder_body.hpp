#pragma once
// The stand-in body of a deck slide built without its real body (a deck
// made with no Hub window body or no Studio, as tests of the deck alone make
// it; the boot gives both): the window's header band with the body's title,
// and the body's background below it. It takes no input.
//
// Frame thread only.
#include <optional>
#include <string>
#include <utility>

#include "document-host/deck/hosted_pane.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/palette.hpp"

namespace document_host {

class PlaceholderBody final : public HostedPane {
 public:
  PlaceholderBody(std::string title, ui_paint::Palette palette) : title_(std::move(title)), palette_(palette) {}
  void set_bounds(float width, float height, const HeaderMetrics& header, Fonts& fonts) override;
  void paint(ui_paint::UiPainter& painter, ui_paint::Rect rect, float scale, Fonts& fonts) override;
  void set_palette(const ui_paint::Palette& palette) {
    palette_ = palette;
    repaint_ = true;
  }
  bool needs_paint() override { return std::exchange(repaint_, false); }
  const std::string& title() const { return title_; }

 private:
  std::string title_;
  ui_paint::Palette palette_;
  HeaderMetrics header_;
  float width_ = 0, height_ = 0;
  std::optional<ui_core::Label> label_;
  bool repaint_ = true;
};

}  // namespace document_host
