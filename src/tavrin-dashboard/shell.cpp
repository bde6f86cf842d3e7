#include "tavrin-dashboard/shell.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include "base/debug.hpp"
#include "base/log.hpp"

namespace tavrin_dashboard {
namespace {

// The data view machine submits through this adapter onto a REST port.
class PortSubmitter final : public tavrin_dataview::RestSubmitter {
 public:
  explicit PortSubmitter(machine_shell::RestPort& port) : port_(port) {}
  auth::RestId submit(auth::RestRequest request) override { return port_.submit(std::move(request)); }
  auth::RestId submit_with_finish(auth::RestRequest request, auth::FinishStep finish) override {
    return port_.submit_with_finish(std::move(request), std::move(finish));
  }

 private:
  machine_shell::RestPort& port_;
};

std::expected<void, std::string> private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(dir, ec);
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(ec.message());
  // A directory this shell made is this user's alone; a given one keeps its
  // mode (it may be shared on purpose).
  if (!existed && ::chmod(dir.c_str(), 0700) != 0) return std::unexpected(std::string("cannot set mode 0700"));
  return {};
}

}  // namespace

DashboardShell::DashboardShell(DashboardPorts ports)
    : ports_(std::move(ports)), data_view_(tavrin_dataview::ToolSource::Keld) {
  if (!ports_.clock) ports_.clock = [] { return std::chrono::system_clock::now(); };
}

DashboardShell::~DashboardShell() = default;

void DashboardShell::set_notifier(std::function<void()> wake) {
  wake_ = std::move(wake);
  if (ports_.bind_session_notifier) ports_.bind_session_notifier(wake_);
  ports_.rest->set_notifier(wake_);
  if (data_rest_) data_rest_->set_notifier(wake_);
  if (capture_) capture_->store->health()->set_notifier(wake_);
}

DashboardShell& DashboardShell::with_data_pool(std::shared_ptr<machine_shell::RestPort> data_rest) {
  data_rest_ = std::move(data_rest);
  if (data_rest_ && wake_) data_rest_->set_notifier(wake_);
  return *this;
}

std::expected<void, std::string> DashboardShell::with_capture(const std::filesystem::path& dir) {
  return install_capture(dir, nullptr);
}

std::expected<void, std::string> DashboardShell::with_passive_capture(const std::filesystem::path& dir) {
  return install_capture(dir, std::make_shared<tavrin_dataview::CaptureBudget>(kPassiveCaptureBudget));
}

std::expected<void, std::string> DashboardShell::install_capture(const std::filesystem::path& dir,
                                                                 std::shared_ptr<tavrin_dataview::CaptureBudget> budget) {
  if (auto r = private_dir(dir); !r) return r;
  auto store = tavrin_dataview::CaptureStore::open(dir, std::move(budget));
  if (!store) return std::unexpected(std::move(store.error()));
  data_view_.set_capture(*store);
  // The store's writer and the dashboards' writer report to one health, which
  // wakes the loop when recording stops or resumes.
  if (wake_) (*store)->health()->set_notifier(wake_);
  capture_.emplace(Capture{dir, dashboard_persist::Capture{}, *store, CaptureWriter::start((*store)->health()), false});
  return {};
}

std::optional<std::pair<std::string, std::string>> DashboardShell::principal() const {
  const auto& p = machine_.principal();
  if (!p) return std::nullopt;
  return std::make_pair(p->email, p->display_name);
}

void DashboardShell::set_directory(const std::vector<identity_core::User>& entries) {
  UserDirectory dir;
  for (const identity_core::User& u : entries)
    if (u.principal.kind == identity_core::Principal::Kind::User && u.id) dir.emplace(u.id->value, u);
  machine_.set_directory(std::move(dir));
}

void DashboardShell::ingest(const machine_shell::SessionItem& item) {
  if (ports_.take_events) {
    base::log::warn(kShellLog, "[tavrin-dashboard] ingest on an owning shell; dropped -- the owner drains its own session");
    return;
  }
  inbox_.push_back(item);
}

void DashboardShell::pump() {
  const std::int64_t now = machine_shell::now_ms(ports_.clock());
  machine_.set_now(now);

  // Session items.
  std::vector<machine_shell::SessionItem> items = ports_.take_events ? ports_.take_events() : std::exchange(inbox_, {});
  bool saw_auth = false;
  for (const machine_shell::SessionItem& item : items) {
    saw_auth = saw_auth || std::holds_alternative<auth::event::Authenticated>(item);
    machine_.on_event(item);
  }
  data_view_.set_now(now);
  data_view_.poll(saw_auth, ports_.connected && ports_.connected());

  // Main REST replies.
  for (auth::RestReply& reply : ports_.rest->take_replies()) {
    const auto it = routes_.find(reply.id.value);
    if (it == routes_.end()) {
      base::log::warn(kShellLog, "[tavrin-dashboard] rest reply with no mapping; dropped");
      continue;
    }
    const RestRoute route = it->second;
    routes_.erase(it);
    if (const auto* m = std::get_if<rest_route::Machine>(&route)) machine_.on_rest_reply(m->local, reply.outcome);
    else data_view_.on_reply(std::get<rest_route::DataView>(route).key, std::move(reply));
  }
  // Data REST replies.
  if (data_rest_) {
    for (auth::RestReply& reply : data_rest_->take_replies()) {
      const auto it = data_routes_.find(reply.id.value);
      if (it == data_routes_.end()) {
        base::log::warn(kShellLog, "[tavrin-dashboard] data rest reply with no mapping; dropped");
        continue;
      }
      const std::uint64_t key = it->second;
      data_routes_.erase(it);
      data_view_.on_reply(key, std::move(reply));
    }
  }

  machine_.tick(now);
  send_frames();

  for (machine_shell::OutboundRest& out : machine_.take_rest()) {
    const auth::RestId id = ports_.rest->submit(std::move(out.request));
    routes_.insert_or_assign(id.value, rest_route::Machine{out.job});
  }
  PortSubmitter submitter(data_rest_ ? *data_rest_ : *ports_.rest);
  for (const tavrin_dataview::Submitted& s : data_view_.submit_outbound(submitter)) {
    if (data_rest_) data_routes_.insert_or_assign(s.rest.value, s.local);
    else routes_.insert_or_assign(s.rest.value, rest_route::DataView{s.local});
  }
}

void DashboardShell::send_frames() {
  for (machine_shell::OutboundFrame& f : machine_.take_frames()) {
    if (auto error = machine_shell::frame_error(f.text)) {
      base::log::warn(kShellLog, "[tavrin-dashboard] unserialisable outbound {}: {}", f.label, *error);
      continue;
    }
    if (!ports_.session || !ports_.session->send(std::move(f.text)))
      base::log::info(kShellLog, "[tavrin-dashboard] transport refused {} (guard closed); dropped -- reissues on Ready",
                      f.label);
  }
}

std::vector<DashboardOutcome> DashboardShell::take_outcomes() {
  std::vector<DashboardOutcome> out = machine_.take_outcomes();
  if (capture_) pump_capture(out);
  return out;
}

void DashboardShell::pump_capture(const std::vector<DashboardOutcome>& outcomes) {
  Capture& c = *capture_;
  bool changed = false;
  if (!c.principal_recorded) {
    if (const auto& p = machine_.principal()) {
      c.principal_recorded = true;
      changed = c.recorder.note_user(p->email, p->display_name);
    }
  }
  if (!outcomes.empty()) changed = c.recorder.ingest(outcomes) || changed;
  if (!changed) return;
  // The writer gets its own snapshot: the recorder keeps changing here.
  StoreWriteJob job{c.dir.string(), c.recorder.snapshot()};
  base::log::info(kShellLog, "[tavrin-dashboard] capture: {} definition(s) -> {}", job.snapshot.store().docs.size(),
                  base::log_safe(job.directory));
  c.writer->submit(std::move(job));
}

}  // namespace tavrin_dashboard
