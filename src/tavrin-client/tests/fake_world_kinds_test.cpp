// The loopback back-end's sample dashboards, read as the client reads a
// legacy layout: every component they name is a kind this client registers
// (a kind it does not know shows "Unknown component: …" in the live run).
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_backend.hpp"
#include "json/reader.hpp"
#include "tavrin-client/tab_factories.hpp"
#include "tavrin-dashboard/legacy_layout.hpp"

namespace {

TEST(FakeWorldKinds, EverySampleComponentIsARegisteredKind) {
  const fake_backend::DashboardWorld world = fake_backend::sample_dashboard_world();
  ASSERT_FALSE(world.dashboards.empty());
  for (const fake_backend::WorldDashboard& d : world.dashboards) {
    const auto layout = json::parse(d.layout);
    ASSERT_TRUE(layout) << d.name;
    const auto converted = tavrin_dashboard::legacy_layout::from_legacy(*layout);
    ASSERT_TRUE(converted) << d.name << ": " << converted.error().message;
    ASSERT_TRUE(converted->doc.root) << d.name;
    const auto types = tavrin_dashboard::legacy_layout::tab_types(*converted->doc.root);
    EXPECT_FALSE(types.empty()) << d.name;
    for (const auto& [instance, type] : types) {
      const bool known = std::any_of(tavrin_client::kComponentKinds.begin(), tavrin_client::kComponentKinds.end(),
                                     [&](const tavrin_client::KindName& k) { return k.key == type; });
      EXPECT_TRUE(known) << d.name << ": " << instance << " is a '" << type << "'";
    }
  }
}

}  // namespace
