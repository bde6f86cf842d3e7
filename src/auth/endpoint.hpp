#pragma once
// The service's addresses: the one parser every endpoint goes through (the
// start-up's check of CHAT_URL and REST_URL, and the session's connect), and
// the one form in which an address may appear in a log line.
//
// Parsing is libcurl's URL API, so what the start-up accepts is what the
// REST client's libcurl and the session's connect see. Both transports send
// the stored credential, so an address is usable only when it is of the form
// "scheme://host..." with a scheme of its kind (REST: https, or http to a
// loopback host; session: wss, or ws to a loopback host), with no blank or
// control character anywhere and a host. Anything else is refused whole,
// never repaired: a repaired address would not be the one the user gave.
//
// Pure functions, callable from any thread. Never: log an address other than
// through `for_log`, which drops user information and query values.
#include <cstdint>
#include <optional>
#include <expected>
#include <string>
#include <string_view>

namespace auth::endpoint {

// Which transport an address is for: it decides the schemes.
enum class Kind : std::uint8_t { Rest, Session };

struct Parts {
  std::string scheme;  // lower case: "https", "http", "wss" or "ws"
  std::string host;    // as libcurl reads it (an IPv6 literal in brackets)
  std::uint16_t port = 0;  // given, else the scheme's default (443 or 80)
  std::string target;  // path and query, "/" at least; no fragment
  bool has_user_info = false;
  bool loopback = false;
  bool tls() const { return scheme == "https" || scheme == "wss"; }
};

// Why an address is refused; `reason` is a phrase for the refusal line.
struct Refused {
  enum class Why : std::uint8_t { Malformed, NoScheme, OtherScheme, NoHost, PlainToRemote };
  Why why = Why::Malformed;
  std::string reason;
  std::string host;  // with `PlainToRemote`: the host named
};

// Reads `address` for `kind`: the form, the scheme, the host and the port.
std::expected<Parts, Refused> parse(std::string_view address, Kind kind);

// `parse`, and a plain scheme only to a loopback host (localhost,
// 127.0.0.0/8, [::1]); any other host is refused with `PlainToRemote`.
std::expected<Parts, Refused> check(std::string_view address, Kind kind);

// Whether `host` (as `Parts::host` holds it) is this machine: "localhost" in
// any letter case, a dotted IPv4 address 127.x.y.z, or "[::1]".
bool is_loopback_host(std::string_view host);

// `address` as a log line may show it: user information dropped, every
// query value shown as "…" (its name kept; an item without "=" is all
// value), a fragment as "#…", control characters escaped, at most 300 bytes
// of the address used. Text that does not parse as "scheme://..." also
// loses everything up to its last '@' and shows its authority as "…" (a
// password may hold '/', '?' or '#', so no authority can be placed in it).
std::string for_log(std::string_view address);

}  // namespace auth::endpoint
