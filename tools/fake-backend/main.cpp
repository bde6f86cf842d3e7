// fake-backend: the loopback back-end as a program, for running the client
// against it by hand: TAVRIN_LIVE=1 with the printed REST_URL and CHAT_URL
// (the printed token is what it registers the session with; it asks no
// bearer). It serves every world a slot of the client speaks to (the
// dashboards with their panes' data, the data store, the access service,
// the hub with an assistant session, the wire, the asset library, the
// agents), one line per world in its start-up print; `--only
// WORLD,...` narrows that, and `--port N` listens at port N (a back-end
// started again where it listened, which a running client reconnects to).
// Serves until standard input closes.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "base/date.hpp"
#include "fake_backend.hpp"
#include "program_worlds.hpp"

namespace {

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: fake-backend [--only WORLD,...] [--port N]\n"
               "  serves every world (dashboards, data, access, hub, wire, explorer, store, agents) on\n"
               "  127.0.0.1 until standard input closes; --only serves the worlds named, --port listens\n"
               "  at port N (else at a free one)\n");
}

}  // namespace

int main(int argc, char** argv) {
  fake_backend::ProgramWorldOptions options;
  options.today = base::eight_digit_text(base::today_utc()).value_or("20260805");
  std::uint16_t port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view list;
    if (arg == "--only" && i + 1 < argc) {
      list = argv[++i];
    } else if (arg.starts_with("--only=")) {
      list = arg.substr(7);
    } else if (arg == "--port" && i + 1 < argc) {
      const std::string_view text = argv[++i];
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      if (ec != std::errc{} || end != text.data() + text.size() || port == 0) {
        std::fprintf(stderr, "fake-backend: --port: not a port number\n");
        return 2;
      }
      continue;
    } else if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "fake-backend: unknown argument \"%s\"\n", argv[i]);
      usage(stderr);
      return 2;
    }
    const fake_backend::WorldList worlds = fake_backend::parse_world_list(list);
    if (!worlds.error.empty()) {
      std::fprintf(stderr, "fake-backend: --only: %s\n", worlds.error.c_str());
      return 2;
    }
    options.worlds = worlds.worlds;
  }

  fake_backend::FakeBackend server(std::nullopt, port);
  const std::unique_ptr<fake_backend::ProgramWorlds> worlds = fake_backend::serve_program_worlds(server, options);
  fake_backend::RegistrationAnswer answer;
  answer.user_email = worlds->user_email();
  answer.secure_id = "fake-backend-token";
  server.set_registration(fake_backend::RegistrationMode::Answer, answer);

  std::printf("REST_URL=%s\nCHAT_URL=%s\nTOKEN=%s\n", server.rest_url().c_str(), server.chat_url().c_str(),
              answer.secure_id.c_str());
  for (const std::string& line : worlds->lines()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  // Each session that opens hears what the worlds say first.
  worlds->start_pushing();
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.stop();
  return 0;
}
