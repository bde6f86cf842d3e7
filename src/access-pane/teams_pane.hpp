#pragma once
// The Teams pane: the body of the "Teams & people" window. A switch between
// the list of teams and the list of people with a search field over the
// list, and the page of the selected team or person: its members (or its
// teams), the role buttons the signed-in user may use, a member search and
// the two prompts (creating a team, confirming a deletion).
//
// The pane never changes the access model: every action appends an
// `AccessIntent` to `outbox`, which its window drains into the model each
// frame; what the lists and the page show is rebuilt from the model and the
// people directory only when their revisions (or the pane's own input
// revision) moved. One record owned by its window on the frame thread; it
// keeps no font system, no clock and no pointer into the model.
//
// Sources: teams_pane.cpp (construction, selection, prompts, releases),
// teams_rebuild.cpp (the view rebuild), teams_layout.cpp (metrics, layout,
// row painters, painting), teams_input.cpp (keys, presses, moves, wheel).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access-core/lookups.hpp"
#include "access-core/model.hpp"
#include "access-pane/adapter.hpp"
#include "access-pane/common.hpp"
#include "access-pane/dialog_key.hpp"
#include "identity-core/directory.hpp"
#include "pane-metrics/access_metrics.hpp"
#include "table-ui/grid.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/prompt.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-core/search_field.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace access_pane {

using access_core::PersonKey;
using pane_metrics::AccessMetrics;
using text_engine::FontSystem;
using ui_paint::Rect;

// ---- rows ---------------------------------------------------------------------------------

// A row of the left list: a team (by id, with its administrators flag) or a
// person (by key).
struct TeamListRow {
  Principal principal;
  bool admins = false;
  std::string key;  // the grid key; carries the principal's variant
  std::string first;
  std::string second;
  bool admin_badge = false;
  bool has_image = false;
  std::string label;  // a person's display name (their initials)
  AvatarFace face;    // made with the row, so painting it makes nothing
};

// A row of the page: a team on a person's page, or a person on a team's.
struct TeamPageRow {
  bool team = false;
  TeamId team_id = 0;
  bool admins = false;
  PersonKey person;
  std::string key;
  std::string name;
  std::string second;  // a team's member count text, a person's e-mail
  bool has_image = false;
  std::string pending;  // "adding…", "removing…" or empty
  bool me = false;
  bool is_admin = false;
  bool is_manager = false;
  bool removable = false;
  AvatarFace face;
  std::string first_line;  // the name, or "{} (you)" for the signed-in user
};

using TeamListTree = table::Tree<TeamListRow>;
using TeamPageTree = table::Tree<TeamPageRow>;

// The row painters' style: the metrics and colours both lists draw with.
struct TeamsRowStyle {
  float text_size = 13, text_line = 18, small_size = 11, small_line = 14;
  ui_paint::Rgba second;
  ui_paint::Rgba badge_fill, badge_text;
  float row_avatar = 30, pad_x = 12, gap = 8, chip_icon = 14;
  float admin_badge = 0, manager_badge = 0;
  TileStyle tiles;
  friend bool operator==(const TeamsRowStyle& a, const TeamsRowStyle& b);
};

class TeamListPainter final : public table::CellPainter {
 public:
  explicit TeamListPainter(const TeamsRowStyle& style) : style_(style) {}
  void paint(const table::CellContext& cell, Rect rect, ui_paint::PaintList& list) override;
  // Always outside: a press on a row is a row click.
  std::optional<table::CellAction> hit_test(const table::CellContext&, Rect, double, double) override {
    return std::nullopt;
  }

 private:
  TeamsRowStyle style_;
};

class MemberListPainter final : public table::CellPainter {
 public:
  explicit MemberListPainter(const TeamsRowStyle& style) : style_(style) {}
  void paint(const table::CellContext& cell, Rect rect, ui_paint::PaintList& list) override;
  std::optional<table::CellAction> hit_test(const table::CellContext&, Rect, double, double) override {
    return std::nullopt;
  }

 private:
  TeamsRowStyle style_;
};

// A caption button of the pane.
struct TeamsButton {
  Rect rect;
  std::string_view icon;
  float icon_size = 16;
  float icon_gap = 6;
  bool hovered = false;
  bool pressed = false;
  bool armed = false;  // the further flag: kept for the caption painter's latch
  bool enabled = true;
  bool shown = false;
  ui_core::Label label;
};

enum class TeamsFocus : std::uint8_t { None = 0, ListSearch = 1, MemberSearch = 2 };
enum class PromptPurpose : std::uint8_t { None, NewTeam, DeleteTeam };

// What the list and a person's page say while teams are on their way, and
// a person's row in place of "no teams" meanwhile.
inline constexpr std::string_view kLoadingTeams = "Loading teams\xE2\x80\xA6";
inline constexpr std::string_view kLoadingTheirTeams = "loading teams\xE2\x80\xA6";
// The same once a team's member list could not be read (it is tried again):
// nobody's teams are known until it is, as the team's row says "members not
// known yet".
inline constexpr std::string_view kTeamsNotKnown = "Teams not known yet";
inline constexpr std::string_view kTheirTeamsNotKnown = "teams not known yet";
// The status line's button that asks at once for what could not be read.
inline constexpr std::string_view kRetry = "Retry";
inline constexpr std::string_view kNoTeamsNote = "Not a member of any team. Add them from a team's page.";

// The cursor answers of `cursor_at`.
inline constexpr std::uint8_t kTeamsCursorColumn = 0;
inline constexpr std::uint8_t kTeamsCursorDefault = 2;

// SipHash-1-3 (zero keys) over the directory's people and the signed-in
// person: the list and the page rebuild when it moves.
std::uint64_t directory_fingerprint(const identity_core::Directory& directory);
// "1 member", "{} members", with " · administrators" for the administrators' team.
std::string team_member_text(std::size_t count, bool admins);
// The same for a team, "members not known yet" in place of the count while
// its members could not be read.
std::string team_member_text(const Team& team);
// An empty query matches every team; else the folded name contains it.
bool team_matches_query(const Team& team, std::string_view folded_query);
// The member search's key of a suggestion (variant-prefixed, as every row key).
std::string principal_key_text(const Principal& p);

class TeamsPane {
 public:
  explicit TeamsPane(FontSystem& fonts);

  // ---- model and actions (teams_pane.cpp)
  void select(TeamId team);
  void show_people(bool people);
  bool pointer_up(double x, double y, FontSystem& fonts);
  bool pointer_leave();
  std::uint8_t cursor_at(double x, double y) const;
  std::optional<std::pair<std::string, Rect>> chip_at(double x, double y) const;
  void cancel_member_search(FontSystem& fonts);
  void apply_look(FontSystem& fonts);
  void restyle_widgets(FontSystem& fonts);
  // The New team prompt, its field holding `name` (empty for a new ask).
  void open_new_team(FontSystem& fonts, std::string_view name = {});
  void confirm_delete_team(TeamId team, std::string_view name, FontSystem& fonts);
  void open_prompt(PromptPurpose purpose, TeamId team, ui_core::PromptSpec spec, FontSystem& fonts);
  void refresh_name_hint(FontSystem& fonts);
  void on_prompt_result(const ui_core::PromptResult& result);
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts);

  // ---- the view rebuild (teams_rebuild.cpp)
  void rebuild(const AccessAdapter& model, const identity_core::Directory& directory, FontSystem& fonts);

  // ---- layout and painting (teams_layout.cpp)
  void set_metrics(const AccessMetrics& metrics, FontSystem& fonts);
  void restyle_labels(FontSystem& fonts);
  void layout(Rect body, FontSystem& fonts);
  void prepare(FontSystem& fonts, const ui_paint::Palette& palette, float scale);
  bool tick(float dt);
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts);

  // ---- input (teams_input.cpp)
  bool key(const TeamsKey& key, FontSystem& fonts);
  bool pointer_down(double x, double y, FontSystem& fonts);
  bool pointer_move(double x, double y, FontSystem& fonts);
  bool wheel(double x, double y, double lines);
  void add_from_search(const Principal& outcome, FontSystem& fonts);

  // ---- what the window and the tests read
  std::vector<AccessIntent> take_outbox() { return std::exchange(outbox, {}); }
  bool prompt_open() const { return prompt.open; }
  bool prompt_visible() const { return prompt.visible(); }
  std::uint64_t input_revision() const { return input_revision_; }
  const Rect& body() const { return body_; }
  const std::vector<std::pair<std::size_t, Rect>>& chips() const { return chips_; }
  bool showing_people() const { return people_; }
  const std::optional<Principal>& selection() const { return selection_; }
  const std::optional<std::pair<TeamId, PersonKey>>& selected_member() const { return selected_member_; }
  TeamsFocus focus() const { return focus_; }
  bool new_team_shown() const { return new_team_shown_; }
  // What the empty list says: "Loading teams…" or "Loading people…" while
  // its listing is on its way, else "No teams" or "No people".
  std::string empty_list_text() const;
  const std::vector<Team>& teams() const { return teams_; }
  const std::vector<TeamListRow>& list_rows() const { return list_rows_; }
  const std::vector<TeamPageRow>& page_rows() const { return page_rows_; }
  const AccessMetrics& metrics() const { return metrics_; }
  std::uint64_t label_builds() const { return label_builds_; }
  std::uint64_t list_builds() const { return list_builds_; }
  std::uint64_t page_builds() const { return page_builds_; }
  std::uint64_t chip_builds() const { return chip_builds_; }
  bool caret_wanted() const { return caret_wanted_; }
  // The splitter handle's highlight: 0 at rest, 1 while hovered or dragged.
  float handle_fade() const { return handle_fade_; }
  bool splitter_hot() const { return splitter_hot_; }
  // The member search's suggestion rows as painted: their labels are made
  // when the suggestions change (or the look does), never by a paint.
  struct SuggestionRow {
    Principal principal;
    AvatarFace face;
    ui_core::Label name;
    std::optional<ui_core::Label> email;  // users: their e-mail address
    std::optional<InitialsRun> initials;  // without a photo
  };
  const std::vector<SuggestionRow>& suggestion_rows() const { return suggestion_rows_; }
  std::uint64_t suggestion_label_builds() const { return suggestion_label_builds_; }
  void set_caret_shown(bool shown);
  bool repaint() const { return repaint_; }
  std::string list_search_text() const { return list_search.input.text(); }
  std::string member_search_text() const { return member_search.field.input.text(); }
  // The page's texts, for the tests and the window's title checks.
  std::string heading_text() const { return heading_ ? heading_->text : std::string(); }
  std::string summary_text() const { return summary_ ? summary_->text : std::string(); }
  std::string section_text() const { return section_ ? section_->text : std::string(); }
  std::string note_text() const { return note_ ? note_->text : std::string(); }
  // What a person's page says under TEAMS when it lists none: "Loading
  // teams…" while a team's members are on their way (they may be among
  // them), "Teams not known yet" once a team's members could not be read,
  // else "Not a member of any team. Add them from a team's page."; empty on
  // a page with rows or on a team's page.
  std::string person_note_text() const;
  // Whether some team's members are not known yet (the listing on its way,
  // or a member list fetched again): nobody can be said to be in no team.
  bool memberships_loading() const { return memberships_loading_; }
  // Whether some listed team's member list could not be read (its fetch is
  // tried again): "teams not known yet" in place of a person's teams.
  bool memberships_unknown() const { return memberships_unknown_; }
  // The status line's Retry, shown while something could not be read: a
  // release on it asks the service again at once (a Refresh for the access
  // model; the people directory through `take_directory_retry`).
  const TeamsButton& retry() const { return retry_button; }
  // Whether Retry asked for the people directory since the last call.
  bool take_directory_retry() { return std::exchange(directory_retry_, false); }
  // The status line along the body's foot while the world is partial, or
  // the empty text; and its lines as the band shows them (wrapped to the
  // band's width, never cut).
  std::string status_text() const { return status_; }
  // The refusal of the user's last team action, as the status line says it
  // ("The team “Desk” was not created: …"), or the empty text; it goes
  // with the model's failure (the next action clears it).
  const std::string& refusal_text() const { return refusal_; }
  std::vector<std::string> status_lines() const;
  const Rect& status_rect() const { return status_rect_; }
  std::optional<std::string> name_hint_text() const {
    return name_hint_ ? std::optional<std::string>(name_hint_->text) : std::nullopt;
  }
  bool member_search_shown() const { return member_search_shown_; }
  const std::optional<std::vector<Principal>>& suggestions() const { return member_search.suggestions; }

  // ---- widgets and buttons (public for the window's and the tests' use)
  ui_core::SegmentStrip segments = ui_core::SegmentStrip::with_len(2);
  ui_core::TextField list_search;
  table::Table list_grid;
  table::Table member_grid;
  ui_core::SearchField<Principal> member_search;
  ui_core::Splitter splitter;
  ui_core::Prompt prompt = ui_core::Prompt::make();
  TeamsButton new_team, remove_chip, delete_team, admin_button, manager_button, retry_button;
  std::vector<AccessIntent> outbox;
  bool needs_paint = true;
  bool surface = false;  // paint the page in the palette's surface colour

 private:
  // What the empty list says, and what a person's page says under TEAMS
  // when it lists none (none on other pages): the paint draws them and
  // `empty_list_text` and `person_note_text` read them.
  const ui_core::Label& empty_list_label() const;
  const ui_core::Label* person_note_label() const;

  struct ModelStamp {
    bool valid = false;
    std::uint64_t teams_revision = 0;
    std::optional<identity_core::Principal> me;
  };
  struct ListStamp {
    bool valid = false;
    bool forced = true;
    bool people = false;
    std::uint64_t teams_revision = 0;
    std::uint64_t fingerprint = 0;
  };
  struct PageStamp {
    bool valid = false;
    std::uint64_t teams_revision = 0;
    std::uint64_t pending_revision = 0;
    std::uint64_t fingerprint = 0;
    std::optional<Principal> selection;
  };

  // teams_pane.cpp
  void bump() {
    ++input_revision_;
    needs_paint = true;
  }
  void invalidate_page() { page_stamp_.valid = false; }
  void force_list() { list_stamp_.forced = true; }
  void clear_member_search_text(FontSystem& fonts);
  const Team* selected_team() const;
  std::optional<Rect> chip_square(std::string_view key);
  void drop_prompt_texts();
  ui_core::Label fixed(std::string_view text, float size, float line, FontSystem& fonts, std::uint16_t weight = 400);

  // teams_rebuild.cpp
  void rebuild_list(const identity_core::Directory& directory, std::uint64_t fingerprint);
  void rebuild_page(const AccessAdapter& model, const identity_core::Directory& directory,
                    std::uint64_t fingerprint, FontSystem& fonts);
  void rebuild_suggestions(const identity_core::Directory& directory, FontSystem& fonts);
  // The status line's refusal from the model's failure; a refused creation
  // opens the New team prompt again with its name and the refusal under it.
  void follow_failure(const AccessAdapter& model, const identity_core::Directory& directory, FontSystem& fonts);
  void restate_status(FontSystem& fonts);
  void build_suggestion_rows(const identity_core::Directory& directory, FontSystem& fonts);
  void install_list_rows();
  void install_page_rows();

  // teams_layout.cpp
  void layout_page(FontSystem& fonts);
  void paint_page(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts,
                  ui_paint::Rgba text_colour);
  void paint_dropdown(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts);
  void paint_button(ui_paint::Paint& painter, const TeamsButton& b, ui_paint::ButtonKind kind,
                    const ui_paint::Palette& palette, float opacity);

  // teams_input.cpp
  bool prompt_key(const TeamsKey& key, FontSystem& fonts);
  bool list_key_move(bool up);
  void take_prompt_result();

  // State.
  bool people_ = false;
  std::optional<Principal> selection_;
  std::optional<std::pair<TeamId, PersonKey>> selected_member_;
  std::optional<std::string> chip_target_;
  bool chip_hovered_ = false;
  bool chip_pressed_ = false;
  TeamsFocus focus_ = TeamsFocus::None;
  PromptPurpose purpose_ = PromptPurpose::None;
  TeamId prompt_team_ = 0;
  std::optional<ui_core::Label> name_hint_;
  std::optional<std::string> refused_hint_;  // the service's refusal of the name in the field
  std::vector<ui_core::Label> prompt_lines_;
  std::vector<ui_core::Label> prompt_button_labels_;
  std::optional<ui_core::Label> prompt_title_;
  float base_field_height_ = 30;
  float field_height_ = 30;
  std::vector<Team> teams_;
  bool new_team_shown_ = false;
  // No listing of the teams (or of the people) has landed yet: an empty
  // list is one on its way.
  bool teams_loading_ = true;
  bool memberships_loading_ = true;
  bool memberships_unknown_ = false;
  bool people_loading_ = true;
  // The people directory's listing is among what could not be read, and
  // Retry asked for it.
  bool directory_missing_ = false;
  bool directory_retry_ = false;
  std::optional<identity_core::Principal> me_;
  AccessMetrics metrics_ = AccessMetrics::preset(1);
  std::uint64_t input_revision_ = 0;
  ModelStamp model_stamp_;
  ListStamp list_stamp_;
  PageStamp page_stamp_;
  std::vector<TeamListRow> list_rows_;
  std::vector<TeamPageRow> page_rows_;
  std::vector<Principal> suggestion_copy_;
  std::vector<SuggestionRow> suggestion_rows_;
  std::uint64_t suggestion_label_builds_ = 0;
  access_core::PeopleIndex people_index_;
  std::uint64_t people_index_fingerprint_ = 0;
  bool people_index_valid_ = false;

  // Page output.
  std::optional<AvatarFace> avatar_;
  std::optional<InitialsRun> initials_;
  std::optional<ui_core::Label> heading_, summary_, section_, note_;
  bool member_search_shown_ = false;
  std::vector<std::string> missing_;         // the model's and the directory's, as the line names them
  std::string status_;                       // the status line: a refusal, what is missing
  std::string refusal_;                      // the refusal the line says first, or empty
  std::optional<std::uint64_t> failure_seen_;  // the model's failure revision last followed
  std::vector<ui_core::Label> status_lines_;  // the line wrapped to the band (made by `layout`)
  float status_wrap_width_ = -1;
  Rect status_rect_{};

  // Fixed labels.
  std::array<ui_core::Label, 2> seg_;
  ui_core::Label find_team_, find_person_, empty_teams_, empty_people_, loading_teams_, loading_people_, add_people_,
      add_, no_matches_,
      keep_typing_, select_hint_, no_teams_note_, team_name_, loading_teams_note_, teams_not_known_note_;
  float segment_width_ = 64;

  // Layout.
  Rect body_{};
  bool split_initialised_ = false;
  float pixel_scale_ = 1;
  Rect left_{}, right_{}, list_rect_{}, avatar_rect_{}, member_field_{}, dropdown_{}, rows_rect_{};
  float strip_height_ = 0, note_height_ = 0;
  float handle_fade_ = 0;
  bool splitter_hot_ = false;  // the pointer is over the splitter's handle
  std::optional<TeamsRowStyle> row_style_;
  std::optional<ui_paint::Palette> grid_palette_;
  table::TableStyle list_style_, page_style_;
  std::vector<std::pair<std::size_t, Rect>> chips_;
  ui_paint::Palette last_palette_ = ui_paint::Palette::from_theme(ui_paint::Theme::light());

  bool caret_wanted_ = false;
  bool caret_shown_ = true;
  bool repaint_ = true;
  bool grids_moving_ = false;  // a grid's last tick still moved its rows
  std::uint64_t label_builds_ = 0, list_builds_ = 0, page_builds_ = 0, chip_builds_ = 0;
};

}  // namespace access_pane
