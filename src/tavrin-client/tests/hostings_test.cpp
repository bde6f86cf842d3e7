// The boot's checks once the window bodies and the deck are built: every
// hosting reads the application's feed, the assistants sit at the slots of
// their kinds and the boot record exists; the first check that does not
// hold stops the boot with its message.
#include <gtest/gtest.h>

#include "base/panic.hpp"
#include "hub-slot/hubcore.hpp"
#include "hub-slot/shell.hpp"
#include "hub/mock.hpp"
#include "mock_client_run.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/boot.hpp"
#include "tavrin-client/team_host.hpp"
#include "tavrin-client/teams_window_host.hpp"

namespace tavrin_client {
namespace {

// A record where every hosting reads the application's own objects.
Hostings sound_hostings() {
  static int team, agent, asset, data, wire, shell;
  Hostings h;
  h.team_feed = &team;
  h.teams_body = true;
  h.teams_body_feed = &team;
  h.agent_feed = h.run_feed = &agent;
  h.asset_slot = h.define_slot = &asset;
  h.data_slot = h.data_section_slot = &data;
  h.wire_slot = h.wire_section_slot = &wire;
  h.hub_shell = &shell;
  h.assistant_shells = {&shell, &shell};
  h.assistant_kinds = {0, 1};
  h.init = true;
  return h;
}

TEST(HostingChecks, EachBrokenHostingNamesItselfAndTheFirstOneWins) {
  static int other;
  EXPECT_EQ(hosting_fault(sound_hostings()), std::nullopt);
  struct Case {
    const char* what;
    void (*breaks)(Hostings&);
    std::string_view message;
  };
  const Case cases[] = {
      {"teams", [](Hostings& h) { h.teams_body_feed = &other; },
       "the Teams pane was built over a feed that is not the app's (the live swap must precede every hosting)"},
      {"run", [](Hostings& h) { h.run_feed = &other; },
       "the Studio's Run section was built over a feed that is not the app's (the live swap must precede every "
       "hosting)"},
      {"run section missing", [](Hostings& h) { h.run_feed = nullptr; },
       "the Studio's Run section was built over a feed that is not the app's (the live swap must precede every "
       "hosting)"},
      {"define", [](Hostings& h) { h.define_slot = &other; },
       "the Studio's Define section was built over an asset feed that is not the app's (the live swap must precede "
       "every hosting)"},
      {"data", [](Hostings& h) { h.data_section_slot = &other; },
       "the Studio's Data section was built over a data feed that is not the app's (the refused swap must precede "
       "every hosting)"},
      {"wire", [](Hostings& h) { h.wire_section_slot = &other; },
       "the Studio's Wire section was built over a wire feed that is not the app's (the live swap must precede every "
       "hosting)"},
      {"assistant over another shell", [](Hostings& h) { h.assistant_shells[1] = &other; },
       "an assistant was built over a feed that is not the app's (the live swap must precede every hosting)"},
      {"assistant missing", [](Hostings& h) { h.assistant_shells[0].reset(); },
       "an assistant was built over a feed that is not the app's (the live swap must precede every hosting)"},
      {"kinds swapped", [](Hostings& h) { h.assistant_kinds = {1, 0}; },
       "an assistant pane sits at a slot whose kind it does not speak"},
      {"no boot record", [](Hostings& h) { h.init = false; }, "just built"},
      {"teams and wire: teams first",
       [](Hostings& h) {
         h.teams_body_feed = &other;
         h.wire_section_slot = &other;
       },
       "the Teams pane was built over a feed that is not the app's (the live swap must precede every hosting)"},
  };
  for (const Case& c : cases) {
    Hostings h = sound_hostings();
    c.breaks(h);
    EXPECT_EQ(hosting_fault(h), std::optional<std::string_view>(c.message)) << c.what;
  }
  // The Teams body is optional: without it its feed is not checked.
  Hostings no_teams = sound_hostings();
  no_teams.teams_body = false;
  no_teams.teams_body_feed = nullptr;
  EXPECT_EQ(hosting_fault(no_teams), std::nullopt);
}

// The checks over a client whose bodies the boot's steps built: they hold,
// and a feed swapped after a body took its handle stops the boot.
struct BuiltBodies : testing_support::MockClientRun {
  BuiltBodies() : MockClientRun(false) {
    state->hub_shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
    state->hub_directory = hub_slot::make_directory_cell(state->people.directory);
    state->teams = make_team_host(nullptr);
    built = boot_assistant_windows(app, nullptr);
    teams = boot_teams_window(app);
  }
  std::string panic_of() {
    try {
      check_hostings(app, nullptr);
    } catch (const base::Panic& p) {
      return p.message();
    }
    return {};
  }
  std::array<bool, 2> built{};
  bool teams = false;
};

TEST_F(BuiltBodies, TheBootsOwnBodiesPassAndALateSwapStopsIt) {
  ASSERT_TRUE(built[0] && built[1] && teams);
  EXPECT_EQ(panic_of(), "") << "the bodies read the application's feeds";
  // A team feed swapped after the Teams body took its handle.
  const std::shared_ptr<TeamHost> kept = state->teams;
  state->teams = make_team_host(nullptr);
  EXPECT_EQ(panic_of(),
            "the Teams pane was built over a feed that is not the app's (the live swap must precede every hosting)");
  state->teams = kept;
  // A hub shell swapped after the assistants took theirs.
  state->hub_shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  EXPECT_EQ(panic_of(),
            "an assistant was built over a feed that is not the app's (the live swap must precede every hosting)");
}

}  // namespace
}  // namespace tavrin_client
