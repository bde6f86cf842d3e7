#include "dashboard-scene/report.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/num.hpp"
#include "dashboard-scene/scene.hpp"

namespace dashboard_scene {

// ---- Statistics merge -------------------------------------------------------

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
  previews.insert(previews.end(), n.previews.begin(), n.previews.end());
  if (n.atlas_seen) {
    atlas_seen = true;
    mask_side = n.mask_side;
    colour_side = n.colour_side;
    cells = n.cells;
    parked = n.parked;
  }
}

void RenderWindowStats::merge(const RenderWindowStats& n) {
  for (std::size_t i = 0; i < latest.size(); ++i)
    if (n.latest[i]) latest[i] = n.latest[i];
  if (n.latest_after) latest_after = n.latest_after;
  if (n.latest_record) latest_record = n.latest_record;
  auto larger = [](std::optional<float>& a, const std::optional<float>& b) {
    if (b && (!a || *b > *a)) a = b;
  };
  larger(max_a, n.max_a);
  larger(max_b, n.max_b);
  counter = base::saturating_add(counter, n.counter);
  for (std::size_t i = 0; i < pair.size(); ++i) pair[i] = base::saturating_add(pair[i], n.pair[i]);
  for (std::size_t i = 0; i < quad.size(); ++i) quad[i] = base::saturating_add(quad[i], n.quad[i]);
  for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += n.sums[i];
  snapshots = n.snapshots;
  wide = n.wide;
  frames_merged = base::saturating_add(std::max(frames_merged, 1u), std::max(n.frames_merged, 1u));
  for (std::size_t i = 0; i < flagged.size(); ++i) {
    std::uint32_t mine = std::max(flagged[i], flagged_set[i] ? 1u : 0u);
    std::uint32_t theirs = std::max(n.flagged[i], n.flagged_set[i] ? 1u : 0u);
    flagged[i] = base::saturating_add(mine, theirs);
    flagged_set[i] = flagged_set[i] || n.flagged_set[i];
  }
  for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = flags[i] || n.flags[i];
}

// ---- Coalescing -------------------------------------------------------------

namespace {
void merge_keyed(std::vector<CardPlacement>& pending, std::vector<CardPlacement>&& newer) {
  for (CardPlacement& p : newer) {
    auto it = std::find_if(pending.begin(), pending.end(), [&](const CardPlacement& q) { return q.id == p.id; });
    if (it != pending.end())
      *it = p;
    else
      pending.push_back(p);
  }
}
}  // namespace

void RenderReport::merge_into(Pending& pending, RenderReport&& newer) {
  std::visit(
      [&](auto&& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, report::Value>) {
          if (!pending.value) {
            pending.value = std::move(r);
          } else {
            pending.value->value = r.value;
            pending.value->word = r.word;
            pending.value->flag = pending.value->flag | r.flag;
          }
        } else if constexpr (std::is_same_v<T, report::Text>) {
          pending.text = std::move(r);
        } else if constexpr (std::is_same_v<T, report::Placements>) {
          if (!pending.placements) {
            pending.placements = std::move(r);
          } else {
            auto& p = *pending.placements;
            merge_keyed(p.cards, std::move(r.cards));
            merge_keyed(p.previews, std::move(r.previews));
            p.requests.insert(p.requests.end(), r.requests.begin(), r.requests.end());
            p.values.insert(p.values.end(), r.values.begin(), r.values.end());
            p.flag = p.flag || r.flag;
          }
        } else if constexpr (std::is_same_v<T, report::Mark>) {
          pending.mark = r;
          pending.mark_present = true;
        } else if constexpr (std::is_same_v<T, report::Statistics>) {
          if (!pending.statistics)
            pending.statistics = std::move(r);
          else
            pending.statistics->stats.merge(r.stats);
        } else {
          if (!pending.flag)
            pending.flag = r;
          else
            pending.flag->flag = pending.flag->flag | r.flag;
        }
      },
      std::move(newer.payload));
}

std::vector<RenderReport> RenderReport::flush(Pending& pending, std::uint64_t window) {
  std::vector<RenderReport> out;
  if (pending.value) out.push_back({window, std::move(*pending.value)});
  if (pending.text) out.push_back({window, std::move(*pending.text)});
  if (pending.placements) out.push_back({window, std::move(*pending.placements)});
  if (pending.mark) out.push_back({window, *pending.mark});
  if (pending.statistics) out.push_back({window, std::move(*pending.statistics)});
  if (pending.flag) out.push_back({window, *pending.flag});
  pending = Pending{};
  return out;
}

std::vector<RenderReport> RenderReport::pending_for(std::uint64_t window, const report::Placements& lists,
                                                    std::optional<std::uint64_t> mark,
                                                    const RenderWindowStats& stats) {
  std::vector<RenderReport> out;
  out.push_back({window, lists});
  if (mark) out.push_back({window, report::Mark{*mark}});
  out.push_back({window, report::Statistics{stats}});
  return out;
}

// ---- Formatters -------------------------------------------------------------

std::string fmt_rate(bool present, double sum, double max, std::uint32_t count) {
  if (!present) return "-";
  if (count == 0) return "(no readings)";
  return fmt::format("{:.2f}/{:.2f} ms ({})", sum / count, max, count);
}

std::string fmt_pair(double sum, double max, std::uint32_t count) {
  if (count == 0) return "-";
  return fmt::format("{:.2f}/{:.2f} ({})", sum / count, max, count);
}

std::string fmt_pair_saturated(double sum, double max, std::uint32_t count, bool saturated) {
  std::string s = fmt_pair(sum, max, count);
  if (saturated) return fmt::format("{} SATURATED", s);
  return s;
}

std::string fmt_lead(double sum, double max, std::uint32_t count) {
  if (count == 0) return {};
  return fmt::format(" lead {:.2f}/{:.2f} ({})", sum / count, max, count);
}

std::string fmt_phase_delta(const std::array<std::uint64_t, 3>& now, const std::array<std::uint64_t, 3>& before) {
  std::array<std::uint64_t, 3> d{};
  bool grew = false;
  for (int i = 0; i < 3; ++i) {
    d[i] = now[i] > before[i] ? now[i] - before[i] : 0;
    grew = grew || d[i] > 0;
  }
  if (!grew) return {};
  return fmt::format(" [{} skipped, {} refused, {} inverted]", d[0], d[1], d[2]);
}

std::string describe_wakes(const std::array<std::uint64_t, 10>& counts) {
  std::string out;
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
