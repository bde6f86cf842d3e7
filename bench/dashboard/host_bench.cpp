// The document host: the store write of a large corpus (the frame thread's
// copy, and the store writer's serialise-and-write), an idle outcome pump,
// the live view description of a 100-panel dashboard (first pass, and the
// cached pass reconcile repeats), the unforced reconcile of 20 unchanged
// dashboards, the record handoff (the frame thread's part: the copy handed
// to the writer thread), a deck frame while the deck moves, and the steady
// data-hub exchange over 20 dashboards (allocations per call).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "alloc_count.hpp"
#include "document-host/deck/deck.hpp"
#include "document-host/persist_host.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/font_system.hpp"
#include "ui-icons/icon_set.hpp"

namespace {

namespace dp = dashboard_persist;
namespace dh = document_host;

// Builds one small document: a 0.6 split with one tab on the left and two on the right. Only i-1
// and i-2 get a config entry, so i-3 is a tab without one. The number n goes into the first tab's
// title alone, which is enough to make two documents differ in text.
dp::DefinitionDoc doc_of(int n) {
  dp::DefinitionDoc d;
  dp::Node left = dp::Node::panel({dp::TabDef{"Exposure " + std::to_string(n), "dataview.v1", "i-1", {}}});
  dp::Node right = dp::Node::panel({dp::TabDef{"P&L", "dataview.v1", "i-2", {}}, dp::TabDef{"Alerts", "hub.v1", "i-3", {}}});
  d.root = dp::Node::split(dp::Axis::H, 0.6f, std::move(left), std::move(right));
  d.config.emplace("i-1", dp::mock::positions_spec("Exposure"));
  d.config.emplace("i-2", dp::mock::pnl_spec("P&L"));
  return d;
}

// Fills a store with 200 documents of 20 versions, 4,000 definitions in all, under the single user
// u1. It is built before the timed loops, so seeding is not part of what they report.
dp::MockStore big_store() {
  dp::MockStore store{"u1"};
  store.add_user("u1", "Ana");
  for (int i = 0; i < 200; ++i) {
    const std::string id = store.seed("u1", "Dashboard " + std::to_string(i), "", dp::Visibility::Private, doc_of(i));
    // Starts at 1 because seed has already stored the first definition: 1 + 19 gives the 20
    // versions in the label. With i = 3 and v = 4 the title reads "Exposure 304", so the versions
    // within one document differ from each other.
    for (int v = 1; v < 20; ++v) store.seed_version(id, "u1", doc_of(i * 100 + v));
  }
  return store;
}

// Makes a fresh directory that the caller owns and has to remove. mkdtemp overwrites the six X
// characters in place, which is why the path is held in a writable string, and that same string is
// then the result. A failure aborts the whole run, since nothing could be measured without the
// directory.
std::filesystem::path temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "dochost-bench-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
}

// What `write_store` costs the frame thread: the corpus copy it hands over.
void BM_WriteStoreFrameCopy(benchmark::State& state) {
  const dp::MockStore store = big_store();
  for (auto _ : state) {
    // The copy dies at the end of the iteration, inside the timed loop, so the figure covers
    // freeing the corpus as well as copying it.
    dp::Store copy = store.to_store();
    benchmark::DoNotOptimize(copy);
  }
  state.SetLabel("200 documents x 20 versions");
}
BENCHMARK(BM_WriteStoreFrameCopy)->Unit(benchmark::kMillisecond);

// The store writer thread's work per write: serialise and write the file.
void BM_WriteStoreOffThread(benchmark::State& state) {
  const dp::MockStore store = big_store();
  const auto dir = temp_dir();
  for (auto _ : state) {
    // The same path is used on every pass, so from the second pass on the write replaces an
    // existing file.
    auto done = store.write(dir / "mock-store.json");
    if (!done) state.SkipWithError("write failed");
  }
  // Read once after the loop, so that asking for the size adds nothing to the timing.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir / "mock-store.json"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteStoreOffThread)->Unit(benchmark::kMillisecond);

// A builder whose entries carry a null content pointer. It lets a real host run while the measured
// cost stays with the host and not with the construction of panels.
class NoBuilder : public dh::ContentBuilder {
 public:
  dh::BuiltContent build_document(std::string title, const dp::DefinitionDoc&, const dp::DashboardViewState&,
                                  const dh::ConfigHalves&) override {
    return {dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false}, {}};
  }
  void service_data_tabs(dashboard::DashboardEntry&) override {}
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string title, std::string_view) override {
    return {dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false}, true};
  }
  dashboard::DashboardEntry build_text_lines(std::string title, std::string, std::vector<dh::TextLine>) override {
    return dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false};
  }

 private:
  // Incremented before use, so keys start at 1, and entries from one builder get different keys
  // whichever of the three methods made them.
  std::uint64_t key_ = 0;
};

// A mock host with nothing in flight: what every drain pays.
void BM_IdleOutcomePump(benchmark::State& state) {
  const auto dir = temp_dir();
  NoBuilder builder;
  dh::HostContext ctx;
  // The context holds a plain pointer, so the builder is declared ahead of the host and outlives
  // it.
  ctx.builder = &builder;
  // The environment handed to the host holds just this variable, which points its data directory
  // into the temporary one instead of the user's own.
  auto env = os::Env::from_map({{"XDG_DATA_HOME", dir.string()}});
  auto host = dh::PersistHost::new_mock(env, "BENCH", ctx);
  while (!host->pending().empty()) host->pump_outcomes();
  // Taken only after the loop above has emptied the pending list, so allocations made while the
  // host starts up are not charged to the idle pump.
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    auto arrivals = host->pump_outcomes();
    benchmark::DoNotOptimize(arrivals);
  }
  // A mean over the run: 500 allocations in 1,000 pumps would show as 0.5, so even an occasional
  // allocation is visible.
  state.counters["allocs/pump"] =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
  // The host goes first, so it no longer exists when the directory it was given is deleted.
  host.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IdleOutcomePump)->Unit(benchmark::kMicrosecond);

// A dashboard of 100 panes with two tabs each. Panes are numbered 0 to 99, the same numbers build
// puts in the leaves, so a pane found in the tree has an entry in the map.
class Live100 : public dh::LiveDashboard {
 public:
  Live100() {
    for (std::uint64_t p = 0; p < 100; ++p) {
      std::vector<dh::PaneTab> tabs;
      for (int t = 0; t < 2; ++t) {
        // Pane and tab number together make the instance unique, for example i-57-1, so the 200
        // tabs also get different configuration texts.
        const std::string inst = "i-" + std::to_string(p) + "-" + std::to_string(t);
        tabs.push_back(dh::PaneTab{"Tab " + inst, "dataview.v1", inst,
                                   dp::shared_text(json::to_text(dp::mock::positions_spec(inst))),
                                   dp::shared_text(R"({"sort":[{"field":"qty","desc":true}]})")});
      }
      panes_.emplace(p, std::make_pair(std::optional<std::size_t>(0), std::move(tabs)));
    }
  }
  std::optional<dh::LayoutNode> layout_tree() const override { return build(0, 100); }
  // Returns a copy of the pane's tab list, so a caller pays for that copy on every call. A pane
  // number outside 0 to 99 throws from at() rather than giving an empty result.
  std::optional<std::pair<std::optional<std::size_t>, std::vector<dh::PaneTab>>> pane_tabs(
      std::uint64_t pane) const override {
    return panes_.at(pane);
  }

 private:
  // Halves the range from lo up to but not including hi until one pane is left. The range must
  // hold at least one pane, because an empty one would split into itself for ever. From 100 panes
  // the sizes run 50, 25, 12 or 13 and so on, which puts leaves six or seven splits deep.
  static dh::LayoutNode build(std::uint64_t lo, std::uint64_t hi) {
    dh::LayoutNode n;
    if (hi - lo == 1) {
      n.pane = lo;
      return n;
    }
    const std::uint64_t mid = lo + (hi - lo) / 2;
    n.split = true;
    // The axis follows the parity of the pane count, so the tree mixes both: the ranges of 100 and
    // 50 split on V and those of 25 on H.
    n.axis = (hi - lo) % 2 ? dp::Axis::H : dp::Axis::V;
    n.a = std::make_unique<dh::LayoutNode>(build(lo, mid));
    n.b = std::make_unique<dh::LayoutNode>(build(mid, hi));
    return n;
  }
  std::map<std::uint64_t, std::pair<std::optional<std::size_t>, std::vector<dh::PaneTab>>> panes_;
};

// Argument 0 measures a description that starts with an empty cache, argument 1 one that finds the
// cache filled. The tree is made once before the loop, so building it is not timed in either case.
void BM_LiveViewDescribe100Panels(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  Live100 live;
  const auto tree = live.layout_tree();
  dh::ComponentCache cache;
  // Fills the cache before timing starts; otherwise the first pass of the cached run would carry
  // the parsing cost.
  if (cached) benchmark::DoNotOptimize(dh::live_view::describe_tree(live, *tree, 1, &cache));
  for (auto _ : state) {
    // Resets the cache so that no pass profits from the one before. This happens inside the
    // timing, so dropping the previous pass's entries counts too.
    if (!cached) cache = {};
    auto d = dh::live_view::describe_tree(live, *tree, 1, &cache);
    benchmark::DoNotOptimize(d);
  }
  state.SetLabel(cached ? "unchanged (cached parses)" : "first pass (200 parses)");
}
BENCHMARK(BM_LiveViewDescribe100Panels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A dashboard on screen whose revision does not move.
class Still : public dh::ScreenDashboard {
 public:
  std::optional<dh::LayoutNode> layout_tree() const override {
    dh::LayoutNode n;
    n.pane = 1;
    return n;
  }
  std::optional<std::pair<std::optional<std::size_t>, std::vector<dh::PaneTab>>> pane_tabs(
      std::uint64_t) const override {
    return std::make_pair(std::optional<std::size_t>(0),
                          std::vector<dh::PaneTab>{dh::PaneTab{"A", "dataview.v1", "i-1", nullptr, nullptr}});
  }
  // The constant is what makes the dashboard count as unchanged: once a pass has seen 7, later
  // passes find the same value.
  std::optional<std::uint64_t> revision() const override { return 7; }
  bool busy() const override { return false; }
  void settle() override {}
  std::vector<std::uint64_t> pane_ids() const override { return {1}; }
  dh::ScreenPane* pane(std::uint64_t) override { return nullptr; }
};

// A mock host with the given number of dashboards on screen, already reconciled and with its
// record handed off. The host's context points at the builder and at this object's clock, so the
// object has to stay where it was constructed; its unique_ptr members and declared destructor rule
// out copying and moving.
struct HostOnScreen {
  std::filesystem::path dir = temp_dir();
  NoBuilder builder;
  // Read from the real clock once and then moved by hand, so a benchmark can let time pass without
  // sleeping.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  std::unique_ptr<dh::PersistHost> host;
  // Owns what the screen entries point to. Holding the objects through unique_ptr keeps those
  // pointers valid while the vector grows.
  std::vector<std::unique_ptr<Still>> contents;
  dh::MainWindow main;

  explicit HostOnScreen(int dashboards) {
    dh::HostContext ctx;
    ctx.builder = &builder;
    ctx.steady = [this] { return now; };
    host = dh::PersistHost::new_mock(os::Env::from_map({{"XDG_DATA_HOME", dir.string()}}), "BENCH", ctx);
    while (!host->pending().empty()) host->pump_outcomes();
    for (int i = 0; i < dashboards; ++i) {
      dh::DocEntry e;
      e.owner = "u1";
      e.name = "D" + std::to_string(i);
      e.doc_id = "d-" + std::to_string(i);
      e.stored.root = dp::Node::panel({dp::TabDef{"A", "dataview.v1", "i-1", {}}});
      e.current = e.stored;
      // The number 1000 + i is used here and again in the screen entry below; it ties the stored
      // document to the dashboard on screen.
      host->put_doc(1000 + i, std::move(e));
      contents.push_back(std::make_unique<Still>());
      main.dashboards.push_back(dh::ScreenEntry{std::uint64_t(1000 + i), "D", contents.back().get(), nullptr});
    }
    host->reconcile(main, {}, true);  // every revision seen once
    // Hands off the record that the setup has produced, so that a record found dirty after a
    // benchmark loop comes from the loop and not from here.
    host->handoff_record(true);
  }
  ~HostOnScreen() {
    // Released by hand before the other members, while the builder and clock it refers to still
    // exist and its directory is still on disk.
    host.reset();
    std::filesystem::remove_all(dir);
  }
};

// The drain's unforced pass over 20 dashboards whose revisions did not move:
// none is walked.
void BM_ReconcileUnchanged20(benchmark::State& state) {
  HostOnScreen s(20);
  std::uint64_t generation = s.host->generation();
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    // Each pass happens 300 ms later on the host's clock, as successive drains would, so ten
    // passes span three seconds of host time.
    s.now += std::chrono::milliseconds(300);
    s.host->reconcile(s.main, {}, false);
  }
  state.counters["allocs/pass"] =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
  // Checked once after the loop, so the check costs no time. A new generation or a dirty record
  // would mean the figure measured something other than the unchanged path.
  if (s.host->generation() != generation || s.host->record_dirty()) state.SkipWithError("a dashboard was walked");
  state.SetLabel("20 dashboards, none walked");
}
BENCHMARK(BM_ReconcileUnchanged20)->Unit(benchmark::kMicrosecond);

// The frame thread's part of a record handoff: the copy handed to the
// writer thread (the file is written there).
void BM_RecordHandoff(benchmark::State& state) {
  HostOnScreen s(20);
  for (int i = 0; i < 20; ++i) {
    // Uses the same ids, d-0 to d-19, that the fixture gave its documents, so each open document
    // has one overlay and the copied record has a realistic size.
    dp::DashboardViewState& v = s.host->record().overlays["d-" + std::to_string(i)];
    v.fractions[""] = 0.4f;
    v.component["i-1"] = dp::shared_text(R"({"sort":[{"field":"qty","desc":true}]})");
  }
  for (auto _ : state) {
    // Moves the host's clock just over a second before each handoff, which here is unforced,
    // unlike the one in the fixture.
    s.now += std::chrono::milliseconds(1001);
    // Set by hand on every pass because nothing in this loop changes the record itself.
    s.host->set_record_dirty(true);
    s.host->handoff_record(false);
  }
  // Waits outside the timing for the writer to finish, before the fixture drops the host and
  // deletes the directory.
  s.host->writer().wait_idle();
  state.SetLabel("20 open, 20 overlays");
}
BENCHMARK(BM_RecordHandoff)->Unit(benchmark::kMicrosecond);

// A deck frame while a slide moves: the render side poses the copied
// transition, so the frame thread repaints nothing.
class Slide : public dh::HostedPane {
 public:
  void set_bounds(float, float, const dh::HeaderMetrics&, dh::Fonts&) override {}
  void paint(ui_paint::UiPainter& p, ui_paint::Rect rect, float, dh::Fonts&) override {
    ++paints;
    p.fill_rect(rect, ui_paint::Rgba{30, 60, 90, 1});
  }
  // Counts real paint calls, which is how the benchmark tells a repaint from a reused recording.
  int paints = 0;
};

void BM_DeckFrameWhileMoving(benchmark::State& state) {
  // Loaded once and kept for the life of the process. The library may call this function several
  // times to settle on an iteration count, and reloading the fonts each time would only slow the
  // run.
  static text_engine::FontSystem* fonts = [] {
    auto* f = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*f);
    return f;
  }();
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  double now = 1000;
  // The deck reads its time through this reference to now, so the later += 160 is what moves it
  // along the motion.
  dh::Deck deck(std::make_shared<const ui_paint::Theme>(ui_paint::Theme::light()), false, [&] { return now; });
  auto slide = std::make_unique<Slide>();
  // Kept because ownership passes to the deck on the next line; it stays usable as long as the
  // deck keeps the slide.
  Slide* body = slide.get();
  deck.push(std::move(slide));
  dh::DeckCtx ctx{*fonts, icons};
  deck.set_rect(ui_paint::Rect{0, 0, 1600, 900}, 1.0f, ctx);
  deck.navigate(1);
  deck.capture_landed(1600, 900);
  benchmark::DoNotOptimize(deck.frame(ctx));  // the entering slide's one recording
  // Taken after the entering slide has been recorded, so the final comparison sees only paints
  // made by the loop.
  const int painted = body->paints;
  now += 160;  // half-way through the 320 ms motion, for every iteration
  for (auto _ : state) {
    // The step given to tick does not touch the deck's clock, which stays at 1160 however many
    // iterations run.
    deck.tick(0.016f);
    auto frame = deck.frame(ctx);
    benchmark::DoNotOptimize(frame);
  }
  if (body->paints != painted) state.SkipWithError("the frame thread repainted a moving slide");
}
BENCHMARK(BM_DeckFrameWhileMoving)->Unit(benchmark::kMicrosecond);

// ---- The data-hub exchange -----------------------------------------------------------

// A data view tab whose texts are longer than a short string holds, handed
// out through the copying forms; every other frame it has a request queued.
class BenchTab final : public dh::DataTab {
 public:
  BenchTab(std::string view, std::string instance) : view_(std::move(view)), instance_(std::move(instance)) {}
  std::string view_name() const override { return view_; }
  std::string instance_id() const override { return instance_; }
  // Assigning into the caller's string reuses its capacity, where view_name has to build a new
  // string. The exchange can only reach zero allocations through forms like this one.
  void view_name_into(std::string& out) const override { out.assign(view_); }
  void instance_id_into(std::string& out) const override { out.assign(instance_); }
  bool has_outgoing() const override { return outgoing; }
  // Clearing the flag is the proof that the tab was served; the benchmark looks for flags still
  // set at the end.
  void exchange() override { outgoing = false; }
  std::pair<bool, bool> adopt() override { return {false, false}; }
  void rebuild_personal_if_moved() override {}
  bool outgoing = false;

 private:
  std::string view_, instance_;
};

class BenchPane final : public dh::ScreenPane {
 public:
  void visit_data_tabs(const std::function<void(dh::DataTab&)>& visit) override {
    for (auto& t : tabs) visit(*t);
  }
  // Needs at least one tab, which the benchmark's setup provides.
  std::optional<std::string> front_instance_id() const override { return tabs.front()->instance_id(); }
  // Compares against a stored id and so makes no string. The field front has to be set to the
  // first tab's id by hand, or this and front_instance_id would disagree.
  bool front_is(std::string_view instance) const override { return front == instance; }
  std::vector<std::unique_ptr<BenchTab>> tabs;
  std::string front;
};

class BenchScreen final : public dh::ScreenDashboard {
 public:
  std::optional<dh::LayoutNode> layout_tree() const override { return std::nullopt; }
  std::optional<std::pair<std::optional<std::size_t>, std::vector<dh::PaneTab>>> pane_tabs(
      std::uint64_t) const override {
    return std::nullopt;
  }
  std::optional<std::uint64_t> revision() const override { return 1; }
  bool busy() const override { return false; }
  void settle() override {}
  std::vector<std::uint64_t> pane_ids() const override { return ids; }
  void pane_ids_into(std::vector<std::uint64_t>& out) const override { out.assign(ids.begin(), ids.end()); }
  // Ids start at 1, so id 4 gives index 3. Id 0 wraps to the largest unsigned value, fails the
  // bound and returns null like any other unknown id.
  dh::ScreenPane* pane(std::uint64_t id) override { return id - 1 < panes.size() ? &panes[id - 1] : nullptr; }
  std::vector<std::uint64_t> ids;
  std::vector<BenchPane> panes;
};

class BenchHub final : public dh::DataHub {
 public:
  void pump() override {}
  void feed_step() override {}
  std::vector<std::string> views() const override { return names; }
  void views_into(std::vector<std::string>& out) const override {
    // Resizing and then assigning keeps the strings already in the list together with their
    // capacity, so a repeated call with the same names needs no new memory.
    out.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) out[i].assign(names[i]);
  }
  void retire_view(const std::string&) override { std::abort(); }  // every view has its tab
  void route() override {}
  std::uint64_t change_marker() const override { return 0; }
  std::uint32_t unrouted() const override { return 0; }
  std::uint32_t refused() const override { return 0; }
  std::vector<std::string> names;
};

// One exchange call over 20 dashboards of 4 panes with 3 tabs each, lanes
// retirable (every view checked against the screen), a request queued on
// every pane's back tab: after the first calls have sized the host's lists,
// a call allocates nothing.
void BM_ExchangeSteady20(benchmark::State& state) {
  HostOnScreen s(0);
  auto hub = std::make_unique<BenchHub>();
  // The hub moves into the host on the next line; this pointer is how the setup below still adds
  // view names to it.
  BenchHub* h = hub.get();
  s.host->set_data_hub(std::move(hub));
  std::vector<std::unique_ptr<BenchScreen>> screens;
  std::vector<dh::ScreenEntry> entries;
  std::vector<BenchTab*> back;
  for (int d = 0; d < 20; ++d) {
    auto screen = std::make_unique<BenchScreen>();
    for (int p = 0; p < 4; ++p) {
      BenchPane& pane = screen->panes.emplace_back();
      screen->ids.push_back(std::uint64_t(p + 1));
      for (int t = 0; t < 3; ++t) {
        const std::string tag = std::to_string(d) + "-" + std::to_string(p) + "-" + std::to_string(t);
        pane.tabs.push_back(std::make_unique<BenchTab>("positions by desk view " + tag, "instance-of-data-view-" + tag));
        // The hub lists exactly the names the tabs carry, 20 x 4 x 3 = 240 of them. A name without
        // a tab could be retired, and retire_view aborts.
        h->names.push_back("positions by desk view " + tag);
      }
      pane.front = pane.tabs.front()->instance_id();
      back.push_back(pane.tabs.back().get());
    }
    // The pointer is read before the next line moves the owner into screens; the screen itself
    // stays at the same address.
    entries.push_back(dh::ScreenEntry{std::uint64_t(d + 1), "D", screen.get(), nullptr});
    screens.push_back(std::move(screen));
  }
  const std::vector<std::uint64_t> selected{1};
  auto call = [&] {
    // Queues a request again on the 80 back tabs, since exchange cleared the flags. Setting them
    // is part of the timed call but allocates nothing.
    for (BenchTab* t : back) t->outgoing = true;
    benchmark::DoNotOptimize(s.host->exchange_data(entries, true, selected));
  };
  for (int i = 0; i < 3; ++i) call();  // the host's lists grow to the screen
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) call();
  const double per_call =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
  state.counters["allocs/call"] = per_call;
  for (BenchTab* t : back) {
    if (t->outgoing) state.SkipWithError("a queued request was not traded");
  }
  // An exact comparison with zero works because the count is a whole number before the division: a
  // single allocation in the entire run makes the result positive.
  if (per_call != 0) state.SkipWithError("the steady exchange allocated");
  state.SetLabel("20 dashboards x 4 panes x 3 tabs");
}
BENCHMARK(BM_ExchangeSteady20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
