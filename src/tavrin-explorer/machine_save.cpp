// Index: starting a save; the base fetch; posting; the save, numbering and
// conflict-probe replies; the save time-out.
#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin-explorer/machine.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_explorer {

namespace {


// Null for a transport failure as well as for a status outside 200 to 299. The pointer leads into
// the reply passed in and is valid only as long as that is.
const auth::outcome::Reply* ok_reply(const auth::RestOutcome& reply) {
  const auto* r = std::get_if<auth::outcome::Reply>(&reply);
  return r && r->status >= 200 && r->status <= 299 ? r : nullptr;
}

// Versions are held ascending, so the last one is the head. 0 means there is no version, which
// callers test before they use the number.
std::uint32_t head_number(const tavrin::asset::AssetRecord& a) {
  return a.versions.empty() ? 0 : a.versions.back().version;
}

std::unexpected<ExplorerError> fail(ExplorerError e) { return std::unexpected(std::move(e)); }

}  // namespace

// The name given as author of a committed save: the display name if known, else the login's email,
// else a fixed word, so it is never missing.
std::string ExplorerMachine::my_name() const {
  if (display_name_) return *display_name_;
  if (identity_) return *identity_;
  return "me";
}

// Ends a save. Erasing the start time keeps expire_saves from answering the same id later. If the
// time-out has already answered, this result is dropped and the mark removed, so the requester
// gets one answer. Saves refused before their clock started have no entry, and the erase does
// nothing.
void ExplorerMachine::answer_save(RequestId id, std::expected<Committed, ExplorerError> result) {
  saves_started_.erase(id);
  if (saves_timed_out_.erase(id) > 0) return;  // already answered by the time-out
  answers_.emplace_back(answer::Save{id, std::move(result)});
}

void ExplorerMachine::expire_saves() {
  for (auto it = saves_started_.begin(); it != saves_started_.end();) {
    // A save expires when its age reaches the limit exactly, not only beyond it.
    if (now_ - it->second < kSaveTimeoutMs) {
      ++it;
      continue;
    }
    // The id is copied before the erase destroys its entry, and the loop goes on from the iterator
    // that erase returns.
    const RequestId id = it->first;
    it = saves_started_.erase(it);
    base::log::warn(kMachineLog, "{} save #{} has had no answer for {} s; answering Unavailable", kTag, id,
                    kSaveTimeoutMs / 1000);
    notice_ = "the save got no answer in time; it may still stand -- refresh before retrying";
    answers_.emplace_back(answer::Save{id, fail(error::Unavailable{})});
    // The requests of this save may still be under way. The mark lets answer_save recognise their
    // late result and swallow it.
    saves_timed_out_.insert(id);
  }
}

// Starts a chain that continues in the reply handlers. A cached base payload goes straight to
// post_save; otherwise on_save_base finds the base version, on_save_base_payload fetches its
// content and then posts. on_save may add one more request, for the number or for the conflicting
// head. Each route ends in answer_save.
void ExplorerMachine::start_save(RequestId id, const std::string& node_id, const std::string& text,
                                 std::uint64_t base) {
  notice_.reset();
  const NodeRef* n = node(node_id);
  if (!n) {
    answer_save(id, fail(error::NotFound{}));
    return;
  }
  if (!text_key(n->kind)) {
    base::log::warn(kMachineLog, "{} save refused for {}: {} is a structured kind (read-only v1)", kTag,
                    base::log_safe(node_id), base::log_safe(n->kind));
    notice_ = fmt::format("{} is a structured kind -- read-only in this slice", n->kind);
    answer_save(id, fail(error::Unavailable{}));
    return;
  }
  // Checked before the cast below, which would cut the value silently: 4294967296 would become
  // base 0.
  if (base > 0xFFFFFFFFull) {
    base::log::warn(kMachineLog, "{} save refused for {}: base {} exceeds the wire's u32", kTag,
                    base::log_safe(node_id), base);
    notice_ = fmt::format("base {} exceeds the wire's version range", base);
    answer_save(id, fail(error::Unavailable{}));
    return;
  }
  const auto base32 = static_cast<std::uint32_t>(base);
  // The clock starts after the refusals above, which answer at once. It runs over the whole chain
  // and is not restarted by the later requests.
  saves_started_.insert_or_assign(id, now_);
  if (const json::Value* cached = cached_payload(n->asset_id, base32)) {
    post_save(node_id, n->kind, text, n->asset_id, base32, *cached, id);
    return;
  }
  auth::RestRequest r;
  r.path = tavrin::asset::asset_path(n->asset_id);
  send(purpose::SaveBase{id, node_id, text, base32}, std::move(r));
}

void ExplorerMachine::on_save_base(const purpose::SaveBase& p, const auth::RestOutcome& reply) {
  auto asset = decode_asset_reply(reply);
  if (!asset) {
    if (std::holds_alternative<error::NotFound>(asset.error())) mark_gone(p.node_id);
    notice_ = fmt::format("the base refetch failed: {}", describe_failure(reply));
    answer_save(p.id, fail(asset.error()));
    return;
  }
  // The base need not be the head. Any version still listed will do, because post_save needs the
  // payload that the edit started from.
  for (const auto& v : asset->versions) {
    if (v.version != p.base) continue;
    auth::RestRequest r;
    r.path = std::string(tavrin::asset::asset_payload_path());
    r.add_query("payloadURI", v.payload);
    send(purpose::SaveBasePayload{p.id, p.node_id, p.text, asset->id, p.base, asset->type}, std::move(r));
    return;
  }
  // The base is not among the asset's versions. With versions 4 and 5 and a base of 3, the answer
  // is Conflict with 5; an asset with no versions at all answers NotFound.
  const std::uint32_t head = head_number(*asset);
  if (head != 0) {
    answer_save(p.id, fail(error::Conflict{head}));
  } else {
    answer_save(p.id, fail(error::NotFound{}));
  }
}

void ExplorerMachine::on_save_base_payload(const purpose::SaveBasePayload& p, const auth::RestOutcome& reply) {
  if (const auto* r = ok_reply(reply)) {
    if (auto payload = json::parse(r->body)) {
      // The type is checked before the text is put in, so the edit is not merged into a payload of
      // another kind.
      if (auto mismatch = check_payload_type(*payload, p.type)) {
        base::log::warn(kMachineLog, "{} save {}: base payload {}", kTag, base::log_safe(p.node_id),
                        base::log_safe(*mismatch));
        notice_ = fmt::format("the base payload: {}", *mismatch);
        answer_save(p.id, fail(error::Unavailable{}));
        return;
      }
      // Only the payload of the known head goes into the store. With the head at 5, feeding a base
      // of 3 would offer older content as current. The save itself goes on either way.
      const tavrin::asset::AssetRecord* rec = record_of(p.asset_id);
      if (rec && !rec->versions.empty() && head_number(*rec) == p.base) feed_payload(p.asset_id, p.base, *payload);
      post_save(p.node_id, p.type, p.text, p.asset_id, p.base, *payload, p.id);
      return;
    }
  }
  // Also reached when the reply was 2xx but its body is not JSON.
  notice_ = fmt::format("the base payload fetch failed: {}", describe_failure(reply));
  answer_save(p.id, fail(classify_failure(reply)));
}

void ExplorerMachine::post_save(const std::string& node_id, std::string_view type, const std::string& text,
                                std::int64_t asset_id, std::uint32_t base, const json::Value& base_payload,
                                RequestId id) {
  // Works on a copy of the base payload and replaces just the text member, so the other members
  // are sent back as they were. Without this, a save would lose whatever the editor does not show.
  json::Value payload = base_payload;
  const std::string_view key = text_key(type).value_or("text");
  if (json::Object* o = payload.if_object()) {
    if (json::Value* existing = o->find(key)) {
      *existing = json::Value(text);
    } else {
      o->insert(std::string(key), json::Value(text));
    }
  }
  auth::RestRequest r;
  r.method = auth::RestMethod::Post;
  r.path = tavrin::asset::save_version_path(asset_id);
  // The body is written before the payload is moved into the purpose on the next line. The purpose
  // keeps it so that on_save can feed the store what was saved without fetching it again.
  r.body = tavrin::asset::save_version_body(base, payload);
  send(purpose::Save{id, node_id, std::move(payload), asset_id, base}, std::move(r));
}

void ExplorerMachine::on_save(const purpose::Save& p, const auth::RestOutcome& reply) {
  if (const auto* r = ok_reply(reply)) {
    json::Value body = json::parse(r->body).value_or(json::Value());
    const json::Value* version = body.get("version");
    std::uint64_t n = 0;
    // A missing version, a number of 0 or one above 32 bits does not count as numbered, and the
    // number is then read by a further request.
    const bool numbered = version && tavrin::asset::integer_of(version->get("version"), n) && n > 0;
    if (numbered && n <= 0xFFFFFFFFull) {
      feed_payload(p.asset_id, static_cast<std::uint32_t>(n), p.payload);
      refetch_head(p.asset_id);
      dirty();
      std::uint64_t at = 0;
      // The local time, at least 0, stands in when the reply has no usable createdAt. The upper
      // bound keeps the cast to a signed value from overflowing.
      std::int64_t created_at = std::max<std::int64_t>(now_, 0);
      if (tavrin::asset::integer_of(version->get("createdAt"), at) && at <= static_cast<std::uint64_t>(INT64_MAX)) {
        created_at = static_cast<std::int64_t>(at);
      }
      answer_save(p.id, Committed{my_name(), n, created_at});
      // Sent even if answer_save dropped its result after a time-out, because the new version
      // exists and views of the node are out of date.
      answers_.emplace_back(answer::NodeChanged{p.node_id});
      return;
    }
    base::log::warn(kMachineLog, "{} save {}: thin 2xx reply; numbering the head from a refetch", kTag,
                    base::log_safe(p.node_id));
    auth::RestRequest q;
    q.path = tavrin::asset::asset_path(p.asset_id);
    send(purpose::SaveNumbering{p.id, p.node_id}, std::move(q));
    return;
  }
  // The 409 status alone does not give the head that the Conflict answer carries, so the asset is
  // fetched to learn it.
  if (const auto* r = std::get_if<auth::outcome::Reply>(&reply); r && r->status == 409) {
    auth::RestRequest q;
    q.path = tavrin::asset::asset_path(p.asset_id);
    send(purpose::ConflictProbe{p.id, p.node_id}, std::move(q));
    return;
  }
  const ExplorerError e = classify_failure(reply);
  if (std::holds_alternative<error::NotFound>(e)) mark_gone(p.node_id);
  notice_ = describe_failure(reply);
  answer_save(p.id, fail(e));
}

void ExplorerMachine::on_save_numbering(const purpose::SaveNumbering& p, const auth::RestOutcome& reply) {
  auto asset = decode_asset_reply(reply);
  if (asset && head_number(*asset) > 0) {
    answer_save(p.id, Committed{my_name(), head_number(*asset), std::max<std::int64_t>(asset->versions.back().created_at, 0)});
  } else {
    base::log::warn(kMachineLog,
                    "{} save {}: committed, but the numbering refetch failed -- answering Unavailable for a save that "
                    "STOOD",
                    kTag, base::log_safe(p.node_id));
    notice_ = "the commit STOOD, but its number could not be read back -- refresh before retrying";
    answer_save(p.id, fail(error::Unavailable{}));
  }
  // Runs on both branches: the save was accepted whether or not its number could be read, so the
  // node has changed.
  answers_.emplace_back(answer::NodeChanged{p.node_id});
  dirty();
}

void ExplorerMachine::on_conflict_probe(const purpose::ConflictProbe& p, const auth::RestOutcome& reply) {
  auto asset = decode_asset_reply(reply);
  if (!asset) {
    if (std::holds_alternative<error::NotFound>(asset.error())) mark_gone(p.node_id);
    notice_ = fmt::format("the save conflicted, and the probe failed: {}", describe_failure(reply));
    answer_save(p.id, fail(asset.error()));
    return;
  }
  // A save on base 4 that meets head 6 answers Conflict with 6, which tells the requester the
  // version to compare with. Without a committed head there is no number to name, and the answer
  // is Unavailable.
  if (const std::uint32_t head = head_number(*asset); head != 0) {
    answer_save(p.id, fail(error::Conflict{head}));
    return;
  }
  base::log::warn(kMachineLog, "{} save {}: conflict probe found no committed head", kTag, base::log_safe(p.node_id));
  answer_save(p.id, fail(error::Unavailable{}));
}

}  // namespace tavrin_explorer
