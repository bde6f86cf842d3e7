#pragma once
// The work budget: which of the competing cards get their recording work
// this frame. A pure function over candidates with three limits: K ordinary
// slots (nearest first, then a rotating cursor), G glass slots served first
// and outside the time budget, and a time allowance in ms; a card refused by
// the allowance is carried and served first next frame.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dashboard_scene::budget {

struct WorkCandidate {
  float priority = 0;  // higher first among equals of a group
  float cost_ms = 0;   // negative counts as 0
  bool due = false;
  bool glass = false;
  bool ranked = false;
  bool visible = false;
  bool gated = false;
};

struct WorkSelection {
  std::vector<std::size_t> chosen;  // in the order the work is to be done
  std::size_t cursor = 0;
  std::optional<std::size_t> carried;
};

WorkSelection select(std::span<const WorkCandidate> candidates, std::size_t cursor, std::size_t k,
                     std::size_t glass_cap, float allowance_ms, std::optional<std::size_t> carried);
// Into a caller-kept selection (its list's storage reused).
void select_into(WorkSelection& out, std::span<const WorkCandidate> candidates, std::size_t cursor, std::size_t k,
                 std::size_t glass_cap, float allowance_ms, std::optional<std::size_t> carried);

// Some candidate is due and visible and either glass or, with the rotation
// open, gated.
bool has_work(std::span<const WorkCandidate> candidates, bool rotation_open);

}  // namespace dashboard_scene::budget
