#pragma once
// The live arm of the hub shell: the one `LiveHub` fed by the application's
// session, the REST client that carries what the live hub needs over REST,
// and the slot's bookkeeping of those requests; and `live_history`, the
// live arm's per-pump service step (history pages, grants, the assistants'
// fetches, the feed index).
//
// Frame thread only. The REST workers run the decoders (decoders.hpp) and
// queue the replies; the feed-index build runs on the worker pool and
// returns through the link's single-slot mailbox. Nothing here raises: every
// REST failure becomes one warning and, where an assistant waits for it, a
// failure text handed to the live hub.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "auth/rest.hpp"
#include "hub-slot/shell.hpp"
#include "hub/hub.hpp"
#include "tavrin-hub/feed_index.hpp"
#include "tavrin-hub/live.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace hub_slot {

inline constexpr std::string_view kSlotLog = "tavrin_client::hub_slot";

struct LiveArm {
  LiveArm(std::shared_ptr<auth::SessionShared> session, std::shared_ptr<auth::RestClient> client,
          hub::Account local)
      : hub(std::move(session)), rest(std::move(client)), local_user(std::move(local)) {}

  tavrin_hub::LiveHub hub;
  std::shared_ptr<auth::RestClient> rest;
  // The mock fixtures every hosting seeds, whatever the arm, are authored by
  // this account.
  hub::Account local_user;

  // Channel and session keys whose history page is on its way; a key is
  // not asked for again while it is here (it leaves when its page lands or
  // fails, and at a registration).
  std::set<std::string, std::less<>> replay_requested;
  std::map<auth::RestId, std::string> pending_history;
  // Keys whose page on its way was asked for before the channel's
  // subscription was answered: it may miss what was published before the
  // answer, so the key is read again when that page lands.
  std::set<std::string, std::less<>> read_again;
  std::map<auth::RestId, tavrin_hub::Assistant> pending_listings;
  std::map<auth::RestId, tavrin_hub::Assistant> pending_prompts;
  std::optional<auth::RestId> grants_in_flight;
  // The selection whose page was last requested.
  std::optional<std::uint64_t> selection_followed;
  // Channel ids the live hub subscribed and the slot announced to the
  // application (whose event router must let their session events through
  // to the hub): each id is announced once for the life of the arm, a
  // re-registration's replay of every follow announces nothing again.
  std::set<std::string, std::less<>> announced;
  // The ids announced since the application last took the list.
  std::vector<std::string> announced_channels;
};

// The shell's link to the off-thread feed-index build.
struct FeedIndexLink {
  std::string key;  // "hub.feed-index#" and the link's number
  ui_shell::WorkerPool pool;
  ui_shell::ResultMailbox<tavrin_hub::FeedBuild> mailbox;
  // The emission (model instance, events generation) last submitted.
  std::optional<tavrin_hub::FeedStamp> submitted;
  // The index last installed.
  tavrin_hub::FeedIndexPtr installed;
};

// Asks for one history page of a channel or session key unless it was
// asked for already, or the key is a followed channel whose subscription
// the service has not answered yet on this connection (the answer asks for
// it). A key that cannot be one path segment (empty, "." or "..") is
// refused with a logged reason. True when a request went out.
bool request_history(LiveArm& arm, std::string_view key);

// The live arm's step, once per pump before the hostings refresh, holding
// the shell throughout: takes the finished REST replies, follows with the
// replayed history, announces the fresh follows and asks the pages of the
// channels whose subscription was just answered (so a page never misses
// what the channel published before it was followed), pumps, applies grants and
// asks them again after a registration or a channel change, sends the
// assistants' fetch orders and hands their replies over, and runs the feed
// index. A failed page or grants fetch is asked again with backoff, and at
// once after a reconnection; while it is, the shell's `missing` names it.
// True when anything a hosting shows changed (the shell's version then
// moved by one). Nothing on the mock arm.
bool live_history(ShellCell& shell, std::uint64_t now);

}  // namespace hub_slot
