#pragma once
// What the two assistant windows ("Vezevuru RA" for the orchestrator,
// "Agent Creator") ask of the shared hub shell: the status line above their
// conversation, and starting or restarting the conversation. The live arm
// answers from the live hub's assistant sessions; on the mock arm the only
// conversation is the scripted counterpart in channel 9001, which belongs
// to the orchestrator.
//
// Frame thread only; each call holds the shell for its own step.
#include <cstdint>
#include <optional>
#include <string>

#include "hub-slot/shell.hpp"
#include "tavrin-hub/assistant.hpp"

namespace hub_slot {

// The status text, none when nothing is to be shown. A launch that failed
// reads in a user's words what failed (`tavrin_hub::failure_words`).
std::optional<std::string> assistant_status_line(ShellCell& shell, tavrin_hub::Assistant kind);

// The launch of the kind's conversation failed and may be asked again
// (`start_assistant` without restart): the window offers Retry. The
// failure's own message, for the log, with it.
std::optional<std::string> assistant_failure(ShellCell& shell, tavrin_hub::Assistant kind);

// Whether the kind can have a conversation on the shell's arm at all (the
// mock feed has none for the Agent Creator).
bool assistant_available(ShellCell& shell, tavrin_hub::Assistant kind);

// Starts the kind's conversation (`restart`: a new one even when one runs).
// On the mock arm true for the orchestrator, false for the Agent Creator.
bool start_assistant(ShellCell& shell, tavrin_hub::Assistant kind, const tavrin_hub::AssistantProfile& profile,
                     tavrin_hub::AssistantLaunch launch, std::optional<std::string> opening, std::uint64_t now,
                     bool restart);

}  // namespace hub_slot
