// The hub view model.
//
//   1. Visibility, kinds, display names, members
//   2. Rail entries, sections and the tree order (flatten_rail)
//   3. build_view
#include "hub/model.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "hub/scan.hpp"
#include "text-engine/unicode.hpp"

namespace hub {

// The set is a function-local static, so references to it stay valid for the life of the program
// and a view can point at it without owning anything.
const FolderSet& HubView::empty_folders() {
  static const FolderSet kEmpty;
  return kEmpty;
}

const std::unordered_set<std::uint64_t>& HubView::empty_ids() {
  static const std::unordered_set<std::uint64_t> kEmpty;
  return kEmpty;
}

namespace model_detail {

// Both parts must agree, since the same key under another kind is a different member. The key
// comparison is exact, including case.
bool same_member(const MemberRef& ref, std::int32_t kind, std::string_view key) {
  return ref.kind == kind && ref.key == key;
}

// Returns the first match, so an earlier duplicate wins. The pointer leads into the caller's span
// and is good only as long as that storage is left alone.
const Person* find_person(std::span<const Person> people, std::int32_t kind, std::string_view key) {
  for (const Person& p : people) {
    if (same_member(p.member, kind, key)) return &p;
  }
  return nullptr;
}

bool is_blank(std::string_view text) { return text_engine::trim(text).empty(); }

// Builds a user principal whatever the key is, so callers check that the member is a person before
// calling.
identity_core::AvatarKey person_avatar(std::string_view key) {
  return {identity_core::Principal::Kind::User, std::string(key)};
}

}  // namespace model_detail

namespace model {

// ---------------------------------------------------------------------------
// 1. Visibility, kinds, names, members

bool visible(const Conversation& conversation, const LocalUser& user) {
  // No list and an empty list differ: without a list everyone sees the conversation, with an empty
  // one nobody does.
  if (!conversation.access) return true;
  for (const MemberRef& m : *conversation.access) {
    if (model_detail::same_member(m, user.kind, user.key)) return true;
  }
  return false;
}

bool kind_shown(const ItemKindTable& kinds, std::string_view kind) {
  auto it = kinds.find(kind);
  // A kind the table does not know is shown, so new kinds appear until a row hides them.
  // `conversation_items` applies the same rule through its cache.
  return it == kinds.end() || it->second.shown != 0;
}

std::string display_name(const Person& person) {
  // A blank display text counts as absent; one that is not blank is returned as it stands,
  // untrimmed.
  if (person.display && !model_detail::is_blank(*person.display)) return *person.display;
  const std::string& key = person.member.key;
  if (person.member.kind == kPersonKind) {
    const std::size_t at = key.find('@');
    if (at != std::string::npos && at > 0) return key.substr(0, at);
    return key;
  }
  if (!model_detail::is_blank(person.name)) return person.name;
  return key;
}

Member describe_member(const MemberRef& ref, std::span<const Person> people) {
  Member m;
  m.kind = ref.kind;
  m.key = ref.key;
  // Tests the low byte alone, so a kind of 257 (0x101) also counts as an agent here, while
  // `rail_entry` compares the whole value with `kAgentKind`. The unsigned cast makes the mask work
  // on the bit pattern for negative kinds too.
  m.is_agent = (static_cast<std::uint32_t>(ref.kind) & 0xFFu) == 1;
  if (const Person* p = model_detail::find_person(people, ref.kind, ref.key)) {
    m.name = p->name;
    m.display_name = display_name(*p);
    m.first_flag = p->first_flag;
    if (p->member.kind == kPersonKind && p->has_picture()) m.avatar = model_detail::person_avatar(ref.key);
  } else {
    Person substitute;
    substitute.member = ref;
    substitute.name = ref.key;
    m.name = ref.key;
    m.display_name = display_name(substitute);
  }
  return m;
}

std::vector<const TranscriptItem*> conversation_items(const ItemStore& items, std::uint64_t conversation,
                                                      const ItemKindTable& kinds) {
  // The store keeps the conversation in (time, id) order with what the
  // filter reads beside each item, so the items themselves are not touched
  // and nothing is sorted here.
  const std::vector<ItemStore::TimeRow>& rows = items.conversation_timeline(conversation);
  std::vector<const TranscriptItem*> out;
  out.reserve(rows.size());
  KindCache cache(kinds);
  for (const ItemStore::TimeRow& row : rows) {
    const KindEntry* kind = cache.find(row.kind);
    // A null result means the kind is not in the table, and such items are kept. The output holds
    // pointers into the store, not copies, so it must not outlive the items.
    if (kind && kind->shown == 0) continue;
    out.push_back(row.item);
  }
  return out;
}

bool same_rail_entries(std::span<const RailEntry> a, std::span<const RailEntry> b) {
  // The four-iterator form also compares lengths, so a list that is a prefix of the other is not
  // equal and neither range is read past its end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool same_members(std::span<const Member> a, std::span<const Member> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// ---------------------------------------------------------------------------
// 2. Rail entries and tree order

std::string_view default_folder(std::uint8_t kind) {
  // These names are the ones `section_rank` puts first. An unknown kind gives an empty path, which
  // files the entry at the root of the tree.
  switch (kind) {
    case kChannel: return "Channels";
    case kMailbox: return "Mailboxes";
    case kDirect: return "Direct";
    case kAgentSession: return "Agents";
    default: return {};
  }
}

int section_rank(std::string_view path) {
  // Without a slash `find` returns npos and `substr` keeps the whole path. "Direct/Team" has the
  // first segment "Direct" and ranks 1, while "Direct Messages" is another name and ranks 4.
  const std::string_view first = path.substr(0, path.find('/'));
  if (first == "Channels") return 0;
  if (first == "Direct") return 1;
  if (first == "Mailboxes") return 2;
  if (first == "Agents") return 3;
  return 4;
}

RailEntry rail_entry(const Conversation& c, std::span<const Person> people, const LocalUser& user,
                     const HubState& state, const ItemStore& items, const ItemKindTable& kinds) {
  // Counts the unread items itself. `build_view` calls the other overload instead, because its
  // scan has already produced the number.
  return rail_entry(c, people, user, state, unread_count(items, c.id, state, kinds));
}

RailEntry rail_entry(const Conversation& c, std::span<const Person> people, const LocalUser& user,
                     const HubState& state, std::uint64_t unread) {
  RailEntry e;
  e.name = c.name;
  // A stored path wins even when it is empty, which places the conversation at the root rather
  // than in its default folder.
  if (auto it = state.paths.find(c.id); it != state.paths.end()) {
    e.path = it->second;
  } else {
    e.path = std::string(default_folder(c.kind));
  }
  e.id = c.id;
  // The entry's count is signed, so a value above the signed maximum is held at that maximum
  // instead of turning negative.
  e.unread = unread > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(unread);
  for (const MemberRef& m : c.participants) {
    if (m.kind == kAgentKind) ++e.agents;
  }
  e.muted = state.muted.contains(c.id);
  e.deletable = c.flag != 0;
  e.kind = c.kind;

  // Stays null for channels and mailboxes, and for a direct conversation with no one but the user.
  // The colour key, status and picture then keep their defaults.
  const MemberRef* counterpart = nullptr;
  if (c.kind == kDirect) {
    for (const MemberRef& m : c.participants) {
      if (!model_detail::same_member(m, user.kind, user.key)) {
        counterpart = &m;
        break;
      }
    }
  } else if (c.kind == kAgentSession) {
    for (const MemberRef& m : c.participants) {
      if (m.kind == kAgentKind) {
        counterpart = &m;
        break;
      }
    }
    // A session without an agent among its participants falls back to the first one, so it still
    // has a colour key and status.
    if (!counterpart && !c.participants.empty()) counterpart = &c.participants.front();
  }
  if (counterpart) {
    e.colour_key = *counterpart;
    const Person* p = model_detail::find_person(people, counterpart->kind, counterpart->key);
    // A counterpart missing from `people` gets status 0, the same as one whose flag is not set.
    e.status = p && p->first_flag ? 1 : 0;
    if (counterpart->kind == kPersonKind && p && p->has_picture()) {
      e.has_picture = true;
      e.picture = model_detail::person_avatar(counterpart->key);
    }
  }
  return e;
}

namespace flatten_detail {

// The growing prefixes of a path with empty segments dropped: a/b/c gives
// a, a/b and a/b/c.
template <class F>
void for_each_prefix(std::string_view path, F&& f) {
  std::string prefix;
  std::size_t start = 0;
  // The bound is inclusive, so a path ending in a slash runs one more round with an empty segment,
  // which is skipped: "a//b/" gives "a" and "a/b". The same string grows from call to call, so the
  // callback has to copy what it keeps.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view segment = path.substr(start, slash - start);
    if (!segment.empty()) {
      if (!prefix.empty()) prefix.push_back('/');
      prefix.append(segment);
      f(prefix);
    }
    start = slash + 1;
  }
}

// The folder's entries in the order's sequence, then the unnamed ones.
void emit_entries(std::string_view path, RailMaps& maps, const std::vector<OrderEntry>* order, FlatRail& out) {
  auto node = maps.entries.find(path);
  if (node == maps.entries.end()) return;
  // The list is taken out and its node erased, so a folder's entries can be emitted once at most.
  std::vector<RailEntry> remaining = std::move(node->second);
  maps.entries.erase(node);
  if (order) {
    // Marks entries that have been moved out, so they are neither matched nor emitted again. An
    // order naming an id twice takes one entry per mention while unplaced ones with that id
    // remain, and ids no longer in the folder are passed over.
    std::vector<bool> taken(remaining.size(), false);
    for (const OrderEntry& o : *order) {
      if (o.is_folder()) continue;
      for (std::size_t i = 0; i < remaining.size(); ++i) {
        if (!taken[i] && remaining[i].id == o.id) {
          taken[i] = true;
          out.entries.push_back(std::move(remaining[i]));
          break;
        }
      }
    }
    // Entries the order does not name, such as a channel created since it was saved, follow in the
    // sequence they arrived in.
    for (std::size_t i = 0; i < remaining.size(); ++i) {
      if (!taken[i]) out.entries.push_back(std::move(remaining[i]));
    }
  } else {
    for (RailEntry& e : remaining) out.entries.push_back(std::move(e));
  }
}

// The folder's child paths: those named by the order first, then the rest
// in first-seen order.
std::vector<std::string> ordered_children(std::string_view path, RailMaps& maps,
                                          const std::vector<OrderEntry>* order) {
  auto node = maps.children.find(path);
  if (node == maps.children.end()) return {};
  // Taken out and erased as in `emit_entries`, so a folder's children are handed over once.
  std::vector<std::string> children = std::move(node->second);
  maps.children.erase(node);
  if (!order) return children;
  std::vector<std::string> out;
  out.reserve(children.size());
  std::vector<bool> taken(children.size(), false);
  for (const OrderEntry& o : *order) {
    if (!o.is_folder()) continue;
    for (std::size_t i = 0; i < children.size(); ++i) {
      // Both sides are full paths: under "Trading Ops" the order has to say "Trading Ops/Equity",
      // not "Equity". The `taken` test comes first, so a string that was moved away is not
      // compared.
      if (!taken[i] && children[i] == o.path) {
        taken[i] = true;
        out.push_back(std::move(children[i]));
        break;
      }
    }
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!taken[i]) out.push_back(std::move(children[i]));
  }
  return out;
}

}  // namespace flatten_detail

// Depth first with an explicit stack: folder paths may come from the
// service, and their depth must not decide the depth of the call stack.
void flatten_folder(std::string_view path, RailMaps& maps, const HubState& state, FlatRail& out) {
  // One level of the walk: the children of a folder and the index of the next one to enter.
  struct Frame {
    std::vector<std::string> children;
    std::size_t next = 0;
  };
  // Emits the folder's own entries at once and returns its children for later, so entries directly
  // in a folder come before those of its subfolders. The same saved order serves both, each
  // function skipping the records meant for the other.
  auto visit = [&](std::string_view folder) {
    auto o = state.orders.find(folder);
    const std::vector<OrderEntry>* order = o == state.orders.end() ? nullptr : &o->second;
    flatten_detail::emit_entries(folder, maps, order, out);
    return Frame{flatten_detail::ordered_children(folder, maps, order), 0};
  };
  std::vector<Frame> stack;
  stack.push_back(visit(path));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.children.size()) {
      stack.pop_back();
      continue;
    }
    // Moved into a local because the `push_back` below may reallocate the stack and `visit` reads
    // the path through a view. The index advances in the same step, so returning to this level
    // continues with the next sibling.
    const std::string child = std::move(top.children[top.next++]);
    out.folders.push_back(child);
    stack.push_back(visit(child));  // `top` is not used past this point
  }
}

FlatRail flatten_rail(std::vector<RailEntry> entries, const HubState& state) {
  RailMaps maps;
  std::unordered_set<std::string, TextHash, std::equal_to<>> seen;
  // Records a folder under its parent the first time its path turns up. "Trading Ops/Equity" goes
  // under "Trading Ops"; a path without a slash goes under the empty key, which is where
  // `flatten_folder` starts. Without the `seen` check, conversations sharing a folder would list
  // it repeatedly.
  auto collect = [&](const std::string& prefix) {
    if (seen.contains(prefix)) return;
    seen.insert(prefix);
    const std::size_t slash = prefix.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : prefix.substr(0, slash);
    maps.children[parent].push_back(prefix);
  };
  // Entries come before the state's folders, so with no saved order folders holding conversations
  // precede the explicit empty ones. This pass must also finish before the loop that moves the
  // entries away, since it reads their paths.
  for (const RailEntry& e : entries) flatten_detail::for_each_prefix(e.path, collect);
  for (const std::string& f : state.folders) flatten_detail::for_each_prefix(f, collect);
  for (RailEntry& e : entries) {
    // The list is looked up, and the path copied as its key, before the entry that owns the path
    // is moved.
    auto& list = maps.entries[e.path];
    list.push_back(std::move(e));
  }
  FlatRail out;
  out.entries.reserve(entries.size());
  flatten_folder("", maps, state, out);
  return out;
}

// ---------------------------------------------------------------------------
// 3. build_view

HubView build_view(const ItemStore& items, std::span<const Conversation> conversations,
                   std::span<const Person> people, const LocalUser& user, const HubState& state, Selection selection,
                   const ItemKindTable& kinds, std::span<const PendingQuestion> questions) {
  HubView view;
  // Set even when no such conversation is found; `has_selection` tells whether the id led to a
  // visible one.
  view.selected_id = selection.id;

  // 1. The selected conversation.
  const Conversation* selected = nullptr;
  if (selection.present && !conversations.empty()) {
    for (const Conversation& c : conversations) {
      // An id the user may not see is treated like one that does not exist, so no transcript or
      // members are filled in for it.
      if (c.id == selection.id && visible(c, user)) {
        selected = &c;
        break;
      }
    }
  }
  view.has_selection = selected != nullptr;

  // 2. Rail entries, stably by section. Each visible conversation's items
  // are walked once for its unread count, mention and attention entries.
  const std::vector<std::string> needles = mention_needles(user, people);
  std::vector<RailEntry> entries;
  std::vector<AttentionEntry> attention;
  std::unordered_set<std::uint64_t> marked;
  for (const Conversation& c : conversations) {
    // Skipping here keeps hidden conversations out of the rail and also out of the attention list,
    // as their items are not scanned at all.
    if (!visible(c, user)) continue;
    ConversationScan scan = scan_conversation(items, c.id, state, kinds, ScanParts{true, &needles, true});
    entries.push_back(rail_entry(c, people, user, state, scan.unread));
    // 4 and 5 gather here: the mention entry and the attention entry both
    // go into the list, which keeps the earliest per conversation; a rail
    // entry with either is marked.
    if (scan.mention) {
      marked.insert(c.id);
      attention.push_back(std::move(*scan.mention));
    }
    if (scan.attention) {
      marked.insert(c.id);
      attention.push_back(std::move(*scan.attention));
    }
  }
  // The stable sort keeps the conversation order within a section. It also decides the order of
  // folders without a saved order, because `flatten_rail` lists them as first seen.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const RailEntry& a, const RailEntry& b) { return section_rank(a.path) < section_rank(b.path); });

  // 3. Tree order.
  FlatRail flat = flatten_rail(std::move(entries), state);
  view.rail_entries = std::move(flat.entries);
  view.folders = std::move(flat.folders);

  // 4 and 5. Mention marks and the attention list.
  for (RailEntry& e : view.rail_entries) {
    // Marked by id after flattening, because the entries have been moved and reordered since the
    // scan.
    if (marked.contains(e.id)) e.attention = true;
  }
  auto by_key = [](const AttentionEntry& a, const AttentionEntry& b) {
    if (a.sort_key != b.sort_key) return a.sort_key < b.sort_key;
    // Equal keys are settled by conversation id, compared as signed numbers, so an id with its top
    // bit set sorts ahead of the small ones.
    return static_cast<std::int64_t>(a.conversation) < static_cast<std::int64_t>(b.conversation);
  };
  std::stable_sort(attention.begin(), attention.end(), by_key);
  std::vector<AttentionEntry> kept;
  for (AttentionEntry& a : attention) {
    // A conversation can bring both a mention and an attention entry. After the sort, the first
    // one met is its earliest, and that is the one kept.
    auto same = std::find_if(kept.begin(), kept.end(),
                             [&](const AttentionEntry& k) { return k.conversation == a.conversation; });
    if (same == kept.end()) {
      kept.push_back(std::move(a));
    } else if (a.sort_key < same->sort_key) {
      *same = std::move(a);
    }
  }
  std::stable_sort(kept.begin(), kept.end(), by_key);
  view.attention = std::move(kept);

  // 6. Transcript, members, question and activity.
  if (selected) {
    view.items = conversation_items(items, selected->id, kinds);
    view.members.reserve(selected->participants.size());
    for (const MemberRef& m : selected->participants) view.members.push_back(describe_member(m, people));
    for (const PendingQuestion& q : questions) {
      // The first question for the selected conversation supplies both activity and question;
      // later ones are not looked at.
      if (q.conversation != selected->id) continue;
      view.activity = q.activity;
      view.question = q.question;
      break;
    }
  }

  // 7. Draft, filter and the state's sets.
  if (auto d = state.drafts.find(selection.id); d != state.drafts.end()) view.draft = d->second;
  view.rail_filter = state.rail_filter;
  // The three sets are pointed to, not copied, so the state must outlive the view, and a later
  // change to it shows through.
  view.collapsed = &state.collapsed;
  view.explicit_folders = &state.folders;
  view.disclosed = &state.disclosed;
  return view;
}

}  // namespace model

}  // namespace hub
