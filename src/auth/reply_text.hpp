#pragma once
// The one form in which a failed REST answer appears in a log line or a
// warning: what failed, never what the service wrote. A reply's body may
// hold a person's record (an identity reply carries the e-mail address), so
// a line names the status and the body's length, or the transport's own
// failure text; the reader that refused the body adds its error itself.
//
// Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

#include "auth/rest.hpp"

namespace auth {

// "HTTP 500, 23 bytes", "HTTP 200, 12 binary bytes", "transport: {text}"
// (the transport's text as it came: a log line puts the whole through
// `base::log_safe`, as every outside text); a redirect names where it
// pointed: "HTTP 302 to https://sso.example/login, 0 bytes".
std::string failure_text(const RestOutcome& outcome);

// A redirect's target as it may be shown: scheme, host and path, without
// the user part, the query and the fragment (a sign-in redirect carries
// tokens there), control characters escaped, at most 120 characters.
std::string shown_address(std::string_view location);
// What a redirect did, in a user's words: the client follows none, so the
// request was not carried out. "The server sent the request on to
// https://sso.example/login — a redirect this client does not follow.", or
// without a target "The server sent the request on elsewhere without saying
// where — a redirect this client does not follow."
std::string redirect_words(std::string_view location);
// The same for a reply with a 3xx status; none for any other outcome.
std::optional<std::string> redirect_words_of(const RestOutcome& outcome);

}  // namespace auth
