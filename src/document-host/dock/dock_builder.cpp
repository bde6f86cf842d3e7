/*
 * Builds dashboard entries from a saved document or from plain text, and paints the text bodies.
 * Every build starts from a placeholder entry whose content is then restored: a document through
 * the dashboard layout, text through a tab box with a single tab. The text bodies make their
 * labels during paint, where the paint context supplies the fonts, and keep them for later paints.
 */
#include "document-host/dock/dock_builder.hpp"

#include <algorithm>

#include "dashboard/dialog.hpp"
#include "dashboard/layout.hpp"
#include "tabpane/header.hpp"

namespace document_host {

namespace {
constexpr float kTextSize = 13;
constexpr float kLineHeight = 18;
constexpr float kInset = 16;
}  // namespace

UnavailableBody::UnavailableBody(std::string body) : body_(std::move(body)) {}

// Splits the body at newlines and wraps each paragraph to the width. An empty paragraph becomes
// one empty label, so blank lines keep their height: "a\n\nb" gives three labels when the width
// holds each letter. An empty body gives one empty label.
void UnavailableBody::relayout(float width, text_engine::FontSystem& fonts) {
  lines_.clear();
  std::string_view rest = body_;
  for (;;) {
    const auto nl = rest.find('\n');
    const std::string_view para = rest.substr(0, nl);
    if (para.empty()) {
      lines_.push_back(ui_core::Label::make("", kTextSize, kLineHeight, fonts));
    } else {
      for (std::string& line : ui_core::text::wrap_lines(para, kTextSize, kLineHeight, width, fonts)) {
        lines_.push_back(ui_core::Label::make(std::move(line), kTextSize, kLineHeight, fonts));
      }
    }
    // Has to come before the prefix is removed: `npos` + 1 wraps to 0, so nothing would be removed
    // and the loop would not end.
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  for (ui_core::Label& l : lines_) {
    l.max_width = width;
    l.layout(fonts);
  }
  // `paint` compares against this width, so wrapping runs again only when the width changes.
  laid_width_ = width;
}

void UnavailableBody::paint(ui_core::PaintContext& ctx, ui_core::Rect rect) {
  // Bounds with a positive width win over the rectangle passed in.
  const ui_core::Rect r = bounds_.width > 0 ? bounds_ : rect;
  // The floor of 1 keeps the wrapping width positive in a pane narrower than both insets.
  const float width = std::max(r.width - 2 * kInset, 1.0f);
  if (width != laid_width_) relayout(width, ctx.fonts);
  // The theme's text colour, made opaque whatever the pane's fade.
  const std::uint32_t c = ctx.palette.text;
  const ui_paint::Rgba colour{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 1.0f};
  const ui_core::Rect clip{r.x + kInset, r.y + kInset, width, std::max(r.height - 2 * kInset, 0.0f)};
  float y = r.y + kInset;
  for (const ui_core::Label& l : lines_) {
    // Tests the line's top, so a line that straddles the lower edge is still drawn and cut by the
    // clip.
    if (y > clip.y + clip.height) break;
    ctx.painter.text(l.buffer, r.x + kInset, y, clip, colour);
    y += kLineHeight;
  }
}

// Counts the lines whose top is not below the rectangle's bottom edge; a top exactly on the edge
// counts. With y 0, height 100 and line height 18 the tops are 16, 34, 52, 70, 88 and 106, so at
// most five lines are painted.
std::size_t TextLinesBody::painted_count(std::size_t lines, float y, float height, float line_height) {
  std::size_t n = 0;
  while (n < lines && !(y + kInset + float(n) * line_height > y + height)) ++n;
  return n;
}

void TextLinesBody::paint(ui_core::PaintContext& ctx, ui_core::Rect rect) {
  const ui_core::Rect r = bounds_.width > 0 ? bounds_ : rect;
  // Labels are built on the first paint and kept while their count matches the source, because
  // `source_[i]` and `labels_[i]` are read as pairs below.
  if (labels_.size() != source_.size()) {
    labels_.clear();
    for (const TextLine& line : source_) {
      labels_.push_back(ui_core::Label::make(line.text, line.size, kLineHeight, ctx.fonts));
    }
  }
  const float width = std::max(r.width - 2 * kInset, 0.0f);
  const std::uint32_t c = ctx.palette.text;
  const ui_paint::Rgba primary{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 1.0f};
  const ui_paint::Rgba secondary{primary.r, primary.g, primary.b, float(0xAA) / 255.0f};
  const std::size_t n = painted_count(labels_.size(), r.y, r.height, kLineHeight);
  for (std::size_t i = 0; i < n; ++i) {
    ui_core::Label& l = labels_[i];
    // Lays a label out again only when the width changed, and only for lines that will be painted;
    // the others catch up once they come into view.
    if (l.max_width != width) {
      l.max_width = width;
      l.layout(ctx.fonts);
    }
    const float top = r.y + kInset + float(i) * kLineHeight;
    // Each line is clipped to its own row, so a larger text size can't paint over its neighbours.
    const ui_core::Rect clip{r.x + kInset, top, width, kLineHeight};
    ctx.painter.text(l.buffer, r.x + kInset, top, clip, source_[i].secondary ? secondary : primary);
  }
}

// Keeps the registry's address, not a copy, so the registry must outlive the builder.
DockContentBuilder::DockContentBuilder(const ui_core::ComponentRegistry& registry,
                                       std::shared_ptr<const tabpane::TabBoxTemplate> kit, tabpane::PanelCtx ctx,
                                       docking::PanelFactory panels)
    : registry_(&registry), kit_(std::move(kit)), ctx_(ctx), panels_(std::move(panels)) {}

BuiltContent DockContentBuilder::build_document(std::string title, const dashboard_persist::DefinitionDoc& doc,
                                                const dashboard_persist::DashboardViewState& personal,
                                                const ConfigHalves& foreign) {
  // The placeholder entry has to exist first, since `restore` works on it and its result goes into
  // `reported`.
  BuiltContent out{dashboard::dialog::placeholder_content(std::move(title), panels_), {}};
  out.reported = dashboard::DashboardLayout::restore(out.entry, &doc, personal, foreign, *registry_, kit_, ctx_);
  return out;
}

// The title serves both the entry and its tab, so it is moved only at its second use. The body is
// copied into a string, so the caller's text may go away after the call. The flag returned tells
// whether the content accepted the restored box.
std::pair<dashboard::DashboardEntry, bool> DockContentBuilder::build_unavailable(std::string title,
                                                                                std::string_view body) {
  dashboard::DashboardEntry entry = dashboard::dialog::placeholder_content(title, panels_);
  std::unique_ptr<tabpane::TabBox> box = tabpane::TabBox::make(0, kit_, ctx_);
  const ui_core::TabMetrics metrics = box->look(ctx_);
  box->push_tab(tabpane::TabEntry::make(std::move(title), std::make_unique<UnavailableBody>(std::string(body)), metrics,
                                        *ctx_.fonts),
                ctx_);
  const docking::RestoreOutcome outcome = entry.content->restore(docking::DockSpec::leaf(std::move(box)));
  entry.dirty = true;
  return {std::move(entry), outcome.accepted};
}

// Unlike the unavailable page, the entry and its tab carry separate titles, and only the entry is
// returned.
dashboard::DashboardEntry DockContentBuilder::build_text_lines(std::string title, std::string tab_title,
                                                              std::vector<TextLine> lines) {
  dashboard::DashboardEntry entry = dashboard::dialog::placeholder_content(std::move(title), panels_);
  std::unique_ptr<tabpane::TabBox> box = tabpane::TabBox::make(0, kit_, ctx_);
  const ui_core::TabMetrics metrics = box->look(ctx_);
  box->push_tab(tabpane::TabEntry::make(std::move(tab_title), std::make_unique<TextLinesBody>(std::move(lines)),
                                        metrics, *ctx_.fonts),
                ctx_);
  entry.content->restore(docking::DockSpec::leaf(std::move(box)));
  entry.dirty = true;
  return entry;
}

}  // namespace document_host
