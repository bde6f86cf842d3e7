#pragma once
// tavrin-access: the live access service for the Teams and share panes.
// `AccessShell` (shell.hpp) is the thread-safe handle the team slot holds;
// `AccessMachine` (machine.hpp) keeps the world of roles, members and grants
// and answers requests after the republished view; wire.hpp reads and builds
// the REST traffic. Pumps run on the "ctl" pool, never on the frame thread.
#include "tavrin-access/machine.hpp"
#include "tavrin-access/shell.hpp"
#include "tavrin-access/wire.hpp"
