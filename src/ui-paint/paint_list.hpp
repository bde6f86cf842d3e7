#pragma once
// UI toolkit: the paint list, a recorded sequence of paint operations.
//
// Code that must describe a drawing without a painter (above all the grid's
// per-column cell painters, called once per visible cell) appends `PaintOp`
// records to a list its caller lends it; the caller drains the list, turns
// each record into its own draw items and replays them through `Paint`.
// Records carry no painter state (no clip, translation or opacity): the
// consumer applies those. Text kinds own their text; every other kind owns
// nothing and borrows only static icon names. Frame thread, owned by the
// lender; storage is kept between uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui-paint/paint.hpp"

namespace ui_paint {

namespace op {

struct FillRect {
  Rect rect;
  Rgba colour;
};
struct FillRoundedRect {
  Rect rect;
  Radii radii{};
  Rgba colour;
};
struct BorderedRoundedRect {
  Rect rect;
  Radii radii{};
  Rgba border;
  Rgba fill;
  float width = 0;
};
// Font size and line height of a sized text.
struct TextSize {
  float font_size = 0;
  float line_height = 0;
  friend bool operator==(const TextSize&, const TextSize&) = default;
};
// `align`: 1 left, 2 right, 3 centred (vertically always centred).
// `font`: a style selector, part of the consumer's cache identity; its low
// bit asks for an underline.
struct Text {
  std::string text;
  Rect rect;
  Rgba colour;
  std::optional<TextSize> size;  // absent: the consumer's default
  bool strong = false;           // weight 600 in the grid's style; wins over medium
  bool medium = false;           // weight 500
  std::uint8_t align = 1;
  std::uint8_t font = 0;
};
struct CentredText {
  std::string text;
  Rect rect;
  Rgba colour;
  float font_size = 0;
  float line_height = 0;
  std::uint8_t font = 0;
};
struct RowText {
  std::string text;
  Rect rect;
  Rgba colour;
  std::uint8_t underline = 0;  // low bit: underline
  std::uint8_t align = 1;
  std::uint8_t font = 0;
};
struct Hairline {
  Rect rect;
  Rgba colour;
};
struct Icon {
  std::string_view name;  // static
  Rect rect;
  Rgba colour;
};
// Built in place by code outside the toolkit; the consumer lays it out as a
// label. Its fields are the builder's and are carried unchanged.
struct LabelText {
  std::string text;
  Rect rect;
  Rgba colour;
  std::uint64_t words[2] = {0, 0};
};
struct Image {
  Rect rect;
  std::uint64_t image = 0;
  float radius = 0;
};
struct LayerFillRoundedRect {
  Rect rect;
  Radii radii{};
  Rgba colour;
};
struct LayerBorderedRoundedRect {
  Rect rect;
  Radii radii{};
  Rgba border;
  Rgba fill;
  float width = 0;
};
// `word_a`, `word_b` and `secondary` are the producer's and the consumer's
// business; they are carried unchanged.
struct RichText {
  std::string text;
  std::uint64_t word_a = 0;
  std::uint64_t word_b = 0;
  Rect rect;
  Rgba primary;
  Rgba secondary;
  std::uint8_t align = 1;
  std::uint8_t font = 0;
};

}  // namespace op

// Thirteen kinds; the variant index is the kind number.
using PaintOp = std::variant<op::FillRect, op::FillRoundedRect, op::BorderedRoundedRect, op::Text, op::CentredText,
                             op::RowText, op::Hairline, op::Icon, op::LabelText, op::Image, op::LayerFillRoundedRect,
                             op::LayerBorderedRoundedRect, op::RichText>;

// A text handed to a push operation: a string given by value is moved in, a
// borrowed text (a `const std::string&`, a view or a literal) is copied into
// storage the list kept from its earlier records, so a caller that redraws
// the same texts every frame allocates nothing once the list has warmed.
class TextArg {
 public:
  TextArg(std::string&& s) : owned_(&s), view_(s) {}  // NOLINT(google-explicit-constructor)
  TextArg(const std::string& s) : view_(s) {}         // NOLINT(google-explicit-constructor)
  TextArg(std::string_view s) : view_(s) {}           // NOLINT(google-explicit-constructor)
  TextArg(const char* s) : view_(s) {}                // NOLINT(google-explicit-constructor)

  // The given string, when it was given by value.
  std::string* owned() const { return owned_; }
  std::string_view view() const { return view_; }

 private:
  std::string* owned_ = nullptr;
  std::string_view view_;
};

class PaintList {
 public:
  std::vector<PaintOp> ops;

  void fill_rect(Rect rect, Rgba colour);
  void fill_rounded_rect(Rect rect, Radii radii, Rgba colour);
  void bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill);
  void text(std::uint8_t font, TextArg text, Rect rect, std::uint8_t align, Rgba colour);
  void text_strong(std::uint8_t font, TextArg text, Rect rect, std::uint8_t align, Rgba colour);
  void text_medium(std::uint8_t font, TextArg text, Rect rect, std::uint8_t align, Rgba colour);
  void text_sized(std::uint8_t font, TextArg text, Rect rect, std::uint8_t align, Rgba colour, float font_size,
                  float line_height);
  void text_centred(std::uint8_t font, TextArg text, Rect rect, Rgba colour, float font_size, float line_height);
  void row_text(std::uint8_t font, TextArg text, Rect rect, std::uint8_t align, Rgba colour,
                std::uint8_t underline);
  void hairline(Rect rect, Rgba colour);
  void icon(std::string_view name, Rect rect, Rgba colour);
  void image(std::uint64_t image, Rect rect, float radius);
  void layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill);
  void push_rich_text(std::uint8_t font, TextArg text, std::uint64_t word_a, std::uint64_t word_b, Rect rect,
                      std::uint8_t align, Rgba primary, Rgba secondary);

  // Kinds 8 and 10 have no push operation: their builders emplace them.
  void push(PaintOp op) { ops.push_back(std::move(op)); }

  bool empty() const { return ops.empty(); }
  std::size_t size() const { return ops.size(); }
  // Hands every record to `f` in order (moved out) and empties the list,
  // keeping its storage for the next use.
  template <class F>
  void drain(F&& f) {
    for (PaintOp& op : ops) f(std::move(op));
    clear();
  }
  // Empties the list, keeping its storage and its records' text storage for
  // the next texts pushed.
  void clear();

 private:
  std::string text_of(TextArg&& t);

  // Text storage of cleared records, at most `kSpareTexts` (a list filled
  // only with moved-in strings never takes any back).
  static constexpr std::size_t kSpareTexts = 64;
  std::vector<std::string> spare_;
};

// The kind number (0..12) of a record.
inline std::size_t kind_of(const PaintOp& op) { return op.index(); }

}  // namespace ui_paint
