// fake-backend: the loopback back-end as a program, for running the client
// against it by hand (TAVRIN_LIVE=1 with the printed REST_URL and CHAT_URL):
// the sample dashboard world. Prints its port, serves until standard input
// closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "fake_backend.hpp"

int main() {
  fake_backend::FakeBackend server;
  fake_backend::serve_dashboard_world(server, fake_backend::sample_dashboard_world());
  std::printf("REST_URL=%s\nCHAT_URL=%s\n", server.rest_url().c_str(), server.chat_url().c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.stop();
  return 0;
}
