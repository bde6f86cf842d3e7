// libFuzzer target: the "app-path.txt" beside the program, read
// (`read_app_path`) and turned into the log folder (`log_folder_from`).
//
// The input is the file's bytes. A file up to the cap reads as exactly its
// bytes, a larger one not at all; the folder is "logs" or lies under the
// application-data folder and ends in "logs", with no empty piece between
// (a text of slashes alone gives the "logs" right under it);
// and the folder's own pieces, written as an app path, give the same folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "scratch_dir.hpp"
#include "tavrin-client/logging.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() { return fuzz_scratch::folder("app-path"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path file = folder() / "app-path.txt";
  fuzz_scratch::put(file, bytes);
  const auto text = tavrin_client::read_app_path(file);
  if (size > tavrin_client::kMaxAppPathBytes) {
    if (text) std::abort();
  } else if (!text || *text != bytes) {
    std::abort();
  }
  const fs::path app_data = "/data/local";
  const fs::path logs = tavrin_client::log_folder_from(text, app_data);
  if (logs == fs::path("logs")) return 0;
  if (logs.filename() != "logs") std::abort();
  // Compared piece by piece: ".." pieces are kept as written.
  auto it = logs.begin();
  for (auto a = app_data.begin(); a != app_data.end(); ++a, ++it)
    if (it == logs.end() || *it != *a) std::abort();
  std::string again;
  for (; it != logs.end(); ++it) {
    if (it->empty()) std::abort();
    if (std::next(it) == logs.end()) break;  // the "logs" itself
    // Between slashes, so that no white space at its ends is trimmed.
    again += '/';
    again += it->string();
  }
  again += '/';
  if (tavrin_client::log_folder_from(again, app_data) != logs) std::abort();
  return 0;
}
