/*
 * Builds a wire model filled from the mock at a fixed time, and a painter that logs calls instead
 * of drawing. World's constructor hands over channels and views, runs the adapter once, then
 * derives the next-fire texts from the rows the model holds by then. Time enters as the constant
 * kNow, so those texts do not depend on the clock. A test can paint into RecordingPaint and then
 * look through its calls in paint order.
 */
#pragma once
// Test and benchmark support: the signals pane over the mock wire, as the
// wire slot would feed it (channels, views, next-fire texts in UTC, a
// directory holding the mock's two owners), and a recording painter.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/date.hpp"
#include "identity-core/directory.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "wire-pane/adapter.hpp"
#include "wire-pane/pane.hpp"
#include "wire/mock.hpp"

namespace wire_pane::testing {

// 2026-09-13 13:20 UTC, a little before the seeded fires.
inline constexpr std::uint64_t kNow = 1789257600000 + 13 * 3600000 + 20 * 60000;

// Built on the first call and kept until the program ends, so the reference can be held.
inline const ui_paint::Palette& light() {
  static const ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  return p;
}

// Rows name their owner by id, so the numbers 21 and 23 must agree with the mock's seed for a name
// to be found.
inline identity_core::Directory mock_directory() {
  identity_core::Directory d;
  identity_core::User ann, raj;
  ann.principal = identity_core::Principal::user("ann.lee@example.com");
  ann.id = identity_core::UserId{21};
  ann.display = "Ann Lee";
  raj.principal = identity_core::Principal::user("raj.patel@example.com");
  raj.id = identity_core::UserId{23};
  raj.display = "Raj Patel";
  d.apply(identity_core::directory_event::Users{{ann, raj}});
  return d;
}

inline std::vector<ViewChoice> mock_views() {
  std::vector<ViewChoice> out;
  for (const wire::WireSchedule& s : wire::MockWire::seed()) {
    // A schedule without a spec offers no view, and reading its name below would dereference an
    // empty optional.
    if (!s.spec) continue;
    // Every view gets the same dashboard, so same_view tells these entries apart by the spec's
    // name alone.
    out.push_back({"Holdings", s.spec->name, *s.spec, false});
  }
  return out;
}

// The model after its first pump over a fresh mock, with the slot's
// hand-overs made.
struct World {
  wire::MockWire mock;
  WireModel model;
  identity_core::Directory directory = mock_directory();

  World() {
    std::vector<ChannelChoice> channels;
    for (auto& [id, name] : wire::MockWire::channels()) channels.push_back({id, name});
    model.set_channel_names(std::move(channels));
    model.set_views(mock_views());
    adapter::run(model, mock, kNow);
    refresh_next_fires();
  }

  // Replaces the whole set of labels, so call it again after the rows change. A row without a next
  // fire gets no entry rather than an empty text.
  void refresh_next_fires() {
    std::map<std::string, std::string> labels;
    for (const wire::WireSchedule& r : model.rows) {
      if (r.next_fire) labels[r.id] = base::next_fire_label(*r.next_fire, std::int64_t(kNow), nullptr);
    }
    model.set_next_fires(std::move(labels));
  }
};

// Records each paint call by name with its rect.
struct RecordingPaint final : ui_paint::Paint {
  struct Call {
    std::string what;
    ui_paint::Rect rect;
  };
  // Grows over successive paints; clear it between two paints that are to be counted apart.
  std::vector<Call> calls;
  void fill_rect(ui_paint::Rect r, ui_paint::Rgba) override { calls.push_back({"fill", r}); }
  void fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii, ui_paint::Rgba) override { calls.push_back({"rounded", r}); }
  void stroke_rect(ui_paint::Rect r, float, ui_paint::Rgba) override { calls.push_back({"stroke", r}); }
  void bordered_rounded_rect(ui_paint::Rect r, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {
    calls.push_back({"bordered", r});
  }
  // Hands the rect back unshrunk and logs nothing, so whatever is placed by the result lands at
  // the outer rect.
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float x, float y, ui_paint::Rect, ui_paint::Rgba) override {
    // Keeps just the position: width and height are 0, and the clip is dropped.
    calls.push_back({"text", {x, y, 0, 0}});
  }
  void icon(std::string_view name, ui_paint::Rect r, ui_paint::Rect, ui_paint::Rgba) override {
    // The icon's name is part of the logged text, so an icon "x" is counted as "icon:x", not as
    // "icon".
    calls.push_back({"icon:" + std::string(name), r});
  }
  void embed(std::uint32_t, ui_paint::Rect r, void*) override { calls.push_back({"embed", r}); }
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect r, ui_paint::Rect) override {
    calls.push_back({"placeholder", r});
  }
  void image(std::uint64_t, ui_paint::Rect r, ui_paint::Rect, float, float) override { calls.push_back({"image", r}); }
  void layer_fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii, ui_paint::Rgba) override {
    calls.push_back({"layer", r});
  }
  void layer_bordered_rounded_rect(ui_paint::Rect r, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {
    calls.push_back({"layer_bordered", r});
  }
  void hairline(ui_paint::Rect r, ui_paint::Rgba) override { calls.push_back({"hairline", r}); }
  // Polylines and triangles leave no entry, so count returns nothing for them.
  void stroke_polyline(std::span<const ui_paint::Point>, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}

  std::size_t count(std::string_view what) const {
    return std::size_t(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
  }
};

}  // namespace wire_pane::testing
