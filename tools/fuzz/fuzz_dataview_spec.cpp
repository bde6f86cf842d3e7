// libFuzzer target: the data view specification reader.
//
// The input is read as a view specification (from the text, and from the
// document the text parses to), as a tab's personal view state and as a
// presentation. Nothing may crash, hang or recurse without bound; a spec read
// from text must also read from the parsed document, and what is read must
// write text that reads back to an equal value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dataview/spec.hpp"
#include "json/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto from_text = dataview::DataViewSpec::from_str(text);
  auto doc = json::parse(text);
  if (doc) {
    auto from_doc = dataview::DataViewSpec::from_value(json::Value(*doc));
    // The text road sees repeated members and the document road does not,
    // so only this direction holds.
    if (from_text && !from_doc) std::abort();
    (void)dataview::Presentation::read(json::Value(*doc));
  }
  // What is read writes a text that reads back to the same value: equality,
  // not just "it reads".
  if (from_text) {
    std::string written;
    from_text->write_text(written);
    auto again = dataview::DataViewSpec::from_str(written);
    if (!again || !(*again == *from_text)) std::abort();
  }
  if (auto state = dataview::DataViewViewState::read_json(text)) {
    std::string written;
    state->write_json(written);
    auto again = dataview::DataViewViewState::read_json(written);
    if (!again || !(*again == *state)) std::abort();
  }
  return 0;
}
