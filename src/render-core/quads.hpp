#pragma once
// Quad renderer: textured, rounded, anti-aliased rectangles in one pass.
//
// Per frame its owner calls `clear`, pushes quads, `prepare` (upload) and
// `draw` inside an open render pass. Each quad samples one texture of the
// renderer's slot list; the slot index ("texture id") is what callers keep
// across frames, and the renderer never frees a slot by itself, so owners
// reuse slots for textures that change. Consecutive quads on the same
// texture share one draw call. Everything belongs to the thread that owns
// the renderer; the vertex buffer is made at the first upload with vertices
// and only grows (powers of two).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gpu/gpu.hpp"
#include "render-core/mesh.hpp"

namespace render_core {

// Sixteen floats (64 bytes), the pipeline's vertex layout.
struct QuadVertex {
  float pos[2];
  float uv[2];
  float color[4];  // straight alpha; multiplies the texture sample
  float center[2];
  float ext[2];    // half width, half height
  float radii[4];  // top-left, top-right, bottom-right, bottom-left
};
static_assert(sizeof(QuadVertex) == 64, "the quads pipeline reads 64-byte vertices");

struct QuadBatch {
  bool textured = false;
  std::uint64_t texture = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const QuadBatch&, const QuadBatch&) = default;
};

// RGBA8 pixels, rows top to bottom, no padding.
struct QuadImage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
};

// The "quads shader" module text (GLSL 4.50, entry points vs_main, fs_main).
std::string_view quads_shader_source();

class QuadRenderer {
 public:
  static constexpr std::uint32_t kInitialCapacity = 1024;  // vertices

  QuadRenderer(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count);
  QuadRenderer(QuadRenderer&&) noexcept = default;
  QuadRenderer& operator=(QuadRenderer&&) noexcept = default;
  ~QuadRenderer();

  // Wraps a view the caller owns; with a slot, replaces that slot's bind
  // group (a slot at or past the end is a caller error and aborts).
  std::uint64_t adopt_texture(std::optional<std::uint64_t> slot, gpu::TextureView view);
  // A texture made from RGBA8 pixels, stored as `adopt_texture` does.
  std::uint64_t upload_texture(std::optional<std::uint64_t> slot, const QuadImage& image);

  void clear();
  void push_quad(Rect rect, std::array<float, 4> radii, std::array<float, 4> color, bool textured,
                 std::uint64_t texture);
  void push_image(Rect rect, float radius, std::uint64_t texture, float opacity, Rect clip) {
    push_image_uv(rect, radius, texture, opacity, clip, 1.0f, 1.0f);
  }
  void push_image_uv(Rect rect, float radius, std::uint64_t texture, float opacity, Rect clip, float u_scale,
                     float v_scale);
  void prepare(float width, float height, float scale);
  void draw(gpu::RenderPass& pass) const;

  const std::vector<QuadVertex>& vertices() const { return vertices_; }
  const std::vector<QuadBatch>& batches() const { return batches_; }
  std::size_t texture_count() const { return textures_.size(); }
  std::uint32_t capacity() const { return capacity_; }

 private:
  struct Slot {
    gpu::BindGroup bind_group;
    gpu::Texture texture;  // owned only for uploaded textures
    gpu::TextureView view;
  };
  std::uint64_t store(std::optional<std::uint64_t> slot, Slot s);
  void release(Slot& s);
  void append_batch(bool textured, std::uint64_t texture, std::uint32_t before);

  gpu::Device device_;
  std::vector<Slot> textures_;
  std::vector<QuadVertex> vertices_;
  std::vector<QuadBatch> batches_;
  gpu::Owned<gpu::ShaderModule> shader_;
  gpu::Owned<gpu::BindGroupLayout> screen_bgl_;
  gpu::Owned<gpu::BindGroupLayout> tex_bgl_;
  gpu::Owned<gpu::RenderPipeline> pipeline_;
  gpu::Owned<gpu::Buffer> vb_;
  gpu::Owned<gpu::Buffer> uniform_;
  gpu::Owned<gpu::BindGroup> screen_bg_;
  gpu::Owned<gpu::Sampler> sampler_;
  Slot white_;
  std::uint32_t capacity_ = kInitialCapacity;
  std::uint32_t uploaded_ = 0;
};

}  // namespace render_core
