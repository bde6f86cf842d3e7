// libFuzzer target: the replay corpus reader (`ReplayIndex::build`) over a
// capture directory made from the input, and the captured documents it
// serves.
//
// The input is cut at U+001E (record separator) into a data capture's spec
// text and document, and a discovery capture's key text and document; each
// is written where a capture store puts it. The index must open or fail with
// a message; every data entry's document is decoded as a replay answers it.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_dir.hpp"
#include "tavrin-dataview/replay.hpp"
#include "tavrin-dataview/rows.hpp"

namespace {

namespace fs = std::filesystem;

// The capture directory, with its two folders.
const fs::path& root() {
  static const fs::path& dir = [] () -> const fs::path& {
    const fs::path& made = fuzz_scratch::folder("replay");
    fs::create_directories(made / "data");
    fs::create_directories(made / "discovery");
    return made;
  }();
  return dir;
}

using fuzz_scratch::put;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (parts.size() < 3) {
    const std::size_t cut = text.find('\x1e', start);
    if (cut == std::string_view::npos) break;
    parts.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  parts.push_back(text.substr(start));
  parts.resize(4);

  const fs::path& r = root();
  put(r / "data" / "0000000001.spec.json", parts[0]);
  put(r / "data" / "0000000001.json", parts[1]);
  put(r / "discovery" / "types-00001.key.json", parts[2]);
  put(r / "discovery" / "types-00001.json", parts[3]);

  auto index = tavrin_dataview::ReplayIndex::build(r);
  if (!index) {
    if (index.error().empty()) std::abort();
    return 0;
  }
  for (const auto& [spec_text, entry] : index->data) {
    std::ifstream in(entry.document, std::ios::binary);
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    (void)tavrin_dataview::wire::decode_document(doc);
    (void)tavrin_dataview::wire::decode_data_response(doc, 1);
  }
  return 0;
}
