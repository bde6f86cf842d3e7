#pragma once
// REST path segments built from outside text.
//
// Every identifier the service hands us (channel ids, schedule ids, asset
// ids read as text, ...) that a path builder places into a REST path goes
// through `rest::path_segment`, so that it stays exactly one segment: a "/",
// "?", "#", "%" or space inside an id can never retarget the request, add a
// query or climb a level. Ids made of the unreserved characters (the common
// case) come out unchanged.
//
// Pure functions; any thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace auth::rest {

enum class SegmentError : std::uint8_t {
  Empty,       // "": the path would lose a level
  DotSegment,  // "." or "..": the path would name another resource
};

// The text percent-encoded as one path segment: the bytes A-Z, a-z, 0-9,
// "-", ".", "_" and "~" stay; every other byte (each byte of a multi-byte
// UTF-8 character included) becomes "%" and two upper-case hex digits.
// An empty text, "." and ".." are refused.
std::expected<std::string, SegmentError> path_segment(std::string_view text);

// The refusal as a short text for messages ("empty path segment", ...).
std::string_view segment_error_text(SegmentError e);

}  // namespace auth::rest
