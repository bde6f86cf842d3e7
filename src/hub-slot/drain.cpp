/*
 * Applies one batch of the pane's intents to the shell and to one hosting's fixtures. `drain_pass`
 * works in stages, and each takes out what it handles before the next one looks: host rows first,
 * on both arms, then either the live arm's own pass or, on the mock arm, access requests, the
 * counterpart's share through `counterpart_step`, and last a dispatch by type against the
 * fixtures. The order of the stages therefore decides who gets an intent that two of them could
 * handle.
 */
#include "hub-slot/drain.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "hub-slot/live_arm.hpp"
#include "text-engine/unicode.hpp"

namespace hub_slot {
namespace {

using hub::HubIntent;
namespace in = hub::intent;

// Adds the line ending, so callers pass their text without one.
void line(const HubShell& shell, const std::string& text) { shell.lines(text + "\n"); }

// None, or Some with the quoted text, escaped and capped.
std::string debug_option(const std::optional<std::string>& text) {
  // A missing value prints bare and a present one quoted, so a reply that reads None shows as
  // Some("None").
  if (!text) return "None";
  return fmt::format("Some(\"{}\")", hub::log_text(*text));
}

// The first channel with the id gives the name; an id that is not listed, say 12, gives "#12".
std::string channel_title(const std::vector<hub::Conversation>& channels, std::uint64_t id) {
  for (const hub::Conversation& c : channels) {
    if (c.id == id) return c.name;
  }
  return fmt::format("#{}", id);
}

// The title comes from the caller because the item holds only its conversation's id: the
// counterpart supplies its own conversation's name, the fixtures look theirs up in the channel
// list.
InspectRequest request_of(const hub::TranscriptItem& item, std::string title) {
  return InspectRequest{item.id, item.conversation, item.time_ms, std::string(item.kind), item.body,
                        std::move(title), item.resolves};
}

// Whether the local user may see the event's conversation: an inspect of an
// item the user cannot see never reaches the inspector.
bool conversation_visible(const MockFixtures& f, std::uint64_t conversation) {
  const hub::LocalUser user = f.user();
  for (const hub::Conversation& c : f.channels) {
    if (c.id == conversation) return hub::model::visible(c, user);
  }
  return true;  // an item of no listed conversation is the fixtures' own
}

// Handles the intents meant for the counterpart and leaves the others in `intents`, in their old
// order. For a send to the counterpart, a send to #3 and an answer, only the send to #3 remains.
// True means the conversation took a message or an answer; an inspect only fills the shell's
// request and does not count.
bool counterpart_step(HubShell& shell, hub::Counterpart& cp, std::vector<HubIntent>& intents, std::uint64_t now) {
  bool changed = false;
  std::vector<HubIntent> kept;
  kept.reserve(intents.size());
  const auto now_ms = std::int64_t(now);
  for (HubIntent& intent : intents) {
    if (auto* send = std::get_if<in::Send>(&intent); send && send->conversation == hub::kCounterpartConversation) {
      cp.on_message(send->text, now_ms);
      changed = true;
      continue;
    }
    if (auto* inspect = std::get_if<in::Inspect>(&intent)) {
      // The counterpart's items are searched first. An event it does not hold stays in the list
      // and is looked up in the fixtures' records later.
      if (const hub::TranscriptItem* item = cp.items.get(inspect->event)) {
        shell.inspect_request = request_of(*item, cp.conversation().name);
        // The result of an earlier inspect is dropped, so it cannot be taken for the answer to
        // this request.
        shell.inspection.reset();
        continue;
      }
    }
    if (auto* answer = std::get_if<in::Answer>(&intent)) {
      // These views point into `answer`, which stays in `intents` until the loop has ended.
      std::optional<std::string_view> choice, reply;
      if (answer->choice) choice = *answer->choice;
      if (answer->reply) reply = *answer->reply;
      if (cp.on_answer(answer->question, choice, reply, now_ms)) {
        changed = true;
      } else {
        line(shell, fmt::format("[hub] answer {} names no standing question of the mock counterpart -- dropped",
                                hub::log_text(answer->question)));
      }
      // An answer is used up here whether or not it was accepted, so with a counterpart present
      // none reaches the fixtures.
      continue;
    }
    kept.push_back(std::move(intent));
  }
  // The old list holds moved-from intents by now and must be replaced before the caller goes
  // through it.
  intents = std::move(kept);
  return changed;
}

}  // namespace

// The counters keep their defaults: the first message sent gets id 10000, and no earliest time or
// created channel is set yet.
MockFixtures MockFixtures::seed(const hub::Account& account, const identity_core::Directory& directory) {
  MockFixtures f;
  f.account = account;
  f.local_user = hub::counterpart::user_card(account);
  f.channels = hub::mock::seed_conversations();
  f.people = hub::mock::seed_directory();
  f.state = hub::mock::seed_state();
  f.records = hub::mock::seed_items(directory);
  f.kind_flags = hub::mock::item_kind_table();
  return f;
}

bool drain_pass(HubShell& shell, MockFixtures& f, std::vector<HubIntent> intents, std::uint64_t now,
                const identity_core::Directory& directory) {
  // Both arms: link activations go to the application through the shell.
  std::erase_if(intents, [&](HubIntent& intent) {
    if (auto* row = std::get_if<in::HostRow>(&intent)) {
      shell.host_rows.push_back(std::move(row->key));
      return true;
    }
    return false;
  });
  // The fixtures are not passed on, so a live pass leaves them as they are.
  if (LiveArm* live = shell.live()) return live_drain_pass(shell, *live, std::move(intents), now);
  MockHub* mock = shell.mock();
  // With neither arm present the remaining intents are dropped; the host rows taken out above stay
  // queued.
  if (mock == nullptr) return false;

  std::erase_if(intents, [&](HubIntent& intent) {
    if (auto* who = std::get_if<in::WhoHasAccess>(&intent)) {
      // There is room for one request, so a second one in the same pass replaces the first.
      shell.access_request = std::pair{who->label, who->label};
      return true;
    }
    return false;
  });

  // Capped before the conversion, since a value above the signed maximum would turn negative and
  // sort before every other message.
  const auto now_ms = std::int64_t(std::min<std::uint64_t>(now, std::numeric_limits<std::int64_t>::max()));
  bool changed = false;
  if (mock->counterpart && counterpart_step(shell, *mock->counterpart, intents, now)) {
    // The counterpart is shared, so the version tells the other hostings. The fixture changes
    // below only set `changed`, as no other hosting shows them.
    ++shell.version;
    changed = true;
  }

  for (HubIntent& intent : intents) {
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, in::Send>) {
            // With `next_mock_time` at 5000 and the clock at 4000 the message is stamped 5000; at
            // 6000 it is stamped 6000. Two messages may share a time, but their ids still rise.
            const std::int64_t sent_at = std::max(now_ms, f.next_mock_time);
            hub::TranscriptItem item =
                hub::TranscriptItem::make(f.next_mock_id, v.conversation, sent_at, "msg", v.text);
            hub::Person author = f.local_user;
            // The directory is asked by kind and key together, and any kind other than agent is
            // looked up as a user. An author it does not list gets flag 0, like one whose photo is
            // not present.
            const auto entry = directory.entry(identity_core::Principal{
                author.member.kind == hub::kAgentKind ? identity_core::Principal::Kind::Agent
                                                      : identity_core::Principal::Kind::User,
                author.member.key});
            author.third_flag = entry && entry->photo == identity_core::PhotoState::Present ? 1 : 0;
            item.extra = std::move(author);
            // One's own message is read: the marker moves to it now, so the
            // view adopted after this pass queues an unchanged `MarkRead`
            // instead of a second rebuild of the whole conversation.
            const hub::change::MarkRead read{v.conversation, item.time_ms, item.id};
            // The item is moved away here, which is why `read` took its time and id beforehand.
            f.records.upsert(std::move(item));
            hub::HubChange mark = read;
            f.state.apply(std::move(mark));
            ++f.next_mock_id;
            f.next_mock_time = sent_at;
            changed = true;
          } else if constexpr (std::is_same_v<T, in::Inspect>) {
            const hub::TranscriptItem* item = f.records.get(v.event);
            if (item == nullptr) {
              line(shell, fmt::format("[hub] inspect asked for unknown fixture event #{}; dropped", v.event));
            } else if (!conversation_visible(f, item->conversation)) {
              line(shell, fmt::format("[hub] inspect of event #{} refused: its conversation #{} is not visible "
                                      "to the local user; dropped",
                                      v.event, item->conversation));
            } else {
              shell.inspect_request = request_of(*item, channel_title(f.channels, item->conversation));
              shell.inspection.reset();
            }
          } else if constexpr (std::is_same_v<T, in::Apply>) {
            // A change that alters nothing, such as the read mark queued after one's own message,
            // asks for no refresh.
            if (f.state.apply(std::move(v.change))) changed = true;
          } else if constexpr (std::is_same_v<T, in::LayoutChanged>) {
            changed = true;
          } else if constexpr (std::is_same_v<T, in::Answer>) {
            // Reached only while the mock has no counterpart, as `counterpart_step` uses up every
            // answer otherwise.
            line(shell, fmt::format("[hub] answer {}: {} {} -- no counterpart behind this corpus",
                                    hub::log_text(v.question), debug_option(v.choice), debug_option(v.reply)));
          } else if constexpr (std::is_same_v<T, in::CreateChannel>) {
            std::optional<std::string_view> section;
            if (v.section) section = *v.section;
            const std::uint64_t id = hub::mock::create_channel(f.channels, f.records, f.state, f.local_user.member,
                                                               v.name, section);
            line(shell, fmt::format("[hub] mock: created channel '{}' as #{}{}", hub::log_text(v.name), id,
                                    v.section ? fmt::format(" in '{}'", hub::log_text(*v.section)) : ""));
            // Holds one id: of two channels made in the same pass the later one is kept.
            f.created = id;
            // Made, and with its key at once, as the live service's reply
            // gives the new channel's id: the mock's share key of a channel
            // is its name (what its "Who has access…" opens on).
            std::string made(text_engine::trim(v.name));
            shell.created.push_back({made, made});
            changed = true;
          } else if constexpr (std::is_same_v<T, in::DeleteChannel>) {
            if (hub::mock::delete_channel(f.channels, v.channel)) {
              line(shell, fmt::format("[hub] mock: deleted channel #{}", v.channel));
              changed = true;
            } else {
              line(shell, fmt::format("[hub] mock: delete asked for unknown channel #{}; dropped", v.channel));
            }
          } else if constexpr (std::is_same_v<T, in::WhoHasAccess>) {
            line(shell, fmt::format("[hub] mock: who-has-access on #{} reached the core -- the feed's lane should "
                                    "have taken it (dropped)",
                                    v.channel));
          } else if constexpr (std::is_same_v<T, in::HostRow>) {
            line(shell, fmt::format("[hub] mock: host row {} on #{} reached the core -- the feed's lane should have "
                                    "taken it (dropped)",
                                    hub::log_text(v.key), v.channel));
          }
          // FollowChannel and MemberPick are the pane's own: dropped.
        },
        intent);
  }
  return changed;
}

}  // namespace hub_slot
