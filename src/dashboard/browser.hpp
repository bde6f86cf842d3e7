#pragma once
// The dashboard browser's listing model: the rows the document host hands
// over, the "Yours" and "Shared with you" groups, the search filter and the
// "just show mine" switch, the sort, the selection and its keyboard moves,
// the two grids (dashboards and the selected one's versions) with their
// cell painters, and the bookkeeping that asks the host for versions
// through the action queue.
//
// One `Browser` lives in the browser window's state; the frame thread alone
// touches it. It never talks to the store: what it needs it queues as a
// `BrowserAction`, and the host answers through `set_listing` and
// `set_versions`. Every listing text is lower-cased once when the listing
// arrives, never per comparison or per keystroke.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "table-ui/grid.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/editor.hpp"

namespace dashboard {

// The outline of a dashboard's docking layout.
struct PreviewNode {
  struct Split {
    std::uint8_t axis = 0;  // non-zero: side by side (splits the width)
    float fraction = 0.5f;
    std::shared_ptr<const PreviewNode> a;
    std::shared_ptr<const PreviewNode> b;
  };
  struct Panel {
    std::uint32_t tabs = 0;
  };
  std::variant<Split, Panel> v;
};

struct PreviewState {
  struct Loading {};
  struct Ready {
    std::shared_ptr<const PreviewNode> skeleton;  // may be null
    std::uint64_t picture = 0;
  };
  struct SkeletonOnly {
    std::shared_ptr<const PreviewNode> skeleton;
  };
  struct Unavailable {};
  std::variant<Loading, Ready, SkeletonOnly, Unavailable> v;
};

struct BrowserRow {
  std::optional<std::uint64_t> avatar_key;
  std::string id;
  std::string name;
  std::string owner_label;
  std::string description;
  std::string modified_text;  // "2024-03-05 14:07", UTC
  PreviewState preview;
  std::uint64_t modified_ms = 0;
  std::uint32_t latest = 0;
  std::uint8_t visibility = 0;  // 0 private, 1 organisation
  bool mine = false;
  bool open = false;
  bool owner_has_image = false;
};

struct VersionRow {
  std::optional<std::uint64_t> avatar_key;
  std::string author_label;
  std::string saved_text;
  std::uint32_t version = 0;
  bool author_has_image = false;
};

struct BrowserAction {
  enum class Kind : std::uint8_t { Open, LoadData, LoadVersions, Restore, Rename, Describe, Share, Delete };
  Kind kind = Kind::Open;
  std::string id;
  std::uint32_t version = 0;  // Restore only
  friend bool operator==(const BrowserAction&, const BrowserAction&) = default;
};

// The browser's sizes, derived from the look (defaults: the standard look).
struct BrowserMetrics {
  float text_size = 13, line_height = 18, small_text_size = 12, small_line_height = 17;
  float inset = 12;
  float title_row_height = 34;
  float search_row_height = 30;
  float header_height = 30;
  float row_height = 42;
  float footer_height = 46;
  float versions_row_height = 26;
};

inline constexpr std::string_view kGroupMine = "Yours";
inline constexpr std::string_view kGroupShared = "Shared with you";
inline constexpr char kKeySeparator = '\x1f';

// Cell painter ids of the browser's grids.
inline constexpr std::uint16_t kNamePainter = table::kTreePainter;
inline constexpr std::uint16_t kPersonPainter = 16;
inline constexpr std::uint16_t kIconTextPainter = 17;
inline constexpr std::uint16_t kLinkPainter = 18;
// What a hit on a Version cell's text reports.
inline constexpr std::uint32_t kVersionLink = 1;

class VersionsList {
 public:
  VersionsList();
  void begin_loading(std::string_view id);
  void set_versions(std::string_view id, std::vector<VersionRow> versions, bool mine);
  void apply_event(const table::TableEvent& event);
  void clear();

  table::Table grid;
  std::string dashboard;
  bool has_selection = false;
  std::uint32_t selected_version = 0;
  std::uint32_t latest = 0;
  bool mine = false;
  bool loading = false;
  bool loaded = false;
  float row_height = 26, header_height = 28, text_size = 13;
  std::size_t row_count() const { return rows_; }

 private:
  std::size_t rows_ = 0;
};

class Browser {
 public:
  enum class SortColumn : std::uint8_t { Name, Owner, Modified, Sharing };

  explicit Browser(text_engine::FontSystem& fonts);

  // --- Fed by the host.
  void set_listing(std::vector<BrowserRow> rows);
  void set_versions(std::string_view id, std::vector<VersionRow> versions);
  void select_by_id(std::string_view id);

  // --- Input.
  void move_selection(int step);
  void insert_search_text(std::string_view text);
  void set_just_mine(bool on);
  void apply_grid_event(const table::TableEvent& event);
  void set_strip_expanded(bool expanded);
  bool strip_expanded() const { return strip_expanded_; }
  // Enter: queues `Open` for the selected dashboard.
  void open_selected();
  std::optional<BrowserAction> take_action();

  // --- Steps the drawer runs.
  void sync_search();
  void rebuild_rows();
  void sync_versions();
  bool compare_rows(std::size_t a, std::size_t b) const;  // a before b (indices into `rows`)
  bool matches_search(std::size_t row) const;

  const std::vector<BrowserRow>& rows() const { return rows_; }
  const BrowserRow* row_by_id(std::string_view id) const;
  const std::string& filter() const { return filter_; }
  bool just_mine() const { return just_mine_; }
  SortColumn sort_column() const { return sort_column_; }
  bool ascending() const { return ascending_; }
  const std::optional<std::string>& selected() const { return selected_; }
  const std::vector<std::pair<bool, std::string>>& order() const { return order_; }
  const std::optional<std::pair<std::string, std::uint32_t>>& requested() const { return requested_; }

  text_engine::FontSystem& fonts;
  ui_core::TextInput search;
  table::Table list;
  VersionsList versions;
  BrowserMetrics metrics;
  float caret_phase = 0;

 private:
  // Each row's name, owner label and description, lower-cased once.
  struct Folded {
    std::string name, owner, description;
  };
  static std::string row_key(const BrowserRow& row);
  void select(std::string id);

  std::vector<BrowserRow> rows_;
  std::vector<Folded> folded_;
  std::string filter_;
  std::string folded_filter_;
  bool just_mine_ = false;
  SortColumn sort_column_ = SortColumn::Name;
  bool ascending_ = true;
  std::optional<std::string> selected_;
  std::vector<std::pair<bool, std::string>> order_;
  std::optional<std::pair<std::string, std::uint32_t>> requested_;
  bool strip_expanded_ = true;
  std::deque<BrowserAction> actions_;
};

}  // namespace dashboard
