#pragma once
// The application's side of the Studio's studio outbox: each pump takes the
// outbox whole and serves what it holds: each kind becomes the
// `AppRequest` of the same number on the request queue (review with AI 0,
// the shares 1 to 3, Open in Define 4, drop schema 5, CSV export 6, Show on
// dashboard 7, which the wire pump takes). A request whose asset id must be
// a number and is not one is dropped with a line.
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
