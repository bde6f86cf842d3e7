// The real client in mock mode, in a child process of this test, in a small
// main window (DASH_WINDOW), driven as a user drives it: the Studio by its
// rail entry, its Wire tab, then the first subscription of the list. The
// detail card of the subscription fits the window's height: its header,
// its values, its "REQUEST" band and field list, and its buttons, none
// drawn over another or cut by the button bar; what does not fit scrolls
// under the bar, and the wheel over the card's values brings the field list
// whole into view (goldens docs/wire-detail-{700x450,760x480}.png at rest,
// docs/wire-detail-{700x450,760x480}-scrolled.png after the wheel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "deck_slides.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "studio/studio.hpp"
#include "studio/wire_section.hpp"
#include "ui-paint/testing/golden.hpp"
#include "wire-pane/pane.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches.
namespace wire_detail_size_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;

// The Studio's Wire pane when the Wire section is current.
wire_pane::WirePane* wire_pane_of(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Wire) return nullptr;
  return &body->wire().pane;
}

At on_window(ui_shell::App& app, float x, float y) {
  const ui_paint::Rect deck = main_deck(app)->rect();
  return {deck.x + x, deck.y + y};
}

// A click on the Studio's Wire tab, where the strip draws it.
std::vector<ShellInputEvent> click_wire_tab(ui_shell::App& app) {
  const studio::StudioTab& tab = studio_body(app)->tabs()[std::size_t(studio::StudioSection::Wire)];
  return click(on_window(app, tab.rect.x + tab.rect.width / 2, tab.rect.y + tab.rect.height / 2));
}

bool list_shown(ui_shell::App& app) {
  wire_pane::WirePane* pane = wire_pane_of(app);
  return deck_rests_on_studio(app) && pane != nullptr && !pane->visible.empty() && pane->grid_rect.height > 0;
}

// A click on the list's first row.
std::vector<ShellInputEvent> click_first_row(ui_shell::App& app) {
  wire_pane::WirePane* pane = wire_pane_of(app);
  const ui_paint::Rect g = pane->grid_rect;
  for (float y = g.y + 1; y < g.y + g.height; y += 2) {
    if (pane->grid.row_at_y(g.x + 40, y)) return click(on_window(app, g.x + 40, y + 6));
  }
  std::fprintf(stderr, "[test] the list shows no row\n");
  return {};
}

// What the card lays out, said on one line: whether what its scrolled part
// draws stays above the divider over its buttons (the viewport ends above
// it, and everything is cut to the viewport), whether the field list has
// the room for its heading, header row and three fields, and how far the
// card scrolls.
void say_card(const wire_pane::DetailCard& c, const char* when) {
  const float view_bottom = c.viewport.y + c.viewport.height;
  const bool clear = view_bottom <= c.divider_y && c.divider_y < c.publish_button.rect.y;
  const bool roomy = c.picker_rect.height >= c.picker_min_height();
  const bool whole = c.picker_rect.y >= c.viewport.y && c.picker_rect.y + c.picker_rect.height <= view_bottom;
  std::fprintf(stderr,
               "[test] %s: the content %s the button bar; the field list %s, %s; the card scrolls %s\n", when,
               clear ? "stops above" : "runs over", roomy ? "has its room" : "is squeezed",
               whole ? "whole in view" : "partly in view", c.scroll.max_offset() > 0 ? "yes" : "no");
}

// The card at rest on the selected subscription with its field list.
bool card_shown(ui_shell::App& app) {
  wire_pane::WirePane* pane = wire_pane_of(app);
  if (pane == nullptr || !pane->selected_id || !pane->card.selected_id || !pane->card.picker_shown) return false;
  if (studio_body(app)->needs_paint()) return false;
  say_card(pane->card, "at rest");
  return true;
}

// A wheel turned down over the card's values, three notches.
std::vector<ShellInputEvent> wheel_down(ui_shell::App& app) {
  const wire_pane::DetailCard& c = wire_pane_of(app)->card;
  const At at = on_window(app, c.rows_block.x + 40, c.rows_block.y + 10);
  std::vector<ShellInputEvent> out{pointer(ShellInputEvent::Kind::PointerMoved, at.x, at.y)};
  for (int i = 0; i < 3; ++i) {
    ShellInputEvent e = pointer(ShellInputEvent::Kind::Wheel, at.x, at.y);
    e.lines = 1;
    e.dy = -1;
    out.push_back(e);
  }
  return out;
}

// The card scrolled to its end and drawn.
bool card_scrolled(ui_shell::App& app) {
  wire_pane::WirePane* pane = wire_pane_of(app);
  if (pane == nullptr || studio_body(app)->needs_paint()) return false;
  const wire_pane::DetailCard& c = pane->card;
  if (c.scroll.offset < c.scroll.max_offset()) return false;
  say_card(c, "scrolled to its end");
  return true;
}

struct SizeCase {
  const char* name;
  const char* window;
  std::uint32_t width, height;
  bool scrolled;  // the picture after the wheel, else at rest
  const char* golden;
};

class WireDetailSizeRun : public RunFolder, public ::testing::WithParamInterface<SizeCase> {
 protected:
  WireDetailSizeRun() : RunFolder("TAVRIN_WIRE_DETAIL_SIZE_DIR", "wire-detail-size") {}
};

TEST_P(WireDetailSizeRun, TheDetailCardFitsTheWindowsHeight) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Studio"); }, true});
  steps.push_back({click_wire_tab, true, deck_rests_on_studio});
  steps.push_back({click_first_row, true, list_shown});
  const bool scrolled = GetParam().scrolled;
  if (scrolled) {
    steps.push_back({wheel_down, true, card_shown});
    steps.push_back({nullptr, true, card_scrolled});
  } else {
    steps.push_back({nullptr, true, card_shown});
  }
  const std::string at_rest =
      "\\[test\\] at rest: the content stops above the button bar; the field list has its room, partly in view; the "
      "card scrolls yes\n";
  const std::string at_end =
      "\\[test\\] scrolled to its end: the content stops above the button bar; the field list has its room, whole "
      "in view; the card scrolls yes\n";
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps), {}, {{"DASH_WINDOW", GetParam().window}}),
              ::testing::ExitedWithCode(0), scrolled ? at_rest + at_end : at_rest);
  if (owner_)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture(GetParam().golden),
                                GetParam().width, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WireDetailSizeRun,
    ::testing::Values(SizeCase{"At700x450", "700x450", 700, 450, false, "wire-detail-700x450.png"},
                      SizeCase{"At700x450Scrolled", "700x450", 700, 450, true, "wire-detail-700x450-scrolled.png"},
                      SizeCase{"At760x480", "760x480", 760, 480, false, "wire-detail-760x480.png"},
                      SizeCase{"At760x480Scrolled", "760x480", 760, 480, true, "wire-detail-760x480-scrolled.png"}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

}  // namespace wire_detail_size_run
}  // namespace tavrin_client
