#pragma once
// The process environment, behind a lookup that tests can replace.
//
// Start-up code reads its settings through an `Env` rather than getenv, so a
// table of cases can hand it a map instead of mutating the real environment
// (which is process-wide and not thread-safe). An `Env` is an immutable value;
// the process form reads the live environment on every call and must not be
// used while another thread calls setenv/unsetenv.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace os {

class Env {
 public:
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

  explicit Env(Lookup lookup) : lookup_(std::move(lookup)) {}

  // The real process environment.
  static Env process();
  // A fixed table: names present in the map are set (possibly to "").
  static Env from_map(std::map<std::string, std::string, std::less<>> values);

  // The variable's bytes as the system holds them; set means present, even
  // when empty.
  std::optional<std::string> raw(std::string_view name) const { return lookup_(name); }
  // The variable when it is set and valid UTF-8; a value that is not valid
  // UTF-8 counts as unset.
  std::optional<std::string> text(std::string_view name) const;

 private:
  Lookup lookup_;
};

// Whether `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing
// above U+10FFFF): base::utf8::is_valid, named here beside the environment
// readers that rely on it.
bool is_valid_utf8(std::string_view bytes);

}  // namespace os
