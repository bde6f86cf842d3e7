/*
 * Answers a hub window's questions about one channel by reading a shared wire slot on each call,
 * keeping no copy of the results between calls. The dashboard names come from a callback instead
 * of the slot, and publication counts exist only while the slot's arm has a mock.
 */
#include "tavrin-client/hub_wire_listing.hpp"

#include <utility>

#include "wire-slot/wire_slot.hpp"

namespace tavrin_client {
namespace {

class SlotListing final : public hub_slot::WireListing {
 public:
  SlotListing(std::shared_ptr<wire_slot::WireSlot> slot, DashboardNames dashboards)
      : slot_(std::move(slot)), dashboards_(std::move(dashboards)) {}

  std::vector<std::pair<std::uint64_t, std::string>> open_dashboards() const override {
    // An empty callback reads as no dashboards; calling an empty std::function would throw.
    return dashboards_ ? dashboards_() : std::vector<std::pair<std::uint64_t, std::string>>{};
  }

  std::optional<std::vector<std::pair<std::string, std::size_t>>> mock_publications(
      std::string_view channel) const override {
    const wire::MockWire* mock = slot_->arm().mock();
    // No value means the arm has no mock, which differs from a mock that returns an empty list.
    if (mock == nullptr) return std::nullopt;
    return mock->channel_fire_counts(channel);
  }

  std::vector<std::string> listed_topics(std::string_view channel) const override {
    std::vector<std::string> topics;
    for (wire::FeedAddress& feed : slot_->schedules_on_channel(channel)) topics.push_back(std::move(feed.topic));
    return topics;
  }

  std::vector<std::pair<std::string, std::string>> channel_signals(std::string_view channel) const override {
    return slot_->signals_on_channel(channel);
  }

 private:
  std::shared_ptr<wire_slot::WireSlot> slot_;
  DashboardNames dashboards_;
};

}  // namespace

std::shared_ptr<const hub_slot::WireListing> hub_wire_listing(std::shared_ptr<wire_slot::WireSlot> slot,
                                                              DashboardNames dashboards) {
  // This test is what lets the listing's methods use `slot_` unchecked.
  if (!slot) return nullptr;
  return std::make_shared<SlotListing>(std::move(slot), std::move(dashboards));
}

}  // namespace tavrin_client
