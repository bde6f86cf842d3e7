#pragma once
// Test support for live tests against the loopback back-end: a credential
// file in a fresh private folder, a session on the back-end's "/chat"
// address and a REST client on its base address. Header-only: it needs the
// client's `auth` library, which the back-end itself does not link, so only
// tests that link both include it.
//
// Owned by the test's thread; destroying it stops the session and the REST
// client and removes the folder.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "auth/rest.hpp"
#include "auth/session.hpp"
#include "fake_backend.hpp"

namespace fake_backend {

struct LiveSessionOptions {
  std::uint32_t rest_workers = 2;
  std::string folder_prefix = "tavrin-live";
};

class LiveSession {
 public:
  explicit LiveSession(const FakeBackend& backend, LiveSessionOptions options = {})
      : dir_(make_dir(options.folder_prefix)), session_(spawn(backend, dir_)), rest_(make_rest(backend, options)) {}
  ~LiveSession() {
    rest_.reset();
    session_.reset();  // stops and joins the session before its folder goes
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  auth::AuthSession& session() { return *session_; }
  std::shared_ptr<auth::SessionShared> shared() const { return session_->shared(); }
  const std::shared_ptr<auth::RestClient>& rest() const { return rest_; }
  const std::filesystem::path& folder() const { return dir_; }

 private:
  static std::filesystem::path make_dir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    const char* made = ::mkdtemp(tmpl.data());  // mode 0700
    std::filesystem::path dir = made != nullptr ? std::filesystem::path(made) : std::filesystem::path(tmpl);
    {
      std::ofstream(dir / "secret.txt") << "cred\n";
    }
    std::filesystem::permissions(dir / "secret.txt",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return dir;
  }
  static auth::AuthSession spawn(const FakeBackend& backend, const std::filesystem::path& dir) {
    auth::SessionConfig sc;
    sc.address = backend.chat_url();
    sc.secret_path = dir / "secret.txt";
    sc.browser_opener = [](std::string_view) {};
    return auth::AuthSession::spawn(sc);
  }
  static std::shared_ptr<auth::RestClient> make_rest(const FakeBackend& backend, const LiveSessionOptions& o) {
    auth::RestConfig rc;
    rc.base_url = backend.rest_url();
    rc.workers = o.rest_workers;
    return std::make_shared<auth::RestClient>(rc);
  }

  std::filesystem::path dir_;
  std::optional<auth::AuthSession> session_;
  std::shared_ptr<auth::RestClient> rest_;
};

}  // namespace fake_backend
