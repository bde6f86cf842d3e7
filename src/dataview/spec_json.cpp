// The JSON form of the view specification: DataViewSpec, DataSpec with its
// property values, FieldSpec with its cell style and filter, and the chart.
//
// Sections: field kinds · untagged choices · record tables · readers ·
// writers.
//
// Reading goes through the JSON layer's record tables, so the text reader and
// the document reader share one description of each record and differ only
// where the layer says (positions, repeated names, integer errors from a
// document). Writing goes through one template per record over a sink with
// the json::Writer calls: json::Writer for text, json::DocumentWriter for a
// document, so both outputs always hold the same members in the same order.

#include <fmt/format.h>

#include <tuple>

#include "base/utf8.hpp"
#include "dataview/json_support.hpp"
#include "dataview/spec.hpp"

namespace dataview::spec_kinds {

using json::Error;
using json::Failure;
using json::NumberWording;
using json::Reader;
using json::Value;

// ---------------------------------------------------------------- field kinds

// A filter's wildcard text, parsed into terms (never fails on text).
struct WildcardsText {
  using type = Wildcards;
  // `out` is assigned after the string was read, so a failure leaves its old terms in place. An
  // empty Failure means success in all the readers here.
  static Failure read(Reader& r, type& out) {
    std::string s;
    if (auto f = r.read_string(s)) return f;
    out = WireFilter::parse_wildcards(s);
    return {};
  }
  // The value is only looked at, not consumed. Whatever is not text fails here, null included; the
  // filter's table wraps this kind in `kind::Opt`, and that wrapper is what stands for a filter
  // without wildcards.
  static Failure read(Value&& v, type& out, NumberWording w) {
    const std::string* s = v.if_string();
    if (!s) return json::invalid_type(json::describe_found(v, w), "a string");
    out = WireFilter::parse_wildcards(*s);
    return {};
  }
};

// A closed enumeration read as text, where a text that names no value reads
// as unset rather than failing ("logical", "valuesBoundary").
template <class E, std::optional<E> (*FromWire)(std::string_view)>
struct LenientClosed {
  using type = std::optional<E>;
  // Null is asked for first because `read_string` is for text. Null and an unknown text both end
  // as unset with success, so afterwards they can't be told apart, and the writer leaves the
  // member out for both. A value of another type still fails.
  static Failure read(Reader& r, type& out) {
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (was_null) {
      out.reset();
      return {};
    }
    std::string s;
    if (auto f = r.read_string(s)) return f;
    out = FromWire(s);
    return {};
  }
  // Gives the same three outcomes as the text form: null or an unknown text is unset, a known text
  // is its value, another type is an error. Without the null test first, null would be reported as
  // an invalid type.
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    const std::string* s = v.if_string();
    if (!s) return json::invalid_type(json::describe_found(v, w), "a string");
    out = FromWire(*s);
    return {};
  }
};
using Logic = LenientClosed<FilterLogic, &filter_logic_from_wire>;
using Boundary = LenientClosed<ValuesBoundary, &values_boundary_from_wire>;

// `chartType`: one of the five wire names, else "unknown chartType {text}".
struct ChartTypeName {
  using type = ChartType;
  // Shared by both readers so that they accept the same names and give the same message. The text
  // becomes a number and the number a kind; `out` changes only if that last step gives a kind.
  static Failure set(std::string_view s, type& out) {
    const auto kind = ChartType::from_number(ChartType::from_wire(s));
    if (!kind) return Error{fmt::format("unknown chartType {}", s)};
    out = *kind;
    return {};
  }
  static Failure read(Reader& r, type& out) {
    std::string s;
    if (auto f = r.read_string(s)) return f;
    // `set` knows nothing of the reader, so its error has to pass through `r.fix` here. The
    // document form below has no reader and returns the error as it is.
    if (auto f = set(s, out)) return r.fix(std::move(*f));
    return {};
  }
  static Failure read(Value&& v, type& out, NumberWording w) {
    const std::string* s = v.if_string();
    if (!s) return json::invalid_type(json::describe_found(v, w), "a string");
    return set(*s, out);
  }
};

// ---------------------------------------------------------- untagged choices

using json::kind::Record;
using json::try_read;

// A property value carries no tag, so its shape is found by trying the record tables in turn, and
// the first that accepts the object wins. For {"year": "2024"}, DateRange fails for want of
// dateFrom and Date for want of asOfDate, then Year matches. The order therefore decides for an
// object that more than one table accepts.
struct PropertyChoice {
  static constexpr std::string_view name = "PropertyValue";
  using type = PropertyValue;
  // Reads into a local shape, so an attempt that fails halfway leaves `out` untouched for the next
  // shape.
  template <class Shape>
  static bool take(const Value& v, type& out, NumberWording w) {
    Shape shape;
    if (!try_read<Record<Shape>>(v, shape, w)) return false;
    out.value = std::move(shape);
    return true;
  }
  static bool pick(const Value& v, type& out, NumberWording w) {
    // Arrays never match a shape, though the shapes' tables would read one.
    if (v.is_object() && (take<PropertyValue::DateRange>(v, out, w) || take<PropertyValue::Date>(v, out, w) ||
                          take<PropertyValue::Year>(v, out, w) || take<PropertyValue::List>(v, out, w) ||
                          take<PropertyValue::Vanilla>(v, out, w))) {
      return true;
    }
    // What fits no shape is kept as raw JSON, so this choice accepts any value and `pick` has no
    // false result. `v` is const because the attempts above share it, hence the copy.
    out.value = PropertyValue::Raw{json::into_document(Value(v))};
    return true;
  }
};

// A cell type may be written as a bare text, short for an object with just its type. The short
// form isn't remembered: "bold" is held as type = "bold" and written back as {"type": "bold"}.
struct CellTypeChoice {
  static constexpr std::string_view name = "WireCellTypeInFieldSpec";
  using type = WireCellType;
  static bool pick(const Value& v, type& out, NumberWording w) {
    if (const std::string* s = v.if_string()) {
      // Clears the other members first, so no color or alias from an earlier content of `out`
      // stays beside the new type.
      out = WireCellType{};
      out.type = *s;
      return true;
    }
    // Numbers, booleans and null are refused before the table is tried. Arrays go through, unlike
    // in PropertyChoice, because the record's array form counts here.
    if (!v.is_object() && !v.is_array()) return false;
    return try_read<Record<WireCellType>>(v, out, w);
  }
};

// A chart that the ChartSpec table can read is held as typed members; anything else is carried as
// raw JSON and written back from that. An unknown chartType is thus no error on this path:
// ChartTypeName fails, the attempt as a whole fails, and the object is kept raw.
struct ChartCarryChoice {
  static constexpr std::string_view name = "ChartCarry";
  using type = ChartCarry;
  static bool pick(const Value& v, type& out, NumberWording w) {
    ChartSpec spec;
    if (v.is_object() && try_read<Record<ChartSpec>>(v, spec, w)) {
      // The extras are JSON values held inside a typed chart, so they get the same `into_document`
      // step as a chart kept raw below.
      for (auto& [key, extra] : spec.extras) extra = json::into_document(std::move(extra));
      out.carry = std::move(spec);
      return true;
    }
    out.carry = json::into_document(Value(v));
    return true;
  }
};

}  // namespace dataview::spec_kinds

// -------------------------------------------------------------- record tables

namespace json {

using dataview::PropertyValue;
namespace dk = dataview::kinds;
namespace sk = dataview::spec_kinds;

// Both members are required, which is what tells the shapes apart. An object with dateFrom alone
// doesn't match here, nor any of the later shapes, and ends as Raw.
template <>
struct Schema<PropertyValue::DateRange> {
  static constexpr std::string_view name = "DateRange";
  static constexpr std::array fields{
      field<kind::Text, &PropertyValue::DateRange::date_from>("dateFrom", Presence::Required),
      field<kind::Text, &PropertyValue::DateRange::date_to>("dateTo", Presence::Required),
  };
};
template <>
struct Schema<PropertyValue::Date> {
  static constexpr std::string_view name = "Date";
  static constexpr std::array fields{
      field<kind::Text, &PropertyValue::Date::as_of_date>("asOfDate", Presence::Required),
  };
};
template <>
struct Schema<PropertyValue::Year> {
  static constexpr std::string_view name = "Year";
  static constexpr std::array fields{
      field<kind::Text, &PropertyValue::Year::year>("year", Presence::Required),
  };
};
template <>
struct Schema<PropertyValue::List> {
  static constexpr std::string_view name = "List";
  static constexpr std::array fields{
      field<kind::List<kind::Text>, &PropertyValue::List::values>("values", Presence::Required),
  };
};
template <>
struct Schema<PropertyValue::Vanilla> {
  static constexpr std::string_view name = "Vanilla";
  static constexpr std::array fields{
      field<kind::Text, &PropertyValue::Vanilla::value>("value", Presence::Required),
  };
};

// The type is required only once a DataSpec is present at all; the view's table marks dataSpec as
// defaulted, so a view may leave the whole record out.
template <>
struct Schema<dataview::DataSpec> {
  using R = dataview::DataSpec;
  static constexpr std::string_view name = "DataSpec";
  static constexpr std::array fields{
      field<kind::Text, &R::type>("type", Presence::Required),
      // Optional, not defaulted: an array form must reach it (null for none).
      field<kind::Opt<kind::Text>, &R::user_id>("userId", Presence::Optional),
      field<kind::Map<kind::Untagged<sk::PropertyChoice>>, &R::properties>("properties", Presence::Defaulted),
  };
};

// No member is required, so an empty object is a valid cell type with nothing set. The aliases are
// a plain map without a separate unset state: missing and empty are the same after reading.
template <>
struct Schema<dataview::WireCellType> {
  using R = dataview::WireCellType;
  static constexpr std::string_view name = "WireCellType";
  static constexpr std::array fields{
      field<kind::Opt<kind::Text>, &R::type>("type", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::color>("color", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::background_color>("backgroundColor", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::text_color>("textColor", Presence::Optional),
      field<kind::NullableMap<kind::Text>, &R::value_color_aliases>("valueColorAliases", Presence::Optional),
  };
};

// No member is required, so {} reads as a filter for which `is_empty` holds. A new member needs an
// entry here, a line in `emit` and a term in `is_empty`; without the last, a field whose filter
// sets just that member would be written without its filter.
template <>
struct Schema<dataview::WireFilter> {
  using R = dataview::WireFilter;
  static constexpr std::string_view name = "WireFilter";
  static constexpr std::array fields{
      field<kind::Opt<sk::WildcardsText>, &R::wildcards>("wildcards", Presence::Optional),
      field<sk::Logic, &R::logical>("logical", Presence::Optional),
      field<sk::Boundary, &R::values_boundary>("valuesBoundary", Presence::Optional),
      field<kind::NullableList<kind::Text>, &R::values>("values", Presence::Optional),
      field<kind::Opt<kind::I64>, &R::limit>("limit", Presence::Optional),
  };
};

// The order of the entries is also the position in the array form, counted from 0: id is 0,
// sortParents 11, hidden 16. An entry put in the middle shifts the position of all that follow.
template <>
struct Schema<dataview::FieldSpec> {
  using R = dataview::FieldSpec;
  static constexpr std::string_view name = "FieldSpec";
  // Array form: an element may be missing only for sortParents (position 11)
  // when the array ends there, and from filterSpec (15) on; so 11 elements
  // fail at 12, the delimiter.
  static constexpr std::array fields{
      field<kind::Text, &R::id>("id", Presence::Required),
      field<kind::Opt<kind::Text>, &R::name>("name", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::description>("description", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::category>("category", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::type>("type", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::code>("code", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::format>("format", Presence::Optional),
      field<kind::Opt<kind::Untagged<sk::CellTypeChoice>>, &R::cell_type>("cellType", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::AggregationType>>, &R::aggregation_type>("aggregationType",
                                                                                 Presence::Optional),
      field<kind::Opt<dk::Open<dataview::SortOrder>>, &R::sort_order>("sortOrder", Presence::Optional),
      field<kind::Opt<kind::I32>, &R::sort_idx>("sortIdx", Presence::Optional),
      field<kind::Bool, &R::sort_parents>("sortParents", Presence::Defaulted),
      field<kind::Opt<kind::Char>, &R::delimiter>("delimiter", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::delim_idx>("delimIdx", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::ValueType>>, &R::return_type>("returnType", Presence::Optional),
      field<kind::Opt<kind::Record<dataview::WireFilter>>, &R::filter_spec>("filterSpec",
                                                                           Presence::OptionalDefaulted),
      field<kind::Bool, &R::hidden>("hidden", Presence::Defaulted),
  };
};

// Only chartType is required. Its failure, or that of another member, fails the whole record;
// ChartCarryChoice then falls back to raw JSON, while `ChartSpec::read_buffered` returns the
// error.
template <>
struct Schema<dataview::ChartSpec> {
  using R = dataview::ChartSpec;
  static constexpr std::string_view name = "ChartSpec";
  static constexpr std::array fields{
      field<sk::ChartTypeName, &R::chart_type>("chartType", Presence::Required),
      field<kind::Opt<kind::Text>, &R::title>("title", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::ChartSource>>, &R::categories>("categories", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::ChartSource>>, &R::series>("series", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::BarStyle>>, &R::style>("style", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::ColorBy>>, &R::color_by>("colorBy", Presence::Optional),
      field<kind::Opt<kind::Map<kind::Text>>, &R::color_overrides>("colorOverrides", Presence::Optional),
      field<kind::Opt<kind::Bool>, &R::show_chart>("showChart", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::row_grouping_field_id>("rowGroupingFieldId", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::column_grouping_field_id>("columnGroupingFieldId", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::value_field_id>("valueFieldId", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::Orientation>>, &R::category_label_style>("categoryLabelStyle",
                                                                                 Presence::Optional),
      field<kind::Opt<dk::Open<dataview::Orientation>>, &R::orientation>("orientation", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::Orientation>>, &R::value_label_orientation>("valueLabelOrientation",
                                                                                    Presence::Optional),
      field<kind::Opt<kind::Bool>, &R::points_visible>("pointsVisible", Presence::Optional),
      field<kind::Opt<dk::Open<dataview::ChartSource>>, &R::value>("value", Presence::Optional),
  };
  // Members that no entry names are collected in `extras`, and `emit` writes them after the named
  // ones. Adding an entry above takes that name out of `extras`, so `emit` needs a matching line
  // too or the member is lost when the chart is written.
  static constexpr auto catch_all = &R::extras;
};

// No entry is required, so an empty object reads as a view with its defaults. Records inside keep
// their own rules: a dataSpec that is present but has no type still fails, as does a field without
// an id.
template <>
struct Schema<dataview::DataViewSpec> {
  using R = dataview::DataViewSpec;
  static constexpr std::string_view name = "DataViewSpec";
  // Array form: 0-1 elements fail at description (1), 2 at category (2),
  // 3-8 at chartSpec (8); the flags may be left off.
  static constexpr std::array fields{
      field<kind::Text, &R::name>("name", Presence::Defaulted),
      field<kind::Opt<kind::Text>, &R::description>("description", Presence::Optional),
      field<kind::Opt<kind::Text>, &R::category>("category", Presence::Optional),
      field<kind::Record<dataview::DataSpec>, &R::data_spec>("dataSpec", Presence::Defaulted),
      field<kind::List<kind::Record<dataview::FieldSpec>>, &R::row_groupings>("rowGroupings", Presence::Defaulted),
      field<kind::List<kind::Record<dataview::FieldSpec>>, &R::column_groupings>("columnGroupings",
                                                                                 Presence::Defaulted),
      field<kind::List<kind::Record<dataview::FieldSpec>>, &R::columns>("columns", Presence::Defaulted),
      field<kind::List<kind::Record<dataview::FieldSpec>>, &R::pivot_columns>("pivotColumns", Presence::Defaulted),
      field<kind::Opt<kind::Untagged<sk::ChartCarryChoice>>, &R::chart_spec>("chartSpec", Presence::Optional),
      field<kind::Bool, &R::include_leaves>("includeLeaves", Presence::Defaulted),
      field<kind::Bool, &R::show_totals>("showTotals", Presence::Defaulted),
  };
};

}  // namespace json

namespace dataview {

namespace {

// The texts of the whole document are checked before the record is read, so an encoding error is
// reported ahead of an error of shape. The value is consumed by the second step.
template <class R>
Read<R> read_document(json::Value&& v) {
  if (auto f = json::check_utf8(v)) return std::unexpected(std::move(*f));
  return json::record_from_value<R>(std::move(v), kWording);
}

// `out{}` gives members that the input leaves out their default values. On failure the partly read
// record is dropped and the error goes through `r.fix`, which needs this reader.
template <class R>
Read<R> read_at(json::Reader& r) {
  R out{};
  if (auto f = json::read_record<R>(r, out)) return std::unexpected(r.fix(std::move(*f)));
  return out;
}

// For the choices that are not records of their own. ChartCarryChoice accepts any value it is
// shown, so its errors don't come from the choice; CellTypeChoice can also refuse a value itself.
template <class Choice>
Read<typename Choice::type> choose_at(json::Reader& r) {
  typename Choice::type out{};
  if (auto f = json::kind::Untagged<Choice>::read(r, out)) return std::unexpected(r.fix(std::move(*f)));
  return out;
}

// The document counterpart of `choose_at`. It makes the same encoding check as `read_document`,
// which the choices don't make themselves.
template <class Choice>
Read<typename Choice::type> choose_document(json::Value&& v) {
  if (auto f = json::check_utf8(v)) return std::unexpected(std::move(*f));
  typename Choice::type out{};
  if (auto f = json::kind::Untagged<Choice>::read(std::move(v), out, kWording)) return std::unexpected(std::move(*f));
  return out;
}

// ------------------------------------------------------------------ writers
// `S` is json::Writer or json::DocumentWriter.

template <class S>
void opt_text(S& w, std::string_view key, const std::optional<std::string>& v) {
  // An unset text writes neither key nor null. A text that is set but empty is still written, so
  // the two stay distinct after reading back.
  if (!v) return;
  w.key(key);
  w.string(*v);
}

// For the open enumerations, which supply their own wire text. The closed ones in WireFilter have
// no `wire()` call and go through `wire_name` instead.
template <class S, class E>
void opt_enum(S& w, std::string_view key, const std::optional<E>& v) {
  if (!v) return;
  w.key(key);
  w.string(v->wire());
}

// Writes {} for an empty map; whether an empty map is written at all is up to the caller. std::map
// iterates by key, so the output order doesn't depend on the order in which the entries were read.
template <class S>
void emit_text_map(S& w, const std::map<std::string, std::string>& m) {
  w.begin_object();
  for (const auto& [k, v] : m) {
    w.key(k);
    w.string(v);
  }
  w.end_object();
}

template <class S>
void emit(S& w, const PropertyValue& p) {
  std::visit(
      [&w](const auto& alt) {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, PropertyValue::Raw>) {
          // Raw JSON may be a number, a text or an array, so it is written as it stands, without
          // the object that the other shapes get.
          w.value(alt.value);
          return;
        } else {
          w.begin_object();
          if constexpr (std::is_same_v<T, PropertyValue::DateRange>) {
            w.key("dateFrom");
            w.string(alt.date_from);
            w.key("dateTo");
            w.string(alt.date_to);
          } else if constexpr (std::is_same_v<T, PropertyValue::Date>) {
            w.key("asOfDate");
            w.string(alt.as_of_date);
          } else if constexpr (std::is_same_v<T, PropertyValue::Year>) {
            w.key("year");
            w.string(alt.year);
          } else if constexpr (std::is_same_v<T, PropertyValue::List>) {
            w.key("values");
            // An empty list is still written with its key. Left out, the value would become {},
            // which lacks the member that the List table requires.
            detail::write_texts(w, alt.values);
          } else {
            // This branch takes every alternative not named above, which today is Vanilla. A new
            // alternative with a text member `value` would compile and be written like Vanilla, so
            // give it a branch of its own.
            w.key("value");
            w.string(alt.value);
          }
          w.end_object();
        }
      },
      p.value);
}

template <class S>
void emit(S& w, const DataSpec& d) {
  w.begin_object();
  w.key("type");
  w.string(d.type);
  opt_text(w, "userId", d.user_id);
  // An empty map is left out. The table marks properties as defaulted, so the missing member reads
  // back as the same empty map.
  if (!d.properties.empty()) {
    w.key("properties");
    w.begin_object();
    for (const auto& [id, value] : d.properties) {
      w.key(id);
      emit(w, value);
    }
    w.end_object();
  }
  w.end_object();
}

template <class S>
void emit(S& w, const WireCellType& c) {
  w.begin_object();
  opt_text(w, "type", c.type);
  opt_text(w, "color", c.color);
  opt_text(w, "backgroundColor", c.background_color);
  opt_text(w, "textColor", c.text_color);
  if (!c.value_color_aliases.empty()) {
    w.key("valueColorAliases");
    emit_text_map(w, c.value_color_aliases);
  }
  w.end_object();
}

// A filter with nothing set comes out as {}. The writer of FieldSpec checks for that and omits the
// member, but `write_json` and `write_text` on the filter itself do give {}.
template <class S>
void emit(S& w, const WireFilter& f) {
  w.begin_object();
  if (f.wildcards) {
    w.key("wildcards");
    // The filter holds parsed terms, not the text it was read from, so the text is made anew from
    // them. The test above is for presence: wildcards that are set but have no terms are still
    // written.
    w.string(WireFilter::wildcards_text(*f.wildcards));
  }
  if (f.logical) {
    w.key("logical");
    w.string(wire_name(*f.logical));
  }
  if (f.values_boundary) {
    w.key("valuesBoundary");
    w.string(wire_name(*f.values_boundary));
  }
  // `values` is a plain list, so an empty list and a missing one mean the same and neither is
  // written.
  if (!f.values.empty()) {
    w.key("values");
    detail::write_texts(w, f.values);
  }
  if (f.limit) {
    w.key("limit");
    w.i64(*f.limit);
  }
  w.end_object();
}

// Writes the members in the order of the record table. A member added to FieldSpec needs an entry
// there and a line here; the structured binding in `operator==` breaks the build as a reminder,
// but nothing does so for this function.
template <class S>
void emit(S& w, const FieldSpec& f) {
  w.begin_object();
  w.key("id");
  w.string(f.id);
  opt_text(w, "name", f.name);
  opt_text(w, "description", f.description);
  opt_text(w, "category", f.category);
  opt_text(w, "type", f.type);
  opt_text(w, "code", f.code);
  opt_text(w, "format", f.format);
  if (f.cell_type) {
    w.key("cellType");
    emit(w, *f.cell_type);
  }
  opt_enum(w, "aggregationType", f.aggregation_type);
  opt_enum(w, "sortOrder", f.sort_order);
  if (f.sort_idx) {
    w.key("sortIdx");
    w.i64(*f.sort_idx);
  }
  // False is the default when reading, so only true is written. The same goes for `hidden` below.
  if (f.sort_parents) {
    w.key("sortParents");
    w.boolean(true);
  }
  if (f.delimiter) {
    // The delimiter is held as one code point and has to become UTF-8 text: '|' gives one byte,
    // U+2192 gives the three bytes E2 86 92.
    std::string one;
    base::utf8::append(one, *f.delimiter);
    w.key("delimiter");
    w.string(one);
  }
  opt_text(w, "delimIdx", f.delim_idx);
  opt_enum(w, "returnType", f.return_type);
  // Covers an unset filter as well as one that is set but empty, so the dereference below has a
  // value. A filter that was set but empty reads back as unset, which `operator==` counts as
  // equal.
  if (!WireFilter::is_empty(f.filter_spec)) {
    w.key("filterSpec");
    emit(w, *f.filter_spec);
  }
  if (f.hidden) {
    w.key("hidden");
    w.boolean(true);
  }
  w.end_object();
}

// The key and the array are written even for an empty list, so the four lists of a view are
// present in its output whatever they hold.
template <class S>
void emit_fields(S& w, std::string_view key, const std::vector<FieldSpec>& fields) {
  w.key(key);
  w.begin_array();
  for (const FieldSpec& f : fields) emit(w, f);
  w.end_array();
}

template <class S>
void emit(S& w, const ChartSpec& c) {
  w.begin_object();
  w.key("chartType");
  w.string(c.chart_type.wire());
  opt_text(w, "title", c.title);
  opt_enum(w, "categories", c.categories);
  opt_enum(w, "series", c.series);
  opt_enum(w, "style", c.style);
  opt_enum(w, "colorBy", c.color_by);
  // Here the map itself is optional, so an empty one is written as {} and stays distinct from an
  // unset one, unlike the aliases of a cell type.
  if (c.color_overrides) {
    w.key("colorOverrides");
    emit_text_map(w, *c.color_overrides);
  }
  // Tests for presence, not for true: a stored false is written, because unset and false are
  // different states here. `hidden` in FieldSpec has just the two states and leaves false out.
  if (c.show_chart) {
    w.key("showChart");
    w.boolean(*c.show_chart);
  }
  opt_text(w, "rowGroupingFieldId", c.row_grouping_field_id);
  opt_text(w, "columnGroupingFieldId", c.column_grouping_field_id);
  opt_text(w, "valueFieldId", c.value_field_id);
  opt_enum(w, "categoryLabelStyle", c.category_label_style);
  opt_enum(w, "orientation", c.orientation);
  opt_enum(w, "valueLabelOrientation", c.value_label_orientation);
  if (c.points_visible) {
    w.key("pointsVisible");
    w.boolean(*c.points_visible);
  }
  opt_enum(w, "value", c.value);
  // The keys aren't compared with the names written above, so `extras` may hold only names that
  // the table lacks, as the catch-all fills it. A named key put there by hand would appear twice.
  for (const auto& [k, v] : c.extras) {
    w.key(k);
    w.value(v);
  }
  w.end_object();
}

template <class S>
void emit(S& w, const ChartCarry& c) {
  // The carry holds either a typed chart or raw JSON. `known()` is null for the latter, and that
  // is what allows `raw()` to be dereferenced in the other branch.
  if (const ChartSpec* spec = c.known()) {
    emit(w, *spec);
  } else {
    w.value(*c.raw());
  }
}

template <class S>
void emit(S& w, const DataViewSpec& s) {
  w.begin_object();
  w.key("name");
  w.string(s.name);
  opt_text(w, "description", s.description);
  opt_text(w, "category", s.category);
  // Name, dataSpec and the four lists are written even when they hold defaults; description,
  // category, the chart and the flags appear only when set.
  w.key("dataSpec");
  emit(w, s.data_spec);
  emit_fields(w, "rowGroupings", s.row_groupings);
  emit_fields(w, "columnGroupings", s.column_groupings);
  emit_fields(w, "columns", s.columns);
  emit_fields(w, "pivotColumns", s.pivot_columns);
  if (s.chart_spec) {
    w.key("chartSpec");
    emit(w, *s.chart_spec);
  }
  if (s.include_leaves) {
    w.key("includeLeaves");
    w.boolean(true);
  }
  if (s.show_totals) {
    w.key("showTotals");
    w.boolean(true);
  }
  w.end_object();
}

// Runs the same `emit` overload as the text output, so a change to a record's members reaches both
// forms at once. `take` comes last, when the record's outermost value is closed.
template <class T>
json::Value to_document(const T& record) {
  json::DocumentWriter d;
  emit(d, record);
  return d.take();
}

}  // namespace

// ---- DataSpec ----

Read<DataSpec> DataSpec::from_value(json::Value&& v) { return read_document<DataSpec>(std::move(v)); }
Read<DataSpec> DataSpec::from_str(json::Reader& r) { return read_at<DataSpec>(r); }
json::Value DataSpec::write_json() const { return to_document(*this); }
void DataSpec::write_text(json::Writer& w) const { emit(w, *this); }

// ---- WireCellType ----

Read<WireCellType> WireCellType::from_buffered(const json::Value& buffered) {
  WireCellType out;
  // The bare text that stands for a type inside a field is not accepted here, only the object or
  // array form. Use WireCellTypeInFieldSpec where the short form has to be read.
  if (!buffered.is_object() && !buffered.is_array()) {
    return std::unexpected(json::invalid_type(json::describe_found(buffered, kWording), "struct WireCellType"));
  }
  // `read_record` consumes its value, while the buffered one belongs to the caller, so a copy is
  // handed over.
  if (auto f = json::read_record<WireCellType>(json::Value(buffered), out, kWording)) {
    return std::unexpected(std::move(*f));
  }
  return out;
}
json::Value WireCellType::write_json() const { return to_document(*this); }
void WireCellType::write_text(json::Writer& w) const { emit(w, *this); }

Read<WireCellType> WireCellTypeInFieldSpec::from_value(json::Value&& v) {
  return choose_document<spec_kinds::CellTypeChoice>(std::move(v));
}
Read<WireCellType> WireCellTypeInFieldSpec::from_str(json::Reader& r) {
  return choose_at<spec_kinds::CellTypeChoice>(r);
}

// ---- WireFilter ----

bool WireFilter::is_empty() const {
  // The optional members are tested for presence, not content: a limit of 0 makes the filter
  // non-empty. This holds exactly when `emit` would write {}, and the two have to stay in step,
  // because FieldSpec omits its filter on this test.
  return !wildcards && !logical && !values_boundary && values.empty() && !limit;
}
Read<WireFilter> WireFilter::from_value(json::Value&& v) { return read_document<WireFilter>(std::move(v)); }
Read<WireFilter> WireFilter::from_str(json::Reader& r) { return read_at<WireFilter>(r); }
json::Value WireFilter::write_json() const { return to_document(*this); }
void WireFilter::write_text(json::Writer& w) const { emit(w, *this); }

// ---- FieldSpec ----

bool operator==(const FieldSpec& a, const FieldSpec& b) {
  // The binding names every member: a member added to FieldSpec stops this
  // from compiling until it is compared here too.
  const auto others = [](const FieldSpec& f) {
    const auto& [id, name, description, category, type, code, format, cell_type, aggregation_type, sort_order,
                 sort_idx, sort_parents, delimiter, delim_idx, return_type, filter_spec, hidden] = f;
    // The tuple holds references into the field, so nothing is copied. `filter_spec` is bound but
    // left out because it follows a rule of its own below.
    return std::tie(id, name, description, category, type, code, format, cell_type, aggregation_type, sort_order,
                    sort_idx, sort_parents, delimiter, delim_idx, return_type, hidden);
  };
  if (others(a) != others(b)) return false;
  const bool a_empty = WireFilter::is_empty(a.filter_spec), b_empty = WireFilter::is_empty(b.filter_spec);
  // With an empty side, the filters are equal only if both are empty. Unset against a filter with
  // nothing set gives true; unset against one with limit 5 gives false. Past this line both
  // filters are set, which the dereferences below rely on.
  if (a_empty || b_empty) return a_empty == b_empty;
  return *a.filter_spec == *b.filter_spec;
}

Read<FieldSpec> FieldSpec::from_value(json::Value&& v) { return read_document<FieldSpec>(std::move(v)); }
Read<FieldSpec> FieldSpec::from_str(json::Reader& r) { return read_at<FieldSpec>(r); }
json::Value FieldSpec::write_json() const { return to_document(*this); }
void FieldSpec::write_text(json::Writer& w) const { emit(w, *this); }
// Starts with a key, so the writer must be inside an open object when this is called.
void FieldSpec::write_list_text(json::Writer& w, std::string_view name, const std::vector<FieldSpec>& fields) {
  emit_fields(w, name, fields);
}

// ---- ChartSpec, ChartCarry ----

Read<ChartSpec> ChartSpec::read_buffered(const json::Value& buffered) {
  // Unlike ChartCarry, this has no raw fallback: a chart that doesn't fit the table, such as one
  // with an unknown chartType, comes back as an error.
  ChartSpec out;
  if (auto f = json::read_record<ChartSpec>(json::Value(buffered), out, kWording)) {
    return std::unexpected(std::move(*f));
  }
  // Repeats the step that ChartCarryChoice does, so a ChartSpec holds its extras in the same form
  // whichever way it was read.
  for (auto& [key, extra] : out.extras) extra = json::into_document(std::move(extra));
  return out;
}

Read<ChartCarry> ChartCarry::from_value(json::Value&& v) {
  return choose_document<spec_kinds::ChartCarryChoice>(std::move(v));
}
Read<ChartCarry> ChartCarry::from_str(json::Reader& r) { return choose_at<spec_kinds::ChartCarryChoice>(r); }
void ChartCarry::write_text(json::Writer& w) const { emit(w, *this); }
json::Value ChartCarry::write_json(const std::optional<ChartCarry>& carry) {
  // Without a chart the result is a default-constructed value. Within a view's own JSON the
  // chartSpec member is left out instead.
  if (!carry) return json::Value();
  return to_document(*carry);
}

// ---- DataViewSpec ----

const std::vector<FieldSpec>& DataViewSpec::placement(Placement p) const {
  // There is no default case, so a compiler can warn when a new Placement has no branch. The
  // return after the switch serves values outside the enumerators and falls back to the columns.
  switch (p) {
    case Placement::RowGroupings: return row_groupings;
    case Placement::ColumnGroupings: return column_groupings;
    case Placement::Columns: return columns;
    case Placement::PivotColumns: return pivot_columns;
  }
  return columns;
}
std::vector<FieldSpec>& DataViewSpec::placement(Placement p) {
  // `std::as_const` selects the const overload; without it this function would call itself without
  // end. Casting const away is valid because the object is not const in this overload.
  return const_cast<std::vector<FieldSpec>&>(std::as_const(*this).placement(p));
}

// Takes a whole text rather than a reader, unlike the `from_str` of the other records, so there is
// no reader here for `read_at` to work on.
Read<DataViewSpec> DataViewSpec::from_str(std::string_view text) {
  return json::record_from_text<DataViewSpec>(text, kWording);
}
Read<DataViewSpec> DataViewSpec::from_value(json::Value&& v) { return read_document<DataViewSpec>(std::move(v)); }
json::Value DataViewSpec::write_json() const { return to_document(*this); }
void DataViewSpec::write_text(std::string& out) const {
  json::Writer w(out);
  emit(w, *this);
}
// Continues a writer that the caller already has under way, so the view can stand inside a larger
// text. The overload above sets up its own writer on a string.
void DataViewSpec::write_text(json::Writer& w) const { emit(w, *this); }

}  // namespace dataview
