// libFuzzer target: the agent machine's readers of outside data, driven as
// its shell drives it (machine_script.hpp): the identity, grants, running
// state, deploy, memory and payload replies (through their finish steps),
// the command replies and the watched session's event notifications;
// requests pause, remove, deploy, read memory and payloads, and watch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine_script.hpp"
#include "tavrin-agent/machine.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"

namespace tg = tavrin_agent;
namespace gq = tavrin_agent::agent_request;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 6> kFrames{tavrin::kEventNotification, tavrin::commands::kSubscribeReply,
                                                           tavrin::commands::kUnsubscribeReply,  tavrin::commands::kRemoveSessionReply,
                                                           tavrin::commands::kNewChannelReply,   "ServerHeartbeat"};
  tg::AgentMachine m;
  fuzz_script::Driver<tg::AgentMachine> d(m);
  d.items({auth::event::Authenticated{"fuzz@example.com", "1"}});
  std::uint64_t id = 1;
  d.run(fuzz_script::steps(data, size), kFrames, [&](auto& drv, std::string_view rest) {
    const std::uint8_t pick = fuzz_script::byte_at(rest, 0);
    const std::string text(rest.size() > 1 ? rest.substr(1) : std::string_view{});
    switch (pick % 7) {
      case 0: drv.request(gq::RunningState{text, id++, (pick & 8) != 0}); break;
      case 1: drv.request(gq::Remove{text, id++}); break;
      case 2: drv.request(gq::Deploy{text, text, text, (pick & 8) != 0, id++}); break;
      case 3: drv.request(gq::Memory{text, id++}); break;
      case 4: drv.request(gq::Payload{text, id++}); break;
      case 5: drv.request(gq::Watch{text}); break;
      default: drv.request(gq::Watch{std::nullopt}); break;
    }
  });
  return 0;
}
