#pragma once
// The behaviour-tree node kinds the agent monitor's state chart knows: each
// kind's card label, icon and light and dark colour pairs. Built once per
// pane and moved into its `TreeChart`, which falls back to
// `NodeStyle::fallback` for any other kind. Pure.
#include <vector>

#include "treechart/chart.hpp"

namespace agent_pane {

// The 17 rows, in table order; fills are the cards' bodies, inks their
// edges and strong colours.
std::vector<treechart::NodeStyle> node_kind_styles();

}  // namespace agent_pane
