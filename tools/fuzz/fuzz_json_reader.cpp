// libFuzzer target: the JSON text reader.
//
// Any input must come back as a value or an error, never a crash, a hang or
// unbounded recursion. What is parsed must write back to text that parses to
// an equal value, and skipping must agree with parsing (same error, same
// place) wherever no nesting limit is involved.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <variant>

#include "json/json.hpp"

namespace {

// A record using every kind, read from the text and from the parsed value.
struct Inner {
  std::string a;
  std::optional<std::int64_t> n;
};
struct Probe {
  std::string name;
  std::vector<Inner> items;
  std::map<std::string, double> weights;
  std::variant<Inner, std::string, json::Value> choice;
  std::uint32_t count = 0;
  char32_t mark = 0;
  std::vector<std::pair<std::string, std::string>> params;
  json::Object extra;
};
struct Choice {
  static constexpr std::string_view name = "Choice";
  using type = std::variant<Inner, std::string, json::Value>;
  static bool pick(const json::Value& v, type& out, json::NumberWording w) {
    if (Inner i; json::try_read<json::kind::Record<Inner>>(v, i, w)) return out = std::move(i), true;
    if (std::string s; json::try_read<json::kind::Text>(v, s, w)) return out = std::move(s), true;
    if (json::Value any; json::try_read<json::kind::Any>(v, any, w)) return out = std::move(any), true;
    return false;
  }
};

}  // namespace

template <>
struct json::Schema<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr std::array fields{
      json::field<json::kind::Text, &Inner::a>("a", json::Presence::Required),
      json::field<json::kind::Opt<json::kind::I64>, &Inner::n>("n", json::Presence::Optional),
  };
};

template <>
struct json::Schema<Probe> {
  static constexpr std::string_view name = "Probe";
  static constexpr std::array fields{
      json::field<json::kind::Text, &Probe::name>("name", json::Presence::Defaulted),
      json::field<json::kind::List<json::kind::Record<Inner>>, &Probe::items>("items", json::Presence::Defaulted),
      json::field<json::kind::Map<json::kind::F64>, &Probe::weights>("weights", json::Presence::Defaulted),
      json::field<json::kind::Untagged<Choice>, &Probe::choice>("choice", json::Presence::Defaulted),
      json::field<json::kind::U32, &Probe::count>("count", json::Presence::Defaulted),
      json::field<json::kind::Char, &Probe::mark>("mark", json::Presence::Defaulted),
      json::field<json::kind::StringMap, &Probe::params>("params", json::Presence::Defaulted),
  };
  static constexpr auto catch_all = &Probe::extra;
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  (void)json::record_from_text<Probe>(text, json::NumberWording::Detailed);
  (void)json::record_from_text<Inner>(text, json::NumberWording::Plain);

  auto parsed = json::parse(text);
  if (parsed) {
    (void)json::record_from_value<Probe>(json::Value(*parsed), json::NumberWording::Detailed);
    (void)json::record_from_value<Inner>(json::Value(*parsed), json::NumberWording::Plain);
  }
  auto span = json::value_text(text);
  if (parsed) {
    // Parsing succeeded, so the same text is one well-formed value.
    if (!span) std::abort();
    const std::string compact = json::to_text(*parsed);
    auto again = json::parse(compact);
    if (!again || !json::value_eq(*parsed, *again)) std::abort();
    if (json::to_text(*again) != compact) std::abort();
    auto pretty = json::parse(json::to_pretty_text(*parsed));
    if (!pretty || !json::value_eq(*parsed, *pretty)) std::abort();
  } else if (parsed.error().message != "recursion limit exceeded") {
    // Skipping checks the same syntax, escapes and UTF-8 (not nesting), and
    // says so in the same words at the same place.
    if (span) std::abort();
    if (span.error().message != parsed.error().message || span.error().line != parsed.error().line ||
        span.error().column != parsed.error().column)
      std::abort();
  }
  return 0;
}
