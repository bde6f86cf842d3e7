// The four reply decoders: the status rules and error texts around the
// readers of history pages, grant lists, asset listings and specialist
// prompts.
#include "hub-slot/decoders.hpp"

#include <fmt/format.h>

#include <utility>

#include "auth/reply_text.hpp"
#include "tavrin/history.hpp"

namespace hub_slot {
namespace {

// Runs the shared three steps: a non-`Reply` outcome and a status outside
// [lo, hi] become error texts; otherwise `read` decodes (status, body).
template <class Result, class Read>
auth::FinishStep decoder(std::uint16_t lo, std::uint16_t hi, Read read) {
  return [lo, hi, read = std::move(read)](auth::RestOutcome outcome) mutable -> std::optional<auth::Payload> {
    Result result{std::unexpected(std::string())};
    auto* reply = std::get_if<auth::outcome::Reply>(&outcome);
    if (reply == nullptr) {
      // The transport's text, or the status and length of a binary answer:
      // what an answer held never reaches a log line.
      result.value = std::unexpected(auth::failure_text(outcome));
    } else if (reply->status < lo || reply->status > hi) {
      result.value = std::unexpected(fmt::format("HTTP {}", reply->status));
    } else {
      result.value = read(reply->status, std::move(reply->body));
    }
    return auth::Payload::of(std::move(result));
  };
}

}  // namespace

auth::FinishStep decode_history_page(std::string channel_id) {
  return decoder<HistoryPageResult>(
      200, 200,
      [id = std::move(channel_id)](std::uint16_t,
                                   std::string body) -> std::expected<std::vector<kernel::ReadFrame>, std::string> {
        std::expected<std::vector<tavrin::Frame>, std::string> frames = tavrin::history::decode_page(body, id);
        if (!frames) return std::unexpected(std::move(frames.error()));
        std::vector<kernel::ReadFrame> out;
        out.reserve(frames->size());
        std::size_t malformed = 0;
        std::string first_error;
        for (tavrin::Frame& frame : *frames) {
          tavrin::DecodeOutcome event = tavrin::decode_event(frame.type, frame.body);
          if (const auto* bad = std::get_if<tavrin::Malformed>(&event)) {
            if (malformed++ == 0) first_error = bad->message;
          }
          out.push_back(kernel::ReadFrame{std::move(frame), nullptr, std::move(event)});
        }
        if (!out.empty() && malformed == out.size())
          return std::unexpected(fmt::format("none of the page's {} events reads (the first: {})", out.size(),
                                             first_error));
        return out;
      });
}

auth::FinishStep decode_grants() {
  return decoder<GrantsResult>(200, 299,
                               [](std::uint16_t, std::string body) { return tavrin::asset::decode_grant_list(body); });
}

auth::FinishStep decode_asset_listing() {
  return decoder<AssetListingResult>(
      200, 299, [](std::uint16_t, std::string body) { return tavrin::asset::decode_asset_listing(body); });
}

auth::FinishStep decode_specialist_prompt() {
  return decoder<SpecialistPromptResult>(0, 0xFFFF, [](std::uint16_t status, std::string body) {
    return tavrin_hub::live::parse_specialist_prompt(status, body);
  });
}

}  // namespace hub_slot
