// The dashboard machine's job steps: what each job's REST reply turns into
// (an outcome, a follow-up job, a store change, Changed notices).
//
// Sections: dispatch; load; save; create; rename/describe; event refetch and
// grant refreshes.
#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin-dashboard/legacy_layout.hpp"
#include "tavrin-dashboard/machine.hpp"
#include "tavrin/grants.hpp"

namespace tavrin_dashboard {

namespace ta = tavrin::asset;
using Kind = PersistError::Kind;
using O = DashboardOutcome;

namespace {

auth::RestRequest job_get(std::string path) {
  auth::RestRequest r;
  r.path = std::move(path);
  return r;
}

template <class T>
std::unexpected<PersistError> fail(T&& e) {
  return std::unexpected<PersistError>(std::forward<T>(e));
}

std::unexpected<PersistError> fail_kind(Kind k) { return std::unexpected<PersistError>(PersistError::of(k)); }

std::uint32_t latest_of(const ta::DashboardAsset& d) { return d.versions.empty() ? 0 : d.versions.back().version; }

bool name_taken(const auth::RestOutcome& reply) {
  const auto* r = as_reply(reply);
  return r && r->status == 400 &&
         (r->body.find("already have a dashboard named") != std::string::npos ||
          r->body.find("already exists") != std::string::npos);
}

std::string gone_body(std::int64_t id) { return fmt::format("{{\"id\":{}}}", id); }

// A definitive refusal of the service: its 4xx answers. A transport failure
// or a time-out says nothing about what the service did.
bool definitive_refusal(const auth::RestOutcome& reply) {
  const auto* r = as_reply(reply);
  return r && r->status >= 400 && r->status <= 499;
}

}  // namespace

// ---- dispatch --------------------------------------------------------------------------

void DashboardMachine::finish_job(DashboardJob j, const auth::RestOutcome& reply) {
  const std::string_view label = job_label(j);
  const bool ok = succeeded(reply);
  const auth::outcome::Reply* r = as_reply(reply);

  if (auto* q = std::get_if<job::List>(&j)) {
    if (!ok) return push_outcome(O{O::Listed{fail(classify_failure(label, reply)), q->request}});
    const auto doc = json::parse(r->body);
    if (auto why = unreadable_listing(doc ? &*doc : nullptr)) {
      base::log::warn(kMachineLog, "[tavrin-dashboard] list: {} ({} bytes) -- Unavailable", *why, r->body.size());
      return push_outcome(O{O::Listed{fail_kind(Kind::Unavailable), q->request}});
    }
    ingest_asset_document("tavrin:AssetList", *doc, std::nullopt);
    std::vector<DashboardSummary> rows;
    for (std::int64_t id : listing()) {
      const ta::DashboardAsset* d = kernel_.store().dashboard.get(id);
      if (!d) {
        base::log::warn(kMachineLog, "[tavrin-dashboard] listed dashboard {} has no record; skipped", id);
        continue;
      }
      if (readable(*d)) rows.push_back(summary(*d));
    }
    return push_outcome(O{O::Listed{std::move(rows), q->request}});
  }
  if (auto* q = std::get_if<job::LoadAsset>(&j)) {
    if (!ok) return push_outcome(O{O::Loaded{fail(classify_failure(label, reply)), q->request}});
    // A 2xx record that does not parse was cut short on its way: a passing
    // cause, asked again like a 5xx, never the stored record read as current.
    const auto record = json::parse(r->body);
    if (!record) {
      base::log::warn(kMachineLog, "[tavrin-dashboard] load {}: 2xx asset record did not parse ({} bytes) -- Unavailable",
                      q->asset, r->body.size());
      return push_outcome(O{O::Loaded{fail_kind(Kind::Unavailable), q->request}});
    }
    ingest_asset_document("tavrin:Asset", *record, q->asset);
    const auto d = entry(q->asset);
    if (!d) return push_outcome(O{O::Loaded{fail_kind(Kind::NotFound), q->request}});
    const std::uint32_t want = q->pin_kind != 0 ? q->version : latest_of(*d);
    const ta::AssetVersion* v = nullptr;
    for (const ta::AssetVersion& cand : d->versions)
      if (cand.version == want) v = &cand;
    if (!v) return push_outcome(O{O::Loaded{fail_kind(Kind::NotFound), q->request}});
    auth::RestRequest req = job_get(std::string(ta::asset_payload_path()));
    req.add_query("payloadURI", v->payload);
    return submit_job(job::LoadPayload{q->request, q->asset, want}, std::move(req));
  }
  if (auto* q = std::get_if<job::LoadPayload>(&j)) return finish_load_payload(*q, reply);
  if (auto* q = std::get_if<job::History>(&j)) {
    if (!ok) return push_outcome(O{O::Versions{fail(classify_failure(label, reply)), q->request}});
    ingest_asset_event("tavrin:Asset", r->body, q->asset);
    const auto d = entry(q->asset);
    if (!d) return push_outcome(O{O::Versions{fail_kind(Kind::NotFound), q->request}});
    return push_outcome(O{O::Versions{version_history(d->versions, directory_), q->request}});
  }
  if (auto* q = std::get_if<job::Save>(&j)) return finish_save(*q, reply);
  if (auto* q = std::get_if<job::SaveProbe>(&j)) {
    if (!ok) return push_outcome(O{O::Saved{fail(classify_failure(label, reply)), q->request}});
    ingest_asset_event("tavrin:Asset", r->body, q->asset);
    const auto d = entry(q->asset);
    if (!d) return push_outcome(O{O::Saved{fail_kind(Kind::NotFound), q->request}});
    return push_outcome(O{O::Saved{fail(PersistError::conflict(latest_of(*d))), q->request}});
  }
  if (auto* q = std::get_if<job::SaveRefetch>(&j)) {
    if (ok) ingest_asset_event("tavrin:Asset", r->body, q->asset);
    return;
  }
  if (auto* q = std::get_if<job::RenameRefetch>(&j)) {
    if (ok) ingest_asset_event("tavrin:Asset", r->body, q->asset);
    return;
  }
  if (auto* q = std::get_if<job::Create>(&j)) return finish_create(*q, reply);
  if (auto* q = std::get_if<job::CreateCommit>(&j)) {
    if (ok) return submit_job(job::CreateRefetch{q->request, q->asset}, job_get(ta::asset_path(q->asset)));
    PersistError e = classify_failure(label, reply);
    if (definitive_refusal(reply)) {
      base::log::warn(kMachineLog,
                      "[tavrin-dashboard] create: commit failed for asset {}; deleting the asset it left without a "
                      "version",
                      q->asset);
      auth::RestRequest del = job_get(ta::asset_path(q->asset));
      del.method = auth::RestMethod::Delete;
      submit_job(job::OrphanCleanup{q->asset}, std::move(del));
    }
    return push_outcome(O{O::Created{fail(std::move(e)), q->request}});
  }
  if (auto* q = std::get_if<job::CreateRefetch>(&j)) {
    if (ok) {
      ingest_asset_event("tavrin:Asset", r->body, q->asset);
      const auto d = entry(q->asset);
      if (!d) return push_outcome(O{O::Created{fail_kind(Kind::Unavailable), q->request}});
      push_outcome(O{O::Created{summary(*d), q->request}});
      return push_changed(q->asset);
    }
    base::log::warn(kMachineLog, "[tavrin-dashboard] create: post-commit refetch failed; the create itself committed");
    const auto d = entry(q->asset);
    if (d) push_outcome(O{O::Created{summary(*d), q->request}});
    else push_outcome(O{O::Created{fail_kind(Kind::Unavailable), q->request}});
    return push_changed(q->asset);
  }
  if (auto* q = std::get_if<job::OrphanCleanup>(&j)) {
    if (!ok)
      base::log::warn(kMachineLog,
                      "[tavrin-dashboard] deleting asset {}, left without a version, failed ({}) -- it stays on the "
                      "service",
                      q->asset, base::log_safe(failure_reason(reply)));
    return;
  }
  if (auto* q = std::get_if<job::RenameDescribe>(&j)) return finish_rename(*q, reply);
  if (auto* q = std::get_if<job::SetVisibility>(&j)) {
    if (!ok) return push_outcome(O{O::Done{fail(classify_failure(label, reply)), q->request}});
    if (q->make_public) public_grants_.insert(q->asset);
    else public_grants_.erase(q->asset);
    push_outcome(O{O::Done{{}, q->request}});
    push_changed(q->asset);
    return refresh_grants();
  }
  if (auto* q = std::get_if<job::Delete>(&j)) {
    if (!ok) return push_outcome(O{O::Done{fail(classify_failure(label, reply)), q->request}});
    ingest_asset_event("tavrin:AssetGone", gone_body(q->asset), std::nullopt);
    push_outcome(O{O::Done{{}, q->request}});
    return push_changed(q->asset);
  }
  if (auto* q = std::get_if<job::EventRefetch>(&j)) return finish_event_refetch(*q, reply);
  if (std::holds_alternative<job::PublicGrantsRefresh>(j)) return finish_grants_refresh(true, reply);
  if (std::holds_alternative<job::MyGrantsRefresh>(j)) return finish_grants_refresh(false, reply);
}

// ---- load ---------------------------------------------------------------------------

void DashboardMachine::finish_load_payload(const job::LoadPayload& q, const auth::RestOutcome& reply) {
  if (!succeeded(reply)) return push_outcome(O{O::Loaded{fail(classify_failure("load: payload fetch", reply)), q.request}});
  const auto& body = as_reply(reply)->body;
  auto payload = json::parse(body);
  if (!payload) {
    // An answer cut short: the stored payload may be whole, so it is asked
    // again like a 5xx, never marked unreadable.
    base::log::warn(kMachineLog,
                    "[tavrin-dashboard] load {} v{}: 2xx payload body did not parse ({} bytes) -- Unavailable", q.asset,
                    q.version, body.size());
    return push_outcome(O{O::Loaded{fail_kind(Kind::Unavailable), q.request}});
  }
  auto layout = ta::dashboard_layout(*payload);
  if (!layout) {
    base::log::warn(kMachineLog, "[tavrin-dashboard] load {} v{}: {} -- FormatError", q.asset, q.version,
                    base::log_safe(layout.error()));
    return push_outcome(O{O::Loaded{fail_kind(Kind::FormatError), q.request}});
  }
  dashboard_persist::LoadedDashboard loaded;
  loaded.version = q.version;
  if (layout->is_object() && !layout->get("format")) {
    auto converted = legacy_layout::from_legacy(*layout);
    if (!converted) {
      const bool unsupported = converted.error().kind == legacy_layout::LegacyLayoutError::Kind::Unsupported;
      base::log::warn(kMachineLog, "[tavrin-dashboard] load {} v{}: layout did not decode (legacy layout: {}) -- {}", q.asset,
                      q.version, base::log_safe(converted.error().message),
                      unsupported ? "UnsupportedLayout" : "FormatError");
      return push_outcome(O{O::Loaded{fail_kind(unsupported ? Kind::UnsupportedLayout : Kind::FormatError), q.request}});
    }
    loaded.doc = std::move(converted->doc);
    loaded.foreign_personal = std::move(converted->foreign_personal);
  } else {
    auto doc = DefinitionDoc::from_value(*layout);
    if (!doc) {
      base::log::warn(kMachineLog, "[tavrin-dashboard] load {} v{}: layout did not decode ({}) -- FormatError", q.asset,
                      q.version, base::log_safe(doc.error().debug()));
      return push_outcome(O{O::Loaded{fail_kind(Kind::FormatError), q.request}});
    }
    loaded.doc = std::move(*doc);
  }
  // Record the payload in the store, so later summaries and saves see it:
  // the payload frame's record built as a document, never written out and
  // read back.
  json::Object record;
  record.insert("assetId", json::Value::from_i64(q.asset));
  record.insert("version", json::Value::from_u64(q.version));
  record.insert("payload", ta::dashboard_payload(std::move(*layout)));
  ingest_asset_document("tavrin:AssetPayload", json::Value(std::move(record)), std::nullopt);
  const auto d = entry(q.asset);
  if (!d) return push_outcome(O{O::Loaded{fail_kind(Kind::NotFound), q.request}});
  loaded.meta = summary(*d);
  push_outcome(O{O::Loaded{std::move(loaded), q.request}});
}

// ---- save ----------------------------------------------------------------------------

void DashboardMachine::finish_save(const job::Save& q, const auth::RestOutcome& reply) {
  const auth::outcome::Reply* r = as_reply(reply);
  if (r && r->status == 409) return submit_job(job::SaveProbe{q.request, q.asset}, job_get(ta::asset_path(q.asset)));
  if (!succeeded(reply)) return push_outcome(O{O::Saved{fail(classify_failure("save", reply)), q.request}});
  auto body = json::parse(r->body);
  const json::Value* record = body ? body->get("version") : nullptr;
  std::int64_t version = 0, created = 0;
  if (!record || !ta::integer_of(record->get("version"), version)) version = 0;
  if (!record || !ta::integer_of(record->get("createdAt"), created)) created = 0;
  const std::uint32_t v =
      version < 0 || version > static_cast<std::int64_t>(UINT32_MAX) ? 0 : static_cast<std::uint32_t>(version);
  push_outcome(O{O::Saved{VersionMeta{v, principal_ ? principal_->email : std::string(),
                                      created < 0 ? 0 : static_cast<std::uint64_t>(created)},
                          q.request}});
  push_changed(q.asset);
  submit_job(job::SaveRefetch{q.asset}, job_get(ta::asset_path(q.asset)));
}

// ---- create --------------------------------------------------------------------------

void DashboardMachine::finish_create(const job::Create& q, const auth::RestOutcome& reply) {
  if (succeeded(reply)) {
    auto body = json::parse(as_reply(reply)->body);
    if (body) {
      const json::Value* asset = body->get("asset");
      std::int64_t id = 0;
      if (asset && ta::integer_of(asset->get("id"), id)) {
        auth::RestRequest req = job_get(ta::latest_version_path(id));
        req.method = auth::RestMethod::Post;
        req.body = ta::expected_version_body(1);
        return submit_job(job::CreateCommit{q.request, id}, std::move(req));
      }
      base::log::warn(kMachineLog, "[tavrin-dashboard] create '{}': reply without asset id", base::log_safe(q.name));
      return push_outcome(O{O::Created{fail_kind(Kind::Unavailable), q.request}});
    }
  } else if (name_taken(reply)) {
    return push_outcome(O{O::Created{fail(name_exists_error(q.name, std::nullopt)), q.request}});
  }
  push_outcome(O{O::Created{fail(classify_failure("create", reply)), q.request}});
}

// ---- rename/describe -------------------------------------------------------------------

void DashboardMachine::finish_rename(const job::RenameDescribe& q, const auth::RestOutcome& reply) {
  if (succeeded(reply)) {
    auto body = json::parse(as_reply(reply)->body);
    const json::Value* asset = body ? body->get("asset") : nullptr;
    if (asset) ingest_asset_document("tavrin:Asset", *asset, q.asset);
    else submit_job(job::RenameRefetch{q.asset}, job_get(ta::asset_path(q.asset)));
    push_outcome(O{O::Done{{}, q.request}});
    return push_changed(q.asset);
  }
  if (name_taken(reply))
    return push_outcome(O{O::Done{fail(name_exists_error(q.name.value_or(std::string()), q.asset)), q.request}});
  push_outcome(O{O::Done{fail(classify_failure("rename/describe", reply)), q.request}});
}

// ---- event refetch and grant refreshes ----------------------------------------------------

void DashboardMachine::finish_event_refetch(const job::EventRefetch& q, const auth::RestOutcome& reply) {
  refetching_.erase(q.asset);
  const auth::outcome::Reply* r = as_reply(reply);
  if (succeeded(reply)) {
    if (ingest_asset_event("tavrin:Asset", r->body, q.asset)) push_changed(q.asset);
    return;
  }
  if (r && (r->status == 403 || r->status == 404)) {
    if (ingest_asset_event("tavrin:AssetGone", gone_body(q.asset), q.asset)) push_changed(q.asset);
    return;
  }
  base::log::warn(kMachineLog, "[tavrin-dashboard] event refetch for {} failed: {}", q.asset,
                  base::log_safe(failure_reason(reply)));
}

void DashboardMachine::finish_grants_refresh(bool public_set, const auth::RestOutcome& reply) {
  if (!succeeded(reply)) return;
  auto ids = ta::dashboard_read_ids(as_reply(reply)->body);
  if (!ids) return;
  auto& set = public_set ? public_grants_ : my_grants_;
  for (std::int64_t id : set)
    if (!ids->contains(id)) push_changed(id);
  for (std::int64_t id : *ids)
    if (!set.contains(id)) push_changed(id);
  set = std::move(*ids);
}

}  // namespace tavrin_dashboard
