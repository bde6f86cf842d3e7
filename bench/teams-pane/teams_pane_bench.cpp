// The Teams pane and its window: a full rebuild of the list and of a team's
// page over 200 teams of 500 members each, the directory fingerprint of
// 10,000 people, and an idle frame of the open window (its sync, bounds,
// look, prepare and paint steps with nothing changed: the target is no
// allocation and no text laid out, so nothing is prepared or painted again
// and the label, list and page builds stay put).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "alloc_count.hpp"
#include "teams-window/teams_window.hpp"
#include "teams_fixture.hpp"

namespace {

using access_pane::testing::RecordingPaint;

identity_core::Directory many_people(std::size_t n) {
  std::vector<identity_core::User> users;
  users.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    identity_core::User u;
    u.principal = identity_core::Principal::user(fmt::format("person{}@tavrin.example", i));
    u.name = fmt::format("Person {}", i);
    u.display = u.name;
    users.push_back(std::move(u));
  }
  identity_core::Directory d;
  d.apply(identity_core::directory_event::Me{users.front()});
  d.apply(identity_core::directory_event::Users{std::move(users)});
  return d;
}

access_core::event::Teams many_teams(std::size_t teams, std::size_t members, std::size_t people) {
  access_core::event::Teams ev;
  ev.is_admin = true;
  for (std::size_t t = 0; t < teams; ++t) {
    access_core::Team team;
    team.name = fmt::format("Desk {}", t);
    team.id = static_cast<access_core::TeamId>(t + 1);
    team.admins = t == 0;
    team.can_edit_members = team.can_manage_team = true;
    for (std::size_t m = 0; m < members; ++m)
      team.members.push_back(access_core::Principal::user(fmt::format("person{}@tavrin.example", (t * 37 + m) % people)));
    ev.teams.push_back(std::move(team));
  }
  return ev;
}

void BM_TeamsPaneRebuild200x500(benchmark::State& state) {
  auto& fonts = test_fonts();
  const identity_core::Directory directory = many_people(10000);
  access_pane::AccessAdapter model;
  model.apply_event(many_teams(200, 500, 10000));
  access_pane::TeamsPane pane(fonts);
  pane.layout({0, 0, 900, 580}, fonts);
  pane.select(7);
  pane.rebuild(model, directory, fonts);
  for (auto _ : state) {
    ++model.teams_revision;  // a new listing: the model copy, the list and the page again
    pane.rebuild(model, directory, fonts);
    benchmark::DoNotOptimize(pane.page_rows().size());
  }
  state.counters["list_rows"] = static_cast<double>(pane.list_rows().size());
  state.counters["page_rows"] = static_cast<double>(pane.page_rows().size());
}
BENCHMARK(BM_TeamsPaneRebuild200x500)->Unit(benchmark::kMillisecond);

void BM_DirectoryFingerprint10k(benchmark::State& state) {
  const identity_core::Directory directory = many_people(10000);
  for (auto _ : state) benchmark::DoNotOptimize(access_pane::directory_fingerprint(directory));
}
BENCHMARK(BM_DirectoryFingerprint10k)->Unit(benchmark::kMicrosecond);

void BM_TeamsWindowIdleFrame(benchmark::State& state) {
  auto& fonts = test_fonts();
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = access_pane::testing::seeded_directory();
  teams_window::TeamsWindow w(feed, &directory, fonts);
  w.set_native(true);
  w.open();
  const teams_window::WindowLook look{ui_paint::Theme::light(), 1, 1};
  RecordingPaint painter;
  // The window's frame as its host runs it: the model's pump, then the
  // window's steps; painted only when they asked for it.
  std::uint64_t painted = 0;
  const auto frame = [&] {
    {
      auto f = feed->borrow();
      f->model.pump(*f->backend, 0);
    }
    if (w.frame(1.f / 60, {0, 0, 900, 620}, look, 1, fonts)) {
      painter.calls.clear();
      w.paint(painter, fonts);
      ++painted;
    }
  };
  for (int i = 0; i < 4; ++i) frame();
  for (const auto& t : feed->borrow()->model.teams)
    if (t.name == "quant") w.show_team(t.id);
  for (int i = 0; i < 60; ++i) frame();  // the fade settles
  const auto labels = w.pane().label_builds(), lists = w.pane().list_builds(), pages = w.pane().page_builds();
  const std::uint64_t before = bench_support::allocations();
  painted = 0;
  for (auto _ : state) frame();
  state.counters["allocs/frame"] =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
  state.counters["painted"] = static_cast<double>(painted);
  state.counters["label_builds"] = static_cast<double>(w.pane().label_builds() - labels);
  state.counters["rebuilds"] =
      static_cast<double>(w.pane().list_builds() - lists + w.pane().page_builds() - pages);
}
BENCHMARK(BM_TeamsWindowIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
