#pragma once
// Panics: broken invariants, reported once and unwound as an exception.
//
// `TAVRIN_ASSERT(cond, "fmt", args...)` checks an invariant that cannot fail.
// When it does, `panic` runs the process's panic hook (which the client's log
// installs to write "\tPANIC at {file}:{line}: {payload}") and then throws
// `base::Panic`. A panic is caught only at the job or thread boundaries that
// name it; one that escapes reaches std::terminate, whose handler knows it
// was reported already.
//
// The hook is process-wide; set it at start-up before other threads run.
#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace base {

struct PanicInfo {
  // Empty when the failure has no source location (an escaped exception).
  std::string_view file;
  std::uint32_t line = 0;
  // The payload when it is text; nullptr for a payload that is not.
  const std::string* payload = nullptr;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// Replaces the panic hook and returns the one it replaces. The initial hook
// writes "panicked at {file}:{line}:\n{payload}" to standard error.
PanicHook set_panic_hook(PanicHook hook);

// Runs the current hook without throwing (for std::terminate and similar
// last-chance reporters).
void run_panic_hook(const PanicInfo& info);

class Panic : public std::exception {
 public:
  Panic(std::string message, std::source_location where)
      : message_(std::move(message)), where_(where) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  std::source_location where() const { return where_; }

 private:
  std::string message_;
  std::source_location where_;
};

// Reports a broken invariant through the hook, then throws Panic.
[[noreturn]] void panic(std::string message, std::source_location where = std::source_location::current());

}  // namespace base

#define TAVRIN_ASSERT(cond, ...)                                                              \
  do {                                                                                        \
    if (!(cond)) [[unlikely]]                                                                 \
      ::base::panic(::fmt::format(__VA_ARGS__), ::std::source_location::current());           \
  } while (0)
