#pragma once
// `RunCard`: the transcript block of a "run" item. A header with the run's
// title, outcome pill, duration and run number, a toggle button showing
// "▾" or "▸", and below it the run's markdown body, revealed as the
// markdown view opens the block (the item's disclosed flag). The card is a
// `markdown::BlockContent` owned by the transcript's markdown view on the
// frame thread; it keeps no font system (the one passed to `measure` is
// used and let go). `hub::run_renderer` builds one for every "run" item.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hub/mock.hpp"
#include "hub/renderers.hpp"
#include "markdown/body.hpp"
#include "markdown/content.hpp"
#include "ui-core/label.hpp"

namespace hub {

class RunCard final : public markdown::BlockContent {
 public:
  // Answers of `pointer`.
  static constexpr int kNotHandled = 0, kRepaint = 1, kToggle = 2, kRunNumber = 4;

  RunCard(const RunDetails* details, std::string_view body, markdown::StyleHandle style);

  // Lays out what is missing; the height (body + 46 × s).
  float measure(float width, ui_core::FontSystem& fonts);
  // The card at block rect (x, y, w) with openness o (0 closed, 1 open).
  void paint(ui_paint::Rect block, float openness, ui_paint::Rect clip, ui_paint::Paint& painter) const;
  // kind 0 press, 1 move, 2 release; the point in card coordinates.
  int pointer(std::uint32_t kind, float x, float y, ui_paint::Rect card);

  void set_text(std::string_view text) { body_.set_text(text); }

  // BlockContent.
  void append_text(std::string_view text) override { body_.append_text(text); }
  void finish() override { body_.finish(); }
  float layout(float width, ui_core::FontSystem& fonts) override { return measure(width, fonts); }
  void paint(ui_paint::Rect rect, ui_paint::Rect clip, const markdown::PaintExtra& extra,
             ui_paint::Paint& painter) override {
    paint(rect, extra.reveal, clip, painter);
  }
  bool collapsible() const override { return true; }
  bool hoverable() const override { return false; }
  float collapsed_height() const override { return 36 * scale(); }
  markdown::BlockOutcome event(const markdown::BlockEvent& event, ui_paint::Rect bounds) override;
  void set_style(markdown::StyleHandle style) override;
  const markdown::Selectable* as_selectable() const override { return &body_; }
  std::pair<float, float> selection_origin() const override { return {54 * scale(), 36 * scale()}; }
  void release_layout() override { body_.release_layout(); }

  // Read access for the pane and tests.
  const std::string& title() const { return title_; }
  const std::optional<std::string>& outcome() const { return outcome_; }
  const std::string& duration() const { return duration_; }
  const std::string& run_number() const { return run_number_; }
  std::uint8_t acted() const { return acted_; }
  float height() const { return height_; }
  bool hovered() const { return hovered_; }
  bool armed() const { return armed_; }
  const markdown::MarkdownBody& body() const { return body_; }
  // The toggle button's square, in card coordinates for a card w wide.
  ui_paint::Rect button_rect(float w) const;

 private:
  float scale() const;
  void drop_labels();

  markdown::MarkdownBody body_;
  std::optional<ui_core::Label> title_label_, outcome_label_, duration_label_, run_number_label_;
  std::optional<std::pair<ui_core::Label, ui_core::Label>> marks_;  // "▾", "▸"
  std::string title_;
  std::string duration_;
  std::string run_number_;
  std::optional<std::string> outcome_;
  std::uint8_t acted_ = 0;
  markdown::StyleHandle style_;
  std::string_view menu_icon_ = "caret-down";
  // Kept with the card for the menu icon; the header paints the marks instead.
  [[maybe_unused]] float icon_size_ = 16;
  [[maybe_unused]] float icon_gap_ = 6;
  bool pressed_ = false, hovered_ = false, armed_ = false, menu_enabled_ = true;
  float height_ = 36;
  float width_ = 0;  // last measured width
};

// The renderer registered under "run": a `RunCard` of the item's
// `RunDetails` (none when the item carries other details) and body.
TranscriptBlock run_renderer(const TranscriptItem& item, const MarkdownTheme& theme);

}  // namespace hub
