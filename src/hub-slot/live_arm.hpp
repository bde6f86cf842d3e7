#pragma once
// The live arm of the hub shell as the application builds it and the
// hostings read it: `live_shell` (the one fed shell over the application's
// session), `attach` (the feed-index link), the refresh's live view with the
// selection's history page, and the intent drain's live pass.
//
// Frame thread only; the shell is held by the caller for each step.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub-slot/shell.hpp"
#include "hub/hub.hpp"

// Named here only: the arm's record (`LiveArm`, live_step.hpp), the pane
// the refresh reads (hub/pane.hpp) and the session's parts; the files that
// build the shell or read the arm include those headers themselves.
namespace auth {
class RestClient;
class SessionShared;
}  // namespace auth
namespace hub {
class HubPane;
}
namespace ui_shell {
class WorkerPool;
}

namespace hub_slot {

// The live shell: writes its one start-up line to standard error and
// returns a shell with the `Live` arm over a fresh `LiveHub`, empty
// bookkeeping, and otherwise empty like the mock shell. `local` is the
// account the hostings' mock fixtures are authored by.
std::shared_ptr<ShellCell> live_shell(std::shared_ptr<auth::SessionShared> session,
                                      std::shared_ptr<auth::RestClient> rest, hub::Account local,
                                      LineSink lines = stderr_line);

// Links the shell to the worker pool for feed-index builds under the job key
// "hub.feed-index#" and the next number of a process-wide counter (from 0),
// with a fresh mailbox and, on the live arm with a model, the model's
// current index. Any earlier link is dropped. Answers the key.
std::string attach(ShellCell& shell, ui_shell::WorkerPool pool);

// The live view for the pane's selection (the first rail row when it has
// none), then, while the connection is Ready, the selection's history page:
// each selection change asks one page (a channel selected again after
// another reads its history again), unless that page is still on its way;
// the selection staying where it is asks nothing, and id 0, an id past the
// table or an entry without a key asks nothing.
void live_refresh(LiveArm& arm, hub::HubPane& pane);

// The drain's live pass over the intents left after the host rows were
// taken; true when something changed.
bool live_drain_pass(HubShell& shell, LiveArm& arm, std::vector<hub::HubIntent> intents, std::uint64_t now);

}  // namespace hub_slot
