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
//  - A press with Shift held in the editor, after a plain one at the start
//    of its first line, selects from the caret to the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
