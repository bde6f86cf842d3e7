#pragma once
// The service's wire records: what every frame and body the service sends
// reads into.
//
// Records are plain values that own their texts (except `PageWire`, whose
// event texts view the page body; see envelope.hpp). Readers are pure
// functions of their input: no state, no logging, any thread. A reading
// error yields no record; the caller decides what the failure costs (the
// event decoder prefixes it with the event type, the frame router records it
// as a diagnostic and drops the frame). Inbound input must never crash a
// reader, whatever its size or depth.
//
//   tavrin/kind_names.hpp  verbs, channel, session and node kinds, states,
//                          event sources
//   tavrin/records.hpp     payload, routing and session records and their
//                          readers from parsed values
//   tavrin/envelope.hpp    `NotificationWire`, `PageWire`, `HeldPage`, the
//                          event-type table and payload dispatch

#include "tavrin/envelope.hpp"
#include "tavrin/kind_names.hpp"
#include "tavrin/records.hpp"
