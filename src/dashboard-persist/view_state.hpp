#pragma once
// One user's personal overlay on one dashboard: divider fractions by pane
// path, the front tab of each panel, and each component's personal half.
//
// Pane paths are texts of the letters a and b that address a node of the
// layout tree from its root (the empty text is the root; a steps into a
// split's first child, b into its second).
//
// The personal halves are immutable shared texts: the copy of the workspace
// record handed to the record writer thread shares them with the frame
// thread's copy, which is safe because nobody changes a text once made.
#include <map>
#include <memory>
#include <string>

namespace dashboard_persist {

using SharedText = std::shared_ptr<const std::string>;

inline SharedText shared_text(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

struct DashboardViewState {
  std::map<std::string, float> fractions;      // pane path of a split → divider fraction
  std::map<std::string, std::string> selected;  // pane path of a panel → front tab's instance id
  std::map<std::string, SharedText> component;  // instance id → personal half as JSON text

  bool empty() const { return fractions.empty() && selected.empty() && component.empty(); }
  // Personal halves compare by text; a NaN fraction never equals anything.
  friend bool operator==(const DashboardViewState& x, const DashboardViewState& y);
};

}  // namespace dashboard_persist
