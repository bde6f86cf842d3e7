#pragma once
// The live transcript's cards: `EventCard` (a scheduled run's result: avatar,
// title, time, an "ID:" link and one body line, 54 × s high), `StatusCard`
// (one muted line with the time, 20 × s high) and the message card filled
// from a live item (the hub's compact or header card). s is the card
// style's text size / 14.
//
// Plain values owned by the pane's markdown view on the frame thread. A card
// shapes each label once in `measure` and keeps it until `restyle` or
// `invalidate`; `paint` never shapes.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hub/cards.hpp"
#include "hub/renderers.hpp"
#include "json/value.hpp"
#include "markdown/content.hpp"
#include "markdown/style.hpp"
#include "tavrin-hub/model.hpp"
#include "ui-core/label.hpp"

namespace tavrin_hub {

// A card's answer to a pointer event.
struct CardResponse {
  enum class Kind : std::uint8_t { None, Repaint, Activate };
  Kind kind = Kind::None;
  std::uint64_t argument = 0;
  static CardResponse none() { return {}; }
  static CardResponse repaint() { return {Kind::Repaint, 0}; }
  static CardResponse activate(std::uint64_t a) { return {Kind::Activate, a}; }
  friend bool operator==(const CardResponse&, const CardResponse&) = default;
};

// One line from a payload text: "(empty)", "(invalid JSON, {} chars)", or
// the value's kind with its size ("[3 numbers] 7 B", "{a, b, c, ...} 4 keys,
// 25 B", "1.50, 4 B", a string's own text).
std::string payload_summary(std::string_view text);
// The first "dataViewSpecDTO" object's string "name", depth first in the
// payload's member order.
std::optional<std::string> data_view_name_of(const json::Value& value);

// The fixed answers every live card gives (operations 4, 5, 6, 10, 11).
struct FixedCardAnswers {
  static constexpr std::uint64_t kOpens = 0;
  static constexpr bool kHover = true;
  static constexpr float kRowHint = 28.0f;
  static constexpr std::uint64_t kPinned = 0;
};

class EventCard final : public markdown::BlockContent {
 public:
  // The link colours come from the markdown theme (its link and second
  // link colour), every other colour and the size from the card style.
  EventCard(const hub::TranscriptItem& item, const hub::MarkdownTheme& theme, hub::CardStyleHandle style);
  static std::unique_ptr<EventCard> make(const hub::TranscriptItem& item, const hub::MarkdownTheme& theme,
                                         hub::CardStyleHandle style) {
    return std::make_unique<EventCard>(item, theme, std::move(style));
  }

  // Shapes the missing labels; 54 × s.
  float measure(text_engine::FontSystem& fonts);
  void paint_card(ui_paint::Paint& painter, ui_paint::Rect rect, ui_paint::Rect clip) const;
  // kind 0 press, 1 move, 2 release or leave; the position relative to the
  // card's top-left corner.
  CardResponse pointer(std::uint32_t kind, float x, float y, float width);
  void restyle(hub::CardStyleHandle style, const hub::MarkdownTheme& theme);
  void invalidate();

  // BlockContent.
  float layout(float, text_engine::FontSystem& fonts) override { return measure(fonts); }
  void paint(ui_paint::Rect rect, ui_paint::Rect clip, const markdown::PaintExtra&, ui_paint::Paint& p) override {
    paint_card(p, rect, clip);
  }
  float collapsed_height() const override { return FixedCardAnswers::kRowHint; }
  markdown::BlockOutcome event(const markdown::BlockEvent& e, ui_paint::Rect bounds) override;
  void release_layout() override { invalidate(); }
  // A new theme (its link colours) comes with a card style of its size:
  // shaped again.
  void set_style(markdown::StyleHandle theme) override { restyle(style_, theme); }

  const std::string& title() const { return title_; }
  const std::string& body() const { return body_; }
  const std::optional<std::string>& id_link() const { return id_link_; }
  const std::string& time() const { return time_; }
  std::uint32_t avatar_slot() const { return avatar_slot_; }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  bool has_layouts() const { return title_label_.has_value(); }
  float scale() const { return style_->scale(); }
  // Where the time label starts, relative to the card's left edge.
  float time_left() const;

 private:
  float link_left(float width) const;

  std::optional<ui_core::Label> title_label_, time_label_, link_label_, body_label_;
  std::string title_;
  std::string body_;
  std::optional<std::string> id_link_;
  std::string time_;
  bool hovered_ = false, pressed_ = false, active_ = false, clickable_ = true;
  hub::CardStyleHandle style_;
  ui_paint::Rgba link_{}, link_hover_{};
  std::uint32_t avatar_slot_ = 0;
};

class StatusCard final : public markdown::BlockContent {
 public:
  StatusCard(const hub::TranscriptItem& item, hub::CardStyleHandle style);
  static std::unique_ptr<StatusCard> make(const hub::TranscriptItem& item, const hub::MarkdownTheme&,
                                          hub::CardStyleHandle style) {
    return std::make_unique<StatusCard>(item, std::move(style));
  }

  float measure(text_engine::FontSystem& fonts);  // 20 × s
  void paint_card(ui_paint::Paint& painter, ui_paint::Rect rect, ui_paint::Rect clip) const;
  CardResponse pointer(std::uint32_t, float, float, float) { return CardResponse::none(); }
  void restyle(hub::CardStyleHandle style);
  void invalidate();

  float layout(float, text_engine::FontSystem& fonts) override { return measure(fonts); }
  void paint(ui_paint::Rect rect, ui_paint::Rect clip, const markdown::PaintExtra&, ui_paint::Paint& p) override {
    paint_card(p, rect, clip);
  }
  float collapsed_height() const override { return FixedCardAnswers::kRowHint; }
  void release_layout() override { invalidate(); }
  void set_style(markdown::StyleHandle) override { invalidate(); }

  const std::string& text() const { return text_; }
  const std::string& time() const { return time_; }
  bool has_layouts() const { return text_label_.has_value(); }

 private:
  std::optional<ui_core::Label> text_label_, time_label_;
  std::string text_;
  std::string time_;
  hub::CardStyleHandle style_;
};

// The message card spec of a live item (author, e-mail mark, file footer,
// time, avatar slot) and its body text.
std::pair<hub::MessageCardSpec, std::string> message_spec_of(const hub::TranscriptItem& item);
// The shared message card of a live item: presentation 0 the compact card,
// any other the header card.
std::unique_ptr<hub::TranscriptCard> message_card_from_item(const hub::TranscriptItem& item,
                                                            const hub::MarkdownTheme& theme,
                                                            hub::CardStyleHandle style, std::uint8_t presentation);

}  // namespace tavrin_hub
