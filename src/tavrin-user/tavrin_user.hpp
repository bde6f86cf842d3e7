#pragma once
// The live user service: the directory, the signed-in user's record and the
// avatar tiles of the people the panes show.
//
// The application owns one `UserShell` and calls it only on the frame
// thread; it is not shared and has no machine lock. Its REST client's
// workers decode replies (`wire::decode_user_reply`) and its own thread,
// "tavrin-user-scale", cuts tiles out of the square photos. Those threads
// reach the shell only through the REST client, two channels and the wake
// slot.
//
// Never: block the frame thread (receives never wait, sends go to unbounded
// channels), fetch a person's photo twice in a session, or resample one
// (person, size) twice.
//
//   tavrin-user/wire.hpp     `UserOutcome`, `decode_user_reply`,
//                            `classify_reply`, `user_from_wire`
//   tavrin-user/machine.hpp  `UserMachine`, `UserEvent`, `ResampleJob`
//   tavrin-user/shell.hpp    `UserShell` and the resample worker
#include "tavrin-user/machine.hpp"
#include "tavrin-user/shell.hpp"
#include "tavrin-user/wire.hpp"
