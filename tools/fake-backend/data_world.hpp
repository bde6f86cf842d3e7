#pragma once
// The data view world of the loopback back-end: the dashboard world's panes
// given the views the client's mock corpus gives its dashboards (each
// pane's "componentProperties" entry carries a "dataViewSpec": positions by
// strategy, or daily P&L over the last five days), and the data view
// service's "Keld:dataview:" tools on "POST /api/mcp": "requestData"
// answered by the client's own mock data engine over its fixtures, so a
// live start shows the same kind of rows as a mock one, and the catalogue
// tools ("availableTypes", "availableProperties", "availableFields",
// "availableRoles", "defaultDataViewSpecs") from the same fixtures' catalogue
// (the catalogue warm-up asks for the types). A catalogue call for a data
// type the fixtures do not hold, or without its "requestBody" members, is
// the tool's own failure ("failed" in the envelope); another tool on that
// path, or a body that does not read, gets a 404 with a "message".
//
// An answer is the data service's document in the tool envelope
// {"response":{"text":...}}: a tree (columns, and a root whose groups are
// "children" members and whose rows are "leaves"), or the engine's refusal
// in "errors" and "metadata". The world serves trees only: a pivoting view
// is refused in "errors".
//
// Threads: answers run on the connections' threads; the engine is behind a
// mutex.
#include <string>

#include "dataview/reply.hpp"
#include "dataview/spec.hpp"
#include "fake_backend.hpp"

namespace fake_backend {

// `world` with a view in every pane its table names (by instance id);
// panes it does not name keep no view.
DashboardWorld with_pane_views(DashboardWorld world);
// Routes the tool path; `today` (YYYYMMDD) dates the engine's fixtures.
void serve_data_world(FakeBackend& backend, std::string today);
// The service's document for `result` of a request for `spec`.
std::string data_response_text(const dataview::DataResult& result, const dataview::DataViewSpec& spec);

}  // namespace fake_backend
