// The JSON forms of what a user owns beside a view: a feed tab's
// Presentation with its SortKeys (documents only), and a tab's
// DataViewViewState with its two TableStates (text only).
//
// Sections: field kinds · record tables · sort key and presentation · grid
// and tab state · sort deviations.

#include <fmt/format.h>

#include "dataview/json_support.hpp"
#include "dataview/spec.hpp"

namespace dataview::state_kinds {

using json::Error;
using json::Failure;
using json::NumberWording;
using json::Reader;
using json::Value;

// The three names are spelled out in the message, so a new mode needs its name added here as well
// as in view_mode_from_wire.
Error unknown_mode(std::string_view text) {
  return Error{fmt::format("unknown variant `{}`, expected one of `table`, `split`, `chart`", text)};
}

// `mode`: null, a wire name, or an object holding one wire name whose value
// is null ({"split":null} reads as split). Anything else that is not a
// string, an object or null is "expected value".
struct Mode {
  using type = std::optional<ViewMode>;

  // The first character that is not white space picks the form: `n` for null, a quote for a plain
  // name, `{` for the tagged object. Null succeeds and clears `out`, so an explicit null and an
  // unset mode end up the same.
  static Failure read(Reader& r, type& out) {
    const int c = r.skip_ws();
    if (c < 0) return r.error_next("EOF while parsing a value");
    if (c == 'n') {
      bool was_null = false;
      if (auto f = r.read_null(was_null)) return f;
      out.reset();
      return {};
    }
    if (c == '"') {
      std::string s;
      if (auto f = r.read_string(s)) return f;
      // The lookup result goes straight into `out`, so an unknown name leaves it empty as well as
      // returning the failure.
      out = view_mode_from_wire(s);
      if (!out) return r.fix(unknown_mode(s));
      return {};
    }
    if (c != '{') return r.error_next("expected value");
    // Once enter succeeds, leave must run whatever read_tagged returns. That is why its result is
    // held in `err` and not returned at once.
    if (auto f = r.enter()) return f;
    Failure err = read_tagged(r, out);
    r.leave();
    return err;
  }

  // Reads the inside of the object, between the enter and leave of `read`. For {"split":null} it
  // takes the key `split`, the colon, the null and then the closing brace. With
  // {"split":null,"chart":null} it meets a comma where the brace must be and fails with "expected
  // value".
  static Failure read_tagged(Reader& r, type& out) {
    bool first = true;
    bool has = false;
    std::string_view key;
    if (auto f = r.next_key(first, has, key)) return f;
    if (!has) return r.error_next("expected value");
    // The key is turned into a mode before the reader moves on, so nothing later depends on the
    // view in `key`.
    const std::optional<ViewMode> mode = view_mode_from_wire(key);
    if (!mode) return r.fix(unknown_mode(key));
    if (auto f = r.object_colon()) return f;
    bool was_null = false;
    if (auto f = r.read_null(was_null)) return f;
    if (!was_null) return r.invalid_type_here("unit");
    const int c = r.skip_ws();
    if (c < 0) return r.error_last("EOF while parsing an object");
    if (c != '}') return r.error_last("expected value");
    // The closing brace has only been looked at so far and must be consumed here, or the caller
    // would meet it again. `out` is set after this last step, so a failed object leaves it
    // untouched.
    r.bump();
    out = mode;
    return {};
  }

  // The same rules for a value that is already parsed. The checks run in the order of the text
  // form: first key, its value, then surplus members. So {"split":1,"chart":null} is reported as a
  // wrong type in both forms, not as a surplus member.
  static Failure read(Value&& v, type& out, NumberWording w) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    if (const std::string* s = v.if_string()) {
      out = view_mode_from_wire(*s);
      if (!out) return unknown_mode(*s);
      return {};
    }
    const json::Object* o = v.if_object();
    // The empty object has to be turned away here, because the next line takes the first member.
    if (!o || o->empty()) return Error{"expected value"};
    const json::Member& m = o->members().front();
    const std::optional<ViewMode> mode = view_mode_from_wire(m.key);
    if (!mode) return unknown_mode(m.key);
    if (!m.value.is_null()) return json::invalid_type(json::describe_found(m.value, w), "unit");
    if (o->size() != 1) return Error{"expected value"};
    out = mode;
    return {};
  }
};

}  // namespace dataview::state_kinds

namespace json {

namespace dk = dataview::kinds;
namespace st = dataview::state_kinds;

// Both fields are Required, and SortKey::write_json writes both without condition, so a written
// key has everything this table asks for.
template <>
struct Schema<dataview::SortKey> {
  using R = dataview::SortKey;
  static constexpr std::string_view name = "SortKey";
  static constexpr std::array fields{
      field<kind::Text, &R::id>("id", Presence::Required),
      field<dk::Open<dataview::SortOrder>, &R::order>("order", Presence::Required),
  };
};

// The names here must match those in Presentation::write_json, which are spelled out by hand. A
// new field needs an entry here, a branch in the writer, and a term in both is_empty and
// operator==.
template <>
struct Schema<dataview::Presentation> {
  using R = dataview::Presentation;
  static constexpr std::string_view name = "Presentation";
  static constexpr std::array fields{
      field<kind::Opt<kind::Bool>, &R::show_changes>("showChanges", Presence::Optional),
      field<kind::Opt<kind::List<kind::Text>>, &R::hidden>("hidden", Presence::Optional),
      field<kind::Opt<kind::List<kind::Text>>, &R::order>("order", Presence::Optional),
      field<kind::Opt<kind::List<kind::Record<dataview::SortKey>>>, &R::sort>("sort", Presence::Optional),
      field<kind::Map<kind::Opt<kind::Text>>, &R::format>("format", Presence::Defaulted),
      field<kind::Opt<kind::U32>, &R::expand_to>("expandTo", Presence::Optional),
  };
  static constexpr auto catch_all = &R::extras;
};

// The wire names mix two styles, `pivot_order` beside `pivotWidths`. Both are part of the stored
// form and are repeated in TableState::write_json, so changing one means changing the other.
template <>
struct Schema<dataview::TableState> {
  using R = dataview::TableState;
  static constexpr std::string_view name = "TableState";
  static constexpr std::array fields{
      field<kind::List<kind::Text>, &R::collapsed>("collapsed", Presence::Defaulted),
      field<kind::Opt<kind::Text>, &R::selected>("selected", Presence::Optional),
      field<dk::WidthMap, &R::widths>("widths", Presence::Defaulted),
      field<kind::Map<kind::List<kind::Text>>, &R::order>("order", Presence::Defaulted),
      field<kind::Opt<kind::List<kind::Text>>, &R::pivot_order>("pivot_order", Presence::Optional),
      field<dk::WidthMap, &R::pivot_widths>("pivotWidths", Presence::Defaulted),
  };
  static constexpr auto catch_all = &R::extras;
};

// `tree` and `pivot` share the TableState table, so a field added there appears in both. A field
// added here also needs a line in write_json and a term in is_default.
template <>
struct Schema<dataview::DataViewViewState> {
  using R = dataview::DataViewViewState;
  static constexpr std::string_view name = "DataViewViewState";
  static constexpr std::array fields{
      field<kind::Text, &R::view>("view", Presence::Defaulted),
      field<kind::Record<dataview::TableState>, &R::tree>("tree", Presence::Defaulted),
      field<kind::Record<dataview::TableState>, &R::pivot>("pivot", Presence::Defaulted),
      field<st::Mode, &R::mode>("mode", Presence::Optional),
      field<kind::Opt<kind::FiniteF32>, &R::split_fraction>("splitFraction", Presence::Optional),
      field<kind::Opt<kind::FiniteF32>, &R::messages_px>("messagesPx", Presence::Optional),
      field<kind::Opt<kind::FiniteF32>, &R::scale>("scale", Presence::Optional),
      field<kind::Opt<kind::Bool>, &R::zebra>("zebra", Presence::Optional),
      field<kind::Opt<kind::Bool>, &R::row_lines>("rowLines", Presence::Optional),
      field<kind::Opt<kind::Bool>, &R::col_lines>("colLines", Presence::Optional),
      field<kind::Opt<kind::Usize>, &R::pinned_columns>("pinnedColumns", Presence::Optional),
      field<kind::Opt<kind::Bool>, &R::fit_tree_column>("fitTreeColumn", Presence::Optional),
  };
  static constexpr auto catch_all = &R::extras;
};

}  // namespace json

namespace dataview {

namespace {

// Member order counts: {"a":1,"b":2} and {"b":2,"a":1} differ at index 0, where the keys are
// compared. The size check comes first so that an index valid for `a` is valid for `b` too.
bool objects_equal_in_order(const json::Object& a, const json::Object& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const json::Member& x = a.members()[i];
    const json::Member& y = b.members()[i];
    if (x.key != y.key || !json::value_eq(x.value, y.value)) return false;
  }
  return true;
}

// Widths no JSON number can hold are left out: written as null they would
// make the whole state unreadable for a reader that wants numbers.
void write_widths(json::Writer& w, std::string_view key, const std::map<std::string, float>& widths) {
  // A first pass looks for at least one finite width, so that the key is not written with an empty
  // object after it. With a = NaN nothing is written; with a = NaN and b = 80 the object holds
  // just b.
  bool any = false;
  for (const auto& [k, v] : widths) any = any || std::isfinite(v);
  if (!any) return;
  w.key(key);
  w.begin_object();
  for (const auto& [k, v] : widths) {
    if (!std::isfinite(v)) continue;
    w.key(k);
    w.f32(v);
  }
  w.end_object();
}

// Writes the members straight into the object the caller has open, not into a nested one. They
// come out in key order, since the map is sorted.
void write_extras(json::Writer& w, const std::map<std::string, json::Value>& extras) {
  for (const auto& [k, v] : extras) {
    w.key(k);
    w.value(v);
  }
}

}  // namespace

// ---- SortKey ----

Read<SortKey> SortKey::from_value(json::Value&& v) {
  // The UTF-8 check must come before the record is built, because that step takes the value by
  // move.
  if (auto f = json::check_utf8(v)) return std::unexpected(std::move(*f));
  return json::record_from_value<SortKey>(std::move(v), kWording);
}

json::Value SortKey::write_json() const {
  json::Object o;
  o.insert("id", json::Value(id));
  o.insert("order", json::Value(order.wire()));
  return json::Value(std::move(o));
}

// ---- Presentation ----

bool Presentation::is_empty() const {
  // The optional lists count as content once they are set, even when they hold nothing: `hidden`
  // set to an empty list makes this false. `format` is a plain map, so for it empty and absent are
  // the same.
  return !show_changes && !hidden && !order && !sort && !expand_to && format.empty() && extras.empty();
}

Read<Presentation> Presentation::read(json::Value&& v) {
  if (auto f = json::check_utf8(v)) return std::unexpected(std::move(*f));
  return json::record_from_value<Presentation>(std::move(v), kWording);
}

// Follows the same split as is_empty: a set but empty `hidden` is written as [], while an empty
// `format` is left out altogether.
json::Value Presentation::write_json() const {
  json::DocumentWriter w;
  w.begin_object();
  if (show_changes) {
    w.key("showChanges");
    w.boolean(*show_changes);
  }
  if (hidden) {
    w.key("hidden");
    detail::write_texts(w, *hidden);
  }
  if (order) {
    w.key("order");
    detail::write_texts(w, *order);
  }
  if (sort) {
    w.key("sort");
    w.begin_array();
    for (const SortKey& k : *sort) w.value(k.write_json());
    w.end_array();
  }
  if (!format.empty()) {
    w.key("format");
    w.begin_object();
    for (const auto& [id, text] : format) {
      w.key(id);
      // An id without text is written as null and not skipped, so its entry in the map is kept.
      if (text) {
        w.string(*text);
      } else {
        w.null();
      }
    }
    w.end_object();
  }
  if (expand_to) {
    w.key("expandTo");
    w.u64(*expand_to);
  }
  for (const json::Member& m : extras) {
    w.key(m.key);
    w.value(m.value);
  }
  w.end_object();
  return w.take();
}

// All fields compare by value, but `extras` goes through objects_equal_in_order, so two
// presentations whose extra members stand in a different order are unequal.
bool operator==(const Presentation& a, const Presentation& b) {
  return a.show_changes == b.show_changes && a.hidden == b.hidden && a.order == b.order && a.sort == b.sort &&
         a.format == b.format && a.expand_to == b.expand_to && objects_equal_in_order(a.extras, b.extras);
}

// ---- TableState ----

bool TableState::is_empty() const {
  return collapsed.empty() && !selected && widths.empty() && order.empty() && !pivot_order &&
         pivot_widths.empty() && extras.empty();
}

Read<TableState> TableState::read_json(json::Reader& r) {
  TableState out;
  if (auto f = json::read_record<TableState>(r, out)) return std::unexpected(r.fix(std::move(*f)));
  return out;
}

// Writes a whole object, so the caller must have written the key before it. With nothing to store
// the result is {}.
void TableState::write_json(json::Writer& w) const {
  w.begin_object();
  if (!collapsed.empty()) {
    w.key("collapsed");
    detail::write_texts(w, collapsed);
  }
  if (selected) {
    w.key("selected");
    w.string(*selected);
  }
  write_widths(w, "widths", widths);
  if (!order.empty()) {
    w.key("order");
    w.begin_object();
    for (const auto& [group, keys] : order) {
      w.key(group);
      detail::write_texts(w, keys);
    }
    w.end_object();
  }
  if (pivot_order) {
    w.key("pivot_order");
    detail::write_texts(w, *pivot_order);
  }
  write_widths(w, "pivotWidths", pivot_widths);
  write_extras(w, extras);
  w.end_object();
}

// ---- DataViewViewState ----

bool DataViewViewState::is_default() const {
  // A flag set to false is still a choice: `zebra` holding false makes the state non-default,
  // while an unset `zebra` does not.
  return view.empty() && tree.is_empty() && pivot.is_empty() && !mode && !split_fraction && !messages_px &&
         !scale && !zebra && !row_lines && !col_lines && !pinned_columns && !fit_tree_column && extras.empty();
}

Read<DataViewViewState> DataViewViewState::read_json(std::string_view text) {
  return json::record_from_text<DataViewViewState>(text, kWording);
}

void DataViewViewState::write_json(std::string& out) const {
  json::Writer w(out);
  w.begin_object();
  if (!view.empty()) {
    w.key("view");
    w.string(view);
  }
  // Both tables are written even when empty, so a default state comes out as
  // {"tree":{},"pivot":{}}.
  w.key("tree");
  tree.write_json(w);
  w.key("pivot");
  pivot.write_json(w);
  if (mode) {
    w.key("mode");
    w.string(wire_name(*mode));
  }
  const auto opt_f32 = [&w](std::string_view key, const std::optional<float>& v) {
    if (!v) return;
    w.key(key);
    w.f32(*v);  // not finite: null, which reads back as absent
  };
  opt_f32("splitFraction", split_fraction);
  opt_f32("messagesPx", messages_px);
  opt_f32("scale", scale);
  // Tests whether the flag is set, not its value, so false is written and stays distinct from
  // unset.
  const auto opt_bool = [&w](std::string_view key, const std::optional<bool>& v) {
    if (!v) return;
    w.key(key);
    w.boolean(*v);
  };
  opt_bool("zebra", zebra);
  opt_bool("rowLines", row_lines);
  opt_bool("colLines", col_lines);
  if (pinned_columns) {
    w.key("pinnedColumns");
    w.u64(*pinned_columns);
  }
  opt_bool("fitTreeColumn", fit_tree_column);
  write_extras(w, extras);
  w.end_object();
}

// ---- SortDeviations ----

void SortDeviations::put(SortDeviation entry) {
  // Any entry with the same id is removed before the new one goes to the end, so putting b into a,
  // b, c gives a, c, b. The erase must come first: its test reads `entry.id`, which the move on
  // the next line gives away.
  std::erase_if(entries, [&entry](const SortDeviation& e) { return e.id == entry.id; });
  entries.push_back(std::move(entry));
}

}  // namespace dataview
