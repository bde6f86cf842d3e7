#pragma once
// The GPU clock's settings: DASH_GPU_BRACKET selects how a measured frame's
// end stamp is written ("scratch": a second 1x1 bracket pass; anything else:
// the frame's final pass carries it).
namespace dashboard_gfx::gpuclock {

// True when the text, trimmed of white space and ASCII-lowercased, is
// exactly "scratch"; false for an absent value or any other text.
bool parse_bracket(const char* value);

}  // namespace dashboard_gfx::gpuclock
