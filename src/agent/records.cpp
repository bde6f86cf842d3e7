/*
 * Maps error kinds and node statuses to fixed wording; only `Other` passes on text carried by the
 * error itself.
 */
#include "agent/records.hpp"

namespace agent {

std::string agent_error_text(const AgentError& error) {
    switch (error.kind) {
        case AgentError::Kind::Gone: return "no longer there";
        case AgentError::Kind::NotAuthorised: return "not authorised";
        case AgentError::Kind::Other: return error.text;
        case AgentError::Kind::Unreachable: return "the server could not be reached";
        case AgentError::Kind::Unsupported: return "not supported by this connection";
    }
    return error.text;
}

const char* node_status_text(NodeStatus status) {
    switch (status) {
        case NodeStatus::Success: return "Success";
        case NodeStatus::Failure: return "Failure";
        case NodeStatus::Running: return "Running";
        case NodeStatus::None: return "None";
    }
    // Reached only by a number cast to the enum that names no enumerator, such as 7; it reads as
    // no status.
    return "None";
}

}  // namespace agent
