#include "tavrin-client/studio_host.hpp"

#include <deque>

#include <fmt/format.h>

namespace tavrin_client {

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
    } else {
      say(fmt::format("[studio] a request of kind {} has no section of this build behind it; dropped", r.kind()));
    }
  }
  return true;
}

}  // namespace tavrin_client
