#pragma once
// `ViewRegistry`: derived views of a client store.
//
// A view is a named list of rows that one of the store catalogue's build
// functions makes from some store slots. The registry keeps each view's
// rows, recomputes only the views whose input slots a store flush changed,
// remembers which views the last ingest changed, and lends a view's rows
// only to a reader that asks for the row type the view holds. It knows
// nothing of the hub: the row types are the catalogue's.
//
// Owned by the live hub next to its client store and called from one thread
// at a time; no locks. Never recomputes a view whose inputs did not change,
// and never applies an older flush twice.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pipeline/catalogue.hpp"
#include "pipeline/client_store.hpp"

namespace tavrin_hub {

// What a registration gives: the parameter (empty for every hub view), the
// slots read, the name and the build.
using ViewDescriptor = pipeline::catalogue::CatalogueEntry;
using ViewRows = pipeline::catalogue::CatalogueRows;

struct ViewHandle {
  std::string key;
  std::uint64_t id = 0;
  friend bool operator==(const ViewHandle&, const ViewHandle&) = default;
};

// One registered view. Held behind this interface so that one registry
// holds views of several row types.
class ViewNode {
 public:
  virtual ~ViewNode() = default;
  virtual std::span<const std::string_view> inputs() const = 0;
  virtual void recompute(const pipeline::ClientStore& store) = 0;
  virtual std::uint64_t version() const = 0;
  virtual std::size_t subscriber_count() const = 0;
  virtual void add_subscriber(std::uint64_t id) = 0;
  virtual void remove_subscriber(std::uint64_t id) = 0;
  // The rows tagged with their row type (the variant's alternative).
  virtual const ViewRows& as_any() const = 0;
};

class ViewRegistry {
 public:
  ViewRegistry() = default;

  // The key is the name, or "name(parameter)" with a parameter. A key seen
  // before gains a subscriber and keeps its rows (the new build is dropped);
  // every call consumes an id.
  ViewHandle register_view(const ViewDescriptor& descriptor, const pipeline::ClientStore& store);
  // Recomputes the views that read a slot of `changes` when the flush is
  // newer than the last one applied; the changed set becomes those keys.
  std::uint64_t refresh(const pipeline::ChangedSlots& changes, const pipeline::ClientStore& store);
  // Holds (or releases) the slots; views whose held state flipped join the
  // changed set. Nothing is recomputed.
  std::uint64_t set_held(std::span<const std::string_view> slots, bool hold);
  bool is_changed(std::string_view key) const;
  // Whether a view is held: one of its inputs is held.
  bool is_held(std::string_view key) const;

  // The view's rows when it holds rows of type `Rows`; nothing otherwise.
  template <class Rows>
  const Rows* get(std::string_view key) const {
    const ViewNode* node = find(key);
    if (node == nullptr) return nullptr;
    return std::get_if<Rows>(&node->as_any());
  }
  const ViewNode* find(std::string_view key) const;

 private:
  bool held(const ViewNode& node) const;

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::unique_ptr<ViewNode>, TextHash, std::equal_to<>> views_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> changed_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> held_;
  std::uint64_t seen_ = 0;
  std::uint64_t next_id_ = 1;
};

// The six views of the live hub, registered in this order on a fresh
// registry (ids 1 to 6).
struct HubViews {
  ViewHandle channel_views, transcript_events, session_list, conversation_states, live_turns, user_choices;
};
HubViews register_hub_views(ViewRegistry& registry, const pipeline::ClientStore& store);

}  // namespace tavrin_hub
