#pragma once
// The user state of one grid: collapsed nodes, selection, column widths and
// orders, with change counters and an expand/collapse change log.
//
// Owned by the pane (or the grid) on the UI thread. The collapsed-key set is
// the one part shared across threads: other holders keep a read-only
// reference (row builds on workers), and the owner copies the set before
// changing it whenever it is shared. Keys are path keys compared bytewise.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "table/tree.hpp"

namespace table {

using KeySet = std::unordered_set<std::string, StringHash, std::equal_to<>>;
template <class V>
using KeyMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

struct CellRange {
  std::string anchor_row;
  std::string anchor_column;
  std::string focus_row;
  std::string focus_column;
  friend bool operator==(const CellRange&, const CellRange&) = default;
};

class ViewState {
 public:
  ViewState();
  static ViewState restore(KeySet collapsed, std::optional<std::string> selected, KeyMap<float> widths,
                           KeyMap<std::vector<std::string>> order, std::optional<std::vector<std::string>> pivot_order);
  static ViewState with_pivot_widths(ViewState state, KeyMap<float> pivot_widths);

  // --- queries ---
  bool is_expanded(std::string_view key) const { return !collapsed_->contains(key); }
  std::optional<float> width(std::string_view key) const;
  std::optional<float> pivot_width(std::string_view key) const;
  const std::vector<std::string>* order(std::string_view key) const;

  // A shared read-only handle on the collapsed keys (for background builds
  // and Rank::build); later changes here never show through it.
  std::shared_ptr<const KeySet> collapsed() const { return collapsed_; }
  const KeySet& collapsed_keys() const { return *collapsed_; }
  const std::optional<std::string>& selected() const { return selected_; }
  const std::optional<CellRange>& cell_range() const { return cell_range_; }
  const KeyMap<float>& widths() const { return widths_; }
  const KeyMap<float>& pivot_widths() const { return pivot_widths_; }
  const KeyMap<std::vector<std::string>>& orders() const { return order_; }
  const std::optional<std::vector<std::string>>& pivot_order() const { return pivot_order_; }
  std::uint64_t generation() const { return generation_; }
  std::uint64_t expansion_generation() const { return expansion_generation_; }
  bool changes_complete() const { return changes_complete_; }

  // --- changes ---
  void set_expanded(std::string_view key, bool expanded);
  bool toggle_expanded(std::string_view key);
  // The log since the last call when it is complete, else none; always
  // leaves an empty, complete log.
  std::optional<std::vector<std::pair<std::string, bool>>> take_changes();
  void rekey(std::string_view old_key, std::string_view new_key);
  void select_row(std::optional<std::string> key);
  void select_cell(std::string row, std::string column);
  void extend_cell_selection(std::string row, std::string column);
  void set_width(std::string key, float width);
  void remove_width(std::string_view key);
  void set_pivot_width(std::string key, float width);
  void set_order(std::string key, std::vector<std::string> children);
  void set_pivot_order(std::optional<std::vector<std::string>> order);

 private:
  KeySet& unique_collapsed();
  void bump() { ++generation_; }
  void bump_expansion() {
    ++generation_;
    ++expansion_generation_;
  }

  std::shared_ptr<KeySet> collapsed_;
  std::vector<std::pair<std::string, bool>> changes_;
  bool changes_complete_ = true;
  std::optional<std::string> selected_;
  std::optional<CellRange> cell_range_;
  KeyMap<float> widths_;
  KeyMap<float> pivot_widths_;
  KeyMap<std::vector<std::string>> order_;
  std::optional<std::vector<std::string>> pivot_order_;
  std::uint64_t generation_ = 0;
  std::uint64_t expansion_generation_ = 0;
};

}  // namespace table
