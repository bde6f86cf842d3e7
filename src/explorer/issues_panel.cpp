/*
 * Turns an issue report into shaped labels and positions, paints them, and works out which row a
 * click landed on. set_report swaps the report and marks the layout stale; rebuild then makes the
 * chips and the visible rows, and must run before paint and the pointer methods see the new state.
 * They share the caption kept in each laid-out row: press and hover write its marks, paint reads
 * them, and take_row_hit turns a finished click into a row id.
 */
#include "explorer/paint_util.hpp"
#include "explorer/issues_panel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "explorer/toolbar.hpp"

namespace explorer {

namespace {

// Compares bit patterns, so a NaN equals the same NaN and does not force a new layout on each
// rebuild, while 0.0 and -0.0 count as different.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool same_rect(const ui_paint::Rect& a, const ui_paint::Rect& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.width, b.width) && same_bits(a.height, b.height);
}

// The negated test also sends NaN to 0, and the upper test comes before the cast, because
// converting a double beyond the range of size_t is undefined. With n = 5, -2 gives 0, 3 gives 3
// and 9 gives 5.
std::size_t clamp_index(double v, std::size_t n) {
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(n)) return n;
  return static_cast<std::size_t>(v);
}



}  // namespace

explorer_core::IssueReport IssuesPanel::set_report(explorer_core::IssueReport report) {
  explorer_core::IssueReport old = std::exchange(report_, std::move(report));
  scroll = 0;
  key_.reset();
  // Makes the next rebuild hand lay_out no previous groups. It matches those by index and would
  // otherwise give new rows the old report's labels.
  summary_built_ = false;
  return old;
}

// Adds up the same steps lay_out walks, so the two must change together. One group of 3 rows in
// the normal preset gives 5 + 3 * 22 + 15 + 2 + 5 = 93.
float IssuesPanel::content_height(const ExplorerMetrics& m) const {
  float h = m.pad() / 2;
  for (const auto& g : report_.groups) {
    h += static_cast<float>(g.rows.size()) * m.control_height() + m.small_line_height() + 2 + m.pad() / 2;
  }
  return h;
}

void IssuesPanel::build_chips(ui_core::FontSystem& fonts, const ExplorerMetrics& m) {
  chips_.clear();
  const auto e = report_.errors, w = report_.warnings;
  const auto chip = [&](std::string text, std::uint8_t kind) {
    chips_.push_back(Chip{ui_core::Label::make(std::move(text), m.text_size(), m.line_height(), fonts), kind, 0});
    ++labels_made_;
  };
  if (e + w > 0) {
    if (e > 0) chip(fmt::format("{} error{}", e, e == 1 ? "" : "s"), 1);
    if (w > 0) chip(fmt::format("{} warning{}", w, w == 1 ? "" : "s"), 0);
  } else {
    chip("No issues", 2);
  }
}

void IssuesPanel::lay_out(ui_core::FontSystem& fonts, const ExplorerMetrics& m, std::vector<GroupLayout> previous) {
  groups_.clear();
  const float c = m.control_height(), half = m.pad() / 2;
  const float T = rect.y + m.strip_height(), B = rect.y + rect.height, L = rect.height - m.strip_height();
  float header_top = T + half - scroll;
  for (std::size_t gi = 0; gi < report_.groups.size(); ++gi) {
    const auto& group = report_.groups[gi];
    const std::size_t n = group.rows.size();
    const float R = header_top + m.small_line_height() + 2;
    const float E = R + static_cast<float>(n) * c;
    // A group is kept if part of it lies between T and B; none is when the band is lower than one
    // row.
    if (header_top < B && c <= L && T < E) {
      GroupLayout* old = nullptr;
      for (auto& p : previous) {
        if (p.index == gi) old = &p;
      }
      GroupLayout g;
      g.index = gi;
      if (old) {
        g.header = std::move(old->header);
        g.severity = old->severity;
      } else {
        g.header = ui_core::Label::make(fmt::format("{} · {}", group.heading, n), m.small_size(),
                                        m.small_line_height(), fonts);
        g.severity = group.severity;
        ++labels_made_;
      }
      g.header_top = header_top;
      // The range takes in rows cut by either edge. With T = 130, B = 230, R = 80 and c = 22,
      // floor(50 / 22) = 2 and ceil(150 / 22) = 7, so rows 2 to 6 are laid out.
      const std::size_t first = std::min(clamp_index(std::floor((T - R) / c), n), n);
      const std::size_t last = std::min(clamp_index(std::ceil((B - R) / c), n), n);
      for (std::size_t ri = first; ri < last; ++ri) {
        RowLayout* kept = nullptr;
        if (old) {
          for (auto& r : old->rows) {
            if (r.index == ri) kept = &r;
          }
        }
        RowLayout row;
        if (kept) {
          // Moving the whole row carries its hover and pressed marks along with its labels, so a
          // press survives a scroll while the row stays in view.
          row = std::move(*kept);
        } else {
          const auto& src = group.rows[ri];
          row.index = ri;
          row.message = ui_core::Label::make(src.message, m.text_size(), m.line_height(), fonts);
          ++labels_made_;
          if (src.detail) {
            row.detail = ui_core::Label::make(*src.detail, m.text_size(), m.line_height(), fonts);
            ++labels_made_;
          }
          row.id = src.id;
          row.broken = src.broken;
          row.caption.enabled = 1;
        }
        row.top = R + static_cast<float>(ri) * c;
        g.rows.push_back(std::move(row));
      }
      groups_.push_back(std::move(g));
    }
    header_top = E + half;
  }
}

void IssuesPanel::rebuild(ui_core::FontSystem& fonts, const ExplorerMetrics& m) {
  if (!summary_built_) {
    build_chips(fonts, m);
    lay_out(fonts, m, {});
  } else if (!(key_ && same_rect(key_->rect, rect) && same_bits(key_->scroll, scroll))) {
    lay_out(fonts, m, std::move(groups_));
  }
  // The key holds the rectangle and scroll but not the metrics, so a change of sizes needs restyle
  // first.
  key_ = Key{rect, scroll};
  summary_built_ = true;

  const float M = m.pad(), c = m.control_height();
  const float C = rect.width - 2 * M, Cp = std::max(C, 10.0f);
  std::size_t a = 0;
  for (const auto& ch : chips_) a += ch.kind != 2 ? 1 : 0;
  const float fa = static_cast<float>(a);
  // Space for one chip's text: the width less the part kept free at the right, 14 between chips,
  // and for each chip an icon of text_size + 2 with a gap of 5. In the normal preset at width 400
  // with two chips: (380 - 37 - 14 - 40) / 2 = 144.5.
  const float icon_chip =
      std::max(C - (1.5f * M + std::max(c, 18.0f)) - std::max(fa - 1, 0.0f) * 14 - fa * (m.text_size() + 7), 10.0f) /
      std::max(fa, 1.0f);
  for (auto& ch : chips_) {
    ch.label.max_width = ch.kind != 2 ? icon_chip : Cp;
    ch.label.layout(fonts);
    ch.width = ch.label.shown_width_px(fonts);
  }
  const float T = rect.y + m.strip_height();
  const ui_paint::Rect list{rect.x, T, rect.width, std::max(rect.height - m.strip_height(), 0.0f)};
  for (auto& g : groups_) {
    g.header.max_width = Cp;
    g.header.layout(fonts);
    for (auto& r : g.rows) {
      // Half the row less 12 keeps the message, which paint starts 8 in, clear of the detail at
      // the middle: with C = 380 it ends by 186 and the detail starts at 190.
      const float w = std::max(Cp / 2 - 12, 10.0f);
      r.message.max_width = w;
      r.message.layout(fonts);
      r.message_width = r.message.shown_width_px(fonts);
      if (r.detail) {
        r.detail->max_width = w;
        r.detail->layout(fonts);
      }
      // Clipped to the list so that the part of a row scrolled under the strip takes no hover or
      // click.
      r.caption.rect = clip_to({rect.x + M, r.top, std::max(C, 0.0f), c}, list);
    }
  }
}

void IssuesPanel::paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const IssueColours& col,
                        const ui_paint::Palette& palette) const {
  const float M = m.pad(), c = m.control_height();
  const float S = std::min(m.strip_height(), rect.height);
  const ui_paint::Rect chip_clip{rect.x, rect.y, std::max(rect.width - (1.5f * M + std::max(c, 18.0f)), 0.0f), S};
  float pen = rect.x + M;
  for (const auto& ch : chips_) {
    ui_paint::Rgba colour = col.neutral;
    if (ch.kind != 2) {
      colour = ch.kind == 1 ? col.error : col.warning;
      const float q = m.text_size() + 2;
      if (pen + q <= chip_clip.x + chip_clip.width) {
        const ui_paint::Rect sq{pen, rect.y + (S - q) / 2, q, q};
        painter.icon(ch.kind == 1 ? "x-circle" : "warning", sq, chip_clip, colour);
      }
      pen += q + 5;
    }
    painter.text(ch.label.buffer, pen, rect.y + (S - m.line_height()) / 2, chip_clip, colour);
    pen += ch.width + 14;
  }
  if (rect.height - S < c || groups_.empty()) return;
  const ui_paint::Rect list{rect.x, rect.y + S, rect.width, std::max(rect.height - S, 0.0f)};
  const float C = std::max(rect.width - 2 * M, 0.0f);
  const float r = m.marker_radius();
  for (const auto& g : groups_) {
    const float my = g.header_top + (m.small_line_height() - 2 * r) / 2;
    // The marker call takes no clip, so a marker cut by an edge is left out; text is clipped to
    // the list instead.
    if (my >= list.y && my + 2 * r <= list.y + list.height) {
      painter.fill_rounded_rect({rect.x + M, my, 2 * r, 2 * r}, {r, r, r, r},
                                g.severity == explorer_core::Severity::Warning ? col.warning : col.error);
    }
    painter.text(g.header.buffer, rect.x + M + 2 * r + 6, g.header_top, list, col.neutral);
    for (const auto& row : g.rows) {
      const float t = row.top + (c - m.line_height()) / 2;
      const ui_paint::LinkColour link = ui_paint::Caption::text_colour(row.caption, palette);
      const ui_paint::Rgba mc = from_argb(link.colour);
      painter.text(row.message.buffer, rect.x + M + 8, t, list, mc);
      if (row.caption.enabled && (row.caption.hover || row.caption.active)) {
        const ui_paint::Rect u = clip_to(
            {rect.x + M + 8, row.top + (c + m.line_height()) / 2 - 1, std::min(row.message_width, std::max(C / 2 - 12, 0.0f)), 1},
            list);
        if (u.width > 0 && u.height > 0) painter.fill_rect(u, mc);
      }
      if (row.detail) {
        const float dx = rect.x + M + C / 2;
        if (row.broken) {
          painter.text(row.detail->buffer, dx, t, list, col.error);
          const ui_paint::Rect s = clip_to({dx, row.top + c / 2, std::min(0.4f * C, 90.0f), 1}, list);
          if (s.width > 0 && s.height > 0) painter.fill_rect(s, col.error);
        } else {
          painter.text(row.detail->buffer, dx, t, list, col.neutral);
        }
      }
    }
  }
}

void IssuesPanel::press(double x, double y) {
  for (auto& g : groups_) {
    for (auto& r : g.rows) r.caption.pressed = r.caption.enabled && inside(r.caption.rect, x, y);
  }
}

// A click counts if press and release fall on the same row. The marks are cleared in either case,
// so a release elsewhere cancels it.
std::optional<std::string> IssuesPanel::take_row_hit(double x, double y) {
  std::optional<std::string> hit;
  for (auto& g : groups_) {
    for (auto& r : g.rows) {
      if (r.caption.enabled && r.caption.pressed && inside(r.caption.rect, x, y)) hit = r.id;
      r.caption.pressed = false;
    }
  }
  return hit;
}

bool IssuesPanel::hover(double x, double y) {
  bool changed = false;
  for (auto& g : groups_) {
    for (auto& r : g.rows) {
      const bool h = r.caption.enabled && inside(r.caption.rect, x, y);
      changed |= h != r.caption.hover;
      r.caption.hover = h;
    }
  }
  return changed;
}

}  // namespace explorer
