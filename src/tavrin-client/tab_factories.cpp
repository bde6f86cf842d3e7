#include "tavrin-client/tab_factories.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace tavrin_client {

namespace {
bool accepts_every_config(std::string_view, const std::string*) { return true; }
}  // namespace

void register_component_kinds(ui_core::ComponentRegistry& registry, const KindFactories& factories) {
  // Same order as `kComponentKinds`: entry i supplies the factory for key i, so the two lists must
  // change together.
  const std::shared_ptr<const ui_core::ComponentFactory>* made[3] = {&factories.dataview, &factories.hub,
                                                                      &factories.table};
  for (std::size_t i = 0; i < kComponentKinds.size(); ++i) {
    // A missing factory skips its own kind without shifting the others.
    if (!*made[i]) continue;
    ui_core::ComponentKind kind;
    kind.type_id = std::string(kComponentKinds[i].key);
    kind.title = std::string(kComponentKinds[i].title);
    kind.factory = *made[i];
    kind.accepts = &accepts_every_config;
    registry.register_kind(std::move(kind));
  }
}

std::shared_ptr<const ui_core::ComponentFactory> hub_component_factory(text_engine::FontSystem& fonts) {
  return std::make_shared<const ui_core::ComponentFactory>(
      [fonts = &fonts](ui_core::TabEnv*, const ui_core::TabMetrics& look, std::string_view instance_id,
                       ui_core::SharedText config) -> std::unique_ptr<ui_core::TabContent> {
        // Index 1 is "hub.v1"; reordering the kinds would change the type id given to the
        // placeholder.
        return ui_core::Placeholder::make(std::string(kComponentKinds[1].key), std::string(instance_id),
                                          std::move(config), look, *fonts);
      });
}

NewTab PaneContext::next_tab() {
  // Incremented first, so numbering starts at 1: with `start_ms` 255 the first tab is "P1" with id
  // "t-ff-1".
  ++counter;
  return {fmt::format("P{}", counter), fmt::format("t-{:x}-{}", start_ms, counter)};
}

TabBoxMetrics tab_box_metrics(std::uint32_t size) {
  static constexpr TabBoxMetrics kS{26, 24, 12, 10, 12, 6, 16, 5, 42, 20, 4, 5, 6, 14, 14, 12, 12.5f, 16};
  static constexpr TabBoxMetrics kM{30, 24, 12, 10, 14, 6, 18, 5, 48, 22, 4, 5, 6, 16, 16, 14, 14, 18};
  static constexpr TabBoxMetrics kL{36, 24, 12, 10, 16, 6, 20, 5, 56, 26, 4, 5, 6, 19, 18, 16, 16, 22};
  switch (std::min<std::uint32_t>(size, 2)) {
    case 0: return kS;
    case 2: return kL;
    default: return kM;
  }
}

// `motion` set means reduced motion, hence the zero.
float tab_box_animation_seconds(const Look& look) { return look.motion ? 0.0f : 0.25f; }

}  // namespace tavrin_client
