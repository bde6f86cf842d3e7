// CPU time of this thread or of the whole process, in milliseconds: a
// measured step's own work, without the time the scheduler gave to other
// processes (the shared machine runs many).
#pragma once

#include <time.h>

namespace bench_support {

inline double cpu_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
inline double thread_cpu_ms() { return cpu_ms(CLOCK_THREAD_CPUTIME_ID); }
inline double process_cpu_ms() { return cpu_ms(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace bench_support
