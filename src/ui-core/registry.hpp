#pragma once
// The component registry and the placeholder for kinds it does not know.
//
// A dashboard names each tab's component by a type id ("dataview.v1") and
// an instance id, and keeps its shared configuration and each user's
// personal state as texts. `ComponentRegistry::create` turns such a record
// into a live `TabContent` through the factory registered for the type id;
// with none it builds a `Placeholder` that shows "Unknown component: {type}"
// and keeps every stored half unchanged, so saving again loses nothing.
// Frame thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui-core/label.hpp"
#include "ui-core/tab_content.hpp"

namespace ui_core {

using ComponentFactory = std::function<std::unique_ptr<TabContent>(TabEnv* env, const TabMetrics& look,
                                                                    std::string_view instance_id, SharedText config)>;

struct ComponentKind {
  std::string type_id;
  std::string title;
  std::shared_ptr<const ComponentFactory> factory;
  bool (*accepts)(std::string_view type_id, const std::string* config) = nullptr;
};

class Placeholder final : public QuietContent {
 public:
  static std::unique_ptr<Placeholder> make(std::string type_id, std::string instance_id, SharedText config,
                                           const TabMetrics& look, text_engine::FontSystem& fonts);

  Label message;
  std::string type_id;
  std::string instance_id;
  SharedText config;
  SharedText personal;
  std::uint64_t revision_counter = 0;
  Rect bounds;

  void set_bounds(Rect rect) override { bounds = rect; }
  void paint(PaintContext& ctx, Rect rect) override;
  void apply_look(const TabMetrics& look) override;
  std::optional<std::pair<std::string, std::string>> ids() override { return std::pair{type_id, instance_id}; }
  SharedText config_json() override { return config; }
  SharedText personal_json() override { return personal; }
  std::optional<std::uint64_t> revision() override { return revision_counter; }
  bool restore_personal(std::string_view data) override;
  bool needs_paint() override { return true; }

 private:
  bool restyle_pending_ = false;
  TabMetrics look_;
};

class ComponentRegistry {
 public:
  // Adds a kind; a later kind for the same type id takes its place.
  void register_kind(ComponentKind kind);
  // The factory of the last kind registered for the type id, else a
  // placeholder.
  std::unique_ptr<TabContent> create(std::string_view type_id, std::string_view instance_id, SharedText config,
                                     const TabMetrics& look, TabEnv* env, text_engine::FontSystem& fonts) const;
  // The predicate of the last kind with that type id; true for unknown ids.
  bool accepts(std::string_view type_id, const std::string* config) const;
  const std::vector<ComponentKind>& kinds() const { return kinds_; }

 private:
  const ComponentKind* find(std::string_view type_id) const;
  std::vector<ComponentKind> kinds_;
};

}  // namespace ui_core
