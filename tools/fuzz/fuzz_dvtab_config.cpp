// libFuzzer target: a data view tab's stored configuration
// (`dataview_tab::DvTab::read_config`, what the tab opens with, and
// `read_config_value`, the same reading of a parsed document, which the
// Wire listing's view list reads).
//
// The input is the configuration text. What is read must write a
// configuration that reads back to the same source with nothing left
// unread and nothing logged (so saving the dashboard keeps the tab as it
// opened); what is left unread is said in the log; and the view list's
// reading of the parsed document finds what the tab opens with.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dataview-tab/dvtab.hpp"
#include "json/reader.hpp"

namespace {

using dataview_tab::ConfigSnapshot;
using dataview_tab::DvTab;

bool same_source(const ConfigSnapshot& a, const ConfigSnapshot& b) {
  if (a.spec.has_value() != b.spec.has_value() || a.feed.has_value() != b.feed.has_value()) return false;
  if (a.spec && !(*a.spec == *b.spec)) return false;
  if (a.feed && (a.feed->first != b.feed->first || !(a.feed->second == b.feed->second))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const dataview_tab::ConfigReading read = DvTab::read_config(text);
  // One source at most, and only a source that read.
  if (read.snapshot.spec && read.snapshot.feed) std::abort();
  if (read.unread && read.lines.empty()) std::abort();
  if (read.snapshot.spec || read.snapshot.feed) {
    const auto written = DvTab::encode_config(read.snapshot);
    if (!written) std::abort();
    const dataview_tab::ConfigReading again = DvTab::read_config(*written);
    if (again.unread || !again.lines.empty() || !same_source(again.snapshot, read.snapshot)) std::abort();
  }
  if (auto doc = json::parse(text)) {
    // The view list reads the configuration from the parsed document: the
    // same source, and unread exactly when the tab's reading is.
    const dataview_tab::ConfigReading listed = DvTab::read_config_value(*doc);
    if (listed.unread != read.unread || !same_source(listed.snapshot, read.snapshot)) std::abort();
  }
  return 0;
}
