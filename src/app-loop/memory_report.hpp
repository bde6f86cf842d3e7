#pragma once
// The memory line of the performance report (DASH_PERF=1): once, a few
// seconds after boot, what the process holds and where it goes, as one line
// on standard error:
//
//   [perf] memory: rss 354.1 MiB | heap 301.0 MiB in use, 27.3 MiB free kept
//   | textures 67.0 MiB in 41 (glyph atlases 2.6 MiB in 2) | buffers 23.1 MiB
//   in 310 | pipelines 150 over 24 programs | card records 9.9 MiB in 120
//
// (one line; wrapped here). The figures come from their owners: the
// kernel's resident size (/proc/self/statm), the allocator's statistics
// (in use counts mapped blocks too; free kept is what the arenas hold for
// reuse), and the byte gauges the GPU layer (live textures, buffers and
// pipelines), the glyph ladder (its atlas textures, also in the textures
// figure) and the record caches (the vectors they keep between uploads;
// their vertex buffers are in the buffers figure) keep. On a software
// driver a texture's storage is heap memory, so it is in the heap figure
// too; a pipeline's compiled code is the driver's, so pipelines and the
// linked programs they share are only counted.
//
// The line is written from a thread of its own ("perf-memory"): reading the
// figures takes the allocator's locks, never the frame thread's time, and
// allocates nothing.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace app_loop {

struct MemoryFigures {
  std::uint64_t rss = 0;
  std::uint64_t heap_in_use = 0, heap_free = 0;
  std::uint64_t texture_bytes = 0, textures = 0;
  std::uint64_t atlas_bytes = 0, atlases = 0;
  std::uint64_t buffer_bytes = 0, buffers = 0;
  std::uint64_t pipelines = 0, programs = 0;
  std::uint64_t record_bytes = 0, records = 0;
};

// The figures now. Allocates nothing.
MemoryFigures read_memory_figures();

// The resident size from the text of /proc/self/statm (its second field, in
// pages of `page_size` bytes); 0 when the text has no such field.
std::uint64_t rss_from_statm(std::string_view statm, std::uint64_t page_size);

// The line, ending in a newline; bytes as MiB with one decimal.
std::string format_memory_line(const MemoryFigures& f);

class MemoryReport {
 public:
  using Sink = std::function<void(std::string_view)>;
  using Read = std::function<MemoryFigures()>;

  // Writes the line once `delay` from now (to `sink`, else standard error;
  // the figures from `read`, else `read_memory_figures`), unless the report
  // is destroyed first.
  explicit MemoryReport(std::chrono::milliseconds delay, Sink sink = nullptr, Read read = nullptr);
  // Stops the wait (no line when it had not ended) and joins the thread.
  ~MemoryReport();
  MemoryReport(const MemoryReport&) = delete;
  MemoryReport& operator=(const MemoryReport&) = delete;

 private:
  void run(std::chrono::milliseconds delay);

  Sink sink_;
  Read read_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace app_loop
