#pragma once
// The log target of the sign-in session: its connection, its browser hand-off
// and the credential it stores.
#include <string_view>

namespace auth {

inline constexpr std::string_view kSessionLogTarget = "auth::session";

}  // namespace auth
