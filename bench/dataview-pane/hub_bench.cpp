// The data view hub's frame work: one pump of 100 lanes x 1,000 lane
// answers (every answer routed by its request id to the lane's owner and
// delivered), and 200 views taking 20 landed feed events each.
#include <benchmark/benchmark.h>

#include <string>

#include "dataview-pane/hub.hpp"

namespace {

using namespace dataview_pane;

// Answers whatever a bench pushes; request ids from 1.
class BenchService final : public DataViewService {
 public:
  std::vector<dataview::DataResult> results;
  // One counter serves all kinds of request, so an id is never given out twice by the same
  // service.
  dataview::RequestId next = 1;
  dataview::RequestId request_data(std::string_view, const DataViewSpec&) override { return next++; }
  void cancel(std::string_view) override {}
  void pump() override {}
  // Hands over the whole batch and leaves an empty list behind, so each answer is taken once.
  std::vector<dataview::DataResult> take_data_replies() override { return std::exchange(results, {}); }
  dataview::RequestId request_types() override { return next++; }
  dataview::RequestId request_fields(std::string_view) override { return next++; }
  dataview::RequestId request_properties(std::string_view) override { return next++; }
  dataview::RequestId request_roles(std::string_view) override { return next++; }
  dataview::RequestId request_defaults(std::string_view, std::string_view) override { return next++; }
  dataview::RequestId request_values(const dataview::DataSpec&, std::string_view) override { return next++; }
  std::vector<dataview::CatalogueReply> take_replies() override { return {}; }
};

class BenchWire final : public wire::WireService {
 public:
  // Filled by the bench between pumps and emptied by take_landed.
  std::vector<wire::LandedItem> landed;
  void follow(const wire::FeedAddress&) override {}
  void unfollow(const wire::FeedAddress&) override {}
  void pump(std::uint64_t) override {}
  std::vector<wire::LandedItem> take_landed() override { return std::exchange(landed, {}); }
  bool busy() const override { return false; }
  wire::JobNumber request_listing() override { return {}; }
  wire::JobNumber cancel_schedule(std::string_view) override { return {}; }
  wire::JobNumber publish_now(std::string_view) override { return {}; }
  wire::JobNumber create_signal(const wire::NewSignal&) override { return {}; }
  wire::JobNumber create_subscription(const wire::NewSubscription&) override { return {}; }
  std::vector<wire::WireEvent> take_events() override { return {}; }
  bool has_pending() const override { return false; }
};

void BM_HubPumpLanes(benchmark::State& state) {
  constexpr std::size_t kLanes = 100, kReplies = 1000;
  DataViewHub hub;
  BenchService svc;
  std::vector<DataViewAdapter> adapters;
  // Room for all lanes up front keeps the adapters from being moved while later ones are added,
  // after the earlier ones have gone to the hub. The feed bench below does the same.
  adapters.reserve(kLanes);
  for (std::size_t i = 0; i < kLanes; ++i) {
    adapters.emplace_back("view-" + std::to_string(i));
    adapters.back().spec = DataViewSpec{};
    // The adapter records its request first, then the hub sends it through the service. The lanes
    // go in order, which is what lets the answers below use lane index plus one as request id.
    adapters.back().submit();
    hub.submit(adapters.back(), svc);
  }
  const auto rows = std::make_shared<const dataview::Rows>(dataview::TreeRows{});
  for (auto _ : state) {
    // Building the 100,000 answers is kept out of the timing, which covers only the pump and the
    // deliveries.
    state.PauseTiming();
    // The answers come in rounds, one per lane, so neighbouring answers belong to different lanes.
    // Lane 0 gets id 1, lane 99 gets id 100, and a lane's 1,000 answers all carry the same id.
    for (std::size_t r = 0; r < kReplies; ++r)
      for (std::size_t l = 0; l < kLanes; ++l) svc.results.push_back({dataview::TreeRows{}, {}, l + 1});
    state.ResumeTiming();
    hub.pump(svc);
    // Delivery follows the pump, since the pump is what takes the answers from the service.
    for (auto& a : adapters) benchmark::DoNotOptimize(hub.deliver(a));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLanes * kReplies));
}
BENCHMARK(BM_HubPumpLanes)->Unit(benchmark::kMillisecond);

void BM_HubFeedEvents(benchmark::State& state) {
  constexpr std::size_t kViews = 200, kEvents = 20;
  DataViewHub hub;
  BenchWire wire;
  std::vector<DataViewAdapter> adapters;
  adapters.reserve(kViews);
  for (std::size_t i = 0; i < kViews; ++i) {
    adapters.emplace_back("view-" + std::to_string(i));
    // Each view follows a feed of its own: view 7 follows "c" and "t7". The fires below are
    // addressed with the same pair and must stay in step with it.
    adapters.back().follow_feed({"c", "t" + std::to_string(i)}, {});
    hub.submit_feeds(adapters.back(), wire);
  }
  // Runs on across iterations, so no fire id repeats: the first iteration uses 1 to 4,000 and the
  // second starts at 4,001.
  std::uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t e = 0; e < kEvents; ++e) {
      // The inner loop goes over the views, so two events of the same view lie 200 entries apart
      // in the batch.
      for (std::size_t i = 0; i < kViews; ++i) {
        wire::FeedFire fire;
        fire.id = std::to_string(++n);
        wire.landed.push_back({wire::LandedItem::Fire{{"c", "t" + std::to_string(i)}, std::move(fire)}});
      }
    }
    state.ResumeTiming();
    hub.pump_feeds(wire);
    for (auto& a : adapters) benchmark::DoNotOptimize(hub.deliver(a));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kViews * kEvents));
}
BENCHMARK(BM_HubFeedEvents)->Unit(benchmark::kMillisecond);

}  // namespace
