// An item's extra (kept inside the item when small, boxed otherwise) and
// the store's slots: values survive every copy, move and replacement once,
// and stored items keep their addresses while the store grows past blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hub/state.hpp"

namespace hub {
namespace {

// Counts live instances, so a lost or doubled destruction shows.
struct Counted {
  static inline int live = 0;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  ~Counted() { --live; }
  int value;
};

// As large as the inline room allows, and one past it.
struct Small : Counted {
  explicit Small(int v) : Counted(v) {}
  std::array<char, ItemExtra::kInline - sizeof(Counted)> pad{};
};
struct Large : Counted {
  explicit Large(int v) : Counted(v) {}
  std::array<char, ItemExtra::kInline> pad{};
};
// Small enough, but its move may throw: it must be boxed, or a move of the
// item could fail halfway.
struct ThrowingMove : Counted {
  explicit ThrowingMove(int v) : Counted(v) {}
  ThrowingMove(const ThrowingMove&) = default;
  ThrowingMove(ThrowingMove&& o) noexcept(false) : Counted(o) {}
};

template <class T>
void check_value_semantics() {
  Counted::live = 0;
  {
    ItemExtra a = T(7);
    ASSERT_NE(a.get<T>(), nullptr);
    EXPECT_EQ(a.get<T>()->value, 7);
    EXPECT_EQ(a.get<std::string>(), nullptr);  // read back only by its own type

    ItemExtra copy = a;
    EXPECT_NE(copy.get<T>(), a.get<T>());  // a deep copy, not a shared box
    EXPECT_EQ(copy.get<T>()->value, 7);
    ItemExtra moved = std::move(a);
    EXPECT_FALSE(a.has_value());
    EXPECT_EQ(moved.get<T>()->value, 7);
    EXPECT_EQ(Counted::live, 2);

    ItemExtra& same = moved;  // (through a reference: the self-assignment is meant)
    moved = same;             // self-assignment keeps the value
    EXPECT_EQ(moved.get<T>()->value, 7);
    copy = std::string("other");  // replaced by another type: the old value goes
    EXPECT_EQ(copy.get<T>(), nullptr);
    EXPECT_EQ(*copy.get<std::string>(), "other");
    EXPECT_EQ(Counted::live, 1);

    // A value read out of the extra itself may be assigned back.
    moved = *moved.get<T>();
    EXPECT_EQ(moved.get<T>()->value, 7);
    moved.emplace<T>(9);
    EXPECT_EQ(moved.get<T>()->value, 9);
    EXPECT_EQ(Counted::live, 1);
    moved.reset();
    EXPECT_FALSE(moved.has_value());
    EXPECT_EQ(Counted::live, 0);
    moved = T(3);
  }
  EXPECT_EQ(Counted::live, 0);  // destroyed with the extra
}

TEST(ItemExtra, KeepsOneValueThroughCopiesMovesAndReplacementsInlineOrBoxed) {
  {
    SCOPED_TRACE("inline");
    check_value_semantics<Small>();
  }
  {
    SCOPED_TRACE("boxed: too large");
    check_value_semantics<Large>();
  }
  {
    SCOPED_TRACE("boxed: a move that may throw");
    check_value_semantics<ThrowingMove>();
  }
  // A shared handle inside counts as one holder per extra.
  auto shared = std::make_shared<int>(5);
  ItemExtra a = shared;
  ItemExtra b = a;
  EXPECT_EQ(shared.use_count(), 3);
  b = ItemExtra();
  a = std::move(b);
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(ItemExtra, ItemsCarryTheirExtraThroughTheStore) {
  Counted::live = 0;
  {
    ItemStore store;
    TranscriptItem item = TranscriptItem::make(1, 1, 0, "msg", "a");
    item.extra = Small(1);
    store.upsert(item);  // a copy: the item keeps its own
    store.upsert(TranscriptItem::make(2, 1, 0, "msg", "b"));
    EXPECT_EQ(Counted::live, 2);
    ASSERT_NE(store.get(1)->extra_as<Small>(), nullptr);
    EXPECT_EQ(store.get(2)->extra_as<Small>(), nullptr);

    // The attachment replacement raises the revision by one and keeps the
    // content and the indexes.
    const TranscriptItem* before = store.get(2);
    EXPECT_TRUE(store.replace_extra(2, Large(2)));
    EXPECT_FALSE(store.replace_extra(3, Large(3)));
    EXPECT_EQ(store.get(2), before);
    EXPECT_EQ(store.get(2)->revision, 1u);
    EXPECT_EQ(store.get(2)->extra_as<Large>()->value, 2);
    EXPECT_EQ(store.conversation_items(1), (std::vector<const TranscriptItem*>{store.get(1), store.get(2)}));

    ItemStore copy = store;
    EXPECT_EQ(Counted::live, 5);
    EXPECT_TRUE(store.remove(1));
    EXPECT_EQ(Counted::live, 4);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(ItemStore, ItemsKeepTheirAddressesAcrossBlocksRemovalsAndReuse) {
  ItemStore store;
  std::vector<const TranscriptItem*> at;
  // Past several blocks, ids descending then ascending so that rows go in
  // at both ends.
  constexpr std::uint64_t kCount = 1500;
  for (std::uint64_t i = 0; i < kCount; ++i) {
    const std::uint64_t id = i % 2 == 0 ? 10'000 + i : 10'000 - i;
    store.upsert(TranscriptItem::make(id, i % 3, std::int64_t(i), "msg", std::to_string(id)));
  }
  for (const auto& [id, item] : store) at.push_back(&item);
  // Removals free slots that new items take; no stored item moves.
  for (std::uint64_t i = 1; i < kCount; i += 4) EXPECT_TRUE(store.remove(10'000 - i));
  store.reserve(700);
  for (std::uint64_t i = 0; i < 600; ++i) store.upsert(TranscriptItem::make(20'000 + i, 1, 0, "msg", "new"));

  std::uint64_t last = 0;
  std::size_t seen = 0, kept = 0;
  for (auto it = store.begin(); it != store.end(); ++it) {
    const auto& [id, item] = *it;
    EXPECT_GT(id, last);  // ascending
    last = id;
    EXPECT_EQ(item.id, id);
    EXPECT_EQ(store.get(id), &item);
    EXPECT_EQ(store.find(id), it);
    if (id < 20'000) {
      EXPECT_EQ(item.body, std::to_string(id));
      EXPECT_NE(std::find(at.begin(), at.end(), &item), at.end()) << id;
      ++kept;
    }
    ++seen;
  }
  EXPECT_EQ(kept, kCount - kCount / 4);
  EXPECT_EQ(seen, store.size());
  EXPECT_EQ(store.find(10'001), store.end());
  EXPECT_EQ(store.max_id(), 20'599u);
  std::size_t indexed = 0;
  for (std::uint64_t c = 0; c < 3; ++c) indexed += store.conversation_items(c).size();
  EXPECT_EQ(indexed, store.size());

  ItemStore moved = std::move(store);
  EXPECT_TRUE(store.empty());
  store.upsert(TranscriptItem::make(1, 1, 0, "msg", "again"));  // a moved-from store is usable
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(moved.size(), seen);
  moved = std::move(store);
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved.get(1)->body, "again");
}

// A filled upsert stores what `upsert` of the same item stores: the same
// items, revisions, extras and indexes, step by step, new ids at the end and
// in the middle, unchanged and changed content, moves and answers; the
// fill's own id is not the one it is stored under.
TEST(ItemStore, FilledUpsertsStoreWhatUpsertsStore) {
  struct Step {
    std::uint64_t id, conversation;
    std::int64_t time;
    const char* body;
    std::optional<std::uint64_t> resolves;
    bool remove;
  } steps[] = {
      {10, 1, 100, "a", {}, false},  {20, 1, 90, "b", {}, false},   {15, 2, 95, "c", 10, false},
      {20, 1, 90, "b", {}, false},   {20, 1, 90, "b2", {}, false},  {15, 1, 95, "c", 10, false},
      {15, 1, 95, "c", {}, false},   {5, 2, -1, "@d", {}, false},   {10, 0, 0, "", {}, true},
      {12, 2, 99, "e", 5, false},    {30, 2, 99, "f", {}, false},   {12, 2, 99, "e", 5, false},
  };
  ItemStore plain, filled;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    if (s.remove) {
      EXPECT_TRUE(plain.remove(s.id));
      EXPECT_TRUE(filled.remove(s.id));
    } else {
      TranscriptItem item = TranscriptItem::make(s.id, s.conversation, s.time, "msg", s.body);
      item.resolves = s.resolves;
      item.extra = Small(int(i));
      plain.upsert(std::move(item));
      filled.upsert_filled(s.id, [&](TranscriptItem& it) {
        it.id = s.id + 1000;  // not the id it is stored under
        it.conversation = s.conversation;
        it.time_ms = s.time;
        it.kind = "msg";
        it.body.assign(s.body);
        it.resolves = s.resolves;
        it.extra.emplace<Small>(int(i));
      });
    }
    ASSERT_EQ(filled.size(), plain.size());
    for (auto p = plain.begin(), f = filled.begin(); p != plain.end(); ++p, ++f) {
      const TranscriptItem& want = p->second;
      const TranscriptItem& got = f->second;
      EXPECT_EQ(f->first, p->first);
      EXPECT_EQ(got.id, want.id);
      EXPECT_EQ(got.body, want.body);
      EXPECT_EQ(got.conversation, want.conversation);
      EXPECT_EQ(got.time_ms, want.time_ms);
      EXPECT_EQ(got.resolves, want.resolves);
      EXPECT_EQ(got.revision, want.revision) << got.id;
      ASSERT_NE(got.extra_as<Small>(), nullptr);
      EXPECT_EQ(got.extra_as<Small>()->value, want.extra_as<Small>()->value);
      EXPECT_EQ(filled.is_resolved(got.id), plain.is_resolved(want.id));
    }
    for (std::uint64_t c = 0; c < 3; ++c) {
      const auto& rows = filled.conversation_rows(c);
      const auto& want = plain.conversation_rows(c);
      ASSERT_EQ(rows.size(), want.size()) << c;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].id, want[r].id);
        EXPECT_EQ(rows[r].has_at_sign, want[r].has_at_sign);
        EXPECT_EQ(rows[r].item, filled.get(rows[r].id));
        EXPECT_EQ(filled.conversation_timeline(c)[r].id, plain.conversation_timeline(c)[r].id);
      }
    }
  }
}

// A fill that throws leaves the store as it was, for a new id (its slot
// from a fresh block or from a removed item) and for a stored one, and
// releases what it had written; later upserts work as before.
TEST(ItemStore, AFailedFillLeavesTheStoreAsItWas) {
  Counted::live = 0;
  {
    ItemStore store;
    for (std::uint64_t id : {1, 2, 3}) {
      TranscriptItem item = TranscriptItem::make(id, 1, std::int64_t(id), "msg", "kept");
      item.extra = Small(int(id));
      store.upsert(std::move(item));
    }
    EXPECT_TRUE(store.remove(2));  // a slot to reuse
    const std::vector<const TranscriptItem*> items = store.conversation_items(1);
    struct Case {
      const char* name;
      std::uint64_t id;
    } cases[] = {{"a new id past every stored one", 9}, {"a new id between stored ones", 2}, {"a stored id", 3}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_THROW(store.upsert_filled(c.id,
                                       [](TranscriptItem& it) {
                                         it.body.assign("a body long enough to live on the heap");
                                         it.extra.emplace<Large>(7);
                                         throw std::runtime_error("fill failed");
                                       }),
                   std::runtime_error);
      EXPECT_EQ(Counted::live, 2);
      EXPECT_EQ(store.size(), 2u);
      EXPECT_EQ(store.get(c.id), c.id == 3 ? items[1] : nullptr);
      EXPECT_EQ(store.conversation_items(1), items);
      EXPECT_EQ(store.get(3)->body, "kept");
      EXPECT_EQ(store.get(3)->revision, 0u);
    }
    for (std::uint64_t id = 10; id < 700; ++id) {  // past the first block
      store.upsert_filled(id, [&](TranscriptItem& it) {
        it.conversation = 2;
        it.extra.emplace<Small>(int(id));
      });
    }
    EXPECT_EQ(store.size(), 692u);
    EXPECT_EQ(store.conversation_items(2).size(), 690u);
    EXPECT_EQ(Counted::live, 692);
    EXPECT_EQ(store.get(1), items[0]);
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
}  // namespace hub
