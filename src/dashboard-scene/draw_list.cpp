/*
 * Empties and recycles draw lists through a mutex-guarded pool that frame and render threads
 * share, and computes packed colours and texture sizes for drawing.
 */
#include "dashboard-scene/draw_list.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"

namespace dashboard_scene {

// Only the arrays are reset; width, height, generation and the look fields keep their old values,
// so a recorder reusing the list must set them.
void DrawList::clear_arrays() {
  base_vertices.clear();
  cut_vertices.clear();
  cut_ends.clear();
  base_glyphs.clear();
  base_texts.clear();
  extra_texts.clear();
  overlay_vertices.clear();
  overlay_glyphs.clear();
  overlay_texts.clear();
  words.clear();
  base_images.clear();
  overlay_images.clear();
}

bool DrawListPool::give_back(DrawList&& list) {
  list.clear_arrays();
  std::unique_lock lock(mu_);
  if (lists_.size() < kCapacity) {
    lists_.push_back(std::move(list));
    return true;
  }
  lock.unlock();
  DrawList dropped(std::move(list));  // freed outside the lock
  return false;
}

// Hands out the list returned last, or nothing when the pool is empty, in which case the caller
// makes its own.
std::optional<DrawList> DrawListPool::take() {
  std::lock_guard lock(mu_);
  if (lists_.empty()) return std::nullopt;
  DrawList out = std::move(lists_.back());
  lists_.pop_back();
  return out;
}

std::size_t DrawListPool::size() const {
  std::lock_guard lock(mu_);
  return lists_.size();
}

std::uint32_t pack_argb(std::uint8_t r, std::uint8_t g, std::uint8_t b, float alpha) {
  // NaN is tested first because clamp would let it through; alpha 0.5 gives 127.5, rounded to 128
  // (0x80).
  float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  auto a8 = base::saturating_cast<std::uint32_t>(std::round(a * 255.0f));
  return (a8 << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

namespace {
std::uint32_t side(float size, float scale, std::uint32_t limit) {
  float v = size * scale;
  // Negative sizes also become 1; 300 at scale 1.5 is 450, which rounds up to 512.
  if (std::isnan(v) || v < 1.0f) v = 1.0f;
  std::uint64_t n = base::saturating_cast<std::uint32_t>(v);
  n = (n + 255) / 256 * 256;  // 64-bit: 2^32 - 1 rounds to 2^32, not to 0
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, limit));
}
}  // namespace

std::pair<std::uint32_t, std::uint32_t> texel_extent(float width, float height, float scale, std::uint32_t limit) {
  return {side(width, scale, limit), side(height, scale, limit)};
}

}  // namespace dashboard_scene
