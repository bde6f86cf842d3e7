/*
 * Turns transcript items into the blocks a conversation is drawn from: a compact card, a card with
 * an author tile and header row, and a day separator. The renderers at the end make a block for an
 * item, and message_spec works out its author, initials, tile colour and footer once at that
 * point. Cards shape their labels on demand in measure and also keep the footer height there, so
 * measure has to run before painting or hit testing. Changes of font or style drop the labels, and
 * the next measure shapes them again. The offsets used by paint_card, body_origin and hit_test
 * describe one layout and must be changed together.
 */
#include "hub/cards.hpp"

#include <algorithm>

#include "hub/model.hpp"
#include "ui-core/layout.hpp"

namespace hub {
namespace {

using ui_paint::Rect;

// The label is laid out before it is returned because the cards place text by its shown_width. No
// maximum width is set here; the day separator sets its own and lays the label out again.
ui_core::Label card_label(const std::string& text, float size, float line_height, std::uint16_t weight,
                          text_engine::FontSystem& fonts) {
  ui_core::Label label = ui_core::Label::make(text, size, line_height, fonts);
  label.set_weight(weight, fonts);
  label.layout(fonts);
  return label;
}

float card_label_width(const std::optional<ui_core::Label>& label) {
  return label ? label->shown_width : 0.0f;
}

// The footer pill of either card (the tagged frame of tag 64): a rounded
// pill in the style's pill colour, its label's first line centred
// vertically in the pill's first 24 s, the wrapped lines below it.
void paint_card_footer(ui_paint::Paint& painter, const CardStyle& style, const CardFooter& label, Rect pill,
                  float label_x, Rect clip) {
  // Rounded corners are drawn only for a pill that lies wholly inside the clip. A pill cut by the
  // clip is painted as the plain rectangle that is left of it, and one outside paints no
  // background.
  const ui_paint::ClipResult cut = ui_paint::clip_rect(pill, clip);
  if (cut.kind == ui_paint::ClipKind::Inside) {
    // The radius follows the height of a one-line pill, so more lines do not make the ends
    // rounder: at scale 1 a pill 24 high and one 40 high both get 12.
    painter.fill_rounded_rect_uniform(pill, std::min(pill.height, 24 * style.scale()) / 2, style.pill);
  } else if (cut.kind == ui_paint::ClipKind::Clipped) {
    painter.fill_rect(cut.rect, style.pill);
  }
  const float s = style.scale();
  painter.text(label.buffer, label_x, pill.y + (24 * s - 16 * s) / 2, clip, style.secondary);
}

}  // namespace

// --- Footer label ------------------------------------------------------------

CardFooter CardFooter::make(const std::string& text, float size, float line_height, text_engine::FontSystem& fonts) {
  // The text is shaped without a width limit here. width and lines are filled in by wrap, so wrap
  // must run before the label is used to size a pill.
  CardFooter f;
  f.line_height = line_height;
  f.buffer.set_metrics(text_engine::Metrics{size, line_height});
  f.buffer.set_wrap(text_engine::Wrap::Word);
  f.buffer.set_width(std::nullopt);
  text_engine::Attrs attrs;
  attrs.weight = 400;
  f.buffer.set_text(text, attrs);
  f.buffer.shape(fonts);
  return f;
}

void CardFooter::wrap(float max_width, text_engine::FontSystem& fonts) {
  // A very narrow card can ask for a negative width once its margins are taken off; the floor of 1
  // keeps the buffer's width positive.
  buffer.set_width(std::max(max_width, 1.0f));
  buffer.shape(fonts);  // re-wraps only when the width moved
  width = buffer.widest_run();
  // A label without any layout run still counts as one line, the one the pill's first 24 s has
  // room for.
  lines = std::max<std::size_t>(buffer.layout_runs().size(), 1);
}

// --- Compact card ----------------------------------------------------------

CompactCard::CompactCard(MessageCardSpec spec, std::string_view source, markdown::StyleHandle theme,
                         CardStyleHandle style)
    : spec_(std::move(spec)), body_(std::move(theme)), source_(source), style_(std::move(style)) {
  // The body is fed from source_, the card's own copy, so the caller's view need only last for the
  // constructor, and the same text can be handed to the body again later.
  body_.set_text(source_);
}

void CompactCard::set_source(std::string_view text) {
  source_.assign(text);
  body_.set_text(source_);
}

void CompactCard::refresh_source() { body_.set_text(source_); }

// Padding belongs to the variant with a gutter, which paints a surface behind the body. Without a
// gutter there is no surface and the text starts at the card's edge.
float CompactCard::pad() const { return has_gutter() ? 12 * style_->scale() : 0.0f; }

// Returns the card's height and the part of it taken by the footer row. At scale 1 a card 400 wide
// with a gutter gets a gutter of 80 and padding of 12, which leaves 400 - 80 - 24 = 296 for the
// body and 276 for the footer text.
std::pair<float, float> CompactCard::measure(float width, text_engine::FontSystem& fonts) {
  const float s = style_->scale();
  gutter_ = has_gutter() ? std::max(0.0f, width) * 0.2f : 0.0f;
  const float p = pad();
  const float body_width = std::max(1.0f, width - gutter_ - 2 * p);
  const float body_height = body_.layout(body_width, fonts);
  if (spec_.footer && !footer_label_) footer_label_ = CardFooter::make(*spec_.footer, 11.5f * s, 16 * s, fonts);
  // The label is kept between calls but wrapped on each one, as the width may have moved. The 20 s
  // taken off are the pill's side margins, 10 s on either side of the text.
  if (footer_label_) footer_label_->wrap(body_width - 20 * s, fonts);
  // The row is the pill's 24 s and a gap of 6 s between body and pill, plus whatever the wrapped
  // lines add.
  footer_row_ = footer_label_ ? 30 * s + footer_label_->extra_height() : 0.0f;
  return {body_height + p + footer_row_ + p, footer_row_};
}

void CompactCard::paint_card(ui_paint::Paint& painter, Rect rect, Rect clip) {
  const float s = style_->scale();
  const float p = pad();
  if (has_gutter()) {
    const Rect surface{rect.x + gutter_, rect.y, std::max(rect.width - gutter_, 0.0f), rect.height};
    const ui_paint::ClipResult cut = ui_paint::clip_rect(surface, clip);
    if (cut.kind == ui_paint::ClipKind::Inside) {
      painter.fill_rounded_rect_uniform(surface, style_->corner_radius, style_->surface);
    } else if (cut.kind == ui_paint::ClipKind::Clipped) {
      painter.fill_rect(cut.rect, style_->surface);
    }
  }
  // This rectangle repeats the sums of measure, including the gutter_ and footer_row_ it stored,
  // so the card must be painted at the width it was last measured for.
  const Rect body{rect.x + gutter_ + p, rect.y + p, std::max(rect.width - gutter_ - 2 * p, 1.0f),
                  std::max(rect.height - 2 * p - footer_row_, 1.0f)};
  body_.paint_at(body.x, body.y, ui_paint::intersect(body, clip), painter);
  if (footer_label_) {
    // Word wrapping can leave a single long word wider than the wrap width; the cap keeps the pill
    // within the body in that case.
    const float pill_w = std::min(20 * s + footer_label_->width, body.width);
    const float pill_h = 24 * s + footer_label_->extra_height();
    const Rect pill{body.x, rect.y + rect.height - p - pill_h, pill_w, pill_h};
    paint_card_footer(painter, *style_, *footer_label_, pill, body.x + 10 * s, clip);
  }
}

// This card shows neither name nor time, so a click never lands on a part of its own.
CardHit CompactCard::hit_test(const markdown::BlockEvent&) const { return kCardNoHit; }

void CompactCard::set_fonts() { footer_label_.reset(); }

// The offset is relative to the card's top left corner and has to match where paint_card puts the
// body. It uses the gutter from the last measure.
std::pair<float, float> CompactCard::body_origin() const { return {gutter_ + pad(), pad()}; }

// The body's layout is released and the same text is set again, so the next measure lays it out
// anew along with a new footer label.
void CompactCard::invalidate(float) {
  body_.release_layout();
  body_.set_text(source_);
  footer_label_.reset();
}

// The card style is rebuilt with each markdown theme (its base size is the
// theme's body size): the labels shaped at the old size go with it.
void CompactCard::set_style(markdown::StyleHandle theme) {
  body_.set_style(std::move(theme));
  footer_label_.reset();
}

// --- Header card -----------------------------------------------------------

HeaderCard::HeaderCard(MessageCardSpec spec, std::string_view source, markdown::StyleHandle theme,
                       CardStyleHandle style)
    : spec_(std::move(spec)), body_(std::move(theme)), source_(source), style_(std::move(style)) {
  body_.set_text(source_);
}

void HeaderCard::set_source(std::string_view text) {
  source_.assign(text);
  body_.set_text(source_);
}

void HeaderCard::refresh_source() { body_.set_text(source_); }

// Until measure makes the labels again, hit_test finds no name or time label and reports no hit.
void HeaderCard::drop_labels() {
  name_label_.reset();
  time_label_.reset();
  badge_label_.reset();
  footer_label_.reset();
}

// The body starts 42 s in, past the 30 s tile and a gap of 12 s. At scale 1 a card 400 wide has a
// body width of 358, and its footer text wraps at 338.
std::pair<float, float> HeaderCard::measure(float width, text_engine::FontSystem& fonts) {
  const float s = style_->scale();
  const float body_width = std::max(1.0f, width - 42 * s);
  const float body_height = body_.layout(body_width, fonts);
  // The line height of name and time equals the 34 s header row, so both can be drawn from the
  // row's top without working out a vertical offset.
  if (!name_label_) name_label_ = card_label(spec_.author, 13.5f * s, 34 * s, 600, fonts);
  if (!time_label_) time_label_ = card_label(spec_.time, 11 * s, 34 * s, 400, fonts);
  if (spec_.badge_text && !badge_label_) badge_label_ = card_label(*spec_.badge_text, 12 * s, 16 * s, 600, fonts);
  // The footer's pill needs its label as the compact card's does.
  if (spec_.footer && !footer_label_) footer_label_ = CardFooter::make(*spec_.footer, 11.5f * s, 16 * s, fonts);
  if (footer_label_) footer_label_->wrap(body_width - 20 * s, fonts);
  footer_row_ = footer_label_ ? 30 * s + footer_label_->extra_height() : 0.0f;
  return {body_height + 34 * s + footer_row_, footer_row_};
}

void HeaderCard::paint_card(ui_paint::Paint& painter, Rect rect, Rect clip) {
  const float s = style_->scale();
  const Rect square{rect.x, rect.y + (34 * s - 30 * s) / 2, 30 * s, 30 * s};
  // The author's tile (the tagged frame of the author's slot number).
  const ui_paint::ClipResult cut = ui_paint::clip_rect(square, clip);
  // The remainder keeps any slot number within the list of avatar colours.
  const ui_paint::Rgba tile = style_->avatars[spec_.slot % style_->avatars.size()];
  if (cut.kind == ui_paint::ClipKind::Inside) {
    painter.fill_rounded_rect_uniform(square, 30 * s / 3, tile);
  } else if (cut.kind == ui_paint::ClipKind::Clipped) {
    painter.fill_rect(cut.rect, tile);
  }
  // The picture goes over the tile only for an author with a member identity: chip is set in that
  // branch of message_spec, while named and outside are set in the other.
  if (spec_.badge && !spec_.named && !spec_.outside && spec_.chip) {
    painter.image(spec_.avatar.hash(), square, clip, 30 * s / 3, 1.0f);
  }
  if (badge_label_) {
    painter.text(badge_label_->buffer, rect.x + (30 * s - badge_label_->shown_width) / 2,
                 square.y + (30 * s - 16 * s) / 2, clip, style_->badge);
  }
  float time_x = rect.x + 42 * s;
  if (name_label_) {
    painter.text(name_label_->buffer, rect.x + 42 * s, rect.y, clip, style_->name);
    // The gap of 8 is not scaled. hit_test adds up the same terms to find the time, so a change
    // here has to be made there too.
    time_x = rect.x + 42 * s + name_label_->shown_width + 8;
  }
  if (time_label_) painter.text(time_label_->buffer, time_x, rect.y + 2, clip, style_->secondary);
  const Rect body{rect.x + 42 * s, rect.y + 34 * s, std::max(rect.width - 42 * s, 1.0f),
                  std::max(rect.height - 34 * s - footer_row_, 1.0f)};
  body_.paint_at(body.x, body.y, ui_paint::intersect(body, clip), painter);
  if (footer_label_) {
    const float pill_h = 24 * s + footer_label_->extra_height();
    const Rect pill{rect.x + 42 * s, rect.y + rect.height - pill_h, 20 * s + footer_label_->width, pill_h};
    paint_card_footer(painter, *style_, *footer_label_, pill, rect.x + 52 * s, clip);
  }
}

// Event positions are relative to the card. At scale 1, with a name 60 wide and a time 30 wide,
// the time starts at 42 + 60 + 8 = 110 and the hit span runs from 108 to 146, a little wider than
// the text, over the full height of the header row.
CardHit HeaderCard::hit_test(const markdown::BlockEvent& event) const {
  if (event.kind != 0 || !name_label_ || !time_label_) return kCardNoHit;
  const float s = style_->scale();
  const float t = 42 * s + card_label_width(name_label_) + 8;
  const float tw = card_label_width(time_label_);
  if (tw <= 0) return kCardNoHit;  // no time text: nothing to hit
  const bool in_row = event.y >= 0 && event.y <= 34 * s;
  const bool in_span = event.x >= t - 2 && event.x <= t + tw + 6;
  return in_row && in_span ? kCardTimeHit : kCardNoHit;
}

void HeaderCard::set_fonts() { drop_labels(); }

std::pair<float, float> HeaderCard::body_origin() const {
  const float s = style_->scale();
  return {42 * s, 34 * s};
}

void HeaderCard::invalidate(float) {
  body_.release_layout();
  body_.set_text(source_);
  drop_labels();
}

void HeaderCard::set_style(markdown::StyleHandle theme) {
  body_.set_style(std::move(theme));
  drop_labels();
}

// --- Day separator and renderers ---------------------------------------------

float DaySeparator::layout(float width, text_engine::FontSystem& fonts) {
  const float s = style_->scale();
  if (!label_) {
    label_ = card_label(text_, 11 * s, 16 * s, 600, fonts);
  }
  // The label keeps 20 s free on each side. The block's height stays 28 s at every width, so a
  // narrower transcript does not move the items below it.
  label_->max_width = std::max(width - 40 * s, 1.0f);
  label_->layout(fonts);
  return 28 * s;
}

void DaySeparator::paint(Rect rect, Rect clip, const markdown::PaintExtra&, ui_paint::Paint& painter) {
  const float s = style_->scale();
  const float mid = rect.y + rect.height / 2;
  const float w = label_ ? label_->shown_width : 0.0f;
  const float lx = rect.x + (rect.width - w) / 2;
  const float gap = 10 * s;
  ui_paint::Rgba rule = style_->secondary;
  rule.a *= 0.35f;
  // A rule is drawn only where room is left beside the label. At scale 1, with a width of 400 and
  // a label 60 wide, the text starts at 170 and the rules cover 0 to 160 and 240 to 400.
  if (lx - gap > rect.x) painter.hairline(ui_paint::intersect({rect.x, mid, lx - gap - rect.x, 1}, clip), rule);
  const float right = lx + w + gap;
  if (right < rect.x + rect.width) {
    painter.hairline(ui_paint::intersect({right, mid, rect.x + rect.width - right, 1}, clip), rule);
  }
  if (label_) painter.text(label_->buffer, lx, mid - 8 * s, clip, style_->secondary);
}

MessageCardSpec message_spec(const TranscriptItem& item) {
  MessageCardSpec spec;
  spec.time = state::time_of_day(item.time_ms);
  const Person* author = item.extra_as<Person>();
  // An item without a Person gets a spec with just its time, leaving the author empty and no
  // initials or footer.
  if (author == nullptr) return spec;
  spec.author = model::display_name(*author);
  if (spec.author.empty()) spec.author = author->name;
  // The initials are taken after the fallback to the plain name, so they match the author text
  // that is shown.
  spec.badge_text = ui_core::initials(spec.author);
  if (author->member.kind != kNoMemberKind) {
    identity_core::AvatarKey key{author->member.kind == kAgentKind ? identity_core::Principal::Kind::Agent
                                                                   : identity_core::Principal::Kind::User,
                                 author->member.key};
    // The colour slot is derived from the member's identity and not from the name, so a member who
    // changes the display name keeps the same tile colour.
    spec.slot = std::uint32_t(identity_core::AvatarKey::bucket(key.principal(), 6));
    // chip takes a copy, so this line must stay before the move into avatar, which leaves key
    // without a usable value.
    spec.chip = key;
    spec.avatar = std::move(key);
  } else {
    // An author without a member identity is keyed by name, so two such authors of the same name
    // share a tile colour. chip stays unset, which keeps paint_card from drawing a picture.
    identity_core::AvatarKey key{identity_core::Principal::Kind::User, author->name};
    spec.slot = std::uint32_t(identity_core::AvatarKey::bucket(key.principal(), 6));
    spec.avatar = std::move(key);
    spec.outside = author->second_flag;
    spec.named = !author->second_flag;
    // Only an author with second_flag gets a footer, and only if a display text is present;
    // otherwise the card has no footer row at all.
    if (author->second_flag && author->display) spec.footer = *author->display;
  }
  spec.badge = author->has_picture();
  return spec;
}

ItemRenderer message_renderer(bool compact, CardStyleHandle style) {
  // The style handle is captured by value, so the renderer can be kept after this function has
  // returned.
  return [compact, style](const TranscriptItem& item, const MarkdownTheme& theme) -> TranscriptBlock {
    if (compact) return std::make_unique<CompactCard>(message_spec(item), item.body, theme, style);
    return std::make_unique<HeaderCard>(message_spec(item), item.body, theme, style);
  };
}

ItemRenderer day_renderer(CardStyleHandle style) {
  // A separator's text is the item's body as it stands; no date is worked out here.
  return [style](const TranscriptItem& item, const MarkdownTheme&) -> TranscriptBlock {
    return std::make_unique<DaySeparator>(item.body, style);
  };
}

}  // namespace hub
