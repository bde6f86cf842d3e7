/*
 * Turns a fixed table of node kinds into the `treechart::NodeStyle` values the chart is
 * constructed with. Colours sit in the table as plain 24-bit numbers and are unpacked while the
 * vector is filled, so supporting another kind takes one more row and no further code.
 */
#include "agent-pane/node_styles.hpp"

#include <cstdint>

namespace agent_pane {

namespace {

// The float leads here, while `ui_paint::Rgba` takes it last. The narrowing casts drop the higher
// bits: 0x3949ab gives 57, 73, 171.
constexpr treechart::Rgba hex(std::uint32_t rgb) {
    return treechart::Rgba{1.0f, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb)};
}

// Suffix 0 is the light pair and suffix 1 the dark pair.
struct Row {
    const char* kind;
    const char* icon;
    std::uint32_t fill0, accent0, fill1, accent1;
};

constexpr Row kRows[] = {
    {"Repeat", "arrows-clockwise", 0xe8eaf6, 0x3949ab, 0x232a4d, 0xaab6f0},
    {"WaitForEvent", "clock-counter-clockwise", 0xfff3e0, 0x8d5a00, 0x3d2e12, 0xf0c070},
    {"Sequence", "rows", 0xe3f2fd, 0x1565c0, 0x1b2a3d, 0x90caf9},
    {"Selector", "git-branch", 0xe0f2f1, 0x00695c, 0x15302d, 0x80cbc4},
    {"Condition", "check", 0xe8f5e9, 0x2e7d32, 0x1d3320, 0xa5d6a7},
    {"Template", "code", 0xf3e5f5, 0x6a1b9a, 0x2e1d33, 0xce93d8},
    {"LLM", "robot", 0xfce4ec, 0xad1457, 0x3b1f2b, 0xf48fb1},
    {"MCP", "wrench", 0xfbe9e7, 0xbf360c, 0x3a241e, 0xffab91},
    {"PublishAgentOutput", "arrow-square-out", 0xe0f7fa, 0x006064, 0x16333a, 0x80deea},
    {"Parallel", "square-split-horizontal", 0xe1e9f7, 0x1b4f8f, 0x1a2536, 0x9ec3e8},
    {"PublishEvent", "arrow-square-out", 0xe3f6f7, 0x0a5b60, 0x162f33, 0x86d5dc},
    {"PublishLLMCompleteAsUserInputEvent", "arrow-square-in", 0xe3f6f7, 0x0a5b60, 0x162f33, 0x86d5dc},
    {"Success", "check", 0xe8f5e9, 0x2e7d32, 0x1d3320, 0xa5d6a7},
    {"Fail", "x-circle", 0xfde7e9, 0xa3202c, 0x37191c, 0xf3a3aa},
    {"Inverter", "arrows-clockwise", 0xefeff2, 0x4b4b55, 0x272729, 0xbfbfc6},
    {"ForceSuccess", "check", 0xeff4ef, 0x46614a, 0x24291f, 0xb6c9b4},
    {"IncrementCounter", "plus", 0xecedf5, 0x50589b, 0x22243a, 0xb6bbe2},
};

}  // namespace

std::vector<treechart::NodeStyle> node_kind_styles() {
    std::vector<treechart::NodeStyle> out;
    out.reserve(std::size(kRows));
    for (const Row& r : kRows) {
        treechart::NodeStyle s;
        // One string serves as both the lookup key and the visible label, so rewording a label in
        // the table also changes which nodes the row matches.
        s.node_type = r.kind;
        s.label = r.kind;
        s.icon = std::string_view(r.icon);
        s.light_fill = hex(r.fill0);
        s.light_ink = hex(r.accent0);
        s.dark_fill = hex(r.fill1);
        s.dark_ink = hex(r.accent1);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace agent_pane
