#pragma once
// The shaping strip on the Fields tab: one line telling how the edited view
// is shaped (a chip per kind: filters, limits, hidden fields, each with step
// buttons that walk through its fields) and an "audit" toggle that folds open
// a list with one row per shaping entry and a "✕" to clear it.
//
// The strip owns no view data: the dialog hands it the draft's entries after
// every edit and performs what a release asks (select a field, clear an
// entry). Frame thread; texts laid out only in `prepare`.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dataview-config/kit.hpp"
#include "dataview/draft.hpp"
#include "ui-core/label.hpp"
#include "ui-core/layout.hpp"
#include "ui-core/popup.hpp"
#include "ui-core/scroll.hpp"

namespace dataview_config {

// One shaping fact of one field (the draft's own record): kind in `group`
// (0 filter, 1 limit, 2 hidden), clear code in `kind`.
using ShapingEntry = dataview::ShapingChip;

struct StripChip {
  ui_core::Label label;
  float width = 0;
  std::uint8_t kind = 0;
  Rect rect;
};

struct AuditRow {
  ui_core::Label kind_word, field_name, entry_text, placement_word;
  std::string field_id;
  std::uint8_t placement = 0;
  std::uint64_t index = 0;
  std::uint8_t kind = 0;
  std::uint8_t clear_code = 0;
};

struct StripOutcome {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Select {
    std::uint8_t placement = 0;
    std::uint64_t index = 0;
    friend bool operator==(const Select&, const Select&) = default;
  };
  struct Clear {
    std::string field_id;
    std::uint8_t clear_code = 0;
    friend bool operator==(const Clear&, const Clear&) = default;
  };
  std::variant<None, Select, Clear> v;
  friend bool operator==(const StripOutcome&, const StripOutcome&) = default;
};

class ShapingStrip {
 public:
  static constexpr float kHeader = 36, kChipHeight = 26, kChipInset = 7, kLabelGap = 6, kStep = 18, kButtonGap = 2,
                         kChipGap = 8, kToggleMargin = 6, kListTop = 16, kListBottom = 4, kRow = 22;
  static constexpr std::size_t kVisibleRows = 6;

  float x = 0, y = 0, width = 0;
  std::vector<ShapingEntry> entries;
  std::vector<StripChip> chips;
  std::vector<AuditRow> rows;
  std::array<ui_core::Stepper, 3> steppers{};
  std::optional<std::uint8_t> selected_kind;
  bool expanded = false, toggle_pressed = false, toggle_hovered = false, rebuild = true;
  std::optional<std::size_t> pressed_chip, pressed_row, pressed_clear, hovered_row, hovered_clear;
  bool list_hovered = false;
  float list_fade = 0;
  ui_core::Reveal fold{0, 0, 0.18f, 0.18f, false};
  ui_core::Scroll scroll;
  ui_core::Scrollbar bar;  // the audit list's thumb drag
  Rect toggle_rect;

  void sync(std::vector<ShapingEntry> new_entries);
  void prepare(FontSystem& fonts);
  float height() const;
  bool contains(float px, float py) const;
  bool pointer_down(float px, float py);
  bool pointer_move(float px, float py);
  StripOutcome pointer_up(float px, float py);
  bool pointer_leave();
  bool wheel(float px, float py, float delta);
  bool animate(float dt);
  void paint(Paint& painter, const Palette& p, float alpha) const;

  // The distinct (placement, index) fields of a kind, in order of first appearance.
  std::vector<std::pair<std::uint8_t, std::uint64_t>> fields_of(std::uint8_t kind) const;
  float list_top() const { return y + kHeader + kListTop; }
  float visible_list_height() const;
  bool list_open() const;
  // The audit list's scroll-bar track: 9 wide, 1 from the right edge, from
  // 2 below the list top, 4 shorter than the visible list.
  Rect track() const;

 private:
  std::optional<std::size_t> row_at(float py) const;
  StripOutcome step(std::uint8_t kind, std::uint32_t index);

  std::optional<ui_core::Label> title_, empty_, toggle_, prev_, next_, clear_, nav_;
  std::string nav_text_;
  float title_width_ = 0, empty_width_ = 0, toggle_width_ = 0, nav_width_ = 0;
};

}  // namespace dataview_config
