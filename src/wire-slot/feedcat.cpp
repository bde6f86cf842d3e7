// The published-feeds catalogue, from the wire slot's model.
#include "wire-slot/feedcat.hpp"

#include "identity-core/directory.hpp"
#include "wire-pane/model.hpp"
#include "wire-slot/wire_slot.hpp"
#include "wire/describe.hpp"

namespace wire_slot {

namespace feedcat {

dataview::FeedCatalogue build(const WireSlot& slot, const identity_core::Directory* directory) {
  const wire_pane::WireModel& model = slot.model();
  dataview::FeedCatalogue out;
  out.channels.reserve(model.channel_names.size());
  for (const wire_pane::ChannelChoice& c : model.channel_names) out.channels.push_back({c.id, c.name});
  for (const wire::WireSchedule& row : model.rows) {
    // Signals publish no data view, and a subscription without a view has nothing to offer as a
    // source. This test also guards the two dereferences of `row.spec` below.
    if (row.is_signal || !row.spec) continue;
    dataview::FeedListing entry;
    entry.channel = row.feed.channel;
    entry.topic = row.feed.topic;
    entry.publishes = wire::describe::trigger_text(row.trigger);
    // Only the Error status ends a feed; a pending or otherwise marked row still shows its trigger
    // text as its status.
    const auto* error = std::get_if<wire::ScheduleStatus::Error>(&row.status.kind);
    entry.status = error != nullptr ? std::string("ended") : entry.publishes;
    // The dash stays when the row has no owner, when no directory was given, or when the directory
    // does not know the id.
    entry.owner = "\u2014";
    if (row.owner && directory != nullptr)
      if (auto user = directory->by_id(identity_core::UserId{*row.owner})) entry.owner = wire_pane::person_name(*user);
    if (error != nullptr) entry.ended = std::string(kEndedPrefix) + error->text;
    entry.name = row.spec->name;
    entry.shape = wire::describe::shape_text(*row.spec);
    entry.spec = *row.spec;
    out.feeds.push_back(std::move(entry));
  }
  return out;
}

}  // namespace feedcat

// Swaps in a new object instead of editing the old one, so a reader still holding the previous
// `content` keeps an unchanged catalogue.
void FeedCatalogueCell::replace(dataview::FeedCatalogue next) {
  ++revision;
  content = std::make_shared<const dataview::FeedCatalogue>(std::move(next));
}

// The two halves are looked up separately, so a known channel with an unlisted topic yields a name
// and no trigger.
std::pair<std::optional<std::string>, std::optional<std::string>> FeedCatalogueCell::labels(
    const wire::FeedAddress& feed) const {
  std::pair<std::optional<std::string>, std::optional<std::string>> out;
  if (!content) return out;
  for (const dataview::ChannelListing& c : content->channels) {
    if (c.id == feed.channel) {
      out.first = c.name;
      break;
    }
  }
  if (const dataview::FeedListing* f = content->find(feed)) out.second = f->publishes;
  return out;
}

}  // namespace wire_slot
