/*
 * Builds the GET that asks for a specialist's prompt, reads its reply, and words the first line of
 * a review. Control runs from an AssistantRequest through the query builder into a RestRequest;
 * later the status and body go to the parser, which returns the prompt or a failure text. The
 * functions share no state, so the parser needs nothing from the request.
 */
#include "tavrin-hub/specialist.hpp"

#include <fmt/format.h>

#include "base/white_space.hpp"
#include "json/reader.hpp"

namespace tavrin_hub::live {

std::string_view specialist_prompt_path() { return "/api/specialist-prompt"; }

std::vector<std::pair<std::string, std::string>> specialist_prompt_query(std::string_view specialist,
                                                                        std::string_view mode,
                                                                        const std::optional<std::string>& target) {
  std::vector<std::pair<std::string, std::string>> q;
  q.emplace_back("specialist", std::string(specialist));
  q.emplace_back("mode", std::string(mode));
  // An engaged but empty target is still sent, as an empty value; only nullopt leaves the key out.
  if (target) q.emplace_back("targetSessionId", *target);
  return q;
}

SpecialistPrompt parse_specialist_prompt(std::uint16_t status, std::string_view body) {
  if (status < 200 || status > 299) {
    // A body that does not parse, or has no string message, falls through to the bare status, so
    // the HTTP code is reported in either case.
    if (auto doc = json::parse(body); doc && doc->is_object()) {
      if (const json::Value* m = doc->get("message"); m != nullptr && m->if_string() != nullptr)
        return std::unexpected(fmt::format("HTTP {}: {}", status, *m->if_string()));
    }
    return std::unexpected(fmt::format("HTTP {}", status));
  }
  auto doc = json::parse(body);
  if (!doc) return std::unexpected("undecodable specialist prompt: " + doc.error().display());
  if (doc->is_object()) {
    if (const json::Value* p = doc->get("prompt"); p != nullptr && p->if_string() != nullptr)
      return *p->if_string();
  }
  return std::unexpected(std::string("the specialist-prompt reply carried no 'prompt' text"));
}

auth::RestRequest specialist_prompt_request(const AssistantRequest& request) {
  auth::RestRequest r;
  r.path = std::string(specialist_prompt_path());
  r.query = specialist_prompt_query(request.specialist, request.mode, request.target_session_id);
  r.method = auth::RestMethod::Get;
  return r;
}

std::string review_opening(std::optional<std::string_view> subject) {
  // Trimming only decides whether the subject is blank; the text is quoted with its own outer
  // spaces.
  if (subject && !base::trim_white_space(*subject).empty())
    return fmt::format(
        "Looking at “{}” — tell me what you'd like to change, or what it's doing that you didn't expect, and "
        "I'll look into it.",
        *subject);
  return "Hi — tell me what you'd like to change about this agent, or what it's doing that you didn't expect, and "
         "I'll look into it.";
}

}  // namespace tavrin_hub::live
