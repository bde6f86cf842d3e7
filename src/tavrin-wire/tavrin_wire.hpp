#pragma once
// The live arm of the wire: what the wire shell sends to and reads from the
// service about signals and subscriptions.
//
// This component turns pushed event frames into fires, REST outcomes into
// bodies or failures, the schedule listing into the rows the signals pane
// shows, and the pane's requests into schedule requests; and it holds the
// live arm of `wire::WireService`: the `WireShell`, its `WireMachine` and
// the decode lane. The codec's functions are pure; the shell and machine
// own all state and run on the frame thread; frame decoding runs on the
// decode lane's workers and reply decoding on the REST workers, each on
// owned copies.
//
// Never: splice a server-supplied id raw into a REST path, let a server text
// reach a log line unescaped, or throw on bad inbound input (it becomes a
// value: a failure text, `NotAFire`, a `WireFailure`).
//
//   tavrin-wire/scheduled.hpp  the schedule listing, `ScheduledCall`,
//                              `NewSchedule` and the "/api/mcp/scheduled"
//                              requests
//   tavrin-wire/codec.hpp      `decode_feed_frame`, `extract_fire`,
//                              `decode_publication`, `classify_reply`,
//                              `shorten`, `schedule_row`, `signal_request`,
//                              `subscription_request`
//   tavrin-wire/machine.hpp    `WireMachine`: feeds, channel subscriptions,
//                              feed frames, schedules, REST jobs, history
//   tavrin-wire/shell.hpp      `WireShell`, the live `WireService`
//   tavrin-wire/lane.hpp       `DecodeLane`: pool jobs, mailbox, inline

#include "tavrin-wire/codec.hpp"
#include "tavrin-wire/lane.hpp"
#include "tavrin-wire/machine.hpp"
#include "tavrin-wire/scheduled.hpp"
#include "tavrin-wire/shell.hpp"
