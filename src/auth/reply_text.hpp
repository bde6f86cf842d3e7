#pragma once
// The one form in which a failed REST answer appears in a log line or a
// warning: what failed, never what the service wrote. A reply's body may
// hold a person's record (an identity reply carries the e-mail address), so
// a line names the status and the body's length, or the transport's own
// failure text; the reader that refused the body adds its error itself.
//
// Pure; any thread.
#include <string>

#include "auth/rest.hpp"

namespace auth {

// "HTTP 500, 23 bytes", "HTTP 200, 12 binary bytes", "transport: {text}"
// (the transport's text as it came: a log line puts the whole through
// `base::log_safe`, as every outside text).
std::string failure_text(const RestOutcome& outcome);

}  // namespace auth
