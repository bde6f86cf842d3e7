#pragma once
// The data view service client: what the client sends to the data service's
// tools for data views, how it reads what comes back, and the capture and
// replay of those answers.
//
// Everything goes to the service as REST tool calls. The data view machine
// is owned by its pump's thread and takes no locks; data and values replies
// are decoded on the REST workers by finish steps that own copies of what
// they need, so the pump only files finished rows. The capture store has one
// writer thread ("capture-writer"), the replay store one worker
// ("dataview-replay"); both talk to their callers through channels. The
// decoders here are pure and run on any thread: the data-store and agent
// machines share `wire::decode_tool_reply`, the wire client and the
// inspector `wire::decode_document`.
//
// Never: throw on a reply (every problem becomes a failed result naming it),
// let a server text reach a log line unescaped, or leave a request without
// an answer.
//
//   tavrin-dataview/tools.hpp     `ToolSource`, `RequestKind`, `ToolReply`,
//                                 `wire::tool_name`, `wire::decode_tool_reply`
//   tavrin-dataview/params.hpp    `wire::tool_call`, `wire::request_body`,
//                                 `wire::fields_parameters`, `wire::values_spec`
//   tavrin-dataview/records.hpp   `DataServiceResponseDto` and its documents
//   tavrin-dataview/rows.hpp      `wire::decode_data_response`,
//                                 `wire::decode_document`, `wire::ranked_keys`
//   tavrin-dataview/catalogue_records.hpp  `wire::decode_types`, `_roles`,
//                                 `_properties`, `_fields`, `_defaults`
//   tavrin-dataview/machine.hpp   `DataViewMachine`, `RestSubmitter`
//   tavrin-dataview/capture.hpp   `CaptureStore`, `CaptureBudget`, `spec_text`
//   tavrin-dataview/replay.hpp    `ReplayMachine`, `ReplayIndex`
#include "tavrin-dataview/capture.hpp"
#include "tavrin-dataview/catalogue_records.hpp"
#include "tavrin-dataview/machine.hpp"
#include "tavrin-dataview/params.hpp"
#include "tavrin-dataview/records.hpp"
#include "tavrin-dataview/replay.hpp"
#include "tavrin-dataview/rows.hpp"
#include "tavrin-dataview/tools.hpp"
