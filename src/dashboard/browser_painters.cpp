// The browser grids' cell painters: the name column (group rows and
// two-line dashboard rows), people with their avatars, the Sharing icon
// with its text, and the Version link.
#include <algorithm>
#include <cmath>

#include "dashboard/browser.hpp"
#include "ui-core/layout.hpp"

namespace dashboard {

namespace {

using table::CellAction;
using table::CellContext;
using table::CellPainter;
using table::to_paint;
using ui_paint::PaintList;
using ui_paint::Rect;

// A cell without a style gets the fallback one, so the painters below can use the reference
// without a null check.
const table::TableStyle& style_of(const CellContext& c) { return c.style ? *c.style : table::TableStyle::fallback(); }

// The row behind a cell, or null for a group row or a cell without a tree. The cast is unchecked:
// R has to be the very type the grid's tree was built with, so a painter made for one row type
// must not be installed on a grid of another.
template <class R>
const R* row_of(const CellContext& c) {
  if (!c.tree || c.tree->is_group(c.node)) return nullptr;
  return &static_cast<const table::Tree<R>*>(c.tree)->row(c.node);
}

// The list's rows point into the browser's listing.
template <>
const BrowserRow* row_of<BrowserRow>(const CellContext& c) {
  // This tree stores pointers, so the row's value is itself the pointer to return. The generic
  // version would cast to a tree of whole rows, which is a different type.
  if (!c.tree || c.tree->is_group(c.node)) return nullptr;
  return static_cast<const table::Tree<const BrowserRow*>*>(c.tree)->row(c.node);
}

// Paints the name column. A cell with no row behind it is drawn as a group header with a caret and
// one line; a dashboard row gets its name and, if it has one, a description below.
class NamePainter final : public CellPainter {
 public:
  NamePainter(float small_text, float small_line, float line, float inset)
      : small_text_(small_text), small_line_(small_line), line_(line), inset_(inset) {}
  void paint(const CellContext& c, Rect r, PaintList& list) override {
    const auto& s = style_of(c);
    // Text starts 20 past the inset in both kinds of row, which leaves room for the 12 wide caret,
    // and stops 8 short of the right edge. A very narrow column gives width 0, not a negative one.
    const float x = r.x + inset_ + 20, w = std::max(r.width - 8 - inset_ - 20, 0.0f);
    const BrowserRow* row = row_of<BrowserRow>(c);
    if (!row) {
      list.icon(c.expanded ? "caret-down" : "caret-right", Rect{r.x + inset_ + 4, r.y + (r.height - 12) / 2, 12, 12},
                to_paint(s.icon));
      list.text(0, c.tree ? c.tree->node_label(c.node) : c.value.to_text(), Rect{x, r.y, w, r.height}, 1,
                to_paint(s.header_text));
      return;
    }
    // The lines are centred as one block: in a row 48 high, with lines of 20 and 16, the block is
    // 36 and starts 6 down. Without a description the name alone is centred. If the block is
    // taller than the row, the offset stays 0 and the excess runs out at the bottom.
    const float block = line_ + (row->description.empty() ? 0 : small_line_);
    const float top = r.y + std::max(0.0f, (r.height - block) / 2);
    list.text_sized(0, row->open ? "\u25cf " + row->name : row->name, Rect{x, top, w, line_}, 1, to_paint(s.text),
                    small_text_ + 1, line_);
    if (!row->description.empty()) {
      // The font byte is also the grid's label slot: one per text of a cell.
      list.text_sized(1, row->description, Rect{x, top + line_, w, small_line_}, 1, to_paint(s.muted_text),
                      small_text_, small_line_);
    }
  }
  std::optional<CellAction> hit_test(const CellContext& c, Rect r, double x, double) override {
    // The expander of a group row toggles it.
    if (c.tree && c.tree->is_group(c.node) && x < r.x + inset_ + 20) return CellAction::toggle();
    return std::nullopt;
  }

 private:
  float small_text_, small_line_, line_, inset_;
};

// Paints a rounded avatar square and the cell's text beside it. The two `person` overloads are all
// that depends on the row type; a further row type needs its own overload.
template <class R>
class PersonPainter final : public CellPainter {
 public:
  explicit PersonPainter(float avatar) : size_(avatar) {}
  void paint(const CellContext& c, Rect r, PaintList& list) override {
    const R* row = row_of<R>(c);
    if (!row) return;
    const auto& s = style_of(c);
    const float sz = size_;
    const Rect square{r.x + 8, r.y + (r.height - sz) / 2, sz, sz};
    const float rad = sz / 3;
    // The tuple lives as long as this reference, and its label refers to the string inside the
    // row, so no text is copied.
    const auto& [key, has_image, label] = person(*row);
    if (key) {
      // The key picks one of the first six series colours, so a person keeps the same colour in
      // every row; key 20 gives 20 % 6 = 2. Slot 6 is kept for the initials. The plate is painted
      // even when a picture follows on top of it.
      list.fill_rounded_rect(square, {rad, rad, rad, rad}, to_paint(s.series[*key % 6]));
      if (has_image) {
        list.image(*key, square, rad);
      } else {
        list.text_centred(1, ui_core::initials(label), square, to_paint(s.series[6]), sz * 0.42f, sz);
      }
    } else {
      list.fill_rounded_rect(square, {rad, rad, rad, rad}, to_paint(s.surface));
      // The icon is inset by 15% on each side: an avatar of 24 leaves 3.6 around an icon of 16.8.
      const float in = 0.15f * sz;
      list.icon("user", Rect{square.x + in, square.y + in, sz - 2 * in, sz - 2 * in}, to_paint(s.muted_text));
    }
    // 14 is the 8 before the avatar plus a gap of 6, and 22 adds 8 at the right. With an avatar of
    // 24 in a cell 200 wide, the text starts at 38 and is 154 wide.
    list.text(0, c.value.to_text(), Rect{r.x + sz + 14, r.y, std::max(r.width - sz - 22, 0.0f), r.height}, 1,
              to_paint(s.text));
  }
  std::optional<CellAction> hit_test(const CellContext&, Rect, double, double) override { return std::nullopt; }

 private:
  static std::tuple<std::optional<std::uint64_t>, bool, const std::string&> person(const BrowserRow& r) {
    return {r.avatar_key, r.owner_has_image, r.owner_label};
  }
  static std::tuple<std::optional<std::uint64_t>, bool, const std::string&> person(const VersionRow& r) {
    return {r.avatar_key, r.author_has_image, r.author_label};
  }
  float size_;
};

class IconTextPainter final : public CellPainter {
 public:
  explicit IconTextPainter(float text_size) : icon_(sharing_icon_side(text_size)) {}
  void paint(const CellContext& c, Rect r, PaintList& list) override {
    if (c.tree && c.tree->is_group(c.node)) return;
    const auto& s = style_of(c);
    const std::string text = c.value.to_text();
    // The icon is chosen from the cell's text, not from the row, so the column must supply the
    // exact words of the kSharing constants. Any other text gets the lock.
    list.icon(text == kSharingOrganisation ? "globe" : text == kSharingShared ? "users" : "lock", Rect{r.x + 8, r.y + (r.height - icon_) / 2, icon_, icon_},
              to_paint(s.muted_text));
    const float x = 8 + icon_ + 6;
    list.text(0, text, Rect{r.x + x, r.y, std::max(r.width - x - 8, 0.0f), r.height}, 1, to_paint(s.text));
  }
  std::optional<CellAction> hit_test(const CellContext&, Rect, double, double) override { return std::nullopt; }

 private:
  float icon_;
};

class LinkPainter final : public CellPainter {
 public:
  explicit LinkPainter(float text_size) : text_size_(text_size) {}
  void paint(const CellContext& c, Rect r, PaintList& list) override {
    if (c.tree && c.tree->is_group(c.node)) return;
    const auto& s = style_of(c);
    // The last argument is 1 only while this cell itself is hovered.
    list.row_text(0, c.value.to_text(), Rect{r.x + 8, r.y, std::max(r.width - 16, 0.0f), r.height}, 1,
                  to_paint(s.accent_text), c.cell_hovered ? 1 : 0);
  }
  std::optional<CellAction> hit_test(const CellContext& c, Rect r, double x, double) override {
    if (c.tree && c.tree->is_group(c.node)) return std::nullopt;
    // The text's extent at the grid's text size (digits and "v" are about
    // 0.62 em wide in the interface faces).
    const double width = 0.62 * double(text_size_) * double(c.value.to_text().size());
    // Only the text is clickable, not the whole cell. At text size 13, "v12" is taken as 0.62 * 13
    // * 3 = 24.18 wide, so a cell at x = 100 answers from 108 to 132.18.
    if (x >= r.x + 8 && x <= r.x + 8 + width) return CellAction::custom(kVersionLink);
    return std::nullopt;
  }

 private:
  float text_size_;
};

}  // namespace

// IconTextPainter takes its icon size from here, so other code that needs the icon's width gets
// the same whole number: text size 13 gives 14.
float sharing_icon_side(float text_size) { return std::round(text_size + 1); }

// The grid owns the painters. It must hold a tree of `const BrowserRow*`, since the name and
// person painters cast to that.
void install_browser_painters(table::Table& grid, const BrowserMetrics& m, float avatar) {
  grid.painters[kNamePainter] = std::make_unique<NamePainter>(m.small_text_size, m.small_line_height, m.line_height, m.inset);
  grid.painters[kPersonPainter] = std::make_unique<PersonPainter<BrowserRow>>(avatar);
  grid.painters[kIconTextPainter] = std::make_unique<IconTextPainter>(m.text_size);
  grid.painters[kLinkPainter] = std::make_unique<LinkPainter>(m.text_size);
}

// Here the tree must hold `VersionRow` by value, as the generic `row_of` expects.
void install_version_painters(table::Table& grid, float avatar) {
  grid.painters[kPersonPainter] = std::make_unique<PersonPainter<VersionRow>>(avatar);
}

}  // namespace dashboard
