#pragma once
// The data view service client: what the client sends to the data service's
// tools for data views and how it reads what comes back.
//
// Everything goes to the service as REST tool calls; this component names
// the tools and unwraps their replies. The functions here are pure and keep
// no state, so they run on any thread: on the REST workers inside finish
// steps, and on the pumps of the machines that call the data service (the
// data view machine here, the data-store and agent machines elsewhere, which
// share `wire::decode_tool_reply` so its messages reach them unchanged).
//
// Never: throw on a reply (every problem becomes a `ToolReply::Failed`), or
// let a server text reach a log line unescaped.
//
//   tavrin-dataview/tools.hpp  `ToolSource`, `RequestKind`, `ToolReply`,
//                              `wire::tool_name`, `wire::decode_tool_reply`
#include "tavrin-dataview/tools.hpp"
