#pragma once
// Tab factories and tab callbacks: the component kinds a tab box builds
// from, the "+" of a tab box (a new numbered tab), the tab-box style of the
// look, the header actions of every tab-box component, and the secondary
// windows' descriptions.
//
// The data-view tabs are another component's (dashboards.hpp makes their
// factory), and so are the hub's: every "hub.v1" tab is a hub slot over the
// application's one hub shell, made by the hub slot's tab factory, which the
// boot hands to the dashboard kit. A kit built without it (tests that need
// no hub) takes the stand-in below, the registry's placeholder, which keeps
// the stored configuration unchanged, so saving loses nothing. Frame thread
// only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tavrin-client/look.hpp"
#include "ui-core/registry.hpp"

namespace tavrin_client {

// The three kinds the boot registers, in order, and the default.
struct KindName {
  std::string_view key;
  std::string_view title;
};
inline constexpr std::array<KindName, 3> kComponentKinds{{
    {"dataview.v1", "Data view"}, {"hub.v1", "Hub"}, {"table.v1", "Table (as data view)"}}};
inline constexpr std::string_view kDefaultKind = "dataview.v1";

// The factories the boot has for each kind.
struct KindFactories {
  std::shared_ptr<const ui_core::ComponentFactory> dataview, hub, table;
};
// Registers each kind that has a factory, in the order above, each with a
// predicate that accepts every stored configuration.
void register_component_kinds(ui_core::ComponentRegistry& registry, const KindFactories& factories);

// The stand-in factory for "hub.v1" when the kit is given no hub tab
// factory: it answers the placeholder (type id "hub.v1", the instance id, a
// copy of the stored configuration) shaped with `fonts`, which must outlive
// the factory.
std::shared_ptr<const ui_core::ComponentFactory> hub_component_factory(text_engine::FontSystem& fonts);

// The "+" of a tab box: the n-th tab made this way is titled "P{n}" with the
// instance id "t-{start ms, lowercase hex}-{n}".
struct NewTab {
  std::string title;
  std::string instance_id;
  friend bool operator==(const NewTab&, const NewTab&) = default;
};
struct PaneContext {
  std::shared_ptr<Look> look;
  std::uint64_t counter = 0;
  std::uint64_t start_ms = 0;  // wall clock at boot; 0 before 1970
  NewTab next_tab();
};

// The tab-box style's 18 metrics of a size preset, and its animation time.
using TabBoxMetrics = std::array<float, 18>;
TabBoxMetrics tab_box_metrics(std::uint32_t size);  // clamped to 2
float tab_box_animation_seconds(const Look& look);  // 0.25, or 0 with reduced motion

// The hidden secondary windows: title, key, logical size and minimum, and
// the offset from the root window's outer position (physical pixels).
struct SecondarySpec {
  std::string_view title, key;
  float width, height, min_width, min_height;
  int dx, dy;
};
inline constexpr std::array<SecondarySpec, 6> kSecondaryWindows{{
    {"Dashboards", "browser", 900, 560, 560, 340, 120, 90},
    {"Vezevuru RA", "assistant", 1000, 800, 560, 400, 160, 120},
    {"Agent Creator", "agent creator", 1000, 800, 560, 400, 200, 160},
    {"Event", "inspector", 560, 460, 360, 240, 200, 160},
    {"Edit", "editor", 900, 640, 320, 240, 240, 200},
    {"Teams & people", "teams", 900, 620, 560, 380, 240, 140},
}};

}  // namespace tavrin_client
