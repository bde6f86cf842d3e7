#pragma once
// `DataViewAdapter`: the model object behind one data view. It holds the
// view's specification, the user's header sorts, what the view asked of the
// data type catalogue, the feed it follows and the status texts the pane
// shows. It never calls a service: what it wants from the data service it
// queues as ticketed `HubRequest`s, what it wants from the feed service as
// `FeedRequest`s; the data view hub takes both queues and hands the answers
// back (`apply_reply`, `apply_lane_event`). Answers whose ticket is not the
// one recorded for their kind are stale and dropped.
//
// Frame thread only; owned by its data view tab. Shown data is shared by
// handle with build jobs, so releasing it here only drops this reference.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dataview/catalogue.hpp"
#include "dataview/feed.hpp"
#include "dataview/reply.hpp"
#include "dataview/spec.hpp"
#include "wire/records.hpp"

namespace dataview_pane {

using dataview::DataViewSpec;
using Ticket = std::uint64_t;
using wire::FeedAddress;

// A request the hub performs for the adapter (kinds of the hub's queue).
struct HubRequest {
  struct Types { Ticket ticket = 0; };
  struct Fields { std::string data_type; Ticket ticket = 0; };
  struct Properties { std::string data_type; Ticket ticket = 0; };
  struct Roles { std::string data_type; Ticket ticket = 0; };
  struct Defaults { std::string data_type; std::string role; Ticket ticket = 0; };
  struct Values { std::string field_id; std::unique_ptr<DataViewSpec> spec; Ticket ticket = 0; };
  struct Data { std::string lane; std::unique_ptr<DataViewSpec> spec; Ticket ticket = 0; };
  struct Cancel { std::string lane; };
  std::variant<Types, Fields, Properties, Roles, Defaults, Values, Data, Cancel> kind;
};

struct FeedRequest {
  enum class Kind : std::uint8_t { Follow, Unfollow };
  Kind kind = Kind::Follow;
  FeedAddress address;
  friend bool operator==(const FeedRequest&, const FeedRequest&) = default;
};

// A catalogue answer with the ticket of its request in place of the
// service's request id.
using CatalogueReply = dataview::CatalogueReply;

// What the configure dialog learns from the adapter.
struct AdapterEvent {
  struct Types { std::vector<dataview::DataTypeDto> types; };
  struct Properties { std::variant<std::vector<dataview::PropertySpecDto>, std::string> answer; };
  struct Fields { std::string data_type; std::vector<dataview::FieldSpec> fields; };
  struct Roles { std::vector<dataview::RoleSpecDto> roles; };
  struct Defaults { std::string role; std::vector<DataViewSpec> specs; bool flag = false; };
  struct Notice { std::string text; };
  struct Values { std::string field_id; std::vector<std::string> values; };
  struct ValuesFailed { std::string field_id; std::string text; };
  // The distinct values of a field in the data already loaded.
  struct LocalValues { std::string field_id; std::vector<std::string> values; };
  // Answers to the dialog's preview request, each with a copy of the
  // previewed specification.
  struct PreviewTree { dataview::SharedRows rows; DataViewSpec spec; };
  struct PreviewPivot { dataview::SharedRows rows; DataViewSpec spec; };
  struct PreviewFailed { std::string text; DataViewSpec spec; };
  std::variant<Types, Properties, Fields, Roles, Defaults, Notice, Values, ValuesFailed, LocalValues, PreviewTree,
               PreviewPivot, PreviewFailed>
      kind;
};

// What the configure dialog asks of the adapter, in the order of its kinds.
struct DialogRequest {
  struct CancelAll {};
  struct AskTypes {};
  struct AskProperties { std::string data_type; };
  struct AskFields { std::string data_type; };
  struct AskRoles { std::string data_type; };
  struct AskDefaults { std::string data_type; std::string role; bool flag = false; };
  struct Preview { DataViewSpec spec; };
  struct AskLocalValues { std::string field_id; };
  struct AskValues { std::string field_id; DataViewSpec spec; };
  std::variant<CancelAll, AskTypes, AskProperties, AskFields, AskRoles, AskDefaults, Preview, AskLocalValues, AskValues>
      kind;
};

// A landed item of a followed feed, as the hub copies it to each subscriber.
struct FeedFired {
  bool pivot = false;
  dataview::SharedRows data;
  std::string event_id;
  DataViewSpec spec;  // the view spec that produced the data
  std::vector<std::string> messages;
  // The feed's own event number; 0 when the wire gave none (the card then
  // counts landed events).
  std::uint32_t event_number = 0;
  std::uint64_t fired_at = 0;
};
struct FeedUnavailable {
  std::optional<std::string> message;
};
struct FeedEnded {
  std::string reason;
};
struct FeedItem {
  using Fired = FeedFired;
  using Unavailable = FeedUnavailable;
  using Ended = FeedEnded;
  FeedAddress address;
  std::variant<Fired, Unavailable, Ended> kind;
};

// What a Submit of the configure dialog did.
enum class SubmitOutcome : std::uint8_t { Unchanged = 0, Local = 1, Resubmitted = 2 };

// One answer of the data service on a lane, with the ticket of its request.
struct LaneEvent {
  struct Tree { dataview::SharedRows rows; std::vector<std::string> messages; };
  struct Pivot { dataview::SharedRows rows; std::vector<std::string> messages; };
  struct Failed {
    std::vector<std::string> errors, warnings, messages;
  };
  std::variant<Tree, Pivot, Failed> kind;
  Ticket ticket = 0;
};

struct FeedAttachment {
  enum class Outcome : std::uint8_t { Waiting = 0, Fired = 1, Unavailable = 2, Ended = 3 };
  FeedAddress address;
  std::optional<std::uint32_t> event_number;  // none: awaiting the first event
  Outcome outcome = Outcome::Waiting;
  std::optional<std::string> outcome_text;  // Unavailable's message, Ended's reason
  dataview::Presentation presentation;
  std::optional<DataViewSpec> spec;
  std::optional<DataViewSpec> held_spec;
  std::optional<std::string> last_event_id, previous_event_id;
  std::uint32_t events_landed = 0;
  std::optional<std::uint64_t> last_run_ms;
};

// The status snapshot the pane header and the tab read.
struct FeedStatus {
  std::optional<std::uint64_t> last_run_ms;
  std::uint8_t kind = 0;  // 0 waiting, 1 fired, 2 unavailable, 3 ended
  std::optional<std::string> detail;
  FeedAddress address;
  std::optional<std::uint32_t> expand_to;
  std::uint32_t events_landed = 0;
  std::optional<std::uint32_t> event_number;
  friend bool operator==(const FeedStatus&, const FeedStatus&) = default;
};

struct AdapterStatus {
  bool live = false;
  bool busy = false;
  bool refreshing = false;
  std::uint64_t counter = 0;
  bool show_changes_on = false;
  std::optional<FeedStatus> feed_status;
};

// The tab's current view request as the pane reads it.
struct RequestState {
  std::optional<FeedStatus> feed_status;
  std::pair<std::string, std::string> source_texts;
  bool expand_to = false;
  std::uint32_t expand_level = 0;
  std::string title;
  std::vector<std::string> errors, metadata, warnings;
  std::optional<std::string> notice;
  std::vector<std::string> sort_overrides;
  dataview::SharedRows data;
  std::optional<DataViewSpec> spec_in_effect;
  dataview::SharedRows prev_data;
  std::uint64_t model_serial = 0;
  std::uint32_t live_pushes = 0;
  bool decorate = false, in_flight = false, refresh_pending = false, following = false, from_cache = false;
  // The data service is asking again, after a failed answer, for the view's
  // data or for the data type catalogue.
  bool data_retrying = false, catalogue_retrying = false;
};

std::string preview_key_for(std::string_view view_key);

class DataViewAdapter {
 public:
  explicit DataViewAdapter(std::string view_key);

  std::optional<std::uint64_t> view_id;
  std::string view_key;
  std::string preview_key;
  std::vector<HubRequest> requests;
  std::vector<FeedRequest> feed_requests;
  std::vector<AdapterEvent> events;
  Ticket last_ticket = 0;
  std::optional<DataViewSpec> spec;
  dataview::SortDeviations header_sorts;  // the header sorts laid over `spec`, latest last
  std::uint64_t generation = 0;
  std::uint64_t submit_epoch = 0;
  bool busy = false;
  std::optional<Ticket> data_ticket;
  std::uint64_t data_epoch = 0;
  std::optional<Ticket> types_ticket, properties_ticket, roles_ticket;
  std::optional<std::pair<std::string, Ticket>> fields_pending;
  struct DefaultsPending {
    std::string role;
    Ticket ticket = 0;
    bool flag = false;
  };
  std::optional<DefaultsPending> defaults_pending;
  std::optional<std::pair<std::string, Ticket>> values_pending;
  bool dialog_wants_types = false, dialog_wants_fields = false;
  std::vector<dataview::DataTypeDto> types;
  std::vector<std::pair<std::string, std::vector<dataview::FieldSpec>>> field_cache;
  std::string discovery_text;
  std::string feed_text;
  std::string view_name;
  std::optional<FeedAttachment> feed;
  std::optional<std::pair<dataview::SharedRows, DataViewSpec>> data;
  dataview::SharedRows previous_data;
  std::vector<std::string> errors, warnings, messages;
  std::vector<std::string> shown_sort_ids;
  std::uint64_t shown_epoch = 0;
  std::uint64_t live_updates = 0;
  std::uint32_t live_update_count = 0;
  std::optional<Ticket> preview_ticket;
  std::optional<DataViewSpec> preview_spec;
  bool preview_busy = false;
  AdapterStatus status;
  // What the data service is asking for again after a failed answer (the
  // hub tells at each delivery): this view's data, the data type catalogue.
  bool data_retrying = false, catalogue_retrying = false;
  // Released data handles the tab hands to the retire thread.
  std::vector<dataview::SharedRows> retired;

  std::optional<DataViewSpec> resolved_spec() const;
  void submit();
  void set_spec(DataViewSpec spec);
  void own_request();
  void follow_feed(FeedAddress address, dataview::Presentation presentation);
  void detach_feed();
  void set_show_changes(bool on);
  void ensure_fields(const std::string& data_type);
  Ticket request_types();
  Ticket request_roles(std::string data_type);
  Ticket request_defaults(std::string data_type, std::string role);
  bool apply_reply(CatalogueReply reply);
  void cancel_requests();
  void set_data(dataview::SharedRows rows, DataViewSpec spec);
  void apply_live_update(std::vector<std::string> messages, std::uint64_t epoch, std::vector<std::string> sort_ids,
                         bool announce);
  bool has_pending() const;

  // A lane answer: to the dialog's current preview (queued as a preview
  // event) or to the view's own data request; true when it changed the
  // adapter (answers for other tickets are dropped).
  bool apply_lane_event(LaneEvent event);
  // A landed item of the followed feed; items of other feeds, and a repeat
  // of the last event, change nothing.
  bool apply_feed_item(FeedItem item);
  // The hub's word on what is being asked for again; true when it changed.
  bool set_retrying(bool data, bool catalogue);
  // The configure dialog's Submit: folds header sorts in, decides whether
  // the service must be asked again, and on a feed card keeps only the
  // presentation (held until the first event when none has landed).
  SubmitOutcome apply_submit(DataViewSpec spec);
  // A new specification with empty data; requests and the feed dropped.
  void reset_to_spec(DataViewSpec spec);
  void replace_spec(DataViewSpec spec);
  // One need of the configure dialog (answers land in `events`).
  void dialog_request(DialogRequest request);
  // The dialog no longer wants its preview: the preview lane is released.
  void cancel_preview();
  // A click on the header K whose grid column is the field `field_id`:
  // unsorted, ascending, descending, unsorted; `additive` keeps the others.
  void header_sort(std::string_view key, const std::optional<std::string>& field_id, bool additive);
  void clear_sort(const std::string& field_id);
  // Ids of the header sorts that match a field of the view spec.
  std::vector<std::string> applied_sort_ids() const;
  void refresh_status();
  // The request as the pane and the build read it.
  RequestState request_state() const;

 private:
  Ticket next_ticket() { return ++last_ticket; }
  void set_sort(dataview::SortDeviation sort);
};

namespace adapter {
// Applies a new presentation of the card to the followed feed.
void apply_feed(DataViewAdapter& a, dataview::Presentation presentation);
}  // namespace adapter

}  // namespace dataview_pane
