// Lazy shaping: a buffer with a shape window lays out only the lines in it,
// and what it lays out must match an eagerly shaped buffer exactly.
#include <gtest/gtest.h>

#include <string>

#include "editor_fixture.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/editor.hpp"
#include "text-engine/testing/fonts.hpp"

using namespace text_engine;

namespace {

constexpr Metrics kMetrics{16, 20};

// `n` numbered lines of varied width ("row 0 ab", "row 1 abab", ...).
std::string numbered(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += '\n';
    out += "row " + std::to_string(i) + " " + std::string(2 * (1 + i % 7), i % 2 ? 'b' : 'a');
  }
  return out;
}

Buffer buffer_of(std::string_view text, std::optional<std::pair<float, float>> window, Wrap wrap = Wrap::None,
                 std::optional<float> width = std::nullopt) {
  Buffer b(kMetrics);
  b.set_wrap(wrap);
  b.set_width(width);
  b.set_shape_window(window);
  b.set_text(text, Attrs{});
  b.shape(test_fonts());
  return b;
}

struct Glyph {
  std::uint16_t id;
  float x;
  std::optional<std::uint32_t> color;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};
std::vector<Glyph> glyphs_of(const LayoutRun& r) {
  std::vector<Glyph> out;
  for (const LayoutGlyph& g : r.glyphs) out.push_back({g.glyph_id, g.x, g.color});
  return out;
}

// Every laid-out run of `lazy` equals the eager buffer's run at the same
// index (same line, top, width and glyphs); answers how many were laid out.
std::size_t expect_laid_runs_match(const Buffer& lazy, const Buffer& eager) {
  const auto a = lazy.layout_runs(), b = eager.layout_runs();
  EXPECT_EQ(a.size(), b.size());
  std::size_t laid = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    EXPECT_EQ(a[i].line_index, b[i].line_index) << "run " << i;
    EXPECT_FLOAT_EQ(a[i].line_top, b[i].line_top) << "run " << i;
    EXPECT_EQ(a[i].text, b[i].text) << "run " << i;
    if (a[i].estimated) {
      EXPECT_TRUE(a[i].glyphs.empty());
      continue;
    }
    ++laid;
    EXPECT_FLOAT_EQ(a[i].line_w, b[i].line_w) << "run " << i;
    EXPECT_FLOAT_EQ(a[i].line_y, b[i].line_y) << "run " << i;
    EXPECT_EQ(glyphs_of(a[i]), glyphs_of(b[i])) << "run " << i;
  }
  return laid;
}

}  // namespace

TEST(LazyShaping, OnlyTheWindowIsLaidOutAndTopsStayExact) {
  const std::string text = numbered(200);
  const Buffer eager = buffer_of(text, std::nullopt);
  // Lines 10..19 meet [200, 400); tops of every line stay k x 20.
  const Buffer lazy = buffer_of(text, std::pair{200.f, 400.f});
  EXPECT_EQ(expect_laid_runs_match(lazy, eager), 10u);
  for (std::size_t line : {0u, 9u, 20u, 199u}) {
    ASSERT_EQ(lazy.line_runs(line).size(), 1u);
    EXPECT_TRUE(lazy.line_runs(line)[0].estimated) << line;
  }
  EXPECT_FALSE(lazy.line_runs(10)[0].estimated);
  EXPECT_FLOAT_EQ(lazy.content_height(), eager.content_height());
  EXPECT_FLOAT_EQ(lazy.line_runs(150)[0].line_top, 3000.f);
}

TEST(LazyShaping, MovingTheWindowLaysOutNewLinesAndKeepsTheOld) {
  const std::string text = numbered(300);
  const Buffer eager = buffer_of(text, std::nullopt);
  Buffer lazy = buffer_of(text, std::pair{0.f, 100.f});
  const auto before = lazy.layout_runs();
  const LayoutRun* held = before.data();
  // Table of moves: each lays out the lines it reaches; lines laid before
  // keep their layout (the run list is patched, not rebuilt).
  const struct {
    float top, bottom;
    std::size_t laid_after;
  } moves[] = {{60, 160, 8}, {2000, 2100, 13}, {5990, 6000, 14}, {-500, 20, 14}};
  for (const auto& m : moves) {
    lazy.set_shape_window(std::pair{m.top, m.bottom});
    lazy.shape(test_fonts());
    EXPECT_EQ(expect_laid_runs_match(lazy, eager), m.laid_after) << m.top;
  }
  EXPECT_EQ(lazy.layout_runs().data(), held) << "a window move over unwrapped lines rebuilt the run list";
  EXPECT_FLOAT_EQ(lazy.widest_run(), [&] {
    float w = 0;
    for (const LayoutRun& r : lazy.layout_runs()) w = std::max(w, r.line_w);
    return w;
  }());
  // Dropping the window lays out everything, as an eager buffer.
  lazy.set_shape_window(std::nullopt);
  lazy.shape(test_fonts());
  EXPECT_EQ(expect_laid_runs_match(lazy, eager), 300u);
  EXPECT_FLOAT_EQ(lazy.widest_run(), eager.widest_run());
}

TEST(LazyShaping, WrappedLinesRefineTheirEstimateOnceShaped) {
  // Line 1 wraps into several pieces at width 60; below it the estimate
  // (one line height) is refined once it is laid out.
  const std::string text = "one\nalpha beta gamma delta epsilon zeta\nthree\nfour";
  const Buffer eager = buffer_of(text, std::nullopt, Wrap::Word, 60.f);
  ASSERT_GT(eager.line_runs(1).size(), 2u);
  Buffer lazy = buffer_of(text, std::pair{0.f, 20.f}, Wrap::Word, 60.f);
  EXPECT_EQ(lazy.line_runs(1).size(), 1u);
  EXPECT_FLOAT_EQ(lazy.line_runs(3)[0].line_top, 60.f);
  lazy.shape_line(test_fonts(), 1);
  EXPECT_EQ(expect_laid_runs_match(lazy, eager), 1u + eager.line_runs(1).size());
  EXPECT_FLOAT_EQ(lazy.line_runs(3)[0].line_top, eager.line_runs(3)[0].line_top);
  // A width change keeps the known piece count as the estimate.
  lazy.set_width(61.f);
  lazy.shape(test_fonts());
  EXPECT_EQ(lazy.line_runs(1).size(), eager.line_runs(1).size());
}

TEST(LazyShaping, ColoursReachLaidAndEstimatedLinesAlike) {
  const std::string text = numbered(100);
  Buffer eager = buffer_of(text, std::nullopt);
  Buffer lazy = buffer_of(text, std::pair{0.f, 40.f});
  // Line 1 is laid out (recoloured in place), line 50 is not (coloured when
  // it is laid out); line 1 is then cleared again.
  for (Buffer* b : {&eager, &lazy}) {
    b->set_line_colors(1, {{0, 3, 0xFF112233u}});
    b->set_line_colors(50, {{4, 6, 0xFF445566u}});
    b->shape(test_fonts());
  }
  EXPECT_TRUE(lazy.is_laid_out());
  ASSERT_FALSE(lazy.line_runs(1)[0].estimated);
  EXPECT_EQ(lazy.line_runs(1)[0].glyphs[0].color, std::optional<std::uint32_t>(0xFF112233u));
  EXPECT_EQ(lazy.line_runs(1)[0].glyphs[3].color, std::nullopt);
  lazy.shape_line(test_fonts(), 50);
  EXPECT_EQ(expect_laid_runs_match(lazy, eager), 3u);
  for (Buffer* b : {&eager, &lazy}) b->set_line_colors(1, {});
  EXPECT_EQ(lazy.line_runs(1)[0].glyphs[0].color, std::nullopt);
}

TEST(LazyShaping, RichSpanColoursSurviveALineColourChange) {
  // A rich span's own colour is the base its glyphs return to when line
  // colours change in place.
  Buffer b(kMetrics);
  RichAttrs red;
  red.attrs.color = 0xFFFF0000u;
  const RichPiece pieces[] = {{"ab", red}, {"cd", RichAttrs{}}};
  Attrs defaults;
  defaults.color = 0xFF0000FFu;
  b.set_rich_text(pieces, defaults);
  b.shape(test_fonts());
  b.set_line_colors(0, {{1, 3, 0xFF00FF00u}});
  b.set_line_colors(0, {{3, 4, 0xFF00FF00u}});
  const auto g = b.line_runs(0)[0].glyphs;
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].color, std::optional<std::uint32_t>(0xFFFF0000u));
  EXPECT_EQ(g[1].color, std::optional<std::uint32_t>(0xFFFF0000u));
  EXPECT_EQ(g[2].color, std::optional<std::uint32_t>(0xFF0000FFu));
  EXPECT_EQ(g[3].color, std::optional<std::uint32_t>(0xFF00FF00u));
}

TEST(LazyShaping, EditorMotionsAndHitsReadLinesOutsideTheWindow) {
  // The same motions on a lazily and an eagerly shaped editor end at the
  // same cursor and caret, though the lazy one starts with one line laid;
  // whether its other lines stand as estimated runs or have none.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "estimated runs" : "no estimated runs");
    const std::string text = numbered(400);
    Editor eager = text_engine_testing::editor_with(text);
    Editor lazy = text_engine_testing::editor_with(text);
    lazy.buffer().set_estimated_runs(keep);
    lazy.buffer().set_shape_window(std::pair{0.f, 20.f});
    const struct {
      Cursor start;
      Motion motion;
    } cases[] = {
        {{150, 5}, Motion::Down},  {{150, 5}, Motion::Up},    {{399, 3}, Motion::Up},    {{200, 6}, Motion::End},
        {{200, 6}, Motion::Home},  {{250, 0}, Motion::Right}, {{251, 4}, Motion::Left},  {{0, 2}, Motion::Down},
    };
    for (const auto& c : cases) {
      for (Editor* e : {&eager, &lazy}) {
        e->set_cursor(c.start);
        e->motion(test_fonts(), c.motion);
      }
      EXPECT_EQ(lazy.cursor(), eager.cursor()) << c.start.line << " motion " << int(c.motion);
      EXPECT_EQ(lazy.cursor_position(test_fonts()), eager.cursor_position(test_fonts())) << c.start.line;
    }
    // A point far below the window: the line there, at the right offset;
    // then points above and below the whole text.
    for (Editor* e : {&eager, &lazy}) e->click(test_fonts(), 40, 20 * 321 + 5);
    EXPECT_EQ(lazy.cursor(), eager.cursor());
    EXPECT_EQ(lazy.cursor().line, 321u);
    EXPECT_GT(lazy.cursor().index, 0u);
    for (const float y : {-30.f, 20 * 400 + 50.f, 20 * 380 + 1.f}) {
      for (Editor* e : {&eager, &lazy}) e->click(test_fonts(), 40, static_cast<int>(y));
      EXPECT_EQ(lazy.cursor(), eager.cursor()) << y;
    }
  }
}

// Without estimated runs only laid-out lines have runs: each equal to an
// eager buffer's run of that line, at the same top, through window moves
// (the lines laid before keep theirs); the text's height and the line at a
// y still count every line.
TEST(LazyShaping, WithoutEstimatesOnlyLaidOutLinesHaveRuns) {
  const std::string text = numbered(300);
  const Buffer eager = buffer_of(text, std::nullopt);
  Buffer lazy(kMetrics);
  lazy.set_estimated_runs(false);
  lazy.set_shape_window(std::pair{0.f, 100.f});
  lazy.set_text(text, Attrs{});
  lazy.shape(test_fonts());
  auto expect_runs_are_eagers = [&](std::size_t count) {
    const auto runs = lazy.layout_runs();
    ASSERT_EQ(runs.size(), count);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const LayoutRun& r = runs[i];
      EXPECT_FALSE(r.estimated);
      if (i > 0) {
        EXPECT_LT(runs[i - 1].line_index, r.line_index);
      }
      const LayoutRun& e = eager.line_runs(r.line_index)[0];
      EXPECT_FLOAT_EQ(r.line_top, e.line_top) << "line " << r.line_index;
      EXPECT_FLOAT_EQ(r.line_y, e.line_y) << "line " << r.line_index;
      EXPECT_FLOAT_EQ(r.line_w, e.line_w) << "line " << r.line_index;
      EXPECT_EQ(r.text, e.text) << "line " << r.line_index;
      EXPECT_EQ(glyphs_of(r), glyphs_of(e)) << "line " << r.line_index;
      ASSERT_EQ(lazy.line_runs(r.line_index).size(), 1u);
      EXPECT_EQ(lazy.line_runs(r.line_index).data(), &r);
    }
    EXPECT_FLOAT_EQ(lazy.content_height(), 300 * 20.f);
  };
  expect_runs_are_eagers(5);
  EXPECT_TRUE(lazy.line_runs(5).empty());
  const struct {
    float top, bottom;
    std::size_t laid_after;
  } moves[] = {{60, 160, 8}, {2000, 2100, 13}, {5990, 6000, 14}, {-500, 20, 14}};
  for (const auto& m : moves) {
    lazy.set_shape_window(std::pair{m.top, m.bottom});
    lazy.shape(test_fonts());
    SCOPED_TRACE(m.top);
    expect_runs_are_eagers(m.laid_after);
  }
  EXPECT_TRUE(lazy.line_runs(50).empty());
  const struct {
    float y;
    std::size_t line;
  } at[] = {{-5, 0}, {0, 0}, {19.9f, 0}, {20, 1}, {1005, 50}, {5999, 299}, {9000, 299}};
  for (const auto& a : at) EXPECT_EQ(lazy.line_at(a.y), a.line) << a.y;
  lazy.shape_line(test_fonts(), 50);
  expect_runs_are_eagers(15);

  // Wrapped lines: the lines below one laid out in pieces move down, in
  // the runs and in `line_at`.
  const std::string wrapped = "one\nalpha beta gamma delta epsilon zeta\nthree\nfour";
  const Buffer eager_wrapped = buffer_of(wrapped, std::nullopt, Wrap::Word, 60.f);
  const std::size_t pieces = eager_wrapped.line_runs(1).size();
  ASSERT_GT(pieces, 2u);
  Buffer w(kMetrics);
  w.set_estimated_runs(false);
  w.set_wrap(Wrap::Word);
  w.set_width(60.f);
  w.set_shape_window(std::pair{0.f, 20.f});
  w.set_text(wrapped, Attrs{});
  w.shape(test_fonts());
  EXPECT_EQ(w.layout_runs().size(), 1u);
  EXPECT_FLOAT_EQ(w.content_height(), 80.f);
  EXPECT_EQ(w.line_at(65), 3u);
  w.shape_line(test_fonts(), 3);
  EXPECT_FLOAT_EQ(w.line_runs(3)[0].line_top, 60.f);
  w.shape_line(test_fonts(), 1);
  EXPECT_EQ(w.line_runs(1).size(), pieces);
  EXPECT_FLOAT_EQ(w.line_runs(3)[0].line_top, eager_wrapped.line_runs(3)[0].line_top);
  EXPECT_FLOAT_EQ(w.content_height(), eager_wrapped.content_height());
  EXPECT_EQ(w.line_at(eager_wrapped.line_runs(2)[0].line_top + 1), 2u);
  EXPECT_TRUE(w.line_runs(2).empty());
}

// Estimated runs read their line's text too, after the text is set again
// with a longer first line (kept lines move within the new text) and after
// edits, inserts and erases outside the window.
TEST(LazyShaping, EstimatedRunsCarryTheirLinesTextThroughChanges) {
  const std::pair window{0.f, 100.f};
  Buffer lazy = buffer_of(numbered(60), window);
  std::string text = "a much longer first line\n" + numbered(60).substr(numbered(60).find('\n') + 1);
  lazy.set_text(text, Attrs{});
  lazy.set_line_text(40, "edited far below");
  lazy.insert_line(45, "inserted");
  lazy.erase_line(50);
  (void)lazy.line_text(30);  // handed out as its own string
  lazy.shape(test_fonts());
  Buffer eager = buffer_of(lazy.text(), std::nullopt);
  EXPECT_EQ(expect_laid_runs_match(lazy, eager), 5u);
  EXPECT_EQ(lazy.line_runs(40)[0].text, "edited far below");
  EXPECT_TRUE(lazy.line_runs(40)[0].estimated);
  EXPECT_EQ(lazy.line_runs(45)[0].text, "inserted");
}
