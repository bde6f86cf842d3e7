#pragma once
// The wire pump: the slot pump's wire step. Once per pump it connects the
// wire slot with everything around it: the dashboards (a card published as
// a feed is re-pointed to follow it once the subscription is listed; a feed
// is shown on a dashboard through the dashboard menu), the Studio's Wire
// section (seeded New Subscription forms, Open in Studio › Wire), the event
// router's wire lane, the configure-view dialogs' published feeds, and the
// main window's prompt for the Publish now confirmation. It draws nothing:
// it moves requests and results and marks the main window for drawing.
//
// The windows are reached through `WirePorts`, which the application binds
// to its root windows, modal hosts, deck, router and document host
// (wire_host.cpp); tests bind fakes.
//
// Frame thread only. Every step is a flag, revision or empty-list test when
// nothing changed, so an idle pump allocates nothing. Outside text in the
// pump's lines is written in its quoted, escaped form (or log-safe).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dataview/feed_catalogue.hpp"
#include "modal-host/modal_host.hpp"
#include "dataview/spec.hpp"
#include "tavrin-client/app_requests.hpp"
#include "wire-pane/records.hpp"
#include "studio/cells.hpp"
#include "tavrin-wire/fire_pair.hpp"
#include "wire/records.hpp"

namespace identity_core {
class Directory;
}
namespace text_engine {
class FontSystem;
}
namespace dashboard_persist {
struct DefinitionDoc;
}
namespace wire_slot {
class WireSlot;
}

namespace tavrin_client {

// The owner token of the Publish now confirmation in the shared root prompt.
inline constexpr std::uint64_t kPublishPromptOwner = 0x7075626c697368ULL;  // "publish"

// The card whose "publish as feed" seeded the New Subscription form.
struct PromotionOrigin {
  std::uint64_t dashboard = 0;
  std::string instance_id;
};

// One wire action, in the table's order.
struct WireAction {
  struct PublishNow {  // 0
    std::string id;
  };
  struct ShowOnDashboard {  // 1
    wire::FeedAddress feed;
    // The dashboard chosen with the ask (the Hub window's "Show on dashboard
    // · {name}"): the feed goes there as a dashboard menu's answer would
    // take it; none asks with the dashboard menu.
    std::optional<std::uint64_t> dashboard;
  };
  struct ShowChanges {  // 2
    wire::FeedAddress feed;
  };
  std::variant<PublishNow, ShowOnDashboard, ShowChanges> v;
};

// A card's "publish as feed" as a modal host recorded it.
using modal_host::PublishRequest;

// The dashboard menu's answer: an open dashboard's id, or none for a new
// dashboard, with the feed it was opened for.
struct FeedPick {
  std::optional<std::uint64_t> dashboard;
  wire::FeedAddress feed;
};

// The pump's state on the application record.
struct WirePumpState {
  std::optional<PromotionOrigin> origin;
  std::vector<WireAction> actions;  // first in, first out
  // Feeds whose dashboard was chosen with the ask, for the dashboard pick
  // step, first in, first out.
  std::vector<FeedPick> chosen;
  std::optional<std::string> pending_publish;
  std::optional<std::uint64_t> host_revision;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> feeds_revisions;  // (wire listing, hub core)
  // The hub's revision at the last sessions pass, and the (channel id,
  // title) pairs last handed to the Wire pane.
  std::optional<std::uint64_t> hub_revision;
  std::vector<std::pair<std::string, std::string>> sessions;
};

// An open document shown in a root window: its dashboard's id and name,
// and the document.
struct ShownDocument {
  std::uint64_t dashboard = 0;
  std::string name;
  const dashboard_persist::DefinitionDoc* doc = nullptr;
};

// The windows and parts around the wire slot, as the pump reaches them.
class WirePorts {
 public:
  virtual ~WirePorts() = default;
  // The boot completed and the main window exists.
  virtual bool booted() const = 0;
  // Asks the main window to be drawn again ("damage", "sweep", "input").
  virtual void mark_main(std::string_view reason) = 0;
  // Every root window's dashboards with the origin's id: each tab with the
  // origin's instance id follows the feed; the dashboards visited are
  // marked dirty when a tab was re-pointed. Whether one was.
  virtual bool promote(const PromotionOrigin& origin, const wire::FeedAddress& feed) = 0;
  // The event router exists.
  virtual bool has_router() const = 0;
  // Adds the channels to the router's wire lane (once each).
  virtual void grow_wire_lane(std::span<const std::string> channels) = 0;
  // The document host's revision, none without a host.
  virtual std::optional<std::uint64_t> host_revision() const = 0;
  // The open documents shown in a root window, each with its dashboard's
  // id and name (the name met last when a dashboard is shown twice).
  virtual std::vector<ShownDocument> shown_documents() = 0;
  // The hub core's revision as the published feeds read it (their owners
  // come from its people directory); 0 without one.
  virtual std::uint64_t hub_core_revision() const = 0;
  // The people directory the feed catalogue names owners from.
  virtual const identity_core::Directory* directory() const = 0;
  // Stores the shared published-feeds list and hands a copy to the
  // configure-view dialog of every root window.
  virtual void set_feeds(const dataview::FeedCatalogue& feeds) = 0;
  // Takes every root window's modal host requests, windows in order.
  virtual void take_modal_requests(std::vector<PublishRequest>& publish, std::vector<wire::FeedAddress>& open) = 0;
  // A dashboard's name among every root window's dashboards, none when no
  // window has it.
  virtual std::optional<std::string> dashboard_name(std::uint64_t id) const = 0;
  // Appends the asks to the Studio's inbox, in order.
  virtual void queue_studio_asks(std::vector<studio::StudioInboxRequest> asks) = 0;
  // The main window has a deck: it moves to the Studio's slide ("damage").
  virtual void switch_to_studio() = 0;
  // The main window's prompt; none without a main window.
  virtual ui_core::Prompt* root_prompt() = 0;
  // A tab rename waits for the main window's prompt.
  virtual bool rename_pending() const = 0;
  virtual text_engine::FontSystem* fonts() = 0;
  virtual void dismiss_popups() = 0;
  // Opens the main window's dashboard menu for the feed at its pointer;
  // false (nothing kept) when its modal host is busy or absent.
  virtual bool open_dashboard_menu(const wire::FeedAddress& feed) = 0;
  // The dashboard menu's answer, taken.
  virtual std::optional<FeedPick> take_pick() = 0;
  // A new dashboard on the main window (not activated): its index.
  virtual std::optional<std::size_t> add_dashboard() = 0;
  // The index of the dashboard with that id in the main viewer.
  virtual std::optional<std::size_t> dashboard_index(std::uint64_t id) const = 0;
  // A data view tab following the feed, titled with its topic, in the
  // dashboard at `index`: its instance id, none when no panel opened.
  virtual std::optional<std::string> open_feed_tab(std::size_t index, const wire::FeedAddress& feed,
                                                   bool prefer_existing) = 0;
  // Activates the dashboard (viewer focused) or selects it.
  virtual void bring_forward(std::size_t index) = 0;
  // The main window's deck back on the dashboards (slide 0), "input".
  virtual void switch_to_dashboards() = 0;
  // The hub's revision; none without a hub.
  virtual std::optional<std::uint64_t> hub_revision() const = 0;
  // The live hub's sessions as (channel id, title), in row order; none when
  // the hub is not live or has no hub model yet.
  virtual std::optional<std::vector<std::pair<std::string, std::string>>> hub_sessions() = 0;
  // The hub's row picks, oldest first, taken (the list is left empty).
  virtual std::vector<std::string> take_hub_row_picks() = 0;
  // The feed's two latest loaded publications in the live hub's feed index
  // (older first); none on the mock arm or when it does not hold two.
  virtual std::optional<tavrin_wire::inspect::FirePair> hub_feed_pair(const wire::FeedAddress& feed) {
    (void)feed;
    return std::nullopt;
  }
  // The hub's Show changes for the inspector: kind "Changes", the title and
  // the two publications (the frame tick hands it over).
  virtual void ask_changes(std::string title, tavrin_wire::inspect::FirePair fires) {
    (void)title;
    (void)fires;
  }
};

// One data view of a dashboard document: its tab's instance id (the key
// the document knows it by, never shown), the name a user knows it by, and
// its specification.
struct DataViewEntry {
  std::string instance;
  std::string name;
  dataview::DataViewSpec spec;
};

// The data views of a dashboard document, one for each "table.v1" or
// "dataview.v1" tab whose stored configuration is an object without
// "source" and with a "dataViewSpec" that decodes. A view is named as the
// dashboard names it: its tab's title, else (a blank title) its view's
// name, else (both blank) its instance id. A spec that does not decode is
// said (through `say`) and its tab skipped.
std::vector<DataViewEntry> collect_data_views(const dashboard_persist::DefinitionDoc& doc, const SayLine& say);

// The data views of every shown document as the create form offers them,
// in the documents' order: each "dashboard › view", where a label a user
// would read twice is told apart by its place (the second "Risk ›
// Exposure" is "Risk › Exposure (2)"), with the dashboard's id and the
// tab's instance id it stands for.
struct ShownView {
  std::uint64_t dashboard = 0;
  std::string instance;
  wire_pane::ViewChoice choice;
};
std::vector<ShownView> shown_views(std::span<const ShownDocument> documents, const SayLine& say);

// The whole wire pump (the slot pump's wire step) at `now_ms`.
void pump_wire(wire_slot::WireSlot& slot, WirePumpState& state, AppRequestState& requests, WirePorts& ports,
               std::uint64_t now_ms, const SayLine& say);

}  // namespace tavrin_client
