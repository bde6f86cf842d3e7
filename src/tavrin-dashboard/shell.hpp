#pragma once
// `DashboardShell`: the live arm of the dashboard document store. One plain
// record owned by the dashboard document host and pumped on the frame thread
// from the application's event drain; no locks, no pump job. It carries the
// dashboard machine and the data view machine of the open dashboards' data
// view tabs, the session source, the main REST port (and an optional data
// REST port), and the maps routing REST replies back to the machine that
// asked. In a capture run it also mirrors what the service returned into a
// capture corpus written off-thread as "mock-store.json".
//
// Never: block (replies are taken, never waited for), retry a refused frame,
// or hand the capture writer anything the shell still changes.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "dataview/backend.hpp"
#include "machine-shell/ports.hpp"
#include "machine-shell/retry.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-dashboard/capture_writer.hpp"
#include "tavrin-dashboard/machine.hpp"
#include "tavrin-dataview/capture.hpp"
#include "tavrin-dataview/machine.hpp"

namespace tavrin_dashboard {

// The shared byte budget of a passive capture (64 MiB).
inline constexpr std::uint64_t kPassiveCaptureBudget = 67108864;

struct DashboardPorts {
  // Sends frames (refuses while not connected and authenticated).
  std::shared_ptr<machine_shell::SessionPort> session;
  // Whether the session is connected and authenticated.
  std::function<bool()> connected;
  std::shared_ptr<machine_shell::RestPort> rest;
  // Set for an owning shell, which drains the session's inbox itself; unset
  // for a fed shell, whose items come through `ingest`.
  std::function<std::vector<machine_shell::SessionItem>()> take_events;
  // The wall clock; tests fix it.
  machine_shell::Clock clock = [] { return std::chrono::system_clock::now(); };
  // Installs the session's notifier (run when a server frame lands); unset
  // when the session's owner wakes the loop itself.
  std::function<void(std::function<void()>)> bind_session_notifier;
};

// The route of a REST reply: to the dashboard machine's job, or to the data
// view machine's request.
namespace rest_route {
struct Machine {
  std::uint64_t local = 0;
};
struct DataView {
  std::uint64_t key = 0;
};
}  // namespace rest_route
using RestRoute = std::variant<rest_route::Machine, rest_route::DataView>;

class DashboardShell {
 public:
  explicit DashboardShell(DashboardPorts ports);
  DashboardShell(const DashboardShell&) = delete;
  DashboardShell& operator=(const DashboardShell&) = delete;
  ~DashboardShell();

  // Binds the session's, the main REST port's and the data REST port's
  // notifiers to `wake`, so a landed reply wakes the frame loop that pumps
  // this shell. `wake` must only post a wake-up.
  void set_notifier(std::function<void()> wake);
  // Installs the data REST port (every data view request goes to it).
  DashboardShell& with_data_pool(std::shared_ptr<machine_shell::RestPort> data_rest);
  // Opens the data view capture store in `dir` (0700) and installs the
  // capture; the I/O error when it cannot be opened. The passive form shares
  // a 64 MiB byte budget.
  std::expected<void, std::string> with_capture(const std::filesystem::path& dir);
  std::expected<void, std::string> with_passive_capture(const std::filesystem::path& dir);

  // ---- requests: each returns its id; exactly one outcome follows.
  RequestId list() { return machine_.list(); }
  RequestId load(std::string_view doc_id, std::uint32_t pin_kind, std::uint32_t version) {
    return machine_.load(doc_id, pin_kind, version);
  }
  RequestId history(std::string_view doc_id) { return machine_.history(doc_id); }
  RequestId create(std::string name, std::string description, DefinitionDoc doc) {
    return machine_.create(std::move(name), std::move(description), std::move(doc));
  }
  RequestId save(std::string_view doc_id, DefinitionDoc doc, std::uint32_t base_version) {
    return machine_.save(doc_id, std::move(doc), base_version);
  }
  RequestId rename(std::string_view doc_id, std::string name) { return machine_.rename(doc_id, std::move(name)); }
  RequestId describe(std::string_view doc_id, std::string description) {
    return machine_.describe(doc_id, std::move(description));
  }
  RequestId set_visibility(std::string_view doc_id, bool make_public) {
    return machine_.set_visibility(doc_id, make_public);
  }
  RequestId delete_(std::string_view doc_id) { return machine_.delete_(doc_id); }

  // (e-mail, display name) of the signed-in principal, once known.
  std::optional<std::pair<std::string, std::string>> principal() const;
  // The user entries with an id become the machine's directory.
  void set_directory(const std::vector<identity_core::User>& entries);
  // Read and cleared by the app's drain, which then refreshes the directory.
  bool take_directory_flag() { return machine_.take_directory_flag(); }

  // A fed shell queues the item for the next pump; an owning shell drops it
  // with a warning.
  void ingest(const machine_shell::SessionItem& item);
  void pump();
  // The machine's outcomes, moved out; with a capture they are first offered
  // to the capture recorder.
  std::vector<DashboardOutcome> take_outcomes();

  // The data view tabs' service: requests forwarded to the data view machine,
  // `pump` pumps this shell.
  dataview::DataViewBackend& data_view() { return data_view_port_; }

  // When the shell must be pumped with no input (milliseconds since 1970,
  // the shell's clock): a socket command's time-out, the dashboard world's
  // retry or a data view catalogue's. The owner wakes its loop then, since
  // nothing else may.
  std::optional<std::int64_t> next_due() const {
    return machine_shell::earliest(machine_.next_deadline(), data_view_.next_deadline());
  }

  const DashboardMachine& machine() const { return machine_; }
  // What the dashboard world lacks while its failed fetch is tried again
  // (the machine's `missing`).
  std::vector<std::string> missing() const { return machine_.missing(); }
  tavrin_dataview::DataViewMachine& data_view_machine() { return data_view_; }
  std::size_t routes_in_flight() const { return routes_.size() + data_routes_.size(); }
  bool capturing() const { return capture_.has_value(); }
  // What became of the capture's writes (none without a capture).
  std::optional<tavrin_dataview::CaptureHealth::State> capture_state() const {
    if (!capture_) return std::nullopt;
    return capture_->store->health()->state();
  }

 private:
  class DataViewPort final : public dataview::DataViewBackend {
   public:
    explicit DataViewPort(DashboardShell& shell) : shell_(shell) {}
    dataview::ViewRequestId request_data(std::string_view key, const dataview::DataViewSpec& spec) override {
      return shell_.data_view_.request_data(key, spec);
    }
    void cancel(std::string_view key) override { shell_.data_view_.cancel(key); }
    void pump() override { shell_.pump(); }
    std::vector<dataview::DataReply> take_data_replies() override { return shell_.data_view_.take_data_results(); }
    dataview::ViewRequestId request_types() override { return shell_.data_view_.request_types(); }
    dataview::ViewRequestId request_fields(std::string_view t) override { return shell_.data_view_.request_fields(t); }
    dataview::ViewRequestId request_properties(std::string_view t) override {
      return shell_.data_view_.request_properties(t);
    }
    dataview::ViewRequestId request_roles(std::string_view t) override { return shell_.data_view_.request_roles(t); }
    dataview::ViewRequestId request_defaults(std::string_view t, std::string_view role) override {
      return shell_.data_view_.request_defaults(t, role);
    }
    dataview::ViewRequestId request_values(const dataview::DataSpec& d, std::string_view field) override {
      return shell_.data_view_.request_values(d, field);
    }
    std::vector<dataview::CatalogueReply> take_replies() override { return shell_.data_view_.take_catalogue_results(); }
    dataview::Retrying retrying() const override { return shell_.data_view_.retrying(); }

   private:
    DashboardShell& shell_;
  };

  struct Capture {
    std::filesystem::path dir;
    dashboard_persist::Capture recorder;
    std::shared_ptr<tavrin_dataview::CaptureStore> store;
    std::shared_ptr<CaptureWriter> writer;
    bool principal_recorded = false;
  };

  std::expected<void, std::string> install_capture(const std::filesystem::path& dir,
                                                   std::shared_ptr<tavrin_dataview::CaptureBudget> budget);
  void pump_capture(const std::vector<DashboardOutcome>& outcomes);
  void send_frames();

  DashboardPorts ports_;
  DashboardMachine machine_;
  tavrin_dataview::DataViewMachine data_view_;
  DataViewPort data_view_port_{*this};
  std::vector<machine_shell::SessionItem> inbox_;
  std::unordered_map<std::uint64_t, RestRoute> routes_;          // main RestId -> route
  std::unordered_map<std::uint64_t, std::uint64_t> data_routes_;  // data RestId -> data view key
  std::shared_ptr<machine_shell::RestPort> data_rest_;
  std::function<void()> wake_;
  std::optional<Capture> capture_;
};

}  // namespace tavrin_dashboard
