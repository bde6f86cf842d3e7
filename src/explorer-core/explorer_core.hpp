#pragma once
// explorer-core: the explorer's model below its views. The configuration
// (kinds, relation kinds, lint rules, menu actions) with its one-line text
// and the fingerprint that ties prepared content to the configuration it
// was prepared under; the asset graph; the derivation of issues, navigator
// rows and the first focus; the mock asset store; the built-in catalogue
// and its knowledge documents.
//
// Plain values for any thread: a graph, a configuration or a prepared value
// is owned by whoever built it and handed across threads whole. The store
// alone has an owner thread (the asset slot's, the frame thread). Nothing
// here blocks, reads files at run time or touches a view; the only output
// besides return values is the store's standard-error line.
#include "explorer-core/catalogue.hpp"
#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"
#include "explorer-core/prepare.hpp"
#include "explorer-core/store.hpp"
