#pragma once
// `LiveHub`: the hub's client of the live service.
//
// It owns the hub's share of the service protocol: a `Kernel` (client store,
// pending commands, command sequence, outbound queue), the derived views of
// that store, the `HubModel` built from them, the pane-facing `HubState`,
// the assistant sessions (at most one per kind), and the bookkeeping of
// channel subscriptions, pending channel commands, notices and diagnostics.
// Each frame the hub slot offers the session's events, calls `follow` with
// any replayed history, hands the pane's intents to `handle_intent` and
// calls `pump`; `next_deadline` says when it must run again without input.
//
// Frame thread only: the session's socket thread fills the session's inbox,
// the application copies its events in here; nothing here takes a lock or
// waits. Never fails to its caller: bad inbound frames, stray intents and
// events that do not fit an assistant's state are dropped with a logged
// reason (target `tavrin_hub::live`, lines beginning "[tavrin-hub] ").
// Never sends a frame the kernel did not queue or the user did not answer,
// never subscribes a channel twice, and never shows an answer as sent
// before the session accepted it.
//
//   live.cpp             construction, event intake, `follow`, view updates
//   live_pump.cpp        `send`, `pump`, outcome notices, diagnostics, deadline
//   live_intents.cpp     pane intents, question answers
//   live_assistants.cpp  assistant claims, launches and their step
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "auth/session.hpp"
#include "hub/hub.hpp"
#include "kernel/kernel.hpp"
#include "machine-shell/retry.hpp"
#include "tavrin-hub/assistant.hpp"
#include "tavrin-hub/inspect_docs.hpp"
#include "tavrin-hub/kinds.hpp"
#include "tavrin-hub/model.hpp"
#include "tavrin-hub/views.hpp"

namespace tavrin_hub {

inline constexpr std::string_view kLiveLog = "tavrin_hub::live";
// The byte cap of one outside text (a name, an id, a reason) in a log line.
inline constexpr std::size_t kLiveLogCap = 200;
// The largest inbound frame body taken in: the session's own read limit
// (64 MiB), so a replayed or offered frame past it never reaches the store.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{64} << 20;

namespace connection {
struct Connecting {
  friend bool operator==(const Connecting&, const Connecting&) = default;
};
struct Reconnecting {
  std::uint32_t attempt = 0;
  friend bool operator==(const Reconnecting&, const Reconnecting&) = default;
};
struct Ready {
  std::string user;
  friend bool operator==(const Ready&, const Ready&) = default;
};
struct Lost {
  std::string user;
  friend bool operator==(const Lost&, const Lost&) = default;
};
}  // namespace connection
using ConnectionState =
    std::variant<connection::Connecting, connection::Reconnecting, connection::Ready, connection::Lost>;

// The session's events as the application hands them over: `Authenticated`
// is the registration, `Message` one inbound frame.
using SessionEvent = auth::SessionEvent;

struct FollowResult {
  bool changed = false;
  bool connection_changed = false;
  bool transcripts_changed = false;
  bool registered = false;
};

struct PendingCreation {
  std::string name;  // trimmed
  std::optional<std::string> text;
};

struct AccessRequest {
  std::string channel_id;
  std::string text;
};

// A message the user sent, from the moment it was entered until the
// service took it. It shows at once in its channel, in place with the time
// it was entered and marked as not yet sent; it is issued once the session
// is Ready (messages in the order they were entered, each with the time it
// was entered); and it is kept, marked failed with a link that sends it
// again, when the service refuses it or never answers. It leaves when the
// service's own copy of it is in the transcript.
struct OutgoingMessage {
  enum class State : std::uint8_t { Waiting, Sending, Sent, Failed };
  std::uint64_t item = 0;     // its transcript item's handle
  std::uint64_t channel = 0;  // the model's channel handle
  std::string text;
  std::int64_t entered_at = 0;
  State state = State::Waiting;
  std::optional<std::uint64_t> ticket;  // the send command waiting for its reply
  // Commands issued for it whose frame the transport refused: they still
  // wait in the kernel and, sharing its correlation id, may take its reply.
  std::vector<std::uint64_t> refused_tickets;
  std::string frame_body;               // the frame issued for it
  std::string event_id;                 // the service's id of it, once accepted
  std::string reason;                   // why it failed
};

// What `pane_refresh` answers: the channel to select first (when the pane
// had no selection, follows the rail and the rail has rows) and the view
// for the selection.
struct PaneRefresh {
  std::optional<std::uint64_t> select_first;
  hub::HubView view;
};

class LiveHub {
 public:
  // A null session refuses every send (a hub that never connects).
  explicit LiveHub(std::shared_ptr<auth::SessionShared> session);

  // ---- intake and following (live.cpp) ----
  void offer_session_event(SessionEvent event) { inbox.push_back(std::move(event)); }
  // Hands the people directory to the model; false without a model.
  bool offer_event(std::vector<User> people);
  FollowResult follow(std::uint64_t now, std::vector<kernel::IngestItem> replayed);
  bool set_grants(std::vector<Grant> grants);
  // Applies conversation_states, live_turns and user_choices when the last
  // flush changed them; true when it applied anything.
  bool apply_views();
  // The pane's view for its selection (the first rail row's channel when it
  // has none and follows the rail). Nothing without a model.
  // `follows_rail`: the pane shows what its rail selects (the Hub window, a
  // hub tab), so with no selection it takes the rail's first row. A pane
  // bound to one conversation (an assistant's, before its session) never
  // does: whatever it sends must not reach a channel it did not name.
  std::optional<PaneRefresh> pane_refresh(std::optional<std::uint64_t> selection, bool follows_rail = true) const;

  // ---- outbound, outcomes, deadline (live_pump.cpp) ----
  void send();
  bool pump();
  std::optional<std::uint64_t> next_deadline() const;
  // What the live arm's failed fetches leave missing while they are tried
  // again, as the Hub's retry band names them: "the history of {title}" for
  // each conversation whose page failed, in key order, by the name the rail
  // shows (`HubModel::rail_title`; an agent's two channels once), then the
  // channels the model cannot name as a count ("the history of 2 other
  // channels"), then "your channel access" from a failed grants fetch until
  // one lands (a try or a reconnect keeps the failures' count).
  std::vector<std::string> missing_parts() const;
  // The model's handles of the channels among them, ascending.
  std::vector<std::uint64_t> missing_conversations() const;

  // ---- pane intents and answers (live_intents.cpp) ----
  bool handle_intent(std::vector<hub::HubIntent> intents, std::uint64_t now);

  // ---- assistants (live_assistants.cpp) ----
  AssistantSession* assistant_session(Assistant kind);
  const AssistantSession* assistant_session(Assistant kind) const;
  // (claimed, index into `assistants`).
  std::pair<bool, std::size_t> claim_assistant(Assistant kind, const AssistantProfile& profile);
  bool open_assistant(Assistant kind, const AssistantProfile& profile, AssistantLaunch launch,
                      std::optional<std::string> opening, std::uint64_t now);
  bool renew_assistant(Assistant kind, const AssistantProfile& profile, AssistantLaunch launch,
                       std::optional<std::string> opening, std::uint64_t now);
  bool assistant_listing(Assistant kind, const std::vector<tavrin::asset::AssetRecord>& listing, std::uint64_t now);
  bool assistant_prompt_landed(Assistant kind, std::string prompt, std::uint64_t now);
  bool assistant_prompt_failed(Assistant kind, std::string_view reason);
  bool listing_failed(Assistant kind, std::string_view error);
  bool run_command(std::size_t index, std::uint64_t now);

  // ---- messages the user sent (live_outbox.cpp) ----
  // Keeps the message, shows it and issues it when the session is Ready.
  // False when the channel is unknown (nothing is kept then).
  bool queue_message(std::uint64_t channel, std::string text, std::uint64_t now);
  // Sends a failed message again (its item's handle); false for any other.
  bool resend_message(std::uint64_t item, std::uint64_t now);
  const std::vector<OutgoingMessage>& outgoing() const { return outbox; }

  // ---- what the slot takes ----
  std::vector<std::string> take_notices() { return std::exchange(notices, {}); }
  std::vector<std::string> take_fresh_follows() { return std::exchange(fresh_follows, {}); }
  std::vector<std::string> take_replay_due() { return std::exchange(replay_due, {}); }
  // A followed channel whose subscription the service has not answered on
  // this connection yet: its history is read once it has, not before.
  bool follow_awaited(std::string_view channel_id) const { return follows_awaited.contains(channel_id); }
  std::vector<std::pair<std::string, std::optional<std::string>>> take_created() { return std::exchange(created, {}); }
  // The tickets of the channel creations the last `handle_intent` issued:
  // the hosting whose pane asked keeps them to open the channel once the
  // service accepted it.
  std::vector<std::uint64_t> take_issued_creations() { return std::exchange(issued_creations, {}); }
  // How the service answered the creation issued under `ticket`: none while
  // it has not; else the new channel's handle in the model's channel table,
  // or none inside when no channel came of it (refused, unanswered, or a
  // reply without its id). Taken once.
  std::optional<std::optional<std::uint64_t>> take_creation_outcome(std::uint64_t ticket);
  std::vector<std::pair<Assistant, PromptOrder>> take_assistant_orders() { return std::exchange(assistant_orders, {}); }
  std::optional<InspectPayload> take_inspect() { return std::exchange(inspect, std::nullopt); }
  std::optional<AccessRequest> take_access_request() { return std::exchange(access_request, std::nullopt); }

  // ---- fields, in the record's order ----
  std::optional<std::uint64_t> lapse_deadline;
  std::optional<HubModel> model;
  std::optional<InspectPayload> inspect;
  std::vector<SessionEvent> inbox;
  kernel::Kernel kernel;
  ViewRegistry registry;  // the kernel's derived views
  HubViews views;
  std::vector<std::pair<Assistant, AssistantSession>> assistants;
  std::vector<std::pair<Assistant, PromptOrder>> assistant_orders;
  std::vector<std::string> fresh_follows;
  // What the service publishes on a channel reaches the hub only once it
  // answered the channel's subscription (the first one, and the one sent
  // again after each registration); a history page read before then can
  // miss what is published in between. So a followed channel's history is
  // due when that answer comes, on the first connection and after every
  // reconnection: `replay_due` lists the channel ids whose subscription was
  // answered (or went unanswered past its time-out) since the slot last
  // took the list, `follows_awaited` those still waiting on this
  // connection, `follow_tickets` each followed channel by its subscribe
  // command's ticket while the kernel keeps its frame, and `follows_unsent` the
  // channels followed while the session was down, subscribed at the next
  // registration.
  std::vector<std::string> replay_due;
  std::set<std::string, std::less<>> follows_awaited;
  std::map<std::uint64_t, std::string> follow_tickets;
  std::vector<std::string> follows_unsent;
  std::vector<std::pair<std::string, std::optional<std::string>>> created;
  std::vector<std::string> notices;
  std::optional<std::string> user;
  std::optional<std::string> redirect;
  std::optional<AccessRequest> access_request;
  ConnectionState connection;
  hub::HubState hub_state;
  std::shared_ptr<auth::SessionShared> session;
  KindStyles kind_styles;
  std::set<std::string, std::less<>> subscribed;
  std::map<std::uint64_t, PendingCreation> pending_creations;
  // The creations' tickets `handle_intent` issued in its last call, and the
  // answered ones' outcomes by ticket until the hosting that asked takes
  // them (`take_creation_outcome`); `creations_answered` counts the answers.
  std::vector<std::uint64_t> issued_creations;
  std::map<std::uint64_t, std::optional<std::uint64_t>> creation_outcomes;
  std::uint64_t creations_answered = 0;
  std::map<std::uint64_t, std::string> pending_deletions;
  // The messages not yet in the service's transcript, in the order entered.
  std::vector<OutgoingMessage> outbox;
  std::uint64_t outgoing_counter = 0;
  std::uint64_t now = 0;
  std::uint64_t diag_next = 0;
  // The diagnostics slot's generation last logged: the store's next
  // diagnostic sequence number, which moves with every line recorded.
  std::uint64_t diag_generation = 0;
  std::uint64_t request_counter = 0;
  bool people_dirty = false;
  bool topics_subscribed = false;
  bool channels_changed = false;
  // The live arm's fetches that failed, tried again with backoff on `now`:
  // the grants, and each channel's history page by its key. Their times
  // are in `next_deadline`.
  machine_shell::Retry grants_retry{0x6875'6267ull};
  machine_shell::RetryMap<std::string> history_retry{0x6875'6268ull};

 private:
  friend struct LiveHubAccess;

  // live.cpp
  bool apply_views(bool all);
  void select_channels();
  // Subscribes a channel just added to `subscribed` (at once while the
  // kernel is Ready, else at the next registration) and lists it as fresh.
  void follow_channel(std::string channel_id, std::uint64_t at);
  // Issues the subscription of a followed channel, which then awaits its
  // answer.
  void issue_follow(std::string channel_id, std::uint64_t at);
  // The subscription answers of one ingest: each followed channel answered
  // is due for its history.
  void note_subscription_answers(const std::vector<kernel::SubscriptionAnswer>& answers);
  std::vector<kernel::IngestItem> lapse_questions();
  void recompute_lapse_deadline();
  void ingest(std::vector<kernel::IngestItem> items);
  // live_pump.cpp
  // Hands one frame to the session after its body reads as JSON; true when
  // the session queued it.
  bool transmit(const tavrin::Frame& frame);
  void on_outcome(const kernel::CommandOutcome& outcome, bool& changed);
  std::string channel_display_name(const std::string& channel_id) const;
  void log_diagnostics();
  // live_outbox.cpp
  // Issues the waiting messages while the kernel is Ready; true when an
  // item changed.
  bool flush_outbox();
  // A send command's outcome, when it is one of the outbox's.
  bool outbox_outcome(const kernel::CommandOutcome& outcome);
  // A send frame the transport refused: its message waits again.
  bool outbox_refused(const tavrin::Frame& frame);
  // Drops the accepted messages whose service copy is in the transcript.
  bool settle_outbox();
  void show_outgoing(const OutgoingMessage& m);
  // live_intents.cpp
  bool handle_answer(const hub::intent::Answer& answer);
  std::optional<kernel::IngestItem> answer_open_question(std::string_view correlation_id,
                                                         const std::optional<std::string>& choice,
                                                         const std::optional<std::string>& reason, bool by_user);
  // live_assistants.cpp
  std::optional<std::uint64_t> live_input_handle(const AssistantSession& s) const;
};

namespace live {
// The handle of the kind's live input channel in the model's channel table.
std::optional<std::uint64_t> assistant_handle(const LiveHub& hub, Assistant kind);
// The line under a message the user sent, by its state ("{}" the reason of a
// failure), and the text of its send-again link.
inline constexpr std::string_view kNotYetSent = "Not sent yet: it goes out when the connection is back";
inline constexpr std::string_view kSending = "Sending\u2026";
inline constexpr std::string_view kNotSent = "Not sent: {}";
inline constexpr std::string_view kSendAgain = "Send again";
// The text every answer that was not sent tells the user.
inline constexpr std::string_view kAnswerNotSent = "Your answer was not sent: not connected -- the question stands";
}  // namespace live

}  // namespace tavrin_hub
