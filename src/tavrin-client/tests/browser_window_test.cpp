// The dashboard browser in its own window: the main viewer's browser takes
// its own-window layout while that window exists, the window's body paints
// it into a picture published only when it changed (its rows' text
// included), the window's frame hands the render side a sheet carrying
// that picture, and the window's events reach the browser.
#include <gtest/gtest.h>

#include <variant>

#include "dashboard-gfx/frame.hpp"
#include "dashboard/browser.hpp"
#include "mock_client_run.hpp"
#include "tavrin-client/browser_window.hpp"

namespace tavrin_client {
namespace {

using testing_support::MockClientRun;

dashboard::BrowserRow listing_row(std::string id, std::string name, bool mine) {
  dashboard::BrowserRow r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.owner_label = mine ? "You" : "Ada Quist";
  r.description = "Desk view";
  r.modified_text = "2026-08-05 09:30";
  r.modified_ms = 1'785'000'000'000;
  r.latest = 3;
  r.mine = mine;
  return r;
}

class BrowserWindow : public MockClientRun {
 protected:
  BrowserWindow() : MockClientRun(false) {
    ui_shell::SecondaryWindow w;
    w.window_id = 9;
    app.browser = std::move(w);
    browser().set_listing({listing_row("d1", "Rates desk", true), listing_row("d2", "Credit book", false),
                           listing_row("d3", "FX overview", true)});
  }

  dashboard::Browser& browser() { return main->viewer().browser; }

  // The browser open in its own window, the window shown.
  BrowserWindowBody& shown() {
    root->set_browser_popped_out(true);
    browser().set_open(true);
    app.browser->visible = true;
    BrowserWindowBody* body = browser_window_body(app);
    EXPECT_NE(body, nullptr);
    return *body;
  }

  ui_shell::WindowFrame frame() {
    ui_shell::FrameRequest r;
    r.window = 9;
    r.size = {900, 560};
    r.scale = 1.0f;
    r.dt = 1.0f / 60;
    return hooks->window_frame(app, r);
  }
};

TEST_F(BrowserWindow, TheViewersBrowserTakesItsOwnWindowLayoutWhileTheWindowExists) {
  EXPECT_FALSE(root->browser_popped_out());
  EXPECT_FALSE(hooks->browser_docked(app)) << "an existing browser window holds the browser";
  root->set_browser_popped_out(true);
  EXPECT_TRUE(root->browser_popped_out());
  EXPECT_TRUE(browser().own_window());
  root->set_browser_popped_out(false);
  EXPECT_FALSE(browser().own_window());
  // Without a browser window there is no body for it.
  app.browser.reset();
  EXPECT_EQ(browser_window_body(app), nullptr);
}

TEST_F(BrowserWindow, ThePictureHoldsTheRowsAndIsPublishedOnlyWhenItChanged) {
  BrowserWindowBody& body = shown();
  body.frame(0, 900, 560);
  const body_picture::SharedPicture first = body.recorder().picture();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 900.0f);
  EXPECT_EQ(first->height, 560.0f);
  // The rows' names, owners and the frame's title are text: far more
  // glyphs than the title alone.
  EXPECT_GT(first->first.glyphs.size(), 60u);
  EXPECT_FALSE(first->first.rects.empty());

  body.frame(0, 900, 560);
  EXPECT_EQ(body.recorder().picture(), first) << "an unchanged browser publishes nothing new";

  browser().move_selection(1);
  body.frame(0, 900, 560);
  EXPECT_NE(body.recorder().picture(), first) << "a selected row changes the picture";

  // A browser drawn as a drawer of the main window leaves the window empty.
  root->set_browser_popped_out(false);
  body.frame(0, 900, 560);
  EXPECT_TRUE(body.recorder().picture()->first.glyphs.empty());
}

TEST_F(BrowserWindow, TheFrameSendsASheetWithThePictureOnlyWhenItChanged) {
  shown();
  const ui_shell::WindowFrame a = frame();
  ASSERT_TRUE(a.packet);
  const auto* sheet = std::get_if<dashboard_gfx::SheetFrame>(&a.packet->packet);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->picture);
  EXPECT_EQ(sheet->width, 900u);
  EXPECT_EQ(sheet->height, 560u);
  EXPECT_EQ(sheet->generation, app.browser->serial);
  EXPECT_GT(sheet->picture->first.glyphs.size(), 60u);

  const ui_shell::WindowFrame b = frame();
  EXPECT_FALSE(b.packet);
  EXPECT_EQ(b.packet_seq, a.packet_seq);

  // A hidden window builds nothing; shown again, its first frame is sent
  // even though the picture did not change.
  app.browser->visible = false;
  EXPECT_FALSE(frame().packet);
  follow_main_frame(app);
  app.browser->visible = true;
  EXPECT_TRUE(frame().packet);
}

// Each showing of the window opens with its background alone (the render
// side draws that in no time), so the window is on the screen in the frame
// after the key; the browser's picture follows in the next frame. A window
// that stays shown does not repeat it.
TEST_F(BrowserWindow, AWindowShownOpensWithItsBackgroundAndThenShowsTheBrowser) {
  BrowserWindowBody& body = shown();
  ASSERT_TRUE(frame().packet);
  for (int showing = 0; showing < 2; ++showing) {
    app.browser->visible = false;
    EXPECT_FALSE(frame().packet);
    follow_main_frame(app);  // the main window's frame while the window is hidden
    app.browser->visible = true;

    const ui_shell::WindowFrame opening = frame();
    ASSERT_TRUE(opening.packet) << "showing " << showing;
    const auto* first = std::get_if<dashboard_gfx::SheetFrame>(&opening.packet->packet);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->picture);
    EXPECT_TRUE(first->picture->first.rects.empty());
    EXPECT_TRUE(first->picture->first.quads.empty());
    EXPECT_TRUE(first->picture->first.glyphs.empty());
    EXPECT_TRUE(first->picture->second.glyphs.empty());
    EXPECT_EQ(first->picture->width, 900.0f);
    EXPECT_EQ(first->picture->height, 560.0f);
    EXPECT_EQ(first->scene.background, body.background());
    EXPECT_EQ(first->generation, app.browser->serial);
    EXPECT_TRUE(opening.wants_anim) << "the frame's fade asks for the next frame";

    const ui_shell::WindowFrame next = frame();
    ASSERT_TRUE(next.packet) << "the browser's picture right after the background";
    const auto* second = std::get_if<dashboard_gfx::SheetFrame>(&next.packet->packet);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->picture->first.glyphs.size(), 60u);
    EXPECT_GT(second->generation, first->generation);

    // Shown on, the window draws the browser whenever it changes.
    browser().move_selection(1);
    follow_main_frame(app);
    const ui_shell::WindowFrame changed = frame();
    ASSERT_TRUE(changed.packet);
    EXPECT_GT(std::get<dashboard_gfx::SheetFrame>(changed.packet->packet).picture->first.glyphs.size(), 60u);
  }
}

TEST_F(BrowserWindow, AMainWindowFrameAsksTheShownBrowserWindowForOne) {
  shown();
  app.browser->redraw_reasons.clear();
  follow_main_frame(app);
  EXPECT_EQ(app.browser->redraw_reasons.size(), 1u);
  app.browser->visible = false;
  app.browser->redraw_reasons.clear();
  follow_main_frame(app);
  EXPECT_TRUE(app.browser->redraw_reasons.empty());
}

TEST_F(BrowserWindow, KeysReachTheBrowserAndEscapeClosesIt) {
  BrowserWindowBody& body = shown();
  body.frame(0, 900, 560);
  struct Case {
    const char* what;
    window_loop::KeyEvent key;
    bool closes;
  };
  auto named = [](std::uint32_t k) {
    window_loop::KeyEvent e;
    e.named = k;
    e.pressed = true;
    return e;
  };
  window_loop::KeyEvent letter;
  letter.character = "r";
  letter.pressed = true;
  window_loop::KeyEvent released = named(window_loop::key::kEscape);
  released.pressed = false;
  const Case cases[] = {
      {"arrow down steps the selection", named(window_loop::key::kArrowDown), false},
      {"a letter types into the search", letter, false},
      {"a released key does nothing", released, false},
      {"escape folds the versions strip", named(window_loop::key::kEscape), false},
      {"escape again closes", named(window_loop::key::kEscape), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(body.key(c.key, false, false), c.closes);
  }
  EXPECT_TRUE(browser().selected().has_value());
  EXPECT_EQ(browser().search.text(), "r");
  EXPECT_FALSE(browser().is_open());
  EXPECT_FALSE(body.is_open());
}

TEST_F(BrowserWindow, PressesOnTheFrameMoveOrResizeTheWindow) {
  BrowserWindowBody& body = shown();
  body.frame(0, 900, 560);
  using D = window_loop::ResizeDirection;
  using G = ui_shell::WindowGesture::Kind;
  struct Case {
    const char* what;
    float x, y;
    G kind;
    D direction;
  };
  const Case cases[] = {
      {"the title strip", 300, 12, G::Move, D::East},
      {"the right edge", 899, 300, G::Resize, D::East},
      {"the bottom edge", 450, 559, G::Resize, D::South},
      {"the bottom-left corner", 1, 559, G::Resize, D::SouthWest},
      {"a row", 200, 200, G::None, D::East},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    body.press(c.x, c.y, false);
    body.release(c.x, c.y, 0);
    const ui_shell::WindowGesture g = body.take_gesture();
    EXPECT_EQ(g.kind, c.kind);
    if (c.kind == G::Resize) { EXPECT_EQ(g.direction, c.direction); }
    EXPECT_EQ(body.take_gesture().kind, G::None) << "a gesture is taken once";
  }
}

TEST_F(BrowserWindow, TheCloseButtonClosesTheBrowserAndTheHostForgetsIt) {
  BrowserWindowBody& body = shown();
  state->host->set_browser_open(true);
  body.close_by_user();
  EXPECT_FALSE(browser().is_open());
  EXPECT_FALSE(state->host->browser_open());
}

// A scripted run that captures the browser's window reads that window
// back: its frame is sent even when the picture did not change, and the
// main window asks for no read-back; other scenes read the main window.
TEST_F(BrowserWindow, AScriptedCaptureOfTheBrowserWindowReadsThatWindow) {
  shown();
  ASSERT_TRUE(frame().packet);
  ASSERT_FALSE(frame().packet);
  struct Case {
    const char* scene;
    bool browser_sheet;  // the unchanged browser window is sent again
    bool main_readback;
  };
  const Case cases[] = {{"browser-win", true, false}, {"browser", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    GoldenRun run;
    for (std::size_t i = 0; i < golden_scenes().size(); ++i)
      if (golden_scenes()[i].name == c.scene) run.scene = static_cast<std::uint8_t>(i);
    run.capture_requested = true;
    state->golden = run;
    EXPECT_EQ(static_cast<bool>(frame().packet), c.browser_sheet);
    EXPECT_EQ(hooks->wants_readback(app, app.roots[0]), c.main_readback);
  }
  state->golden.reset();
}

TEST(BrowserResizeDirection, ByZoneAndSide) {
  using D = window_loop::ResizeDirection;
  struct Case {
    std::uint8_t zone;
    float x, y;
    D want;
  };
  const Case cases[] = {
      {0, 2, 300, D::West},       {0, 898, 300, D::East},      {1, 400, 2, D::North},
      {1, 400, 558, D::South},    {2, 2, 2, D::NorthWest},     {2, 898, 558, D::SouthEast},
      {3, 898, 2, D::NorthEast},  {3, 2, 558, D::SouthWest},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(browser_resize_direction(c.zone, c.x, c.y, 900, 560), c.want)
        << "zone " << int(c.zone) << " at " << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace tavrin_client
