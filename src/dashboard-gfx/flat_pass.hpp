#pragma once
// The flat pass ("sheet"): a dashboard drawn flat at 1:1 over a clear of its
// background: its two rect layers, the preview pictures embedded in it and
// its two direct flat records (posed ops and glyphs in window space).
//
// Every upload is keyed: in a frame where nothing changed the pass only
// records draws. The direct flat slots' buffers and bind groups follow the
// direct pipeline set's generation. Runs on the thread that renders.
#include <array>
#include <cstdint>
#include <vector>

#include "dashboard-gfx/direct.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-scene/draw_list.hpp"

namespace dashboard_gfx {

// An item of a flat record; kind 2 embeds a preview picture.
struct FlatItem {
  std::uint32_t kind = 0;
  float x = 0, y = 0;
  std::uint64_t key = 0;
  float width = 0, height = 0;
};

// One region set of direct content (owned).
struct FlatRegions {
  std::vector<PosedOp> ops;
  std::vector<PosedGlyph> glyphs;
  std::vector<PosedOp> after_ops;
};

struct FlatRecord {
  std::uint64_t revision = 0;
  std::vector<render_core::MeshVertex> mesh_a, mesh_b;
  std::vector<FlatItem> items;
  FlatRegions a, b;
  std::array<float, 3> background{1, 1, 1};  // linear
};

// The flat record of a scene's flat body: its base vertices and glyphs are
// layer A, its overlay vertices and glyphs layer B.
FlatRecord flat_record_from(const dashboard_scene::DrawList& list, std::array<float, 3> background);

struct FlatRequest {
  const FlatRecord* record = nullptr;
  float scale = 1;
};

// What the flat pass reports besides the frame result.
struct FlatPassStats {
  bool rects_uploaded = false;
  bool records_rebuilt = false;
  std::array<std::uint32_t, 2> quads{};
};

FlatPassStats record_flat_pass(FrameResult& result, ViewerGfx& shared, Sheet& sheet, const FlatRequest& request,
                               const BuilderContext& ctx, gpu::CommandEncoder& encoder, gpu::TextureView colour);

}  // namespace dashboard_gfx
