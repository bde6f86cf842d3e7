#include "tavrin-client/env_name.hpp"

#include <fmt/format.h>

#include <string>

#include "base/debug.hpp"
#include "base/utf8.hpp"

namespace tavrin_client {
namespace {

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::optional<Refusal> env_name_refusal(std::string_view name) {
  std::string what;
  if (name.empty()) {
    what = "it is empty";
  } else if (name.size() > kMaxEnvNameBytes) {
    what = fmt::format("it is {} bytes long, and TAVRIN_<name> must fit one folder name ({} bytes at most)",
                       name.size(), kMaxEnvNameBytes);
  } else {
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (allowed(name[i])) continue;
      // The whole character, not one byte of it.
      const base::utf8::Scalar s = base::utf8::scalar_at(name, i);
      what = fmt::format("it holds {}", base::debug_quote(name.substr(i, s.valid ? s.length : 1)));
      break;
    }
  }
  if (what.empty()) return std::nullopt;
  return Refusal{fmt::format("[app] TAVRIN_ENV \"{}\" is not a usable environment name: {} -- the name becomes the "
                             "folder TAVRIN_<name>, so only A-Z, a-z, 0-9, '_' and '-' may appear",
                             base::log_safe(name, 64), what),
                 1, RefusalChannel::Logged};
}

}  // namespace tavrin_client
