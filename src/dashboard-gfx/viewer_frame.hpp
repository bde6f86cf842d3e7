#pragma once
// The viewer's 3D pass ("cylinder"): the stage vignette, every card of the
// scene as a panel quad (on the cylinder, in the grid, or flying to the
// flat 1:1 area), its header band, pill and selection ring, and the ghost
// pane; cards ordered by depth, the opaque interiors of directly drawn
// cards laid front to back first so covered pixels fail the depth test,
// and content records refreshed under a per-frame rebuild cap.
//
// Also the direct pipeline set's per-frame step (built on first use or when
// the fill mode changes, reported once per process) and the reconciling of
// the sheet's card records with the scene. All of it runs on the thread
// that renders and owns `ViewerGfx` and the `Sheet` for the call.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_camera.hpp"
#include "dashboard-scene/scene.hpp"

namespace text_engine {
struct FontSetup;
}

namespace dashboard_gfx {

// The once-per-process reports of the settings.
struct SettingsReports {
  bool refusal = false, ladder = false, fill = false, direct = false;
};
SettingsReports& process_settings_reports();

struct DirectSetOutcome {
  bool direct_on = false;
  bool set_present = false;
};

// Keeps the direct pipeline set in step with the wish and the fill mode and
// runs the glyph ladder's frame step. `fonts` serves when the host has no
// ladder of its own; without either the process stops ("boot clones the
// fonts").
DirectSetOutcome ensure_direct_set(ViewerGfx& shared, const text_engine::FontSetup* fonts, bool want_direct,
                                   bool legacy, SettingsReports& reports = process_settings_reports());

// Brings the sheet's card records in line with the scene's cards (by key,
// in scene order; records of cards gone are dropped).
void sync_cards(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene);

// What one cylinder pass did (for reports and tests).
struct ViewerPassStats {
  std::vector<std::size_t> order;  // card indexes, farthest first
  std::uint32_t rebuilt = 0, deferred = 0;
  bool vignette = false, ghost = false;
  std::uint32_t opaque_cards = 0;
  bool owed = false;  // some refreshed record still waits for glyphs or bitmaps
};

// The viewer's cylinder pass. `in` holds the scene's values at t (see
// `viewer_inputs`); the scene gives the bodies. The sheet's card records
// must match the scene's cards (`sync_cards`).
ViewerPassStats build_viewer_frame(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene,
                                   const ViewerInputs& in, double t, bool direct, const BuilderContext& ctx,
                                   gpu::CommandEncoder& encoder, gpu::TextureView colour, float s);

// How a card's record `r` (0 content, 1 band, 2-4 the pill's) is rastered:
// `card_px` and `pill_px` are the card's and its pill's device pixels per
// content pixel, `s` the display scale. A card standing at exactly 1:1
// (within 1 %) draws its content and band glyphs from their own rasters at
// the display scale, the rasters the flat view draws with: keyed by the
// card's own scale they would be new rasters in every frame of a landing
// (0.9999 of 1:1 is not 1:1) and missing until each landed. The band's
// origin is the viewer rectangle's snapped top (`band_y`), the content's
// the flat area's (`flat_x`, `flat_y`).
RecorderSettings card_record_settings(int r, bool exact, float card_px, float pill_px, float s, float flat_x,
                                      float flat_y, float band_y);

// Sorts (index, depth) pairs by depth ascending, stable, floats by their
// total order: insertion sort up to 20 entries, merge sort beyond.
void sort_by_depth(std::vector<std::pair<std::size_t, float>>& list);

}  // namespace dashboard_gfx
