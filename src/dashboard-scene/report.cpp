/*
 * Folds newer render figures into older ones and turns sums, maxima and counts into short pieces
 * of text. Merge order matters, because previews and atlas readings are replaced by the later
 * argument while the other figures add up. The formatters keep no state: those that print a mean
 * take the raw sum and divide it themselves, after ruling out a zero count.
 */
#include "dashboard-scene/report.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "dashboard-scene/scene.hpp"

namespace dashboard_scene {

// ---- Statistics merge -------------------------------------------------------

namespace {
// A preview whose key is already listed takes the newer figures in place;
// the others are appended in their order.
void merge_keyed(std::vector<CardPlacement>& pending, const std::vector<CardPlacement>& newer) {
  for (const CardPlacement& p : newer) {
    // The search also covers entries appended by this loop, so a key repeated within `newer` still
    // ends up once, with its last figures.
    auto it = std::find_if(pending.begin(), pending.end(), [&](const CardPlacement& q) { return q.id == p.id; });
    if (it != pending.end())
      *it = p;
    else
      pending.push_back(p);
  }
}
}  // namespace

void RenderFigures::add(const RenderFigures& n) {
  rebuilds += n.rebuilds;
  deferred += n.deferred;
  lod_rasters += n.lod_rasters;
  lod_ms += n.lod_ms;
  thumbnails += n.thumbnails;
  flat_builds += n.flat_builds;
  flat_build_ms += n.flat_build_ms;
  rung_misses += n.rung_misses;
  glyphs_landed += n.glyphs_landed;
  worker_us += n.worker_us;
  evictions += n.evictions;
  refused += n.refused;
  merge_keyed(previews, n.previews);
  // Figures that never read the atlas hold zeros here; copying them unguarded would wipe the last
  // real reading.
  if (n.atlas_seen) {
    atlas_seen = true;
    mask_side = n.mask_side;
    colour_side = n.colour_side;
    cells = n.cells;
    parked = n.parked;
  }
}

// ---- Formatters -------------------------------------------------------------

std::string fmt_rate(bool present, double sum, double max, std::uint32_t count) {
  // Absence is tested first, so "-" stays distinct from a source that is present but has no
  // readings.
  if (!present) return "-";
  if (count == 0) return "(no readings)";
  return fmt::format("{:.2f}/{:.2f} ms ({})", sum / count, max, count);
}

std::string fmt_pair(double sum, double max, std::uint32_t count) {
  if (count == 0) return "-";
  return fmt::format("{:.2f}/{:.2f} ({})", sum / count, max, count);
}

std::string fmt_pair_saturated(double sum, double max, std::uint32_t count, bool saturated) {
  // With a zero count and the flag set this yields "- SATURATED".
  std::string s = fmt_pair(sum, max, count);
  if (saturated) return fmt::format("{} SATURATED", s);
  return s;
}

std::string fmt_lead(double sum, double max, std::uint32_t count) {
  // Empty rather than "-", and the text below starts with a space, so the result can be appended
  // directly.
  if (count == 0) return {};
  return fmt::format(" lead {:.2f}/{:.2f} ({})", sum / count, max, count);
}

std::string fmt_phase_delta(const std::array<std::uint64_t, 3>& now, const std::array<std::uint64_t, 3>& before) {
  std::array<std::uint64_t, 3> d{};
  bool grew = false;
  for (int i = 0; i < 3; ++i) {
    // The counters are unsigned: a drop from 7 to 5 would wrap to a huge number, so it counts as
    // 0.
    d[i] = now[i] > before[i] ? now[i] - before[i] : 0;
    grew = grew || d[i] > 0;
  }
  if (!grew) return {};
  // From {4, 2, 0} to {6, 2, 1} this gives " [2 skipped, 0 refused, 1 inverted]".
  return fmt::format(" [{} skipped, {} refused, {} inverted]", d[0], d[1], d[2]);
}

std::string describe_wakes(const std::array<std::uint64_t, 10>& counts) {
  std::string out;
  // Slot i belongs to `kChannelNames[i]`; both arrays have ten entries, so their order must stay
  // in step.
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (counts[i] != 0) fmt::format_to(std::back_inserter(out), " | live.desc.{} {}", kChannelNames[i], counts[i]);
  return out;
}

std::string fmt_overlay_stat(double cyl_sum, double cyl_max, std::uint32_t cyl_count, double ovl_sum, double ovl_max,
                             std::uint32_t ovl_count) {
  std::string out;
  if (cyl_count != 0)
    fmt::format_to(std::back_inserter(out), " {} {:.2f}/{:.2f} ({})", "cyl", cyl_sum / cyl_count, cyl_max, cyl_count);
  if (ovl_count != 0)
    fmt::format_to(std::back_inserter(out), " {} {:.2f}/{:.2f} ({})", "ovl", ovl_sum / ovl_count, ovl_max, ovl_count);
  return out;
}

}  // namespace dashboard_scene
