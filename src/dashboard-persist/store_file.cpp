// The store file: field tables, the pretty writer, the file operations and
// the name-clash lookup.
#include "dashboard-persist/store_file.hpp"

#include <fmt/format.h>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"
#include "table/filter.hpp"

namespace dashboard_persist::kinds {

// A user is stored as a two-element array, id first. Any other length is refused, and a failure in
// the second element can leave `out.first` already filled.
struct UserPair {
  using type = std::pair<std::string, std::string>;
  static json::Failure read(json::Value&& v, type& out, json::NumberWording w) {
    json::Array* a = v.if_array();
    if (!a) return json::invalid_type(json::describe_found(v, w), "a tuple of size 2");
    if (a->size() != 2) return json::invalid_length(a->size(), "a tuple of size 2");
    if (auto f = json::kind::Text::read(std::move((*a)[0]), out.first, w)) return f;
    return json::kind::Text::read(std::move((*a)[1]), out.second, w);
  }
  // The element is read as a value first, so the type and length checks exist only once, in the
  // overload above.
  static json::Failure read(json::Reader& r, type& out) {
    json::Value held;
    if (auto f = r.read_value(held)) return f;
    return read(std::move(held), out, r.number_wording());
  }
};

struct Vis {
  using type = Visibility;
  // The comparison is exact, so "Private" with a capital is an unknown variant. `out` is left
  // alone on failure.
  static json::Failure from_text(const std::string& s, type& out) {
    if (s == "private") {
      out = Visibility::Private;
    } else if (s == "organisation" || s == "public") {
      out = Visibility::Organisation;
    } else {
      // The message leaves out `public`, which is accepted when reading but never written.
      return json::Error{fmt::format("unknown variant `{}`, expected `private` or `organisation`", s)};
    }
    return {};
  }
  static json::Failure read(json::Reader& r, type& out) {
    std::string s;
    if (auto f = r.read_string(s, "variant identifier")) return f;
    return from_text(s, out);
  }
  static json::Failure read(json::Value&& v, type& out, json::NumberWording w) {
    const std::string* s = v.if_string();
    if (!s) return json::invalid_type(json::describe_found(v, w), "variant identifier");
    return from_text(*s, out);
  }
};

// A nested definition document, by the document's own rules (its format is
// checked by whoever serves it).
struct Doc {
  using type = DefinitionDoc;
  static json::Failure read(json::Reader& r, type& out) { return read_definition(r, out); }
  static json::Failure read(json::Value&& v, type& out, json::NumberWording w) {
    // The value is turned back into text and read by the same function as a nested document in a
    // stream. Positions in its errors therefore count within this text, not within the surrounding
    // file.
    const std::string text = json::to_text(v);
    json::Reader r(text, w);
    return read_definition(r, out);
  }
};

}  // namespace dashboard_persist::kinds

namespace json {

using namespace dashboard_persist;

// `foreign_personal` may be absent because store_json leaves out an empty map; the other keys are
// written every time and are required here. The tables must stay in step with that writer, or a
// saved store cannot be read back.
template <>
struct Schema<StoredVersion> {
  static constexpr std::string_view name = "StoredVersion";
  static constexpr std::array fields{
      field<kind::Text, &StoredVersion::created_by>("created_by", Presence::Required),
      field<kind::U64, &StoredVersion::created>("created", Presence::Required),
      field<kinds::Doc, &StoredVersion::doc>("doc", Presence::Required),
      field<kind::Map<kind::Any>, &StoredVersion::foreign_personal>("foreign_personal", Presence::Defaulted),
  };
};

// Versions are nested records, so an error in a single version makes the whole store fail to
// parse.
template <>
struct Schema<StoredDoc> {
  static constexpr std::string_view name = "StoredDoc";
  static constexpr std::array fields{
      field<kind::Text, &StoredDoc::id>("id", Presence::Required),
      field<kind::Text, &StoredDoc::owner>("owner", Presence::Required),
      field<kind::Text, &StoredDoc::name>("name", Presence::Required),
      field<kind::Text, &StoredDoc::description>("description", Presence::Required),
      field<kinds::Vis, &StoredDoc::visibility>("visibility", Presence::Required),
      field<kind::U64, &StoredDoc::created>("created", Presence::Required),
      field<kind::List<kind::Record<StoredVersion>>, &StoredDoc::versions>("versions", Presence::Required),
  };
};

// The user directory and the id counter are required even when they are empty or zero; store_json
// writes them in that case too.
template <>
struct Schema<Store> {
  static constexpr std::string_view name = "Store";
  static constexpr std::array fields{
      field<kind::List<kinds::UserPair>, &Store::users>("users", Presence::Required),
      field<kind::List<kind::Record<StoredDoc>>, &Store::docs>("docs", Presence::Required),
      field<kind::U64, &Store::next_id>("next_id", Presence::Required),
  };
};

}  // namespace json

namespace dashboard_persist {

namespace mock {

std::expected<Store, json::Error> parse_store(std::string_view text) {
  return json::record_from_text<Store>(text, json::NumberWording::Detailed);
}

// This is the hand-written counterpart of the field tables. A field added to a record needs both a
// table entry and a key here; with only the table entry, its value would be lost on the next save.
std::string store_json(const Store& store) {
  std::string out;
  // This is only a starting capacity; the string grows as needed.
  out.reserve(128);
  json::Writer w(out, json::Layout::Pretty);
  w.begin_object();
  w.key("users");
  w.begin_array();
  // Each user becomes a bare [id, display] array, the form that UserPair reads.
  for (const auto& [id, display] : store.users) {
    w.begin_array();
    w.string(id);
    w.string(display);
    w.end_array();
  }
  w.end_array();
  w.key("docs");
  w.begin_array();
  for (const StoredDoc& d : store.docs) {
    w.begin_object();
    w.key("id");
    w.string(d.id);
    w.key("owner");
    w.string(d.owner);
    w.key("name");
    w.string(d.name);
    w.key("description");
    w.string(d.description);
    w.key("visibility");
    w.string(d.visibility == Visibility::Private ? "private" : "organisation");
    w.key("created");
    w.u64(d.created);
    w.key("versions");
    w.begin_array();
    for (const StoredVersion& v : d.versions) {
      w.begin_object();
      w.key("created_by");
      w.string(v.created_by);
      w.key("created");
      w.u64(v.created);
      w.key("doc");
      write_definition(w, v.doc);
      // Leaving out the empty map loses nothing, since the missing key reads back as an empty map
      // and the versions compare equal.
      if (!v.foreign_personal.empty()) {
        w.key("foreign_personal");
        w.begin_object();
        // The map is ordered by key, so equal content gives the same text on each save.
        for (const auto& [key, value] : v.foreign_personal) {
          w.key(key);
          w.value(value);
        }
        w.end_object();
      }
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.key("next_id");
  w.u64(store.next_id);
  w.end_object();
  return out;
}

std::expected<bool, IoError> read_store(const std::filesystem::path& path, Store& store) {
  auto text = read_text_file(path);
  if (!text) {
    // A missing file is an ordinary answer, not an error, so a caller can tell "nothing stored
    // yet" from a file that exists but cannot be read.
    if (text.error().kind == IoError::Kind::NotFound) return false;
    return std::unexpected(text.error());
  }
  // Parsing fills a separate value, which is moved into `store` only after it succeeded. A broken
  // file therefore cannot leave the caller with half a store.
  auto parsed = parse_store(*text);
  if (!parsed) return std::unexpected(IoError{IoError::Kind::InvalidData, parsed.error().display()});
  store = std::move(*parsed);
  return true;
}

}  // namespace mock

// The complete text exists before the file operation starts.
std::expected<void, IoError> MockStore::write(const Store& store, const std::filesystem::path& path) {
  return write_file_whole(path, mock::store_json(store));
}

std::optional<std::pair<std::string, std::uint32_t>> MockStore::find_by_name(
    const std::vector<StoredDoc>& docs, std::string_view owner, std::string_view name,
    std::optional<std::string_view> leave_out) {
  // The wanted name is lowered once, outside the loop. The owner is compared exactly and the name
  // without regard to case, so "Sales" and "SALES" clash for one owner but not across two.
  const std::string wanted = table::filter::to_lower(name);
  for (const StoredDoc& d : docs) {
    if (d.owner != owner) continue;
    if (table::filter::to_lower(d.name) != wanted) continue;
    // This lets a document keep its own name, or change only its case, without clashing with
    // itself.
    if (leave_out && *leave_out == d.id) continue;
    // Version n is element n - 1, so the count is also the newest version's number: three versions
    // give 3. The size is capped before the cast so that it cannot wrap to a small number.
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(d.versions.size(), UINT32_MAX));
    // The first match in creation order wins. The id is copied, so the result stays valid when
    // `docs` changes.
    return std::pair{d.id, count};
  }
  return std::nullopt;
}

}  // namespace dashboard_persist
