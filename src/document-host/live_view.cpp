/*
 * Turns a dashboard's layout tree into a tree of live nodes, and tells whether a tab in such a
 * tree is accepted by a registry or predicate. describe_tree recurses through the splits and hands
 * each pane's tabs to resolve_halves, which gets the shared halves through parse_half. The
 * caller's ComponentCache carries state from pass to pass; with a null cache each call parses
 * afresh.
 */
#include "document-host/live_view.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "base/debug.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "perf/perf.hpp"

namespace document_host {

namespace dp = dashboard_persist;

namespace persist_host {

std::optional<json::Value> parse_half(std::string_view half, std::string_view text) {
  auto parsed = json::parse(text);
  if (parsed) return std::move(*parsed);
  // The reader's message may quote the text it met: escape it for the line.
  std::fputs(fmt::format("[persist] a component's {} half is not JSON ({}) -- treated as absent (degrade, loudly)\n",
                         half, base::log_safe(parsed.error().display(), 400))
                 .c_str(),
             stderr);
  return std::nullopt;
}

}  // namespace persist_host

namespace live_view {

// Tabs come out one for one and in order, so a front index into the input still fits the output. A
// tab without an instance id has no cache key and takes the uncached path.
std::vector<dp::LiveTab> resolve_halves(std::vector<PaneTab> tabs, std::uint64_t key, ComponentCache* cache) {
  std::vector<dp::LiveTab> out;
  out.reserve(tabs.size());
  for (PaneTab& tab : tabs) {
    dp::LiveTab d;
    const bool keyed = cache != nullptr && tab.instance_id.has_value();
    if (keyed) {
      ComponentCache::Key k{key, *tab.instance_id};
      if (tab.config) {
        cache->seen.insert(k);
        auto it = cache->parsed.find(k);
        if (it != cache->parsed.end() && it->second.first == tab.config) {
          d.config = it->second.second;
        } else {
          // A failed parse is not stored: config stays empty, and the same text is parsed and
          // logged again on the next pass.
          auto parsed = perf::timed("live_view.parse_config",
                                    [&] { return persist_host::parse_half("config", *tab.config); });
          if (parsed) {
            // Copied out before the next line moves the value into the cache; the other order
            // would copy a moved-from value.
            d.config = *parsed;
            cache->parsed.insert_or_assign(k, std::make_pair(tab.config, std::move(*parsed)));
          }
        }
      }
      if (tab.personal) {
        cache->seen.insert(k);
        auto it = cache->personal.find(k);
        // An unchanged object leaves personal empty, so with a cache an empty half means either
        // none or no change.
        if (it == cache->personal.end() || it->second != tab.personal) {
          cache->personal.insert_or_assign(k, tab.personal);
          d.personal = tab.personal;
        }
      }
    } else {
      if (tab.config) d.config = persist_host::parse_half("config", *tab.config);
      d.personal = tab.personal;
    }
    d.title = std::move(tab.title);
    d.type_id = std::move(tab.type_id);
    d.instance_id = std::move(tab.instance_id);
    out.push_back(std::move(d));
  }
  return out;
}

dp::LiveNode describe_tree(const LiveDashboard& content, const LayoutNode& node, std::uint64_t key,
                           ComponentCache* cache) {
  // A split lacking either child is described as a pane.
  if (node.split && node.a && node.b) {
    dp::LiveNode a = describe_tree(content, *node.a, key, cache);
    dp::LiveNode b = describe_tree(content, *node.b, key, cache);
    return dp::LiveNode::split(node.axis, node.fraction, std::move(a), std::move(b));
  }
  auto span = perf::span("live_view.describe");
  auto tabs = content.pane_tabs(node.pane);
  if (!tabs) return dp::LiveNode::panel({}, std::nullopt);
  std::optional<std::size_t> front = tabs->first;
  // Checked before the tabs are moved away below. With 3 tabs, a front of 2 stands and a front of
  // 3 becomes none.
  if (front && *front >= tabs->second.size()) front.reset();
  return dp::LiveNode::panel(resolve_halves(std::move(tabs->second), key, cache), front);
}

bool any_tab_accepted(const dp::LiveNode& description,
                      const std::function<bool(std::string_view, const std::string*)>& accepts) {
  // Iterative depth-first walk: a's subtree before b's.
  std::vector<const dp::LiveNode*> stack{&description};
  while (!stack.empty()) {
    const dp::LiveNode* n = stack.back();
    stack.pop_back();
    if (const auto* s = n->if_split()) {
      // The stack is last in, first out: b goes on first so that a is popped first.
      if (s->b) stack.push_back(s->b.get());
      if (s->a) stack.push_back(s->a.get());
      continue;
    }
    for (const dp::LiveTab& tab : n->if_panel()->tabs) {
      if (!tab.type_id) continue;
      // A config that failed to parse is absent here too, so its tab is asked about with null.
      if (tab.config) {
        const std::string text = json::to_text(*tab.config);
        if (accepts(*tab.type_id, &text)) return true;
      } else if (accepts(*tab.type_id, nullptr)) {
        return true;
      }
    }
  }
  return false;
}

bool any_tab_accepted(const dp::LiveNode& description, const ui_core::ComponentRegistry& registry) {
  return any_tab_accepted(description,
                          [&](std::string_view type, const std::string* config) { return registry.accepts(type, config); });
}

}  // namespace live_view

}  // namespace document_host
