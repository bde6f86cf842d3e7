#pragma once
// The raster worker's answer that the tests acting as the worker give a
// glyph request: a 6x8 mask, every texel set.
#include "render-core/raster_worker.hpp"

namespace dashboard_gfx::testing {

inline render_core::RasterReply mask_reply(const render_core::RasterRequest& r) {
  text_engine::RasterImage img;
  img.width = 6;
  img.height = 8;
  img.left = 1;
  img.top = 7;
  img.data.assign(48, 255);
  return render_core::RasterReply{std::move(img), r.key, 1.f, r.priority};
}

}  // namespace dashboard_gfx::testing
