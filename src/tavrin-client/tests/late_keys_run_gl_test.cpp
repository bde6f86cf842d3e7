// The real client in a LIVE run against the fake-backend program's default
// worlds, with the data store's description of a schema held back by the
// service until the Data section shows the schema's first page: the Studio
// by its rail entry and the Data tab by a click, as a user opens them, the
// timelog entries first labelled by their numbers ("#1", "#2", ...), and
// once the description lands by their keys ("1", "2", ...), so the section
// ends as it does when the description comes first (the same golden,
// docs/live-program-studio-data.png, with the schema's versions listed).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data-slot/slot.hpp"
#include "deck_slides.hpp"
#include "fake_backend.hpp"
#include "program_run.hpp"
#include "served_run.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::late_keys_run_test {
namespace {

using namespace scripted_client;
using namespace std::chrono_literals;
using served_run::At;
using served_run::click;

constexpr At kRailStudio{42, 531}, kTabData{754, 24};

// The child's word that the section shows the first page by row numbers;
// until then the service holds every description of a schema back.
constexpr const char* kNumberedSeen = "numbered-seen";

bool timelog_described(studio::DataSection& section) {
  return section.slot()->feed()->borrow()->adapter.described().contains("timelog");
}

// The labels of the first rows the results grid shows ("" while none).
std::string first_labels(const agentdata_pane::DataPane& pane) {
  const agentdata_pane::RowModel* model = pane.shown_model();
  if (model == nullptr || !model->rows || model->rows->empty()) return {};
  std::string out;
  for (std::size_t i = 0; i < model->rows->size() && i < 3; ++i) out += (i ? ", " : "") + (*model->rows)[i].key;
  return out;
}

// Every shown row is labelled by its key (none by its number).
bool all_keyed(const agentdata_pane::DataPane& pane) {
  const agentdata_pane::RowModel* model = pane.shown_model();
  if (model == nullptr || !model->rows || model->rows->empty()) return false;
  for (const agentdata_pane::ResultRow& r : *model->rows)
    if (r.key == "#" + std::to_string(r.position + 1)) return false;
  return true;
}

class LateKeysRun : public served_run::ServedRun {
 protected:
  LateKeysRun()
      : ServedRun("TAVRIN_LATE_KEYS_RUN_DIR", "late-keys-run", "TAVRIN_LATE_KEYS_RUN_REST",
                  "TAVRIN_LATE_KEYS_RUN_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-late-keys-run");
    // The data store's tools answer as the worlds do, but a description
    // waits (on its connection's thread; the client's other requests go on
    // on theirs) until the child has seen the numbered rows.
    auto tools = backend_->take_answer("POST", "/api/mcp");
    ASSERT_TRUE(tools) << "no world answers the tools";
    const fs::path seen = dir_ / kNumberedSeen;
    backend_->answer("POST", "/api/mcp", [tools = *tools, seen, this](const fake_backend::Recorded& r) {
      if (r.body.find("\"vaskDescribe\"") != std::string::npos) {
        held_.fetch_add(1);
        const auto limit = std::chrono::steady_clock::now() + 100s;
        std::error_code ec;
        while (!stopping_.load() && !fs::exists(seen, ec) && std::chrono::steady_clock::now() < limit)
          std::this_thread::sleep_for(20ms);
      }
      return tools(r);
    });
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    stopping_.store(true);
    stop_serving();
    RunFolder::TearDown();
  }

  std::atomic<bool> stopping_{false};
  std::atomic<int> held_{0};  // descriptions asked for and held
};

TEST_F(LateKeysRun, RowsFirstShownByNumberAreLabelledByTheirKeysOnceTheDescriptionLands) {
  const fs::path seen = dir_ / kNumberedSeen;
  // The Data tab is clicked with the description still held.
  const auto studio_rests_undescribed = [](ui_shell::App& app) {
    if (!deck_rests_on_studio(app)) return false;
    ClientRoot* root = client_root(app.roots[0]);
    auto* body = dynamic_cast<studio::Studio*>(root->deck->deck().slide(root->deck->studio()));
    return body != nullptr && body->data() != nullptr && !timelog_described(*body->data());
  };
  // The first page shown by row numbers, the description not in: the
  // service may send it now.
  const auto numbered_shown = [seen](ui_shell::App& app) {
    studio::DataSection* data = data_section(app);
    if (data == nullptr || timelog_described(*data)) return false;
    const std::string labels = first_labels(data->pane);
    if (labels.empty()) return false;
    std::fprintf(stderr, "[test] before the description: %s\n", labels.c_str());
    std::ofstream(seen) << "seen\n";
    return true;
  };
  // The description in, nothing on its way, every row labelled by its key.
  const auto keyed_shown = [](ui_shell::App& app) {
    studio::DataSection* data = data_section(app);
    if (data == nullptr || data->slot()->busy() || !timelog_described(*data)) return false;
    if (!data->slot()->feed()->borrow()->in_flight.empty() || !all_keyed(data->pane)) return false;
    std::fprintf(stderr, "[test] after the description: %s\n", first_labels(data->pane).c_str());
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true, {}, 90});
  steps.push_back({[](ui_shell::App&) { return click(kTabData); }, true, studio_rests_undescribed, 240});
  steps.push_back({nullptr, true, numbered_shown, 30});
  steps.push_back({nullptr, true, keyed_shown, 120});
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] before the description: #1, #2, #3\n(.|\n)*\\[test\\] after the description: 1, 2, 3\n");
  if (owner_) {
    EXPECT_GE(held_.load(), 1);
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("live-program-studio-data.png"));
  }
}

}  // namespace
}  // namespace tavrin_client::late_keys_run_test
