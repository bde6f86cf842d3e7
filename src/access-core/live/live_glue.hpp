#pragma once
// The glue between the access machine (tavrin-access) and the access model:
// `LiveAccess`, the live arm of the `AccessBackend`, forwards the model's
// requests to the machine's fed shell and turns the shell's outcomes into
// model events. The two layers keep their own names; only this file knows
// both.
//
// What it holds true at the boundary:
// - roles and levels are refused here (`Rejected`) before any request
//   leaves: a role outside the kind's list, a level other than 0 or 1, a
//   team as a member or a manager; the refusal comes back one pump later,
//   under a request id taken from the shell's own counter;
// - role bytes 0..2 map to `AccessLevel`, every other byte is refused;
// - `Sharing` maps onto the watched `ResourceRef` exactly, the data schema's
//   write flag included (the outcome carries no flag of its own);
// - e-mail addresses are lower-cased both ways, as the service keeps them;
// - outcomes that do not fit the model (a grantee of a foreign variant, an
//   unknown level) lose that entry, with a logged reason.
//
// Frame thread only; the shell it drives is thread-safe and pumps on "ctl".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access-core/backend.hpp"
#include "tavrin-access/shell.hpp"

namespace access_core::live {

inline constexpr std::string_view kGlueLog = "access_core::live";

// Model ↔ machine records.
tavrin_access::Resource to_machine(const ResourceRef& r);
std::optional<tavrin_access::AccessLevel> to_level(RoleByte role);
RoleByte to_role(std::optional<tavrin_access::AccessLevel> level);
Principal person_of(const identity_core::Principal& p);  // e-mails lower-cased
// One outcome as model events (none when it does not fit); `watched` is the
// resource the glue last focused, whose flag a Sharing takes.
std::optional<AccessEvent> to_event(tavrin_access::AccessOutcome outcome, const std::optional<ResourceRef>& watched);

class LiveAccess final : public AccessBackend {
 public:
  explicit LiveAccess(std::shared_ptr<tavrin_access::AccessShell> shell) : shell_(std::move(shell)) {}

  std::uint64_t refresh() override;
  std::uint64_t create_team(const std::string& name) override;
  std::uint64_t delete_team(TeamId team) override;
  std::uint64_t add_member(TeamId team, const Principal& person) override;
  std::uint64_t remove_member(TeamId team, const Principal& person) override;
  std::uint64_t make_manager(TeamId team, const Principal& person) override;
  std::uint64_t remove_manager(TeamId team, const Principal& person) override;
  void watch(const std::optional<ResourceRef>& resource) override;
  std::uint64_t grant(const ResourceRef& r, const Principal& p, RoleByte role) override;
  std::uint64_t revoke(const ResourceRef& r, const Principal& p) override;
  std::uint64_t set_general_access(const ResourceRef& r, std::uint8_t level) override;
  void pump(std::int64_t now_ms) override;
  std::vector<AccessEvent> take_events() override;
  bool is_busy() const override;
  // Whether something made since the last pump waits for the next one: a
  // request the shell holds unsent, or a refusal made here.
  bool has_unsent() const { return !refused_.empty() || shell_->woken(); }

  // The people directory snapshot, with its users' e-mails lower-cased.
  void set_directory(const identity_core::Directory& directory);
  void ingest(machine_shell::SessionItem item) { shell_->ingest(std::move(item)); }
  tavrin_access::AccessShell& shell() { return *shell_; }

 private:
  std::uint64_t refuse(std::string_view text);
  std::uint64_t refuse_kind(AccessError::Kind kind);

  std::shared_ptr<tavrin_access::AccessShell> shell_;
  std::optional<ResourceRef> watched_;
  std::vector<AccessEvent> refused_;  // answered at the next pump, in order
  std::vector<AccessEvent> ready_;
};

}  // namespace access_core::live
