/*
 * Builds the two kinds of environment lookup, live process and fixed map, as closures that `raw`
 * calls, and adds the UTF-8 filter that turns undecodable values into unset ones.
 */
#include "os/env.hpp"

#include <cstdlib>

#include "base/utf8.hpp"

namespace os {

Env Env::process() {
  return Env([](std::string_view name) -> std::optional<std::string> {
    // getenv needs a NUL-terminated name, which a string_view does not promise.
    std::string key(name);
    if (const char* v = std::getenv(key.c_str())) return std::string(v);
    return std::nullopt;
  });
}

Env Env::from_map(std::map<std::string, std::string, std::less<>> values) {
  return Env([values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  });
}

std::optional<std::string> Env::text(std::string_view name) const {
  auto v = raw(name);
  if (v && !is_valid_utf8(*v)) return std::nullopt;
  return v;
}

bool is_valid_utf8(std::string_view bytes) { return base::utf8::is_valid(bytes); }

}  // namespace os
