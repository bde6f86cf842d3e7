// The client's wire pump with nothing to do, over the mock wire slot and
// idle windows: every step is a flag, revision or empty-list test, so the
// pump allocates nothing.
#include <benchmark/benchmark.h>

#include "alloc_count.hpp"
#include "ui-core/prompt.hpp"
#include "tavrin-client/wire_pump.hpp"
#include "wire-slot/wire_slot.hpp"

namespace {

using namespace tavrin_client;

// Windows with nothing to ask: no modal requests, no pick, a host that does
// not move.
struct IdlePorts final : WirePorts {
  ui_core::Prompt prompt = ui_core::Prompt::make();
  bool booted() const override { return true; }
  void mark_main(std::string_view) override {}
  bool promote(const PromotionOrigin&, const wire::FeedAddress&) override { return false; }
  bool has_router() const override { return true; }
  void grow_wire_lane(std::span<const std::string>) override {}
  // The revision stays at 1 from the first pump on, so a pump that has already seen it finds no
  // change to act on.
  std::optional<std::uint64_t> host_revision() const override { return 1; }
  std::vector<ShownDocument> shown_documents() override { return {}; }
  std::uint64_t hub_core_revision() const override { return 0; }
  const identity_core::Directory* directory() const override { return nullptr; }
  void set_feeds(const dataview::FeedCatalogue&) override {}
  // Both lists are left as they came in: adding nothing is how these ports say that no modal asked
  // for anything.
  void take_modal_requests(std::vector<PublishRequest>&, std::vector<wire::FeedAddress>&) override {}
  std::optional<std::string> dashboard_name(std::uint64_t) const override { return std::nullopt; }
  void queue_studio_asks(std::vector<studio::StudioInboxRequest>) override {}
  void switch_to_studio() override {}
  // Points into this object, so it is never null and holds as long as the ports do; the pump meets
  // a real prompt on which nothing was asked.
  ui_core::Prompt* root_prompt() override { return &prompt; }
  bool rename_pending() const override { return false; }
  text_engine::FontSystem* fonts() override { return nullptr; }
  void dismiss_popups() override {}
  bool open_dashboard_menu(const wire::FeedAddress&) override { return false; }
  std::optional<FeedPick> take_pick() override { return std::nullopt; }
  std::optional<std::size_t> add_dashboard() override { return std::nullopt; }
  std::optional<std::size_t> dashboard_index(std::uint64_t) const override { return std::nullopt; }
  std::optional<std::string> open_feed_tab(std::size_t, const wire::FeedAddress&, bool) override { return std::nullopt; }
  void bring_forward(std::size_t) override {}
  void switch_to_dashboards() override {}
  std::optional<std::uint64_t> hub_revision() const override { return std::nullopt; }
  std::optional<std::vector<std::pair<std::string, std::string>>> hub_sessions() override { return std::nullopt; }
  std::vector<std::string> take_hub_row_picks() override { return {}; }
};

// Warms the pump up, then times repeated calls that find nothing new. The allocation counter is
// read around the timed loop only, and the difference is divided by the iterations.
void BM_IdlePumpWire(benchmark::State& state) {
  auto slot = wire_slot::WireSlot::start_mock([](std::string_view) {});
  slot->set_zone_source([] { return base::TimeZone(nullptr); });
  // Slot, pump state, requests and ports are made once and shared by the warm-up and the timed
  // calls. Making them inside the loop would time the first handover again and again.
  WirePumpState pump_state;
  AppRequestState requests;
  IdlePorts ports;
  const SayLine say = [](std::string_view) {};
  // A fixed time, 1789304400000 once the 13 hours (46800000 ms) are added. The clock never moves
  // between pumps, so no work that waits for a later minute falls into the loop.
  constexpr std::uint64_t kNow = 1789257600000 + 13 * 3600000;
  // The listing lands, the feeds and views are handed on once.
  for (int i = 0; i < 3; ++i) pump_wire(*slot, pump_state, requests, ports, kNow, say);
  // Must be read after the warm-up, or the allocations of the first handover would count as idle
  // ones.
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) pump_wire(*slot, pump_state, requests, ports, kNow, say);
  // A mean, not a maximum: 5 allocations over 1000 pumps show as 0.005, so any value above zero
  // means that some pump allocated. The lower bound of 1 keeps the division defined.
  state.counters["allocs_per_pump"] =
      double(bench_support::allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_IdlePumpWire);

}  // namespace

BENCHMARK_MAIN();
