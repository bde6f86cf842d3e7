#pragma once
// Agents' dashboard calls answered against the data view tabs the client has
// open: list the views, read one view's specification, replace it with a
// proposed one, create a new data view panel, and decline the type listing.
// Every refusal is an answer text written for the agent, saying what to do
// next; a refused call changes nothing.
//
// The dashboard calls slot builds a `Snapshot` for each call (listing rows
// in the order of the open dashboards, the dashboards themselves behind
// `OpenDashboard`, the channel table) and hands it with the call to
// `answer`. A view is looked for only inside the dashboard the call names.
//
// Frame thread only; nothing here keeps state between calls.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dataview-tab/dvtab.hpp"

namespace dataview_tab::calls {

inline constexpr std::string_view kNoDashboard =
    "No dashboard with that id was found. List the views again to get a current dashboardId.";
inline constexpr std::string_view kNoDataView =
    "No data view with that id was found on the dashboard. List the views again and use a current id.";
inline constexpr std::string_view kFeedLocked =
    "That view is kept in sync with a live data feed, so its layout can't be changed. Add a new view alongside it "
    "instead.";
inline constexpr std::string_view kEmptyApplied =
    "The proposed view has no data type (its dataSpec.type is empty) or no columns, so it would display nothing. "
    "Keep the view's data type and supply at least one field rather than an empty spec.";
inline constexpr std::string_view kEmptyCreated =
    "The proposed view has no data type (its dataSpec.type is empty) or no columns, so it would display nothing. "
    "Pick a real data type and at least one field \xe2\x80\x94 never an empty placeholder \xe2\x80\x94 then create "
    "the view.";
inline constexpr std::string_view kNoPanel = "The dashboard could not open a data view panel for the new view.";
inline constexpr std::string_view kNoTypes = "this client keeps no local type catalogue; use the discovery tools";

// One open dashboard as the calls reach it; the control host binds it to a
// dashboard entry of the viewer.
class OpenDashboard {
 public:
  virtual ~OpenDashboard() = default;
  // The key text the open dashboard carries.
  virtual std::string key() const = 0;
  // Each data view tab with its instance id and title: containers in order,
  // tabs in the order of each container's definitions. `visit` answers false
  // to stop.
  virtual void visit_data_views(const std::function<bool(std::string_view id, std::string_view title, DvTab& tab)>&
                                    visit) = 0;
  // Opens a new data view panel from a configuration text; its instance id,
  // or none when the dashboard cannot add one.
  virtual std::optional<std::string> add_data_view(std::string_view name, std::string_view config_json) = 0;
  // Sets the dashboard's dirty flag.
  virtual void mark_dirty() = 0;
};

struct ListingRow {
  std::string dashboard_id;   // the id agents use
  std::string dashboard_key;  // the key text the open dashboard carries
  bool flag = false;
};

struct Channel {
  std::string id;
  std::string name;
};

struct Snapshot {
  std::vector<ListingRow> rows;
  std::vector<OpenDashboard*> dashboards;  // in the order of `rows`
  std::vector<Channel> channels;
  // Indexes of dashboards changed by calls, each at most once, and of those
  // that gained a panel.
  std::vector<std::size_t> changed;
  std::vector<std::size_t> gained_panel;

  void mark_changed(std::size_t dashboard);
};

struct FeedRef {
  std::string channel;
  std::string topic;
};

// One call, with the members its kind reads.
struct Call {
  enum class Kind : std::uint8_t { ListViews = 0, GetView = 1, ApplyView = 2, CreateView = 3, ListTypes = 4 };
  Kind kind = Kind::ListViews;
  std::string dashboard_id;               // get, apply, create
  std::string view_id;                    // get, apply
  std::optional<std::string> proposed;    // apply, create: DataViewSpec JSON text
  std::string name;                       // create
  std::optional<FeedRef> feed;            // create
};

struct ViewRow {
  std::string dashboard_id;
  std::string dashboard_key;
  bool flag = false;
  std::optional<std::string> view_id;
  std::optional<std::string> view_title;
  bool follows_feed = false;
  friend bool operator==(const ViewRow&, const ViewRow&) = default;
};

struct Reply {
  Call::Kind kind = Call::Kind::ListViews;
  // The error text for the agent, or the result: the view rows (list), the
  // specification text if the view has one (get), nothing (apply), the new
  // view's id (create).
  using Result = std::variant<std::vector<ViewRow>, std::optional<std::string>, std::monostate, std::string>;
  std::optional<std::string> error;
  Result result;
};

// Answers one call; never drops it.
Reply answer(const Call& call, Snapshot& snapshot);

// The row index of a dashboard id: the one row equal byte for byte, else
// the one row equal ignoring case; none when there is no such row or more
// than one.
std::optional<std::size_t> find_dashboard(const std::vector<ListingRow>& rows, std::string_view id);
// A channel text resolved to a channel id (see `answer`); none when unknown
// or ambiguous.
std::optional<std::string> resolve_channel(const std::vector<Channel>& channels, std::string_view text);

}  // namespace dataview_tab::calls
