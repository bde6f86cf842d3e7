#include "dataview-pane/pane.hpp"

#include <cmath>

// Sections: commands; pointer; keys and the filter text.
//
// The pane's own header and status-bar controls, the context menu and the
// filter strip widget are laid out by the frame step; until they are, the
// pointer reaches the shown grid and the keys edit the global filter text.

namespace dataview_pane {

namespace {

const char* kind_name(PaneCommand::Kind k) {
  switch (k) {
    case PaneCommand::Kind::ShowChanges: return "ShowChanges";
    case PaneCommand::Kind::Configure: return "Configure";
    case PaneCommand::Kind::Refresh: return "Refresh";
    case PaneCommand::Kind::FitColumns: return "FitColumns";
    case PaneCommand::Kind::SwitchView: return "SwitchView";
    case PaneCommand::Kind::RefreshDashboard: return "RefreshDashboard";
    case PaneCommand::Kind::RefreshAll: return "RefreshAll";
    case PaneCommand::Kind::CopyCsv: return "CopyCsv";
    case PaneCommand::Kind::CopySpec: return "CopySpec";
    case PaneCommand::Kind::PasteSpec: return "PasteSpec";
    case PaneCommand::Kind::Host: return "Host";
  }
  return "?";
}

bool inside(const Rect& r, double x, double y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// Start of the last UTF-8 code point of `s`.
std::size_t last_code_point(const std::string& s) {
  std::size_t i = s.size();
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
  }
  return i;
}

}  // namespace

std::string PaneCommand::debug() const {
  std::string out = kind_name(kind);
  switch (kind) {
    case Kind::ShowChanges: return out + (on ? "(true)" : "(false)");
    case Kind::SwitchView: return out + "(" + std::to_string(static_cast<int>(mode)) + ")";
    case Kind::Host: return out + "(\"" + host + "\")";
    default: return out;
  }
}

// ------------------------------------------------------------------ pointer

bool DataViewPane::pointer_down(double x, double y, bool extend) {
  (void)extend;
  const SplitRects r = split_rects();
  if (inside(r.table, x, y)) {
    focus = FocusRegion::Table;
    if (table::Table* g = shown_grid(); g && !in_empty_state()) g->pointer_down(x, y, now_ms, false);
    return true;
  }
  if (inside(r.chart, x, y)) {
    focus = FocusRegion::Chart;
    return true;
  }
  return false;
}

ReleaseOutcome DataViewPane::pointer_up(double x, double y) {
  (void)x;
  (void)y;
  ReleaseOutcome out;
  if (table::Table* g = shown_grid()) {
    if (auto ev = g->pointer_up()) {
      if (auto* h = std::get_if<table::TableEvent::HeaderClicked>(&ev->v)) out.grid = GridAction{h->key};
      dirty = true;
    }
  }
  return out;
}

bool DataViewPane::pointer_move(double x, double y) {
  table::Table* g = shown_grid();
  return g && g->pointer_move(x, y);
}

void DataViewPane::pointer_leave() {
  if (table::Table* g = shown_grid()) g->pointer_move(-10000, -10000);
}

bool DataViewPane::cursor_at(double x, double y) const { return inside(split_rects().divider, x, y); }

bool DataViewPane::drawer_cursor(double, double) const { return false; }

bool DataViewPane::close_popups() {
  const bool was = menu_open || zoom_open;
  menu_open = zoom_open = false;
  return was;
}

void DataViewPane::open_context_menu(double x, double y) {
  if (close_popups()) return;
  menu_open = inside(bounds, x, y);
}

void DataViewPane::zoom_by(float delta) {
  if (!std::isfinite(delta)) return;
  set_zoom(zoom * std::pow(1.1f, delta));
}

// --------------------------------------------------- keys and the filter text

bool DataViewPane::text_input(std::string_view text) {
  if (text.empty()) return false;
  PaneFilter f = filter;
  f.text += text;
  set_filter(std::move(f));
  return true;
}

bool DataViewPane::key_escape() {
  if (close_popups()) return true;
  if (filter.text.empty() && filter.column_texts.empty()) return false;
  set_filter(PaneFilter{});
  return true;
}

bool DataViewPane::key_action(std::uint8_t code) {
  if (code == 2 && !filter.text.empty()) {  // backspace
    PaneFilter f = filter;
    f.text.resize(last_code_point(f.text));
    set_filter(std::move(f));
    return true;
  }
  return false;
}

}  // namespace dataview_pane
