// The modal host: one layer open per window (every opener refused while
// another is open), the routing of pointer, wheel and keys to the topmost
// active layer, the picker's posted answers, the share dialog's opening and
// refresh through the team slot, the caret's clock and the menu ids.
#include <gtest/gtest.h>

#include <functional>

#include "access-pane/access_picker.hpp"
#include "access-pane/share_dialog.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "host_fixture.hpp"
#include "team-slot/feed.hpp"
#include "ui-core/tests/long_menu.hpp"

namespace modal_host::testing {
namespace {

using access_core::sharing::dashboard_texts;

struct HostWorld {
  std::shared_ptr<team_slot::TeamFeed> feed = team_slot::TeamFeed::seeded_mock();
  identity_core::Directory directory = people();
  Host w{feed, directory};
  ModalHost& host = w.host;
  team_slot::TeamSlot slot{feed};

  bool open_picker(std::string title = "Rates") {
    return slot.open_picker(host, title, dashboard_ask("1001", title));
  }
};
struct ModalHostTest : ::testing::Test, HostWorld {};

// ---- one modal per window --------------------------------------------------------------------

TEST_F(ModalHostTest, EachOpenerIsRefusedWhileAnotherLayerIsOpen) {
  // Every layer, opened first; then each opener must refuse and leave the
  // open layer alone.
  struct Layer {
    const char* name;
    std::function<void(HostWorld&)> open;
    std::function<bool(const ModalHost&)> is_open;
  };
  const std::vector<Layer> layers = {
      {"configure", [](HostWorld& t) { t.host.config_view()->open = true; },
       [](const ModalHost& h) { return h.config_view()->open; }},
      {"menu", [](HostWorld& t) { t.host.menu.open = true; }, [](const ModalHost& h) { return h.menu.open; }},
      {"settings", [](HostWorld& t) { ASSERT_TRUE(settings_window::open(t.host, 0, 1, 0, false)); },
       [](const ModalHost& h) { return h.settings.open; }},
      {"share", [](HostWorld& t) { ASSERT_TRUE(t.host.open_share(dashboard_texts("1001", "Rates"))); },
       [](const ModalHost& h) { return h.share_open(); }},
      {"picker", [](HostWorld& t) { ASSERT_TRUE(t.open_picker()); },
       [](const ModalHost& h) { return h.picker_open(); }},
  };
  for (const Layer& first : layers) {
    SCOPED_TRACE(first.name);
    auto t = std::make_unique<HostWorld>();
    first.open(*t);
    ASSERT_TRUE(t->host.any_open());
    EXPECT_FALSE(settings_window::open(t->host, 1, 1, 1, true));
    EXPECT_FALSE(t->host.open_share(dashboard_texts("2002", "Other")));
    EXPECT_FALSE(t->open_picker("Other"));
    EXPECT_TRUE(first.is_open(t->host));
    const int open_layers = int(t->host.config_view()->open) + int(t->host.menu.open) + int(t->host.settings.open) +
                            int(t->host.share_open()) + int(t->host.picker_open());
    EXPECT_EQ(open_layers, 1);
  }
}

TEST_F(ModalHostTest, AccessLayersNeedTheFeedAndTheDirectory) {
  ModalHost bare({2026, 8, 5}, test_fonts());
  EXPECT_FALSE(bare.has_feed());
  EXPECT_FALSE(bare.open_share(dashboard_texts("1001", "Rates")));
  EXPECT_FALSE(slot.open_picker(bare, "Rates", dashboard_ask("1001", "Rates")));
  EXPECT_FALSE(bare.any_open());
  // Without fonts the host has no access layers at all.
  ModalHost unshaped({2026, 8, 5});
  unshaped.with_access(feed, &directory);
  EXPECT_FALSE(unshaped.has_feed());
  EXPECT_FALSE(unshaped.open_share(dashboard_texts("1001", "Rates")));
}

// ---- the share dialog through the team slot ----------------------------------------------------

TEST_F(ModalHostTest, OpeningTheShareDialogWatchesItsResourceAndRefreshesFromTheModel) {
  settle(*feed);
  ASSERT_TRUE(host.open_share(dashboard_texts("1001", "Rates")));
  // The open's Watch went straight into the model; nothing waits in the
  // dialog's outbox.
  EXPECT_TRUE(host.share_dialog()->outbox.empty());
  EXPECT_EQ(feed->model.watched, access_core::ResourceRef::asset("DASHBOARD", "1001", 0));
  // Before the first report the cards are disabled.
  ASSERT_EQ(host.share_dialog()->cards().size(), 2u);
  EXPECT_FALSE(host.share_dialog()->cards()[0].enabled);
  // The mock answers; the next frame's refresh shows the report.
  settle(*feed);
  w.frame();
  ASSERT_TRUE(host.share_dialog()->access_info());
  EXPECT_TRUE(host.share_dialog()->cards()[0].enabled);
  // Closing drains the dialog's Watch of nothing into the model.
  host.close_share_dialog();
  host.refresh_share();
  EXPECT_EQ(feed->model.watched, std::nullopt);
}

TEST_F(ModalHostTest, AReleaseWhileTheShareDialogFadesStillGoesToIt) {
  ASSERT_TRUE(host.open_share(dashboard_texts("1001", "Rates")));
  w.frame();
  host.close_share_dialog();
  host.refresh_share();
  ASSERT_FALSE(host.share_open());
  ASSERT_TRUE(host.share_visible());
  // Nothing is open, so the configure dialog may open under the fading
  // dialog; the release still belongs to the share dialog.
  host.config_view()->open = true;
  EXPECT_EQ(w.hook.active_taker(), ModalFrameHook::Taker::Share);
  EXPECT_EQ(w.hook.open_taker(), ModalFrameHook::Taker::Config);
  EXPECT_TRUE(w.hook.is_active());
}

TEST_F(ModalHostTest, WheelRules) {
  // The picker ignores the wheel; the share dialog does not scroll with a
  // modifier held.
  settle(*feed);
  ASSERT_TRUE(open_picker());
  w.frame();
  const ui_paint::Rect f = host.picker()->frame_rect();
  EXPECT_FALSE(w.hook.wheel(f.x + 20, f.y + 60, -3, false));
  ASSERT_TRUE(host.close_picker());
  // The host's menu taller than the window scrolls three rows a notch, a
  // notch down (negative) towards its end, and stops at its start.
  w.frame();
  host.menu = ui_core_test::long_menu(40, 40, 200);
  const float row = modal_menu_metrics().row_height;
  EXPECT_TRUE(w.hook.wheel(60, 60, -1, false));
  EXPECT_FLOAT_EQ(host.menu.scroll, 3 * row);
  EXPECT_TRUE(w.hook.wheel(60, 60, 5, false));
  EXPECT_FLOAT_EQ(host.menu.scroll, 0);
  EXPECT_TRUE(host.menu.open);
}

TEST_F(ModalHostTest, CapturesKeysOnlyWhileTheSearchFieldHasFocus) {
  settle(*feed);
  ASSERT_TRUE(host.open_share(dashboard_texts("1001", "Rates")));
  settle(*feed);
  w.frame();
  access_pane::ShareDialog& d = *host.share_dialog();
  d.search.focused = false;
  EXPECT_FALSE(w.hook.captures_keys());
  d.search.focused = true;
  EXPECT_TRUE(w.hook.captures_keys());
}

// ---- keys ---------------------------------------------------------------------------------------

TEST_F(ModalHostTest, KeysGoToTheFirstTakerInTheHostsOrder) {
  EXPECT_EQ(host.key_taker(), KeyTaker::None);
  host.config_view()->open = true;
  EXPECT_EQ(host.key_taker(), KeyTaker::Configure);
  host.config_view()->open = false;
  ASSERT_TRUE(host.open_share(dashboard_texts("1001", "Rates")));
  EXPECT_EQ(host.key_taker(), KeyTaker::Share);
  // Escape goes to the dialog (then the refresh drains its intents).
  EXPECT_TRUE(host.share_key(access_pane::ShareKey::named(access_pane::ShareKey::Kind::Escape)));
  EXPECT_FALSE(host.share_open());
  EXPECT_TRUE(host.share_dialog()->outbox.empty());
  settle(*feed);
  ASSERT_TRUE(open_picker());
  EXPECT_EQ(host.key_taker(), KeyTaker::Picker);
  ASSERT_TRUE(host.close_picker());
  host.picker()->frame.fade = 0;  // its fade is over
  EXPECT_EQ(host.key_taker(), KeyTaker::None);
  ASSERT_TRUE(settings_window::open(host, 0, 1, 0, false));
  EXPECT_EQ(host.key_taker(), KeyTaker::Settings);
  host.settings.close();
  host.menu.open = true;
  EXPECT_EQ(host.key_taker(), KeyTaker::Menu);
}

// ---- the picker's answers -----------------------------------------------------------------------

TEST_F(ModalHostTest, EscapeInThePickerPostsJustMe) {
  settle(*feed);
  ASSERT_TRUE(open_picker());
  ASSERT_TRUE(host.pending_picker_request());
  EXPECT_TRUE(host.close_picker());
  EXPECT_FALSE(host.picker_open());
  auto outcome = host.take_picker_outcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->first.resource_id, "1001");
  EXPECT_EQ(outcome->second.option, 0);
  EXPECT_FALSE(outcome->second.team);
  EXPECT_FALSE(host.pending_picker_request());
  // Taken once.
  EXPECT_FALSE(host.take_picker_outcome());
}

TEST_F(ModalHostTest, AnUntakenAnswerIsReplacedAndAChoiceWithoutItsRequestIsDropped) {
  settle(*feed);
  ASSERT_TRUE(open_picker("First"));
  w.frame();
  ASSERT_TRUE(host.close_picker());
  host.picker()->frame.fade = 0;
  ASSERT_TRUE(open_picker("Second"));
  w.frame();
  // "Everyone in the organisation", pressed and released on its row.
  w.click(host.picker()->options()[2].rect);
  auto outcome = host.take_picker_outcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->first.name, "Second");
  EXPECT_EQ(outcome->second.option, 2);
  // The picker opened without a request (by hand): its answer goes nowhere.
  host.picker()->frame.fade = 0;
  host.picker()->open("Loose", test_fonts());
  host.close_picker();
  EXPECT_FALSE(host.take_picker_outcome());
}

TEST_F(ModalHostTest, APickedTeamIsPostedWithItsId) {
  settle(*feed);
  ASSERT_TRUE(open_picker());
  w.frame();
  w.click(host.picker()->options()[1].rect);  // "A team…" opens the list
  w.frame();
  ASSERT_TRUE(host.picker()->team_list_shown());
  ASSERT_FALSE(host.picker()->team_rows().empty());
  const ui_paint::Rect rect = host.picker()->team_rows()[0].rect;
  const auto team = static_cast<access_core::TeamId>(host.picker()->team_rows()[0].value.value_or(0));
  w.click(rect);
  auto outcome = host.take_picker_outcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->second.option, 1);
  ASSERT_TRUE(outcome->second.team);
  EXPECT_EQ(*outcome->second.team, team);
}

// ---- the caret and the menu ids ------------------------------------------------------------------

TEST(Caret, OnWhileTheClocksHalfPeriodIsEvenAndWhenItCannotBeRead) {
  const struct {
    std::optional<std::int64_t> ms;
    bool on;
  } cases[] = {{0, true},   {529, true},  {530, false}, {1059, false}, {1060, true},
               {1'700'000'000'000, (1'700'000'000'000 / 530) % 2 == 0}, {std::nullopt, true}, {-1, true}};
  for (const auto& c : cases) EXPECT_EQ(caret_on(c.ms), c.on) << (c.ms ? *c.ms : -99);
}

TEST_F(ModalHostTest, TheCaretStepsWithTheClockAndAChangeWhileFocusedAsksForPaint) {
  std::optional<std::int64_t> now = 0;
  host.clock = [&] { return now; };
  ASSERT_TRUE(host.open_share(dashboard_texts("1001", "Rates")));
  host.share_dialog()->search.focused = true;
  EXPECT_FALSE(host.step_caret());
  EXPECT_TRUE(host.caret());
  now = 600;
  EXPECT_TRUE(host.step_caret());
  EXPECT_FALSE(host.caret());
  now = std::nullopt;  // the clock cannot be read: on
  EXPECT_TRUE(host.step_caret());
  EXPECT_TRUE(host.caret());
  host.share_dialog()->search.focused = false;
  now = 600;
  EXPECT_FALSE(host.step_caret());  // changed, but nothing shows it
  EXPECT_FALSE(host.caret());
}

TEST(MenuIds, ByTable) {
  using K = MenuId::Kind;
  const struct {
    const char* id;
    std::optional<MenuId> parsed;
  } cases[] = {
      {"follow", MenuId{K::Follow, {}, 0}},
      {"configure", MenuId{K::Configure, {}, 0}},
      {"new", MenuId{K::New, {}, 0}},
      {"component:hub.v1", MenuId{K::Component, "hub.v1", 0}},
      {"component:", MenuId{K::Component, "", 0}},
      {"dash:12", MenuId{K::Dashboard, {}, 12}},
      {"dash:+12", MenuId{K::Dashboard, {}, 12}},
      {"dash:18446744073709551615", MenuId{K::Dashboard, {}, UINT64_MAX}},
      {"dash:18446744073709551616", std::nullopt},
      {"dash:-12", std::nullopt},
      {"dash:+", std::nullopt},
      {"dash:", std::nullopt},
      {"dash:1a2", std::nullopt},
      {"dash: 1", std::nullopt},
      {"tab:7", MenuId{K::Tab, {}, 7}},
      {"tab:+0", MenuId{K::Tab, {}, 0}},
      {"tab:x", std::nullopt},
      {"rail:3", MenuId{K::Rail, {}, 3}},
      {"rail:", std::nullopt},
      {"rail:-1", std::nullopt},
      {"Follow", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_menu_id(c.id), c.parsed) << c.id;
}

// ---- the settings dialog and the configure dialog as layers --------------------------------------

// On a card that follows a feed, the Configure view inspector's "Open in
// Studio › Wire" (the host's link text under its note) closes the dialog and
// leaves the feed among the host's open requests, which the wire pump takes
// to the Studio.
TEST_F(ModalHostTest, TheInspectorsFeedLinkBecomesAnOpenRequest) {
  dataview_tab::ConfigDialog& d = *host.config_view();
  dataview_tab::SourceContext ctx;
  ctx.feed = wire::FeedAddress{"c1", "px"};
  d.set_source_context(std::move(ctx));
  dataview::DataViewSpec spec;
  spec.name = "Desks";
  spec.data_spec.type = "Trades";
  dataview::FieldSpec qty;
  qty.id = "qty";
  spec.columns = {qty};
  d.begin(std::move(spec));
  d.select_tab(dataview_tab::ConfigDialog::kFields);
  d.apply_strip_action({dataview_config::StripOutcome::Select{2, 0}});
  w.frame();
  w.frame();
  const ui_paint::Rect column = d.inspector.rect;
  // The link lies below the column's fold: seven notches down (60 px each).
  w.hook.wheel(column.x + 20, column.y + 20, -7, false);
  w.frame();
  const ui_paint::Rect link = d.inspector.link.rect;
  ASSERT_GT(link.width, 0.f);
  w.click(link);
  EXPECT_FALSE(d.open);
  ASSERT_EQ(host.open_requests.size(), 1u);
  EXPECT_EQ(host.open_requests[0], (wire::FeedAddress{"c1", "px"}));
}

TEST_F(ModalHostTest, SettingsAndConfigureAreLayersOfTheHook) {
  EXPECT_FALSE(w.hook.is_active());
  ASSERT_TRUE(settings_window::open(host, 0, 1, 0, false));
  EXPECT_TRUE(w.hook.is_active());
  EXPECT_EQ(w.hook.open_taker(), ModalFrameHook::Taker::Settings);
  w.frame();
  // Its Done button closes it through the hook; it stays active while it fades.
  const SettingsLayout L = host.settings.layout(kWindow);
  w.click(L.done);
  EXPECT_FALSE(host.settings.open);
  EXPECT_EQ(w.hook.active_taker(), ModalFrameHook::Taker::Settings);
  for (int i = 0; i < 10; ++i) w.hook.animate(0.05f);
  EXPECT_FALSE(w.hook.is_active());
  // The configure dialog is the bottom layer: it takes presses when open.
  host.config_view()->open = true;
  EXPECT_EQ(w.hook.open_taker(), ModalFrameHook::Taker::Config);
  EXPECT_TRUE(w.hook.is_active());
}

}  // namespace
}  // namespace modal_host::testing
