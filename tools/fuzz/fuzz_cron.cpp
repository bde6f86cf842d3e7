// libFuzzer target: cron texts as the wire pane checks and describes them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wire/cron.hpp"

// Aborts only when a refused text comes with an empty error; the describing calls run even after a
// refusal, their results dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = wire::cron::parse(text);
  if (!parsed && parsed.error().empty()) std::abort();
  (void)wire::cron::describe(text);
  // Fields are not matched to helpers by position, so month_name also gets the minute field's
  // text.
  for (std::string_view field : wire::cron::fields(text)) {
    (void)wire::cron::field_text(field, "minute");
    (void)wire::cron::hour_text(field);
    (void)wire::cron::day_name(field);
    (void)wire::cron::month_name(field);
  }
  return 0;
}
