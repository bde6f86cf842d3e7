#pragma once
// The specialist prompt an Agent Creator launch fetches before its session
// can be configured, and the opening line of an Agent Creator review.
//
// The request is built on the frame thread; its reply is read on the REST
// worker by the request's finish step, which hands the frame thread one
// boxed `SpecialistPrompt`: the prompt, or the failure text the launch fails
// with. Pure apart from the finish step's boxing; never throws.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/rest.hpp"
#include "tavrin-hub/assistant.hpp"

namespace tavrin_hub {

// The prompt text, or the failure text.
using SpecialistPrompt = std::expected<std::string, std::string>;

namespace live {

// "/api/specialist-prompt", fetched with GET.
std::string_view specialist_prompt_path();
// specialist, mode, then targetSessionId only when there is one.
std::vector<std::pair<std::string, std::string>> specialist_prompt_query(std::string_view specialist,
                                                                        std::string_view mode,
                                                                        const std::optional<std::string>& target);
// A non-2xx status fails with "HTTP {status}: {message}" (a string "message"
// of a JSON object body) or "HTTP {status}"; a 2xx body must be a JSON
// object whose "prompt" is a string.
SpecialistPrompt parse_specialist_prompt(std::uint16_t status, std::string_view body);

// The GET of the request's prompt.
auth::RestRequest specialist_prompt_request(const AssistantRequest& request);

// The opening line of a review of `subject` (blank or absent: the general one).
std::string review_opening(std::optional<std::string_view> subject);

}  // namespace live
}  // namespace tavrin_hub
