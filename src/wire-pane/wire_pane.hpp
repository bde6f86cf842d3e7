#pragma once
// The signals and subscriptions pane: the user's view of the schedules that
// publish on channels (signals) and the data views published live or on a
// cron schedule (subscriptions), shown in the Studio's Wire section.
//
// Ownership and threads: the wire slot owns the `WireModel` and drives it
// through `adapter::run` once per wake; the Wire section owns the
// `WirePane`, which copies what it shows from the model's view each frame
// and hands the user's requests back as `WireOutcome` values. Everything
// runs on the frame thread and takes no lock.
//
// Never: call the wire service from the pane (only the adapter does), block
// the frame thread, or rebuild a part whose revision did not move.
//
//   wire-pane/records.hpp  `ChannelChoice`, `ViewChoice`, `PaneKey`, `WireOutcome`
//   wire-pane/model.hpp    `WireModel`, notices, intents, pending requests,
//                          row cells, the filter, the list grid's columns
//   wire-pane/adapter.hpp  `adapter::run`
//   wire-pane/common.hpp   field, label and avatar painters, colour rules
//   wire-pane/form.hpp     `FeedForm`, the create form
//   wire-pane/card.hpp     `DetailCard`, the subscription detail card
//   wire-pane/pane.hpp     `WirePane`

#include "wire-pane/adapter.hpp"
#include "wire-pane/card.hpp"
#include "wire-pane/common.hpp"
#include "wire-pane/form.hpp"
#include "wire-pane/model.hpp"
#include "wire-pane/pane.hpp"
#include "wire-pane/records.hpp"
