#pragma once
// The live arm of the agent slot: deploy, pause, resume and hang up agent
// sessions, read their memory and payloads, list the sessions the user may
// see with what the user may do to each, and watch one session's channel.
//
// The shell is shared by the frame thread (the slot's operations, takes and
// the router's ingest), "ctl" pool threads (pumps) and REST workers (the
// notifier and `AgentMachine::decode`). The frame thread never waits on a
// running pump.
//
// Never: place a server id in a REST path other than as a path segment,
// skip a server call because of the client-side READ set, or log outside
// text unescaped.
//
//   tavrin-agent/wire.hpp     deploy call, reply readers, event summaries
//   tavrin-agent/machine.hpp  `AgentMachine`, requests, updates, jobs, watch
//   tavrin-agent/shell.hpp    `AgentShell`
#include "tavrin-agent/machine.hpp"
#include "tavrin-agent/shell.hpp"
#include "tavrin-agent/wire.hpp"
