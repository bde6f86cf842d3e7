// libFuzzer target: the kernel's routing of session frames
// (`kernel::Kernel::ingest`), two kernels side by side fed the same script:
// one is given every frame as text, the other as the session hands it on
// (`ReadFrame`: the frame's one reading, kept when no object in it names a
// member twice, and for a notification sometimes the owner's own decoding;
// an asset frame sometimes as a document through `ingest_document`). The
// kernel promises that both roads route alike, so after every step the two
// must agree on the report, the frames to send, the command outcomes, the
// pending and kept commands, and every slot of the store.
//
// The input is cut into steps at each 0x1e byte. A step's first byte:
//   op % 5 == 0  a frame: byte 1 picks its type; the rest is its text; bit
//                0x40 of byte 0 also hands the owner's decoding of a
//                notification, bit 0x20 an asset frame as a document;
//   op % 5 == 1  a command: byte 1 picks which, the rest is its text;
//   op % 5 == 2  the session registers;
//   op % 5 == 3  the connection breaks;
//   op % 5 == 4  the clock moves on by byte 1 seconds (time-outs).

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "kernel/kernel.hpp"
#include "pipeline/asset_events.hpp"
#include "tavrin/commands.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"
#include "tavrin/user_choice.hpp"

namespace {

namespace tc = tavrin::commands;

constexpr std::string_view kTypes[] = {tavrin::kEventNotification,
                                       tc::kSendReply,
                                       tc::kNewChannelReply,
                                       tc::kNewSessionReply,
                                       tc::kRemoveSessionReply,
                                       tc::kRemoveChannelReply,
                                       tc::kSubscribeReply,
                                       tc::kUnsubscribeReply,
                                       tavrin::scheduled::kUserChoiceRequest,
                                       tavrin::scheduled::kUserChoiceAnswered,
                                       "tavrin:Asset",
                                       "tavrin:AssetList",
                                       "tavrin:AssetGone",
                                       "tavrin:AssetPayload",
                                       "tavrin:CapabilityAsset",
                                       "tavrin:CapabilityList",
                                       "tavrin:CapabilityGone",
                                       "tavrin:CapabilityPayload",
                                       "ServerHeartbeat",
                                       "SomethingElse"};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

[[noreturn]] void differ() { std::abort(); }

// Whether some object of a reading that keeps repeated names names a member
// twice (the session keeps no reading of such a frame).
bool repeats_a_name(const json::Value& v) {
  if (const json::Array* a = v.if_array()) {
    for (const json::Value& item : *a)
      if (repeats_a_name(item)) return true;
    return false;
  }
  const json::Object* o = v.if_object();
  if (o == nullptr) return false;
  const std::vector<json::Member>& members = o->members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (members[j].key == members[i].key) return true;
    if (repeats_a_name(members[i].value)) return true;
  }
  return false;
}

// The session's reading of a frame: the whole text as `json::parse` reads
// it, none when it does not read or names a member twice.
std::shared_ptr<const json::Value> reading_of(std::string_view text) {
  json::Reader reader(text);
  json::Value doc;
  if (reader.read_buffered(doc) || reader.finish() || repeats_a_name(doc)) return nullptr;
  return std::make_shared<const json::Value>(std::move(doc));
}

template <class K, class V>
void same_slot(const pipeline::StoreSlot<K, V>& a, const pipeline::StoreSlot<K, V>& b) {
  if (a.size() != b.size()) differ();
  if constexpr (std::equality_comparable<V>) {
    if (!(a.entries() == b.entries())) differ();
  } else {
    if (!(a.keys() == b.keys())) differ();
  }
}

void same_store(const pipeline::ClientStore& a, const pipeline::ClientStore& b) {
  same_slot(a.channel, b.channel);
  same_slot(a.channel_subscription, b.channel_subscription);
  same_slot(a.session, b.session);
  same_slot(a.user_online, b.user_online);
  same_slot(a.conversation_state, b.conversation_state);
  same_slot(a.channel_transcript, b.channel_transcript);
  same_slot(a.file_upload, b.file_upload);
  same_slot(a.live_turn, b.live_turn);
  same_slot(a.user_choice, b.user_choice);
  same_slot(a.bt_state, b.bt_state);
  same_slot(a.dashboard, b.dashboard);
  same_slot(a.capability_asset, b.capability_asset);
  std::vector<std::string> da, db;
  a.diagnostics.for_each([&](std::uint64_t, const pipeline::Diagnostic& d) { da.push_back(d.message); });
  b.diagnostics.for_each([&](std::uint64_t, const pipeline::Diagnostic& d) { db.push_back(d.message); });
  if (da != db || a.next_diagnostic_seq != b.next_diagnostic_seq || a.flush_number != b.flush_number) differ();
}

void same_report(const kernel::IngestReport& a, const kernel::IngestReport& b) {
  if (a.changed.names() != b.changed.names() || a.changed.flush_number() != b.changed.flush_number() ||
      a.registered != b.registered || a.broke != b.broke) {
    differ();
  }
}

bool same_frames(const std::vector<tavrin::Frame>& a, const std::vector<tavrin::Frame>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].type != b[i].type || a[i].body != b[i].body) return false;
  return true;
}

void same_kernels(kernel::Kernel& a, kernel::Kernel& b) {
  if (a.ready() != b.ready() || a.user() != b.user() || a.sequence() != b.sequence()) differ();
  if (!same_frames(a.take_outbound(), b.take_outbound())) differ();
  const std::vector<kernel::CommandOutcome> oa = a.take_outcomes(), ob = b.take_outcomes();
  if (oa.size() != ob.size()) differ();
  for (std::size_t i = 0; i < oa.size(); ++i) {
    if (oa[i].verb != ob[i].verb || oa[i].ticket != ob[i].ticket || oa[i].reply.index() != ob[i].reply.index()) differ();
    if (const auto* ra = std::get_if<kernel::ReplyOk>(&oa[i].reply)) {
      const auto& rb = std::get<kernel::ReplyOk>(ob[i].reply);
      if (ra->type_id != rb.type_id || ra->raw != rb.raw) differ();
    }
  }
  const auto& pa = a.pending().in_flight();
  const auto& pb = b.pending().in_flight();
  if (pa.size() != pb.size()) differ();
  const auto& ka = a.pending().retained();
  const auto& kb = b.pending().retained();
  if (ka.size() != kb.size()) differ();
  for (std::size_t i = 0; i < ka.size(); ++i)
    if (ka[i].frame.type != kb[i].frame.type || ka[i].frame.body != kb[i].frame.body) differ();
  same_store(a.store(), b.store());
}

tavrin::Command command_of(std::uint8_t pick, std::string_view text, std::int64_t n) {
  const std::string t(text);
  switch (pick % 7) {
    case 0: return tc::subscribe_channel(t, n);
    case 1: {
      const std::vector<std::string> types{t, "USER_INPUT"};
      return tc::subscribe_channel_types("agent", types, n);
    }
    case 2: return tc::unsubscribe_channel(t, "unsubscribe-" + std::to_string(n));
    case 3: return tc::new_channel(t, t);
    case 4: return tc::remove_channel(t, t);
    case 5: return tc::remove_session(t, t);
    default: return tc::send_input(t, "hello", {}, "1", n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  kernel::Kernel text_road, read_road;
  std::uint64_t now = 1'700'000'000'000;
  std::int64_t n = 1;
  std::size_t from = 0;
  for (int steps = 0; from <= all.size() && steps < 64; ++steps) {
    const std::size_t cut = all.find('\x1e', from);
    const std::string_view step = all.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
    from = cut == std::string_view::npos ? all.size() + 1 : cut + 1;
    const std::uint8_t op = step.empty() ? 0 : static_cast<std::uint8_t>(step[0]);
    const std::uint8_t pick = step.size() > 1 ? static_cast<std::uint8_t>(step[1]) : 0;
    const std::string_view rest = step.size() > 2 ? step.substr(2) : std::string_view{};
    kernel::IngestReport ra, rb;
    switch (op % 5) {
      case 0: {
        const tavrin::Frame frame{std::string(kTypes[pick % kTypeCount]), std::string(rest)};
        std::vector<kernel::IngestItem> as_text;
        as_text.emplace_back(frame);
        ra = text_road.ingest(std::move(as_text), now);
        std::shared_ptr<const json::Value> doc = reading_of(frame.body);
        if ((op & 0x20) && doc && pipeline::asset::is_asset_frame(frame.type)) {
          rb = read_road.ingest_document(frame.type, *doc, now);
          break;
        }
        kernel::ReadFrame read{frame, doc, std::nullopt};
        if ((op & 0x40) && frame.type == tavrin::kEventNotification) {
          read.event = tavrin::decode_event(frame.type, frame.body, doc.get());
        }
        std::vector<kernel::IngestItem> as_read;
        as_read.emplace_back(std::move(read));
        rb = read_road.ingest(std::move(as_read), now);
        break;
      }
      case 1: {
        const std::uint64_t ta = text_road.issue(command_of(pick, rest, n), now);
        const std::uint64_t tb = read_road.issue(command_of(pick, rest, n), now);
        ++n;
        if (ta != tb) differ();
        ra = text_road.ingest({}, now);
        rb = read_road.ingest({}, now);
        break;
      }
      case 2:
      case 3: {
        std::vector<kernel::IngestItem> a, b;
        if (op % 5 == 2) {
          a.emplace_back(kernel::Registered{"fuzz@example.com", "1"});
          b.emplace_back(kernel::Registered{"fuzz@example.com", "1"});
        } else {
          a.emplace_back(kernel::Break{});
          b.emplace_back(kernel::Break{});
        }
        ra = text_road.ingest(std::move(a), now);
        rb = read_road.ingest(std::move(b), now);
        break;
      }
      default:
        now += static_cast<std::uint64_t>(pick) * 1000;
        ra = text_road.ingest({}, now);
        rb = read_road.ingest({}, now);
        break;
    }
    same_report(ra, rb);
    same_kernels(text_road, read_road);
  }
  return 0;
}
