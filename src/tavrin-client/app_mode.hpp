#pragma once
// Run mode and service endpoints.
//
// Which back-end environment a run belongs to, whether it talks to the live
// service or to the built-in mocks, and where the live session (WebSocket)
// and REST interface are. Pure functions of their arguments and the
// environment; called once by the boot.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/endpoint.hpp"
#include "os/env.hpp"
#include "tavrin-client/refusal.hpp"

namespace tavrin_client {

struct AppMode {
  std::string env;  // the environment name, in its source's letter case
  bool live = false;
  friend bool operator==(const AppMode&, const AppMode&) = default;
};

// Hosts of the named back-end environments.
inline constexpr std::string_view kProdHost = "tavrin.net";
inline constexpr std::string_view kUatHost = "uat.tavrin.net";
// The local defaults for any other environment name.
inline constexpr std::string_view kLocalChatUrl = "ws://127.0.0.1:8081/chat";
inline constexpr std::string_view kLocalRestUrl = "http://127.0.0.1:8081";

// `build_default` trimmed ("DEV" when blank); the environment name is the
// trimmed TAVRIN_ENV value when not blank, else that default; live is
// "TAVRIN_LIVE is exactly 1 after trimming" when the value is not blank,
// else "the build default is not dev".
AppMode app_mode(std::string_view build_default, const std::optional<std::string>& env_text,
                 const std::optional<std::string>& live_text);

// For TAVRIN_ENV the decided environment name; for any other variable its
// value when set, UTF-8 and not empty.
std::optional<std::string> env_value(const os::Env& env, std::string_view variable, std::string_view env_name);

// The variable's value, unchanged, when it is set, UTF-8 and not empty; else
// by the environment name (exact case): "PROD", "UAT", or the local default.
std::string pick_endpoint(const os::Env& env, std::string_view env_name, std::string_view variable,
                          std::string_view prod, std::string_view uat, std::string_view local);

std::string chat_url(const os::Env& env, std::string_view env_name);
std::string rest_url(const os::Env& env, std::string_view env_name);

// The session presents its credential on both connections, so an address
// is read once by the transports' own parser (`auth::endpoint::check`) and
// accepted only as "https://" or "wss://" (by `kind`) to any host, or
// "http://" or "ws://" to a loopback host (localhost, 127.0.0.0/8, [::1]).
// Every other form refuses the start (exit 1, logged): no scheme, another
// scheme, a blank or control character anywhere, no host.
std::optional<Refusal> check_endpoint(std::string_view variable, std::string_view url, auth::endpoint::Kind kind);

struct Endpoints {
  std::string chat;
  std::string rest;
  // Lines the start-up writes about the endpoints it chose.
  std::vector<std::string> lines;
};
// `chat_url` and `rest_url`, each checked by `check_endpoint` (CHAT_URL first).
// A CHAT_URL or REST_URL that is set but not valid UTF-8 is refused (exit 1,
// logged) before either is checked.
std::expected<Endpoints, Refusal> live_endpoints(const os::Env& env, std::string_view env_name);

}  // namespace tavrin_client
