/*
 * Samples the process's memory once after a delay and reports it as one line of text. The
 * constructor starts a thread that waits on a condition variable; when the delay runs out, the
 * thread reads the figures, formats them and hands the line to the sink or to standard error. A
 * destructor that comes first sets the stop flag and wakes the thread, which then returns without
 * a line. That flag is the state the two threads share, and it is read and written under the mutex
 * only.
 */
#include "app-loop/memory_report.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's allocator statistics (its allocator_interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" std::size_t __sanitizer_get_free_bytes();
#define APP_LOOP_SANITIZER_HEAP 1
#endif

#include <fmt/format.h>

#include "dashboard-gfx/direct.hpp"
#include "gpu/gauge.hpp"
#include "os/thread_name.hpp"
#include "render-core/glyph_ladder.hpp"

namespace app_loop {

// With 4096-byte pages, "1000 250 30" gives 250 * 4096 = 1024000 bytes.
std::uint64_t rss_from_statm(std::string_view statm, std::uint64_t page_size) {
  // "size resident shared text lib data dt", in pages.
  const std::size_t gap = statm.find(' ');
  if (gap == std::string_view::npos) return 0;
  const std::string_view rest = statm.substr(gap + 1);
  std::uint64_t pages = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pages);
  // `from_chars` skips no blanks, so a second space, a letter or a number too large for 64 bits
  // ends here as 0.
  if (ec != std::errc{} || end == rest.data()) return 0;
  return pages * page_size;
}

namespace {

std::uint64_t read_rss() {
  char text[128];
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  // `read` puts no terminator after the text, so its length goes along with it.
  return rss_from_statm({text, static_cast<std::size_t>(n)}, page > 0 ? static_cast<std::uint64_t>(page) : 4096);
}

std::string mib(std::uint64_t bytes) { return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1024.0 * 1024.0)); }

}  // namespace

MemoryFigures read_memory_figures() {
  MemoryFigures f;
  f.rss = read_rss();
#if defined(APP_LOOP_SANITIZER_HEAP)
  // An instrumented build's heap is the sanitizer's allocator, which the C
  // library's statistics do not see.
  f.heap_in_use = __sanitizer_get_current_allocated_bytes();
  f.heap_free = __sanitizer_get_free_bytes();
#else
  // `mallinfo2` counts in `size_t`; the `int` fields of plain `mallinfo` cannot hold a heap beyond
  // 2 GiB.
  const struct mallinfo2 heap = ::mallinfo2();
  // Blocks mapped on their own are in use as long as they are mapped.
  f.heap_in_use = heap.uordblks + heap.hblkhd;
  f.heap_free = heap.fordblks;
#endif
  f.texture_bytes = gpu::texture_gauge().bytes();
  f.textures = gpu::texture_gauge().items();
  f.atlas_bytes = render_core::glyph_atlas_gauge().bytes();
  f.atlases = render_core::glyph_atlas_gauge().items();
  f.buffer_bytes = gpu::buffer_gauge().bytes();
  f.buffers = gpu::buffer_gauge().items();
  f.pipelines = gpu::pipeline_gauge().items();
  f.programs = gpu::program_gauge().items();
  f.record_bytes = dashboard_gfx::record_cache_gauge().bytes();
  f.records = dashboard_gfx::record_cache_gauge().items();
  return f;
}

std::string format_memory_line(const MemoryFigures& f) {
  return fmt::format(
      "[perf] memory: rss {} | heap {} in use, {} free kept | textures {} in {} (glyph atlases {} in {}) | buffers {} "
      "in {} | pipelines {} over {} programs | card records {} in {}\n",
      mib(f.rss), mib(f.heap_in_use), mib(f.heap_free), mib(f.texture_bytes), f.textures, mib(f.atlas_bytes),
      f.atlases, mib(f.buffer_bytes), f.buffers, f.pipelines, f.programs, mib(f.record_bytes), f.records);
}

// `thread_` is the last member of the class, so the mutex, the flag and both callbacks exist
// before `run` starts. Declaring it earlier would let the thread use members not yet built.
MemoryReport::MemoryReport(std::chrono::milliseconds delay, Sink sink, Read read)
    : sink_(std::move(sink)), read_(std::move(read)), thread_([this, delay] { run(delay); }) {}

MemoryReport::~MemoryReport() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  // Waits out a line already being written, so neither callback runs once the destructor has
  // returned.
  thread_.join();
}

void MemoryReport::run(std::chrono::milliseconds delay) {
  os::set_thread_name("perf-memory");
  {
    std::unique_lock lock(mu_);
    // The flag is tested before the first wait too, so a stop set before the thread got here is
    // not missed, and a spurious wake-up goes back to waiting.
    if (cv_.wait_for(lock, delay, [this] { return stop_; })) return;
  }
  // The lock is released by now: a slow read or sink keeps the destructor at the join, not at the
  // mutex.
  const MemoryFigures figures = read_ ? read_() : read_memory_figures();
  const std::string line = format_memory_line(figures);
  if (sink_)
    sink_(line);
  else
    std::fputs(line.c_str(), stderr);
}

}  // namespace app_loop
