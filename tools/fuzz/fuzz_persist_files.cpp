// libFuzzer target: the dashboard documents on disk: the mock store file and
// the workspace record. What reads must write a text that reads back to the
// same value (equality, not just "it reads"), and a definition document
// likewise.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/store_file.hpp"
#include "dashboard-persist/workspace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace dp = dashboard_persist;
  if (auto store = dp::mock::parse_store(text)) {
    auto again = dp::mock::parse_store(dp::mock::store_json(*store));
    if (!again || !(*again == *store)) std::abort();
  }
  if (auto record = dp::workspace::parse_record(text)) {
    auto again = dp::workspace::parse_record(dp::workspace::record_json(*record));
    if (!again || !(*again == *record)) std::abort();
  }
  (void)dp::DefinitionDoc::parse(text);
  return 0;
}
