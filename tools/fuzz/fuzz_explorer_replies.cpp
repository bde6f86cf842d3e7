// libFuzzer target: the explorer machine's readers of outside data, driven
// as its shell drives it (machine_script.hpp): the world's REST replies
// (the asset listing, the user directory, the tool catalogue, the grants),
// asset records and version payloads, save answers, and the asset
// notifications it follows; the frame thread's history, read and save
// requests name a node by the step's text. The graph is derived after each
// step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine_script.hpp"
#include "tavrin-explorer/machine.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"

namespace te = tavrin_explorer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 3> kFrames{tavrin::kEventNotification, tavrin::commands::kSubscribeReply,
                                                           "ServerHeartbeat"};
  te::ExplorerMachine m;
  fuzz_script::Driver<te::ExplorerMachine> d(m);
  d.items({auth::event::Authenticated{"fuzz@example.com", "1"}});
  std::uint64_t next_id = 1;
  d.run(fuzz_script::steps(data, size), kFrames, [&](auto& drv, std::string_view rest) {
    const std::uint8_t pick = fuzz_script::byte_at(rest, 0);
    const std::string node(rest.size() > 1 ? rest.substr(1) : std::string_view{});
    switch (pick % 4) {
      case 0: drv.request(te::request::History{node, next_id++}); break;
      case 1: drv.request(te::request::Read{node, std::nullopt, next_id++}); break;
      case 2: drv.request(te::request::Read{node, static_cast<std::uint32_t>(pick / 4), next_id++}); break;
      default: drv.request(te::request::Save{node, node, static_cast<std::uint64_t>(pick / 4), next_id++}); break;
    }
  });
  (void)m.snapshot();
  (void)m.listed_assets();
  return 0;
}
