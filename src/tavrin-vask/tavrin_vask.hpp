#pragma once
// The live arm of the agent data store: the data slot's requests as tool
// calls to the data service, their replies read into the store's model, and
// the data channels that announce changes.
//
// The shell is shared by the frame thread (the data slot's requests, takes
// and the router's ingest), "ctl" pool threads (pumps) and REST workers (the
// notifier and `VaskMachine::decode_reply`). The frame thread never waits on
// a running pump: it takes only short queue and outbox locks.
//
// Never: resend a drop the server asked to confirm (the slot's user decides),
// hand a forgotten request's reply to the slot, log a confirm token, or log
// outside text unescaped.
//
//   tavrin-vask/wire.hpp     tool calls, reply and frame readers
//   tavrin-vask/machine.hpp  `VaskMachine`, requests, notices, jobs
//   tavrin-vask/shell.hpp    `VaskShell`
#include "tavrin-vask/machine.hpp"
#include "tavrin-vask/shell.hpp"
#include "tavrin-vask/wire.hpp"
