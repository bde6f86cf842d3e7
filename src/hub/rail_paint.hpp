#pragma once
// Painting of the hub's rows: the colour roles the hub widgets read from
// the palette's table style (`RowColours`, shared by the rail, the members
// panel, the header bar and the mention list), the rail's cell painter
// (`RailCellPainter`: folder and entry rows with their badges, avatars,
// presence and attention dots) and the avatar helpers. The attention panel
// is painted by `Rail::prepare_attention` / `Rail::paint_attention`
// (rail_paint.cpp). The painter pushes operations into the grid's paint
// list and shapes nothing; frame thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/model.hpp"
#include "hub/rail.hpp"
#include "table-ui/grid.hpp"
#include "table/style.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint_list.hpp"

namespace hub {

// The roles of the table style that the hub's rows and popups use.
struct RowColours {
  ui_paint::Rgba background, border, hover, text, strong_text, muted_text, secondary_text, accent, accent_text,
      badge, badge_text, folder_badge, folder_badge_text, guide, agent_square, initials_text, surface;
  std::array<ui_paint::Rgba, 6> avatars{};

  static RowColours of(const table::TableStyle& style);
};

// The grid caches one label per cell and text slot (the paint list's font
// byte, whose low bit asks for an underline): every text of a row takes its
// own even slot.
namespace text_slot {
inline constexpr std::uint8_t kName = 0, kGlyph = 2, kBadge = 4, kInitials = 6;
}

// The presence dot of a person, in the rail and the members panel alike:
// green when the person's first flag is set, light grey otherwise.
inline constexpr ui_paint::Rgba kPresenceOnline{48, 164, 108, 1};
inline constexpr ui_paint::Rgba kPresenceOffline{224, 225, 230, 1};

// The avatar key of a member reference (kind 1 is an agent, anything else a
// person) and its colour slot among six.
identity_core::Principal principal_of(std::int32_t kind, std::string_view key);
std::size_t avatar_slot(std::int32_t kind, std::string_view key);

namespace rail {
// (sum of `unread`, any `attention`) over every entry below a folder node.
std::pair<std::int64_t, bool> subtree_totals(const RailTree& tree, table::NodeId folder);
// The same with the walk's storage lent by the caller (a painter's frame
// allocates nothing).
std::pair<std::int64_t, bool> subtree_totals(const RailTree& tree, table::NodeId folder,
                                             std::vector<table::NodeId>& stack);
}  // namespace rail

namespace rows {
// 80 + (FNV-1a 64 of the text's bytes modulo 6); 85 for an empty text.
int avatar_colour_index(std::string_view text);
}  // namespace rows

class RailCellPainter final : public table::CellPainter {
 public:
  explicit RailCellPainter(const RailStyle& style) : style_(style) {}

  void paint(const table::CellContext& cell, ui_paint::Rect rect, ui_paint::PaintList& list) override;
  // Toggle (a press on the folder's caret) anywhere inside a folder row;
  // nothing otherwise.
  std::optional<table::CellAction> hit_test(const table::CellContext& cell, ui_paint::Rect rect, double x,
                                            double y) override;
  // The unread badge: the x left of it less `gap`, or `right` when none.
  float paint_badge(const RowColours& colours, ui_paint::Rect row, std::int64_t count, float right, bool folder,
                    ui_paint::PaintList& list) const;

  const RailStyle& style() const { return style_; }

 private:
  void paint_folder(const RailTree& tree, const table::CellContext& cell, const RowColours& c, ui_paint::Rect r,
                    ui_paint::PaintList& list) const;
  void paint_entry(const RailEntry& e, const RowColours& c, ui_paint::Rect r, ui_paint::PaintList& list) const;

  // An entry's initials and avatar colour slot, worked out once per name
  // and avatar key (ICU's case mapping and the avatar key's text would
  // otherwise allocate on every frame). Keyed by the text's hash, checked
  // against the text itself.
  struct CachedInitials {
    std::string name;
    std::string initials;
  };
  struct CachedSlot {
    std::int32_t kind = 0;
    std::string key;
    std::size_t slot = 0;
  };
  const std::string& initials_of(const std::string& name) const;
  std::size_t slot_of(const MemberRef& key) const;

  RailStyle style_;
  mutable std::vector<table::NodeId> walk_;  // subtree walks, kept between rows
  mutable std::unordered_map<std::uint64_t, CachedInitials> initials_;
  mutable std::unordered_map<std::uint64_t, CachedSlot> slots_;
};

}  // namespace hub
