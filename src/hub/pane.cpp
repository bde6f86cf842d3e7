// HubPane: construction, layout, the two splits, drags and the rail's
// actions. See pane.hpp for the section index.
#include "hub/pane.hpp"

#include <algorithm>
#include <cmath>

#include "text-engine/unicode.hpp"

namespace hub {
namespace {

// A split fraction moved by less than this is not announced.
constexpr float kFractionEpsilon = 1.1920929e-7f;
// Both the collapse and the blend of a split run for this long.
constexpr float kSplitTime = 0.28f;

// Both splits of the pane come from here. The fraction is clamped to 0..1, and `blend` starts at
// the end that matches `collapsed`, so a split that begins closed is laid out closed at once
// instead of animating shut.
ui_core::Splitter make_split(float fraction, float min_first, float min_second,
                             float (*target)(float, float), bool collapsed) {
  ui_core::Splitter s;
  s.axis = 0;
  s.thickness = 1;
  // The divider is 1 wide but can be grabbed across 9.
  s.hit_thickness = 9;
  s.min_first = min_first;
  s.min_second = min_second;
  s.collapse_duration = kSplitTime;
  s.blend_duration = kSplitTime;
  s.target_fn = target;
  s.fraction = std::clamp(fraction, 0.0f, 1.0f);
  s.collapsed = collapsed;
  s.blend = collapsed ? 1.0f : 0.0f;  // at rest
  return s;
}

// The top moves down by the full `h` even when the rect is shorter; only the height stops at zero.
// A rect 20 high with a header of 36 gives height 0.
Rect without_header(Rect r, float h) { return {r.x, r.y + h, r.width, std::max(r.height - h, 0.0f)}; }

}  // namespace

HubPane::HubPane(const HubPaneConfig& config, MarkdownTheme theme, std::shared_ptr<const ItemRenderers> renderers,
                 ui_core::FontSystem& fonts)
    : composer_height_(config.composer_height),
      rail_fraction_(config.rail_fraction),
      members_share_(config.members_share),
      members_open_(config.members_open),
      rail_open_(config.rail_open),
      no_header_(config.no_header),
      has_rail_(config.has_rail),
      has_composer_(config.has_composer),
      has_members_panel_(config.has_members_panel),
      conversation_kind_(config.conversation_kind),
      conversation_id_(config.conversation_id),
      popups_(PopupMetrics{}, fonts),
      question_(QuestionCard::make()),
      composer_(ui_core::TextBox::make(14, 20, 8, text_engine::Family::sans_serif(), fonts)),
      theme_(std::move(theme)),
      renderers_(std::move(renderers)),
      avatar_directory_(config.avatar_directory) {
  // The rail is the first side of the outer split and starts collapsed unless the pane both has a
  // rail and has it open.
  rail_split_ = make_split(config.rail_fraction, 170, 280, ui_core::split::first_disappears,
                           !(config.has_rail && config.rail_open));
  // The members panel is the second side, so the split holds the complement of its share: a share
  // of 0.25 gives a fraction of 0.75. `finish_drags` converts it back.
  members_split_ = make_split(1.0f - config.members_share, 280, 140, ui_core::split::first_takes_all,
                              !config.members_open || !config.has_members_panel);
  composer_min_ = 2 * look_.composer_padding + look_.body().line;
  composer_max_ = look_.composer_maximum;
  // Starts equal to `composer_height_`, so `finish_drags` reports a new height only once a resize
  // has changed it.
  composer_manual_ = config.composer_height;
  composer_current_ = composer_min_;
  // A pane of conversation kind 2 starts on its own conversation, and `select_channel` then leaves
  // it there; other kinds start from the configured channel.
  selected_channel_ = config.conversation_kind == 2 ? std::optional(config.conversation_id) : config.selected_channel;
  // The header's title shows and hides the rail (and names the hidden
  // rail's caption beside it) in a pane that may show one: it is the way
  // back to a rail hidden from its menu.
  header_.rail_toggle = config.has_rail;
  rail_.set_style(look_.rail, look_.small().size, look_.small().line);
  members_.apply_style(look_.rail, look_.small().size, look_.small().line);
}

// --- Layout ------------------------------------------------------------------

void HubPane::relayout(Rect r) {
  // The order matters: the members split divides what the rail split leaves over, and
  // `transcript_layout` in turn reads the members split.
  rect_ = r;
  const float h = header_h();
  rail_split_.rect = r;
  const Rect main = rail_split_.second_rect();
  members_split_.rect = main;
  const Rect rail_region = rail_split_.first_rect();
  const Rect body = without_header(rail_region, h);
  rail_.set_rect(body);
  members_.grid.rect = without_header(members_split_.second_rect(), h);
  place_shown_view();
}

void HubPane::place_shown_view() {
  TranscriptEntry* entry = shown_entry_mut();
  if (entry == nullptr) return;
  const Rect c = content_rect();
  const float ix = look_.transcript_inset[0], iy = look_.transcript_inset[1];
  // The inset comes off both sides, and the floor of 1 keeps the viewport from becoming empty or
  // negative in a tiny pane.
  entry->view.set_viewport(
      {c.x + ix, c.y + iy, std::max(c.width - 2 * ix, 1.0f), std::max(c.height - 2 * iy, 1.0f)});
}

// Splits the column left of the members panel. Header and retry band are taken from the top,
// footer, composer and status line from the bottom, and the content gets the rest. With a column
// 600 high at y 0, a header of 40, no band, a footer of 36 and a composer of 50, the content runs
// from 40 to 488, the status line to 514 and the composer to 564.
TranscriptLayout HubPane::transcript_layout() const {
  const Rect t = members_split_.first_rect();
  const float h = header_h();
  TranscriptLayout out;
  // The retry band takes its height off the top of the column: a line for
  // each line its sentence wraps to (one until it is wrapped).
  const float lines = float(std::max<std::size_t>(missing_lines_.size(), 1));
  const float band = missing_.empty() ? 0.0f
                                      : std::min(2 * look_.composer_padding + lines * look_.label_line_height,
                                                 std::max(t.height - h, 0.0f));
  out.missing = {t.x, t.y + h, band > 0 ? t.width : 0.0f, band};
  const float top = t.y + h + band;
  if (!has_composer_) {
    // Without a composer the status, handle, composer and footer rects keep their default values.
    out.content = {t.x, top, t.width, std::max(t.height - h - band, 0.0f)};
    return out;
  }
  const float footer = no_header_ ? look_.footer_row_height + 2 * look_.footer_padding : 36.0f;
  const float bottom = top + std::max(t.height - h - band, 0.0f) - footer;
  const float g = composer_current_;
  // Only the content gives way in a short column, down to zero; the rows below keep their heights.
  out.content = {t.x, top, t.width, std::max(bottom - g - 26 - top, 0.0f)};
  out.status = {t.x, bottom - g - 26, t.width, 26};
  // The handle straddles the composer's top edge, 3.5 to either side.
  out.handle = {t.x, bottom - g - 3.5f, t.width, 7};
  out.composer = {t.x, bottom - g, t.width, g};
  out.footer = {t.x, bottom, t.width, footer};
  return out;
}

std::optional<Rect> HubPane::rail_rect() const {
  if (!rail_visible()) return std::nullopt;
  return rail_split_.first_rect();
}

std::optional<Rect> HubPane::splitter_x() const {
  if (!rail_visible()) return std::nullopt;
  return rail_split_.divider_rect();
}

// This is the divider before the members panel, absent while that panel is not visible.
std::optional<Rect> HubPane::cursor_hint() const {
  if (!members_visible()) return std::nullopt;
  return members_split_.divider_rect();
}

float HubPane::overlay_width() const {
  const auto r = rail_rect();
  return r ? r->width : 0.0f;
}

Rect HubPane::more_button_rect() const {
  // No button is expressed as an empty rect far outside the pane, since the return type has no
  // absent value.
  if (!rail_visible()) return {-10000, -10000, 0, 0};
  const Rect r = rail_split_.first_rect();
  const float side = look_.more_button_size;
  const float band = std::min(header_h(), r.height);
  return {r.x + r.width - look_.more_button_margin - side, r.y + (band - side) / 2, side, side};
}

Rect HubPane::mention_rect() const {
  const TranscriptLayout t = transcript_layout();
  float x = t.composer.x + look_.side_inset + look_.composer_padding;
  // Without a caret the popup lines up with the left edge of the text.
  if (composer_.caret) x += composer_.caret->first;
  return mention::place(x, composer_box(), rect_, mention_.rows.size(),
                        MentionMetrics{look_.body().size, look_.list_row_height});
}

std::optional<std::tuple<std::string, std::uint64_t, bool>> HubPane::item_link_at(float x, float y) {
  if (!rail_visible()) return std::nullopt;
  auto hit = rail_.entry_at(x, y);
  if (!hit) return std::nullopt;
  return std::tuple{hit->name, hit->id, hit->deletable};
}

// Null both when nothing is shown and when the shown key has no transcript in the map, so callers
// must check. The map keeps ownership.
TranscriptEntry* HubPane::shown_entry_mut() {
  if (!shown_) return nullptr;
  auto it = transcripts_.find(*shown_);
  return it == transcripts_.end() ? nullptr : it->second.get();
}

const TranscriptEntry* HubPane::shown_entry() const {
  if (!shown_) return nullptr;
  auto it = transcripts_.find(*shown_);
  return it == transcripts_.end() ? nullptr : it->second.get();
}

// --- Selection, toggles, drags -------------------------------------------------

void HubPane::select_channel(bool present, std::uint64_t id) {
  // Only panes of conversation kind 0 can change their channel.
  if (conversation_kind_ != 0) return;
  if (!present) {
    if (selected_channel_) {
      selected_channel_.reset();
      queue(intent::LayoutChanged{});
    }
    return;
  }
  // An empty selection never equals an id, so choosing id 0 from no selection still goes through.
  if (selected_channel_ == id) return;
  selected_channel_ = id;
  queue(intent::FollowChannel{id});
  queue(intent::LayoutChanged{});
}

void HubPane::toggle_rail() {
  if (!has_rail_) return;
  // `collapsed` and `rail_open_` are opposites from the constructor on and must flip together.
  rail_split_.collapsed = !rail_split_.collapsed;
  rail_open_ = !rail_open_;
  queue(intent::LayoutChanged{});
}

void HubPane::toggle_members() {
  if (!has_members_panel_) return;
  members_split_.collapsed = !members_split_.collapsed;
  members_open_ = !members_open_;
  // Cleared so that no stale hover mark survives the panel closing or reopening.
  members_close_hovered_ = false;
  header_.close_hovered = false;
  queue(intent::LayoutChanged{});
}

// Copies the live values of a finished drag into the stored layout. Each of the three parts queues
// its own `LayoutChanged`, and only if its value really changed.
void HubPane::finish_drags() {
  if (rail_split_.dragging != 0) {
    rail_split_.dragging = 0;
    if (std::fabs(rail_split_.fraction - rail_fraction_) > kFractionEpsilon) {
      rail_fraction_ = rail_split_.fraction;
      queue(intent::LayoutChanged{});
    }
  }
  if (members_split_.dragging != 0) {
    members_split_.dragging = 0;
    const float share = 1.0f - members_split_.fraction;
    // The share has been through `1 - x` twice, so rounding alone may shift it slightly; the
    // tolerance keeps that from counting as a move.
    if (std::fabs(share - members_share_) > kFractionEpsilon) {
      members_share_ = share;
      queue(intent::LayoutChanged{});
    }
  }
  if (resizing_) {
    resizing_ = false;
    // An exact comparison is enough here, because the two heights start as copies of one value.
    if (composer_manual_ != composer_height_) {
      composer_height_ = composer_manual_;
      queue(intent::LayoutChanged{});
    }
  }
  composer_dragging_ = false;
}

// Selecting goes through `select_channel` and its guards. The other actions change nothing here
// and are only queued as intents.
void HubPane::apply_rail_row_action(const RailAction& action) {
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, RailAction::Select>) {
          select_channel(true, a.id);
        } else if constexpr (std::is_same_v<T, RailAction::SetPath>) {
          queue(intent::Apply{change::SetPath{a.path, a.id}});
        } else if constexpr (std::is_same_v<T, RailAction::SetCollapsed>) {
          queue(intent::Apply{change::SetCollapsed{a.path, a.collapsed}});
        } else if constexpr (std::is_same_v<T, RailAction::SetOrder>) {
          queue(intent::Apply{change::SetOrder{a.path, a.entries}});
        }
      },
      action.v);
}

void HubPane::apply_rail_overlay_action(const RailOverlayAction& action) {
  // Counted even for an action without a kind, hence before the early return.
  ++edit_revision_;
  if (!action.kind) return;
  switch (*action.kind) {
    case 1: queue(intent::Apply{change::AddFolder{action.text}}); break;
    case 2: queue(intent::Apply{change::RemoveFolder{action.text}}); break;
    case 3: toggle_rail(); break;
    case 4:
      // Only the new channel's name is trimmed; folder paths are passed on as they come.
      queue(intent::CreateChannel{std::string(text_engine::trim(action.text)), selected_section_});
      break;
    case 5: queue(intent::DeleteChannel{action.id}); break;
    case 6: queue(intent::WhoHasAccess{action.text, action.id}); break;
    case 7: queue(intent::HostRow{action.text, action.id}); break;
    default: break;  // 0: nothing
  }
}

bool HubPane::popups_open() const { return popups_.any_open(); }

}  // namespace hub
