#pragma once
// The shared log capture of base/testing, under this suite's namespace.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"
#include "base/testing/log_capture.hpp"

namespace tavrin_dataview {

using LogCapture = base_testing::LogCapture;

}  // namespace tavrin_dataview
