#pragma once
// The general access picker: the small "Who can see this?" dialog a new
// channel or dashboard asks once. Three choices ("Just me", "A team…",
// "Everyone in the organisation"); "A team…" opens a list of the teams the
// model lists (never the administrators' team). The picker only answers:
// its `GeneralAccessChoice` is taken by the modal host, and the team slot
// turns it into nothing, a grant or organisation-wide access.
//
// One per modal host, on the frame thread; the access model is borrowed for
// reading in `refresh`. Every way of closing without a real choice (Escape,
// the close button, a press outside the frame) answers "Just me": the
// picker never closes without an answer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access-pane/adapter.hpp"
#include "access-pane/option_rows.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/rect.hpp"

namespace access_pane {

// The picker's answer: 0 "Just me", 1 a team (with its id), 2 the organisation.
struct GeneralAccessChoice {
  std::int32_t index = -1;
  TeamId team = 0;
  friend bool operator==(const GeneralAccessChoice&, const GeneralAccessChoice&) = default;
};

inline constexpr std::string_view kPickerTitle = "Who can see this?";
inline constexpr std::string_view kPickTeam = "Pick a team";
inline constexpr std::string_view kNoTeamsYet = "There are no teams yet";

class GeneralAccessPicker {
 public:
  explicit GeneralAccessPicker(text_engine::FontSystem& fonts);

  void open(std::string name, text_engine::FontSystem& fonts);
  void refresh(const AccessAdapter& model, text_engine::FontSystem& fonts);
  void layout(ui_paint::Rect window);
  bool animate(float dt);
  void apply_look(text_engine::FontSystem& fonts);

  bool pointer_down(double x, double y);
  bool pointer_up(double x, double y);
  bool pointer_move(double x, double y);
  bool pointer_leave();
  bool escape();
  std::uint8_t cursor_at(double x, double y) const;

  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette);

  // The host takes the answer at once; none until there is one.
  std::optional<GeneralAccessChoice> take_choice();

  bool is_open() const { return open_; }
  bool team_list_shown() const { return team_list_; }
  const std::vector<OptionRow>& options() const { return options_; }
  const std::vector<OptionRow>& team_rows() const { return team_rows_; }
  const std::vector<Team>& teams() const { return teams_; }
  const std::optional<GeneralAccessChoice>& choice() const { return choice_; }
  const std::string& heading_text() const { return heading_ ? heading_->text : empty_; }
  const ui_paint::Rect& frame_rect() const { return frame_rect_; }
  bool take_dirty() { return std::exchange(dirty_, false); }

  ui_core::FloatingFrame frame;

 private:
  enum class List : std::uint8_t { Options, Teams };
  void build_options(text_engine::FontSystem& fonts);
  void relabel(text_engine::FontSystem& fonts);
  void close();
  void answer(std::int32_t index, TeamId team = 0);
  std::optional<std::pair<List, std::size_t>> row_at(double x, double y) const;

  bool open_ = false;
  bool dirty_ = true;
  std::string name_;
  std::string empty_;
  std::optional<ui_core::Label> heading_;
  ui_core::Label title_;
  std::vector<OptionRow> options_;
  std::vector<Team> teams_;
  std::vector<OptionRow> team_rows_;
  bool team_list_ = false;
  std::optional<std::pair<List, std::size_t>> pressed_;
  std::optional<GeneralAccessChoice> choice_;
  bool memo_valid_ = false;
  std::uint64_t memo_ = 0;
  ui_paint::Rect window_{}, frame_rect_{}, content_{}, options_box_{}, team_box_{};
};

}  // namespace access_pane
