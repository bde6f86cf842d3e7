// Golden pictures of the hub hostings: the Hub window body's pane as the
// deck shows it in the dark look with a mention popup open in the composer
// (docs/hub-slide-dark.png), and a dashboard with a "hub.v1" tab in one of
// its panes, drawn flat (docs/hub-tab.png).
#include <gtest/gtest.h>

#include <memory>

#include "gpu/testing/gl_device_test.hpp"
#include "hub-slot/hub_window.hpp"
#include "hub-slot/look.hpp"
#include "tabpane/tab_box.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/registry.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace hub_slot {
namespace {

using ui_paint::Rect;

class HubSlotGolden : public gpu_testing::GlDeviceTest {
 protected:
  ui_core::FontSystem& fonts = test_fonts();
  std::shared_ptr<ShellCell> shell = mock_corpus(hub::mock::seed_accounts());
  std::shared_ptr<DirectoryCell> directory = make_directory_cell();
};

TEST_F(HubSlotGolden, HubSlideDarkWithAMentionPopup) {
  const ui_paint::Theme theme = ui_paint::Theme::dark();
  auto slot = std::make_unique<HubSlot>([theme] { return WindowLook{theme, 0}; }, directory, shell,
                                        HubHostOptions::hub_window(), fonts);
  slot->sync_look();
  HubWindow window(std::move(slot), fonts);
  const document_host::HeaderMetrics metrics{48, 28, 16, 22, 120};
  window.set_bounds(1600, 900, metrics, fonts);
  // Members open, "@" typed in the composer.
  hub::HubPane& pane = window.slot().pane();
  for (int i = 0; i < 40; ++i) window.tick(1.0f / 60);
  window.slot().prepare(1);
  const Rect box = pane.composer_box();
  window.pointer_down(box.x + 20, box.y + 10, false, fonts);
  window.pointer_up(box.x + 20, box.y + 10, fonts);
  window.key({document_host::EditKey::Kind::Text, "@", false, 0}, fonts);
  for (int i = 0; i < 40; ++i) {
    window.tick(1.0f / 60);
    window.slot().prepare(1);
  }
  ASSERT_TRUE(pane.mentions().open());
  ui_paint_testing::RenderOptions options;
  options.clear = ui_paint::Palette::from_theme(theme).clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, options,
      {[&](ui_paint::UiPainter& p) { window.paint(p, {0, 0, 1600, 900}, 1, fonts); },
       [&](ui_paint::UiPainter& p) { window.paint_overlay(p, {0, 0, 1600, 900}, fonts); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-slide-dark.png"));
}

// A test fixture dashboard drawn flat: two docked panels on the canvas,
// each a tab box whose selected tab is "hub.v1" (a narrow one on the left,
// a wide one on the right). Both are panes this component draws itself, so
// the picture holds no stand-in for a pane kind whose factory is not linked.
TEST_F(HubSlotGolden, DashboardWithAHubTab) {
  const ui_paint::Theme theme = ui_paint::Theme::light();
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme);
  ui_core::TabMetrics m;
  m = ui_core::TabMetrics::derive(m, theme);
  HubTabInputs inputs{[theme] { return WindowLook{theme, 0}; }, directory, shell, make_text_settings(), &fonts};
  tabpane::PanelCtx ctx;
  ctx.fonts = &fonts;
  ctx.look.theme = 0;
  std::size_t made = 0;
  auto kit = tabpane::TabBoxTemplate::make(
      [&](ui_core::TabEnv*, const ui_core::TabMetrics& look, ui_core::FontSystem& f) {
        ++made;
        return tabpane::TabEntry::make(made == 1 ? "Desk chat" : "Hub",
                                       make_hub_tab(inputs, made == 1 ? "hub-2" : "hub-1"), look, f);
      },
      [m](const tabpane::LookContext&) { return m; }, {}, false);
  auto left = tabpane::TabBox::make(1, kit, ctx);
  auto right = tabpane::TabBox::make(1, kit, ctx);
  const Rect left_rect{12, 12, 520, 876}, right_rect{544, 12, 1044, 876};
  left->set_bounds(left_rect);
  right->set_bounds(right_rect);
  left->layout(m, fonts);
  right->layout(m, fonts);
  auto* left_tab = dynamic_cast<HubTab*>(left->selected_content());
  auto* hub_tab = dynamic_cast<HubTab*>(right->selected_content());
  ASSERT_NE(left_tab, nullptr);
  ASSERT_NE(hub_tab, nullptr);
  const Rect left_content{left_rect.x, left_rect.y + m.header_height, left_rect.width,
                          left_rect.height - m.header_height};
  const Rect content{right_rect.x, right_rect.y + m.header_height, right_rect.width,
                     right_rect.height - m.header_height};
  left_tab->set_bounds(left_content);
  hub_tab->set_bounds(content);
  // The boxes tick as the dashboard ticks them (each ticks its selected tab):
  // a new tab's caption fades in with its header, and an unticked header
  // stays blank.
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  for (int i = 0; i < 30; ++i) {
    left->tick(1.0f / 60, -1, -1, "arrow-square-out");
    right->tick(1.0f / 60, -1, -1, "arrow-square-out");
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    ui_core::PaintContext pc{p, fonts, palette};
    // The tab boxes lay their headers out as they paint.
    left->paint(pc, left_rect, ctx);
    right->paint(pc, right_rect, ctx);
    left_tab->paint(pc, left_content);
    hub_tab->paint(pc, content);
  }
  for (auto* box : {left.get(), right.get()}) {
    ASSERT_FALSE(box->state.appear.has_value()) << "the header's captions are still fading in";
    ASSERT_EQ(box->state.tabs.size(), 1u);
  }
  ui_paint_testing::RenderOptions options;
  options.clear = palette.clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, options,
      {[&](ui_paint::UiPainter& p) {
         p.fill_rect({0, 0, 1600, 900}, ui_paint::Rgba::from_linear(palette.canvas));
         ui_core::PaintContext pc{p, fonts, palette};
         for (auto* box : {left.get(), right.get()}) {
           const Rect r = box == left.get() ? left_rect : right_rect;
           p.fill_rounded_rect_uniform(r, 8, ui_paint::Rgba::from_linear(palette.panel));
           box->paint(pc, r, ctx);
         }
         left_tab->paint(pc, left_content);
         hub_tab->paint(pc, content);
       },
       [&](ui_paint::UiPainter& p) {
         ui_core::PaintContext pc{p, fonts, palette};
         left_tab->paint_overlay(pc, left_content);
         hub_tab->paint_overlay(pc, content);
       }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("hub-tab.png"));
}

}  // namespace
}  // namespace hub_slot
