// The frames a click brings, read as a user sees them: the program in mock
// mode on an X server of its own (1600 x 900 main window), the pointer
// resting on a control until the screen shows no frame and the program
// uses no CPU (thread_figures.hpp), a click sent
// by xdotool (a held one by XTEST on the watch's own connection), and every
// frame the server then shows read back the moment it is presented
// (screen_frames.hpp, as bench_interaction reads them).
//
//  - Each click's first frame answers it. A layout transition starts with
//    the click: a frame posed when its drawing started showed it a
//    millisecond in, which looks like the picture before, and the change
//    came a whole frame (one full raster) later. A press that arms a click
//    (a layout button, the front card, a menu entry) changes nothing drawn:
//    its frame drew the picture before again, and the release's frame (the
//    button held down a moment, as a hand holds it) waited behind that
//    whole raster. The rail's
//    Studio entry asks the render side for a capture of the surface with
//    the click's own frame: taken as something landed, the capture redrew
//    the picture before the click first.
//  - The front card: the first frame that shows its dashboard flat (its
//    bars where they come to rest) has the dashboard's text. Recorded flat
//    only once the card had landed, that frame showed bars without numbers
//    or labels, and the text came a frame later.
//
// Skipped without Xvfb, xdotool or the server's DAMAGE library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "thread_figures.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"
// Last: Xlib's macros (Always, None, ...) would rename the names above.
#include "screen_frames.hpp"

namespace first_frame_run_test {

using namespace std::chrono_literals;
using tavrin_client::screen_frames::Clock;
using tavrin_client::screen_frames::differing;
using tavrin_client::screen_frames::Picture;
using tavrin_client::screen_frames::Rect;
using tavrin_client::screen_frames::bars_moved;
using tavrin_client::screen_frames::ServerScreen;
using tavrin_client::screen_frames::write_ppm;
using namespace tavrin_client::user_run;
namespace figures = tavrin_client::thread_figures;

// The footer's layout buttons of a 1600 x 900 main window, and the stage
// above the footer and right of the rail, where the cards stand (the
// buttons' own look changes with the click too).
constexpr int kGridX = 802, kRingX = 772, kLayoutY = 876;
constexpr Rect kStage{60, 60, 1540, 780};
// The rail's Studio and Dashboards entries; the open dashboard's first
// pane: its strip's ⋯ and that menu's first entry, Configure….
constexpr int kStudioX = 42, kStudioY = 530, kDashboardsY = 358;
constexpr int kStripMenuX = 932, kStripMenuY = 79, kConfigureX = 978, kConfigureY = 99;

Picture part(const Picture& p, const Rect& r) {
  Picture out;
  out.w = r.w;
  out.h = r.h;
  out.px.reserve(std::size_t(r.w) * std::size_t(r.h));
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) out.px.push_back(p.px[std::size_t(y) * std::size_t(p.w) + std::size_t(x)]);
  return out;
}

// 8 x 8 blocks whose mean differs by more than 24 in a channel: text
// missing from one picture (hundreds of blocks over a dashboard), not the
// same text drawn from another raster size for a frame (a few dozen).
std::size_t blocks_differing(const Picture& a, const Picture& b) {
  constexpr int kSide = 8;
  if (a.w != b.w || a.h != b.h) return std::size_t(std::max(a.w * a.h, b.w * b.h));
  std::size_t n = 0;
  for (int by = 0; by + kSide <= a.h; by += kSide)
    for (int bx = 0; bx + kSide <= a.w; bx += kSide)
      for (int s = 0; s < 24; s += 8) {
        int sum = 0;
        for (int y = by; y < by + kSide; ++y)
          for (int x = bx; x < bx + kSide; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(a.w) + std::size_t(x);
            sum += int((a.px[i] >> s) & 0xff) - int((b.px[i] >> s) & 0xff);
          }
        if (std::abs(sum) > 24 * kSide * kSide) {
          ++n;
          break;
        }
      }
  return n;
}

class FirstFrameRun : public UserRunTest {
 protected:
  FirstFrameRun() : UserRunTest("first-frame-run") {}

  // The program booted with the screen watched from before its start; the
  // main window's rectangle on the screen.
  std::optional<Rect> start(std::optional<ProgramOnDisplay>& run) {
    std::string failed;
    run.emplace(dir_, false, std::map<std::string, std::string>{}, [&](const std::string& display) {
      failed = screen_.open(display);
    });
    if (!failed.empty()) {
      screen_.close();
      run.reset();
      return std::nullopt;
    }
    const auto g = boot(*run);
    if (!g) return std::nullopt;
    return Rect{g->x, g->y, g->width, g->height};
  }
  // Waits until the server has shown no frame for `quiet` (20 s at most).
  bool quiet(std::chrono::milliseconds quiet) {
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end)
      if (!screen_.next_frame(Clock::now() + quiet)) return true;
    return false;
  }
  // The same while no thread of the program used the CPU either: no frame
  // alone is not rest on a busy machine, the program may still be making
  // one (the footer's tip, due half a second after the pointer came to
  // rest, drawn as the click's first frame without the click in it).
  bool at_rest(const ProgramOnDisplay& run, std::chrono::milliseconds quiet) {
    const auto end = Clock::now() + 20s;
    busy_.clear();
    while (Clock::now() < end) {
      const auto before = figures::of_threads(run.pid());
      if (screen_.next_frame(Clock::now() + quiet)) {
        busy_ = "frames still shown";
        continue;
      }
      const auto busy = figures::busy_between(before, figures::of_threads(run.pid()));
      if (busy.empty()) return true;
      busy_ = "threads at work:";
      for (const auto& [tid, f] : busy)
        busy_ += " " + f.name + " (" + std::to_string(f.ticks - (before.contains(tid) ? before.at(tid).ticks : 0)) +
                 " ticks)";
    }
    return false;
  }
  // What kept the last `at_rest` from coming true.
  std::string busy_;
  // The pointer rests on (x, y) of the main window until the screen is
  // quiet; the picture there is the reference; a click, its button held
  // down for a tenth of a second as a hand holds it (`held`: the reference
  // is the picture before the press; sent on the watch's own connection, so
  // that the server's time just before the release is known), or pressed
  // and, once the screen has
  // shown what the press changed (a pressed look, a tip that goes), released
  // (the reference is the picture with the button down: xdotool's own
  // click sends the two 12 ms apart, which the program takes in one read or,
  // busy, in two, and then the press's frame came first); the frames after
  // it, read back each as it is shown, until none came for `after` while
  // the program used no CPU (12 s at most) or, with `first_only`, the first
  // one (for a held click, not a frame shown before the release with
  // nothing in it changed).
  std::vector<Picture> click_frames(ProgramOnDisplay& run, const Rect& main, int x, int y, bool held, Picture& before,
                                    bool first_only, std::chrono::milliseconds after = 1500ms) {
    run.move(main.x + x, main.y + y);
    EXPECT_TRUE(at_rest(run, 1s)) << "the screen never came to rest before the click: " << busy_;
    if (!held) {
      run_tool(run.display(), {"xdotool", "mousedown", "1"});
      EXPECT_TRUE(at_rest(run, 1s)) << "the screen never came to rest with the button down: " << busy_;
    }
    screen_.drop_frames();
    before = screen_.grab(main);
    // For a held click, a server time at which the button was still down
    // (the release is the next request on the watch's connection).
    Time released_after = 0;
    first_shown_ms_.reset();
    if (held) {
      EXPECT_TRUE(screen_.fake_button(1, true)) << "no XTEST to press the button with";
      std::this_thread::sleep_for(100ms);
      released_after = screen_.server_now();
      screen_.fake_button(1, false);
    } else {
      run_tool(run.display(), {"xdotool", "mouseup", "1"});
    }
    std::vector<Picture> frames;
    const auto end = Clock::now() + 12s;
    while (Clock::now() < end) {
      const auto wait = frames.empty() ? end : std::min(end, Clock::now() + after);
      const auto working = figures::of_threads(run.pid());
      const std::optional<Time> shown = screen_.next_frame(wait);
      if (!shown) {
        // None for `after`: the end, unless the program was still at work
        // (a busy machine's next frame of the motion may take that long).
        if (frames.empty() || figures::busy_between(working, figures::of_threads(run.pid())).empty()) break;
        continue;
      }
      screen_.drop_frames();
      Picture frame = screen_.grab(main);
      // A press that changes nothing to be seen (a menu's entry acts on its
      // release) may still be drawn while the button is held: a busy
      // program reads the press alone. A frame shown before the release
      // that reads back unchanged is not the click's answer; the next one
      // must be.
      if (first_only && held && *shown < released_after && differing(before, frame) == 0) {
        std::fprintf(stderr, "[test] a frame shown with the button down changed nothing: the release's comes next\n");
        continue;
      }
      if (frames.empty() && held) first_shown_ms_ = long(*shown) - long(released_after);
      frames.push_back(std::move(frame));
      if (first_only) break;
    }
    return frames;
  }
  void keep_ppm(const Picture& p, const std::string& name) { write_ppm(dir_ / name, p); }
  // For a held click, when its first frame was shown, in server
  // milliseconds from the moment before the release.
  std::optional<long> first_shown_ms_;
  std::string first_shown() const {
    return first_shown_ms_ ? " (shown " + std::to_string(*first_shown_ms_) + " ms after the moment before the release)"
                           : std::string();
  }

  ServerScreen screen_;
  // Closes the watch before the program's server stops (declared after the
  // run, it goes first): Xlib ends the process on a connection it lost.
  struct Closer {
    ServerScreen& s;
    ~Closer() { s.close(); }
  };
};

// Each click's first frame answers it: the rail's Studio entry (three
// times there and back, released once the press is shown: the capture and
// the release's frame reach the render side apart as often as not), the
// layout buttons move the
// cards (the stage alone is watched: the buttons' own look changes as well)
// as far as they have come when the frame is seen (thousands of pixels;
// posed when its drawing started, the frame showed them a millisecond in: a
// few dozen edge pixels), the front card starts to open, the pane strip's
// menu opens and its Configure… entry takes the menu away for the dialog.
TEST_F(FirstFrameRun, AClickIsAnsweredInTheNextFrame) {
  std::optional<ProgramOnDisplay> run;
  const Closer closer{screen_};
  const std::optional<Rect> main = start(run);
  if (!run) GTEST_SKIP() << "no DAMAGE on this server";
  ASSERT_TRUE(main);
  const Rect whole{0, 0, main->w, main->h};
  constexpr std::size_t kSome = 16, kMoved = 1000;
  struct Case {
    const char* what;
    int x, y;
    bool held;
    Rect watched;
    std::size_t changed;  // more pixels than this
  } cases[] = {
      {"the Studio", kStudioX, kStudioY, false, whole, kSome},
      {"the Dashboards", kStudioX, kDashboardsY, false, whole, kSome},
      {"the Studio again", kStudioX, kStudioY, false, whole, kSome},
      {"the Dashboards again", kStudioX, kDashboardsY, false, whole, kSome},
      {"the Studio a third time", kStudioX, kStudioY, false, whole, kSome},
      {"the Dashboards a third time", kStudioX, kDashboardsY, false, whole, kSome},
      {"grid layout", kGridX, kLayoutY, false, kStage, kMoved},
      {"ring layout", kRingX, kLayoutY, false, kStage, kMoved},
      {"the front card", kCardX, kCardY, true, whole, kSome},
      {"the strip's menu", kStripMenuX, kStripMenuY, true, whole, kSome},
      {"Configure…", kConfigureX, kConfigureY, true, whole, kSome},
  };
  for (const Case& c : cases) {
    Picture before;
    const std::vector<Picture> frames = click_frames(*run, *main, c.x, c.y, c.held, before, true);
    ASSERT_FALSE(frames.empty()) << c.what << ": no frame after the click\n" << run->log();
    const std::size_t changed = differing(part(before, c.watched), part(frames.front(), c.watched));
    if (changed <= c.changed) {
      keep_ppm(before, std::string(c.what) + "-before.ppm");
      keep_ppm(frames.front(), std::string(c.what) + "-first.ppm");
    }
    EXPECT_GT(changed, c.changed) << c.what << ": the first frame after the click showed the picture before it"
                                  << first_shown() << "\n" << run->log();
    // What the click started runs to its end before the next click.
    EXPECT_TRUE(quiet(1500ms)) << c.what;
  }
}

// Bar pixels on light ground against the last frame (bars_moved) below
// which a frame stands flat.
constexpr std::size_t kBarsAtRest = 500;

TEST_F(FirstFrameRun, TheFirstFrameShownFlatHasItsText) {
  std::optional<ProgramOnDisplay> run;
  const Closer closer{screen_};
  const std::optional<Rect> main = start(run);
  if (!run) GTEST_SKIP() << "no DAMAGE on this server";
  ASSERT_TRUE(main);
  Picture before;
  const std::vector<Picture> frames = click_frames(*run, *main, kCardX, kCardY, true, before, false);
  ASSERT_GE(frames.size(), 2u) << run->log();
  const Picture& flat = frames.back();
  ASSERT_GT(differing(before, flat), 100'000u) << "the dashboard did not open flat";
  // A frame whose bars stand where they come to rest shows the dashboard
  // flat (the card's picture on its way, or at its landing place before the
  // flat drawing takes over, puts them elsewhere: a busy machine showed it
  // five pixels short, its text there but blurred, 3,306 bar pixels on
  // light ground; a flat frame reads none, with or without its text,
  // whatever its glyphs' rasters); such a frame differs
  // from the last only in its glyphs' rasters (a busy machine's first flat
  // frame may draw them from the card's raster size while the flat ones
  // are made), not in missing text.
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    if (bars_moved(frames[i], flat) >= kBarsAtRest) continue;
    const std::size_t missing = blocks_differing(frames[i], flat);
    if (missing >= 200) {
      keep_ppm(frames[i], "flat-frame-" + std::to_string(i + 1) + ".ppm");
      keep_ppm(flat, "flat-last.ppm");
    }
    EXPECT_LT(missing, 200u) << "frame " << i + 1 << " of " << frames.size()
                             << " shows the dashboard flat without its text";
  }
}

}  // namespace first_frame_run_test
