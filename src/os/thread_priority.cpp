#include "os/thread_priority.hpp"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os {

bool set_thread_priority_below_normal() {
  // On Linux, PRIO_PROCESS with a thread id addresses that one thread.
  auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return false;
  return ::setpriority(PRIO_PROCESS, tid, std::min(current + kBelowNormalStep, 19)) == 0;
}

}  // namespace os
