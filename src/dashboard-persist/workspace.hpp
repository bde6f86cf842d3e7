#pragma once
// The workspace record: the user's own state of the dashboard world (open
// dashboards and their pins, satellite windows, the selection, the grid
// flag, the look settings, and a personal overlay per dashboard), stored as
// "workspace.json" per principal and environment.
//
// The document host reads the record once on the frame thread and hands
// copies to the record writer thread, which alone writes the file; the two
// copies share only the immutable personal-half texts. Reads and writes take
// no locks and block on file I/O.
//
// Never: write a value that the reader would refuse. Non-finite fractions
// are left out and non-finite coordinates written as 0, and a personal half
// that is not one JSON value (or nests deeper than the reader allows at its
// place) is written as a JSON string, so one bad value cannot make the whole
// record unreadable and cost the user everything else in it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard-persist/file_io.hpp"
#include "dashboard-persist/view_state.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "os/env.hpp"

namespace dashboard_persist {

// Which version of a dashboard is open: the newest (`latest`) or one held.
struct VersionRef {
  std::optional<std::uint32_t> pinned;  // none: `latest`

  static VersionRef latest() { return {}; }
  static VersionRef pin(std::uint32_t version) { return VersionRef{version}; }
  bool is_latest() const { return !pinned; }
  friend bool operator==(const VersionRef&, const VersionRef&) = default;
};

struct OpenRef {
  std::string id;
  VersionRef pin;
  friend bool operator==(const OpenRef&, const OpenRef&) = default;
};

// A dashboard in a satellite window, with the window's rectangle as the
// window shell reports it.
struct SatelliteRef {
  std::string id;
  VersionRef pin;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  friend bool operator==(const SatelliteRef&, const SatelliteRef&) = default;
};

struct DashboardUserState {
  std::vector<OpenRef> open;
  std::vector<SatelliteRef> satellites;
  std::optional<std::string> selected;
  bool grid = false;
  std::optional<std::string> theme;   // "Light", "Dark" or "Terminal"
  std::optional<std::string> size;    // "S", "M" or "L"
  std::optional<std::string> font;    // "IBM Plex Sans", "Geist" or "System default"
  std::optional<std::string> motion;  // "Full" or "Reduced"
  std::map<std::string, DashboardViewState> overlays;  // dashboard id → overlay
  std::map<std::string, json::Value> extra;            // top-level keys the record does not define
  friend bool operator==(const DashboardUserState&, const DashboardUserState&) = default;
};

struct RecordError {
  enum class Kind : std::uint8_t { Io, Corrupt };
  Kind kind = Kind::Corrupt;
  IoError io;           // Io
  std::string message;  // Corrupt: the JSON reader's message

  // "Io(...)" or "Corrupt(\"...\")".
  std::string debug() const;
};

namespace doc {

// The local application-data folder / "TAVRIN_{env}" / "dashboards" / leaf;
// nothing when the known folder cannot be found.
std::optional<std::filesystem::path> dashboards_dir(const os::Env& env, std::string_view env_name,
                                                    std::string_view leaf);
// `folder` / "workspace.json".
std::filesystem::path workspace_path(const std::filesystem::path& folder);
// The principal's own folder under the application folder: the id becomes
// one safe name (os::safe_path_segment), so an id such as "../x" can never
// move the record, or the folders its write creates, out of `app_folder`.
std::filesystem::path principal_folder(const std::filesystem::path& app_folder, std::string_view principal_id);

}  // namespace doc

namespace workspace {

// The text of a record; `Corrupt` errors carry the reader's message.
std::expected<DashboardUserState, json::Error> parse_record(std::string_view text);
// The file form: pretty JSON, members in the record's order, no final break.
std::string record_json(const DashboardUserState& record);

// A missing file is the empty record.
std::expected<DashboardUserState, RecordError> read_record(const std::filesystem::path& path);
// Parent folders, then the "json.tmp" sibling, then the rename.
std::expected<void, IoError> write_record(const std::filesystem::path& path, const DashboardUserState& record);

// Keeps a record that could not be read: renames it to the sibling
// "workspace.unreadable.json" before the host's first write replaces it, so
// the user's data is not lost to a bug or a newer build. A copy already set
// aside is kept (the first bad file is the interesting one) and this one is
// left for the write to replace. True when the file was moved.
bool set_aside_unreadable(const std::filesystem::path& path);

}  // namespace workspace

}  // namespace dashboard_persist
