// The event card, the status card, the message card of a live item, and the
// one-line payload summary.
//
//   payload summary and data view names
//   event card
//   status card
//   message card
#include "tavrin-hub/cards.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/white_space.hpp"
#include "hub/rail_paint.hpp"
#include "hub/state.hpp"
#include "json/reader.hpp"
#include "ui-core/layout.hpp"
#include "ui-paint/paint.hpp"

namespace tavrin_hub {
namespace {

using ui_paint::Rect;

// Lays the label out before returning it, because callers read `shown_width` for positions and hit
// tests. Sizes and line heights arrive already multiplied by the scale.
ui_core::Label shaped(const std::string& text, float size, float line_height, std::uint16_t weight,
                      text_engine::FontSystem& fonts, bool second_face = false) {
  ui_core::Label label = ui_core::Label::make(text, size, line_height, fonts);
  // The family is assigned directly on the label, so its version is raised by hand. This comes
  // before `layout` so that the measured width belongs to the monospace face.
  if (second_face) {
    label.family = text_engine::Family::monospace();
    ++label.version;
  }
  label.set_weight(weight, fonts);
  label.layout(fonts);
  return label;
}

float width_of(const std::optional<ui_core::Label>& l) { return l ? l->shown_width : 0.0f; }

// Units step by 1024 with one decimal: 1023 gives "1023 B" and 1536 gives "1.5 KB". Just under a
// megabyte, 1048575 rounds to "1024.0 KB".
std::string size_label(std::size_t n) {
  if (n < 1024) return fmt::format("{} B", n);
  if (n < 1048576) return fmt::format("{:.1f} KB", double(n) / 1024.0);
  return fmt::format("{:.1f} MB", double(n) / 1048576.0);
}

// Takes the word from one element only, so a mixed array is named after its first entry. Null has
// no plural of its own and falls through to "items".
std::string_view plural(const json::Value& first) {
  switch (first.kind()) {
    case json::Kind::Bool: return "booleans";
    case json::Kind::Number: return "numbers";
    case json::Kind::String: return "strings";
    case json::Kind::Array: return "arrays";
    case json::Kind::Object: return "objects";
    case json::Kind::Null: break;
  }
  return "items";
}

// The pointer is borrowed from the item's attachment. It is null when the item has no such
// attachment or the attachment has no event, and callers test for that.
const TranscriptEvent* event_of(const hub::TranscriptItem& item) {
  const auto* a = item.extra_as<EventAttachment>();
  return a && a->event ? a->event.get() : nullptr;
}

}  // namespace

// ---- payload summary and data view names ------------------------------------------

std::string payload_summary(std::string_view text) {
  // Blank text is answered before parsing, so it is not reported as invalid JSON.
  if (base::trim_white_space(text).empty()) return "(empty)";
  auto parsed = json::parse(text);
  if (!parsed) return fmt::format("(invalid JSON, {} chars)", text.size());
  const json::Value& v = *parsed;
  // Measures the text as received, surrounding white space included.
  const std::string size = size_label(text.size());
  switch (v.kind()) {
    case json::Kind::Null: return "null, " + size;
    case json::Kind::Bool: return fmt::format("{}, {}", v.as_bool() ? "true" : "false", size);
    case json::Kind::Number: return v.number_text() + ", " + size;
    // A string is returned whole, with neither a size nor a cap.
    case json::Kind::String: return v.as_string();
    case json::Kind::Array: {
      const auto& a = v.as_array();
      // `[1,"a"]` gives "[2 numbers] 7 B". The empty check must come first, since `front()` needs
      // an element.
      return fmt::format("[{} {}] {}", a.size(), a.empty() ? "items" : plural(a.front()), size);
    }
    case json::Kind::Object: {
      const auto& members = v.as_object().members();
      std::string out = "{";
      // At most three keys are shown, and the dots appear from the fourth on:
      // `{"a":1,"b":2,"c":3,"d":4}` gives "{a, b, c, ...} 4 keys, 25 B".
      for (std::size_t i = 0; i < members.size() && i < 3; ++i) {
        if (i) out += ", ";
        out += members[i].key;
      }
      if (members.size() >= 4) out += ", ...";
      return out + fmt::format("}} {} keys, {}", members.size(), size);
    }
  }
  return size;
}

// The stack holds pointers into `root`, which must stay unchanged during the search; the name
// found is returned as a copy.
std::optional<std::string> data_view_name_of(const json::Value& root) {
  // Depth first without recursion: the payload is outside data.
  std::vector<const json::Value*> stack{&root};
  while (!stack.empty()) {
    const json::Value* v = stack.back();
    stack.pop_back();
    if (const auto* a = v->if_array()) {
      // Children are pushed in reverse so that the first is popped first. For [A, B], everything
      // inside A is searched before B, which makes the result the first match in reading order.
      for (auto it = a->rbegin(); it != a->rend(); ++it) stack.push_back(&*it);
    } else if (const auto* o = v->if_object()) {
      // A spec that is not an object, or whose name is not a string, does not end the search: the
      // members are still pushed below, that spec included.
      if (const json::Value* spec = o->find("dataViewSpecDTO"))
        if (const auto* so = spec->if_object())
          if (const json::Value* name = so->find("name"); name && name->is_string()) return name->as_string();
      const auto& members = o->members();
      for (auto it = members.rbegin(); it != members.rend(); ++it) stack.push_back(&it->value);
    }
  }
  return std::nullopt;
}

// ---- event card ---------------------------------------------------------------

EventCard::EventCard(const hub::TranscriptItem& item, const hub::MarkdownTheme& theme, hub::CardStyleHandle style)
    : style_(std::move(style)) {
  // A null theme leaves both link colours at their initial values.
  if (theme) link_ = theme->link, link_hover_ = theme->link_alt;
  const TranscriptEvent* e = event_of(item);
  title_ = e && !e->topic.empty() ? e->topic : "Event";
  // The index must stay in step with the position of `ScheduledWire` in the payload variant,
  // because `std::get` throws on a mismatch. A result that does not parse has no name and gets its
  // text from `payload_summary`.
  if (e && e->payload.index() == 2) {
    const std::string& result = std::get<tavrin::ScheduledWire>(e->payload).result;
    std::optional<std::string> name;
    if (auto parsed = json::parse(result)) name = data_view_name_of(*parsed);
    body_ = name ? *name : payload_summary(result);
  } else {
    body_ = item.body;
  }
  if (e) id_link_ = "ID:" + e->event_id;
  time_ = hub::state::time_of_day(item.time_ms);
  // Derived from the final body text, so it must follow the assignments above. Cards with equal
  // bodies get the same slot.
  avatar_slot_ = std::uint32_t(hub::rows::avatar_colour_index(body_));
}

// Shapes only the labels that are missing, so repeated calls are cheap until `invalidate` drops
// them. The height is fixed at a 34 header line plus a 20 body line, 81 at scale 1.5. Painting and
// hit testing rely on the labels made here.
float EventCard::measure(text_engine::FontSystem& fonts) {
  const float s = scale();
  if (!title_label_) title_label_ = shaped(title_, 13.5f * s, 34 * s, 600, fonts);
  if (!time_label_) time_label_ = shaped(time_, 11 * s, 34 * s, 400, fonts);
  if (id_link_ && !link_label_) link_label_ = shaped(*id_link_, 11 * s, 34 * s, 400, fonts, true);
  if (!body_label_) body_label_ = shaped(body_, 13 * s, 20 * s, 400, fonts);
  return 54 * s;
}

// Relative to the card's left edge: a width of 400 and a label of 80 give 316, which leaves a
// margin of 4 on the right.
float EventCard::link_left(float width) const { return width - 4 - width_of(link_label_); }

// Shared by `paint_card` and `pointer`, so the drawn time and its hit area stay together. At scale
// 1, a title 60 wide puts the time at 42 + 60 + 8 = 110.
float EventCard::time_left() const {
  const float s = scale();
  return title_.empty() ? 42 * s : 42 * s + width_of(title_label_) + 8;
}

void EventCard::paint_card(ui_paint::Paint& painter, Rect rect, Rect clip) const {
  const float s = scale();
  const hub::CardStyle& st = *style_;
  const Rect disc{rect.x, rect.y + 2 * s, 30 * s, 30 * s};
  // The modulo keeps the slot inside whatever number of avatar colours the style has; the list
  // must not be empty.
  painter.fill_rounded_rect_uniform(disc, 15 * s, st.avatars[avatar_slot_ % st.avatars.size()]);
  const float text_x = rect.x + 42 * s;
  if (title_label_) painter.text(title_label_->buffer, text_x, rect.y, clip, st.name);
  if (time_label_) {
    painter.text(time_label_->buffer, rect.x + time_left(), rect.y + 2, clip, st.secondary);
  }
  if (link_label_) {
    const float lx = rect.x + link_left(rect.width);
    // Hover alone underlines a clickable link without changing its colour. The hover colour needs
    // the active state, or a press with the pointer still on the link.
    const bool hot = active_ || (pressed_ && hovered_);
    const ui_paint::Rgba colour = hot ? link_hover_ : link_;
    painter.text(link_label_->buffer, lx, rect.y + 2, clip, colour);
    if ((hovered_ || active_) && clickable_) {
      // Estimates the text baseline from the line height and 0.7 of the font size. At scale 1 it
      // lies 2 + (34 + 7.7) / 2 = 22.85 below the card's top, and the underline starts 1.5 lower.
      const float baseline = rect.y + 2 + (34 * s + 11 * s * 0.7f) / 2;
      painter.fill_rect({lx, baseline + 1.5f, width_of(link_label_), 1}, colour);
    }
  }
  if (body_label_) painter.text(body_label_->buffer, text_x, rect.y + 34 * s, clip, st.name);
}

// Coordinates are relative to the card. Kind 1 updates the hover, kind 0 is a press, and other
// kinds end the press. The width must be the one used for painting, because the link is placed
// from the right edge.
CardResponse EventCard::pointer(std::uint32_t kind, float x, float y, float width) {
  const float s = scale();
  const bool in_header = y >= 0 && y < 34 * s;
  // Without a link there is no hover or press to track, but a press may still hit the time.
  if (!id_link_) {
    if (kind != 0) return CardResponse::none();
  }
  // The hit area starts 2 before the text and runs to the card's right edge, so it also covers the
  // margin there.
  const float link_x = link_left(width) - 2;
  const bool in_link = id_link_ && in_header && x >= link_x && x <= width;
  switch (kind) {
    case 1: {
      const bool now = in_link && clickable_;
      // Asks for a repaint only when the hover changes, not on each move within the link.
      if (now == hovered_) return CardResponse::none();
      hovered_ = now;
      return CardResponse::repaint();
    }
    case 0: {
      if (in_link && clickable_) {
        pressed_ = true;
        return CardResponse::activate(0);
      }
      // The time is a second target with the same argument 0. Unlike the link, it does not depend
      // on `clickable_` and does not set `pressed_`.
      if (in_header && time_label_ && !time_.empty()) {
        const float left = time_left();
        if (x >= left - 2 && x <= left + width_of(time_label_) + 6) return CardResponse::activate(0);
      }
      return CardResponse::none();
    }
    default: pressed_ = false; return CardResponse::none();
  }
}

markdown::BlockOutcome EventCard::event(const markdown::BlockEvent& e, Rect bounds) {
  // The event's coordinates are passed on unshifted, so they must already be relative to the card;
  // `bounds` supplies only the width.
  const CardResponse r = pointer(e.kind, e.x, e.y, bounds.width);
  switch (r.kind) {
    case CardResponse::Kind::Activate: return {markdown::BlockOutcome::Kind::Clicked, {}, r.argument};
    case CardResponse::Kind::Repaint: return markdown::BlockOutcome::handled();
    case CardResponse::Kind::None: break;
  }
  return markdown::BlockOutcome::none();
}

void EventCard::restyle(hub::CardStyleHandle style, const hub::MarkdownTheme& theme) {
  style_ = std::move(style);
  // A null theme keeps the previous link colours. The labels are dropped next because their sizes
  // were computed from the old scale.
  if (theme) link_ = theme->link, link_hover_ = theme->link_alt;
  invalidate();
}

void EventCard::invalidate() {
  // Until the next `measure`, missing labels count as zero width and are not painted.
  title_label_.reset();
  time_label_.reset();
  link_label_.reset();
  body_label_.reset();
}

// ---- status card ----------------------------------------------------------------

StatusCard::StatusCard(const hub::TranscriptItem& item, hub::CardStyleHandle style) : style_(std::move(style)) {
  const TranscriptEvent* e = event_of(item);
  // An item without an event gets an index that no alternative has, so it matches no payload test
  // and shows its plain body.
  const std::size_t k = e ? e->payload.index() : std::size_t(-1);
  // Each branch tests the index before calling `std::get`, so the order within a condition
  // matters. Processing events show a fixed phrase instead of the item's body.
  if (k == 3) {
    text_ = std::get<tavrin::ProcessingEvent>(e->payload).verb == tavrin::Verb::Remove ? "Done." : "Working on it.";
  } else if (k == 5 && std::get<tavrin::LlmCompleteWire>(e->payload).mcp_call) {
    text_ = "\u2192 " + item.body;
  } else if (k == 0 && item.kind == kind::tool_call) {
    text_ = "\u2192 " + item.body;  // a dispatched brief
  } else if (k == 6) {
    text_ = "\u2190 " + item.body;
  } else {
    text_ = item.body;
  }
  time_ = hub::state::time_of_day(item.time_ms);
}

// One line of fixed height; the labels are kept until `restyle` or `invalidate` drops them.
float StatusCard::measure(text_engine::FontSystem& fonts) {
  const float s = style_->scale();
  if (!text_label_) text_label_ = shaped(text_, 11.5f * s, 20 * s, 400, fonts);
  if (!time_label_) time_label_ = shaped(time_, 11.5f * s, 20 * s, 400, fonts);
  return 20 * s;
}

void StatusCard::paint_card(ui_paint::Paint& painter, Rect rect, Rect clip) const {
  const float s = style_->scale();
  // The same indent of 42 as the event card's text, so both kinds of card line up. The time
  // follows the text after a gap of 8.
  const float x = rect.x + 42 * s;
  if (text_label_) painter.text(text_label_->buffer, x, rect.y, clip, style_->secondary);
  if (time_label_) painter.text(time_label_->buffer, x + width_of(text_label_) + 8, rect.y, clip, style_->secondary);
}

void StatusCard::restyle(hub::CardStyleHandle style) {
  style_ = std::move(style);
  invalidate();
}

void StatusCard::invalidate() {
  text_label_.reset();
  time_label_.reset();
}

// ---- message card ---------------------------------------------------------------

std::pair<hub::MessageCardSpec, std::string> message_spec_of(const hub::TranscriptItem& item) {
  Author author = author_of(item);
  const TranscriptEvent* e = event_of(item);
  const bool email = e && e->payload.index() == 1;
  std::string body = item.body;
  std::optional<std::string> extra;
  // Must run before the name is used below: the author line, the initials, the avatar key and the
  // slot all then follow the sender's address.
  if (email && author.variant == 2) author.name = std::get<tavrin::EmailWire>(e->payload).sender_email_address;
  if (e && e->payload.index() == 4) {
    // An uploaded file shows its name in the footer and has an empty body.
    extra = std::get<tavrin::FileUploadedWire>(e->payload).filename;
    body.clear();
  }
  hub::MessageCardSpec spec;
  spec.author = author.name;
  spec.time = hub::state::time_of_day(item.time_ms);
  spec.footer = std::move(extra);
  spec.badge_text = ui_core::initials(author.name);
  spec.badge = author.has_photo != 0;
  using Kind = identity_core::Principal::Kind;
  // Variants 0 and 1 are identified by their key and get a chip as well. The others have only a
  // name to go by, so the name serves as the avatar key and no chip is set.
  if (author.variant <= 1) {
    identity_core::AvatarKey key{author.variant == 1 ? Kind::Agent : Kind::User, author.key};
    spec.chip = key;
    spec.avatar = key;
  } else {
    spec.avatar = {Kind::User, author.name};
    spec.named = true;
  }
  // The order of these tests decides the slot: email first, then the session flag, then the
  // author's variant. Email also removes a chip that was set above.
  spec.outside = email;
  if (email) {
    spec.chip.reset();
    spec.slot = 32;
  } else if (author.session_flag) {
    spec.slot = 40;
  } else if (author.variant == 2) {
    // The hash modulo 6 gives 0 to 5, so named authors land in slots 16 to 21 and the same name
    // keeps its slot. An empty name is fixed at 21.
    spec.slot = author.name.empty() ? 21 : std::uint32_t(16 + base::fnv1a64(author.name) % 6);
  } else {
    spec.slot = std::uint32_t(16 + identity_core::AvatarKey::bucket(spec.avatar.principal(), 6));
  }
  return {std::move(spec), std::move(body)};
}

std::unique_ptr<hub::TranscriptCard> message_card_from_item(const hub::TranscriptItem& item,
                                                            const hub::MarkdownTheme& theme,
                                                            hub::CardStyleHandle style, std::uint8_t presentation) {
  auto [spec, body] = message_spec_of(item);
  // Only presentation 0 gives the compact card; other values fall through to the header card.
  if (presentation == 0) return std::make_unique<hub::CompactCard>(std::move(spec), body, theme, std::move(style));
  return std::make_unique<hub::HeaderCard>(std::move(spec), body, theme, std::move(style));
}

}  // namespace tavrin_hub
