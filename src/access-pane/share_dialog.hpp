#pragma once
// The share dialog: who has access to one resource (a dashboard, an agent,
// a channel, a data schema or another library asset), and, for a user who
// may manage it, adding people and teams, changing or removing their roles
// and the resource's general access.
//
// One `ShareDialog` per root window, owned by its modal host on the frame
// thread. It never talks to the service and never changes the access
// model: every change the user makes becomes an `AccessIntent` appended to
// `outbox`, which the team slot drains; what it shows is rebuilt by
// `refresh` from the model and the people directory, both borrowed for
// reading, only when their revisions (or the dialog's own expansion and
// interaction counters) moved.
//
// The option cards stay disabled until the model's first report on this
// very resource, so nobody can queue a general-access change before the
// permission is known; until then the list says it is loading. The model
// keeps one failure for every pane: the dialog's notice says only the
// refusal of a change it queued itself since it opened. Row keys carry the principal's variant, so a chip or
// a suggestion never acts on another row.
//
// Sources: share_dialog.cpp (open, close, targets, submits, the role menu
// and the team note), share_grants.cpp (refresh: teams, access info, rows,
// notice, candidates), share_rows.cpp (the grid's row painter and
// prepare), share_input.cpp (presses, releases, moves, keys),
// share_layout.cpp (sizes and layout), share_paint.cpp (the shaped texts
// and painting).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access-core/lookups.hpp"
#include "access-core/model.hpp"
#include "access-core/sharing.hpp"
#include "access-pane/adapter.hpp"
#include "access-pane/common.hpp"
#include "access-pane/dialog_key.hpp"
#include "access-pane/option_rows.hpp"
#include "identity-core/directory.hpp"
#include "table-ui/grid.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/search_field.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/rect.hpp"

namespace access_pane {

using access_core::ShareTarget;
using text_engine::FontSystem;
using ui_paint::Rect;

// The dialog's fixed sizes (pixels at scale 1).
namespace share_size {
inline constexpr float kWidth = 520;
inline constexpr float kInitialHeight = 400;
inline constexpr float kFrameMargin = 10;
inline constexpr float kContentMargin = 12;
inline constexpr float kSectionRow = 28;
inline constexpr float kSectionGap = 16;
inline constexpr float kSmallGap = 8;
inline constexpr float kNoteInset = 6;
inline constexpr float kRowHeight = 40;
inline constexpr float kAvatar = 30;
inline constexpr float kMemberAvatar = 26;
inline constexpr float kButtonHeight = 28;
inline constexpr float kCaretColumn = 14;
inline constexpr float kChipWidth = 97.5f;  // 7.5 × the primary text size
inline constexpr float kMinListHeight = 80;
inline constexpr float kFieldHeight = 28;
inline constexpr float kTitleBar = 34;
inline constexpr float kPrimarySize = 13, kPrimaryLine = 18;
inline constexpr float kSecondarySize = 11, kSecondaryLine = 14;
inline constexpr std::uint32_t kMaxSuggestions = 6;
// Holder rows the dialog leaves room for below its kept top edge, beyond
// its list and the field's suggestions, when it is placed.
inline constexpr float kGrowthRows = 3;
// max(80, 520 − 2 × frame margin − 2 × content margin)
inline constexpr float kTextWidth = 476;
// max(80, 520 − 2 × frame margin − 4 × content margin)
inline constexpr float kTeamNoteWidth = 452;
// max(40, text width − 2 × (12 + 16 + 8) − 2)
inline constexpr float kCardTextWidth = 402;
}  // namespace share_size

inline constexpr std::string_view kEmptyManaging =
    "No people or teams have been added \xE2\x80\x94 access is set by General access below.";
inline constexpr std::string_view kEmptyReadOnly =
    "No people or teams have been added \xE2\x80\x94 access is set by General access below. Managed by "
    "administrators.";
inline constexpr std::string_view kRemoveAccess = "Remove access";
inline constexpr std::string_view kLoadingAccess = "Loading who has access\xE2\x80\xA6";
// A holder's second line while its grant is on its way, and a grant the
// service refused.
inline constexpr std::string_view kSavingGrant = "saving\xE2\x80\xA6";
inline constexpr std::string_view kNotAdded = "not added";

// One row of WHO HAS ACCESS: a holder, or a member shown under its
// expanded team.
struct GrantRow {
  Principal principal;
  AvatarFace face;
  // principal_row_key for a holder; "v:{team}:{member's key}" for a member
  // row. Unique within the list, and never equal across variants.
  std::string key;
  std::string name;
  std::string secondary;
  std::optional<std::string> role_text;
  std::optional<std::string> via_text;
  float via_width = 0;
  bool has_team = false;
  TeamId team = 0;
  bool is_me = false;
  bool via_team = false;
  bool role_editable = false;
  bool custom_role = false;
  bool pending = false;
  // A grant of this dialog's that the service refused, shown where it was
  // asked for ("not added"; the notice below says why).
  bool refused = false;
  bool expandable = false;
  bool expanded = false;
  bool removable = false;
  RoleByte role = access_core::kNoRole;
};

// The grant rows' painter style.
struct ShareRowStyle {
  ui_paint::Rgba text, secondary, muted, refused;
  TileStyle tiles;
  friend bool operator==(const ShareRowStyle& a, const ShareRowStyle& b);
};

// Records one grant row's content into the grid's paint list.
class GrantRowPainter final : public table::CellPainter {
 public:
  explicit GrantRowPainter(const ShareRowStyle& style) : style_(style) {}
  void paint(const table::CellContext& cell, Rect rect, ui_paint::PaintList& list) override;
  // A press on a row is the dialog's (its zones), never a grid action.
  std::optional<table::CellAction> hit_test(const table::CellContext&, Rect, double, double) override {
    return std::nullopt;
  }

 private:
  ShareRowStyle style_;
};

// The three action zones of a visible row.
enum class RowAction : std::uint8_t { RoleChip = 0, Remove = 1, Expand = 2 };
struct RowZones {
  std::size_t row = 0;
  std::optional<Rect> chip, remove, expand;
  std::optional<Rect> zone(RowAction a) const {
    return a == RowAction::RoleChip ? chip : a == RowAction::Remove ? remove : expand;
  }
};

// The role menu: the toolkit's pop-up menu (geometry, hover, scrolling)
// over the role entries, with the dialog's check mark and keyboard
// highlight.
struct RoleMenu {
  bool open = false;
  std::vector<RoleMenuEntry> items;  // the target's roles, then "Remove access" (255)
  std::optional<std::size_t> checked;
  std::optional<std::size_t> highlight;
  ui_core::Menu menu;
  ui_core::MenuMetrics metrics{share_size::kButtonHeight, 6, 4, share_size::kChipWidth - 12};
  std::optional<Principal> pending;  // the row whose role is being changed
};

struct TeamAccessNote {
  std::vector<std::string> lines;
  std::string link = "Open team";
  Rect rect{};
  Rect link_rect{};
  bool hovered = false;
  bool pressed = false;
  bool shown = true;
  TeamId team = 0;
};

// One suggestion as its row shows it.
struct CandidateRow {
  AvatarFace face;
  std::string name;       // a team's name, a user's directory label
  std::string secondary;  // "Team · 1 member" / "Team · {} members", a user's id text
};

// "team:{}" for a team, else a copy of the user's id text.
std::string candidate_key_text(const Principal& p);
// The target's icon when it is one of the dialog's 24 names (exactly), else "folder".
std::string_view kind_icon_name(std::string_view icon);

class ShareDialog {
 public:
  explicit ShareDialog(FontSystem& fonts);

  // ---- lifecycle (share_dialog.cpp)
  void open(ShareTarget target, FontSystem& fonts);
  void close();
  void load_target(const ShareTarget& target, FontSystem& fonts);
  void submit(const Principal& pick, FontSystem& fonts);
  void apply_role_choice(std::size_t item);
  bool animate(float dt);
  // After a look change: the field's style, every shaped text and the rows
  // are rebuilt at the next refresh and layout.
  void apply_look(FontSystem& fonts);
  // The frame's move or resize cursor while open, else none.
  std::uint8_t cursor_at(double x, double y) const;

  // ---- refresh (share_grants.cpp)
  void refresh(const AccessAdapter& model, const identity_core::Directory& directory, FontSystem& fonts);

  // ---- layout (share_layout.cpp)
  void layout(Rect window, FontSystem& fonts);

  // ---- the grid's rows (share_rows.cpp): lays the grid out in the list and
  // records its rows; after `layout`, before `paint`
  void prepare(FontSystem& fonts, const ui_paint::Palette& palette, float scale);

  // ---- painting (share_paint.cpp); texts are shaped by `layout`, never here
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette);
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette);
  void set_caret(bool on) { caret_on_ = on; }

  // ---- input (share_input.cpp)
  bool pointer_down(double x, double y, FontSystem& fonts);
  bool pointer_up(double x, double y, FontSystem& fonts);
  bool pointer_move(double x, double y);
  bool pointer_leave();
  bool wheel(double x, double y, double delta);
  bool key(const ShareKey& key, FontSystem& fonts);

  // ---- what the host, the team slot and the tests read
  std::vector<AccessIntent> take_outbox() { return std::exchange(outbox, {}); }
  bool is_open() const { return open_; }
  bool visible() const { return !frame.hidden(); }
  std::uint64_t interactions() const { return interactions_; }
  const std::optional<ShareTarget>& target() const { return target_; }
  const std::optional<GrantsInfo>& access_info() const { return info_; }
  const std::vector<GrantRow>& rows() const { return rows_; }
  const std::vector<Team>& teams() const { return teams_; }
  const std::vector<OptionRow>& cards() const { return cards_; }
  const std::vector<std::string>& empty_lines() const { return empty_lines_; }
  const std::optional<std::string>& admins_text() const { return admins_; }
  const std::optional<std::string>& notice() const { return notice_; }
  // "Loading who has access…" while the model has not reported on the
  // target, else empty.
  std::string_view loading_text() const { return loading_ ? kLoadingAccess : std::string_view(); }
  // The target's note as the dialog shows it (none hidden for an owner).
  const std::vector<std::string>& note_lines() const { return note_lines_; }
  const std::optional<TeamAccessNote>& team_note() const { return note_; }
  const RoleMenu& role_menu() const { return menu_; }
  const std::vector<TeamId>& expanded_teams() const { return expanded_; }
  const std::vector<RowZones>& zones() const { return zones_; }
  bool search_enabled() const { return search_enabled_; }
  bool search_focused() const { return search.focused; }
  std::string query_text() const { return search.field.input.text(); }
  const std::optional<std::vector<Principal>>& suggestions() const { return search.suggestions; }
  const std::vector<CandidateRow>& candidate_rows() const { return candidate_rows_; }
  std::uint64_t candidate_searches() const { return candidate_searches_; }
  std::uint64_t row_builds() const { return row_builds_; }
  std::string title() const { return title_.text; }
  const Rect& done_rect() const { return done_rect_; }
  const Rect& list_rect() const { return list_rect_; }
  const Rect& frame_rect() const { return frame_rect_; }
  Rect row_rect(std::size_t i) const;
  bool take_dirty() { return std::exchange(dirty_, false); }

  ui_core::FloatingFrame frame;
  ui_core::SearchField<Principal> search;
  table::Table grid;
  std::vector<AccessIntent> outbox;

 private:
  struct RowsMemo {
    bool valid = false;
    std::uint64_t grants = 0, pending = 0, teams = 0, fingerprint = 0, expansion = 0;
  };
  // What the grid's recorded rows were made from. Recording copies every
  // shown row's texts, so a settled dialog keeps its display list until one
  // of these moves; while the grid animates, every prepare records again.
  struct GridMemo {
    bool valid = false;
    std::uint64_t model = 0, view = 0;
    Rect rect{};
    float scale = 0, scroll = 0;
  };

  void bump() {
    ++interactions_;
    dirty_ = true;
  }
  void clear_rows();
  void install_rows();
  void build_rows(const AccessAdapter& model, const identity_core::Directory& directory, FontSystem& fonts);
  void candidate_step(const AccessAdapter& model, const identity_core::Directory& directory);
  // Appends a change of the target's access (Grant, Revoke,
  // SetGeneralAccess): the dialog's own notice goes with it, as the
  // model's failure does.
  void queue_change(AccessIntent change);
  // Whether a refused change was one this dialog may have sent: a grant or
  // a general-access change on its target, since it opened.
  bool own_refusal(const AccessAdapter& model) const;
  // Whether the target's note is for those who do not own it and the
  // signed-in user holds Owner on it directly.
  bool note_hidden_for_owner() const;
  void load_note(FontSystem& fonts);
  void reset_search(FontSystem& fonts);
  void open_role_menu(std::size_t row);
  void open_team_note(std::size_t row, FontSystem& fonts);
  void toggle_expanded(TeamId team);
  void run_action(RowAction action, std::size_t row, FontSystem& fonts);
  void compute_zones();
  void shape_texts(FontSystem& fonts);
  std::optional<std::pair<RowAction, std::size_t>> zone_at(double x, double y) const;

  bool open_ = false;
  bool dirty_ = true;
  std::uint64_t interactions_ = 0;
  std::optional<ShareTarget> target_;
  ui_core::Label title_;
  std::vector<std::string> note_lines_;
  std::vector<OptionRow> cards_;
  std::optional<GrantsInfo> info_;
  std::vector<Team> teams_;
  std::optional<identity_core::User> me_;
  std::vector<GrantRow> rows_;
  std::vector<TeamId> expanded_;
  std::uint64_t expansion_ = 0;
  std::vector<std::string> empty_lines_;
  std::optional<std::string> admins_;
  std::optional<std::string> notice_;
  // A change of the target's access was queued since the dialog opened:
  // only then is a refusal on the target this dialog's to say.
  bool sent_change_ = false;
  // While the model has not reported on the target: "Loading who has
  // access…" where the list stands.
  bool loading_ = false;
  // The principals the suggestions were last searched without (holders and
  // grants on their way), and the query they answered.
  std::vector<Principal> excluded_;
  std::optional<std::string> last_query_;
  // Whether the note is shown (see `note_hidden_for_owner`).
  bool note_shown_ = true;
  std::optional<TeamAccessNote> note_;
  RoleMenu menu_;
  std::vector<RowZones> zones_;
  std::optional<std::pair<RowAction, std::string>> hovered_action_, pressed_action_;
  bool done_hovered_ = false, done_pressed_ = false;
  std::optional<std::size_t> pressed_card_;
  bool search_enabled_ = false;
  bool teams_memo_valid_ = false;
  std::uint64_t teams_memo_ = 0;
  bool info_memo_valid_ = false;
  std::uint64_t info_memo_ = 0;
  RowsMemo rows_memo_;
  bool notice_memo_valid_ = false;
  std::uint64_t notice_memo_ = 0;
  std::optional<std::vector<Principal>> candidate_cache_;
  std::vector<CandidateRow> candidate_rows_;
  access_core::PeopleIndex people_;
  bool people_valid_ = false;
  std::uint64_t people_fingerprint_ = 0;
  bool fingerprint_valid_ = false;
  std::uint64_t fingerprint_revision_ = 0, fingerprint_ = 0;
  std::uint64_t candidate_searches_ = 0;
  std::uint64_t row_builds_ = 0;
  std::optional<ShareRowStyle> row_style_;
  table::TableStyle grid_style_;
  std::uint64_t grid_model_ = 0;  // bumped with every model handed to the grid
  bool grid_moving_ = false;      // the grid's last tick still moved something
  GridMemo grid_memo_;

  // Shaped texts (share_paint.cpp), remade by `layout` when stale.
  // The role chip's label of an editable row; the rest of a row is
  // recorded by the grid's painter.
  struct RowTexts {
    ui_core::Label role;
  };
  struct CandidateTexts {
    std::optional<InitialsRun> initials;
    ui_core::Label name, secondary;
  };
  bool texts_stale_ = true;
  bool candidates_stale_ = true;
  bool caret_on_ = true;
  std::vector<RowTexts> row_texts_;
  std::vector<CandidateTexts> candidate_texts_;
  std::vector<ui_core::Label> note_labels_, empty_labels_, team_note_labels_;
  std::optional<ui_core::Label> admins_label_, notice_label_;
  ui_core::Label who_, general_, done_, add_, no_matches_, keep_typing_, placeholder_, open_team_,
      remove_label_, loading_label_;
  std::vector<ui_core::Label> menu_labels_;

  // The suggestions as the last layout placed them (what the next paint
  // draws): a press on the list acts only while they are still the same.
  std::optional<std::vector<Principal>> laid_suggestions_;

  // Layout.
  Rect window_{}, frame_rect_{}, content_{}, field_rect_{}, list_rect_{}, options_rect_{}, done_rect_{};
  Rect note_rect_{};
};

}  // namespace access_pane
