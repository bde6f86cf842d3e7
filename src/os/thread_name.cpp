/*
 * Keeps the full name in thread-local storage and gives the kernel a shortened copy.
 */
#include "os/thread_name.hpp"

#include <pthread.h>

namespace os {
namespace {
thread_local std::string t_name;
}

void set_thread_name(std::string_view name) {
  t_name.assign(name);
  // pthread_setname_np rejects a longer name instead of cutting it.
  std::string kernel(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kernel.c_str());
}

// The reference is to the calling thread's own string, so it must not outlive that thread.
const std::string& thread_name() { return t_name; }

}  // namespace os
