// The Data section's schema menu (the "More…" button over the catalogue
// rail) in a mock run of the real client, chosen as a user chooses it: a
// click on the button, then a click on the item.
//
//  - "Export CSV" writes the shown result page (the first table the rail
//    opened, all its rows under a header line) to the export file in the
//    per-user folder, and says where on the log.
//  - "Drop schema…" asks first; confirmed with Enter, the mock store drops
//    the schema and the catalogue read again lists nothing, so the rail
//    empties. Cancelled with Escape, nothing is dropped.
//  - Live, against the fake back-end's data store, which asks to confirm a
//    drop with the rows it takes: the user is asked again with that
//    estimate, and the second yes drops the schema (its notice lands).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data-slot/slot.hpp"
#include "fake_backend.hpp"
#include "deck_slides.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"

namespace tavrin_client::data_schema_menu_run_test {
namespace {

using namespace scripted_client;
using served_run::At;
using served_run::click;

constexpr At kRailStudio{42, 531}, kTabData{754, 24};

// Pane coordinates in the window's pixels (the pane lays out in the Studio
// slide's own coordinates, which the deck places in the window).
At in_window(ui_shell::App& app, float x, float y) {
  const ui_paint::Rect deck = main_deck(app)->rect();
  return {deck.x + x, deck.y + y};
}

// The section quiet: a catalogue held, nothing asked for, awaited or
// being prepared, and the pane drawn since.
bool section_quiet(ui_shell::App& app) {
  studio::DataSection* data = data_section(app);
  if (data == nullptr || data->slot()->busy()) return false;
  auto feed = data->slot()->feed()->borrow();
  const agentdata_pane::DataAdapter& a = feed->adapter;
  return a.catalogue().has_value() && feed->in_flight.empty() && a.outbox().empty() && a.prep_queue().empty() &&
         data->pane.seen_revision == a.revisions().master && !data->pane.needs_paint;
}

// Quiet with the first table's rows shown.
bool section_at_rest(ui_shell::App& app) {
  return section_quiet(app) && data_section(app)->pane.rows_handle != nullptr;
}

// The rows of the catalogue rail that name a relation.
std::size_t rail_relations(const agentdata_pane::DataPane& pane) {
  std::size_t n = 0;
  for (const auto& e : pane.rail_entries) n += e.relation.has_value() ? 1 : 0;
  return n;
}

std::vector<ShellInputEvent> click_rect(ui_shell::App& app, const ui_paint::Rect& r) {
  return click(in_window(app, r.x + r.width / 2, r.y + r.height / 2));
}

// The root prompt's message while it is open with the title `title`.
std::optional<std::string> prompt_message(ui_shell::App& app, std::string_view title) {
  if (!served_run::prompt_titled(app, title)) return std::nullopt;
  return client_root(app.roots[0])->prompt.spec->message;
}

// The Studio from the rail, its Data tab, then the schema menu's item `id`
// chosen with two clicks.
std::vector<Step> open_and_choose(const std::string& id) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90});
  steps.push_back({[](ui_shell::App&) { return click(kTabData); }, true, deck_rests_on_studio, 240});
  steps.push_back({[](ui_shell::App& app) {
                     return click_rect(app, data_section(app)->pane.icon_buttons[agentdata_pane::kMore].rect);
                   },
                   true, section_at_rest, 30});
  steps.push_back({[id](ui_shell::App& app) {
                     agentdata_pane::DataPane& pane = data_section(app)->pane;
                     std::size_t index = 0;
                     while (index < pane.menu.items.size() && pane.menu.items[index].id != id) ++index;
                     std::fprintf(stderr, "[test] menu: item %s %s\n", id.c_str(),
                                  index < pane.menu.items.size() && pane.menu.items[index].enabled ? "enabled"
                                                                                                   : "not offered");
                     if (index == pane.menu.items.size()) return std::vector<ShellInputEvent>{};
                     return click_rect(app, pane.menu.item_rect(index, pane.menu_metrics(), pane.bounds));
                   },
                   true, [](ui_shell::App& app) { return data_section(app)->pane.menu.open; }, 20});
  return steps;
}

class DataSchemaMenuRun : public RunFolder {
 protected:
  DataSchemaMenuRun() : RunFolder("TAVRIN_DATA_SCHEMA_MENU_RUN_DIR", "data-schema-menu-run") {}

  fs::path export_file() const { return dir_ / "rt" / "tavrin-client" / "agentdata-export.csv"; }

  // The schema menu's item `id` chosen (open_and_choose); `after` follows.
  std::vector<Step> choose(const std::string& id, std::vector<Step> after) {
    std::vector<Step> steps = open_and_choose(id);
    for (Step& s : after) steps.push_back(std::move(s));
    steps.push_back(end_run());
    return steps;
  }
  [[noreturn]] void run(std::vector<Step> steps) {
    give_up_after(120);
    run_client(dir_, "ring", std::move(steps), {}, {{"XDG_RUNTIME_DIR", (dir_ / "rt").string()}});
  }
};

TEST_F(DataSchemaMenuRun, ExportCsvWritesTheShownPageToTheExportFile) {
  const fs::path file = export_file();
  std::vector<Step> wait_for_file;
  wait_for_file.push_back({[](ui_shell::App& app) {
                             std::fprintf(stderr, "[test] export: %zu rows shown\n",
                                          data_section(app)->pane.rows_handle->row_count());
                             return std::vector<ShellInputEvent>{};
                           },
                           true, [file](ui_shell::App&) { return fs::exists(file); }, 10});
  EXPECT_EXIT(run(choose("export", std::move(wait_for_file))), ::testing::ExitedWithCode(0),
              "\\[test\\] menu: item export enabled\n(.|\n)*\\[data\\] exported [0-9]+ bytes of CSV to "
              "[^\n]*agentdata-export\\.csv(.|\n)*\\[test\\] export: 400 rows shown\n");
  if (!owner_) return;
  std::ifstream in(file);
  ASSERT_TRUE(in.good()) << file;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 401u) << "a header line and the page's 400 rows";
  EXPECT_EQ(lines[0].substr(0, 3), "id,") << lines[0];
  EXPECT_EQ(lines[1].substr(0, 2), "1,") << lines[1];
}

// Each answer to the drop's question, and what the rail lists after it.
TEST_F(DataSchemaMenuRun, DropSchemaAsksFirstAndOnlyTheConfirmedDropEmptiesTheRail) {
  struct Case {
    const char* name;
    std::uint32_t answer;  // the key pressed on the question
    const char* log;       // what the client says of the answer
    bool emptied;          // the rail lists no relation after it
  };
  const Case cases[] = {
      {"confirmed", window_loop::key::kEnter, "\\[data\\] dropped schema timelog \\(the mock arm\\)", true},
      {"cancelled", window_loop::key::kEscape, "\\[data\\] drop schema timelog: cancelled", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> answer;
    answer.push_back({[&c](ui_shell::App&) { return named_key(c.answer); }, true,
                      [](ui_shell::App& app) { return served_run::prompt_titled(app, "Drop schema"); }, 20});
    answer.push_back({[](ui_shell::App& app) {
                        std::fprintf(stderr, "[test] drop: the rail lists %zu relations\n",
                                     rail_relations(data_section(app)->pane));
                        return std::vector<ShellInputEvent>{};
                      },
                      true,
                      [emptied = c.emptied](ui_shell::App& app) {
                        if (served_run::prompt_titled(app, "Drop schema") || !section_quiet(app)) return false;
                        return (rail_relations(data_section(app)->pane) == 0) == emptied;
                      },
                      30});
    const std::string rail = c.emptied ? "0" : "[1-9][0-9]*";
    EXPECT_EXIT(run(choose("drop", std::move(answer))), ::testing::ExitedWithCode(0),
                std::string("\\[test\\] menu: item drop enabled\n(.|\n)*") + c.log +
                    "(.|\n)*\\[test\\] drop: the rail lists " + rail + " relations\n");
  }
}

class DataSchemaMenuLiveRun : public served_run::PlainServedRun {
 protected:
  DataSchemaMenuLiveRun()
      : PlainServedRun("TAVRIN_DATA_DROP_LIVE_DIR", "data-drop-live-run", "TAVRIN_DATA_DROP_LIVE_REST",
                       "TAVRIN_DATA_DROP_LIVE_CHAT", "tok-data-drop-live") {}
};

TEST_F(DataSchemaMenuLiveRun, TheServersAskToConfirmADropIsPutToTheUserWithItsEstimate) {
  std::vector<Step> steps = open_and_choose("drop");
  // The user's question, answered yes.
  steps.push_back({[](ui_shell::App&) { return named_key(window_loop::key::kEnter); }, true,
                   [](ui_shell::App& app) {
                     const auto m = prompt_message(app, "Drop schema");
                     return m && m->starts_with("Drop this schema");
                   },
                   20});
  // The server's question, said, then answered yes.
  steps.push_back({[](ui_shell::App& app) {
                     const std::string m = *prompt_message(app, "Drop schema");
                     std::fprintf(stderr, "[test] live drop: asked again: %s\n", m.substr(0, m.find('\n')).c_str());
                     return named_key(window_loop::key::kEnter);
                   },
                   true,
                   [](ui_shell::App& app) {
                     const auto m = prompt_message(app, "Drop schema");
                     return m && m->starts_with("The server asks to confirm");
                   },
                   20});
  steps.push_back({[](ui_shell::App& app) {
                     auto feed = data_section(app)->slot()->feed()->borrow();
                     std::fprintf(stderr, "[test] live drop: notice: %s\n",
                                  feed->adapter.notices().back().substr(0, 40).c_str());
                     return std::vector<ShellInputEvent>{};
                   },
                   true,
                   [](ui_shell::App& app) {
                     studio::DataSection* data = data_section(app);
                     if (data == nullptr) return false;
                     auto feed = data->slot()->feed()->borrow();
                     const auto& notices = feed->adapter.notices();
                     return !notices.empty() && notices.back().starts_with("Drop schema timelog: dropped;");
                   },
                   20});
  steps.push_back(end_run());
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] menu: item drop enabled\n(.|\n)*\\[test\\] live drop: asked again: The server asks "
              "to confirm: dropping this schema affects about [1-9][0-9]* rows\\.\n(.|\n)*\\[test\\] live drop: "
              "notice: Drop schema timelog: dropped;");
}

}  // namespace
}  // namespace tavrin_client::data_schema_menu_run_test
