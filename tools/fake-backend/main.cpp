// fake-backend: the loopback back-end as a program, for running the client
// against it by hand (TAVRIN_LIVE=1 with the printed REST_URL and CHAT_URL,
// the printed token stored as the run's credential): the sample dashboard
// world with its panes' data, the access world's teams and grants, and a
// hub world (two shared channels with members and history, the people with
// their photos) pushed to every session that opens. Prints its settings,
// serves until standard input closes.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "access_world.hpp"
#include "base/date.hpp"
#include "data_world.hpp"
#include "fake_backend.hpp"
#include "hub_world.hpp"

int main() {
  using namespace std::chrono_literals;
  fake_backend::FakeBackend server;
  // The dashboards' panes show the mock corpus's views, answered by the
  // mock data engine, dated today.
  const fake_backend::DashboardWorld dashboards = fake_backend::with_pane_views(fake_backend::sample_dashboard_world());
  fake_backend::RegistrationAnswer answer;
  answer.user_email = dashboards.me.email;
  answer.secure_id = "fake-backend-token";
  server.set_registration(fake_backend::RegistrationMode::Answer, answer);
  fake_backend::serve_dashboard_world(server, dashboards);
  fake_backend::serve_data_world(server, base::eight_digit_text(base::today_utc()).value_or("20260805"));
  // After the dashboard world: its role list, members and grants win.
  (void)fake_backend::serve_access_world(server);

  // After both: the hub's channel grants answer the caller's grants, and
  // its directory (the dashboard world's people) carries their photos.
  const std::unique_ptr<fake_backend::HubWorld> hub = fake_backend::sample_hub_world(server, dashboards);

  std::printf("REST_URL=%s\nCHAT_URL=%s\nTOKEN=%s\n", server.rest_url().c_str(), server.chat_url().c_str(),
              answer.secure_id.c_str());
  std::fflush(stdout);
  // Each session that opens gets the hub world's channels and session.
  std::atomic<bool> done{false};
  std::thread pusher([&] {
    int seen = 0;
    while (!done.load()) {
      if (server.wait_for_sessions(seen + 1, 200ms)) {
        ++seen;
        std::this_thread::sleep_for(500ms);  // past the registration
        hub->push_world();
      }
    }
  });
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  done = true;
  pusher.join();
  server.stop();
  return 0;
}
