#pragma once
// `QuestionCard`: the card above the composer while the selected
// conversation waits on the user: the question, an optional description,
// the choices as rows, an optional footer and a close button. This record
// keeps the question, which interaction state survives a new question, the
// wrapped text blocks and the painting; the pane (composer) lays it out,
// prepares its labels and handles its hover, answers and keys. A plain value
// of the pane on the frame thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/model.hpp"
#include "text-engine/buffer.hpp"
#include "ui-core/label.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"

namespace hub {

// A wrapped text of the card; the wrap width stays unset until the card's
// layout gives one.
struct QuestionTextBlock {
  text_engine::Buffer buffer{text_engine::Metrics{}};
  float line_height = 0;
  float wrap_width = -1;
  // Laid-out lines (at least 1 for painting offsets).
  std::size_t lines() const;
};

// One option row look: fill (linear), optional outline, optional second
// fill, text colour 0xRRGGBB.
struct OptionRowStyle {
  ui_paint::Linear fill{};
  std::optional<ui_paint::Linear> outline;
  std::optional<ui_paint::Linear> second_fill;
  std::uint32_t text = 0;
};

struct QuestionCloseButton {
  ui_paint::Rect rect;
  bool hovered = false, armed = false, held = false, shown = true;
  float icon_size = 12;
  float radius = 5;
  // (background, icon) for rest, hover and press.
  std::array<std::pair<ui_paint::Rgba, ui_paint::Rgba>, 3> colours{};
};

struct QuestionCard {
  // The option rows over item indices; hover, press, selection, scroll.
  ui_core::ListBox options = ui_core::ListBox::make(26);
  // The question; no key means no question.
  std::optional<std::string> key;
  std::string text;
  std::vector<QuestionChoice> choices;
  std::optional<std::string> description;
  bool free_reply = false;
  std::optional<std::string> pending_reply;
  QuestionCloseButton close;
  // Prepared parts (the composer's prepare builds them).
  bool prepared = false;
  std::optional<ui_core::Label> footer;
  QuestionTextBlock question_block;
  std::optional<QuestionTextBlock> description_block;
  std::vector<ui_core::Label> option_labels;
  ui_paint::Rect rect;
  std::pair<float, float> pointer{-10000, -10000};
  bool keyboard = false;
  ui_paint::Rgba frame_colour, surface, text_colour, secondary_text;
  std::array<OptionRowStyle, 3> row_styles{};  // rest, hover, press

  static QuestionCard make();

  // A new question (or none). The same key keeps hover, press, selection,
  // scroll and the pending reply; with another number of options the list
  // is reset (the selection clamped to it) and the reply dropped.
  void set_question(const std::optional<Question>& question);
  static QuestionTextBlock text_block(std::string_view text, float size, float line_height,
                                      ui_core::FontSystem& fonts);
  void paint(ui_paint::Paint& painter) const;
};

}  // namespace hub
