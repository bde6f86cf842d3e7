// The rail and the Studio's tab strip in small windows, as a user meets
// them: the real client live against the fake back-end's default worlds,
// its main window resized by xdotool as a window manager resizes it, clicks
// where the window draws its entries, and what the screen shows read back
// from the run's own display (tests/user_run.hpp).
//
//  - At 700 x 450 every rail entry, the gear and the avatar stand in boxes
//    of their own: no two boxes meet, each shows its icon and nothing is
//    drawn between them; the Studio's tabs end short of the connection dot
//    (docs/rail-700x450.png).
//  - At 420 x 300 the same holds, and the entries the rail has no room for
//    are behind its "More" entry: its menu lists them and the Studio is
//    reached through it; its tabs, as icons, end short of the dot too
//    (docs/rail-420x300.png: the menu open again over the Studio).
//  - Settings › Size L, chosen by clicks, then the Hub: at 700 x 450, where
//    the rail has no room for its vertical wordmark, no part of it is
//    drawn; in a 1600 x 900 window it is drawn whole above the entries
//    (docs/rail-size-large.png).
//
// Skipped without xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deck_slides.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "settings_steps.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace rail_fit_run {

using namespace scripted_client;
using namespace std::chrono_literals;
using served_run::At;
using served_run::click;
using ui_paint::Rect;
using user_run::Shot;

dashboard::Viewer& main_viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

// The main window's viewer is up and the live session says its connection.
bool session_up(ui_shell::App& app) { return main_dashboards(app) && main_viewer(app).connection.has_value(); }

// ---- What the screen shows -----------------------------------------------------------------------

// The main window's part of the screen, read from the run's own display.
std::optional<Shot> main_window_on_screen() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return std::nullopt;
  const auto at = user_run::window_geometry(display, user_run::find_window(display, "^dashboard"));
  if (!at) return std::nullopt;
  return user_run::capture_area(display, *at);
}

// The display's own pointer at (x, y) of the main window (none: in the
// screen's corner, off every window). A press holds the pointer for the
// window, which then hears where the display's pointer is: a scripted
// click is made where that pointer stands, and a look is taken with it
// parked off the window (no hover, no tip).
void display_pointer_to(std::optional<At> at) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return;
  std::optional<user_run::Geometry> g;
  if (at) g = user_run::window_geometry(display, user_run::find_window(display, "^dashboard"));
  const int x = g ? g->x + int(at->x) : 1919, y = g ? g->y + int(at->y) : 1079;
  user_run::move_pointer(display, x, y);
}

// A click at `at` of the main window, the display's pointer there too.
std::vector<ui_shell::ShellInputEvent> click_at(At at) {
  display_pointer_to(at);
  return click(at);
}

// The main window resized by the display's own tool, as a window manager
// resizes it.
std::vector<ui_shell::ShellInputEvent> resize(int width, int height) {
  const char* display = std::getenv("DISPLAY");
  const std::string id = display ? user_run::find_window(display, "^dashboard") : std::string();
  if (id.empty()) {
    std::fprintf(stderr, "[test] no main window to resize\n");
    return {};
  }
  user_run::run_tool(display, {"xdotool", "windowsize", id, std::to_string(width), std::to_string(height)});
  return {};
}

int difference(Shot::Px a, Shot::Px b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The pixels of `r` that stand out of `ground` by more than `by` (drawn
// over it).
std::size_t ink(const Shot& s, Rect r, Shot::Px ground, int by = 24) {
  std::size_t n = 0;
  for (int y = int(std::floor(r.y)); y < int(std::ceil(r.bottom())); ++y)
    for (int x = int(std::floor(r.x)); x < int(std::ceil(r.right())); ++x) n += difference(s.at(x, y), ground) > by;
  return n;
}

bool meet(Rect a, Rect b) { return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom(); }

// Two lists of faults as one.
std::string said(const std::string& faults, const std::string& more) {
  return faults.empty() ? more : more.empty() ? faults : faults + "; " + more;
}

// Where the window draws the rail's overflow entry ("More"), found as its
// hit-testing answers: the entry one past the last.
std::optional<Rect> drawn_more(const dashboard::Viewer& v) {
  const float x = v.metrics.rail_width() / 2;
  const std::optional<std::size_t> more = v.rail_items.size();
  float top = -1, bottom = -1;
  for (float y = 48; y < v.viewport.h; y += 1)
    if (v.rail_hit(x, y) == more) {
      if (top < 0) top = y;
      bottom = y;
    }
  if (top < 0) return std::nullopt;
  float left = x, right = x;
  while (left > 0 && v.rail_hit(left - 1, (top + bottom) / 2) == more) left -= 1;
  while (right < v.metrics.rail_width() && v.rail_hit(right + 1, (top + bottom) / 2) == more) right += 1;
  return Rect{left, top, right - left, bottom - top};
}

// What keeps the rail's entries from standing apart (empty: nothing): as
// the window lays them out (the boxes it hit-tests; an entry it does not
// draw has an empty one), two boxes over each other, above the header or
// below the window; on the screen, an entry without its icon, or anything
// drawn between the boxes (where `wordmark` is set, the room above the
// Middle group excepted: the wordmark's).
std::string rail_faults(const dashboard::Viewer& v, const Shot& shot, bool wordmark = false) {
  const dashboard::RailLayout l = v.rail_layout();
  struct Box {
    std::string name;
    Rect r;
    bool icon = true;
  };
  std::vector<Box> boxes;
  for (std::size_t i = 0; i < v.rail_items.size(); ++i) {
    if (l.rects[i].width <= 0 || l.rects[i].height <= 0) continue;
    const dashboard::RailItem& it = v.rail_items[i];
    const bool line = it.kind == dashboard::RailKind::Separator;
    boxes.push_back({line ? "a separator" : "\"" + it.label + "\"", l.rects[i], !line});
  }
  if (const std::optional<Rect> more = drawn_more(v)) boxes.push_back({"\"More\"", *more});
  if (v.identity) boxes.push_back({"the avatar", v.avatar_rect(1), false});
  std::string faults;
  for (std::size_t a = 0; a < boxes.size(); ++a) {
    for (std::size_t b = a + 1; b < boxes.size(); ++b)
      if (meet(boxes[a].r, boxes[b].r)) faults = said(faults, boxes[a].name + " over " + boxes[b].name);
    if (boxes[a].r.y < 48 || boxes[a].r.bottom() > v.viewport.h)
      faults = said(faults, boxes[a].name + " outside the rail");
  }
  const float rail_w = v.metrics.rail_width();
  // The rail's own colour, row by row: its left margin is never drawn on.
  const auto ground = [&](int y) { return shot.at(1, y); };
  for (const Box& b : boxes) {
    if (!b.icon) continue;
    // A disabled entry's icon is drawn faint.
    const Rect box{b.r.x, b.r.y, b.r.width, std::min(b.r.height, 48.0f)};
    if (ink(shot, box, ground(int(b.r.y + b.r.height / 2)), 8) < 20) faults = said(faults, b.name + " not drawn");
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.r.y < b.r.y; });
  const auto bare_rows = [&](float from, float to) {
    for (int y = int(std::ceil(from)) + 1; y < int(std::floor(to)) - 1; ++y) {
      if (wordmark && y >= l.middle_top && y < l.middle_start) continue;
      for (int x = 2; x < int(rail_w) - 2; ++x)
        if (difference(shot.at(x, y), ground(y)) > 24) return y;
    }
    return -1;
  };
  float covered = 48;
  for (const Box& b : boxes) {
    if (const int y = bare_rows(covered, b.r.y); y >= 0)
      faults = said(faults, "something drawn at y " + std::to_string(y) + " above " + b.name);
    covered = std::max(covered, b.r.bottom());
  }
  if (const int y = bare_rows(covered, v.viewport.h); y >= 0)
    faults = said(faults, "something drawn at y " + std::to_string(y) + " below the last entry");
  return faults;
}

// What keeps the Studio's tabs from ending short of the connection dot
// (empty: nothing): a tab left off, or within 8 of the dot's left edge as
// laid out; on the screen, a tab without its icon, the dot not drawn, or
// anything but the header's band between the last tab and the dot.
std::string tab_faults(ui_shell::App& app, const Shot& shot) {
  const dashboard::Viewer& v = main_viewer(app);
  studio::Studio* body = studio_body(app);
  const document_host::Deck* deck = main_deck(app);
  if (body == nullptr || deck == nullptr || !v.connection) return "no Studio or no connection dot";
  const float dot = std::round(v.clock_layout(1).right_limit);
  const Shot::Px band = shot.at(int(dot) - 2, 2);
  std::string faults;
  float end = 0;
  for (std::size_t i = 0; i < studio::kSectionCount; ++i) {
    const studio::StudioTab& t = body->tabs()[i];
    const std::string name(t.label.text);
    const Rect r{deck->rect().x + t.rect.x, deck->rect().y + t.rect.y, t.rect.width, t.rect.height};
    if (studio::tab_at(body->tabs(), t.rect.x + t.rect.width / 2, t.rect.y + t.rect.height / 2) != i) {
      faults = said(faults, "the " + name + " tab left off");
      continue;
    }
    // A tab's box is its fill when hovered or chosen: clear of the dot by
    // at least the dot's own width.
    if (r.right() > dot - 8) faults = said(faults, "the " + name + " tab runs into the connection dot");
    if (ink(shot, r, band) < 20) faults = said(faults, "the " + name + " tab not drawn");
    end = std::max(end, r.right());
  }
  if (ink(shot, {dot, 0, 8, 48}, band) < 20) faults = said(faults, "the connection dot not drawn");
  if (end < dot && ink(shot, {end + 1, 6, dot - end - 2, 36}, band) > 0)
    faults = said(faults, "something drawn between the tabs and the connection dot");
  return faults;
}

// What keeps the wordmark from standing whole above the rail's Middle
// group (empty: nothing): on the screen, no drawing in the room above the
// group, or a drawing that reaches its top or the group.
std::string wordmark_faults(const dashboard::Viewer& v, const Shot& shot) {
  const dashboard::RailLayout l = v.rail_layout();
  int top = -1, bottom = -1;
  for (int y = int(l.middle_top); y < int(l.middle_start); ++y)
    for (int x = 2; x < int(v.metrics.rail_width()) - 2; ++x)
      if (difference(shot.at(x, y), shot.at(1, y)) > 24) {
        if (top < 0) top = y;
        bottom = y;
      }
  if (top < 0) return "no wordmark drawn above the entries";
  if (top < l.middle_top + 8 || bottom > l.middle_start - 4)
    return "the wordmark's drawing runs from y " + std::to_string(top) + " to " + std::to_string(bottom) +
           ", past its room";
  if (bottom - top < 100) return "only " + std::to_string(bottom - top + 1) + " rows of the wordmark drawn";
  return {};
}

// ---- Steps -----------------------------------------------------------------------------------------

using Check = std::function<std::string(ui_shell::App&, const Shot&)>;

// A step that waits until `state` holds in the program, then parks the
// display's pointer off the window and waits until the screen shows
// `check` holding (read at most twice a second; after 40 s of reading, the
// screen is taken as it stands). It says on standard error
// "[test] {what}: yes" or "[test] {what}: no ({what is wrong})", then sends
// `then`'s events.
Step look(std::string what, std::function<bool(ui_shell::App&)> state, Check check,
          std::function<std::vector<ui_shell::ShellInputEvent>(ui_shell::App&)> then = {}) {
  struct Seen {
    std::optional<std::chrono::steady_clock::time_point> first, last;
    std::string faults = "the screen could not be read";
  };
  auto seen = std::make_shared<Seen>();
  const auto ready = [state = std::move(state), check = std::move(check), seen](ui_shell::App& app) {
    if (!state(app)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (seen->last && now - *seen->last < 500ms) return false;
    seen->last = now;
    if (!seen->first) {
      seen->first = now;
      display_pointer_to(std::nullopt);
      return false;
    }
    if (const std::optional<Shot> shot = main_window_on_screen()) seen->faults = check(app, *shot);
    return seen->faults.empty() || now - *seen->first > 40s;
  };
  std::string waiting = what;
  const auto say = [what = std::move(what), then = std::move(then), seen](ui_shell::App& app) {
    if (seen->faults.empty())
      std::fprintf(stderr, "[test] %s: yes\n", what.c_str());
    else
      std::fprintf(stderr, "[test] %s: no (%s)\n", what.c_str(), seen->faults.c_str());
    return then ? then(app) : std::vector<ui_shell::ShellInputEvent>{};
  };
  return {say, true, served_run::announced(std::move(waiting), ready), 20};
}

// The main window laid out at width x height, its connection said and its
// avatar's photo in (what every picture of the rail shows).
std::function<bool(ui_shell::App&)> laid_out_at(float width, float height) {
  return [width, height](ui_shell::App& app) {
    RootDashboards* d = main_dashboards(app);
    if (d == nullptr) return false;
    const dashboard::Viewer& v = d->viewer();
    return v.viewport.w == width && v.viewport.h == height && v.connection && v.avatar_slot.has_image;
  };
}

// The Studio at rest, its tabs laid out for a main window `width` wide.
std::function<bool(ui_shell::App&)> studio_at(float width, float height) {
  return [at = laid_out_at(width, height), width](ui_shell::App& app) {
    const studio::Studio* body = studio_body(app);
    const document_host::Deck* deck = main_deck(app);
    return at(app) && deck_rests_on_studio(app) && body != nullptr && deck->rect().right() == width &&
           body->header().width() == deck->rect().width;
  };
}

// The rail's entry labelled `label`, clicked where the window draws it
// (the overflow entry for "More").
std::vector<ui_shell::ShellInputEvent> click_entry(ui_shell::App& app, const std::string& label) {
  const dashboard::Viewer& v = main_viewer(app);
  const dashboard::RailLayout l = v.rail_layout();
  std::optional<Rect> r;
  if (label == "More") r = drawn_more(v);
  for (std::size_t i = 0; i < v.rail_items.size() && !r; ++i)
    if (v.rail_items[i].label == label && l.rects[i].width > 0) r = l.rects[i];
  if (!r) {
    std::fprintf(stderr, "[test] no rail entry \"%s\" drawn\n", label.c_str());
    return {};
  }
  return click_at({r->x + r->width / 2, r->y + std::min(r->height, 40.0f) / 2});
}

// The main window's menu open (the rail's overflow menu, once "More" was
// clicked), and the row of its entry `label` (none when the menu does not
// list it).
bool rail_menu_open(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  return root != nullptr && root->modal.menu.open;
}
std::optional<Rect> rail_menu_row(ui_shell::App& app, const std::string& label) {
  ClientRoot* root = client_root(app.roots[0]);
  const dashboard::Viewer& v = main_viewer(app);
  const ui_core::Menu& menu = root->modal.menu;
  for (std::size_t i = 0; i < menu.items.size(); ++i)
    if (menu.items[i].label == label)
      return menu.item_rect(i, modal_host::modal_menu_metrics(), {0, 0, v.viewport.w, v.viewport.h});
  return std::nullopt;
}

// The menu lists `labels` (the entries the rail left off), each drawn.
Check menu_lists(std::vector<std::string> labels) {
  return [labels = std::move(labels)](ui_shell::App& app, const Shot& shot) {
    std::string faults;
    for (const std::string& label : labels) {
      const std::optional<Rect> row = rail_menu_row(app, label);
      if (!row)
        faults = said(faults, "\"" + label + "\" not in the menu");
      else if (user_run::dark_pixels(shot, int(row->x), int(row->y), int(row->width), int(row->height)) < 20)
        faults = said(faults, "\"" + label + "\" not drawn in the menu");
    }
    return faults;
  };
}

std::vector<ui_shell::ShellInputEvent> click_menu_row(ui_shell::App& app, const std::string& label) {
  const std::optional<Rect> row = rail_menu_row(app, label);
  if (!row) return {};
  return click_at({row->x + row->width / 2, row->y + row->height / 2});
}

Check rail_apart() {
  return [](ui_shell::App& app, const Shot& shot) { return rail_faults(main_viewer(app), shot); };
}
Check rail_and_tabs() {
  return [](ui_shell::App& app, const Shot& shot) {
    return said(rail_faults(main_viewer(app), shot), tab_faults(app, shot));
  };
}

class RailFitRun : public served_run::ServedRun {
 protected:
  RailFitRun() : ServedRun("TAVRIN_RAIL_FIT_DIR", "rail-fit", "TAVRIN_RAIL_FIT_REST", "TAVRIN_RAIL_FIT_CHAT") {}
  void SetUp() override {
    if (const std::string missing = user_run::ProgramOnDisplay::tools_missing(); !missing.empty())
      GTEST_SKIP() << missing;
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-rail-fit-run");
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    stop_serving();
    RunFolder::TearDown();
  }
  // The first step: the main window resized once the live session is up.
  static Step resized_to(int width, int height) {
    return {[width, height](ui_shell::App&) { return resize(width, height); }, true, session_up};
  }
  // The live client through `steps`: each of `looks` says yes, in that
  // order; then its picture (a window `width` x `height`) against
  // docs/`picture`.
  void expect_run(std::vector<Step> steps, const std::vector<std::string>& looks, const char* picture,
                  std::uint32_t width, std::uint32_t height) {
    std::string lines;
    for (const std::string& what : looks) {
      std::string quoted;
      for (const char c : what) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
      }
      lines += "\\[test\\] " + quoted + ": yes(.|\n)*";
    }
    EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0), lines + "ring@1\\.00\\.png written");
    if (owner_)
      program_run::expect_capture((dir_ / "ring@1.00.png").string(), ui_paint_testing::docs_picture(picture), width,
                                  height);
  }
};

TEST_F(RailFitRun, At700x450TheRailsEntriesStandApartAndTheStudiosTabsEndShortOfTheDot) {
  const std::string apart = "700x450: the rail's entries stand apart",
                    tabs = "700x450: the Studio's tabs end short of the connection dot";
  std::vector<Step> steps;
  steps.push_back(resized_to(700, 450));
  steps.push_back(look(apart, laid_out_at(700, 450), rail_apart(),
                       [](ui_shell::App& app) { return click_entry(app, "Studio"); }));
  steps.push_back(look(tabs, studio_at(700, 450), rail_and_tabs()));
  expect_run(std::move(steps), {apart, tabs}, "rail-700x450.png", 700, 450);
}

TEST_F(RailFitRun, At420x300TheEntriesWithoutRoomAreReachedThroughMore) {
  const std::string apart = "420x300: the rail's entries stand apart",
                    listed = "420x300: More lists the entries the rail left off",
                    reached = "420x300: the Studio reached through More, its tabs short of the connection dot",
                    again = "420x300: More opens again";
  std::vector<Step> steps;
  steps.push_back(resized_to(420, 300));
  steps.push_back(look(apart, laid_out_at(420, 300), rail_apart(),
                       [](ui_shell::App& app) { return click_entry(app, "More"); }));
  // The Studio is one of the entries the rail has no room for.
  steps.push_back(look(listed, rail_menu_open, menu_lists({"Hub", "Studio"}),
                       [](ui_shell::App& app) { return click_menu_row(app, "Studio"); }));
  steps.push_back(look(reached, studio_at(420, 300), rail_and_tabs(),
                       [](ui_shell::App& app) { return click_entry(app, "More"); }));
  // The picture: the menu open again over the Studio (whose entry it lists
  // disabled now, as the rail draws the current entry).
  steps.push_back(look(again, rail_menu_open, menu_lists({"Dashboard", "Hub"})));
  expect_run(std::move(steps), {apart, listed, reached, again}, "rail-420x300.png", 420, 300);
}

TEST_F(RailFitRun, AtSizeLTheWordmarkIsDrawnWholeWhereItFitsAndNotAtAllWhereItDoesNot) {
  const std::string left_off = "700x450 at L: the rail's entries stand apart, no part of the wordmark drawn",
                    whole = "1600x900 at L: the wordmark drawn whole";
  const auto at_large = [](float width, float height) {
    return [at = laid_out_at(width, height)](ui_shell::App& app) {
      return at(app) && !settings_steps::settings_open(app) &&
             main_viewer(app).metrics.rail_width() == dashboard::ViewerMetrics::large().rail_width();
    };
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App& app) { return click_entry(app, "Settings"); }, true, session_up});
  steps.push_back(settings_steps::choose(kSizeRow, 2));
  steps.push_back(settings_steps::close_settings());
  // The Hub's slide beside the rail: what the picture shows.
  steps.push_back({[](ui_shell::App& app) { return click_entry(app, "Hub"); }, true, at_large(1600, 900)});
  steps.push_back({[](ui_shell::App&) { return resize(700, 450); }, true, deck_rests_on_hub});
  steps.push_back(look(left_off, at_large(700, 450), rail_apart(), [](ui_shell::App&) { return resize(1600, 900); }));
  steps.push_back(look(whole, at_large(1600, 900), [](ui_shell::App& app, const Shot& shot) {
    const dashboard::Viewer& v = main_viewer(app);
    return said(rail_faults(v, shot, true), wordmark_faults(v, shot));
  }));
  expect_run(std::move(steps), {left_off, whole}, "rail-size-large.png", 1600, 900);
}

}  // namespace rail_fit_run
}  // namespace tavrin_client
