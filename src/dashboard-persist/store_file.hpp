#pragma once
// The dashboard store file, "mock-store.json": a whole corpus of stored
// dashboards with all their versions, the user directory and the counter
// for new document ids. Mock runs keep their corpus in it, capture runs
// write it, replay runs read it back.
//
// The records are plain data owned by whoever holds them (the mock store,
// or the capture's shared snapshot). Reading and writing run on the
// caller's thread and block on file I/O; each target has a single writer.
// The file is read and written whole: the output is built in memory and
// renamed over the target, so a reader never sees a torn file.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/file_io.hpp"
#include "json/value.hpp"

namespace dashboard_persist {

// "private": only the owner reads it; "organisation": every user does.
// "public" reads as `Organisation` and is written back as "organisation".
enum class Visibility : std::uint8_t { Private, Organisation };

struct StoredVersion {
  std::string created_by;
  std::uint64_t created = 0;  // ms since the Unix epoch
  DefinitionDoc doc;
  // Per component instance id, that component's personal state as another
  // client stored it; carried with the version.
  std::map<std::string, json::Value> foreign_personal;
  friend bool operator==(const StoredVersion&, const StoredVersion&) = default;
};

struct StoredDoc {
  std::string id;
  std::string owner;
  std::string name;
  std::string description;
  Visibility visibility = Visibility::Private;
  std::uint64_t created = 0;
  std::vector<StoredVersion> versions;  // oldest first: version n is element n - 1
  friend bool operator==(const StoredDoc&, const StoredDoc&) = default;
};

struct Store {
  std::vector<std::pair<std::string, std::string>> users;  // (user id, display name)
  std::vector<StoredDoc> docs;                             // creation order
  std::uint64_t next_id = 0;
  friend bool operator==(const Store&, const Store&) = default;
};

namespace mock {

// The text of a store; errors carry the reader's message and position.
std::expected<Store, json::Error> parse_store(std::string_view text);
// The file form: pretty JSON, two-space indent, no final break.
std::string store_json(const Store& store);

// True: the file was read and replaced `store`'s content. False: there is
// no such file (`store` untouched). An error (`store` untouched): the read
// failed, or the content is not a store (kind InvalidData, the reader's
// message).
std::expected<bool, IoError> read_store(const std::filesystem::path& path, Store& store);

}  // namespace mock

}  // namespace dashboard_persist

// The serving store builds on these records.
#include "dashboard-persist/mock.hpp"  // IWYU pragma: export
