#pragma once
// The issues panel under the card canvas: a summary strip of chips ("1
// error", "5 warnings", or "No issues") and a scrollable list of the
// derivation's issue groups, one heading per group and one clickable row
// per finding. Only the groups and rows inside the visible band are laid
// out; rows that stay in view keep their labels across scrolls. The groups
// themselves come ready from the derivation (`explorer_core::group_issues`,
// run on a worker); the panel only lays out, paints and hit-tests them.
// Frame thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "explorer-core/prepare.hpp"
#include "explorer/metrics.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"

namespace explorer {

struct IssueColours {
  ui_paint::Rgba neutral, error, warning;
};

class IssuesPanel {
 public:
  struct Chip {
    ui_core::Label label;
    std::uint8_t kind = 2;  // 0 warning, 1 error, 2 neither
    float width = 0;
  };
  struct RowLayout {
    std::size_t index = 0;
    ui_core::Label message;
    std::optional<ui_core::Label> detail;
    std::string id;
    float top = 0;
    float message_width = 0;
    bool broken = false;
    ui_paint::IconButton caption;  // rect and the hover / pressed / selected (active) / enabled marks
  };
  struct GroupLayout {
    std::size_t index = 0;
    ui_core::Label header;
    float header_top = 0;
    explorer_core::Severity severity = explorer_core::Severity::Warning;
    std::vector<RowLayout> rows;
  };

  // On adoption of a derivation: new groups, scrolled to the top, laid out
  // from nothing at the next rebuild. Answers the replaced report (the
  // caller may free it off the frame thread).
  explorer_core::IssueReport set_report(explorer_core::IssueReport report);
  // After a look change: chips and layout are built again.
  void restyle() { summary_built_ = false; }
  void rebuild(ui_core::FontSystem& fonts, const ExplorerMetrics& m);
  void paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const IssueColours& colours,
             const ui_paint::Palette& palette) const;
  void press(double x, double y);
  std::optional<std::string> take_row_hit(double x, double y);
  // Hover marks of the laid-out rows; answers whether one changed.
  bool hover(double x, double y);

  // The whole list's height (the explorer keeps `scroll` inside it).
  float content_height(const ExplorerMetrics& m) const;

  const explorer_core::IssueReport& report() const { return report_; }
  const std::vector<Chip>& chips() const { return chips_; }
  const std::vector<GroupLayout>& laid_out() const { return groups_; }
  // Labels made by rebuilds so far (the benchmark and tests count them).
  std::uint64_t labels_made() const { return labels_made_; }

  ui_paint::Rect rect;
  float scroll = 0;

 private:
  void build_chips(ui_core::FontSystem& fonts, const ExplorerMetrics& m);
  void lay_out(ui_core::FontSystem& fonts, const ExplorerMetrics& m, std::vector<GroupLayout> previous);

  explorer_core::IssueReport report_;
  std::vector<Chip> chips_;
  std::vector<GroupLayout> groups_;
  struct Key {
    ui_paint::Rect rect;
    float scroll = 0;
  };
  std::optional<Key> key_;
  bool summary_built_ = false;
  std::uint64_t labels_made_ = 0;
};

}  // namespace explorer
