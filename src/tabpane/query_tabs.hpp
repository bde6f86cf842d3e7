#pragma once
// The query tab strip of the agent data pane: the tab header of a tab box
// with a selection underline that slides from the old caption to the new.
//
// It shares the header state (tabs in a drag box, fades, buttons, switch)
// and behaves as a tab box's header does; its own fields are the underline's
// key and slide. Frame thread only.
#include <optional>
#include <string_view>

#include "tabpane/header.hpp"

namespace tabpane {

struct UnderlineSlide {
  bool running = false;
  float from_x = 0, from_w = 0;
  float t = 0;
  float duration = 0;
};

struct QueryTabStrip {
  TabHeaderState state;
  std::optional<std::uint64_t> underline_key;
  UnderlineSlide slide;
  float scale = 1;

  void set_bounds_and_layout(Rect rect, const TabMetrics& look, float scale, FontSystem& fonts);
  void restyle(const TabMetrics& look, FontSystem& fonts);
  void select_index(std::size_t i, const TabMetrics& look);
  TabEntry close_tab(std::size_t i, const TabMetrics& look);
  // The header's press handling: (hit, and for a close the tab was removed).
  HeaderHit press(float x, float y, const TabMetrics& look, FontSystem& fonts);
  void reset_press();
  bool tick(float dt, float x, float y, const TabMetrics& look);
  std::optional<Rect> underline(const TabMetrics& look) const;
  // The span (x, width) of the caption with that tab id in the strip as last
  // laid out; none when no tab has the id.
  std::optional<std::pair<float, float>> tab_span(std::uint64_t id) const;

 private:
  std::pair<float, float> shown_span() const;
  void bookkeep(const TabMetrics& look);
};

}  // namespace tabpane
