// The live arm end to end over the dashboard machine's shell with a fake
// REST port: the host waits for the principal, then reads its record and
// opens the first-run listing through the machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>

#include "document-host/live/live_arm.hpp"
#include "document-host/persist_host.hpp"
#include "machine-shell/testing/fakes.hpp"

namespace document_host {
namespace {

using ::testing::HasSubstr;

struct Rest {
  std::shared_ptr<machine_shell::testing::FakeRest> rest = std::make_shared<machine_shell::testing::FakeRest>();
  std::set<std::uint64_t> answered;
  bool answer(std::string_view path, std::uint16_t status, std::string body) {
    for (const auto& s : rest->sent()) {
      if (s.request.path != path || answered.contains(s.id.value)) continue;
      answered.insert(s.id.value);
      rest->answer(s.id, auth::outcome::Reply{status, std::move(body)});
      return true;
    }
    return false;
  }
};

TEST(LiveArm, SignInRestoresThroughTheMachine) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "dochost-live-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::filesystem::path root = tmpl;
  Rest r;
  auto shell = std::make_unique<tavrin_dashboard::DashboardShell>(
      tavrin_dashboard::DashboardPorts{nullptr, [] { return false; }, r.rest, {}, {}});
  auto* arm = new LiveArm(std::move(shell));
  HostContext ctx;
  auto host = PersistHost::new_live(os::Env::from_map({{"XDG_DATA_HOME", root.string()}}), "LIVE",
                                    std::unique_ptr<DocumentService>(arm), ctx);
  EXPECT_EQ(arm->principal(), std::nullopt);
  host->pump_outcomes();
  EXPECT_FALSE(host->persist_enabled());
  // The session signs in: the machine fetches who the principal is.
  arm->shell().ingest(auth::event::Authenticated{"me@x", "1.0"});
  host->pump_outcomes();
  ASSERT_TRUE(r.answer("/api/auth/user/id/0", 200, R"({"id":7,"email":"me@x","displayName":"Me"})"));
  r.answer("/api/auth/role", 200, "[]");
  r.answer("/api/auth/user/id/0/grant", 200, "[]");
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3 && !host->persist_enabled(); ++i) host->pump_outcomes();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] signed in as me@x: restoring the workspace"));
  EXPECT_EQ(arm->principal_display(), std::optional<std::string>("Me"));
  EXPECT_EQ(host->record_path(), root / "TAVRIN_LIVE" / "me@x" / "workspace.json");
  ASSERT_EQ(host->pending().size(), 1u);  // the first-run listing
  const std::string listing =
      R"([{"id":5,"type":"DASHBOARD","name":"Five","description":"d","createdBy":7,"createdAt":1,"lastModified":2,)"
      R"("versions":[{"version":1,"createdBy":7,"createdAt":101,"payload":"p/5/1"}]}])";
  ::testing::internal::CaptureStderr();
  // The world's listing, then the listing the host asked.
  for (int i = 0; i < 6; ++i) {
    r.answer("/api/asset", 200, listing);
    host->pump_outcomes();
  }
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] first run for me@x: opening 1 readable dashboards"));
  ASSERT_EQ(host->pending().size(), 1u);
  EXPECT_EQ(std::get<PendingRequest::Open>(host->pending()[0].kind).id, "5");
  host.reset();
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace document_host
