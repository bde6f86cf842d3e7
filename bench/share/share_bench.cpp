// The Share dialog and the modal host that carries it: one frame's layout,
// prepare and paint with 1,000 people holding access; one keystroke in the
// "Add people and teams" search to its suggestions with 10,000 people and
// 500 teams (target under 2 ms); and the idle costs that every frame and
// every slot pump pay, the modal host's prepare and the access step over a
// settled mock (target: no allocation).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "alloc_count.hpp"
#include "host_fixture.hpp"
#include "teams_fixture.hpp"

namespace {

using access_pane::testing::RecordingPaint;
using modal_host::testing::Host;
using modal_host::testing::kWindow;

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
  d.apply(identity_core::directory_event::Me{users.front()});
  d.apply(identity_core::directory_event::Users{std::move(users)});
  return d;
}

std::vector<access_core::Team> many_teams(std::size_t n, std::size_t people) {
  std::vector<access_core::Team> teams;
  for (std::size_t t = 0; t < n; ++t) {
    access_core::Team team;
    team.name = fmt::format("Desk {}", t);
    team.id = static_cast<access_core::TeamId>(t + 1);
    team.admins = t == 0;
    for (std::size_t m = 0; m < 20; ++m)
      team.members.push_back(
          access_core::Principal::user(fmt::format("person{}@tavrin.example", (t * 37 + m * 11) % people)));
    teams.push_back(std::move(team));
  }
  return teams;
}

// A dialog open on a channel, its Watch in the model, the model holding
// `holders` people with access and `teams` teams.
struct OpenDialog {
  text_engine::FontSystem& fonts = test_fonts();
  identity_core::Directory directory;
  access_pane::AccessAdapter model;
  access_pane::ShareDialog dialog{fonts};

  OpenDialog(std::size_t people, std::size_t holders, std::size_t teams) : directory(many_people(people)) {
    model.apply_event(access_core::event::Teams{many_teams(teams, people), false});
    dialog.open(access_core::sharing::channel_texts("42", "desk"), fonts);
    for (const access_pane::AccessIntent& i : dialog.take_outbox()) model.apply_intent(i);
    std::vector<access_core::AccessHolder> hs;
    for (std::size_t i = 0; i < holders; ++i)
      hs.push_back({access_core::Principal::user(fmt::format("person{}@tavrin.example", i)), std::nullopt,
                    access_core::kViewer});
    model.apply_event(access_core::event::Grants{*model.watched, std::move(hs), false, true});
    dialog.refresh(model, directory, fonts);
    dialog.layout(kWindow, fonts);
    dialog.prepare(fonts, ui_paint::Palette{}, 1);
  }
};

void BM_SharePrepareAndPaint1000Rows(benchmark::State& state) {
  OpenDialog d(1'200, 1'000, 8);
  if (d.dialog.rows().size() < 1'000) state.SkipWithError("the dialog should list 1,000 holders");
  RecordingPaint painter;
  const ui_paint::Palette palette{};
  // A notch down, then up again, each frame: the grid records the rows it
  // shows every time (a settled dialog keeps its recording; that frame is
  // BM_ModalHostIdlePrepare/1).
  double notch = -1;
  for (auto _ : state) {
    const ui_paint::Rect list = d.dialog.list_rect();
    d.dialog.wheel(list.x + 20, list.y + 10, notch);
    notch = -notch;
    d.dialog.layout(kWindow, d.fonts);
    d.dialog.prepare(d.fonts, palette, 1);
    painter.calls.clear();
    d.dialog.paint(painter, palette);
    d.dialog.paint_overlay(painter, palette);
    benchmark::DoNotOptimize(painter.calls.data());
  }
  state.counters["calls"] = static_cast<double>(painter.calls.size());
}
BENCHMARK(BM_SharePrepareAndPaint1000Rows)->Unit(benchmark::kMicrosecond);

// One keystroke each iteration: typing the next character of "person12",
// or, once it is all typed, clearing it again, then the refresh that posts
// the query and lays the suggestions out.
void BM_ShareKeystrokeToSuggestions10kPeople500Teams(benchmark::State& state) {
  OpenDialog d(10'000, 3, 500);
  d.dialog.search.focused = true;
  // The people index is built once per directory revision, by the first
  // search: that one is not a keystroke's cost.
  d.dialog.key(access_pane::ShareKey::typed("p"), d.fonts);
  d.dialog.refresh(d.model, d.directory, d.fonts);
  d.dialog.key(access_pane::ShareKey::editing(ui_core::FieldKey::of(ui_core::FieldKey::Kind::Backspace)), d.fonts);
  d.dialog.refresh(d.model, d.directory, d.fonts);
  const std::string word = "person12";
  std::size_t typed = 0;
  bool erasing = false;
  for (auto _ : state) {
    if (!erasing) {
      d.dialog.key(access_pane::ShareKey::typed(std::string(1, word[typed])), d.fonts);
      if (++typed == word.size()) erasing = true;
    } else {
      d.dialog.key(access_pane::ShareKey::editing(ui_core::FieldKey::of(ui_core::FieldKey::Kind::Backspace)), d.fonts);
      if (--typed == 0) erasing = false;
    }
    d.dialog.refresh(d.model, d.directory, d.fonts);
    d.dialog.layout(kWindow, d.fonts);
    benchmark::DoNotOptimize(d.dialog.suggestions());
  }
  if (d.dialog.candidate_searches() == 0) state.SkipWithError("the search never ran");
}
BENCHMARK(BM_ShareKeystrokeToSuggestions10kPeople500Teams)->Unit(benchmark::kMicrosecond);

// The modal host's prepare on a frame where nothing moves: every layer
// closed (argument 0), or the share dialog open and settled (argument 1).
void BM_ModalHostIdlePrepare(benchmark::State& state) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = modal_host::testing::people();
  Host w(feed, directory);
  w.host.clock = [] { return std::optional<std::int64_t>(0); };
  if (state.range(0) == 1) {
    modal_host::testing::settle(*feed);
    w.host.open_share(access_core::sharing::dashboard_texts("1001", "Rates"));
    modal_host::testing::settle(*feed);
    for (int i = 0; i < 4; ++i) w.frame();
  }
  w.frame();
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) w.hook.prepare(kWindow, ui_paint::Palette{}, 1.f, test_fonts());
  state.counters["allocs/prepare"] =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ModalHostIdlePrepare)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The access step of the slot pump over one root window's real modal host
// and a settled mock: the team slot's pump, then the moved marks.
void BM_AccessStepIdle(benchmark::State& state) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = modal_host::testing::people();
  Host w(feed, directory);
  team_slot::TeamSlot slot(feed);
  modal_host::testing::World world;
  world.hosts = {&w.host};
  world.people = &directory;
  std::vector<modal_host::ModalHost*> hosts = {&w.host};
  std::int64_t now = 1'000;
  for (int i = 0; i < 10; ++i) slot.pump(world, now++);
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    const std::uint64_t revision = feed->model.revision;
    slot.pump(world, now++);
    const auto marks = modal_host::team_moved_marks(feed->model.revision != revision, hosts, false);
    benchmark::DoNotOptimize(marks.count);
  }
  state.counters["allocs/pump"] =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
  if (feed->has_work()) state.SkipWithError("the mock should be idle");
}
BENCHMARK(BM_AccessStepIdle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
