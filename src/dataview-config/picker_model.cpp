// The field picker's model: row keys, the selected and available rows, the
// group headers, sync with its placement fades, and the model operations.
//
// Sections:
//   keys and names
//   selected rows and group headers
//   available rows
//   sync and prepare (model steps)
//   model operations
#include <algorithm>
#include <cassert>
#include <cmath>

#include <fmt/format.h>

#include "dataview-config/names.hpp"
#include "dataview-config/picker.hpp"
#include "text-engine/unicode.hpp"

namespace dataview_config {

using dataview::Draft;
using dataview::FieldSpec;
using dataview::SelectedFieldGroup;

// ---- keys and names ----------------------------------------------------------

std::string_view key_leaf(std::string_view key) {
  const std::size_t at = key.rfind(table::kKeySeparator);
  return at == std::string_view::npos ? key : key.substr(at + 1);
}

std::optional<std::string> field_id_of_key(std::string_view key) {
  // A group row's key is its bare name: it never names a field, even one
  // whose id reads like the group.
  if (key.find(table::kKeySeparator) == std::string_view::npos) return std::nullopt;
  return std::string(key_leaf(key));
}

std::uint8_t placement_of_group(std::string_view name) {
  // The headings compared here are also the keys of the group rows, which is how a row key leads
  // back to its placement.
  for (std::uint8_t p = 0; p < 4; ++p) {
    if (dataview::placement_heading(dataview::Placement(p)) == name) return p;
  }
  return 255;
}

std::string_view placement_glyph(std::uint8_t placement) {
  switch (placement) {
    case 0: return "\u2325";
    case 1: return "\u25a4";
    // Placement 2 and everything above it share this glyph.
    default: return "\u2211";
  }
}

std::string FieldPicker::group_name_of(std::uint8_t placement) const {
  for (const SelectedFieldGroup& g : groups) {
    if (g.placement == placement) return std::string(g.heading);
  }
  return {};
}

namespace {

// Rounded up with one unit to spare: a text 41.2 wide gives a chip text width of 43.
float chip_width(std::string_view text, const PanelMetrics& m, FontSystem& fonts) {
  // Chip texts use the small size on the chip line height (18).
  return std::ceil(ui_core::text::measure_width_semibold(text, m.small_text_size(), 18, fonts)) + 1;
}

// Keeps the groups' order, which sync relies on when it compares two such lists as a whole.
std::vector<std::uint8_t> placements_of(const std::vector<SelectedFieldGroup>& gs) {
  std::vector<std::uint8_t> out;
  out.reserve(gs.size());
  for (const auto& g : gs) out.push_back(g.placement);
  return out;
}

bool holds(const std::vector<std::uint8_t>& list, std::uint8_t p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

}  // namespace

// ---- selected rows and group headers --------------------------------------------

void FieldPicker::rebuild_selected_grid(FontSystem& fonts) {
  // Builds a fresh tree from groups and replaces the grid's model with it, then renews the
  // headers. It reads markers as well, so both members have to be up to date before the call.
  auto tree = std::make_unique<table::Tree<SelectedCell>>();
  table::TreeColumn<SelectedCell> fields_col;
  fields_col.title = "Fields";
  fields_col.width = 110;
  table::TreeColumn<SelectedCell> id_col;
  id_col.title = "id";
  id_col.width = 110;
  id_col.hidden = true;
  id_col.value_of = [](const SelectedCell& c) { return table::CellValue::text(c.id); };
  tree->level_columns = {fields_col};
  tree->value_columns = {id_col};
  const float ts = metrics.text_size(), lh = metrics.line_height();
  const float sts = metrics.small_text_size(), slh = metrics.small_line_height();
  for (const SelectedFieldGroup& g : groups) {
    auto group = tree->try_group_child(0, table::CellValue::text(std::string(g.heading)));
    // A group the tree does not accept is left out together with its rows.
    if (!group) continue;
    for (const dataview::SelectedFieldRow& row : g.rows) {
      SelectedCell cell;
      cell.id = row.id;
      cell.name = row.label;
      cell.sort_mark = row.sort;
      cell.hidden = row.hidden;
      // Two spaces separate the parts only when both exist; with one of them the detail is that
      // part alone, and with neither it is empty.
      if (!row.aggregation.empty() && !row.format.empty()) {
        cell.detail = row.aggregation + "  " + row.format;
      } else {
        cell.detail = !row.aggregation.empty() ? row.aggregation : row.format;
      }
      cell.glyph = std::string(placement_glyph(g.placement));
      for (const auto& [text, kind] : row.chips) {
        cell.chips.push_back(RowChip{text, chip_width(text, metrics, fonts), kind, kind != kChipHidden});
      }
      if (row.hidden) cell.chips.push_back(RowChip{"hidden", chip_width("hidden", metrics, fonts), kChipHidden, false});
      cell.name_width = ui_core::text::measure_width_medium(cell.name, ts, lh, fonts);
      cell.detail_width = ui_core::text::measure_width(cell.detail, sts, slh, fonts);
      tree->push_row(*group, std::move(cell));
    }
  }
  selected_grid.set_model(std::move(tree));
  build_group_headers(fonts);
  install_header_painter();
}

void FieldPicker::build_group_headers(FontSystem& fonts) {
  // The headers depend on groups, markers and mode, so a change to any of them calls for a
  // rebuild. Without fonts at hand, set headers_dirty and let prepare do it.
  headers_.clear();
  const float sts = metrics.small_text_size(), slh = metrics.small_line_height();
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTagWords{
      {{"filter", "filters"}, {"limit", "limits"}, {"hidden", "hidden"}}};
  for (const SelectedFieldGroup& g : groups) {
    GroupHeader h;
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
      // Distinct fields (by position) of this placement with a marker of
      // the kind: two filter chips on one field count once.
      std::vector<std::uint64_t> seen;
      // Markers at positions 1, 1 and 4 of the filter kind leave two entries in seen and give the
      // tag "2 filters".
      for (const dataview::ShapingChip& m : markers) {
        if (m.placement != g.placement || m.group != kind) continue;
        if (std::find(seen.begin(), seen.end(), m.index) == seen.end()) seen.push_back(m.index);
      }
      if (seen.empty()) continue;
      const auto& words = kTagWords[kind];
      std::string text = fmt::format("{} {}", seen.size(), seen.size() == 1 ? words.first : words.second);
      // The same limit as chip_width_cap in install_header_painter; change the two together.
      const float w = std::min(chip_width(text, metrics, fonts), 180.0f);
      h.tags.push_back(RowChip{std::move(text), w, kind, kind != kChipHidden});
    }
    h.count_text = fmt::format("({})", g.rows.size());
    h.count_width = std::ceil(ui_core::text::measure_width(h.count_text, sts, slh, fonts)) + 1;
    if (mode != PickerMode::Editable) {
      // The note exists only outside the editable mode, which is why a mode change has to rebuild
      // the headers.
      h.note = g.placement == 2 ? "aggregation & filters set by the feed" : "set by the feed";
      h.note_width = std::ceil(ui_core::text::measure_width(*h.note, sts, slh, fonts)) + 1;
    }
    // Measured in upper case, which can be wider than the heading as it is stored.
    h.title_width = ui_core::text::measure_width_semibold(text_engine::to_upper(g.heading), sts, slh, fonts);
    headers_.emplace(std::string(g.heading), std::move(h));
  }
}

void FieldPicker::install_header_painter() {
  // The painter takes headers_ as they stand at this moment, so build_group_headers has to run
  // before it, as both callers make sure.
  auto painter = std::make_unique<HeaderCellPainter>();
  painter->headers = headers_;
  painter->text_size = metrics.small_text_size();
  painter->row_height = metrics.row_height();
  painter->chip_height = 18;
  painter->chip_padding = 7;
  painter->chip_text_size = metrics.small_text_size();
  painter->chip_width_cap = 180;
  painter->chip_gap = metrics.at(21);
  selected_grid.painters[table::kTreePainter] = std::move(painter);
}

// ---- available rows ------------------------------------------------------------

void FieldPicker::rebuild_available_grid() {
  // Query and field texts are folded by the same function, so the search ignores case. An empty
  // query keeps every field.
  const std::string folded_query = text_engine::fold_case(query);
  auto tree = std::make_unique<table::Tree<AvailableCell>>();
  table::TreeColumn<AvailableCell> name_col;
  name_col.title = "Available fields";
  name_col.width = 110;
  table::TreeColumn<AvailableCell> id_col;
  id_col.title = "id";
  id_col.width = 110;
  id_col.hidden = true;
  id_col.value_of = [](const AvailableCell& c) { return table::CellValue::text(c.id); };
  tree->level_columns = {name_col};
  tree->value_columns = {id_col};
  // available and folded_ run in parallel, and set_available fills both. The second loop bound
  // keeps the index valid even where the assert is compiled out.
  assert(folded_.size() == available.size());
  for (std::size_t i = 0; i < available.size() && i < folded_.size(); ++i) {
    const FieldSpec& f = available[i];
    const FoldedField& ff = folded_[i];
    // Any one of the three texts is enough. A query matching the category keeps all its fields, so
    // "oth" also lists those without a category.
    if (!folded_query.empty() && ff.name.find(folded_query) == std::string::npos &&
        ff.id.find(folded_query) == std::string::npos && ff.category.find(folded_query) == std::string::npos) {
      continue;
    }
    // Must be the same word that set_available folds for fields without a category, or a search
    // would not match the group that is shown.
    const std::string category = f.category ? *f.category : std::string("Other");
    auto group = tree->try_group_child(0, table::CellValue::text(category));
    if (!group) continue;
    tree->push_row(*group, AvailableCell{f.id, f.label()});
  }
  available_grid.set_model(std::move(tree));
  install_row_painter();
}

void FieldPicker::install_row_painter() {
  auto painter = std::make_unique<FieldCellPainter>();
  painter->text_size = metrics.small_text_size();
  painter->row_height = metrics.row_height();
  // Depends on the mode, so set_feed_owned installs a new painter without rebuilding the rows.
  painter->dimmed = mode != PickerMode::Editable;
  available_grid.painters[table::kTreePainter] = std::move(painter);
}

// ---- sync and prepare --------------------------------------------------------------

void FieldPicker::apply_groups(std::vector<SelectedFieldGroup> new_groups, const Draft& draft, FontSystem& fonts) {
  // Groups and markers are replaced before the rebuild, because the rows come from the first and
  // the header tags from both.
  groups = std::move(new_groups);
  markers = draft.shaping_chips();
  rebuild_selected_grid(fonts);
  // A dropped row can only be landed once the new rows exist. The key is cleared first, so a later
  // sync does not repeat the movement.
  if (landing_key) {
    const std::string key = std::move(*landing_key);
    landing_key.reset();
    selected_grid.land_row(key, landing_point.first, landing_point.second);
  }
  texts_dirty = true;
  // The selection survives as long as the draft still has the field, even if it moved to another
  // placement.
  if (selected_id && !draft.find_field(*selected_id).found()) selected_id.reset();
}

// Compares the placements now shown with those of the new draft. If some disappear, the old rows
// stay until their fade ends and prepare applies the kept draft; otherwise the new rows are shown
// at once, and placements that are new fade in.
void FieldPicker::sync(const Draft& draft, FontSystem& fonts) {
  // Taking the old fade out also discards the draft it was waiting to apply, so the newest draft
  // wins.
  PlacementFade old = std::exchange(fade, PlacementFade{});
  std::optional<std::pair<std::vector<std::uint8_t>, float>> interrupted;
  if (old.kind == PlacementFade::Kind::FadeOut) interrupted.emplace(std::move(old.placements), old.t);

  std::vector<SelectedFieldGroup> fresh = draft.selected_field_groups(viewer_sorts);
  // During a fade-out, groups still holds the old rows, so placements that are on their way out
  // count as shown here.
  const std::vector<std::uint8_t> before = placements_of(groups);
  const std::vector<std::uint8_t> after = placements_of(fresh);
  std::vector<std::uint8_t> removed, added;
  for (std::uint8_t p : before)
    if (!holds(after, p)) removed.push_back(p);
  for (std::uint8_t p : after)
    if (!holds(before, p)) added.push_back(p);

  pivot = draft.pivot;
  shape_choice.set_selected(true, pivot ? 0 : 1);

  if (!removed.empty()) {
    fade.kind = PlacementFade::Kind::FadeOut;
    // A sync in the middle of a fade-out carries on from the same point, say 0.6, if the same
    // placements are still leaving. With a different set the fade starts over at 0.
    fade.t = interrupted && interrupted->first == removed ? interrupted->second : 0.0f;
    fade.placements = std::move(removed);
    // The draft is copied because it is needed after this call. Anything else it changes, added
    // placements included, appears when the fade ends.
    fade.next = draft;
    return;
  }
  // Read before apply_groups replaces the groups. Filling an empty list shows its rows without a
  // fade.
  const bool had_groups = !groups.empty();
  apply_groups(std::move(fresh), draft, fonts);
  if (had_groups && !added.empty()) {
    fade.kind = PlacementFade::Kind::FadeIn;
    fade.placements = std::move(added);
    fade.t = 0;
  } else if (interrupted) {
    // Here placements that were fading out have come back. They were still shown, so they do not
    // count as added, and the fade has to be turned round explicitly.
    const std::vector<std::uint8_t> now_shown = placements_of(groups);
    const bool all_shown = std::all_of(interrupted->first.begin(), interrupted->first.end(),
                                       [&](std::uint8_t p) { return holds(now_shown, p); });
    if (all_shown) {
      fade.kind = PlacementFade::Kind::FadeIn;
      fade.placements = std::move(interrupted->first);
      // Continues from the opacity reached: a fade-out at 0.3 shows rows at 0.7, and the fade-in
      // starts at 0.7.
      fade.t = std::clamp(1.0f - interrupted->second, 0.0f, 1.0f);
    }
  }
}

void FieldPicker::rebuild_texts(FontSystem& fonts) {
  remove_glyph.reset();
  const float a = metrics.available_width();
  const float ts = metrics.text_size(), lh = metrics.line_height();
  const float sts = metrics.small_text_size(), slh = metrics.small_line_height();
  note_lines.clear();
  // The note belongs to lists whose fields the feed sets. In the read-only mode it appears only
  // when there are available fields, and a width of zero or less leaves it out.
  if (mode != PickerMode::Editable && (mode != PickerMode::ReadOnly || !available.empty()) && a > 0) {
    note_lines = paragraph_labels("Fields are the feed's. To add one, edit the subscription that publishes it.", sts,
                                  slh, a - 16, fonts);
  }
  // Pivot comes first, which makes it segment 0 for both the selection in sync and the click in
  // pointer_up.
  static constexpr bool kShapes[2] = {true, false};
  ModeLabels shapes = placement_mode_labels(kShapes, ts, lh, fonts);
  shape_labels = std::move(shapes.labels);
  shape_choice.set_widths(shapes.widths);
  available_title = single_label("AVAILABLE FIELDS", sts, slh, a, fonts, 600);
  selected_title = single_label("SELECTED FIELDS", sts, slh, 300, fonts, 600);
  loading_label = single_label("Loading fields \u2014 discovery in flight\u2026", ts, lh, a, fonts);
}

// Brings the model up to date before the view: a finished fade first, as it can replace groups and
// mark texts dirty, then headers, texts, the search and the row opacities.
void FieldPicker::prepare(FontSystem& fonts, const table::TableStyle& style, float pixel_scale) {
  scale = pixel_scale;
  if (fade.kind == PlacementFade::Kind::FadeOut && fade.t >= 1.0f) {
    // The draft is moved out first, because resetting the fade destroys the place it was kept in.
    Draft next = std::move(*fade.next);
    fade = PlacementFade{};
    apply_groups(next.selected_field_groups(viewer_sorts), next, fonts);
  }
  if (headers_dirty) {
    headers_dirty = false;
    build_group_headers(fonts);
    install_header_painter();
  }
  if (texts_dirty) {
    texts_dirty = false;
    rebuild_texts(fonts);
  }
  if (auto pending = search.take_query()) {
    // A query equal to the current one is dropped, which saves rebuilding the list.
    if (*pending != query) {
      query = std::move(*pending);
      rebuild_available_grid();
    }
  }
  std::vector<std::pair<std::string, float>> opacities;
  if (fade.kind != PlacementFade::Kind::None) {
    // At t 0.25 a fade-in shows its rows at 0.25 and a fade-out at 0.75.
    const float a = fade.kind == PlacementFade::Kind::FadeIn ? fade.t : 1.0f - fade.t;
    for (const SelectedFieldGroup& g : groups) {
      if (!holds(fade.placements, g.placement)) continue;
      const std::string name(g.heading);
      opacities.emplace_back(name, a);
      // Field rows are listed one by one next to their group row, so that the whole placement
      // fades together.
      for (const auto& row : g.rows) opacities.emplace_back(table::tree::join_key(name, row.id), a);
    }
  }
  // Called on each prepare, with an empty list when nothing fades, so that opacities from a
  // finished fade do not stay behind.
  selected_grid.set_row_alpha(opacities);
  prepare_view(fonts, style);
}

// ---- model operations ------------------------------------------------------------

void FieldPicker::set_available(std::vector<FieldSpec> fields) {
  available = std::move(fields);
  // The folded texts have to be complete before the rebuild below, which reads them by the same
  // index as available.
  folded_.clear();
  folded_.reserve(available.size());
  for (const FieldSpec& f : available) {
    folded_.push_back(FoldedField{text_engine::fold_case(f.label()), text_engine::fold_case(f.id),
                                  text_engine::fold_case(f.category ? *f.category : std::string("Other"))});
  }
  // An empty list of fields counts as ready too. Until the first call, the available list takes no
  // pointer input.
  available_ready = true;
  rebuild_available_grid();
}

// Only stores the ids. They reach the rows when groups are next computed from a draft, in sync or
// at the end of a fade-out.
void FieldPicker::set_viewer_sorts(std::vector<std::string> ids) { viewer_sorts = std::move(ids); }

void FieldPicker::set_feed_owned(PickerMode m) {
  if (mode == m) return;
  mode = m;
  // A drag begun under the old mode could end in a drop the new one forbids, so it is given up,
  // along with hover and pressed states.
  cancel_drag();
  shape_choice.interactive = mode == PickerMode::Editable;
  if (mode != PickerMode::Editable) {
    shape_choice.hovered.reset();
    shape_choice.pressed.reset();
  }
  hover_key.reset();
  pressed_remove_key.reset();
  remove_button.hover = false;
  remove_button.pressed = false;
  install_row_painter();
  // Measuring text needs the font system, which this method does not get, so headers and texts are
  // left for prepare.
  headers_dirty = true;
  texts_dirty = true;
}

std::optional<FieldSpec> FieldPicker::available_field(std::string_view id) const {
  // Ids are compared exactly, with no case folding, and the first match is returned as a copy.
  for (const FieldSpec& f : available) {
    if (f.id == id) return f;
  }
  return std::nullopt;
}

std::optional<std::string> FieldPicker::select_row(std::uint8_t placement, std::size_t index) {
  const SelectedFieldGroup* group = nullptr;
  for (const SelectedFieldGroup& g : groups) {
    if (g.placement == placement) {
      group = &g;
      break;
    }
  }
  // An unknown placement or a position past the last row leaves the selection as it was.
  if (!group || index >= group->rows.size()) return std::nullopt;
  const std::string id = group->rows[index].id;
  std::string key = table::tree::join_key(group->heading, id);
  selected_grid.reveal(key);
  selected_grid.view.select_row(key);
  selected_id = id;
  // The key is moved out here, so reveal and select_row have to come before this line.
  flash_key = std::move(key);
  flash_left = 1.2f;
  return id;
}

std::optional<PickerAction> FieldPicker::delete_selected() const {
  // Only names the field to remove. The selection stays until a sync applies a draft without that
  // field.
  if (mode != PickerMode::Editable || !selected_id) return std::nullopt;
  return PickerAction{PickerAction::Remove{*selected_id}};
}

}  // namespace dataview_config
