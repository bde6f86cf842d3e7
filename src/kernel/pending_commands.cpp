/*
 * Waiting commands sit in `in_flight_` until a matcher claims a frame or `expire` finds their
 * deadline reached; either way they move to `outcomes_`, which grows until `take_outcomes` empties
 * it. Subscription frames live apart in `retained_`, where `answer_due` alone tells whether a copy
 * still waits, and results gather in `answers_`. The name table further down shares no state with
 * this: its interning calls hash the text, probe with `find`, and `add` only on a miss.
 */
#include "kernel/pending_commands.hpp"

#include <algorithm>
#include <utility>

namespace kernel {

void PendingCommands::push(std::uint64_t ticket, tavrin::Command command, std::uint64_t now) {
  // Plain 64-bit addition, as unsigned so that it wraps instead of being
  // undefined; a deadline past the signed range is never reached.
  const auto deadline = static_cast<std::int64_t>(now + command.timeout_ms);
  // `verb` is a view that is carried on into the outcome, so its text must outlive both.
  in_flight_.push_back(PendingCommand{command.verb, std::move(command.matcher), ticket, deadline});
}

std::optional<std::uint64_t> PendingCommands::complete(std::string_view type, std::string_view body) {
  for (auto it = in_flight_.begin(); it != in_flight_.end(); ++it) {
    // A command without a matcher is passed over here and stays until its deadline.
    if (!it->matcher || !it->matcher(type, body)) continue;
    // Copied out first, because the erase below destroys the element `it` points to.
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
    // Only the document is moved out of `reply`; type and body are copied. `answer_kept` does not
    // read the document, so the same reply can still be handed to it afterwards.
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
    // The deadline itself counts as expired: a command pushed at 1000 with a time-out of 15000
    // survives 15999 and ends at 16000.
    if (t < in_flight_[i].deadline) {
      ++i;
      continue;
    }
    outcomes_.push_back(CommandOutcome{TimedOut{}, in_flight_[i].verb, in_flight_[i].ticket});
    // The next command slides into position `i`, so `i` must not advance here or that command
    // would be skipped.
    in_flight_.erase(in_flight_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (RetainedFrame& r : retained_) {
    if (!r.answer_due || t < *r.answer_due) continue;
    // Clearing the due time is what keeps the next `expire` from telling the same copy again; the
    // frame itself stays kept.
    r.answer_due.reset();
    answers_.push_back(SubscriptionAnswer{r.ticket, SubscriptionAnswer::Kind::Unanswered});
  }
}

std::optional<std::int64_t> PendingCommands::next_answer_deadline() const {
  std::optional<std::int64_t> best;
  for (const RetainedFrame& r : retained_)
    if (r.answer_due && (!best || *r.answer_due < *best)) best = r.answer_due;
  return best;
}

std::optional<std::int64_t> PendingCommands::next_deadline() const {
  if (in_flight_.empty()) return std::nullopt;
  std::int64_t best = in_flight_.front().deadline;
  // Time-outs differ per command, so the oldest entry need not be the first due and the whole list
  // is scanned.
  for (const PendingCommand& c : in_flight_) best = std::min(best, c.deadline);
  return best;
}

void PendingCommands::push_outcome(CommandOutcome outcome) { outcomes_.push_back(std::move(outcome)); }

std::vector<CommandOutcome> PendingCommands::take_outcomes() { return std::exchange(outcomes_, {}); }

void PendingCommands::retain(std::uint64_t ticket, tavrin::Frame frame, std::string key, tavrin::ReplyMatcher matcher,
                             std::uint64_t timeout_ms, std::uint64_t now) {
  std::optional<std::int64_t> due;
  // Plain unsigned addition, as a command's deadline is.
  if (matcher) due = static_cast<std::int64_t>(now + timeout_ms);
  RetainedFrame kept{std::move(frame), ticket, std::move(key), {}, std::move(matcher), timeout_ms, due};
  for (RetainedFrame& r : retained_) {
    if (r.key == kept.key) {
      // The new frame takes over the old one's place in the order, but not its ticket or
      // subscription id: the id is empty again until `bind_subscription`.
      r = std::move(kept);
      return;
    }
  }
  retained_.push_back(std::move(kept));
}

void PendingCommands::await_answers(std::uint64_t now) {
  for (RetainedFrame& r : retained_)
    if (r.matcher) r.answer_due = static_cast<std::int64_t>(now + r.timeout_ms);
}

void PendingCommands::forget_answers() {
  for (RetainedFrame& r : retained_) r.answer_due.reset();
}

std::optional<std::uint64_t> PendingCommands::answer_kept(std::optional<std::uint64_t> ticket,
                                                          const tavrin::commands::ReplyFrame& reply,
                                                          std::string_view body) {
  if (!reply.subscribe) return std::nullopt;
  for (RetainedFrame& r : retained_) {
    if (!r.answer_due) continue;
    // A given ticket decides alone and the matcher is not asked. Without one, the first waiting
    // frame whose matcher claims the reply is taken.
    if (ticket ? r.ticket != *ticket : !r.matcher.claims(reply.type, reply.correlation_id, body)) continue;
    r.answer_due.reset();
    answers_.push_back(SubscriptionAnswer{
        r.ticket, reply.subscribe->accepted ? SubscriptionAnswer::Kind::Accepted : SubscriptionAnswer::Kind::Refused});
    return r.ticket;
  }
  return std::nullopt;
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
  // Frames not yet bound have an empty id, so an empty argument would otherwise drop every one of
  // them.
  if (subscription_id.empty()) return;
  std::erase_if(retained_, [&](const RetainedFrame& r) { return r.subscription_id == subscription_id; });
}

// ---- name table ----
//
// A key's hash has its top bit flipped, so the probe for a name passes a
// key of the same text on the hash alone. A slot matches only when hash,
// key space and text are all equal.

namespace {

// The table index comes from the low bits, so a name and a key of the same text start probing at
// the same slot and differ only in the stored hash.
std::uint64_t text_hash(std::string_view text, bool key) {
  const std::uint64_t h = std::hash<std::string_view>{}(text);
  return key ? h ^ (std::uint64_t{1} << 63) : h;
}

}  // namespace

std::uint64_t NameTable::find(std::string_view text, bool key, std::uint64_t hash) const {
  if (slots_.empty()) return 0;
  const std::size_t mask = slots_.size() - 1;
  // Linear probing that wraps at the end. It stops because the load limit leaves at least one slot
  // empty; 0 means not found, as handles start at 1.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.handle == 0) return 0;
    if (s.hash == hash && keys_[s.handle - 1] == key && texts_[s.handle - 1] == text) return s.handle;
  }
}

// `slots` must be a power of two, for the mask, and larger than the number of used slots, or the
// probe below would not end. Entries are already distinct, so no texts are compared.
void NameTable::grow(std::size_t slots) {
  std::vector<Slot> next(slots);
  const std::size_t mask = slots - 1;
  for (const Slot& s : slots_) {
    if (s.handle == 0) continue;
    std::size_t i = s.hash & mask;
    while (next[i].handle != 0) i = (i + 1) & mask;
    next[i] = s;
  }
  slots_ = std::move(next);
}

void NameTable::reserve(std::size_t count) {
  const std::size_t wanted = texts_.size() + count;
  // Growth stays geometric when a caller reserves a few at a time.
  if (wanted > texts_.capacity()) {
    texts_.reserve(std::max(wanted, 2 * texts_.capacity()));
    keys_.reserve(texts_.capacity());
  }
  std::size_t slots = slots_.empty() ? 16 : slots_.size();
  while (wanted * 4 > slots * 3) slots *= 2;
  if (slots != slots_.size()) grow(slots);
}

// The caller must have missed with `find` first, since a duplicate is not detected here. Growing
// comes before the slot is chosen, because it changes the mask; an empty table starts at 16 slots.
std::uint64_t NameTable::add(std::string_view text, bool key, std::uint64_t hash) {
  if ((texts_.size() + 1) * 4 > slots_.size() * 3) grow(slots_.empty() ? 16 : slots_.size() * 2);
  texts_.emplace_back(text);
  keys_.push_back(key);
  const std::uint64_t handle = texts_.size();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].handle != 0) i = (i + 1) & mask;
  slots_[i] = {hash, handle};
  return handle;
}

std::optional<std::uint64_t> NameTable::lookup(std::string_view name) const {
  const std::uint64_t h = find(name, false, text_hash(name, false));
  if (h == 0) return std::nullopt;
  return h;
}

std::uint64_t NameTable::intern(std::string_view name) {
  const std::uint64_t hash = text_hash(name, false);
  if (const std::uint64_t h = find(name, false, hash)) return h;
  return add(name, false, hash);
}

NameTable::Hashed NameTable::hashed(std::string_view name) { return Hashed(name, text_hash(name, false)); }

void NameTable::warm(const Hashed& name) const {
  // A hint only: if the table grows before the name is interned, the prefetch is wasted but the
  // result is the same.
  if (!slots_.empty()) __builtin_prefetch(&slots_[name.hash_ & (slots_.size() - 1)], 0, 3);
}

std::uint64_t NameTable::intern(const Hashed& name) {
  if (const std::uint64_t h = find(name.text_, false, name.hash_)) return h;
  return add(name.text_, false, name.hash_);
}

std::uint64_t NameTable::intern_key(std::string_view key) {
  const std::uint64_t hash = text_hash(key, true);
  if (const std::uint64_t h = find(key, true, hash)) return h;
  return add(key, true, hash);
}

// The pointer leads into `texts_`, so a later `intern`, `intern_key` or `reserve` that reallocates
// it leaves the pointer dangling.
const std::string* NameTable::name_of(std::uint64_t handle) const {
  if (handle == 0 || handle > texts_.size() || keys_[handle - 1]) return nullptr;
  return &texts_[handle - 1];
}

}  // namespace kernel
