#pragma once
// Internal to tavrin: helpers the writers of the request and reply bodies
// share.
#include <optional>
#include <string>

#include "json/writer.hpp"

namespace tavrin {

// The text, or null when there is none.
inline void optional_text(json::Writer& w, const std::optional<std::string>& s) {
  if (s) w.string(*s);
  else w.null();
}

}  // namespace tavrin
