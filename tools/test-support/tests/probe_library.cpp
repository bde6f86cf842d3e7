// A small library the keep-loaded tests open and close at run time, standing
// in for the modules a video or GL driver loads and drops.
#include <cstdlib>
#include <cstring>

// A block only this library's global points at (exported, so the store is
// kept).
extern "C" {
void* probe_held = nullptr;
}

extern "C" void probe_hold_block() {
  probe_held = std::malloc(256);
  std::memset(probe_held, 2, 256);
}

// A block nothing points at once this returns.
extern "C" [[gnu::noinline]] void probe_lose_block() {
  char* volatile block = static_cast<char*>(std::malloc(256));
  std::memset(block, 3, 256);
  block = nullptr;
}
