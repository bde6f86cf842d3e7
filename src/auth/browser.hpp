#pragma once
// Opening the service's sign-in address in the user's web browser.
//
// The address comes from the service, so it is opened only when it is an
// https address (or http to this machine), and it is handed to "xdg-open" as
// one element of an argument vector: no shell ever sees it. Anything else is
// left for the user to open by hand (the log line gives the address).
//
// Callable from any thread; may block while the opener starts.
#include <string_view>

namespace auth::session {

// Whether `address` may be opened automatically: "https://" followed by a
// host, or "http://" to 127.0.0.1, [::1] or localhost; no control
// characters or spaces anywhere.
bool is_browsable(std::string_view address);

// The default browser opener: starts "xdg-open {address}" and waits for it.
// On refusal or failure logs at warn "auth: failed to open browser -- sign
// in manually at {}: {}".
void open_in_browser(std::string_view address);

}  // namespace auth::session
