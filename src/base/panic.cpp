#include "base/panic.hpp"

#include <cstdio>
#include <mutex>

namespace base {
namespace {

void default_hook(const PanicInfo& info) {
  // The thread's name is not known down here; the client's hook, which runs
  // first, logs it.
  std::string where = info.file.empty() ? std::string("<unknown>") : fmt::format("{}:{}", info.file, info.line);
  std::string line = fmt::format("panicked at {}:\n{}\n", where,
                                 info.payload ? std::string_view(*info.payload)
                                              : std::string_view("(non-string panic payload)"));
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::mutex g_mutex;
PanicHook g_hook = default_hook;

}  // namespace

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard lock(g_mutex);
  PanicHook old = std::move(g_hook);
  g_hook = hook ? std::move(hook) : PanicHook(default_hook);
  return old;
}

void run_panic_hook(const PanicInfo& info) {
  PanicHook hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_hook;
  }
  try {
    hook(info);
  } catch (...) {
    // A hook that throws must not turn a report into a second failure.
  }
}

void panic(std::string message, std::source_location where) {
  PanicInfo info{where.file_name(), where.line(), &message};
  run_panic_hook(info);
  throw Panic(std::move(message), where);
}

}  // namespace base
