#pragma once
// The data view host: keeps the data view tabs of the open dashboards in
// step with the one Configure view dialog and with the user's tab-level
// actions (a tab brought to the front, the "dataview:configure" verb, a
// pane-kind swap).
//
// Once per input step and once per event drain the application calls
// `reconcile`: it brings a chosen tab to the front, opens the dialog for the
// newest verb, applies a submitted dialog result to its tab, pumps the
// dialog against its tab (preview jobs, dialog events and answers, hub
// submission), closes the dialog when its tab has gone, and lands a pending
// pane-kind swap. It answers whether anything changed (the caller repaints).
//
// Frame thread only. Preview jobs run on the tab's "dataview-pipeline" pool
// and meet the host only through the tab's preview mailbox.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dataview-pane/hub.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "dataview-tab/dvtab.hpp"
#include "ui-core/registry.hpp"

namespace dataview_tab::dvhost {

struct FrontTab {
  std::uint64_t dashboard = 0;
  std::string box_key;
  std::uint64_t tab_id = 0;
};

// A "dataview:configure" verb: flag 0 "configure", 1 "follow".
struct Verb {
  std::string key;
  std::uint64_t dashboard = 0;
  std::uint8_t flag = 0;
};

struct Target {
  std::string key;
  std::uint64_t dashboard = 0;
};

struct Pick {
  std::string key;
  std::uint64_t dashboard = 0;
  std::string kind;
};

struct Stashed {
  ui_core::SharedText config;
  ui_core::SharedText personal;
};

// What a tab box answers when it replaced a tab.
struct Replaced {
  std::string kind;
  ui_core::SharedText config;
  ui_core::SharedText personal;
};

// The tabs' delivery port over the data view hub: `DvTab::deliver_hub`
// takes the adapter's inbox through it.
class HubDelivery final : public HubPort {
 public:
  explicit HubDelivery(dataview_pane::DataViewHub& hub) : hub_(&hub) {}
  bool deliver(DataViewAdapter& adapter) override { return hub_->deliver(adapter); }

 private:
  dataview_pane::DataViewHub* hub_;
};

// One open dashboard as the host reaches it (bound to a viewer entry).
class HostedDashboard {
 public:
  virtual ~HostedDashboard() = default;
  virtual std::uint64_t id() const = 0;
  // Every tab of every container, containers in order; `visit` answers
  // false to stop.
  virtual void visit_tabs(const std::function<bool(std::string_view id, ui_core::TabContent& tab)>& visit) = 0;
  // Asks the container with that key, when it is a tab box, to select the
  // tab; true when it did.
  virtual bool select_tab(std::string_view box_key, std::uint64_t tab_id) = 0;
  // Replaces the tab with that instance id in the first tab box holding it;
  // what it replaced, or none (the new component is then dropped).
  virtual std::optional<Replaced> replace_tab(std::string_view id, std::unique_ptr<ui_core::TabContent> with) = 0;
  virtual void mark_dirty() = 0;
};

// A preview job's answer: the build, or the serial of a build that failed.
struct PreviewFailed {
  std::uint64_t serial = 0;
};
using PreviewOutcome = std::variant<PreviewFailed, dataview_pane::BuiltView>;

struct HostState {
  ConfigDialog* dialog = nullptr;
  // Submit's result, held until reconcile takes it.
  std::optional<DialogOutcome::Submitted> submitted;
  std::optional<FrontTab> front;
  std::vector<Verb> verbs;
  std::optional<Target> target;
  std::optional<Pick> pick;
  std::uint64_t token = 0;
  std::uint64_t swaps = 0;
  std::map<std::string, std::map<std::string, Stashed>> stash;
  const ui_core::ComponentRegistry* registry = nullptr;
  text_engine::FontSystem* fonts = nullptr;
  ui_core::TabMetrics look;
  // Each tab's preview mailbox, by instance id.
  std::map<std::string, ui_shell::ResultMailbox<PreviewOutcome>> previews;
  // Messages written to standard error, kept for tests when set.
  std::vector<std::string>* said = nullptr;
};

// The host's per-step reconcile; true when anything changed.
bool reconcile(HostState& host, std::span<HostedDashboard* const> dashboards, dataview_pane::DataViewHub& hub,
               dataview_pane::DataViewService& service);

// The tab's source as the dialog opens on it (the feed, its published
// specification and notice, expandTo and showChanges).
SourceContext source_context(const DvTab& tab);
// The tab's table look, and taking a submitted one.
TableLook table_look(const DvTab& tab);
void take_table_look(DvTab& tab, const TableLook& look);

}  // namespace dataview_tab::dvhost
