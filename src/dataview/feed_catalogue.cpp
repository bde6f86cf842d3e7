/*
 * Looks up feeds and channels by scanning in list order; a feed found is returned as a pointer
 * into `feeds`, valid until that vector changes.
 */
#include "dataview/feed_catalogue.hpp"

namespace dataview {

const FeedListing* FeedCatalogue::find(std::string_view channel, std::string_view topic) const {
  for (const FeedListing& feed : feeds) {
    if (feed.channel == channel && feed.topic == topic) return &feed;
  }
  return nullptr;
}

std::string FeedCatalogue::channel_name(std::string_view channel_id) const {
  for (const ChannelListing& c : channels) {
    if (c.id == channel_id) return c.name;
  }
  return std::string(channel_id);
}

}  // namespace dataview
