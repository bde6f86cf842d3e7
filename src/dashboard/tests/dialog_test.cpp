#include <gtest/gtest.h>

#include "dashboard/dialog.hpp"

namespace dashboard {
namespace {

docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(std::uint64_t, const docking::DockLook&,
                                                                                       const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

TEST(Placeholder, EntriesAreEmptyDirtyAndUniquelyNumbered) {
  DashboardEntry a = dialog::placeholder_content("Dashboard 1", no_panels());
  DashboardEntry b = dialog::placeholder_content("Unavailable", no_panels());
  EXPECT_EQ(b.id, a.id + 1);
  EXPECT_GE(a.id, 1u);
  EXPECT_EQ(a.name, "Dashboard 1");
  EXPECT_TRUE(a.dirty);
  EXPECT_FALSE(a.animating);
  ASSERT_NE(a.content, nullptr);
  EXPECT_TRUE(a.content->is_empty());
}

}  // namespace
}  // namespace dashboard
