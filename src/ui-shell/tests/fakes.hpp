#pragma once
// Fakes of the application and the render executor for the frame-loop
// tests. The render side's packet and notice types are defined here: the
// shell only moves them.
#include "ui-shell/app.hpp"
#include "ui-shell/runner.hpp"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ui_shell {
struct FramePacket {
  std::uint64_t seq = 0;
};
struct RenderNotice {
  EventOutcome outcome;
};
}  // namespace ui_shell

namespace fakes {

using namespace ui_shell;

// The one event loop of the test process (the window library allows one);
// none without a display.
inline window_loop::EventLoop* shared_loop() {
  static std::unique_ptr<window_loop::EventLoop> loop = [] {
    auto made = window_loop::EventLoop::create();
    return made ? std::move(*made) : nullptr;
  }();
  return loop.get();
}

struct FakeExecutor : ExecutorHandle {
  bool threaded = false;
  std::set<WindowId> occluded;
  std::set<WindowId> blocked;  // is_due answers false
  std::map<WindowId, Instant> deadlines;
  std::vector<std::pair<WindowId, std::uint64_t>> published;
  std::vector<std::pair<WindowId, NoticeBox>> notices;
  // Notices that appear when a window's frame is published (the inline arm
  // draws inside publish).
  std::map<WindowId, EventOutcome> on_publish;
  std::vector<std::tuple<WindowId, std::uint32_t, std::uint32_t>> resizes;

  void remove_window(WindowId w) override { deadlines.erase(w); }
  void resize(WindowId w, std::uint32_t width, std::uint32_t height) override { resizes.emplace_back(w, width, height); }
  void set_occluded(WindowId w, bool o) override {
    if (o) {
      occluded.insert(w);
    } else {
      occluded.erase(w);
    }
  }
  bool has_deadline(WindowId w) override { return deadlines.contains(w); }
  bool is_due(WindowId w, bool wanted) override { return wanted && !blocked.contains(w) && !occluded.contains(w); }
  std::optional<Instant> next_deadline(WindowId w) override {
    auto it = deadlines.find(w);
    return it == deadlines.end() ? std::nullopt : std::optional<Instant>(it->second);
  }
  void publish(WindowId w, PacketBox p) override {
    published.emplace_back(w, p->seq);
    if (auto it = on_publish.find(w); it != on_publish.end())
      notices.emplace_back(w, std::make_shared<RenderNotice>(RenderNotice{it->second}));
  }
  std::vector<std::pair<WindowId, NoticeBox>> take_notices() override { return std::exchange(notices, {}); }
  bool is_threaded() override { return threaded; }

  void notify(WindowId w, EventOutcome o) { notices.emplace_back(w, std::make_shared<RenderNotice>(RenderNotice{o})); }
};

// The application side: frames answer with a packet when `draw` is set.
struct FakeHooks : AppHooks {
  struct Frame {
    bool draw = true;
    bool wants_anim = false;
    bool in_flight = false;
  };
  std::map<WindowId, Frame> frames;
  std::vector<std::pair<WindowId, float>> frame_dts;
  std::vector<std::pair<WindowId, std::uint8_t>> tails;
  std::vector<std::pair<WindowId, ShellInputEvent>> inputs;
  std::uint64_t seq = 0;

  void handle_input(App&, WindowId w, const ShellInputEvent& e) override { inputs.emplace_back(w, e); }
  WindowFrame window_frame(App&, const FrameRequest& r) override {
    frame_dts.emplace_back(r.window, r.dt);
    Frame f = frames[r.window];
    WindowFrame out;
    out.wants_anim = f.wants_anim;
    out.in_flight = f.in_flight;
    if (f.draw) {
      out.packet = std::make_shared<FramePacket>(FramePacket{++seq});
      out.packet_seq = seq;
    }
    return out;
  }
  EventOutcome handle_render_event(App&, WindowId, const NoticeBox& n) override { return n->outcome; }
  void frame_tail(App&, WindowId w, std::uint8_t outcome) override { tails.emplace_back(w, outcome); }
};

inline EventOutcome presented(std::uint64_t seq, bool first = false, std::uint8_t kind = 0) {
  EventOutcome o;
  o.presented = first ? 1 : 0;
  o.presented_seq = seq;
  o.kind = kind;
  return o;
}

}  // namespace fakes
