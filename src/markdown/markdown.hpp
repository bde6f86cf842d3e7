#pragma once
// markdown: streamed markdown as a block tree (tree.hpp, built line by line
// by the block parser), inline runs of each block's text (inline.hpp, over
// md4c), and the one markdown style with its presets and the hub theme
// (style.hpp), the laid-out body (body.hpp), the scrolling view of keyed
// blocks (view.hpp) and the pane of source beside preview (pane.hpp, over
// its keyed source chunks, chunks.hpp). Everything here is a plain value of
// the frame thread (the inline reader and the style builders may run
// anywhere); every walk over outside text is iterative.
#include "markdown/body.hpp"
#include "markdown/chunks.hpp"
#include "markdown/content.hpp"
#include "markdown/inline.hpp"
#include "markdown/pane.hpp"
#include "markdown/style.hpp"
#include "markdown/tree.hpp"
#include "markdown/view.hpp"
