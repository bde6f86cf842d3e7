#pragma once
// The `Live` arm of the document host: its requests go to the dashboard
// service machine through the machine's frame-thread shell, which the arm
// owns. The drain reaches the shell through `shell()` for the session items,
// the directory and the data view tabs' service.
//
// Frame thread only; `advance` is one pump of the shell and never blocks.
#include <memory>

#include "document-host/service.hpp"
#include "tavrin-dashboard/shell.hpp"

namespace document_host {

class LiveArm final : public DocumentService {
 public:
  explicit LiveArm(std::unique_ptr<tavrin_dashboard::DashboardShell> shell) : shell_(std::move(shell)) {}

  HostMode mode() const override { return HostMode::Live; }
  RequestId listing() override { return RequestId{shell_->list()}; }
  RequestId load(std::string_view id, bool pinned, std::uint32_t version) override {
    return RequestId{shell_->load(id, pinned ? 1 : 0, version)};
  }
  RequestId save(std::string_view id, std::uint32_t base, dashboard_persist::DefinitionDoc doc) override {
    return RequestId{shell_->save(id, std::move(doc), base)};
  }
  // The service stores the definition; the personal halves stay in the
  // user's record.
  RequestId create(std::string name, std::string description, dashboard_persist::CreatePayload payload) override {
    return RequestId{shell_->create(std::move(name), std::move(description), std::move(payload.doc))};
  }
  RequestId rename(std::string_view id, std::string name) override { return RequestId{shell_->rename(id, std::move(name))}; }
  RequestId describe(std::string_view id, std::string text) override {
    return RequestId{shell_->describe(id, std::move(text))};
  }
  RequestId set_visibility(std::string_view id, bool organisation) override {
    return RequestId{shell_->set_visibility(id, organisation)};
  }
  RequestId delete_(std::string_view id) override { return RequestId{shell_->delete_(id)}; }
  RequestId history(std::string_view id) override { return RequestId{shell_->history(id)}; }
  std::optional<std::string> principal() const override {
    auto p = shell_->principal();
    if (!p) return std::nullopt;
    return p->first;
  }
  std::optional<std::string> principal_display() const override {
    auto p = shell_->principal();
    if (!p) return std::nullopt;
    return p->second;
  }
  bool dashboards_missing() const override { return !shell_->missing().empty(); }
  // The machine's stored dashboard of that id (its world's listing holds
  // every readable one).
  std::optional<std::string> name_of(std::string_view id) const override {
    const auto asset = tavrin_dashboard::parse_doc_id(id);
    if (!asset) return std::nullopt;
    auto entry = shell_->machine().entry(*asset);
    if (!entry) return std::nullopt;
    return std::move(entry->name);
  }
  void advance(std::uint64_t) override { shell_->pump(); }
  // Taken through the shell, which records them in a capture run.
  std::vector<dashboard_persist::DashboardOutcome> take_outcomes() override { return shell_->take_outcomes(); }

  tavrin_dashboard::DashboardShell& shell() { return *shell_; }

 private:
  std::unique_ptr<tavrin_dashboard::DashboardShell> shell_;
};

}  // namespace document_host
