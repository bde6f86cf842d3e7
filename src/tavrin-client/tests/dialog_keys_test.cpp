// Keys in the configure-view dialog of a running client: the window's key
// routing hands typed text and the caret and edit keys to the dialog
// through the root window's modal host, the first taker first (the popup
// menu, the settings window, the dialog). Over the mock run: a press in the
// name field, then keys as the window delivers them.
#include <gtest/gtest.h>

#include <string>

#include "app-loop/input.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "dataview-tab/dvhost.hpp"
#include "dataview-tab/dvtab.hpp"
#include "mock_client_dialog.hpp"
#include "mock_client_run.hpp"
#include "tavrin-client/root_input.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "ui-paint/palette.hpp"

namespace tavrin_client {
namespace {

namespace keys = window_loop::key;

constexpr std::uint32_t kCtrlHeld = 0x20;
constexpr std::uint32_t kShiftHeld = 0x4;

struct DialogKeys : testing_support::MockClientRun {
  DialogKeys() : MockClientRun(true) {}

  dataview_tab::ConfigDialog* dialog = nullptr;
  Found tab;

  // Opens the dialog on the corpus's first data view tab, lays it out over
  // a 1600 x 900 window and presses in its name field through the window's
  // input port (so the name field has the focus, as a user's click gives).
  void open_and_focus_name() {
    ASSERT_TRUE(settle());
    tab = find_data_tab();
    ASSERT_NE(tab.box, nullptr) << "the corpus has a data view tab";
    dialog = open_dialog_on(*this, tab);
    ASSERT_NE(dialog, nullptr);
    dialog->prepare(ui_core::Rect{0, 0, 1600, 900}, ui_paint::Palette::from_theme(ui_paint::Theme::dark()));
    ui_shell::RootInput* port = hooks->root_input(app, 0);
    ASSERT_NE(port, nullptr);
    const ui_core::Rect r = dialog->data.name_input.rect;
    port->pointer_down(r.x + r.width / 2, r.y + r.height / 2, 1, 0);
    port->pointer_up(1);
    ASSERT_TRUE(dialog->captures_keys()) << "the press focused the name field";
  }

  void key(std::uint32_t named, std::uint32_t modifiers = 0) {
    window_loop::KeyEvent k;
    k.named = named;
    k.pressed = true;
    app.modifiers = modifiers;
    app_loop::handle_root_key(app, 0, k);
    app.modifiers = 0;
  }
  // A character key as the window reports it: its text only when it typed
  // some (a Ctrl chord types none).
  void chr(std::string c, std::uint32_t modifiers = 0) {
    window_loop::KeyEvent k;
    k.character = c;
    if ((modifiers & kCtrlHeld) == 0) k.text = c;
    k.pressed = true;
    app.modifiers = modifiers;
    app_loop::handle_root_key(app, 0, k);
    app.modifiers = 0;
  }
  void type(std::string_view text) {
    for (char c : text) {
      if (c == ' ')
        key(keys::kSpace);
      else
        chr(std::string(1, c));
    }
  }

  dataview_tab::DvTab* data_tab() {
    for (auto& item : tab.box->state.tabs.items) {
      const auto ids = item.value.content->ids();
      if (ids && ids->second == tab.instance) return dynamic_cast<dataview_tab::DvTab*>(item.value.content.get());
    }
    return nullptr;
  }
  std::string tab_name() {
    dataview_tab::DvTab* t = data_tab();
    return t != nullptr && t->adapter.spec ? t->adapter.spec->name : std::string("<none>");
  }
};

TEST_F(DialogKeys, TypedTextAndCaretKeysEditTheFocusedFieldsDraft) {
  ASSERT_NO_FATAL_FAILURE(open_and_focus_name());
  const std::string before = tab_name();
  // Ctrl+A selects the whole name; typing replaces it.
  chr("a", kCtrlHeld);
  type("Desk risk");
  EXPECT_EQ(dialog->draft.name, "Desk risk");
  // Home, then text before it; End and Backspace at the end.
  key(keys::kHome);
  type("My ");
  EXPECT_EQ(dialog->draft.name, "My Desk risk");
  key(keys::kEnd);
  key(keys::kBackspace);
  EXPECT_EQ(dialog->draft.name, "My Desk ris");
  // Shift+Left extends a selection that the next text replaces.
  key(keys::kArrowLeft, kShiftHeld);
  key(keys::kArrowLeft, kShiftHeld);
  chr("X");
  EXPECT_EQ(dialog->draft.name, "My Desk rX");
  // Keys that do nothing in the dialog: Tab, the vertical arrows, Delete on
  // the Data tab, and Ctrl chords other than Ctrl+A (none of them types).
  for (const std::uint32_t k : {keys::kTab, keys::kArrowUp, keys::kArrowDown, keys::kDelete}) key(k);
  for (const char* c : {"c", "v", "x", "z"}) chr(c, kCtrlHeld);
  EXPECT_EQ(dialog->draft.name, "My Desk rX");
  EXPECT_TRUE(dialog->open);
  // Nothing reached the tab before Submit.
  EXPECT_EQ(tab_name(), before);
}

TEST_F(DialogKeys, EscapeClosesWithoutApplyingAndEnterSubmitsToTheTab) {
  ASSERT_NO_FATAL_FAILURE(open_and_focus_name());
  const std::string before = tab_name();
  chr("a", kCtrlHeld);
  type("Dropped");
  // The first Escape ends the name field's edit, the next closes the
  // dialog as Cancel.
  key(keys::kEscape);
  EXPECT_TRUE(dialog->open);
  EXPECT_FALSE(dialog->captures_keys());
  chr("q");
  EXPECT_EQ(dialog->draft.name, "Dropped") << "no field has the focus: typing goes nowhere";
  key(keys::kEscape);
  EXPECT_FALSE(dialog->open) << "Escape with nothing open closes the dialog as Cancel";
  EXPECT_EQ(tab_name(), before);

  // Again, and Enter applies the draft to the tab through the data view host.
  dialog = open_dialog_on(*this, tab);
  ASSERT_NE(dialog, nullptr);
  dialog->prepare(ui_core::Rect{0, 0, 1600, 900}, ui_paint::Palette::from_theme(ui_paint::Theme::dark()));
  const ui_core::Rect r = dialog->data.name_input.rect;
  ui_shell::RootInput* port = hooks->root_input(app, 0);
  port->pointer_down(r.x + r.width / 2, r.y + r.height / 2, 1, 0);
  port->pointer_up(1);
  chr("a", kCtrlHeld);
  type("Applied view");
  key(keys::kEnter);
  EXPECT_FALSE(dialog->open) << "Enter in the name field submits";
  EXPECT_EQ(tab_name(), "Applied view");
  EXPECT_FALSE(root->dv->submitted.has_value()) << "the host took the outcome in the same input step";
}

TEST_F(DialogKeys, TheMenuAndTheSettingsWindowTakeKeysBeforeTheDialog) {
  ASSERT_TRUE(settle());
  ui_shell::RootInput* port = hooks->root_input(app, 0);
  ASSERT_NE(port, nullptr);
  // The tab menu over everything: Escape closes it, other keys do nothing.
  tab = find_data_tab();
  ASSERT_NE(tab.box, nullptr);
  tab.box->event = tabpane::TabEvent{"dataview:configure", tab.instance};
  hooks->after_input(app, 0);
  ASSERT_TRUE(root->modal.menu.open);
  ASSERT_TRUE(port->modal_active());
  key(keys::kEnter);
  chr("q");
  EXPECT_TRUE(root->modal.menu.open);
  EXPECT_FALSE(root->modal.menu_choice.has_value());
  key(keys::kEscape);
  EXPECT_FALSE(root->modal.menu.open);
  EXPECT_FALSE(root->modal.menu_context.has_value());
  dataview_tab::ConfigDialog* d = root->modal.config_view();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->open);
  // The settings window's frame: Escape closes it.
  ASSERT_TRUE(settings_window::open(root->modal, 0, 1, 0, false));
  ASSERT_TRUE(port->modal_active());
  chr("q");
  EXPECT_TRUE(root->modal.settings.open);
  key(keys::kEscape);
  EXPECT_FALSE(root->modal.settings.open);
}

}  // namespace
}  // namespace tavrin_client
