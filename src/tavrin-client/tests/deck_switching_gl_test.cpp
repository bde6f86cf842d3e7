// The real client in mock mode, in a child process of this test, its main
// window switched between the deck's slides by clicks on the launcher
// entries along the rail, as a user does:
//  - Hub, then Studio, then Dashboard: the deck comes to rest on slide 1,
//    then 2, then back on the dashboards, and the program exits 0;
//  - Hub alone: the scripted run's capture shows the Hub slide beside the
//    rail with its entry highlighted (docs/deck-launcher-hub.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gpu/testing/png.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"
#include "ui-paint/testing/golden.hpp"

#include "deck_slides.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"

namespace tavrin_client {
namespace {

using namespace scripted_client;
using ui_shell::ShellInputEvent;

class DeckSwitching : public RunFolder {
 protected:
  DeckSwitching() : RunFolder("TAVRIN_DECK_SWITCHING_DIR", "deck-switching") {}
};

// A click in the middle of the rail's entry labelled `label`.
std::function<std::vector<ShellInputEvent>(ui_shell::App&)> click_rail(std::string label) {
  return [label](ui_shell::App& app) -> std::vector<ShellInputEvent> {
    using K = ShellInputEvent::Kind;
    const dashboard::Viewer& v = main_dashboards(app)->viewer();
    const dashboard::RailLayout layout = v.rail_layout();
    for (std::size_t i = 0; i < v.rail_items.size() && i < layout.rects.size(); ++i) {
      if (v.rail_items[i].label != label) continue;
      const ui_paint::Rect r = layout.rects[i];
      const float x = r.x + r.width / 2, y = r.y + r.height / 2;
      return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
    }
    ADD_FAILURE() << "no rail entry " << label;
    return {};
  };
}

// The deck rests on `slide`: no capture awaited, nothing moving.
std::function<bool(ui_shell::App&)> resting_on(std::uint64_t slide) {
  return [slide](ui_shell::App& app) {
    const document_host::Deck* deck = main_deck(app);
    return deck && !deck->pending() && !deck->transition() && deck->current() == slide;
  };
}

// Writes where the deck rests and which rail entry is highlighted.
std::vector<ShellInputEvent> say_deck(ui_shell::App& app) {
  const document_host::Deck* deck = main_deck(app);
  const auto highlight = main_dashboards(app)->viewer().rail_current;
  std::fprintf(stderr, "[test] deck rests on %llu, the rail highlights %s\n",
               static_cast<unsigned long long>(deck ? deck->current() : 99),
               highlight ? main_dashboards(app)->viewer().rail_items[*highlight].label.c_str() : "nothing");
  return {};
}

TEST_F(DeckSwitching, TheRailsEntriesMoveTheDeckToEachSlideAndBack) {
  EXPECT_EXIT(run_client(dir_, "ring",
                         {{click_rail("Hub"), true},
                          {say_deck, true, resting_on(1)},
                          {click_rail("Studio"), true},
                          {say_deck, true, resting_on(2)},
                          {click_rail("Dashboard"), true},
                          {say_deck, true, resting_on(0)}}),
              ::testing::ExitedWithCode(0),
              "deck rests on 1, the rail highlights Hub.*deck rests on 2, the rail highlights Studio.*"
              "deck rests on 0, the rail highlights Dashboard.*ring@1\\.00\\.png written");
}

TEST_F(DeckSwitching, TheHubSlideShowsBesideTheRail) {
  EXPECT_EXIT(run_client(dir_, "ring", {{click_rail("Hub"), true}, {say_deck, true, resting_on(1)}}),
              ::testing::ExitedWithCode(0), "deck rests on 1.*ring@1\\.00\\.png written: 1600x900");
  // The whole window against the picture, its clock line left out.
  program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                              ui_paint_testing::docs_picture("deck-launcher-hub.png"));
}

}  // namespace
}  // namespace tavrin_client
