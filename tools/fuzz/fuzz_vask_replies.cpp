// libFuzzer target: the data store machine's readers of outside data,
// driven as its shell drives it (machine_script.hpp): the tool replies of
// the catalogue, a schema's definition, history and a drop (with its
// confirmation), and the data channels' change events and subscribe
// replies; requests name a schema, a table and a row by the step's text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine_script.hpp"
#include "tavrin-vask/machine.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"

namespace tv = tavrin_vask;
namespace vq = tavrin_vask::vask_request;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 4> kFrames{tavrin::kEventNotification, tavrin::commands::kSubscribeReply,
                                                           tavrin::commands::kUnsubscribeReply, "ServerHeartbeat"};
  tv::VaskMachine m;
  fuzz_script::Driver<tv::VaskMachine> d(m);
  d.items({auth::event::Authenticated{"fuzz@example.com", "1"}});
  std::uint64_t id = 1;
  d.run(fuzz_script::steps(data, size), kFrames, [&](auto& drv, std::string_view rest) {
    const std::uint8_t pick = fuzz_script::byte_at(rest, 0);
    const std::string text(rest.size() > 1 ? rest.substr(1) : std::string_view{});
    switch (pick % 6) {
      case 0: drv.request(vq::Catalogue{id++}); break;
      case 1: drv.request(vq::Describe{id++, text}); break;
      case 2: drv.request(vq::History{id++, text, text, text}); break;
      case 3: drv.request(vq::DropSchema{id++, text, std::nullopt}); break;
      case 4: drv.request(vq::DropSchema{id++, text, text}); break;
      default: drv.request(vq::Forget{id++}); break;
    }
  });
  return 0;
}
