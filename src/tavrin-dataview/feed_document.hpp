#pragma once
// The rows of one published data document, as the wire carries them (the
// wire declares the type and only passes it on; the data view layer gives it
// its content). Made once by the decoder and then shared read-only.
#include <string>
#include <vector>

#include "dataview/reply.hpp"

namespace wire {

struct FeedDocument {
  dataview::Rows rows;
};

}  // namespace wire
