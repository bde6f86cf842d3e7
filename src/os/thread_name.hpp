#pragma once
// Thread names.
//
// Every thread the application starts is named ("main", "ctl-0",
// "dataview-pipeline-1", "auth-socket", ...). The kernel keeps at most 15
// characters, so the full name lives in a thread-local registry here and the
// log reads it from there; the kernel name is the truncated form, for tools.
#include <string>
#include <string_view>

namespace os {

// Names the calling thread: the full name in the registry, the first 15
// bytes for the kernel.
void set_thread_name(std::string_view name);

// The calling thread's full name, or empty when it was never named.
const std::string& thread_name();

}  // namespace os
