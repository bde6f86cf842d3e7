/*
 * Decodes a user-choice frame and turns it into one store change. A frame of a known type that
 * cannot be used becomes a diagnostic, so the caller gets an empty result only for a type not
 * handled here. The store is not touched; the caller applies the batch.
 */
#include "pipeline/user_choices.hpp"

#include <fmt/format.h>

#include "tavrin/user_choice.hpp"

namespace pipeline::scheduled {

std::optional<ChangeBatch> route_user_choice(std::string_view type, std::string_view body) {
  if (type == tavrin::scheduled::kUserChoiceRequest) {
    auto w = tavrin::read_user_choice_request(body);
    if (!w) return batch_of(DiagnosticNote{fmt::format("undecodable UserChoiceRequest: {}", w.error().display())});
    // The put is keyed by session, so a request without one has no place to go. A missing id and
    // an empty one are treated alike.
    if (!w->session_id || w->session_id->empty()) {
      return batch_of(DiagnosticNote{fmt::format(
          "UserChoiceRequest {} without a sessionId; dropped (the server call will time out)", w->correlation_id)});
    }
    // The closing 0 is the receive time, which is filled in when the batch is applied.
    UserChoiceEntry entry{std::move(w->correlation_id), w->expiration_epoch_millis, std::move(w->choice_description),
                          std::move(w->choices),        std::move(w->mcp_call),     std::move(w->payload),
                          0};
    return batch_of(UserChoicePut{std::move(*w->session_id), std::move(entry)});
  }
  if (type == tavrin::scheduled::kUserChoiceAnswered) {
    auto w = tavrin::read_answered(body);
    if (!w) {
      return batch_of(DiagnosticNote{fmt::format("undecodable tavrin:UserChoiceAnswered: {}", w.error().display())});
    }
    if (w->session_id.empty()) return batch_of(DiagnosticNote{"tavrin:UserChoiceAnswered without a sessionId; dropped"});
    return batch_of(UserChoiceGone{std::move(w->session_id)});
  }
  return std::nullopt;
}

}  // namespace pipeline::scheduled
