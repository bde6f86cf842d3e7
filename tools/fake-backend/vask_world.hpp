#pragma once
// The data store world of the loopback back-end: the vask tools on
// "POST /api/mcp" (vaskCatalog, vaskDescribe, vaskQuery, vaskExplain,
// vaskExecute with confirm tokens, vaskHistory, vaskDropSchema), answered by
// a mock data store over the client's own seed with the signed-in user as
// Owner, so that a live run shows what the mock arm shows. Each answer is
// the tool's payload text inside {"response":{"text":...}}; a store failure
// is the payload {"error":{"kind":...,"message":...}}. A request of another
// service on that path gets a 404.
#include "fake_backend.hpp"

namespace fake_backend {

void serve_vask_world(FakeBackend& backend);

}  // namespace fake_backend
