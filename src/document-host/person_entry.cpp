/*
 * Fills person entries from two sources, plain texts or an id record, and works out the display
 * text once, at construction.
 */
#include "document-host/person_entry.hpp"

#include <optional>
#include <string_view>

#include "identity-core/principal.hpp"

namespace document_host {

namespace {
std::string display_of(const std::string& name, const std::string& id) {
  return identity_core::first_nonblank(std::nullopt, std::string_view(name), id);
}
}  // namespace

PersonEntry PersonEntry::from_texts(const std::string& id, const std::string& name) {
  return PersonEntry{0, id, name, display_of(name, id), 0, 0};
}

PersonEntry PersonEntry::from_id_record(IdRecord record, const std::string& name) {
  // Computed before the return statement because record.id is moved from there, and the fallback
  // for a blank name needs it intact.
  std::string display = display_of(name, record.id);
  const auto flag = static_cast<std::uint8_t>(record.head & 0xFF);
  return PersonEntry{record.head, std::move(record.id), name, std::move(display), 0, flag};
}

}  // namespace document_host
