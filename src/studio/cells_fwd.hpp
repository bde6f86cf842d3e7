#pragma once
// The Studio's outbox and inbox as their holders name them: the cells and
// the functions that make them empty, without the requests' records
// (studio/cells.hpp), which only the files that push or read a request
// need. The application's record holds both cells this way.
#include <deque>
#include <memory>

namespace hub_slot {
template <class T>
class Cell;
}

namespace studio {

struct StudioRequest;
struct StudioInboxRequest;

using StudioOutbox = hub_slot::Cell<std::deque<StudioRequest>>;
using StudioInbox = hub_slot::Cell<std::deque<StudioInboxRequest>>;

// An empty outbox ("the studio outbox") and an empty inbox ("the Studio's
// inbox"), each in a cell of its own.
std::shared_ptr<StudioOutbox> make_outbox();
std::shared_ptr<StudioInbox> make_inbox();

}  // namespace studio
