/*
 * Turns each typed call into a request queued on the core and hands its id back at once; the
 * answer comes later through an outbox. Replies of a forgotten id are diverted at two points:
 * `forget` sweeps those already waiting, and the publish hook catches those a pump brings
 * afterwards. Both work on the shared `Retired` state under the reply lock, so no reply can slip
 * between recording the id and the sweep. Notices of a forgotten id are erased, not kept.
 */
#include "tavrin-vask/shell.hpp"

#include <fmt/format.h>

namespace tavrin_vask {

// The hooks capture `Retired` and not the shell: the shell owns the core, which is given the
// hooks, so a captured shell pointer would close a cycle and neither would be freed.
std::shared_ptr<VaskShell> VaskShell::create(std::shared_ptr<machine_shell::RestPort> rest,
                                             std::shared_ptr<machine_shell::SessionPort> session,
                                             std::shared_ptr<machine_shell::PumpSubmitter> pool,
                                             machine_shell::Clock clock) {
  machine_shell::ShellConfig config;
  config.tag = "[tavrin-vask]";
  config.target = std::string(kShellLog);
  config.refused_line = [](std::string_view) {
    return std::string("[tavrin-vask] transport refused a frame (guard closed); dropped -- reissues on Ready");
  };
  config.unserialisable_line = [](std::string_view, std::string_view error) {
    return fmt::format("[tavrin-vask] unserialisable outbound frame: {}", error);
  };
  // An empty clock leaves the config's own default in place.
  if (clock) config.clock = std::move(clock);

  auto shell = std::shared_ptr<VaskShell>(new VaskShell());
  shell->retired_ = std::make_shared<Retired>();
  Core::Hooks hooks;
  // Under the reply lock: a reply of a forgotten request goes to the retired
  // outbox, whose lock nests inside it as in `forget`.
  hooks.before_publish = [retired = shell->retired_](std::vector<StoreReply>& batch) {
    std::vector<StoreReply> keep;
    for (StoreReply& r : batch) {
      // A reply without a request id counts as not forgotten, so it stays, and the kept replies
      // keep their order.
      if (retired->is_forgotten(agentdata::reply_request(r))) {
        std::lock_guard lock(retired->mu);
        retired->replies.push_back(std::move(r));
      } else {
        keep.push_back(std::move(r));
      }
    }
    batch = std::move(keep);
  };
  hooks.before_publish_side = [retired = shell->retired_](std::vector<VaskNotice>& batch) {
    std::erase_if(batch, [&](const VaskNotice& n) { return retired->is_forgotten(notice_request(n)); });
  };
  shell->core_ = Core::create({std::move(session), std::move(rest), std::move(pool)}, VaskMachine{}, std::move(config),
                              std::move(hooks));
  return shell;
}

RequestId VaskShell::ask(VaskRequest request) {
  // The id is read first because the next line moves the request away.
  const RequestId id = std::visit([](const auto& r) { return r.id; }, request);
  core_->queue_request(std::move(request));
  return id;
}

RequestId VaskShell::catalogue() { return ask(vask_request::Catalogue{core_->next_request_id()}); }

RequestId VaskShell::describe(std::string schema) {
  return ask(vask_request::Describe{core_->next_request_id(), std::move(schema)});
}

RequestId VaskShell::query(QueryArgs args) { return ask(vask_request::Query{core_->next_request_id(), std::move(args)}); }

RequestId VaskShell::explain(QueryArgs args) {
  return ask(vask_request::Explain{core_->next_request_id(), std::move(args)});
}

RequestId VaskShell::execute(ExecuteArgs args) {
  return ask(vask_request::Execute{core_->next_request_id(), std::move(args)});
}

RequestId VaskShell::history(std::string schema, std::string table, std::string row_id) {
  return ask(vask_request::History{core_->next_request_id(), std::move(schema), std::move(table), std::move(row_id)});
}

RequestId VaskShell::drop_schema(std::string schema, std::optional<std::string> confirm_token) {
  return ask(vask_request::DropSchema{core_->next_request_id(), std::move(schema), std::move(confirm_token)});
}

RequestId VaskShell::forget(RequestId id) {
  core_->with_updates([&](std::vector<StoreReply>& replies) {
    {
      // This lock ends with its block, before `mu` is taken, so the two mutexes are never held
      // together.
      std::lock_guard lock(retired_->forgotten_mu);
      retired_->forgotten.insert(id);
    }
    std::vector<StoreReply> keep;
    std::lock_guard lock(retired_->mu);
    for (StoreReply& r : replies) {
      if (agentdata::reply_request(r) == id) {
        retired_->replies.push_back(std::move(r));
      } else {
        keep.push_back(std::move(r));
      }
    }
    replies = std::move(keep);
  });
  // The id is already recorded here, so a notice published after this sweep is erased by the side
  // hook.
  core_->with_side([&](std::vector<VaskNotice>& notices) {
    std::erase_if(notices, [&](const VaskNotice& n) {
      return notice_request(n) == id && !std::holds_alternative<vask_notice::SubscribeRefused>(n);
    });
  });
  // The machine hears of it last, through the ordinary queue: a request it still holds under this
  // id is then not sent.
  core_->queue_request(vask_request::Forget{id});
  return id;
}

std::vector<StoreReply> VaskShell::take_retired() {
  std::lock_guard lock(retired_->mu);
  return std::exchange(retired_->replies, {});
}

}  // namespace tavrin_vask
