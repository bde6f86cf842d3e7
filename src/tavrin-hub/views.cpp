/*
 * Implements the registry as a map from view key to a node that owns the built rows and the
 * function that rebuilds them. A refresh compares the changed slots with the inputs of each node
 * and rebuilds the matches, while a hold only alters which slots count as held. Both report
 * through the same changed set, which a refresh empties first and a hold adds to. A view's held
 * state is not stored but worked out from its inputs when asked.
 */
#include "tavrin-hub/views.hpp"

#include <algorithm>

namespace tavrin_hub {
namespace {

class CatalogueNode final : public ViewNode {
 public:
  // Builds the rows straight away, so a view is readable as soon as it is registered, and the
  // registering id becomes the first subscriber.
  CatalogueNode(const ViewDescriptor& d, std::uint64_t id, const pipeline::ClientStore& store)
      : param_(d.param), inputs_(d.reads), name_(d.name), compute_(d.build), rows_(compute_(store)) {
    subscribers_.push_back(id);
  }
  std::span<const std::string_view> inputs() const override { return inputs_; }
  void recompute(const pipeline::ClientStore& store) override {
    rows_ = compute_(store);
    ++version_;
  }
  std::uint64_t version() const override { return version_; }
  std::size_t subscriber_count() const override { return subscribers_.size(); }
  void add_subscriber(std::uint64_t id) override { subscribers_.push_back(id); }
  void remove_subscriber(std::uint64_t id) override { std::erase(subscribers_, id); }
  const ViewRows& as_any() const override { return rows_; }

 private:
  std::string param_;
  // The vector owns the views but not their text: the slot names, like `name_` below, must outlive
  // the node.
  std::vector<std::string_view> inputs_;
  std::string_view name_;
  // Must stay declared before `rows_`: members are initialised in declaration order, and the
  // constructor calls `compute_` to fill `rows_`.
  ViewRows (*compute_)(const pipeline::ClientStore&);
  ViewRows rows_;
  std::vector<std::uint64_t> subscribers_;
  // Starts at 1 because the build in the constructor counts as the first version.
  std::uint64_t version_ = 1;
};

}  // namespace

ViewHandle ViewRegistry::register_view(const ViewDescriptor& d, const pipeline::ClientStore& store) {
  std::string key(d.name);
  if (!d.param.empty()) key += "(" + d.param + ")";
  // Taken before the lookup, so a repeated key uses up an id too: registering one key twice on a
  // fresh registry gives ids 1 and 2.
  const std::uint64_t id = next_id_++;
  if (auto it = views_.find(key); it != views_.end()) {
    it->second->add_subscriber(id);
    return {std::move(key), id};
  }
  // The map gets a copy of the key, as the handle returned next moves the local one away.
  views_.emplace(key, std::make_unique<CatalogueNode>(d, id, store));
  return {std::move(key), id};
}

std::uint64_t ViewRegistry::refresh(const pipeline::ChangedSlots& changes, const pipeline::ClientStore& store) {
  // Cleared before the early returns, so a stale or empty flush also drops the keys left by the
  // last refresh or by `set_held`.
  changed_.clear();
  if (changes.flush_number() <= seen_) return 0;
  // Recorded even when the flush is empty, so a later call with that number or a lower one is
  // turned away.
  seen_ = changes.flush_number();
  if (changes.empty()) return 0;
  for (auto& [key, node] : views_) {
    const auto in = node->inputs();
    if (std::any_of(in.begin(), in.end(), [&](std::string_view s) { return changes.contains(s); })) {
      node->recompute(store);
      changed_.insert(key);
    }
  }
  return changed_.size();
}

bool ViewRegistry::held(const ViewNode& node) const {
  const auto in = node.inputs();
  return std::any_of(in.begin(), in.end(), [&](std::string_view s) { return held_.contains(s); });
}

std::uint64_t ViewRegistry::set_held(std::span<const std::string_view> slots, bool hold) {
  // Pointers to the map's own keys avoid copying them; they stay valid because `views_` is not
  // altered in this call.
  std::vector<std::pair<const std::string*, bool>> before;
  before.reserve(views_.size());
  // The state of each view is taken before any slot changes and compared once after all of them. A
  // view that reads two of the given slots therefore counts once, and one still held through
  // another slot does not count.
  for (const auto& [key, node] : views_) before.emplace_back(&key, held(*node));
  for (std::string_view s : slots) {
    // Holds are a set, not a count: two holds of a slot are undone by one release.
    if (hold) held_.emplace(s);
    else if (auto h = held_.find(s); h != held_.end()) held_.erase(h);
  }
  std::uint64_t flipped = 0;
  for (const auto& [key, was] : before) {
    if (held(*views_.find(*key)->second) != was) {
      changed_.insert(*key);
      ++flipped;
    }
  }
  return flipped;
}

bool ViewRegistry::is_changed(std::string_view key) const { return changed_.find(key) != changed_.end(); }

bool ViewRegistry::is_held(std::string_view key) const {
  const ViewNode* node = find(key);
  return node != nullptr && held(*node);
}

const ViewNode* ViewRegistry::find(std::string_view key) const {
  if (views_.empty()) return nullptr;
  auto it = views_.find(key);
  return it == views_.end() ? nullptr : it->second.get();
}

HubViews register_hub_views(ViewRegistry& registry, const pipeline::ClientStore& store) {
  namespace cat = pipeline::catalogue;
  HubViews v;
  v.channel_views = registry.register_view(cat::channel_views_key(), store);
  v.transcript_events = registry.register_view(cat::transcript_events_key(), store);
  v.session_list = registry.register_view(cat::session_list_key(), store);
  v.conversation_states = registry.register_view(cat::conversation_states_key(), store);
  v.live_turns = registry.register_view(cat::live_turns_key(), store);
  v.user_choices = registry.register_view(cat::user_choices_key(), store);
  return v;
}

}  // namespace tavrin_hub
