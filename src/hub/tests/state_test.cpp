/*
 * Drives HubState and ItemStore through their public calls and compares the answers with
 * hand-worked results. A table runs the change kinds through HubState::apply, checking both the
 * returned flag and the state left behind; the path helpers, which also decide how folders are
 * renamed, are then tested alone before remove_folder is tested on whole states. The ItemStore
 * tests edit one store step by step and compare its per-conversation indexes with lists derived
 * from the items. Many of those checks compare item addresses, so an index that still points at a
 * replaced, moved or copied-from item fails even when its values look right.
 */
#include "hub/state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace hub {
namespace {

using change::AddFolder;
using change::MarkRead;
using change::RemoveFolder;
using change::SetCollapsed;
using change::SetDisclosed;
using change::SetDraft;
using change::SetOrder;
using change::SetPath;
using change::SetRailFilter;

// Short builders so that an order list reads as one line in the tables below. Neither normalises
// its argument, which lets a case pass a raw path such as " A / B " and see what the change makes
// of it.
OrderEntry F(std::string p) { return OrderEntry::folder(std::move(p)); }
OrderEntry C(std::uint64_t id) { return OrderEntry::conversation(id); }

// ---------------------------------------------------------------------------
// Every change kind: applied, a repeat that changes nothing, and a refusal.

struct ChangeCase {
  // Also becomes the last part of the generated test name, so it must be unique in the table and
  // hold only letters, digits and underscores.
  const char* name;
  // Brings the state to the point before the change; a null one means the change meets a default
  // HubState.
  std::function<void(HubState&)> setup;
  HubChange change;
  // The answer expected from apply: false both for a repeat and for a refused change.
  bool changed;
  // Runs after apply whatever it answered, so a refused change is also shown to have left the
  // state as the setup made it.
  std::function<bool(const HubState&)> holds;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangeTable : public ::testing::TestWithParam<ChangeCase> {};

// The change is applied once to a fresh state, so no case can lean on another. Both expectations
// run even if the first fails, and the change's debug text names the failing input.
TEST_P(ChangeTable, AnswersWhetherTheStateChanged) {
  const ChangeCase& c = GetParam();
  HubState s;
  if (c.setup) c.setup(s);
  EXPECT_EQ(s.apply(c.change), c.changed) << debug_text(c.change);
  EXPECT_TRUE(c.holds(s)) << debug_text(c.change);
}

// Read markers order by signed time first and unsigned item id second: over {100, 6} the pair
// {100, 7} wins, while {99, 50} loses to {100, 7} because its time is older, however large its id.
// Blank paths depend on the kind: AddFolder, RemoveFolder and SetCollapsed refuse them, SetPath
// removes the entry, and SetOrder takes them as the top-level key "". A draft is stored with its
// spaces, but one made of white space alone, U+3000 included, clears the draft.
const ChangeCase kChanges[] = {
    {"MarkReadFirst", nullptr, MarkRead{4, 100, 7}, true,
     [](const HubState& s) { return s.read_markers.at(4) == ReadMarker{100, 7}; }},
    {"MarkReadSamePair", [](HubState& s) { s.mark_read(4, 100, 7); }, MarkRead{4, 100, 7}, false,
     [](const HubState& s) { return s.read_markers.at(4) == ReadMarker{100, 7}; }},
    {"MarkReadLargerIdSameTime", [](HubState& s) { s.mark_read(4, 100, 6); }, MarkRead{4, 100, 7}, true,
     [](const HubState& s) { return s.read_markers.at(4) == ReadMarker{100, 7}; }},
    {"MarkReadOlderTimeIgnored", [](HubState& s) { s.mark_read(4, 100, 7); }, MarkRead{4, 99, 50}, false,
     [](const HubState& s) { return s.read_markers.at(4) == ReadMarker{100, 7}; }},
    {"MarkReadNegativeTimeIsOlder", [](HubState& s) { s.mark_read(4, 0, 1); }, MarkRead{4, -5, 9}, false,
     [](const HubState& s) { return s.read_markers.at(4) == ReadMarker{0, 1}; }},
    {"MarkReadIdsCompareUnsigned", [](HubState& s) { s.mark_read(4, 10, 1); }, MarkRead{4, 10, ~0ull}, true,
     [](const HubState& s) { return s.read_markers.at(4).item_id == ~0ull; }},
    {"RailFilterOn", nullptr, SetRailFilter{true}, true, [](const HubState& s) { return s.rail_filter; }},
    {"RailFilterAlreadyOff", nullptr, SetRailFilter{false}, false, [](const HubState& s) { return !s.rail_filter; }},
    {"AddFolderNormalised", nullptr, AddFolder{" Desk / Team "}, true,
     [](const HubState& s) { return s.folders == FolderSet{"Desk/Team"}; }},
    {"AddFolderTwice", [](HubState& s) { s.folders.insert("Desk"); }, AddFolder{"Desk"}, false,
     [](const HubState& s) { return s.folders.size() == 1; }},
    {"AddFolderBlankRefused", nullptr, AddFolder{" / \t/"}, false, [](const HubState& s) { return s.folders.empty(); }},
    {"RemoveFolderNowhere", [](HubState& s) { s.paths[1] = "X"; }, RemoveFolder{"Y"}, false,
     [](const HubState& s) { return s.paths.at(1) == "X"; }},
    {"RemoveFolderTopLevelRefused", [](HubState& s) { s.orders[""] = {C(1), C(1)}; }, RemoveFolder{" / "}, false,
     [](const HubState& s) { return s.orders.at("") == std::vector<OrderEntry>{C(1), C(1)}; }},
    {"SetPathNormalised", nullptr, SetPath{" Desk / / Team ", 9}, true,
     [](const HubState& s) { return s.paths.at(9) == "Desk/Team"; }},
    {"SetPathEqual", [](HubState& s) { s.paths[9] = "Desk/Team"; }, SetPath{"Desk/Team", 9}, false,
     [](const HubState& s) { return s.paths.at(9) == "Desk/Team"; }},
    {"SetPathBlankRemoves", [](HubState& s) { s.paths[9] = "Desk"; }, SetPath{"/ /", 9}, true,
     [](const HubState& s) { return !s.paths.contains(9); }},
    {"SetPathBlankWithoutEntry", nullptr, SetPath{"/ /", 9}, false, [](const HubState& s) { return s.paths.empty(); }},
    {"SetOrderStoresDuplicatesAndNormalises", nullptr, SetOrder{" A ", {C(1), F(" A / B "), C(1), F(" ")}}, true,
     [](const HubState& s) { return s.orders.at("A") == std::vector<OrderEntry>{C(1), F("A/B"), C(1), F("")}; }},
    {"SetOrderSameList", [](HubState& s) { s.orders["A"] = {C(1), F("A/B")}; }, SetOrder{"A", {C(1), F("A/B")}}, false,
     [](const HubState& s) { return s.orders.at("A").size() == 2; }},
    {"SetOrderBlankKeyIsTopLevel", nullptr, SetOrder{" ", {C(3)}}, true,
     [](const HubState& s) { return s.orders.at("") == std::vector<OrderEntry>{C(3)}; }},
    {"SetOrderEmptyListRemoves", [](HubState& s) { s.orders["A"] = {C(1)}; }, SetOrder{"A", {}}, true,
     [](const HubState& s) { return !s.orders.contains("A"); }},
    {"SetOrderEmptyListWithoutOrder", nullptr, SetOrder{"A", {}}, false,
     [](const HubState& s) { return s.orders.empty(); }},
    {"SetCollapsedInserts", nullptr, SetCollapsed{" A/B ", true}, true,
     [](const HubState& s) { return s.collapsed == FolderSet{"A/B"}; }},
    {"SetCollapsedAgain", [](HubState& s) { s.collapsed.insert("A"); }, SetCollapsed{"A", true}, false,
     [](const HubState& s) { return s.collapsed.size() == 1; }},
    {"SetCollapsedOpens", [](HubState& s) { s.collapsed.insert("A"); }, SetCollapsed{"A", false}, true,
     [](const HubState& s) { return s.collapsed.empty(); }},
    {"SetCollapsedBlankRefused", nullptr, SetCollapsed{"\x01", true}, false,
     [](const HubState& s) { return s.collapsed.empty(); }},
    {"SetDisclosedOpens", nullptr, SetDisclosed{5, true}, true, [](const HubState& s) { return s.disclosed.contains(5); }},
    {"SetDisclosedCloseAbsent", nullptr, SetDisclosed{5, false}, false,
     [](const HubState& s) { return s.disclosed.empty(); }},
    {"SetDraftKeptUntrimmed", nullptr, SetDraft{" hi ", 3}, true, [](const HubState& s) { return s.drafts.at(3) == " hi "; }},
    {"SetDraftSameText", [](HubState& s) { s.drafts[3] = " hi "; }, SetDraft{" hi ", 3}, false,
     [](const HubState& s) { return s.drafts.at(3) == " hi "; }},
    {"SetDraftBlankClears", [](HubState& s) { s.drafts[3] = "x"; }, SetDraft{"   ", 3}, true,
     [](const HubState& s) { return s.drafts.empty(); }},
    {"SetDraftBlankWithoutDraft", nullptr, SetDraft{"\u3000", 3}, false, [](const HubState& s) { return s.drafts.empty(); }},
};

// The last argument names the instances from the table, giving for example
// Kinds/ChangeTable.AnswersWhetherTheStateChanged/RailFilterOn instead of a bare number that
// shifts when a case is inserted.
INSTANTIATE_TEST_SUITE_P(Kinds, ChangeTable, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The index follows from the order in which the variant lists its alternatives, so inserting a
// kind in the middle or swapping two would renumber those after it. A new kind keeps these numbers
// if it goes at the end.
TEST(HubChange, VariantIndexIsTheSharedKindNumber) {
  EXPECT_EQ(HubChange(MarkRead{}).index(), 0u);
  EXPECT_EQ(HubChange(SetRailFilter{}).index(), 1u);
  EXPECT_EQ(HubChange(AddFolder{}).index(), 2u);
  EXPECT_EQ(HubChange(RemoveFolder{}).index(), 3u);
  EXPECT_EQ(HubChange(SetPath{}).index(), 4u);
  EXPECT_EQ(HubChange(SetOrder{}).index(), 5u);
  EXPECT_EQ(HubChange(SetCollapsed{}).index(), 6u);
  EXPECT_EQ(HubChange(SetDisclosed{}).index(), 7u);
  EXPECT_EQ(HubChange(SetDraft{}).index(), 8u);
}

// A line break inside a folder name comes out as a backslash and an n, so outside text cannot
// split a logged change over two lines.
TEST(HubChange, DebugTextEscapesOutsideText) {
  EXPECT_EQ(debug_text(AddFolder{"a\nb"}), "AddFolder(\"a\\nb\")");
  // SetOrder is written with field names and AddFolder without them; the nested entries also name
  // their kind, which tells a folder from a conversation id.
  EXPECT_EQ(debug_text(SetOrder{"A", {F("A/B"), C(2)}}),
            "SetOrder { folder: \"A\", entries: [Folder(\"A/B\"), Conversation(2)] }");
}

// ---------------------------------------------------------------------------
// Paths

TEST(NormalizePath, TrimsDropsAndJoins) {
  // Pairs of input and result. In the first, the path is split at the slashes into " Desk ", " "
  // and " Team "; the parts are trimmed, the blank one is dropped and the rest joined. Control
  // characters go after the trim, so "a \x01" keeps its space: the space was not at the end when
  // trimming ran. Some literals are written in two pieces because a hex escape takes all hex
  // digits that follow, and "\x7f" would otherwise swallow the "a" of "ading".
  const std::pair<const char*, const char*> cases[] = {
      {" Desk / / Team ", "Desk/Team"},
      {" a // b\t/", "a/b"},
      {"/ / \t", ""},
      {"", ""},
      {"a \x01", "a "},  // trimmed before the control character went
      {"\x01 a", " a"},
      {"Tr\x7f" "ading/\xc2\x85" "Ops\xc2\x85", "Trading/Ops"},  // U+0085 is white space and a control
      {"\xe3\x80\x80" "Desk\xe3\x80\x80", "Desk"},  // ideographic space
      {"Trading Ops/Fixed Income", "Trading Ops/Fixed Income"},
  };
  for (auto [in, out] : cases) {
    EXPECT_EQ(state::normalize_path(in), out) << in;
    // A path counts as normalised exactly when normalising leaves it as it was, so the expectation
    // is derived from the pair. The string_view makes this a comparison of text; two const char
    // pointers would compare addresses.
    EXPECT_EQ(state::is_normalized(in), std::string_view(in) == out) << in;
  }
}

// The arguments are the path, the folder being dissolved and that folder's parent. The folder's
// own prefix is swapped for the parent, so "A/B/C/D" keeps "/C/D" and becomes "A/C/D". With the
// top level as parent no slash is left in front: "A/C" becomes "C".
TEST(ReparentPath, MovesTheFolderAndItsContentUpOneLevel) {
  EXPECT_EQ(state::reparent_path("A/B", "A/B", "A"), "A");
  EXPECT_EQ(state::reparent_path("A/B/C/D", "A/B", "A"), "A/C/D");
  EXPECT_EQ(state::reparent_path("A", "A", ""), "");
  EXPECT_EQ(state::reparent_path("A/C", "A", ""), "C");
  // The match is by whole path parts: "A/BC" starts with the text "A/B" but lies outside that
  // folder. The answer nullopt means the path is not affected, which differs from the empty
  // string, a path that moved to the top level.
  EXPECT_EQ(state::reparent_path("A/BC", "A/B", "A"), std::nullopt);
  EXPECT_EQ(state::reparent_path("X", "A/B", "A"), std::nullopt);

  // Entries are rewritten in place and keep their positions; conversations and folders elsewhere
  // stay as they are. The second call answers false because "A/B/C" has already become "A/C" and
  // nothing under "A/B" remains.
  std::vector<OrderEntry> entries{F("A/B/C"), C(1), F("Z")};
  EXPECT_TRUE(state::reparent_entries(entries, "A/B", "A"));
  EXPECT_EQ(entries, (std::vector<OrderEntry>{F("A/C"), C(1), F("Z")}));
  EXPECT_FALSE(state::reparent_entries(entries, "A/B", "A"));
}

// ---------------------------------------------------------------------------
// RemoveFolder

TEST(RemoveFolder, DissolvesIntoTheParent) {
  // The dissolved folder appears in all the places that can name one: as an entry in its parent's
  // order, as the key of its own order, and as a prefix in folders, collapsed and paths.
  HubState s;
  s.orders["A"] = {F("A/B"), C(5)};
  s.orders["A/B"] = {C(1), F("A/B/C")};
  s.folders = {"A/B/C"};
  s.collapsed = {"A/B/C"};
  s.paths = {{7, "A/B"}, {8, "A/B/C"}};

  EXPECT_TRUE(s.apply(RemoveFolder{"A/B"}));
  // The order of "A/B" takes the place of the "A/B" entry in its parent, with its folder renamed:
  // [A/B, 5] and [1, A/B/C] give [1, A/C, 5]. Conversation 5 therefore still comes after the
  // content that moved up.
  EXPECT_EQ(s.orders.at("A"), (std::vector<OrderEntry>{C(1), F("A/C"), C(5)}));
  EXPECT_FALSE(s.orders.contains("A/B"));
  EXPECT_EQ(s.folders, FolderSet{"A/C"});
  EXPECT_EQ(s.collapsed, FolderSet{"A/C"});
  EXPECT_EQ(s.paths, (std::unordered_map<std::uint64_t, std::string>{{7, "A"}, {8, "A/C"}}));
  // Nothing names "A/B" any more, so repeating the removal reports no change.
  EXPECT_FALSE(s.apply(RemoveFolder{"A/B"}));
}

// The top level is expressed by having no entry in paths, so conversation 1 loses its entry
// instead of getting an empty path, while conversation 2 keeps one with the prefix gone.
TEST(RemoveFolder, TopLevelFolderLeavesItsConversationsAtTheTop) {
  HubState s;
  s.paths = {{1, "A"}, {2, "A/C"}};
  s.orders[""] = {F("A"), C(3)};
  EXPECT_TRUE(s.remove_folder("A"));
  EXPECT_FALSE(s.paths.contains(1));
  EXPECT_EQ(s.paths.at(2), "C");
  EXPECT_EQ(s.orders.at(""), (std::vector<OrderEntry>{C(3)}));  // "A" no longer exists
}

// Dissolving "A/A" moves conversation 1 from "A/A/A" to "A/A", so a folder of the removed name
// exists again afterwards. Its entry in the order of "A" must then survive, unlike that of a
// folder that is really gone.
TEST(RemoveFolder, FolderThatStillExistsKeepsItsOrderEntries) {
  HubState s;
  s.paths = {{1, "A/A/A"}};
  s.orders["A"] = {F("A/A"), C(2)};
  EXPECT_TRUE(s.remove_folder("A/A"));
  EXPECT_EQ(s.paths.at(1), "A/A");
  EXPECT_EQ(s.orders.at("A"), (std::vector<OrderEntry>{F("A/A"), C(2)}));
}

// Putting [1, 2] in the place of "A/B" in [A/B, 1] gives [1, 2, 1]; the earlier 1 stays and the
// later one is dropped. SetOrder, in contrast, stores duplicates as given.
TEST(RemoveFolder, RemovesDuplicatesLeftByTheMove) {
  HubState s;
  s.orders["A"] = {F("A/B"), C(1)};
  s.orders["A/B"] = {C(1), C(2)};
  s.paths = {{1, "A"}, {2, "A/B"}};
  EXPECT_TRUE(s.remove_folder("A/B"));
  EXPECT_EQ(s.orders.at("A"), (std::vector<OrderEntry>{C(1), C(2)}));
}

// Dissolving "A/A" re-homes keys that are themselves under "A/A"; the
// result must not depend on the containers' iteration order.
TEST(RemoveFolder, NestedSameNamesGiveOneResultWhateverTheInsertionOrder) {
  const std::vector<std::pair<std::string, std::vector<OrderEntry>>> orders = {
      {"A/A/A", {C(1), F("A/A/A/A")}},
      {"A/A/A/A", {C(2)}},
      {"A/A", {F("A/A/A"), C(3)}},
      {"A/A/A/A/A", {C(4)}},
  };
  // Holds the outcome of the first run, against which the later runs are compared.
  std::optional<HubState> first;
  // Must start sorted: next_permutation stops after the last arrangement in sorted order, so this
  // start yields all 24, and with three bucket counts 72 states are compared.
  std::vector<std::size_t> perm{0, 1, 2, 3};
  do {
    for (std::size_t buckets : {1u, 7u, 64u}) {
      HubState s;
      // Asking for buckets before inserting varies the layout of the hash table, and with it the
      // iteration order, beyond what the insertion order alone would change.
      s.orders.rehash(buckets);
      for (std::size_t i : perm) s.orders.insert(orders[i]);
      s.folders = {"A/A/A", "A/A/A/A"};
      s.collapsed = {"A/A/A/A", "A/A/A"};
      s.paths = {{1, "A/A/A"}, {2, "A/A/A/A"}, {4, "A/A/A/A/A"}};
      ASSERT_TRUE(s.remove_folder("A/A"));
      if (!first) {
        // The state is moved from here, so the loop must go on to the next run without reading it
        // again.
        first = std::move(s);
        continue;
      }
      EXPECT_EQ(s.orders, first->orders);
      EXPECT_EQ(s.folders, first->folders);
      EXPECT_EQ(s.collapsed, first->collapsed);
      EXPECT_EQ(s.paths, first->paths);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  ASSERT_TRUE(first);
  // The runs agreeing with one another would not show that they are right, so the first result is
  // also checked against fixed values. Each name under "A/A" loses one part, and "A/A/A" lands on
  // the removed folder's own name without being removed or renamed a second time.
  EXPECT_EQ(first->folders, (FolderSet{"A/A", "A/A/A"}));
  EXPECT_EQ(first->collapsed, (FolderSet{"A/A", "A/A/A"}));
  EXPECT_EQ(first->paths.at(1), "A/A");
  EXPECT_EQ(first->paths.at(2), "A/A/A");
  EXPECT_EQ(first->paths.at(4), "A/A/A/A");
  // The target's own order took its place nowhere (no parent order holds
  // it) and was discarded; the orders below moved up one level each.
  EXPECT_EQ(first->orders.at("A/A"), (std::vector<OrderEntry>{C(1), F("A/A/A")}));
  EXPECT_EQ(first->orders.at("A/A/A"), (std::vector<OrderEntry>{C(2)}));
  EXPECT_EQ(first->orders.at("A/A/A/A"), (std::vector<OrderEntry>{C(4)}));
}

// ---------------------------------------------------------------------------
// Clock, items, store

TEST(TimeOfDay, WrapsEuclidean) {
  // Minutes are rounded down, not toward zero: -1 ms lies in minute -1, which is 23:59, and -60001
  // ms in minute -2, which is 23:58. For a positive value, 33000000 ms is 550 minutes, or 09:10.
  // The two extremes of int64 show that wrapping must not overflow on the way.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00"},          {33'000'000, "09:10"}, {86'399'999, "23:59"}, {86'400'000, "00:00"},
      {-1, "23:59"},         {-60'000, "23:59"},    {-60'001, "23:58"},    {1'700'000'000'000, "22:13"},
      {INT64_MIN, "16:47"},  {INT64_MAX, "07:12"},
  };
  for (auto [ms, text] : cases) EXPECT_EQ(state::time_of_day(ms), text) << ms;
}

TEST(ItemStore, RevisionRisesOnlyWhenContentChanges) {
  ItemStore store;
  // The same id, conversation and time on each call, so the body is the sole difference unless a
  // test line sets another field.
  auto item = [](std::string body) {
    TranscriptItem i = TranscriptItem::make(5, 1, 100, "msg", body);
    return i;
  };
  store.upsert(item("a"));
  EXPECT_EQ(store.get(5)->revision, 0u);

  // An equal body leaves the revision alone, yet the upsert still stores the new extra, as the
  // pointer check below shows.
  TranscriptItem other_extra = item("a");
  other_extra.extra = std::string("details");
  other_extra.conversation = 2;  // takes no part in the comparison either
  store.upsert(std::move(other_extra));
  EXPECT_EQ(store.get(5)->revision, 0u);
  EXPECT_NE(store.get(5)->extra_as<std::string>(), nullptr);

  store.upsert(item("b"));
  EXPECT_EQ(store.get(5)->revision, 1u);
  // The body equals the stored one, so the step from 1 to 2 comes from resolves alone, which does
  // count as content.
  TranscriptItem resolved = item("b");
  resolved.resolves = 3;
  store.upsert(std::move(resolved));
  EXPECT_EQ(store.get(5)->revision, 2u);
  EXPECT_EQ(store.get(5)->extra_as<std::string>(), nullptr);  // the replaced extra was released
  EXPECT_EQ(store.get(6), nullptr);
}

TEST(ItemStore, IndexFollowsInsertsMovesAndRemovals) {
  ItemStore store;
  // Ids arrive as 30, 10, 20 so that an index which merely appended would fail; the list must come
  // back in id order.
  for (std::uint64_t id : {30, 10, 20}) store.upsert(TranscriptItem::make(id, 1, 0, "msg", ""));
  TranscriptItem answer = TranscriptItem::make(40, 2, 0, "msg", "ok");
  answer.resolves = 10;
  store.upsert(std::move(answer));

  auto ids = [&](std::uint64_t c) {
    std::vector<std::uint64_t> out;
    for (const TranscriptItem* i : store.conversation_items(c)) out.push_back(i->id);
    return out;
  };
  EXPECT_EQ(ids(1), (std::vector<std::uint64_t>{10, 20, 30}));
  EXPECT_TRUE(store.is_resolved(10));

  // An upsert of a known id with another conversation has to leave the old index as well as enter
  // the new one, at its place by id before 40.
  store.upsert(TranscriptItem::make(20, 2, 0, "msg", ""));  // moved to conversation 2
  EXPECT_EQ(ids(1), (std::vector<std::uint64_t>{10, 30}));
  EXPECT_EQ(ids(2), (std::vector<std::uint64_t>{20, 40}));

  // An upsert replaces the item as a whole, so leaving resolves unset withdraws the earlier answer
  // to item 10.
  store.upsert(TranscriptItem::make(40, 2, 0, "msg", "ok"));  // no longer resolves 10
  EXPECT_FALSE(store.is_resolved(10));
  EXPECT_TRUE(store.remove(30));
  EXPECT_FALSE(store.remove(30));
  EXPECT_EQ(ids(1), (std::vector<std::uint64_t>{10}));
  EXPECT_TRUE(ids(9).empty());
  EXPECT_EQ(store.max_id(), 40u);

  // Appending grows the body without raising the revision. The transcript sync tests use the same
  // rule: equal revision and a longer text lets a block be extended instead of rebuilt. An unknown
  // id answers false.
  EXPECT_TRUE(store.append_body(40, " then"));
  EXPECT_EQ(store.get(40)->body, "ok then");
  EXPECT_EQ(store.get(40)->revision, 1u);  // from the content change above, not the append
  EXPECT_FALSE(store.append_body(99, "x"));
}

// The time-ordered index must be, after every change, the conversation's
// items sorted by (time signed, id unsigned), each row naming its item.
TEST(ItemStore, TimelineFollowsTimesMovesAndRemovals) {
  ItemStore store;
  // The expected order is the id-ordered list sorted again by time, so this check relies on
  // conversation_items being right. Both conversations are looked at after each step because a
  // move changes two indexes. The size assertion leaves the lambda before any row is read out of
  // range.
  auto check = [&](const char* step) {
    for (std::uint64_t c : {1, 2}) {
      std::vector<const TranscriptItem*> want = store.conversation_items(c);
      std::stable_sort(want.begin(), want.end(), [](const TranscriptItem* a, const TranscriptItem* b) {
        return a->time_ms != b->time_ms ? a->time_ms < b->time_ms : a->id < b->id;
      });
      const auto& rows = store.conversation_timeline(c);
      ASSERT_EQ(rows.size(), want.size()) << step;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Compares addresses, so a row must point at the item now in the store. The time and kind
        // are copies held in the row and need refreshing when an item is replaced in place.
        EXPECT_EQ(rows[i].item, want[i]) << step << " row " << i;
        EXPECT_EQ(rows[i].time_ms, want[i]->time_ms) << step;
        EXPECT_EQ(rows[i].kind, want[i]->kind) << step;
      }
    }
  };
  // The steps build on one another and must run in this order. Conversation 1 ends as 8, 2, 7, 1:
  // 8 has time -5, 2 and 7 share time 20 and fall back to the id, and 1 was moved to 99. Item 3 is
  // by then alone in conversation 2.
  struct Step {
    const char* name;
    std::function<void()> edit;
  } steps[] = {
      {"appended in time order",
       [&] {
         for (std::uint64_t id : {1, 2, 3}) store.upsert(TranscriptItem::make(id, 1, std::int64_t(id) * 10, "msg", ""));
       }},
      {"an earlier time for a later id", [&] { store.upsert(TranscriptItem::make(9, 1, 15, "msg", "")); }},
      {"equal times order by id", [&] { store.upsert(TranscriptItem::make(7, 1, 20, "msg", "")); }},
      {"a negative time first", [&] { store.upsert(TranscriptItem::make(8, 1, -5, "run", "")); }},
      {"a time moved later", [&] { store.upsert(TranscriptItem::make(1, 1, 99, "msg", "")); }},
      {"a kind changed", [&] { store.upsert(TranscriptItem::make(2, 1, 20, "day", "")); }},
      {"moved to another conversation", [&] { store.upsert(TranscriptItem::make(3, 2, 30, "msg", "")); }},
      {"removed", [&] { store.remove(9); }},
      {"copied", [&] { store = ItemStore(store); }},
  };
  for (const Step& step : steps) {
    step.edit();
    check(step.name);
  }
}

// Ids and times arrive in every order: ascending runs (which take the
// store's appends at the ends), ids below the greatest, equal and falling
// times, moves between conversations and removals. After each step every
// index must equal what the items alone say, rows parallel to items.
TEST(ItemStore, IndexesMatchTheItemsWhateverOrderTheyCome) {
  ItemStore store;
  // The expected lists come from walking the store itself, not from another index. They are not
  // sorted by id afterwards, so the check also depends on that walk being in ascending id order.
  auto check = [&](std::size_t step) {
    std::map<std::uint64_t, std::vector<const TranscriptItem*>> want;
    for (const auto& [id, item] : store) want[item.conversation].push_back(&item);
    // Covers the conversations used in the steps. Indexing want creates an empty list for one that
    // has no items yet, so the store must answer with an empty list there too.
    for (std::uint64_t c = 0; c < 4; ++c) {
      const auto& items = store.conversation_items(c);
      const auto& rows = store.conversation_rows(c);
      ASSERT_EQ(items, want[c]) << "step " << step << " conversation " << c;
      ASSERT_EQ(rows.size(), items.size()) << step;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].item, items[i]) << step;
        EXPECT_EQ(rows[i].id, items[i]->id) << step;
        EXPECT_EQ(rows[i].time_ms, items[i]->time_ms) << step;
      }
      std::vector<const TranscriptItem*> by_time = want[c];
      std::stable_sort(by_time.begin(), by_time.end(), [](const TranscriptItem* a, const TranscriptItem* b) {
        return a->time_ms != b->time_ms ? a->time_ms < b->time_ms : a->id < b->id;
      });
      const auto& timeline = store.conversation_timeline(c);
      ASSERT_EQ(timeline.size(), by_time.size()) << step;
      for (std::size_t i = 0; i < timeline.size(); ++i) EXPECT_EQ(timeline[i].item, by_time[i]) << step;
    }
  };
  // (id, conversation, time; a negative id removes the item)
  const std::tuple<std::int64_t, std::uint64_t, std::int64_t> steps[] = {
      {10, 0, 100}, {11, 0, 100}, {12, 1, 90},  {20, 0, 50},  {5, 0, 200},  {15, 0, 100}, {21, 1, 90},
      {22, 1, 95},  {3, 1, 95},   {23, 0, -7},  {11, 1, 100}, {-12, 0, 0},  {24, 1, 90},  {12, 1, 90},
      {-24, 0, 0},  {30, 2, 0},   {31, 2, 0},   {29, 2, 0},   {31, 3, 5},   {-5, 0, 0},   {32, 0, 300},
      {1, 0, 300},  {33, 0, 299}, {-33, 0, 0},  {33, 0, 301},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto [id, conversation, time] = steps[i];
    // Removal uses the id alone; the other two values of such a step are unused. The expectation
    // also guards the table: removing an id that is not stored at that point fails.
    if (id < 0) EXPECT_TRUE(store.remove(std::uint64_t(-id))) << i;
    else store.upsert(TranscriptItem::make(std::uint64_t(id), conversation, time, "msg", ""));
    check(i);
  }
  EXPECT_EQ(store.max_id(), 33u);
}

TEST(ItemStore, CopiesIndexTheirOwnItems) {
  // Wrapped in an optional so that it can be destroyed while its copies live on.
  std::optional<ItemStore> original(std::in_place);
  TranscriptItem answer = TranscriptItem::make(2, 1, 5, "msg", "@me ok");
  answer.resolves = 1;
  original->upsert(TranscriptItem::make(1, 1, 0, "approval", "?"));
  original->upsert(std::move(answer));
  ItemStore copy(*original);
  // Default construction followed by assignment runs the copy assignment, a separate path from the
  // copy constructor used above; both have to rebuild their indexes.
  ItemStore assigned;
  assigned = *original;
  original.reset();  // the copies must not point into the gone store
  for (const ItemStore* s : {&copy, &assigned}) {
    ASSERT_EQ(s->conversation_items(1).size(), 2u);
    EXPECT_EQ(s->conversation_items(1)[1], s->get(2));
    EXPECT_EQ(s->conversation_rows(1)[1].item, s->get(2));
    // The flag in the row reflects the "@" in the body and has to be present in the copies as
    // well.
    EXPECT_TRUE(s->conversation_rows(1)[1].has_at_sign);
    EXPECT_TRUE(s->is_resolved(1));
  }
  // After a move the index must name the items the new store holds; the moved-from copy is not
  // read again.
  ItemStore moved(std::move(copy));
  EXPECT_EQ(moved.conversation_items(1)[0], moved.get(1));
}

}  // namespace
}  // namespace hub
