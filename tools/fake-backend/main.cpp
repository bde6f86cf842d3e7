// fake-backend: the loopback back-end as a program, for running the client
// against it by hand. Prints its port, serves until standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "fake_backend.hpp"

int main() {
  fake_backend::FakeBackend server;
  server.route("GET", "/api/auth/role", fake_backend::Route{.body = "[]"});
  server.route("GET", "/api/auth/user", fake_backend::Route{.body = "[]"});
  std::printf("REST_URL=%s\nCHAT_URL=%s\n", server.rest_url().c_str(), server.chat_url().c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.stop();
  return 0;
}
