#pragma once
// A reader for the SVG subset the built-in icons use.
//
// The icons are single-colour vector drawings: only geometry matters, so the
// reader keeps shapes, their absolute transforms and whether (and how) each
// is filled and stroked, and nothing of paint beyond "none" or "some paint".
// Supported: `svg` (width, height, viewBox), `g` with inherited presentation
// attributes and transforms, `path` (every command; arcs become cubics),
// `rect` (with corner radii), `circle`, `ellipse`, `line`, `polyline`,
// `polygon`; presentation attributes as attributes or in `style`. Elements
// that draw nothing the icons need (`defs`, `title`, `desc`, `text`, `image`,
// ...) are skipped with their subtrees; any other element (`use`, a nested
// `svg`, `a`, ...) is an error.
//
// Anything the reader cannot understand in what it does read (bad XML, bad
// path data, a bad number or transform) is an error with a message, never a
// silently different drawing.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ui_icons::svg {

struct Point {
  float x = 0, y = 0;
};

// x' = a*x + c*y + e, y' = b*x + d*y + f
struct Transform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // this ∘ other: apply `other` first, then this.
  Transform then_after(const Transform& other) const;
  float determinant() const { return a * d - b * c; }
};

enum class SegmentKind { MoveTo, LineTo, QuadTo, CubicTo, Close };

// One path event in the path's own coordinates. `pts` holds the control
// points and the end point: LineTo/MoveTo use pts[0], QuadTo pts[0..1],
// CubicTo pts[0..2].
struct Segment {
  SegmentKind kind;
  std::array<Point, 3> pts{};
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, MiterClip, Round, Bevel };

struct Stroke {
  float width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 4;
};

struct Path {
  std::vector<Segment> segments;
  Transform transform;  // absolute: path coordinates to document coordinates
  bool filled = false;
  bool stroked = false;
  Stroke stroke;
};

struct Group;
using Node = std::variant<Group, Path>;

struct Group {
  std::vector<Node> children;
};

struct Document {
  float width = 0, height = 0;  // the document's size in document units
  Group root;
};

// Parses one SVG document.
std::expected<Document, std::string> parse(std::string_view text);

// Path data ("M0 0L10 10z", relative commands, implicit repeats, compact
// numbers like "1.5.5" and "1e-2-3") into absolute segments; arcs become
// cubics.
std::expected<std::vector<Segment>, std::string> parse_path_data(std::string_view d);

// A transform list ("translate(10) rotate(45 5 5) matrix(...)").
std::expected<Transform, std::string> parse_transform(std::string_view text);

}  // namespace ui_icons::svg
