#pragma once
// Gives the heap's free pages back to the system once the boot has drawn.
//
// The C library keeps what the process frees for reuse: after the boot's
// burst (fonts decoded, icons tessellated, the first records and cuts, the
// software driver's shader compiles) tens of MiB sit in its arenas that
// nothing reads, resident until a like burst comes again. The first trim
// comes `kSettle` after the main window's first frame, then one every
// `kPeriod`, so a later burst (a window's first show) is returned too.
// Nothing is moved or freed by it, only the free pages' backing: every
// picture and behaviour is the same.
//
// `HeapTrim` is the schedule; `HeapTrimmer` runs it on a thread of its own
// ("heap-trim"): a trim takes the arenas' locks for a few milliseconds,
// never the frame thread's time.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace ui_shell {

// Fixes the C library's thresholds for the process's run, before the boot:
// blocks of `kMapThreshold` or more are mapped on their own (and unmapped
// when freed), and an arena whose free top reaches `kTrimThreshold` gives it
// back at the free that made it. Left to itself the library raises both as
// it frees large mapped blocks (the window targets, textures and the driver's
// buffers are MiB to tens of MiB): after that, blocks up to tens of MiB came
// from the arenas and a thread's arena kept a free top of up to twice that
// resident, which the periodic trim cannot reach (it returns only the main
// arena's top). The map threshold stays above the blocks of a few hundred
// KiB the software driver asks for at every frame on the render thread, so
// those are still reused from its arena, not mapped and faulted in anew
// (about 85 us a block): a spin of the ring makes as many calls to the
// system as before.
inline constexpr int kMapThreshold = 1 << 20;
inline constexpr int kTrimThreshold = 1 << 20;
// True when the library took both.
bool fix_heap_thresholds();

class HeapTrim {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSettle{2000};
  static constexpr std::chrono::milliseconds kPeriod{2000};

  // `trim` returns the free pages (the C library's, unless given).
  explicit HeapTrim(std::function<void()> trim = nullptr);

  // The main window's first frame: the schedule starts (once).
  void first_frame(Clock::time_point now);
  // Trims when due. True when it trimmed.
  bool tick(Clock::time_point now);
  // When the next trim is due; none before the first frame.
  std::optional<Clock::time_point> due() const { return due_; }

 private:
  std::function<void()> trim_;
  std::optional<Clock::time_point> due_;
};

class HeapTrimmer {
 public:
  explicit HeapTrimmer(std::function<void()> trim = nullptr) : schedule_(std::move(trim)) {}
  // Stops the schedule and joins its thread.
  ~HeapTrimmer();
  HeapTrimmer(const HeapTrimmer&) = delete;
  HeapTrimmer& operator=(const HeapTrimmer&) = delete;

  // Starts the schedule at the first call; later calls change nothing.
  void first_frame();

 private:
  void run();

  HeapTrim schedule_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace ui_shell
