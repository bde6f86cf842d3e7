#include "kernel/kernel.hpp"

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "pipeline/asset_events.hpp"
#include "pipeline/ingest.hpp"
#include "tavrin/replies.hpp"

namespace kernel {

namespace {

constexpr std::string_view kUnsubscribeVerb = "unsubscribe_channel";

// What a subscription follows: its channel and event types, taken from the
// subscribe body. Two subscriptions with the same key are the same
// subscription, so the newer kept frame replaces the older.
std::string subscription_key(const std::string& body) {
  auto v = json::parse(body);
  if (!v) return body;
  json::Array key;
  if (const json::Value* c = v->get("channelId")) key.push_back(*c);
  if (const json::Value* t = v->get("eventTypes")) key.push_back(*t);
  return json::to_text(json::Value(std::move(key)));
}

std::string subscription_id_of(const std::string& body) {
  auto v = json::parse(body);
  if (!v) return {};
  const json::Value* id = v->get("subscriptionId");
  return id != nullptr && id->is_string() ? id->as_string() : std::string();
}

}  // namespace

Kernel::Kernel() = default;
Kernel::~Kernel() = default;
Kernel::Kernel(Kernel&&) noexcept = default;
Kernel& Kernel::operator=(Kernel&&) noexcept = default;

std::uint64_t Kernel::issue(tavrin::Command command, std::uint64_t now) {
  const std::uint64_t ticket = ++sequence_;
  if (command.verb == kUnsubscribeVerb) pending_.release_subscription(subscription_id_of(command.body));
  if (!ready_) {
    pending_.push_outcome(CommandOutcome{Unavailable{}, command.verb, ticket});
    return ticket;
  }
  tavrin::Frame frame{std::move(command.request_type), std::move(command.body)};
  if (command.retain) pending_.retain(ticket, frame, subscription_key(frame.body), command.matcher, command.timeout_ms, now);
  outbound_.push_back(std::move(frame));
  pending_.push(ticket, std::move(command), now);
  return ticket;
}

void Kernel::on_frame(const tavrin::Frame& frame, std::uint64_t now) {
  if (tavrin::commands::is_reply_type(frame.type)) {
    // A reply is read once here; the matchers in flight, the kept
    // subscription frames, the router and (through its outcome's document)
    // the command's owner all take that one reading.
    tavrin::commands::ReplyFrame reply = tavrin::commands::read_reply_frame(frame.type, frame.body);
    if (auto ticket = pending_.complete(reply, frame.body)) {
      // A kept subscription frame learns its fate from the reply: told as
      // its copy's answer, then bound to the accepted subscription's id, or
      // dropped when refused.
      if (reply.subscribe) {
        pending_.answer_kept(*ticket, reply, frame.body);
        if (reply.subscribe->accepted) pending_.bind_subscription(*ticket, reply.subscribe->subscription_id);
        else pending_.release_ticket(*ticket);
      }
    } else {
      // No command waits for it: the answer to a kept frame sent again
      // after a registration (its binding stays the first one's).
      pending_.answer_kept(std::nullopt, reply, frame.body);
    }
    pipeline::ingest::route_reply(store_, reply, now);
    return;
  }
  // Any other frame: a matcher claims only its reply's type, so none reads
  // this body.
  pending_.complete(frame.type, frame.body);
  pipeline::ingest::route_frame(store_, frame.type, frame.body, now);
}

void Kernel::on_read_frame(ReadFrame& read, std::uint64_t now) {
  const tavrin::Frame& frame = read.frame;
  // A notification is decoded here from the session's reading when its owner
  // did not decode it: `route_frame` claims no "EventNotificationDTO" body
  // before its own decode (its asset, user-choice and reply arms each take
  // other types), so routing the outcome straight away is what the text
  // road does. Without a reading (none was kept, e.g. a member named twice)
  // the decode reads the text, once, as that road would.
  const bool event = frame.type == tavrin::kEventNotification && (read.event || read.document);
  const bool asset = read.document && pipeline::asset::is_asset_frame(frame.type);
  if (!event && !asset) return on_frame(frame, now);
  // Neither kind is a reply: offered to the pending commands as any other
  // frame, then routed from what the owner's reading gave.
  pending_.complete(frame.type, frame.body);
  if (event) {
    tavrin::DecodeOutcome outcome = read.event ? std::move(*read.event)
                                               : tavrin::decode_event(frame.type, frame.body, read.document.get());
    pipeline::ingest::route_event(store_, std::move(outcome), now);
  } else {
    pipeline::ingest::route_document(store_, frame.type, *read.document, now);
  }
}

IngestReport Kernel::ingest(std::vector<IngestItem> items, std::uint64_t now) {
  IngestReport report;
  for (IngestItem& item : items) {
    if (auto* r = std::get_if<Registered>(&item)) {
      ready_ = true;
      user_ = std::move(r->user_email);
      report.registered = true;
    } else if (std::holds_alternative<Break>(item)) {
      ready_ = false;
      report.broke = true;
      pending_.forget_answers();
    } else if (auto* read = std::get_if<ReadFrame>(&item)) {
      on_read_frame(*read, now);
    } else {
      on_frame(std::get<tavrin::Frame>(item), now);
    }
  }
  settle(report, now);
  return report;
}

IngestReport Kernel::ingest_document(std::string_view type, const json::Value& body, std::uint64_t now) {
  IngestReport report;
  pipeline::ingest::route_document(store_, type, body, now);
  settle(report, now);
  return report;
}

void Kernel::settle(IngestReport& report, std::uint64_t now) {
  report.changed = store_.flush();
  watchers_.notify(report.changed);
  if (report.broke) report.held = kSessionSlots;
  if (ready_) {
    for (std::string_view name : kSessionSlots)
      if (report.changed.contains(name)) report.released.push_back(name);
  }
  watchers_.mark(report.held, true);
  watchers_.mark(report.released, false);
  if (report.registered) {
    for (const RetainedFrame& r : pending_.retained()) outbound_.push_back(r.frame);
    // A break later in the same drain leaves nothing to wait for.
    if (ready_) pending_.await_answers(now);
  }
  pending_.expire(now);
  report.subscriptions = pending_.take_answers();
}

}  // namespace kernel
