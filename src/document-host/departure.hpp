#pragma once
// A dashboard whose card left the viewer, handed to the host with its
// entry: the host reconciles its last state and, when closing it would lose
// work, queues the same question a quit asks. The application keeps the
// entry on screen for the host (in its reconcile) while `asks_about`
// answers true, so an answer of Save still finds the dashboard's state.
// Frame thread only.
#include <cstdint>

#include "document-host/persist_host.hpp"
#include "document-host/screen.hpp"

namespace document_host {

// Reconciles `entry` (forced) and queues its unsaved-changes question when
// it has unsaved work; true when the host now asks about it.
bool depart_dashboard(PersistHost& host, const ScreenEntry& entry);

// The host has a question queued or open about dashboard `key`, or a write
// for it in flight.
bool asks_about(PersistHost& host, std::uint64_t key);

}  // namespace document_host
