#pragma once
// Signals and subscriptions as both wire back ends see them.
//
// A subscription publishes a data view on a channel and topic, live, once or
// on a cron schedule; a signal is a scheduled request that publishes no data
// view. This component holds what the live wire shell and the mock wire have
// in common: the records they exchange with the wire slot and the slot's
// interface to them, the cron outline check and English description, and the
// texts the signals pane shows for triggers and view shapes.
//
// Threads: the records are plain values owned by their holder (a fire's
// document alone is shared, read-only); the service interface is driven on
// the frame thread only; cron and describe helpers are pure.
//
// Never: evaluate a cron expression (next fire times come from the service or
// the mock), or block a `WireService` call on the network.
//
//   wire/records.hpp      `FeedAddress`, `Trigger`, `ScheduleStatus`,
//                         `WireSchedule`, `FeedFire`, `LandedItem`,
//                         `LinkState`, `WireFailure`, `WireEvent`,
//                         `NewSignal`, `NewSubscription`
//   wire/service.hpp      `WireService`
//   wire/cron.hpp         `cron::parse`, `cron::describe`
//   wire/describe.hpp     `describe::trigger_text`, `shape_text`,
//                         `channel_signals`
//   wire/mock.hpp         `MockWire`, the mock mode's back end

#include "wire/cron.hpp"
#include "wire/describe.hpp"
#include "wire/mock.hpp"
#include "wire/records.hpp"
#include "wire/service.hpp"
