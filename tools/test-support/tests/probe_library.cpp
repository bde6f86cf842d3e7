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

// Storage of this library's own for each thread. Opened at run time, the
// library gets it as a dynamic TLS block that the loader allocates with
// malloc on the thread's first use.
namespace {
struct ThreadStore {
  void* held;
};
thread_local ThreadStore probe_thread_store{nullptr};
}  // namespace

// Where this thread's storage of the library begins (the first call on a
// thread allocates it) and how large the loader's block for it is.
extern "C" void* probe_thread_storage() { return &probe_thread_store; }
extern "C" unsigned long probe_thread_storage_size() { return sizeof(ThreadStore); }

// A block only this thread's storage of the library points at.
extern "C" void probe_hold_block_in_thread_storage() {
  probe_thread_store.held = std::malloc(256);
  std::memset(probe_thread_store.held, 4, 256);
}
