/*
 * Times frames on the GPU with timestamp queries, using a ring of slots that each own eight
 * queries and a read-back buffer. A slot starts Free, becomes Closed when its frame ends, has its
 * stamps copied out by a later begin_frame, is mapped through request_maps, and is read and freed
 * by collect. No step waits: a frame whose slot is still busy goes unmeasured. read_stamps turns
 * raw ticks into a Reading, and to_timing turns that into named spans.
 */
#include "dashboard-gfx/gpuclock.hpp"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace dashboard_gfx::gpuclock {
namespace {

// The constructor spells out sizes that follow from this: 32 queries are 4 slots of 8, and 1024
// resolve bytes are 4 slots of 256. Change them together, or a higher slot would index past the
// end of both.
constexpr std::uint32_t kSlots = 4;

constexpr const char* kBracketShader = R"(
#ifdef GPU_VERTEX
void vs() {
  const vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 colour;
void fs() { colour = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
)";

// A sliver in one corner, 0.01 clip units along each leg: about 5 pixels on a target 1000 pixels
// wide.
constexpr const char* kCarrierShader = R"(
#ifdef GPU_VERTEX
void vs() {
  const vec2 p[3] = vec2[3](vec2(-1.0, 1.0), vec2(-0.99, 1.0), vec2(-1.0, 0.99));
  gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 colour;
void fs() { colour = vec4(0.0, 0.0, 0.0, 0.0); }
#endif
)";

class DisabledClock final : public GpuClock {
 public:
  bool enabled() const override { return false; }
  bool passes_mode() const override { return false; }
  std::optional<std::uint32_t> begin_frame(gpu::CommandEncoder&) override { return std::nullopt; }
  gpu::QuerySet query_set() const override { return {}; }
  void draw_carrier(gpu::RenderPass&) override {}
  void abandon_frame(gpu::CommandEncoder&) override {}
  void close_frame(gpu::CommandEncoder&) override {}
  void request_maps() override {}
  std::optional<GpuTiming> collect() override { return std::nullopt; }
  std::array<std::uint32_t, 3> counters() const override { return {0, 0, 0}; }
};

struct Slot {
  gpu::Buffer readback;
  std::shared_ptr<std::atomic<std::uint8_t>> state = std::make_shared<std::atomic<std::uint8_t>>(0);
  std::uint64_t frame = 0;
  // Kept per slot because stamps are compared with what the same queries held at their last
  // reading, not with the previous frame's, which belong to another slot.
  std::array<std::uint64_t, 4> prev_stamps{};
  SlotState get() const { return SlotState(state->load(std::memory_order_acquire)); }
  void set(SlotState s) { state->store(std::uint8_t(s), std::memory_order_release); }
};

class Clock final : public GpuClock {
 public:
  Clock(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count, bool scratch)
      : device_(device), scratch_(scratch) {
    query_set_ = device_.create_query_set({.label = "perf.gpu.timestamps", .count = 32});
    resolve_ = device_.create_buffer({.label = "perf.gpu.resolve", .size = 1024,
                                      .usage = gpu::BufferUsage::QueryResolve | gpu::BufferUsage::CopySrc});
    for (std::uint32_t i = 0; i < kSlots; ++i) {
      const std::string label = "perf.gpu.readback." + std::to_string(i);
      slots_[i].readback = device_.create_buffer(
          {.label = label.c_str(), .size = 64, .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    }
    scratch_texture_ = device_.create_texture({.label = "perf.gpu.scratch", .width = 1, .height = 1, .format = format,
                                               .usage = gpu::TextureUsage::RenderAttachment});
    scratch_view_ = device_.create_view(scratch_texture_);
    bracket_module_ = device_.create_shader_module({.label = "perf.gpu.bracket", .glsl = kBracketShader});
    const gpu::ColorTargetState opaque{.format = format};
    bracket_ = device_.create_render_pipeline({.label = "perf.gpu.bracket", .module = bracket_module_,
                                               .vertex_entry = "vs", .fragment_entry = "fs",
                                               .targets = {&opaque, 1}, .sample_count = 1});
    carrier_module_ = device_.create_shader_module({.label = "perf.gpu.carrier", .glsl = kCarrierShader});
    // Source times zero plus destination times one, for colour and alpha alike, so the carrier
    // draw leaves each pixel as it was.
    const gpu::BlendComponent keep{gpu::BlendFactor::Zero, gpu::BlendFactor::One, gpu::BlendOperation::Add};
    const gpu::ColorTargetState unchanged{.format = format, .blend = gpu::BlendState{keep, keep}};
    carrier_ = device_.create_render_pipeline({.label = "perf.gpu.carrier", .module = carrier_module_,
                                               .vertex_entry = "vs", .fragment_entry = "fs",
                                               .targets = {&unchanged, 1}, .sample_count = sample_count});
    period_ns_ = device_.timestamp_period();
    std::fprintf(stderr,
                 "[perf] gpu clock: TIMESTAMP_QUERY on, %.3f ns per tick, %u-deep ring, bracket %s "
                 "(DASH_GPU_BRACKET=%s)\n",
                 double(period_ns_), kSlots,
                 scratch_ ? "SCRATCH -- two 1x1 passes, the first cut" : "PASSES -- the end stamp on the resolve pass",
                 scratch_ ? "scratch" : "passes");
  }
  ~Clock() override {
    // Pending map callbacks hold only their slot's shared state byte.
    for (auto& s : slots_) device_.destroy(s.readback);
    device_.destroy(resolve_);
    device_.destroy(query_set_);
    device_.destroy(scratch_view_);
    device_.destroy(scratch_texture_);
    device_.destroy(bracket_);
    device_.destroy(carrier_);
    device_.destroy(bracket_module_);
    device_.destroy(carrier_module_);
  }

  bool enabled() const override { return true; }
  bool passes_mode() const override { return !scratch_; }
  gpu::QuerySet query_set() const override { return query_set_; }

  std::optional<std::uint32_t> begin_frame(gpu::CommandEncoder& encoder) override {
    // Closed slots are copied out before this frame's slot is picked. Each has its own 256-byte
    // stretch of the resolve buffer, of which 64 bytes are used: slot 2 resolves queries 16 to 23
    // to offset 512. A slot copied here is not Free yet, so this frame cannot reuse it.
    for (std::uint32_t i = 0; i < kSlots; ++i) {
      if (slots_[i].get() != SlotState::Closed) continue;
      encoder.resolve_query_set(query_set_, i * 8, 8, resolve_, std::uint64_t(i) * 256);
      encoder.copy_buffer_to_buffer(resolve_, std::uint64_t(i) * 256, slots_[i].readback, 0, 64);
      slots_[i].set(SlotState::Copied);
    }
    // The counter moves on even when the frame is skipped, so slots are tried in strict rotation
    // and a busy one is not replaced by a free neighbour. Frame 6 gets slot 2 and writes its begin
    // stamp to query 16.
    const std::uint32_t c = static_cast<std::uint32_t>(frame_counter_ % kSlots);
    const std::uint64_t n = frame_counter_++;
    if (slots_[c].get() == SlotState::Free) {
      current_ = c;
      slots_[c].frame = n;
      bracket_pass(encoder, c * 8, std::nullopt);
      return c;
    }
    ++skipped_;
    current_.reset();
    return std::nullopt;
  }

  void draw_carrier(gpu::RenderPass& pass) override {
    pass.set_pipeline(carrier_);
    pass.draw(3, 1);
  }

  void close_frame(gpu::CommandEncoder& encoder) override {
    if (!current_) return;
    const std::uint32_t c = *current_;
    if (scratch_) bracket_pass(encoder, std::nullopt, c * 8 + 1);
    slots_[c].set(SlotState::Closed);
    current_.reset();
  }

  void abandon_frame(gpu::CommandEncoder& encoder) override {
    if (!current_) return;
    const std::uint32_t c = *current_;
    // The scratch bracket can still write the end stamp, so the slot is complete and gets read
    // like any other. In passes mode no end stamp is added here, so the slot goes back unread and
    // the frame counts as skipped.
    if (scratch_) {
      bracket_pass(encoder, std::nullopt, c * 8 + 1);
      slots_[c].set(SlotState::Closed);
    } else {
      slots_[c].set(SlotState::Free);
      ++skipped_;
    }
    current_.reset();
  }

  void request_maps() override {
    for (auto& s : slots_) {
      if (s.get() != SlotState::Copied) continue;
      // Set before the call: a completion that ran during map_async would otherwise have its
      // result overwritten by MapPending, and the slot would never be freed.
      s.set(SlotState::MapPending);
      device_.map_async(s.readback, 0, 64, [state = s.state](gpu::MapStatus st) {
        state->store(std::uint8_t(st == gpu::MapStatus::Success ? SlotState::Mapped : SlotState::MapFailed),
                     std::memory_order_release);
      });
    }
  }

  std::optional<GpuTiming> collect() override {
    device_.poll(false);
    std::optional<Reading> best;
    std::uint64_t best_frame = 0;
    for (auto& s : slots_) {
      const SlotState st = s.get();
      if (st == SlotState::MapFailed) {
        s.set(SlotState::Free);
        continue;
      }
      if (st != SlotState::Mapped) continue;
      auto bytes = device_.mapped_range(s.readback, 0, 64);
      std::optional<Reading> r;
      if (bytes && bytes->size() >= 64) {
        std::array<std::uint64_t, 8> t{};
        std::memcpy(t.data(), bytes->data(), 64);  // little-endian stamps
        r = read_stamps(t, s.prev_stamps, period_ns_, overlong_);
        if (!r) ++invalid_;
      } else {
        ++invalid_;
      }
      // Unmap comes before Free, because a Free slot may be taken for a new frame, whose stamps
      // are later copied into this same buffer.
      device_.unmap(s.readback);
      s.set(SlotState::Free);
      // Several slots can be ready at once, and they are visited in slot order, not frame order.
      // The newest frame wins and older readings are dropped, though they have already updated
      // their slot's prev_stamps and the counters.
      if (r && (!best || s.frame >= best_frame)) {
        best = r;
        best_frame = s.frame;
      }
    }
    if (!best) return std::nullopt;
    // frame_counter_ is one past the latest frame begun. With the counter at 10 and the best
    // reading from frame 7, the age is 9 - 7 = 2; skipped frames count towards it.
    const std::uint64_t last = frame_counter_ == 0 ? 0 : frame_counter_ - 1;
    const std::uint64_t age = last > best_frame ? last - best_frame : 0;
    best->age_frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(age, std::numeric_limits<std::uint32_t>::max()));
    return to_timing(*best);
  }

  std::array<std::uint32_t, 3> counters() const override { return {skipped_, invalid_, overlong_}; }

 private:
  void bracket_pass(gpu::CommandEncoder& encoder, std::optional<std::uint32_t> begin, std::optional<std::uint32_t> end) {
    gpu::ColorAttachment ca{.view = scratch_view_, .load = gpu::LoadOp::Clear, .store = gpu::StoreOp::Store,
                            .clear_value = {0, 0, 0, 0}};
    auto pass = encoder.begin_render_pass({.label = "perf.gpu.bracket", .color_attachments = {&ca, 1},
                                           .timestamp_writes = gpu::PassTimestampWrites{query_set_, begin, end}});
    pass.set_pipeline(bracket_);
    pass.draw(3, 1);
    pass.end();
  }

  gpu::Device device_;
  bool scratch_ = false;
  std::optional<std::uint32_t> current_;
  gpu::QuerySet query_set_;
  gpu::Buffer resolve_;
  std::array<Slot, kSlots> slots_;
  gpu::Texture scratch_texture_;
  gpu::TextureView scratch_view_;
  gpu::ShaderModule bracket_module_, carrier_module_;
  gpu::RenderPipeline bracket_, carrier_;
  std::uint64_t frame_counter_ = 0;
  float period_ns_ = 1;
  std::uint32_t skipped_ = 0, invalid_ = 0, overlong_ = 0;
};

}  // namespace

std::optional<Reading> read_stamps(const std::array<std::uint64_t, 8>& t, std::array<std::uint64_t, 4>& prev,
                                   float period_ns, std::uint32_t& overlong) {
  // A content pass that did not run leaves its queries as they were, so a pair equal to this
  // slot's last reading is taken as stale and gives no span.
  const bool flag_a = t[2] != prev[0] || t[3] != prev[1];
  const bool flag_b = t[4] != prev[2] || t[5] != prev[3];
  // Updated ahead of the return for an inverted bracket, so that even a rejected reading becomes
  // the base for the next comparison.
  prev = {t[2], t[3], t[4], t[5]};
  const std::uint64_t total = t[1] >= t[0] ? t[1] - t[0] : 0;
  // Only the end is held to the bracket; a pass may start before t[0]. With t[0] = 100, t[1] = 200
  // and a changed pair 50 to 180, the test passes, but 130 ticks exceed the total of 100: the span
  // is counted as overlong and left out, while the lead is 100 - 50 = 50 ticks.
  auto in_bracket = [&](bool flag, std::uint64_t s, std::uint64_t e) { return flag && s <= e && e <= t[1]; };
  if (in_bracket(flag_a, t[2], t[3]) && t[3] - t[2] > total) ++overlong;
  if (in_bracket(flag_b, t[4], t[5]) && t[5] - t[4] > total) ++overlong;
  if (t[1] < t[0]) return std::nullopt;
  // Ticks times nanoseconds per tick, over a million: 25000 ticks at 80 ns make 2 ms.
  auto ms = [&](std::uint64_t x) { return static_cast<float>(x) * period_ns / 1000000.0f; };
  Reading r;
  r.frame_ms = ms(t[1] - t[0]);
  if (in_bracket(flag_a, t[2], t[3]) && t[3] - t[2] <= total) r.cylinder_ms = ms(t[3] - t[2]);
  if (in_bracket(flag_b, t[4], t[5]) && t[5] - t[4] <= total) r.overlay_ms = ms(t[5] - t[4]);
  std::optional<std::uint64_t> earliest;
  if (flag_a && t[2] < t[0]) earliest = t[2];
  if (flag_b && t[4] < t[0] && (!earliest || t[4] < *earliest)) earliest = t[4];
  if (earliest) r.lead_ms = ms(t[0] - *earliest);
  return r;
}

// Spans without a value are left out rather than reported as zero, so a reader can tell a pass
// that was not measured from a fast one.
GpuTiming to_timing(const Reading& r) {
  GpuTiming g;
  g.spans_ms.emplace_back("frame", r.frame_ms);
  if (r.cylinder_ms) g.spans_ms.emplace_back("cylinder", *r.cylinder_ms);
  if (r.overlay_ms) g.spans_ms.emplace_back("overlay", *r.overlay_ms);
  if (r.lead_ms) g.spans_ms.emplace_back("lead", *r.lead_ms);
  g.spans_ms.emplace_back("age", double(r.age_frames));
  return g;
}

std::unique_ptr<GpuClock> create(const ui_shell_gfx::GpuContext& ctx, gpu::TextureFormat format,
                                 std::uint32_t sample_count, bool scratch_bracket) {
  gpu::Device device = ctx.device;
  if (!(device.features() & gpu::Feature::TimestampQuery)) {
    std::fprintf(stderr, "[perf] gpu clock: the device has no TIMESTAMP_QUERY -- the perf line prints `gpu -`\n");
    return std::make_unique<DisabledClock>();
  }
  return std::make_unique<Clock>(device, format, sample_count, scratch_bracket);
}

GpuClockFactory factory() {
  return [](const ui_shell_gfx::GpuContext& ctx, bool scratch_bracket) {
    return create(ctx, ctx.surface_format, ui_shell_gfx::kSampleCount, scratch_bracket);
  };
}

}  // namespace dashboard_gfx::gpuclock
