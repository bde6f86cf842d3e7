/*
 * Draw calls are turned into a plain list that can be searched by text, and a pane and a slot are
 * driven against one shared feed. Each frame syncs the pane from the feed's adapter, passes its
 * asks on, and draws into an empty recorder, so the list holds one frame only. Asks are routed
 * after the sync, so their effect on the adapter shows in the next frame at the earliest. Pointer
 * and key input is routed at once but draws nothing; a frame has to follow before its result can
 * be looked up.
 */
#pragma once
// Test and benchmark support for the data pane: a recording painter that keeps every call
// with its texts and colours, and a host that runs the pane over the seeded
// mock data slot in the Data section's order (sync, layout, prepare, outbox
// and retired drained, draw).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "agentdata-pane/pane.hpp"
#include "data-slot/slot.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/theme.hpp"

namespace agentdata_pane::testing {

// Which fields are filled depends on the kind: for Bordered, colour is the border, and for Text
// only the position of rect is set, its width and height being zero.
struct Call {
  enum Kind { Fill, Rounded, Bordered, Text, Icon, Other } kind = Other;
  ui_paint::Rect rect;
  ui_paint::Rgba colour;
  ui_paint::Rgba fill;  // Bordered: the fill
  std::string text;     // Text: the laid-out lines; Icon: the name
  ui_paint::Radii radii{};
};

class Recorder final : public ui_paint::Paint {
 public:
  std::vector<Call> calls;

  void fill_rect(ui_paint::Rect r, ui_paint::Rgba c) override { calls.push_back({Call::Fill, r, c, {}, {}, {}}); }
  void fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii radii, ui_paint::Rgba c) override {
    calls.push_back({Call::Rounded, r, c, {}, {}, radii});
  }
  // Calls overridden with an empty body leave no trace in the list, so their absence from it
  // proves nothing about what was drawn.
  void stroke_rect(ui_paint::Rect, float, ui_paint::Rgba) override {}
  void bordered_rounded_rect(ui_paint::Rect r, float, ui_paint::Radii radii, ui_paint::Rgba border,
                             ui_paint::Rgba fill) override {
    calls.push_back({Call::Bordered, r, border, fill, {}, radii});
  }
  // Shrinks the rect by w on each side and hands w back unchanged: 100 by 50 with w 2 gives 96 by
  // 46.
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override {
    return {{r.x + w, r.y + w, r.width - 2 * w, r.height - 2 * w}, w};
  }
  void text(const text_engine::Buffer& b, float x, float y, ui_paint::Rect, ui_paint::Rgba c) override {
    std::string t;
    // Lines are joined with '\n', so a text that was wrapped into two lines is found only when
    // searched for with the break in it.
    for (std::size_t i = 0; i < b.line_count(); ++i) t += (i ? "\n" : "") + b.line_text(i);
    calls.push_back({Call::Text, {x, y, 0, 0}, c, {}, std::move(t), {}});
  }
  void icon(std::string_view name, ui_paint::Rect r, ui_paint::Rect, ui_paint::Rgba c) override {
    calls.push_back({Call::Icon, r, c, {}, std::string(name), {}});
  }
  void embed(std::uint32_t, ui_paint::Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect, ui_paint::Rect) override {}
  void image(std::uint64_t, ui_paint::Rect, ui_paint::Rect, float, float) override {}
  void layer_fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
  void layer_bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  void hairline(ui_paint::Rect, ui_paint::Rgba) override {}
  void stroke_polyline(std::span<const ui_paint::Point>, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}

  // The first text call whose text is exactly `t`.
  const Call* text_call(std::string_view t) const {
    for (const Call& c : calls) {
      if (c.kind == Call::Text && c.text == t) return &c;
    }
    return nullptr;
  }
  // Index of the first call of that text (calls.size() when absent).
  std::size_t index_of(std::string_view t) const {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].kind == Call::Text && calls[i].text == t) return i;
    }
    return calls.size();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Call& c : calls) {
      if (c.kind == Call::Text) out.push_back(c.text);
    }
    return out;
  }
};

// Alpha is in the top byte and becomes a fraction, while the colours stay bytes: 0x80FF0000 gives
// red 255 and an alpha of 128/255, about 0.5.
inline ui_paint::Rgba argb(std::uint32_t w) {
  return {std::uint8_t(w >> 16), std::uint8_t(w >> 8), std::uint8_t(w), float(w >> 24) / 255.0f};
}

// The Data section's share of a frame, over the mock slot.
struct Host {
  text_engine::FontSystem& fonts = test_fonts();
  // Must stay declared before slot: members are initialised in the order of declaration, and slot
  // is built from feed.
  std::shared_ptr<data_slot::DataFeed> feed;
  data_slot::DataSlot slot;
  DataPane pane;
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  std::vector<DataAsk> host_asks;  // kinds 14..19: the section's own
  std::int64_t now = 1'800'000'000'000;
  ui_paint::Rect rect{0, 0, 1600, 900};
  Recorder last;

  explicit Host(std::shared_ptr<data_slot::DataFeed> f = data_slot::DataSlot::new_mock())
      : feed(std::move(f)), slot(feed, [](std::string_view) {}), pane(DataPane::make(test_fonts())) {}

  void route(DataAsk a) {
    if (ask_goes_to_slot(a)) slot.handle_ask(std::move(a));
    else host_asks.push_back(std::move(a));
  }
  void route_all(std::vector<DataAsk> asks) {
    for (auto& a : asks) route(std::move(a));
  }
  const Recorder& frame() {
    pane.sync(feed->adapter, fonts);
    pane.layout(rect, fonts);
    pane.prepare(fonts, palette, 1.0f);
    // The exchange leaves the outbox empty, so no ask is routed a second time in the next frame.
    route_all(std::exchange(pane.outbox, {}));
    slot.retire(std::exchange(pane.retired, {}));
    // Replaces the calls of the previous frame, so a pointer got from text_call, or the reference
    // returned below, must not be relied on for old content after another frame.
    last = Recorder{};
    pane.draw(last, palette);
    return last;
  }
  bool settled() const {
    const DataAdapter& m = feed->adapter;
    // An adapter without an active tab never counts as settled; settle then uses up its frames and
    // returns false.
    return m.outbox().empty() && m.pending().empty() && m.prep_queue().empty() && feed->in_flight.empty() &&
           m.active_tab() && m.tab_phase(*m.active_tab()) != TabPhase::Running &&
           m.tab_phase(*m.active_tab()) != TabPhase::Refreshing;
  }
  // Pumps and draws until the adapter is idle with an active tab.
  bool settle(int frames = 400) {
    for (int i = 0; i < frames; ++i) {
      slot.pump(now += 16);
      frame();
      // An idle adapter is not enough: the asks routed in this frame may have changed it after the
      // sync, so the pane must also have seen its latest revision.
      if (settled() && pane.seen_revision == feed->adapter.revisions().master) {
        frame();
        return true;
      }
      // The slot's clock moves 16 a turn, regardless of real time. The sleep gives work on other
      // threads real time to finish, at least 80 ms over 400 turns.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
  void click(float x, float y) {
    // Presses and releases at the same point; the ask from the press is routed before those from
    // the release.
    if (auto a = pane.pointer_down(x, y, false, fonts)) route(std::move(*a));
    route_all(pane.pointer_up(x, y, fonts));
  }
  void key(const PaneKey& k) {
    pane.key(k, fonts);
    route_all(std::exchange(pane.outbox, {}));
  }
  static ui_paint::Rect centre_of(ui_paint::Rect r) { return r; }
};

inline float cx(ui_paint::Rect r) { return r.x + r.width / 2; }
inline float cy(ui_paint::Rect r) { return r.y + r.height / 2; }

}  // namespace agentdata_pane::testing
