#pragma once
// Navigator rows: the explorer's left-hand tree of the asset library, built
// from the prepared rows (`NavRow`) by folder or by kind and filtered by the
// search text, plus the rebuild job that builds it off the frame thread and
// the cell painter that draws it (nav_painter.hpp).
//
// The builders are pure and run on a worker; the job gets owned snapshots
// of everything it reads (rows, skeleton, kind labels, search text, and the
// grid's collapsed set and selection with their generation), so it never
// reads view state the frame thread is changing. `NavRows` lives on the
// frame thread: it numbers rebuilds, submits them, and adopts only the
// result of the newest one.
//
// A row of the tree carries its `NavRow` (with the asset id) as its value,
// and the model records its grouping, so `row_at` never takes a path key
// apart: ids holding U+001F stay whole and a by-kind group is never taken
// for a folder.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "explorer-core/config.hpp"
#include "explorer-core/prepare.hpp"
#include "explorer/metrics.hpp"
#include "table/cell_value.hpp"
#include "table/rank.hpp"
#include "table/tree.hpp"
#include "table/view_state.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace explorer {

using explorer_core::NavRow;
using NavTree = table::Tree<NavRow>;

enum class NavGrouping : std::uint8_t { ByFolder = 0, ByKind = 1 };

// A built tree and how it was grouped; shared read-only once built.
struct NavModel {
  std::shared_ptr<const NavTree> tree;
  NavGrouping grouping = NavGrouping::ByFolder;
};

namespace nav {

inline constexpr std::string_view kOtherGroup = "Other";

// Trimmed of Unicode white space and case-folded (the rule every filter of
// the client shares).
std::string fold_search(std::string_view text);
// The row passes when its folded "folder/title" contains the folded search
// text; an empty folded text lets every row pass.
bool row_matches(const NavRow& row, std::string_view folded);
// A skeleton path stays when the folded search is empty or its folded text
// contains it. Takes the search text as typed.
bool folder_matches(std::string_view path, std::string_view search);
// Split at every "/", empty pieces dropped.
std::vector<std::string_view> segments(std::string_view path);
// The one column "id".
std::vector<table::ColumnSpec> columns();

std::unique_ptr<NavTree> group_by_kind(std::span<const NavRow* const> rows, const std::vector<std::string>& labels);
std::unique_ptr<NavTree> group_by_folder(std::span<const NavRow* const> rows, const std::vector<std::string>& skeleton,
                                         std::string_view search);

}  // namespace nav

// What a navigator row stands for.
struct NavTarget {
  enum class Kind : std::uint8_t { Node, Folder, KindGroup };
  Kind kind = Kind::Node;
  std::string text;  // the asset id, the "/"-joined folder path, or the kind label
  friend bool operator==(const NavTarget&, const NavTarget&) = default;
};
// None for the root or an id outside the tree.
std::optional<NavTarget> row_at(const NavModel& model, table::NodeId node);

// The grid's view state as the job may read it: copies, never references.
struct NavViewSnapshot {
  std::shared_ptr<const table::KeySet> collapsed;
  std::optional<std::string> selected;
  std::uint64_t generation = 0;  // the view state's generation at the copy
};

// The folded "folder/title" of every row of one row list, made once by the
// first rebuild that needs it and shared by every later one (a search
// rebuilds on every keystroke; the rows change only with a new derivation).
class FoldedRows {
 public:
  const std::vector<std::string>& get(const std::vector<NavRow>& rows) const;

 private:
  mutable std::once_flag once_;
  mutable std::vector<std::string> folded_;
};

struct NavRebuildInput {
  std::uint64_t generation = 0;
  std::shared_ptr<const std::vector<NavRow>> rows;
  std::shared_ptr<const FoldedRows> folded;  // of `rows`; none: fold here
  std::shared_ptr<const std::vector<std::string>> skeleton;
  std::shared_ptr<const std::vector<std::string>> kind_labels;
  std::string search;
  NavGrouping grouping = NavGrouping::ByFolder;
  NavViewSnapshot view;
};

struct NavRebuilt {
  std::uint64_t generation = 0;
  NavModel model;
  table::Rank rank;                       // the visible rows under the snapshot's collapsed set
  std::optional<table::NodeId> selected;  // the snapshot's selection, found in the new tree
  std::uint64_t view_generation = 0;
};

// The job's work; none when `current` has moved past the input's generation
// before the work starts (the newest rebuild overtook it).
std::optional<NavRebuilt> rebuild(const NavRebuildInput& input, const std::atomic<std::uint64_t>& current);

// The label of the rows' rebuild jobs on their lane: a newer rebuild takes
// the place of one still queued.
inline constexpr std::string_view kRebuildJobLabel = "project";

// The navigator's row half on the frame thread.
class NavRows {
 public:
  NavRows();
  ~NavRows();
  NavRows(const NavRows&) = delete;
  NavRows& operator=(const NavRows&) = delete;

  // Without a pool, rebuilds run inline in `prepare`; with one, on `lane`.
  void set_pool(std::optional<ui_shell::WorkerPool> pool, std::string lane);
  // The kind labels follow the configuration's `display` texts in kind
  // order; a change marks a rebuild.
  void apply_config(const explorer_core::ExplorerConfig& config);
  void set_rows(std::shared_ptr<const std::vector<NavRow>> rows, std::shared_ptr<const std::vector<std::string>> skeleton);
  void set_search(std::string text);
  void set_grouping(NavGrouping grouping);

  // Starts a rebuild when rows, skeleton, labels, search or grouping were
  // replaced or the view state moved on since the last one; answers whether
  // one was started.
  bool prepare(const table::ViewState& view);
  // Adopts the newest finished rebuild; older ones are retired unseen.
  // Answers whether a new model was adopted.
  bool adopt();

  const NavModel& model() const { return model_; }
  const std::optional<NavRebuilt>& shown() const { return shown_; }
  std::uint64_t generation() const { return generation_->load(std::memory_order_relaxed); }
  bool rebuild_running() const { return running_; }
  std::optional<NavTarget> row_at(table::NodeId node) const { return explorer::row_at(model_, node); }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> generation_;
  ui_shell::ResultMailbox<NavRebuilt> mailbox_;
  std::optional<ui_shell::WorkerPool> pool_;
  std::string lane_;
  std::shared_ptr<const std::vector<NavRow>> rows_;
  std::shared_ptr<const FoldedRows> folded_;
  std::shared_ptr<const std::vector<std::string>> skeleton_;
  std::shared_ptr<const std::vector<std::string>> kind_labels_;
  std::string search_;
  NavGrouping grouping_ = NavGrouping::ByFolder;
  bool dirty_ = true;
  bool running_ = false;
  std::optional<std::uint64_t> view_generation_;
  NavModel model_;
  std::optional<NavRebuilt> shown_;
};

}  // namespace explorer
