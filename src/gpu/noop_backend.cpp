// The recording no-op back end: no display, no GPU. Buffers hold their bytes
// so writes, copies between buffers, timestamp resolves and maps behave; the
// rest is logged for tests to read (gpu/noop.hpp).
#include <fmt/format.h>

#include <cstring>

#include "gpu/internal.hpp"
#include "gpu/noop.hpp"

namespace gpu {
namespace {

// Answers back-end calls from three in-memory tables and a hooks object shared with the test.
// Create calls fill the tables by id, and execute later looks those ids up, so an object must
// exist before a command uses it. Commands move bytes between query slots and buffers, and
// map_read hands out a pointer into those bytes. Scripted answers, the clock and the completion
// switch are read from the hooks at the moment of each call, so a test can change them midway.
class NoopBackend final : public Backend {
 public:
  explicit NoopBackend(std::shared_ptr<noop::Hooks> hooks) : h_(std::move(hooks)) {}

  const char* name() const override { return "NOOP"; }
  bool surface_supported(const SurfaceSource&) override { return !h_->refuse_surface; }
  // A refusal returns before limits and features are written, so the caller's values stay as they
  // were.
  std::optional<AdapterInfo> open_adapter(const SurfaceSource*, Limits& limits, std::uint32_t& features) override {
    if (h_->refuse_adapter) return std::nullopt;
    limits.max_texture_dimension_2d = h_->max_texture_dimension_2d;
    features = h_->features;
    return AdapterInfo{h_->adapter_name, "Noop", DeviceType::Cpu};
  }
  bool open_device() override { return !h_->refuse_device; }
  std::vector<TextureFormat> surface_formats(const SurfaceSource&) override { return h_->surface_formats; }

  // Bytes start at zero, so a read before the first write is deterministic.
  void create_buffer(std::uint32_t id, const BufferRec& rec, bool) override {
    buffers_[id].assign(rec.size, 0);
    ++h_->live_buffers;
    log(fmt::format("create_buffer \"{}\" {}", rec.label, rec.size));
  }
  // erase returns 0 for an unknown id, which keeps a repeated destroy from wrapping the unsigned
  // live count.
  void destroy_buffer(std::uint32_t id) override {
    if (buffers_.erase(id)) --h_->live_buffers;
  }
  // An unknown id throws from at(), but the range is not checked here: offset + size must already
  // lie within the buffer's size.
  void write_buffer(std::uint32_t id, std::uint64_t offset, const void* data, std::size_t size) override {
    std::memcpy(buffers_.at(id).data() + offset, data, size);
  }
  void create_texture(std::uint32_t id, const TextureRec& rec) override {
    ++h_->live_textures;
    // Only the label is kept; execute needs it to name the source of a texture copy.
    textures_.emplace(id, rec.label);
    log(fmt::format("create_texture \"{}\" {}x{} {} x{}", rec.label, rec.desc.width, rec.desc.height,
                    format_name(rec.desc.format), rec.desc.sample_count));
  }
  void destroy_texture(std::uint32_t id) override {
    if (textures_.erase(id)) --h_->live_textures;
  }
  void write_texture(std::uint32_t, const TextureRec&, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t, const void*, std::uint32_t) override {}
  void create_view(std::uint32_t, const ViewRec&, const TextureRec&) override {}
  void destroy_view(std::uint32_t) override {}
  void create_sampler(std::uint32_t, const SamplerRec&) override {}
  void destroy_sampler(std::uint32_t) override {}
  std::optional<std::string> create_shader(std::uint32_t, std::string_view, const std::string& label) override {
    log(fmt::format("create_shader \"{}\"", label));
    return std::nullopt;
  }
  void destroy_shader(std::uint32_t) override {}
  std::optional<std::string> create_pipeline(std::uint32_t, const PipelineRec& rec) override {
    log(fmt::format("create_pipeline \"{}\"", rec.label));
    return std::nullopt;
  }
  void destroy_pipeline(std::uint32_t) override {}
  // Slots start at zero, so a query that was never stamped resolves to 0.
  void create_query_set(std::uint32_t id, const QuerySetRec& rec) override { queries_[id].assign(rec.count, 0); }
  void destroy_query_set(std::uint32_t id) override { queries_.erase(id); }

  // Replays the commands in recorded order, picking a branch at compile time from each command's
  // type. A type with no branch is passed over without a log line.
  void execute(const std::vector<Cmd>& cmds, const DeviceState& d) override {
    for (const auto& c : cmds) {
      std::visit(
          [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, CmdBeginPass>) {
              std::string atts;
              for (const auto& ca : x.colors) {
                atts += fmt::format(" colour \"{}\"", d.views.at(ca.view.id).label);
                if (ca.resolve_target) atts += fmt::format(" resolve \"{}\"", d.views.at(ca.resolve_target.id).label);
              }
              if (x.depth) atts += fmt::format(" depth \"{}\"", d.views.at(x.depth->view.id).label);
              log(fmt::format("pass \"{}\" {}x{}{}", x.label, x.width, x.height, atts));
              // Begin and end are separately optional. With the default hooks, a pass that has
              // both stamps 1,000,000 here and 1,250,000 at its end; one with only an end index
              // advances the clock once.
              if (x.timestamps && x.timestamps->beginning_index) stamp(x.timestamps->query_set.id, *x.timestamps->beginning_index);
            } else if constexpr (std::is_same_v<T, CmdEndPass>) {
              if (x.timestamps && x.timestamps->end_index) stamp(x.timestamps->query_set.id, *x.timestamps->end_index);
              log("end pass");
            } else if constexpr (std::is_same_v<T, CmdSetPipeline>) {
              log(fmt::format("set_pipeline \"{}\"", d.pipelines.at(x.pipeline).label));
            } else if constexpr (std::is_same_v<T, CmdDraw>) {
              log(fmt::format("draw {} x{}", x.vertex_count, x.instance_count));
            } else if constexpr (std::is_same_v<T, CmdDrawIndexed>) {
              log(fmt::format("draw_indexed {} x{}", x.index_count, x.instance_count));
            } else if constexpr (std::is_same_v<T, CmdCopyBufferToBuffer>) {
              // Real bytes move but nothing is logged, so tests see this copy through a map, not
              // through the log.
              std::memcpy(buffers_.at(x.dst).data() + x.dst_offset, buffers_.at(x.src).data() + x.src_offset, x.size);
            } else if constexpr (std::is_same_v<T, CmdCopyTextureToBuffer>) {
              // The destination buffer keeps its old bytes, since textures have no contents to
              // copy.
              log(fmt::format("copy_texture_to_buffer \"{}\" {}x{} pitch {}", textures_.at(x.texture), x.width, x.height,
                              x.bytes_per_row));
            } else if constexpr (std::is_same_v<T, CmdResolveQuerySet>) {
              auto& q = queries_.at(x.query_set);
              // first and count are in 8-byte slots while offset is in bytes: first 1 and count 2
              // copies 16 bytes, starting at the second slot.
              std::memcpy(buffers_.at(x.buffer).data() + x.offset, q.data() + x.first, 8ull * x.count);
            }
          },
          c);
    }
  }
  void fence(std::uint64_t serial) override { log(fmt::format("submit {}", serial)); }
  // done_ is a high-water mark, so finishing a serial finishes all lower ones. With
  // complete_at_once false, asking for 3 without waiting gives false; waiting on 3 raises done_ to
  // 3, and 2 then reports done.
  bool serial_done(std::uint64_t serial, bool wait) override {
    if (wait && serial > done_) done_ = serial;
    if (h_->complete_at_once && serial > done_) done_ = serial;
    return serial <= done_;
  }
  // The pointer aims into the buffer's own storage and dies with destroy_buffer. An unknown id
  // gives null here instead of throwing.
  const std::uint8_t* map_read(std::uint32_t buffer, std::uint64_t offset, std::uint64_t) override {
    auto it = buffers_.find(buffer);
    return it == buffers_.end() ? nullptr : it->second.data() + offset;
  }
  void unmap(std::uint32_t) override {}

  // rec.config must be set before this call, as it is dereferenced unchecked.
  void configure_surface(std::uint32_t id, const SurfaceRec& rec) override {
    ++h_->configures;
    log(fmt::format("configure surface {} {}x{} {} {}", id, rec.config->width, rec.config->height,
                    format_name(rec.config->format),
                    rec.config->present_mode == PresentMode::AutoVsync ? "AutoVsync" : "AutoNoVsync"));
  }
  SurfaceStatus acquire(std::uint32_t id, const SurfaceRec&) override {
    SurfaceStatus s = SurfaceStatus::Success;
    // Each scripted status is used once: with two queued, the third acquire succeeds.
    if (!h_->acquire_statuses.empty()) {
      s = h_->acquire_statuses.front();
      h_->acquire_statuses.pop_front();
    }
    log(fmt::format("acquire surface {}: {}", id, surface_status_name(s)));
    return s;
  }
  void present(std::uint32_t id, const SurfaceRec&) override {
    ++h_->presents;
    log(fmt::format("present surface {}", id));
  }
  void release_surface(std::uint32_t) override {}

 private:
  void log(std::string line) { h_->log.push_back(std::move(line)); }
  // The clock is shared by all query sets, so stamps follow execution order across passes. An
  // index beyond the set's count throws.
  void stamp(std::uint32_t set, std::uint32_t index) {
    queries_.at(set).at(index) = h_->next_timestamp;
    h_->next_timestamp += h_->timestamp_step;
  }

  std::shared_ptr<noop::Hooks> h_;
  std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> buffers_;
  std::unordered_map<std::uint32_t, std::string> textures_;
  std::unordered_map<std::uint32_t, std::vector<std::uint64_t>> queries_;
  std::uint64_t done_ = 0;
};

}  // namespace

// The class is local to this file, so other code gets it through this function. hooks must not be
// null; a caller that keeps its own copy of the pointer can read the log.
std::unique_ptr<Backend> make_noop_backend(std::shared_ptr<noop::Hooks> hooks) {
  return std::make_unique<NoopBackend>(std::move(hooks));
}

}  // namespace gpu
