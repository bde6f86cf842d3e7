/*
 * Draws a list of mesh vertices in a single call, with rounded corners worked out per pixel in the
 * shader. `prepare_at` forwards the renderer's own `mesh` to `prepare_vertices`, which also
 * accepts vertices from elsewhere; it grows the buffer if needed, writes the screen values and
 * vertices and records the count. `draw` relies on that recorded count alone, so a `prepare` call
 * must come first.
 */
#include "render-core/rects.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace render_core {
namespace {

// Rounded rects grow by one physical pixel outward (the outer half of the
// coverage ramp); square rects and icon triangles do not, so hairlines keep
// their width and skip the distance computation.
constexpr std::string_view kRectsShader = R"(
layout(std140, binding = 0) uniform Screen {
  vec4 size;    // logical width, logical height, display scale, 0
  vec4 origin;  // origin x, origin y, 0, 0 (subtracted from every vertex)
} screen;

#ifdef GPU_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 local;
layout(location = 2) in vec2 size;
layout(location = 3) in vec4 radii;
layout(location = 4) in vec4 color;
layout(location = 0) out vec4 v_color;
layout(location = 1) out vec2 v_local;
layout(location = 2) out vec2 v_rect_size;
layout(location = 3) out vec4 v_radii;

void vs_main() {
  vec2 half_size = size * 0.5;
  float rounded = (radii.x + radii.y + radii.z + radii.w >= 0.0000001) ? 1.0 : 0.0;
  vec2 bleed = sign(local - half_size) * rounded / max(screen.size.z, 0.0001);
  vec2 p = pos + bleed - screen.origin.xy;
  gl_Position = vec4(p.x / screen.size.x * 2.0 - 1.0, 1.0 - p.y / screen.size.y * 2.0, 0.0, 1.0);
  v_color = color;
  v_radii = radii;
  v_local = local + bleed;
  v_rect_size = size;
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_local;
layout(location = 2) in vec2 v_rect_size;
layout(location = 3) in vec4 v_radii;
layout(location = 0) out vec4 o_color;

void fs_main() {
  if (v_radii.x + v_radii.y + v_radii.z + v_radii.w <= 0.0) {
    o_color = v_color;
    return;
  }
  vec2 half_size = v_rect_size * 0.5;
  vec2 p = v_local - half_size;
  float r = v_radii.x;  // top-left (y grows down)
  if (p.x >= 0.0 && p.y < 0.0) {
    r = v_radii.y;
  } else if (p.x >= 0.0 && p.y >= 0.0) {
    r = v_radii.z;
  } else if (p.x < 0.0 && p.y >= 0.0) {
    r = v_radii.w;
  }
  r = min(r, min(half_size.x, half_size.y));
  vec2 q = abs(p) - (half_size - vec2(r, r));
  float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
  float alpha = clamp(0.5 - d * screen.size.z, 0.0, 1.0);
  o_color = vec4(v_color.rgb, v_color.a * alpha);
}
#endif
)";

constexpr std::uint64_t kMeshVertexBytes = sizeof(MeshVertex);

}  // namespace

// The shader cuts each radius to half the shorter side, so a 100 × 20 rect with radius 16 is drawn
// with 10. When all radii are zero the vertex stage adds no bleed and the fragment stage returns
// the colour as it is.
std::string_view rects_shader_source() { return kRectsShader; }

RectRenderer::RectRenderer(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : device_(std::move(device)) {
  auto& d = device_;
  shader_ = {d, d.create_shader_module({.label = "rects shader", .glsl = kRectsShader})};
  // Both stages read the block: the vertex stage for size, scale and origin, the fragment stage
  // for the scale that sets the width of the edge ramp.
  gpu::BindGroupLayoutEntry le{.binding = 0,
                               .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
                               .type = gpu::BindingType::UniformBuffer};
  bgl_ = {d, d.create_bind_group_layout({.label = "rects bgl", .entries = {&le, 1}})};
  // The vertex buffer waits for the first vertices: many renderers (a
  // hidden window's layers, a card's spare targets) never draw.
  uniform_ = {d, d.create_buffer({.label = "rects uniform", .size = 32,
                                  .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
  gpu::BindGroupEntry be{.binding = 0, .buffer = uniform_.get()};
  bind_group_ = {d, d.create_bind_group({.label = "rects bg", .layout = bgl_.get(), .entries = {&be, 1}})};
  // Locations 0 to 4 must match the shader's vertex inputs, and each format the float count of its
  // field.
  const gpu::VertexAttribute attrs[] = {
      {gpu::VertexFormat::Float32x2, offsetof(MeshVertex, position), 0},
      {gpu::VertexFormat::Float32x2, offsetof(MeshVertex, local), 1},
      {gpu::VertexFormat::Float32x2, offsetof(MeshVertex, size), 2},
      {gpu::VertexFormat::Float32x4, offsetof(MeshVertex, radii), 3},
      {gpu::VertexFormat::Float32x4, offsetof(MeshVertex, colour), 4},
  };
  gpu::VertexBufferLayout vbl{.array_stride = kMeshVertexBytes, .attributes = attrs};
  gpu::ColorTargetState target{.format = format, .blend = gpu::BlendState::alpha_blending()};
  gpu::BindGroupLayout layouts[] = {bgl_.get()};
  pipeline_ = {d, d.create_render_pipeline({.label = "rects pipeline",
                                            .bind_group_layouts = layouts,
                                            .module = shader_.get(),
                                            .buffers = {&vbl, 1},
                                            .targets = {&target, 1},
                                            .sample_count = sample_count})};
}

// Returns a capacity in vertices that is never below `count`. Past the limit, 22,071 vertices plus
// an eighth (2,758) make 24,829, or 1,390,424 bytes; that rounds up to 340 pages, which hold
// 24,868 whole vertices.
std::uint32_t RectRenderer::grown_capacity(std::uint32_t count) {
  // The software driver zero-fills a buffer when it is made, so all of its
  // capacity is resident: past kPowerOfTwoUpTo vertices an eighth of room
  // over the count (in whole 4 KiB pages) instead of the next power of two,
  // which left up to half of a large layer's buffer unused (the chrome's
  // 22,071 vertices took 32,768, 1.75 MiB, 5 s after a mock boot).
  const std::uint32_t pow2 = std::bit_ceil(count);
  if (pow2 <= kPowerOfTwoUpTo) return pow2;
  const std::uint64_t bytes = (std::uint64_t(count) + count / 8) * kMeshVertexBytes;
  // The page count rounds up and the vertex count rounds down, so the buffer made from it does not
  // spill into another page.
  return static_cast<std::uint32_t>((bytes + 4095) / 4096 * 4096 / kMeshVertexBytes);
}

void RectRenderer::prepare_at(float width, float height, float scale, float origin_x, float origin_y) {
  prepare_vertices(mesh.vertices, width, height, scale, origin_x, origin_y);
}

void RectRenderer::prepare_vertices(std::span<const MeshVertex> vertices, float width, float height, float scale,
                                    float origin_x, float origin_y) {
  const auto count = static_cast<std::uint32_t>(vertices.size());
  // A buffer is made when the list outgrows it or when the first vertices arrive; an empty list
  // never makes one. The old contents are not copied, because the full list is written below.
  if (count > capacity_ || (count > 0 && !vb_)) {
    // Taking the maximum keeps the capacity from shrinking when a first, small list arrives.
    capacity_ = std::max(capacity_, grown_capacity(count));
    vb_ = {device_, device_.create_buffer({.label = "rects vb",
                                           .size = std::uint64_t(capacity_) * kMeshVertexBytes,
                                           .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst})};
  }
  // The eight floats fill the two vec4 of the shader's block, so their order must follow it. With
  // width 200 and origin x 100, a vertex at x 150 lands at 50, which is -0.5 in clip space.
  const float screen[8] = {width, height, scale, 0.0f, origin_x, origin_y, 0.0f, 0.0f};
  device_.write_buffer(uniform_.get(), 0, screen, sizeof screen);
  if (count) device_.write_buffer(vb_.get(), 0, vertices.data(), count * kMeshVertexBytes);
  // An empty list sets this to 0, so the next `draw` does nothing even though an older buffer may
  // still exist.
  uploaded_ = count;
}

// The test uses `uploaded_` and not `mesh`, since the vertices may have come from another list.
void RectRenderer::draw(gpu::RenderPass& pass) const {
  if (uploaded_ == 0) return;
  pass.set_pipeline(pipeline_.get());
  pass.set_bind_group(0, bind_group_.get());
  pass.set_vertex_buffer(0, vb_.get());
  // The triangles are blended in list order, so shapes added later cover earlier ones.
  pass.draw(uploaded_, 1, 0, 0);
}

}  // namespace render_core
