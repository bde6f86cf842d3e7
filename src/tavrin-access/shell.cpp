/*
 * Turns each call on the handle into one `AccessRequest` queued on the shared `Core`, which owns
 * the machine, the ports and the pumping. Nothing is decided or sent here: an edit returns only an
 * id, and its result arrives later in the outbox under that id. `create` must run first, since
 * every other method goes through `core_`.
 */
#include "tavrin-access/shell.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"

namespace tavrin_access {

std::shared_ptr<AccessShell> AccessShell::create(std::shared_ptr<machine_shell::SessionPort> session,
                                                 std::shared_ptr<machine_shell::RestPort> rest,
                                                 std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                                 machine_shell::Clock clock) {
  machine_shell::ShellConfig config;
  config.tag = "[tavrin-access]";
  config.target = std::string(kShellLog);
  // Both log hooks ignore the frame they are given, so its text stays out of the log.
  config.refused_line = [](std::string_view) {
    return std::string("[tavrin-access] transport refused the admin subscribe (guard closed); dropped -- restates on Ready");
  };
  config.unserialisable_line = [](std::string_view, std::string_view error) {
    return fmt::format("[tavrin-access] unserialisable outbound frame: {}", base::log_safe(error));
  };
  // An empty `clock` leaves the default of `ShellConfig` in place instead of overwriting it with
  // an empty function.
  if (clock) config.clock = std::move(clock);
  // The constructor is private, so `std::make_shared` could not call it.
  auto shell = std::shared_ptr<AccessShell>(new AccessShell());
  shell->core_ = Core::create({std::move(session), std::move(rest), std::move(pool)}, AccessMachine{}, std::move(config));
  return shell;
}

// Variadic because the preprocessor splits arguments at commas inside braces. The arguments name
// the `id` declared here, so `delete_team(20)` drawing id 9 queues `DeleteTeam{9, 20}` and returns
// 9.
#define TAVRIN_ACCESS_QUEUE(...)                      \
  const RequestId id = core_->next_request_id();      \
  core_->queue_request(AccessRequest{__VA_ARGS__});   \
  return id;

RequestId AccessShell::reload() { TAVRIN_ACCESS_QUEUE(access_request::Reload{id}) }
RequestId AccessShell::create_team(std::string name) { TAVRIN_ACCESS_QUEUE(access_request::CreateTeam{id, std::move(name)}) }
RequestId AccessShell::delete_team(TeamId team) { TAVRIN_ACCESS_QUEUE(access_request::DeleteTeam{id, team}) }
RequestId AccessShell::add_member(TeamId team, Principal person) {
  TAVRIN_ACCESS_QUEUE(access_request::AddMember{id, team, std::move(person)})
}
RequestId AccessShell::remove_member(TeamId team, Principal person) {
  TAVRIN_ACCESS_QUEUE(access_request::RemoveMember{id, team, std::move(person)})
}
RequestId AccessShell::add_manager(TeamId team, Principal person) {
  TAVRIN_ACCESS_QUEUE(access_request::AddManager{id, team, std::move(person)})
}
RequestId AccessShell::remove_manager(TeamId team, Principal person) {
  TAVRIN_ACCESS_QUEUE(access_request::RemoveManager{id, team, std::move(person)})
}
// The sharing requests declare `req` last, so `id` closes the braces here, while the team requests
// take it first.
RequestId AccessShell::set_level(Grantee grantee, Resource resource, AccessLevel level) {
  TAVRIN_ACCESS_QUEUE(access_request::SetLevel{std::move(grantee), std::move(resource), level, id})
}
RequestId AccessShell::remove_access(Grantee grantee, Resource resource) {
  TAVRIN_ACCESS_QUEUE(access_request::RemoveAccess{std::move(grantee), std::move(resource), id})
}
RequestId AccessShell::set_general_access(Resource resource, bool everyone) {
  TAVRIN_ACCESS_QUEUE(access_request::SetGeneralAccess{std::move(resource), everyone, id})
}

#undef TAVRIN_ACCESS_QUEUE

// Draws no id, because `Focus` and `SetDirectory` have no `req` for an answer to name.
void AccessShell::focus(std::optional<Resource> resource) {
  core_->queue_request(access_request::Focus{std::move(resource)});
}
void AccessShell::set_directory(std::shared_ptr<const identity_core::Directory> directory) {
  core_->queue_request(access_request::SetDirectory{std::move(directory)});
}

}  // namespace tavrin_access
