/*
 * Builds hub members and rail entries with a few fields set and the rest left at the model's
 * defaults, and offers a painter that appends to a list instead of drawing. A test paints a widget
 * into the recorder, then reads the list back through the queries by kind or by text. Operations
 * keep paint order and pile up over successive paints, so a test that paints twice sees both
 * passes.
 */
#pragma once
// Shared fixtures of the hub widget tests: members, rail entries, a
// recording painter and the test font system.
#include <optional>
#include <string>
#include <vector>

#include "hub/model.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/paint.hpp"

namespace hub_test {

using ui_paint::Radii;
using ui_paint::Rect;
using ui_paint::Rgba;

inline hub::Member person(std::string key, std::string name, std::string display, bool online = false) {
  hub::Member m;
  m.kind = 0;
  m.key = std::move(key);
  m.name = std::move(name);
  m.display_name = std::move(display);
  m.first_flag = online;
  return m;
}

inline hub::Member agent(std::string key, std::string name) {
  hub::Member m;
  m.kind = 1;
  // The key is copied here because the display name takes the string by move two lines down.
  // Moving it here would leave the display name with a moved-from string.
  m.key = key;
  m.name = std::move(name);
  m.display_name = std::move(key);
  m.is_agent = true;
  m.first_flag = true;
  return m;
}

inline hub::RailEntry entry(std::uint64_t id, std::string name, std::string path, std::uint8_t kind = 0) {
  hub::RailEntry e;
  e.id = id;
  e.name = std::move(name);
  e.path = std::move(path);
  e.kind = kind;
  return e;
}

// Records every paint call with its kind, rectangle, colour and text.
struct Recorder final : ui_paint::Paint {
  struct Op {
    std::string kind;
    Rect rect;
    Rgba colour;
    std::string text;
    float radius = 0;
  };
  std::vector<Op> ops;

  void fill_rect(Rect r, Rgba c) override { ops.push_back({"fill", r, c, {}}); }
  // One radius is kept, that of the first corner, so a test can't tell unequal corners apart from
  // this record.
  void fill_rounded_rect(Rect r, Radii radii, Rgba c) override { ops.push_back({"round", r, c, {}, radii[0]}); }
  void stroke_rect(Rect r, float, Rgba c) override { ops.push_back({"stroke", r, c, {}}); }
  void bordered_rounded_rect(Rect r, float, Radii radii, Rgba border, Rgba fill) override {
    // The colour recorded is the fill. The border colour and width are dropped.
    ops.push_back({"bordered", r, fill, {}, radii[0]});
    (void)border;
  }
  // Returns its input unchanged and records nothing, so content placed inside a border shows up at
  // the outer rectangle's coordinates.
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer& b, float x, float y, Rect, Rgba c) override {
    // The text's position goes into the rectangle with zero width and height. The clip is not
    // kept.
    ops.push_back({"text", {x, y, 0, 0}, c, b.text()});
  }
  void icon(std::string_view name, Rect r, Rect, Rgba c) override { ops.push_back({"icon", r, c, std::string(name)}); }
  void embed(std::uint32_t, Rect r, void*) override { ops.push_back({"embed", r, {}, {}}); }
  void placeholder(ui_paint::PlaceholderTag, Rect r, Rect) override { ops.push_back({"placeholder", r, {}, {}}); }
  void image(std::uint64_t, Rect r, Rect, float radius, float) override { ops.push_back({"image", r, {}, {}, radius}); }
  void layer_fill_rounded_rect(Rect r, Radii, Rgba c) override { ops.push_back({"layer", r, c, {}}); }
  void layer_bordered_rounded_rect(Rect r, float, Radii, Rgba, Rgba f) override {
    ops.push_back({"layer-bordered", r, f, {}});
  }
  void hairline(Rect r, Rgba c) override { ops.push_back({"hairline", r, c, {}}); }
  // Polylines and triangles leave no operation behind, so they don't count in the list.
  void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<Rgba, 3>, Rect) override {}

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Op& o : ops)
      if (o.kind == "text") out.push_back(o.text);
    return out;
  }
  std::vector<Op> of(std::string_view kind) const {
    std::vector<Op> out;
    for (const Op& o : ops)
      if (o.kind == kind) out.push_back(o);
    return out;
  }
  // Returns the first exact match, or null. The pointer leads into the list, so a later paint call
  // that grows the list can invalidate it; the query by kind returns copies instead.
  const Op* find_text(std::string_view t) const {
    for (const Op& o : ops)
      if (o.kind == "text" && o.text == t) return &o;
    return nullptr;
  }
};

}  // namespace hub_test
