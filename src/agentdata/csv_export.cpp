/*
 * Passes the directory, the fixed export name and the text to os::write_private_file and returns
 * its result.
 */
#include "agentdata/csv_export.hpp"

#include "os/files.hpp"

namespace agentdata {

std::expected<std::filesystem::path, std::string> write_csv_export(const std::filesystem::path& dir,
                                                                   std::string_view text) {
  return os::write_private_file(dir, kCsvExportName, text);
}

}  // namespace agentdata
