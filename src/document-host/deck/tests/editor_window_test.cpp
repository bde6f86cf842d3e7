// The editor window's body picture: the editor's frame, its payload view
// (tree-chart preview or text and markdown view) cut to the content
// rectangle, and the floating label as the picture's overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "body-picture/body_picture.hpp"
#include "document-host/deck/asset_editor_body.hpp"
#include "document-host/deck/editor_window.hpp"
#include "markdown/view.hpp"
#include "text-engine/testing/fonts.hpp"
#include "treechart/chart.hpp"
#include "ui-icons/icon_set.hpp"

namespace document_host {
namespace {

// An asset editor with settable state: its frame is a bordered panel over
// the whole rectangle with a caption strip.
class FakeBody final : public EditorBody {
 public:
  // Takes no style or metrics: what it draws depends only on the rectangle it is given, so
  // pictures from two frames can be compared.
  void set_metrics(const EditorMetrics&) override {}
  void set_markdown_style(std::shared_ptr<const markdown::MarkdownStyle>) override {}
  bool layout(ui_paint::Rect, const EditorMetrics&, const ui_paint::Palette&, float) override { return false; }
  // Fills the window's whole rectangle and ignores content, so the frame's vertices stay the same
  // when a test changes the content rectangle.
  void paint(ui_paint::Paint& p, ui_paint::Rect rect, const ui_paint::Palette&) override {
    p.bordered_rounded_rect(rect, 1, {8, 8, 8, 8}, {0xC9, 0xD0, 0xDA, 1}, {0xFF, 0xFF, 0xFF, 1});
    p.fill_rect({rect.x, rect.y, rect.width, 32}, {0xF0, 0xF2, 0xF5, 1});
  }
  ui_paint::Rect content_rect() const override { return content; }
  EditorPayload payload() const override { return shown; }
  bool is_open() const override { return open; }
  bool visible() const override { return open; }
  std::optional<FloatingLabel> floating_label() const override { return label; }
  bool animating() const override { return false; }
  bool wants_frames() const override { return false; }
  void apply(const EditorRequest&) override {}
  void press(double, double, bool) override {}
  void release(double, double) override {}
  void clear_hover() override {}
  void scroll(double, double) override {}
  void scroll_sideways(double) override {}
  bool commit_in_flight() const override { return false; }
  std::uint8_t cursor_at(double, double) const override { return 0; }

  bool open = true;
  // Spans x 40 to 340 and y 60 to 260, well inside the 600 by 400 window, so a payload that isn't
  // cut has room to show outside it.
  ui_paint::Rect content{40, 60, 300, 200};
  EditorPayload shown;
  std::optional<FloatingLabel> label;
};

const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

// The window owns the fake body; the raw pointer lets a test change its state between frames.
class EditorPicture : public ::testing::Test {
 protected:
  EditorPicture() {
    auto b = std::make_unique<FakeBody>();
    body = b.get();
    window = std::make_unique<EditorWindow>([] { return EditorLook{ui_paint::Theme::light(), 1, 0}; }, std::move(b));
    window->set_size(600, 400);
  }

  // One frame as the window runs it; whether a new picture was published.
  bool frame(body_picture::BodyRecorder& rec, float scale = 1) {
    // The look and the settling come before the recording, because the overlay's quads and glyphs
    // are read from the window as the arguments below.
    window->sync_look(scale);
    window->settle(::test_fonts(), scale);
    return body_picture::record_body(rec, 600, 400, scale, icons(), ::test_fonts(), *window, window->overlay_quads(),
                                     window->overlay_glyphs());
  }

  // The picture of the frame alone (no payload).
  body_picture::SharedPicture frame_only() {
    // Takes the payload away for one frame and puts it back, which gives the baseline to subtract.
    // Its own recorder keeps the caller's version count untouched.
    const EditorPayload kept = body->shown;
    body->shown = {};
    body_picture::BodyRecorder rec;
    frame(rec);
    body->shown = kept;
    return rec.picture();
  }

  void set_chart() {
    auto doc = treechart::TreeDoc::parse_yaml(
        "tree:\n  type: Root\n  name: Portfolio\n  children:\n    - type: Fetch\n      name: Prices\n"
        "    - type: Join\n      name: Positions\n    - type: Rank\n      name: Top movers\n");
    ASSERT_TRUE(doc.has_value());
    struct Measure : treechart::TextMeasure {
      // Widths come from the byte count, so the layout does not depend on a font: 10 bytes at size
      // 12 measure 0.55 x 12 x 10 = 66.
      float text_width(std::string_view text, float size, float) override { return 0.55f * size * float(text.size()); }
    } measure;
    chart.set_document(*doc, measure);
    chart.view = {0, 0, body->content.width, body->content.height};
    chart.fit();
    // Shifted so that the drawing runs past every side of the content.
    chart.scale *= 2.5f;
    // Moves the enlarged drawing up and left after fit, so that there is something to cut at the
    // top and left as well.
    chart.origin = {-120, -40};
    body->shown = {&chart, nullptr};
  }

  FakeBody* body = nullptr;
  std::unique_ptr<EditorWindow> window;
  treechart::TreeChart chart{{}};
};

// Edges count as inside, with 0.01 px allowed for rounding. A NaN coordinate fails the comparisons
// and so counts as outside.
bool inside(float x, float y, ui_paint::Rect r) {
  return x >= r.x - 0.01f && y >= r.y - 0.01f && x <= r.right() + 0.01f && y <= r.bottom() + 0.01f;
}

TEST_F(EditorPicture, TheChartPreviewIsCutToTheContentRectangle) {
  set_chart();
  const auto bare = frame_only();
  body_picture::BodyRecorder rec;
  ASSERT_TRUE(frame(rec));
  const body_picture::BodyPicture& pic = *rec.picture();
  ASSERT_GT(pic.first.rects.size(), bare->first.rects.size()) << "the preview painted cards and links";
  // The frame is painted first and its vertices are the same as in bare, so those from bare's
  // count onward belong to the payload.
  for (std::size_t i = bare->first.rects.size(); i < pic.first.rects.size(); ++i) {
    const auto& v = pic.first.rects[i];
    EXPECT_TRUE(inside(v.position[0], v.position[1], body->content))
        << "vertex " << i << " at " << v.position[0] << ", " << v.position[1];
  }
  ASSERT_FALSE(pic.first.glyphs.empty()) << "card titles";
  // The fake frame draws no text, so these glyphs come from the chart. Both corners of each clip
  // are tested, as it is the clip that cuts a glyph at the content's edge.
  for (const ui_paint::GlyphInstance& g : pic.first.glyphs) {
    EXPECT_TRUE(inside(g.clip_x, g.clip_y, body->content) && inside(g.clip_x + g.clip_w, g.clip_y + g.clip_h, body->content));
  }
}

TEST_F(EditorPicture, TheTextViewIsCutToTheContentRectangle) {
  markdown::MarkdownView view(std::make_shared<const markdown::MarkdownStyle>(markdown::MarkdownStyle::light()));
  std::string text;
  // Thirty paragraphs are far more than 200 px can hold, so the text would run past the bottom if
  // it were not cut.
  for (int i = 0; i < 30; ++i) text += "Line " + std::to_string(i) + " of the payload, long enough to wrap twice over\n\n";
  view.push_finished(markdown::BlockSpec{std::nullopt, text});
  // The view is laid out wider and taller than the content rectangle.
  view.set_viewport({0, 0, 600, 400});
  // The view is stepped a few times before the frame, so that its text is laid out when the window
  // paints it.
  for (int i = 0; i < 5; ++i) view.tick(0.016f, ::test_fonts());
  body->shown = {nullptr, &view};
  body_picture::BodyRecorder rec;
  ASSERT_TRUE(frame(rec));
  const auto& glyphs = rec.picture()->first.glyphs;
  ASSERT_FALSE(glyphs.empty());
  for (const ui_paint::GlyphInstance& g : glyphs) {
    ASSERT_TRUE(inside(g.clip_x, g.clip_y, body->content) && inside(g.clip_x + g.clip_w, g.clip_y + g.clip_h, body->content))
        << "a glyph clip reaches " << g.clip_x + g.clip_w << ", " << g.clip_y + g.clip_h;
  }
}

TEST_F(EditorPicture, AContentRectangleWithoutAreaPaintsNoPayload) {
  set_chart();
  const auto bare = frame_only();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is the case a plain test for width <= 0 lets through, since comparing with NaN is false;
  // the area has to be accepted only when it is greater than zero.
  const ui_paint::Rect cases[] = {{40, 60, 0, 200}, {40, 60, 300, 0}, {40, 60, -5, 200}, {40, 60, nan, 200}};
  for (const ui_paint::Rect& r : cases) {
    body->content = r;
    body_picture::BodyRecorder rec;
    frame(rec);
    // Compares the whole layer with the frame alone, so even a single stray vertex or glyph of the
    // chart would show.
    EXPECT_TRUE(body_picture::same_layer(rec.picture()->first, bare->first))
        << "content " << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
  }
}

TEST_F(EditorPicture, AHiddenEditorRecordsOnlyTheOverlayAndAnUnchangedOnePublishesOnce) {
  body->label = FloatingLabel{"Saved", 20, 370, 0xFF1B222C};
  body_picture::BodyRecorder rec;
  ASSERT_TRUE(frame(rec));
  ASSERT_FALSE(window->overlay_glyphs().empty());
  const auto& first = rec.picture()->first.glyphs;
  // The body layer contains the overlay's glyphs too, so it can't hold fewer than the overlay
  // does.
  ASSERT_GE(first.size(), window->overlay_glyphs().size());
  EXPECT_EQ(first.back().colour, 0xFF1B222Cu) << "the label's glyphs close the body layer";
  // The recorder publishes only when the picture differs: the second, identical frame returns
  // false and the version stays at 1.
  EXPECT_FALSE(frame(rec)) << "nothing changed";
  EXPECT_EQ(rec.version(), 1u);

  body->open = false;  // closed: not visible, and the label goes with it
  // Going from something to nothing is a change as well, so the empty picture is published as
  // version 2.
  ASSERT_TRUE(frame(rec));
  EXPECT_TRUE(rec.picture()->first.rects.empty());
  EXPECT_TRUE(rec.picture()->first.glyphs.empty());
  EXPECT_TRUE(window->overlay_glyphs().empty());
  EXPECT_EQ(rec.version(), 2u);
}

TEST_F(EditorPicture, TheEmptyEditorRecordsAnEmptyPicture) {
  EditorWindow empty([] { return EditorLook{ui_paint::Theme::dark(), 2, 0}; }, std::make_unique<EmptyEditorBody>());
  empty.set_size(900, 640);
  empty.sync_look(1);
  // Nothing is open, so settling has nothing to report and leaves the window clean.
  EXPECT_FALSE(empty.settle(::test_fonts(), 1));
  EXPECT_FALSE(empty.dirty());
  body_picture::BodyRecorder rec;
  // A recorder's first picture is published even when it is empty, and it still carries the
  // window's size.
  ASSERT_TRUE(body_picture::record_body(rec, 900, 640, 1, icons(), ::test_fonts(), empty, empty.overlay_quads(),
                                        empty.overlay_glyphs()));
  EXPECT_TRUE(rec.picture()->first.rects.empty());
  EXPECT_TRUE(rec.picture()->first.quads.empty());
  EXPECT_EQ(rec.picture()->width, 900.0f);
}

// The asset editor in its window: the slot's requests open, fail, rebase
// and close it; a commit leaves its report for the host; its source text
// and preview travel in the picture; its resize cursors reach the window.
TEST(AssetEditorWindow, RequestsDriveTheEditorAndItsPictureShowsTheAsset) {
  auto b = std::make_unique<AssetEditorBody>(::test_fonts(), std::vector<treechart::NodeStyle>{});
  AssetEditorBody* body = b.get();
  EditorWindow window([] { return EditorLook{ui_paint::Theme::light(), 1, 0}; }, std::move(b));
  window.set_size(900, 640);
  // Unlike the fixture's frame, this one also ticks, since the editor fades in and out over time;
  // 20 frames make a third of a second.
  auto frame = [&](body_picture::BodyRecorder& rec) {
    window.tick(1.0f / 60);
    window.sync_look(1);
    window.settle(::test_fonts(), 1);
    return body_picture::record_body(rec, 900, 640, 1, icons(), ::test_fonts(), window, window.overlay_quads(),
                                     window.overlay_glyphs());
  };
  window.apply_event(EditorRequest{EditorRequest::OpenEdit{"Edit Skill \u2014 Notes", "Based on v3 \u00b7 commits as v4",
                                                           "# Notes\r\n\r\nbody\r\n", 3, 1}});
  ASSERT_TRUE(body->is_open());
  EXPECT_EQ(body->title(), "Edit Skill \u2014 Notes");
  body_picture::BodyRecorder rec;
  for (int i = 0; i < 20; ++i) frame(rec);
  EXPECT_TRUE(window.wants_frames()) << "an open editor keeps drawing (its caret blinks)";
  const ui_paint::Rect preview = body->content_rect();
  EXPECT_GT(preview.width, 0.0f);
  ASSERT_NE(body->payload().text, nullptr) << "a markdown asset shows its preview";
  EXPECT_FALSE(rec.picture()->first.glyphs.empty());
  // The asset came with CRLF line ends; the editor's source holds plain LF, and the commit report
  // below does too.
  EXPECT_EQ(body->editor().source().text(), "# Notes\n\nbody\n");

  // Typed, then Commit pressed and released: the host finds the report.
  body->insert_text("more ");
  // Lays the editor out again after the typing, before the button's rectangle is read.
  frame(rec);
  const ui_paint::Rect c = body->editor().commit_button().rect;
  // Four pixels in from the button's corner. The press and the release both land on it, and the
  // commit follows from the pair.
  ASSERT_TRUE(window.pointer_down(c.x + 4, c.y + 4, false));
  window.pointer_release(c.x + 4, c.y + 4);
  const auto report = body->take_outcome();
  ASSERT_TRUE(report);
  // The typed text is at the front, so the caret of a freshly opened asset is at the start.
  EXPECT_EQ(report->text, "more # Notes\n\nbody\n");
  // The base is the 3 given in OpenEdit, the version the edit started from.
  EXPECT_EQ(report->base, 3u);
  EXPECT_TRUE(body->commit_in_flight());
  // The result tells that an editor was open, not that it has closed: the body stays open until
  // the commit is answered.
  EXPECT_TRUE(window.close_request()) << "open";
  EXPECT_TRUE(body->is_open()) << "a commit in flight keeps it open";

  // A conflict: the message, then the newer base.
  window.apply_event(EditorRequest{EditorRequest::CommitConflict{
      "Based on v5 \u00b7 commits as v6", "Someone committed v5 while you edited \u2014 Commit again to save over it.", 5}});
  // A conflict ends the commit in flight and moves the base from 3 to 5, so another commit is made
  // against the newer version.
  EXPECT_FALSE(body->commit_in_flight());
  EXPECT_EQ(body->editor().base_version(), 5u);
  EXPECT_EQ(body->editor().subtitle(), "Based on v5 \u00b7 commits as v6");
  EXPECT_EQ(body->editor().error(), "Someone committed v5 while you edited \u2014 Commit again to save over it.");
  window.apply_event(EditorRequest{EditorRequest::CommitFailed{"The commit failed: Unavailable"}});
  // A later failure replaces the conflict's message.
  EXPECT_EQ(body->editor().error(), "The commit failed: Unavailable");

  // The frame's right edge shows the left-right resize cursor, the divider
  // between the source and its preview the column-resize one, the source
  // text none.
  frame(rec);
  const ui_paint::Rect f = body->editor().geometry(900, 640, body->metrics()).frame;
  // The resize direction is stored plus one, which leaves 0 free to mean no cursor, as over the
  // source text below.
  EXPECT_EQ(window.cursor_at(f.x + f.width - 2, f.y + f.height / 2), 1u + ui_core::kCursorHorizontal);
  const ui_paint::Rect shown = *body->editor().preview_rect();
  // One pixel left of the preview is on the divider; sixty pixels left is well inside the source.
  EXPECT_EQ(window.cursor_at(shown.x - 1, f.y + f.height / 2), kEditorDividerCursor);
  EXPECT_EQ(window.cursor_at(shown.x - 60, f.y + f.height / 2), 0u);

  // A written commit closes it without a report; the picture empties once faded.
  window.apply_event(EditorRequest{EditorRequest::CommitDone{}});
  EXPECT_FALSE(body->is_open());
  // The earlier report was already taken, and closing after a written commit leaves no new one.
  EXPECT_FALSE(body->take_outcome());
  // The editor is closed at once but still drawn while it fades, so the picture is checked only
  // after these frames.
  for (int i = 0; i < 20; ++i) frame(rec);
  EXPECT_FALSE(window.body_visible());
  EXPECT_TRUE(rec.picture()->first.glyphs.empty());
}

}  // namespace
}  // namespace document_host
