// The settings window's opening rule, its choices and its buttons.
#include "modal-host/modal_host.hpp"

#include <gtest/gtest.h>

#include "dataview-tab/config_dialog.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace modal_host;

// Stands in for a dialog in the host's config slot: the test flips `open` by hand to occupy or
// free the host, with no fonts needed.
class OpenDialog final : public HostedDialog {
 public:
  bool open = true;
  bool is_open() const override { return open; }
  void restyle(text_engine::FontSystem&) override {}
};

const ui_paint::Rect kWindow{0, 0, 800, 600};

TEST(SettingsWindow, BuiltClosedWithFourRowsAndNoChoices) {
  const SettingsWindow w = SettingsWindow::make();
  EXPECT_FALSE(w.open);
  EXPECT_TRUE(w.restyle);
  EXPECT_EQ(w.frame.title, "Settings");
  EXPECT_EQ(w.frame.default_size, (std::pair<float, float>{380, 290}));
  EXPECT_EQ(w.frame.min_size, (std::pair<float, float>{380, 290}));
  ASSERT_EQ(w.rows.size(), 4u);
  EXPECT_EQ(w.rows[kThemeRow].choices, (std::vector<std::string_view>{"Light", "Dark", "Terminal"}));
  EXPECT_EQ(w.rows[kFontRow].choices, (std::vector<std::string_view>{"IBM Plex Sans", "Geist", "System default"}));
  EXPECT_EQ(w.rows[kMotionRow].choices, (std::vector<std::string_view>{"Full", "Reduced"}));
  // Rows carry their choices but no selection until `settings_window::open` fills it in, so a
  // freshly made window reports no current index.
  for (const ChoiceRow& r : w.rows) {
    EXPECT_FALSE(r.current());
    EXPECT_FALSE(r.pending);
  }
}

TEST(SettingsWindow, OpensWithTheLookUnlessAnotherModalIsOpen) {
  ModalHost host({2026, 8, 5});
  auto dialog = std::make_unique<OpenDialog>();
  // The host takes ownership through the move below, so this raw pointer is kept to change the
  // dialog's state afterwards; it is valid only while the host holds the dialog.
  OpenDialog* config = dialog.get();
  host.config_dialog = std::move(dialog);
  EXPECT_FALSE(settings_window::open(host, 1, 2, 0, true));
  EXPECT_FALSE(host.settings.open);

  // With the dialog closed, the open menu is what causes the next refusal, so each blocker is
  // tested separately.
  config->open = false;
  host.menu.open = true;
  EXPECT_FALSE(settings_window::open(host, 1, 2, 0, true));
  host.menu.open = false;

  // Leftovers as if from an earlier session: the successful open must clear both the pending pick
  // and the teams request, as checked below.
  host.settings.rows[kSizeRow].pending = 0;
  host.settings.teams_requested = true;
  ASSERT_TRUE(settings_window::open(host, 1, 2, 0, true));
  EXPECT_TRUE(host.settings.open);
  EXPECT_EQ(host.settings.frame.fade_target, 1);
  // The arguments are choice indices: 1, 2, 0 come back from the theme, size and font rows, and
  // the flag true becomes motion index 1, "Reduced".
  EXPECT_EQ(host.settings.rows[kThemeRow].current(), 1u);
  EXPECT_EQ(host.settings.rows[kSizeRow].current(), 2u);
  EXPECT_EQ(host.settings.rows[kFontRow].current(), 0u);
  EXPECT_EQ(host.settings.rows[kMotionRow].current(), 1u);
  EXPECT_FALSE(host.settings.rows[kSizeRow].pending);
  EXPECT_FALSE(host.settings.teams_requested);
  // Open already: a second open is refused.
  EXPECT_FALSE(settings_window::open(host, 0, 0, 0, false));
}

TEST(SettingsWindow, APickIsPendingUntilTakenAndTheButtonsClose) {
  ModalHost host({2026, 8, 5});
  ASSERT_TRUE(settings_window::open(host, 0, 1, 0, false));
  SettingsWindow& w = host.settings;
  const SettingsLayout L = w.layout(kWindow);
  // The middle of the theme strip's second third is "Dark".
  const ui_paint::Rect s = L.strips[kThemeRow];
  const float x = s.x + s.width * 0.5f, y = s.y + s.height * 0.5f;
  w.pointer_move(kWindow, x, y);
  w.pointer_down(kWindow, x, y);
  EXPECT_TRUE(w.pointer_up(kWindow, x, y));
  EXPECT_EQ(w.rows[kThemeRow].current(), 0u);  // applying it is the input handling's
  // Taking a pick hands it over once: the first call yields index 1 and clears it, so the second
  // yields nothing.
  EXPECT_EQ(w.take_pending(kThemeRow), 1u);
  EXPECT_FALSE(w.take_pending(kThemeRow));

  const float tx = L.teams.x + 4, ty = L.teams.y + 4;
  w.pointer_down(kWindow, tx, ty);
  w.pointer_up(kWindow, tx, ty);
  // The teams button both records its request and closes the window, so the flag has to outlive
  // the close.
  EXPECT_TRUE(w.teams_requested);
  EXPECT_FALSE(w.open);

  // Reopening resets `teams_requested`, so the last check shows that the done button closes the
  // window without raising it.
  ASSERT_TRUE(settings_window::open(host, 0, 1, 0, false));
  const float dx = L.done.x + 4, dy = L.done.y + 4;
  w.pointer_down(kWindow, dx, dy);
  w.pointer_up(kWindow, dx + 200, dy);  // released elsewhere: stays open
  EXPECT_TRUE(w.open);
  w.pointer_down(kWindow, dx, dy);
  w.pointer_up(kWindow, dx, dy);
  EXPECT_FALSE(w.open);
  EXPECT_FALSE(w.teams_requested);
}

TEST(ModalHost, SeedFromTheWallClock) {
  EXPECT_EQ(modal_seed(-5, 123), 1u);
  EXPECT_EQ(modal_seed(0x10, 0x01), 0x11u);
  // This pair tells an exclusive or (0xF0) from a plain or (0xFF) and from a sum (0x10E).
  EXPECT_EQ(modal_seed(0xFF, 0x0F), 0xF0u);
}

}  // namespace

namespace {

TEST(ModalHost, BuildsTheConfigureViewDialogWithTheFollowsFeedNote) {
  ModalHost host({2026, 8, 5}, test_fonts());
  dataview_tab::ConfigDialog* config = host.config_view();
  ASSERT_NE(config, nullptr);
  EXPECT_FALSE(config->open);
  EXPECT_FALSE(host.any_open());
  EXPECT_EQ(config->status_text,
            "This card follows a feed: what it computes \u2014 fields, aggregation, filter, limit \u2014 is the feed's, "
            "set in Studio \u203a Wire. Its presentation is yours.");
  EXPECT_EQ(config->status_link, "Open in Studio \u203a Wire");
  // Open, it holds the host: the settings window stays closed.
  config->open = true;
  EXPECT_FALSE(settings_window::open(host, 0, 1, 0, false));
  EXPECT_FALSE(host.settings.open);
  // A host built without fonts has no dialog of its own.
  ModalHost bare({2026, 8, 5});
  EXPECT_EQ(bare.config_view(), nullptr);
  EXPECT_NE(bare.seed, 0u);
}

}  // namespace
