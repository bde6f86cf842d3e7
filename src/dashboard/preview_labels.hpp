#pragma once
// The name labels of the viewer's preview cards: one entry per card, in the
// card list's order, each with its laid-out name and two fades on the
// process clock (presence: shown at all; highlight).
//
// Owned by the viewer and touched by the frame thread alone. A label's text
// is shaped when the entry is made, never per frame; the per-frame work is
// two fade retargets per card, each closed-form.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dashboard-scene/channels.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"

namespace dashboard {

struct LabelEntry {
  ui_core::Label label;
  std::uint64_t card_id = 0;  // the dashboard entry's id
  dashboard_scene::Approach presence;
  dashboard_scene::Approach highlight;
  float width = 0;  // natural width + 2
  float max_width = std::numeric_limits<float>::infinity();
};

class PreviewLabels {
 public:
  // A fade between 0 and 1 settles after about 484 ms.
  static constexpr float kFadeRate = 12.0f;
  static constexpr float kFadeEpsilon = 0.003f;

  // Lays the name out and inserts its entry at `index` (at most the length;
  // more is a programming error and stops the program). Starts hidden.
  void label(std::size_t index, std::uint64_t card_id, std::string name, text_engine::FontSystem& fonts,
             float font_size, float line_height);
  // Moves the entry at `from` to `to`, as the card moved; out-of-range or
  // equal indices change nothing.
  void move_label(std::size_t from, std::size_t to);
  // Aims the entry's fades at t (process-clock ms): presence 1 when the
  // names are on or the card is highlighted, highlight 1 when highlighted.
  // True when a target changed or a fade was collapsed onto its target.
  bool set_fades(std::size_t index, bool names_on, bool highlighted, double t);
  // The width the viewer draws at: min(width, max_width); 0 past the end.
  float width_of(std::size_t index) const;

  void remove(std::size_t index);
  std::size_t size() const { return entries_.size(); }
  const LabelEntry& operator[](std::size_t i) const { return entries_[i]; }
  LabelEntry& operator[](std::size_t i) { return entries_[i]; }

 private:
  std::vector<LabelEntry> entries_;
};

}  // namespace dashboard
