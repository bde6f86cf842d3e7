#pragma once
// What a markdown view's block holds: a `BlockContent` (most often a
// `MarkdownBody`, also hosts' own rows), and the `Selectable` text it may
// expose for selection across blocks. Frame thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui-paint/rect.hpp"

namespace text_engine {
class FontSystem;
}
namespace ui_paint {
class Paint;
}

namespace markdown {

struct MarkdownStyle;
// Shared by a view and every body in it; a style change swaps the handle.
using StyleHandle = std::shared_ptr<const MarkdownStyle>;
using ui_paint::Rect;

// A pointer event in block coordinates: kind 0 press, 1 move, 2 release.
struct BlockEvent {
  std::uint32_t kind = 0;
  float x = 0, y = 0;
};

struct BlockOutcome {
  enum class Kind : std::uint8_t { None, Handled, Toggle, Link, Clicked };
  Kind kind = Kind::None;
  std::string target;        // Link
  std::uint64_t key = 0;     // Clicked, in the view's own answers
  static BlockOutcome none() { return {}; }
  static BlockOutcome handled() { return {Kind::Handled, {}, 0}; }
  static BlockOutcome link(std::string t) { return {Kind::Link, std::move(t), 0}; }
  friend bool operator==(const BlockOutcome&, const BlockOutcome&) = default;
};

struct PaintExtra {
  float reveal = 1;  // smoothstep of a collapsible block's expand progress, else 1
  float width = 0;   // the content width
  std::array<std::uint8_t, 2> paint_flags{};
};

// Text a selection can run over; offsets are byte offsets into `text`,
// rectangles in the selectable's own coordinates.
class Selectable {
 public:
  virtual ~Selectable() = default;
  virtual std::string text() const = 0;
  virtual std::optional<std::size_t> hit(float x, float y) const = 0;
  virtual void selection_rects(std::size_t start, std::size_t end, std::vector<Rect>& out) const = 0;
};

class BlockContent {
 public:
  virtual ~BlockContent() = default;
  virtual void append_text(std::string_view) {}
  virtual void finish() {}
  // Lays out for the width; the whole height.
  virtual float layout(float width, text_engine::FontSystem& fonts) = 0;
  virtual void paint(Rect rect, Rect clip, const PaintExtra& extra, ui_paint::Paint& painter) = 0;
  virtual bool collapsible() const { return false; }
  virtual bool hoverable() const { return true; }
  virtual float collapsed_height() const { return 28; }
  virtual BlockOutcome event(const BlockEvent&, Rect) { return {}; }
  virtual void set_style(StyleHandle) {}
  virtual const Selectable* as_selectable() const { return nullptr; }
  virtual std::pair<float, float> selection_origin() const { return {0, 0}; }
  virtual bool image_loaded(std::string_view, float, float) { return false; }
  virtual void release_layout() {}
};

}  // namespace markdown
