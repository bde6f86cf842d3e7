/*
 * Pins down the table of golden scenes and the run that the DASH_GOLDEN variables select from it.
 * The run tests hand their variables to GoldenRun::from_env as a map, so they share no state and
 * can run in any order. Its result has two layers: the outer one holds a refusal or a value, and
 * the value is an optional that stays empty when no scene was asked for. A scene's position in the
 * table is its identity, returned by the name lookup and kept in the run, so the numbers here
 * depend on the table's order.
 */
#include "tavrin-client/golden_run.hpp"

#include <gtest/gtest.h>

using namespace tavrin_client;
using Map = std::map<std::string, std::string, std::less<>>;

TEST(GoldenScenes, TableMatchesNamesAndSpellings) {
  auto scenes = golden_scenes();
  // A scene added or moved shifts the positions used below and in the lookup cases, and the list
  // of names in the refusal message has to follow.
  ASSERT_EQ(scenes.size(), 31u);
  EXPECT_EQ(scenes[10].name, "flat-path");
  EXPECT_EQ(scenes[14].name, "browser-win");
  EXPECT_TRUE(scenes[14].captures_browser_window);
  // The scenes that capture the event inspector's or the editor's window,
  // and only they, capture a window other than the main one or the browser's.
  using W = GoldenScene::Window;
  const std::pair<std::string_view, W> secondary[] = {{"event-inspector", W::Inspector},
                                                        {"event-inspector-changes", W::Inspector},
                                                        {"event-inspector-data", W::Inspector},
                                                        {"event-inspector-summary", W::Inspector},
                                                        {"editor-view", W::Editor},
                                                        {"asset-editor", W::Editor}};
  for (const GoldenScene& s : scenes) {
    // Main is the expectation for a scene not listed above, browser-win included: that one is told
    // apart by captures_browser_window alone, and the two marks must not be set together.
    W want = W::Main;
    for (const auto& [name, w] : secondary)
      if (s.name == name) want = w;
    EXPECT_EQ(s.captured_window, want) << s.name;
    if (want != W::Main) {
      EXPECT_FALSE(s.captures_browser_window) << s.name;
    }
  }
  for (std::size_t i = 0; i < scenes.size(); ++i)
    EXPECT_EQ(scenes[i].running, i == 1 || i == 3 || i == 4 || i == 20) << i;
  EXPECT_EQ(scenes[1].running_step, GoldenStep::Kind::AutoRotate);
  EXPECT_EQ(scenes[1].running_frames, 90u);
  EXPECT_EQ(scenes[9].acts[0], GoldenStep::Kind::Deck);
  EXPECT_EQ(scenes[9].deck_slide, 2u);

  // Outer blanks, case and the choice of separator don't matter, and the separator may be left
  // out: "  Flat_Path  " and "flatpath" both give 10. A blank inside is no separator, and the
  // whole name has to match, so "flat_focus2" finds nothing.
  struct Case {
    const char* value;
    std::optional<std::uint8_t> want;
  } cases[] = {{"  Flat_Path  ", 10}, {"FLIP", 4}, {"flatpath", 10}, {"ring", 0}, {"flat-focus", 15},
               {"flat path", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"flat_focus2", std::nullopt},
               {"Event_Inspector_Changes", 25}, {"asseteditor", 27},
               {"event_inspector_data", 29}};
  for (const auto& c : cases) EXPECT_EQ(golden_scene_index(c.value), c.want) << c.value;
}

TEST(GoldenRun, FromEnvDefaults) {
  // An unset variable is no error: the call succeeds with an empty optional.
  EXPECT_EQ(GoldenRun::from_env(os::Env::from_map({})).value(), std::nullopt);
  // Bytes that are not UTF-8 name no scene: refused (exit 2), never a run on
  // the fixed clock with no scene to end it.
  auto not_utf8 = GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", "ring\xFF"}}));
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().exit_code, 2);
  // Only the text before the bad byte and the start of the scene list are compared, which leaves
  // open how that byte is printed.
  EXPECT_TRUE(not_utf8.error().message.starts_with("[golden] DASH_GOLDEN=\"ring")) << not_utf8.error().message;
  EXPECT_NE(not_utf8.error().message.find("is not a scene (ring | "), std::string::npos) << not_utf8.error().message;

  auto run = GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", "hub"}}));
  // Both layers must hold before the double dereference below, hence an ASSERT.
  ASSERT_TRUE(run && *run);
  const GoldenRun& g = **run;
  EXPECT_EQ(g.scene, 8);
  EXPECT_EQ(g.dir, ".");
  EXPECT_EQ(g.hold, 0u);
  EXPECT_EQ(g.state.text(), "Boot");
  EXPECT_EQ(g.step, std::chrono::nanoseconds(16'667'000));
  EXPECT_EQ(g.settle_seconds, 5.0f);
  EXPECT_FALSE(g.capture_requested || g.captured || g.previous_revision || g.last_written_path || g.deadline);
}

TEST(GoldenRun, DirAndHold) {
  auto dir_of = [](std::string v) {
    return (*GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", "ring"}, {"DASH_GOLDEN_DIR", v}}))).value().dir;
  };
  EXPECT_EQ(dir_of(""), ".");
  // Unlike a scene name, a directory keeps its outer blanks; only an empty one becomes ".".
  EXPECT_EQ(dir_of(" out "), " out ");

  // A hold that doesn't parse gives 0 and no refusal. The largest 32-bit value is kept, and one
  // more falls to 0 instead of being clamped.
  struct Case {
    const char* value;
    std::uint32_t want;
  } cases[] = {{"+5", 5}, {"-5", 0}, {"5 ", 0}, {"a", 0}, {"", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}};
  for (const auto& c : cases) {
    auto run = GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", "ring"}, {"DASH_GOLDEN_HOLD", c.value}}));
    EXPECT_EQ((*run)->hold, c.want) << c.value;
  }
}

TEST(GoldenRun, UnknownSceneRefusesWithExitTwoOnStandardError) {
  auto r = GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", "flat path"}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().exit_code, 2);
  EXPECT_EQ(r.error().channel, RefusalChannel::StderrOnly);
  EXPECT_EQ(r.error().message,
            "[golden] DASH_GOLDEN=\"flat path\" is not a scene (ring | spin | flat | segue | flip | flat-return | "
            "browser | browser-row | hub | studio | flat-path | modal | rail-tip | dialog | browser-win | flat-focus | "
            "studio-wire | studio-wire-menu | share | share-search | access-picker | studio-define | studio-run | studio-data | "
            "event-inspector | event-inspector-changes | editor-view | asset-editor | asset-commit | "
            "event-inspector-data | event-inspector-summary)");
  // Set but blank is refused, whereas unset means no golden run.
  auto blank = GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", " \t"}}));
  ASSERT_FALSE(blank);
  // The value is quoted with its tab escaped as two characters, which makes this prefix exactly 30
  // long.
  EXPECT_EQ(blank.error().message.substr(0, 30), "[golden] DASH_GOLDEN=\" \\t\" is ");
}

TEST(GoldenText, StatesAndSteps) {
  EXPECT_EQ(GoldenState{GoldenState::Settling{2}}.text(), "Settling(2)");
  EXPECT_EQ(GoldenState{GoldenState::Holding{3}}.text(), "Holding(3)");
  EXPECT_EQ(GoldenState{GoldenState::Running{0}}.text(), "Running(0)");
  EXPECT_EQ(GoldenState{GoldenState::Done{}}.text(), "Done");
  EXPECT_EQ(GoldenStep{GoldenStep::Kind::SelectFirst}.text(), "SelectFirst");
  EXPECT_EQ(GoldenStep::deck(1).text(), "Deck(1)");
  EXPECT_EQ(GoldenStep::fail("no \"frame\"").text(), "Fail(\"no \\\"frame\\\"\")");
}

TEST(GoldenRun, CapturePathAndBootLine) {
  auto spin = (*GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", "spin"}, {"DASH_GOLDEN_DIR", "out"}}))).value();
  EXPECT_EQ(spin.capture_path(1.25), "out/spin@1.25.png");
  // The number always gets two decimals, so 2.0 becomes "@2.00", and the step of 16,667,000 ns
  // prints as 0.0167 s.
  EXPECT_EQ(spin.boot_line(2.0),
            "[golden] scene spin (a running dump at a fixed frame) -> out/spin@2.00.png (fixed dt 0.0167 s; the "
            "animation ledger is NOT the R11 gate's on this run)");
  // The path takes the table's spelling, not the one typed, and "settled" replaces "running"
  // because scene 10 is not a running one.
  auto flat = (*GoldenRun::from_env(os::Env::from_map(Map{{"DASH_GOLDEN", "Flat_Path"}}))).value();
  EXPECT_EQ(flat.boot_line(1.0),
            "[golden] scene flat-path (a settled dump) -> ./flat-path@1.00.png (fixed dt 0.0167 s; the animation "
            "ledger is NOT the R11 gate's on this run)");
}
