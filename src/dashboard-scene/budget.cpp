#include "dashboard-scene/budget.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dashboard_scene::budget {
namespace {

float cost(const WorkCandidate& c) { return c.cost_ms > 0 ? c.cost_ms : 0.0f; }

// Stable, highest priority first; a NaN priority never compares greater.
// Insertion sort: groups are a few dozen cards at most, and std::stable_sort
// would allocate its buffer every frame.
void sort_by_priority(std::vector<std::size_t>& group, std::span<const WorkCandidate> cs) {
  for (std::size_t i = 1; i < group.size(); ++i) {
    std::size_t v = group[i], j = i;
    while (j > 0 && cs[v].priority > cs[group[j - 1]].priority) {
      group[j] = group[j - 1];
      --j;
    }
    group[j] = v;
  }
}

bool ordinary(const WorkCandidate& c) { return c.due && !c.glass && c.visible && c.gated; }

}  // namespace

void select_into(WorkSelection& out, std::span<const WorkCandidate> cs, std::size_t cursor, std::size_t k,
                 std::size_t glass_cap, float allowance_ms, std::optional<std::size_t> carried) {
  thread_local std::vector<std::size_t> group;
  const std::size_t n = cs.size();
  out.chosen.clear();
  out.cursor = cursor;
  out.carried.reset();
  double spent = 0;

  // 1. Glass group: first, by priority, outside the time budget.
  group.clear();
  for (std::size_t i = 0; i < n; ++i)
    if (cs[i].due && cs[i].glass && cs[i].visible) group.push_back(i);
  sort_by_priority(group, cs);
  for (std::size_t i = 0; i < std::min(glass_cap, group.size()); ++i) out.chosen.push_back(group[i]);

  // 2. Ordinary slots.
  if (n == 0 || k == 0) return;
  const std::size_t base_len = out.chosen.size();
  const std::size_t limit = base_len + k;
  const std::size_t start = cursor % n;
  auto picked_since = [&] { return out.chosen.size() != base_len; };

  // 3. The carried candidate, served first without a budget check.
  std::optional<std::size_t> taken;
  if (carried && *carried < n && ordinary(cs[*carried]) && !cs[*carried].ranked) {
    const std::size_t c = *carried;
    out.chosen.push_back(c);
    spent = cost(cs[c]);
    out.cursor = (c + 1) % n;
    taken = c;
  }

  // 4. Ranked group, in cyclic order from the cursor, by priority.
  group.clear();
  for (std::size_t step = 0; step < n; ++step) {
    std::size_t i = (start + step) % n;
    if (ordinary(cs[i]) && cs[i].ranked) group.push_back(i);
  }
  sort_by_priority(group, cs);
  const std::size_t room = limit - out.chosen.size();
  for (std::size_t j = 0; j < std::min(room, group.size()); ++j) {
    spent += cost(cs[group[j]]);
    if (picked_since() && spent > allowance_ms) return;
    out.chosen.push_back(group[j]);
  }
  if (out.chosen.size() >= limit) return;

  // 5. Nearest pick (only with two or more slots).
  std::optional<std::size_t> nearest;
  if (k >= 2) {
    float best = -std::numeric_limits<float>::infinity();
    std::optional<std::size_t> found;
    for (std::size_t step = 0; step < n; ++step) {
      std::size_t i = (start + step) % n;
      if (!ordinary(cs[i]) || cs[i].ranked || taken == i) continue;
      if (cs[i].priority > best) {
        best = cs[i].priority;
        found = i;
      }
    }
    if (found && (!picked_since() || spent + cost(cs[*found]) <= allowance_ms)) {
      out.chosen.push_back(*found);
      spent += cost(cs[*found]);
      nearest = found;
    }
  }

  // 6. Rotation from the cursor.
  bool rotated = false;
  for (std::size_t step = 0; step < n && out.chosen.size() < limit; ++step) {
    std::size_t i = (start + step) % n;
    if (!ordinary(cs[i]) || cs[i].ranked || nearest == i || taken == i) continue;
    spent += cost(cs[i]);
    if (picked_since() && spent > allowance_ms) {
      out.carried = i;
      break;
    }
    out.chosen.push_back(i);
    out.cursor = i + 1 == n ? 0 : i + 1;
    rotated = true;
  }

  // 7. A lone nearest pick moves the cursor only past the card whose turn
  // it was.
  if (nearest && !rotated) {
    for (std::size_t step = 0; step < n; ++step) {
      std::size_t i = (start + step) % n;
      if (!ordinary(cs[i]) || taken == i) continue;
      if (i == *nearest) out.cursor = (i + 1) % n;
      break;
    }
  }
}

WorkSelection select(std::span<const WorkCandidate> cs, std::size_t cursor, std::size_t k, std::size_t glass_cap,
                     float allowance_ms, std::optional<std::size_t> carried) {
  WorkSelection out;
  select_into(out, cs, cursor, k, glass_cap, allowance_ms, carried);
  return out;
}

bool has_work(std::span<const WorkCandidate> cs, bool rotation_open) {
  return std::any_of(cs.begin(), cs.end(), [&](const WorkCandidate& c) {
    return c.due && c.visible && (c.glass || (rotation_open && c.gated));
  });
}

}  // namespace dashboard_scene::budget
