#pragma once
// `HubPane`: the one widget that shows the hub. The channel rail on the
// left, a header strip over every column, the selected conversation's
// transcript in the middle with its status strip, the composer and the
// footer under it, and the members panel on the right.
//
// Every host of the hub (the Hub window, the assistant windows, a hub tab)
// owns one hub slot, and the slot owns one pane. The pane never talks to the
// service: it keeps its own layout and interaction state, routes input to
// its children in a fixed order (pane_input.cpp) and records what the user
// asked for as `HubIntent`s, which the slot takes whole after every input
// event. The picture comes from the `HubView` the slot hands it
// (`adopt_view`, pane_paint.cpp).
//
// Sections:
//   pane.cpp        construction, layout, splits, drags, rail actions
//   composer.cpp    composer sizing, labels, Send, submission, drafts,
//                   mentions, status strip, question card layout
//   pane_paint.cpp  view adoption, conversations, tick, prepare, look,
//                   notice, painting
//   pane_input.cpp  pointer, wheel, context click and key routing
//
// Frame thread only; everything here is owned by the pane.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "hub/header.hpp"
#include "hub/hub.hpp"
#include "hub/members.hpp"
#include "hub/mention.hpp"
#include "hub/palette.hpp"
#include "hub/question.hpp"
#include "hub/rail.hpp"
#include "hub/rail_popups.hpp"
#include "hub/transcript.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/retry_line.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/paint.hpp"

namespace identity_core {
class Directory;
}

namespace hub {

using ui_paint::Rect;

// A (font size, line height) pair of the look.
struct TextPair {
  float size = 14;
  float line = 20;
  friend bool operator==(const TextPair&, const TextPair&) = default;
};

// The pane's metrics, built by the slot from the window look. Compared field
// by field: a NaN never equals.
struct HubLook {
  // Markdown headings 1 to 6, body text, small text.
  std::array<TextPair, 8> text{{{22, 28}, {20, 26}, {18, 24}, {16, 21}, {15, 21}, {14, 19}, {14, 20}, {13, 18}}};
  TextPair extra_text{12, 17};  // carried for the hub widgets
  RailStyle rail;
  float footer_row_height = 30;
  float button_padding = 14;
  std::array<float, 2> widget_values{16, 6};  // carried for the hub widgets
  float footer_padding = 8;
  float header_height = 44;
  float header_inset = 14;
  float side_inset = 14;
  float label_line_height = 19;
  float composer_padding = 8;
  float composer_maximum = 160;
  std::array<float, 2> send_size{62, 26};
  std::array<float, 2> transcript_inset{10, 8};
  float more_button_size = 24;
  float more_button_margin = 8;
  float list_row_height = 26;
  TextPair dialog_title{13.5f, 20};
  float popup_value = 8;  // carried for the rail popups
  float header_avatar_size = 24;

  const TextPair& body() const { return text[6]; }
  const TextPair& small() const { return text[7]; }
  // The hosts' wheel step (the rail style's row height, 32 by default).
  float wheel_step() const { return rail.row_height; }
  friend bool operator==(const HubLook&, const HubLook&) = default;
};

// The members split's collapse target and the rail split's.
struct HubPaneConfig {
  std::optional<std::uint64_t> selected_channel;
  std::optional<float> composer_height;
  float rail_fraction = 0.2f;
  float members_share = 0.22f;
  bool members_open = false;
  bool rail_open = true;
  std::uint64_t conversation_kind = 0;  // 0 follow the channel, 1 blank, 2 an agent session
  std::uint64_t conversation_id = 0;
  bool no_header = false;
  bool has_rail = true;
  bool has_composer = true;
  bool has_members_panel = true;
  std::shared_ptr<const identity_core::Directory> avatar_directory;
};

// The transcript column's rectangles. `missing` is the retry band under
// the header, empty while nothing is missing.
struct TranscriptLayout {
  Rect content, status, handle, composer, footer;
  Rect missing;
};


// An extra context-menu row the host contributes for a conversation.
using HostItems = std::unordered_map<std::uint64_t, std::vector<HostMenuItem>>;

// The pane's colour slots, copied from the hub palette on every prepare.
struct PaneColours {
  ui_paint::Rgba members_divider, composer_border, composer_ground, disabled_button, rail_ground, text, muted,
      accent, on_accent, notice_text, notice_fill, notice_border, warning_fill, warning_edge;
};

struct Notice {
  std::string text;
  std::optional<ui_core::Label> label;
  float opacity = 0;
  float target = 0;
  float fade = 0.25f;
  bool hovered = false;
};

class HubPane {
 public:
  HubPane(const HubPaneConfig& config, MarkdownTheme theme, std::shared_ptr<const ItemRenderers> renderers,
          ui_core::FontSystem& fonts);

  // --- construction and layout (pane.cpp) ---
  void relayout(Rect rect);
  TranscriptLayout transcript_layout() const;
  Rect content_rect() const { return transcript_layout().content; }
  // Whether the shown conversation holds nothing: the pane says so. Not
  // while its history is being fetched again: the retry band says that,
  // and an empty channel must not be claimed for one that did not load.
  bool shows_empty_state() const {
    return shown_.has_value() && shown_items_.empty() &&
           std::find(missing_conversations_.begin(), missing_conversations_.end(), *shown_) ==
               missing_conversations_.end();
  }
  std::optional<Rect> rail_rect() const;
  std::optional<Rect> splitter_x() const;
  std::optional<Rect> cursor_hint() const;
  std::optional<std::tuple<std::string, std::uint64_t, bool>> item_link_at(float x, float y);
  void set_opened_target(HostItems items) { host_items_ = std::move(items); }
  Rect more_button_rect() const;
  Rect mention_rect() const;
  // The width of the open side panel (the rail when shown), 0 when none.
  float overlay_width() const;
  std::vector<HubIntent> take_intents() { return std::exchange(intents_, {}); }
  const std::vector<HubIntent>& intents() const { return intents_; }

  // --- composer (composer.cpp) ---
  bool send_enabled() const;
  Rect send_button_rect(Rect footer) const;
  void submit(ui_core::FontSystem& fonts);
  void answer(std::optional<std::string> choice, std::optional<std::string> reply);
  void accept_mention(ui_core::FontSystem& fonts);
  void refresh_mentions();
  Rect composer_box() const;
  std::string composer_text() const { return composer_.text(); }
  // The composer's editing core as it is shaped (its fonts, for the runs).
  const ui_core::TextInput& composer_input() const { return composer_; }
  // A send asked for while the pane showed no conversation (an assistant
  // before its session): the text stays in the composer, and when the host
  // next opens a conversation from none (`select_conversation`) it is sent
  // there, to that conversation only. False once the composer is emptied.
  bool held_send() const { return held_send_ && !composer_.text().empty(); }
  float composer_height() const { return composer_current_; }

  // --- view, frame, look, paint (pane_paint.cpp) ---
  void adopt_view(const HubView& view);
  void select_conversation(std::uint64_t kind, std::uint64_t id);
  bool tick(float dt, ui_core::FontSystem& fonts);
  void prepare(ui_core::FontSystem& fonts, const HubPalette& palette, float scale);
  void apply_look(ui_core::FontSystem& fonts);
  void apply_theme(const HubLook& look, ui_core::FontSystem& fonts);
  void set_markdown_theme(MarkdownTheme theme);
  void set_notice(std::optional<std::string> text, ui_core::FontSystem& fonts);
  void sync_disclosure();
  void paint(ui_paint::Paint& painter) const;
  void paint_markdown(ui_paint::Paint& painter, Rect clip) const;
  void paint_overlay(ui_paint::Paint& painter) const;
  std::optional<Rect> notice_rect() const;
  // What the hub's last answers lacked while it asks for them again ("the
  // history of fx-desk", "your channel access"), in the order given: a band
  // under the header says so (`ui_core::missing_line`) and the transcript
  // starts below it; an empty list takes the band away. `conversations`
  // are those whose history is among the parts.
  void set_missing(std::vector<std::string> parts, std::vector<std::uint64_t> conversations = {});
  const std::vector<std::string>& missing() const { return missing_; }
  // The band's text, empty while nothing is missing.
  std::string missing_text() const { return ui_core::missing_line(missing_); }
  std::optional<Rect> missing_rect() const;
  // The band's lines as drawn (each as shown), top to bottom.
  std::vector<std::string> missing_lines() const;
  void drop_labels();

  // --- input (pane_input.cpp) ---
  bool pointer_move(double x, double y);
  void pointer_down(double x, double y, ui_core::FontSystem& fonts);
  void pointer_drag(double x, double y, ui_core::FontSystem& fonts);
  void pointer_up();
  void pointer_cancel();
  bool context_click(double x, double y, ui_core::FontSystem& fonts);
  void wheel(double x, double y, float amount);
  void insert_text(std::string_view text, ui_core::FontSystem& fonts);
  void enter(bool shift, ui_core::FontSystem& fonts);
  void backspace(ui_core::FontSystem& fonts);
  void delete_forward(ui_core::FontSystem& fonts);
  void move_cursor(text_engine::Motion motion, bool shift, ui_core::FontSystem& fonts);
  void select_all(ui_core::FontSystem& fonts);
  std::optional<std::string> copy_selection() const;
  std::optional<std::string> cut_selection(ui_core::FontSystem& fonts);
  bool has_popup() const;
  void dismiss_popups();
  // Whether a menu, dialog or popup is open or a drag is in progress: the
  // hosts show the default cursor then.
  bool busy() const;
  // Queues `Inspect` for an event link of the transcript; an event that is
  // not an item of the conversation on show is refused with a logged reason
  // and never reaches the inspector. True when queued.
  bool queue_inspect(std::uint64_t event);
  // Queues the send-again of a message of the conversation on show (its
  // "resend:{item}" link was clicked); any other item is refused.
  bool queue_resend(std::uint64_t item);
  // Queues `intent` when `item` is one of the conversation on show, else
  // writes "[hub] {what} #{item} refused: ..." and answers false.
  bool queue_for_shown(std::uint64_t item, HubIntent intent, std::string_view what);
  void toggle_rail();
  void toggle_members();

  // Read access for hosts and tests.
  const HubLook& look() const { return look_; }
  Rect rect() const { return rect_; }
  const ui_core::Splitter& rail_split() const { return rail_split_; }
  const ui_core::Splitter& members_split() const { return members_split_; }
  std::optional<float> stored_composer_height() const { return composer_height_; }
  float rail_fraction() const { return rail_fraction_; }
  float members_share() const { return members_share_; }
  bool members_open() const { return members_open_; }
  bool rail_open() const { return rail_open_; }
  bool rail_visible() const { return rail_split_.first_rect().width > 0.5f; }
  bool members_visible() const { return members_split_.second_rect().width > 0.5f; }
  std::optional<std::uint64_t> selected_channel() const { return selected_channel_; }
  std::optional<std::uint64_t> shown_transcript() const { return shown_; }
  std::optional<std::uint64_t> draft_owner() const { return draft_owner_; }
  const std::optional<std::string>& selected_section() const { return selected_section_; }
  std::uint64_t conversation_kind() const { return conversation_kind_; }
  std::uint64_t edit_revision() const { return edit_revision_; }
  const Notice& notice() const { return notice_; }
  const MentionState& mentions() const { return mention_; }
  const QuestionCard& question_card() const { return question_; }
  QuestionCard& question_card() { return question_; }
  Rail& rail() { return rail_; }
  const Rail& rail() const { return rail_; }
  RailPopups& rail_popups() { return popups_; }
  const HeaderBar& header() const { return header_; }
  const MembersPanel& members_panel() const { return members_; }
  const TranscriptEntry* shown_entry() const;
  std::size_t transcript_count() const { return transcripts_.size(); }
  std::uint8_t composer_mode() const { return mode_; }
  float processing_clock() const { return processing_clock_; }
  bool processing() const { return processing_; }
  const PaneColours& colours() const { return colours_; }
  bool keyboard_focused = false;
  bool window_focused = true;
  bool caret_visible = true;
  bool has_composer() const { return has_composer_; }
  bool has_members_panel() const { return has_members_panel_; }
  bool has_rail() const { return has_rail_; }
  // Selects a channel (present) or clears the selection, queueing the
  // follow and layout intents; nothing while the pane shows one fixed
  // conversation. The live hub's first refresh selects the rail's first row.
  void select_channel(bool present, std::uint64_t id);

 private:
  friend struct PaneAccess;

  // pane.cpp
  void finish_drags();
  void apply_rail_row_action(const RailAction& action);
  void apply_rail_overlay_action(const RailOverlayAction& action);
  float header_h() const { return no_header_ ? 0.0f : look_.header_height; }
  void queue(HubIntent intent) { intents_.push_back(std::move(intent)); }
  void place_shown_view();
  TranscriptEntry* shown_entry_mut();
  bool popups_open() const;
  Rect question_box() const;

  // composer.cpp
  void fit_composer(float limit, ui_core::FontSystem& fonts);
  bool run_drafts(ui_core::FontSystem& fonts);
  void prepare_composer(ui_core::FontSystem& fonts, const HubPalette& palette);
  void paint_composer(ui_paint::Paint& painter) const;
  void composer_click(float x, float y, ui_core::FontSystem& fonts);
  void composer_drag(float x, float y, ui_core::FontSystem& fonts);
  void restyle_composer(ui_core::FontSystem& fonts);
  void layout_question(Rect content, Rect box);
  bool question_pointer_move(float x, float y);

  // pane_paint.cpp
  void take_colours(const HubPalette& palette);
  void prepare_missing(ui_core::FontSystem& fonts);

  // Persisted layout.
  std::optional<float> composer_height_;
  float rail_fraction_ = 0.2f;
  float members_share_ = 0.22f;
  bool members_open_ = false;
  bool rail_open_ = true;
  // Hosting flags.
  bool no_header_ = false, has_rail_ = true, has_composer_ = true, has_members_panel_ = true;
  // Selection.
  std::optional<std::uint64_t> selected_channel_;
  std::uint64_t conversation_kind_ = 0;
  std::uint64_t conversation_id_ = 0;
  std::optional<std::uint64_t> shown_;
  std::optional<std::uint64_t> draft_owner_;
  std::optional<std::string> stored_draft_;
  bool conversation_switched_ = false;
  // The switch came from no conversation: the composer's text is the
  // user's for the conversation now opened, and stays (`run_drafts`).
  bool keep_unowned_ = false;
  bool held_send_ = false;
  // Children.
  Rail rail_;
  RailPopups popups_;
  MembersPanel members_;
  HeaderBar header_;
  MentionState mention_;
  QuestionCard question_;
  ui_core::TextBox composer_;
  float composer_min_ = 36;
  float composer_max_ = 160;
  std::optional<float> composer_manual_;
  float composer_current_ = 36;
  // Said in place of a shown conversation's transcript while it holds
  // nothing, so an empty channel never looks like one that failed to load.
  std::optional<ui_core::Label> empty_label_;
  std::optional<ui_core::Label> send_label_, placeholder_, reply_placeholder_, processing_label_, waiting_label_,
      close_glyph_;
  Notice notice_;
  // The parts the retry band names, and its label (built by `prepare`).
  std::vector<std::string> missing_;
  std::vector<std::uint64_t> missing_conversations_;
  // The band's sentence wrapped to the column, one label a line, and the
  // width it was wrapped at (a new width wraps it again).
  std::vector<ui_core::Label> missing_lines_;
  float missing_wrap_width_ = -1;
  // Splits.
  ui_core::Splitter rail_split_, members_split_;
  Rect rect_;
  // Transcripts: one entry per conversation shown so far.
  std::unordered_map<std::uint64_t, std::unique_ptr<TranscriptEntry>> transcripts_;
  MarkdownTheme theme_;
  std::shared_ptr<const ItemRenderers> renderers_;
  std::shared_ptr<const identity_core::Directory> avatar_directory_;
  std::unordered_set<std::uint64_t> disclosed_;
  std::vector<Member> mention_candidates_;
  std::vector<std::uint64_t> shown_items_;  // ids of the shown transcript's items
  std::optional<std::string> selected_section_;
  HostItems host_items_;
  HubLook look_;
  PaneColours colours_;
  std::vector<HubIntent> intents_;
  // Interaction.
  std::pair<double, double> pointer_{-10000, -10000};
  bool resizing_ = false;
  float resize_start_y_ = 0, resize_start_height_ = 0;
  bool composer_dragging_ = false;
  std::optional<std::string> question_prepared_id_;
  std::optional<std::pair<float, float>> question_press_;
  bool members_close_hovered_ = false;
  std::uint8_t mode_ = kIdle;
  float processing_clock_ = 0;
  bool processing_ = false;
  std::uint64_t edit_revision_ = 0;
  float scale_ = 1;
};

}  // namespace hub
