/*
 * Builds row lists from the client store's slots and decides which channels a user gets to see.
 * Each list function copies entries out of its slot, and all but channel_views sort them by an
 * explicit key, so their order does not hang on slot iteration. The functions ending in _key
 * bundle a list function with its name and the slots it reads. The visibility tests and parsers at
 * the end work on their arguments alone and never touch the store.
 */
#include "pipeline/catalogue.hpp"

#include <algorithm>
#include <charconv>

namespace pipeline::catalogue {

namespace {

using tavrin::ChannelType;

template <class K, class V>
std::vector<std::pair<K, V>> by_key(const StoreSlot<K, V>& slot) {
  auto rows = slot.entries();
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return rows;
}

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx, so a
// two-byte letter counts once.
std::size_t scalar_count(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  // One leading plus is accepted: "+5" gives 5, while "+" and "++5" give nothing.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t v = 0;
  // The text is all digits by now, so what can still fail is the range: 4294967295 fits,
  // 4294967296 gives nothing.
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc{} || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

LiveTurnRows live_turns(const ClientStore& store) { return by_key(store.live_turn); }

SessionRows session_list(const ClientStore& store) {
  SessionRows rows;
  rows.reserve(store.session.size());
  store.session.for_each([&](const std::string&, const SessionEntry& s) { rows.push_back(s); });
  // Names need not be unique, so the session id settles ties and keeps the order stable between
  // calls.
  std::stable_sort(rows.begin(), rows.end(), [](const SessionEntry& a, const SessionEntry& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.session_id < b.session_id;
  });
  return rows;
}

UserChoiceRows user_choices(const ClientStore& store) { return by_key(store.user_choice); }

ConversationRows conversation_states(const ClientStore& store) { return by_key(store.conversation_state); }

BtStateRows bt_states(const ClientStore& store) { return by_key(store.bt_state); }

TranscriptRows transcript_events(const ClientStore& store) {
  TranscriptRows rows;
  rows.reserve(store.channel_transcript.size());
  store.channel_transcript.for_each([&](const PairKey&, const TranscriptEntry& e) { rows.push_back(e); });
  // Events with the same timestamp fall back to their event id.
  std::stable_sort(rows.begin(), rows.end(), [](const TranscriptEntry& a, const TranscriptEntry& b) {
    if (a.timestamp != b.timestamp) return a.timestamp < b.timestamp;
    return a.event_id < b.event_id;
  });
  return rows;
}

ChannelRows channel_views(const ClientStore& store) {
  ChannelRows rows;
  rows.reserve(store.channel.size());
  store.channel.for_each([&](const std::string& channel_id, const ChannelEntry& c) {
    ChannelView v;
    v.channel_id = channel_id;
    v.channel_name = c.channel_name;
    v.channel_type = c.channel_type;
    v.listed = c.channel_type == ChannelType::Other ? 1 : 0;
    // Adds a member once, by linear search. A session that is both subscribed and bound appears a
    // single time, at its subscription's place, because subscriptions are walked first.
    auto add = [&](bool is_session, const std::string& id) {
      ChannelMember m{is_session, id};
      if (std::find(v.members.begin(), v.members.end(), m) == v.members.end()) v.members.push_back(std::move(m));
    };
    store.channel_subscription.for_each([&](const PairKey& key, const ChannelSubscriptionEntry& d) {
      if (key.first == channel_id) add(d.kind == tavrin::SubscriptionDestination::Kind::Session, d.destination);
    });
    bool bound = false;
    store.session.for_each([&](const std::string& session_id, const SessionEntry& s) {
      if (s.input_channel_id == channel_id || s.output_channel_id == channel_id) {
        bound = true;
        add(true, session_id);
      }
    });
    // The order of the tests is the precedence: a mailbox or email name wins over the type, and
    // the Direct type wins over a binding, so a Direct channel used by a session stays Direct.
    const std::string_view name = c.channel_name;
    if (name.starts_with("/system/email/") || name.starts_with("/system/mailbox/")) v.kind = ChannelKind::Mailbox;
    else if (c.channel_type == ChannelType::Direct) v.kind = ChannelKind::Direct;
    else if (bound) v.kind = ChannelKind::Bound;
    else v.kind = ChannelKind::Plain;
    rows.push_back(std::move(v));
  });
  return rows;
}

CatalogueEntry live_turns_key() {
  return {{}, {slot_name::live_turn}, "live_turns", [](const ClientStore& s) { return CatalogueRows(live_turns(s)); }};
}
CatalogueEntry session_list_key() {
  return {{}, {slot_name::session}, "session_list", [](const ClientStore& s) { return CatalogueRows(session_list(s)); }};
}
CatalogueEntry user_choices_key() {
  return {{}, {slot_name::user_choice}, "user_choices",
          [](const ClientStore& s) { return CatalogueRows(user_choices(s)); }};
}
CatalogueEntry channel_views_key() {
  // Names all three slots that channel_views walks, not only the one its rows come from.
  return {{},
          {slot_name::channel, slot_name::channel_subscription, slot_name::session},
          "channel_views",
          [](const ClientStore& s) { return CatalogueRows(channel_views(s)); }};
}
CatalogueEntry transcript_events_key() {
  return {{}, {slot_name::channel_transcript}, "transcript_events",
          [](const ClientStore& s) { return CatalogueRows(transcript_events(s)); }};
}
CatalogueEntry conversation_states_key() {
  return {{}, {slot_name::conversation_state}, "conversation_states",
          [](const ClientStore& s) { return CatalogueRows(conversation_states(s)); }};
}
CatalogueEntry bt_states_key() {
  return {{}, {slot_name::bt_state}, "bt_states", [](const ClientStore& s) { return CatalogueRows(bt_states(s)); }};
}

std::string email_path(std::string_view user) { return "/system/email/" + std::string(user); }

// "DIRECT_12_34" gives 12 and 34; "DIRECT_12" and "DIRECT_1_2_3" give nothing, and neither does a
// part that is empty or beyond 32 bits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_direct(std::string_view name) {
  if (!name.starts_with("DIRECT")) return std::nullopt;
  std::string_view rest = name.substr(6);
  // Exactly three parts at "_": "", a, b.
  if (!rest.starts_with('_')) return std::nullopt;
  rest.remove_prefix(1);
  const std::size_t sep = rest.find('_');
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view a = rest.substr(0, sep);
  const std::string_view b = rest.substr(sep + 1);
  if (b.find('_') != std::string_view::npos) return std::nullopt;
  auto x = parse_u32(a);
  auto y = parse_u32(b);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// Takes the part after the last slash, up to its last '@': "a/b@c" gives "b". Text without a slash
// comes back whole, '@' included. The result is a view into the argument and must not outlive it.
std::string_view parse_key(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return text;
  const std::string_view part = text.substr(slash + 1);
  const std::size_t at = part.rfind('@');
  return at == std::string_view::npos ? part : part.substr(0, at);
}

bool channel_visible(std::string_view name, ChannelType type, std::optional<std::string_view> user,
                     std::optional<std::uint32_t> user_id) {
  // The user's own email channel passes before the type is looked at, so it is visible whatever
  // its type.
  if (user && name == email_path(*user)) return true;
  switch (type) {
    case ChannelType::Direct: {
      auto ids = parse_direct(name);
      // A direct channel shows only to its two participants; with no user id, or a name that does
      // not parse, it stays hidden.
      return ids && user_id && (*user_id == ids->first || *user_id == ids->second);
    }
    case ChannelType::Other:
      if (name.starts_with("data/")) return false;
      // Of the system names only mailboxes show, so another user's email channel is hidden here.
      if (name.starts_with("/system")) return name.starts_with("/system/mailbox/");
      return true;
    case ChannelType::Transient:
    case ChannelType::System:
      return false;
  }
  return false;
}

bool email_visible(ChannelType type, std::string_view name, std::optional<std::string_view> user) {
  if (type != ChannelType::Other) return false;
  // A name under five characters cannot begin with "data/" or the longer email prefix, so neither
  // test below could reject it.
  if (scalar_count(name) < 5) return true;
  if (name.starts_with("data/")) return false;
  if (!name.starts_with("/system/email/")) return true;
  // Email names show only to their own user, and to nobody when no user is given.
  return user && name == email_path(*user);
}

}  // namespace pipeline::catalogue
