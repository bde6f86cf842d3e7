// Tab factories by kind (the placeholder included), new tabs and the style.
#include "tavrin-client/tab_factories.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

namespace {

using namespace tavrin_client;

// Has no behaviour of its own. Its type is the marker: a successful cast to it shows that the
// supplied factory built the tab and not the placeholder.
class Dummy final : public ui_core::QuietContent {};

TEST(ComponentKinds, KindsWithoutAFactoryOpenAsThePlaceholder) {
  ui_core::ComponentRegistry registry;
  KindFactories f;
  // Only the table factory is set, so exactly one kind may end up registered. The data view kind
  // stays unknown to the registry, which the second half of the test relies on.
  f.table = std::make_shared<const ui_core::ComponentFactory>(
      [](ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view, ui_core::SharedText) {
        return std::unique_ptr<ui_core::TabContent>(new Dummy);
      });
  register_component_kinds(registry, f);
  ASSERT_EQ(registry.kinds().size(), 1u);
  EXPECT_EQ(registry.kinds()[0].type_id, "table.v1");
  EXPECT_EQ(registry.kinds()[0].title, "Table (as data view)");
  const std::string stored = "{\"odd\":1}";
  // Stored text with a key the kind does not know is still accepted, so such a tab can be opened.
  EXPECT_TRUE(registry.accepts("table.v1", &stored));
  const ui_core::TabMetrics look{};
  auto table = registry.create("table.v1", "i-1", nullptr, look, nullptr, test_fonts());
  EXPECT_NE(dynamic_cast<Dummy*>(table.get()), nullptr);
  auto config = std::make_shared<const std::string>("{\"kept\":true}");
  // An unregistered kind still yields a tab. The placeholder keeps the type id and the config
  // text, so nothing stored is lost while the kind has no factory.
  auto dv = registry.create("dataview.v1", "i-2", config, look, nullptr, test_fonts());
  auto* placeholder = dynamic_cast<ui_core::Placeholder*>(dv.get());
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->type_id, "dataview.v1");
  ASSERT_TRUE(placeholder->config_json());
  EXPECT_EQ(*placeholder->config_json(), "{\"kept\":true}");
}

TEST(ComponentKinds, TheHubKindIsRegisteredBetweenTheDataViewKindsAndOpensAsThePlaceholder) {
  ui_core::ComponentRegistry registry;
  KindFactories f;
  auto dummy = std::make_shared<const ui_core::ComponentFactory>(
      [](ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view, ui_core::SharedText) {
        return std::unique_ptr<ui_core::TabContent>(new Dummy);
      });
  f.dataview = dummy;
  f.table = dummy;
  f.hub = hub_component_factory(test_fonts());
  register_component_kinds(registry, f);
  ASSERT_EQ(registry.kinds().size(), 3u);
  // The order comes from the registration, not from the assignments above, where the hub factory
  // is set last yet is expected second.
  const char* order[3][2] = {{"dataview.v1", "Data view"}, {"hub.v1", "Hub"}, {"table.v1", "Table (as data view)"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(registry.kinds()[i].type_id, order[i][0]);
    EXPECT_EQ(registry.kinds()[i].title, order[i][1]);
    ASSERT_NE(registry.kinds()[i].accepts, nullptr);
  }
  // The stored halves of a hub tab come back unchanged through the
  // placeholder, so a saved dashboard keeps them.
  const ui_core::TabMetrics look{};
  auto config = std::make_shared<const std::string>("{\"channel\":\"desk\"}");
  auto hub = registry.create("hub.v1", "h-7", config, look, nullptr, test_fonts());
  auto* placeholder = dynamic_cast<ui_core::Placeholder*>(hub.get());
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->ids(), (std::pair<std::string, std::string>{"hub.v1", "h-7"}));
  ASSERT_TRUE(placeholder->config_json());
  EXPECT_EQ(*placeholder->config_json(), "{\"channel\":\"desk\"}");
  EXPECT_NE(placeholder->config_json().get(), config.get()) << "a copy, not the caller's text";
  EXPECT_EQ(placeholder->message.text, "Unknown component: hub.v1");
  // A tab stored without a config reports none, rather than an empty text that a save would then
  // add.
  auto bare = registry.create("hub.v1", "h-8", nullptr, look, nullptr, test_fonts());
  EXPECT_FALSE(bare->config_json());
}

TEST(NewTabs, NumberedFromOneWithTheStartTimeInHex) {
  PaneContext ctx{std::make_shared<Look>(), 0, 0x18f3a2b4c5dULL};
  // One counter feeds both the title and the id, and each call advances it. The start time prints
  // as lowercase hex without a prefix: 0x18f3a2b4c5d and count 1 give t-18f3a2b4c5d-1.
  EXPECT_EQ(ctx.next_tab(), (NewTab{"P1", "t-18f3a2b4c5d-1"}));
  EXPECT_EQ(ctx.next_tab(), (NewTab{"P2", "t-18f3a2b4c5d-2"}));
}

TEST(TabBoxStyle, PresetsAndReducedMotion) {
  // Values are read by position, so reordering the metrics array breaks these checks even when the
  // numbers stay the same.
  EXPECT_EQ(tab_box_metrics(0)[0], 26);
  EXPECT_EQ(tab_box_metrics(0)[16], 12.5f);
  EXPECT_EQ(tab_box_metrics(1)[8], 48);
  // A size as far out as 9 still gets a usable preset.
  EXPECT_EQ(tab_box_metrics(9)[17], 22);
  Look look;
  EXPECT_EQ(tab_box_animation_seconds(look), 0.25f);
  // True means reduced motion: the flag takes the animation from 0.25 seconds to zero, and a
  // default look animates.
  look.motion = true;
  EXPECT_EQ(tab_box_animation_seconds(look), 0.0f);
}

}  // namespace
