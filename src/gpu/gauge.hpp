#pragma once
// Byte gauges: what one area of the program holds right now (textures,
// buffers, glyph atlases, recordings), kept by the area's owner as it takes
// and lets go of memory, and read by the memory report. A gauge is two
// relaxed atomics: any thread may move or read it without a lock, and
// reading allocates nothing. A gauge counts what its owner says it holds,
// not what the allocator or the driver spends on top.
#include <atomic>
#include <cstdint>
#include <utility>

namespace gpu {

class ByteGauge {
 public:
  void add(std::int64_t bytes, std::int64_t items) {
    bytes_.fetch_add(bytes, std::memory_order_relaxed);
    items_.fetch_add(items, std::memory_order_relaxed);
  }
  std::uint64_t bytes() const { return clamp(bytes_.load(std::memory_order_relaxed)); }
  std::uint64_t items() const { return clamp(items_.load(std::memory_order_relaxed)); }

 private:
  static std::uint64_t clamp(std::int64_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }
  std::atomic<std::int64_t> bytes_{0}, items_{0};
};

// One holder's part of a gauge, as one item: `set` moves the gauge by the
// change in what the holder keeps; the part goes back when the holder is
// destroyed, and a move hands it to the new holder.
class GaugeShare {
 public:
  GaugeShare() = default;
  GaugeShare(const GaugeShare&) = delete;
  GaugeShare& operator=(const GaugeShare&) = delete;
  GaugeShare(GaugeShare&& o) noexcept : gauge_(std::exchange(o.gauge_, nullptr)), bytes_(std::exchange(o.bytes_, 0)) {}
  GaugeShare& operator=(GaugeShare&& o) noexcept {
    if (this != &o) {
      release();
      gauge_ = std::exchange(o.gauge_, nullptr);
      bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
  }
  ~GaugeShare() { release(); }

  void set(ByteGauge& gauge, std::uint64_t bytes) {
    if (gauge_ == &gauge && bytes == bytes_) return;  // unchanged: no shared write
    if (gauge_ != &gauge) {
      release();
      gauge_ = &gauge;
      gauge.add(0, 1);
    }
    gauge.add(static_cast<std::int64_t>(bytes) - static_cast<std::int64_t>(bytes_), 0);
    bytes_ = bytes;
  }
  void release() {
    if (gauge_) gauge_->add(-static_cast<std::int64_t>(bytes_), -1);
    gauge_ = nullptr;
    bytes_ = 0;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  ByteGauge* gauge_ = nullptr;
  std::uint64_t bytes_ = 0;
};

// The live resources of every device in the process, kept by the front end
// as they are made and released: texture storage (every mip level and
// sample), buffer storage, and render pipelines (bytes 0: a pipeline's
// compiled code is the driver's and cannot be seen from here).
ByteGauge& texture_gauge();
ByteGauge& buffer_gauge();
ByteGauge& pipeline_gauge();
// The programs the OpenGL back end has linked and keeps (items; bytes 0):
// pipelines of the same shader stages share one.
ByteGauge& program_gauge();

}  // namespace gpu
