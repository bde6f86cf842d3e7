// Data replies and documents to rows.
//
// Sections:
//   1. cells and messages (shared by both roads)
//   2. the record road: reply -> records -> rows
//   3. the direct road: reply -> rows in one pass
//   4. replies and documents
//   5. reading rows back (values of a field, ranked keys)
#include "tavrin-dataview/rows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/float_text.hpp"
#include "base/log.hpp"
#include "base/white_space.hpp"
#include "json/writer.hpp"
#include "tavrin-dataview/tools.hpp"

namespace tavrin_dataview::wire {

// ---- 1. cells and messages ---------------------------------------------------------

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

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common shapes of a JSON number ("-12", "1234.25": no exponent, at most
// 19 digits, a whole-digit value below 2^53) in one pass: the digits as an
// integer, divided by an exactly held power of ten, is one correctly
// rounded operation on exact operands, so the same double as a full parse.
// Nothing for any other shape.
std::optional<double> simple_number(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  p += negative ? 1 : 0;
  const char* const first = p;
  std::uint64_t m = 0;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
  std::size_t digits = static_cast<std::size_t>(p - first);
  std::size_t decimals = 0;
  if (p != end && *p == '.') {
    const char* const point = ++p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    decimals = static_cast<std::size_t>(p - point);
    digits += decimals;
  }
  if (p != end || digits == 0 || digits > 19 || m > (std::uint64_t{1} << 53) || decimals > 22) return std::nullopt;
  double v = static_cast<double>(m);
  if (decimals != 0) v /= kExactPow10[decimals];
  return negative ? -v : v;
}

// A JSON number's text as a double; nothing when it overflows. A value too
// small to hold reads as zero of its sign.
std::optional<double> number_value(std::string_view text) {
  if (auto v = simple_number(text)) return v;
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

std::string cell_key(const dataview::FieldRef& cell) {
  if (const auto* t = std::get_if<std::string_view>(&cell)) return std::string(*t);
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

// The result of a read reply: errors first, then error messages, then rows
// (`rows(r)` sets the outcome, or returns false when there are none).
template <class MakeRows>
DataResult settle(RequestId request, std::vector<std::string>& errors, ResponseMetadataDto& meta, MakeRows&& rows) {
  log_server_lines("server info", meta.info_messages);
  if (!errors.empty()) {
    return failed(std::move(errors), std::move(meta.error_messages), std::move(meta.warning_messages), request);
  }
  if (!meta.error_messages.empty()) {
    return failed({}, std::move(meta.error_messages), std::move(meta.warning_messages), request);
  }
  DataResult r;
  r.request = request;
  r.warnings = std::move(meta.warning_messages);
  if (!rows(r)) r.outcome = dataview::DataFailure{{std::string(kNeitherDataNorErrors)}, {}};
  return r;
}

// The root's own cells and fan, when it has any, as the "Total" row.
std::optional<dataview::RowDraft> total_row(dataview::RowDraft& root) {
  if (root.cells.empty() && root.fan.empty()) return std::nullopt;
  dataview::RowDraft total;
  total.key = "Total";
  total.cells = std::move(root.cells);
  total.fan = std::move(root.fan);
  return total;
}

}  // namespace

// ---- 2. the record road ---------------------------------------------------------

std::string number_key(double v) { return base::plain_float_text(v); }

CellMap row_cells(std::vector<json::Value>&& values, const std::vector<FieldSpec>& columns) {
  const std::size_t n = std::min(values.size(), columns.size());
  std::vector<CellMap::value_type> cells;
  cells.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (auto cell = to_cell(values[i], columns[i])) cells.emplace_back(columns[i].id, std::move(*cell));
  }
  // A later column of the same id replaces the earlier one's cell.
  return CellMap::from_items(std::move(cells), CellMap::Keep::Last);
}

dataview::RowDraft tree_node(std::string key, NodeDto&& node, const std::vector<FieldSpec>& columns) {
  dataview::RowDraft row;
  row.key = std::move(key);
  row.children.reserve(node.children.size() + node.leaves.size());
  for (auto& [name, child] : node.children) row.children.push_back(tree_node(std::move(name), std::move(child), columns));
  for (LeafDto& leaf : node.leaves) {
    dataview::RowDraft leaf_row;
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
  dataview::RowDraft root = tree_node(std::string(), std::move(tree.root), tree.columns);
  std::optional<dataview::ValueMap> totals;
  if (!root.cells.empty()) totals = std::move(root.cells);
  return dataview::TreeRows::from(std::move(root.children), std::move(totals));
}

std::vector<std::string> column_paths(const NodeDto& column_tree) {
  std::vector<std::string> out;
  collect_paths(column_tree, out);
  return out;
}

dataview::RowDraft pivot_node(std::string key, NodeDto&& node, const PivotJsonDto& pivot,
                              const std::vector<std::string>& column_keys) {
  dataview::RowDraft row;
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
    std::vector<dataview::PivotFan::value_type> fan;
    for (std::size_t k = 0; k < column_keys.size() && k * m.size() < rest; ++k) {
      const std::size_t from = head + k * m.size();
      const std::size_t to = head + std::min((k + 1) * m.size(), rest);
      slice.assign(std::make_move_iterator(a.begin() + static_cast<std::ptrdiff_t>(from)),
                   std::make_move_iterator(a.begin() + static_cast<std::ptrdiff_t>(to)));
      dataview::CellMap cells = row_cells(std::move(slice), m);
      slice.clear();
      if (!cells.empty()) fan.emplace_back(column_keys[k], std::move(cells));
    }
    // A later key of the same text replaces the earlier one's values.
    row.fan = dataview::PivotFan::from_items(std::move(fan), dataview::PivotFan::Keep::Last);
  }
  row.children.reserve(node.children.size());
  for (auto& [name, child] : node.children) {
    row.children.push_back(pivot_node(std::move(name), std::move(child), pivot, column_keys));
  }
  return row;
}

dataview::PivotRows pivot_rows(PivotJsonDto&& pivot) {
  std::vector<std::string> keys = column_paths(pivot.column_tree);
  NodeDto row_tree = std::move(pivot.row_tree);
  dataview::RowDraft root = pivot_node(std::string(), std::move(row_tree), pivot, keys);
  std::optional<dataview::RowDraft> total = total_row(root);
  return dataview::PivotRows::from(std::move(keys), std::move(root.children), std::move(total));
}

DataResult decode_records_response(std::string_view text, RequestId request) {
  auto read = read_data_response(text);
  if (!read) return failed({fmt::format("unreadable data response: {}", read.error().display())}, {}, {}, request);
  DataServiceResponseDto& reply = *read;
  return settle(request, reply.errors, reply.metadata, [&](DataResult& r) {
    if (reply.pivot) {
      r.outcome = pivot_rows(std::move(*reply.pivot));
    } else if (reply.tree) {
      r.outcome = tree_rows(std::move(*reply.tree));
    } else {
      return false;
    }
    return true;
  });
}

// ---- 3. the direct road -------------------------------------------------------

namespace {

// The place each name of a list (a reply's columns, measures or pivot
// column keys) takes in the store's list of distinct names, worked out once
// per reply: a row's values then go straight into their slab by position,
// a later name of the same text landing on the earlier one's place.
std::vector<std::uint32_t> places_of(dataview::NameList& names, const std::vector<FieldSpec>& fields) {
  return names.add_all(fields, [](const FieldSpec& f) -> const std::string& { return f.id; });
}

std::vector<std::uint32_t> places_of(dataview::NameList& names, const std::vector<std::string>& keys) {
  return names.add_all(keys, [](const std::string& k) -> const std::string& { return k; });
}

// The parts a pivot's row tree needs, all read before it.
struct PivotParts {
  std::vector<FieldSpec> columns;
  std::vector<FieldSpec> measures;
  std::vector<std::string> column_keys;
  std::vector<std::uint32_t> column_at;
  std::vector<std::uint32_t> measure_at;
  std::vector<std::uint32_t> key_at;
};

// Walks one reply once with the record road's reader steps (levels counted
// where that road counts them) and builds each row as its node is read: its
// values go into a slab of the result's cell store, texts into the store's
// text chunks, with no allocation per cell or per row beyond the row node.
// Every step returns false to hand the reply to the record road: a reader
// failure (that road words the error), a member given twice (its "duplicate
// field"), the array form of a record, or a part read after the rows that
// depend on it. The small parts (spec, columns, column tree, leaves of a
// pivot, messages) go through the record road's own readers.
class DirectReply {
 public:
  explicit DirectReply(std::string_view text) : r_(text, json::NumberWording::Plain) {}

  std::optional<DataResult> read(RequestId request);

 private:
  // The object at the reader: `on_member(name)` reads each member's value.
  template <class OnMember>
  bool members(OnMember&& on_member) {
    if (r_.skip_ws() != '{' || r_.enter()) return false;
    bool first = true;
    bool has = false;
    std::string_view key;
    for (;;) {
      if (r_.next_key(first, has, key)) return false;
      if (!has) break;
      if (r_.object_colon() || !on_member(key)) return false;
    }
    r_.leave();
    return !r_.end_object();
  }

  // The array at the reader: `on_item()` reads each element.
  template <class OnItem>
  bool items(OnItem&& on_item) {
    if (r_.skip_ws() != '[' || r_.enter()) return false;
    bool first = true;
    bool has = false;
    for (;;) {
      if (r_.next_element(first, has)) return false;
      if (!has) break;
      if (!on_item()) return false;
    }
    r_.leave();
    return !r_.end_array();
  }

  // The array at the reader, its runs of scalars read whole by the reader
  // (`on_scalar(s)` takes each); any other element (a container, or what
  // only a step words) goes to `on_item()` as in `items`.
  template <class OnScalar, class OnItem>
  bool scalar_items(OnScalar&& on_scalar, OnItem&& on_item) {
    if (r_.skip_ws() != '[' || r_.enter()) return false;
    bool first = true;
    for (;;) {
      const bool closed = r_.read_scalars(scalars_, first);
      for (const json::Scalar& s : scalars_) on_scalar(s);
      if (closed) break;
      bool has = false;
      if (r_.next_element(first, has)) return false;
      if (!has) break;
      if (!on_item()) return false;
    }
    r_.leave();
    return !r_.end_array();
  }

  // A member seen for the second time ends the road.
  static bool once(bool& seen) { return !std::exchange(seen, true); }

  bool cell(const FieldSpec* column);
  [[gnu::always_inline]] dataview::Cell scalar_cell(const json::Scalar& s, const FieldSpec* column);
  bool values(const std::vector<FieldSpec>& columns, const std::vector<std::uint32_t>& at,
              dataview::CellStore::Ref& out);
  bool leaf(const std::vector<FieldSpec>& columns, const std::vector<std::uint32_t>& at, dataview::RowNode& out);
  bool tree_node(const std::vector<FieldSpec>& columns, const std::vector<std::uint32_t>& at, dataview::RowNode& row);
  bool tree(dataview::TreeRows& out);
  bool pivot_values(const PivotParts& p, std::size_t order, dataview::PivotRowNode& row);
  bool pivot_node(const PivotParts& p, dataview::PivotRowNode& row);
  bool pivot(dataview::PivotRows& out);

  json::Reader r_;
  dataview::CellStore* store_ = nullptr;  // of the rows being read
  dataview::Cell cell_;                   // the value `cell` read; missing for none
  std::string text_;
  json::Value nested_;
  std::span<const json::Scalar> scalars_;  // the reader's last run
  // A row's cells and a pivot row's fan while they are read, by place in
  // the store's lists; a row's values are read to their end before its
  // children.
  std::vector<dataview::Cell> cells_;
  std::vector<dataview::Cell> slice_;
  std::vector<dataview::Cell> fan_;
  // Fan warnings by the row's place in a depth-first walk, as the record
  // road logs them, held until the reply is known to read.
  std::vector<std::pair<std::size_t, std::string>> warnings_;
  std::size_t visited_ = 0;
};

// The value at the reader into `cell_` by `to_cell`'s rules for `column`;
// with no column the value is read the way the record road reads it, and
// dropped.
bool DirectReply::cell(const FieldSpec* column) {
  cell_ = dataview::Cell();
  const int c = r_.skip_ws();
  switch (c) {
    case 'n': {
      bool was_null = false;
      return !r_.read_null(was_null) && was_null;
    }
    case 't':
    case 'f': {
      bool b = false;
      if (r_.read_bool(b)) return false;
      if (column) cell_ = store_->text(b ? "true" : "false");
      return true;
    }
    case '"': {
      if (r_.read_string(text_)) return false;
      if (!column) return true;
      if (numeric_return(*column)) {
        if (auto v = read_decimal(base::trim_white_space(text_))) {
          cell_ = dataview::Cell::number(*v);
          return true;
        }
      }
      cell_ = store_->text(text_);
      return true;
    }
    case '[':
    case '{': {
      if (r_.read_value(nested_)) return false;
      if (column) cell_ = store_->text(json::to_text(nested_));
      nested_ = json::Value();
      return true;
    }
    default: {
      if (c != '-' && (c < '0' || c > '9')) return false;
      std::string_view t;
      if (r_.raw_value(t)) return false;
      // As a document holds it: the integer minus zero is 0.
      if (t == "-0") t = "0";
      if (!column) return true;
      if (text_return(*column)) {
        cell_ = store_->text(t);
      } else if (auto v = number_value(t)) {
        cell_ = dataview::Cell::number(*v);
      }
      return true;
    }
  }
}

// A scalar element read by the reader's run, as `cell` reads it.
inline dataview::Cell DirectReply::scalar_cell(const json::Scalar& s, const FieldSpec* column) {
  if (!column) return {};
  // The common cell first: a number of a column without a return type.
  if (s.exact && !column->return_type && s.text != "-0") return dataview::Cell::number(s.number);
  switch (s.kind) {
    case json::Scalar::Kind::Null:
      return {};
    case json::Scalar::Kind::False:
      return store_->text("false");
    case json::Scalar::Kind::True:
      return store_->text("true");
    case json::Scalar::Kind::String:
      if (numeric_return(*column)) {
        if (auto v = read_decimal(base::trim_white_space(s.text))) return dataview::Cell::number(*v);
      }
      return store_->text(s.text);
    case json::Scalar::Kind::Number: {
      // As a document holds it: the integer minus zero is 0.
      const bool minus_zero = s.text == "-0";
      if (text_return(*column)) return store_->text(minus_zero ? std::string_view("0") : s.text);
      if (minus_zero) return dataview::Cell::number(0.0);
      if (s.exact) return dataview::Cell::number(s.number);
      if (auto v = number_value(s.text)) return dataview::Cell::number(*v);
      return {};
    }
  }
  return {};
}

// A later column of the same id replaces the earlier one's cell; a missing
// value replaces nothing.
bool DirectReply::values(const std::vector<FieldSpec>& columns, const std::vector<std::uint32_t>& at,
                         dataview::CellStore::Ref& out) {
  const auto width = static_cast<std::uint32_t>(store_->columns().size());
  cells_.assign(width, dataview::Cell());
  std::size_t i = 0;
  // The per-element lambdas are inlined by force: this library's CI build
  // is optimised at -O1, which calls a lambda per element otherwise.
  const auto take = [&](dataview::Cell c) __attribute__((always_inline)) {
    if (!c.missing()) cells_[at[i]] = c;
    ++i;
  };
  const auto column = [&]() __attribute__((always_inline)) { return i < columns.size() ? &columns[i] : nullptr; };
  const bool ok = scalar_items(
      [&](const json::Scalar& s) __attribute__((always_inline)) { take(scalar_cell(s, column())); },
      [&] {
        if (!cell(column())) return false;
        take(cell_);
        return true;
      });
  if (ok) out = store_->add_cells(cells_.data(), width);
  return ok;
}

bool DirectReply::leaf(const std::vector<FieldSpec>& columns, const std::vector<std::uint32_t>& at,
                       dataview::RowNode& out) {
  bool seen = false;
  const bool ok = members([&](std::string_view name) {
    if (name != "values") return !r_.skip_value();
    return once(seen) && values(columns, at, out.cells);
  });
  if (!ok) return false;
  if (!columns.empty()) {
    if (auto first = store_->cells(out.cells).at_index(at.front())) {
      if (const auto* t = std::get_if<std::string_view>(&*first)) {
        out.key = *t;
      } else {
        out.key = number_key(std::get<double>(*first));
      }
    }
  }
  return true;
}

// Grouping children first, then leaf rows, whatever their order in the text.
bool DirectReply::tree_node(const std::vector<FieldSpec>& columns, const std::vector<std::uint32_t>& at,
                            dataview::RowNode& row) {
  // Leaves go straight into the children; grouping children read after them
  // are moved in front of them at the end.
  std::size_t leaves_from = 0;
  std::size_t leaves_to = 0;
  bool seen_aggregates = false;
  bool seen_leaves = false;
  bool seen_children = false;
  const bool ok = members([&](std::string_view name) {
    if (name == "aggregates") return once(seen_aggregates) && values(columns, at, row.cells);
    if (name == "leaves") {
      if (!once(seen_leaves)) return false;
      leaves_from = row.children.size();
      const bool read = items([&] { return leaf(columns, at, row.children.emplace_back()); });
      leaves_to = row.children.size();
      return read;
    }
    if (name == "children") {
      return once(seen_children) && members([&](std::string_view child) {
               dataview::RowNode& next = row.children.emplace_back();
               next.key = child;
               return tree_node(columns, at, next);
             });
    }
    return !r_.skip_value();
  });
  if (!ok) return false;
  if (seen_leaves && leaves_to < row.children.size()) {
    const auto first = row.children.begin();
    std::rotate(first + static_cast<std::ptrdiff_t>(leaves_from), first + static_cast<std::ptrdiff_t>(leaves_to),
                row.children.end());
  }
  return true;
}

bool DirectReply::tree(dataview::TreeRows& out) {
  store_ = &out.store;
  std::vector<FieldSpec> columns;
  std::vector<std::uint32_t> at;
  dataview::RowNode root;
  bool seen_columns = false;
  bool seen_root = false;
  const bool ok = members([&](std::string_view name) {
    if (name == "columns") {
      if (seen_root || !once(seen_columns) || read_fields_part(r_, columns)) return false;
      at = places_of(out.store.columns(), columns);
      return true;
    }
    if (name == "root") return once(seen_root) && tree_node(columns, at, root);
    return !r_.skip_value();
  });
  if (!ok) return false;
  if (root.cells != dataview::CellStore::kNone) out.totals = root.cells;
  out.rows = std::move(root.children);
  return true;
}

// The row's own values by the columns, then the fan: each column key's run
// of values by the measures. A key's values make its slice of the fan; a
// later key of the same text replaces the earlier one's values, an empty
// slice replaces nothing.
bool DirectReply::pivot_values(const PivotParts& p, std::size_t order, dataview::PivotRowNode& row) {
  const auto& c = p.columns;
  const auto& m = p.measures;
  const auto width = static_cast<std::uint32_t>(store_->columns().size());
  const auto keys = static_cast<std::uint32_t>(store_->keys().size());
  const auto measures = static_cast<std::uint32_t>(store_->measures().size());
  cells_.assign(width, dataview::Cell());
  slice_.assign(measures, dataview::Cell());
  fan_.assign(std::size_t{keys} * measures, dataview::Cell());
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t slice_key = kNone;
  bool slice_filled = false;
  const auto flush = [&] {
    if (slice_key == kNone || !slice_filled) return;
    std::copy(slice_.begin(), slice_.end(), fan_.begin() + static_cast<std::ptrdiff_t>(p.key_at[slice_key] * measures));
    std::fill(slice_.begin(), slice_.end(), dataview::Cell());
    slice_filled = false;
  };
  // Element i's column (or measure) and the cell it fills: the row's own
  // columns first, then `key` runs of the measures; nothing past the fan.
  std::size_t i = 0;
  std::size_t key = 0;
  std::size_t measure = 0;
  const FieldSpec* column = nullptr;
  dataview::Cell* into = nullptr;
  const std::size_t keys_in_fan = p.column_keys.size();
  const std::size_t measures_in_fan = m.size();
  const auto place = [&]() __attribute__((always_inline)) {
    column = nullptr;
    into = nullptr;
    if (i < c.size()) {
      column = &c[i];
      into = &cells_[p.column_at[i]];
    } else if (measures_in_fan != 0) {
      if (key < keys_in_fan) {
        if (key != slice_key) {
          flush();
          slice_key = key;
        }
        column = &m[measure];
        into = &slice_[p.measure_at[measure]];
      }
      if (++measure == measures_in_fan) {
        measure = 0;
        ++key;
      }
    }
    ++i;
  };
  const auto take = [&](dataview::Cell v) __attribute__((always_inline)) {
    if (!v.missing()) {
      *into = v;
      if (i > c.size()) slice_filled = true;
    }
  };
  const bool ok = scalar_items(
      [&](const json::Scalar& s) __attribute__((always_inline)) {
        place();
        take(scalar_cell(s, column));
      },
      [&] {
        place();
        if (!cell(column)) return false;
        take(cell_);
        return true;
      });
  if (!ok) return false;
  flush();
  row.cells = store_->add_cells(cells_.data(), width);
  row.fan = store_->add_fan(fan_.data(), keys, measures);
  const std::size_t rest = i - std::min(c.size(), i);
  if (!m.empty() && c.size() < i && rest != p.column_keys.size() * m.size() &&
      base::log::enabled(base::log::Level::Warn, kWireLog)) {
    warnings_.emplace_back(order, fmt::format("[tavrin-dataview] pivot fan of {} cells for {} keys x {} measures on '{}'",
                                              rest, p.column_keys.size(), m.size(), base::log_safe(row.key)));
  }
  return true;
}

bool DirectReply::pivot_node(const PivotParts& p, dataview::PivotRowNode& row) {
  const std::size_t order = visited_++;
  bool seen_aggregates = false;
  bool seen_leaves = false;
  bool seen_children = false;
  return members([&](std::string_view name) {
    if (name == "aggregates") return once(seen_aggregates) && pivot_values(p, order, row);
    if (name == "leaves") {
      // A pivot's rows have no leaves; they are read as records and dropped.
      return once(seen_leaves) && items([&] {
               LeafDto dropped;
               return !read_leaf_part(r_, dropped);
             });
    }
    if (name == "children") {
      return once(seen_children) && members([&](std::string_view child) {
               dataview::PivotRowNode& next = row.children.emplace_back();
               next.key = child;
               return pivot_node(p, next);
             });
    }
    return !r_.skip_value();
  });
}

bool DirectReply::pivot(dataview::PivotRows& out) {
  store_ = &out.store;
  PivotParts parts;
  dataview::PivotRowNode root;
  bool seen_columns = false;
  bool seen_measures = false;
  bool seen_column_tree = false;
  bool seen_row_tree = false;
  const bool ok = members([&](std::string_view name) {
    if (name == "columns") {
      if (seen_row_tree || !once(seen_columns) || read_fields_part(r_, parts.columns)) return false;
      parts.column_at = places_of(out.store.columns(), parts.columns);
      return true;
    }
    if (name == "pivotColumns") {
      if (seen_row_tree || !once(seen_measures) || read_fields_part(r_, parts.measures)) return false;
      parts.measure_at = places_of(out.store.measures(), parts.measures);
      return true;
    }
    if (name == "columnTree") {
      NodeDto column_tree;
      if (seen_row_tree || !once(seen_column_tree) || read_node_part(r_, column_tree)) return false;
      parts.column_keys = column_paths(column_tree);
      parts.key_at = places_of(out.store.keys(), parts.column_keys);
      return true;
    }
    if (name == "rowTree") return once(seen_row_tree) && pivot_node(parts, root);
    return !r_.skip_value();
  });
  if (!ok) return false;
  out.column_keys = std::move(parts.column_keys);
  out.rows = std::move(root.children);
  if (root.cells != dataview::CellStore::kNone || root.fan != dataview::CellStore::kNone) {
    root.key = "Total";
    root.children.clear();
    out.total = std::move(root);
  }
  return true;
}

std::optional<DataResult> DirectReply::read(RequestId request) {
  std::optional<dataview::DataViewSpec> spec;
  std::optional<dataview::TreeRows> tree;
  std::optional<dataview::PivotRows> pivot;
  std::vector<std::string> errors;
  ResponseMetadataDto meta;
  bool seen_spec = false;
  bool seen_tree = false;
  bool seen_pivot = false;
  bool seen_errors = false;
  bool seen_meta = false;
  // null is an absent tree or pivot, as `kind::Opt` reads it.
  const auto optional_rows = [&](bool& seen, auto& rows, auto&& read_rows) {
    if (!once(seen)) return false;
    bool was_null = false;
    if (r_.read_null(was_null)) return false;
    if (was_null) {
      rows.reset();
      return true;
    }
    return read_rows(rows.emplace());
  };
  const bool ok = members([&](std::string_view name) {
    if (name == "dataViewSpecDTO") return once(seen_spec) && !read_spec_part(r_, spec);
    if (name == "tree") return optional_rows(seen_tree, tree, [&](dataview::TreeRows& t) { return this->tree(t); });
    if (name == "pivot") {
      return optional_rows(seen_pivot, pivot, [&](dataview::PivotRows& p) { return this->pivot(p); });
    }
    if (name == "errors") return once(seen_errors) && !read_texts_part(r_, errors);
    if (name == "metadata") return once(seen_meta) && !read_metadata_part(r_, meta);
    return !r_.skip_value();
  });
  if (!ok || r_.finish()) return std::nullopt;
  return settle(request, errors, meta, [&](DataResult& r) {
    if (pivot) {
      std::stable_sort(warnings_.begin(), warnings_.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [order, line] : warnings_) base::log::warn(kWireLog, "{}", line);
      r.outcome = std::move(*pivot);
    } else if (tree) {
      r.outcome = std::move(*tree);
    } else {
      return false;
    }
    return true;
  });
}

}  // namespace

std::optional<DataResult> read_rows_direct(std::string_view text, RequestId request) {
  return DirectReply(text).read(request);
}

// ---- 4. replies and documents -----------------------------------------------------

DataResult decode_data_response(std::string_view text, RequestId request) {
  if (auto direct = read_rows_direct(text, request)) return std::move(*direct);
  return decode_records_response(text, request);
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

// ---- 5. reading rows back -----------------------------------------------------------

std::vector<std::string> ranked_keys(const dataview::TreeRows& rows, std::string_view field_id) {
  std::vector<std::pair<double, std::size_t>> ranks;
  ranks.reserve(rows.rows.size());
  const std::uint32_t field = rows.store.columns().find(field_id);
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    double v = 0;
    if (auto cell = rows.cells(rows.rows[i]).at_index(field)) {
      if (const double* d = std::get_if<double>(&*cell)) {
        v = *d;
      } else if (auto read = read_decimal(std::get<std::string_view>(*cell))) {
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
