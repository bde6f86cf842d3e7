// The asset editor: opening (line ends, the body per payload kind, the
// frame), what can be committed, the panel geometry, the commit flow and
// the slot's answers, closing and the unsaved-changes question, read-only
// and preview-only bodies, the highlighting budget, the caret and clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "explorer/asset_editor.hpp"
#include "explorer_fixture.hpp"
#include "markdown/view.hpp"
#include "text-engine/testing/fonts.hpp"
#include "text/highlight.hpp"
#include "ui-core/tests/recorder.hpp"

namespace explorer {
namespace {

using explorer_testing::light;

// The payload kinds that open takes. TheBodyFitsThePayloadKind pins down what each one gets.
constexpr std::uint8_t kPlain = 0, kMarkdown = 1, kYaml = 2, kTree = 3, kData = 4;
// The window size behind every frame and click here unless a test passes its own. At this size the
// panel is 720 x 560 with its top left at (140, 120).
constexpr float kW = 1000, kH = 800;

// Holds one editor for the whole test, so a second open within a test runs over whatever the first
// one left behind. The helpers reach the editor through the same calls a window makes: tick and
// prepare for a frame, press and release for a click.
struct Editor : ::testing::Test {
  ExplorerMetrics m = ExplorerMetrics::preset(1);
  AssetEditor e{m, test_fonts()};

  // Time advances first, then the panel is prepared for that moment. Tests call this after a
  // change and before they read a button's enabled state or click it. can_commit and text answer
  // without it.
  void frame(float w = kW, float h = kH) {
    e.tick(1.0f / 60);
    e.prepare(w, h, m, light(), test_fonts());
  }
  // The caret starts at the beginning of the text, so what a test types next lands in front: "+"
  // over "v3 text" gives "+v3 text". One frame runs before this returns, and a test that counts
  // frames must therefore call e.open itself.
  void open(std::string_view text, std::uint8_t kind = kPlain, std::uint64_t base = 3) {
    e.open("Edit Role \u2014 Orchestrator", "Based on v3 \u00b7 commits as v4", text, base, kind, m, test_fonts());
    frame();
  }
  void type(std::string_view s) { e.insert_text(s, test_fonts()); }
  static std::pair<double, double> centre(const ui_paint::Rect& r) {
    return {r.x + r.width / 2.0, r.y + r.height / 2.0};
  }
  void click(double x, double y) {
    e.pointer_press(kW, kH, m, x, y, false, test_fonts());
    e.pointer_release(x, y, test_fonts());
  }
  // The rectangle is the one the button record holds now, so run a frame after the last edit.
  // Otherwise the button may still be in its earlier, disabled state.
  void click_commit() {
    const auto [x, y] = centre(e.commit_button().rect);
    click(x, y);
  }
  void click_other() {
    const auto [x, y] = centre(e.other_button().rect);
    click(x, y);
  }
  // (5, 5) is left of and above the centred panel, which starts at (140, 120) in this window.
  void press_outside() { e.pointer_press(kW, kH, m, 5, 5, false, test_fonts()); }
  std::string text() const { return e.source().text(); }
  // Whether a line (not the caret's, which the editor reads as its own
  // string) reads the baseline itself, at its place at the baseline's end.
  bool reads_baseline(std::size_t line) const {
    const std::string_view v = e.source().buffer().line_view(line);
    return v.data() == e.baseline().data() + (e.baseline().size() - v.size());
  }
};

// ---- opening ---------------------------------------------------------------------------

TEST_F(Editor, LineEndsAreNormalisedAndTheBaselineIsTheNormalisedText) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"a\r\nb\rc", "a\nb\nc"},
      {"x\r\n\r\n", "x\n\n"},
      {"\r\r\n", "\n\n"},
      {"plain\ntext", "plain\ntext"},
  };
  for (const auto& c : cases) {
    open(c.in);
    EXPECT_EQ(text(), c.out) << c.in;
    EXPECT_EQ(e.baseline(), c.out);
    // The baseline is the very text the editor's lines read: a big asset is
    // held once, not once more as what it opened with.
    EXPECT_TRUE(reads_baseline(e.source().buffer().line_count() - 1)) << c.in;
    // Opening a CR LF text and committing it unchanged is impossible.
    EXPECT_FALSE(e.can_commit());
  }
}

TEST_F(Editor, TheBodyFitsThePayloadKind) {
  // The tree kind has a chart as its preview and YAML as its source. Only the plain and markdown
  // bodies wrap their lines.
  const struct {
    std::uint8_t kind;
    bool markdown, tree, no_wrap;
    const text::LineHighlighter* highlighter;
  } cases[] = {
      {kPlain, false, false, false, nullptr},
      {kMarkdown, true, false, false, nullptr},
      {kYaml, false, false, true, &text::highlight::yaml()},
      {kTree, false, true, true, &text::highlight::yaml()},
      {kData, false, false, true, &text::highlight::json()},
  };
  for (const auto& c : cases) {
    open("key: 1\n", c.kind);
    SCOPED_TRACE(int(c.kind));
    EXPECT_EQ(e.markdown_view() != nullptr, c.markdown);
    EXPECT_EQ(e.tree_chart() != nullptr, c.tree);
    EXPECT_EQ(e.source().no_wrap(), c.no_wrap);
    EXPECT_EQ(e.source().padding(), m.pad());
    EXPECT_EQ(e.source().font_size(), m.text_size());
    const auto& h = e.source().highlighter();
    // Highlighters are compared by address, so each language function has to return the same
    // object on every call. No highlighter at all counts as nullptr.
    EXPECT_EQ(h ? &h->language() : nullptr, c.highlighter);
    // Split bodies open side by side; a plain one has no split.
    EXPECT_EQ(e.split_mode(), c.markdown || c.tree ? std::optional<std::uint8_t>(kSplitBoth) : std::nullopt);
    // Putting the opened text in place is not an undo step; otherwise the first undo would empty
    // the editor.
    EXPECT_EQ(e.source().history().undo_size(), 0u);
    EXPECT_TRUE(reads_baseline(1));
  }
}

// The position a drag leaves behind and the fade are separate state: opening resets the first and
// keeps the second.
TEST_F(Editor, ReopeningCentresTheFrameAgainAndContinuesItsFade) {
  open("one");
  for (int i = 0; i < 30; ++i) frame();  // faded in
  // The user drags the panel by its header band.
  const ui_paint::Rect f0 = e.geometry(kW, kH, m).frame;
  // 20 px below the frame's top is within the header band. The pointer then travels 60 px right
  // and 40 px down, and the frame follows by the same 60 px across.
  e.pointer_press(kW, kH, m, f0.x + 100, f0.y + 20, false, test_fonts());
  EXPECT_TRUE(e.pointer_move(kW, kH, m, f0.x + 160, f0.y + 60, test_fonts()));
  e.pointer_release(f0.x + 160, f0.y + 60, test_fonts());
  EXPECT_EQ(e.geometry(kW, kH, m).frame.x, f0.x + 60);
  // Closing fades out; an open half-way continues from the current opacity.
  e.close();
  // Short enough to stop the fade between its ends; the two asserts below make sure of that before
  // the panel is opened again.
  e.tick(0.05f);
  const float mid = e.frame().fade;
  ASSERT_GT(mid, 0.0f);
  ASSERT_LT(mid, 1.0f);
  e.open("t", "s", "two", 3, kPlain, m, test_fonts());
  // Exactly equal: opening changes the fade's target, not its current value, so the panel does not
  // jump in brightness.
  EXPECT_EQ(e.frame().fade, mid);
  EXPECT_EQ(e.frame().fade_target, 1.0f);
  EXPECT_EQ(e.geometry(kW, kH, m).frame, f0);
}

// ---- what can be committed -------------------------------------------------------------

TEST_F(Editor, CommitNeedsAChangedTextThatIsNotBlank) {
  open("hello");
  EXPECT_FALSE(e.can_commit());
  type("!");
  EXPECT_TRUE(e.can_commit());
  frame();
  EXPECT_EQ(e.commit_button().enabled, 1);
  // Deleting back to the opened text disables Commit again.
  e.backspace(test_fonts());
  // The answer comes from comparing the text with the baseline, not from a flag set by the first
  // edit. The button follows one frame later.
  EXPECT_FALSE(e.can_commit());
  frame();
  EXPECT_EQ(e.commit_button().enabled, 0);
  // White space only never commits.
  e.select_all(test_fonts());
  // Replaces the whole selection. The result differs from the baseline, so it is the blank check
  // alone that refuses it.
  type("  \n");
  EXPECT_EQ(text(), "  \n");
  EXPECT_FALSE(e.can_commit());
}

// ---- geometry ---------------------------------------------------------------------------

TEST_F(Editor, ThePanelIsEightPadsSmallerThanTheWindowWithinItsLimits) {
  // The sizes below are worked out for a pad of 10, where eight pads are 80 px.
  ASSERT_EQ(m.pad(), 10);
  open("x");
  const struct {
    float w, h, fw, fh;
  } cases[] = {
      {1000, 800, 720, 560},   // capped
      {3000, 2000, 720, 560},
      {600, 500, 520, 420},    // window less 80
      {400, 300, 320, 240},    // raised to the minimum
      {300, 200, 268, 168},    // requests 320 × 240; placed within the window less 32
  };
  // Width and height are limited separately: a 400 x 300 window less 80 is 320 x 220, and only the
  // height is raised, to 240.
  for (const auto& c : cases) {
    const ui_paint::Rect f = e.geometry(c.w, c.h, m).frame;
    EXPECT_EQ(f.width, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(f.height, c.fh) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(f.x, (c.w - c.fw) / 2);
  }
  // The frame is 720 x 560 at (140, 120). Less one pad on each side, the rows run from x = 150 to
  // 850 and from y = 130 to 670.
  const EditorGeometry g = e.geometry(kW, kH, m);
  // Rows inside the frame: title, subtitle, body, status, buttons at the bottom right.
  EXPECT_EQ(g.title, (ui_paint::Rect{150, 130, 700, 22}));
  EXPECT_EQ(g.subtitle, (ui_paint::Rect{150, 154, 700, 15}));
  EXPECT_EQ(g.other.x + g.other.width, 850);
  EXPECT_EQ(g.other.y + g.other.height, 670);
  EXPECT_EQ(g.other.height, 28);  // control height 22 + 6
  EXPECT_EQ(g.commit.x + g.commit.width + 8, g.other.x);
  EXPECT_GE(g.commit.width, 84);
  EXPECT_EQ(g.status.y + g.status.height + 6, g.other.y);
  // Frame top, a pad above the title and one below the subtitle (20 together), title height, the 2
  // px gap, subtitle height: the body starts at 179.
  EXPECT_EQ(g.body.y, 120 + 20 + 22 + 2 + 15);
  EXPECT_EQ(g.body.y + g.body.height + 6, g.status.y);
}

TEST_F(Editor, TheViewToggleWidthFollowsTheTextSize) {
  const struct {
    std::uint8_t preset;
    float text_size, width;
  } cases[] = {{0, 12, 78}, {1, 13, 90}, {2, 15, 108}};
  for (const auto& c : cases) {
    // The fixture's editor was built with preset 1. Handing the new metrics to open and geometry
    // must be enough to change the toggle's size.
    m = ExplorerMetrics::preset(c.preset);
    ASSERT_EQ(m.text_size(), c.text_size);
    for (std::uint8_t kind : {kMarkdown, kTree}) {
      open("# t\n", kind);
      const EditorGeometry g = e.geometry(kW, kH, m);
      ASSERT_TRUE(g.toggle);
      EXPECT_EQ(g.toggle->width, c.width);
      // The strip ends flush with the title row's right edge.
      EXPECT_EQ(g.toggle->x + g.toggle->width, g.title.x + g.title.width);
    }
  }
  EXPECT_EQ(toggle_metrics(14).strip_width(), 90);  // any other size takes the 13 column
  open("plain", kPlain);
  EXPECT_FALSE(e.geometry(kW, kH, m).toggle);
}

// ---- commit flow and answers --------------------------------------------------------------

TEST_F(Editor, ACommitHandsOverTheTextAndItsBaseAndWaitsForTheAnswer) {
  open("v3 text");
  type("+");
  frame();
  click_commit();
  // Taking the report empties the slot but does not end the commit: the editor stays in flight
  // until commit_failed or close is called.
  const std::optional<CommitReport> report = e.take_outcome();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->text, "+v3 text");
  EXPECT_EQ(report->base, 3u);
  EXPECT_FALSE(e.take_outcome()) << "taken once";
  EXPECT_TRUE(e.committing());
  frame();
  EXPECT_EQ(e.status_text(), "Committing\u2026");
  EXPECT_EQ(e.commit_button().enabled, 0);
  EXPECT_EQ(e.other_button().enabled, 0);
  // The toggle is gone from the geometry as well, so nothing is left to click in its place.
  EXPECT_FALSE(e.geometry(kW, kH, m).toggle);
  // No edits, no second commit, no close by the user while in flight.
  type("x");
  EXPECT_EQ(text(), "+v3 text");
  // True means the request was dealt with, not that the panel closed; is_open below shows that it
  // stayed.
  EXPECT_TRUE(e.close_if_idle());
  press_outside();
  click_other();
  EXPECT_TRUE(e.is_open());
  EXPECT_FALSE(e.outcome());
  // The slot's success closes without a report.
  e.close();
  EXPECT_FALSE(e.is_open());
  EXPECT_FALSE(e.outcome());
}

TEST_F(Editor, AClickCompletesOnlyInsideTheButtonItStartedOn) {
  open("a");
  type("b");
  frame();
  // The rectangle is kept for the whole test, as the panel does not move between these clicks.
  const ui_paint::Rect c = e.commit_button().rect;
  // Pressed on Commit, released outside it.
  e.pointer_press(kW, kH, m, c.x + 2, c.y + 2, false, test_fonts());
  EXPECT_TRUE(e.commit_button().pressed);
  e.pointer_release(c.x - 30, c.y + 2, test_fonts());
  EXPECT_FALSE(e.commit_button().pressed);
  EXPECT_FALSE(e.committing());
  // Pressed beside it, released on it.
  e.pointer_press(kW, kH, m, c.x - 30, c.y + 2, false, test_fonts());
  e.pointer_release(c.x + 2, c.y + 2, test_fonts());
  EXPECT_FALSE(e.committing());
  EXPECT_FALSE(e.outcome());
  // Edges count.
  e.pointer_press(kW, kH, m, c.x, c.y, false, test_fonts());
  // Press on the top left corner and release on the bottom right one: both ends of the click may
  // lie exactly on the edge.
  e.pointer_release(c.x + c.width, c.y + c.height, test_fonts());
  EXPECT_TRUE(e.committing());
}

TEST_F(Editor, AFailureKeepsTheTextAndAConflictRebasesTheNextCommit) {
  open("body");
  type("mine ");
  frame();
  click_commit();
  ASSERT_TRUE(e.take_outcome());
  // A conflict: the failure message, then the rebase.
  const std::string message = "Someone committed v5 while you edited \u2014 Commit again to save over it.";
  // The failure comes first and ends the in-flight state. The rebase then changes the base version
  // and the subtitle but must leave the message in the status line.
  e.commit_failed(message);
  e.rebase(5, "Based on v5 \u00b7 commits as v6");
  frame();
  EXPECT_FALSE(e.committing());
  EXPECT_EQ(e.status_text(), message);
  EXPECT_EQ(e.subtitle(), "Based on v5 \u00b7 commits as v6");
  EXPECT_EQ(text(), "mine body");
  EXPECT_TRUE(e.source().history().undo_size() > 0) << "the undo history survives";
  // A rebase does not move the baseline to the newer version: it stays the text that was opened.
  // That is why the unchanged edit can still be committed.
  EXPECT_EQ(e.baseline(), "body");
  EXPECT_EQ(e.commit_button().enabled, 1) << "still differs from the unchanged baseline";
  ui_core_test::Recorder rec;
  e.paint(rec, kW, kH, m, light());
  bool error_coloured = false;
  for (const auto& op : rec.of("text")) {
    // Stays false when the message is not painted at all, so this also checks that it is shown.
    if (op.name == message) error_coloured = op.colour.r == light().error.r && op.colour.g == light().error.g;
  }
  EXPECT_TRUE(error_coloured);
  // Commit again: based on the latest version, saving over it.
  click_commit();
  const std::optional<CommitReport> again = e.take_outcome();
  ASSERT_TRUE(again);
  // The same text goes out again with base 5 in place of 3.
  EXPECT_EQ(again->base, 5u);
  EXPECT_EQ(again->text, "mine body");
}

// ---- closing ----------------------------------------------------------------------------

TEST_F(Editor, EscapeAndTheCloseRequestAskBeforeDroppingChanges) {
  // Unchanged: one Escape closes with a closed report.
  open("same");
  // The return value tells whether there was an open panel to act on: true here, false for the
  // next call on the closed one.
  EXPECT_TRUE(e.close_if_idle());
  EXPECT_FALSE(e.is_open());
  // A report without text, and with base 0, means the panel was closed and nothing is to be
  // committed.
  EXPECT_EQ(e.take_outcome(), (CommitReport{std::nullopt, 0}));
  EXPECT_FALSE(e.close_if_idle()) << "closed: nothing to do";
  // Changed: the first asks, an edit withdraws the question, the second after asking closes.
  open("same");
  type("x");
  EXPECT_TRUE(e.close_if_idle());
  EXPECT_TRUE(e.is_open());
  EXPECT_TRUE(e.discard_asked());
  frame();
  EXPECT_EQ(e.status_text(), "Unsaved changes \u2014 press Escape or close again to discard them.");
  type("y");
  EXPECT_FALSE(e.discard_asked());
  // The edit reset the question, so this request only asks again and it takes one more to close.
  EXPECT_TRUE(e.close_if_idle());
  EXPECT_TRUE(e.is_open());
  EXPECT_TRUE(e.close_if_idle());
  EXPECT_FALSE(e.is_open());
  EXPECT_EQ(e.take_outcome(), (CommitReport{std::nullopt, 0}));
}

TEST_F(Editor, APressOutsideClosesOnlyAnUnchangedPanel) {
  open("same");
  type("x");
  press_outside();
  EXPECT_TRUE(e.is_open()) << "edits are never dropped by a stray press";
  EXPECT_FALSE(e.outcome());
  // Undo brings the opened text back, and the panel then counts as unchanged although it was
  // edited.
  e.undo(test_fonts());
  press_outside();
  EXPECT_FALSE(e.is_open());
  EXPECT_EQ(e.take_outcome(), (CommitReport{std::nullopt, 0}));
  // Cancel is the explicit choice: it closes a changed panel at once.
  open("same");
  type("x");
  frame();
  click_other();
  EXPECT_FALSE(e.is_open());
  EXPECT_EQ(e.take_outcome(), (CommitReport{std::nullopt, 0}));
}

// A commit that never gets an answer is turned into a failure by the slot
// after 30 s; from then on the panel can be closed again.
TEST_F(Editor, AfterACommitFailureEveryWayOfClosingWorksAgain) {
  enum Way { kEscape, kCancel, kOutside };
  // All rounds share one editor, so each must end closed with its report taken before the next one
  // opens.
  for (Way way : {kEscape, kCancel, kOutside}) {
    open("v3");
    type("edit ");
    frame();
    click_commit();
    ASSERT_TRUE(e.take_outcome());
    e.commit_failed("The commit failed: no answer from the service in 30 s");
    frame();
    ASSERT_EQ(e.other_button().enabled, 1);
    switch (way) {
      case kEscape:  // also the window's close request
        EXPECT_TRUE(e.close_if_idle());
        EXPECT_TRUE(e.is_open()) << "asks first: the text is still changed";
        EXPECT_TRUE(e.close_if_idle());
        break;
      case kCancel:
        click_other();
        break;
      case kOutside:
        // Edits made before the commit are still undoable after it failed. Undoing until undo
        // returns false restores the opened text, which a press outside needs in order to close.
        while (e.undo(test_fonts())) {
        }
        press_outside();
        break;
    }
    EXPECT_FALSE(e.is_open()) << int(way);
    EXPECT_EQ(e.take_outcome(), (CommitReport{std::nullopt, 0})) << int(way);
  }
}

TEST_F(Editor, OpeningDiscardsAnOutcomeTheWindowHasNotTaken) {
  open("a");
  type("b");
  frame();
  click_commit();
  // outcome only looks at the report, so it is still waiting when the next open runs.
  ASSERT_TRUE(e.outcome());
  // Must clear both the waiting report and the in-flight state. A leftover report would be taken
  // for the new text's.
  open("other");
  EXPECT_FALSE(e.outcome());
  EXPECT_FALSE(e.committing());
}

// ---- read-only and preview-only bodies ------------------------------------------------------

TEST_F(Editor, AReadOnlyViewAllowsMotionSelectionCopyAndTheToggleButNoEdits) {
  // A view has no version to commit over, hence base 0, and it starts with the preview alone.
  e.open_view("View Role \u2014 Orchestrator", "v1 \u2014 read-only (an earlier version)", "# Title\nbody\n", kMarkdown, m,
              test_fonts());
  frame();
  EXPECT_TRUE(e.read_only());
  EXPECT_EQ(e.base_version(), 0u);
  EXPECT_EQ(e.split_mode(), kSplitPreview);
  // The preview alone already blocks edits, so these calls do not prove read-only by themselves.
  // The same typing is repeated below once the source is showing.
  type("x");
  e.backspace(test_fonts());
  e.indent(test_fonts());
  EXPECT_FALSE(e.undo(test_fonts()));
  EXPECT_EQ(text(), "# Title\nbody\n");
  EXPECT_FALSE(e.can_commit());
  // The toggle is not locked: side by side, then select and copy.
  const EditorGeometry g = e.geometry(kW, kH, m);
  ASSERT_TRUE(g.toggle);
  // The middle of the strip is the side by side button.
  click(g.toggle->x + g.toggle->width * 0.5, g.toggle->y + g.toggle->height / 2);
  EXPECT_EQ(e.split_mode(), kSplitBoth);
  e.motion(text::EditorMotion::Down, false, test_fonts());
  e.motion(text::EditorMotion::End, true, test_fonts());
  EXPECT_EQ(e.copy(), "body");
  e.select_all(test_fonts());
  EXPECT_EQ(e.copy(), "# Title\nbody\n");
  type("x");
  EXPECT_EQ(text(), "# Title\nbody\n");
  // "Close" in place of "Cancel", no Commit button painted, no caret.
  frame();
  ui_core_test::Recorder rec;
  e.paint(rec, kW, kH, m, light());
  const auto texts = rec.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Close"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Commit"), texts.end());
  ui_core_test::Recorder overlay;
  e.paint_overlay(overlay, kW, kH, m, light());
  // The caret is recognised in the overlay as a fill exactly 1 px wide.
  for (const auto& op : overlay.of("fill")) EXPECT_NE(op.rect.width, 1.0f) << "no caret bar";
}

TEST_F(Editor, WithThePreviewAloneEditKeysDoNothingUntilTheEditorShowsAgain) {
  for (std::uint8_t kind : {kMarkdown, kTree}) {
    open("root:\n  type: Sequence\n", kind);
    const EditorGeometry g = e.geometry(kW, kH, m);
    ASSERT_TRUE(g.toggle);
    // Button centres are found from the strip's right end: the preview button sits one gap in, and
    // the side by side button is one button and one gap further left.
    const float s = toggle_metrics(m.text_size()).button_size, gap = toggle_metrics(m.text_size()).gap;
    const double y = g.toggle->y + g.toggle->height / 2;
    const double preview_x = g.toggle->x + g.toggle->width - gap - s / 2;
    const double split_x = preview_x - (s + gap);
    click(preview_x, y);
    ASSERT_EQ(e.split_mode(), kSplitPreview);
    frame();
    // Without a source pane there is neither an area to press in nor a text layer to draw.
    EXPECT_FALSE(e.text_area(kW, kH, m));
    EXPECT_FALSE(e.text_layer(kW, kH, m, light()));
    type("x");
    e.newline(test_fonts());
    EXPECT_EQ(text(), "root:\n  type: Sequence\n");
    click(split_x, y);
    ASSERT_EQ(e.split_mode(), kSplitBoth);
    frame();
    EXPECT_TRUE(e.text_layer(kW, kH, m, light()));
    type("x");
    // The caret has not moved while the source was hidden, so the x lands at the very start.
    EXPECT_EQ(text(), "xroot:\n  type: Sequence\n");
  }
}

TEST_F(Editor, TheSplitsDividerShowsTheResizeShapeWhereAPressWouldGrabIt) {
  for (std::uint8_t kind : {kMarkdown, kTree}) {
    open("root:\n  type: Sequence\n", kind);
    const ui_paint::Rect text = *e.text_area(kW, kH, m);
    const ui_paint::Rect preview = *e.preview_rect();
    // Midway between the text area's right edge and the preview's left edge.
    const double divider_x = (text.x + text.width + preview.x) / 2, y = preview.y + preview.height / 2;
    EXPECT_EQ(e.cursor_at(kW, kH, m, divider_x, y), ui_core::kCursorNone) << "the content decides";
    EXPECT_TRUE(e.over_divider(divider_x, y));
    EXPECT_TRUE(e.over_divider(divider_x - 4, y)) << "the grab band is wider than the line";
    EXPECT_FALSE(e.over_divider(text.x + text.width / 2, y));
    EXPECT_FALSE(e.over_divider(preview.x + preview.width / 2, y));
    // A drag keeps the shape wherever the pointer goes, until the release.
    e.pointer_press(kW, kH, m, divider_x, y, false, test_fonts());
    // The next check depends on this drag: 20 px away from the pointer the shape still shows,
    // because the drag itself decides and not the distance.
    ASSERT_EQ(e.drag(), EditorDrag::Splitter);
    e.pointer_move(kW, kH, m, text.x + 40, y, test_fonts());
    EXPECT_TRUE(e.over_divider(text.x + 20, y));
    e.pointer_release(text.x + 40, y, test_fonts());
    EXPECT_FALSE(e.over_divider(text.x + 20, y));
    // With one side alone there is no divider to grab.
    const ui_paint::Rect moved_text = *e.text_area(kW, kH, m);
    const double moved_x = moved_text.x + moved_text.width + 0.5;
    EXPECT_TRUE(e.over_divider(moved_x, y));
    const EditorGeometry g = e.geometry(kW, kH, m);
    const ToggleMetrics t = toggle_metrics(m.text_size());
    click(g.toggle->x + g.toggle->width - t.gap - t.button_size / 2, g.toggle->y + g.toggle->height / 2);
    ASSERT_EQ(e.split_mode(), kSplitPreview);
    frame();
    EXPECT_FALSE(e.over_divider(moved_x, y));
  }
  // A plain body has no split, so even the middle of the panel is no divider.
  open("plain text");
  EXPECT_FALSE(e.over_divider(kW / 2, kH / 2));
}

TEST_F(Editor, NoResizeShapeOnTheDividerWhileACommitIsInFlight) {
  open("# Heading\n", kMarkdown);
  // Both panes are measured before the commit, so the point tested later is where the divider
  // could be grabbed a moment ago.
  const ui_paint::Rect text = *e.text_area(kW, kH, m);
  const ui_paint::Rect preview = *e.preview_rect();
  const double divider_x = (text.x + text.width + preview.x) / 2, y = preview.y + preview.height / 2;
  type("more ");
  frame();
  click_commit();
  ASSERT_TRUE(e.committing());
  EXPECT_FALSE(e.over_divider(divider_x, y));
  e.pointer_press(kW, kH, m, divider_x, y, false, test_fonts());
  EXPECT_NE(e.drag(), EditorDrag::Splitter) << "and a press there grabs nothing";
}

// ---- frames: highlighting, caret, fades ---------------------------------------------------

TEST_F(Editor, HighlightingRunsTwoThousandLinesAFrame) {
  std::string yaml;
  for (int i = 0; i < 5000; ++i) yaml += "key" + std::to_string(i) + ": value\n";
  // Calls e.open directly because the fixture's open runs a frame, which would highlight the first
  // 2000 lines uncounted.
  e.open("t", "s", yaml, 1, kYaml, m, test_fonts());
  int frames = 0;
  do {
    frame();
    ++frames;
    const auto& h = e.source().highlighter();
    ASSERT_TRUE(h);
    if (frames == 1) {
      EXPECT_EQ(h->first_dirty(), 2000u);
    }
  } while (e.text_busy() && frames < 10);
  EXPECT_EQ(frames, 3);  // 5001 lines: 2000, 2000, 1001
  EXPECT_TRUE(e.tick(1.0f / 60)) << "an open panel keeps asking for frames";
}

TEST_F(Editor, TheCaretBlinksWithAPeriodOf1_06Seconds) {
  open("abc");
  auto caret_drawn = [&] {
    ui_core_test::Recorder rec;
    e.paint_overlay(rec, kW, kH, m, light());
    // The caret is the overlay's only sign looked for here: a fill 1 px wide.
    for (const auto& op : rec.of("fill")) {
      if (op.rect.width == 1.0f) return true;
    }
    return false;
  };
  for (int i = 0; i < 30; ++i) frame();  // fade in
  type("x");
  // An edit restarts the blink, so the caret is visible right after typing.
  EXPECT_EQ(e.caret_phase(), 0.0f);
  frame();
  EXPECT_TRUE(caret_drawn());
  // With the frame before it, the phase is about 0.617 s, past half of the 1.06 s period, so the
  // caret is in its hidden half.
  e.tick(0.6f);
  EXPECT_FALSE(caret_drawn()) << e.caret_phase();
  // The ticks since the edit add up to 1/60 + 0.6 + 1.06 - 0.6 - 1/60 + 0.01 = 1.07 s, which wraps
  // to 0.01.
  e.tick(1.06f - 0.6f - 1.0f / 60 + 0.01f);  // one period after the edit, and a little
  EXPECT_NEAR(e.caret_phase(), 0.01f, 1e-4);
  EXPECT_TRUE(caret_drawn());
}

TEST_F(Editor, CommittingDimsTheTextAndVeilsThePreview) {
  open("# Heading\n\ntext\n", kMarkdown);
  // The fade has to be complete, so that the alphas below are those of the commit state alone.
  for (int i = 0; i < 30; ++i) frame();
  type("more ");
  frame();
  auto veil = [&] {
    ui_core_test::Recorder rec;
    e.paint_overlay(rec, kW, kH, m, light());
    // The veil is the overlay's first rounded fill; none at all counts as alpha 0.
    const auto rounds = rec.of("round");
    return rounds.empty() ? 0.0f : rounds.front().colour.a;
  };
  EXPECT_EQ(veil(), 0.0f);
  EXPECT_FLOAT_EQ(e.text_layer(kW, kH, m, light())->alpha, 1.0f);
  click_commit();
  frame();
  EXPECT_FLOAT_EQ(veil(), 0.6f);
  EXPECT_FLOAT_EQ(e.text_layer(kW, kH, m, light())->alpha, 0.4f);
}

TEST_F(Editor, PressesCountUpToThreeWithinTheClickTimeAndDistance) {
  open("alpha beta\ngamma\n");
  const ui_paint::Rect a = *e.text_area(kW, kH, m);
  // Just inside the padding, on the first letters of the first line.
  const double x = a.x + m.pad() + 3, y = a.y + m.pad() + 4;
  auto press_at = [&](double px) {
    e.pointer_press(kW, kH, m, px, y, false, test_fonts());
    e.pointer_release(px, y, test_fonts());
    // Each press is followed by 0.1 s, so consecutive calls fall within the click time.
    e.tick(0.1f);
    return e.click_count();
  };
  EXPECT_EQ(press_at(x), 1);
  // 4 px from the press before still counts as the same place. The second press selects the word,
  // the third the line without its line end.
  EXPECT_EQ(press_at(x + 4), 2);
  EXPECT_EQ(e.copy(), "alpha");
  EXPECT_EQ(press_at(x), 3);
  EXPECT_EQ(e.copy(), "alpha beta");
  // The count does not go past three: a fourth quick press is a single click again.
  EXPECT_EQ(press_at(x), 1);
  EXPECT_EQ(press_at(x + 5), 1) << "5 px away starts again";
  // Together with the 0.1 s in press_at, 0.5 s have passed since the last press. The place is the
  // same, so only the time can reset the count.
  e.tick(0.4f);
  EXPECT_EQ(press_at(x + 5), 1) << "too late";
}

}  // namespace
}  // namespace explorer
