// The rail's popups: more menu, name dialog, context menu and delete
// confirmation, and what each gesture answers.
#include <gtest/gtest.h>

#include "hub/rail_popups.hpp"
#include "hub/tests/widgets_fixture.hpp"
#include "ui-paint/theme.hpp"

namespace {

using hub::RailOverlayAction;
using K = RailOverlayAction::Kind;

const ui_paint::Rect kPane{0, 0, 1200, 800};
const ui_paint::Rect kButton{208, 10, 24, 24};

// Built on the first call and kept, so the reference stays valid for all tests.
const hub::HubPalette& palette() {
  static const hub::HubPalette p =
      hub::HubPalette::for_look(ui_paint::Palette::from_theme(ui_paint::Theme::light()), false);
  return p;
}

// The test framework builds a new fixture for each test, so no popup stays open from one to the
// next. Within a test the state carries over from call to call, which the tests with several steps
// rely on.
struct Popups : ::testing::Test {
  hub::RailPopups popups{hub::PopupMetrics{}, test_fonts()};
  hub::Rail rail;

  RailOverlayAction press(float x, float y) { return popups.pointer_down(x, y, kButton, kPane, rail, test_fonts()); }
  // Drops the answer of the press and returns that of the release. The context menu and the
  // confirmation answer on release, whereas the more menu and the name dialog already answer on
  // the press, so their tests call press() alone.
  RailOverlayAction click(float x, float y) {
    press(x, y);
    return popups.pointer_up(kPane);
  }
  void prepare() { popups.prepare(test_fonts(), palette(), kButton, kPane); }
  // Opens the context menu of conversation 5 and chooses the item with `label`.
  RailOverlayAction choose(std::string_view label, std::vector<hub::HostMenuItem> host = {}) {
    EXPECT_TRUE(popups.open_context_menu(300, 200, 5, "desk", true, host, kPane, test_fonts()));
    const auto& menu = popups.context_menu();
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      if (menu.items[i].label != label) continue;
      const ui_paint::Rect r = menu.item_rect(i, popups.context_metrics(), kPane);
      const float x = r.x + 10, y = r.y + r.height / 2;
      // Move, press and release come in the order of a real pointer, with the position taken from
      // the open menu beforehand, because the release closes it.
      popups.pointer_move(x, y, false, kButton, kPane);
      press(x, y);
      return popups.pointer_up(kPane);
    }
    // Marks the test as failed without stopping it; the caller then compares against a default
    // action.
    ADD_FAILURE() << "no item " << label;
    return {};
  }
  // Button 0 is Cancel and 1 is Delete. at() throws if the layout has no such button.
  ui_paint::Rect confirm_button(std::size_t i) { return popups.confirmation().layout(kPane).buttons.at(i); }
};

TEST_F(Popups, ContextMenuNeedsDeletableOrHostItems) {
  // Neither deletable nor any host items: the menu would be empty, so it refuses to open.
  EXPECT_FALSE(popups.open_context_menu(300, 200, 5, "desk", false, {}, kPane, test_fonts()));
  EXPECT_FALSE(popups.context_menu_open());
  const std::vector<hub::HostMenuItem> host{{"pin", "Pin", true}, {"mute", "Mute", false}};
  EXPECT_TRUE(popups.open_context_menu(300.4f, 199.6f, 5, "desk", false, host, kPane, test_fonts()));
  const auto& items = popups.context_menu().items;
  ASSERT_EQ(items.size(), 2u);
  // Host ids carry a prefix inside the menu. The action handed back has the bare id again, "pin",
  // as the next test shows.
  EXPECT_EQ(items[0].id, "extra:pin");
  EXPECT_FALSE(items[1].enabled);
  EXPECT_EQ(popups.context_menu().anchor, (std::pair<float, float>{300, 200})) << "rounded to whole pixels";
  EXPECT_TRUE(popups.open_context_menu(300, 200, 5, "desk", true, host, kPane, test_fonts()));
  // Two host items followed by the access and delete items. The separator index 2 is the first row
  // after the host's.
  EXPECT_EQ(popups.context_menu().items.size(), 4u);
  EXPECT_EQ(popups.context_menu().separators, (std::vector<std::size_t>{2}));
}

TEST_F(Popups, ContextMenuChoices) {
  // The action carries both the name and the id of the conversation for which the menu was opened.
  EXPECT_EQ(choose("Who has access\u2026"), (RailOverlayAction{K::kChannelAccess, "desk", 5}));
  EXPECT_FALSE(popups.context_target()) << "the target is used up";
  EXPECT_EQ(choose("Pin", {{"pin", "Pin", true}}), (RailOverlayAction{K::kHostItem, "pin", 5}));
}

TEST_F(Popups, NarrowPaneCutsLabelsTo146) {
  const std::vector<hub::HostMenuItem> host{{"long", "A very long host item label that goes on and on", true}};
  const ui_paint::Rect narrow{0, 0, 120, 800};
  ASSERT_TRUE(popups.open_context_menu(10, 10, 5, "desk", true, host, narrow, test_fonts()));
  // The pane would leave 120 - 32 - 24 = 64, so the lower limit of 146 applies even though the
  // menu is then wider than the pane.
  EXPECT_EQ(popups.context_metrics().content_width, 146);
  EXPECT_LE(popups.context_labels()[0].shown_width, 146);
  EXPECT_TRUE(popups.context_labels()[0].cut.has_value());
}

// Every label of the context menu, long disabled items included, ends a
// gap before its row's end, inside the menu, and the menu inside the pane:
// as wide as its widest label where the pane has the room, the labels cut
// with the ellipsis where it has not.
TEST_F(Popups, ContextLabelsEndInsideTheMenuWhateverTheirLength) {
  const std::vector<hub::HostMenuItem> host{
      {"positions", "Show changes \u00b7 positions", true},
      {"trades", "Show changes \u00b7 trades \u2014 two events needed", false},
      {"long", "Show changes \u00b7 a topic with a very long name indeed \u2014 two events needed", false}};
  struct Case {
    const char* name;
    ui_paint::Rect pane;
    bool cut;  // the longest label is cut
  };
  const Case cases[] = {{"wide", kPane, false}, {"narrower than the longest", {0, 0, 300, 800}, true},
                        {"narrow", {0, 0, 120, 800}, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(popups.open_context_menu(40, 40, 5, "desk", true, host, c.pane, test_fonts())) << c.name;
    const auto& menu = popups.context_menu();
    const ui_paint::Rect box = menu.rect(popups.context_metrics(), c.pane);
    // 202 px is the narrowest pane that holds the minimum content of 146, the menu's own 24 and a
    // margin of 16 on both sides. The 120 px pane is below that, so its box cannot keep the
    // margins and is not checked for them.
    if (c.pane.width >= 146 + 24 + 32) {
      EXPECT_GE(box.x, c.pane.x + 16) << c.name;
      EXPECT_LE(box.x + box.width, c.pane.x + c.pane.width - 16) << c.name;
    }
    float widest = 0;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const ui_paint::Rect row = menu.item_rect(i, popups.context_metrics(), c.pane);
      const std::optional<ui_paint::Rect> label = popups.context_label_rect(i, c.pane);
      ASSERT_TRUE(label) << c.name << " " << i;
      EXPECT_GE(label->x, row.x + 12) << c.name << ": " << menu.items[i].label;
      // The 0.01 allows for float rounding in the summed positions.
      EXPECT_LE(label->x + label->width, row.x + row.width - 12 + 0.01f) << c.name << ": " << menu.items[i].label;
      EXPECT_LE(label->x + label->width, box.x + box.width - 24 + 0.01f) << c.name << ": " << menu.items[i].label;
      widest = std::max(widest, label->width);
    }
    // Index 2 is the longest label, since the host items come first.
    EXPECT_EQ(popups.context_labels()[2].cut.has_value(), c.cut) << c.name;
    // As wide as the widest label needs, or the pane holds (the box 16
    // pixels inside its edges), never narrower than 146.
    const float want = c.cut ? c.pane.width - 32 - 24 : widest + 24;
    // In the 300 px pane this is 300 - 32 - 24 = 244. In the 120 px pane it is 64, raised to 146.
    // In the wide pane the longest label plus 12 px on either side decides.
    EXPECT_FLOAT_EQ(popups.context_metrics().content_width, std::max(want, 146.0f)) << c.name;
  }
}

TEST_F(Popups, MoreMenuListsFoldersAndRemovesOne) {
  rail.set_entries({}, {}, false, std::vector<std::string>{"Desk", "Desk/Team"}, hub::FolderSet{"Desk", "Desk/Team"},
                   {});
  EXPECT_EQ(press(10, 500), RailOverlayAction::not_handled()) << "nothing open, not on the button";
  EXPECT_EQ(press(kButton.x + 5, kButton.y + 5), RailOverlayAction::handled());
  ASSERT_TRUE(popups.more_menu_open());
  std::vector<std::string> labels;
  for (const auto& [l, a] : popups.more_items()) labels.push_back(l.text);
  // A folder's item shows the last part of its path, while the action below returns the full path
  // "Desk/Team". Two folders with the same last part would differ just in the action.
  EXPECT_EQ(labels, (std::vector<std::string>{"Add Section", "Add Channel", "Remove 'Desk'", "Remove 'Team'",
                                              "Hide channels"}));
  const ui_paint::Rect m = popups.more_menu_rect(kButton, kPane);
  // Five rows of 26 and 5 px above and below: 140.
  EXPECT_EQ(m.height, 5 * 26 + 10);
  // Row 3 starts at 5 + 3 * 26 = 83 under the menu's top; the press lands 10 px into it.
  EXPECT_EQ(press(m.x + 10, m.y + 5 + 3 * 26 + 10), (RailOverlayAction{K::kRemoveFolder, "Desk/Team", 0}));
  EXPECT_FALSE(popups.more_menu_open());
  // "Hide channels", then "Add Section" opens the dialog.
  press(kButton.x + 5, kButton.y + 5);
  // Removing a folder was merely an answer to the caller and the rail still lists both, so the
  // menu has the same five rows and the rectangle m can be used again. Each choice closes the
  // menu, hence the new press on the button.
  EXPECT_EQ(press(m.x + 10, m.y + 5 + 4 * 26 + 10), (RailOverlayAction{K::kHideRail, "", 0}));
  press(kButton.x + 5, kButton.y + 5);
  // Opening the dialog stays inside the popups, so the caller learns just that the press was
  // handled. The real action comes once a name is submitted.
  EXPECT_EQ(press(m.x + 10, m.y + 5 + 10), RailOverlayAction::handled());
  EXPECT_TRUE(popups.name_dialog_open());
  EXPECT_EQ(popups.name_dialog().title, "New section");
}

TEST_F(Popups, NameDialogRefusesBlanksAndSubmitsNames) {
  // true asks for a channel and false for a section, which decides the texts and the kind of
  // action returned.
  popups.open_name_dialog(true, test_fonts());
  EXPECT_EQ(popups.name_dialog().title, "New channel");
  EXPECT_EQ(popups.name_dialog().confirm_label, "Create");
  EXPECT_EQ(popups.name_dialog().label, "Channel name");
  popups.name_dialog().field.insert_text("   ");
  // A name of blanks consumes the key but leaves the dialog open for another try.
  EXPECT_EQ(popups.enter(test_fonts()), RailOverlayAction::handled());
  EXPECT_TRUE(popups.name_dialog_open());
  popups.name_dialog().field.insert_text("ops");
  // The name comes out without the blanks typed before it.
  EXPECT_EQ(popups.enter(test_fonts()), (RailOverlayAction{K::kAddChannel, "ops", 0}));
  EXPECT_FALSE(popups.name_dialog_open());
  // A section through the OK button.
  popups.open_name_dialog(false, test_fonts());
  popups.name_dialog().field.insert_text("Desk");
  const auto g = popups.name_dialog().geometry(kButton, kPane);
  EXPECT_EQ(g.box.width, 340);
  EXPECT_EQ(press(g.confirm.x + 5, g.confirm.y + 5), (RailOverlayAction{K::kAddSection, "Desk", 0}));
}

TEST_F(Popups, DeleteAsksOneFrameLaterAndOnlyDeleteDeletes) {
  // Choosing the item records a pending delete. The confirmation appears in prepare(), which
  // stands for the next frame, and the delete action follows from its Delete button.
  EXPECT_EQ(choose("Delete Channel"), RailOverlayAction::handled());
  EXPECT_FALSE(popups.confirmation_open()) << "nothing opens at once";
  EXPECT_TRUE(popups.pending_delete());
  prepare();
  ASSERT_TRUE(popups.confirmation_open());
  EXPECT_EQ(popups.confirmation().spec->title, "Delete 'desk'?");
  EXPECT_EQ(popups.confirmation().spec->message, "This cannot be undone.");
  // Taken before the click, while the confirmation is open and has a layout.
  const ui_paint::Rect del = confirm_button(1);
  // The name is empty here, so the caller has to find the channel by its id.
  EXPECT_EQ(click(del.x + 5, del.y + 5), (RailOverlayAction{K::kDeleteChannel, "", 5}));
  EXPECT_FALSE(popups.confirmation_open());
  // Cancel, Enter and Escape delete nothing.
  choose("Delete Channel");
  prepare();
  const ui_paint::Rect cancel = confirm_button(0);
  EXPECT_EQ(click(cancel.x + 5, cancel.y + 5), RailOverlayAction::handled());
  choose("Delete Channel");
  prepare();
  // Enter answers as Cancel does, so the key cannot confirm a deletion by accident.
  EXPECT_EQ(popups.enter(test_fonts()), RailOverlayAction::handled());
  EXPECT_FALSE(popups.confirmation_open());
  choose("Delete Channel");
  prepare();
  EXPECT_EQ(popups.escape(), RailOverlayAction::handled());
  EXPECT_FALSE(popups.confirmation_open());
}

TEST_F(Popups, EscapeClosesTheInnermostFirst) {
  // Without prepare() the delete stays pending, so it and the name dialog exist at the same time
  // and the order of closing can be seen.
  choose("Delete Channel");
  popups.open_name_dialog(false, test_fonts());
  ASSERT_TRUE(popups.pending_delete());
  EXPECT_EQ(popups.escape(), RailOverlayAction::handled());
  EXPECT_FALSE(popups.pending_delete()) << "the pending delete goes first";
  EXPECT_TRUE(popups.name_dialog_open());
  EXPECT_EQ(popups.escape(), RailOverlayAction::handled());
  EXPECT_FALSE(popups.name_dialog_open());
  // With nothing left to close, both keys are reported as not handled, so the caller can use them
  // elsewhere.
  EXPECT_EQ(popups.escape(), RailOverlayAction::not_handled());
  EXPECT_EQ(popups.enter(test_fonts()), RailOverlayAction::not_handled());
}

TEST_F(Popups, MoreButtonPaintsWithItsFade) {
  prepare();
  hub_test::Recorder hidden;
  popups.paint_more_button(hidden, kButton);
  EXPECT_TRUE(hidden.ops.empty());
  // Set by hand in place of an animation; before this the fade hides the button completely.
  popups.fade = 1;
  // The result tells whether the hover state changed. Entering the button does change it, and the
  // later move by one pixel inside it does not.
  EXPECT_TRUE(popups.pointer_move(kButton.x + 3, kButton.y + 3, true, kButton, kPane));
  hub_test::Recorder shown;
  popups.paint_more_button(shown, kButton);
  ASSERT_EQ(shown.ops.size(), 4u) << "the hover ground and three dots";
  // Operation 0 is the ground and 1 to 3 are the dots, so 2 is the middle dot. Half its width of 3
  // px added to its x gives the button's centre, 208 + 12 = 220.
  EXPECT_EQ(shown.ops[2].rect.x + 1.5f, kButton.x + 12);
  EXPECT_FALSE(popups.pointer_move(kButton.x + 4, kButton.y + 3, true, kButton, kPane)) << "nothing changed";
}

}  // namespace
