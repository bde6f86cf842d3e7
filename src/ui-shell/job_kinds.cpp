/*
 * Builds the lane key of a dashboard's preview cut and carries the CSV export from queue to disk.
 * The submitter queues a job that renders the rows on a worker and passes the text to the writer,
 * which reports the outcome on standard error; the job ignores the line it returns.
 */
#include "ui-shell/job_kinds.hpp"

#include "os/files.hpp"

namespace ui_shell::jobs {

std::string cut_lane(std::string_view dashboard_id) { return fmt::format("cut:{}", dashboard_id); }

std::string export_csv(std::string_view csv, std::string_view file_name, const os::Env& env) {
  // One plain name inside the export folder, whatever the asked name holds.
  const std::string name = os::safe_path_segment(file_name);
  std::string line;
  auto dir = os::private_export_dir(env);
  // Without a folder nothing is written, so this line can name just the cleaned file name; a
  // failed write names the full path.
  if (!dir) {
    line = fmt::format("[data] CSV export to {} failed: {}\n", name, dir.error());
  } else if (auto written = os::write_private_file(*dir, name, csv); !written) {
    line = fmt::format("[data] CSV export to {} failed: {}\n", (*dir / name).string(), written.error());
  } else {
    line = fmt::format("[data] exported {} bytes of CSV to {} (a file ask is the host's -- the temp file until one exists)\n",
                       csv.size(), written->string());
  }
  std::fputs(line.c_str(), stderr);
  return line;
}

void submit_csv_export(const WorkerPool& pool, std::move_only_function<std::string()> to_csv, std::string file_name,
                       os::Env env) {
  // The job owns its inputs, since it may run after the caller has returned; `mutable` is needed
  // to call `to_csv`.
  pool.submit_lane(kExportLane, kCsvLabel,
                   [to_csv = std::move(to_csv), file_name = std::move(file_name), env = std::move(env)](const Waker&) mutable {
                     const std::string csv = to_csv();
                     export_csv(csv, file_name, env);
                   });
}

}  // namespace ui_shell::jobs
