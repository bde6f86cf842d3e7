/*
 * Finds the per-user data folder by trying $XDG_DATA_HOME, then $HOME, then the password database.
 * It only builds a path, so the result may not exist on disk.
 */
#include "os/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace os {
namespace {

std::optional<std::filesystem::path> home_dir(const Env& env) {
  if (auto home = env.raw("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  // No $HOME: ask the password database, as the shell would.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, and 16384 bytes are used then. The strings
  // in `pw` point into this buffer, so the path is copied out before it goes.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // A user without an entry is not an error: the call returns 0 and leaves `found` null.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir ||
      !*found->pw_dir)
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> local_app_data_dir(const Env& env) {
  if (auto xdg = env.raw("XDG_DATA_HOME"); xdg && !xdg->empty()) {
    std::filesystem::path p(*xdg);
    if (p.is_absolute()) return p;
  }
  auto home = home_dir(env);
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

}  // namespace os
