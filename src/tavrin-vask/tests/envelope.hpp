#pragma once
// A tool's reply body as the service sends it: `payload` as the text of the
// response envelope.
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace tavrin_vask::testing {

inline std::string envelope(std::string_view payload) {
  return R"({"response":{"text":)" + json::to_text(json::Value(payload)) + "}}";
}

}  // namespace tavrin_vask::testing
