#pragma once
// tavrin-dashboard: the live dashboard service for the dashboard document
// host. `DashboardShell` (shell.hpp) is what the host owns and pumps on the
// frame thread; `DashboardMachine` (machine.hpp) keeps the world and the
// jobs; `legacy_layout` converts the older client's layouts both ways; the
// capture writer (capture_writer.hpp) writes a capture run's corpus off the
// frame thread. Nothing here blocks the frame thread or touches a pane.
#include "tavrin-dashboard/capture_writer.hpp"
#include "tavrin-dashboard/errors.hpp"
#include "tavrin-dashboard/legacy_layout.hpp"
#include "tavrin-dashboard/machine.hpp"
#include "tavrin-dashboard/shell.hpp"
