/*
 * Decides at start-up which environment a run belongs to, whether it is live, and which two
 * addresses it connects to. `app_mode` settles the environment name, and that name is then passed
 * to the endpoint functions, which use it to choose a default when a variable gives no address.
 * `live_endpoints` ties them together: it refuses unreadable variables, picks both addresses and
 * has each one checked. Nothing is printed or ended here; a problem comes back as a `Refusal` with
 * its text and exit code for the caller to act on.
 */
#include "tavrin-client/app_mode.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "tavrin-client/env_rules.hpp"

namespace tavrin_client {
namespace {

std::string trimmed(std::string_view s) { return std::string(trim_space(s)); }

}  // namespace

AppMode app_mode(std::string_view build_default, const std::optional<std::string>& env_text,
                 const std::optional<std::string>& live_text) {
  std::string fallback = trimmed(build_default);
  if (fallback.empty()) fallback = "DEV";
  AppMode mode;
  std::string env = env_text ? trimmed(*env_text) : std::string();
  mode.env = env.empty() ? fallback : env;
  std::string live = live_text ? trimmed(*live_text) : std::string();
  // The fallback is the build's default, not the name chosen above. With a "DEV" build and
  // TAVRIN_ENV=PROD the name is "PROD" but the run is not live until TAVRIN_LIVE=1. A value such
  // as "true" is not "1" and turns live off.
  mode.live = live.empty() ? ascii_lower(fallback) != "dev" : live == "1";
  return mode;
}

std::optional<std::string> env_value(const os::Env& env, std::string_view variable, std::string_view env_name) {
  // Answers with the name already decided, so a blank or untrimmed TAVRIN_ENV in the environment
  // cannot give a second, different answer.
  if (variable == "TAVRIN_ENV") return std::string(env_name);
  auto v = env.text(variable);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::string pick_endpoint(const os::Env& env, std::string_view env_name, std::string_view variable,
                          std::string_view prod, std::string_view uat, std::string_view local) {
  if (auto v = env.text(variable); v && !v->empty()) return *v;
  auto name = env_value(env, "TAVRIN_ENV", env_name);
  // The match is exact, so "prod" falls through to the local default and not to the production
  // host.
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

std::optional<Refusal> check_endpoint(std::string_view variable, std::string_view url, auth::endpoint::Kind kind) {
  const auto checked = auth::endpoint::check(url, kind);
  if (checked) return std::nullopt;
  const bool rest = kind == auth::endpoint::Kind::Rest;
  const auth::endpoint::Refused& why = checked.error();
  // This case has its own text because the address is well formed and only its scheme is at fault;
  // the general line below gives the parser's reason instead.
  if (why.why == auth::endpoint::Refused::Why::PlainToRemote) {
    return Refusal{fmt::format("[app] {} is a plain {}:// address to {} -- the session's credential would travel "
                               "unencrypted; use {}:// or a loopback host",
                               variable, rest ? "http" : "ws", base::log_safe(why.host, 200), rest ? "https" : "wss"),
                   1, RefusalChannel::Logged};
  }
  return Refusal{fmt::format("[app] {} {} is not a usable address ({}) -- use {}://host, or {}:// to a loopback host",
                             variable, auth::endpoint::for_log(url), why.reason, rest ? "https" : "wss",
                             rest ? "http" : "ws"),
                 1, RefusalChannel::Logged};
}

std::expected<Endpoints, Refusal> live_endpoints(const os::Env& env, std::string_view env_name) {
  // A variable that is set names the endpoint the user chose; one that cannot
  // be read is refused like any other unusable address, never replaced by
  // the environment's default (the credential would go to a service the
  // user did not name).
  for (const auto variable : {std::string_view("CHAT_URL"), std::string_view("REST_URL")}) {
    // `raw` sees the variable while `text` yields nothing for it. This must run before `chat_url`
    // and `rest_url`, because `pick_endpoint` cannot tell such a value from an unset one and would
    // use the default.
    if (env.raw(variable) && !env.text(variable)) {
      const bool rest = variable == "REST_URL";
      return std::unexpected(Refusal{
          fmt::format("[app] {} is set but is not valid UTF-8, so it is not a usable address -- use {}://host, or "
                      "{}:// to a loopback host",
                      variable, rest ? "https" : "wss", rest ? "http" : "ws"),
          1, RefusalChannel::Logged});
    }
  }
  Endpoints e{chat_url(env, env_name), rest_url(env, env_name), {}};
  // The chosen defaults pass through the same check as the user's own values. The first refusal
  // ends the start, so with two bad addresses only CHAT_URL is reported.
  if (auto r = check_endpoint("CHAT_URL", e.chat, auth::endpoint::Kind::Session)) return std::unexpected(std::move(*r));
  if (auto r = check_endpoint("REST_URL", e.rest, auth::endpoint::Kind::Rest)) return std::unexpected(std::move(*r));
  return e;
}

}  // namespace tavrin_client
