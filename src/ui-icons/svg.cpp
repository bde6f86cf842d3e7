// SVG subset reader.
//
// Index:
//   1. Numbers and lengths
//   2. Path data (with arcs to cubics)
//   3. Transforms
//   4. Presentation attributes and their inheritance
//   5. Shapes to path segments
//   6. The tree walk
#include "ui-icons/svg.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace ui_icons::svg {

// Turns the text of one SVG document into a size and a tree of groups and paths, keeping outlines,
// stroke settings and whether a shape is filled or stroked, but no colours. Control starts in
// parse, which loads the XML, settles the size and root transform and hands the root to walk; walk
// carries style and transform down the tree and asks shape_segments for each outline. Path text
// runs through parse_path_data, which drives a PathBuilder that also turns arcs into cubics. The
// text readers share the Scanner, a cursor over a view of the input. The first unreadable value
// ends the parse, and its message travels up through std::expected in place of a partial result.
Transform Transform::then_after(const Transform& o) const {
  // (this ∘ o)(p) = this(o(p))
  return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

namespace {

// ---------------------------------------------------------------- 1. Numbers

struct Scanner {
  // A view, not a copy: the text behind it must outlive the scanner.
  std::string_view s;
  // The next unread character. Callers also move it directly, for instance past "px" or a bracket,
  // so it must never run beyond s.size(), or the substr calls on s would throw.
  std::size_t i = 0;

  bool at_end() const { return i >= s.size(); }
  // Returning '\0' at the end lets callers compare the next character without a bounds check of
  // their own.
  char peek() const { return at_end() ? '\0' : s[i]; }
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
  void skip_space() {
    while (!at_end() && is_space(s[i])) ++i;
  }
  // White space with at most one comma inside.
  void skip_separator() {
    skip_space();
    // Just one comma is taken, so a doubled one stays in the text and the number read after it
    // fails: "1,,2" is an error, not 1 and 2.
    if (peek() == ',') {
      ++i;
      skip_space();
    }
  }
  // Looks at one character, so it can say yes to a lone "-" or "."; number() then makes the real
  // decision and reports failure.
  bool starts_number() const {
    const char c = peek();
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
  }

  // The SVG number grammar: sign? (digits ("." digits?)? | "." digits)
  // (("e"|"E") sign? digits)?. A number ends where the grammar does, so
  // "1.5.5" is 1.5 then .5 and "1-2" is 1 then -2.
  std::optional<float> number() {
    // Remembered so that a failure puts the cursor back, which makes error offsets point at the
    // start of the bad number.
    const std::size_t start = i;
    if (peek() == '+' || peek() == '-') ++i;
    // One flag covers both sides of the point: "5." and ".5" are numbers, while "." or "+" alone
    // is not.
    bool digits = false;
    while (!at_end() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    if (peek() == '.') {
      ++i;
      while (!at_end() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    }
    if (!digits) {
      i = start;
      return std::nullopt;
    }
    if (peek() == 'e' || peek() == 'E') {
      // The exponent is tentative. In "3em" the 'e' has no digits after it, so the cursor returns
      // to it and the result is 3 with "em" still unread.
      std::size_t save = i;
      ++i;
      if (peek() == '+' || peek() == '-') ++i;
      bool exp_digits = false;
      while (!at_end() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; exp_digits = true; }
      if (!exp_digits) i = save;  // "e" belongs to what follows (e.g. "em")
    }
    // The copy gives strtof a terminated string that ends where the grammar above ended. Handed
    // the raw view, it could read past the end or accept forms the grammar excludes, such as
    // hexadecimal.
    const std::string text(s.substr(start, i - start));
    const float v = std::strtof(text.c_str(), nullptr);
    // An overflowing value such as 1e99 comes back as infinity and is refused here, so no infinite
    // coordinate enters the geometry.
    if (!std::isfinite(v)) {
      i = start;
      return std::nullopt;
    }
    return v;
  }

  // An arc flag: exactly one '0' or '1', which may touch what follows.
  std::optional<bool> flag() {
    // Reading one character matters for packed arcs: in "a1 1 0 01.5.5" the flags are 0 and 1 and
    // the end point is .5 .5, where number() would have swallowed "01.5" whole.
    if (peek() == '0' || peek() == '1') return s[i++] == '1';
    return std::nullopt;
  }
};

// The whole text must be one number, with white space allowed around it; "4 5" or "4px" gives
// nothing.
std::optional<float> parse_number_text(std::string_view text) {
  Scanner sc{text};
  sc.skip_space();
  auto v = sc.number();
  if (!v) return std::nullopt;
  sc.skip_space();
  if (!sc.at_end()) return std::nullopt;
  return v;
}

// A length in user units: a number with no unit or "px". Other units and
// percentages give nothing.
std::optional<float> parse_length(std::string_view text) {
  Scanner sc{text};
  sc.skip_space();
  auto v = sc.number();
  if (!v) return std::nullopt;
  // The unit must touch the number: "12.5px" is 12.5, but "12 px" fails because the space stops
  // this match and the leftover text then fails the end check.
  if (sc.s.substr(sc.i, 2) == "px") sc.i += 2;
  sc.skip_space();
  if (!sc.at_end()) return std::nullopt;
  return v;
}

// ------------------------------------------------------------- 2. Path data

constexpr float kKappa = 0.5522847498307936f;  // 4/3 (sqrt(2) - 1)

// Collects absolute segments and tracks the pen. The parser reads current, last and the two
// control points back to resolve relative and smooth commands, so segments must be added through
// these methods and not pushed onto out directly.
struct PathBuilder {
  std::vector<Segment> out;
  // current is the pen position; start is where the sub-path began, and close() returns the pen
  // there.
  Point current{}, start{};
  // Meaningful only while last names the matching curve kind; otherwise they hold stale points or
  // the initial ones.
  Point last_cubic_ctrl{}, last_quad_ctrl{};
  SegmentKind last = SegmentKind::Close;
  bool open = false;  // a sub-path has begun

  void move_to(Point p) {
    out.push_back({SegmentKind::MoveTo, {p}});
    current = start = p;
    open = true;
    last = SegmentKind::MoveTo;
  }
  // Example: in "M0 0H4V4zL9 9" the close puts the pen back at (0,0), and the line then emits a
  // move-to (0,0) before its line-to (9,9), so the new sub-path has its own beginning.
  void ensure_open() {
    // A drawing command right after close-path starts at the sub-path start.
    if (!open) move_to(current);
  }
  void line_to(Point p) {
    ensure_open();
    out.push_back({SegmentKind::LineTo, {p}});
    current = p;
    last = SegmentKind::LineTo;
  }
  void quad_to(Point c, Point p) {
    ensure_open();
    out.push_back({SegmentKind::QuadTo, {c, p}});
    last_quad_ctrl = c;
    current = p;
    last = SegmentKind::QuadTo;
  }
  void cubic_to(Point c1, Point c2, Point p) {
    ensure_open();
    out.push_back({SegmentKind::CubicTo, {c1, c2, p}});
    last_cubic_ctrl = c2;
    current = p;
    last = SegmentKind::CubicTo;
  }
  void close() {
    // A second close in a row adds nothing, as no sub-path is open.
    if (!open) return;
    out.push_back({SegmentKind::Close, {}});
    // The pen must go back before the next command is read, since a relative command measures from
    // it.
    current = start;
    open = false;
    last = SegmentKind::Close;
  }

  // Endpoint-parameterised elliptical arc to cubics (SVG implementation
  // notes: endpoint to centre conversion, radii correction, then pieces of
  // at most a quarter turn).
  void arc_to(float rx, float ry, float x_rot_deg, bool large, bool sweep, Point p) {
    const Point p0 = current;
    if (p0.x == p.x && p0.y == p.y) return;  // an arc to its own start draws nothing
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // With a zero radius there is no ellipse, and the divisions by the radii below would fail, so
    // the arc becomes a straight line.
    if (rx == 0 || ry == 0) {
      line_to(p);
      return;
    }
    // The work is done in double, and results are narrowed to float only when points are emitted,
    // which limits rounding error in the centre and angles.
    const double phi = x_rot_deg * std::numbers::pi / 180.0;
    const double cphi = std::cos(phi), sphi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes below. With the midpoint as origin, the
    // arc's start is (x1, y1) and its end is (-x1, -y1).
    const double dx = (p0.x - p.x) / 2.0, dy = (p0.y - p.y) / 2.0;
    const double x1 = cphi * dx + sphi * dy;
    const double y1 = -sphi * dx + cphi * dy;
    double rxd = rx, ryd = ry;
    // Above 1 the ellipse is too small to reach both ends, and both radii grow by the same factor.
    // From (0,0) to (4,0) with radii 1, x1 is -2 and lambda is 4, so the radii become 2 and the
    // arc is a half circle around (2,0).
    const double lambda = (x1 * x1) / (rxd * rxd) + (y1 * y1) / (ryd * ryd);
    if (lambda > 1) {
      const double s = std::sqrt(lambda);
      rxd *= s;
      ryd *= s;
    }
    const double num = rxd * rxd * ryd * ryd - rxd * rxd * y1 * y1 - ryd * ryd * x1 * x1;
    const double den = rxd * rxd * y1 * y1 + ryd * ryd * x1 * x1;
    // After the radii have been enlarged the numerator should be zero, but rounding can leave it
    // slightly negative; clamping keeps sqrt from returning NaN.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses of these radii pass through both ends, and the sign picks the centre. From
    // (1,0) to (0,1) with radii 1, large 0 and sweep 1, coef stays +1 and the centre is (0,0).
    if (large == sweep) coef = -coef;
    const double cx1 = coef * rxd * y1 / ryd;
    const double cy1 = -coef * ryd * x1 / rxd;
    const double cx = cphi * cx1 - sphi * cy1 + (p0.x + p.x) / 2.0;
    const double cy = sphi * cx1 + cphi * cy1 + (p0.y + p.y) / 2.0;
    // The signed angle from u to v, in the range -pi to pi; the vectors need not have unit length.
    auto angle = [](double ux, double uy, double vx, double vy) {
      return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rxd, (y1 - cy1) / ryd);
    double dtheta = angle((x1 - cx1) / rxd, (y1 - cy1) / ryd, (-x1 - cx1) / rxd, (-y1 - cy1) / ryd);
    // The angle above is the short way round, so a full turn is added or taken away when its sign
    // disagrees with the sweep flag. Positive runs from x towards y, which is clockwise on a
    // screen whose y grows downwards.
    if (!sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
    if (sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
    // The small allowance stops rounding from adding a piece: a half turn computed as 2.0000000001
    // quarters still gives 2, not 3. At least one piece is made, so the end point is always
    // emitted.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = dtheta / pieces;
    // Handle length as a fraction of the derivative. For a quarter turn it is 4/3 tan(pi/8), about
    // 0.5523, the same as kKappa; a negative step makes it negative, which points the handles the
    // right way for a reversed sweep.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto on_ellipse = [&](double t) {
      const double ex = rxd * std::cos(t), ey = ryd * std::sin(t);
      return std::pair{cphi * ex - sphi * ey + cx, sphi * ex + cphi * ey + cy};
    };
    auto derivative = [&](double t) {
      const double ex = -rxd * std::sin(t), ey = ryd * std::cos(t);
      return std::pair{cphi * ex - sphi * ey, sphi * ex + cphi * ey};
    };
    double t = theta1;
    for (int n = 0; n < pieces; ++n) {
      const double t2 = t + step;
      auto [ax, ay] = on_ellipse(t);
      auto [bx, by] = on_ellipse(t2);
      auto [dax, day] = derivative(t);
      auto [dbx, dby] = derivative(t2);
      // The last piece ends on the given point itself, not the computed one, so rounding can't
      // shift the pen and the relative commands after it.
      Point end = n + 1 == pieces ? p : Point{static_cast<float>(bx), static_cast<float>(by)};
      cubic_to({static_cast<float>(ax + k * dax), static_cast<float>(ay + k * day)},
               {static_cast<float>(bx - k * dbx), static_cast<float>(by - k * dby)}, end);
      t = t2;
    }
  }
};

bool is_command(char c) { return std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos; }

}  // namespace

// One loop pass handles one command with one set of arguments. cmd survives between passes, so a
// number where a letter could stand repeats the previous command. Empty text gives an empty list,
// and any error discards the segments gathered so far.
std::expected<std::vector<Segment>, std::string> parse_path_data(std::string_view d) {
  Scanner sc{d};
  PathBuilder b;
  char cmd = '\0';
  auto fail = [&](std::string_view what) {
    return std::unexpected(fmt::format("path data: {} at offset {}", what, sc.i));
  };
  sc.skip_space();
  while (true) {
    sc.skip_space();
    if (sc.at_end()) break;
    const char c = sc.peek();
    if (is_command(c)) {
      cmd = c;
      ++sc.i;
      sc.skip_space();
    } else if (cmd == '\0') {
      return fail("expected a command");
    } else if (!sc.starts_number()) {
      return fail(fmt::format("unexpected character '{}'", c));
    }
    // After a move-to, further pairs are line-tos of the same relativity.
    if (b.out.empty() && cmd != 'M' && cmd != 'm') return fail("path must begin with a move-to");
    const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    // Absolute commands use a zero origin, so both forms share the same additions below. The
    // origin is fixed before any argument is read: all three points of a "c" are measured from the
    // pen as it was before that curve.
    const Point o = rel ? b.current : Point{};
    auto num = [&]() -> std::optional<float> {
      sc.skip_separator();
      return sc.number();
    };
    auto pt = [&]() -> std::optional<Point> {
      auto x = num();
      if (!x) return std::nullopt;
      auto y = num();
      if (!y) return std::nullopt;
      return Point{*x + o.x, *y + o.y};
    };
    switch (cmd) {
      case 'M': case 'm': {
        auto p = pt();
        if (!p) return fail("bad move-to coordinates");
        b.move_to(*p);
        // Changing cmd is what makes later pairs draw: "m1 1 2 2" moves to (1,1) and then draws a
        // line to (3,3).
        cmd = rel ? 'l' : 'L';
        break;
      }
      case 'L': case 'l': {
        auto p = pt();
        if (!p) return fail("bad line-to coordinates");
        b.line_to(*p);
        break;
      }
      case 'H': case 'h': {
        auto x = num();
        if (!x) return fail("bad horizontal line coordinate");
        b.line_to({*x + o.x, b.current.y});
        break;
      }
      case 'V': case 'v': {
        auto y = num();
        if (!y) return fail("bad vertical line coordinate");
        b.line_to({b.current.x, *y + o.y});
        break;
      }
      case 'C': case 'c': {
        // The declarators run left to right and stop reading at the first failure, so testing the
        // last one covers all three points.
        auto c1 = pt(), c2 = c1 ? pt() : std::nullopt, p = c2 ? pt() : std::nullopt;
        if (!p) return fail("bad cubic coordinates");
        b.cubic_to(*c1, *c2, *p);
        break;
      }
      case 'S': case 's': {
        auto c2 = pt(), p = c2 ? pt() : std::nullopt;
        if (!p) return fail("bad smooth cubic coordinates");
        Point c1 = b.current;
        // Mirrors the stored control through the pen. In "M0 0C0 2 4 2 4 0S8 -2 8 0" the control
        // is (4,2) and the pen (4,0), which gives (4,-2) and a smooth join. When the last segment
        // is not a cubic, the pen itself serves as the control.
        if (b.last == SegmentKind::CubicTo) {
          c1 = {2 * b.current.x - b.last_cubic_ctrl.x, 2 * b.current.y - b.last_cubic_ctrl.y};
        }
        b.cubic_to(c1, *c2, *p);
        break;
      }
      case 'Q': case 'q': {
        auto c1 = pt(), p = c1 ? pt() : std::nullopt;
        if (!p) return fail("bad quadratic coordinates");
        b.quad_to(*c1, *p);
        break;
      }
      case 'T': case 't': {
        auto p = pt();
        if (!p) return fail("bad smooth quadratic coordinates");
        Point c1 = b.current;
        if (b.last == SegmentKind::QuadTo) {
          c1 = {2 * b.current.x - b.last_quad_ctrl.x, 2 * b.current.y - b.last_quad_ctrl.y};
        }
        // quad_to stores the derived control, so a run of T commands keeps mirroring: after "M0
        // 0Q1 1 2 0" the commands "T4 0 6 0" use (3,-1) and then (5,1).
        b.quad_to(c1, *p);
        break;
      }
      case 'A': case 'a': {
        // Radii and rotation go through num() and not pt(), because they are sizes and an angle
        // that the relative origin must not shift.
        auto rx = num();
        auto ry = rx ? num() : std::nullopt;
        auto rot = ry ? num() : std::nullopt;
        if (!rot) return fail("bad arc radii or rotation");
        sc.skip_separator();
        auto large = sc.flag();
        sc.skip_separator();
        auto sweep = large ? sc.flag() : std::nullopt;
        if (!sweep) return fail("bad arc flag");
        auto p = pt();
        if (!p) return fail("bad arc end point");
        b.arc_to(*rx, *ry, *rot, *large, *sweep, *p);
        break;
      }
      case 'Z': case 'z':
        b.close();
        // Z takes no arguments: a number right after it is an error.
        sc.skip_space();
        if (!sc.at_end() && !is_command(sc.peek())) return fail("numbers after close-path");
        break;
      default:
        return fail("unknown command");
    }
    // Takes the comma between repeated argument sets, as in "L1 1,2 2"; left in place, it would be
    // reported as an unexpected character on the next pass.
    sc.skip_separator();
  }
  // out is a member and not a local variable, so without the move the vector would be copied.
  return std::move(b.out);
}

// ------------------------------------------------------------- 3. Transforms

std::expected<Transform, std::string> parse_transform(std::string_view text) {
  Scanner sc{text};
  // Starts as the identity, so a blank list leaves coordinates unchanged.
  Transform total;
  auto fail = [&](std::string_view what) {
    return std::unexpected(fmt::format("transform \"{}\": {}", text, what));
  };
  while (true) {
    sc.skip_separator();
    if (sc.at_end()) break;
    const std::size_t name_start = sc.i;
    while (!sc.at_end() && std::isalpha(static_cast<unsigned char>(sc.peek()))) ++sc.i;
    const std::string_view name = text.substr(name_start, sc.i - name_start);
    sc.skip_space();
    if (sc.peek() != '(') return fail("expected '('");
    ++sc.i;
    std::vector<float> args;
    while (true) {
      sc.skip_separator();
      // Only a closing bracket ends the list. If the text runs out first, number() fails and the
      // error below is returned, so the loop can't spin.
      if (sc.peek() == ')') {
        ++sc.i;
        break;
      }
      auto v = sc.number();
      if (!v) return fail("bad argument");
      args.push_back(*v);
    }
    Transform t;
    const auto n = args.size();
    if (name == "matrix" && n == 6) {
      // Argument order follows the struct: x' = a x + c y + e and y' = b x + d y + f.
      t = {args[0], args[1], args[2], args[3], args[4], args[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      t.e = args[0];
      t.f = n == 2 ? args[1] : 0;
    } else if (name == "scale" && (n == 1 || n == 2)) {
      t.a = args[0];
      t.d = n == 2 ? args[1] : args[0];
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const float r = args[0] * std::numbers::pi_v<float> / 180.0f;
      Transform rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      if (n == 3) {
        // The centre moves to the origin, the turn is made, and the centre moves back. With
        // rotate(90 5 5) the point (5,0) becomes (0,-5), then (5,0), then (10,5).
        const Transform to{1, 0, 0, 1, args[1], args[2]}, back{1, 0, 0, 1, -args[1], -args[2]};
        t = to.then_after(rot).then_after(back);
      } else {
        t = rot;
      }
    } else if (name == "skewX" && n == 1) {
      t.c = std::tan(args[0] * std::numbers::pi_v<float> / 180.0f);
    } else if (name == "skewY" && n == 1) {
      t.b = std::tan(args[0] * std::numbers::pi_v<float> / 180.0f);
    } else {
      return fail(fmt::format("unknown function or argument count: {}", name));
    }
    // Functions further right act on the point first. For "translate(10) scale(2)" the point (1,1)
    // is scaled to (2,2) and then moved to (12,2); composing the other way round would give
    // (22,2).
    total = total.then_after(t);
  }
  return total;
}

namespace {

// ------------------------------------------- 4. Presentation and inheritance

struct Style {
  bool fill = true;   // the initial fill is black
  bool stroke = false;
  Stroke s;
};

std::string_view trim(std::string_view v) {
  while (!v.empty() && Scanner::is_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && Scanner::is_space(v.back())) v.remove_suffix(1);
  return v;
}

// Changes st in place and is shared by attributes and style declarations, so both obey the same
// rules. An unknown property name succeeds silently, while a bad value of a known stroke property
// is an error.
std::expected<void, std::string> apply_property(Style& st, std::string_view name, std::string_view value) {
  value = trim(value);
  if (value == "inherit") return {};
  auto bad = [&] { return std::unexpected(fmt::format("bad {} \"{}\"", name, value)); };
  if (name == "fill") {
    // Any value but "none" counts as painted, since the colour itself is not kept.
    st.fill = value != "none";
  } else if (name == "stroke") {
    st.stroke = value != "none";
  } else if (name == "stroke-width") {
    auto w = parse_length(value);
    if (!w || *w < 0) return bad();
    st.s.width = *w;
  } else if (name == "stroke-linecap") {
    if (value == "butt") st.s.cap = LineCap::Butt;
    else if (value == "round") st.s.cap = LineCap::Round;
    else if (value == "square") st.s.cap = LineCap::Square;
    else return bad();
  } else if (name == "stroke-linejoin") {
    if (value == "miter") st.s.join = LineJoin::Miter;
    else if (value == "miter-clip") st.s.join = LineJoin::MiterClip;
    else if (value == "round") st.s.join = LineJoin::Round;
    else if (value == "bevel") st.s.join = LineJoin::Bevel;
    else return bad();
  } else if (name == "stroke-miterlimit") {
    auto m = parse_number_text(value);
    if (!m || *m < 1) return bad();
    st.s.miter_limit = *m;
  }
  // Everything else (colours, opacity, fill-rule, ...) has no bearing on the
  // single-colour geometry kept here.
  return {};
}

// st arrives by value as a copy of the parent's style, which is how inheritance works: properties
// the element doesn't mention keep the parent's setting, and siblings are unaffected.
std::expected<Style, std::string> style_of(const pugi::xml_node& el, Style st) {
  static constexpr std::string_view kProps[] = {"fill", "stroke", "stroke-width", "stroke-linecap",
                                                "stroke-linejoin", "stroke-miterlimit"};
  for (auto prop : kProps) {
    if (auto attr = el.attribute(std::string(prop).c_str())) {
      if (auto r = apply_property(st, prop, attr.value()); !r) return std::unexpected(r.error());
    }
  }
  // `style` declarations override presentation attributes.
  if (auto attr = el.attribute("style")) {
    std::string_view decls = attr.value();
    while (!decls.empty()) {
      auto semi = decls.find(';');
      auto decl = decls.substr(0, semi);
      // The rest is cut off before the declaration is examined, so the continue below still makes
      // progress. In "fill:none;" the piece after the semicolon is empty and the loop ends.
      decls = semi == std::string_view::npos ? std::string_view{} : decls.substr(semi + 1);
      auto colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      if (auto r = apply_property(st, trim(decl.substr(0, colon)), decl.substr(colon + 1)); !r) {
        return std::unexpected(r.error());
      }
    }
  }
  return st;
}

// -------------------------------------------------- 5. Shapes to segments

std::optional<float> attr_length(const pugi::xml_node& el, const char* name, float fallback) {
  auto attr = el.attribute(name);
  // A missing attribute gives the fallback, while one that is present but unreadable, such as
  // "50%", gives nothing, so callers can tell a default from an error.
  if (!attr) return fallback;
  return parse_length(attr.value());
}

// Four quarter curves starting at the rightmost point and passing through (cx, cy + ry) first. For
// centre (10,10) and radii 4 the first runs from (14,10) to (10,14) with controls near (14,12.21)
// and (12.21,14).
void ellipse_segments(std::vector<Segment>& out, float cx, float cy, float rx, float ry) {
  const float kx = rx * kKappa, ky = ry * kKappa;
  out.push_back({SegmentKind::MoveTo, {Point{cx + rx, cy}}});
  out.push_back({SegmentKind::CubicTo, {Point{cx + rx, cy + ky}, Point{cx + kx, cy + ry}, Point{cx, cy + ry}}});
  out.push_back({SegmentKind::CubicTo, {Point{cx - kx, cy + ry}, Point{cx - rx, cy + ky}, Point{cx - rx, cy}}});
  out.push_back({SegmentKind::CubicTo, {Point{cx - rx, cy - ky}, Point{cx - kx, cy - ry}, Point{cx, cy - ry}}});
  out.push_back({SegmentKind::CubicTo, {Point{cx + kx, cy - ry}, Point{cx + rx, cy - ky}, Point{cx + rx, cy}}});
  out.push_back({SegmentKind::Close, {}});
}

std::expected<std::vector<Point>, std::string> parse_points(std::string_view text) {
  Scanner sc{text};
  std::vector<float> nums;
  while (true) {
    sc.skip_separator();
    if (sc.at_end()) break;
    auto v = sc.number();
    if (!v) return std::unexpected(fmt::format("bad points \"{}\"", text));
    nums.push_back(*v);
  }
  std::vector<Point> pts;
  // An odd trailing coordinate is ignored, as renderers do.
  for (std::size_t i = 0; i + 1 < nums.size(); i += 2) pts.push_back({nums[i], nums[i + 1]});
  return pts;
}

// The segments of a basic shape, or nothing for a shape that renders
// nothing (zero size). Errors for unreadable attributes.
std::expected<std::vector<Segment>, std::string> shape_segments(const pugi::xml_node& el) {
  const std::string_view tag = el.name();
  std::vector<Segment> out;
  auto need = [&](const char* name, float fallback) -> std::expected<float, std::string> {
    auto v = attr_length(el, name, fallback);
    if (!v) return std::unexpected(fmt::format("<{}> has a bad {}", tag, name));
    return *v;
  };
// Declares a float called var, or makes the enclosing function return the error. It expands to
// several statements, so it can't be the body of an if without braces.
#define TRY_LEN(var, name, fallback)    \
  auto var##_r = need(name, fallback);  \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  const float var = *var##_r
  if (tag == "path") {
    auto d = parse_path_data(el.attribute("d").value());
    if (!d) return std::unexpected(d.error());
    return std::move(*d);
  }
  if (tag == "rect") {
    TRY_LEN(x, "x", 0);
    TRY_LEN(y, "y", 0);
    TRY_LEN(w, "width", 0);
    TRY_LEN(h, "height", 0);
    // Also guarantees that the upper bounds of the clamps below are positive, as std::clamp needs
    // its low bound not to exceed its high one.
    if (w <= 0 || h <= 0) return out;
    // A radius given alone serves both corners' axes; neither given is 0.
    const bool has_rx = el.attribute("rx"), has_ry = el.attribute("ry");
    float rx = 0, ry = 0;
    if (has_rx) {
      const auto v = attr_length(el, "rx", 0);
      if (!v) return std::unexpected("<rect> has bad corner radii");
      rx = *v;
    }
    if (has_ry) {
      const auto v = attr_length(el, "ry", 0);
      if (!v) return std::unexpected("<rect> has bad corner radii");
      ry = *v;
    }
    // The copy comes before the clamping, which treats each axis separately. With rx 8 alone on a
    // 10 by 20 rect, ry also becomes 8; then rx is cut to 5 and ry stays 8.
    if (!has_rx) rx = ry;
    if (!has_ry) ry = rx;
    rx = std::clamp(rx, 0.0f, w / 2);
    ry = std::clamp(ry, 0.0f, h / 2);
    if (rx == 0 || ry == 0) {
      out.push_back({SegmentKind::MoveTo, {Point{x, y}}});
      out.push_back({SegmentKind::LineTo, {Point{x + w, y}}});
      out.push_back({SegmentKind::LineTo, {Point{x + w, y + h}}});
      out.push_back({SegmentKind::LineTo, {Point{x, y + h}}});
      out.push_back({SegmentKind::Close, {}});
      return out;
    }
    // The outline starts after the top left corner and runs along the top edge to the right,
    // alternating edges and corner curves. When a radius is half the side, the line on that side
    // has zero length.
    const float kx = rx * kKappa, ky = ry * kKappa;
    const float r = x + w, b = y + h;
    out.push_back({SegmentKind::MoveTo, {Point{x + rx, y}}});
    out.push_back({SegmentKind::LineTo, {Point{r - rx, y}}});
    out.push_back({SegmentKind::CubicTo, {Point{r - rx + kx, y}, Point{r, y + ry - ky}, Point{r, y + ry}}});
    out.push_back({SegmentKind::LineTo, {Point{r, b - ry}}});
    out.push_back({SegmentKind::CubicTo, {Point{r, b - ry + ky}, Point{r - rx + kx, b}, Point{r - rx, b}}});
    out.push_back({SegmentKind::LineTo, {Point{x + rx, b}}});
    out.push_back({SegmentKind::CubicTo, {Point{x + rx - kx, b}, Point{x, b - ry + ky}, Point{x, b - ry}}});
    out.push_back({SegmentKind::LineTo, {Point{x, y + ry}}});
    out.push_back({SegmentKind::CubicTo, {Point{x, y + ry - ky}, Point{x + rx - kx, y}, Point{x + rx, y}}});
    out.push_back({SegmentKind::Close, {}});
    return out;
  }
  if (tag == "circle") {
    TRY_LEN(cx, "cx", 0);
    TRY_LEN(cy, "cy", 0);
    TRY_LEN(r, "r", 0);
    if (r > 0) ellipse_segments(out, cx, cy, r, r);
    return out;
  }
  if (tag == "ellipse") {
    TRY_LEN(cx, "cx", 0);
    TRY_LEN(cy, "cy", 0);
    TRY_LEN(rx, "rx", 0);
    TRY_LEN(ry, "ry", 0);
    if (rx > 0 && ry > 0) ellipse_segments(out, cx, cy, rx, ry);
    return out;
  }
  if (tag == "line") {
    TRY_LEN(x1, "x1", 0);
    TRY_LEN(y1, "y1", 0);
    TRY_LEN(x2, "x2", 0);
    TRY_LEN(y2, "y2", 0);
    // The sub-path is left open, and walk marks it as not filled.
    out.push_back({SegmentKind::MoveTo, {Point{x1, y1}}});
    out.push_back({SegmentKind::LineTo, {Point{x2, y2}}});
    return out;
  }
#undef TRY_LEN
  if (tag == "polyline" || tag == "polygon") {
    auto pts = parse_points(el.attribute("points").value());
    if (!pts) return std::unexpected(pts.error());
    if (pts->size() < 2) return out;
    out.push_back({SegmentKind::MoveTo, {(*pts)[0]}});
    for (std::size_t i = 1; i < pts->size(); ++i) out.push_back({SegmentKind::LineTo, {(*pts)[i]}});
    if (tag == "polygon") out.push_back({SegmentKind::Close, {}});
    return out;
  }
  // walk tests is_shape first, so this is reached only if that list names a tag that has no branch
  // here.
  return std::unexpected(fmt::format("unsupported element <{}>", tag));
}

// --------------------------------------------------------------- 6. The walk

// Elements that draw nothing a single-colour icon keeps, skipped with their
// subtrees: metadata, paint servers and other definitions, and (as the icon
// tessellation wants) text and images. Elements of other namespaces (an
// editor's "prefix:name") are not SVG and are skipped too. Any other element
// would draw something this reader does not understand, so it is an error
// rather than a silently different drawing.
bool is_skipped(std::string_view tag) {
  static constexpr std::string_view kSkipped[] = {
      "defs", "title", "desc", "metadata", "style", "symbol", "linearGradient", "radialGradient", "pattern",
      "clipPath", "mask", "marker", "filter", "text", "image"};
  return tag.find(':') != std::string_view::npos ||
         std::find(std::begin(kSkipped), std::end(kSkipped), tag) != std::end(kSkipped);
}

// Must stay in step with the branches of shape_segments: a shape added there but not here is
// rejected by walk as unsupported.
bool is_shape(std::string_view tag) {
  return tag == "path" || tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" ||
         tag == "polyline" || tag == "polygon";
}

// Iterative walk: an explicit stack of (element, parent group, inherited
// style, transform), so a deeply nested document cannot exhaust the stack.
std::expected<void, std::string> walk(const pugi::xml_node& svg, Group& root, const Style& root_style,
                                      const Transform& root_tf) {
  // style and tf are the parent's values; the element's own are worked out when the frame is
  // popped.
  struct Frame {
    pugi::xml_node el;
    Group* group;
    Style style;
    Transform tf;
  };
  std::vector<Frame> stack;
  // Children are pushed in reverse so that they are visited in document order.
  auto push_children = [&](const pugi::xml_node& el, Group* g, const Style& st, const Transform& tf) {
    std::vector<pugi::xml_node> kids;
    for (auto c : el.children()) {
      // Text and other non-element nodes are dropped here, so white space between tags never
      // reaches the unsupported-element error.
      if (c.type() == pugi::node_element) kids.push_back(c);
    }
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, g, st, tf});
  };
  push_children(svg, &root, root_style, root_tf);
  while (!stack.empty()) {
    Frame fr = std::move(stack.back());
    stack.pop_back();
    const std::string_view tag = fr.el.name();
    const bool group = tag == "g";
    if (!group && !is_shape(tag)) {
      if (is_skipped(tag)) continue;
      return std::unexpected(fmt::format("unsupported element <{}>", tag));
    }
    auto st = style_of(fr.el, fr.style);
    if (!st) return std::unexpected(fmt::format("<{}>: {}", tag, st.error()));
    Transform tf = fr.tf;
    if (auto attr = fr.el.attribute("transform")) {
      auto own = parse_transform(attr.value());
      if (!own) return std::unexpected(own.error());
      // The element's own transform acts first, then those of its ancestors, and the root's
      // viewBox mapping last.
      tf = tf.then_after(*own);
    }
    if (group) {
      fr.group->children.emplace_back(Group{});
      Group* g = &std::get<Group>(fr.group->children.back());
      // `g` stays valid while its frames are pending: the walk is depth
      // first, so the parent's child list grows again only after this
      // group's whole subtree has been visited.
      push_children(fr.el, g, *st, tf);
      continue;
    }
    auto segs = shape_segments(fr.el);
    if (!segs) return std::unexpected(segs.error());
    // A shape with zero size leaves no path behind, but its style, transform and lengths have been
    // read by now, so errors in those still fail the document.
    if (segs->empty()) continue;
    Path p;
    p.segments = std::move(*segs);
    // The segments stay in the shape's own coordinates with the full transform stored beside them,
    // so the stroke width is in those local units too.
    p.transform = tf;
    p.filled = st->fill && tag != "line";  // a line has no interior
    p.stroked = st->stroke && st->s.width > 0;
    p.stroke = st->s;
    fr.group->children.emplace_back(std::move(p));
  }
  return {};
}

}  // namespace

std::expected<Document, std::string> parse(std::string_view text) {
  pugi::xml_document xml;
  // load_buffer takes an explicit length and works on its own copy, so the view needs no
  // terminator and its text is not modified. Naming UTF-8 turns off encoding detection.
  const auto res = xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!res) return std::unexpected(fmt::format("XML: {} at offset {}", res.description(), res.offset));
  const pugi::xml_node svg = xml.document_element();
  if (std::string_view(svg.name()) != "svg") return std::unexpected("the root element is not <svg>");

  Document doc;
  std::optional<std::array<float, 4>> view_box;
  if (auto vb = svg.attribute("viewBox")) {
    Scanner sc{vb.value()};
    std::array<float, 4> v{};
    for (auto& x : v) {
      sc.skip_separator();
      auto n = sc.number();
      if (!n) return std::unexpected(fmt::format("bad viewBox \"{}\"", vb.value()));
      x = *n;
    }
    // Both sizes are divisors below, so zero is refused along with negative values.
    if (v[2] <= 0 || v[3] <= 0) return std::unexpected(fmt::format("bad viewBox \"{}\"", vb.value()));
    view_box = v;
  }
  auto size_attr = [&](const char* name) -> std::optional<float> {
    auto attr = svg.attribute(name);
    if (!attr) return std::nullopt;
    return parse_length(attr.value());  // "100%" and other units: as if absent
  };
  const auto w = size_attr("width"), h = size_attr("height");
  Transform root_tf;
  if (view_box) {
    const auto [vx, vy, vw, vh] = *view_box;
    // A missing side follows from the other through the box's proportions: with viewBox "0 0 200
    // 100" and height 50 the width is 100. With neither side given, the box's own size is used.
    doc.width = w.value_or(h ? *h * vw / vh : vw);
    doc.height = h.value_or(w ? *w * vh / vw : vh);
    // preserveAspectRatio xMidYMid meet: uniform scale, centred.
    const float s = std::min(doc.width / vw, doc.height / vh);
    // Scales the box and centres what is left over. For box "0 0 200 100" in a 100 by 100
    // document, s is 0.5 and the y offset is 25, so the box covers y from 25 to 75.
    root_tf = {s, 0, 0, s, (doc.width - vw * s) / 2 - vx * s, (doc.height - vh * s) / 2 - vy * s};
  } else {
    // With no viewBox the root transform stays the identity, and a side that is missing or
    // unreadable is recorded as 0.
    doc.width = w.value_or(0);
    doc.height = h.value_or(0);
  }
  // The <svg> element's own fill and stroke settings become the starting style its descendants
  // inherit.
  auto root_style = style_of(svg, Style{});
  if (!root_style) return std::unexpected(root_style.error());
  if (auto r = walk(svg, doc.root, *root_style, root_tf); !r) return std::unexpected(r.error());
  return doc;
}

}  // namespace ui_icons::svg
