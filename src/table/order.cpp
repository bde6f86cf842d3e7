/*
 * Works out how many columns stay frozen, the order header cells paint in, and which text runs a
 * column fit measures. Results follow the header's current leaves or node ids, so stale ids in a
 * request or drag set have no effect.
 */
#include "table/order.hpp"

#include <algorithm>

#include "base/num.hpp"

namespace table::order {

std::size_t frozen_column_count(std::uint64_t pinned, std::span<const NodeId> leaves, const HeaderTree& header) {
  if (pinned == 0) return 0;
  const std::size_t plain = leading_plain_columns(leaves, 0, header, 0).second;
  // The minimum is taken in 64 bits before narrowing, so a huge setting is not cut short. Pinning
  // 3 with the leaves label, column, pivot cell freezes 2.
  return static_cast<std::size_t>(std::min<std::uint64_t>(pinned, plain));
}

void header_paint_order(const HeaderTree& header, const std::unordered_set<NodeId>& dragged,
                        std::vector<NodeId>& out) {
  out.clear();
  for (NodeId n = 1; n < header.nodes.size(); ++n) out.push_back(n);
  // Dragged cells end up last and so paint over the others.
  if (!dragged.empty())
    stable_order(out, [&](NodeId a, NodeId b) { return !dragged.contains(a) && dragged.contains(b); });
}

std::vector<NodeId> fit_request_order(const HeaderTree& header, const std::optional<std::vector<NodeId>>& requested) {
  const std::vector<NodeId> leaves = header.leaves();
  if (!requested) return leaves;
  std::vector<NodeId> out;
  for (NodeId id : leaves)
    if (std::find(requested->begin(), requested->end(), id) != requested->end()) out.push_back(id);
  return out;
}

void prepare_fit_requests(std::vector<TextMeasure>& requests) {
  auto cmp = [](const TextMeasure& a, const TextMeasure& b) {
    if (auto c = a.text <=> b.text; c != 0) return c;
    if (auto c = a.weight <=> b.weight; c != 0) return c;
    if (auto c = base::total_cmp(a.font_size, b.font_size); c != 0) return c;
    if (auto c = base::total_cmp(a.line_height, b.line_height); c != 0) return c;
    return base::total_cmp(a.extra, b.extra);
  };
  std::stable_sort(requests.begin(), requests.end(),
                   [&](const TextMeasure& a, const TextMeasure& b) { return cmp(a, b) < 0; });
  // unique drops only neighbouring repeats, so it must follow the sort and use the same
  // comparison.
  requests.erase(std::unique(requests.begin(), requests.end(),
                             [&](const TextMeasure& a, const TextMeasure& b) { return cmp(a, b) == 0; }),
                 requests.end());
}

}  // namespace table::order
