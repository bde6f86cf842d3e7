#pragma once
// Undo and redo record of one text editor.
//
// Keeps the text engine's change records grouped into undo steps: typing
// runs and backspace runs merge into one step while they continue where the
// step ended; every other edit is a step of its own. Undo hands back the
// inverse change (items reversed, insert flags flipped) with the cursor from
// before the step; redo hands back the step as recorded with the cursor after
// it. At most `kMaxUndo` steps are held. Plain value inside its editor, frame
// thread only; it never touches the buffer itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "text-engine/editor.hpp"

namespace text {

enum class EditKind : std::uint8_t {
  Typing = 0,  // one character other than a line feed
  Delete = 1,  // backspace, also over a selection
  Other = 2,   // everything else; never merges
};

struct HistoryGroup {
  std::vector<text_engine::ChangeItem> items;
  text_engine::Cursor cursor_before;
  text_engine::Cursor cursor_after;
};

// What undo or redo asks the editor to apply, and where the cursor goes.
struct HistoryStep {
  text_engine::Change change;
  text_engine::Cursor cursor;
};

class History {
 public:
  static constexpr std::size_t kMaxUndo = 1000;

  void record(std::vector<text_engine::ChangeItem> items, EditKind kind,
              text_engine::Cursor cursor_before, text_engine::Cursor cursor_after);
  std::optional<HistoryStep> undo();
  std::optional<HistoryStep> redo();
  void clear();
  // The editor calls this on every cursor move, click or selection so that
  // the next edit starts a new step.
  void reset_last_kind() { last_kind_.reset(); }

  std::optional<EditKind> last_kind() const { return last_kind_; }
  std::size_t undo_size() const { return undo_.size(); }
  std::size_t redo_size() const { return redo_.size(); }
  const std::vector<HistoryGroup>& undo_groups() const { return undo_; }

 private:
  std::vector<HistoryGroup> undo_;  // oldest first
  std::vector<HistoryGroup> redo_;
  std::optional<EditKind> last_kind_;
};

}  // namespace text
