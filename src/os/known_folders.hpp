#pragma once
// Per-user folders under the XDG base directories.
//
// The client keeps its per-user, per-machine files (log, credential,
// workspace) in the local application-data folder: $XDG_DATA_HOME, or
// ~/.local/share when that is unset, empty or relative (the XDG rule).
#include <filesystem>
#include <optional>

#include "os/env.hpp"

namespace os {

// The local application-data folder, or nothing when neither
// $XDG_DATA_HOME nor a home directory can be found. Not created here.
std::optional<std::filesystem::path> local_app_data_dir(const Env& env);

}  // namespace os
