/*
 * Moves edit steps between two stacks: record pushes or extends the top undo step, undo shifts it
 * to the redo stack and redo shifts it back. last_kind_ holds the kind a following edit may merge
 * with, and undo, redo and clear all reset it, so the next edit starts a new step.
 */
#include "text/history.hpp"

#include <algorithm>

namespace text {
namespace {

bool same_cursor(const text_engine::Cursor& a, const text_engine::Cursor& b) {
  // Affinity counts too, so the same index with another affinity ends a merge.
  return a.line == b.line && a.index == b.index && a.affinity == b.affinity;
}

}  // namespace

void History::record(std::vector<text_engine::ChangeItem> items, EditKind kind,
                     text_engine::Cursor cursor_before, text_engine::Cursor cursor_after) {
  // An empty change reached nothing: it must not cost the user the redo stack.
  if (items.empty()) return;
  redo_.clear();
  if (kind != EditKind::Other && last_kind_ == kind && !undo_.empty()) {
    HistoryGroup& top = undo_.back();
    const bool has_line_feed = std::any_of(items.begin(), items.end(), [](const auto& item) {
      return item.text.find('\n') != std::string::npos;
    });
    if (same_cursor(top.cursor_after, cursor_before) && !has_line_feed) {
      // Items stay in the order they were applied, which undo relies on; the step's cursor_before
      // stays that of its first edit.
      for (auto& item : items) top.items.push_back(std::move(item));
      top.cursor_after = cursor_after;
      return;
    }
  }
  undo_.push_back(HistoryGroup{std::move(items), cursor_before, cursor_after});
  // The 1001st step pushes out the oldest one.
  if (undo_.size() > kMaxUndo) undo_.erase(undo_.begin());
  if (kind == EditKind::Other) {
    last_kind_.reset();
  } else {
    last_kind_ = kind;
  }
}

std::optional<HistoryStep> History::undo() {
  last_kind_.reset();
  if (undo_.empty()) return std::nullopt;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  const HistoryGroup& group = redo_.back();
  HistoryStep step;
  step.cursor = group.cursor_before;
  step.change.items.reserve(group.items.size());
  // Later items may depend on earlier ones: after inserting "a" and then "b" behind it, "b" has to
  // go first for its recorded position to hold.
  for (auto it = group.items.rbegin(); it != group.items.rend(); ++it) {
    text_engine::ChangeItem inverse = *it;
    inverse.insert = !inverse.insert;
    step.change.items.push_back(std::move(inverse));
  }
  return step;
}

std::optional<HistoryStep> History::redo() {
  last_kind_.reset();
  if (redo_.empty()) return std::nullopt;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  const HistoryGroup& group = undo_.back();
  // The items are copied, since the group stays on the undo stack for the next undo.
  return HistoryStep{text_engine::Change{group.items}, group.cursor_after};
}

void History::clear() {
  undo_.clear();
  redo_.clear();
  last_kind_.reset();
}

}  // namespace text
