// The front end's records and the back-end interface. Included only by the
// layer's own sources.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <variant>

#include "gpu/gpu.hpp"
#include "window-loop/window_loop.hpp"

namespace gpu {

// After a GL back end's call that may wait on the server (a swap, a context
// made or made current): the window loop shares the display, and the events
// the server sent meanwhile came in with the replies, into the client's
// queue, where the loop asleep on the connection does not see them. A click
// read there would wait for the next input; the loop is woken for it.
inline void after_server_talk() { window_loop::wake_for_queued_events(); }

struct BufferRec {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  enum class Map : std::uint8_t { Unmapped, Pending, Mapped } map = Map::Unmapped;
  std::uint64_t map_offset = 0, map_size = 0;
};
struct TextureRec {
  std::string label;
  TextureDesc desc;  // label cleared; counts resolved (never 0)
  std::uint32_t views = 0;
  bool destroyed = false;
  // The surface whose frame this texture is (0: none). A back end may
  // resolve into the surface's window instead of the texture while nothing
  // else uses the frame (see the GL back end's deferred frames).
  std::uint32_t surface = 0;
};
struct ViewRec {
  std::string label;
  std::uint32_t texture = 0;
  std::uint32_t base_mip = 0, mip_count = 1;
};
struct SamplerRec {
  std::string label;
  SamplerDesc desc;
};
struct ShaderRec {
  std::string label;
};
struct LayoutRec {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};
struct BindGroupRec {
  std::string label;
  std::uint32_t layout = 0;
  std::vector<BindGroupEntry> entries;
};
struct VertexBufferRec {
  std::uint64_t stride = 0;
  VertexStepMode step = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};
struct PipelineRec {
  std::string label;
  std::vector<std::uint32_t> layouts;
  std::uint32_t module = 0;
  std::string vertex_entry, fragment_entry;
  std::vector<VertexBufferRec> buffers;
  std::vector<ColorTargetState> targets;
  std::optional<DepthStencilState> depth;
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  std::uint32_t sample_count = 1;
};
struct QuerySetRec {
  std::string label;
  std::uint32_t count = 0;
};

// ---- recorded commands (replayed by the back end at submit)
struct CmdBeginPass {
  std::string label;
  std::vector<ColorAttachment> colors;
  std::optional<DepthAttachment> depth;
  std::optional<PassTimestampWrites> timestamps;
  std::uint32_t width = 0, height = 0;
};
struct CmdEndPass {
  std::optional<PassTimestampWrites> timestamps;
};
struct CmdSetPipeline {
  std::uint32_t pipeline;
};
struct CmdSetBindGroup {
  std::uint32_t group, bind_group;
};
struct CmdSetVertexBuffer {
  std::uint32_t slot, buffer;
  std::uint64_t offset;
};
struct CmdSetIndexBuffer {
  std::uint32_t buffer;
  IndexFormat format;
  std::uint64_t offset;
};
struct CmdViewport {
  float x, y, w, h, min_depth, max_depth;
};
struct CmdScissor {
  std::uint32_t x, y, w, h;
};
struct CmdDraw {
  std::uint32_t vertex_count, instance_count, first_vertex, first_instance;
};
struct CmdDrawIndexed {
  std::uint32_t index_count, instance_count, first_index;
  std::int32_t base_vertex;
  std::uint32_t first_instance;
};
struct CmdCopyBufferToBuffer {
  std::uint32_t src;
  std::uint64_t src_offset;
  std::uint32_t dst;
  std::uint64_t dst_offset, size;
};
struct CmdCopyTextureToBuffer {
  std::uint32_t texture, mip, width, height, buffer;
  std::uint64_t offset;
  std::uint32_t bytes_per_row;
};
struct CmdCopyTextureToTexture {
  std::uint32_t src, src_mip, dst, dst_mip, x, y, width, height;
};
struct CmdResolveQuerySet {
  std::uint32_t query_set, first, count, buffer;
  std::uint64_t offset;
};
struct CmdPushDebugGroup {
  std::string label;
};
struct CmdPopDebugGroup {};
using Cmd = std::variant<CmdBeginPass, CmdEndPass, CmdSetPipeline, CmdSetBindGroup, CmdSetVertexBuffer,
                         CmdSetIndexBuffer, CmdViewport, CmdScissor, CmdDraw, CmdDrawIndexed, CmdCopyBufferToBuffer,
                         CmdCopyTextureToBuffer, CmdCopyTextureToTexture, CmdResolveQuerySet,
                         CmdPushDebugGroup, CmdPopDebugGroup>;

struct SurfaceRec {
  SurfaceSource source;
  std::optional<SurfaceConfiguration> config;
  std::weak_ptr<DeviceState> device;
  std::uint32_t frame_texture = 0;  // 0 until the first frame handed out
  bool frame_owed = false;          // configured and validated, not yet made
  bool acquired = false;
  std::deque<SurfaceStatus> injected;
};

// One back end per instance; every call comes from the device's thread.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;  // "GL", "NOOP"
  virtual bool surface_supported(const SurfaceSource& source) = 0;
  // Opens the adapter (for GL: the context on the compatible surface's window).
  virtual std::optional<AdapterInfo> open_adapter(const SurfaceSource* compatible, Limits& limits,
                                                  std::uint32_t& features) = 0;
  virtual bool open_device() = 0;
  virtual std::vector<TextureFormat> surface_formats(const SurfaceSource& source) = 0;

  virtual void create_buffer(std::uint32_t id, const BufferRec& rec, bool mapped_at_creation) = 0;
  virtual void destroy_buffer(std::uint32_t id) = 0;
  virtual void write_buffer(std::uint32_t id, std::uint64_t offset, const void* data, std::size_t size) = 0;
  virtual void create_texture(std::uint32_t id, const TextureRec& rec) = 0;
  virtual void destroy_texture(std::uint32_t id) = 0;
  virtual void write_texture(std::uint32_t id, const TextureRec& rec, std::uint32_t mip, std::uint32_t x,
                             std::uint32_t y, std::uint32_t w, std::uint32_t h, const void* data,
                             std::uint32_t bytes_per_row) = 0;
  virtual void create_view(std::uint32_t id, const ViewRec& rec, const TextureRec& texture) = 0;
  virtual void destroy_view(std::uint32_t id) = 0;
  virtual void create_sampler(std::uint32_t id, const SamplerRec& rec) = 0;
  virtual void destroy_sampler(std::uint32_t id) = 0;
  // Answers the compiler's log on failure.
  virtual std::optional<std::string> create_shader(std::uint32_t id, std::string_view glsl, const std::string& label) = 0;
  virtual void destroy_shader(std::uint32_t id) = 0;
  virtual std::optional<std::string> create_pipeline(std::uint32_t id, const PipelineRec& rec) = 0;
  virtual void destroy_pipeline(std::uint32_t id) = 0;
  virtual void create_query_set(std::uint32_t id, const QuerySetRec& rec) = 0;
  virtual void destroy_query_set(std::uint32_t id) = 0;

  virtual void execute(const std::vector<Cmd>& cmds, const DeviceState& device) = 0;
  // Marks the end of submission `serial`; serial_done asks whether the GPU
  // finished it (waiting when asked).
  virtual void fence(std::uint64_t serial) = 0;
  virtual bool serial_done(std::uint64_t serial, bool wait) = 0;
  // nullptr on failure.
  virtual const std::uint8_t* map_read(std::uint32_t buffer, std::uint64_t offset, std::uint64_t size) = 0;
  virtual void unmap(std::uint32_t buffer) = 0;

  virtual void configure_surface(std::uint32_t surface, const SurfaceRec& rec) = 0;
  virtual SurfaceStatus acquire(std::uint32_t surface, const SurfaceRec& rec) = 0;
  virtual void present(std::uint32_t surface, const SurfaceRec& rec) = 0;
  virtual void release_surface(std::uint32_t surface) = 0;

  // The context's thread hand-off: release on the old thread, then make
  // current on the new one.
  virtual void release_current() {}
  virtual bool make_current() { return true; }
  // A watch over a second context of the device's share group (GL only).
  virtual std::shared_ptr<WorkWatch> open_work_watch() { return nullptr; }

  // GL debug output and the like, gathered since the last call.
  virtual std::vector<std::string> take_driver_errors() { return {}; }
};

std::unique_ptr<Backend> make_gl_backend();
// The GL watch: window and device context as SDL's opaque pointers; on the
// device's thread with its context current.
std::shared_ptr<WorkWatch> make_gl_work_watch(void* window, void* device_context);
std::unique_ptr<Backend> make_noop_backend(std::shared_ptr<noop::Hooks> hooks);

struct InstanceState {
  Instance::Kind kind = Instance::Kind::Gl;
  std::unique_ptr<Backend> backend;
  std::shared_ptr<noop::Hooks> hooks;
  // A window opened while the render thread draws gets its surface on the
  // thread that opened it, and the render thread looks its own surfaces up
  // meanwhile: the map (and the id counter) are taken under this lock. A
  // record itself is only ever used by the thread that holds its surface,
  // and a map's records stay where they are while others come and go.
  std::mutex surfaces_mu;
  std::uint32_t next_surface = 1;
  // Object ids are unique per instance: devices share its back end.
  std::uint32_t next_id = 1;
  std::map<std::uint32_t, SurfaceRec> surfaces;
  // The record of a live surface (throws std::out_of_range for an id the
  // map does not hold, as a released surface's).
  SurfaceRec& surface(std::uint32_t id) {
    std::lock_guard lock(surfaces_mu);
    return surfaces.at(id);
  }
  bool adapter_open = false;
  AdapterInfo info;
  Limits limits;
  std::uint32_t features = 0;
};

struct DeviceState {
  std::shared_ptr<InstanceState> inst;
  Backend* backend = nullptr;
  Limits limits;
  std::uint32_t features = 0;
  std::unordered_map<std::uint32_t, BufferRec> buffers;
  std::unordered_map<std::uint32_t, TextureRec> textures;
  std::unordered_map<std::uint32_t, ViewRec> views;
  std::unordered_map<std::uint32_t, SamplerRec> samplers;
  std::unordered_map<std::uint32_t, ShaderRec> shaders;
  std::unordered_map<std::uint32_t, LayoutRec> layouts;
  std::unordered_map<std::uint32_t, BindGroupRec> bind_groups;
  std::unordered_map<std::uint32_t, PipelineRec> pipelines;
  std::unordered_map<std::uint32_t, QuerySetRec> query_sets;

  std::uint64_t serial = 0;
  struct PendingMap {
    std::uint32_t buffer;
    std::uint64_t serial;
    MapCallback callback;
  };
  std::deque<PendingMap> maps;
  struct PendingDone {
    std::uint64_t serial;
    std::function<void()> callback;
  };
  std::deque<PendingDone> done;

  // While an encoder records, destroyed objects may still be named by its
  // commands: their release waits until no encoder is open.
  std::uint32_t open_encoders = 0;
  std::vector<std::function<void()>> deferred;

  std::function<void(const Error&)> on_error;
  std::optional<Error> last_error;
  std::uint64_t errors = 0;

  void error(std::string message);
  void drain_driver_errors();
  ~DeviceState();
};

}  // namespace gpu
