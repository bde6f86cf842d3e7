/*
 * Takes glyph requests from a channel, orders them by priority, rasterises them one at a time and
 * sends each result back. `RasterQueue` keeps two linked lists whose links are keys into one map,
 * so a queued glyph can be found and moved without a search.
 */
#include "render-core/raster_worker.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "os/thread_name.hpp"

namespace render_core {

// Joins the neighbours, or moves the list's head or tail when there is none. The node stays in the
// map; callers erase it afterwards.
void RasterQueue::unlink(const GlyphKey& key, Node& node) {
  List& l = list(node.priority);
  if (node.prev) {
    nodes_.at(*node.prev).next = node.next;
  } else {
    l.head = node.next;
  }
  if (node.next) {
    nodes_.at(*node.next).prev = node.prev;
  } else {
    l.tail = node.prev;
  }
  node.prev.reset();
  node.next.reset();
}

void RasterQueue::enqueue(const GlyphKey& key, RasterPriority priority) {
  if (auto it = nodes_.find(key); it != nodes_.end()) {
    // Only an urgent repeat of a queued prefetch goes on: it leaves its old list and joins the end
    // of the urgent one.
    if (priority == RasterPriority::Prefetch || it->second.priority == RasterPriority::Urgent) return;
    unlink(key, it->second);
    nodes_.erase(it);
  }
  List& l = list(priority);
  Node node{priority, l.tail, std::nullopt};
  if (l.tail) {
    nodes_.at(*l.tail).next = key;
  } else {
    l.head = key;
  }
  l.tail = key;
  nodes_.emplace(key, node);
}

std::optional<RasterRequest> RasterQueue::next() {
  for (RasterPriority p : {RasterPriority::Urgent, RasterPriority::Prefetch}) {
    List& l = list(p);
    if (!l.head) continue;
    // A copy is needed, because `unlink` overwrites `l.head`.
    const GlyphKey key = *l.head;
    auto it = nodes_.find(key);
    unlink(key, it->second);
    nodes_.erase(it);
    return RasterRequest{key, p};
  }
  return std::nullopt;
}

void run_raster_worker(text_engine::FontSetup setup, WorkerLink link) {
  text_engine::FontSystem fonts(setup);
  text_engine::Rasterizer rasterizer;
  RasterQueue queue;
  while (true) {
    if (queue.empty()) {
      auto first = link.requests.recv();
      if (!first) break;  // the ladder is gone
      queue.enqueue(first->key, first->priority);
    }
    // Drain what else is waiting so urgent requests overtake older prefetches.
    while (auto more = link.requests.try_recv()) queue.enqueue(more->key, more->priority);
    // One request per pass: the channel is drained again before the next choice, so an urgent
    // glyph that arrives during rasterising goes ahead of queued prefetches.
    auto req = queue.next();
    if (!req) continue;

    const auto t0 = std::chrono::steady_clock::now();
    std::optional<RasterImage> image = rasterizer.rasterize(fonts, req->key);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
    const float us = (static_cast<float>(nanos.count()) / 1e9f + static_cast<float>(secs.count())) * 1e6f;

    // The reply goes out before the wake-up, so a woken owner can find it.
    if (!link.replies.send(RasterReply{std::move(image), req->key, us, req->priority})) break;
    std::shared_ptr<std::function<void()>> waker;
    {
      std::lock_guard lock(link.waker->mutex);
      waker = link.waker->waker;
    }
    // Both a null pointer and an empty function are skipped; calling an empty `std::function`
    // would throw.
    if (waker && *waker) (*waker)();
  }
}

void spawn_raster_worker(text_engine::FontSetup setup, WorkerLink link) {
  try {
    std::thread([setup = std::move(setup), link = std::move(link)]() mutable {
      os::set_thread_name("glyph-ladder");
      run_raster_worker(std::move(setup), std::move(link));
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "spawn the glyph ladder worker: %s\n", e.what());
    std::abort();
  }
}

}  // namespace render_core
