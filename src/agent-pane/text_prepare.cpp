// Text preparation: text blocks, the overview document, request keys, the
// pool links, the job body, and the frame thread's submit-and-adopt cycle.
//
//   1. Text blocks
//   2. Overview document
//   3. Keys
//   4. Pool links
//   5. The job
//   6. Submitting and adopting (frame thread)
#include "agent-pane/text_prepare.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "agent-pane/pane.hpp"
#include "base/debug.hpp"
#include "base/white_space.hpp"
#include "text/highlight.hpp"

namespace agent_pane {

// ---------------------------------------------------------------------------
// 1. Text blocks

void TextBlock::set_wrap_width(float w) {
  const float nw = std::max(w, 0.0f);
  height_limit.reset();
  if (nw != wrap_width) {
    wrap_width = nw;
    reshape = true;
  }
}

// The mark is cleared only after the buffer has been shaped, so an exception leaves the block
// marked for another try. A block without a buffer returns early and keeps its mark.
void TextBlock::shape(FontSystem& fonts) {
  if (!reshape || !buffer) return;
  buffer->set_width(wrap_width);
  buffer->shape(fonts);
  reshape = false;
}

// Counts wrapped rows from the last layout, so call it after shape(); callers that turn it into a
// height raise 0 to 1.
std::size_t TextBlock::lines() const { return buffer ? buffer->layout_runs().size() : 0; }

namespace {

// Nothing is laid out here: the width reaches the buffer only in shape(), which leaves the caller
// room to set line colours before the one layout.
TextBlock make_block(std::string_view text, float font_size, float line_height, float wrap_width,
                     const text_engine::Attrs& attrs) {
  TextBlock b;
  b.buffer = std::make_shared<text_engine::Buffer>(text_engine::Metrics{font_size, line_height});
  b.buffer->set_wrap(text_engine::Wrap::Word);
  b.buffer->set_text(text, attrs);
  b.wrap_width = std::max(wrap_width, 0.0f);
  b.reshape = true;
  return b;
}

// Judges by the first character that is not white space and parses nothing: "\n {x" counts as
// structure, as does "[note] text", while empty or blank text does not.
bool opens_structure(std::string_view text) {
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == '[' || c == '{';
  }
  return false;
}

}  // namespace

TextBlock wrapped_text_block(std::string_view text, float font_size, float line_height, float wrap_width,
                             FontSystem& fonts) {
  TextBlock b = make_block(text, font_size, line_height, wrap_width, text_engine::Attrs{});
  b.shape(fonts);
  return b;
}

TextBlock highlighted_text_block(std::string_view text, float font_size, float line_height, float wrap_width,
                                 const std::array<std::uint32_t, 8>& colours, FontSystem& fonts) {
  if (!opens_structure(text)) return wrapped_text_block(text, font_size, line_height, wrap_width, fonts);
  text_engine::Attrs attrs;
  attrs.family = text_engine::Family::monospace();
  TextBlock b = make_block(text, font_size, line_height, wrap_width, attrs);
  const text::LineHighlighter& json = text::highlight::json();
  // The state returned for one line is the input for the next, so lines must be highlighted in
  // order from the first.
  std::uint32_t state = json.initial_state();
  std::vector<text::HighlightSpan> spans;
  // These are the lines of the text as set, not wrapped rows; the buffer has not been shaped yet.
  for (std::size_t i = 0; i < b.buffer->line_count(); ++i) {
    spans.clear();
    state = json.highlight_line(b.buffer->line_text(i), state, spans);
    std::vector<text_engine::ColorSpan> colored;
    colored.reserve(spans.size());
    // The mask keeps the index inside the eight colours: a kind of 9 would read colour 1.
    for (const text::HighlightSpan& s : spans)
      colored.push_back({static_cast<std::size_t>(s.start), static_cast<std::size_t>(s.end),
                         colours[static_cast<std::size_t>(s.kind) & 7]});
    if (!colored.empty()) b.buffer->set_line_colors(i, std::move(colored));
  }
  b.shape(fonts);
  return b;
}

// ---------------------------------------------------------------------------
// 2. Overview document

namespace {

// A label of one line: the line breaks of a text (a block value such as
// flow control, a name from the service) become spaces, so that the label
// never draws below the one line its section is given.
ui_core::Label line_label(std::string_view text, float size, float line, std::uint16_t weight, float max_width,
                          FontSystem& fonts) {
  const std::string flat = base::one_line(text);
  // Trimming follows the flattening, so a line break at the end, by then a space, goes too.
  ui_core::Label l = ui_core::Label::make(std::string(base::trim_white_space_end(flat)), size, line, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  // The width limit is set after the label was made, so it needs the layout call below to take
  // effect.
  l.max_width = max_width;
  l.layout(fonts);
  return l;
}

}  // namespace

std::shared_ptr<OverviewDoc> build_overview_doc(const std::string& name, const std::string& description,
                                               const std::vector<OverviewSection>& sections, float width,
                                               const AgentPaneMetrics& m, FontSystem& fonts) {
  auto doc = std::make_shared<OverviewDoc>();
  const float body = m.body_size(), body_line = m.body_line();
  if (!name.empty()) doc->name = line_label(name, body, body_line, 600, width, fonts);
  if (!description.empty()) {
    doc->description = wrapped_text_block(description, body, body_line, width, fonts);
    // A description that shapes to no rows still takes one line; with a body line of 20, three
    // rows give 60.
    doc->description_height = body_line * static_cast<float>(std::max<std::size_t>(doc->description->lines(), 1));
  }
  doc->sections.reserve(sections.size());
  for (const OverviewSection& s : sections) {
    OverviewSectionDoc d;
    d.title = line_label(s.title, m.small_size(), m.small_line(), 400, width, fonts);
    std::size_t lines = 1;
    if (s.wrap) {
      d.block = wrapped_text_block(s.text, body, body_line, width, fonts);
      lines = std::max<std::size_t>(d.block->lines(), 1);
    } else {
      d.line = line_label(s.text, body, body_line, 400, width, fonts);
    }
    // Title line plus text lines: with a small line of 16 and a body line of 20, three rows give
    // 76.
    d.height = m.small_line() + body_line * static_cast<float>(lines);
    doc->sections.push_back(std::move(d));
  }
  // Offsets count from the top of the first section, not of the column, so name and description
  // are left out. Heights of 76 and 36 with a gap of 8 give offsets 0 and 84.
  float off = 0;
  for (const OverviewSectionDoc& d : doc->sections) {
    doc->offsets.push_back(off);
    off += d.height + m.filter_gap();
  }
  // The total must use the same heights and gaps as the offsets, since adopt() takes it as the
  // scroll range. The gap after the last section is included.
  float total = 0;
  if (doc->name) total += body_line + m.small_gap();
  if (doc->description) total += m.filter_gap() + doc->description_height;
  for (const OverviewSectionDoc& d : doc->sections) total += d.height + m.filter_gap();
  doc->total_height = total;
  return doc;
}

// ---------------------------------------------------------------------------
// 3. Keys

namespace {
// Comparing bits lets a NaN equal itself, so such a width cannot make the key differ on every
// frame; 0.0 and -0.0 count as different.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
}  // namespace

// Viewport height and scroll offset are left out: they only move the window over a finished
// layout, so a change in them reuses the cached block.
bool TextPrepKey::same_memory_part(const TextPrepKey& o) const {
  return memory_selection == o.memory_selection && memory_revision == o.memory_revision &&
         memory_look_generation == o.memory_look_generation && colour_hash == o.colour_hash &&
         same_bits(memory_width, o.memory_width);
}

bool TextPrepKey::same_overview_part(const TextPrepKey& o) const {
  return overview_revision == o.overview_revision && look_generation == o.look_generation &&
         same_bits(overview_width, o.overview_width);
}

bool operator==(const TextPrepKey& a, const TextPrepKey& b) {
  return a.same_memory_part(b) && a.same_overview_part(b) && same_bits(a.memory_viewport, b.memory_viewport) &&
         same_bits(a.memory_scroll, b.memory_scroll) && a.memory_wanted == b.memory_wanted;
}

// The order of the colours counts: starting with 1, 2 gives 33 after the second step, starting
// with 2, 1 gives 63.
std::uint64_t colour_hash(const std::array<std::uint32_t, 8>& colours) {
  std::uint64_t h = colours[0];
  for (std::size_t i = 1; i < colours.size(); ++i) h = h * 31 + colours[i];
  return h;
}

// ---------------------------------------------------------------------------
// 4. Pool links

void PoolJobSink::submit(ui_shell::JobFn job) { pool_.submit_lane(lane_, kTextLabel, std::move(job)); }

void PoolRetire::retire(std::unique_ptr<Retired> value) { ui_shell::retire_value(pool_, std::move(value)); }

// fetch_add returns the old value, so the first lane is "run-text-0". Separate names keep one
// pane's job from superseding another's queued job.
std::string next_text_lane() {
  static std::atomic<std::uint64_t> counter{0};
  return "run-text-" + std::to_string(counter.fetch_add(1));
}

// One set of counters for the whole process: they add up over all panes and are never reset here,
// so a reader should compare before and after.
TextJobStats& text_job_stats() {
  static TextJobStats stats;
  return stats;
}

// ---------------------------------------------------------------------------
// 5. The job

namespace {

// The memory part of a job: the cached block reused or laid out anew, and
// the result's copy limited to the viewport.
void prepare_memory(const TextPrepRequest& r, TextPrepCache& cache, FontSystem& fonts, PreparedTexts& out) {
  std::optional<TextPrepCache::Memory> entry = std::exchange(cache.memory, std::nullopt);
  // Put back whatever happens next, so a fault leaves the cache usable.
  struct Restore {
    TextPrepCache& cache;
    std::optional<TextPrepCache::Memory>& entry;
    // Runs on every way out. It is declared after `entry` and so destroyed before it, while the
    // value can still be moved. If a new layout throws, `entry` still holds the previous one with
    // its own key.
    ~Restore() {
      if (entry) cache.memory = std::move(entry);
    }
  } restore{cache, entry};
  const float width = std::max(r.key.memory_width, 0.0f);
  if (!(entry && entry->key.same_memory_part(r.key))) {
    TextPrepCache::Memory fresh;
    fresh.key = r.key;
    // No selection, or an index past the end, leaves the entry without a block. That entry is
    // cached too and reported as None.
    if (r.key.memory_selection && *r.key.memory_selection < r.memory->size()) {
      fresh.block = highlighted_text_block((*r.memory)[*r.key.memory_selection].text, r.metrics.body_size(),
                                           r.metrics.body_line(), width, r.colours, fonts);
      fresh.height = r.metrics.body_line() * static_cast<float>(std::max<std::size_t>(fresh.block->lines(), 1));
    }
    entry = std::move(fresh);
  } else if (entry->block) {
    // Equal keys mean equal widths, so this normally marks no reshape and the shape call below
    // returns at once.
    entry->block->set_wrap_width(width);
    entry->block->scroll_y = 0;
    entry->block->shape(fonts);
  }
  entry->key = r.key;
  if (!entry->block) {
    out.memory_state = MemoryText::None;
    out.memory_height = 0;
    return;
  }
  TextBlock shown = *entry->block;  // shares the laid-out buffer
  const float viewport = std::max(r.key.memory_viewport, 0.0f);
  shown.wrap_width = width;
  shown.height_limit = viewport;
  // Clamped to what can be shown: with a height of 500 and a viewport of 200, a scroll of 400
  // becomes 300; a text shorter than the viewport stays at 0.
  shown.scroll_y = std::min(std::max(r.key.memory_scroll, 0.0f), std::max(entry->height - viewport, 0.0f));
  shown.scroll_x = 0;
  out.memory_state = MemoryText::Ready;
  out.memory = std::move(shown);
  // The full height, not the viewport's, because adopt() uses it as the scroll range.
  out.memory_height = entry->height;
}

}  // namespace

void run_text_job(TextPrepRequest request, const ui_shell::Waker& wake, const std::function<void()>& layout_fault) {
  TextJobStats& stats = text_job_stats();
  // A newer request has raised the counter, so this job gives up before it takes a lock or lays
  // anything out.
  if (request.counter->load() != request.number) {
    stats.stale.fetch_add(1);
    return;
  }
  stats.started.fetch_add(1);
  PreparedTexts out;
  out.key = request.key;
  {
    // Both locks end with this block, so the mailbox and the wake call below run without them.
    std::lock_guard font_lock(request.fonts->mu);
    std::lock_guard cache_lock(request.cache->mu);
    try {
      if (layout_fault) layout_fault();
      TextPrepCache& cache = *request.cache;
      if (cache.overview && cache.overview->key.same_overview_part(request.key)) {
        out.overview = cache.overview->doc;
      } else {
        SharedOverview doc = build_overview_doc(*request.name, *request.description, *request.sections,
                                                request.key.overview_width, request.metrics, request.fonts->fonts);
        // Stored only once the build has succeeded; a throw leaves the previous document in the
        // cache.
        cache.overview = TextPrepCache::Overview{request.key, doc};
        out.overview = std::move(doc);
      }
      // When the memory value is not wanted its cached layout stays untouched, ready for a return
      // to that tab.
      if (request.key.memory_wanted) prepare_memory(request, cache, request.fonts->fonts, out);
    } catch (const std::exception&) {
      // Drops an overview that may already be set, so a failed result carries only its key and the
      // flag. It is still delivered, which is how the pane learns of the failure.
      out = PreparedTexts{};
      out.key = request.key;
      out.failed = true;
    }
  }
  // Overtaken during the layout: the result is dropped, but the cache keeps the work for the next
  // job. A request made after this check is caught by the key comparison in adopt().
  if (request.counter->load() != request.number) {
    stats.dropped.fetch_add(1);
    return;
  }
  stats.delivered.fetch_add(1);
  // Wakes only when the slot was empty; a result that replaces a waiting one relies on the earlier
  // wake.
  if (request.mailbox.put(std::move(out)) && wake) wake();
}

// ---------------------------------------------------------------------------
// 6. Submitting and adopting (frame thread)

TextPrepKey AgentPane::current_key(const AgentLook& look) const {
  TextPrepKey k;
  // On other tabs the memory fields keep their defaults, so scrolling or changing the memory value
  // there asks for no job.
  const bool memory = tab == 1;
  if (memory) {
    k.memory_selection = selected_memory_entry;
    k.memory_revision = memory_revision;
    k.memory_look_generation = look_generation;
    k.colour_hash = colour_hash(look.tokens);
    // At least 40 wide: a viewport of 300 with a scrollbar of 10 gives 290, one of 30 gives 40.
    k.memory_width = std::max(memory_scroll.viewport.width - metrics.scrollbar_width, 40.0f);
    k.memory_viewport = std::max(memory_scroll.viewport.height, 1.0f);
    k.memory_scroll = memory_scroll.scroll.offset;
    k.memory_wanted = true;
  }
  k.overview_revision = overview_revision;
  k.look_generation = look_generation;
  k.overview_width = std::max(overview_scroll.viewport.width - metrics.scrollbar_width, 40.0f);
  return k;
}

void AgentPane::adopt(PreparedTexts result, const TextPrepKey& current) {
  Preparer& p = *preparer;
  if (!(result.key == current)) {
    ++p.stale_results;
    if (p.retire) p.retire->retire(boxed(std::move(result)));
    return;
  }
  // The texts adopted earlier stay in place. `last_key` still equals this key, so the failed job
  // is not sent again until some input changes.
  if (result.failed) {
    p.failed_key = current;
    if (p.retire) p.retire->retire(boxed(std::move(result)));
    return;
  }
  p.failed_key.reset();
  if (result.overview) {
    overview_scroll.scroll.content = result.overview->total_height;
    overview_scroll.scroll.clamp();
  }
  // NotRequested says nothing about the memory value, so its scroll range is left alone.
  if (result.memory_state != MemoryText::NotRequested) {
    memory_scroll.scroll.content = result.memory_height;
    memory_scroll.scroll.clamp();
  }
  // Only on this tab does the key carry the scroll offset; writing it on another would make the
  // key differ from the next frame's. An offset of 400 clamped to 300 is stored as 300.
  if (tab == 1) {
    // The scroll may have been clamped: the key remembers where it ended,
    // so the next frame does not ask again for an offset it cannot show.
    result.key.memory_scroll = memory_scroll.scroll.offset;
    p.last_key = result.key;
  }
  // The new result is in place before the old one is handed off; without a retire handle the old
  // one is freed here.
  std::optional<PreparedTexts> old = std::exchange(p.adopted, std::move(result));
  if (old && p.retire) p.retire->retire(boxed(std::move(*old)));
}

void AgentPane::submit_and_adopt(FontSystem& fonts, const AgentLook& look) {
  Preparer& p = *preparer;
  const TextPrepKey key = current_key(look);
  // Taking comes before the comparison below, because adoption can change both the scroll offset
  // and `last_key`.
  if (auto taken = p.mailbox.take()) adopt(std::move(*taken), key);
  const TextPrepKey now = current_key(look);  // adoption may clamp a scroll
  if (p.last_key && *p.last_key == now) return;
  // Recorded at submission, not at delivery, so the frames that pass while the job runs do not
  // send it again.
  p.last_key = now;
  // Built once, at the first request, and shared by all later jobs of this pane.
  if (!p.fonts) p.fonts = std::make_shared<FontCopy>(fonts.setup());
  // The number equals the counter's new value: from 4, both become 5. The job's checks hold until
  // the next request raises the counter.
  const std::uint64_t number = p.counter->fetch_add(1) + 1;
  TextPrepRequest r;
  r.key = now;
  r.number = number;
  r.counter = p.counter;
  r.fonts = p.fonts;
  r.cache = p.cache;
  // Only pointers are copied here and the job reads the values without a lock, so they must not be
  // modified in place afterwards.
  r.name = overview_name;
  r.description = overview_description;
  r.sections = overview_sections;
  r.memory = memory_entries;
  r.mailbox = p.mailbox;
  r.colours = look.tokens;
  r.metrics = metrics;
  ++p.requests;
  // The job moves its request out when it runs, so it can run only once.
  p.sink->submit([r = std::move(r)](const ui_shell::Waker& wake) mutable { run_text_job(std::move(r), wake); });
}

}  // namespace agent_pane
