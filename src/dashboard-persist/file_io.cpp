/*
 * Reads a whole file into a string and writes a whole file back, turning system failures into an
 * IoError with a kind and a message. The read gathers raw chunks first and checks the encoding
 * once at the end, so a character split across two chunks does no harm. The write makes the parent
 * folder, then hands the bytes to the temporary-file helper.
 */
#include "dashboard-persist/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/utf8.hpp"
#include "os/files.hpp"

namespace dashboard_persist {

std::string IoError::debug() const {
  const char* k = kind == Kind::NotFound ? "NotFound" : kind == Kind::InvalidData ? "InvalidData" : "Other";
  return base::debug_record("Io", {{"kind", k}, {"message", base::debug_quote(message)}});
}

std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because building the message may itself change errno.
    const int e = errno;
    return std::unexpected(IoError{e == ENOENT ? IoError::Kind::NotFound : IoError::Kind::Other,
                                   fmt::format("cannot open {}: {}", path.string(), std::strerror(e))});
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    // A folder opens without error here and fails at this point, so it is reported as Other.
    if (n < 0) {
      // A signal interrupted the read before any data arrived; try again.
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return std::unexpected(IoError{IoError::Kind::Other, fmt::format("cannot read {}: {}", path.string(), std::strerror(e))});
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!base::utf8::is_valid(text)) {
    return std::unexpected(IoError{IoError::Kind::InvalidData, "stream did not contain valid UTF-8"});
  }
  return text;
}

std::expected<void, IoError> write_file_whole(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path parent = path.parent_path();
  // A bare file name has an empty parent, and there is nothing to create.
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      return std::unexpected(IoError{IoError::Kind::Other, fmt::format("cannot create {}: {}", parent.string(), ec.message())});
    }
  }
  if (auto r = os::write_through_tmp(path, bytes); !r) return std::unexpected(IoError{IoError::Kind::Other, r.error()});
  return {};
}

}  // namespace dashboard_persist
