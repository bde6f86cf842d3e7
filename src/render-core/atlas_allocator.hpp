#pragma once
// A rectangle allocator for square texture atlases: one column of horizontal
// shelves whose heights come in buckets, every rectangle aligned to 4 × 4
// texels. Allocations are freed by id and survive growth (the atlas only
// gets larger, shelves widen and new shelves fit below). Plain value, one
// thread.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace render_core {

struct AtlasAllocation {
  std::uint32_t id = 0;
  std::uint32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;  // as allocated (rounded up to 4)
};

class AtlasAllocator {
 public:
  explicit AtlasAllocator(std::uint32_t size);

  std::optional<AtlasAllocation> allocate(std::uint32_t width, std::uint32_t height);
  // Frees an allocation; unknown ids are ignored.
  void free(std::uint32_t id);
  // Grows to a larger size keeping every allocation where it is.
  void grow(std::uint32_t new_size);

  std::uint32_t size() const { return size_; }
  std::size_t allocation_count() const { return live_.size(); }

 private:
  struct Span {
    std::uint32_t x, width;
  };
  struct Shelf {
    std::uint32_t y, height;
    std::vector<Span> free;  // sorted by x, merged
    std::uint32_t used = 0;  // live allocations
  };
  struct Live {
    std::uint32_t shelf, x, width;
  };
  static std::uint32_t bucket(std::uint32_t h);
  std::optional<std::uint32_t> take(Shelf& shelf, std::uint32_t width);

  std::uint32_t size_;
  std::vector<Shelf> shelves_;
  std::uint32_t next_y_ = 0;
  std::uint32_t next_id_ = 1;
  std::unordered_map<std::uint32_t, Live> live_;
};

}  // namespace render_core
