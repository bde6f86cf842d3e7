/*
 * Carries requests between the Studio's cells and the application's request queue.
 * `studio_outbox_step` empties the outbox in one exchange, then converts each request in arrival
 * order, moving its strings into the matching `AppRequest`. Asset ids travel as text on the
 * Studio's side and as integers on the application's, so `asset_number` checks them on the way in
 * and `queue_open_in_define` writes them back as decimal.
 */
#include "tavrin-client/studio_host.hpp"

#include <charconv>
#include <deque>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/debug.hpp"

namespace tavrin_client {

namespace {

// An asset id of the catalogue or the library as the app requests carry it:
// decimal, the whole text.
std::optional<std::int64_t> asset_number(std::string_view text) {
  // `from_chars` stops at the first character it can't use, so the end pointer must reach the end
  // of the text: "12a" is refused though 12 was read. A minus sign is accepted, but a leading "+"
  // or space is not, and a value beyond 64 bits fails through `ec`.
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace

void queue_open_in_define(studio::StudioInbox& inbox, std::int64_t asset_id) {
  inbox.hold()->push_back({studio::StudioInboxRequest::OpenInDefine{std::to_string(asset_id)}});
}

bool studio_outbox_step(studio::StudioOutbox& outbox, std::vector<AppRequest>& queue,
                        const std::function<void(std::string_view)>& say) {
  // Checked before a list is made: an empty deque allocates its map.
  std::optional<std::deque<studio::StudioRequest>> held_requests;
  {
    // The inner scope ends the hold before the loop, so neither the conversions nor `say` run
    // while the outbox is held.
    auto held = outbox.hold();
    if (held->empty()) return false;
    // The swap leaves an empty deque behind; requests added after it wait for the next step.
    held_requests.emplace().swap(*held);
  }
  std::deque<studio::StudioRequest>& taken = *held_requests;
  for (studio::StudioRequest& r : taken) {
    if (auto* show = std::get_if<studio::StudioRequest::ShowOnDashboard>(&r.v)) {
      queue.push_back({AppRequest::ShowOnDashboard{std::move(show->channel), std::move(show->topic)}});
    } else if (auto* agent = std::get_if<studio::StudioRequest::ShareAgent>(&r.v)) {
      queue.push_back({AppRequest::ShareAgent{std::move(agent->agent_id), std::move(agent->agent_name)}});
    } else if (auto* asset = std::get_if<studio::StudioRequest::ShareAsset>(&r.v)) {
      // The Define section's share of a library asset, whose id is a decimal.
      const std::optional<std::int64_t> id = asset_number(asset->target);
      // Checked before anything is moved out of the request, since the message still needs its
      // title and target. `continue` drops this one request and the rest are still served.
      if (!id) {
        say(fmt::format("[studio] Share\xE2\x80\xA6 on {}: the asset id {} is not a number; dropped",
                        base::log_safe(asset->title, 200), base::log_safe(asset->target, 64)));
        continue;
      }
      queue.push_back({AppRequest::ShareResource{std::move(asset->kind_key), *id, std::move(asset->title),
                                                 std::move(asset->kind_name), std::move(asset->kind_icon)}});
    } else if (auto* review = std::get_if<studio::StudioRequest::ReviewAgent>(&r.v)) {
      // The Run section's review names the agent by its name; an id that is
      // not a number (the mock's "session:{n}") carries 0.
      queue.push_back({AppRequest::ReviewWithAi{asset_number(review->agent_id).value_or(0),
                                                std::move(review->agent_name)}});
    } else if (auto* schema = std::get_if<studio::StudioRequest::ShareSchema>(&r.v)) {
      const std::optional<std::int64_t> id = asset_number(schema->asset_id);
      if (!id) {
        say(fmt::format("[studio] Share\xE2\x80\xA6 on schema {}: the asset id {} is not a number; dropped",
                        base::log_safe(schema->schema, 200), base::log_safe(schema->asset_id, 64)));
        continue;
      }
      // The name and the id travel together; the id was parsed from `asset_id`, so moving `schema`
      // out does not affect it.
      queue.push_back({AppRequest::ShareSchema{std::move(schema->schema), *id}});
    } else if (auto* define = std::get_if<studio::StudioRequest::OpenSchemaInDefine>(&r.v)) {
      const std::optional<std::int64_t> id = asset_number(define->asset_id);
      if (!id) {
        say(fmt::format("[studio] Open in Define on schema {}: the asset id {} is not a number; dropped",
                        base::log_safe(define->schema, 200), base::log_safe(define->asset_id, 64)));
        continue;
      }
      queue.push_back({AppRequest::OpenInDefine{std::move(define->schema), *id}});
    } else if (auto* drop = std::get_if<studio::StudioRequest::DropSchema>(&r.v)) {
      queue.push_back({AppRequest::DropSchema{std::move(drop->schema)}});
    } else if (auto* csv = std::get_if<studio::StudioRequest::ExportCsv>(&r.v)) {
      queue.push_back({AppRequest::ExportCsv{std::move(csv->page)}});
    } else {
      // Reached by a kind that none of the branches above matches; it is reported by number and
      // queues nothing.
      say(fmt::format("[studio] a request of kind {} has no section of this build behind it; dropped", r.kind()));
    }
  }
  // True means the outbox held something, even if every request in it was dropped and `queue` is
  // unchanged.
  return true;
}

}  // namespace tavrin_client
