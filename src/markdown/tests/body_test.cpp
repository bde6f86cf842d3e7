/*
 * Checks the geometry, text, hit testing and painting of `MarkdownBody` in the light style. Each
 * test sets or appends text, lays it out and only then reads the blocks, because positions and
 * shaped lines come from the layout. The expected numbers are sums of the style's default
 * spacings, so a change to those defaults breaks them. Painting is checked through a recorder that
 * keeps the drawn texts, fills, strokes and images for comparison.
 */
#include "markdown/body.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "recorder.hpp"
#include "text-engine/testing/fonts.hpp"

namespace markdown {
namespace {

StyleHandle light() { return std::make_shared<const MarkdownStyle>(MarkdownStyle::light()); }

// The blocks of the Document's children (and their kinds), after a layout.
struct Laid {
  MarkdownBody body{light()};
  float height = 0;
  // The layout runs in the constructor, so the blocks can be read as soon as the object exists.
  Laid(std::string_view text, float width = 600) {
    body.set_text(text);
    height = body.layout(width, test_fonts());
  }
  // `i` counts the root's children, while `node` takes an index into the tree; blocks and nodes
  // share the same indices. A missing child throws from `at` and does not read past the end.
  const Block& child(std::size_t i) const { return body.blocks()[body.tree().nodes[0].children.at(i)]; }
  const Block& node(std::uint32_t n) const { return body.blocks()[n]; }
};

TEST(MarkdownBody, GapsBetweenBlocks) {
  EXPECT_EQ(Laid("").height, 20.0f);  // padding on both sides

  Laid two("one\n\ntwo\n\n# Head\n\n---\n");
  const Block &a = two.child(0), &b = two.child(1), &h = two.child(2), &rule = two.child(3);
  EXPECT_EQ(a.x, 10.0f);
  EXPECT_EQ(a.y, 10.0f);
  // One body line: 1.25 × 14 = 17.5, rounded to 18, plus the line gap of 4.
  EXPECT_EQ(a.height, 22.0f);
  // The space after a paragraph, 8, and the block gap, 6, add up; neither absorbs the other.
  EXPECT_EQ(b.y - (a.y + a.height), 8.0f + 6.0f);
  // A first-level heading adds its own 10 before it, 24 in all.
  EXPECT_EQ(h.y - (b.y + b.height), 8.0f + 6.0f + 10.0f);
  EXPECT_EQ(h.height, 28.0f + 4.0f);  // round(1.25 × 22) + 4
  // After the heading come its 4, the block gap of 6 and the rule's upper margin of 8. The block's
  // y is the line itself, below that margin.
  EXPECT_EQ(rule.y, h.y + h.height + 4.0f + 6.0f + 8.0f);
  EXPECT_EQ(rule.height, 1.0f);
  // Going back 8 reaches the start of the rule's margin; 17 is 8 + 1 + 8, and 10 is the bottom
  // padding.
  EXPECT_EQ(two.height, rule.y - 8.0f + 17.0f + 10.0f);
  // The width of 600 less 10 of padding on each side.
  EXPECT_EQ(a.width, 580.0f);

  // Quotes and list items inset their content; code blocks pad theirs.
  Laid nest("> quoted\n\n- item\n\n```\ncode\n```\n");
  const MarkdownNode& quote = nest.body.tree().nodes[nest.body.tree().nodes[0].children[0]];
  // The body padding, then the quote bar of 3 and its gap of 12.
  EXPECT_EQ(nest.node(quote.children[0]).x, 10.0f + 3 + 12);
  const MarkdownNode& list = nest.body.tree().nodes[nest.body.tree().nodes[0].children[1]];
  const MarkdownNode& item = nest.body.tree().nodes[list.children[0]];
  EXPECT_EQ(nest.node(item.children[0]).x, 10.0f + 22);
  const Block& code = nest.child(2);
  EXPECT_EQ(code.height, 20.0f + 16.0f);  // round(1.25 × 13) + 4, and 8 above and below
}

TEST(MarkdownBody, StreamingShowsThePartialLine) {
  // Before any block opens, the first partial line is the tail.
  MarkdownBody body(light());
  // Without a line feed the parser only holds this text back, so the tree has no block for it yet.
  body.append_text("Hello wor");
  body.layout(400, test_fonts());
  EXPECT_EQ(body.tail_text(), "Hello wor");
  EXPECT_EQ(body.text(), "Hello wor");
  body.append_text("ld\n");
  body.layout(400, test_fonts());
  EXPECT_EQ(body.text(), "Hello world");
  EXPECT_TRUE(body.tail_text().empty());
  EXPECT_EQ(body.tree().nodes[0].children.size(), 1u);
  // In an open paragraph it shows inside the paragraph at once.
  body.append_text("more te");
  body.layout(400, test_fonts());
  EXPECT_TRUE(body.tail_text().empty());
  EXPECT_NE(body.text().find("more te"), std::string::npos);
  // The line feed inside the paragraph does not break the line: both source lines fit into one at
  // this width.
  EXPECT_EQ(body.blocks()[body.tree().nodes[0].children[0]].segments[0].buffer->line_count(), 1u);
  body.append_text("xt\n");
  body.layout(400, test_fonts());
  EXPECT_NE(body.text().find("more text"), std::string::npos);

  // Inside a list (not a paragraph) the partial line is the tail, one gap below.
  MarkdownBody list(light());
  list.append_text("- a\n\n");
  list.append_text("- b");  // still pending: the innermost open node is the list
  list.layout(400, test_fonts());
  ASSERT_EQ(list.tail_text(), "- b");
  const Block& l = list.blocks()[list.tree().nodes[0].children[0]];
  // The 6 is the block gap, as before an ordinary block.
  EXPECT_EQ(list.tail().y, l.y + l.height + 6.0f);
  // Blocks are joined by one line feed. The marker "- " shows up only in the unparsed tail; once
  // parsed, the item contributes just "b".
  EXPECT_EQ(list.text(), "a\n- b");
  list.append_text("\n");
  list.layout(400, test_fonts());
  EXPECT_TRUE(list.tail_text().empty());
  EXPECT_EQ(list.text(), "a\nb");
}

TEST(MarkdownBody, ListMarkers) {
  // The "-" line after the ordered items starts a second list, as the kind differs. Its items
  // cover a ticked box, an empty box and a plain bullet.
  Laid laid("3) three\n4) four\n\n- [x] done\n- [ ] todo\n- plain\n");
  markdown_testing::Recorder rec;
  laid.body.paint_at(0, 0, Rect{0, 0, 1000, 1000}, rec);
  std::vector<std::string> markers;
  // Markers are told apart from the item text by their muted colour.
  for (const auto& t : rec.texts)
    if (t.colour == MarkdownStyle::light().muted) markers.push_back(t.text);
  // Ordered markers count up from the list's start number, 3, and keep its ')'. A task item shows
  // its box in place of the bullet.
  EXPECT_EQ(markers, (std::vector<std::string>{"3)", "4)", "\u2611", "\u2610", "\u2022"}));
}

TEST(MarkdownBody, TablesScaleWithAFloorAndKeepNaturalWidthsWhenTheyFit) {
  // The space between the two runs of 60 letters gives the long cell a place to wrap.
  const std::string wide = "| a | " + std::string(60, 'x') + " " + std::string(60, 'y') + " |\n|---|---|\n| 1 | 2 |\n";
  Laid scaled(wide, 300);
  const MarkdownNode& table = scaled.body.tree().nodes[scaled.body.tree().nodes[0].children[0]];
  ASSERT_EQ(table.kind, NodeKind::Table);
  const auto rows = scaled.body.tree().table_rows(table.children);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 2u);
  const Block& narrow = scaled.node(rows[0][0]);
  const Block& big = scaled.node(rows[0][1]);
  EXPECT_EQ(narrow.width, 40.0f);  // "a" scaled below the floor
  // 280 is the whole content width, 300 less the padding, and the narrow column needs part of it.
  EXPECT_LT(big.width, 280.0f);
  EXPECT_GT(big.height, 22.0f);  // wraps
  // The second column starts after the first one's 40 and the column gap of 12.
  EXPECT_EQ(big.x, narrow.x + 40 + 12);

  Laid fits("| a | b |\n|:---:|---:|\n| 1 | 2 |\n", 600);
  const MarkdownNode& t2 = fits.body.tree().nodes[fits.body.tree().nodes[0].children[0]];
  const auto r2 = fits.body.tree().table_rows(t2.children);
  ASSERT_EQ(r2.size(), 2u);
  const Block& cell = fits.node(r2[0][0]);
  EXPECT_LT(cell.width, 20.0f);  // not stretched
  EXPECT_EQ(fits.node(t2.children[0]).height, 0.0f);  // rows own no rectangle
  const Block& tb = fits.child(0);
  // Two lines of 22 with 2 between them, and the cell padding of 4 above and below: 54.
  EXPECT_EQ(tb.height, 2 * 4.0f + 22 + 2 + 22);

  Laid one("| only |\n|---|\n", 600);
  // The delimiter row makes no row of its own, so only the header is left, with no gap between
  // rows: 30.
  EXPECT_EQ(one.child(0).height, 2 * 4.0f + 22);
}

TEST(MarkdownBody, ImagesArePlaceholdersUntilSized) {
  MarkdownBody body(light());
  // The source has no line feed at its end, yet a block exists after the layout: `set_text`
  // completes the last line.
  body.set_text("![alt](pic.png)");
  body.layout(520, test_fonts());
  const Block& p = body.blocks()[body.tree().nodes[0].children[0]];
  ASSERT_EQ(p.segments.size(), 1u);
  EXPECT_TRUE(p.segments[0].image);
  // Before its size is known, the image takes the full content width, 520 - 20, and a height of
  // 120.
  EXPECT_EQ(p.segments[0].width, 500.0f);
  EXPECT_EQ(p.segments[0].height, 120.0f);
  // An image counts as the single character U+FFFC in the selectable text.
  EXPECT_EQ(body.text(), "\uFFFC");
  // A source that the body does not contain and a width of zero are both refused.
  EXPECT_FALSE(body.image_loaded("other.png", 10, 10));
  EXPECT_FALSE(body.image_loaded("pic.png", 0, 10));
  EXPECT_TRUE(body.image_loaded("pic.png", 1200, 600));
  body.layout(520, test_fonts());
  // Fetched again after the new layout, so as not to rely on the earlier reference.
  const Block& q = body.blocks()[body.tree().nodes[0].children[0]];
  EXPECT_EQ(q.segments[0].width, 500.0f);
  // The ratio is kept: 1200 × 600 reduced to a width of 500 gives 250.
  EXPECT_EQ(q.segments[0].height, 250.0f);
  markdown_testing::Recorder rec;
  body.paint_at(0, 0, Rect{0, 0, 1000, 1000}, rec);
  ASSERT_EQ(rec.images.size(), 1u);
  EXPECT_EQ(rec.images[0].id, image_id("pic.png"));
  EXPECT_EQ(rec.images[0].rect, (Rect{10, 10, 500, 250}));

  // Wider than 600 is capped; text around an image splits into segments.
  Laid mixed("before ![i](x.png) after", 1000);
  const Block& m = mixed.child(0);
  ASSERT_EQ(m.segments.size(), 3u);
  // The content width here is 980, so it is the cap of 600 that limits the image.
  EXPECT_EQ(m.segments[1].width, 600.0f);
  // The image starts right below the text before it, with no extra gap.
  EXPECT_EQ(m.segments[1].y, m.segments[0].height);
  EXPECT_EQ(mixed.body.text(), "before \uFFFC after");
}

// A table's outline stays inside the clip it is painted with: whole in
// view it is one stroke of its rectangle; cut by the clip's top or bottom
// edge, its four edges are drawn only where the clip lets them, from the
// clip's edge to the table's own.
TEST(MarkdownBody, ATableCutByTheClipDrawsItsOutlineOnlyInsideIt) {
  // The paragraph moves the table down, away from the top of the body.
  Laid t("intro\n\n| k | v |\n|---|---|\n| a | 1 |\n| b | 2 |\n");
  const Block& table = t.child(1);
  ASSERT_EQ(t.body.tree().nodes[t.body.tree().nodes[0].children[1]].kind, NodeKind::Table);
  const Rect r{table.x, table.y, table.width, table.height};
  const Rgba border = t.body.style().table_border;
  struct Case {
    const char* what;
    Rect clip;
  } cases[] = {
      {"whole in view", {0, 0, 1000, 1000}},
      {"top cut", {0, r.y + 10, 1000, 1000}},
      {"bottom cut", {0, 0, 1000, r.bottom() - 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    markdown_testing::Recorder rec;
    t.body.paint_at(0, 0, c.clip, rec);
    const bool whole = c.clip.y <= r.y && c.clip.bottom() >= r.bottom();
    if (whole) {
      ASSERT_EQ(rec.strokes.size(), 1u);
      EXPECT_EQ(rec.strokes[0].rect, r);
      continue;
    }
    EXPECT_TRUE(rec.strokes.empty());
    // The start values lie beyond any real edge, so the first border fill replaces both. Without
    // such a fill the comparisons at the end would fail.
    float top = 1e9f, bottom = -1e9f;
    std::size_t edges = 0;
    for (const auto& f : rec.fills) {
      // Fills in other colours are not part of the outline.
      if (!(f.colour == border)) continue;
      ++edges;
      EXPECT_GE(f.rect.y, c.clip.y);
      EXPECT_LE(f.rect.bottom(), c.clip.bottom());
      top = std::min(top, f.rect.y);
      bottom = std::max(bottom, f.rect.bottom());
    }
    EXPECT_EQ(edges, 3u) << "the two sides and the edge inside the clip";
    // The outline has to begin at the lower of the two top edges, which is the clip's when the top
    // is cut and the table's when the bottom is.
    EXPECT_FLOAT_EQ(top, std::max(r.y, c.clip.y));
    EXPECT_FLOAT_EQ(bottom, std::min(r.bottom(), c.clip.bottom()));
  }
}

// Inline code gets one fill per stretch of code glyphs on a line, 2 px
// wider on each side; an image between runs splits the paragraph into
// segments, each with the fills of its own code runs.
TEST(MarkdownBody, InlineCodeFillsPerStretchAndSegment) {
  struct Case {
    std::string_view text;
    std::vector<std::size_t> fills;  // per segment
  } cases[] = {
      {"plain words", {0}},
      {"a `b` c", {1}},
      {"`one` and `two`", {2}},
      {"`a` `b`", {2}},  // the space between is no code
      {"a `b` ![i](u) c `d`", {1, 0, 1}},
  };
  for (const Case& c : cases) {
    const Laid laid(c.text);
    const Block& p = laid.child(0);
    ASSERT_EQ(p.segments.size(), c.fills.size()) << c.text;
    for (std::size_t i = 0; i < c.fills.size(); ++i) {
      const Segment& seg = p.segments[i];
      EXPECT_EQ(seg.code_rects.size(), c.fills[i]) << c.text << " segment " << i;
      for (const Rect& r : seg.code_rects) {
        // 2 px on each side make 4, so a larger width shows that the fill covers glyphs as well.
        EXPECT_GT(r.width, 4.0f) << c.text;
        EXPECT_GT(r.height, 0.0f) << c.text;
        // Code at the start of a line reaches 2 px left of the segment's origin, and no fill may
        // go further.
        EXPECT_GE(r.x, -2.0f) << c.text;
      }
    }
  }
  // A code run's fill spans its glyphs: wider for a longer run.
  const Laid short_code("`ab`"), long_code("`abcdefgh`");
  ASSERT_EQ(short_code.child(0).segments.at(0).code_rects.size(), 1u);
  ASSERT_EQ(long_code.child(0).segments.at(0).code_rects.size(), 1u);
  EXPECT_GT(long_code.child(0).segments[0].code_rects[0].width, short_code.child(0).segments[0].code_rects[0].width);
  EXPECT_EQ(short_code.child(0).segments[0].code_rects[0].x, -2.0f) << "from 2 px before the first glyph";
}

TEST(MarkdownBody, LinkHits) {
  Laid laid("see [the docs](https://x.test/d) now", 600);
  const Block& p = laid.child(0);
  const auto& line = p.segments[0].buffer->layout_runs()[0];
  float link_x = -1, plain_x = -1;
  for (const auto& g : line.glyphs) {
    // A glyph's metadata is the index of its run. The cast to `TextRun` holds because this
    // paragraph contains no image.
    const auto& run = std::get<TextRun>(p.runs[g.metadata]);
    // Takes the middle of the first link glyph, away from the boundary with its neighbour. The
    // value -1 marks a position not found yet.
    if (run.link && link_x < 0) link_x = g.x + g.w / 2;
    if (!run.link && plain_x < 0) plain_x = g.x + g.w / 2;
  }
  // Glyph positions are relative to the block, so its origin is added.
  EXPECT_EQ(laid.body.link_at(p.x + link_x, p.y + 5), std::optional<std::string>("https://x.test/d"));
  EXPECT_EQ(laid.body.link_at(p.x + plain_x, p.y + 5), std::nullopt);
  // Same x but below the only line: a link answers only within its line's height.
  EXPECT_EQ(laid.body.link_at(p.x + link_x, p.y + 100), std::nullopt);
  EXPECT_EQ(laid.body.event(BlockEvent{0, p.x + link_x, p.y + 5}, {}), BlockOutcome::link("https://x.test/d"));
  EXPECT_EQ(laid.body.event(BlockEvent{2, p.x + link_x, p.y + 5}, {}), BlockOutcome::none());
}

TEST(MarkdownBody, SelectableTextHitsAndRectangles) {
  Laid laid("first para\n\n```\nab\ncd\n```\n", 600);
  const std::string text = laid.body.text();
  // Offsets: "first para" covers 0 to 9, "ab" 11 and 12, "cd" 14 and 15, with line feeds at 10 and
  // 13.
  EXPECT_EQ(text, "first para\nab\ncd");
  // Points above the text give its start and points below it give its end, not an empty result.
  EXPECT_EQ(laid.body.hit(50, -10), std::optional<std::size_t>(0));
  EXPECT_EQ(laid.body.hit(50, 5000), std::optional<std::size_t>(text.size()));
  const Block& p = laid.child(0);
  // Right of the line's last glyph the hit is the line's end, 10, and not the next block.
  EXPECT_EQ(laid.body.hit(p.x + 1000, p.y + 5), std::optional<std::size_t>(10));
  const Block& code = laid.child(1);
  // Second line of the code block, far right: the end of "cd".
  EXPECT_EQ(laid.body.hit(code.x + 500, code.y + 8 + 20 + 5), std::optional<std::size_t>(text.size()));

  std::vector<Rect> rects;
  laid.body.selection_rects(6, 13, rects);  // "para", the separator, "ab"
  // The range 6 to 13 crosses the separator at 10, which gets no rectangle of its own.
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].y, p.y);
  EXPECT_EQ(rects[0].height, 22.0f);
  EXPECT_EQ(rects[1].x, code.x + 8);
  EXPECT_EQ(rects[1].y, code.y + 8);

  MarkdownBody empty(light());
  empty.layout(100, test_fonts());
  // With no text there is no offset to return, unlike a point outside existing text.
  EXPECT_EQ(empty.hit(0, 0), std::nullopt);
}

TEST(MarkdownBody, OnlyChangedBlocksAreShapedAgain) {
  MarkdownBody body(light());
  body.append_text("one\n\ntwo\n\n");
  body.layout(400, test_fonts());
  const std::uint64_t first = body.layout_count();
  // One count for each paragraph shaped.
  EXPECT_EQ(first, 2u);
  body.append_text("three\n");
  body.layout(400, test_fonts());
  EXPECT_EQ(body.layout_count(), first + 1);
  body.layout(400, test_fonts());
  EXPECT_EQ(body.layout_count(), first + 1);
  body.layout(300, test_fonts());  // a width change reshapes everything
  // One for "three" and three for the reshaped paragraphs make 4.
  EXPECT_EQ(body.layout_count(), first + 4);
  const float h = body.height();
  body.release_layout();
  // Node 0 is the root, so index 1 is the first paragraph.
  EXPECT_FALSE(body.blocks()[1].segments[0].buffer);
  EXPECT_EQ(body.blocks()[1].segments[0].height, 22.0f);  // heights stay known
  body.layout(300, test_fonts());
  // Released buffers have to be shaped again even at an unchanged width, which adds three more.
  EXPECT_EQ(body.layout_count(), first + 7);
  EXPECT_EQ(body.height(), h);
}

TEST(MarkdownBody, DeepNestingCostsNoStack) {
  std::string deep(4000, '>');
  deep += " text\n";
  std::string lists;
  // Each item is indented two spaces more than the one before, which is the content offset of "-
  // ", so each list nests in the item above, 800 levels deep.
  for (int i = 0; i < 800; ++i) lists += std::string(std::size_t(i) * 2, ' ') + "- x\n";
  for (const std::string& src : {deep, lists}) {
    MarkdownBody body(light());
    body.set_text(src);
    body.layout(400, test_fonts());
    markdown_testing::Recorder rec;
    // 800 lines of 22 come to 17600, so the clip's height leaves plenty of room for all the items.
    body.paint_at(0, 0, Rect{0, 0, 400, 100000}, rec);
    EXPECT_FALSE(body.text().empty());
  }
}

}  // namespace
}  // namespace markdown
