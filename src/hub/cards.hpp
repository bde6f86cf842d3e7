#pragma once
// The transcript's message cards: how the hub pane draws an item of kind
// "msg". `TranscriptCard` is the card interface the pane's markdown view
// calls (a `markdown::BlockContent` with the card's own operations, in slot
// order); `CompactCard` and `HeaderCard` are the two message cards of the
// mock hostings (a hosting's card style flag picks one). Each card owns its
// markdown body and a few labels built lazily by `measure` and dropped by
// `set_fonts`, `invalidate` and `set_style` (a new theme comes with a card
// style of its size); every size scales with s = the style's base text
// size / 14.
//
// Plain values owned by the pane's markdown view on the frame thread. A card
// keeps no font system: the one passed to `measure` is used and let go.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hub/renderers.hpp"
#include "identity-core/principal.hpp"
#include "markdown/body.hpp"
#include "markdown/content.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"

namespace hub {

// The shared look of the message cards: the base text size, the surface
// behind a compact card, the colours of the header card's texts, the pill
// of a footer and the six avatar colours the author's slot number picks.
struct CardStyle {
  float base_size = 14;
  ui_paint::Rgba surface{246, 247, 249, 1};
  float corner_radius = 8;
  ui_paint::Rgba badge{255, 255, 255, 1};
  ui_paint::Rgba name{28, 32, 36, 1};
  ui_paint::Rgba secondary{96, 100, 108, 1};
  ui_paint::Rgba pill{232, 235, 240, 1};
  std::array<ui_paint::Rgba, 6> avatars{{{91, 141, 239, 1},
                                         {230, 126, 84, 1},
                                         {76, 175, 120, 1},
                                         {178, 102, 204, 1},
                                         {224, 170, 52, 1},
                                         {64, 166, 181, 1}}};
  float scale() const { return base_size / 14.0f; }
};
using CardStyleHandle = std::shared_ptr<const CardStyle>;

// A card's answer to a pointer event: 0 nothing, 4 the time label.
using CardHit = std::uint8_t;
inline constexpr CardHit kCardNoHit = 0;
inline constexpr CardHit kCardTimeHit = 4;

// The card interface, in slot order; the markdown view reaches the same
// card through its `BlockContent` half (layout = measure, paint, event =
// hit test, collapsed height = row hint, selection origin = body origin).
class TranscriptCard : public markdown::BlockContent {
 public:
  virtual void set_source(std::string_view text) = 0;                                          // 0
  virtual void refresh_source() = 0;                                                           // 1
  virtual std::pair<float, float> measure(float width, text_engine::FontSystem& fonts) = 0;    // 2
  virtual void paint_card(ui_paint::Paint& painter, ui_paint::Rect rect, ui_paint::Rect clip) = 0;  // 3
  virtual bool opens() const = 0;                                                              // 4
  virtual bool takes_hover() const = 0;                                                        // 5
  virtual float row_hint() const = 0;                                                          // 6
  virtual CardHit hit_test(const markdown::BlockEvent& event) const = 0;                       // 7
  virtual void set_fonts() = 0;                                                                // 8
  virtual markdown::MarkdownBody& body() = 0;                                                  // 9
  virtual std::pair<float, float> body_origin() const = 0;                                     // 10
  virtual bool pinned() const = 0;                                                             // 11
  virtual void invalidate(float width) = 0;                                                    // 12

  // BlockContent, in terms of the card's own operations.
  float layout(float width, text_engine::FontSystem& fonts) override { return measure(width, fonts).first; }
  void paint(ui_paint::Rect rect, ui_paint::Rect clip, const markdown::PaintExtra&, ui_paint::Paint& p) override {
    paint_card(p, rect, clip);
  }
  bool collapsible() const override { return opens(); }
  bool hoverable() const override { return takes_hover(); }
  float collapsed_height() const override { return row_hint(); }
  // The card's own parts first; else a link of the body under the pointer
  // (a message that was not sent carries its send-again link there).
  markdown::BlockOutcome event(const markdown::BlockEvent& e, ui_paint::Rect bounds) override {
    if (hit_test(e) != kCardNoHit) return markdown::BlockOutcome::handled();
    const auto [ox, oy] = body_origin();
    markdown::BlockOutcome inner = body().event(markdown::BlockEvent{e.kind, e.x - ox, e.y - oy}, bounds);
    return inner.kind == markdown::BlockOutcome::Kind::Link ? inner : markdown::BlockOutcome::none();
  }
  void append_text(std::string_view text) override { body().append_text(text); }
  void finish() override { body().finish(); }
  const markdown::Selectable* as_selectable() const override {
    return const_cast<TranscriptCard*>(this)->body().as_selectable();
  }
  std::pair<float, float> selection_origin() const override { return body_origin(); }
  void release_layout() override { body().release_layout(); }
};

// What a message card shows of its item and author.
struct MessageCardSpec {
  // Present for an author who is a member (person or agent): the card has
  // no gutter and the header card may show the member's picture.
  std::optional<identity_core::AvatarKey> chip;
  std::optional<std::string> footer;  // an attached file's name
  bool named = false;                 // an agent or service outside the directory
  bool outside = false;               // an outside e-mail sender
  bool badge = false;                 // the author has a picture
  std::string author;
  std::string time;
  std::optional<std::string> badge_text;  // initials or a mark
  std::uint32_t slot = 0;                 // the author's avatar colour slot
  identity_core::AvatarKey avatar;
};

// A card's footer label (an attached file's name): 11.5 s / 16 s at weight
// 400, shaped once and wrapped at words to the width the pill leaves it, so
// a long name takes more lines instead of being cut. A width change only
// re-wraps; the card drops the footer with its other labels.
struct CardFooter {
  text_engine::Buffer buffer{text_engine::Metrics{}};
  float line_height = 0;
  float width = 0;          // the widest laid-out line
  std::size_t lines = 0;    // laid-out lines, at least 1

  static CardFooter make(const std::string& text, float size, float line_height, text_engine::FontSystem& fonts);
  // Wraps at `max_width` (at least 1).
  void wrap(float max_width, text_engine::FontSystem& fonts);
  // What the lines past the first add to the footer row and the pill.
  float extra_height() const { return float(lines > 1 ? lines - 1 : 0) * line_height; }
};

// The compact card: a gutter of a fifth of the width on the left (unless the
// author is a member or the card is suppressed), the body on a rounded
// surface, an optional footer pill.
class CompactCard final : public TranscriptCard {
 public:
  CompactCard(MessageCardSpec spec, std::string_view source, markdown::StyleHandle theme, CardStyleHandle style);

  void set_source(std::string_view text) override;
  void refresh_source() override;
  std::pair<float, float> measure(float width, text_engine::FontSystem& fonts) override;
  void paint_card(ui_paint::Paint& painter, ui_paint::Rect rect, ui_paint::Rect clip) override;
  bool opens() const override { return false; }
  bool takes_hover() const override { return true; }
  float row_hint() const override { return 28; }
  CardHit hit_test(const markdown::BlockEvent& event) const override;
  void set_fonts() override;
  markdown::MarkdownBody& body() override { return body_; }
  std::pair<float, float> body_origin() const override;
  bool pinned() const override { return false; }
  void invalidate(float width) override;
  void set_style(markdown::StyleHandle theme) override;

  bool has_gutter() const { return !spec_.chip && !spec_.named && !spec_.outside; }
  float gutter() const { return gutter_; }
  const std::optional<CardFooter>& footer_label() const { return footer_label_; }

 private:
  float pad() const;

  MessageCardSpec spec_;
  markdown::MarkdownBody body_;
  std::string source_;
  CardStyleHandle style_;
  std::optional<CardFooter> footer_label_;
  float gutter_ = 0;
  float footer_row_ = 0;
};

// The header card: the author's avatar square with initials (or picture),
// name and time on one line, the body below, an optional footer pill.
class HeaderCard final : public TranscriptCard {
 public:
  HeaderCard(MessageCardSpec spec, std::string_view source, markdown::StyleHandle theme, CardStyleHandle style);

  void set_source(std::string_view text) override;
  void refresh_source() override;
  std::pair<float, float> measure(float width, text_engine::FontSystem& fonts) override;
  void paint_card(ui_paint::Paint& painter, ui_paint::Rect rect, ui_paint::Rect clip) override;
  bool opens() const override { return false; }
  bool takes_hover() const override { return true; }
  float row_hint() const override { return 28; }
  CardHit hit_test(const markdown::BlockEvent& event) const override;
  void set_fonts() override;
  markdown::MarkdownBody& body() override { return body_; }
  std::pair<float, float> body_origin() const override;
  bool pinned() const override { return false; }
  void invalidate(float width) override;
  void set_style(markdown::StyleHandle theme) override;

  const std::optional<ui_core::Label>& name_label() const { return name_label_; }
  const std::optional<ui_core::Label>& time_label() const { return time_label_; }
  const std::optional<ui_core::Label>& badge_label() const { return badge_label_; }
  const std::optional<CardFooter>& footer_label() const { return footer_label_; }

 private:
  void drop_labels();

  MessageCardSpec spec_;
  markdown::MarkdownBody body_;
  std::string source_;
  CardStyleHandle style_;
  std::optional<ui_core::Label> name_label_, time_label_, badge_label_;
  std::optional<CardFooter> footer_label_;
  float footer_row_ = 0;
};

// The day separator: the item's body as a small centred caption between two
// hairlines, one row high.
class DaySeparator final : public markdown::BlockContent {
 public:
  DaySeparator(std::string text, CardStyleHandle style) : text_(std::move(text)), style_(std::move(style)) {}
  float layout(float width, text_engine::FontSystem& fonts) override;
  void paint(ui_paint::Rect rect, ui_paint::Rect clip, const markdown::PaintExtra&, ui_paint::Paint& p) override;
  bool hoverable() const override { return false; }
  void release_layout() override { label_.reset(); }
  // A new theme comes with a card style of its size.
  void set_style(markdown::StyleHandle) override { label_.reset(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  CardStyleHandle style_;
  std::optional<ui_core::Label> label_;
};

// The card of a "msg" item from its author (`Person` in the item's extra;
// without one the card has only the item's time): initials as the badge,
// the member's avatar key and colour slot, an outside sender's attachment
// as the footer.
MessageCardSpec message_spec(const TranscriptItem& item);
// The renderers the mock hostings register: "msg" (the compact card when
// `compact`, else the header card) and "day".
ItemRenderer message_renderer(bool compact, CardStyleHandle style);
ItemRenderer day_renderer(CardStyleHandle style);

// The run card's fixed answers (its measure, paint and hit test are the run
// card's own).
namespace run_card_answers {
inline constexpr bool kOpens = true;
inline constexpr bool kTakesHover = true;
inline constexpr bool kPinned = false;
inline float row_hint(float s) { return 36 * s; }
inline std::pair<float, float> body_origin(float s) { return {54 * s, 36 * s}; }
}  // namespace run_card_answers

}  // namespace hub
