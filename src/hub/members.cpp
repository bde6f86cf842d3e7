/*
 * Shows a member list as grid rows and turns a press on a row back into its member. set_members
 * copies the list and builds a tree with one row per member under the root, the grid paints
 * through MemberCell, and pointer_down reads the pressed row's key as an index into the copied
 * list. That index stays right because the list and the tree are replaced together.
 */
#include "hub/members.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "hub/rail_paint.hpp"
#include "ui-core/layout.hpp"

namespace hub {

void MemberCell::paint(const table::CellContext& cell, ui_paint::Rect r, ui_paint::PaintList& list) {
  // The root and group nodes carry no member. The cast below relies on the grid holding the tree
  // that set_members builds.
  if (cell.tree == nullptr || cell.style == nullptr || cell.node == 0 || cell.tree->is_group(cell.node)) return;
  const Member& m = static_cast<const MemberTree&>(*cell.tree).row(cell.node).member;
  if (m.key.empty()) return;  // no avatar key: the row stays empty
  const RowColours c = RowColours::of(*cell.style);
  const float b = style_.avatar_size, d = style_.pad, g = style_.gap;
  const ui_paint::Rect tile{r.x + d, r.y + (r.height - b) / 2, b, b};
  const ui_paint::Radii round{b / 3, b / 3, b / 3, b / 3};
  bool picture = false;
  if (m.is_agent) {
    list.fill_rounded_rect(tile, round, c.agent_square);
    list.icon("robot", {tile.x + 0.15f * b, tile.y + 0.15f * b, b - 0.3f * b, b - 0.3f * b}, c.text);
  } else {
    list.fill_rounded_rect(tile, round, c.avatars[std::min<std::size_t>(avatar_slot(m.kind, m.key), 5)]);
    if (m.avatar) {
      list.image(m.avatar->hash(), tile, b / 3);
      picture = true;
    } else {
      const float size = b * 5 / 12;
      list.text_centred(text_slot::kInitials, ui_core::initials(m.name), tile, c.initials_text, size, size * 1.2f);
    }
  }
  // The 10 by 10 dot starts 8 before the tile's lower right corner, so it hangs 2 over both edges.
  const ui_paint::Rect dot{tile.x + b - 8, tile.y + b - 8, 10, 10};
  const ui_paint::Rgba fill = m.first_flag ? kPresenceOnline : kPresenceOffline;
  if (picture)
    list.layer_bordered_rounded_rect(dot, 1, {5, 5, 5, 5}, c.background, fill);
  else
    list.bordered_rounded_rect(dot, 1, {5, 5, 5, 5}, c.background, fill);
  const float nx = tile.x + b + g;
  // The name gets what is left before the right padding, or 0 in a narrow row: width 100, pad 8,
  // avatar 24 and gap 8 leave 52.
  list.text(text_slot::kName, m.name, {nx, r.y, std::max(r.x + r.width - d - nx, 0.0f), r.height}, 1,
            m.first_flag ? c.text : c.muted_text);
}

MembersPanel::MembersPanel() : grid(table::Table::make()) {
  grid.row_height = 32;
  grid.header_row_height = 0;
  grid.header_rule = false;
  grid.text_metrics = {13, 18};
  grid.painters[table::kTreePainter] = std::make_unique<MemberCell>(style_);
}

void MembersPanel::set_members(std::span<const Member> members) {
  if (members.size() == members_.size() && model::same_members(members, members_)) return;
  members_.assign(members.begin(), members.end());
  auto tree = std::make_unique<MemberTree>();
  table::TreeColumn<MemberRow> id;
  id.title = "id";
  id.hidden = true;
  // pointer_down parses this text back, so it must stay the plain decimal index.
  id.value_of = [](const MemberRow& r) { return table::CellValue::text(std::to_string(r.index)); };
  tree->value_columns.push_back(std::move(id));
  for (std::size_t i = 0; i < members_.size(); ++i) tree->push_row(0, MemberRow{i, members_[i]});
  grid.set_model(std::move(tree));
  ++builds_;
}

void MembersPanel::apply_style(const RailStyle& style, float text_size, float line_height) {
  if (style == style_ && text_size == text_size_ && line_height == line_height_) return;
  style_ = style;
  text_size_ = text_size;
  line_height_ = line_height;
  grid.row_height = style.row_height;
  grid.text_metrics = {text_size, line_height};
  // The painter keeps its own copy of the style, so a changed style needs a new painter.
  grid.painters[table::kTreePainter] = std::make_unique<MemberCell>(style);
}

std::optional<std::pair<bool, std::string>> MembersPanel::pointer_down(float x, float y) {
  const std::optional<table::TableEvent> ev = grid.pointer_down(x, y, 0, false);
  const auto* pressed = ev ? std::get_if<table::TableEvent::RowPressed>(&ev->v) : nullptr;
  if (!pressed) return std::nullopt;
  const std::optional<std::uint64_t> index = rail::parse_decimal(pressed->key);
  // A key that is no number or lies past the list counts as no member.
  if (!index || *index >= members_.size()) return std::nullopt;
  const Member& m = members_[std::size_t(*index)];
  return std::pair{m.is_agent, m.key};
}

void MembersPanel::wheel(float delta) {
  grid.scroll_y.scroll_by(delta);
  grid.scroll_y.clamp();
}

}  // namespace hub
