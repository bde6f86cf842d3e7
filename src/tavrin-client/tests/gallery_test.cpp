// Gallery mode: the sample rows, versions and prompt, and turning the
// gallery on and off over a main window with a real viewer.
#include "tavrin-client/gallery.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app-loop/input.hpp"
#include "dashboard/viewer.hpp"
#include "identity-core/principal.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/people.hpp"
#include "tavrin-client/tab_visitors.hpp"
#include "dashboard/dialog.hpp"
#include "docking/secondary.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace tavrin_client;

std::uint64_t hash_of(std::string_view text) {
  return identity_core::AvatarKey::hash(identity_core::Principal::Kind::User, text);
}

TEST(GallerySamples, RowsByTable) {
  const auto rows = gallery_rows();
  ASSERT_EQ(rows.size(), 7u);
  struct Want {
    const char* id;
    std::uint32_t day;
    bool mine, shared, open, sketch;
  };
  const Want want[] = {{"g-1", 9, true, true, true, true},    {"g-2", 2, true, false, false, true},
                       {"g-3", 5, true, false, false, true},   {"g-4", 3, false, true, true, true},
                       {"g-5", 6, false, true, true, true},    {"g-6", 1, false, true, false, false},
                       {"g-7", 4, false, true, false, false}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const dashboard::BrowserRow& r = rows[i];
    const Want& w = want[i];
    EXPECT_EQ(r.id, w.id);
    EXPECT_EQ(r.latest, w.day) << w.id;
    EXPECT_EQ(r.modified_ms, w.day * 86'400'000ULL) << w.id;
    EXPECT_EQ(r.modified_text, fmt::format("2026-08-{:02} 12:00", w.day)) << w.id;
    EXPECT_EQ(r.mine, w.mine) << w.id;
    EXPECT_EQ(r.visibility, w.shared ? 1 : 0) << w.id;
    EXPECT_EQ(r.open, w.open) << w.id;
    EXPECT_FALSE(r.owner_has_image) << w.id;
    // The owner's avatar key is the hash of the owner's name.
    EXPECT_EQ(r.avatar_key, hash_of(r.owner_label)) << w.id;
    const auto* sk = std::get_if<dashboard::PreviewState::SkeletonOnly>(&r.preview.v);
    EXPECT_EQ(sk != nullptr && sk->skeleton != nullptr, w.sketch) << w.id;
  }
  EXPECT_EQ(rows[0].name, "Risk Overview");
  EXPECT_GT(rows[2].name.size(), 50u);  // long enough to be elided
  EXPECT_TRUE(rows[1].description.empty());
  EXPECT_EQ(rows[3].description, "desk P&L");
  // Three owners: A owns g-1..g-3, B g-4 and g-6, C g-5 and g-7.
  EXPECT_EQ(rows[0].owner_label, rows[2].owner_label);
  EXPECT_EQ(rows[3].owner_label, rows[5].owner_label);
  EXPECT_EQ(rows[4].owner_label, rows[6].owner_label);
  EXPECT_NE(rows[0].owner_label, rows[3].owner_label);
  EXPECT_NE(rows[3].owner_label, rows[4].owner_label);
}

TEST(GallerySamples, NineVersionsAlternatingBetweenTwoAuthors) {
  const auto v = sample_versions();
  ASSERT_EQ(v.size(), 9u);
  for (std::uint32_t n = 1; n <= 9; ++n) {
    const dashboard::VersionRow& e = v[n - 1];
    EXPECT_EQ(e.version, n);
    EXPECT_EQ(e.author_has_image, n % 2 == 0);
    const BuiltInPerson& author = n % 2 ? kEmailPeople[0] : kHandlePeople[0];
    EXPECT_EQ(e.author_label, author.name);
    EXPECT_EQ(e.avatar_key, hash_of(author.key));
  }
  EXPECT_EQ(v[2].saved_text, "2026-08-03 03:15");
  EXPECT_EQ(v[8].saved_text, "2026-08-09 09:15");
  // The odd versions' author is the directory's current user.
  EXPECT_EQ(mock_people().current.text, kEmailPeople[0].key);
}

TEST(GallerySamples, PromptHasEveryButtonKindAndTheField) {
  const ui_core::PromptSpec p = gallery_prompt();
  EXPECT_EQ(p.title, "Gallery \u2014 the prompt dialog");
  EXPECT_EQ(p.message, "Every button kind, the field, the scrim.\n[T] recolours all of it; Esc unwinds a layer.");
  EXPECT_EQ(p.initial_text, "Sample name");
  ASSERT_EQ(p.buttons.size(), 4u);
  const std::pair<const char*, std::uint8_t> want[] = {
      {"Save", 1}, {"Save As\u2026", 0}, {"Discard", 2}, {"Cancel", 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.buttons[i].label, want[i].first);
    EXPECT_EQ(p.buttons[i].style, want[i].second);
  }
}

class GalleryToggle : public ::testing::Test {
 protected:
  void SetUp() override {
    auto hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
    state = &hooks->state;
    app.hooks = std::move(hooks);
    app.init = std::make_unique<ui_shell::AppInit>();
    state->fonts = &test_fonts();
    for (int i = 0; i < 2; ++i) {
      ui_shell::RootWindow root;
      auto content = std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5});
      if (i == 0) {
        auto dash = std::make_unique<RootDashboards>(std::make_unique<dashboard::Viewer>(test_fonts()), test_fonts(),
                                                     docking::PanelFactory{}, state->look, std::nullopt);
        viewer = &dash->viewer();
        content->viewer = std::move(dash);
      }
      root.content = std::move(content);
      app.roots.push_back(std::move(root));
    }
  }
  ClientRoot& main() { return *client_root(app.roots[0]); }

  ui_shell::App app;
  ClientApp* state = nullptr;
  dashboard::Viewer* viewer = nullptr;
};

// While the gallery is on the browser stays the main window's drawer (the
// samples under the dialog), never the browser's own window.
TEST_F(GalleryToggle, TheBrowserIsTheMainWindowsDrawerWhileTheGalleryIsOn) {
  EXPECT_FALSE(app.hook().browser_docked(app));
  ::testing::internal::CaptureStderr();
  toggle_gallery(app, 0);
  EXPECT_TRUE(app.hook().browser_docked(app));
  toggle_gallery(app, 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app.hook().browser_docked(app));
}

TEST_F(GalleryToggle, OnShowsTheSamplesAndTheDialogOffPutsThemAway) {
  ::testing::internal::CaptureStderr();
  toggle_gallery(app, 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, std::string(kGalleryOnLine) + "\n");
  EXPECT_TRUE(state->gallery);
  dashboard::Browser& b = viewer->browser;
  EXPECT_TRUE(b.is_open());
  EXPECT_EQ(b.rows().size(), 7u);
  EXPECT_EQ(b.selected(), "g-1");
  EXPECT_TRUE(b.strip_expanded());
  EXPECT_EQ(b.versions.dashboard, "g-1");
  EXPECT_EQ(b.versions.row_count(), 9u);
  ui_core::Prompt& p = main().prompt;
  EXPECT_TRUE(p.open);
  EXPECT_EQ(p.owner, kGalleryPromptOwner);
  ASSERT_TRUE(p.spec);
  EXPECT_EQ(p.spec->title, kGalleryTitle);
  EXPECT_EQ(app.roots[0].redraw_reasons, std::vector<ui_shell::Reason>{"input"});

  // The second toggle turns it off.
  toggle_gallery(app, 0);
  EXPECT_FALSE(state->gallery);
  EXPECT_FALSE(b.is_open());
  EXPECT_FALSE(p.open);
  EXPECT_EQ(app.roots[0].redraw_reasons.size(), 2u);
}

// Leaving the gallery gives the drawer back to the user's own listing as
// they left it: the rows, the selection, the list's scroll and the Versions
// strip open or collapsed (the samples scroll their list to their
// selection and open the strip for its nine versions).
TEST_F(GalleryToggle, LeavingItGivesBackTheUsersOwnListingAsTheyLeftIt) {
  const auto row = [](const char* id, const char* name, bool mine) {
    dashboard::BrowserRow r;
    r.id = id;
    r.name = name;
    r.owner_label = mine ? "Ana Ruiz" : "Ben Okafor";
    r.mine = mine;
    r.latest = 1;
    return r;
  };
  for (const bool strip_open : {true, false}) {
    dashboard::Browser& b = viewer->browser;
    b.set_listing({row("d-1", "Risk", true), row("d-2", "FX Desk", true), row("d-3", "PM Overview", false)});
    b.set_strip_expanded(strip_open);
    b.select_by_id("d-1");
    if (strip_open) b.set_versions("d-1", {dashboard::VersionRow{std::nullopt, "Ana Ruiz", "2024-03-05 14:07", 1, false}});
    ASSERT_EQ(b.versions.dashboard, "d-1");
    b.list.scroll_y.offset = 0;
    const std::string versions_of = b.versions.dashboard;
    const std::size_t versions = b.versions.row_count();
    ::testing::internal::CaptureStderr();
    toggle_gallery(app, 0);
    ASSERT_EQ(b.selected(), std::optional<std::string>("g-1"));
    b.list.scroll_y.offset = 84;  // the samples' list scrolled to their selection
    toggle_gallery(app, 0);
    ::testing::internal::GetCapturedStderr();
    const char* when = strip_open ? "the strip open" : "the strip collapsed";
    ASSERT_EQ(b.rows().size(), 3u) << when;
    EXPECT_EQ(b.rows()[0].id, "d-1") << when;
    EXPECT_EQ(b.selected(), std::optional<std::string>("d-1")) << when;
    EXPECT_EQ(b.list.scroll_y.offset, 0) << when;
    EXPECT_EQ(b.strip_expanded(), strip_open) << when;
    EXPECT_EQ(b.versions.dashboard, versions_of) << when;
    EXPECT_EQ(b.versions.row_count(), versions) << when;
    EXPECT_FALSE(b.is_open()) << when;
    main().prompt.take_result();
  }
}

// The samples take the drawer: the browser's live preview ("Load data")
// gives up the build pool, and is no longer live. The dashboards on the
// cards (and the one open flat) keep their tabs on the pool, and with them
// their rows as the user opened or closed them; nothing of theirs is built
// again.
TEST_F(GalleryToggle, TheLivePreviewGivesUpTheBuildPoolAndTheDashboardsKeepIt) {
  auto pool = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  ui_core::ComponentRegistry registry;
  const DashboardKit kit = build_dashboard_kit(registry, test_fonts(), state->look, 0, pool, 0x10);
  // A dashboard of two panels, each a tab box opening with one new data
  // view tab on the pool; its tabs.
  const auto desk = [&](std::vector<dataview_tab::DvTab*>& tabs) {
    dashboard::DashboardEntry entry = dashboard::dialog::placeholder_content("Desk", kit.panels);
    entry.content->apply_theme(kit.ctx);  // the fonts and look its panels are made with
    const auto first = entry.content->insert_content(docking::new_panel(kit.kit, kit.ctx), 0, std::nullopt);
    EXPECT_TRUE(first.first);
    EXPECT_TRUE(entry.content->insert_content(docking::new_panel(kit.kit, kit.ctx), first.second, docking::Side::Right).first);
    visit_tabs(*entry.content, [&](const std::any& c) {
      if (auto* t = dataview_tab::as_dvtab(c)) tabs.push_back(t);
    });
    return entry;
  };
  std::vector<dataview_tab::DvTab*> on_card, in_preview;
  dashboard::DashboardEntry card = desk(on_card);
  ASSERT_EQ(on_card.size(), 2u);
  auto* dash = dynamic_cast<RootDashboards*>(main().viewer.get());
  dash->add_entry(std::move(card), false);
  viewer->dashboards.back().dirty = false;
  dashboard::DashboardEntry shown = desk(in_preview);
  ASSERT_EQ(in_preview.size(), 2u);
  constexpr std::uint64_t kShown = 0x5eed;
  viewer->place_preview(dashboard::PreviewPayload{std::move(shown.name), std::move(shown.content), {}}, kShown);
  ASSERT_TRUE(bind_live_previews(viewer->browser_previews, kShown, pool));
  dashboard::PreviewSlot* slot = viewer->preview_slot(kShown);
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(slot->live);
  slot->dirty = false;
  for (auto* t : on_card) ASSERT_TRUE(t->pool);
  for (auto* t : in_preview) ASSERT_TRUE(t->pool);

  ::testing::internal::CaptureStderr();
  toggle_gallery(app, 0);
  ::testing::internal::GetCapturedStderr();
  for (auto* t : on_card) EXPECT_TRUE(t->pool) << "a dashboard's tab left the build pool";
  EXPECT_FALSE(viewer->dashboards.back().dirty) << "the gallery touched a dashboard";
  for (auto* t : in_preview) EXPECT_FALSE(t->pool) << "the live preview kept the build pool";
  EXPECT_FALSE(slot->live);
  EXPECT_TRUE(slot->dirty);

  // Leaving the gallery leaves both as they are.
  ::testing::internal::CaptureStderr();
  toggle_gallery(app, 0);
  ::testing::internal::GetCapturedStderr();
  for (auto* t : on_card) EXPECT_TRUE(t->pool);
  EXPECT_FALSE(slot->live);
}

TEST_F(GalleryToggle, TheYKeyOfTheMainWindowTurnsItOn) {
  // Another root window's [Y] leaves it off.
  app.hooks->seed_mock_dashboards(app, 1);
  EXPECT_FALSE(state->gallery);
  window_loop::KeyEvent y;
  y.character = "y";
  y.text = "y";
  y.pressed = true;
  ::testing::internal::CaptureStderr();
  app_loop::handle_root_key(app, 0, y);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(kGalleryOnLine) + "\n");
  EXPECT_TRUE(state->gallery);
  EXPECT_TRUE(viewer->browser.is_open());
  EXPECT_EQ(main().prompt.owner, kGalleryPromptOwner);
  // With Ctrl held the key is not the hotkey.
  toggle_gallery(app, 0);
  ASSERT_FALSE(state->gallery);
  main().prompt.close();
  main().prompt.take_result();
  viewer->browser.set_open(false);
  app.modifiers = window_loop::kModCtrl;
  app_loop::handle_root_key(app, 0, y);
  EXPECT_FALSE(state->gallery);
}

// In the gallery the sample dialog's field has the focus, yet [Y] and
// Escape are the gallery's own keys, as its start line says ("[Y]/Esc
// exits"): either leaves it, dialog and drawer together, and neither is
// typed into the sample field.
TEST_F(GalleryToggle, YAndEscapeLeaveTheGalleryFromItsSampleDialog) {
  window_loop::KeyEvent y;
  y.character = "y";
  y.text = "y";
  y.pressed = true;
  window_loop::KeyEvent esc;
  esc.named = window_loop::key::kEscape;
  esc.pressed = true;
  for (const window_loop::KeyEvent& key : {y, esc}) {
    ::testing::internal::CaptureStderr();
    toggle_gallery(app, 0);
    ASSERT_TRUE(state->gallery);
    ASSERT_TRUE(main().prompt.input);
    const std::string before = main().prompt.input->text();
    app_loop::handle_root_key(app, 0, key);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(state->gallery) << key.character;
    EXPECT_FALSE(main().prompt.open) << key.character;
    EXPECT_FALSE(viewer->browser.is_open()) << key.character;
    if (main().prompt.input) {
      EXPECT_EQ(main().prompt.input->text(), before) << key.character;
    }
  }
}

// The root keys reach the viewer again after each thing that held them a
// while: a dialog closed by Escape, the gallery entered and left, the
// browser drawer opened and closed. G is the witness: it flips the main
// window's arrangement and says so.
TEST_F(GalleryToggle, TheRootKeysReachTheViewerAfterDialogsTheGalleryAndTheBrowser) {
  const auto press = [&](const char* c) {
    window_loop::KeyEvent k;
    k.character = c;
    k.text = c;
    k.pressed = true;
    app_loop::handle_root_key(app, 0, k);
  };
  const auto escape = [&] {
    window_loop::KeyEvent k;
    k.named = window_loop::key::kEscape;
    k.pressed = true;
    app_loop::handle_root_key(app, 0, k);
  };
  const auto g_flips = [&](const char* after) {
    const bool before = app.roots[0].grid;
    ::testing::internal::CaptureStderr();
    press("g");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(app.roots[0].grid, before) << "G after " << after;
    EXPECT_NE(err.find("[viewer] arrangement:"), std::string::npos) << "G after " << after << ": " << err;
  };
  g_flips("nothing");
  // A dialog closed by Escape.
  main().prompt.open_with(ui_core::PromptSpec{"Rename dashboard", "Give it a name.",
                                              {ui_core::PromptButton::plain("Cancel"),
                                               ui_core::PromptButton::primary("Rename")},
                                              std::string("Risk"), 1, 0},
                          test_fonts());
  ASSERT_TRUE(main().prompt.open);
  escape();
  // The answer waits for the prompt's owner (here nobody takes it): the
  // keys are the window's again all the same.
  ASSERT_TRUE(main().prompt.result);
  g_flips("a dialog closed by Escape");
  EXPECT_TRUE(main().prompt.take_result());
  EXPECT_FALSE(main().prompt.open);
  // The gallery entered and left (Escape).
  ::testing::internal::CaptureStderr();
  press("y");
  ASSERT_TRUE(state->gallery);
  escape();
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(state->gallery);
  g_flips("the gallery");
  // The browser drawer opened (it takes the keys while open) and closed.
  viewer->browser.set_open(true);
  press("g");
  EXPECT_TRUE(viewer->browser.is_open());
  viewer->browser.set_open(false);
  g_flips("the browser");
}

TEST_F(GalleryToggle, SatelliteBeforeInitAndAPendingAskDoNothing) {
  toggle_gallery(app, 1);
  EXPECT_FALSE(state->gallery);
  EXPECT_TRUE(app.roots[0].redraw_reasons.empty());
  EXPECT_TRUE(app.roots[1].redraw_reasons.empty());

  // Another owner's question waits: no sample button may answer it.
  ui_core::PromptSpec ask;
  ask.title = "Unsaved changes";
  ask.buttons = {ui_core::PromptButton::primary("Save"), ui_core::PromptButton::plain("Cancel")};
  main().prompt.open_with(ask, test_fonts(), 42);
  toggle_gallery(app, 0);
  EXPECT_FALSE(state->gallery);
  EXPECT_EQ(main().prompt.owner, 42u);
  EXPECT_EQ(main().prompt.spec->title, "Unsaved changes");
  EXPECT_FALSE(viewer->browser.is_open());
  EXPECT_TRUE(app.roots[0].redraw_reasons.empty());

  app.init.reset();
  main().prompt.close();
  main().prompt.take_result();
  toggle_gallery(app, 0);
  EXPECT_FALSE(state->gallery);
}

}  // namespace
