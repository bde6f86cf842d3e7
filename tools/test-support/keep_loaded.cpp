// Linked into every test binary of an AddressSanitizer build (see
// cmake/Tavrin.cmake): no shared library is unmapped before the process ends.
//
// LeakSanitizer names the module of every frame when it reports at exit, and
// the suppressions (cmake/lsan-suppressions.txt) match those names. Libraries
// that are opened at run time and closed again -- the GL driver Mesa loads for
// a display and drops with it, the X and D-Bus modules SDL opens for its video
// driver -- are gone by then: their allocations are reported with
// "<unknown module>" frames that no suppression can match, and the blocks
// their globals held stop being reachable. So every dlclose first marks its
// library RTLD_NODELETE: it stays mapped with its globals until exit, like a
// library the binary links. A leak in a closed library is still reported,
// now under its name; a leak in our own code is untouched by any of this.
#include <dlfcn.h>
#include <link.h>

extern "C" int dlclose(void* handle) {
  using Close = int (*)(void*);
  static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
      map->l_name[0] != '\0') {
    // Opening a loaded library again with RTLD_NODELETE only sets the flag;
    // the extra reference it takes is never dropped, which is the point.
    dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return next != nullptr ? next(handle) : 0;
}
