// What the client's own steps hand the profiler and the frame report: the
// document host's tick is timed as "host.tick", and each frame of the main
// window carries the agent feed's replaced results as the report's
// "mailboxes dropped" total.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "agent-slot/feed.hpp"
#include "app-loop/executor_adapter.hpp"
#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/host.hpp"
#include "gpu/noop.hpp"
#include "mock_client_run.hpp"
#include "perf/perf.hpp"
#include "ui-shell-gfx/gpu.hpp"

namespace tavrin_client {
namespace {

using testing_support::MockClientRun;

struct HostTick : MockClientRun {
  HostTick() : MockClientRun(false) {}
};

TEST_F(HostTick, TheHostStepTimesTheHostsTickWhileProfiling) {
  perf::set_enabled(true);
  (void)perf::take_spans();
  host_step(*state->host, *main);
  const std::vector<perf::SpanStat> spans = perf::take_spans();
  perf::set_enabled(false);
  const auto tick =
      std::find_if(spans.begin(), spans.end(), [](const perf::SpanStat& s) { return s.name == "host.tick"; });
  ASSERT_NE(tick, spans.end());
  EXPECT_EQ(tick->count, 1u);
}

class FakeSurface final : public ui_shell_gfx::SurfaceWindow {
 public:
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {320, 200}; }
  gpu::SurfaceSource surface_source() const override { return {const_cast<FakeSurface*>(this)}; }
  void pre_present_notify() override {}
};

// An inline executor on the no-op GPU for the main window (id 1).
struct NoopGpu {
  std::shared_ptr<gpu::noop::Hooks> gpu_hooks = std::make_shared<gpu::noop::Hooks>();
  std::shared_ptr<FakeSurface> surface = std::make_shared<FakeSurface>();
  std::shared_ptr<dashboard_gfx::ExecutorHandle> handle;
  NoopGpu() {
    dashboard_gfx::WindowList windows{{1, surface}};
    ::testing::internal::CaptureStderr();
    auto host = dashboard_gfx::RenderHost::boot(windows, {}, {}, gpu::Instance::create_noop(gpu_hooks));
    ::testing::internal::GetCapturedStderr();
    handle = std::make_shared<dashboard_gfx::ExecutorHandle>(
        std::make_unique<dashboard_gfx::InlineExecutor>(std::move(host), windows));
  }
};

struct MailboxFigures : NoopGpu, MockClientRun {
  MailboxFigures() : MockClientRun(false, std::make_unique<ClientHooks>(handle, nullptr)) {
    app.init->executor = std::make_shared<app_loop::ExecutorAdapter>(handle);
  }
  void frame() { (void)hooks->window_frame(app, {1, {320, 200}, 1.0f, 1.0f / 60}); }
};

TEST_F(MailboxFigures, TheMainWindowsFrameTakesTheAgentFeedsReplacedResults) {
  auto feed = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock([](std::string_view) {}));
  feed->set_worker(ui_shell::WorkerPool::create(1, "agent-feed-m", [] {}));
  state->agent = feed;
  frame();
  EXPECT_EQ(hooks->mailboxes_replaced, 0u);
  // Two results land before the feed adopts the first: one replaced.
  feed->state_for_tests().worker->template_box.put(agent_slot::PrepResult{});
  feed->state_for_tests().worker->template_box.put(agent_slot::PrepResult{});
  ASSERT_EQ(feed->replaced_results(), 1u);
  frame();
  EXPECT_EQ(hooks->mailboxes_replaced, 1u);
}

}  // namespace
}  // namespace tavrin_client
