// The agent monitor's feed sync: once per frame, copy into the pane what
// moved in the model, area by area, guarded by the model's revisions. An
// unchanged total revision costs one comparison; inside a moved area every
// value is compared before it is replaced, so an equal update bumps no
// revision and starts no text preparation. Shared inputs are replaced,
// never changed in place, so a running text job keeps a consistent
// snapshot; the replaced values go to the retire thread.
//
//   1. Helpers (row keys, grid rows, node paths, clock text)
//   2. sync_feed
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "agent-pane/pane.hpp"
#include "agent/sections.hpp"

namespace agent_pane {

// ---------------------------------------------------------------------------
// 1. Helpers

std::string row_key(const std::vector<std::string>& segments, std::string_view key) {
  // Puts a separator after every segment, so {"a", "b"} with key "k" reads a, separator, b,
  // separator, k; no segments give the bare key. sync_feed uses it to select and reveal rows, so
  // segments and key must match the groups and the key column of the tree.
  std::string out;
  for (const std::string& s : segments) {
    out += s;
    out.push_back(table::kKeySeparator);
  }
  out += key;
  return out;
}

namespace {

// Makes the hidden column that carries a row's identity. The function pointer is captured by
// value, so the column does not depend on this call's lifetime.
template <class R>
table::TreeColumn<R> key_column(std::string (*of)(const R&)) {
  table::TreeColumn<R> c;
  c.title = "id";
  c.hidden = true;
  c.value_of = [of](const R& r) { return table::CellValue::text(of(r)); };
  return c;
}

std::string agent_row_id(const AgentGridRow& r) { return r.id; }
// The key is the full dotted path and not the label, since entries in different groups may end in
// the same name.
std::string memory_row_key(const MemoryGridRow& r) { return r.key; }

// Walks down from the root, node 0, through the first count segments and returns the last group
// reached, or the root for a count of 0. count must not exceed the number of segments.
template <class R>
table::NodeId group_at(table::Tree<R>& tree, const std::vector<std::string>& segments, std::size_t count) {
  table::NodeId at = 0;
  for (std::size_t i = 0; i < count; ++i) at = tree.group_child(at, table::CellValue::text(segments[i]));
  return at;
}

}  // namespace

std::unique_ptr<table::Tree<AgentGridRow>> build_agent_rows(const std::vector<agent::AgentRow>& rows) {
  auto tree = std::make_unique<table::Tree<AgentGridRow>>();
  tree->value_columns.push_back(key_column<AgentGridRow>(&agent_row_id));
  for (const agent::AgentRow& r : rows) {
    // Every path segment becomes a folder and the agent hangs below the last one; an agent with an
    // empty path goes directly under the root.
    const table::NodeId parent = group_at(*tree, r.path, r.path.size());
    tree->push_row(parent, AgentGridRow{r.id, r.path, r.label, r.paused, r.state});
  }
  // Comes after the last row is pushed, so that the aggregates cover all rows.
  tree->refresh_aggregates();
  return tree;
}

std::unique_ptr<table::Tree<MemoryGridRow>> build_memory_rows(const std::vector<MemoryEntry>& entries) {
  auto tree = std::make_unique<table::Tree<MemoryGridRow>>();
  tree->value_columns.push_back(key_column<MemoryGridRow>(&memory_row_key));
  for (const MemoryEntry& e : entries) {
    // The last segment is the entry's own label, not a group: a, b, c puts label c under the
    // groups a and b. The test for an empty path keeps the unsigned size from wrapping below 0.
    const std::size_t groups = e.path.empty() ? 0 : e.path.size() - 1;
    const table::NodeId parent = group_at(*tree, e.path, groups);
    tree->push_row(parent, MemoryGridRow{agent::dotted_path(e), e.path.empty() ? std::string() : e.path.back()});
  }
  tree->refresh_aggregates();
  return tree;
}

namespace {
// A node without a name of its own is shown by its type.
std::string node_name(const treechart::TreeNode& n) { return n.name ? *n.name : n.node_type; }
}  // namespace

std::vector<std::string> resolve_node_path(const treechart::TreeDoc& document, std::string_view path) {
  // Turns a path into the names from the root down to the node. A path that does not parse, or
  // that leaves the tree at any step, gives an empty list and never a partial one. Indices {0, 2,
  // 1} give three names: the root, its child 2 and that node's child 1.
  const auto indices = agent::parse_node_path(path);
  if (!indices) return {};
  std::vector<std::string> names{node_name(document.root)};
  const treechart::TreeNode* at = &document.root;
  // The first index names the root itself ("Repeat" of "Repeat/0:...");
  // each later one a child position.
  for (std::size_t i = 1; i < indices->size(); ++i) {
    const std::uint64_t k = (*indices)[i];
    // The path and the document come from separate areas of the model, so an index may not fit the
    // current tree.
    if (k >= at->children.size()) return {};
    at = &at->children[static_cast<std::size_t>(k)];
    names.push_back(node_name(*at));
  }
  return names;
}

namespace {
// The chart's card keys of the same nodes (names may repeat; keys place).
std::vector<std::string> path_keys(const treechart::TreeDoc& document, std::string_view path) {
  // The same walk as resolve_node_path, so for one document and path both lists have equal length
  // and match entry by entry.
  const auto indices = agent::parse_node_path(path);
  if (!indices) return {};
  std::vector<std::string> keys{document.root.key};
  const treechart::TreeNode* at = &document.root;
  for (std::size_t i = 1; i < indices->size(); ++i) {
    const std::uint64_t k = (*indices)[i];
    if (k >= at->children.size()) return {};
    at = &at->children[static_cast<std::size_t>(k)];
    keys.push_back(at->key);
  }
  return keys;
}
}  // namespace

std::string clock_text(std::int64_t ms) {
  // Time of day with no zone offset; whole days are dropped, so 90061000 ms gives 01:01:01.
  // Division truncates towards zero, hence the step down below: -1 ms becomes second -1, then
  // 86399, and prints 23:59:59.
  std::int64_t s = ms / 1000;
  if (ms % 1000 != 0 && ms < 0) --s;  // floor
  s %= 86400;
  if (s < 0) s += 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s % 3600 / 60),
                static_cast<int>(s % 60));
  return buf;
}

// ---------------------------------------------------------------------------
// 2. sync_feed

namespace {

constexpr std::string_view kLoadingTree = "Loading the behaviour tree\u2026";
constexpr std::string_view kNoAgent = "No agent selected.";
constexpr std::string_view kNoTemplate = "This agent records no behaviour-tree template.";
constexpr std::string_view kConnecting = "Connecting\u2026";
constexpr std::string_view kRightsMissing = "Your rights on these agents are missing \u2014 retrying\u2026";
constexpr std::string_view kConnectionLost = "Connection lost \u2014 showing the last known agents";

// Gathers the three replaced overview inputs so that they are handed over in a single give_up
// call.
struct OldOverview {
  std::shared_ptr<const std::string> name, description;
  std::shared_ptr<const std::vector<OverviewSection>> sections;
};

}  // namespace

void AgentPane::sync_feed(const AgentAdapter& model, FontSystem& fonts) {
  if (seen_revisions && seen_revisions->total == model.revision) return;
  // The position in this array is the number passed to moved() below: 0 agents, 1 selection, 2
  // template, 3 node, 4 memory, 5 events, 6 notices, 7 connection. Both must change together.
  const std::array<std::uint64_t, 8> areas{model.agents_rev, model.selection_rev, model.template_rev,
                                           model.node_rev,   model.memory_rev,    model.events_rev,
                                           model.notices_rev, model.connection_rev};
  // Copied before the members are overwritten, as moved() compares against it. On the first call
  // it is empty and every area counts as moved.
  const std::optional<SeenRevisions> previous = seen_revisions;
  seen_revisions = SeenRevisions{model.revision, areas};
  const auto moved = [&](std::size_t area) { return !previous || previous->areas[area] != areas[area]; };

  // Agents.
  if (moved(0)) {
    std::vector<agent::AgentRow> rows = agent::agent_rows(model.records);
    // Local pause overrides replace what the records say; one for an agent no longer listed is
    // skipped. The state becomes 3 when paused and 1 when not.
    for (const auto& [id, paused] : model.pause_overrides) {
      auto it = std::find_if(rows.begin(), rows.end(), [&](const agent::AgentRow& r) { return r.id == id; });
      if (it == rows.end()) continue;
      it->paused = paused;
      it->state = static_cast<std::uint8_t>(2 * (paused ? 1 : 0) + 1);
    }
    // Compared after the overrides are applied, so records that catch up with an override do not
    // rebuild the grid.
    if (rows != agent_rows) {
      agent_rows = std::move(rows);
      ++agent_rows_revision;
      agents_table.set_columns(build_agent_rows(agent_rows));
    }
    ++agent_records_revision;
    agent_records.clear();
    agent_records.reserve(model.records.size());
    // The first record of each id gives its paused flag (ids repeat only in
    // a malformed list); one pass keeps a long list linear.
    std::unordered_map<std::string_view, bool> first_paused;
    first_paused.reserve(model.records.size());
    // try_emplace leaves an existing entry alone, so the first record wins: the same id paused and
    // then not paused stays paused. The keys are views into model.records, which does not change
    // while the map lives.
    for (const AgentRecord& r : model.records) first_paused.try_emplace(r.id, r.paused);
    for (const AgentRecord& r : model.records) {
      AgentMenuRecord m;
      m.id = r.id;
      m.name = r.name;
      auto o = std::find_if(model.pause_overrides.begin(), model.pause_overrides.end(),
                            [&](const auto& p) { return p.first == r.id; });
      if (o != model.pause_overrides.end()) {
        m.paused = o->second;
      } else {
        // at() finds every id, because the loop above entered all of the same records.
        m.paused = first_paused.at(r.id);
      }
      m.source_asset = r.source_asset;
      m.has_source = r.source_asset.has_value();
      m.may_manage = r.may_manage;
      m.may_operate = r.may_operate;
      agent_records.push_back(std::move(m));
    }
  }

  // Selection.
  if (selected_agent != model.selected) {
    // Placed after the agents area, so that the search below runs over the current rows.
    selected_agent = model.selected;
    if (!selected_agent) {
      agents_table.view.select_row(std::nullopt);
    } else {
      auto it = std::find_if(agent_rows.begin(), agent_rows.end(),
                             [&](const agent::AgentRow& r) { return r.id == *selected_agent; });
      if (it != agent_rows.end()) {
        // The grid knows a row by its folder path and id together, so the id alone would not
        // select it.
        const std::string key = row_key(it->path, it->id);
        agents_table.view.select_row(key);
        agents_table.reveal(key);
      }
    }
  }
  if (moved(1)) {
    std::string name, description;
    std::vector<OverviewSection> sections;
    std::vector<std::pair<std::string, std::string>> params;
    if (model.selected) {
      // If nothing is selected or the record is gone, the values stay empty, and the comparison
      // below then clears the old overview and parameters.
      if (const AgentRecord* r = model.record(*model.selected)) {
        name = r->name;
        description = r->description;
        sections = agent::agent_sections(*r);
        params = r->parameters;
      }
    }
    // One difference replaces all three inputs, so a text job never sees a new name beside an old
    // description.
    if (name != *overview_name || description != *overview_description || sections != *overview_sections) {
      OldOverview old{std::exchange(overview_name, std::make_shared<const std::string>(std::move(name))),
                      std::exchange(overview_description, std::make_shared<const std::string>(std::move(description))),
                      std::exchange(overview_sections,
                                    std::make_shared<const std::vector<OverviewSection>>(std::move(sections)))};
      ++overview_revision;
      ++overview_changes;
      // No laid out width is 0, so this makes prepare_overview_inline rebuild.
      overview_width = 0;
      give_up(std::move(old));
    }
    if (params != parameters) {
      parameters = std::move(params);
      property_rows.clear();
      property_rows_valid = false;
      // The old offset belonged to another list of parameters, so the tab starts at the top again.
      properties_scroll.scroll.offset = 0;
    }
  }

  // Chart status and document.
  if (moved(1) || moved(2)) {
    // The selection counts here as well as the template, because the last branch words its status
    // by whether an agent is selected.
    std::optional<std::string> status;
    SharedDoc ready;
    if (std::holds_alternative<state::Loading>(model.template_state)) {
      status = std::string(kLoadingTree);
    } else if (const auto* f = std::get_if<state::Failed>(&model.template_state)) {
      status = f->text;
    } else if (const auto* t = std::get_if<state::TemplateReady>(&model.template_state)) {
      ready = t->document;
    } else {
      status = std::string(model.selected ? kNoTemplate : kNoAgent);
    }
    if (status != chart_status) {
      chart_status = std::move(status);
      caption_label.reset();
      repaint = relabel = true;
    }
    ChartText measure(fonts);
    if (ready) {
      if (chart_document != ready) {
        chart_document = ready;
        ++chart_revision;
        state_chart.set_document(*ready, measure);
        // The view is fitted for a new document only, so zoom and position last through other
        // updates.
        state_chart.fit();
      }
    } else if (chart_document) {
      chart_document.reset();
      ++chart_revision;
      // An empty document replaces the old tree, so that it does not stay on show under a status
      // text.
      state_chart.set_document(treechart::TreeDoc{}, measure);
    }
  }

  // Active path.
  if (moved(2) || moved(3)) {
    // Runs after the chart block because it resolves the path in chart_document. A new template
    // counts as well, since the same path can name other nodes there.
    std::vector<std::string> names;
    std::vector<std::string> keys;
    if (chart_document && model.current_node) {
      names = resolve_node_path(*chart_document, *model.current_node);
      if (!names.empty()) keys = path_keys(*chart_document, *model.current_node);
    }
    if (names != active_path) {
      active_path = std::move(names);
      ++active_path_revision;
      state_chart.set_highlighted(keys);
    }
  }

  // Memory.
  if (moved(4)) {
    const auto* ready = std::get_if<state::MemoryReady>(&model.memory);
    if (!ready) {
      // Checked so that repeated updates without memory bump no revision and rebuild no grid.
      if (!memory_entries->empty()) {
        give_up(std::exchange(memory_entries, std::make_shared<const std::vector<MemoryEntry>>()));
        ++memory_changes;
        ++memory_revision;
        memory_table.set_columns(build_memory_rows({}));
        selected_memory_entry.reset();
        inline_memory.reset();
        inline_memory_key.reset();
      }
      if (!memory_time.empty()) {
        memory_time.clear();
        status_label.reset();
        repaint = relabel = true;
      }
    } else {
      if (ready->entries != *memory_entries) {
        give_up(std::exchange(memory_entries, std::make_shared<const std::vector<MemoryEntry>>(ready->entries)));
        ++memory_changes;
        ++memory_revision;
        memory_table.set_columns(build_memory_rows(*memory_entries));
        // Changed entries move the selection to the current prompt's entry, or to none, whatever
        // was selected before.
        selected_memory_entry = agent::current_prompt_entry(*memory_entries);
        // The key names an entry by index. The same index may now hold another text, which
        // prepare_memory_inline would not notice without this reset.
        inline_memory_key.reset();
        if (selected_memory_entry) {
          const MemoryEntry& e = (*memory_entries)[*selected_memory_entry];
          // Must mirror build_memory_rows: all segments but the last are groups, and the dotted
          // path is the key. The test for an empty path avoids stepping back from the start.
          const std::vector<std::string> groups(e.path.begin(), e.path.end() - (e.path.empty() ? 0 : 1));
          const std::string key = row_key(groups, agent::dotted_path(e));
          memory_table.view.select_row(key);
          memory_table.reveal(key);
        } else {
          memory_table.view.select_row(std::nullopt);
        }
      }
      // Compared apart from the entries, as a newer reading with equal entries still changes the
      // time on show.
      std::string t = clock_text(static_cast<std::int64_t>(ready->at));
      if (t != memory_time) {
        memory_time = std::move(t);
        status_label.reset();
        repaint = relabel = true;
      }
    }
  }

  // Events.
  if (moved(5) && model.event_rows != events) {
    // The events are copied before refiltering, because visible_events holds indices into this
    // list.
    events = model.event_rows;
    ++events_revision;
    refilter_events();
  }

  // Notices.
  if (moved(6) && model.notices != notices) {
    notices = model.notices;
    notice_label.reset();
    repaint = relabel = true;
  }

  // Banner.
  if (moved(7)) {
    // 0 means still connecting; 1 is connected, with an empty banner unless rights are missing;
    // any other value counts as lost.
    const std::string_view text = model.connection == 0   ? kConnecting
                                  : model.connection == 1 ? (model.rights_missing ? kRightsMissing : std::string_view())
                                                          : kConnectionLost;
    if (text != banner_text) {
      banner_text = std::string(text);
      banner_label.reset();
      repaint = relabel = true;
    }
  }
  // Reached whenever the total revision moved, even if every value compared equal.
  dirty = true;
}

}  // namespace agent_pane
