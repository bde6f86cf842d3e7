#pragma once
// The stored session credential and how it is presented.
//
// One small file per environment, "<app-data>/TAVRIN_{env}/secret.txt", holds
// the identifier of the last registration answer. The socket thread writes it
// (after each registration answer); the socket thread and every REST worker
// read it, each time they present it. A write goes to a private temporary
// sibling and is renamed over the file, so a reader sees the old or the new
// credential, never a torn one, and a crash mid-write loses nothing.
//
// Must never: log the credential, leave it readable by other users (folder
// 0700, file 0600), or present a token that could break out of its header.
//
// Linux has no per-user data protection the client can count on, so the file
// holds the credential as text and relies on its permissions.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "os/env.hpp"

namespace auth::session {

// The most bytes a credential file may hold: far above any identifier the
// service hands out. A larger file is refused unread.
inline constexpr std::size_t kMaxCredentialBytes = 64 * 1024;

// An I/O failure: what went wrong, in words, and the system's code.
struct IoError {
  std::error_code code;
  std::string text;
};

// "<app-data>/TAVRIN_{environment}", or nothing when the platform gives no
// local application-data folder or the environment name is not made of
// [A-Za-z0-9_-] (it becomes a folder name).
std::optional<std::filesystem::path> app_data_dir(std::string_view environment,
                                                  const os::Env& env = os::Env::process());

// The credential file of the environment, made ready at start: the folder is
// created (mode 0700), an empty file is created when missing (mode 0600), and
// the file must be a readable regular file (a looser mode is tightened to
// 0600 only then). Fails saying what is wrong with an environment name
// that cannot be a folder name, with "no per-OS app-data directory on this
// platform" when there is no folder, else with the failing step's error.
std::expected<std::filesystem::path, IoError> secret_path(std::string_view environment,
                                                         const os::Env& env = os::Env::process());

// The credential as stored: the file's text without trailing line breaks.
// Missing, unreadable, not a regular file ("credential file is a FIFO, not a
// regular file"; never waits on one), larger than `kMaxCredentialBytes`
// ("credential file holds more than 65536 bytes; ...") or not UTF-8: an
// error.
std::expected<std::string, IoError> stored_credential(const std::filesystem::path& path);

// The secret presented to the service: the stored credential, followed by
// ";impersonate={}" when IMPERSONATE is set to a usable value (letters,
// digits and "@._+-"; any other value is refused with a warning and the
// credential goes out alone). The first use of an impersonation logs one
// line saying so.
std::expected<std::string, IoError> registration_secret(const std::filesystem::path& path,
                                                        const os::Env& env = os::Env::process());

// Stores a new credential: secureId cut before its first ";". Written to a
// private temporary file and renamed over `path`. A failure is logged at
// warn ("auth: could not persist secure id: {}") and otherwise ignored.
void persist_secure_id(const std::filesystem::path& path, std::string_view secure_id);

// Whether `token` can travel as a bearer token: the token68 characters
// (letters, digits, "-._~+/" and "=") plus ";" and "=" of the impersonation
// suffix and "@" of its e-mail value. Never empty.
bool is_bearer_safe(std::string_view token);

// Whether `value` is a usable IMPERSONATE value: non-empty, [A-Za-z0-9@._+-].
bool is_impersonation_safe(std::string_view value);

}  // namespace auth::session

namespace auth::rest {

// The REST bearer token over the credential file: `registration_secret`,
// nothing when that fails or is empty, and nothing (with a warning that does
// not show the token) when the token holds characters a bearer token cannot.
std::optional<std::string> bearer_token(const std::filesystem::path& path, const os::Env& env = os::Env::process());

}  // namespace auth::rest
