// The asset inspector. Sections:
//   groups     connection groups of a node
//   state      subjects, versions, fade
//   layout     texts, bodies, rows, scroll extents, hit rectangles
//   pointer    press, hover, release, wheel
// Painting is inspector_paint.cpp.
#include "explorer/paint_util.hpp"
#include "explorer/inspector.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "explorer/toolbar.hpp"
#include "text-engine/unicode.hpp"
#include "text/highlight.hpp"

namespace explorer {

// ---- groups ---------------------------------------------------------------------------

namespace {

// Turns a node's edges into labelled connection groups, and holds the inspector's state, layout
// and pointer handling for those groups and the previewed subject. The set and show calls store
// data, start fades and drop or mark cached texts, while tick advances the fade and swaps in a
// waiting subject once the old one has faded out. layout rebuilds what was dropped, fits labels to
// the panes and leaves scroll limits and row rectangles behind. Pointer calls read those results,
// so layout has to run after data or size changes; release turns a completed press into an
// InspectorClick.
void of_kind(const explorer_core::Graph& g, std::uint32_t node, std::uint64_t kind, const std::string& out_label,
             const std::string& in_label, std::vector<ConnectionGroup>& groups) {
  // Describes the far end of an edge. An index past the id table gives an empty id, and a node
  // that doesn't resolve is titled by its id and marked missing, which later makes its row
  // unclickable.
  const auto end_of = [&](std::uint32_t other) {
    Connection c;
    c.id = other < g.ids.size() ? g.ids[other] : std::string();
    if (const explorer_core::AssetNode* n = g.resolve(other)) {
      c.title = n->title;
    } else {
      c.title = c.id;
      c.missing = true;
    }
    return c;
  };
  ConnectionGroup out{out_label, {}}, in{in_label, {}};
  for (const auto& e : g.edges) {
    if (e.kind.value != kind) continue;
    // Two separate tests, so an edge from a node to itself lands in both groups. Parallel edges to
    // one neighbour give repeated entries.
    if (e.from == node) out.entries.push_back(end_of(e.to));
    if (e.to == node) in.entries.push_back(end_of(e.from));
  }
  if (!out.entries.empty()) groups.push_back(std::move(out));
  if (!in.entries.empty()) groups.push_back(std::move(in));
}

}  // namespace

// The position in kinds is the kind value, so reordering that list changes which edges a label
// names. With 3 configured kinds, edges of kind 7 follow them as "edge#7" and "edge#7 (incoming)".
std::vector<ConnectionGroup> connection_groups(const explorer_core::Graph& graph, std::uint32_t node,
                                               const std::vector<explorer_core::EdgeKindSpec>& kinds) {
  std::vector<ConnectionGroup> groups;
  for (std::size_t k = 0; k < kinds.size(); ++k) of_kind(graph, node, k, kinds[k].outgoing, kinds[k].incoming, groups);
  std::vector<std::uint64_t> seen;
  for (const auto& e : graph.edges) {
    // Skips kinds the first loop handled and edges that don't touch this node. The seen list then
    // gives one pass per remaining kind, in edge order.
    if (e.kind.value < kinds.size() || (e.from != node && e.to != node)) continue;
    if (std::find(seen.begin(), seen.end(), e.kind.value) != seen.end()) continue;
    seen.push_back(e.kind.value);
    const std::string label = fmt::format("edge#{}", e.kind.value);
    of_kind(graph, node, e.kind.value, label, fmt::format("{} (incoming)", label), groups);
  }
  return groups;
}

// The position in the array is the span kind that build_body looks up. build_body also compares
// the whole table with the one it last used, so changing a single entry recolours a code body.
std::array<std::uint32_t, 8> syntax_colours(const ui_paint::Palette& p) {
  // Keys, strings, numbers, literals, comments, punctuation, tags, errors.
  return {p.accent_text, p.success, p.warning_text, p.accent_argb, p.text_faint, p.text_muted, p.accent_text, p.danger};
}

// ---- state ----------------------------------------------------------------------------

AssetInspector::AssetInspector() {
  // The first rectangle serves as the top pane and the second as the bottom one, so the minimums
  // below are heights: 60 for connections, 80 for the preview.
  splitter.axis = 1;
  splitter.fraction = 0.42f;
  splitter.min_first = 60;
  splitter.min_second = 80;
  splitter.thickness = 1;
  // The divider is 1 thick but can be grabbed across 11. That band reaches into both panes, which
  // is why press tests the splitter before anything else.
  splitter.hit_thickness = 11;
  button.icon = "pencil-simple";
  button.enabled = 1;
}

// Needed when metrics or fonts change, because the reuse tests don't look at them: the chip
// compares its text, fields compare their count. Subject, groups, versions and scroll positions
// survive, and the next layout rebuilds the labels from them.
void AssetInspector::restyle() {
  chip_label.reset();
  chip_text.reset();
  preview_title.reset();
  read_only_note.reset();
  no_connections.reset();
  body.reset();
  field_rows.clear();
  rows.clear();
  body_width = 0;
  code_built = false;
  sections_built = false;
}

void AssetInspector::set_connections(std::vector<ConnectionGroup> g) {
  groups = std::move(g);
  sections_built = false;
  // The old version list stays visible on the chip, but release opens no menu from it until
  // set_versions clears this flag.
  versions_stale = true;
  top_scroll = 0;
  mode = ActionMode::None;
  pending.reset();
  // The subject that was waiting has just been dropped, so the one on show fades back in from
  // where it stands. At fade 0.4 the remaining 0.6 takes 0.09 seconds.
  if (fade_phase == FadePhase::Out) {
    fade_phase = FadePhase::In;
    fade_time = 0.15f;
    fade = std::clamp(fade, 0.0f, 1.0f);
  }
}

void AssetInspector::set_versions(std::vector<VersionEntry> entries, bool has, std::uint64_t v) {
  versions = std::move(entries);
  // When this is false the number in version is ignored and layout labels the chip with the first
  // entry.
  has_version = has;
  version = v;
  versions_stale = false;
}

// Dropping the body is enough to force a rebuild even while code_built is still true, since the
// code branch tests both. The field rows have to go too: their reuse test is a count, so another
// subject with as many pairs would keep the old labels.
void AssetInspector::apply_subject(InspectorSubject s) {
  subject = std::move(s);
  body.reset();
  body_width = 0;
  bottom_scroll = 0;
  field_rows.clear();
  rows.clear();
  text_height = 0;
}

// The mode applies at once, even while the previous subject is still fading out. The subject
// itself is swapped later by tick, unless nothing was shown before.
void AssetInspector::show(InspectorSubject s, ActionMode m) {
  mode = m;
  // Repeating the request already waiting leaves the running fade alone instead of restarting it.
  if (pending && *pending == s) return;
  if (!subject) {
    apply_subject(std::move(s));
    fade = 0;
    fade_time = 0.15f;
    fade_phase = FadePhase::In;
  } else if (*subject == s) {
    // Going back to the subject still on screen cancels the swap and reverses the fade from its
    // current value, with no rebuild.
    if (pending) {
      pending.reset();
      fade_phase = FadePhase::In;
      fade_time = 0.15f;
    }
  } else {
    // Replaces any earlier waiting subject, so quick changes of selection show just the last one.
    // The fade value isn't reset, so a fade already under way carries on without a jump.
    pending = std::move(s);
    fade_time = 0.1f;
    fade_phase = FadePhase::Out;
  }
}

bool AssetInspector::tick(float dt) {
  // A zero duration becomes a full step, which ends the phase in one tick and avoids dividing by
  // zero.
  const float step = fade_time > 0 ? dt / fade_time : 1.0f;
  switch (fade_phase) {
    case FadePhase::Idle:
      return false;
    case FadePhase::Out:
      fade = std::max(fade - step, 0.0f);
      if (fade <= 0) {
        // The content changes at fade 0, when the overlay is at its strongest, so the switch
        // itself isn't seen.
        if (pending) {
          InspectorSubject next = std::move(*pending);
          pending.reset();
          apply_subject(std::move(next));
        }
        fade = 0;
        fade_time = 0.15f;
        fade_phase = FadePhase::In;
      }
      return true;
    case FadePhase::In:
      fade = std::min(fade + step, 1.0f);
      if (fade >= 1) {
        fade_phase = FadePhase::Idle;
        return false;
      }
      return true;
  }
  return false;
}

// ---- layout ---------------------------------------------------------------------------

namespace {

text_engine::Buffer wrapped(std::string_view text, float size, float line, float width, ui_core::FontSystem& fonts) {
  text_engine::Buffer b(text_engine::Metrics{size, line});
  b.set_wrap(text_engine::Wrap::Word);
  b.set_width(std::max(width, 0.0f));
  b.set_text(text, text_engine::Attrs{});
  b.shape(fonts);
  return b;
}

// The header's word for an asset nothing here can change (a kind the
// service takes no edit of, a right the user lacks, no editor this session).
constexpr const char* kReadOnlyNote = "Read-only \u2014 it can't be changed here";

ui_core::Label label(std::string text, float size, float line, ui_core::FontSystem& fonts) {
  return ui_core::Label::make(std::move(text), size, line, fonts);
}

// Gives the bottom of the lowest laid-out line, or 0 without lines. The buffer has to be shaped
// first; layout uses the result to stack a tool's rows under its description.
float last_line_bottom(const text_engine::Buffer& b) {
  float bottom = 0;
  for (const auto& run : b.layout_runs()) bottom = std::max(bottom, run.line_top + run.line_height);
  return bottom;
}

}  // namespace

// Appends the name and type row first, then the description, then the allowed values, and paint
// keeps that order. A required "string" reads "string · required", and the values a and b read
// "one of: a · b".
void AssetInspector::push_param_rows(const ToolParam& p, float indent, ui_core::FontSystem& fonts,
                                     const ExplorerMetrics& m) {
  PreviewRow row;
  row.kind = RowKind::Param;
  row.first = label(p.name, m.text_size(), m.line_height(), fonts);
  row.second = label(p.required ? p.type + " \u00b7 required" : p.type, m.small_size(), m.small_line_height(), fonts);
  row.indent = indent;
  row.height = m.control_height();
  rows.push_back(std::move(row));
  const auto line = [&](std::string text) {
    PreviewRow l;
    l.kind = RowKind::Line;
    l.first = label(std::move(text), m.small_size(), m.small_line_height(), fonts);
    l.indent = indent + 8;
    l.height = m.small_line_height() + 2;
    rows.push_back(std::move(l));
  };
  if (!p.description.empty()) line(p.description);
  if (!p.allowed.empty()) {
    std::string joined = "one of: ";
    for (std::size_t i = 0; i < p.allowed.size(); ++i) {
      if (i) joined += " \u00b7 ";
      joined += p.allowed[i];
    }
    line(std::move(joined));
  }
}

// Rebuilds the body for the subject's form unless its cache still holds. Markdown matches no
// branch and leaves body empty, because the host draws it into markdown_area.
void AssetInspector::build_body(ui_core::FontSystem& fonts, const ExplorerMetrics& m, float W,
                                const std::array<std::uint32_t, 8>& syntax) {
  if (!subject) return;
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, InspectorSubject::Text> || std::is_same_v<T, InspectorSubject::Notice>) {
          // Word wrapping depends on the width, so a move of more than 0.5 shapes the text again;
          // smaller jitter keeps the buffer. body_width stays at the width last built for, so
          // small moves add up until they count.
          if (body && std::fabs(body_width - W) <= 0.5f) return;
          body = wrapped(s.text, m.text_size(), m.line_height(), W, fonts);
          body_width = W;
          ++builds.body;
        } else if constexpr (std::is_same_v<T, InspectorSubject::Yaml> || std::is_same_v<T, InspectorSubject::Json>) {
          // Code isn't wrapped, so the pane width plays no part here; a new colour table does, as
          // colours are stored in the buffer.
          if (body && code_built && code_colours == syntax) return;
          const text::LineHighlighter& hl =
              std::is_same_v<T, InspectorSubject::Yaml> ? text::highlight::yaml() : text::highlight::json();
          std::vector<std::string_view> lines;
          std::string joined;
          joined.reserve(s.text.size());
          // The test is <= so that a final newline yields an empty last line: "a\n" gives "a" and
          // "". Empty text gives one empty line.
          for (std::size_t at = 0; at <= s.text.size();) {
            std::size_t nl = s.text.find('\n', at);
            if (nl == std::string::npos) nl = s.text.size();
            std::string_view line(s.text.data() + at, nl - at);
            // Drops the carriage return of a CRLF ending, but keeps one that ends the text without
            // a newline. The joined text and the lines therefore agree on every byte offset within
            // a line.
            if (!line.empty() && line.back() == '\r' && nl < s.text.size()) line.remove_suffix(1);
            if (!lines.empty()) joined += '\n';
            lines.push_back(line);
            joined += line;
            at = nl + 1;
          }
          text_engine::Buffer b(text_engine::Metrics{m.text_size(), m.line_height()});
          b.set_wrap(text_engine::Wrap::None);
          b.set_width(std::nullopt);
          b.set_text(joined, text_engine::Attrs{});
          // The state returned for one line is fed into the next, so constructs that span lines
          // keep their colour. Lines must be highlighted in order from the first.
          std::uint32_t state = hl.initial_state();
          std::vector<text::HighlightSpan> spans;
          // The buffer does its own line splitting, so the smaller count keeps both indexes in
          // range.
          const std::size_t n = std::min(lines.size(), b.line_count());
          for (std::size_t i = 0; i < n; ++i) {
            spans.clear();
            state = hl.highlight_line(lines[i], state, spans);
            std::vector<text_engine::ColorSpan> colours;
            colours.reserve(spans.size());
            for (const auto& sp : spans) {
              // The mask keeps the index within the eight entries whatever the kind: kind 9 would
              // take colour 1.
              colours.push_back({static_cast<std::size_t>(sp.start), static_cast<std::size_t>(sp.end),
                                 syntax[static_cast<std::size_t>(sp.kind) & 7]});
            }
            b.set_line_colors(i, std::move(colours));
          }
          b.shape(fonts);
          body = std::move(b);
          body_width = W;
          code_built = true;
          code_colours = syntax;
          ++builds.body;
        } else if constexpr (std::is_same_v<T, InspectorSubject::Fields>) {
          // Comparing counts is enough because apply_subject and restyle empty the rows first. A
          // subject without pairs matches at 0 and builds nothing.
          if (field_rows.size() == s.pairs.size()) return;
          field_rows.clear();
          for (const auto& [k, v] : s.pairs) {
            field_rows.push_back(FieldRow{label(k, m.small_size(), m.small_line_height(), fonts),
                                          label(v, m.text_size(), m.line_height(), fonts)});
          }
          ++builds.fields;
        } else if constexpr (std::is_same_v<T, InspectorSubject::Tool>) {
          // The description and the rows below it share this test, so the rows are made afresh
          // with each new wrap and cleared before being refilled.
          if (body && std::fabs(body_width - W) <= 0.5f) return;
          body = wrapped(text_engine::trim(s.description), m.text_size(), m.line_height(), W, fonts);
          body_width = W;
          ++builds.body;
          rows.clear();
          const auto heading = [&](std::string text) {
            PreviewRow h;
            h.kind = RowKind::Heading;
            h.first = label(std::move(text), m.small_size(), m.small_line_height(), fonts);
            h.height = m.small_line_height() + 4;
            rows.push_back(std::move(h));
          };
          if (!s.details.empty()) {
            heading("Details");
            for (const auto& [k, v] : s.details) {
              PreviewRow p;
              p.kind = RowKind::Pair;
              p.first = label(k, m.small_size(), m.small_line_height(), fonts);
              p.second = label(v, m.text_size(), m.line_height(), fonts);
              p.height = m.control_height();
              rows.push_back(std::move(p));
            }
          }
          heading("Parameters");
          if (s.parameters.empty()) {
            PreviewRow l;
            l.kind = RowKind::Line;
            l.first = label("No parameters.", m.small_size(), m.small_line_height(), fonts);
            l.height = m.small_line_height() + 2;
            rows.push_back(std::move(l));
          }
          for (const ToolParam& p : s.parameters) {
            push_param_rows(p, 0, fonts, m);
            // Children are listed one level deep, indented by 12 under their parent.
            for (const ToolParam& c : p.children) push_param_rows(c, 12, fonts, m);
          }
        }
      },
      subject->v);
}

// The order matters: the chip's width comes first, because the room for the read-only note and the
// chip's own label depends on it, and the body is built before its height is measured. It has to
// run before paint, which draws what is cached here.
void AssetInspector::layout(ui_core::FontSystem& fonts, const ExplorerMetrics& m,
                            const std::array<std::uint32_t, 8>& syntax) {
  const float P = m.pad();
  if (!preview_title) preview_title = label("Preview", m.small_size(), m.small_line_height(), fonts);
  if (!read_only_note) read_only_note = label(kReadOnlyNote, m.small_size(), m.small_line_height(), fonts);
  if (!no_connections) no_connections = label("No connections in the current graph.", m.text_size(), m.line_height(), fonts);
  if (!sections_built) {
    sections.clear();
    for (const auto& g : groups) {
      ConnectionSection s{label(g.label, m.small_size(), m.small_line_height(), fonts), {}};
      for (const auto& c : g.entries) {
        ConnectionRow r{label(c.title, m.text_size(), m.line_height(), fonts), c.id, {}};
        r.clickable = !c.missing;
        r.missing = c.missing;
        s.rows.push_back(std::move(r));
      }
      sections.push_back(std::move(s));
    }
    sections_built = true;
    ++builds.sections;
  }
  // Version chip.
  const VersionEntry* chosen = nullptr;
  if (has_version) {
    for (const auto& v : versions) {
      if (v.version == version) {
        chosen = &v;
        break;
      }
    }
  }
  // Falls back to the first entry when no version is set or the set one isn't in the list. An
  // empty list removes the chip.
  if (!chosen && !versions.empty()) chosen = &versions.front();
  if (!chosen) {
    chip_label.reset();
    chip_text.reset();
  } else if (!(chip_label && chip_text && *chip_text == chosen->label)) {
    chip_label = label(chosen->label, m.text_size(), m.line_height(), fonts);
    // Room for the caret, the gaps and the label, held between 72 and 220. With a small size of 12
    // and a label 60 wide this is 12 + 6 + 60 + 16 = 94.
    chip_width = std::clamp(m.small_size() + 6 + chip_label->width(fonts) + 16, 72.0f, 220.0f);
    chip_text = chosen->label;
    ++builds.chip;
  }
  const ui_paint::Rect top = top_pane(), bottom = bottom_pane();
  const float W = std::max(bottom.width - 2 * P, 10.0f);
  const float Wt = std::max(top.width - 2 * P, 10.0f);
  build_body(fonts, m, W, syntax);

  // Runs on every layout, even for cached labels, since the pane width may have changed. The floor
  // of 10 keeps the limit positive in a very narrow pane.
  const auto fit = [&](ui_core::Label& l, float w) {
    l.max_width = std::max(w, 10.0f);
    l.layout(fonts);
  };
  fit(*no_connections, Wt);
  fit(*preview_title, W);
  // Has to follow the fit of the title, because read_only_span starts from the title's shown
  // width.
  fit(*read_only_note, read_only_span(m).second);
  // The chip as placed: a narrow pane gives it less than its width, and its
  // label ends with "…" short of the caret rather than running under it.
  if (chip_label) {
    const std::optional<ui_paint::Rect> chip = chip_rect(m);
    // A chip 94 wide with a small size of 12 leaves 64 for the label. Painting starts it at 6, so
    // it ends by 70, and the caret begins at 78.
    fit(*chip_label, (chip ? chip->width : chip_width) - m.small_size() - 6 - 12);
  }
  for (auto& s : sections) {
    fit(s.heading, Wt);
    for (auto& r : s.rows) {
      fit(r.label, Wt - 8);
      r.shown_width = r.label.shown_width_px(fonts);
    }
  }
  for (auto& f : field_rows) {
    fit(f.key, W);
    fit(f.value, W);
  }
  for (auto& r : rows) {
    if (r.second) {
      // These shares are the column positions paint uses, so the two must change together. For a
      // pair with W at 300, the key gets 105 - 4 = 101 and the value 195 - 4 = 191.
      const float ratio = r.kind == RowKind::Pair ? 0.35f : 0.45f;
      fit(r.first, ratio * W - r.indent - 4);
      fit(*r.second, (1 - ratio) * W - 4);
    } else {
      fit(r.first, W - 2 * r.indent - 4);
    }
  }
  // Scroll extent of the preview.
  const float visible = std::max(bottom.height - m.control_height() - P, 0.0f);
  float content = 0;
  const bool tool = subject && std::holds_alternative<InspectorSubject::Tool>(subject->v);
  if (tool) {
    text_height = body ? last_line_bottom(*body) : 0;
    // The half pad is the gap paint leaves between a tool's description and its first row.
    content = text_height + P / 2;
    for (const auto& r : rows) content += r.height;
  } else if (body) {
    content = body->content_height();
  } else {
    content = static_cast<float>(field_rows.size()) * m.control_height();
  }
  bottom_max = std::max(content - visible, 0.0f);
  // Shorter content or a taller pane can lower the limit, so the old scroll position is pulled
  // back into range.
  bottom_scroll = std::clamp(bottom_scroll, 0.0f, bottom_max);
  // Hit rectangles of the connection rows.
  float y = top.y + P - top_scroll;
  // Walks the same heights as paint, so a change to one has to be made in the other, or clicks
  // would miss the drawn rows.
  for (auto& s : sections) {
    y += m.small_line_height() + 2;
    for (auto& r : s.rows) {
      const ui_paint::Rect want{top.x + P, y, Wt, m.control_height()};
      // Cuts the row to the pane so that scrolled-out parts don't take clicks. In a pane from 0 to
      // 100, a row of height 24 at 90 keeps 10, and one at -30 gets height 0.
      const float y0 = std::max(want.y, top.y), y1 = std::min(want.y + want.height, top.y + top.height);
      r.rect = {want.x, y0, want.width, std::max(y1 - y0, 0.0f)};
      y += m.control_height();
    }
    y += P;
  }
}

// ---- geometry and pointer -------------------------------------------------------------

namespace {


}  // namespace

std::optional<ui_paint::Rect> AssetInspector::chip_rect(const ExplorerMetrics& m) const {
  if (versions.empty()) return std::nullopt;
  const ui_paint::Rect B = bottom_pane();
  const float P = m.pad(), S = std::max(m.control_height(), 18.0f);
  // Sets aside room for the title, the button and the pads before the chip gets its width. With P
  // at 8 and S at 24, a pane 200 wide leaves it at most 80.
  const float w = std::min(chip_width, std::max(B.width - (3 * P + S + 72), 0.0f));
  const ui_paint::Rect r = clip_to({B.x + B.width - P - w, B.y + P / 2, w, S}, B);
  if (!(r.width > 1 && r.height > 1)) return std::nullopt;
  return r;
}

// Sits one pad left of the chip, or of the pane's edge when there is no chip, so it moves as
// versions come and go.
std::optional<ui_paint::Rect> AssetInspector::button_rect(const ExplorerMetrics& m) const {
  if (mode == ActionMode::None || !subject) return std::nullopt;
  const ui_paint::Rect B = bottom_pane();
  const float P = m.pad(), S = std::max(m.control_height(), 18.0f);
  const auto chip = chip_rect(m);
  const float right = chip ? chip->x : B.x + B.width;
  const ui_paint::Rect r = clip_to({right - P - S, B.y + P / 2, S, S}, B);
  if (r.width <= 1 || r.height <= 1) return std::nullopt;
  return r;
}

bool AssetInspector::says_read_only() const {
  return mode == ActionMode::None && subject && !std::holds_alternative<InspectorSubject::Notice>(subject->v);
}

std::pair<float, float> AssetInspector::read_only_span(const ExplorerMetrics& m) const {
  const ui_paint::Rect B = bottom_pane();
  const float P = m.pad();
  const float x = B.x + P + (preview_title ? preview_title->shown_width : 0.0f) + P;
  const auto chip = chip_rect(m);
  const float right = (chip ? chip->x : B.x + B.width) - P;
  return {x, std::max(right - x, 0.0f)};
}

ui_paint::Rect AssetInspector::markdown_area(const ExplorerMetrics& m) const {
  const ui_paint::Rect B = bottom_pane();
  const float P = m.pad(), R = m.control_height();
  return {B.x + P, B.y + R + P, std::max(B.width - 2 * P, 0.0f), std::max(B.height - R - 2 * P, 0.0f)};
}

// Records what was pressed, first match wins: divider, chip, button, then rows. Nothing is
// triggered until release finds the pointer still on the same target.
void AssetInspector::press(double x, double y, const ExplorerMetrics& m) {
  press_x = x;
  press_y = y;
  if (splitter.press(static_cast<float>(x), static_cast<float>(y))) {
    press_target = PressTarget::Other;
    return;
  }
  if (const auto chip = chip_rect(m); chip && inside(*chip, x, y)) {
    press_target = PressTarget::Chip;
    return;
  }
  if (const auto b = button_rect(m); b && inside(*b, x, y)) {
    button.pressed = true;
    press_target = PressTarget::Button;
    return;
  }
  for (auto& s : sections) {
    for (auto& r : s.rows) r.pressed = r.clickable && inside(r.rect, x, y);
  }
  press_target = PressTarget::Other;
}

// Returns true when something visible changed, so the caller can tell whether a repaint is needed.
// The row loop has no early exit, because the row the pointer left must lose its highlight too.
bool AssetInspector::hover(double x, double y, const ExplorerMetrics& m) {
  bool changed = false;
  if (splitter.dragging) {
    splitter.drag_to(static_cast<float>(x), static_cast<float>(y));
    changed = true;
  }
  const auto b = button_rect(m);
  const bool bh = b && inside(*b, x, y);
  changed |= bh != button.hover;
  button.hover = bh;
  if (b) button.rect = *b;
  const auto chip = chip_rect(m);
  const bool ch = chip && inside(*chip, x, y);
  changed |= ch != chip_hovered;
  chip_hovered = ch;
  for (auto& s : sections) {
    for (auto& r : s.rows) {
      const bool h = r.clickable && inside(r.rect, x, y);
      changed |= h != r.hovered;
      r.hovered = h;
    }
  }
  return changed;
}

InspectorClick AssetInspector::release(double x, double y, const ExplorerMetrics& m) {
  splitter.dragging = 0;
  button.pressed = false;
  // Taking the target and clearing it in one step means a release without a press gives an empty
  // click.
  const PressTarget target = std::exchange(press_target, PressTarget::None);
  InspectorClick out;
  if (target == PressTarget::None) return out;
  if (target == PressTarget::Chip) {
    const auto chip = chip_rect(m);
    if (!versions_stale && !versions.empty() && chip && inside(*chip, x, y)) {
      out.kind = InspectorClick::Kind::VersionMenu;
      out.x = chip->x;
      out.y = chip->y + chip->height;
      return out;
    }
  } else if (target == PressTarget::Button) {
    const auto b = button_rect(m);
    if (b && inside(*b, x, y)) {
      out.kind = mode == ActionMode::Edit   ? InspectorClick::Kind::Edit
                 : mode == ActionMode::View ? InspectorClick::Kind::View
                                            : InspectorClick::Kind::None;
      return out;
    }
  }
  for (auto& s : sections) {
    for (auto& r : s.rows) {
      // Asks for the press and the release on the same row, so dragging off before letting go
      // cancels the click. The pressed marks are cleared in the same pass.
      if (r.clickable && r.pressed && inside(r.rect, x, y)) {
        out.kind = InspectorClick::Kind::Go;
        out.id = r.id;
      }
      r.pressed = false;
    }
  }
  return out;
}

void AssetInspector::wheel(double x, double y, float delta, const ExplorerMetrics& m) {
  const ui_paint::Rect top = top_pane();
  if (inside(top, x, y)) {
    // Adds up the heights layout gives the sections. With P 8, rows of 24 and a small line of 16,
    // three rows give 8 + 72 + 18 + 8 = 106, so a pane of 80 scrolls by up to 26.
    float total = m.pad();
    for (const auto& s : sections) {
      total += static_cast<float>(s.rows.size()) * m.control_height() + m.small_line_height() + 2 + m.pad();
    }
    const float M = std::max(total - top.height, 0.0f);
    top_scroll = std::min(std::max(top_scroll + delta, 0.0f), M);
  } else if (inside(bottom_pane(), x, y)) {
    bottom_scroll = std::min(std::max(bottom_scroll + delta, 0.0f), bottom_max);
  }
}

}  // namespace explorer
