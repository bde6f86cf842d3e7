#pragma once
// The glyph raster worker: the thread "glyph-ladder" that turns raster
// requests of the glyph ladder into bitmaps, so that no frame waits for the
// rasteriser. It owns a font system of its own, built from a copy of the
// owner's font setup (so face ids match), and talks to the ladder only
// through two unbounded channels and the waker slot. It keeps no bitmaps.
//
// It ends when the ladder drops its request sender, or when a reply cannot be
// sent because the ladder dropped its receiver; nothing is reported then.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/channel.hpp"
#include "text-engine/font_system.hpp"
#include "text-engine/rasterizer.hpp"

namespace render_core {

using text_engine::GlyphKey;
using text_engine::RasterImage;

enum class RasterPriority : std::uint8_t { Urgent = 0, Prefetch = 1 };

struct RasterRequest {
  GlyphKey key;
  RasterPriority priority = RasterPriority::Urgent;
};

struct RasterReply {
  std::optional<RasterImage> image;
  GlyphKey key;
  float raster_us = 0;
  RasterPriority priority = RasterPriority::Urgent;
};

// The owner's wake-up callback, replaced by the owner and called by the
// worker after each reply (copied under the lock, called outside it).
struct WakerSlot {
  std::mutex mutex;
  std::shared_ptr<std::function<void()>> waker;
};

// The worker's local queue: urgent requests first, each list first in first
// out, a key at most once (an urgent repeat of a queued prefetch moves it).
class RasterQueue {
 public:
  void enqueue(const GlyphKey& key, RasterPriority priority);
  std::optional<RasterRequest> next();
  bool empty() const { return nodes_.empty(); }

 private:
  struct Node {
    RasterPriority priority;
    std::optional<GlyphKey> prev, next;
  };
  struct List {
    std::optional<GlyphKey> head, tail;
  };
  List& list(RasterPriority p) { return p == RasterPriority::Urgent ? urgent_ : prefetch_; }
  void unlink(const GlyphKey& key, Node& node);

  std::unordered_map<GlyphKey, Node, text_engine::GlyphKeyHash> nodes_;
  List urgent_, prefetch_;
};

struct WorkerLink {
  base::Receiver<RasterRequest> requests;
  base::Sender<RasterReply> replies;
  std::shared_ptr<WakerSlot> waker;
};

// The worker's loop, run on the calling thread until the channels end.
void run_raster_worker(text_engine::FontSetup setup, WorkerLink link);

// Starts the loop on a detached thread named "glyph-ladder"; stops the
// program with "spawn the glyph ladder worker" when no thread can start.
void spawn_raster_worker(text_engine::FontSetup setup, WorkerLink link);

}  // namespace render_core
