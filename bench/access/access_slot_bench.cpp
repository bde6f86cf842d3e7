// The access slot and its lookups: the idle team-slot pump over a settled
// mock (time and heap allocations per pump; the target is none), one
// keystroke's suggestions over 10,000 people and 500 teams (target under
// 2 ms), the people list of 10,000 people, and a mock round trip (an intent
// applied, answered and folded into the model in one wake).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "access-core/lookups.hpp"
#include "alloc_count.hpp"
#include "fakes.hpp"
#include "team-slot/feed.hpp"

namespace {

using namespace team_slot_test;

// Names cycle through eight first names while the principal and the number follow the index, so i
// = 12 gives "Élise Person12" (12 % 8 = 4) with principal person12. many_teams builds its member
// principals from the same pattern, so the two patterns must stay alike for members to match
// people in the directory.
identity_core::Directory many_people(std::size_t n) {
  std::vector<identity_core::User> users;
  users.reserve(n);
  static constexpr const char* kFirst[] = {"Ann", "Bo", "Carl", "Dana", "\xC3\x89lise", "Farid", "Greta", "Hiro"};
  for (std::size_t i = 0; i < n; ++i) {
    identity_core::User u;
    u.principal = identity_core::Principal::user(fmt::format("person{}@tavrin.example", i));
    u.name = fmt::format("{} Person{}", kFirst[i % 8], i);
    u.display = u.name;
    users.push_back(std::move(u));
  }
  identity_core::Directory d;
  d.apply(identity_core::directory_event::Users{std::move(users)});
  return d;
}

// Ids start at 1 while names start at 0: the team with id 3 is "Desk 2". `people` must not be
// zero, because member numbers are taken modulo it, and it should equal the size of the directory
// used beside the teams.
std::vector<access_core::Team> many_teams(std::size_t n, std::size_t people) {
  std::vector<access_core::Team> teams;
  for (std::size_t t = 0; t < n; ++t) {
    access_core::Team team;
    team.name = fmt::format("Desk {}", t);
    team.id = static_cast<access_core::TeamId>(t + 1);
    team.admins = t == 0;
    // Twenty members, 11 apart, starting at a different offset per team: t = 2 gives 74, 85, up to
    // 283. With 10,000 people the last team starts at 18,463 and wraps to 8,463. Members within a
    // team stay distinct there, since the largest step, 209, is below 10,000; a much smaller
    // `people` could repeat some.
    for (std::size_t m = 0; m < 20; ++m)
      team.members.push_back(access_core::Principal::user(fmt::format("person{}@tavrin.example", (t * 37 + m * 11) % people)));
    teams.push_back(std::move(team));
  }
  return teams;
}

void BM_TeamSlotIdlePump(benchmark::State& state) {
  auto feed = TeamFeed::seeded_mock();
  TeamSlot slot(feed);
  FakeHost host;
  FakeWorld world;
  // The world holds the host's address, so the host has to outlive the pumps.
  world.hosts = {&host};
  world.people = many_people(7);
  // These pumps do the first-time work before the allocation baseline is read; otherwise start-up
  // allocations would be spread over the idle figure.
  slot.pump(world, 0);
  slot.pump(world, 1);
  std::int64_t now = 2;
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) slot.pump(world, now++);
  // The right side of an assignment is evaluated first, so the node the counter map allocates for
  // this name is not in the count.
  state.counters["allocs/pump"] =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
  // If work were still waiting here, the loop would have timed something other than idle pumps, so
  // the run is reported as an error instead of a figure.
  if (feed->has_work()) state.SkipWithError("the mock should be idle");
}
BENCHMARK(BM_TeamSlotIdlePump)->Unit(benchmark::kMicrosecond);

// One keystroke's search, per typed text (argument: which of kTyped).
constexpr const char* kTyped[] = {"e", "el", "\xC3\xA9li", "desk 4", "person12", "gre"};

void BM_KeystrokeSuggestions10kPeople500Teams(benchmark::State& state) {
  // The library may enter this function several times per argument to settle the iteration count.
  // Statics build the people, teams and index once for all of those entries, and the index must
  // come after the directory it is built from.
  static const identity_core::Directory dir = many_people(10'000);
  static const auto teams = many_teams(500, 10'000);
  static const access_core::PeopleIndex index = access_core::PeopleIndex::build(dir);  // once per directory revision
  const std::vector<access_core::AccessHolder> holders = {{access_core::Principal::of_team(3), std::nullopt, 1}};
  const char* typed = kTyped[state.range(0)];
  std::size_t found = 0;
  for (auto _ : state) {
    // The suggestion list shows six candidates.
    const auto c = access_core::search_candidates(typed, true, true, teams, index, holders, 6);
    found = c.size();
    benchmark::DoNotOptimize(c.data());
  }
  state.SetLabel(typed);
  state.counters["candidates"] = static_cast<double>(found);
}
// DenseRange includes both ends, so 0 to 5 covers the six texts of kTyped by index; argument 2
// types "éli". A text added there is not run until the range is raised, and a range past the array
// would read out of bounds.
BENCHMARK(BM_KeystrokeSuggestions10kPeople500Teams)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// Every candidate of a one-letter query (no limit), for comparison.
void BM_AllCandidatesOneLetter(benchmark::State& state) {
  static const identity_core::Directory dir = many_people(10'000);
  static const auto teams = many_teams(500, 10'000);
  static const access_core::PeopleIndex index = access_core::PeopleIndex::build(dir);
  // Besides the missing limit, the holder list is empty here, so this differs from the keystroke
  // run in two ways.
  for (auto _ : state) benchmark::DoNotOptimize(access_core::search_candidates("e", true, true, teams, index, {}));
}
BENCHMARK(BM_AllCandidatesOneLetter)->Unit(benchmark::kMicrosecond);

void BM_PeopleRows10k(benchmark::State& state) {
  const identity_core::Directory dir = many_people(10'000);
  const auto teams = many_teams(500, 10'000);
  const access_core::PeopleIndex index = access_core::PeopleIndex::build(dir);
  // The empty query leaves no text to narrow the list by, and the index is already built, so its
  // cost shows only in BM_PeopleIndexBuild10k.
  for (auto _ : state) benchmark::DoNotOptimize(access_core::people_rows("", teams, index));
}
BENCHMARK(BM_PeopleRows10k)->Unit(benchmark::kMillisecond);

void BM_PeopleIndexBuild10k(benchmark::State& state) {
  const identity_core::Directory dir = many_people(10'000);
  for (auto _ : state) benchmark::DoNotOptimize(access_core::PeopleIndex::build(dir));
}
BENCHMARK(BM_PeopleIndexBuild10k)->Unit(benchmark::kMillisecond);

void BM_MockRoundTripOneWake(benchmark::State& state) {
  auto feed = TeamFeed::seeded_mock();
  TeamSlot slot(feed);
  FakeWorld world;
  slot.pump(world, 0);
  // Index 5 needs at least six seeded people.
  const auto person = access_core::Principal::user(access_mock::seed_people()[5].principal.text);
  // Adding and removing the same person in turn brings team 2 back to where it was after every
  // second iteration, so membership does not grow with the iteration count.
  bool add = true;
  std::int64_t now = 1;
  for (auto _ : state) {
    if (add) feed->model.apply_intent(access_pane::intent::AddMember{person, 2});
    else feed->model.apply_intent(access_pane::intent::RemoveMember{person, 2});
    add = !add;
    slot.pump(world, now++);  // sent, answered and applied in this wake
    // Both lists must be empty after the single pump. An intent left in either would carry over
    // into the next iteration, and the time would no longer be that of one whole round trip.
    if (!feed->model.in_flight.empty() || !feed->model.pending.empty()) state.SkipWithError("not answered in one wake");
  }
}
BENCHMARK(BM_MockRoundTripOneWake)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
