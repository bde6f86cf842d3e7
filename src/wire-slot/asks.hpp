#pragma once
// What the application's wire pump asks of the Studio's Wire section: a New
// Subscription form seeded from a card's "publish as feed", or a feed
// opened from "Open in Studio › Wire". The pump appends them in order to the
// shared queue; the Studio takes the whole list once per frame. Frame
// thread only; plain values.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "dataview/spec.hpp"
#include "wire/records.hpp"

namespace wire_slot {

struct WireAsk {
  // The New Subscription form, seeded: the card's dashboard name, a label
  // (the view's name, or the tab's instance id when that is blank) and the
  // view to publish.
  struct SeedSubscription {
    std::string dashboard;
    std::string label;
    dataview::DataViewSpec spec;
  };
  // The Wire section, showing the feed.
  struct OpenFeed {
    wire::FeedAddress feed;
  };
  std::variant<SeedSubscription, OpenFeed> v;
};

// The Studio's ask queue for the Wire section (a shared cell).
using WireAskQueue = std::shared_ptr<std::vector<WireAsk>>;

}  // namespace wire_slot
