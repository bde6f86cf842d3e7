// The Studio's Data section in a mock run of the real client, driven as a
// user drives it: the Studio by its rail entry, the Data tab by a click, a
// click into the editor, Ctrl+A and a statement typed over the text, then
// Ctrl+Enter.
//
//  - A statement the store refuses shows its whole message in the editor's
//    footer, wrapped onto as many lines as it takes (golden
//    docs/data-section-failed.png), and the Run button names the key that
//    runs it here.
//  - The next statement, reading another table than the one the rail
//    opened, replaces the message with its own status, and the band names
//    the relation it read with that relation's count (golden
//    docs/data-section-other-table.png).
//  - A DELETE after the refused statement: the status is the write's
//    outcome and the grid and the band's count are the table as the write
//    left it, not the refused statement's message over the old rows
//    (golden docs/data-section-write-after-failure.png).
//  - A WITH query, which the mock's dialect does not evaluate: the message
//    says so plainly, and the band, which has no stored relation to name,
//    names the tab's own and does not call the query's name a view (golden
//    docs/data-section-with-refused.png).
//  - The new-tab box pressed while its tip shows: the new tab takes the
//    box's place with both tabs' captions whole, and no tip covers it
//    (golden docs/data-section-new-tab.png).
//  - A line selected in the editor stays selected on the screen where it is
//    drawn after the wheel scrolls the text under it.
//  - A press with Shift held in the editor, after a plain one at the start
//    of its first line, selects from the caret to the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "data-slot/slot.hpp"
#include "deck_slides.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::data_section_run_test {
namespace {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using served_run::type_text;
using ui_shell::ShellInputEvent;

constexpr At kRailStudio{42, 531}, kTabData{754, 24};
constexpr const char* kRefused = "SELECT count(*) FROM entry";
constexpr const char* kOtherTable = "SELECT * FROM person";

// The section at rest: nothing asked for or being prepared, a tab active
// and its statement answered (rows or a failure), the pane drawn since.
bool section_at_rest(ui_shell::App& app) {
  studio::DataSection* data = data_section(app);
  if (data == nullptr || data->slot()->busy()) return false;
  auto feed = data->slot()->feed()->borrow();
  const agentdata_pane::DataAdapter& a = feed->adapter;
  if (!a.active_tab() || !feed->in_flight.empty() || !a.outbox().empty() || !a.prep_queue().empty()) return false;
  const agentdata_pane::TabPhase phase = a.tab_phase(*a.active_tab());
  return phase != agentdata_pane::TabPhase::Running && phase != agentdata_pane::TabPhase::Refreshing &&
         phase != agentdata_pane::TabPhase::Idle && data->pane.seen_revision == a.revisions().master &&
         !data->pane.needs_paint;
}

// A key pressed and released; with Ctrl held it types no text.
std::vector<ShellInputEvent> press(const char* character, std::uint32_t named = 0, bool ctrl = false) {
  std::vector<ShellInputEvent> out;
  for (const bool pressed : {true, false}) {
    ShellInputEvent e;
    e.kind = ShellInputEvent::Kind::Key;
    e.key.named = named;
    e.key.character = character;
    if (!ctrl && named == 0 && pressed) e.key.text = character;
    e.key.pressed = pressed;
    out.push_back(e);
  }
  return out;
}

// Steps that hold Ctrl (as the window's modifier state does) for `keys`.
Step with_ctrl(std::vector<ShellInputEvent> keys, std::function<bool(ui_shell::App&)> ready = {}) {
  return {[keys = std::move(keys)](ui_shell::App& app) {
            app.modifiers = window_loop::kModCtrl;
            return keys;
          },
          true, std::move(ready), 20};
}
Step without_ctrl(std::function<std::vector<ShellInputEvent>(ui_shell::App&)> then) {
  return {[then = std::move(then)](ui_shell::App& app) {
            app.modifiers = 0;
            return then(app);
          },
          true, {}, 20};
}

// A click into the editor's text, Ctrl+A, `sql` typed over it, Ctrl+Enter.
void run_statement(std::vector<Step>& steps, const char* sql) {
  steps.push_back({[](ui_shell::App& app) {
                     const ui_paint::Rect r = data_section(app)->pane.editor_text;
                     return click({r.x + r.width / 2, r.y + r.height / 2});
                   },
                   true, section_at_rest, 30});
  steps.push_back(with_ctrl(press("a")));
  steps.push_back(without_ctrl([sql](ui_shell::App&) { return type_text(sql); }));
  steps.push_back(with_ctrl(press("", window_loop::key::kEnter, true)));
  steps.push_back(without_ctrl([](ui_shell::App&) { return std::vector<ShellInputEvent>{}; }));
}

// What the footer and the band show, on one line of the log.
void report(const char* what, const agentdata_pane::DataPane& pane) {
  std::string status, cut = "no";
  std::size_t lines = 0;
  auto add = [&](const ui_core::Label& l) {
    status += (lines++ ? " " : "") + l.shown;
    if (l.cut) cut = "yes";
  };
  if (pane.status_label) add(*pane.status_label);
  for (const ui_core::Label& l : pane.status_more) add(l);
  const bool inside = pane.editor_footer.height + 0.5f >= float(lines) * pane.metrics.small_line;
  std::fprintf(stderr, "[test] %s: %zu line(s), cut: %s, inside the footer: %s, status: %s\n", what, lines, cut.c_str(),
               inside ? "yes" : "no", status.c_str());
  std::fprintf(stderr, "[test] %s: band: %s | %s; run key: %s\n", what,
               pane.relation_caption ? pane.relation_caption->text.c_str() : "",
               pane.relation_name_label ? pane.relation_name_label->text.c_str() : "",
               pane.run_shortcut_label ? pane.run_shortcut_label->text.c_str() : "");
  std::fprintf(stderr, "[test] %s: %zu rows shown; results count: %s\n", what,
               pane.rows_handle ? pane.rows_handle->row_count() : 0,
               pane.row_count_label ? pane.row_count_label->text.c_str() : "");
}

// A step that reports the section once it is at rest and `ready` holds.
Step report_when(const char* what, std::function<bool(const agentdata_pane::DataPane&)> ready) {
  return {[what](ui_shell::App& app) {
            report(what, data_section(app)->pane);
            return std::vector<ShellInputEvent>{};
          },
          true,
          [ready = std::move(ready)](ui_shell::App& app) {
            return section_at_rest(app) && ready(data_section(app)->pane);
          },
          30};
}

class DataSectionRun : public RunFolder {
 protected:
  DataSectionRun() : RunFolder("TAVRIN_DATA_SECTION_RUN_DIR", "data-section-run") {}
  std::vector<Step> open_data() {
    std::vector<Step> steps;
    steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90});
    steps.push_back({[](ui_shell::App&) { return click(kTabData); }, true, deck_rests_on_studio, 240});
    return steps;
  }
  void expect_picture(const char* golden) {
    program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture(golden));
  }
  // The section opened from the rail runs `statements` in turn and is
  // reported at rest once `ready` holds (report_when): the run's report
  // matches `pattern` and its picture is docs/`golden`.
  void expect_statements(const std::vector<std::string>& statements, const char* what,
                         std::function<bool(const agentdata_pane::DataPane&)> ready, const std::string& pattern,
                         const char* golden) {
    std::vector<Step> steps = open_data();
    for (const std::string& sql : statements) run_statement(steps, sql.c_str());
    steps.push_back(report_when(what, std::move(ready)));
    EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0), pattern);
    if (owner_) expect_picture(golden);
  }
};

// The store's answer to `kRefused`, as a pattern of the log line.
const std::string kRefusedMessage =
    "the mock's toy dialect does not evaluate functions and aggregates \\(count\\(\u2026\\)\\); this build has no "
    "real SQL engine built in; run the statement against a build with one";

TEST_F(DataSectionRun, ARefusedStatementShowsItsWholeMessageWrapped) {
  expect_statements(
      {kRefused}, "refused", [](const auto& pane) { return pane.result_message.has_value(); },
      "\\[test\\] refused: [2-9] line\\(s\\), cut: no, inside the footer: yes, status: " + kRefusedMessage +
          "\n(.|\n)*\\[test\\] refused: band: entry \\| table \u00b7 400 rows; run key: Ctrl\\+\u21a9\n",
      "data-section-failed.png");
}

TEST_F(DataSectionRun, TheNextStatementReplacesTheMessageAndTheBandNamesWhatItRead) {
  expect_statements({kRefused, kOtherTable}, "next",
                    [](const auto& pane) { return pane.rows_handle && !pane.result_message; },
                    "\\[test\\] next: 1 line\\(s\\), cut: no, inside the footer: yes, status: 12 rows \u00b7 [0-9]+ ms "
                    "\u00b7 as [a-z_]+\n(.|\n)*\\[test\\] next: band: person \\| table \u00b7 12 rows; run key: "
                    "Ctrl\\+\u21a9\n",
                    "data-section-other-table.png");
}

TEST_F(DataSectionRun, AWriteAfterARefusedStatementShowsItsOutcomeAndTheRowsItLeft) {
  // At rest with the catalogue's count after the write.
  expect_statements({kRefused, "DELETE FROM entry WHERE id = 3"}, "write",
                    [](const auto& pane) { return pane.relation_rows == std::uint64_t{399}; },
                    "\\[test\\] write: 1 line\\(s\\), cut: no, inside the footer: yes, status: 1 row affected\n"
                    "\\[test\\] write: band: entry \\| table \u00b7 399 rows; run key: Ctrl\\+\u21a9\n"
                    "\\[test\\] write: 399 rows shown; results count: 399 rows\n",
                    "data-section-write-after-failure.png");
}

TEST_F(DataSectionRun, AWithQueryIsRefusedInPlainWordsAndTheBandCallsNothingAView) {
  expect_statements({"WITH x AS (SELECT 1) SELECT * FROM x"}, "with",
                    [](const auto& pane) { return pane.result_message.has_value(); },
                    "\\[test\\] with: [1-9] line\\(s\\), cut: no, inside the footer: yes, status: the mock's toy "
                    "dialect does not evaluate WITH queries \\(common table expressions\\); this build has no real SQL "
                    "engine built in; run the statement against a build with one\n"
                    "\\[test\\] with: band: entry \\| timelog; run key: Ctrl\\+\u21a9\n",
                    "data-section-with-refused.png");
}

// The pane's new-tab box in the window's pixels (the pane lays out in the
// Studio slide's own coordinates, which the deck places in the window).
At add_box(ui_shell::App& app) {
  const agentdata_pane::DataPane& pane = data_section(app)->pane;
  const ui_paint::Rect r = tabpane::header::add_rect(pane.tab_row.state, pane.tab_style.tabs);
  const ui_paint::Rect deck = main_deck(app)->rect();
  return {deck.x + r.x + r.width / 2, deck.y + r.y + r.height / 2};
}

TEST_F(DataSectionRun, ANewQueryTabTakesTheBoxsPlaceWithItsCaptionWholeAndNoTipOverIt) {
  using K = ShellInputEvent::Kind;
  std::vector<Step> steps = open_data();
  // The pointer rests on the box until its tip shows, as a user's does.
  steps.push_back({[](ui_shell::App& app) {
                     const At a = add_box(app);
                     return std::vector<ShellInputEvent>{scripted_client::pointer(K::PointerMoved, a.x, a.y)};
                   },
                   true, section_at_rest, 30});
  const auto tip_shown = [](ui_shell::App& app) {
    const agentdata_pane::DataPane& pane = data_section(app)->pane;
    return pane.tip.state == 1 && pane.tip.text == "New query tab" && !pane.needs_paint;
  };
  steps.push_back({[](ui_shell::App& app) {
                     const At a = add_box(app);
                     return std::vector<ShellInputEvent>{scripted_client::pointer(K::PointerDown, a.x, a.y),
                                                         scripted_client::pointer(K::PointerUp, a.x, a.y)};
                   },
                   true, served_run::announced("the new-tab box's tip", tip_shown), 10});
  // Two tabs, the new one grown in, and the pane drawn since.
  const auto two_tabs = [](ui_shell::App& app) {
    studio::DataSection* data = data_section(app);
    if (data == nullptr || data->slot()->busy()) return false;
    const agentdata_pane::DataPane& pane = data->pane;
    auto feed = data->slot()->feed()->borrow();
    return pane.tab_order.size() == 2 && !pane.tab_row.state.appear && !pane.needs_paint &&
           pane.seen_revision == feed->adapter.revisions().master;
  };
  steps.push_back({[](ui_shell::App& app) {
                     const agentdata_pane::DataPane& pane = data_section(app)->pane;
                     std::string captions;
                     bool whole = true;
                     for (const auto& it : pane.tab_row.state.tabs.items) {
                       captions += (captions.empty() ? "" : " | ") + it.value.caption.shown;
                       whole = whole && it.value.caption.shown == it.value.caption.text;
                     }
                     std::fprintf(stderr, "[test] new tab: captions: %s (whole: %s); tip: %s\n", captions.c_str(),
                                  whole ? "yes" : "no", pane.tip.state == 1 ? pane.tip.text.c_str() : "none");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, served_run::announced("the new tab at rest", two_tabs), 60});
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] new tab: captions: entry \\| Query 1 \\(whole: yes\\); tip: none\n");
  if (owner_) expect_picture("data-section-new-tab.png");
}

// A line of spaces selected with Shift+End, then the wheel turned up a
// notch over the editor: on the screen the selection's fill sits on that
// line where it is drawn now, and the blank line below it shows the
// editor's own background (the run writes where both are drawn; its
// capture is read here).
TEST_F(DataSectionRun, TheSelectionStaysOnItsLineWhenTheWheelScrollsTheEditor) {
  using K = ShellInputEvent::Kind;
  constexpr int kLines = 40, kSelected = 12;
  std::vector<Step> steps = open_data();
  steps.push_back({[](ui_shell::App& app) {
                     const ui_paint::Rect r = data_section(app)->pane.editor_text;
                     return click({r.x + r.width / 2, r.y + r.height / 2});
                   },
                   true, section_at_rest, 30});
  steps.push_back(with_ctrl(press("a")));
  // Lines 12 and 13 hold spaces only, the others a statement each.
  steps.push_back(without_ctrl([](ui_shell::App&) {
    std::string script;
    for (int i = 0; i < kLines; ++i) {
      script += i == kSelected || i == kSelected + 1 ? std::string(40, ' ') : "SELECT " + std::to_string(i) + ";";
      script += "\n";
    }
    std::vector<ShellInputEvent> keys = press("v");
    keys[0].key.text = script;
    return keys;
  }));
  // From the end up to line 12's start, then Shift+End.
  steps.push_back(without_ctrl([](ui_shell::App&) {
    std::vector<ShellInputEvent> keys;
    for (int i = 0; i < kLines - kSelected; ++i) {
      for (const ShellInputEvent& e : press("", window_loop::key::kArrowUp)) keys.push_back(e);
    }
    return keys;
  }));
  steps.push_back({[](ui_shell::App& app) {
                     app.modifiers = window_loop::kModShift;
                     return press("", window_loop::key::kEnd);
                   },
                   true, {}, 20});
  steps.push_back(without_ctrl([](ui_shell::App& app) {
    const ui_paint::Rect r = data_section(app)->pane.editor_text;
    const ui_paint::Rect deck = main_deck(app)->rect();
    std::vector<ShellInputEvent> out{
        scripted_client::pointer(K::PointerMoved, deck.x + r.x + r.width / 2, deck.y + r.y + r.height / 2)};
    ShellInputEvent e = out[0];
    e.kind = K::Wheel;
    e.lines = 1;
    e.dy = 1;  // up
    out.push_back(e);
    return out;
  }));
  const auto scrolled_and_drawn = [](ui_shell::App& app) {
    if (!section_at_rest(app)) return false;
    const agentdata_pane::TabEditor* e = data_section(app)->pane.active_editor();
    return e != nullptr && e->editor->selected_text() == std::optional<std::string>(std::string(40, ' ')) &&
           e->editor->scroll_y().offset > 0;
  };
  const std::string spots = (dir_ / "spots.txt").string();
  steps.push_back({[spots](ui_shell::App& app) {
                     const agentdata_pane::DataPane& pane = data_section(app)->pane;
                     const text::TextEditor& ed = *pane.active_editor()->editor;
                     const ui_paint::Rect r = pane.editor_text;
                     const ui_paint::Rect deck = main_deck(app)->rect();
                     // Line 12's top as the buffer lays it out, less the scroll.
                     float top = 0;
                     for (const auto& run : ed.buffer().layout_runs()) {
                       if (run.line_index == std::size_t(kSelected)) {
                         top = run.line_top;
                         break;
                       }
                     }
                     const float x = deck.x + r.x + pane.metrics.inset() + 30;
                     const float y = deck.y + r.y + pane.metrics.inset() + top - ed.scroll_y().offset + ed.line_height() / 2;
                     if (FILE* f = std::fopen(spots.c_str(), "w")) {
                       std::fprintf(f, "%.0f %.0f %.0f\n", x, y, y + ed.line_height());
                       std::fclose(f);
                     }
                     std::fprintf(stderr, "[test] wheel over a selection: line %d drawn at %.0f\n", kSelected, y);
                     return std::vector<ShellInputEvent>{};
                   },
                   true, served_run::announced("the editor scrolled over its selection", scrolled_and_drawn), 30});
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] wheel over a selection: line 12 drawn at");
  if (!owner_) return;
  int x = 0, selected_y = 0, blank_y = 0;
  FILE* f = std::fopen(spots.c_str(), "r");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fscanf(f, "%d %d %d", &x, &selected_y, &blank_y), 3);
  std::fclose(f);
  ui_paint_testing::Frame shot;
  ASSERT_TRUE(gpu_testing::read_png((dir_ / "ring@1.00.png").string(), shot.rgba, shot.width, shot.height));
  auto pixel = [&](int px, int py) {
    const std::size_t at = (std::size_t(py) * shot.width + std::size_t(px)) * 4;
    return std::array<int, 3>{shot.rgba[at], shot.rgba[at + 1], shot.rgba[at + 2]};
  };
  const auto sel = pixel(x, selected_y), blank = pixel(x, blank_y);
  const int difference = std::abs(sel[0] - blank[0]) + std::abs(sel[1] - blank[1]) + std::abs(sel[2] - blank[2]);
  EXPECT_GT(difference, 24) << "the selected line (" << sel[0] << "," << sel[1] << "," << sel[2]
                            << ") looks like the blank one below it (" << blank[0] << "," << blank[1] << ","
                            << blank[2] << ")";
}

// A press with Shift held, as the window's modifier state holds it, after
// a plain press at the start of the editor's first line: the selection runs
// from the caret to the point, the whole first line.
TEST_F(DataSectionRun, AShiftPressInTheEditorSelectsFromTheCaretToThePoint) {
  std::vector<Step> steps = open_data();
  // The editor's first line, at its start and its far end, in the window.
  const auto line_point = [](ui_shell::App& app, bool end) {
    const agentdata_pane::DataPane& pane = data_section(app)->pane;
    const ui_paint::Rect r = pane.editor_text;
    const ui_paint::Rect deck = main_deck(app)->rect();
    return At{deck.x + (end ? r.x + r.width - 2 : r.x + 1), deck.y + r.y + std::min(r.height / 2, 10.0f)};
  };
  steps.push_back({[line_point](ui_shell::App& app) { return click(line_point(app, false)); }, true, section_at_rest,
                   30});
  steps.push_back({[line_point](ui_shell::App& app) {
                     app.modifiers = window_loop::kModShift;
                     return click(line_point(app, true));
                   },
                   true, {}, 20});
  steps.push_back(without_ctrl([](ui_shell::App& app) {
    const agentdata_pane::TabEditor* editor = data_section(app)->pane.active_editor();
    const std::string text = editor ? editor->editor->text() : "";
    const std::string first_line = text.substr(0, text.find('\n'));
    const std::optional<std::string> selected = editor ? editor->editor->selected_text() : std::nullopt;
    std::fprintf(stderr, "[test] shift press: the selection runs to the point: %s (%s)\n",
                 selected && !first_line.empty() && *selected == first_line ? "yes" : "no",
                 selected ? selected->c_str() : "no selection");
    return std::vector<ShellInputEvent>{};
  }));
  steps.push_back(end_run());
  EXPECT_EXIT(run_client(dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] shift press: the selection runs to the point: yes");
}

}  // namespace
}  // namespace tavrin_client::data_section_run_test
