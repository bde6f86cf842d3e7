// The secondary windows' frame path, the chrome tint, the stall injection
// and the diagnostic settings.
#include <gtest/gtest.h>

#include "app-loop/app_loop.hpp"
#include "app-loop/frame_steps.hpp"
#include "input_fakes.hpp"

namespace {

using namespace input_fakes;

struct Body : app_loop::SecondaryFrameBody {
  bool repaint = false;
  std::vector<std::pair<double, double>> sizes;
  bool frame(float, double w, double h) override {
    sizes.emplace_back(w, h);
    return repaint;
  }
};

TEST(SecondaryFrame, HiddenAbsentAndChangedFrames) {
  World w;
  Body body;
  int builds = 0;
  std::vector<bool> dirty;
  std::vector<bool> redraws;
  auto build = [&](SecondaryWindow& win, const app_loop::PacketAsk& ask) -> std::optional<app_loop::BuiltPacket> {
    ++builds;
    dirty.push_back(ask.dirty);
    redraws.push_back(ask.redraw);
    if (!ask.dirty && !ask.redraw && builds > 1) return std::nullopt;  // unchanged description
    ++win.serial;
    return app_loop::BuiltPacket{std::make_shared<FramePacket>(), 12.5};
  };
  FrameRequest req;
  req.size = {1350, 840};
  req.scale = 1.5f;
  req.dt = 0.016f;

  // Visible: the body lays out at the logical size and a packet is built.
  ui_shell::WindowFrame f = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false);
  ASSERT_NE(f.packet, nullptr);
  EXPECT_EQ(f.clock_ms, 12.5);
  EXPECT_EQ(f.packet_seq, 1u);
  EXPECT_TRUE(f.in_flight);
  EXPECT_EQ(body.sizes.back(), (std::pair<double, double>{900, 560}));
  EXPECT_TRUE(w.app.teams->built);

  // Nothing changed: no packet, the serial stays.
  f = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false);
  EXPECT_EQ(f.packet, nullptr);
  EXPECT_FALSE(f.clock_ms.has_value());
  EXPECT_EQ(f.packet_seq, 1u);
  EXPECT_FALSE(w.app.teams->built);

  // The body's repaint wish (and the window's repaint flag) makes it dirty.
  body.repaint = true;
  f = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false);
  EXPECT_TRUE(f.wants_anim);
  EXPECT_TRUE(w.app.teams->repaint);
  body.repaint = false;
  app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false);
  EXPECT_EQ(dirty, (std::vector<bool>{false, false, true, true}));

  // The window system dropped the shown pixels (the window was raised or
  // uncovered): the unchanged picture is asked for again, once.
  const std::uint64_t serial = w.app.teams->serial;
  FrameRequest lost = req;
  lost.pixels_lost = true;
  f = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, lost, &body, build, false);
  ASSERT_NE(f.packet, nullptr) << "a raised idle window built nothing to present";
  EXPECT_EQ(f.packet_seq, serial + 1);
  f = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false);
  EXPECT_EQ(f.packet, nullptr);
  EXPECT_EQ(redraws, (std::vector<bool>{false, false, false, false, true, false}));

  // Hidden: no body call, no packet, the serial kept, built cleared.
  w.app.teams->visible = false;
  w.app.teams->built = true;
  w.app.teams->repaint = true;
  const std::size_t calls = body.sizes.size();
  f = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false);
  EXPECT_EQ(f.packet, nullptr);
  EXPECT_EQ(f.packet_seq, w.app.teams->serial);
  EXPECT_FALSE(f.in_flight);
  EXPECT_TRUE(f.wants_anim);
  EXPECT_FALSE(w.app.teams->built);
  EXPECT_EQ(body.sizes.size(), calls);

  // Visible without a body, or no window at all: nothing.
  w.app.teams->visible = true;
  f = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, nullptr, build, false);
  EXPECT_EQ(f.packet, nullptr);
  w.app.editor.reset();
  f = app_loop::secondary_window_frame(w.app, window_kinds::kEditor, 0, req, &body, build, false);
  EXPECT_EQ(f.packet_seq, 0u);
}

// The body lays out in logical pixels: the window's pixel size over its
// scale factor, a scale the request leaves unset counting as 1.
TEST(SecondaryFrame, TheBodyLaysOutAtThePixelSizeOverTheScale) {
  const struct {
    std::uint32_t width, height;
    float scale;
    double logical_width, logical_height;
  } cases[] = {
      {1600, 900, 2.0f, 800, 450},
      {1350, 840, 1.5f, 900, 560},
      {1024, 768, 1.0f, 1024, 768},
      {640, 480, 0.0f, 640, 480},
  };
  for (const auto& c : cases) {
    World w;
    Body body;
    FrameRequest req;
    req.size = {c.width, c.height};
    req.scale = c.scale;
    app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, {}, false);
    ASSERT_EQ(body.sizes.size(), 1u);
    EXPECT_EQ(body.sizes.back(), (std::pair<double, double>{c.logical_width, c.logical_height}))
        << c.width << "x" << c.height << " at " << c.scale;
  }
}

// A picture goes to the render side when it is new, and an unchanged one
// only when it is forced: read back by a scripted run, or drawn again
// after the window system dropped the shown pixels.
TEST(SecondaryFrame, AnUnchangedPictureGoesOutOnlyWhenForced) {
  const struct {
    std::uint64_t version, sent;
    bool readback, redraw, wants;
  } cases[] = {
      {2, 2, false, false, false}, {3, 2, false, false, true}, {2, 2, true, false, true},
      {2, 2, false, true, true},   {3, 2, true, true, true},
  };
  for (const auto& c : cases) {
    const app_loop::PacketAsk ask{false, c.readback, c.redraw};
    EXPECT_EQ(ask.wants(c.version, c.sent), c.wants)
        << c.version << " after " << c.sent << " readback " << c.readback << " redraw " << c.redraw;
  }

  // Through the frame: a read-back frame of an unchanged picture carries the
  // next serial; the frame after it, unforced, carries none.
  World w;
  Body body;
  std::uint64_t sent = 0;
  const std::uint64_t version = 1;
  auto build = [&](SecondaryWindow& win, const app_loop::PacketAsk& ask) -> std::optional<app_loop::BuiltPacket> {
    if (!ask.wants(version, sent)) return std::nullopt;
    sent = version;
    ++win.serial;
    return app_loop::BuiltPacket{std::make_shared<FramePacket>(), 1};
  };
  FrameRequest req;
  req.size = {800, 600};
  req.scale = 1;
  ASSERT_NE(app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false).packet, nullptr);
  EXPECT_EQ(app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false).packet, nullptr);
  const ui_shell::WindowFrame forced = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, true);
  ASSERT_NE(forced.packet, nullptr) << "a read-back frame of an unchanged picture was not published";
  EXPECT_EQ(forced.packet_seq, 2u);
  const ui_shell::WindowFrame after = app_loop::secondary_window_frame(w.app, window_kinds::kTeams, 0, req, &body, build, false);
  EXPECT_EQ(after.packet, nullptr);
  EXPECT_EQ(after.packet_seq, 2u);
}

TEST(StallInjector, EveryThirtiethFrameSleeps) {
  std::vector<std::chrono::milliseconds> sleeps;
  app_loop::StallInjector stall(40, [&](std::chrono::milliseconds d) { sleeps.push_back(d); });
  std::vector<int> stalled_at;
  for (int frame = 1; frame <= 90; ++frame) {
    const std::size_t before = sleeps.size();
    stall.step();
    if (sleeps.size() != before) stalled_at.push_back(frame);
  }
  EXPECT_EQ(stalled_at, (std::vector<int>{30, 60, 90}));
  EXPECT_EQ(sleeps.front(), std::chrono::milliseconds(40));
}

TEST(WindowEntries, AClosedWindowsNoticesGoWithIt) {
  std::vector<std::pair<WindowId, int>> pending{{1, 10}, {2, 20}, {1, 11}, {3, 30}};
  app_loop::drop_window_entries(pending, 1);
  EXPECT_EQ(pending, (std::vector<std::pair<WindowId, int>>{{2, 20}, {3, 30}}));
}

}  // namespace
