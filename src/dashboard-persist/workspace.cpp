// The workspace record: paths, the field tables that read it, the writer,
// and the file operations.
//
// Sections:
//   field kinds (pins, lenient floats, personal halves)
//   record tables
//   paths
//   writing
//   reading and the file operations
#include "dashboard-persist/workspace.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "dashboard-persist/doc.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"
#include "os/files.hpp"
#include "os/known_folders.hpp"

namespace dashboard_persist::kinds {

constexpr json::NumberWording kWording = json::NumberWording::Detailed;

// "latest", or {"pinned": n} with n a u32. The bare string "pinned" lacks
// its number; {"latest": null} is the same case written as a map.
struct Pin {
  using type = VersionRef;
  // An empty Failure means success. Text is tried first, then a map with one member, so {"pinned":
  // 4} gives pin(4) and both "latest" and {"latest": null} give latest. The value is taken by
  // rvalue because its members are moved out below.
  static json::Failure read(json::Value&& v, type& out, json::NumberWording w) {
    if (const std::string* s = v.if_string()) {
      if (*s == "latest") {
        out = VersionRef::latest();
        return {};
      }
      if (*s == "pinned") return json::Error{"invalid type: unit variant, expected newtype variant"};
      return json::Error{fmt::format("unknown variant `{}`, expected `latest` or `pinned`", *s)};
    }
    json::Object* o = v.if_object();
    if (!o) return json::invalid_type(json::describe_found(v, w), "enum VersionRef");
    // This check also guarantees that front() below has an element to return.
    if (o->size() != 1) return json::Error{"invalid value: map, expected map with a single key"};
    std::vector<json::Member> members = o->take_members();
    json::Member& m = members.front();
    if (m.key == "latest") {
      if (!m.value.is_null()) return json::invalid_type(json::describe_found(m.value, w), "unit variant");
      out = VersionRef::latest();
      return {};
    }
    if (m.key != "pinned") return json::Error{fmt::format("unknown variant `{}`, expected `latest` or `pinned`", m.key)};
    const json::Number* num = m.value.if_number();
    if (!num) return json::invalid_type(json::describe_found(m.value, w), "u32");
    std::uint32_t n = 0;
    // The failure from U32 is used only as a yes or no; the message is built here from the
    // number's own text. For -1 it reads "invalid value: integer `-1`, expected u32".
    if (json::kind::U32::read(json::Value(*num), n, w)) return json::invalid_value(json::describe_number(num->text, w), "u32");
    out = VersionRef::pin(n);
    return {};
  }
  // A pin can be text or a map, so the whole value is read first and then passed to the other
  // overload. Both ways of reading thus accept the same forms and give the same messages.
  static json::Failure read(json::Reader& r, type& out) {
    json::Value held;
    if (auto f = r.read_value(held)) return f;
    return read(std::move(held), out, r.number_wording());
  }
};

struct Lenient {
  using type = float;
  // Accepts a number or text that holds one, so 12.5 and "12.5" read alike. Null, other text and
  // numbers beyond the range of a float are refused, and that fails the whole record.
  static json::Failure read(json::Reader& r, type& out) { return lenient_f32(r, out); }
  static json::Failure read(json::Value&& v, type& out, json::NumberWording) { return lenient_f32(v, out); }
};

// A personal half: the value's exact source text, whatever its kind.
struct RawText {
  using type = SharedText;
  // The reader is moved over the value, and the text between the two offsets is copied. From `"i":
  // {"n" : 1.50} }` the half becomes `{"n" : 1.50}`, with inner spacing and digits unchanged.
  // Leading space must be skipped before the start offset is taken, or it would become part of the
  // half.
  static json::Failure read(json::Reader& r, type& out) {
    if (r.skip_ws() < 0) return r.error_next("EOF while parsing a value");
    const std::size_t start = r.offset();
    json::Value held;  // read, not skipped: the nesting limit applies here too
    if (auto f = r.read_value(held)) return f;
    out = shared_text(std::string(r.text().substr(start, r.offset() - start)));
    return {};
  }
  // A value that is already parsed has no source text to copy, so it is rendered again and its
  // original spacing is not kept.
  static json::Failure read(json::Value&& v, type& out, json::NumberWording) {
    out = shared_text(json::to_text(v));
    return {};
  }
};

}  // namespace dashboard_persist::kinds

// ---- record tables ---------------------------------------------------------------

namespace json {

using namespace dashboard_persist;

// Both members are required. There is no catch_all here, so unknown keys inside an entry are
// dropped on reading and are gone after the next write.
template <>
struct Schema<OpenRef> {
  static constexpr std::string_view name = "OpenRef";
  static constexpr std::array fields{
      field<kind::Text, &OpenRef::id>("id", Presence::Required),
      field<kinds::Pin, &OpenRef::pin>("pin", Presence::Required),
  };
};

// An entry without an id or a pin is refused, while each missing coordinate becomes 0.
template <>
struct Schema<SatelliteRef> {
  static constexpr std::string_view name = "SatelliteRef";
  static constexpr std::array fields{
      field<kind::Text, &SatelliteRef::id>("id", Presence::Required),
      field<kinds::Pin, &SatelliteRef::pin>("pin", Presence::Required),
      field<kinds::Lenient, &SatelliteRef::x>("x", Presence::Defaulted),
      field<kinds::Lenient, &SatelliteRef::y>("y", Presence::Defaulted),
      field<kinds::Lenient, &SatelliteRef::w>("w", Presence::Defaulted),
      field<kinds::Lenient, &SatelliteRef::h>("h", Presence::Defaulted),
  };
};

// Each member may be missing, so {} is a valid, empty overlay. write_view_state depends on this,
// since it leaves out maps that have nothing to write.
template <>
struct Schema<DashboardViewState> {
  static constexpr std::string_view name = "DashboardViewState";
  static constexpr std::array fields{
      field<kind::Map<kinds::Lenient>, &DashboardViewState::fractions>("fractions", Presence::Defaulted),
      field<kind::Map<kind::Text>, &DashboardViewState::selected>("selected", Presence::Defaulted),
      field<kind::Map<kinds::RawText>, &DashboardViewState::component>("component", Presence::Defaulted),
  };
};

// No member is required, so {} reads as the default record. For the OptionalDefaulted members null
// means the same as absent; for the Defaulted ones null is not a substitute for a value.
template <>
struct Schema<DashboardUserState> {
  static constexpr std::string_view name = "DashboardUserState";
  static constexpr std::array fields{
      field<kind::List<kind::Record<OpenRef>>, &DashboardUserState::open>("open", Presence::Defaulted),
      field<kind::List<kind::Record<SatelliteRef>>, &DashboardUserState::satellites>("satellites",
                                                                                        Presence::Defaulted),
      field<kind::Opt<kind::Text>, &DashboardUserState::selected>("selected", Presence::OptionalDefaulted),
      field<kind::Bool, &DashboardUserState::grid>("grid", Presence::Defaulted),
      field<kind::Opt<kind::Text>, &DashboardUserState::theme>("theme", Presence::OptionalDefaulted),
      field<kind::Opt<kind::Text>, &DashboardUserState::size>("size", Presence::OptionalDefaulted),
      field<kind::Opt<kind::Text>, &DashboardUserState::font>("font", Presence::OptionalDefaulted),
      field<kind::Opt<kind::Text>, &DashboardUserState::motion>("motion", Presence::OptionalDefaulted),
      field<kind::Map<kind::Record<DashboardViewState>>, &DashboardUserState::overlays>("overlays",
                                                                                          Presence::Defaulted),
  };
  // Members not named in the table are collected in extra, and record_json writes them back after
  // the named ones, so a read followed by a write does not lose them.
  static constexpr auto catch_all = &DashboardUserState::extra;
};

}  // namespace json

namespace dashboard_persist {

std::string RecordError::debug() const {
  if (kind == Kind::Io) return base::debug_tuple("Io", {io.debug()});
  return base::debug_tuple("Corrupt", {base::debug_quote(message)});
}

// ---- paths -----------------------------------------------------------------------

namespace doc {

// Gives no path when the user's data folder is unknown, so callers must test the result before
// using it. With /data as that folder, "UAT" and "x" give /data/TAVRIN_UAT/dashboards/x.
std::optional<std::filesystem::path> dashboards_dir(const os::Env& env, std::string_view env_name,
                                                    std::string_view leaf) {
  std::optional<std::filesystem::path> base = os::local_app_data_dir(env);
  if (!base) return std::nullopt;
  std::filesystem::path dir = *base / ("TAVRIN_" + std::string(env_name)) / "dashboards";
  // An empty leaf adds no level, so the parent is the application folder.
  if (!leaf.empty()) dir /= std::filesystem::path(std::string(leaf));
  return dir;
}

std::filesystem::path workspace_path(const std::filesystem::path& folder) { return folder / "workspace.json"; }

// The id is turned into a single folder name first. Appended as it stands, "a/b" would add two
// levels, ".." would climb out of the application folder, and "/abs" would replace the path
// entirely.
std::filesystem::path principal_folder(const std::filesystem::path& app_folder, std::string_view principal_id) {
  return app_folder / os::safe_path_segment(principal_id);
}

}  // namespace doc

// ---- writing -----------------------------------------------------------------------

namespace {

// Levels above a personal half in the file: the record, "overlays", the view
// state and "component". The reader accepts 127 open levels in all.
constexpr int kLevelsAboveHalf = 4;
// One less than the limit, since the reader refuses the level that reaches it. A half may
// therefore have 127 - 4 = 123 levels of its own.
constexpr int kReaderLevels = json::Reader::kDepthLimit - 1;

// The deepest nesting of arrays and objects in a JSON text that is known to
// be well formed (brackets inside strings do not count).
int nesting_of(std::string_view text) {
  // For {"a":[1,"]"]} the result is 2: the object opens level 1, the array level 2, and the
  // bracket in the string is passed over. A bare number or string gives 0.
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Writes the two forms that Pin::read accepts: the text "latest", or a map such as {"pinned": 4}.
// The number is dereferenced only after is_latest() has returned false.
void write_pin(json::Writer& w, const VersionRef& pin) {
  if (pin.is_latest()) {
    w.string("latest");
    return;
  }
  w.begin_object();
  w.key("pinned");
  w.u64(*pin.pinned);
  w.end_object();
}

// Decides whether a half can be pasted into the file as it is. Text that is not JSON would make
// the whole record unreadable, and so would a half nested too deeply, even if it is valid by
// itself. Both are written as a JSON string instead, with one warning each. A null pointer is
// treated as an empty text.
void write_personal_half(json::Writer& w, const SharedText& half) {
  const std::string_view text = half ? std::string_view(*half) : std::string_view();
  // On success this holds the value without the space around it, which is why the checked text is
  // written and not the original.
  auto value = json::value_text(text);
  std::string problem;
  if (!value) {
    problem = value.error().display();
  } else if (nesting_of(*value) > kReaderLevels - kLevelsAboveHalf) {
    problem = "recursion limit exceeded";
  } else {
    w.number_text(*value);  // verbatim: neither parsed into a tree nor re-indented
    return;
  }
  std::fprintf(stderr,
               "[persist] a component's personal half is not JSON (%s) -- written as a string, kept whole "
               "(degrade, loudly)\n",
               base::log_safe(problem, 200).c_str());
  // The original text is written, not a shortened one, so nothing is lost; the next read returns
  // it as a quoted JSON string.
  w.string(text);
}

void write_view_state(json::Writer& w, const DashboardViewState& s) {
  w.begin_object();
  bool any_fraction = false;
  // A first pass over the values, so that the member is not opened when there would be nothing in
  // it. One NaN alone gives no "fractions"; NaN together with 0.4 gives one entry.
  for (const auto& [path, f] : s.fractions) any_fraction = any_fraction || std::isfinite(f);
  // A fraction that is not finite has no JSON number; it is left out so the
  // record stays readable (the layout keeps its own value for that split).
  if (any_fraction) {
    w.key("fractions");
    w.begin_object();
    for (const auto& [path, f] : s.fractions) {
      // The skip has to come before the key is written, or a key without a value would be left in
      // the object.
      if (!std::isfinite(f)) continue;
      w.key(path);
      w.f32(f);
    }
    w.end_object();
  }
  if (!s.selected.empty()) {
    w.key("selected");
    w.begin_object();
    for (const auto& [path, id] : s.selected) {
      w.key(path);
      w.string(id);
    }
    w.end_object();
  }
  if (!s.component.empty()) {
    w.key("component");
    w.begin_object();
    for (const auto& [id, half] : s.component) {
      w.key(id);
      write_personal_half(w, half);
    }
    w.end_object();
  }
  w.end_object();
}

// An absent value leaves out the key as well, which the reader takes as no value. Text that is
// present but empty is still written.
void write_optional(json::Writer& w, std::string_view key, const std::optional<std::string>& v) {
  if (!v) return;
  w.key(key);
  w.string(*v);
}

// A coordinate that is not finite is written as 0: null would make the
// whole record unreadable.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

namespace workspace {

// Builds the complete text in memory, with the members in a fixed order. "open" and "grid" are
// written in each case; lists, maps and optional members only when they hold something. The maps
// are walked in key order, so equal records give equal text.
std::string record_json(const DashboardUserState& r) {
  std::string out;
  out.reserve(128);
  json::Writer w(out, json::Layout::Pretty);
  w.begin_object();
  w.key("open");
  w.begin_array();
  for (const OpenRef& o : r.open) {
    w.begin_object();
    w.key("id");
    w.string(o.id);
    w.key("pin");
    write_pin(w, o.pin);
    w.end_object();
  }
  w.end_array();
  if (!r.satellites.empty()) {
    w.key("satellites");
    w.begin_array();
    for (const SatelliteRef& s : r.satellites) {
      w.begin_object();
      w.key("id");
      w.string(s.id);
      w.key("pin");
      write_pin(w, s.pin);
      w.key("x");
      w.f32(finite_or_zero(s.x));
      w.key("y");
      w.f32(finite_or_zero(s.y));
      w.key("w");
      w.f32(finite_or_zero(s.w));
      w.key("h");
      w.f32(finite_or_zero(s.h));
      w.end_object();
    }
    w.end_array();
  }
  write_optional(w, "selected", r.selected);
  w.key("grid");
  w.boolean(r.grid);
  write_optional(w, "theme", r.theme);
  write_optional(w, "size", r.size);
  write_optional(w, "font", r.font);
  write_optional(w, "motion", r.motion);
  if (!r.overlays.empty()) {
    w.key("overlays");
    w.begin_object();
    // An overlay that is empty still gets its entry, because its key is part of the record and
    // would otherwise be lost on the next read.
    for (const auto& [id, state] : r.overlays) {
      w.key(id);
      write_view_state(w, state);
    }
    w.end_object();
  }
  // Extra members come last and are written without a check against the names above. The map must
  // therefore not hold one of those names: a second "grid", for example, would make the reader
  // refuse the file as having a duplicate field.
  for (const auto& [key, value] : r.extra) {
    w.key(key);
    w.value(value);
  }
  w.end_object();
  return out;
}

// ---- reading and the file operations ---------------------------------------------------

std::expected<DashboardUserState, json::Error> parse_record(std::string_view text) {
  // The text must hold one record and nothing else but space; "{} {}" fails with trailing
  // characters.
  return json::record_from_text<DashboardUserState>(text, kinds::kWording);
}

// Keeps three outcomes apart: no file gives an empty record, a file that cannot be read as text
// gives Io, and text that is not a valid record gives Corrupt with the parser's message. Callers
// can thus tell a first start from a damaged file.
std::expected<DashboardUserState, RecordError> read_record(const std::filesystem::path& path) {
  auto text = read_text_file(path);
  if (!text) {
    // Only NotFound counts as a first start. Treating another failure this way would let the next
    // write replace a record that still exists.
    if (text.error().kind == IoError::Kind::NotFound) return DashboardUserState{};
    return std::unexpected(RecordError{RecordError::Kind::Io, text.error(), {}});
  }
  auto record = parse_record(*text);
  if (!record) {
    RecordError corrupt;
    corrupt.kind = RecordError::Kind::Corrupt;
    corrupt.message = record.error().display();
    return std::unexpected(std::move(corrupt));
  }
  return std::move(*record);
}

std::expected<void, IoError> write_record(const std::filesystem::path& path, const DashboardUserState& record) {
  // The text is finished before the file is touched, so building it cannot leave a partly written
  // record behind.
  return write_file_whole(path, record_json(record));
}

// Moves the file to a sibling name, workspace.json to workspace.unreadable.json. It has to run
// before the next write_record, which would otherwise replace the content. True means the file was
// moved; false means it was not.
bool set_aside_unreadable(const std::filesystem::path& path) {
  std::filesystem::path aside = path;
  aside.replace_extension(".unreadable.json");
  std::error_code ec;
  // An earlier copy is never replaced, so the first unreadable file is the one kept. The calls
  // that take ec report a failure through it and do not throw.
  if (std::filesystem::exists(aside, ec) || !std::filesystem::exists(path, ec)) return false;
  std::filesystem::rename(path, aside, ec);
  return !ec;
}

}  // namespace workspace

}  // namespace dashboard_persist
