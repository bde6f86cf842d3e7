// libFuzzer target: the stored session credential file ("secret.txt") as
// the session and the REST workers read it (`stored_credential`,
// `registration_secret`, `rest::bearer_token`) and as the session writes it
// back (`persist_secure_id`).
//
// The input is the file's bytes. A file above the cap is refused; any other
// reads when it is UTF-8, as its text without trailing line breaks; the
// bearer token is that text when it can travel in the header and absent
// otherwise; and what the session stores reads back as the stored text
// (cut at its first ";").

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "auth/credential.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() { return fuzz_scratch::folder("secret"); }

std::string without_trailing_breaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace s = auth::session;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path file = folder() / "secret.txt";
  fuzz_scratch::put(file, bytes);
  const os::Env env = os::Env::from_map({});
  const auto stored = s::stored_credential(file);
  if (size > s::kMaxCredentialBytes) {
    if (stored || stored.error().code != std::errc::file_too_large) std::abort();
    if (s::registration_secret(file, env) || auth::rest::bearer_token(file, env)) std::abort();
    return 0;
  }
  if (!stored) {
    if (stored.error().code != std::errc::illegal_byte_sequence) std::abort();
    return 0;
  }
  if (*stored != without_trailing_breaks(bytes)) std::abort();
  const auto presented = s::registration_secret(file, env);
  if (!presented || *presented != *stored) std::abort();
  const auto token = auth::rest::bearer_token(file, env);
  const bool travels = !stored->empty() && s::is_bearer_safe(*stored);
  if (token.has_value() != travels || (token && *token != *stored)) std::abort();

  const fs::path written = folder() / "written.txt";
  s::persist_secure_id(written, *stored);
  const auto back = s::stored_credential(written);
  if (!back || *back != without_trailing_breaks(std::string_view(*stored).substr(0, stored->find(';')))) std::abort();
  return 0;
}
