// gpu: a small WebGPU-shaped graphics layer over OpenGL 4.5 core.
//
// The render side is written against WebGPU's model (instances, adapters,
// devices and queues, buffers, textures and views, samplers, bind groups,
// render pipelines, command encoders recorded and replayed at submit,
// surfaces with acquire statuses, timestamp queries, asynchronous buffer
// maps). This layer gives that model one front end with plain descriptor
// structs (every field has a sensible zero default), small value handles and
// a validation pass that names the call that was wrong, over two back ends:
// OpenGL 4.5 core through libepoxy on one context, and a recording no-op back
// end that lets render logic be tested without a display (see gpu/noop.hpp).
//
// Ownership and threads: a Device and everything created from it belong to
// one thread at a time (the thread that renders); handles are plain ids and
// are released with Device::destroy (or gpu::Owned). Nothing here may be
// called from two threads at once, and nothing here blocks except
// Device::poll(wait = true), surface acquire (FIFO pacing) and present.
//
// Conventions that must stay true:
//  - Coordinates and depth are WebGPU's: clip-space y up, framebuffer row 0 at
//    the top, depth 0..1. Texture and buffer memory is top row first.
//  - Shader modules are GLSL 4.50 text holding both stages; each stage's
//    entry point keeps its own name (`vs_main`, `fs_main`) and the layer
//    defines GPU_VERTEX or GPU_FRAGMENT while compiling one stage.
//  - Resource slot in GLSL = 8 x group + binding (uniform blocks and
//    combined samplers alike).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gpu {

// ---------------------------------------------------------------- handles

#define GPU_HANDLE(Name)                                                     \
  struct Name {                                                              \
    std::uint32_t id = 0;                                                    \
    explicit operator bool() const { return id != 0; }                       \
    friend bool operator==(Name, Name) = default;                            \
  }
GPU_HANDLE(Buffer);
GPU_HANDLE(Texture);
GPU_HANDLE(TextureView);
GPU_HANDLE(Sampler);
GPU_HANDLE(ShaderModule);
GPU_HANDLE(BindGroupLayout);
GPU_HANDLE(BindGroup);
GPU_HANDLE(RenderPipeline);
GPU_HANDLE(QuerySet);
#undef GPU_HANDLE

// ---------------------------------------------------------------- enums

enum class TextureFormat : std::uint8_t {
  Undefined,
  R8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Depth32Float,
};
const char* format_name(TextureFormat f);
bool is_srgb(TextureFormat f);
bool is_depth(TextureFormat f);
std::uint32_t bytes_per_pixel(TextureFormat f);

namespace BufferUsage {
enum : std::uint32_t {
  MapRead = 1u << 0,
  CopySrc = 1u << 1,
  CopyDst = 1u << 2,
  Index = 1u << 3,
  Vertex = 1u << 4,
  Uniform = 1u << 5,
  QueryResolve = 1u << 6,
};
}
namespace TextureUsage {
enum : std::uint32_t {
  CopySrc = 1u << 0,
  CopyDst = 1u << 1,
  TextureBinding = 1u << 2,
  RenderAttachment = 1u << 3,
};
}
namespace ShaderStage {
enum : std::uint32_t { Vertex = 1u << 0, Fragment = 1u << 1 };
}
namespace Feature {
enum : std::uint32_t { TimestampQuery = 1u << 0 };
}
std::string features_text(std::uint32_t features);  // "{TIMESTAMP_QUERY}"

enum class LoadOp : std::uint8_t { Clear, Load };
enum class StoreOp : std::uint8_t { Store, Discard };
enum class CompareFunction : std::uint8_t { Always, Never, Less, LessEqual, Equal, Greater, GreaterEqual, NotEqual };
enum class BlendFactor : std::uint8_t {
  Zero, One, Src, OneMinusSrc, SrcAlpha, OneMinusSrcAlpha, Dst, OneMinusDst, DstAlpha, OneMinusDstAlpha
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };
enum class VertexFormat : std::uint8_t { Float32, Float32x2, Float32x3, Float32x4, Uint16x4, Uint32, Unorm8x4 };
enum class VertexStepMode : std::uint8_t { Vertex, Instance };
enum class PrimitiveTopology : std::uint8_t { TriangleList, TriangleStrip, LineList };
enum class IndexFormat : std::uint8_t { Uint16, Uint32 };
enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class BindingType : std::uint8_t { UniformBuffer, Texture, Sampler };
enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, Immediate };
enum class CompositeAlphaMode : std::uint8_t { Auto, Opaque };
enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };
enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
const char* device_type_name(DeviceType t);

// Answer of Surface::acquire. Success and Suboptimal carry a frame.
enum class SurfaceStatus : std::uint8_t { Success, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };
const char* surface_status_name(SurfaceStatus s);

enum class MapStatus : std::uint8_t { Success, ValidationError, DestroyedBeforeCallback, UnmappedBeforeCallback, Aborted, Unknown };
const char* map_status_name(MapStatus s);

// ---------------------------------------------------------------- descriptors

struct BufferDesc {
  const char* label = nullptr;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;  // BufferUsage bits
  bool mapped_at_creation = false;
};

struct TextureDesc {
  const char* label = nullptr;
  std::uint32_t width = 0, height = 0;
  std::uint32_t mip_level_count = 0;  // 0 = 1
  std::uint32_t sample_count = 0;     // 0 = 1
  TextureFormat format = TextureFormat::Undefined;
  std::uint32_t usage = 0;  // TextureUsage bits
};
// The storage a texture of `d` takes: every mip level and every sample.
std::uint64_t texture_bytes(const TextureDesc& d);

struct TextureViewDesc {
  const char* label = nullptr;
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = 0;  // 0 = all levels from base
};

struct SamplerDesc {
  const char* label = nullptr;
  AddressMode address_u = AddressMode::ClampToEdge, address_v = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest, min_filter = FilterMode::Nearest, mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f, lod_max_clamp = 32.0f;
  std::uint16_t max_anisotropy = 0;  // 0 or 1 = off
};

struct ShaderModuleDesc {
  const char* label = nullptr;
  std::string_view glsl;  // GLSL 4.50 without #version; both stages, see the header note
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;  // ShaderStage bits
  BindingType type = BindingType::UniformBuffer;
  // Texture entries: the binding of the sampler the shader combines with it
  // (GLSL 4.50 has only combined samplers).
  std::optional<std::uint32_t> sampler_binding;
};
struct BindGroupLayoutDesc {
  const char* label = nullptr;
  std::span<const BindGroupLayoutEntry> entries;
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  Buffer buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // 0 = to the end of the buffer
  TextureView view;
  Sampler sampler;
};
struct BindGroupDesc {
  const char* label = nullptr;
  BindGroupLayout layout;
  std::span<const BindGroupEntry> entries;
};

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};
struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::span<const VertexAttribute> attributes;
};
struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};
struct BlendState {
  BlendComponent color, alpha;
  // Straight alpha "over": colour = src * a + dst * (1 - a), alpha = src + dst * (1 - a).
  static BlendState alpha_blending();
  static BlendState premultiplied();
};
struct ColorTargetState {
  TextureFormat format = TextureFormat::Undefined;
  std::optional<BlendState> blend;
  std::uint32_t write_mask = 0xF;
};
struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool depth_write_enabled = false;
  CompareFunction depth_compare = CompareFunction::Always;
  std::int32_t depth_bias = 0;  // constant, in units of the format's minimum resolvable difference
  float depth_bias_slope_scale = 0.0f;
};
struct RenderPipelineDesc {
  const char* label = nullptr;
  std::span<const BindGroupLayout> bind_group_layouts;  // group i = element i
  ShaderModule module;
  const char* vertex_entry = "vs_main";
  const char* fragment_entry = "fs_main";
  std::span<const VertexBufferLayout> buffers;
  std::span<const ColorTargetState> targets;
  std::optional<DepthStencilState> depth_stencil;
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  std::uint32_t sample_count = 0;  // 0 = 1
};

struct QuerySetDesc {
  const char* label = nullptr;
  std::uint32_t count = 0;  // timestamp queries
};

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};
struct ColorAttachment {
  TextureView view;
  TextureView resolve_target;
  LoadOp load = LoadOp::Clear;
  StoreOp store = StoreOp::Store;
  Color clear_value;
};
struct DepthAttachment {
  TextureView view;
  LoadOp load = LoadOp::Clear;
  StoreOp store = StoreOp::Store;
  float clear_value = 1.0f;
};
struct PassTimestampWrites {
  QuerySet query_set;
  std::optional<std::uint32_t> beginning_index;
  std::optional<std::uint32_t> end_index;
};
struct RenderPassDesc {
  const char* label = nullptr;
  std::span<const ColorAttachment> color_attachments;
  std::optional<DepthAttachment> depth_attachment;
  std::optional<PassTimestampWrites> timestamp_writes;
};

struct Limits {
  std::uint32_t max_texture_dimension_2d = 8192;
};
struct AdapterInfo {
  std::string name;
  std::string backend;  // "Gl", "Noop"
  DeviceType device_type = DeviceType::Other;
};

struct SurfaceConfiguration {
  std::uint32_t usage = TextureUsage::RenderAttachment;
  TextureFormat format = TextureFormat::Undefined;
  std::uint32_t width = 0, height = 0;
  PresentMode present_mode = PresentMode::AutoVsync;
  std::uint32_t desired_maximum_frame_latency = 2;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
};
struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
};

// What a surface presents to. `window` is an SDL_Window* (kept opaque so SDL
// stays out of this header); the no-op back end accepts any value.
struct SurfaceSource {
  void* window = nullptr;
};

// The full text of one stage of a shader module as the GL back end compiles
// it: the version line, GPU_VERTEX or GPU_FRAGMENT, the module, and a main()
// that calls the entry point. Tests hand the same text to glslangValidator.
std::string glsl_stage_source(std::string_view module, bool vertex, std::string_view entry);

// The layer's error: a message naming the call ("create_buffer \"x\": ...").
struct Error {
  std::string message;
};

// ---------------------------------------------------------------- objects

class Backend;
struct DeviceState;
struct InstanceState;

namespace noop {
struct Hooks;
}

class Device;

// A surface frame handed out by Surface::acquire: the texture to render
// into (owned by the surface) and whether the surface called it suboptimal.
struct SurfaceFrame {
  Texture texture;
  bool suboptimal = false;
};
struct AcquireResult {
  SurfaceStatus status = SurfaceStatus::Success;
  std::optional<SurfaceFrame> frame;
};

class Surface {
 public:
  Surface() = default;
  Surface(const Surface&) = default;
  Surface& operator=(const Surface&) = default;
  // A moved-from surface is empty (its owner no longer releases it).
  Surface(Surface&& o) noexcept : inst_(std::move(o.inst_)), id_(std::exchange(o.id_, 0)) {}
  Surface& operator=(Surface&& o) noexcept {
    inst_ = std::move(o.inst_);
    id_ = std::exchange(o.id_, 0);
    return *this;
  }
  explicit operator bool() const { return id_ != 0; }
  SurfaceCapabilities capabilities() const;
  // Applies a configuration; re-creates the surface's frame texture.
  void configure(const Device& device, const SurfaceConfiguration& config);
  const SurfaceConfiguration& config() const;
  AcquireResult acquire();
  // Presents the frame last acquired. Without one this is a validation error.
  void present();
  // Drops the acquired frame unpresented.
  void discard();
  // Releases the surface and its frame texture; the handle becomes empty.
  void release();
  // Test hook: the next acquires answer these statuses (in order) instead of
  // asking the back end. Success/Suboptimal still deliver a frame.
  void inject_status(SurfaceStatus status);
  std::uint32_t id() const { return id_; }

 private:
  friend class Instance;
  std::shared_ptr<InstanceState> inst_;
  std::uint32_t id_ = 0;
};

class Adapter {
 public:
  const AdapterInfo& info() const;
  const Limits& limits() const;
  std::uint32_t features() const;
  SurfaceCapabilities surface_capabilities(const Surface& s) const { return s.capabilities(); }

 private:
  friend class Instance;
  friend class Device;
  std::shared_ptr<InstanceState> inst_;
};

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::None;
  bool force_fallback_adapter = false;
  const Surface* compatible_surface = nullptr;
};
struct DeviceDesc {
  const char* label = nullptr;
  std::uint32_t required_features = 0;
  Limits required_limits;
};

class Instance {
 public:
  enum class Kind : std::uint8_t { Gl, Noop };
  static Instance create_gl();
  // A no-op instance and its test hooks (gpu/noop.hpp).
  static Instance create_noop(std::shared_ptr<noop::Hooks> hooks = nullptr);
  Kind kind() const;
  std::string backends_text() const;  // "GL" or "NOOP"
  std::expected<Surface, Error> create_surface(SurfaceSource source);
  std::optional<Adapter> request_adapter(const RequestAdapterOptions& options);
  std::shared_ptr<noop::Hooks> noop_hooks() const;

 private:
  std::shared_ptr<InstanceState> st_;
};

class RenderPass;

class CommandEncoder {
 public:
  CommandEncoder() = default;
  CommandEncoder(CommandEncoder&&) noexcept;
  CommandEncoder& operator=(CommandEncoder&&) noexcept;
  ~CommandEncoder();

  RenderPass begin_render_pass(const RenderPassDesc& desc);
  void copy_buffer_to_buffer(Buffer src, std::uint64_t src_offset, Buffer dst, std::uint64_t dst_offset, std::uint64_t size);
  // Rows are `bytes_per_row` apart in the buffer (a multiple of 256).
  void copy_texture_to_buffer(Texture src, std::uint32_t mip_level, std::uint32_t width, std::uint32_t height, Buffer dst,
                              std::uint64_t offset, std::uint32_t bytes_per_row);
  void copy_texture_to_texture(Texture src, std::uint32_t src_mip, Texture dst, std::uint32_t dst_mip, std::uint32_t x,
                               std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void resolve_query_set(QuerySet set, std::uint32_t first, std::uint32_t count, Buffer dst, std::uint64_t offset);
  void push_debug_group(std::string_view label);
  void pop_debug_group();
  bool valid() const;

  struct Recording;

 private:
  friend class Device;
  friend class RenderPass;
  std::unique_ptr<Recording> rec_;
};

class RenderPass {
 public:
  void set_pipeline(RenderPipeline pipeline);
  void set_bind_group(std::uint32_t group, BindGroup bind_group);
  void set_vertex_buffer(std::uint32_t slot, Buffer buffer, std::uint64_t offset = 0, std::uint64_t size = 0);
  void set_index_buffer(Buffer buffer, IndexFormat format, std::uint64_t offset = 0);
  void set_viewport(float x, float y, float w, float h, float min_depth = 0.0f, float max_depth = 1.0f);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void end();

 private:
  friend class CommandEncoder;
  CommandEncoder::Recording* rec_ = nullptr;
};

using MapCallback = std::function<void(MapStatus)>;

class WorkWatch;

class Device {
 public:
  Device() = default;
  explicit operator bool() const { return st_ != nullptr; }
  friend bool operator==(const Device& a, const Device& b) { return a.st_ == b.st_; }

  static std::expected<Device, Error> request(const Adapter& adapter, const DeviceDesc& desc);

  const Limits& limits() const;
  std::uint32_t features() const;
  const AdapterInfo& adapter_info() const;

  Buffer create_buffer(const BufferDesc& desc);
  Texture create_texture(const TextureDesc& desc);
  TextureView create_view(Texture texture, const TextureViewDesc& desc = {});
  Sampler create_sampler(const SamplerDesc& desc);
  ShaderModule create_shader_module(const ShaderModuleDesc& desc);
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDesc& desc);
  BindGroup create_bind_group(const BindGroupDesc& desc);
  RenderPipeline create_render_pipeline(const RenderPipelineDesc& desc);
  QuerySet create_query_set(const QuerySetDesc& desc);
  CommandEncoder create_command_encoder(const char* label = nullptr);

  // Views keep their texture alive: a destroyed texture goes once its last
  // view is destroyed. Objects destroyed while an encoder is open are
  // released once no encoder is open (its commands may name them).
  void destroy(Buffer h);
  void destroy(Texture h);
  void destroy(TextureView h);
  void destroy(Sampler h);
  void destroy(ShaderModule h);
  void destroy(BindGroupLayout h);
  void destroy(BindGroup h);
  void destroy(RenderPipeline h);
  void destroy(QuerySet h);

  std::uint64_t buffer_size(Buffer h) const;
  const TextureDesc* texture_desc(Texture h) const;  // label not kept
  Texture view_texture(TextureView h) const;

  // Queue: writes run when called, submits replay recorded commands in order.
  void write_buffer(Buffer buffer, std::uint64_t offset, const void* data, std::size_t size);
  void write_texture(Texture texture, std::uint32_t mip_level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                     std::uint32_t height, const void* data, std::uint32_t bytes_per_row);
  // Returns the submission serial (0 when the encoder was invalid).
  std::uint64_t submit(CommandEncoder&& encoder);
  void on_submitted_work_done(std::function<void()> callback);

  // Asynchronous read map of [offset, offset + size); the callback runs inside
  // a later poll() once the GPU has finished every submit so far.
  void map_async(Buffer buffer, std::uint64_t offset, std::uint64_t size, MapCallback callback);
  // The bytes of a mapped buffer, or an error when it is not mapped.
  std::expected<std::span<const std::uint8_t>, Error> mapped_range(Buffer buffer, std::uint64_t offset,
                                                                   std::uint64_t size);
  void unmap(Buffer buffer);
  // Runs due callbacks; with wait, first waits for all submitted work.
  // Answers true when no callback is still pending.
  bool poll(bool wait);

  // Period of timestamp query values in nanoseconds.
  float timestamp_period() const { return 1.0f; }

  // Moves the device to another thread: the owning thread releases it, the
  // next one makes it current before its first call. Only one thread holds
  // it at a time (the frame thread, then the render thread).
  void release_from_thread();
  bool make_current_on_thread();
  // A watch of this device's submissions that another thread may poll; on
  // the device's thread. nullptr when the back end has no shared contexts
  // (the no-op one) or the driver refused the second context.
  std::shared_ptr<WorkWatch> create_work_watch();

  // Validation and GL errors land here; the default writes one line to
  // stderr ("[gpu] validation: ..."). last_error() keeps the newest.
  void set_error_handler(std::function<void(const Error&)> handler);
  const std::optional<Error>& last_error() const;
  std::uint64_t error_count() const;

  std::shared_ptr<noop::Hooks> noop_hooks() const;
  DeviceState* state() const { return st_.get(); }

 private:
  friend class Surface;
  friend class CommandEncoder;
  // A texture that is the frame of surface `surface` (0: an ordinary one).
  Texture create_texture(const TextureDesc& desc, std::uint32_t surface);
  template <class H>
  bool defer(H h);
  std::shared_ptr<DeviceState> st_;
};

// Watches submitted work from a thread other than the device's. GL query
// objects are not shared between contexts, but sync objects are: the watch
// owns a second context in the device's share group, fences each watched
// submission in the device's context and tests those fences, without
// waiting, on whichever thread polls it. A poll runs the callbacks of the
// finished submissions, oldest first, on the polling thread.
//  - on_submitted_work_done: the device's thread only, right after a submit.
//  - poll: one thread at a time; that thread has called attach_thread, or it
//    is the device's thread (its context is in the same share group).
//  - attach_thread/detach_thread: on the polling thread; the watch's context
//    must be released (detach_thread) before that thread ends.
class WorkWatch {
 public:
  virtual ~WorkWatch() = default;
  virtual void on_submitted_work_done(std::function<void()> callback) = 0;
  // False when the watch's context could not be made current here.
  virtual bool attach_thread() = 0;
  virtual void detach_thread() = 0;
  // Runs due callbacks without waiting; false when the driver refused a test.
  virtual bool poll() = 0;
  // Submissions still watched.
  virtual std::size_t pending() const = 0;
};

// Unique owner of one handle: destroys it with its device.
template <class H>
class Owned {
 public:
  Owned() = default;
  Owned(Device device, H h) : device_(std::move(device)), h_(h) {}
  Owned(Owned&& o) noexcept : device_(std::move(o.device_)), h_(o.h_) { o.h_ = {}; }
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      reset();
      device_ = std::move(o.device_);
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  ~Owned() { reset(); }
  void reset() {
    if (h_ && device_) device_.destroy(h_);
    h_ = {};
  }
  H get() const { return h_; }
  H operator*() const { return h_; }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Device device_;
  H h_{};
};

}  // namespace gpu
