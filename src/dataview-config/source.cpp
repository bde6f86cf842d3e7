// The Source section: sync, catalogue, texts, layout, painting, input.
//
// Sections:
//   state and catalogue
//   texts
//   layout (prepare) and height
//   painting
//   input
#include "dataview-config/source.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "dataview-config/names.hpp"
#include "table/panes.hpp"

namespace dataview_config {

using dataview::FeedListing;

namespace {

// Text sizes and their line heights. Block heights, wrapped lines and vertical centring are
// computed from the line heights, so the labels must be made with the same values.
constexpr float kSmall = 11, kSmallLine = 14, kBody = 13, kBodyLine = 18;
// kRowPitch must be shared by prepare() and wheel(), which both derive the scroll range of the
// topic list from it.
constexpr float kHeader = 30, kRowPitch = 26;

// Eases in and out for t from 0 to 1: 0, 0.5 and 1 map to themselves, while 0.25 gives 2.5 *
// 0.0625, about 0.16.
float smoothstep(float t) { return (3 - 2 * t) * t * t; }

ui_core::Label small_label(std::string_view t, float w, FontSystem& fonts, std::uint16_t weight = 400) {
  return single_label(t, kSmall, kSmallLine, w, fonts, weight);
}
ui_core::Label body_label(std::string_view t, float w, FontSystem& fonts, std::uint16_t weight = 400) {
  return single_label(t, kBody, kBodyLine, w, fonts, weight);
}

std::vector<ui_core::Label> wrap_rows(std::string_view text, float width, FontSystem& fonts) {
  // A width of at least 1 keeps the wrapping defined before the first layout, when the columns may
  // still have no width.
  return paragraph_labels(text, kSmall, kSmallLine, std::max(width, 1.0f), fonts);
}

// `text_faint` when it reads against the body (WCAG 4.5), else `text_muted`.
std::uint32_t faint_colour(const Palette& p) {
  const Rgba body = paint_colour(body_colour(p));
  const std::uint32_t body_argb = body.argb();
  return ui_paint::contrast_ratio(p.text_faint, body_argb) >= 4.5f ? p.text_faint : p.text_muted;
}

// The card fill, in the palette's names.
const Linear& card_fill(const Palette& p) { return p.raised; }

}  // namespace

// ---- state and catalogue ------------------------------------------------------------

SourcePanel SourcePanel::make(FontSystem&) {
  // Starts on the first option. The combo settings made here are repeated in rebuild_channels(),
  // which replaces the whole combo, so a change belongs in both.
  SourcePanel s;
  s.choice.set_selected(true, 0);
  s.channel_combo.style.searchable = false;
  s.channel_combo.style.max_height = 220;
  s.channel_combo.measure = [](FontSystem&) { return kBodyLine; };
  return s;
}

// Keeps a chosen channel as long as the catalogue still lists it. Otherwise it falls back to the
// followed feed's channel, then to the first one listed, then to none.
void SourcePanel::settle_channel() {
  if (chosen_channel) {
    for (const auto& c : catalogue.channels) {
      if (c.id == *chosen_channel) return;
    }
  }
  if (followed) {
    // Taken even if the catalogue does not list it, so a followed feed keeps its channel when that
    // channel has gone from the list.
    chosen_channel = followed->channel;
  } else if (!catalogue.channels.empty()) {
    chosen_channel = catalogue.channels.front().id;
  } else {
    chosen_channel.reset();
  }
}

// Takes over the outside state as a whole and marks the texts and channels for rebuilding. The
// rebuilding waits for prepare(), which has the fonts and the widths.
void SourcePanel::sync(const SourceState& state) {
  mode = state.mode;
  choice.set_selected(true, mode == SourceMode::AFeed ? 1 : 0);
  followed = state.followed;
  detached = state.detached;
  notice = state.notice;
  // A notice takes precedence over the private-copy text, so the two never share the block.
  if (notice) {
    reveal.shown = true;
    block = SourceBlock::Notice;
  } else if (mode == SourceMode::AFeed || !detached) {
    // block keeps its value here so that the old content can still be measured and drawn while it
    // closes. animate() sets it to Nothing once it is shut.
    reveal.shown = false;
  } else {
    reveal.shown = true;
    block = SourceBlock::PrivateCopy;
  }
  // The followed feed overrides a channel picked in the menu. This must come before
  // settle_channel(), which would otherwise keep the picked one if it is still listed.
  if (followed) chosen_channel = followed->channel;
  settle_channel();
  // Clears hover and press everywhere, so a press begun under the old state cannot turn into an
  // action on release under the new one.
  choice.hovered.reset();
  choice.pressed.reset();
  for (TopicRow& r : rows) r.hovered = r.pressed = false;
  publish.hovered = publish.pressed = keep.hovered = keep.pressed = false;
  link.hovered = link.pressed = false;
  texts_dirty = channels_dirty = true;
}

bool SourcePanel::set_feeds(dataview::FeedCatalogue feeds) {
  // An unchanged catalogue costs no rebuild and returns false, so callers can skip a repaint.
  if (feeds == catalogue) return false;
  catalogue = std::move(feeds);
  // The chosen channel may be missing from the new list, so it is settled again before the rows
  // are rebuilt from it.
  settle_channel();
  texts_dirty = channels_dirty = true;
  return true;
}

void SourcePanel::set_open_label(std::optional<std::string> text) {
  if (text == open_label) return;
  open_label = std::move(text);
  texts_dirty = true;
}

bool SourcePanel::header_shows() const {
  // The header offers the choice between the two modes, so it stays away while there is no
  // channel, no followed feed and feed mode is off.
  return !catalogue.channels.empty() || followed.has_value() || mode == SourceMode::AFeed;
}

// Gives the fully opened height, which callers scale by the reveal progress. It counts the wrapped
// lines, so it depends on the last rebuild_texts().
float SourcePanel::block_height() const {
  switch (block) {
    case SourceBlock::Nothing:
      return 0;
    case SourceBlock::Notice:
      // The text area is at least as high as the 26 of the keep button: one line gives 26 + 40 =
      // 66, three lines give 42 + 40 = 82.
      return std::max(float(notice_lines_.size()) * kSmallLine, 26.0f) + 40;
    case SourceBlock::PrivateCopy:
      // Counts at least one line, so four lines give 78 and an empty list still gives 36.
      return float(std::max<std::size_t>(private_lines_.size(), 1)) * kSmallLine + 22;
  }
  return 0;
}

float SourcePanel::height() const {
  // Rounded to whole units, so what lies below moves in whole steps during the reveal. A block of
  // 66 at half progress gives 33, and with the header the result is 63.
  const float b = std::round(block_height() * smoothstep(reveal.first));
  return b + (header_shows() ? kHeader : 0);
}

// ---- texts --------------------------------------------------------------------------------

void SourcePanel::rebuild_texts(FontSystem& fonts) {
  // Rebuilds the texts that depend on state or width. It reads rect.width and left_col.width, so
  // prepare() sets the columns before calling it.
  title_.emplace(small_label("Source", 80, fonts, 600));
  std::string hint;
  if (mode == SourceMode::AFeed) {
    hint = "Show what a subscription publishes to a channel.";
  } else if (detached) {
    hint = "This card asks for its own data.";
  } else {
    hint = "This card asks for its own data. Choose \u201cA feed\u201d to show what a subscription publishes.";
  }
  hint_.emplace(small_label(hint, 2000, fonts));
  // Records the limit the hint was laid out with. prepare() compares it with the real room in the
  // header and lays the hint out again when they differ.
  hint_width_ = 2000;
  feed_caption_.emplace(small_label("FEED", 200, fonts, 600));
  channel_caption_.emplace(small_label("Channel", 200, fonts, 600));
  const std::string channel_name = chosen_channel ? catalogue.channel_name(*chosen_channel) : std::string();
  // Without a known channel name the heading falls back to the bare word, instead of ending in an
  // empty name.
  topic_heading_.emplace(small_label(
      channel_name.empty() ? std::string("Topic") : fmt::format("Topic \u2014 what publishes to {}", channel_name), 2000,
      fonts, 600));
  caret_.emplace(body_label("\u25be", 20, fonts));
  publish_text_.emplace(body_label("Publish this view as a new feed\u2026", 2000, fonts));
  keep_text_.emplace(body_label("Keep as my own view", 2000, fonts));
  // Text width rounded up plus 14 on each side: a text of 120.3 gives 121 + 28 = 149. Both button
  // widths are needed before the rectangles are placed, and keep.width already for wrapping the
  // notice below.
  publish.width = std::ceil(ui_core::text::measure_width(publish_text_->text, kBody, kBodyLine, fonts)) + 28;
  keep.width = std::ceil(ui_core::text::measure_width(keep_text_->text, kBody, kBodyLine, fonts)) + 28;
  // Either a notice or an ended listing switches the hint below the button to the wording about
  // bringing the feed back.
  bool ended = notice.has_value();
  if (followed) {
    if (const FeedListing* l = catalogue.find(*followed)) ended = ended || l->ended.has_value();
  }
  publish_hint_ = wrap_rows(ended ? "Re-publishes the fields the card still holds \u2014 the quick way to bring the feed "
                                    "back under the same topic."
                                  : "Creates a subscription from this card's current fields and selects it above.",
                            left_col.width, fonts);
  open_text_.emplace(small_label(open_label ? *open_label : std::string("Open the feed"), 300, fonts));
  notice_lines_.clear();
  // The 44 is the margin of 12 on both sides plus 20 between text and button. At width 600 with a
  // button of 160 the text may run from 12 to 408 and the button starts at 428. Narrow panels
  // still wrap at 120.
  if (notice) notice_lines_ = wrap_rows(*notice, std::max(rect.width - keep.width - 44, 120.0f), fonts);
  private_lines_.clear();
  if (mode == SourceMode::ThisCard && detached) {
    private_lines_ = wrap_rows(
        fmt::format("You are taking a private copy of {} \u00b7 {}. On Submit the card fetches this data itself and "
                    "stops following the feed; the subscription keeps running for its other readers. Everything "
                    "below is now editable.",
                    catalogue.channel_name(detached->channel), detached->topic),
        rect.width, fonts);
  }
  option_labels_.clear();
  std::vector<float> widths;
  for (std::string_view o : {"This card", "A feed"}) {
    option_labels_.push_back(small_label(o, 200, fonts));
    // Rounded up with 1 to spare, so a segment is not narrower than its text, plus 20 of padding.
    widths.push_back(std::ceil(option_labels_.back().shown_width) + 1 + 20);
  }
  choice.set_widths(widths);
  // Forces rebuild_card() to run even if its key is equal: the card quotes the channel's name from
  // the catalogue, and the key does not contain that name.
  card_key_.reset();
}

void SourcePanel::rebuild_channels(FontSystem& fonts) {
  std::vector<std::string> names;
  for (const auto& c : catalogue.channels) names.push_back(c.name);
  // Carries the field's rectangle over, since replacing the combo below wipes it along with the
  // open state and the style.
  const Rect face = channel_combo.field;
  channel_combo = {};
  channel_combo.style.searchable = false;
  channel_combo.style.max_height = 220;
  channel_combo.measure = [](FontSystem&) { return kBodyLine; };
  channel_combo.field = face;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Items are positions in catalogue.channels, and pointer_down() uses the picked one as an
    // index into the same list. A changed catalogue therefore has to set channels_dirty, as
    // set_feeds() does.
    channel_combo.items.push_back(i);
    if (chosen_channel && catalogue.channels[i].id == *chosen_channel) channel_combo.selected = i;
  }
  // Captures a copy of the names, because the function outlives this call. An index out of range
  // yields an empty text.
  channel_combo.text_of = [names](const std::size_t& i) { return i < names.size() ? names[i] : std::string(); };
  item_labels_ = label_list(names, kBody, kBodyLine, 220, fonts);
  std::string face_text;
  if (chosen_channel) {
    face_text = catalogue.channel_name(*chosen_channel);
  } else {
    face_text = catalogue.channels.empty() ? "No channels are listed yet." : "Select\u2026";
  }
  face_.emplace(body_label(face_text, 2000, fonts));
  rows.clear();
  const float w = left_col.width;
  // Splits the row into topic, status and owner, each with a minimum. A column 300 wide gives 115
  // for the topic, 82 for the status and 65 for the owner.
  const float tw = std::max(0.45f * w - 20, 40.0f), sw = std::max(0.3f * w - 8, 40.0f);
  const float ow = std::max(w - 2 - tw - sw - 36, 30.0f);
  for (const FeedListing& f : catalogue.feeds) {
    // Without a chosen channel no row gets through, and paint() shows the empty text in place of
    // the list.
    if (!chosen_channel || f.channel != *chosen_channel) continue;
    TopicRow r;
    r.feed = {f.channel, f.topic};
    r.topic = body_label(f.topic, tw, fonts, 500);
    r.status = small_label(f.status, sw, fonts);
    r.owner = small_label(f.owner, ow, fonts);
    r.ended = f.ended.has_value();
    rows.push_back(std::move(r));
  }
  // Tells an empty catalogue from a channel that has no feeds, since both leave the list without
  // rows.
  empty_text_.emplace(small_label(catalogue.channels.empty() ? "No channels are listed yet."
                                                             : "Nothing publishes to this channel yet.",
                                  std::max(w, 1.0f), fonts));
}

void SourcePanel::rebuild_card(FontSystem& fonts) {
  const FeedListing* listing = followed ? catalogue.find(*followed) : nullptr;
  // Holds all that decides the layout here apart from the channel name. The listing is copied into
  // the key by value, so the comparison does not depend on a pointer into a catalogue that may be
  // replaced.
  auto key = std::make_tuple(followed, listing ? std::optional<FeedListing>(*listing) : std::nullopt, right_col.width);
  // prepare() calls this on each pass, so an equal key returns before any text is shaped.
  if (card_key_ && *card_key_ == key) return;
  card_key_ = std::move(key);
  ++card_layouts;
  const float w = std::max(right_col.width - 24, 60.0f);
  // The 92 is the key column of 84 plus a gap of 8, the same offsets paint() uses for the values.
  // A card 300 wide leaves 276 inside and 184 for a value.
  const float vw = std::max(w - 92, 40.0f);
  // Emptied before the three cases below, so nothing from the previous feed survives in a case
  // that does not set it.
  details_.clear();
  follow_note_.clear();
  details_heading_.reset();
  choose_topic_.reset();
  auto pair = [&](std::string_view k, std::string_view v) {
    details_.emplace_back(small_label(k, 84, fonts, 600), body_label(v, vw, fonts));
  };
  // A live feed gets the full details and the follow note. Optional values that are missing take
  // no row, so the card's height varies with the number of pairs.
  if (listing && !listing->ended) {
    details_heading_.emplace(body_label(
        listing->name ? fmt::format("{} \u2014 {}", listing->topic, *listing->name) : listing->topic, w, fonts, 500));
    pair("Publishes", listing->publishes);
    if (listing->shape) pair("Shape", *listing->shape);
    if (!listing->owner.empty()) pair("Owner", listing->owner);
    if (listing->latest) pair("Latest", *listing->latest);
    if (listing->readers) pair("Readers", *listing->readers);
    follow_note_ = wrap_rows(
        fmt::format("On Submit this card shows the {} feed on {}. Its own fields are replaced by the feed's; "
                    "groupings, filters and dates then belong to the subscription and are edited in Wire. Column "
                    "visibility, order, sort and format stay yours. Revert undoes this until you submit.",
                    listing->topic, catalogue.channel_name(listing->channel)),
        right_col.width, fonts);
  } else if (listing) {
    details_heading_.emplace(body_label(fmt::format("{} \u2014 ended", listing->topic), w, fonts, 500));
    pair("Was", listing->name ? fmt::format("{} \u00b7 {}", listing->publishes, *listing->name) : listing->publishes);
    if (listing->latest) pair("Last event", *listing->latest);
    pair("Ended", *listing->ended);
  } else {
    // Reached when no feed is followed and also when the followed one is not in the catalogue.
    // paint() then shows this text in place of the pairs.
    choose_topic_.emplace(small_label("Choose a topic to see what it publishes.", w, fonts));
  }
}

// ---- layout (prepare) and height ----------------------------------------------------------

void SourcePanel::prepare(FontSystem& fonts) {
  const float x = rect.x, y = rect.y, w = rect.width;
  // The left column takes 44% of the width between 240 and 380: a width of 700 gives 308 and 1000
  // gives 380. In narrow panels it gives way to the gap of 16, so 200 gives 184, but it does not
  // go below 120.
  const float lw = std::min(std::clamp(0.44f * w, 240.0f, 380.0f), std::max(w - 16, 120.0f));
  // Header, a gap of 4, the caption line and 6 more, moved down by the opened part of the block.
  // paint() places the caption and the rule in this strip.
  const float top = y + kHeader + 4 + kSmallLine + 6 + block_height() * smoothstep(reveal.first);
  left_col = {x, top, lw, std::max(y + rect.height - top, 0.0f)};
  right_col = {x + lw + 16, top, std::max(w - lw - 16, 1.0f), std::max(y + rect.height - top, 0.0f)};
  // Runs after the columns are set, because both rebuilds wrap or cut their texts to
  // left_col.width.
  if (texts_dirty) {
    rebuild_texts(fonts);
    texts_dirty = false;
  }
  if (channels_dirty) {
    rebuild_channels(fonts);
    channels_dirty = false;
  }
  // Header.
  if (header_shows()) {
    const float tw = title_ ? title_->shown_width : 40;
    choice.rect = {x + tw + 8, y + 2, choice.total_width(), 26};
    const float hx = choice.rect.x + choice.rect.width + 8;
    const float want = std::max(x + w - hx, 10.0f);
    // Lays the hint out again only when its room changed by more than half a unit, so steady
    // frames do not shape text.
    if (hint_ && std::fabs(want - hint_width_) > 0.5f) {
      hint_->max_width = want;
      hint_->layout(fonts);
      hint_width_ = want;
    }
  } else {
    choice.rect = {};
  }
  // Keep button: only once the notice block is fully revealed.
  if (block == SourceBlock::Notice && reveal.first >= 1 && reveal.second >= 1) {
    // Centred in the full block height, which works because the block is completely open at this
    // point. A block of 66 puts the button 20 below its top.
    const float bt = y + (header_shows() ? kHeader : 0);
    keep.rect = {x + w - 12 - keep.width, bt + (block_height() - 26) / 2, keep.width, 26};
  } else {
    // An empty rectangle marks the button as absent: paint(), pointer_down() and pointer_move()
    // test its size before using it.
    keep.rect = {};
  }
  const bool feed = mode == SourceMode::AFeed;
  float cy = left_col.y + kSmallLine + 4;
  channel_combo.field = feed ? Rect{x, cy, lw, 30} : Rect{};
  // Steps over the field of 30, two gaps, the topic heading and a last gap of 4. paint() places
  // the heading back from the list's top by the same 4 and one small line.
  cy += 30 + 4 + 6 + kSmallLine + 4;
  // Room kept for the button, the gaps around it and its hint: two hint lines give 10 + 26 + 4 +
  // 28 = 68. The list gets what is left, but at least 2 for its border.
  const float pub_block = 10 + 26 + 4 + float(publish_hint_.size()) * kSmallLine;
  list_rect = feed ? Rect{x, cy, lw, std::max(y + rect.height - cy - pub_block, 2.0f)} : Rect{};
  const float content = float(rows.size()) * kRowPitch + 2;
  // Clamped again here because rows may have gone or the list may have grown since the last
  // scroll. Ten rows take 262, so a list 200 high scrolls by at most 62.
  topic_scroll = std::clamp(topic_scroll, 0.0f, std::max(content - list_rect.height, 0.0f));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Rect r{x + 1, list_rect.y + 1 + kRowPitch * float(i) - topic_scroll, lw - 2, kRowPitch};
    // A row that does not fit completely gets an empty rectangle and is then neither painted nor
    // clickable. Rows so appear and vanish whole at the edges of the list.
    rows[i].rect = feed && r.y >= list_rect.y && r.y + r.height <= list_rect.y + list_rect.height ? r : Rect{};
  }
  publish.rect = feed ? Rect{x, list_rect.y + list_rect.height + 10, std::min(publish.width, lw), 26} : Rect{};
  // Must come before the card is measured, since the height below counts the pairs this call
  // produces.
  rebuild_card(fonts);
  const float pairs = float(details_.size());
  // Four pairs give 24 + 14 + 88 + 30 = 156: the last pair ends at 124 and the link starts at 130.
  // With no pairs the result is 82. Line steps in paint() of 24 and 22 must match.
  const float ch = std::min(24 + 14 + (details_.empty() ? 14.0f : 0.0f) + 22 * pairs + 30, right_col.height);
  card_rect = feed ? Rect{right_col.x, right_col.y, right_col.width, ch} : Rect{};
  // Tied to following a feed and not to finding it in the catalogue, so the link is also there for
  // a feed that is no longer listed.
  link.visible = feed && followed.has_value();
  const float lwid = open_text_ ? open_text_->shown_width : 120;
  link.rect = link.visible ? Rect{card_rect.x + 12, card_rect.y + card_rect.height - 12 - 14, lwid, 14} : Rect{};
}

// ---- painting ------------------------------------------------------------------------------

void SourcePanel::paint(Paint& painter, const Palette& p, float opacity) const {
  const Rgba muted = packed_colour(p.text_muted, opacity), text = packed_colour(p.text, opacity);
  const Rgba faint = packed_colour(faint_colour(p), opacity);
  const float x = rect.x, y = rect.y;
  if (header_shows()) {
    if (title_) painter.text(title_->buffer, x, y + (kHeader - kSmallLine) / 2, rect, muted);
    paint_segments(painter, choice, option_labels_, p, opacity, kSmallLine);
    if (hint_) {
      painter.text(hint_->buffer, choice.rect.x + choice.rect.width + 8, y + (kHeader - kSmallLine) / 2, rect, muted);
    }
  }
  const float bt = y + (header_shows() ? kHeader : 0);
  // The same rounding as in height(), so the block painted here ends where the reported height
  // says it does.
  const float revealed = std::round(block_height() * smoothstep(reveal.first));
  // The first progress value opens the space and the second sets the opacity of what is inside.
  const float second = smoothstep(reveal.second);
  if (block == SourceBlock::Notice && revealed > 0) {
    // Inset by 6 at top and bottom. The text starts 14 further down, which accounts for the 40
    // that block_height() adds to the lines.
    const Rect box{x, bt + 6, rect.width, revealed - 12};
    painter.bordered_rounded_rect(box, 1, uniform_radii(p.radius), paint_colour(p.warning_edge, second * opacity),
                                  paint_colour(p.warning_soft, second * opacity));
    for (std::size_t i = 0; i < notice_lines_.size(); ++i) {
      painter.text(notice_lines_[i].buffer, x + 12, box.y + 14 + float(i) * kSmallLine, box,
                   packed_colour(p.warning_text, second * opacity));
    }
    if (keep.rect.width > 0 && keep_text_) {
      // Looks pressed only while the pointer is still over it, matching pointer_up(), which
      // ignores a release elsewhere.
      const ui_paint::ButtonState st = keep.pressed && keep.hovered ? ui_paint::kButtonPressed
                                       : keep.hovered               ? ui_paint::kButtonHover
                                                                    : ui_paint::kButtonNormal;
      ui_paint::Caption::paint_with(painter, keep.rect, ui_paint::ButtonKind::Default, st, keep.enabled ? 1.0f : 0.4f, 1,
                                    &keep_text_->buffer, kBodyLine, p);
    }
  } else if (block == SourceBlock::PrivateCopy && revealed > 0) {
    // Clipped to the opened part, so the lines are uncovered from the top while the block grows
    // and do not spill over what is below.
    const Rect clip{x, bt, rect.width, revealed};
    for (std::size_t i = 0; i < private_lines_.size(); ++i) {
      painter.text(private_lines_[i].buffer, x, bt + 8 + float(i) * kSmallLine, clip,
                   packed_colour(p.text_muted, second * opacity));
    }
  }
  // Everything from here on belongs to feed mode. For the card's own data the panel consists of
  // the header and the block.
  if (mode != SourceMode::AFeed) return;
  const float cap_y = bt + revealed + 4;
  if (feed_caption_) painter.text(feed_caption_->buffer, x, cap_y, rect, muted);
  painter.fill_rect({x, cap_y + kSmallLine + 3, rect.width, 1}, faded(rule_colour(false, p), opacity));
  if (channel_caption_) painter.text(channel_caption_->buffer, x, left_col.y, rect, muted);
  const bool has_channels = !catalogue.channels.empty();
  // The caret is passed only when there are channels to list, which is also when pointer_down()
  // opens the menu. The text is faint until a channel is chosen.
  paint_field_button(painter, channel_combo.field, channel_combo.is_open(), face_ ? &*face_ : nullptr,
                     chosen_channel ? text : faint, has_channels && caret_ ? &*caret_ : nullptr, kBodyLine, kBodyLine,
                     p, opacity);
  if (topic_heading_) {
    painter.text(topic_heading_->buffer, x, list_rect.y - 4 - kSmallLine, rect, muted);
  }
  if (rows.empty()) {
    if (empty_text_) painter.text(empty_text_->buffer, x, list_rect.y + 4, list_rect, faint);
  } else {
    if (list_rect.height > 2) {
      painter.bordered_rounded_rect(list_rect, 1, uniform_radii(p.radius), paint_colour(p.border, opacity),
                                    paint_colour(body_colour(p), opacity));
    }
    // Rows are drawn through a painter bound to the list's rectangle, which keeps their fills and
    // texts within its frame.
    ClipPainter clip(painter, list_rect);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TopicRow& r = rows[i];
      if (!(r.rect.height > 0)) continue;
      const bool is_followed = followed && *followed == r.feed;
      const float rad = p.radius;
      // Only the outer corners are rounded, to follow the frame: the first row has them at one
      // end, the last row at the other, and a single row has all four.
      const Radii radii{i == 0 ? rad : 0, i == 0 ? rad : 0, i + 1 == rows.size() ? rad : 0, i + 1 == rows.size() ? rad : 0};
      // The followed feed keeps its selection colour under the pointer, as the hover fill is tried
      // second.
      if (is_followed) {
        clip.fill_rounded_rect(r.rect, radii, paint_colour(p.selection, opacity));
      } else if (r.hovered) {
        clip.fill_rounded_rect(r.rect, radii, paint_colour(colours::accent_hover(p), opacity));
      }
      // A separator under each row but the last, where the frame already draws the edge.
      if (i + 1 < rows.size()) clip.fill_rect({r.rect.x, r.rect.y + r.rect.height - 1, r.rect.width, 1}, faded(rule_colour(false, p), opacity));
      const Rect marker{r.rect.x + 8, r.rect.y + (r.rect.height - 12) / 2, 12, 12};
      if (is_followed) {
        // Drawn like a radio button: a circle of 12, filled in the accent colour with a dot of 6
        // in its centre for the followed feed.
        clip.bordered_rounded_rect(marker, 1, uniform_radii(6), paint_colour(p.accent, opacity), paint_colour(p.accent, opacity));
        clip.fill_rounded_rect({marker.x + 3, marker.y + 3, 6, 6}, uniform_radii(3), packed_colour(p.on_accent, opacity));
      } else {
        clip.bordered_rounded_rect(marker, 1, uniform_radii(6), paint_colour(p.border, opacity), paint_colour(p.control, opacity));
      }
      // Uses the width limits set in rebuild_channels() and not the widths shown, so the columns
      // line up across rows of different text lengths.
      const float tw = r.topic.max_width, sw = r.status.max_width;
      const float tx = marker.x + 12 + 8;
      // An ended feed has its topic dimmed to 0.55 and its status in the warning colour, yet the
      // row can still be chosen.
      clip.text(r.topic.buffer, tx, r.rect.y + (r.rect.height - kBodyLine) / 2, list_rect,
                packed_colour(p.text, opacity * (r.ended ? 0.55f : 1.0f)));
      clip.text(r.status.buffer, tx + tw + 8, r.rect.y + (r.rect.height - kSmallLine) / 2, list_rect,
                packed_colour(r.ended ? p.warning_text : p.text_muted, opacity));
      clip.text(r.owner.buffer, tx + tw + 8 + sw + 8, r.rect.y + (r.rect.height - kSmallLine) / 2, list_rect, faint);
    }
  }
  if (publish.rect.width > 0 && publish_text_) {
    const ui_paint::ButtonState st = publish.pressed && publish.hovered ? ui_paint::kButtonPressed
                                     : publish.hovered                  ? ui_paint::kButtonHover
                                                                        : ui_paint::kButtonNormal;
    ui_paint::Caption::paint_with(painter, publish.rect, ui_paint::ButtonKind::Default, st,
                                  publish.enabled ? 1.0f : 0.4f, 1, &publish_text_->buffer, kBodyLine, p);
    for (std::size_t i = 0; i < publish_hint_.size(); ++i) {
      painter.text(publish_hint_[i].buffer, x, publish.rect.y + 26 + 4 + float(i) * kSmallLine, rect, muted);
    }
  }
  // Details card.
  const Rect c = card_rect;
  painter.bordered_rounded_rect(c, 1, uniform_radii(p.radius), paint_colour(p.border, opacity), paint_colour(card_fill(p), opacity));
  // rebuild_card() sets either this text or the heading with its pairs, so the two branches do not
  // overlap.
  if (choose_topic_) {
    painter.text(choose_topic_->buffer, c.x + 12, c.y + 12, c, faint);
  } else {
    float cy = c.y + 12;
    if (details_heading_) {
      painter.text(details_heading_->buffer, c.x + 12, cy, c, text);
      cy += 24;
    }
    for (const auto& [k, v] : details_) {
      // The key uses the smaller line, so it is moved down by (18 - 14) / 2 = 2 to sit centred
      // beside its value.
      painter.text(k.buffer, c.x + 12, cy + (kBodyLine - kSmallLine) / 2, c, muted);
      painter.text(v.buffer, c.x + 12 + 84 + 8, cy, c, text);
      cy += 22;
    }
  }
  if (link.visible && open_text_) {
    // A temporary button that carries nothing but the rectangle and the pointer state, so the
    // shared caption drawing can pick the colours.
    ui_paint::IconButton b;
    b.rect = link.rect;
    b.hover = link.hovered;
    b.pressed = link.pressed;
    ui_paint::painter::caption_text(painter, b, open_text_->buffer, p, opacity, c);
  }
  // Runs below the card and not inside it. The list is empty unless a live feed is followed.
  for (std::size_t i = 0; i < follow_note_.size(); ++i) {
    painter.text(follow_note_[i].buffer, right_col.x, c.y + c.height + 12 + float(i) * kSmallLine, rect, muted);
  }
}

void SourcePanel::paint_overlay(Paint& painter, const Palette& p) const {
  // Kept apart from paint() so that the open menu can be drawn after the rest and lie above it.
  if (channel_combo.is_open()) paint_combo_list(painter, channel_combo, item_labels_, item_labels_.size(), kBodyLine, p);
}

bool SourcePanel::animate(float dt) {
  // Stepped before the reveal and stored, so neither animation is skipped when the other one is
  // moving.
  const bool list_moved = step_combo(channel_combo, dt);
  const float before = std::round(block_height() * smoothstep(reveal.first));
  const bool moved = reveal.tick(dt) || list_moved;
  // Waits until both progress values are back at 0. Clearing the lines earlier would make
  // block_height() collapse in the middle of the closing movement.
  if (!reveal.shown && reveal.first == 0 && reveal.second == 0 && block != SourceBlock::Nothing) {
    block = SourceBlock::Nothing;
    notice_lines_.clear();
    private_lines_.clear();
  }
  const float after = std::round(block_height() * smoothstep(reveal.first));
  // The rounded height is compared as well, so a change that shifts the content below is reported
  // along with the movement itself.
  return moved || std::fabs(after - before) > 0.01f;
}

// ---- input ---------------------------------------------------------------------------------

bool SourcePanel::pointer_down(float x, float y, FontSystem& fonts) {
  // An open menu takes the press wherever it lands, so a press outside it does not also reach a
  // control underneath.
  if (channel_combo.is_open()) {
    const auto [chosen, item] = channel_combo.pointer_down(x, y, fonts);
    if (chosen && item && *item < catalogue.channels.size()) {
      // Picking a channel only changes which topics are listed: the followed feed stays as it is,
      // and no action results. The scroll position belonged to the old list and starts at 0 again.
      chosen_channel = catalogue.channels[*item].id;
      topic_scroll = 0;
      texts_dirty = channels_dirty = true;
    }
    return true;
  }
  if (choice.press(x, y)) return true;
  if (keep.rect.height > 0 && keep.enabled && contains_point(keep.rect, x, y)) {
    // A press is merely recorded here. The action comes from pointer_up(), if the release falls on
    // the same control.
    keep.pressed = true;
    return true;
  }
  if (mode == SourceMode::AFeed) {
    if (!catalogue.channels.empty() && contains_point(channel_combo.field, x, y)) {
      channel_combo.open(fonts, frame);
      return true;
    }
    for (TopicRow& r : rows) {
      if (r.rect.height > 0 && contains_point(r.rect, x, y)) {
        r.pressed = true;
        return true;
      }
    }
    if (publish.rect.width > 0 && contains_point(publish.rect, x, y)) {
      publish.pressed = true;
      return true;
    }
    if (link.visible && contains_point(link.rect, x, y)) {
      link.pressed = true;
      return true;
    }
    // In feed mode the panel fills its rectangle, so a press on empty space counts as handled too.
    return contains_point(rect, x, y);
  }
  const float header = header_shows() ? kHeader : 0;
  // Outside feed mode just the header and the opened block belong to the panel. Presses below them
  // return false and are left to the caller.
  return contains_point({rect.x, rect.y, rect.width, header + std::round(block_height() * smoothstep(reveal.first))}, x, y);
}

std::optional<SourceAction> SourcePanel::pointer_up(float x, float y) {
  // Asked first: when the segments were clicked no other control can be pressed, as pointer_down()
  // stops at the first one it hits.
  const auto [clicked, option] = choice.release(x, y);
  if (clicked) {
    const SourceMode m = option == 1 ? SourceMode::AFeed : SourceMode::ThisCard;
    // Returns the wish to change and leaves mode alone, which is set by sync(). Clicking the
    // option already in force yields nothing.
    if (m != mode) return SourceAction{SourceAction::ChooseMode{m}};
    return std::nullopt;
  }
  std::optional<SourceAction> out;
  // Clears the pressed flag whether or not the release hits, so dragging off a control cancels it.
  // Since the calls below run for all controls, no press is left behind, and the first hit is the
  // one kept.
  auto test = [&](bool& pressed, bool usable, Rect r) {
    const bool hit = pressed && usable && contains_point(r, x, y);
    pressed = false;
    return hit && !out;
  };
  if (test(keep.pressed, keep.enabled, keep.rect)) out = SourceAction{SourceAction::KeepOwn{}};
  if (test(publish.pressed, publish.enabled, publish.rect)) out = SourceAction{SourceAction::Publish{}};
  for (TopicRow& r : rows) {
    if (test(r.pressed, r.enabled, r.rect)) out = SourceAction{SourceAction::ChooseTopic{r.feed}};
  }
  // The test stands before the check of followed so that the flag is cleared in either case. The
  // check itself guards the dereference.
  if (test(link.pressed, link.visible, link.rect) && followed) out = SourceAction{SourceAction::OpenFeed{*followed}};
  return out;
}

bool SourcePanel::pointer_move(float x, float y, FontSystem& fonts) {
  // With the menu open the controls below it keep their hover state as it was, and a repaint is
  // requested for each move.
  if (channel_combo.is_open()) {
    channel_combo.pointer_move(x, y, false, fonts);
    track_combo_pointer(channel_combo, x, y);
    return true;
  }
  bool changed = choice.hover(x, y);
  // Stores the new state and notes whether it differs, so the result is true only if something
  // looks different and needs painting.
  auto follow = [&](bool& flag, bool now) {
    changed = changed || flag != now;
    flag = now;
  };
  for (TopicRow& r : rows) follow(r.hovered, r.rect.height > 0 && contains_point(r.rect, x, y));
  follow(publish.hovered, publish.rect.width > 0 && publish.enabled && contains_point(publish.rect, x, y));
  follow(keep.hovered, keep.rect.width > 0 && keep.enabled && contains_point(keep.rect, x, y));
  follow(link.hovered, link.visible && contains_point(link.rect, x, y));
  return changed;
}

bool SourcePanel::pointer_leave() {
  // Gathered before the flags are cleared below, as the result tells the caller whether there was
  // something to repaint.
  bool any = choice.hovered || choice.pressed || publish.hovered || publish.pressed || keep.hovered || keep.pressed ||
             link.hovered || link.pressed;
  choice.hovered.reset();
  choice.pressed.reset();
  for (TopicRow& r : rows) {
    any = any || r.hovered || r.pressed;
    r.hovered = r.pressed = false;
  }
  // Pressed flags go too, so leaving the panel cancels a press: coming back and releasing does not
  // trigger it.
  publish.hovered = publish.pressed = keep.hovered = keep.pressed = link.hovered = link.pressed = false;
  return any;
}

bool SourcePanel::wheel(float x, float y, float delta) {
  // An open menu scrolls wherever the pointer is and takes the wheel even at the end of its list.
  if (channel_combo.is_open() && channel_combo.popup) {
    channel_combo.popup->dropdown.list.scroll_by(delta);
    return true;
  }
  if (mode != SourceMode::AFeed || !contains_point(list_rect, x, y)) return false;
  const float before = topic_scroll;
  // The same content height and limits as in prepare(), so the next layout does not shift the
  // position again.
  const float content = float(rows.size()) * kRowPitch + 2;
  topic_scroll = std::clamp(topic_scroll + delta, 0.0f, std::max(content - list_rect.height, 0.0f));
  // False when the list did not move, such as at either end or when all rows fit, which lets the
  // caller pass the wheel on.
  return std::fabs(topic_scroll - before) > kScrollEpsilon;
}

bool SourcePanel::close_menu() {
  // Read before closing, so the caller learns whether there was a menu to close.
  const bool was = channel_combo.is_open();
  channel_combo.close();
  return was;
}

}  // namespace dataview_config
