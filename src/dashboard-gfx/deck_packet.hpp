#pragma once
// The deck of whole-window slides as a root window's frame packet carries
// it to the render side: the visible items in drawing order (each a slide's
// retained picture, or none for the captured dashboard surface), a copy of
// the running transition that the render side samples at its own frame
// time, and the area the deck covers. Built on the frame thread, read only
// by the render side once published; the pictures are shared by reference
// count, so a picture the render side holds is never written again.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "dashboard-scene/camera.hpp"
#include "dashboard-scene/channels.hpp"
#include "dashboard-scene/draw_list.hpp"

namespace dashboard_gfx {

struct DeckPacketItem {
  dashboard_scene::Rect4 rect;  // logical px, at rest
  std::uint64_t id = 0;         // 0: the surface
  dashboard_scene::Body picture;  // none: the capture of the surface
};

struct DeckPacket {
  std::vector<DeckPacketItem> items;
  std::optional<dashboard_scene::DeckMotion> motion;
  std::array<float, 3> background{1, 1, 1};  // each picture's clear colour, linear
  dashboard_scene::Rect4 area;                // what the deck covers (logical px)
};

}  // namespace dashboard_gfx
