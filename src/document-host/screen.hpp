#pragma once
// What the host sees of the dashboards on screen: the viewer's dashboard
// contents, their panes and the data-view tabs in them, and the data-view
// hub those tabs trade with. The application binds these to the viewer's
// docking contents, the tab boxes and the hub; tests bind fakes.
//
// Frame thread only. The host borrows every object for one call and keeps
// no pointer to it afterwards.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document-host/content.hpp"

namespace document_host {

// One data-view tab, as the data exchange and the tab queries see it.
class DataTab {
 public:
  virtual ~DataTab() = default;
  // The name of the view the tab shows (its hub lane's view).
  virtual std::string view_name() const = 0;
  virtual std::string instance_id() const = 0;
  // The same into the caller's string, reusing its storage. The exchange
  // asks through these every frame; a tab that keeps the texts overrides
  // them to copy without allocating.
  virtual void view_name_into(std::string& out) const { out = view_name(); }
  virtual void instance_id_into(std::string& out) const { out = instance_id(); }
  // The tab has requests queued for the hub.
  virtual bool has_outgoing() const = 0;
  // Hands the queued requests to the hub and takes the replies addressed to
  // this tab.
  virtual void exchange() = 0;
  // Adopts finished jobs: {changed (repaint its dashboard), still has work
  // in flight}.
  virtual std::pair<bool, bool> adopt() = 0;
  // Rebuilds the personal state when its state stamp moved.
  virtual void rebuild_personal_if_moved() = 0;
};

// One pane (a tab host) of a dashboard.
class ScreenPane {
 public:
  virtual ~ScreenPane() = default;
  // Calls `visit` once per data-view tab, in tab order.
  virtual void visit_data_tabs(const std::function<void(DataTab&)>& visit) = 0;
  // The instance id of the front tab's content; none without a front tab.
  virtual std::optional<std::string> front_instance_id() const = 0;
  // Whether the front tab's content has this instance id.
  virtual bool front_is(std::string_view instance) const {
    const std::optional<std::string> front = front_instance_id();
    return front && *front == instance;
  }
};

// One dashboard content on screen: its layout (for the live description),
// its revision and busy state, and its panes.
class ScreenDashboard : public LiveDashboard {
 public:
  // A counter that moves whenever the live layout or a component's state
  // moves; none when the content cannot tell.
  virtual std::optional<std::uint64_t> revision() const = 0;
  virtual bool busy() const = 0;
  // Finishes the work that keeps it busy (a forced reconcile needs a
  // settled layout).
  virtual void settle() = 0;
  // Pane ids in order; a lookup gives none for an id that has gone.
  virtual std::vector<std::uint64_t> pane_ids() const = 0;
  // The same into the caller's list, reusing its storage.
  virtual void pane_ids_into(std::vector<std::uint64_t>& out) const { out = pane_ids(); }
  virtual ScreenPane* pane(std::uint64_t id) = 0;
};

// A dashboard on screen with its viewer key, title and dirty flag.
struct ScreenEntry {
  std::uint64_t key = 0;
  std::string title;
  ScreenDashboard* content = nullptr;
  bool* dirty = nullptr;  // the viewer's repaint flag; may be null
};

// The main window's dashboards.
struct MainWindow {
  std::vector<ScreenEntry> dashboards;  // viewer order
  std::optional<std::size_t> selected;  // index into `dashboards`
  bool grid = false;
};

// A satellite window: its dashboards and its rectangle.
struct SatelliteWindow {
  std::vector<ScreenEntry> dashboards;
  float x = 0, y = 0, w = 0, h = 0;
};

// The data-view hub as the host drives it. The implementation binds the
// arm's data service and the frame context.
class DataHub {
 public:
  virtual ~DataHub() = default;
  // Services the hub once: submits queued lane requests, drains finished
  // results into the lanes.
  virtual void pump() = 0;
  // Routes pending replies, then delivers the frame's feed updates.
  virtual void feed_step() = 0;
  // The names of the hub's views.
  virtual std::vector<std::string> views() const = 0;
  // The same into the caller's list, reusing its storage.
  virtual void views_into(std::vector<std::string>& out) const { out = views(); }
  // Cancels the view's lanes on the backend and removes the view.
  virtual void retire_view(const std::string& name) = 0;
  // Routes each remaining reply to its owner.
  virtual void route() = 0;
  // Moves whenever the hub changed.
  virtual std::uint64_t change_marker() const = 0;
  // Cumulative: replies that found no owner, submissions refused.
  virtual std::uint32_t unrouted() const = 0;
  virtual std::uint32_t refused() const = 0;
};

}  // namespace document_host
