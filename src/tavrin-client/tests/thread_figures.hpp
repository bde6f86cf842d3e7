// What /proc says of a running program's threads: each thread's name, the
// CPU it has used (utime + stime, in clock ticks) and how often it went to
// sleep of its own accord (voluntary context switches: each is a wait that
// something later ended, so a thread at rest that counts them is being
// woken). Shared by the program runs and the benchmarks that measure a
// program from outside.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace tavrin_client::thread_figures {

struct ThreadFigures {
  std::string name;
  long ticks = 0;  // utime + stime
  long wakes = 0;  // voluntary_ctxt_switches
};

// One thread's figures; none once the thread (or the process) is gone.
inline std::optional<ThreadFigures> of_thread(pid_t pid, pid_t tid) {
  const std::filesystem::path task =
      std::filesystem::path("/proc") / std::to_string(pid) / "task" / std::to_string(tid);
  std::ifstream stat(task / "stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // "tid (comm) state ...": utime and stime are the 14th and 15th fields,
  // counted after the comm's closing parenthesis (the comm may hold spaces).
  const auto open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 > text.size()) return std::nullopt;
  ThreadFigures out;
  out.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) out.ticks += std::stol(field);
  std::ifstream status(task / "status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("voluntary_ctxt_switches:")) out.wakes = std::stol(line.substr(line.find(':') + 1));
  return out;
}

// The main thread's figures (its id is the process's).
inline std::optional<ThreadFigures> of_main_thread(pid_t pid) { return of_thread(pid, pid); }

// Every thread of the process, by id.
inline std::map<pid_t, ThreadFigures> of_threads(pid_t pid) {
  std::map<pid_t, ThreadFigures> out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(std::filesystem::path("/proc") / std::to_string(pid) / "task", ec)) {
    const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
    if (auto f = of_thread(pid, tid)) out.emplace(tid, std::move(*f));
  }
  return out;
}

// The threads in `after` that used the CPU since `before` (a thread that
// started since counts when it has used any), by id.
inline std::map<pid_t, ThreadFigures> busy_between(const std::map<pid_t, ThreadFigures>& before,
                                                   const std::map<pid_t, ThreadFigures>& after) {
  std::map<pid_t, ThreadFigures> out;
  for (const auto& [tid, a] : after) {
    const auto b = before.find(tid);
    if (a.ticks > (b == before.end() ? 0 : b->second.ticks)) out.emplace(tid, a);
  }
  return out;
}

// Milliseconds a clock tick stands for.
inline double tick_ms() { return 1000.0 / double(::sysconf(_SC_CLK_TCK)); }

}  // namespace tavrin_client::thread_figures
