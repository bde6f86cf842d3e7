#pragma once
// The host's narrow door to the viewer's dashboard contents: it builds the
// content of a landed open or preview and the "Unavailable" tile, and it
// reads a live dashboard's layout for the description. The application
// binds it to the docking layout and the component registry; tests bind a
// fake.
//
// Frame thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/view_state.hpp"
#include "dashboard/layout.hpp"
#include "json/value.hpp"

namespace document_host {

using ConfigHalves = std::map<std::string, json::Value>;

struct BuiltContent {
  dashboard::DashboardEntry entry;  // carries its fresh dashboard key
  ConfigHalves reported;            // the config half of each component the restore made
};

// One line of a text-lines body: its text, size (line height 18) and
// whether it takes the secondary colour (the primary text colour at alpha
// 0xAA) rather than the primary one.
struct TextLine {
  std::string text;
  float size = 13.0f;
  bool secondary = false;
};

class ContentBuilder {
 public:
  virtual ~ContentBuilder() = default;
  // A placeholder titled `title` (a fresh key) with `doc` restored into it,
  // the user's personal state and the halves stored with the version.
  virtual BuiltContent build_document(std::string title, const dashboard_persist::DefinitionDoc& doc,
                                      const dashboard_persist::DashboardViewState& personal,
                                      const ConfigHalves& foreign) = 0;
  // One service pass of every data-view tab in `entry` (asks its data build).
  virtual void service_data_tabs(dashboard::DashboardEntry& entry) = 0;
  // A placeholder titled `title` holding one tab of that title that shows
  // `body` (the "Unavailable" tile, or a dashboard's tile while it is asked
  // for again); the flag is false when the content refused the restore door
  // (the tile then stays empty).
  virtual std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string title, std::string_view body) = 0;
  // A placeholder titled `title` holding one tab `tab_title` whose body
  // paints the lines top to bottom.
  virtual dashboard::DashboardEntry build_text_lines(std::string title, std::string tab_title,
                                                     std::vector<TextLine> lines) = 0;
};

// What a pane reports for one tab, in tab order. Shared texts are the
// components' own objects: two are "the same" only when they are one object.
struct PaneTab {
  std::string title;
  std::optional<std::string> type_id;
  std::optional<std::string> instance_id;
  dashboard_persist::SharedText config;    // the JSON text of the shared half; may be null
  dashboard_persist::SharedText personal;  // the personal half; may be null
};

// A live dashboard's split tree: a split or a leaf naming a pane.
struct LayoutNode {
  bool split = false;
  dashboard_persist::Axis axis = dashboard_persist::Axis::H;
  float fraction = 0.5f;
  std::uint64_t pane = 0;  // leaf
  std::unique_ptr<LayoutNode> a, b;
};

class LiveDashboard {
 public:
  virtual ~LiveDashboard() = default;
  // A copy of the docking layout tree; none when the content has none.
  virtual std::optional<LayoutNode> layout_tree() const = 0;
  // The pane's front tab index and its tabs; none when there is no such pane.
  virtual std::optional<std::pair<std::optional<std::size_t>, std::vector<PaneTab>>> pane_tabs(
      std::uint64_t pane) const = 0;
};

}  // namespace document_host
