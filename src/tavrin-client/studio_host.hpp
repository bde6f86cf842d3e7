#pragma once
// The application's side of the Studio's studio outbox: each pump takes the
// outbox whole and serves what it holds. A feed to show on a dashboard
// (kind 7, the Wire section's row menu) becomes `AppRequest` 7 on the
// request queue, which the wire pump takes; the other kinds belong to the
// Define, Run and Data sections, which push nothing in this build.
//
// Frame thread only; the outbox cell is held for the exchange alone.
#include <functional>
#include <string_view>

#include "studio/cells.hpp"
#include "tavrin-client/app_requests.hpp"

namespace tavrin_client {

// Appends "Open in Define" on a data schema's asset number to the Studio's
// ask queue, the number written in decimal (the Studio resolves it through
// the asset slot to the node the world lists for it).
void queue_open_in_define(studio::StudioInbox& inbox, std::int64_t asset_id);

// Moves the outbox's requests onto `queue`; true when one was taken.
bool studio_outbox_step(studio::StudioOutbox& outbox, std::vector<AppRequest>& queue,
                        const std::function<void(std::string_view)>& say);

}  // namespace tavrin_client
