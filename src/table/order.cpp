#include "table/order.hpp"

#include <algorithm>
#include <numeric>

#include "base/num.hpp"
#include "perf/perf.hpp"

namespace table::order {

std::size_t frozen_column_count(bool pinning, std::size_t pinned, std::span<const HeaderTree::LeafLayout> columns,
                                const HeaderTree& header) {
  if (!pinning) return 0;
  auto [stopped, plain] = leading_plain_columns(columns, 0, header, 0);
  (void)stopped;
  return std::min(pinned, plain);
}

std::vector<std::size_t> column_paint_order(std::span<const HeaderTree::LeafLayout> columns,
                                            const std::unordered_set<NodeId>& dragged, std::size_t frozen) {
  std::vector<std::size_t> idx(columns.size());
  std::iota(idx.begin(), idx.end(), 0);
  auto key = [&](std::size_t i) { return (dragged.contains(columns[i].leaf) ? 2 : 0) + (i < frozen ? 1 : 0); };
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return idx;
}

std::vector<NodeId> header_paint_order(const HeaderTree& header, const std::unordered_set<NodeId>& dragged) {
  std::vector<NodeId> ids;
  for (NodeId i = 1; i < header.nodes.size(); ++i) ids.push_back(i);
  std::stable_partition(ids.begin(), ids.end(), [&](NodeId n) { return !dragged.contains(n); });
  return ids;
}

std::vector<NodeId> fit_request_order(const HeaderTree& header, const std::optional<std::vector<NodeId>>& requested) {
  const std::vector<NodeId> leaves = header.leaves();
  if (!requested) return leaves;
  std::vector<NodeId> out;
  for (NodeId id : leaves)
    if (std::find(requested->begin(), requested->end(), id) != requested->end()) out.push_back(id);
  return out;
}

void prepare_fit_requests(std::vector<FitTextRequest>& requests) {
  auto cmp = [](const FitTextRequest& a, const FitTextRequest& b) {
    if (auto c = a.text <=> b.text; c != 0) return c;
    if (auto c = a.weight <=> b.weight; c != 0) return c;
    if (auto c = base::total_cmp(a.font_size, b.font_size); c != 0) return c;
    if (auto c = base::total_cmp(a.line_height, b.line_height); c != 0) return c;
    return base::total_cmp(a.max_width, b.max_width);
  };
  std::stable_sort(requests.begin(), requests.end(),
                   [&](const FitTextRequest& a, const FitTextRequest& b) { return cmp(a, b) < 0; });
  requests.erase(std::unique(requests.begin(), requests.end(),
                             [&](const FitTextRequest& a, const FitTextRequest& b) { return cmp(a, b) == 0; }),
                 requests.end());
  perf::sample("fit.requested", 1);
}

}  // namespace table::order
