// libFuzzer target: the access machine's readers of outside data, driven as
// its shell drives it (machine_script.hpp): the replies to "me", the role
// list, members, grants and the user's own grants, the create / delete /
// patch answers, and the admin channel's auth notifications; requests focus
// a resource, set a level or general access and edit teams.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine_script.hpp"
#include "tavrin-access/machine.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"

namespace ta = tavrin_access;
namespace aq = tavrin_access::access_request;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 3> kFrames{tavrin::kEventNotification, tavrin::commands::kSubscribeReply,
                                                           "ServerHeartbeat"};
  ta::AccessMachine m;
  fuzz_script::Driver<ta::AccessMachine> d(m);
  d.items({auth::event::Authenticated{"fuzz@example.com", "1"}});
  std::uint64_t req = 1;
  d.run(fuzz_script::steps(data, size), kFrames, [&](auto& drv, std::string_view rest) {
    const std::uint8_t pick = fuzz_script::byte_at(rest, 0);
    const ta::TeamId n = fuzz_script::byte_at(rest, 1);
    const std::string text(rest.size() > 2 ? rest.substr(2) : std::string_view{});
    const ta::ResourceKind kinds[] = {{ta::ResourceKind::Kind::Channel, ""},
                                      {ta::ResourceKind::Kind::Asset, "DASHBOARD"},
                                      {ta::ResourceKind::Kind::Session, ""}};
    const ta::Resource resource{text, kinds[(pick / 16) % 3], (pick & 8) != 0};
    ta::Principal person;
    person.text = text;
    const ta::Grantee grantee =
        (pick & 4) ? ta::Grantee{ta::grantee::Team{n}} : ta::Grantee{ta::grantee::User{person}};
    switch (pick % 11) {
      case 0: drv.request(aq::Reload{req++}); break;
      case 1: drv.request(aq::CreateTeam{req++, text}); break;
      case 2: drv.request(aq::DeleteTeam{req++, n}); break;
      case 3: drv.request(aq::AddMember{req++, n, person}); break;
      case 4: drv.request(aq::RemoveMember{req++, n, person}); break;
      case 5: drv.request(aq::AddManager{req++, n, person}); break;
      case 6: drv.request(aq::RemoveManager{req++, n, person}); break;
      case 7: drv.request(aq::Focus{resource}); break;
      case 8: drv.request(aq::SetLevel{grantee, resource, static_cast<ta::AccessLevel>(n % 3), req++}); break;
      case 9: drv.request(aq::RemoveAccess{grantee, resource, req++}); break;
      default: drv.request(aq::SetGeneralAccess{resource, (n & 1) != 0, req++}); break;
    }
  });
  return 0;
}
