#pragma once
// `HeaderBar`: the strip across the hub pane's three columns. Over the rail
// the caption "Channels"; over the transcript the selected conversation's
// title, a stack of member avatars (at most nine, then "+n") and a pill with
// the number of agents; over the side panel, when open, the caption
// "Members" and a close button. The pane feeds it on every adopted view
// (`set_members`, `set_title`), lays it out (`layout`), paints it (`paint`)
// and asks it for hit rectangles (`title_rect`, `members_rect`). A plain
// value of the pane on the frame thread; it keeps no font system.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hub/model.hpp"
#include "table/style.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"

namespace hub {

// The look values the header bar reads.
struct HeaderMetrics {
  float avatar_size = 24;  // C: the avatar tiles and the agent pill
  float caption_size = 15, caption_line = 21;  // captions and title
  float small_size = 13, small_line = 18;      // the agent count
  float inset = 14;
  float close_size = 24, close_margin = 8;
  float gap = 6, icon_size = 12;  // from the rail style
  friend bool operator==(const HeaderMetrics&, const HeaderMetrics&) = default;
};

struct AvatarSource {
  identity_core::AvatarKey key;
  std::string name;
  std::optional<identity_core::AvatarKey> picture;
  friend bool operator==(const AvatarSource&, const AvatarSource&) = default;
};

struct AvatarTile {
  ui_core::Label initials;
  std::size_t slot = 0;  // 0..5
  std::optional<identity_core::AvatarKey> picture;
};

// The shown people: nine tiles at most, a tenth slot for the rest.
inline constexpr std::size_t kHeaderTiles = 9;
inline constexpr std::uint8_t kNoTitle = 255;

struct HeaderColours {
  ui_paint::Rgba rail_header, header, rule, pill_fill, pill_outline, text, hover, icon, default_avatar, initials;
  std::array<ui_paint::Rgba, 6> avatars{};
};

struct HeaderBar {
  std::optional<ui_core::Label> rail_caption;   // "Channels"
  std::optional<ui_core::Label> panel_caption;  // "Members"
  std::optional<ui_core::Label> title_label;
  std::optional<ui_core::Label> more_label;    // "+n" beyond nine
  std::optional<ui_core::Label> agents_label;  // the agent count
  std::vector<AvatarSource> tile_sources;      // the people, in member order
  std::vector<AvatarTile> tiles;
  std::optional<std::string> title_text;
  std::uint64_t agent_count = 0;
  std::uint64_t laid_out_count = 0;
  HeaderColours colours;
  bool metrics_cached = false;
  float cached_size = 0, cached_line = 0;
  float font_size = 24;  // C at the last layout
  float pill_radius = 8;
  float gap = 6, inset = 14, close_size = 24, close_margin = 8, icon_size = 12;
  bool title_hovered = false, rail_toggle = false, members_shown = true, close_hovered = false;
  bool title_dirty = false, members_dirty = false;

  // "#  name" for a channel, "@  name" for a mailbox, the bare name else;
  // none for kind 255.
  static std::optional<std::string> title_text_of(std::uint8_t kind, std::string_view name);

  void set_members(std::span<const Member> members);
  void set_title(std::uint8_t kind, std::string_view name);
  void layout(const table::TableStyle& style, const HeaderMetrics& metrics, float rail_width, float middle_width,
              float panel_width, ui_core::FontSystem& fonts);
  void paint(ui_paint::Paint& painter, ui_paint::Rect rail, ui_paint::Rect middle,
             std::optional<ui_paint::Rect> panel) const;
  std::optional<ui_paint::Rect> title_rect(ui_paint::Rect middle, bool rail_shown) const;
  std::optional<ui_paint::Rect> members_rect(ui_paint::Rect middle) const;
  // The close button of the panel column, when it fits.
  std::optional<ui_paint::Rect> close_rect(ui_paint::Rect panel) const;

  // Widths of the avatar stack and of the agent pill.
  float strip_width() const;
  float pill_width() const;
};

}  // namespace hub
