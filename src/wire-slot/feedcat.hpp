#pragma once
// The published-feeds catalogue: the list of feeds, derived from the wire
// slot, that data view tabs and the configure-view dialogs offer as sources.
//
// `feedcat::build` reads the slot's model (channel names and rows) once per
// listing or directory change; `FeedCatalogueCell` is the application's one
// shared cell, whose revision moves on every replacement, and whose content
// is handed out as a shared read-only value. Frame thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dataview/feed_catalogue.hpp"
#include "wire/records.hpp"

namespace identity_core {
class Directory;
}

namespace wire_slot {

class WireSlot;

inline constexpr std::string_view kEndedPrefix = "This feed has ended \u2014 its last run failed: ";

namespace feedcat {
// The model's channel names, and one entry per row that is a subscription
// publishing a data view, in row order: the view, its owner's display name
// ("—" when unknown), the trigger in words (status "ended" when the row is
// in Error, with the ended reason).
dataview::FeedCatalogue build(const WireSlot& slot, const identity_core::Directory* directory);
}  // namespace feedcat

struct FeedCatalogueCell {
  std::uint64_t revision = 0;
  std::shared_ptr<const dataview::FeedCatalogue> content = std::make_shared<dataview::FeedCatalogue>();

  // Raises the revision by one and stores the new content.
  void replace(dataview::FeedCatalogue next);
  // (channel name, trigger text) of the feed: the name of its channel, and
  // the trigger text of its entry; either absent when not found.
  std::pair<std::optional<std::string>, std::optional<std::string>> labels(const wire::FeedAddress& feed) const;
};

}  // namespace wire_slot
