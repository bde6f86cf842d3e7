/*
 * Supplies the store tests with input and with a plain view of one result. Frames are parsed from
 * text files under the test data directory, and a missing file or malformed line throws, so that a
 * broken fixture cannot pass as an empty one. Event bodies are put together as JSON text.
 */
#include "support.hpp"

#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "json/writer.hpp"

namespace pipeline_test {

std::vector<tavrin::Frame> load_frames(std::string_view file_name) {
  const std::string path = std::string(TAVRIN_TEST_DATA_DIR) + "/" + std::string(file_name);
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<tavrin::Frame> out;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # are skipped, so a recording can carry notes.
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first tab, so later tabs stay in the body.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) throw std::runtime_error("frame line without a tab: " + line);
    out.push_back(tavrin::Frame{line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

std::string event_body(std::string_view channel, std::string_view type, std::string_view source,
                       std::string_view event_id, std::int64_t timestamp, std::string_view payload_members) {
  std::string ch;
  std::string src;
  std::string id;
  json::write_string(ch, channel);
  json::write_string(src, source);
  json::write_string(id, event_id);
  // The type is set between literal quotes without escaping, so it must be text that needs none.
  // The comma is written only when there are members to follow it.
  return fmt::format(R"({{"channelId":{},"event":{{"eventTypeId":"{}","routingDetails":{{"sourceId":{},"timestamp":{},"eventId":{}}}{}{}}}}})",
                     ch, type, src, timestamp, id, payload_members.empty() ? "" : ",", payload_members);
}

std::vector<std::string> diagnostics(const pipeline::ClientStore& store) {
  std::vector<std::string> out;
  for (const auto& [seq, d] : store.diagnostics.entries()) out.push_back(d.message);
  return out;
}

}  // namespace pipeline_test
