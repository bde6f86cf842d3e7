/*
 * Packs rectangles into a square by cutting it into shelves from the top down and handing out
 * spans of each shelf from left to right. Allocation tries existing shelves before it opens a new
 * one, and freeing returns the span to its shelf, joined with free neighbours. Shelves are never
 * removed, so an index kept in a live entry stays valid.
 */
#include "render-core/atlas_allocator.hpp"

#include <algorithm>

namespace render_core {
namespace {

std::uint32_t align4(std::uint32_t v) { return (v + 3u) & ~3u; }

}  // namespace

AtlasAllocator::AtlasAllocator(std::uint32_t size) : size_(size) {}

// Heights up to 32 in steps of 4, then steps of 16: glyphs of one rung share
// shelves without wasting much height.
std::uint32_t AtlasAllocator::bucket(std::uint32_t h) {
  // Asked heights of 0 and 1 both give 4, 30 gives 32, and 33 is first aligned to 36 and then
  // raised to 48.
  h = std::max(align4(h), 4u);
  return h <= 32 ? h : (h + 15u) & ~15u;
}

// First fit from the left: the span is shortened at its left end, which keeps the list sorted. A
// span used up is erased, so no empty spans remain in it.
std::optional<std::uint32_t> AtlasAllocator::take(Shelf& shelf, std::uint32_t width) {
  for (std::size_t i = 0; i < shelf.free.size(); ++i) {
    Span& s = shelf.free[i];
    if (s.width < width) continue;
    const std::uint32_t x = s.x;
    s.x += width;
    s.width -= width;
    if (s.width == 0) shelf.free.erase(shelf.free.begin() + static_cast<std::ptrdiff_t>(i));
    ++shelf.used;
    return x;
  }
  return std::nullopt;
}

std::optional<AtlasAllocation> AtlasAllocator::allocate(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t w = std::max(align4(width), 4u);
  const std::uint32_t h = bucket(height);
  if (w > size_ || h > size_) return std::nullopt;
  auto done = [&](std::uint32_t shelf, std::uint32_t x) {
    const std::uint32_t id = next_id_++;
    live_.emplace(id, Live{shelf, x, w});
    // The height returned is the asked one rounded to 4, not the shelf's: 33 gives 36 on a shelf
    // of 48.
    return AtlasAllocation{id, x, shelves_[shelf].y, w, align4(std::max(height, 1u))};
  };
  // A shelf of exactly this bucket first, then an empty shelf tall enough.
  for (std::uint32_t i = 0; i < shelves_.size(); ++i) {
    if (shelves_[i].height == h) {
      if (auto x = take(shelves_[i], w)) return done(i, *x);
    }
  }
  for (std::uint32_t i = 0; i < shelves_.size(); ++i) {
    Shelf& s = shelves_[i];
    // An empty shelf keeps its height when reused, so it must be under twice the bucket: 16 may
    // take a shelf of 28, but not one of 32.
    if (s.used == 0 && s.height >= h && s.height < 2 * h) {
      if (auto x = take(s, w)) return done(i, *x);
    }
  }
  if (next_y_ + h > size_) return std::nullopt;
  shelves_.push_back(Shelf{next_y_, h, {Span{0, size_}}, 0});
  next_y_ += h;
  const auto i = static_cast<std::uint32_t>(shelves_.size() - 1);
  // A new shelf is one free span of the full width, and w was checked against that width above, so
  // take always finds room here.
  return done(i, *take(shelves_.back(), w));
}

void AtlasAllocator::free(std::uint32_t id) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  // Copied because erasing the entry ends the life of what the iterator refers to.
  const Live l = it->second;
  live_.erase(it);
  Shelf& s = shelves_[l.shelf];
  --s.used;
  // Finds the first span to the right of the freed one, so that inserting before it keeps the list
  // sorted by x.
  auto pos = std::lower_bound(s.free.begin(), s.free.end(), l.x, [](const Span& a, std::uint32_t x) { return a.x < x; });
  pos = s.free.insert(pos, Span{l.x, l.width});
  // Merge with the neighbours.
  if (pos + 1 != s.free.end() && pos->x + pos->width == (pos + 1)->x) {
    pos->width += (pos + 1)->width;
    s.free.erase(pos + 1);
  }
  if (pos != s.free.begin() && (pos - 1)->x + (pos - 1)->width == pos->x) {
    (pos - 1)->width += pos->width;
    s.free.erase(pos);
  }
}

void AtlasAllocator::grow(std::uint32_t new_size) {
  if (new_size <= size_) return;
  for (Shelf& s : shelves_) {
    // If the last free span reaches the old right edge, it is widened; otherwise that edge is
    // occupied and the new strip becomes a span of its own. Either way no live rectangle moves.
    if (!s.free.empty() && s.free.back().x + s.free.back().width == size_) {
      s.free.back().width += new_size - size_;
    } else {
      s.free.push_back(Span{size_, new_size - size_});
    }
  }
  size_ = new_size;
}

}  // namespace render_core
