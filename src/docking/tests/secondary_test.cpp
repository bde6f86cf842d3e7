/*
 * Checks that a factory made from a tab template yields a panel that is a TabBox with one active
 * tab, and that the template's tab maker ran once for it.
 */
#include <gtest/gtest.h>

#include "docking/secondary.hpp"
#include "text-engine/testing/fonts.hpp"

namespace docking {
namespace {

// The tab maker captures this to count and number the tabs, so a Kit must stay alive and in place
// while its template is in use.
struct Kit {
  int made = 0;
  std::shared_ptr<const tabpane::TabBoxTemplate> kit;
  PanelCtx ctx;
  explicit Kit(float slide_time = 0.2f) {
    ctx.fonts = &test_fonts();
    kit = tabpane::TabBoxTemplate::make(
        [this](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
          return tabpane::TabEntry::make("Tab " + std::to_string(made++), std::make_unique<ui_core::QuietContent>(), m, f);
        },
        [slide_time](const tabpane::LookContext&) {
          ui_core::TabMetrics m;
          m.slide_time = slide_time;
          return m;
        },
        {}, false);
  }
};

TEST(PanelFactory, NewPanelHoldsOneActiveTabFromTheKit) {
  Kit k;
  PanelFactory factory = panel_factory(k.kit);
  std::unique_ptr<PanelContent> panel = (*factory)(0, DockLook{}, k.ctx);
  auto* box = std::any_cast<tabpane::TabBox*>(panel->as_any());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->state.tabs.size(), 1u);
  EXPECT_EQ(box->state.active_index(), 0u);
  EXPECT_EQ(k.made, 1);
}

}  // namespace
}  // namespace docking
