#pragma once
// The built-in icon set: 86 single-colour vector drawings by kebab-case name.
//
// `IconSet::build` parses and tessellates every embedded SVG document once
// (at start-up, by whichever component keeps a set) into resolution-
// independent triangle lists; after that the set is immutable and may be
// shared read-only. Drawing is a name lookup (a length dispatch and a few
// fixed comparisons: no hashing, no allocation), an affine placement into a
// square and an append of triangles to a `render_core::Mesh`, tinted with
// one colour, through a small buffer on the stack (no allocation beyond the
// mesh's own growth). Drawing never touches the SVG text again. An unknown name
// draws icon 0, "caret-right"; there is no failure result.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "render-core/mesh.hpp"
#include "ui-icons/icon_mesh.hpp"

namespace ui_icons {

inline constexpr std::size_t kIconCount = 86;

// The icon names in index order. "columns" and "arrow-counter-clockwise"
// are drawn by the data view's configuration dialog and "manager" by the
// Teams pane's manager button; they follow the first 83 so that every
// earlier index stays.
inline constexpr std::array<std::string_view, kIconCount> kIconNames = {
    "caret-right", "caret-down", "x", "plus", "dots-three", "corners-out", "arrow-square-out",
    "arrows-out-simple", "arrows-in-simple", "arrow-square-in", "house", "minus", "corners-in", "minus-bold",
    "plus-bold", "monitor", "grid-four", "rows", "arrows-clockwise", "wave-sine", "tag", "folder", "lock",
    "globe", "user", "clock-counter-clockwise", "caret-up", "check", "arrow-left", "arrow-right", "robot",
    "target", "git-branch", "magic-wand", "sparkle", "book-open-text", "gear", "code", "development", "wrench",
    "database", "pencil-simple", "eye", "warning", "x-circle", "calendar-blank", "caret-left",
    "square-split-horizontal", "envelope-simple", "caret-double-left-bold", "caret-double-right-bold",
    "caret-double-up-bold", "caret-double-down-bold", "table", "chart-bar", "info", "dots-three-vertical",
    "graph", "chats-circle", "cube", "brackets-curly", "plugs", "play", "pause", "trash", "magnifying-glass",
    "tree-structure", "brain", "list-bullets", "arrows-out-line-horizontal", "arrows-out-line-vertical",
    "sliders-horizontal", "arrow-clockwise", "users", "shield", "hash", "squares-four", "lightning",
    "buildings", "copy-simple", "clipboard-text", "ostrane-mark", "platform-wordmark", "columns",
    "arrow-counter-clockwise", "manager",
};

class IconSet {
 public:
  // Parses and tessellates the built-in documents in order. A document that
  // does not tessellate is a programming error: it panics with "embedded
  // icon SVG should tessellate" followed by the icon's name and the error.
  static IconSet build();
  // The same over other document texts, one per name in index order (tests).
  static IconSet build_from(std::span<const std::string_view, kIconCount> documents);
  // The process's one built set, made on first use (safe from any thread):
  // a build parses and tessellates every drawing (tens of milliseconds), so
  // the windows that share it pay for it once, and a window shown later
  // does not pay for it in its first frame.
  static const IconSet& shared();

  // The index of `name` (exact, case-sensitive); 0 for any other name.
  static std::size_t index_of(std::string_view name);
  const IconMesh& lookup(std::string_view name) const { return icons_[index_of(name)]; }
  const IconMesh& at(std::size_t index) const { return icons_[index < kIconCount ? index : 0]; }

  // Appends the icon fitted into the square of side min(width, height)
  // centred in `rect`, clipped to `clip` unless `rect` lies inside it. Both
  // rects are in target coordinates; `colour` is linear RGBA, its alpha
  // multiplied by the mesh's alpha.
  void draw(render_core::Mesh& mesh, std::string_view name, render_core::Rect rect, render_core::Rect clip,
            render_core::Mesh::Colour colour) const;

 private:
  IconSet() = default;
  std::array<IconMesh, kIconCount> icons_;
};

// Convex clipping of each triangle of a triangle list against the
// axis-aligned rect (left, top)..(right, bottom), edges inclusive; each
// clipped piece is fanned back into triangles. A trailing group of one or
// two points is ignored. Shared with the paint interface's polyline and
// triangle operations.
std::vector<Vec2> clip_triangles(std::span<const Vec2> points, float left, float top, float right, float bottom);
// The same appended to `out` (its storage reused).
void clip_triangles(std::span<const Vec2> points, float left, float top, float right, float bottom,
                    std::vector<Vec2>& out);

}  // namespace ui_icons
