#include "kernel/pending_commands.hpp"

#include <algorithm>
#include <utility>

namespace kernel {

void PendingCommands::push(std::uint64_t ticket, tavrin::Command command, std::uint64_t now) {
  // Plain 64-bit addition, as unsigned so that it wraps instead of being
  // undefined; a deadline past the signed range is never reached.
  const auto deadline = static_cast<std::int64_t>(now + command.timeout_ms);
  in_flight_.push_back(PendingCommand{command.verb, std::move(command.matcher), ticket, deadline});
}

std::optional<std::uint64_t> PendingCommands::complete(std::string_view type, std::string_view body) {
  for (auto it = in_flight_.begin(); it != in_flight_.end(); ++it) {
    if (!it->matcher || !it->matcher(type, body)) continue;
    const std::uint64_t ticket = it->ticket;
    outcomes_.push_back(CommandOutcome{ReplyOk{std::string(type), std::string(body)}, it->verb, ticket});
    in_flight_.erase(it);
    return ticket;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> PendingCommands::complete(tavrin::commands::ReplyFrame& reply, std::string_view body) {
  for (auto it = in_flight_.begin(); it != in_flight_.end(); ++it) {
    if (!it->matcher.claims(reply.type, reply.correlation_id, body)) continue;
    const std::uint64_t ticket = it->ticket;
    outcomes_.push_back(CommandOutcome{
        ReplyOk{std::string(reply.type), std::string(body), std::move(reply.document)}, it->verb, ticket});
    in_flight_.erase(it);
    return ticket;
  }
  return std::nullopt;
}

void PendingCommands::expire(std::uint64_t now) {
  const auto t = static_cast<std::int64_t>(now);
  std::size_t i = 0;
  while (i < in_flight_.size()) {
    if (t < in_flight_[i].deadline) {
      ++i;
      continue;
    }
    outcomes_.push_back(CommandOutcome{TimedOut{}, in_flight_[i].verb, in_flight_[i].ticket});
    in_flight_.erase(in_flight_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::optional<std::int64_t> PendingCommands::next_deadline() const {
  if (in_flight_.empty()) return std::nullopt;
  std::int64_t best = in_flight_.front().deadline;
  for (const PendingCommand& c : in_flight_) best = std::min(best, c.deadline);
  return best;
}

void PendingCommands::push_outcome(CommandOutcome outcome) { outcomes_.push_back(std::move(outcome)); }

std::vector<CommandOutcome> PendingCommands::take_outcomes() { return std::exchange(outcomes_, {}); }

void PendingCommands::retain(std::uint64_t ticket, tavrin::Frame frame, std::string key) {
  for (RetainedFrame& r : retained_) {
    if (r.key == key) {
      r = RetainedFrame{std::move(frame), ticket, std::move(key), {}};
      return;
    }
  }
  retained_.push_back(RetainedFrame{std::move(frame), ticket, std::move(key), {}});
}

void PendingCommands::bind_subscription(std::uint64_t ticket, std::string_view subscription_id) {
  for (RetainedFrame& r : retained_) {
    if (r.ticket == ticket) r.subscription_id = std::string(subscription_id);
  }
}

void PendingCommands::release_ticket(std::uint64_t ticket) {
  std::erase_if(retained_, [&](const RetainedFrame& r) { return r.ticket == ticket; });
}

void PendingCommands::release_subscription(std::string_view subscription_id) {
  if (subscription_id.empty()) return;
  std::erase_if(retained_, [&](const RetainedFrame& r) { return r.subscription_id == subscription_id; });
}

std::optional<std::uint64_t> NameTable::lookup(std::string_view name) const {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

std::uint64_t NameTable::intern(std::string_view name) {
  if (auto it = by_name_.find(name); it != by_name_.end()) return it->second;
  names_.emplace_back(std::string(name));
  const std::uint64_t handle = names_.size();
  by_name_.emplace(std::string(name), handle);
  return handle;
}

std::uint64_t NameTable::intern_key(std::string_view key) {
  if (auto it = by_key_.find(key); it != by_key_.end()) return it->second;
  names_.emplace_back(std::nullopt);
  const std::uint64_t handle = names_.size();
  by_key_.emplace(std::string(key), handle);
  return handle;
}

}  // namespace kernel
