// The golden picture docs/text-editor-sql.png: a SQL editor with colours, a
// selection, the caret and a line-number gutter beside a wrapped JSON
// editor, in the dark look (top) and the light look (bottom). The painting
// here is what an owning pane does with the editor's view geometry.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "text/editor.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace text;
using ui_paint::Rect;
using ui_paint::Rgba;

class TextEditorGolden : public gpu_testing::GlDeviceTest {};

// Entries correspond between the two tables, so a reordering here has to be repeated in the light
// one.
constexpr std::array<std::uint32_t, 8> kDarkKinds{0xFF569CD6, 0xFFCE9178, 0xFFB5CEA8, 0xFF4FC1FF,
                                                  0xFF6A9955, 0xFFBBBBBB, 0xFFC586C0, 0xFFF44747};
constexpr std::array<std::uint32_t, 8> kLightKinds{0xFF0033B3, 0xFFA31515, 0xFF098658, 0xFF0070C1,
                                                   0xFF008000, 0xFF444444, 0xFFAF00DB, 0xFFCD3131};

const char* kSql =
    "-- Monthly revenue by desk, last quarter\n"
    "SELECT d.name AS desk,\n"
    "       date_trunc('month', t.booked_at) AS month,\n"
    "       SUM(t.amount)::numeric(18, 2) AS revenue,\n"
    "       COUNT(*) FILTER (WHERE t.amount < 0) AS refunds\n"
    "FROM trades t\n"
    "JOIN desks d ON d.id = t.desk_id\n"
    "WHERE t.booked_at >= :from AND t.status <> 'void'\n"
    "  AND d.active = TRUE /* closed desks\n"
    "     are reported separately */\n"
    "GROUP BY 1, 2\n"
    "HAVING SUM(t.amount) > 10000\n"
    "ORDER BY month DESC, revenue DESC\n"
    "LIMIT 50;";

const char* kJson =
    "{\n"
    "  \"name\": \"Quarterly desk review with a description long enough to wrap over several lines\",\n"
    "  \"owner\": \"risk-analytics\",\n"
    "  \"refresh_seconds\": 300,\n"
    "  \"public\": false,\n"
    "  \"tags\": [\"revenue\", \"desks\", null],\n"
    "  \"limits\": {\"rows\": 50, \"ratio\": 0.75e-1},\n"
    "  \"broken\": \"unterminated\n"
    "}";

struct Pane {
  std::unique_ptr<TextEditor> editor;
  Rect rect;
  // When set, frame_editor takes kGutter off the text width and paint_editor moves the text right
  // by the same amount; the two must agree.
  bool gutter = false;
};

struct Look {
  ui_paint::Palette palette;
  Pane sql, json;
  std::deque<text_engine::Buffer> numbers;  // gutter labels, alive until the frame is drawn
};

constexpr float kGutter = 44;

// Alpha is the top byte, so 0x80FF0000 becomes red 255 with alpha 128/255, about 0.5.
Rgba argb(std::uint32_t c) {
  return Rgba{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), float(c >> 24) / 255.0f};
}

// Brings the editor's layout up to date for its pane. It has to run after the last edit and before
// paint_editor, which only reads the geometry.
void frame_editor(Pane& pane) {
  auto& f = test_fonts();
  TextEditor& e = *pane.editor;
  const float width = pane.rect.width - (pane.gutter ? kGutter : 0);
  e.set_width(width, f);
  // One call works within one frame budget, so the loop repeats until refresh reports nothing
  // left.
  while (e.refresh(f, true, TextEditor::kFrameBudget)) {
  }
  e.measure(f);
  // For the SQL pane this is 402 - 2 * 8 = 386 high and 900 - 44 = 856 wide; the lower bound of 1
  // covers a pane smaller than its padding or gutter.
  e.layout_view(std::max(pane.rect.height - 2 * e.padding(), 1.0f), std::max(width, 1.0f));
}

// Paints back to front: field and border, gutter, selection, text, caret. Filling the selection
// after the text would paint over the letters.
void paint_editor(ui_paint::UiPainter& p, Look& look, Pane& pane) {
  const auto& pal = look.palette;
  const TextEditor& e = *pane.editor;
  p.fill_rect(pane.rect, Rgba::from_linear(pal.field));
  p.stroke_rect(pane.rect, 1, Rgba::from_linear(pal.border));
  float left = pane.rect.x;
  const float top = pane.rect.y + e.padding();
  if (pane.gutter) {
    p.fill_rect({pane.rect.x + 1, pane.rect.y + 1, kGutter - 1, pane.rect.height - 2},
                Rgba::from_linear(pal.sunken));
    for (const LineStart& s : e.line_starts()) {
      // A deque keeps earlier elements in place as it grows, so buffers already passed to p.text
      // do not move; a vector could relocate them.
      auto& b = look.numbers.emplace_back(text_engine::Metrics{e.font_size(), e.line_height()});
      text_engine::Attrs a;
      a.family = text_engine::Family::monospace();
      b.set_text(std::to_string(s.line + 1), a);
      b.shape(test_fonts());
      const float w = b.layout_runs().empty() ? 0 : b.layout_runs()[0].line_w;
      // Right-aligns the number 8 short of the gutter's edge: a label 16 wide starts at 44 - 8 -
      // 16 = 20 from the pane's left.
      p.text(b, pane.rect.x + kGutter - 8 - w, top + s.y, {pane.rect.x, top, kGutter, pane.rect.height - 2 * e.padding()},
             argb(pal.text_muted));
    }
    left += kGutter;
  }
  const float x0 = left + e.padding();
  const Rect area{x0, top, e.scroll_x().viewport, e.scroll_y().viewport};
  // Selection and caret positions are already relative to the visible area, so only the text below
  // has the scroll offset subtracted.
  for (const ViewRect& r : e.selection_rects()) {
    p.fill_rect({x0 + r.x, top + r.y, r.w, r.h}, Rgba::from_linear(pal.accent_soft));
  }
  p.text(e.buffer(), x0 - e.scroll_x().offset, top - e.scroll_y().offset, area, argb(pal.text));
  if (e.caret_visible()) {
    p.fill_rect({x0 + e.caret().first, top + e.caret().second, 2, e.line_height()}, Rgba::from_linear(pal.accent));
  }
}

Look make_look(const ui_paint::Theme& theme, const std::array<std::uint32_t, 8>& kinds, float y) {
  auto& f = test_fonts();
  Look look;
  look.palette = ui_paint::Palette::from_theme(theme);
  look.sql.editor = std::make_unique<TextEditor>(
      EditorConfig{.family = text_engine::Family::monospace(), .font_size = 14, .line_height = 20, .padding = 8,
                   .no_wrap = true},
      f);
  // The two panes with margins of 24 fill 1600 by 450: 24 + 900 + 24 + 628 + 24 across, and 24 +
  // 402 + 24 down.
  look.sql.rect = {24, y + 24, 900, 402};
  look.sql.gutter = true;
  look.json.editor = std::make_unique<TextEditor>(
      EditorConfig{.family = text_engine::Family::monospace(), .font_size = 13, .line_height = 19, .padding = 10}, f);
  look.json.rect = {948, y + 24, 628, 402};
  for (Pane* pane : {&look.sql, &look.json}) {
    pane->editor->set_highlighter(pane == &look.sql ? &highlight::sql() : &highlight::json(), f);
    pane->editor->set_text(pane == &look.sql ? kSql : kJson, f);
    pane->editor->set_palette(kinds, f);
  }
  // The SQL editor: a selection over "SUM(t.amount)" made by a drag, and
  // the caret after a word typed on the FROM line.
  TextEditor& sql = *look.sql.editor;
  frame_editor(look.sql);
  sql.goto_line(6, f);
  sql.motion(EditorMotion::ParagraphEnd, false, f);
  sql.insert_text(" ", f);
  for (char c : std::string("AS trade")) sql.insert_text(std::string(1, c), f);
  sql.goto_line(4, f);
  // Seven steps pass the indentation, then thirteen steps with the extend argument set cover
  // SUM(t.amount). The caret stays at the end of that selection.
  for (int i = 0; i < 7; ++i) sql.motion(EditorMotion::Next, false, f);
  for (int i = 0; i < 13; ++i) sql.motion(EditorMotion::Next, true, f);
  frame_editor(look.sql);
  // The JSON editor: caret in the wrapped name.
  TextEditor& json = *look.json.editor;
  frame_editor(look.json);
  json.goto_line(2, f);
  for (int i = 0; i < 40; ++i) json.motion(EditorMotion::Next, false, f);
  frame_editor(look.json);
  return look;
}

TEST_F(TextEditorGolden, SqlAndWrappedJsonDarkAndLight) {
  Look dark = make_look(ui_paint::Theme::dark(), kDarkKinds, 0);
  Look light = make_look(ui_paint::Theme::light(), kLightKinds, 450);
  EXPECT_EQ(dark.sql.editor->selected_text(), "SUM(t.amount)");
  // Holds only if some line wrapped, since unwrapped text has one run per line.
  EXPECT_GT(dark.json.editor->buffer().layout_runs().size(), dark.json.editor->buffer().line_count());
  ui_paint_testing::RenderOptions options;
  options.clear = dark.palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
                                                   // The offsets repeat those given to make_look, whose
                                                   // rectangles already contain them; here they only
                                                   // place the panel backgrounds.
                                                   for (auto [look, y] : {std::pair{&dark, 0.f}, {&light, 450.f}}) {
                                                     p.fill_rect({0, y, 1600, 450},
                                                                 Rgba::from_linear(look->palette.panel));
                                                     paint_editor(p, *look, look->sql);
                                                     paint_editor(p, *look, look->json);
                                                   }
                                                 }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("text-editor-sql.png"));
}

}  // namespace
