#pragma once
// The document host's service arm: where its requests go. `Live` forwards to
// the dashboard service machine; `Mock` and `Replay` serve them from a
// `MockStore` on the frame thread. Every request returns its `RequestId` at
// once and is answered exactly once, later, by an outcome that carries it.
//
// Frame thread only. An arm never blocks: `advance` does one pump.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard-persist/mock.hpp"
#include "dashboard-persist/reconcile.hpp"
#include "document-host/records.hpp"

namespace document_host {

enum class HostMode : std::uint8_t { Mock = 0, Live = 1, Replay = 2 };

class DocumentService {
 public:
  virtual ~DocumentService() = default;
  virtual HostMode mode() const = 0;

  virtual RequestId listing() = 0;
  virtual RequestId load(std::string_view id, bool pinned, std::uint32_t version) = 0;
  virtual RequestId save(std::string_view id, std::uint32_t base, dashboard_persist::DefinitionDoc doc) = 0;
  virtual RequestId create(std::string name, std::string description, dashboard_persist::CreatePayload payload) = 0;
  virtual RequestId rename(std::string_view id, std::string name) = 0;
  virtual RequestId describe(std::string_view id, std::string text) = 0;
  virtual RequestId set_visibility(std::string_view id, bool organisation) = 0;
  virtual RequestId delete_(std::string_view id) = 0;
  virtual RequestId history(std::string_view id) = 0;

  // The current principal's id: the signed-in user (none before sign-in) or
  // the store's principal.
  virtual std::optional<std::string> principal() const = 0;
  // The live principal's display name (none before sign-in, and outside
  // `Live`, where the store's user list names the principal).
  virtual std::optional<std::string> principal_display() const { return std::nullopt; }
  // One pump: the store releases the answers that are due and the data-view
  // service steps; the live machine drains its session.
  virtual void advance(std::uint64_t now_ms) = 0;
  // The outcomes produced since the last call.
  virtual std::vector<dashboard_persist::DashboardOutcome> take_outcomes() = 0;

  // The name the service gives the dashboard `id` as far as the arm knows
  // it without asking (none when it does not).
  virtual std::optional<std::string> name_of(std::string_view /*id*/) const { return std::nullopt; }

  // Whether the service's dashboards are missing now: a fetch of them
  // failed and waits for (or is in) its next try. Only a live service
  // misses them; the stores hold theirs.
  virtual bool dashboards_missing() const { return false; }

  // The store of the `Mock` and `Replay` arms; none in `Live`.
  virtual dashboard_persist::MockStore* store() { return nullptr; }
  virtual const dashboard_persist::MockStore* store() const { return nullptr; }
};

// The `Mock` and `Replay` arms: a store, the today stamp the mock data engine
// was started with, and the step of the data-view service that runs beside
// it (the mock engine or the replay source; empty when there is none).
class StoreArm final : public DocumentService {
 public:
  using DataStep = std::function<void()>;
  StoreArm(HostMode mode, dashboard_persist::MockStore store, std::string today, DataStep data_step = {});

  HostMode mode() const override { return mode_; }
  RequestId listing() override;
  RequestId load(std::string_view id, bool pinned, std::uint32_t version) override;
  RequestId save(std::string_view id, std::uint32_t base, dashboard_persist::DefinitionDoc doc) override;
  RequestId create(std::string name, std::string description, dashboard_persist::CreatePayload payload) override;
  RequestId rename(std::string_view id, std::string name) override;
  RequestId describe(std::string_view id, std::string text) override;
  RequestId set_visibility(std::string_view id, bool organisation) override;
  RequestId delete_(std::string_view id) override;
  RequestId history(std::string_view id) override;
  std::optional<std::string> principal() const override { return store_.principal(); }
  void advance(std::uint64_t now_ms) override;
  std::vector<dashboard_persist::DashboardOutcome> take_outcomes() override { return store_.take_outbox(); }
  dashboard_persist::MockStore* store() override { return &store_; }
  const dashboard_persist::MockStore* store() const override { return &store_; }

  const std::string& today() const { return today_; }
  void set_data_step(DataStep step) { data_step_ = std::move(step); }

 private:
  HostMode mode_;
  dashboard_persist::MockStore store_;
  std::string today_;
  DataStep data_step_;
};

}  // namespace document_host
