#pragma once
// The enumerations a view specification carries, and the filter wildcard
// text.
//
// Open enumerations keep a view intact when the data service sends a value
// this build does not name: each has its named values, numbered from 0 in
// wire order, and `Other`, which holds any other text byte for byte (the
// empty text included). `ChartType`, `FilterLogic`, `ValuesBoundary` and
// `ViewMode` are closed.
//
// `ChartType` numbers its kinds BAR 0, LINE 1, AREA 2, PIE 3, HEATMAP 4. The
// chart model's `ChartKind` numbers them differently: convert between the two
// by wire name (`ChartType::wire`), never by number.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dataview {

// An open enumeration over `Names`, which provides an unscoped `Kind` whose
// last enumerator is `Other` and the wire texts of the named values in
// `kWire`. Deriving from `Names` makes `AggregationType::Sum` name a value.
template <class Names>
class OpenEnum : public Names {
 public:
  using Kind = typename Names::Kind;

  constexpr OpenEnum() = default;
  // A named value; `Other` this way holds the empty text.
  constexpr OpenEnum(Kind k) : kind_(k) {}  // NOLINT(google-explicit-constructor): values read as names

  // The named value whose wire text equals `text` exactly (case-sensitive,
  // no trimming), else `Other` holding a copy of `text`. Never fails.
  static OpenEnum from_wire(std::string_view text) {
    for (std::size_t i = 0; i < Names::kWire.size(); ++i) {
      if (Names::kWire[i] == text) return OpenEnum(static_cast<Kind>(i));
    }
    return other(std::string(text));
  }
  static OpenEnum other(std::string text) {
    OpenEnum e(Names::Other);
    e.other_ = std::move(text);
    return e;
  }

  Kind kind() const { return kind_; }
  bool is_other() const { return kind_ == Names::Other; }
  // The held text of `Other`; empty for named values.
  const std::string& other_text() const { return other_; }
  // The wire text: the named value's text, or the text held by `Other`.
  std::string_view wire() const { return is_other() ? std::string_view(other_) : Names::kWire[kind_]; }

  friend bool operator==(const OpenEnum& a, const OpenEnum& b) { return a.kind_ == b.kind_ && a.other_ == b.other_; }

 private:
  Kind kind_{};
  std::string other_;  // only for Other
};

struct AggregationNames {
  enum Kind : std::uint8_t {
    None, Sum, SumAbs, CumSum, Avg, Min, Max, Count, Concat, Distinct, Custom, Code, Calculate, Other
  };
  static constexpr std::array<std::string_view, Other> kWire{
      "NONE", "SUM", "SUM_ABS", "CUM_SUM", "AVG", "MIN", "MAX",
      "COUNT", "CONCAT", "DISTINCT", "CUSTOM", "CODE", "CALCULATE"};
};
struct SortOrderNames {
  enum Kind : std::uint8_t { None, Ascending, Descending, Other };
  static constexpr std::array<std::string_view, Other> kWire{"NONE", "ASCENDING", "DESCENDING"};
};
struct ValueTypeNames {
  enum Kind : std::uint8_t { Undefined, Int, Long, Boolean, Double, String, Other };
  static constexpr std::array<std::string_view, Other> kWire{"UNDEFINED", "INT",    "LONG",
                                                              "BOOLEAN",   "DOUBLE", "STRING"};
};
struct ColorByNames {
  enum Kind : std::uint8_t { Series, Category, Other };
  static constexpr std::array<std::string_view, Other> kWire{"SERIES", "CATEGORY"};
};
struct OrientationNames {
  enum Kind : std::uint8_t { Horizontal, Vertical, Other };
  static constexpr std::array<std::string_view, Other> kWire{"HORIZONTAL", "VERTICAL"};
};
struct ChartSourceNames {
  enum Kind : std::uint8_t { RowGrouping, ColumnGrouping, Column, Other };
  static constexpr std::array<std::string_view, Other> kWire{"ROW_GROUPING", "COLUMN_GROUPING", "COLUMN"};
};
struct BarStyleNames {
  enum Kind : std::uint8_t { Stacked, Grouped, Other };
  static constexpr std::array<std::string_view, Other> kWire{"STACKED", "GROUPED"};
};

using AggregationType = OpenEnum<AggregationNames>;
using SortOrder = OpenEnum<SortOrderNames>;
using ValueType = OpenEnum<ValueTypeNames>;
using ColorBy = OpenEnum<ColorByNames>;
using Orientation = OpenEnum<OrientationNames>;
using ChartSource = OpenEnum<ChartSourceNames>;
using BarStyle = OpenEnum<BarStyleNames>;

// The chart kind: closed, held in one byte.
class ChartType {
 public:
  enum Kind : std::uint8_t { Bar, Line, Area, Pie, Heatmap };
  // What `from_wire` gives for a text that names no kind.
  static constexpr std::uint8_t kUnknown = 255;
  static constexpr std::array<std::string_view, 5> kWire{"BAR", "LINE", "AREA", "PIE", "HEATMAP"};

  constexpr ChartType() = default;
  constexpr ChartType(Kind k) : kind_(k) {}  // NOLINT(google-explicit-constructor)

  // "BAR" 0 … "HEATMAP" 4, exactly; anything else (lower case, the empty
  // text) is kUnknown.
  static std::uint8_t from_wire(std::string_view text);
  // The kind of a number from `from_wire`; none for kUnknown.
  static std::optional<ChartType> from_number(std::uint8_t n);

  Kind kind() const { return kind_; }
  std::string_view wire() const { return kWire[kind_]; }
  friend bool operator==(ChartType, ChartType) = default;

 private:
  Kind kind_ = Bar;
};

// How a filter's wildcard test and its values test combine: "And", "Or".
enum class FilterLogic : std::uint8_t { And, Or };
// Whether a filter's values are kept or dropped: "Inclusive", "Exclusive".
enum class ValuesBoundary : std::uint8_t { Inclusive, Exclusive };
// What a data view tab's body shows: "table", "split", "chart".
enum class ViewMode : std::uint8_t { Table, Split, Chart };

std::string_view wire_name(FilterLogic v);
std::string_view wire_name(ValuesBoundary v);
std::string_view wire_name(ViewMode v);
// Exact wire texts only; anything else is none.
std::optional<FilterLogic> filter_logic_from_wire(std::string_view text);
std::optional<ValuesBoundary> values_boundary_from_wire(std::string_view text);
std::optional<ViewMode> view_mode_from_wire(std::string_view text);

// ---- filter wildcards ---------------------------------------------------

// Bit 0 is the "^" marker (anchored at the start), bit 1 the "$" marker
// (anchored at the end).
enum class MatchMode : std::uint8_t { Contains = 0, StartsWith = 1, EndsWith = 2, Exact = 3 };

struct WildcardTerm {
  MatchMode mode = MatchMode::Contains;
  std::string text;  // never empty; holds none of "!$&^|"
  bool exclude = false;

  bool anchored_start() const { return (static_cast<unsigned>(mode) & 1u) != 0; }
  bool anchored_end() const { return (static_cast<unsigned>(mode) & 2u) != 0; }
  friend bool operator==(const WildcardTerm&, const WildcardTerm&) = default;
};

// The parsed wildcard text of a filter: the terms, or the whole text kept raw
// when it does not split into terms. Either form writes back to the text it
// was read from.
struct Wildcards {
  struct Raw {
    std::string text;
    friend bool operator==(const Raw&, const Raw&) = default;
  };
  struct Terms {
    std::vector<WildcardTerm> terms;  // never empty
    bool any = true;                  // joined by "|" (true) or "&" (false)
    friend bool operator==(const Terms&, const Terms&) = default;
  };
  std::variant<Raw, Terms> form;

  const Raw* raw() const { return std::get_if<Raw>(&form); }
  const Terms* terms() const { return std::get_if<Terms>(&form); }
  friend bool operator==(const Wildcards&, const Wildcards&) = default;
};

}  // namespace dataview
