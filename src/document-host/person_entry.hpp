#pragma once
// The person entries that the mock people directory, the live hub feed and
// the mock access data list: an id (an e-mail address in mock data), the
// name as given, and the display name (the name trimmed, or the id when the
// name is blank). Plain values.
#include <cstdint>
#include <string>

namespace document_host {

struct IdRecord {
  std::uint64_t head = 0;
  std::string id;
};

struct PersonEntry {
  std::uint64_t head = 0;
  std::string id;
  std::string name;
  std::string display;
  std::uint32_t count = 0;
  std::uint8_t flag = 0;

  static PersonEntry from_texts(const std::string& id, const std::string& name);
  // Takes the record's text and head word; the flag is the head word's first
  // (lowest) byte.
  static PersonEntry from_id_record(IdRecord record, const std::string& name);
  friend bool operator==(const PersonEntry&, const PersonEntry&) = default;
};

}  // namespace document_host
