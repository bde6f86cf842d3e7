// libFuzzer target: the data service's replies: a data response (rows,
// errors, warnings), a stored document, and the catalogue replies (data
// types, roles, properties, fields, default views).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tavrin-dataview/catalogue_records.hpp"
#include "tavrin-dataview/records.hpp"
#include "tavrin-dataview/rows.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace w = tavrin_dataview::wire;
  (void)w::decode_data_response(text, 7);
  (void)w::decode_document(text);
  (void)w::read_data_response(text);
  (void)w::decode_types(text);
  (void)w::decode_roles(text);
  (void)w::decode_properties(text);
  (void)w::decode_fields(text);
  (void)w::decode_defaults(text);
  return 0;
}
