// The Hub window body: bounds that do not change lay out once, a drag that
// leaves the body keeps dragging, the splitter cursor's reach, tick while
// the slot wants frames, and the hub tab's input queue.
#include <gtest/gtest.h>

#include <memory>

#include "hub-slot/hub_window.hpp"
#include "hub-slot/look.hpp"
#include "text-engine/testing/fonts.hpp"

namespace hub_slot {
namespace {

class HubWindowTest : public ::testing::Test {
 protected:
  ui_core::FontSystem& fonts = test_fonts();
  std::shared_ptr<ShellCell> shell = mock_corpus(hub::mock::seed_accounts());
  std::shared_ptr<DirectoryCell> directory = make_directory_cell();
  LookSource look = [] { return WindowLook{ui_paint::Theme::light(), 0}; };
  document_host::HeaderMetrics metrics{48, 28, 16, 22, 120};

  std::unique_ptr<HubWindow> window() {
    auto slot = std::make_unique<HubSlot>(look, directory, shell, HubHostOptions::hub_window(), fonts);
    auto w = std::make_unique<HubWindow>(std::move(slot), fonts);
    w->set_bounds(1600, 900, metrics, fonts);
    w->slot().prepare(1);
    return w;
  }
};

TEST_F(HubWindowTest, TheSameBoundsTwiceLayOutOnce) {
  auto w = window();
  EXPECT_EQ(w->layouts(), 1u);
  w->set_bounds(1600, 900, metrics, fonts);
  EXPECT_EQ(w->layouts(), 1u);
  EXPECT_EQ(w->pane_rect(), (ui_paint::Rect{0, 48, 1600, 852}));
  document_host::HeaderMetrics taller = metrics;
  taller.height = 60;
  w->set_bounds(1600, 900, taller, fonts);
  EXPECT_EQ(w->layouts(), 2u);
  EXPECT_EQ(w->slot().pane().rect(), (ui_paint::Rect{0, 60, 1600, 840}));
  document_host::HeaderMetrics nan = metrics;
  nan.title_x = __builtin_nanf("");
  w->set_bounds(1600, 900, nan, fonts);
  w->set_bounds(1600, 900, nan, fonts);
  EXPECT_EQ(w->layouts(), 4u) << "a NaN never equals";
}

TEST_F(HubWindowTest, ADragThatLeavesTheBodyKeepsDragging) {
  auto w = window();
  const ui_paint::Rect divider = *w->slot().pane().splitter_x();
  const float before = w->slot().pane().rail_split().first_rect().width;
  w->pointer_down(divider.x, divider.y + 300, fonts);
  EXPECT_TRUE(w->pressed());
  EXPECT_FALSE(w->pointer_leave()) << "leaving during the drag does nothing";
  EXPECT_TRUE(w->pointer_move(divider.x + 120, 2000, fonts));
  EXPECT_GT(w->slot().pane().rail_split().first_rect().width, before + 100);
  w->pointer_up(0, 0, fonts);
  EXPECT_FALSE(w->pressed());
  EXPECT_NEAR(w->slot().pane().rail_fraction(), (before + 120) / 1600, 0.01f);
}

TEST_F(HubWindowTest, CursorReachesFourAndAHalfPixelsFromTheSplitter) {
  auto w = window();
  const float x = w->slot().pane().splitter_x()->x;
  EXPECT_EQ(w->cursor_at(x + 4.5, 300), 0);
  EXPECT_EQ(w->cursor_at(x - 4.5, 300), 0);
  EXPECT_EQ(w->cursor_at(x + 4.6, 300), document_host::kNoCursorPreference);
}

TEST_F(HubWindowTest, TickIsTrueWhileTheSlotWantsFrames) {
  auto w = window();
  w->slot().animating = false;
  EXPECT_FALSE(w->tick(1.0f / 60));
  w->slot().animating = true;
  w->slot().dirty = false;
  EXPECT_TRUE(w->tick(1.0f / 60));
  EXPECT_TRUE(w->slot().dirty);
  EXPECT_FLOAT_EQ(w->elapsed(), 2.0f / 60);
  // A moved shell refreshes on the tick.
  w->slot().animating = false;
  ++shell->hold()->version;
  EXPECT_TRUE(w->needs_paint());
  EXPECT_TRUE(w->tick(1.0f / 60));
}

TEST_F(HubWindowTest, APressAndReleaseDrainTheQueuedIntents) {
  auto w = window();
  hub::HubPane& pane = w->slot().pane();
  const ui_paint::Rect box = pane.composer_box();
  w->pointer_down(box.x + 10, box.y + 10, fonts);
  w->pointer_up(0, 0, fonts);
  EXPECT_TRUE(pane.intents().empty());
  EXPECT_TRUE(w->focused_text().has_value());
  w->key({document_host::EditKey::Kind::Text, "sent from the slide", false, 0}, fonts);
  w->key({document_host::EditKey::Kind::Enter, {}, false, 0}, fonts);
  EXPECT_TRUE(pane.intents().empty());
  ASSERT_NE(w->slot().fixtures().records.get(10000), nullptr);
  EXPECT_EQ(w->slot().fixtures().records.get(10000)->body, "sent from the slide");
  EXPECT_FALSE(w->key({document_host::EditKey::Kind::Escape, {}, false, 0}, fonts)) << "no popup open";
}

TEST_F(HubWindowTest, CopyAndCutTakeTheComposersSelectionAndNothingWithout) {
  auto w = window();
  using K = document_host::EditKey::Kind;
  EXPECT_TRUE(w->key({K::Copy, {}, false, 0}, fonts));
  EXPECT_FALSE(w->slot().clipboard_text) << "nothing selected, nothing copied";
  w->key({K::Text, "quarterly numbers", false, 0}, fonts);
  w->key({K::SelectAll, {}, false, 0}, fonts);
  w->key({K::Copy, {}, false, 0}, fonts);
  EXPECT_EQ(w->slot().clipboard_text, std::string("quarterly numbers"));
  w->key({K::Cut, {}, false, 0}, fonts);
  EXPECT_EQ(w->slot().clipboard_text, std::string("quarterly numbers"));
  EXPECT_EQ(w->slot().pane().composer_text(), "");
}

TEST_F(HubWindowTest, TheHubTabQueuesInputUntilItPaints) {
  auto tab = make_hub_tab({look, directory, shell, make_text_settings(), &fonts}, "hub-1");
  EXPECT_EQ(tab->ids(), (std::pair<std::string, std::string>{"hub.v1", "hub-1"}));
  tab->set_bounds({100, 50, 1000, 700});
  EXPECT_EQ(tab->slot().pane().rect(), (ui_paint::Rect{100, 50, 1000, 700}));
  EXPECT_TRUE(tab->slot().panel_background);
  const ui_paint::Rect box = tab->slot().pane().composer_box();
  tab->pointer_down(box.x + 5, box.y + 5);
  tab->pointer_move(box.x + 8, box.y + 5);
  tab->pointer_up(box.x + 8, box.y + 5);
  EXPECT_EQ(tab->queued(), 3u);
  EXPECT_TRUE(tab->needs_paint());
  EXPECT_TRUE(tab->tick(1.0f / 60));
  EXPECT_FALSE(tab->settled());
  EXPECT_FALSE(tab->has_popup()) << "the tab's own popups answer false";
}

}  // namespace
}  // namespace hub_slot
