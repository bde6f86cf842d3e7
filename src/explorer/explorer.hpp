#pragma once
// explorer: the asset explorer's views below their widgets. The navigator's
// rows (built by folder or by kind, filtered by the search text) with their
// rebuild job and cell painter; the card canvas's layout (placed cards, link
// curves, transitions) and the canvas itself (view transform, pointer,
// layout jobs by generation, timed transitions).
//
// The frame thread owns `NavRows` and `Canvas` and everything they show;
// worker jobs get owned snapshots and shared immutable values, and hand
// complete results back through one-slot mailboxes, tagged with the
// generation they were made for. Nothing here may block the frame thread,
// share a font system between threads, or let a job of a dropped owner post
// a result. Nothing is drawn on screen yet: painting the canvas and hosting
// these pieces belong to the explorer view.
#include "explorer/canvas.hpp"
#include "explorer/canvas_layout.hpp"
#include "explorer/metrics.hpp"
#include "explorer/nav.hpp"
#include "explorer/nav_painter.hpp"
