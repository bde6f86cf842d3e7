#pragma once
// `HubShell`: the one hub core every hosting reads (the Hub window, each hub
// tab, the assistant windows), created once at start, and the mailbox
// between the hub core and the application: inspect requests, link
// activations (host rows), created channels, who-has-access requests and
// the current notice are left in it for the hosts to take.
//
// The mock arm is `MockHub` with the local user, the scripted counterpart
// (absent until an assistant starts it) and the mock kind table; the live
// arm is the one `LiveHub` over the application's session with the slot's
// REST bookkeeping (live_step.hpp). The shell lives in a `Cell` (hubcore.hpp) on the frame thread;
// hosts hold it for one step at a time and never across a return.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "hub-slot/hubcore.hpp"
#include "hub/counterpart.hpp"
#include "hub/mock.hpp"
#include "hub/model.hpp"
#include "hub/shared_body.hpp"

namespace hub_slot {

// The mock hub behind every mock hosting.
struct MockHub {
  hub::Account local_user;
  std::optional<hub::Counterpart> counterpart;
  hub::ItemKindTable kinds;
};

struct LiveArm;        // live_step.hpp
struct FeedIndexLink;  // live_step.hpp

// The arms of the shell. The live arm is shared only so that this header
// stays free of the live hub's; the shell is its one owner.
using HubArm = std::variant<MockHub, std::shared_ptr<LiveArm>>;

// What the event inspector is asked to show: the event's fields, its body
// and a title (the channel's name, or "#" and its id). The body is the
// live model's own buffer where it can be (`hub::SharedBody`): the drain
// hands it over without a copy, and the taker shares it on (`share`).
struct InspectRequest {
  std::uint64_t event = 0;
  std::uint64_t conversation = 0;
  std::int64_t time_ms = 0;
  std::string kind;
  hub::SharedBody body;
  std::string title;
  std::optional<std::uint64_t> resolves;  // the item's run state: the earlier item it settles
  friend bool operator==(const InspectRequest&, const InspectRequest&) = default;
};

// The inspection the inspector shows (the request it adopted).
struct Inspection {
  InspectRequest shown;
  friend bool operator==(const Inspection&, const Inspection&) = default;
};

// A channel whose creation was accepted: its name and its share key when
// the hub gave one (the live service's reply carries the channel id; the
// mock arm's key is the channel's name, as its "Who has access…" uses it).
struct CreatedChannel {
  std::string name;
  std::optional<std::string> second;
  friend bool operator==(const CreatedChannel&, const CreatedChannel&) = default;
};

// Where the mock arm's "[hub] …" lines go: standard error unless a test
// gathers them. Each line is handed over with its newline.
using LineSink = std::function<void(std::string_view)>;
void stderr_line(std::string_view line);

struct HubShell {
  HubArm arm;
  // The off-thread feed-index build (`attach`); absent until attached.
  std::shared_ptr<FeedIndexLink> feed_index;
  std::optional<InspectRequest> inspect_request;
  std::optional<Inspection> inspection;
  std::vector<std::string> host_rows;
  std::vector<CreatedChannel> created;
  std::optional<std::pair<std::string, std::string>> access_request;
  // Hub row picks for the wire pump, oldest first: a row's menu on a
  // publication posts its request here in the pick spelling
  // (`studio::hub_row_pick_text`); the pump takes the whole list each wake.
  std::vector<std::string> row_picks;
  // What the live arm's failed fetches leave missing while they are tried
  // again (`LiveHub::missing_parts`); each hosting's retry band names them.
  // Empty on the mock arm.
  std::vector<std::string> missing;
  std::vector<std::uint64_t> missing_conversations;  // the channels among them
  std::uint64_t notice_serial = 0;
  std::optional<std::string> notice;
  std::uint64_t version = 0;
  std::uint64_t notice_count = 0;
  LineSink lines = stderr_line;

  MockHub* mock() { return std::get_if<MockHub>(&arm); }
  const MockHub* mock() const { return std::get_if<MockHub>(&arm); }
  LiveArm* live() {
    auto* p = std::get_if<std::shared_ptr<LiveArm>>(&arm);
    return p != nullptr ? p->get() : nullptr;
  }
  // The account the hostings' mock fixtures are authored by, whatever the arm.
  const hub::Account& local_account() const;

  // Logs each text at warning level as "[hub] {}" (escaped and capped), makes
  // it the notice under the next serial and counts one change per text.
  void post_notices(std::span<const std::string> texts);
  // Clears the inspect request and replaces the inspection.
  void set_inspection(std::optional<Inspection> inspection);
};

using ShellCell = Cell<HubShell>;

// The mock shell, built once at start: the first account of the mock people
// becomes the local user. An empty list stops the start with "the corpus has
// a local user".
std::shared_ptr<ShellCell> mock_corpus(std::span<const hub::Account> people);

// The channels whose creation was accepted since the last call, taken (the
// list is left empty). The application's slot pump calls it every pump.
std::vector<CreatedChannel> drain_shell_events(ShellCell& shell);

// The channel ids the live arm announced since the last call (each id once
// for the life of the arm), taken (the list is left empty); empty on the
// mock arm. The application's slot pump calls it after `live_history` and
// lets the router's hub lane carry those channels' session events.
std::vector<std::string> take_announced_channels(ShellCell& shell);

// The channel a rail item links to. On the live arm the live model's
// channel id for the item (the rail row's conversation id); none while
// there is no model or the model knows no such channel. On the mock arm a
// copy of the given text.
std::optional<std::string> feed_target(ShellCell& shell, std::size_t item_index, std::string_view text);

// The keys the hub now knows for channels of that name (names are not
// unique, so there may be several): on the live arm the live model's ids
// of the listed channels so named, none while there is no model. The mock
// arm's new channels come with their key (`CreatedChannel`); it answers
// none.
std::vector<std::string> channel_keys(ShellCell& shell, std::string_view name);

}  // namespace hub_slot
