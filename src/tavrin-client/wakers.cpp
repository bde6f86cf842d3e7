/*
 * Wraps the event loop's proxy in a callable that owns it and passes on send_event's result.
 */
#include "tavrin-client/wakers.hpp"

namespace tavrin_client {

EventPost post_through(window_loop::EventProxy proxy) {
  return [proxy = std::move(proxy)](std::uint64_t kind, std::uint64_t payload) {
    return proxy.send_event(kind, payload);
  };
}

}  // namespace tavrin_client
