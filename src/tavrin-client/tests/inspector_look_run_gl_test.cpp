// The event inspector's window in the dark look: the real client in mock
// mode, the look switched with the "t" key on the main window, then the
// golden scene "event-inspector" (the Hub's first shown message's id
// pressed). The inspector takes the derived hub look, as the assistant
// windows' hub hostings do: its ground is the dark palette's raised colour,
// not the plain window colour (golden docs/event-inspector-dark.png, the
// title strip painted over as the scene's light picture has it).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "scripted_client.hpp"
#include "tavrin-client/client_app.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace inspector_look_run {

using namespace scripted_client;
using ui_shell::ShellInputEvent;

class InspectorLookRun : public RunFolder {
 protected:
  InspectorLookRun() : RunFolder("TAVRIN_INSPECTOR_LOOK_DIR", "inspector-look") {}
};

TEST_F(InspectorLookRun, TheInspectorInTheDarkLookLiesOnTheHubsGround) {
  const auto dark = [](ui_shell::App& app) {
    const ClientApp& c = client(app, "test");
    if (c.theme_index == nullptr || *c.theme_index % 3 != 1) return false;
    std::fprintf(stderr, "[test] the look is dark\n");
    return true;
  };
  EXPECT_EXIT(run_client_within(120, dir_, "event-inspector",
                                {{[](ui_shell::App&) { return std::vector<ShellInputEvent>{key("t", true), key("t", false)}; },
                                  true},
                                 {nullptr, true, dark, 10}}),
              ::testing::ExitedWithCode(0), "\\[test\\] the look is dark\n(.|\n)*event-inspector@1\\.00\\.png written");
  if (!owner_) return;
  const program_run::UnsteadyArea title[] = {{0, 0, 560, 34}};
  program_run::expect_steady_capture((dir_ / "event-inspector@1.00.png").string(),
                                     ui_paint_testing::docs_picture("event-inspector-dark.png"), 560, 460, title);
}

}  // namespace inspector_look_run
}  // namespace tavrin_client
