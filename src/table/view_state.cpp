/*
 * Records what a user has done to one grid and lets readers notice it through two counters and a
 * log. The setters advance generation_ along with the change they make; edits to the collapsed
 * keys also advance expansion_generation_ and, apart from rekey, log the key with its new
 * collapsed flag. set_expanded and toggle_expanded go through unique_collapsed before they touch
 * the set, so a handle given out earlier keeps its old contents. A reader that follows the log
 * calls take_changes and, when it gets none, has to read the whole set again.
 */
#include "table/view_state.hpp"

#include <atomic>

namespace table {

namespace {

// Every new state starts its counters 2^32 above the previous one, so two
// states never show the same generation unless one changed 2^32 times.
std::uint64_t next_seed() {
  // Relaxed order is enough: the atomic add alone gives callers on different threads different
  // seeds, and no other data is published with it.
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(std::uint64_t{1} << 32, std::memory_order_relaxed);
}

// `key` rewritten from `old_key` to `new_key` when it is old_key or lies
// below it, else none.
std::optional<std::string> rewrite(std::string_view key, std::string_view old_key, std::string_view new_key) {
  if (key == old_key) return std::string(new_key);
  // The separator check keeps keys apart that merely share a prefix. With `|` standing for the
  // separator, renaming "ab" to "x" turns "ab|c" into "x|c" and leaves "abc" alone.
  if (key.size() > old_key.size() && key.substr(0, old_key.size()) == old_key && key[old_key.size()] == kKeySeparator) {
    std::string k(new_key);
    k.append(key.substr(old_key.size()));
    return k;
  }
  return std::nullopt;
}

}  // namespace

ViewState::ViewState() : collapsed_(std::make_shared<KeySet>()) {
  generation_ = expansion_generation_ = next_seed();
}

ViewState ViewState::restore(KeySet collapsed, std::optional<std::string> selected, KeyMap<float> widths,
                             KeyMap<std::vector<std::string>> order,
                             std::optional<std::vector<std::string>> pivot_order) {
  // The default constructor supplies a fresh seed, so a reader that remembers another state's
  // generation sees the restored one as changed.
  ViewState s;
  s.collapsed_ = std::make_shared<KeySet>(std::move(collapsed));
  s.selected_ = std::move(selected);
  s.widths_ = std::move(widths);
  s.order_ = std::move(order);
  s.pivot_order_ = std::move(pivot_order);
  return s;
}

ViewState ViewState::with_pivot_widths(ViewState state, KeyMap<float> pivot_widths) {
  state.pivot_widths_ = std::move(pivot_widths);
  return state;
}

std::optional<float> ViewState::width(std::string_view key) const {
  auto it = widths_.find(key);
  return it == widths_.end() ? std::nullopt : std::optional<float>(it->second);
}

std::optional<float> ViewState::pivot_width(std::string_view key) const {
  auto it = pivot_widths_.find(key);
  return it == pivot_widths_.end() ? std::nullopt : std::optional<float>(it->second);
}

// Null means no order is stored, which is distinct from a stored empty list. The pointer leads
// into the map, so a later set_order for the same key changes the list behind it.
const std::vector<std::string>* ViewState::order(std::string_view key) const {
  auto it = order_.find(key);
  return it == order_.end() ? nullptr : &it->second;
}

KeySet& ViewState::unique_collapsed() {
  if (collapsed_.use_count() > 1) collapsed_ = std::make_shared<KeySet>(*collapsed_);
  return *collapsed_;
}

void ViewState::set_expanded(std::string_view key, bool expanded) {
  if (is_expanded(key) == expanded) return;
  KeySet& set = unique_collapsed();
  if (expanded) {
    // The find cannot miss: the early return has already dealt with keys that are expanded, so
    // this key is in the set.
    set.erase(set.find(key));
  } else {
    set.emplace(key);
  }
  bump_expansion();
  // The log holds the collapsed flag, the opposite of the parameter.
  changes_.emplace_back(std::string(key), !expanded);
}

bool ViewState::toggle_expanded(std::string_view key) {
  KeySet& set = unique_collapsed();
  auto it = set.find(key);
  bool collapsed_after;
  if (it != set.end()) {
    set.erase(it);
    collapsed_after = false;
  } else {
    set.emplace(key);
    collapsed_after = true;
  }
  bump_expansion();
  changes_.emplace_back(std::string(key), collapsed_after);
  return !collapsed_after;
}

std::optional<std::vector<std::pair<std::string, bool>>> ViewState::take_changes() {
  std::optional<std::vector<std::pair<std::string, bool>>> out;
  if (changes_complete_) out = std::move(changes_);
  // A moved-from vector has unspecified contents, so it is cleared even after the move.
  changes_.clear();
  changes_complete_ = true;
  return out;
}

void ViewState::rekey(std::string_view old_key, std::string_view new_key) {
  if (old_key == new_key) return;
  bump_expansion();
  changes_.clear();
  // The log has no entry for a rename, so it is marked incomplete and the next take_changes
  // returns none.
  changes_complete_ = false;
  auto set = std::make_shared<KeySet>();
  set->reserve(collapsed_->size());
  for (const std::string& k : *collapsed_) {
    if (auto r = rewrite(k, old_key, new_key)) {
      // If the rewritten key is already in the new set, the insert drops it and the two nodes
      // share one entry.
      set->insert(std::move(*r));
    } else {
      set->insert(k);
    }
  }
  collapsed_ = std::move(set);
  if (selected_) {
    if (auto r = rewrite(*selected_, old_key, new_key)) selected_ = std::move(*r);
  }
  if (cell_range_) {
    if (auto r = rewrite(cell_range_->anchor_row, old_key, new_key)) cell_range_->anchor_row = std::move(*r);
    if (auto r = rewrite(cell_range_->focus_row, old_key, new_key)) cell_range_->focus_row = std::move(*r);
  }
}

void ViewState::select_row(std::optional<std::string> key) {
  selected_ = std::move(key);
  // Row and cell selection exclude each other; select_cell clears the row in turn.
  cell_range_.reset();
  bump();
}

void ViewState::select_cell(std::string row, std::string column) {
  cell_range_ = CellRange{row, column, row, column};
  selected_.reset();
  bump();
}

void ViewState::extend_cell_selection(std::string row, std::string column) {
  if (!cell_range_) {
    select_cell(std::move(row), std::move(column));
    return;
  }
  if (cell_range_->focus_row == row && cell_range_->focus_column == column) return;
  cell_range_->focus_row = std::move(row);
  cell_range_->focus_column = std::move(column);
  bump();
}

void ViewState::set_width(std::string key, float width) {
  widths_.insert_or_assign(std::move(key), width);
  bump();
}

void ViewState::remove_width(std::string_view key) {
  auto it = widths_.find(key);
  if (it == widths_.end()) return;
  widths_.erase(it);
  bump();
}

void ViewState::set_pivot_width(std::string key, float width) {
  pivot_widths_.insert_or_assign(std::move(key), width);
  bump();
}

void ViewState::set_order(std::string key, std::vector<std::string> children) {
  order_.insert_or_assign(std::move(key), std::move(children));
  bump();
}

void ViewState::set_pivot_order(std::optional<std::vector<std::string>> order) {
  pivot_order_ = std::move(order);
  bump();
}

}  // namespace table
