#pragma once
// Every world of the loopback back-end served together, as the fake-backend
// program serves them by default and the live program-run tests run
// against: the dashboards with their panes' data, the data view and data
// store tools, the access service's teams and grants, the hub with its
// channels and an assistant session, the wire's schedules (the mock wire's
// seed), the asset library (the built-in catalogue) and the agents (the
// client's mock agents).
//
// Worlds that answer the same route (the signed-in user's record, the
// directory, the caller's grants, the tool path, the asset listing) are
// answered together here: one record and one directory of everybody any
// world names, each with a photo; the union of every world's grants; the
// tool path by the tool's name; the listing by the types it filters on.
//
// Threads: `serve_program_worlds` runs before any client connects; the
// worlds' answers run on the back-end's connection threads; `session_opened`
// runs on the caller's thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fake_backend.hpp"
#include "wire_seed.hpp"
#include "wire_world.hpp"

namespace fake_backend {

// The worlds by the names `--only` takes, in serving order.
enum class ProgramWorld : std::uint8_t { Dashboards, Data, Access, Hub, Wire, Explorer, Store, Agents };
inline constexpr ProgramWorld kProgramWorlds[] = {ProgramWorld::Dashboards, ProgramWorld::Data,
                                                  ProgramWorld::Access,     ProgramWorld::Hub,
                                                  ProgramWorld::Wire,       ProgramWorld::Explorer,
                                                  ProgramWorld::Store,      ProgramWorld::Agents};
std::string_view program_world_name(ProgramWorld w);
std::optional<ProgramWorld> program_world_named(std::string_view name);
// "dashboards,hub" -> those worlds; an unknown or empty name is an error
// naming it.
struct WorldList {
  std::set<ProgramWorld> worlds;
  std::string error;  // empty when the list read
};
WorldList parse_world_list(std::string_view text);

struct ProgramWorldOptions {
  std::set<ProgramWorld> worlds{std::begin(kProgramWorlds), std::end(kProgramWorlds)};
  // YYYYMMDD: the data engine's fixtures are dated by it.
  std::string today = "20260805";
  // The service's clock for what the hub stamps and the wire's fires (none:
  // the wall clock).
  std::function<std::int64_t()> clock;
};

class ProgramWorlds {
 public:
  virtual ~ProgramWorlds() = default;
  // One line per world served, for the program's start-up print.
  virtual std::vector<std::string> lines() const = 0;
  // From now on, each session that opens hears what the worlds say first
  // (the hub's catalogue and session, the agent channel's history) once it
  // listens: once it subscribed the hub's "channel" topic and the "agent"
  // channel. Ends with the value.
  virtual void start_pushing() = 0;
  // The signed-in user's e-mail (the registration answers with it).
  virtual std::string user_email() const = 0;
  // The dashboards the world holds (none when it serves no dashboards).
  virtual std::shared_ptr<DashboardWorldState> dashboards() const = 0;
};

// Serves `options.worlds` on `backend`; the worlds live as long as the
// returned value.
std::unique_ptr<ProgramWorlds> serve_program_worlds(FakeBackend& backend, ProgramWorldOptions options = {});


}  // namespace fake_backend
