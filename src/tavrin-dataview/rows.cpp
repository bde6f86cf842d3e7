#include "tavrin-dataview/rows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/float_text.hpp"
#include "base/log.hpp"
#include "base/white_space.hpp"
#include "json/writer.hpp"
#include "tavrin-dataview/tools.hpp"

namespace tavrin_dataview::wire {

namespace {

using dataview::CellMap;
using dataview::DocCell;
using dataview::FieldSpec;
using dataview::ValueType;

// The whole text as a decimal floating-point number. "inf", "infinity" and
// "nan" in any case read as non-finite values; a leading '+', hexadecimal
// and anything left over do not read, nor does a value beyond the range.
std::optional<double> read_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto res = std::from_chars(first, last, v, std::chars_format::general);
  if (res.ec != std::errc{} || res.ptr != last) return std::nullopt;
  return v;
}

// A JSON number's text as a double; nothing when it overflows. A value too
// small to hold reads as zero of its sign.
std::optional<double> number_value(const std::string& text) {
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    const bool tiny = text.find("e-") != std::string::npos || text.find("E-") != std::string::npos;
    if (!tiny) return std::nullopt;
    return text.starts_with('-') ? -0.0 : 0.0;
  }
  if (res.ec != std::errc{}) return std::nullopt;
  return v;
}

bool numeric_return(const FieldSpec& column) {
  if (!column.return_type) return false;
  const auto k = column.return_type->kind();
  return k == ValueType::Int || k == ValueType::Long || k == ValueType::Double;
}

bool text_return(const FieldSpec& column) {
  return column.return_type && column.return_type->kind() == ValueType::String;
}

std::optional<DocCell> to_cell(json::Value& value, const FieldSpec& column) {
  switch (value.kind()) {
    case json::Kind::Null:
      return std::nullopt;
    case json::Kind::Bool:
      return DocCell(std::string(value.as_bool() ? "true" : "false"));
    case json::Kind::Number: {
      if (text_return(column)) return DocCell(value.number_text());
      if (auto v = number_value(value.number_text())) return DocCell(*v);
      return std::nullopt;
    }
    case json::Kind::String: {
      std::string& s = value.as_string();
      if (numeric_return(column)) {
        if (auto v = read_decimal(base::trim_white_space(s))) return DocCell(*v);
      }
      return DocCell(std::move(s));
    }
    case json::Kind::Array:
    case json::Kind::Object:
      return DocCell(json::to_text(value));
  }
  return std::nullopt;
}

std::string cell_key(const DocCell& cell) {
  if (const auto* t = std::get_if<std::string>(&cell)) return *t;
  return number_key(std::get<double>(cell));
}

void collect_paths(const NodeDto& root, std::vector<std::string>& out) {
  // Depth first in document order over an explicit stack; a frame is a node
  // and the index of its next child.
  struct Frame {
    const NodeDto* node;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  std::vector<std::string_view> path;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.node->children.size()) {
      stack.pop_back();
      if (!path.empty()) path.pop_back();
      continue;
    }
    const auto& [name, child] = top.node->children[top.next++];
    path.push_back(name);
    if (child.children.empty()) {
      out.push_back(fmt::format("{}", fmt::join(path, " / ")));
      path.pop_back();
    } else {
      stack.push_back({&child, 0});
    }
  }
}

void log_server_lines(std::string_view prefix, const std::vector<std::string>& lines) {
  if (lines.empty() || !base::log::enabled(base::log::Level::Info, kWireLog)) return;
  for (const std::string& line : lines) {
    base::log::info(kWireLog, "[tavrin-dataview] {}: {}", prefix, base::log_safe(line));
  }
}

dataview::DataResult failed(std::vector<std::string> errors, std::vector<std::string> messages,
                            std::vector<std::string> warnings, RequestId request) {
  dataview::DataResult r;
  r.outcome = dataview::DataFailure{std::move(errors), std::move(messages)};
  r.warnings = std::move(warnings);
  r.request = request;
  return r;
}

}  // namespace

std::string number_key(double v) { return base::plain_float_text(v); }

CellMap row_cells(std::vector<json::Value>&& values, const std::vector<FieldSpec>& columns) {
  CellMap cells;
  const std::size_t n = std::min(values.size(), columns.size());
  for (std::size_t i = 0; i < n; ++i) {
    // A later column of the same id replaces the earlier one's cell.
    if (auto cell = to_cell(values[i], columns[i])) cells.insert_or_assign(columns[i].id, std::move(*cell));
  }
  return cells;
}

dataview::RowNode tree_node(std::string key, NodeDto&& node, const std::vector<FieldSpec>& columns) {
  dataview::RowNode row;
  row.key = std::move(key);
  row.children.reserve(node.children.size() + node.leaves.size());
  for (auto& [name, child] : node.children) row.children.push_back(tree_node(std::move(name), std::move(child), columns));
  for (LeafDto& leaf : node.leaves) {
    dataview::RowNode leaf_row;
    leaf_row.cells = row_cells(std::move(leaf.values), columns);
    if (!columns.empty()) {
      if (auto it = leaf_row.cells.find(columns.front().id); it != leaf_row.cells.end()) {
        leaf_row.key = cell_key(it->second);
      }
    }
    row.children.push_back(std::move(leaf_row));
  }
  row.cells = row_cells(std::move(node.aggregates), columns);
  return row;
}

dataview::TreeRows tree_rows(TreeJsonDto&& tree) {
  dataview::RowNode root = tree_node(std::string(), std::move(tree.root), tree.columns);
  dataview::TreeRows out;
  if (!root.cells.empty()) out.totals = std::move(root.cells);
  out.rows = std::move(root.children);
  return out;
}

std::vector<std::string> column_paths(const NodeDto& column_tree) {
  std::vector<std::string> out;
  collect_paths(column_tree, out);
  return out;
}

dataview::PivotRowNode pivot_node(std::string key, NodeDto&& node, const PivotJsonDto& pivot,
                                  const std::vector<std::string>& column_keys) {
  dataview::PivotRowNode row;
  row.key = std::move(key);
  auto& a = node.aggregates;
  const auto& c = pivot.columns;
  const auto& m = pivot.pivot_columns;
  const std::size_t head = std::min(c.size(), a.size());
  // The row's own values first; the fan's values stay in `a` past `head`.
  std::vector<json::Value> own(std::make_move_iterator(a.begin()),
                               std::make_move_iterator(a.begin() + static_cast<std::ptrdiff_t>(head)));
  row.cells = row_cells(std::move(own), c);
  if (!m.empty()) {
    const std::size_t rest = a.size() - head;
    if (c.size() < a.size() && rest != column_keys.size() * m.size() &&
        base::log::enabled(base::log::Level::Warn, kWireLog)) {
      base::log::warn(kWireLog, "[tavrin-dataview] pivot fan of {} cells for {} keys x {} measures on '{}'", rest,
                      column_keys.size(), m.size(), base::log_safe(row.key));
    }
    std::vector<json::Value> slice;
    for (std::size_t k = 0; k < column_keys.size() && k * m.size() < rest; ++k) {
      const std::size_t from = head + k * m.size();
      const std::size_t to = head + std::min((k + 1) * m.size(), rest);
      slice.assign(std::make_move_iterator(a.begin() + static_cast<std::ptrdiff_t>(from)),
                   std::make_move_iterator(a.begin() + static_cast<std::ptrdiff_t>(to)));
      dataview::CellMap cells = row_cells(std::move(slice), m);
      slice.clear();
      if (!cells.empty()) row.fan.insert_or_assign(column_keys[k], std::move(cells));
    }
  }
  row.children.reserve(node.children.size());
  for (auto& [name, child] : node.children) {
    row.children.push_back(pivot_node(std::move(name), std::move(child), pivot, column_keys));
  }
  return row;
}

dataview::PivotRows pivot_rows(PivotJsonDto&& pivot) {
  dataview::PivotRows out;
  out.column_keys = column_paths(pivot.column_tree);
  NodeDto row_tree = std::move(pivot.row_tree);
  dataview::PivotRowNode root = pivot_node(std::string(), std::move(row_tree), pivot, out.column_keys);
  out.rows = std::move(root.children);
  if (!root.cells.empty() || !root.fan.empty()) {
    dataview::PivotRowNode total;
    total.key = "Total";
    total.cells = std::move(root.cells);
    total.fan = std::move(root.fan);
    out.total = std::move(total);
  }
  return out;
}

DataResult decode_data_response(std::string_view text, RequestId request) {
  auto read = read_data_response(text);
  if (!read) return failed({fmt::format("unreadable data response: {}", read.error().display())}, {}, {}, request);
  DataServiceResponseDto& reply = *read;
  log_server_lines("server info", reply.metadata.info_messages);
  auto& meta = reply.metadata;
  if (!reply.errors.empty()) {
    return failed(std::move(reply.errors), std::move(meta.error_messages), std::move(meta.warning_messages), request);
  }
  if (!meta.error_messages.empty()) {
    return failed({}, std::move(meta.error_messages), std::move(meta.warning_messages), request);
  }
  DataResult r;
  r.request = request;
  r.warnings = std::move(meta.warning_messages);
  if (reply.pivot) {
    r.outcome = pivot_rows(std::move(*reply.pivot));
  } else if (reply.tree) {
    r.outcome = tree_rows(std::move(*reply.tree));
  } else {
    r.outcome = dataview::DataFailure{{std::string(kNeitherDataNorErrors)}, {}};
  }
  return r;
}

std::optional<DecodedDocument> decode_document(std::string_view text) {
  auto read = read_data_response(text);
  if (!read || !read->data_view_spec) return std::nullopt;
  DataServiceResponseDto& doc = *read;
  if (!doc.errors.empty() || !doc.metadata.error_messages.empty()) return std::nullopt;
  if (!doc.pivot && !doc.tree) {
    log_server_lines("document info", doc.metadata.info_messages);
    return std::nullopt;
  }
  log_server_lines("document info", doc.metadata.info_messages);
  DecodedDocument out{std::move(*doc.data_view_spec), std::move(doc.metadata.warning_messages),
                      doc.pivot ? dataview::Rows(pivot_rows(std::move(*doc.pivot))) : dataview::Rows(tree_rows(std::move(*doc.tree)))};
  return out;
}

std::vector<std::string> cells_from_value(const dataview::DataViewSpec& spec, const dataview::TreeRows& rows,
                                          std::string_view field_id) {
  std::optional<std::size_t> grouping_depth;
  for (std::size_t i = 0; i < spec.row_groupings.size(); ++i) {
    if (spec.row_groupings[i].id == field_id) {
      grouping_depth = i;
      break;
    }
  }
  std::vector<std::string> out;
  std::vector<std::pair<const dataview::RowNode*, std::size_t>> stack;
  for (auto it = rows.rows.rbegin(); it != rows.rows.rend(); ++it) stack.emplace_back(&*it, 0);
  while (!stack.empty()) {
    const auto [row, depth] = stack.back();
    stack.pop_back();
    if (grouping_depth && depth == *grouping_depth) out.push_back(row->key);
    if (auto c = row->cells.find(field_id); c != row->cells.end()) out.push_back(cell_key(c->second));
    if (depth + 1 >= dataview::kMaxReplyDepth) continue;
    for (const auto& child : row->children) stack.emplace_back(&child, depth + 1);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> ranked_keys(const dataview::TreeRows& rows, std::string_view field_id) {
  std::vector<std::pair<double, std::size_t>> ranks;
  ranks.reserve(rows.rows.size());
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    double v = 0;
    const auto& cells = rows.rows[i].cells;
    if (auto it = cells.find(field_id); it != cells.end()) {
      if (const double* d = std::get_if<double>(&it->second)) {
        v = *d;
      } else if (auto read = read_decimal(std::get<std::string>(it->second))) {
        v = *read;
      }
    }
    // NaN ranks as a text that does not read, so the comparator below only
    // ever sees ordered values.
    if (std::isnan(v)) v = 0;
    ranks.emplace_back(v, i);
  }
  std::stable_sort(ranks.begin(), ranks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> keys;
  keys.reserve(ranks.size());
  for (const auto& [v, i] : ranks) keys.push_back(rows.rows[i].key);
  return keys;
}

}  // namespace tavrin_dataview::wire
