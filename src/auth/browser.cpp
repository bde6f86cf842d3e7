/*
 * Vets a web address and passes it to xdg-open, waiting for that process to end. The scheme and
 * host tests work on views into the caller's text, so nothing is copied until the address has
 * passed. Each failure ends in one warning that carries the escaped address, and the caller gets
 * no result back.
 */
#include "auth/browser.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "auth/log_target.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"

extern char** environ;

namespace auth::session {
namespace {

// Only `text` is folded, so `prefix` must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// The host part of "scheme://[userinfo@]host[:port][/...]", brackets kept.
std::string_view host_of(std::string_view rest) {
  // Cut before the search for '@', so "localhost/@x" yields "localhost", not "x".
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // Handled before the port cut, because an IPv6 literal holds colons itself: "[::1]:8080" gives
  // "[::1]".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string_view{} : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

void refuse(std::string_view address, std::string_view why) {
  base::log::warn(kSessionLogTarget, "auth: failed to open browser -- sign in manually at {}: {}",
                  base::log_safe(address), why);
}

}  // namespace

bool is_browsable(std::string_view address) {
  for (char c : address) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  if (starts_with_nocase(address, "https://")) return !host_of(address.substr(8)).empty();
  if (starts_with_nocase(address, "http://")) {
    const std::string_view host = host_of(address.substr(7));
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
  }
  return false;
}

void open_in_browser(std::string_view address) {
  if (!is_browsable(address)) {
    refuse(address, "only https addresses (or http to this machine) are opened automatically");
    return;
  }
  std::string program = "xdg-open";
  std::string arg(address);
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number, hence strerror(rc) and not errno.
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    refuse(address, std::strerror(rc));
    return;
  }
  int status = 0;
  // Reaps the child, so no zombie stays behind; a signal only restarts the wait.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      refuse(address, std::strerror(errno));
      return;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    refuse(address, WIFEXITED(status) ? fmt::format("xdg-open exited with status {}", WEXITSTATUS(status))
                                      : std::string("xdg-open was killed"));
  }
}

}  // namespace auth::session
