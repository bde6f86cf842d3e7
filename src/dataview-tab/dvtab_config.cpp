/*
 * Translates between stored text and a tab's live state, for both its configuration (which source
 * it shows) and its personal state (how the user left the view). Reading a configuration yields a
 * snapshot, log lines and an unread mark, which `from_config` turns into a source for the adapter;
 * saving goes the other way, from adapter to snapshot to text. Configuration texts are cached by
 * the adapter's generation and personal texts by the pane's state revision, so a text counts as
 * current only while its number matches. Personal state is captured on the pool when there is one,
 * and an older text is answered meanwhile. `revision` folds these numbers into one value that
 * shows whether something changed.
 */
#include "dataview-tab/dvtab.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/debug.hpp"
#include "fmt/format.h"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "perf/perf.hpp"
#include "ui-shell/job_kinds.hpp"
#include "ui-shell/jobs.hpp"

// Sections: reading a configuration; the configuration text; personal
// state (capture, restore, foreign import); the revision.

namespace dataview_tab {

namespace {

// Null and non-number values give none, so callers can pass the result of a lookup directly.
std::optional<double> number_of(const json::Value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  const std::string& text = v->number_text();
  double out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed and the result finite; "1e999" is out of range and gives none.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

// Each step can be undone modulo 2^64, since the multipliers are odd, so different inputs always
// give different results. Zero stays zero.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// For log lines only: a scale of 1.25 reads "Some(1.25)".
std::string optional_text(const std::optional<std::string>& v) { return v ? "Some(" + *v + ")" : "None"; }

}  // namespace

// ------------------------------------------------- reading a configuration

ConfigReading DvTab::read_config(std::string_view config) {
  ConfigReading out;
  auto parsed = json::parse(config);
  if (!parsed) {
    // Without a tab there is no log to write to, so the lines travel in the result and
    // `from_config` logs them.
    out.lines.push_back(fmt::format("[dvtab] config is not JSON ({}) -- the tab opens with no source: {}",
                                    base::log_safe(parsed.error().display()), base::log_safe(config, 200)));
    out.unread = true;
  } else {
    out = read_config_value(*parsed);
  }
  return out;
}

ConfigReading DvTab::read_config_value(const json::Value& parsed) {
  ConfigReading out;
  // A "source" member decides alone: "dataViewSpec" is looked at only when there is none. A text
  // with neither names no source and is not marked unread.
  if (const json::Value* source = parsed.get("source")) {
    if (const std::string* s = source->if_string()) {
      if (*s == "feed") {
        const json::Value* feed = parsed.get("feed");
        if (feed) {
          const json::Value* channel = feed->get("channel");
          const json::Value* topic = feed->get("topic");
          // The null tests come first, since a missing member has no type to ask for.
          if (!channel || !topic || !channel->is_string() || !topic->is_string()) {
            out.lines.emplace_back("[dvtab] config's feed carries no channel + topic -- the tab opens with no source");
            out.unread = true;
          } else {
            dataview::Presentation presentation;
            if (const json::Value* p = parsed.get("presentation")) {
              // The parsed value is const and the reader takes its argument by move, so it gets a
              // copy.
              json::Value copy = *p;
              auto read = dataview::Presentation::read(std::move(copy));
              if (read) {
                presentation = std::move(*read);
              } else {
                // A presentation that does not decode costs only itself: the feed is still taken,
                // with a default presentation, and the text is not marked unread.
                out.lines.push_back(fmt::format(
                    "[dvtab] config's presentation did not decode ({}) -- the feed opens with the feed's own "
                    "presentation",
                    base::log_safe(read.error().display())));
              }
            }
            out.snapshot.feed = std::make_pair(wire::FeedAddress{channel->as_string(), topic->as_string()},
                                               std::move(presentation));
          }
        }
      } else {
        out.lines.push_back(
            fmt::format("[dvtab] config names a source this build does not know ({}) -- the tab opens with no source",
                        base::debug_quote(*s)));
        // With the mark set, `from_config` keeps the text whole, so a source name unknown here
        // survives a save.
        out.unread = true;
      }
    }
  } else if (const json::Value* spec = parsed.get("dataViewSpec")) {
    json::Value copy = *spec;
    auto read = DataViewSpec::from_value(std::move(copy));
    if (read) {
      out.snapshot.spec = std::move(*read);
    } else {
      out.lines.push_back(fmt::format("[dvtab] config's dataViewSpec did not decode ({}) -- the tab opens with no spec",
                                      base::log_safe(read.error().display())));
      out.unread = true;
    }
  }
  return out;
}

std::unique_ptr<DvTab> DvTab::from_config(TabIds ids, text_engine::FontSystem& fonts, std::string_view config) {
  std::unique_ptr<DvTab> tab(new DvTab(std::move(ids), fonts));
  DvTab& t = *tab;
  ConfigReading read = read_config(config);
  for (const std::string& line : read.lines) t.log(line);
  // A fresh adapter follows no feed: a spec simply becomes its request.
  t.set_source(TabSource::of(std::move(read.snapshot)));
  // What could not be read is kept whole and answered as the configuration
  // until the tab gets a new source, so saving the dashboard never drops it.
  if (read.unread) t.unread_config = std::make_pair(t.adapter.generation, std::make_shared<const std::string>(config));
  return tab;
}

TabSource TabSource::of(ConfigSnapshot snapshot) {
  // The feed wins when a snapshot holds both, the same order as in `snapshot_config` and
  // `encode_config`; the three must agree or a saved tab would reopen with another source.
  if (snapshot.feed) return {Feed{std::move(snapshot.feed->first), std::move(snapshot.feed->second)}};
  if (snapshot.spec) return {Spec{std::move(*snapshot.spec)}};
  return {};
}

void DvTab::set_source(TabSource source) {
  if (auto* feed = std::get_if<TabSource::Feed>(&source.v)) {
    adapter.follow_feed(std::move(feed->feed), std::move(feed->presentation));
  } else if (auto* own = std::get_if<TabSource::Spec>(&source.v)) {
    // The specification shown now is fetched before the adapter changes, because the comparison
    // needs the view as the feed gave it.
    const std::optional<DataViewSpec> current = adapter.resolved_spec();
    // Equality matters only while a feed is followed. In a tab with its own specification an equal
    // one still goes through `set_spec`.
    if (adapter.feed && current && *current == own->spec) {
      // The card keeps what it shows, now as its own request.
      adapter.own_request();
    } else {
      adapter.set_spec(std::move(own->spec));
    }
  }
  request_build();
}

// ------------------------------------------------------ configuration text

ConfigSnapshot DvTab::snapshot_config() const {
  ConfigSnapshot s;
  if (adapter.feed) {
    s.feed = std::make_pair(adapter.feed->address, adapter.feed->presentation);
  } else if (adapter.spec) {
    s.spec = adapter.spec;
  }
  return s;
}

std::optional<std::string> DvTab::encode_config(const ConfigSnapshot& snapshot) {
  std::string out;
  json::Writer w(out);
  // A feed is written as {"source":"feed","feed":{"channel":"c","topic":"t"}}, the shape that
  // `read_config_value` expects. A specification is written under "dataViewSpec" with no "source"
  // member, since that member would keep the reader from looking at it.
  if (snapshot.feed) {
    w.begin_object();
    w.key("source");
    w.string("feed");
    w.key("feed");
    w.begin_object();
    w.key("channel");
    w.string(snapshot.feed->first.channel);
    w.key("topic");
    w.string(snapshot.feed->first.topic);
    w.end_object();
    // An empty presentation is left out; the reader starts from a default one when the member is
    // absent.
    if (!snapshot.feed->second.is_empty()) {
      w.key("presentation");
      w.value(snapshot.feed->second.write_json());
    }
    w.end_object();
    return out;
  }
  if (snapshot.spec) {
    w.begin_object();
    w.key("dataViewSpec");
    snapshot.spec->write_text(w);
    w.end_object();
    return out;
  }
  return std::nullopt;
}

ui_core::SharedText DvTab::config_json() {
  const std::uint64_t revision = adapter.generation;
  // The unread text comes before the cache and the snapshot: such a tab has no source, so the
  // snapshot would answer null and the stored text would be lost. A new generation ends this.
  if (unread_config && unread_config->first == revision) return unread_config->second;
  if (config_cache && config_cache->first == revision) return config_cache->second;
  const ConfigSnapshot snapshot = snapshot_config();
  // Null means that the tab has no source, which differs from an empty text.
  if (!snapshot.spec && !snapshot.feed) return nullptr;
  std::optional<std::string> text;
  {
    auto span = perf::span("dvtab.config.encode");
    text = encode_config(snapshot);
  }
  if (!text) {
    // Keep the last good text: a failed encode never empties the stored configuration.
    log(fmt::format("[dvtab] '{}': the configuration did not encode -- the last good text stays",
                    base::log_safe(instance_id)));
    return config_cache ? config_cache->second : nullptr;
  }
  auto shared = std::make_shared<const std::string>(std::move(*text));
  config_cache = std::make_pair(revision, shared);
  return shared;
}

// ----------------------------------------------------------- personal state

std::optional<std::string> DvTab::capture_text(const dataview_pane::CaptureInput& input) const {
  dataview::DataViewViewState s = DataViewPane::capture(input);
  // A capture is taken from the pane, while the extras of the last restored text live in
  // `base_view_state`. They are put back at all three levels so that a save keeps them.
  s.extras = base_view_state.extras;
  s.tree.extras = base_view_state.tree.extras;
  s.pivot.extras = base_view_state.pivot.extras;
  // A default state has no text; the callers decide between null and `personal_value`.
  if (s.is_default()) return std::nullopt;
  std::string out;
  out.reserve(128);
  s.write_json(out);
  return out;
}

void DvTab::rebuild_personal() {
  auto span = perf::span("dvtab.personal.rebuild");
  // The revision is read before the capture, so the cached text is filed under the state it was
  // made from.
  const std::uint64_t r = pane.state_revision();
  std::optional<std::string> text = capture_text(pane.capture_input());
  // The mark is only ever raised here. A view that returns to its defaults keeps it, and
  // `personal_json` then answers `personal_value` instead of null.
  if (text) has_personal = true;
  personal_cache = std::make_pair(r, std::move(text));
  // A fresh capture supersedes the restored text, even when it finds only defaults.
  restored_personal.reset();
}

ui_core::SharedText DvTab::personal_json() {
  const std::uint64_t r = pane.state_revision();
  // What is answered before a capture of the current state exists: the restored text as it was
  // given, else `personal_value` for a tab marked as having personal state, else null.
  auto fallback = [&]() -> ui_core::SharedText {
    if (restored_personal) return restored_personal;
    return has_personal ? personal_value : nullptr;
  };
  if (personal_cache && personal_cache->first == r) {
    if (personal_cache->second) return std::make_shared<const std::string>(*personal_cache->second);
    return has_personal ? personal_value : nullptr;
  }
  // Without a pool the capture is made in this call, and `rebuild_personal` always fills the
  // cache, so reading it right after is sound.
  if (!pool) {
    rebuild_personal();
    if (personal_cache->second) return std::make_shared<const std::string>(*personal_cache->second);
    return has_personal ? personal_value : nullptr;
  }
  // One job per revision: repeated calls at revision 7 submit once, and a change to 8 submits
  // again although the first job may still be out.
  if (!(capture_in_flight && capture_revision == r)) {
    capture_in_flight = true;
    capture_revision = r;
    // The job owns copies of the capture input and of the base state and touches no member of the
    // tab, which may change while it runs. For that reason it repeats the steps of `capture_text`
    // instead of calling it. Its result carries the revision it was made for.
    ui_shell::jobs::submit_capture<CaptureResult>(
        *pool, label, capture_mailbox,
        [input = pane.capture_input(), extras = base_view_state, r]() {
          dataview::DataViewViewState s = DataViewPane::capture(input);
          s.extras = extras.extras;
          s.tree.extras = extras.tree.extras;
          s.pivot.extras = extras.pivot.extras;
          CaptureResult out{r, std::nullopt};
          if (!s.is_default()) {
            std::string text;
            text.reserve(128);
            s.write_json(text);
            out.text = std::move(text);
          }
          return out;
        },
        // A panicked capture leaves the last text standing.
        [prev = personal_cache, r]() { return CaptureResult{r, prev ? prev->second : std::nullopt}; });
  }
  // Until the job's result is taken, the text of the previous revision is answered; one that held
  // only defaults gives way to the fallback.
  if (personal_cache && personal_cache->second) return std::make_shared<const std::string>(*personal_cache->second);
  return fallback();
}

bool DvTab::restore_personal(std::string_view data) {
  auto span = perf::span("dvtab.personal.restore");
  auto read = dataview::DataViewViewState::read_json(data);
  // A text that does not decode changes nothing in the tab.
  if (!read) {
    log(fmt::format("[dvtab] undecodable personal value ignored (kept inert): {}: {}",
                    base::log_safe(read.error().display()), base::log_safe(data, 200)));
    return false;
  }
  dataview::DataViewViewState s = std::move(*read);
  // An older state keeps its zoom among the extras. It becomes the scale unless the state already
  // has one, and a numeric zoom is removed either way so that it is not written again; one that is
  // not a number stays in the extras.
  if (auto it = s.extras.find("zoom"); it != s.extras.end()) {
    if (auto z = number_of(&it->second)) {
      if (!s.scale) {
        log(fmt::format("[dvtab] legacy table.v1 zoom {} migrated onto the pane's scale", it->second.number_text()));
        s.scale = static_cast<float>(*z);
      }
      s.extras.erase(it);
    }
  }
  if (!s.is_default()) {
    has_personal = true;
    // The text is kept as given, before the zoom is moved, and is answered until a capture
    // replaces it.
    restored_personal = std::make_shared<const std::string>(data);
  }
  pane.restore_view_state(s);
  // Only the extras are kept as the base; widths, scale and the rest now live in the pane and are
  // captured from there.
  base_view_state = dataview::DataViewViewState{};
  base_view_state.extras = s.extras;
  base_view_state.tree.extras = s.tree.extras;
  base_view_state.pivot.extras = s.pivot.extras;
  return true;
}

bool DvTab::import_foreign_state(std::string_view data) {
  auto parsed = json::parse(data);
  if (!parsed) {
    log(fmt::format("[dvtab] undecodable foreign personal value ignored: {}", base::log_safe(parsed.error().display())));
    return false;
  }
  dataview::DataViewViewState s;
  if (const json::Value* display = parsed->get("tableDisplayState")) {
    if (const json::Value* widths = display->get("columnWidths"); widths && widths->is_object()) {
      for (const auto& m : widths->as_object()) {
        const auto w = number_of(&m.value);
        if (!w) continue;
        // A key is a column id, optionally followed by the separator and a second part: "px\x1f2"
        // gives "px" and "2". Without a separator the position is npos and the whole key is the
        // id.
        const std::size_t cut = m.key.find('\x1f');
        const std::string id = m.key.substr(0, cut);
        const std::string delim = cut == std::string::npos ? std::string() : m.key.substr(cut + 1);
        if (!delim.empty()) {
          log(fmt::format("[dvtab] foreign width for '{}' with delimIdx '{}' has no home here -- skipped",
                          base::log_safe(id), base::log_safe(delim)));
          continue;
        }
        // Widths that are not a usable size never reach the grid.
        if (!(*w > 0) || !std::isfinite(static_cast<float>(*w))) {
          log(fmt::format("[dvtab] foreign width for '{}' is not a usable size ({}) -- skipped", base::log_safe(id),
                          m.value.number_text()));
          continue;
        }
        const dataview::FieldSpec* field = nullptr;
        // Only a tab with its own specification can match ids to columns; in a tab that follows a
        // feed every width is skipped.
        if (adapter.spec && !adapter.feed)
          for (const auto& f : adapter.spec->columns)
            if (f.id == id) field = &f;
        if (!field) {
          log(fmt::format("[dvtab] foreign width for '{}', which the spec's columns do not name -- skipped",
                          base::log_safe(id)));
          continue;
        }
        // The pane's widths are keyed by caption: a column with id "px" and name "Price" is stored
        // under "Price", one without a name under its id.
        s.tree.widths[field->name ? *field->name : field->id] = static_cast<float>(*w);
      }
    }
    if (const json::Value* paths = display->get("expandedNodePaths");
        paths && paths->is_array() && !paths->as_array().empty())
      log("[dvtab] foreign expandedNodePaths are not translated (the Java grammar has no faithful mapping) -- dropped");
  }
  // A scale of 1 within rounding is left unset, so that it alone does not make the state count as
  // changed.
  if (auto v = number_of(parsed->get("scale")); v && *v > 0 && std::fabs(*v - 1.0) > 2.220446049250313e-16)
    s.scale = static_cast<float>(*v);
  if (auto v = number_of(parsed->get("tableChartDividerPosition"))) {
    // The divider position decides the mode: 1 or more shows the table alone, 0 or less the chart
    // alone, and 0.3 splits the view with the fraction 0.3.
    if (*v >= 1) {
      s.mode = dataview::ViewMode::Table;
    } else if (*v <= 0) {
      s.mode = dataview::ViewMode::Chart;
    } else {
      s.mode = dataview::ViewMode::Split;
      s.split_fraction = static_cast<float>(*v);
    }
  }
  // When nothing usable was found the pane keeps its state and the answer is false.
  if (s.is_default()) return false;
  const std::optional<std::string> scale = s.scale ? std::optional<std::string>(fmt::format("{}", *s.scale)) : std::nullopt;
  const std::optional<std::string> mode =
      s.mode ? std::optional<std::string>(std::string(dataview::wire_name(*s.mode))) : std::nullopt;
  log(fmt::format("[dvtab] '{}': foreign personal state translated once (widths {}, scale {}, mode {})",
                  base::log_safe(instance_id), s.tree.widths.size(), optional_text(scale), optional_text(mode)));
  // Unlike in `restore_personal`, the text itself is not kept, since it is in the foreign format;
  // the next capture writes this state in the tab's own.
  has_personal = true;
  pane.restore_view_state(s);
  return true;
}

// --------------------------------------------------------------- revision

std::optional<std::uint64_t> DvTab::revision() {
  // The cached capture's revision takes part so that the value also moves when the cache takes a
  // newer capture while the pane stands still.
  return revision_of(adapter.generation, pane.state_revision(), has_personal,
                     personal_cache ? std::optional<std::uint64_t>(personal_cache->first) : std::nullopt);
}

std::uint64_t DvTab::revision_of(std::uint64_t c, std::uint64_t s, bool personal,
                                 std::optional<std::uint64_t> capture) {
  constexpr std::uint64_t G = 0x9e3779b97f4a7c15ULL;
  const std::uint64_t p = personal ? 1 : 0;
  // A missing capture counts as G - 1 and capture 0 as G, so the two differ. Unsigned sums wrap,
  // which is well defined.
  const std::uint64_t a = capture ? *capture + G : 0x9e3779b97f4a7c14ULL;
  // Each value is mixed before the next is folded in, so the inputs are not interchangeable. With
  // the other three fixed, a new configuration or state revision always changes the result;
  // changes to several at once could in principle cancel out.
  const std::uint64_t y = (s + G) ^ mix(c + G);
  const std::uint64_t z = a ^ mix(y);
  return mix((p + G) ^ mix(z));
}

}  // namespace dataview_tab
