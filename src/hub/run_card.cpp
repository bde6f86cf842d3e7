#include "hub/run_card.hpp"

#include <algorithm>
#include <memory>

#include "markdown/style.hpp"
#include "ui-paint/paint.hpp"

namespace hub {

namespace {

// The card's coded shapes. 40: the agent glyph, 48: the card, 49: the card
// of a run that acted, 64: the outcome pill, 65: the pill of a run that
// acted. Neutral shapes take the style's code surfaces; acted ones its link
// colour, faintly.
void coded_shape(ui_paint::Paint& painter, int code, ui_paint::Rect r, const markdown::MarkdownStyle& s) {
  const float radius = s.corner_radius;
  const auto faint = [](ui_paint::Rgba c, float a) {
    c.a *= a;
    return c;
  };
  switch (code) {
    case 40:
      painter.fill_rounded_rect_uniform(r, r.width / 3, faint(s.link, 0.16f));
      painter.icon("robot", {r.x + r.width * 0.15f, r.y + r.height * 0.15f, r.width * 0.7f, r.height * 0.7f}, r,
                   s.link);
      break;
    case 48:
      painter.bordered_rounded_rect(r, 1, {radius, radius, radius, radius}, s.rule, s.code_background);
      break;
    case 49:
      painter.bordered_rounded_rect(r, 1, {radius, radius, radius, radius}, faint(s.link, 0.55f), s.code_background);
      break;
    case 64:
      painter.fill_rounded_rect_uniform(r, r.height / 2, s.code_span_background);
      break;
    case 65:
      painter.fill_rounded_rect_uniform(r, r.height / 2, faint(s.link, 0.16f));
      break;
    default:
      break;
  }
}

ui_core::Label make_label(const std::string& text, float size, std::uint16_t weight, bool mono,
                          ui_core::FontSystem& fonts) {
  ui_core::Label l = ui_core::Label::make(text, size, size + 5, fonts);
  if (mono) {
    l.family = text_engine::Family::monospace();
    l.refresh_ellipsis(fonts);
  }
  l.set_weight(weight, fonts);
  l.layout(fonts);
  return l;
}

bool inside(ui_paint::Rect r, float x, float y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

}  // namespace

RunCard::RunCard(const RunDetails* details, std::string_view body, markdown::StyleHandle style)
    : body_(style), style_(std::move(style)) {
  if (details) {
    title_ = details->title;
    duration_ = details->duration;
    run_number_ = details->run_number;
    outcome_ = details->outcome;
    acted_ = details->acted;
  } else {
    title_ = "agent";
  }
  body_.set_text(body);
}

float RunCard::scale() const { return style_ ? style_->body_size / 14 : 1.0f; }

void RunCard::drop_labels() {
  title_label_.reset();
  outcome_label_.reset();
  duration_label_.reset();
  run_number_label_.reset();
  marks_.reset();
}

void RunCard::set_style(markdown::StyleHandle style) {
  style_ = style;
  body_.set_style(std::move(style));
  drop_labels();
}

float RunCard::measure(float width, ui_core::FontSystem& fonts) {
  const float s = scale();
  if (!title_label_) title_label_ = make_label(title_, 12.5f * s, 600, false, fonts);
  if (outcome_ && !outcome_label_) outcome_label_ = make_label(*outcome_, 11 * s, 600, false, fonts);
  if (!duration_label_) duration_label_ = make_label(duration_, 11 * s, 400, false, fonts);
  if (!run_number_label_) run_number_label_ = make_label(run_number_, 11 * s, 400, true, fonts);
  if (!marks_)
    marks_.emplace(make_label("\u25BE", 11 * s, 400, false, fonts), make_label("\u25B8", 11 * s, 400, false, fonts));
  width_ = width;
  const float body_h = body_.layout(std::max(width - 66 * s, 1.0f), fonts);
  height_ = body_h + 46 * s;
  return height_;
}

ui_paint::Rect RunCard::button_rect(float w) const {
  const float s = scale();
  return {w - 6 * s - 24 * s, 6 * s, 24 * s, 24 * s};
}

void RunCard::paint(ui_paint::Rect block, float o, ui_paint::Rect clip, ui_paint::Paint& painter) const {
  if (!style_) return;
  const markdown::MarkdownStyle& st = *style_;
  const float s = scale();
  const float H = 36 * s;
  const float x = block.x, y = block.y, w = block.width;
  const float L = x + 42 * s;
  const float W = std::max(w - 42 * s, 0.0f);
  const ui_paint::Rect card{L, y, W, H + o * std::max(height_ - H, 0.0f)};
  coded_shape(painter, outcome_ && acted_ ? 49 : 48, card, st);
  coded_shape(painter, 40, {L + 12 * s, y + (H - 20 * s) / 2, 20 * s, 20 * s}, st);

  float x1 = L + 12 * s + 20 * s + 8;
  if (title_label_) {
    painter.text(title_label_->buffer, x1, y + (H - 17.5f * s) / 2, clip, st.text);
    x1 += title_label_->shown_width + 10;
  }
  if (outcome_ && outcome_label_) {
    const ui_paint::Rect pill{x1, y + (H - 18 * s) / 2, outcome_label_->shown_width + 16 * s, 18 * s};
    coded_shape(painter, acted_ ? 65 : 64, pill, st);
    painter.text(outcome_label_->buffer, pill.x + 8 * s, pill.y + (pill.height - outcome_label_->line_height) / 2, clip,
                 st.muted);
    x1 += pill.width + 10;
  }
  if (duration_label_) painter.text(duration_label_->buffer, x1, y + (H - 16 * s) / 2, clip, st.text);

  const ui_paint::Rect b0 = button_rect(w);
  const ui_paint::Rect button{x + b0.x, y + b0.y, b0.width, b0.height};
  const bool down = pressed_ || (armed_ && (hovered_ || pressed_));
  const float radius = std::min(st.corner_radius, 12 * s);
  if (down) {
    ui_paint::Rgba c = st.hover_tint;
    c.a = std::min(c.a * 1.5f, 1.0f);
    painter.fill_rounded_rect_uniform(button, radius, c);
  } else if (hovered_) {
    painter.fill_rounded_rect_uniform(button, radius, st.hover_tint);
  }
  if (marks_) {
    const ui_core::Label& mark = o > 0.5f ? marks_->first : marks_->second;
    painter.text(mark.buffer, button.x + (button.width - mark.shown_width) / 2, button.y + 4 * s, clip,
                 down ? st.muted : st.text);
  }
  if (run_number_label_)
    painter.text(run_number_label_->buffer, button.x - 4 * s - run_number_label_->shown_width, y + (H - 16 * s) / 2,
                 clip, st.text);
  if (o > 0) {
    const float bh = std::max(o * body_.height(), 0.0f);
    const ui_paint::Rect body_rect{L + 12 * s, y + H, std::max(W - 24 * s, 0.0f), bh};
    const ui_paint::Rect cut = ui_paint::intersect(card, clip);
    if (cut.width > 0 && cut.height > 0 && body_rect.height > 0)
      body_.paint_at(body_rect.x, body_rect.y, ui_paint::intersect(cut, body_rect), painter);
  }
}

int RunCard::pointer(std::uint32_t kind, float x, float y, ui_paint::Rect card) {
  const float s = scale();
  const ui_paint::Rect button = button_rect(card.width);
  const bool over = menu_enabled_ && inside(button, x, y);
  const auto state = [&] { return (pressed_ || (armed_ && (hovered_ || pressed_))) ? 2 : hovered_ ? 1 : 0; };
  switch (kind) {
    case 0: {
      armed_ = false;
      if (over) {
        hovered_ = armed_ = pressed_ = true;
        return kRepaint;
      }
      if (y <= 36 * s) {
        const float r = run_number_label_ ? run_number_label_->shown_width : 0;
        const float bx = button.x;
        if (!run_number_.empty() && r > 0 && x >= bx - 8 * s - r && x < bx - 4 * s) return kRunNumber;
        return kToggle;
      }
      return kNotHandled;
    }
    case 2: {
      pressed_ = false;
      if (!armed_) return kNotHandled;
      armed_ = false;
      return over && hovered_ ? kToggle : kRepaint;
    }
    default: {
      const int before = state();
      hovered_ = over;
      return state() != before ? kRepaint : kNotHandled;
    }
  }
}

markdown::BlockOutcome RunCard::event(const markdown::BlockEvent& e, ui_paint::Rect bounds) {
  switch (pointer(e.kind, e.x, e.y, bounds)) {
    case kToggle: return {markdown::BlockOutcome::Kind::Toggle, {}, 0};
    case kRepaint:
    case kRunNumber: return markdown::BlockOutcome::handled();
    default: return markdown::BlockOutcome::none();
  }
}

TranscriptBlock run_renderer(const TranscriptItem& item, const MarkdownTheme& theme) {
  return std::make_unique<RunCard>(item.extra_as<RunDetails>(), item.body, theme);
}

}  // namespace hub
