#pragma once
// `MembersPanel`: the hub pane's side panel listing the members of the
// selected conversation, one row per member in member order: an avatar tile
// (the robot for agents), a presence dot and the name. A one-column grid
// whose rows are painted by `MemberCell`; a click on a row reports which
// member it was. A plain value of the pane on the frame thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hub/model.hpp"
#include "hub/rail.hpp"
#include "table-ui/grid.hpp"

namespace hub {

// A row of the panel's grid: the member and its position, whose decimal
// text is the row's key.
struct MemberRow {
  std::size_t index = 0;
  Member member;
};
using MemberTree = table::Tree<MemberRow>;

class MemberCell final : public table::CellPainter {
 public:
  explicit MemberCell(const RailStyle& style) : style_(style) {}
  void paint(const table::CellContext& cell, ui_paint::Rect rect, ui_paint::PaintList& list) override;
  std::optional<table::CellAction> hit_test(const table::CellContext&, ui_paint::Rect, double, double) override {
    return std::nullopt;
  }

 private:
  RailStyle style_;
};

class MembersPanel {
 public:
  MembersPanel();

  // A list equal to the shown one changes nothing (scroll and hover stay).
  void set_members(std::span<const Member> members);
  void apply_style(const RailStyle& style, float text_size, float line_height);
  // (is agent, key) of the member row pressed; none elsewhere.
  std::optional<std::pair<bool, std::string>> pointer_down(float x, float y);
  void wheel(float delta);

  const std::vector<Member>& members() const { return members_; }
  std::uint64_t builds() const { return builds_; }

  table::Table grid;

 private:
  std::vector<Member> members_;
  RailStyle style_;
  float text_size_ = 13, line_height_ = 18;
  std::uint64_t builds_ = 0;
};

}  // namespace hub
