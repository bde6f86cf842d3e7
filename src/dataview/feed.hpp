#pragma once
// A followed feed under the reader's own presentation, and header sorts laid
// over a copy of a specification.
//
// A card that follows a feed never edits the published specification: what
// the reader changes (hidden fields, column order, column sorts, formats) is
// a `Presentation` laid over each newly published specification, and derived
// back when the reader edits the effective copy. Pure functions; the data
// view pane calls them on the frame thread and in its build.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dataview/spec.hpp"

namespace dataview {

// One header sort of a data view grid, held by its pane, newest last.
struct SortOverride {
  std::string field_id;
  SortOrder order;
  std::optional<std::int32_t> sort_idx;
  friend bool operator==(const SortOverride&, const SortOverride&) = default;
};

namespace feed {

// The effective specification: the published one under the presentation's
// hidden list, formats, column order and column sorts.
DataViewSpec apply_presentation(const Presentation& presentation, const DataViewSpec& published);
// The presentation that turns the published specification into the edited
// one, as far as a presentation can say it. `showChanges` and `expandTo` are
// left unset for the pane to copy over.
Presentation derive_presentation(const DataViewSpec& published, const DataViewSpec& edited);
// The sort keys the fields carry: every field with a sort order other than
// NONE, by `sortIdx` (unset last), then list position.
std::vector<SortKey> column_sort_keys(std::span<const FieldSpec> fields);

}  // namespace feed

// A copy of the view specification with the header sorts applied (later ones
// win), and the ids of the overrides that matched a field, one per override.
std::pair<DataViewSpec, std::vector<std::string>> with_sort_overrides(const DataViewSpec& spec,
                                                                       std::span<const SortOverride> overrides);

}  // namespace dataview
