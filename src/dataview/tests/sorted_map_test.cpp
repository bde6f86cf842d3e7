// The rows' sorted map against the standard ordered map, which stays the
// reference: after every operation both must hold the same entries in the
// same order, and every operation must answer the same.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/sorted_map.hpp"

namespace dataview {
namespace {

using Map = SortedMap<int>;
using Reference = std::map<std::string, int, std::less<>>;

std::vector<std::pair<std::string, int>> entries(const Map& m) { return {m.begin(), m.end()}; }
std::vector<std::pair<std::string, int>> entries(const Reference& m) { return {m.begin(), m.end()}; }

// Keys whose byte order differs from a signed-char or a length-first order,
// with an empty key, prefixes and an embedded NUL.
const std::vector<std::string>& keys() {
  static const std::vector<std::string> k = {
      "", "a", "ab", "abc", "b", "B", "\xff", "\x80z", "\x7f", std::string("a\0b", 3), std::string("a\0", 2), "zz", "c9", "c10",
  };
  return k;
}

// Random scripts over a few keys: each step one operation on both maps, with
// its answer and the whole content compared.
TEST(SortedMap, EveryOperationMatchesTheOrderedMap) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Map m;
    Reference ref;
    const auto& k = keys();
    for (int step = 0; step < 400; ++step) {
      const std::string& key = k[rng() % k.size()];
      const int value = static_cast<int>(rng() % 1000);
      const unsigned op = rng() % 9;
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << " op " << op);
      switch (op) {
        case 0: {
          auto [it, fresh] = m.emplace(key, value);
          auto [rit, rfresh] = ref.emplace(key, value);
          EXPECT_EQ(fresh, rfresh);
          EXPECT_EQ(it->first, rit->first);
          EXPECT_EQ(it->second, rit->second);
          break;
        }
        case 1: {
          auto [it, fresh] = m.insert_or_assign(key, value);
          auto [rit, rfresh] = ref.insert_or_assign(key, value);
          EXPECT_EQ(fresh, rfresh);
          EXPECT_EQ(it->second, rit->second);
          break;
        }
        case 2:
          m[std::string_view(key)] += value;
          ref[key] += value;
          break;
        case 3: {
          // A hint at a random place, right or wrong.
          const std::size_t at = m.empty() ? 0 : rng() % (m.size() + 1);
          auto it = m.emplace_hint(m.begin() + static_cast<std::ptrdiff_t>(at), key, value);
          auto rit = ref.emplace_hint(std::next(ref.begin(), static_cast<std::ptrdiff_t>(at)), key, value);
          EXPECT_EQ(it->first, rit->first);
          EXPECT_EQ(it->second, rit->second);
          break;
        }
        case 4: {
          auto it = m.emplace_hint(m.end(), key, value);
          auto rit = ref.emplace_hint(ref.end(), key, value);
          EXPECT_EQ(it->second, rit->second);
          break;
        }
        case 5:
          EXPECT_EQ(m.erase(key), ref.erase(key));
          break;
        case 6: {
          auto it = m.find(key);
          auto rit = ref.find(key);
          ASSERT_EQ(it == m.end(), rit == ref.end());
          if (it != m.end()) {
            auto next = m.erase(it);
            auto rnext = ref.erase(rit);
            ASSERT_EQ(next == m.end(), rnext == ref.end());
            if (next != m.end()) { EXPECT_EQ(next->first, rnext->first); }
          }
          break;
        }
        case 7: {
          auto [it, fresh] = m.try_emplace(key, value);
          auto [rit, rfresh] = ref.try_emplace(key, value);
          EXPECT_EQ(fresh, rfresh);
          EXPECT_EQ(it->second, rit->second);
          break;
        }
        default: {
          const auto lo = m.lower_bound(key);
          const auto rlo = ref.lower_bound(key);
          ASSERT_EQ(lo == m.end(), rlo == ref.end());
          if (lo != m.end()) { EXPECT_EQ(lo->first, rlo->first); }
          const auto hi = m.upper_bound(key);
          const auto rhi = ref.upper_bound(key);
          ASSERT_EQ(hi == m.end(), rhi == ref.end());
          if (hi != m.end()) { EXPECT_EQ(hi->first, rhi->first); }
          break;
        }
      }
      ASSERT_EQ(entries(m), entries(ref));
      for (const std::string& probe : k) {
        EXPECT_EQ(m.contains(probe), ref.contains(probe));
        EXPECT_EQ(m.count(std::string_view(probe)), ref.count(probe));
      }
    }
  }
}

// Bulk builds keep the first or the last item of a key, as a run of
// `emplace` or of `insert_or_assign` over the items would.
TEST(SortedMap, BulkBuildsKeepTheFirstOrTheLastOfAKey) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> items;
  };
  std::vector<std::pair<std::string, int>> reversed;
  for (int i = 3000; i > 0; --i) reversed.emplace_back("k" + std::to_string(i), i);
  std::vector<std::pair<std::string, int>> shuffled;
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) shuffled.emplace_back(keys()[rng() % keys().size()], i);
  const Case cases[] = {
      {"empty", {}},
      {"sorted", {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"reversed", reversed},
      {"repeats in order", {{"a", 1}, {"a", 2}, {"b", 3}, {"b", 4}, {"b", 5}}},
      {"repeats apart", {{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"a", 5}}},
      {"shuffled with repeats", shuffled},
  };
  for (const Case& c : cases) {
    Reference first;
    Reference last;
    for (const auto& [key, v] : c.items) {
      first.emplace(key, v);
      last.insert_or_assign(key, v);
    }
    auto items = c.items;
    EXPECT_EQ(entries(Map::from_items(std::move(items), Map::Keep::First)), entries(first)) << c.name;
    items = c.items;
    EXPECT_EQ(entries(Map::from_items(std::move(items), Map::Keep::Last)), entries(last)) << c.name;
    EXPECT_EQ(entries(Map(c.items.begin(), c.items.end())), entries(first)) << c.name;
  }
  // A list keeps the first of a key, as the ordered map's does.
  EXPECT_EQ(entries(Map{{"b", 1}, {"a", 2}, {"b", 3}}), entries(Reference{{"b", 1}, {"a", 2}, {"b", 3}}));
}

TEST(SortedMap, LooksUpByAnyTextAndComparesByContent) {
  const Map m{{"beta", 2}, {"alpha", 1}, {"gamma", 3}};
  const std::string owned = "beta";
  EXPECT_EQ(m.find("alpha")->second, 1);
  EXPECT_EQ(m.find(owned)->second, 2);
  EXPECT_EQ(m.find(std::string_view("gamma_x").substr(0, 5))->second, 3);
  EXPECT_EQ(m.find("delta"), m.end());
  EXPECT_EQ(m.at("gamma"), 3);
  EXPECT_THROW((void)m.at("delta"), std::out_of_range);
  EXPECT_EQ(m, (Map{{"alpha", 1}, {"beta", 2}, {"gamma", 3}}));
  EXPECT_NE(m, (Map{{"alpha", 1}, {"beta", 2}, {"gamma", 4}}));
  EXPECT_NE(m, (Map{{"alpha", 1}, {"beta", 2}}));
  // Reverse iteration runs from the largest key.
  EXPECT_EQ(m.rbegin()->first, "gamma");
}

// An owned key passed as an rvalue moves in; a key already present leaves
// the caller's value alone.
TEST(SortedMap, InsertionTakesOwnedKeysAndValues) {
  SortedMap<std::string> m;
  std::string key(40, 'k');
  std::string value(40, 'v');
  m.emplace(std::move(key), std::move(value));
  EXPECT_EQ(m.at(std::string(40, 'k')), std::string(40, 'v'));
  std::string again(40, 'w');
  const auto [it, fresh] = m.try_emplace(std::string(40, 'k'), std::move(again));
  EXPECT_FALSE(fresh);
  EXPECT_EQ(it->second, std::string(40, 'v'));
  EXPECT_EQ(again, std::string(40, 'w'));
}

}  // namespace
}  // namespace dataview
