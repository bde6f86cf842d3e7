#pragma once
// The environment name as a folder name.
//
// The decided environment name (TAVRIN_ENV, else the build default) becomes
// the folder "TAVRIN_{name}" under the local application-data folder, which
// holds the credential and the dashboards in every mode. So it may hold only
// A-Z, a-z, 0-9, '_' and '-', and must leave room for the prefix within one
// folder name. Pure; the boot refuses the start with the answer.
#include <cstddef>
#include <optional>
#include <string_view>

#include "tavrin-client/refusal.hpp"

namespace tavrin_client {

// "TAVRIN_" plus the name must fit one folder name (255 bytes).
inline constexpr std::size_t kMaxEnvNameBytes = 255 - 7;

// Nothing for a usable name; else the refusal (exit 1, logged) that quotes
// the name escaped and says what is wrong with it: the first character that
// may not appear, or its length.
std::optional<Refusal> env_name_refusal(std::string_view name);

}  // namespace tavrin_client
