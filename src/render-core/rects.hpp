#pragma once
// Rect renderer: solid, optionally rounded, anti-aliased rectangles and
// triangles from a `Mesh`, drawn in one call inside a render pass.
//
// Owners keep one renderer per layer and, each frame: clear the mesh, fill
// it, `prepare` (window pass) or `prepare_at` (capture pass, whose origin
// moves the content into an offscreen texture), then `draw` in the pass.
// Later pushes paint over earlier ones. A renderer belongs to the thread that
// renders; its vertex buffer is made at the first upload that has vertices
// (at least `kInitialCapacity`) and only ever grows: to powers of two up to
// `kPowerOfTwoUpTo` vertices, past that to an eighth over the count in whole
// pages (`grown_capacity`).
#include <cstdint>
#include <span>
#include <string_view>

#include "gpu/gpu.hpp"
#include "render-core/mesh.hpp"

namespace render_core {

// The "rects shader" module text (GLSL 4.50, entry points vs_main, fs_main).
std::string_view rects_shader_source();

class RectRenderer {
 public:
  static constexpr std::uint32_t kInitialCapacity = 4096;  // vertices
  static constexpr std::uint32_t kPowerOfTwoUpTo = 8192;   // vertices
  // The capacity a buffer for `count` vertices is made with (before the
  // initial capacity's floor).
  static std::uint32_t grown_capacity(std::uint32_t count);

  RectRenderer(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);
  static RectRenderer new_single(gpu::Device device, gpu::TextureFormat format) { return {std::move(device), format, 1}; }
  RectRenderer(RectRenderer&&) noexcept = default;
  RectRenderer& operator=(RectRenderer&&) noexcept = default;

  Mesh mesh;

  // Uploads the `Screen` uniform (logical size, scale, origin) and the mesh.
  void prepare_at(float width, float height, float scale, float origin_x, float origin_y);
  void prepare(float width, float height, float scale) { prepare_at(width, height, scale, 0.0f, 0.0f); }
  // The same with `vertices` in place of the mesh's: a list its owner keeps
  // anyway (a recorded draw list) goes to the vertex buffer without a copy
  // in the mesh that would stay behind after the upload.
  void prepare_vertices(std::span<const MeshVertex> vertices, float width, float height, float scale,
                        float origin_x = 0.0f, float origin_y = 0.0f);
  // One draw of the uploaded vertices; nothing when none were uploaded.
  void draw(gpu::RenderPass& pass) const;

  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t uploaded() const { return uploaded_; }
  gpu::Buffer vertex_buffer() const { return vb_.get(); }

 private:
  gpu::Device device_;
  gpu::Owned<gpu::ShaderModule> shader_;
  gpu::Owned<gpu::BindGroupLayout> bgl_;
  gpu::Owned<gpu::RenderPipeline> pipeline_;
  gpu::Owned<gpu::Buffer> vb_;
  gpu::Owned<gpu::Buffer> uniform_;
  gpu::Owned<gpu::BindGroup> bind_group_;
  std::uint32_t capacity_ = kInitialCapacity;
  std::uint32_t uploaded_ = 0;
};

}  // namespace render_core
