#pragma once
// The deck of open dashboards: each entry's recorded content rendered into
// a texture of its own (allocated in steps of 256 texels so that resizing
// rarely reallocates; the used part is cut by texture coordinates), and the
// deck strip's quads (entries sliding with the deck motion, the live
// dashboard shown from its snapshot). Render side only.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "dashboard-gfx/deck_packet.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-scene/channels.hpp"
#include "dashboard-scene/draw_list.hpp"

namespace dashboard_gfx {

struct DeckEntry {
  std::uint64_t key = 0;
  dashboard_scene::Rect4 rect;  // logical px
  const dashboard_scene::DrawList* content = nullptr;  // none: the live dashboard's snapshot
  std::array<float, 3> background{1, 1, 1};
};

struct DeckInput {
  std::vector<DeckEntry> entries;
  const dashboard_scene::DeckMotion* motion = nullptr;
  float corner_radius = 0;
  dashboard_scene::Rect4 viewer;
};

// The strip input of a window's deck packet: one entry per item in drawing
// order (a slide's picture, or the surface's capture), the packet's motion,
// clipped to the deck's area. Borrows the packet.
DeckInput deck_input(const DeckPacket& packet);

// A deck card's pixel size (each side max(round(side x s), 1), saturated)
// and its allocation (rounded up to 256 in 64-bit arithmetic, at most the
// device limit; never 0).
struct DeckSize {
  std::uint32_t px_w = 1, px_h = 1, alloc_w = 256, alloc_h = 256;
  friend bool operator==(const DeckSize&, const DeckSize&) = default;
};
DeckSize deck_size(float width, float height, float s, std::uint32_t limit);

// Keeps every deck card's texture and recording current; answers how many
// cards were recorded. A card draws its recording's rects, then its image
// quads from the image table, then its glyphs (base half, then overlay
// half); a card with images is drawn again when the table's revision moves.
// Sets the sheet's `deck_owed` while any card's recording owes glyphs.
std::uint32_t record_deck_cards(ViewerGfx& shared, Sheet& sheet, const DeckInput& deck, float s,
                                gpu::CommandEncoder& encoder);

// An entry of the strip as it is drawn at time t: its rect (moved by the
// motion's offset on whole device pixels), its opacity, and its picture (a
// deck card's texture, or the surface's capture for the live dashboard).
struct PosedDeckEntry {
  render_core::Rect rect;
  float alpha = 1;
  const DeckCardGpu* card = nullptr;  // none: the surface's capture
};
// None when the entry is out of view at t or its picture is not ready: the
// strip draws nothing for it.
std::optional<PosedDeckEntry> pose_deck_entry(const Sheet& sheet, const DeckInput& deck, const DeckEntry& e, double t,
                                              float s);

// Refills the deck strip's quad batch for time t.
void fill_deck_strip(Sheet& sheet, const DeckInput& deck, double t, float s, float wl, float hl);

}  // namespace dashboard_gfx
