#pragma once
// explorer-core: the explorer's configuration (kinds, relation kinds, lint
// rules, menu actions, with the fingerprint that ties prepared content to
// the configuration it was prepared under) and the asset graph model.
// Plain values for any thread; no I/O, no logging. The live explorer machine
// (tavrin-explorer) derives graphs; the explorer views read them.
#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"
