// HubPane: adopting a view, choosing a conversation, the per-frame advance,
// preparation, looks and themes, the notice and painting.
#include <algorithm>
#include <cmath>

#include "hub/pane.hpp"

namespace hub {
namespace {

// Time for a whole fade between 0 and 1, in the unit of tick's dt. drop_labels puts the notice
// back to this pace.
constexpr float kNoticeFade = 0.25f;
constexpr float kMoreShowTime = 0.24f;
constexpr float kMoreHideTime = 0.6f;

// Moves value by at most step and stops exactly at target, so a long frame can't overshoot. From
// 0.9 with step 0.2 toward 1 it gives 1 and true; the next call gives false, which lets tick stop
// asking for frames. The step must not be negative.
bool step_toward(float& value, float target, float step) {
  const float before = value;
  if (value < target) value = std::min(value + step, target);
  else if (value > target) value = std::max(value - step, target);
  return value != before;
}

// Scales the alpha of a copy; the colour kept in the pane's colours_ stays as it was.
ui_paint::Rgba faded(ui_paint::Rgba c, float f) {
  c.a *= f;
  return c;
}

// The top h of a rectangle, or the whole of it when it is shorter than h, so a header never paints
// below its column.
Rect header_strip(Rect r, float h) { return {r.x, r.y, r.width, std::min(h, r.height)}; }

constexpr std::string_view kEmptyConversationText = "No messages here yet.";

// A look compares exactly: a NaN in either never equals.
bool same_look(const HubLook& a, const HubLook& b) { return a == b; }

}  // namespace

// --- Adoption ---------------------------------------------------------------------

void HubPane::adopt_view(const HubView& view) {
  // view.disclosed, view.explicit_folders and view.collapsed are dereferenced without a test, so
  // the caller must set all three even when the sets are empty.
  shown_ = view.has_selection ? std::optional(view.selected_id) : std::nullopt;
  stored_draft_ = view.draft;
  disclosed_ = *view.disclosed;
  // The entries go in before select_conversation below, because that call looks the id up in the
  // rail's tree.
  rail_.set_entries(view.rail_entries, view.attention, view.rail_filter, view.folders, *view.explicit_folders,
                    *view.collapsed);
  std::uint8_t title_kind = kNoTitle;
  std::string title_name;
  selected_section_.reset();
  if (view.has_selection) {
    rail_.select_conversation(view.selected_id);
    // A selected id that is missing from the entries leaves the title at kNoTitle and no section
    // chosen; the transcript further down is still filled, as it depends on has_selection alone.
    for (const RailEntry& e : view.rail_entries) {
      if (e.id != view.selected_id) continue;
      // A new channel is filed beside the selected channel; a direct
      // message, mailbox or agent session's folder is no place for one.
      if (e.kind == kChannel && e.path != model::default_folder(e.kind)) selected_section_ = e.path;
      title_kind = e.kind;
      title_name = e.name;
      break;
    }
  } else {
    rail_.select_conversation(std::nullopt);
  }
  header_.set_title(title_kind, title_name);
  header_.set_members(view.members);
  members_.set_members(view.members);
  mention_candidates_ = view.members;
  mode_ = view.activity;
  // A pane without a composer never counts as processing. The clock is cleared only when
  // processing is off, so a view adopted in the middle of it lets the clock run on rather than
  // start again.
  processing_ = view.activity == kProcessing && has_composer_;
  if (!processing_) processing_clock_ = 0;
  question_.set_question(has_composer_ ? view.question : std::nullopt);
  refresh_mentions();
  shown_items_.clear();
  if (view.has_selection) {
    // One entry per conversation, made the first time it is shown and found again later. A new one
    // starts with the current theme_; existing ones get later themes from set_markdown_theme.
    auto& slot = transcripts_[view.selected_id];
    if (!slot) slot = std::make_unique<TranscriptEntry>(theme_);
    place_shown_view();
    transcript::sync_blocks(*slot, view.items, *renderers_, theme_, disclosed_);
    shown_items_.reserve(view.items.size());
    for (const TranscriptItem* item : view.items) shown_items_.push_back(item->id);
    // The last item in view order marks how far the conversation has been read. An empty
    // transcript has no such point and queues nothing.
    if (!view.items.empty()) {
      const TranscriptItem* last = view.items.back();
      queue(intent::Apply{change::MarkRead{view.selected_id, last->time_ms, last->id}});
    }
  }
}

// The id counts only for kind 2. With kind 3 shown, (3, 7) returns at once whatever the id; with
// (2, 5) shown, (2, 7) goes on. Returning early for the present choice matters, since the rest
// drops the stored draft, the question and the transcript entry.
void HubPane::select_conversation(std::uint64_t kind, std::uint64_t id) {
  if (kind == 0) return;
  if (kind == conversation_kind_ && (kind != 2 || id == conversation_id_)) return;
  // Must be worked out before draft_owner_ and shown_ are overwritten below. It is true only on
  // going to a kind 2 conversation while no draft has an owner and nothing is shown.
  keep_unowned_ = kind == 2 && !draft_owner_ && !shown_;
  // conversation_id_ still names the conversation being left. Its transcript entry is dropped
  // here, so coming back builds a new one in adopt_view.
  if (conversation_kind_ == 2) transcripts_.erase(conversation_id_);
  conversation_kind_ = kind;
  conversation_id_ = id;
  if (kind == 2) {
    selected_channel_ = id;
    draft_owner_ = id;
    shown_ = id;
  } else {
    selected_channel_.reset();
    draft_owner_.reset();
    shown_.reset();
  }
  // What belonged to the former conversation is cleared at once instead of at the next adopt_view,
  // so its question, mode and draft don't stand beside the new choice in between.
  stored_draft_.reset();
  conversation_switched_ = true;
  mode_ = kIdle;
  processing_clock_ = 0;
  processing_ = false;
  question_.set_question(std::nullopt);
  queue(intent::LayoutChanged{});
}

// Carries folds made in the transcript view back to disclosed_ and queues one change per
// difference. If block 12 is open but absent from the set, it is inserted and SetDisclosed{12,
// true} is queued; a second call finds both in agreement and queues nothing.
void HubPane::sync_disclosure() {
  TranscriptEntry* entry = shown_entry_mut();
  if (entry == nullptr) return;
  for (const markdown::ViewBlock& block : entry->view.blocks()) {
    // A block that can't fold and isn't marked collapsed would otherwise read as open and be
    // queued as a change. A block without a key has nothing to be recorded under.
    if (!block.spec.key || !block.content || !block.content->collapsible()) continue;
    const std::uint64_t key = *block.spec.key;
    const bool open = !block.spec.collapsed;
    if (open == disclosed_.contains(key)) continue;
    if (open) disclosed_.insert(key);
    else disclosed_.erase(key);
    queue(intent::Apply{change::SetDisclosed{key, open}});
  }
}

// --- Per-frame advance ------------------------------------------------------------

bool HubPane::tick(float dt, ui_core::FontSystem& fonts) {
  // Gathers whether another frame is wanted. `|=` evaluates its right side in any case, so a step
  // still runs after an earlier one has reported a change; `||` would skip it.
  bool changed = false;
  if (has_composer_) changed |= run_drafts(fonts);
  // The composer may take at most half of the middle column below the header: 800 high with a
  // header of 40 gives 380. A column shorter than its header gives 0, not a negative limit.
  const float limit = 0.5f * std::max(members_split_.first_rect().height - header_h(), 0.0f);
  if (has_composer_) {
    const float before = composer_current_;
    fit_composer(limit, fonts);
    changed |= composer_current_ != before;
  }
  // Inputs the rail held back during a row drag go in before the table's own tick, so that tick
  // already works on the new rows.
  changed |= rail_.adopt_deferred();
  changed |= rail_.table.tick(dt);
  // A split still sliding asks for the next frame even when this one moved
  // it by nothing: a repaint that input asked for can come with no time
  // passed since the last, and a slide that reported no change there
  // stopped where it was (a panel half open or half closed, its close mark
  // under a pointer that rests) until the pointer happened to move.
  for (ui_core::Splitter* split : {&rail_split_, &members_split_}) {
    // The blend and the width are both compared, as a change in either calls for a new layout of
    // the pane. A split at rest costs no relayout.
    const float before_blend = split->blend;
    const float before_width = split->first_rect().width;
    changed |= split->tick(dt);
    if (split->blend != before_blend || split->first_rect().width != before_width) {
      relayout(rect_);
      changed = true;
    }
  }
  changed |= members_.grid.tick(dt);
  // The open menu counts by itself, or the button would fade away beneath its menu once the
  // pointer left the rail. rail_visible() is tested first because rail_rect() is dereferenced
  // without a check.
  const bool show_more = rail_visible() && (popups_.button_hovered || popups_.more_menu_open() ||
                                            rail_rect()->contains(float(pointer_.first), float(pointer_.second)));
  popups_.fade_target = show_more ? 1.0f : 0.0f;
  // Dividing dt by the show or hide time makes the pace independent of the frame rate. Hiding from
  // a fade of 0.5 takes half of kMoreHideTime, 0.3.
  changed |= step_toward(popups_.fade, popups_.fade_target, dt / (show_more ? kMoreShowTime : kMoreHideTime));
  changed |= popups_.tick(dt);
  if (notice_.label) {
    changed |= step_toward(notice_.opacity, notice_.target, dt / notice_.fade);
    // The label outlives the request to hide, so there is text to paint while it fades. Once it is
    // gone, notice_rect gives nothing and the overlay skips the notice.
    if (notice_.target == 0 && notice_.opacity == 0) {
      notice_.label.reset();
      notice_.text.clear();
    }
  }
  // Reports a change on each tick while processing lasts, which keeps the frames coming that move
  // the clock on.
  if (processing_) {
    processing_clock_ += dt;
    changed = true;
  }
  if (TranscriptEntry* entry = shown_entry_mut()) changed |= entry->view.tick(dt, fonts);
  return changed;
}

// --- Preparation ----------------------------------------------------------------------

void HubPane::take_colours(const HubPalette& p) {
  // Copies the palette into the pane, because the paint methods are const and are not handed one.
  // prepare calls this every time, so a new palette shows at the next paint.
  const table::TableStyle& t = p.table;
  colours_.members_divider = p.contrast_on_accent;
  colours_.composer_border = table::to_paint(t.line);
  colours_.composer_ground = table::to_paint(t.surface);
  colours_.disabled_button = table::to_paint(t.faint);
  // Taken from the accent table, the same one prepare gives to the rail's attention panel, so the
  // two belong to one set of colours.
  colours_.rail_ground = table::to_paint(p.table_accent.surface);
  colours_.text = table::to_paint(t.text);
  colours_.muted = table::to_paint(t.muted_text);
  colours_.accent = table::to_paint(t.accent);
  // The text on the accent fill (the enabled Send label): the palette's
  // readable choice, not the grid's accent-coloured text, which is meant
  // for text on the ground and sits dark blue on the blue button.
  colours_.on_accent = table::to_paint(t.highlight_text);
  colours_.notice_text = table::to_paint(t.highlight_text);
  colours_.notice_fill = table::to_paint(t.highlight_fill);
  colours_.notice_border = table::to_paint(t.highlight_strong);
  colours_.warning_fill = p.warning_fill;
  colours_.warning_edge = p.warning_edge;
}

// Builds the labels and layouts that the const paint methods read, as those have no font system.
// It must therefore run before painting and again after labels were dropped.
void HubPane::prepare(ui_core::FontSystem& fonts, const HubPalette& palette, float scale) {
  scale_ = scale;
  rail_split_.scale = scale;
  members_split_.scale = scale;
  HeaderMetrics metrics;
  metrics.avatar_size = look_.header_avatar_size;
  metrics.caption_size = look_.text[4].size;
  metrics.caption_line = look_.text[4].line;
  metrics.small_size = look_.small().size;
  metrics.small_line = look_.small().line;
  metrics.inset = look_.header_inset;
  metrics.close_size = look_.more_button_size;
  metrics.close_margin = look_.more_button_margin;
  metrics.gap = look_.rail.gap;
  metrics.icon_size = look_.rail.caret_size;
  // A hidden members panel counts as width 0 for the header, as does a hidden rail in the call
  // below, whatever width their splits still hold.
  const float panel_w = members_visible() ? members_split_.second_rect().width : 0.0f;
  header_.layout(palette.table, metrics, rail_visible() ? rail_split_.first_rect().width : 0.0f,
                 members_split_.first_rect().width, panel_w, fonts);
  // Rows are ranked before the tables lay out their display lists, so the
  // first frame after an adoption already shows the selection and marks.
  rail_.table.ensure_rows();
  rail_.prepare_attention(fonts, palette.table_accent, scale);
  // On the grid, paint works from fonts and palette alone, while draw in HubPane::paint sends the
  // result to the painter. A hidden panel skips both.
  if (members_visible()) {
    members_.grid.ensure_rows();
    members_.grid.paint(fonts, palette.table, scale);
  }
  if (has_composer_) prepare_composer(fonts, palette);
  take_colours(palette);
  // Made once and then reused until drop_labels resets it, so a frame with an unchanged look
  // shapes no text here.
  if (shows_empty_state() && !empty_label_) {
    empty_label_ = ui_core::Label::make(std::string(kEmptyConversationText), look_.small().size, look_.small().line, fonts);
    empty_label_->layout(fonts);
  }
  if (notice_.label) {
    // Set on every prepare, since the content may have been resized. The text starts one inset in
    // and the close mark ends one inset before the right edge, so an inset plus 19 stays between
    // text and mark: 600 wide with an inset of 16 leaves 533 for the text.
    notice_.label->max_width = std::max(content_rect().width - 3 * look_.side_inset - 19, 0.0f);
    notice_.label->layout(fonts);
  }
  if (!missing_.empty()) prepare_missing(fonts);
  if (!close_glyph_) {
    close_glyph_ = ui_core::Label::make("×", look_.small().size, look_.small().size + 6, fonts);
    close_glyph_->layout(fonts);
  }
  popups_.prepare(fonts, palette, more_button_rect(), rect_);
  // paint_overlay passes the same two sizes to mention::paint. They must change together, or the
  // list is painted by other measures than it was laid out with.
  MentionMetrics mm{look_.body().size, look_.list_row_height};
  mention::layout(mention_, palette.table, mm, fonts, mention_rect().width);
}

// --- Looks and themes ---------------------------------------------------------------

void HubPane::apply_theme(const HubLook& look, ui_core::FontSystem& fonts) {
  // An equal look returns here, which spares a shown notice and the prepared labels; the steps
  // below would drop them.
  if (same_look(look, look_)) return;
  // Replaced before the steps below, which take their sizes from look_.
  look_ = look;
  restyle_composer(fonts);
  drop_labels();
  // Until the card is prepared again its paint stops after the frame, so text shaped for the old
  // sizes isn't drawn.
  question_.prepared = false;
  question_prepared_id_.reset();
  PopupMetrics pm;
  pm.text_size = look_.small().size;
  pm.text_line = look_.small().line;
  pm.title_size = look_.dialog_title.size;
  pm.title_line = look_.dialog_title.line;
  pm.row_height = look_.list_row_height;
  popups_.apply_metrics(pm, fonts);
  rail_.set_style(look_.rail, look_.small().size, look_.small().line);
  members_.apply_style(look_.rail, look_.small().size, look_.small().line);
  relayout(rect_);
}

// Makes text be shaped again while look_ stays the same: labels are dropped, to be made anew in
// prepare, and the header's title and members are marked dirty.
void HubPane::apply_look(ui_core::FontSystem& fonts) {
  composer_.reapply_family(fonts);
  drop_labels();
  question_.prepared = false;
  question_prepared_id_.reset();
  header_.rail_caption.reset();
  header_.panel_caption.reset();
  // Marked only when a title exists; with no title text there is nothing to shape again.
  if (header_.title_text) header_.title_dirty = true;
  header_.members_dirty = true;
  rail_.table.prune_labels();
  members_.grid.prune_labels();
  rail_.set_style(look_.rail, look_.small().size, look_.small().line);
  popups_.apply_look(fonts);
  for (auto& [id, entry] : transcripts_) entry->view.set_style(theme_);
}

void HubPane::set_markdown_theme(MarkdownTheme theme) {
  theme_ = std::move(theme);
  // Goes through the entries of conversations not on show as well, since an entry takes theme_ by
  // itself only when it is created.
  for (auto& [id, entry] : transcripts_) entry->view.set_style(theme_);
}

// The paint code tests these labels before use, so between a drop and the next prepare their text
// is left out rather than drawn stale. missing_ itself is kept: with its lines gone,
// prepare_missing wraps it again.
void HubPane::drop_labels() {
  empty_label_.reset();
  send_label_.reset();
  placeholder_.reset();
  reply_placeholder_.reset();
  processing_label_.reset();
  waiting_label_.reset();
  close_glyph_.reset();
  missing_lines_.clear();
  // The notice goes at once, without a fade. Target and opacity return to 0, so the next notice
  // fades in from nothing.
  notice_.label.reset();
  notice_.text.clear();
  notice_.target = 0;
  notice_.opacity = 0;
  notice_.fade = kNoticeFade;
}

// --- Notice ---------------------------------------------------------------------------

void HubPane::set_notice(std::optional<std::string> text, ui_core::FontSystem& fonts) {
  // New text replaces the old and goes on from the current opacity, so a notice that is fading out
  // turns back without a jump. No text only starts the fade out; tick removes the label at the end
  // of it.
  if (text) {
    notice_.text = *text;
    notice_.label = ui_core::Label::make(*text, look_.small().size, look_.small().size + 6, fonts);
    // Laid out here without a width limit; prepare then sets max_width and lays it out again.
    notice_.label->layout(fonts);
    notice_.target = 1;
  } else {
    notice_.target = 0;
    notice_.hovered = false;
  }
}

// A strip along the bottom of the content. With padding 8 and a line height of 20 it is 36 high;
// in content at y 40 and 500 high it starts at 504. It has a value exactly when the notice has a
// label.
std::optional<Rect> HubPane::notice_rect() const {
  if (!notice_.label) return std::nullopt;
  const Rect c = content_rect();
  const float h = 2 * look_.composer_padding + look_.label_line_height;
  return Rect{c.x, c.y + c.height - h, c.width, h};
}

// --- Retry band -------------------------------------------------------------------------

void HubPane::set_missing(std::vector<std::string> parts, std::vector<std::uint64_t> conversations) {
  // Stored before the early return, because the conversations can differ while the words stay the
  // same.
  missing_conversations_ = std::move(conversations);
  if (parts == missing_) return;
  // Compared before parts is moved into missing_. Going from none to two moves the band; going
  // from two to three does not count here.
  const bool band_moves = parts.empty() != missing_.empty();
  missing_ = std::move(parts);
  missing_lines_.clear();
  // The band comes or goes: the transcript's viewport moves with it.
  if (band_moves) relayout(rect_);
}

// The sentence is wrapped, never shortened: what went wrong comes at its
// end, after the names of what is missing. A band that gains or loses a line
// moves the transcript's viewport with it.
void HubPane::prepare_missing(ui_core::FontSystem& fonts) {
  const float width = std::max(members_split_.first_rect().width - 2 * look_.side_inset, 0.0f);
  // Wrapping runs only when the lines were cleared or the width differs. The exact comparison
  // works because an unchanged split and inset give the same float again.
  if (!missing_lines_.empty() && width == missing_wrap_width_) return;
  const std::size_t before = missing_lines_.size();
  missing_wrap_width_ = width;
  missing_lines_.clear();
  const float size = look_.small().size, line = look_.small().line;
  for (std::string& text : ui_core::text::wrap_lines(missing_text(), size, line, width, fonts)) {
    ui_core::Label l = ui_core::Label::make(std::move(text), size, line, fonts);
    l.layout(fonts);
    missing_lines_.push_back(std::move(l));
  }
  if (std::max<std::size_t>(before, 1) != std::max<std::size_t>(missing_lines_.size(), 1)) place_shown_view();
}

// Gives the lines as wrapped for display; empty until prepare_missing has run on the current
// parts.
std::vector<std::string> HubPane::missing_lines() const {
  std::vector<std::string> out;
  out.reserve(missing_lines_.size());
  for (const ui_core::Label& l : missing_lines_) out.push_back(l.shown);
  return out;
}

std::optional<Rect> HubPane::missing_rect() const {
  // transcript_layout expresses the absence of a band as a height of 0.
  const Rect band = transcript_layout().missing;
  if (band.height <= 0) return std::nullopt;
  return band;
}

// --- Painting ---------------------------------------------------------------------------

void HubPane::paint(ui_paint::Paint& painter) const {
  // Later calls cover earlier ones, so the grounds come first and what stands on them follows.
  // Notice, question and popups are left to paint_overlay.
  const float h = header_h();
  if (rail_visible()) painter.fill_rect(rail_split_.first_rect(), colours_.rail_ground);
  const Rect middle = members_split_.first_rect();
  if (!no_header_) {
    std::optional<Rect> panel;
    if (members_visible()) panel = header_strip(members_split_.second_rect(), h);
    header_.paint(painter, header_strip(rail_split_.first_rect(), h), header_strip(middle, h), panel);
  }
  if (rail_visible()) {
    rail_.paint_attention(painter);
    popups_.paint_more_button(painter, more_button_rect());
  }
  if (members_visible()) {
    members_.grid.draw(painter);
    const Rect region = members_split_.second_rect();
    // The divider starts 1 above the header's lower edge, so it meets the header without a gap: a
    // region at y 0 and 600 high under a header of 48 gives top 47 and a height of 553. The max
    // below keeps a very short region from giving a negative height.
    const float top = region.y + (no_header_ ? -1.0f : h - 1);
    painter.fill_rect({region.x, top, 1, std::max(region.y + region.height - top, 0.0f)}, colours_.members_divider);
  }
  if (shows_empty_state() && empty_label_) {
    const Rect c = content_rect();
    // Centred while it fits; a label wider than the content starts at the left edge, so its
    // beginning stays readable.
    const float x = c.x + std::max((c.width - empty_label_->shown_width) / 2, 0.0f);
    painter.text(empty_label_->buffer, x, c.y + look_.side_inset, c, colours_.muted);
  }
  // Both tests are needed: there can be a band before prepare_missing has made its lines, and then
  // neither fill nor text is painted.
  if (const std::optional<Rect> band = missing_rect(); band && !missing_lines_.empty()) {
    painter.fill_rect(*band, colours_.warning_fill);
    painter.fill_rect({band->x, band->y + band->height - 1, band->width, 1}, colours_.warning_edge);
    const float step = look_.label_line_height;
    // The lines are centred as one block: three lines of 18 in a band of 60 start 3 below its top.
    // Each label is then centred within its own step.
    float y = band->y + (band->height - step * float(missing_lines_.size())) / 2;
    for (const ui_core::Label& l : missing_lines_) {
      painter.text(l.buffer, band->x + look_.side_inset, y + (step - l.line_height) / 2, *band, colours_.text);
      y += step;
    }
  }
  if (has_composer_) paint_composer(painter);
}

void HubPane::paint_markdown(ui_paint::Paint& painter, Rect) const {
  if (const TranscriptEntry* entry = shown_entry()) entry->view.paint(painter);
}

// Painted from bottom to top: notice, question card, popups and last the mention list, so an open
// menu covers the card. Changing the order changes what hides what.
void HubPane::paint_overlay(ui_paint::Paint& painter) const {
  if (notice_.label) {
    const float o = notice_.opacity;
    // Smooths the linear opacity from tick, slow at both ends: 0.25 becomes about 0.16, 0.5 stays
    // 0.5, and 0 and 1 are unchanged.
    const float e = (3 - 2 * o) * o * o;
    // Dereferenced without a check because notice_rect is empty only when there is no label, which
    // was just tested.
    const Rect strip = *notice_rect();
    painter.fill_rect(strip, faded(colours_.notice_fill, e));
    painter.stroke_rect(strip, 1, faded(colours_.notice_border, e));
    // The hover tint is a tenth of the eased alpha, so it fades together with the strip.
    if (notice_.hovered) painter.fill_rect(strip, faded(colours_.notice_text, 0.1f * e));
    const Rect c = content_rect();
    // Also used for the close mark below. That fits because both labels are made with the small
    // text size plus 6 as their line height.
    const float ty = strip.y + (strip.height - notice_.label->line_height) / 2;
    painter.text(notice_.label->buffer, c.x + look_.side_inset, ty, strip, faded(colours_.notice_text, e));
    if (close_glyph_) {
      const float gx = close_glyph_->right_aligned_x(c.x + c.width - look_.side_inset, scale_);
      painter.text(close_glyph_->buffer, gx, ty, strip, faded(colours_.notice_text, e));
    }
  }
  question_.paint(painter);
  popups_.paint(painter, more_button_rect(), rect_);
  if (mention_.open()) {
    mention::paint(mention_, painter, mention_rect(), MentionMetrics{look_.body().size, look_.list_row_height});
  }
}

}  // namespace hub
