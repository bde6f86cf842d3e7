#include <gtest/gtest.h>

#include "docking/secondary.hpp"
#include "text-engine/testing/fonts.hpp"

namespace docking {
namespace {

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
  tabpane::TabEntry tab(std::string title) {
    return tabpane::TabEntry::make(std::move(title), std::make_unique<ui_core::QuietContent>(), ui_core::TabMetrics{},
                                   test_fonts());
  }
};

TEST(SecondaryTabs, PushStartsTheFrontChangeFromTheSecondTab) {
  Kit k;
  auto box = tabpane::TabBox::make(0, k.kit, k.ctx);
  box->set_bounds({0, 0, 600, 300});
  EXPECT_EQ(SecondaryTabs::push_tab(*box, k.tab("one"), k.ctx), 0u);
  EXPECT_FALSE(box->state.switching.running());  // nothing was in front before
  EXPECT_EQ(SecondaryTabs::active_index(*box), 0u);
  const std::uint64_t first = box->state.tabs.items[0].id;
  EXPECT_EQ(SecondaryTabs::push_tab(*box, k.tab("two"), k.ctx), 1u);
  EXPECT_TRUE(box->state.switching.running());
  EXPECT_EQ(box->state.switching.from, first);
  ASSERT_TRUE(box->state.unselect);
  EXPECT_FLOAT_EQ(box->state.unselect->duration, 0.18f);
  EXPECT_EQ(SecondaryTabs::active_index(*box), 1u);

  const auto span = SecondaryTabs::tab_span(*box, first, k.ctx);
  ASSERT_TRUE(span);
  EXPECT_GT(span->second, 0.0f);
  EXPECT_FALSE(SecondaryTabs::tab_span(*box, 999, k.ctx));
  // Far right of the header row, past the tabs: blank, answered as none.
  const auto hit = SecondaryTabs::press(*box, 590, 10, k.ctx);
  EXPECT_EQ(hit.code, tabpane::HeaderHit::kNone);
}

TEST(SecondaryTabs, NoSlideWithoutASlideTime) {
  Kit k(0.0f);
  auto box = tabpane::TabBox::make(0, k.kit, k.ctx);
  SecondaryTabs::push_tab(*box, k.tab("one"), k.ctx);
  SecondaryTabs::push_tab(*box, k.tab("two"), k.ctx);
  EXPECT_FALSE(box->state.switching.running());
}

TEST(SecondaryTabs, NewPanelHoldsOneActiveTabFromTheKit) {
  Kit k;
  PanelFactory factory = panel_factory(k.kit);
  std::unique_ptr<PanelContent> panel = (*factory)(0, DockLook{}, k.ctx);
  auto* box = std::any_cast<tabpane::TabBox*>(panel->as_any());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->state.tabs.size(), 1u);
  EXPECT_EQ(SecondaryTabs::active_index(*box), 0u);
  EXPECT_EQ(k.made, 1);
}

}  // namespace
}  // namespace docking
