#include "tavrin-client/studio_host.hpp"

#include <charconv>
#include <deque>
#include <string>

#include <fmt/format.h>

#include "base/debug.hpp"

namespace tavrin_client {

void queue_open_in_define(studio::StudioInbox& inbox, std::int64_t asset_id) {
  inbox.hold()->push_back({studio::StudioInboxRequest::OpenInDefine{std::to_string(asset_id)}});
}

bool studio_outbox_step(studio::StudioOutbox& outbox, std::vector<AppRequest>& queue,
                        const std::function<void(std::string_view)>& say) {
  std::deque<studio::StudioRequest> taken;
  {
    auto held = outbox.hold();
    if (held->empty()) return false;
    taken.swap(*held);
  }
  for (studio::StudioRequest& r : taken) {
    if (auto* show = std::get_if<studio::StudioRequest::ShowOnDashboard>(&r.v)) {
      queue.push_back({AppRequest::ShowOnDashboard{std::move(show->channel), std::move(show->topic)}});
    } else if (auto* agent = std::get_if<studio::StudioRequest::ShareAgent>(&r.v)) {
      queue.push_back({AppRequest::ShareAgent{std::move(agent->agent_id), std::move(agent->agent_name)}});
    } else if (auto* asset = std::get_if<studio::StudioRequest::ShareAsset>(&r.v)) {
      // The Define section's share of a library asset, whose id is a decimal.
      std::int64_t id = 0;
      const std::string& t = asset->target;
      const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
      if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) {
        say(fmt::format("[studio] Share\xE2\x80\xA6 on {}: the asset id {} is not a number; dropped",
                        base::log_safe(asset->title, 200), base::log_safe(t, 64)));
        continue;
      }
      queue.push_back({AppRequest::ShareResource{std::move(asset->kind_key), id, std::move(asset->title),
                                                 std::move(asset->kind_name), std::move(asset->kind_icon)}});
    } else {
      say(fmt::format("[studio] a request of kind {} has no section of this build behind it; dropped", r.kind()));
    }
  }
  return true;
}

}  // namespace tavrin_client
