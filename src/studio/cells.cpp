/*
 * Creates both cells here, where the request records held by their empty deques are complete
 * types.
 */
#include "studio/cells.hpp"

namespace studio {

std::shared_ptr<StudioOutbox> make_outbox() {
  return std::make_shared<StudioOutbox>("the studio outbox", std::deque<StudioRequest>{});
}

std::shared_ptr<StudioInbox> make_inbox() {
  return std::make_shared<StudioInbox>("the Studio's inbox", std::deque<StudioInboxRequest>{});
}

}  // namespace studio
