#include "tavrin-client/app_mode.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "tavrin-client/env_rules.hpp"

namespace tavrin_client {
namespace {

std::string trimmed(std::string_view s) { return std::string(trim_space(s)); }

bool is_loopback_host(std::string_view host) {
  if (ascii_lower(host) == "localhost") return true;
  if (host == "[::1]") return true;
  // Dotted IPv4 with 127 as its first octet.
  int parts = 0;
  std::size_t start = 0;
  std::uint64_t first = 0;
  while (start <= host.size()) {
    std::size_t dot = std::min(host.find('.', start), host.size());
    std::string_view part = host.substr(start, dot - start);
    if (part.empty() || part.size() > 3 || part[0] == '+') return false;
    auto v = parse_unsigned(part);
    if (!v || *v > 255) return false;
    if (parts == 0) first = *v;
    ++parts;
    start = dot + 1;
  }
  return parts == 4 && first == 127;
}

}  // namespace

AppMode app_mode(std::string_view build_default, const std::optional<std::string>& env_text,
                 const std::optional<std::string>& live_text) {
  std::string fallback = trimmed(build_default);
  if (fallback.empty()) fallback = "DEV";
  AppMode mode;
  std::string env = env_text ? trimmed(*env_text) : std::string();
  mode.env = env.empty() ? fallback : env;
  std::string live = live_text ? trimmed(*live_text) : std::string();
  mode.live = live.empty() ? ascii_lower(fallback) != "dev" : live == "1";
  return mode;
}

std::optional<std::string> env_value(const os::Env& env, std::string_view variable, std::string_view env_name) {
  if (variable == "TAVRIN_ENV") return std::string(env_name);
  auto v = env.text(variable);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::string pick_endpoint(const os::Env& env, std::string_view env_name, std::string_view variable,
                          std::string_view prod, std::string_view uat, std::string_view local) {
  if (auto v = env.text(variable); v && !v->empty()) return *v;
  auto name = env_value(env, "TAVRIN_ENV", env_name);
  if (name == "PROD") return std::string(prod);
  if (name == "UAT") return std::string(uat);
  return std::string(local);
}

std::string chat_url(const os::Env& env, std::string_view env_name) {
  return pick_endpoint(env, env_name, "CHAT_URL", fmt::format("wss://{}/chat", kProdHost),
                       fmt::format("wss://{}/chat", kUatHost), kLocalChatUrl);
}

std::string rest_url(const os::Env& env, std::string_view env_name) {
  return pick_endpoint(env, env_name, "REST_URL", fmt::format("https://{}", kProdHost),
                       fmt::format("https://{}", kUatHost), kLocalRestUrl);
}

std::optional<Refusal> check_endpoint(std::string_view variable, std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string scheme = ascii_lower(url.substr(0, sep));
  if (scheme != "http" && scheme != "ws") return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host[0] == '[') {
    host = host.substr(0, std::min(host.find(']'), host.size() - 1) + 1);
  } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (is_loopback_host(host)) return std::nullopt;
  return Refusal{fmt::format("[app] {} is a plain {}:// address to {} -- the session's credential would travel "
                             "unencrypted; use {}:// or a loopback host",
                             variable, scheme, host.empty() ? std::string("an empty host") : base::log_safe(host, 200),
                             scheme == "http" ? "https" : "wss"),
                 1, RefusalChannel::Logged};
}

std::expected<Endpoints, Refusal> live_endpoints(const os::Env& env, std::string_view env_name) {
  Endpoints e{chat_url(env, env_name), rest_url(env, env_name)};
  if (auto r = check_endpoint("CHAT_URL", e.chat)) return std::unexpected(std::move(*r));
  if (auto r = check_endpoint("REST_URL", e.rest)) return std::unexpected(std::move(*r));
  return e;
}

}  // namespace tavrin_client
