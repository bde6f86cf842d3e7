#pragma once
// The client's name and version as the banner and the service see them.
#include <string_view>

namespace tavrin_client {

inline constexpr std::string_view kAppName = "tavrin-client";
inline constexpr std::string_view kVersion = "0.2.2";
// The environment the build defaults to (the banner always shows it).
inline constexpr std::string_view kBuildDefaultEnv = "PROD";

}  // namespace tavrin_client
