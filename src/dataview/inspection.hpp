#pragma once
// The change inspector: a build comparison's `ChangeSet` as a small table
// document (one line per changed cell: path, column, previous and current
// value, difference, kind), each value written as the view writes it.
//
// Pure; the event inspector runs it in its job "inspector.changes" on the
// worker pool and shows the document in an ordinary data view grid.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/change_set.hpp"
#include "dataview/reply.hpp"
#include "dataview/spec.hpp"

namespace dataview::inspection {

// A view specification with its rows, ready for a grid (through
// `TreeRows::from`).
struct TableDocument {
  DataViewSpec spec;
  std::vector<RowDraft> rows;
  friend bool operator==(const TableDocument&, const TableDocument&) = default;
};

TableDocument changes(const ChangeSet& set, const DataViewSpec& view);
// "—" for no value; a text as it is; a number with the fixed decimals a
// "DP"n or "PC"n format asks for (n from 0 to 9), else in its shortest form.
std::string value_text(const std::optional<FieldValue>& value, const FieldSpec* field);
// The "change" and "path" cells of a line.
ValueMap base_cells(std::string_view kind_text, std::string_view path_text);

}  // namespace dataview::inspection
