#pragma once
// tavrin-explorer: the live asset library. `ExplorerShell` (lib.hpp) wraps
// the `ExplorerMachine` (machine.hpp), which fetches the world (listing,
// directory, tool catalogue, grants), answers history, read and save
// requests, follows asset notifications and derives the asset graph
// (graph.hpp) that the explorer views adopt. The configuration and graph
// types live in explorer-core.
//
// The machine runs only in the shell's pump on the "ctl" pool; the frame
// thread only queues, takes and reads snapshots. Nothing here draws.
#include "tavrin-explorer/graph.hpp"
#include "tavrin-explorer/lib.hpp"
#include "tavrin-explorer/machine.hpp"
