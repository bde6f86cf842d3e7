#pragma once
// What the data source section is told about published feeds: the channels
// and the feeds publishing to them, in the order the wire slot lists them.
//
// A plain value built by the wire slot and handed to the dialog by value; the
// section compares a new catalogue with the one it holds to decide whether
// anything changed, so equality covers every field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/spec.hpp"

namespace dataview {

struct ChannelListing {
  std::string id;
  std::string name;
  friend bool operator==(const ChannelListing&, const ChannelListing&) = default;
};

// One published feed.
struct FeedListing {
  std::string channel;    // the channel id it publishes to
  std::string topic;
  std::string status;     // the trigger in words, or "ended"
  std::string publishes;  // the trigger in words
  std::string owner;      // display name, "—" when the directory has none
  std::optional<std::string> name;
  std::optional<std::string> shape;
  std::optional<std::string> latest;
  std::optional<std::string> readers;
  std::optional<std::string> ended;  // present once the feed has ended
  std::optional<DataViewSpec> spec;  // what the feed publishes
  friend bool operator==(const FeedListing&, const FeedListing&) = default;
};

struct FeedCatalogue {
  std::vector<ChannelListing> channels;
  std::vector<FeedListing> feeds;

  // The first feed whose channel and topic both equal the reference's.
  const FeedListing* find(std::string_view channel, std::string_view topic) const;
  // Any feed reference with `channel` and `topic` texts.
  template <class Ref>
    requires requires(const Ref& r) {
      std::string_view(r.channel);
      std::string_view(r.topic);
    }
  const FeedListing* find(const Ref& ref) const {
    return find(std::string_view(ref.channel), std::string_view(ref.topic));
  }
  // The name of the first channel with this id, else the id itself.
  std::string channel_name(std::string_view channel_id) const;

  friend bool operator==(const FeedCatalogue&, const FeedCatalogue&) = default;
};

}  // namespace dataview
