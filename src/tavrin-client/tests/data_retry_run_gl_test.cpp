// The Studio's Data section in LIVE runs of the real client against the
// fake-backend program's default worlds behind the fault proxy, while the
// data store's catalogue answers come back cut (by the back-end, as the
// proxy cuts an answer; every other tool call on the path is answered
// well), driven as a user drives it: the Studio by its rail entry, then its
// section tabs.
//
//  - The section says the catalogue is being retried, in the user's words,
//    and goes on saying so for as long as the store fails: no "Catalogue
//    failed" after a few tries (golden docs/data-section-catalogue-
//    retrying.png, the section after three failed tries in a row).
//  - Left for another section while the retries' waits grow, and opened
//    again once the store answers well: the opening asks for the catalogue
//    at once, and the relations are listed before the retry would have
//    asked.
//
// And while the store's first query and description fail (the query's
// answer dropped, the description's cut; the catalogue answers well), before
// the user has opened the Data section:
//
//  - Opened once the store answers well, the section asks again for what it
//    had asked for by itself: the first table's rows are shown, keyed by the
//    schema's description, and neither failure is still on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data-slot/slot.hpp"
#include "deck_slides.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "machine-shell/shell.hpp"
#include "program_run.hpp"
#include "seen_mark.hpp"
#include "served_run.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-vask/shell.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::data_retry_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;

constexpr At kRailStudio{42, 531}, kTabDefine{469, 24}, kTabData{754, 24};
// The parent's sign to the child that the store answers well again.
constexpr const char* kHealedMark = "store-answers";

// The data slot's live vask shell.
std::shared_ptr<tavrin_vask::VaskShell> vask_shell(ui_shell::App& app) {
  const std::shared_ptr<data_slot::DataSlot>& slot = client(app, "test").data;
  if (!slot) return nullptr;
  auto feed = slot->feed()->borrow();
  data_slot::LiveArm* live = feed->live();
  return live ? live->shell() : nullptr;
}

// How long until the catalogue's next try, in ms (none: no try waits).
std::optional<std::int64_t> retry_wait(ui_shell::App& app) {
  const std::shared_ptr<tavrin_vask::VaskShell> shell = vask_shell(app);
  if (!shell) return std::nullopt;
  const std::optional<std::int64_t> due = shell->next_due();
  if (!due) return std::nullopt;
  return *due - machine_shell::now_ms(std::chrono::system_clock::now());
}

// The newest notice of the Data section's model that says the catalogue
// failed, if any.
std::optional<std::string> failed_notice(ui_shell::App& app) {
  const std::shared_ptr<data_slot::DataSlot>& slot = client(app, "test").data;
  if (!slot) return std::nullopt;
  auto feed = slot->feed()->borrow();
  const auto& notices = feed->adapter.notices();
  for (auto it = notices.rbegin(); it != notices.rend(); ++it)
    if (it->starts_with("Catalogue failed")) return *it;
  return std::nullopt;
}

// The Data section drawn at rest: what it shows is on the screen.
bool drawn(studio::DataSection* data) {
  if (data == nullptr) return false;
  auto feed = data->slot()->feed()->borrow();
  return data->pane.seen_revision == feed->adapter.revisions().master && !data->pane.needs_paint;
}

// What the section's status line says, as drawn.
std::string status_of(studio::DataSection* data) {
  return data->pane.status_label ? data->pane.status_label->text : std::string();
}

// The tool calls as the worlds answer them, each answer then handed to
// `spoil`, which spoils the ones its run picks.
using Spoiler = std::function<void(const fake_backend::Recorded&, fake_backend::Route&)>;
void spoil_tool_answers(fake_backend::FakeBackend& backend, Spoiler spoil) {
  std::optional<fake_backend::FakeBackend::Answerer> tools = backend.take_answer("POST", "/api/mcp");
  ASSERT_TRUE(tools.has_value());
  backend.answer("POST", "/api/mcp", [tools = *tools, spoil = std::move(spoil)](const fake_backend::Recorded& r) {
    fake_backend::Route route = tools(r);
    spoil(r, route);
    return route;
  });
}

class DataRetryRun : public seen_mark::ProxiedRun {
 protected:
  DataRetryRun()
      : ProxiedRun("TAVRIN_DATA_RETRY_DIR", "data-retry-run", "TAVRIN_DATA_RETRY_REST", "TAVRIN_DATA_RETRY_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-data-retry");
    // The data store's catalogue cut short while `cut_` holds.
    spoil_tool_answers(*backend_, [this](const fake_backend::Recorded& r, fake_backend::Route& route) {
      if (cut_ && r.body.find("\"vaskCatalog\"") != std::string::npos) {
        ++cut_answers_;
        route.body = test_support::cut(route.body);
      }
    });
    const fs::path dir = dir_;
    proxy_and_hand_over([this, dir] {
      cut_ = false;
      std::ofstream(dir / kHealedMark) << "healed\n";
    });
  }
  // The Studio by its rail entry, then its Data tab.
  static std::vector<Step> open_data() {
    std::vector<Step> steps;
    steps.push_back(
        {[](ui_shell::App&) { return click(kRailStudio); }, true, announced("the dashboards on the ring", {})});
    steps.push_back(
        {[](ui_shell::App&) { return click(kTabData); }, true, announced("the Studio", deck_rests_on_studio)});
    return steps;
  }
  std::atomic<bool> cut_{true};
  std::atomic<std::size_t> cut_answers_{0};
};

// The section while the store fails, after three tries in a row (where a
// catalogue was given up on): it says it retries and has not said that the
// catalogue failed; the next try is still due.
TEST_F(DataRetryRun, TheSectionSaysTheCatalogueIsRetriedForAsLongAsTheStoreFails) {
  const auto retrying = [](ui_shell::App& app) {
    if (const std::optional<std::string> failed = failed_notice(app)) {
      std::fprintf(stderr, "[test] the section gave up: %s\n", failed->c_str());
      return true;
    }
    studio::DataSection* data = data_section(app);
    const std::optional<std::int64_t> wait = retry_wait(app);
    // A wait of more than 2.5 s follows the third failure in a row (1, 2,
    // 4 s, each less at most a quarter).
    if (!drawn(data) || !wait || *wait < 2500) return false;
    std::fprintf(stderr, "[test] after 3 failed tries the section says: %s; relations listed: %zu\n",
                 status_of(data).c_str(), data->pane.rail_entries.size());
    std::string list;
    for (const ui_core::Label& line : data->pane.catalogue_note_lines) list += (list.empty() ? "" : " ") + line.text;
    std::fprintf(stderr, "[test] the empty relation list says: %s\n", list.c_str());
    return true;
  };
  std::vector<Step> steps = open_data();
  steps.push_back({nullptr, true, announced("the third failed try", retrying), 30});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after 3 failed tries the section says: The data store's catalogue could not be loaded "
              "\u2014 retrying\u2026; relations listed: 0\n\\[test\\] the empty relation list says: The data store's "
              "catalogue could not be loaded \u2014 retrying\u2026\n");
  if (owner_) {
    EXPECT_GE(cut_answers_.load(), 3u);
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("data-section-catalogue-retrying.png"));
  }
}

// Opening the section asks for a catalogue that waits for its retry at
// once: left for Define while the waits grow past 6 s, opened again once
// the store answers well, it lists the relations before the retry is due.
TEST_F(DataRetryRun, OpeningTheSectionAsksForTheMissingCatalogueAtOnce) {
  const fs::path dir = dir_;
  const auto retrying = [](ui_shell::App& app) {
    studio::DataSection* data = data_section(app);
    if (!drawn(data) || status_of(data) != agentdata_pane::kCatalogueRetrying) return false;
    std::fprintf(stderr, "[test] while the store fails the section says: %s\n", status_of(data).c_str());
    return true;
  };
  // Away from the section: a wait of more than 6 s follows the fourth
  // failure in a row (8 s less at most a quarter).
  const auto waits_long = [dir](ui_shell::App& app) {
    if (const std::optional<std::string> failed = failed_notice(app)) {
      std::fprintf(stderr, "[test] the section gave up: %s\n", failed->c_str());
      seen_mark::mark_seen(dir);
      return true;
    }
    const std::optional<std::int64_t> wait = retry_wait(app);
    if (data_section(app) != nullptr || !wait || *wait < 6000) return false;
    seen_mark::mark_seen(dir);
    return true;
  };
  struct Opened {
    std::int64_t at = 0, due = 0;
    std::optional<std::int64_t> listed;  // when the rail first listed relations
  };
  auto opened = std::make_shared<Opened>();
  const auto healed = [dir](ui_shell::App&) { return fs::exists(dir / kHealedMark); };
  // The relations listed, then the first table's rows at rest.
  const auto listed = [opened](ui_shell::App& app) {
    studio::DataSection* data = data_section(app);
    if (data == nullptr || data->pane.rail_entries.empty()) return false;
    if (!opened->listed) opened->listed = machine_shell::now_ms(std::chrono::system_clock::now());
    if (!drawn(data) || data->slot()->busy()) return false;
    {
      auto feed = data->slot()->feed()->borrow();
      const agentdata_pane::DataAdapter& a = feed->adapter;
      if (!a.active_tab() || a.tab_phase(*a.active_tab()) != agentdata_pane::TabPhase::Fresh) return false;
    }
    std::fprintf(stderr, "[test] the relations are listed %s the retry was due; the section says: %s\n",
                 *opened->listed < opened->due ? "before" : "after", status_of(data).c_str());
    for (const auto& it : data->pane.tab_row.state.tabs.items)
      std::fprintf(stderr, "[test] a tab reads: %s (of %s)\n", it.value.caption.shown.c_str(),
                   it.value.caption.text.c_str());
    return true;
  };
  std::vector<Step> steps = open_data();
  steps.push_back({[](ui_shell::App&) { return click(kTabDefine); }, true,
                   announced("the Data section saying the store fails", retrying), 30});
  steps.push_back({nullptr, true, announced("the catalogue's retry waiting more than 6 s", waits_long), 30});
  steps.push_back({[opened](ui_shell::App& app) {
                     opened->at = machine_shell::now_ms(std::chrono::system_clock::now());
                     opened->due = opened->at + retry_wait(app).value_or(0);
                     return click(kTabData);
                   },
                   true, announced("the store answering well", healed), 10});
  steps.push_back({nullptr, true, announced("the relations in the rail", listed), 10});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] while the store fails the section says: The data store's catalogue could not be loaded "
              "\u2014 retrying\u2026\n(.|\n)*\\[test\\] the relations are listed before the retry was due; the "
              "section says: 400 rows \u00b7 [0-9]+ ms \u00b7 as [a-z_]+\n"
              "\\[test\\] a tab reads: entry \\(of entry\\)\n");
  if (owner_) {
    EXPECT_GE(cut_answers_.load(), 4u);
  }
}

// The store's first query and description answered badly, the catalogue
// well, until the child has seen both failures.
class DataFirstAnswersRun : public seen_mark::ProxiedRun {
 protected:
  DataFirstAnswersRun()
      : ProxiedRun("TAVRIN_DATA_FIRST_DIR", "data-first-answers-run", "TAVRIN_DATA_FIRST_REST",
                   "TAVRIN_DATA_FIRST_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-data-first");
    spoil_tool_answers(*backend_, [this](const fake_backend::Recorded& r, fake_backend::Route& route) {
      if (!spoil_) return;
      if (r.body.find("\"vaskQuery\"") != std::string::npos) {
        ++spoilt_;
        route.close_abruptly = true;  // "Empty reply from server"
      } else if (r.body.find("\"vaskDescribe\"") != std::string::npos) {
        ++spoilt_;
        route.body = test_support::cut(route.body);  // an answer that does not read
      }
    });
    const fs::path dir = dir_;
    proxy_and_hand_over([this, dir] {
      spoil_ = false;
      seen_mark::mark_healed(dir);
    });
  }
  std::atomic<bool> spoil_{true};
  std::atomic<std::size_t> spoilt_{0};
};

// The data slot's model, whether or not the section is open.
template <class F>
auto with_adapter(ui_shell::App& app, F f) {
  auto feed = client(app, "test").data->feed()->borrow();
  return f(feed->adapter);
}

// Opened after the store came back, the section shows the first table's
// rows keyed by the description, and no failure is left on it.
TEST_F(DataFirstAnswersRun, OpeningTheSectionAsksAgainForTheFirstQueryAndDescriptionAFaultLost) {
  const fs::path dir = dir_;
  // Both failures reached the model before the user opened the section.
  const auto both_failed = [dir](ui_shell::App& app) {
    if (!client(app, "test").data || data_section(app) != nullptr) return false;
    return with_adapter(app, [&](const agentdata_pane::DataAdapter& a) {
      const auto tab = a.active_tab();
      const agentdata_pane::TabQueryState* st = tab ? a.state(*tab) : nullptr;
      const auto described = std::find_if(a.notices().begin(), a.notices().end(),
                                          [](const std::string& n) { return n.starts_with("Describe failed"); });
      if (st == nullptr || !st->message || described == a.notices().end()) return false;
      std::fprintf(stderr, "[test] while the store failed the first table said: %s\n[test] and a notice: %.40s\n",
                   st->message->text.c_str(), described->c_str());
      seen_mark::mark_seen(dir);
      return true;
    });
  };
  const auto healed = [dir](ui_shell::App&) { return seen_mark::healed(dir); };
  // The first table's rows at rest, keyed by the schema's description.
  const auto rows_shown = [](ui_shell::App& app) {
    studio::DataSection* data = data_section(app);
    if (!drawn(data) || data->slot()->busy()) return false;
    auto feed = data->slot()->feed()->borrow();
    const agentdata_pane::DataAdapter& a = feed->adapter;
    const auto tab = a.active_tab();
    const agentdata_pane::TabQueryState* st = tab ? a.state(*tab) : nullptr;
    if (st == nullptr || !st->rows || a.tab_phase(*tab) != agentdata_pane::TabPhase::Fresh || !feed->in_flight.empty())
      return false;
    if (!st->key_columns || !st->rows->keys || st->rows->keys->empty()) return false;
    std::string notices;
    for (const std::string& n : a.notices()) notices += (notices.empty() ? "" : "; ") + n;
    std::fprintf(stderr, "[test] the section shows %zu rows of %s keyed by %s; the status says: %s; notices: %s\n",
                 st->rows->row_count(), a.tab(*tab)->title.c_str(), st->rows->keys->front().c_str(),
                 status_of(data).c_str(), notices.empty() ? "none" : notices.c_str());
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({nullptr, true, announced("the first query and description failing", both_failed), 30});
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true,
                   announced("the store answering well", healed), 10});
  steps.push_back(
      {[](ui_shell::App&) { return click(kTabData); }, true, announced("the Studio", deck_rests_on_studio)});
  steps.push_back({nullptr, true, announced("the first table's rows", rows_shown), 10});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] while the store failed the first table said: Empty reply from server\n"
              "\\[test\\] and a notice: Describe failed: unreadable server reply\n"
              "(.|\n)*\\[test\\] the section shows 400 rows of entry keyed by [a-z_]+; the status says: 400 rows "
              "\u00b7 [0-9]+ ms \u00b7 as [a-z_]+; notices: none\n");
  if (owner_) {
    EXPECT_GE(spoilt_.load(), 2u);
    // The section as a start without the fault shows it.
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("live-program-studio-data.png"));
  }
}

}  // namespace
}  // namespace tavrin_client::data_retry_run_test
