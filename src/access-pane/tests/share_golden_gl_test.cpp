// The widgets' golden pictures (tests/data; the client's own are under
// docs/): share-dialog.png, a dashboard's share dialog over the seeded mock
// access service in a 1600 by 900 window, with its holders (one added
// through the dialog's search), the quant team expanded and the
// general-access cards, in the light look; share-dialog-search.png, the
// suggestions for a typed name; access-picker.png, "Who can see this?" with
// its team list open.
#include <gtest/gtest.h>

#include "access-mock/mock_access.hpp"
#include "access-pane/tests/teams_fixture.hpp"
#include "access-pane/access_picker.hpp"
#include "access-pane/share_dialog.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace access_pane;

// The seeded mock service behind a model, its people signed in as the
// first, and a dialog in a 1600 by 900 window.
class ShareDialogGolden : public gpu_testing::GlDeviceTest {
 protected:
  text_engine::FontSystem& fonts = test_fonts();
  access_mock::MockAccess backend = access_mock::seed();
  AccessAdapter model;
  const identity_core::Directory directory = access_pane::testing::seeded_directory();
  ShareDialog dialog{fonts};
  const ui_paint::Rect window{0, 0, 1600, 900};
  std::int64_t now = 1'000;

  // The team slot's round: drain the outbox, pump, refresh, lay out.
  void round_trip() {
    for (const AccessIntent& i : dialog.take_outbox()) model.apply_intent(i);
    for (int n = 0; n < 3; ++n) model.pump(backend, now += 16);
    dialog.refresh(model, directory, fonts);
    dialog.layout(window, fonts);
  }
  // The open dialog's frame in the light look once its grid's row moves
  // have settled, as frames would settle them; the floating layer (the role
  // menu) on top when asked.
  ui_paint_testing::Frame settled_frame(bool with_overlay) {
    const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
    for (int n = 0; n < 120; ++n) {
      dialog.prepare(fonts, palette, 1);
      dialog.animate(1.f / 60);
    }
    dialog.frame.fade = 1;
    dialog.prepare(fonts, palette, 1);
    ui_paint_testing::RenderOptions options;
    options.clear = palette.clear;
    std::vector<ui_paint_testing::PaintLayer> layers = {[&](ui_paint::UiPainter& p) {
      p.fill_rect(window, ui_paint::Rgba::from_linear(palette.panel));
      dialog.paint(p, palette);
    }};
    if (with_overlay) layers.push_back([&](ui_paint::UiPainter& p) { dialog.paint_overlay(p, palette); });
    return ui_paint_testing::render_ui(*device_, options, layers);
  }
};

TEST_F(ShareDialogGolden, DashboardWithHoldersAndAnExpandedTeam) {
  dialog.open(access_core::sharing::dashboard_texts("1001", "Rates desk"), fonts);
  round_trip();
  ASSERT_TRUE(dialog.access_info());
  ASSERT_TRUE(dialog.search_enabled());
  // Add Tomas through the search, as a user would.
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  dialog.key(ShareKey::typed("tomas"), fonts);
  round_trip();
  dialog.key(ShareKey::named(ShareKey::Kind::Down), fonts);
  dialog.key(ShareKey::named(ShareKey::Kind::Enter), fonts);
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  round_trip();
  // Expand the quant team.
  std::optional<ui_paint::Rect> caret;
  for (const RowZones& z : dialog.zones())
    if (dialog.rows()[z.row].name == "quant") caret = z.expand;
  ASSERT_TRUE(caret);
  dialog.pointer_down(caret->x + 4, caret->y + 4, fonts);
  dialog.pointer_up(caret->x + 4, caret->y + 4, fonts);
  round_trip();
  ASSERT_EQ(dialog.rows().size(), 6u);
  dialog.frame.fade = 1;
  dialog.set_caret(false);

  ui_paint_testing::expect_golden(settled_frame(true), std::string(TAVRIN_TEST_DATA_DIR) + "/share-dialog.png");
}

TEST_F(ShareDialogGolden, SuggestionsForATypedName) {
  dialog.open(access_core::sharing::channel_texts("42", "rates-desk"), fonts);
  round_trip();
  ASSERT_TRUE(dialog.search_enabled());
  dialog.key(ShareKey::named(ShareKey::Kind::Tab), fonts);
  dialog.key(ShareKey::typed("a"), fonts);
  round_trip();
  ASSERT_TRUE(dialog.suggestions());
  ASSERT_FALSE(dialog.suggestions()->empty());
  dialog.key(ShareKey::named(ShareKey::Kind::Down), fonts);
  dialog.frame.fade = 1;
  dialog.set_caret(true);

  ui_paint_testing::expect_golden(settled_frame(false), std::string(TAVRIN_TEST_DATA_DIR) + "/share-dialog-search.png");
}

TEST_F(ShareDialogGolden, PickerWithItsTeamList) {
  for (int n = 0; n < 3; ++n) model.pump(backend, 1'000 + 16 * n);
  GeneralAccessPicker picker(fonts);
  picker.open("Rates desk", fonts);
  picker.refresh(model, fonts);
  picker.layout(window);
  const ui_paint::Rect a_team = picker.options()[1].rect;
  picker.pointer_down(a_team.x + 20, a_team.y + 20);
  picker.pointer_up(a_team.x + 20, a_team.y + 20);
  picker.layout(window);
  ASSERT_TRUE(picker.team_list_shown());
  ASSERT_FALSE(picker.team_rows().empty());
  const ui_paint::Rect first = picker.team_rows()[0].rect;
  picker.pointer_move(first.x + 20, first.y + 20);
  picker.frame.fade = 1;

  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_paint_testing::RenderOptions options;
  options.clear = palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
    p.fill_rect(window, ui_paint::Rgba::from_linear(palette.panel));
    picker.paint(p, palette);
  }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/access-picker.png");
}

}  // namespace
