// What the client costs while nobody touches it: the program itself (mock
// mode, a 1600 x 900 main window) on an Xvfb server of its own, started and
// left alone; from 25 s after its start, for 30 s, each thread's wakes (its
// voluntary context switches: a sleep that something ended) and its CPU
// time in clock ticks, read from /proc.
//
// Target: the main thread (the window loop's) under 2 wakes a second and no
// tick in the 30 s; only genuine deadlines the program set may wake it,
// and at rest there are none. The exit code is 1 when the main thread
// misses it, so a loop that wakes itself to look around (a wait cut into
// 50 ms slices: about 20 wakes a second) fails. The program run IdleRun
// checks the same over ten seconds in the test suite.
//
//   bench_idle [--rounds N] [--after SECONDS] [--for SECONDS]
//
// Each round starts a fresh program. Needs Xvfb; exits 77 without it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "thread_figures.hpp"
#include "user_run.hpp"

namespace {

namespace fs = std::filesystem;
namespace figures = tavrin_client::thread_figures;
using Clock = std::chrono::steady_clock;

double load1() {
  std::ifstream f("/proc/loadavg");
  double v = -1;
  f >> v;
  return v;
}

// One round: true when the main thread met the target.
bool round(const fs::path& dir, double after_s, double for_s) {
  const auto start = Clock::now();
  tavrin_client::user_run::ProgramOnDisplay program(dir, false, {{"LIBGL_ALWAYS_SOFTWARE", "1"}});
  if (!program.started()) {
    std::fprintf(stderr, "bench_idle: the program did not start\n");
    return false;
  }
  std::this_thread::sleep_until(start + std::chrono::duration<double>(after_s));
  const auto before = figures::of_threads(program.pid());
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(for_s));
  const auto after = figures::of_threads(program.pid());
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!after.contains(program.pid()) || !before.contains(program.pid())) {
    std::fprintf(stderr, "bench_idle: the program ended\n%s\n", program.log().c_str());
    return false;
  }
  std::printf("  %-8s %-20s %8s %8s %8s\n", "thread", "name", "wakes", "wakes/s", "ticks");
  bool met = true;
  for (const auto& [tid, a] : after) {
    const auto b = before.find(tid);
    if (b == before.end()) continue;
    const long wakes = a.wakes - b->second.wakes, ticks = a.ticks - b->second.ticks;
    const bool main = tid == program.pid();
    if (main) met = wakes < 2 * seconds && ticks == 0;
    if (!main && wakes == 0 && ticks == 0) continue;
    std::printf("  %-8d %-20s %8ld %8.2f %8ld%s\n", int(tid), a.name.c_str(), wakes, wakes / seconds, ticks,
                main ? (met ? "  main: ok" : "  main: MISS") : "");
  }
  std::printf("  (%.0f s from %.0f s after the start; load1 %.2f)\n", seconds, after_s, load1());
  std::fflush(stdout);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1;
  double after_s = 25, for_s = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--after" && i + 1 < argc) after_s = std::atof(argv[++i]);
    else if (a == "--for" && i + 1 < argc) for_s = std::max(1.0, std::atof(argv[++i]));
    else {
      std::fprintf(stderr, "usage: bench_idle [--rounds N] [--after SECONDS] [--for SECONDS]\n");
      return 2;
    }
  }
  if (::access("/usr/bin/Xvfb", X_OK) != 0) {
    std::fprintf(stderr, "bench_idle: needs Xvfb\n");
    return 77;
  }
  std::printf("bench_idle: %s, mock mode, LIBGL_ALWAYS_SOFTWARE=1, 1600x900, %d round(s); per thread: wakes "
              "(voluntary context switches) and CPU ticks (%.0f ms each) over the window\n",
              TAVRIN_CLIENT_BINARY, rounds, figures::tick_ms());
  bool all = true;
  for (int r = 0; r < rounds; ++r) {
    std::string tmpl = (fs::temp_directory_path() / "bench-idle-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return 1;
    std::printf("round %d (load1 %.2f at start)\n", r + 1, load1());
    all = round(tmpl, after_s, for_s) && all;
    fs::remove_all(tmpl);
  }
  return all ? 0 : 1;
}
