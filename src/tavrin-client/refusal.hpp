#pragma once
// A refused start: the message and the exit code, decided by pure
// functions and carried out by `refuse` at the one place that may exit.
#include <string>

namespace tavrin_client {

enum class RefusalChannel {
  Logged,       // an error record under "tavrin_client" (fatal_exit)
  StderrOnly,   // written straight to standard error
};

struct Refusal {
  std::string message;
  int exit_code = 1;
  RefusalChannel channel = RefusalChannel::Logged;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// Carries the refusal out: logs it (fatal_exit) or writes it to standard
// error, then ends the process with its exit code.
[[noreturn]] void refuse(const Refusal& refusal);

}  // namespace tavrin_client
