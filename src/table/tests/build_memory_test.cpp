// The build's working memory: columns read by node id with gaps for the
// groups, and the mapped blocks behind the large arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "table/tree.hpp"

namespace table {
namespace {

// One push onto a column: a gap ('g'), a float ('f'), an integer ('i') or
// a text ('t'), with the number it carries.
struct Push {
  char what;
  double number;
};

void apply(SlotColumn& c, const Push& p) {
  switch (p.what) {
    case 'g': c.push_gap(); break;
    case 'f': c.push_float(p.number); break;
    case 'i': c.push_int(static_cast<std::int64_t>(p.number)); break;
    default: c.push(CellValue::text(std::to_string(static_cast<int>(p.number)))); break;
  }
}

// The value a column holds at a place that is not a gap, as a cell.
CellValue held(const SlotColumn& c, std::size_t at) {
  switch (c.kind) {
    case SlotColumn::Kind::Float: return CellValue::floating(c.floats.at(at));
    case SlotColumn::Kind::Int: return CellValue::integer(c.ints.at(at));
    case SlotColumn::Kind::Cells: break;
  }
  return c.cells.at(at);
}

TEST(SlotColumn, GapsNeitherDecideNorChangeTheKind) {
  struct Case {
    std::string name;
    std::vector<Push> pushes;
    SlotColumn::Kind kind;
  };
  const std::vector<Case> cases = {
      {"integers after gaps stay integers", {{'g', 0}, {'g', 0}, {'i', 4}, {'g', 0}, {'i', -7}}, SlotColumn::Kind::Int},
      {"integers pushed as cells after gaps", {{'g', 0}, {'t', 0}}, SlotColumn::Kind::Cells},
      {"floats after gaps stay floats", {{'g', 0}, {'f', 1.5}, {'g', 0}, {'f', -2.0}}, SlotColumn::Kind::Float},
      {"an integer after a float makes cells", {{'g', 0}, {'f', 1.5}, {'g', 0}, {'i', 3}}, SlotColumn::Kind::Cells},
      {"a float after an integer makes cells", {{'g', 0}, {'i', 3}, {'g', 0}, {'f', 0.25}}, SlotColumn::Kind::Cells},
      {"a text after numbers makes cells", {{'i', 1}, {'g', 0}, {'i', 2}, {'t', 5}, {'g', 0}}, SlotColumn::Kind::Cells},
      {"gaps alone", {{'g', 0}, {'g', 0}}, SlotColumn::Kind::Float},
  };
  for (const Case& c : cases) {
    SlotColumn col;
    col.reserve(c.pushes.size());
    for (const Push& p : c.pushes) apply(col, p);
    EXPECT_EQ(col.kind, c.kind) << c.name;
    const std::size_t size = col.kind == SlotColumn::Kind::Float ? col.floats.size()
                             : col.kind == SlotColumn::Kind::Int ? col.ints.size()
                                                                 : col.cells.size();
    ASSERT_EQ(size, c.pushes.size()) << c.name << ": every push holds one place";
    for (std::size_t k = 0; k < c.pushes.size(); ++k) {
      const Push& p = c.pushes[k];
      if (p.what == 'g') continue;
      const CellValue want = p.what == 'f'   ? CellValue::floating(p.number)
                             : p.what == 'i' ? CellValue::integer(static_cast<std::int64_t>(p.number))
                                             : CellValue::text(std::to_string(static_cast<int>(p.number)));
      EXPECT_EQ(held(col, k), want) << c.name << " at " << k;
    }
  }
}

TEST(BlockAllocator, LargeArraysStartOnAHugePageAndKeepTheirItemsThroughGrowth) {
  detail::BlockVector<std::uint64_t> v;
  std::vector<std::uint64_t> want;
  // From the ordinary heap into mapped blocks and through several growths.
  for (std::uint64_t i = 0; i < 3 * detail::kHugePage / sizeof(std::uint64_t); ++i) {
    v.push_back(i * 2654435761u);
    want.push_back(i * 2654435761u);
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % detail::kHugePage, 0u);
  EXPECT_TRUE(std::equal(v.begin(), v.end(), want.begin(), want.end()));

  // Blocks mapped without huge pages free and copy the same way.
  detail::BlockVector<std::uint64_t> plain{detail::BlockAllocator<std::uint64_t>(false)};
  plain = v;
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), want.begin(), want.end()));
  detail::BlockVector<std::uint64_t> moved = std::move(plain);
  moved.resize(10);
  moved.shrink_to_fit();
  EXPECT_TRUE(std::equal(moved.begin(), moved.end(), want.begin(), want.begin() + 10));
}

TEST(BlockAllocator, AFreedBlockIsTakenAgainByTheNextArrayOfItsLength) {
  constexpr std::size_t kItems = 3 * detail::kHugePage / sizeof(std::uint64_t) + 5;
  constexpr std::uint64_t kMark = 0x5eed5eed5eed5eedull;
  detail::BlockAllocator<std::uint64_t> alloc;
  std::uint64_t* p = alloc.allocate(kItems);
  p[0] = kMark;
  p[kItems - 1] = kMark;
  alloc.deallocate(p, kItems);
  // The same length again: the kept block, its pages still backed (a fresh
  // mapping would read zeros).
  std::uint64_t* q = alloc.allocate(kItems);
  EXPECT_EQ(q, p);
  EXPECT_EQ(q[0], kMark);
  EXPECT_EQ(q[kItems - 1], kMark);
  // Another length while that block is in use: a block of its own.
  std::uint64_t* r = alloc.allocate(kItems / 2);
  EXPECT_NE(r, q);
  alloc.deallocate(r, kItems / 2);
  alloc.deallocate(q, kItems);
}

TEST(BlockAllocator, AShorterArrayTakesTheFrontOfAFreedLongerBlockAndTheRestStaysKept) {
  // 58 MiB, every page written (kept blocks count their backed pages):
  // freeing it leaves room for at most 6 MiB of other kept blocks, all too
  // short for the arrays below.
  constexpr std::size_t kPage = detail::kHugePage / sizeof(std::uint64_t);
  constexpr std::uint64_t kMark = 0x0ddba11c0ffee000ull;
  detail::BlockAllocator<std::uint64_t> alloc;
  std::uint64_t* p = alloc.allocate(29 * kPage);
  std::fill(p, p + 29 * kPage, std::uint64_t{1});
  for (std::size_t page = 0; page < 29; ++page) p[page * kPage] = kMark + page;
  alloc.deallocate(p, 29 * kPage);
  // The front, with what was written there.
  std::uint64_t* q = alloc.allocate(13 * kPage);
  ASSERT_EQ(q, p);
  EXPECT_EQ(q[12 * kPage], kMark + 12);
  // The rest of the same block, still backed; nothing of it handed twice.
  std::uint64_t* r = alloc.allocate(16 * kPage - 3);
  ASSERT_EQ(r, p + 13 * kPage);
  EXPECT_EQ(r[0], kMark + 13);
  EXPECT_EQ(r[15 * kPage], kMark + 28);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % detail::kHugePage, 0u);
  std::uint64_t* s = alloc.allocate(13 * kPage);
  EXPECT_TRUE(s + 13 * kPage <= p || s >= p + 29 * kPage) << "a block in use handed out again";
  alloc.deallocate(s, 13 * kPage);
  alloc.deallocate(r, 16 * kPage - 3);
  alloc.deallocate(q, 13 * kPage);
}

TEST(BlockAllocator, AReservedBlockLongerThanTheBudgetIsKeptByTheFewPagesItsArrayWrote) {
  // A batch's room for every group its rows could make: 160 MiB reserved,
  // 1 MiB written. Counted by its length it was unmapped at every free and
  // the next build of the same size took fresh pages again.
  constexpr std::size_t kItems = 80 * detail::kHugePage / sizeof(std::uint64_t);
  constexpr std::size_t kWritten = (std::size_t{1} << 20) / sizeof(std::uint64_t);
  detail::BlockAllocator<std::uint64_t> alloc;
  std::uint64_t* p = alloc.allocate(kItems);
  for (std::size_t i = 0; i < kWritten; ++i) p[i] = i * 0x9E3779B97F4A7C15ull;
  alloc.deallocate(p, kItems);
  std::uint64_t* q = alloc.allocate(kItems);
  ASSERT_EQ(q, p);
  for (std::size_t i = 0; i < kWritten; i += 511) ASSERT_EQ(q[i], i * 0x9E3779B97F4A7C15ull) << i;
  alloc.deallocate(q, kItems);
}

TEST(BlockAllocator, AMostlyUnbackedBlockIsNotCutForAShorterArrayAndStaysWholeForItsOwnLength) {
  // 40 MiB with one page written, then a 16 MiB array: cutting the front
  // would hand it fresh pages anyway and lose the block for the next
  // 40 MiB array (a batch's group room, cut for a column, was mapped
  // again at every build).
  constexpr std::size_t kPage = detail::kHugePage / sizeof(std::uint64_t);
  constexpr std::uint64_t kMark = 0xfeedface12345678ull;
  detail::BlockAllocator<std::uint64_t> alloc;
  std::uint64_t* p = alloc.allocate(20 * kPage);
  p[0] = kMark;
  alloc.deallocate(p, 20 * kPage);
  std::uint64_t* q = alloc.allocate(8 * kPage);
  EXPECT_TRUE(q + 8 * kPage <= p || q >= p + 20 * kPage) << "the mostly unbacked block was cut";
  std::uint64_t* r = alloc.allocate(20 * kPage);
  ASSERT_EQ(r, p);
  EXPECT_EQ(r[0], kMark);
  alloc.deallocate(r, 20 * kPage);
  alloc.deallocate(q, 8 * kPage);
}

}  // namespace
}  // namespace table
