// Process entry.
#include "os/thread_name.hpp"

int main() {
  os::set_thread_name("main");
  return 0;
}
