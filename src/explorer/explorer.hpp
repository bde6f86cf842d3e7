#pragma once
// explorer: the asset explorer's views. The explorer view (view.hpp) puts
// the navigator (search field, header buttons, the tree of assets with its
// rows derived off the frame thread, the spine check box), the card canvas
// (layout jobs by generation, timed transitions, painting) with its toolbar,
// kind legend and issues strip, and the asset inspector (connections,
// version chip, action button, seven preview forms) side by side, adopts
// prepared derivations under the configuration fingerprint and queues the
// actions its host answers. The markdown page is the host's renderer of a
// markdown preview.
//
// The frame thread owns every view and everything they show; worker jobs
// get owned snapshots and shared immutable values, and hand complete
// results back through one-slot mailboxes, tagged with the generation they
// were made for. Nothing here may block the frame thread, share a font
// system between threads, let a job of a dropped owner post a result, call
// the service, or print anything but ids in a diagnostic.
#include "explorer/canvas.hpp"
#include "explorer/canvas_layout.hpp"
#include "explorer/inspector.hpp"
#include "explorer/issues_panel.hpp"
#include "explorer/legend.hpp"
#include "explorer/markdown_page.hpp"
#include "explorer/metrics.hpp"
#include "explorer/nav.hpp"
#include "explorer/nav_painter.hpp"
#include "explorer/navigator.hpp"
#include "explorer/toolbar.hpp"
#include "explorer/view.hpp"
