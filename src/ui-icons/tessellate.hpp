#pragma once
// Icon tessellation: one SVG document of the built-in icon source becomes a
// resolution-independent triangle list.
//
// Fills are triangulated with the even-odd rule whatever the document says;
// strokes are outlined by our own stroker (joins, caps, miter limit) and the
// pieces of one path's outline are unioned, so an icon drawn translucent shows
// no darker overlaps inside one stroke. Runs once per document at start-up on
// whichever thread builds the icon set; it keeps no state between calls.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ui-icons/icon_mesh.hpp"
#include "ui-icons/svg.hpp"

namespace ui_icons {

struct IconError {
  enum class Kind { Parse } kind = Kind::Parse;
  std::string message;  // the SVG reader's message
};

// The builder's output for one document: positions in document units and
// three indices per triangle.
struct IconGeometry {
  std::vector<Vec2> vertices;
  std::vector<std::uint32_t> indices;
};

inline constexpr float kTolerance = 0.25f;  // curve flattening, document units
// The largest coordinate a shape may reach (document units, after its
// transforms): icons are drawn in boxes of tens to thousands of units.
inline constexpr float kMaxCoordinate = 1e6f;

std::expected<IconMesh, IconError> tessellate_icon(std::string_view svg_text);

// The pieces, exposed for tests and for the icon set.
namespace tess {

// A flattened sub-path in path coordinates.
struct Polyline {
  std::vector<svg::Point> points;
  bool closed = false;
};

// Curves flattened to within `tolerance`; move-to starts a sub-path (ending
// an open one), close-path ends one as closed, the end leaves one open.
std::vector<Polyline> flatten(const std::vector<svg::Segment>& segments, float tolerance);

// The stroke outline of flattened sub-paths as closed convex pieces (segment
// bodies, joins, caps), in path coordinates. Their union is the stroke.
std::vector<std::vector<svg::Point>> stroke_pieces(const std::vector<Polyline>& lines, const svg::Stroke& stroke,
                                                   float tolerance);

enum class Rule { EvenOdd, NonZero };

// Triangulates contours (document coordinates) into `geometry`, appending.
// Returns false when the tessellator failed, or when a point is not finite
// or lies beyond kMaxCoordinate; the caller rolls back.
bool triangulate(const std::vector<std::vector<svg::Point>>& contours, Rule rule, IconGeometry& geometry);

}  // namespace tess

}  // namespace ui_icons
