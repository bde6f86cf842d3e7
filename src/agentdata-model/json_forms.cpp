// The JSON forms of a cell value.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "agentdata-model/model.hpp"
#include "base/float_text.hpp"
#include "json/json.hpp"

namespace agentdata {

// A number's spelling decides its kind. "42" becomes an Int; "1.50", "1e3" and whole numbers
// beyond 64 bits, such as 9223372036854775808, become Numeric with their text kept, so no digit is
// lost. Arrays and objects become Text holding their JSON, and to_json gives them back as a
// string.
Value Value::from_json(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: return Value::null();
    case json::Kind::Bool: return Value::boolean(v.as_bool());
    case json::Kind::String: return Value::text(v.as_string());
    case json::Kind::Number: {
      const std::string& t = v.number_text();
      std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
      const bool digits = i < t.size() && std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
      if (digits) {
        std::int64_t n = 0;
        // from_chars takes a leading minus but not a plus, so the plus is stepped over.
        const char* b = t.data() + (t[0] == '+' ? 1 : 0);
        auto [p, ec] = std::from_chars(b, t.data() + t.size(), n);
        if (ec == std::errc{} && p == t.data() + t.size()) return Value::integer(n);
      }
      return Value::numeric(t);
    }
    case json::Kind::Array:
    case json::Kind::Object: return Value::text(json::to_text(v));
  }
  return Value::null();
}

json::Value Value::to_json() const {
  switch (kind_) {
    case Kind::Null: return json::Value();
    case Kind::Bool: return json::Value(b_);
    case Kind::Text: return json::Value(s_);
    case Kind::Int: return json::Value::from_i64(i_);
    case Kind::Float:
      // JSON has no way to write infinity or NaN, so these become null. A finite Float is written
      // as a number, but from_json never makes a Float, so it reads back as an Int or a Numeric.
      if (!std::isfinite(f_)) return json::Value();
      return json::Value::number_text(base::plain_float_text(f_));
    case Kind::Numeric: return json::Value::number_text(s_);
  }
  return json::Value();
}

}  // namespace agentdata
