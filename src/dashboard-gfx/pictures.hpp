#pragma once
// Card pictures on the picture path and the per-frame raster budget.
//
// Every card shows a texture its content was rastered into; rastering is
// the costly part of a frame, so each frame re-rasters only the stale
// pictures the budget selects (priority to what is not yet shown, then a
// round robin within an allowance of estimated milliseconds), stale
// previews, and the ghost pane. Pictures are kept by content revision. Runs
// on the thread that renders, before any pass of the frame is recorded.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_camera.hpp"
#include "dashboard-scene/scene.hpp"

namespace dashboard_gfx {

struct RasterOutcome {
  std::uint32_t cards = 0, previews = 0;
  float phase_ms = 0;
  bool more = false;
  std::vector<std::uint64_t> preview_keys;  // all of them, when a preview was rastered
  std::vector<dashboard_scene::CardPlacement> preview_placements;  // each preview rastered
};

// Card records by the scene's card keys, preview records by its preview
// keys (the keyed bodies); nothing is rebuilt while both lists stay.
void sync_picture_records(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene);

RasterOutcome raster_pictures(ViewerGfx& shared, Sheet& sheet, const dashboard_scene::CardsScene& scene,
                              const ViewerInputs& in, const BuilderContext& ctx, gpu::CommandEncoder& encoder);

// width x height / 1,000,000, rounded down.
std::uint64_t mtexel(std::uint32_t width, std::uint32_t height);
// The slow-picture line for a raster over 8.0 ms; none otherwise.
std::optional<std::string> slow_picture_line(std::size_t index, std::uint32_t width, std::uint32_t height,
                                             float density, float ms);
// The ghost's raster scale: s when the content fits at s, else the fit
// rounded down to its step.
float ghost_raster_scale(std::uint32_t tw, std::uint32_t th, float cw, float ch, float s);

}  // namespace dashboard_gfx
