#include "auth/endpoint.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <charconv>
#include <memory>
#include <optional>

#include "base/debug.hpp"

namespace auth::endpoint {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// One part of a parsed URL; nothing when the URL has none.
std::optional<std::string> part(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Refused refused(Refused::Why why, std::string reason) { return Refused{why, std::move(reason)}; }

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (lower(host) == "localhost" || host == "[::1]") return true;
  // Dotted IPv4 with 127 as its first octet.
  int parts = 0;
  std::size_t start = 0;
  unsigned first = 0;
  while (start <= host.size()) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view p = host.substr(start, dot - start);
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    if (p.empty() || p.size() > 3 || ec != std::errc{} || end != p.data() + p.size() || v > 255) return false;
    if (parts == 0) first = v;
    ++parts;
    start = dot + 1;
  }
  return parts == 4 && first == 127;
}

std::expected<Parts, Refused> parse(std::string_view address, Kind kind) {
  using Why = Refused::Why;
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return std::unexpected(refused(Why::Malformed, "it holds a blank or a control character"));
  }
  // The scheme must be written out, followed by exactly "//" and a host:
  // libcurl reads "http:/host" and "http:///host" as "http://host", and a
  // text without a scheme would be taken for plain http.
  const std::size_t colon = address.find(':');
  const std::size_t first_delim = address.find_first_of("/?#@");
  if (colon == std::string_view::npos || colon == 0 || (first_delim != std::string_view::npos && first_delim < colon))
    return std::unexpected(refused(Why::NoScheme, "it names no scheme"));
  const std::string scheme = lower(address.substr(0, colon));
  const bool rest = kind == Kind::Rest;
  const std::string_view secure = rest ? "https" : "wss";
  const std::string_view plain = rest ? "http" : "ws";
  if (scheme != secure && scheme != plain)
    return std::unexpected(refused(Why::OtherScheme, fmt::format("the scheme {}: is not {}: or {}:",
                                                                 base::log_safe(scheme, 40), secure, plain)));
  const std::string_view after = address.substr(colon + 1);
  if (!after.starts_with("//") || after.starts_with("///"))
    return std::unexpected(refused(Why::Malformed, fmt::format("it is not of the form {}://host", scheme)));

  Url url(curl_url());
  if (!url) return std::unexpected(refused(Why::Malformed, "out of memory"));
  const std::string text(address);
  // ws and wss are not schemes this libcurl speaks; the generic syntax reads
  // them the same way.
  const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc == CURLUE_NO_HOST) return std::unexpected(refused(Why::NoHost, "it names no host"));
  if (rc != CURLUE_OK) return std::unexpected(refused(Why::Malformed, curl_url_strerror(rc)));

  Parts p;
  p.scheme = scheme;
  p.host = part(url.get(), CURLUPART_HOST).value_or("");
  if (p.host.empty() || p.host == "[]") return std::unexpected(refused(Why::NoHost, "it names no host"));
  p.has_user_info = part(url.get(), CURLUPART_USER).has_value() || part(url.get(), CURLUPART_PASSWORD).has_value();
  if (auto port = part(url.get(), CURLUPART_PORT)) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), v);
    if (ec != std::errc{} || end != port->data() + port->size() || v == 0 || v > 65535)
      return std::unexpected(refused(Why::Malformed, "its port is not a number from 1 to 65535"));
    p.port = static_cast<std::uint16_t>(v);
  } else {
    p.port = p.tls() ? 443 : 80;
  }
  p.target = part(url.get(), CURLUPART_PATH).value_or("/");
  if (p.target.empty()) p.target = "/";
  if (auto query = part(url.get(), CURLUPART_QUERY)) p.target += "?" + *query;
  p.loopback = is_loopback_host(p.host);
  return p;
}

std::expected<Parts, Refused> check(std::string_view address, Kind kind) {
  auto p = parse(address, kind);
  if (p && !p->tls() && !p->loopback) {
    Refused r{Refused::Why::PlainToRemote,
              fmt::format("a plain {}:// address to a host other than this machine", p->scheme), p->host};
    return std::unexpected(std::move(r));
  }
  return p;
}

namespace {

// Whether libcurl reads `address` as "scheme://authority...": then the
// authority ends where libcurl ends it, at the first '/', '?' or '#'.
bool parses_as_url(std::string_view address) {
  Url url(curl_url());
  if (!url) return false;
  const std::string text(address);
  return curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

// The length of a leading "scheme:" (0 for none).
std::size_t scheme_prefix(std::string_view a) {
  std::size_t i = 0;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (a.empty() || !alpha(a[0])) return 0;
  while (i < a.size() && (alpha(a[i]) || digit(a[i]) || a[i] == '+' || a[i] == '-' || a[i] == '.')) ++i;
  if (i == a.size() || a[i] != ':') return 0;
  return i + 1;
}

}  // namespace

std::string for_log(std::string_view address) {
  constexpr std::size_t kMaxBytes = 300;
  std::string_view a = address;
  std::string out;
  out.reserve(std::min(a.size(), kMaxBytes) + 16);
  // Scheme and slashes, kept.
  std::size_t pos = scheme_prefix(a);
  const bool parsed = pos > 0 && a.substr(pos).starts_with("//") && parses_as_url(a);
  if (parsed) {
    pos += 2;
  } else {
    while (pos > 0 && pos < a.size() && a[pos] == '/') ++pos;
  }
  out.append(a.substr(0, pos));
  std::size_t auth_end = 0;
  if (parsed) {
    // The authority as libcurl reads it, without its user information
    // (everything up to its last '@').
    auth_end = std::min(a.find_first_of("/?#", pos), a.size());
    std::string_view authority = a.substr(pos, auth_end - pos);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    out.append(authority);
  } else {
    // Text that does not parse has no authority anyone can place: a
    // password may hold '/', '?' or '#'. Everything up to the last '@' goes
    // (it may all be user information), and what stands where the
    // authority would is shown as "…".
    if (const std::size_t at = a.rfind('@'); at != std::string_view::npos && at >= pos) pos = at + 1;
    auth_end = std::min(a.find_first_of("/?#", pos), a.size());
    out.append("\xE2\x80\xA6");
  }
  // Path, kept.
  const std::size_t path_end = std::min(a.find_first_of("?#", auth_end), a.size());
  out.append(a.substr(auth_end, path_end - auth_end));
  // Query: names kept, values hidden.
  std::size_t frag = std::min(a.find('#', path_end), a.size());
  if (path_end < a.size() && a[path_end] == '?') {
    out.push_back('?');
    std::string_view query = a.substr(path_end + 1, frag - path_end - 1);
    bool first = true;
    while (true) {
      const std::size_t amp = std::min(query.find('&'), query.size());
      const std::string_view item = query.substr(0, amp);
      if (!first) out.push_back('&');
      first = false;
      if (const std::size_t eq = item.find('='); eq != std::string_view::npos) {
        out.append(item.substr(0, eq + 1));
        out.append("\xE2\x80\xA6");
      } else if (!item.empty()) {
        out.append("\xE2\x80\xA6");
      }
      if (amp == query.size()) break;
      query.remove_prefix(amp + 1);
    }
  }
  if (frag < a.size()) out.append("#\xE2\x80\xA6");
  return base::log_safe(out, kMaxBytes);
}

}  // namespace auth::endpoint
