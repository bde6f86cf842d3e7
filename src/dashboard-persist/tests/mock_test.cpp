/*
 * Exercises the dashboard store through its request interface, and the sample corpus that can be
 * seeded into it. A test issues calls, which return request ids, then pumps the clock and reads
 * the replies from the outbox. A successful write puts a Changed notice ahead of its answer while
 * a refusal yields the answer alone, so the expected sizes and indexes of the outbox depend on
 * which calls succeed. Replies come in call order, and a later call sees the effect of an earlier
 * one even when both wait for the same pump. Stored state is checked separately through
 * to_store().
 */
#include <gtest/gtest.h>

#include "base/panic.hpp"
#include "dashboard-persist/mock.hpp"
#include "json/writer.hpp"

#include <algorithm>
#include <functional>

namespace dashboard_persist {
namespace {

using Kind = PersistError::Kind;

// Every call uses the same instance id, so the title is what tells one saved layout from another:
// tests read tabs()[0]->title to see which version they were given.
DefinitionDoc one_tab(std::string title) {
  DefinitionDoc d;
  d.root = Node::panel({mock::tab(std::move(title), "i-1")});
  return d;
}

// A store of two users: "me" owns a private and an organisation document,
// "you" owns one of each too.
MockStore two_users() {
  // Ids follow the seeding order: Mine is d-1, Ours d-2, Yours d-3 and Shared d-4. Tests below
  // name documents by these ids, so reordering or inserting a seed call changes what their cases
  // mean.
  MockStore s("me");
  s.add_user("me", "Me Myself");
  s.add_user("you", "You There");
  s.seed("me", "Mine", "", Visibility::Private, one_tab("a"));
  s.seed("me", "Ours", "", Visibility::Organisation, one_tab("b"));
  s.seed("you", "Yours", "", Visibility::Private, one_tab("c"));
  s.seed("you", "Shared", "", Visibility::Organisation, one_tab("d"));
  // Pumping and discarding the outbox lets a test count only the replies to its own calls. It also
  // leaves the clock at 0, the stamp that a save made before the next pump will carry.
  s.pump(0);
  s.take_outbox();
  return s;
}

// One pump is enough as long as no longer reply delay was set. `now` becomes the store's clock, so
// it stamps writes requested after this call, not those whose replies it brings out.
std::vector<DashboardOutcome> deliver(MockStore& s, std::uint64_t now = 100) {
  s.pump(now);
  return s.take_outbox();
}

// The reference points into `out`, so callers keep that vector in a named variable while they use
// the result. A wrong count is only recorded as a failure; an empty vector or another kind of
// reply then throws from at() or std::get.
template <class T>
const T& only(const std::vector<DashboardOutcome>& out) {
  EXPECT_EQ(out.size(), 1u);
  return std::get<T>(out.at(0).v);
}

std::string outcome_error(const DashboardOutcome& o) {
  return std::visit(
      [](const auto& a) -> std::string {
        // The branch is picked at compile time for each alternative of the variant. A reply with a
        // `result` member becomes "ok" or its error's debug text; one without is treated as a
        // notice and must have a string `id` for this to compile.
        if constexpr (requires { a.result; }) {
          return a.result ? std::string("ok") : a.result.error().debug();
        } else {
          return "changed " + a.id;
        }
      },
      o.v);
}

TEST(MockStore, ListingHoldsOwnAndOrganisationDocumentsInStoreOrder) {
  MockStore s = two_users();
  s.listing();
  const auto out = deliver(s);
  const auto& rows = *only<DashboardOutcome::Listed>(out).result;
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Mine", "Ours", "Shared"}));
  // The row shows the display name given to add_user, not the owner id "you".
  EXPECT_EQ(rows[2].owner_name, "You There");

  s.set_principal("stranger");  // owns nothing, not in the directory
  s.listing();
  const auto out2 = deliver(s);
  const auto& theirs = *only<DashboardOutcome::Listed>(out2).result;
  ASSERT_EQ(theirs.size(), 2u);
  EXPECT_EQ(theirs[0].name, "Ours");
  EXPECT_EQ(theirs[1].name, "Shared");
}

TEST(MockStore, RightsByOperation) {
  struct Case {
    const char* what;
    std::function<RequestId(MockStore&)> op;
    std::string want;
  };
  // The caller is "me", who owns d-1 and d-2. Organisation visibility on d-4 grants reading only,
  // and d-3 grants nothing. The save to d-4 uses its current version 1 as base, so only the
  // missing right can refuse it. d-1 has just version 1, which puts pinned versions 0 and 2 on
  // either side of the valid range.
  const std::vector<Case> cases = {
      {"load other's organisation doc", [](MockStore& s) { return s.load("d-4", false, 0); }, "ok"},
      {"load other's private doc", [](MockStore& s) { return s.load("d-3", false, 0); }, "PermissionDenied"},
      {"versions of other's private doc", [](MockStore& s) { return s.versions("d-3"); }, "PermissionDenied"},
      {"save other's organisation doc", [](MockStore& s) { return s.save("d-4", 1, one_tab("x")); },
       "PermissionDenied"},
      {"rename other's organisation doc", [](MockStore& s) { return s.rename("d-4", "X"); }, "PermissionDenied"},
      {"describe other's organisation doc", [](MockStore& s) { return s.describe("d-4", "x"); },
       "PermissionDenied"},
      {"share other's organisation doc",
       [](MockStore& s) { return s.set_visibility("d-4", Visibility::Private); }, "PermissionDenied"},
      {"delete other's organisation doc", [](MockStore& s) { return s.delete_("d-4"); }, "PermissionDenied"},
      {"load unknown id", [](MockStore& s) { return s.load("d-99", false, 0); }, "NotFound"},
      {"delete unknown id", [](MockStore& s) { return s.delete_("d-99"); }, "NotFound"},
      {"load pinned version 0", [](MockStore& s) { return s.load("d-1", true, 0); }, "NotFound"},
      {"load pinned version past the last", [](MockStore& s) { return s.load("d-1", true, 2); }, "NotFound"},
      {"save over a stale base", [](MockStore& s) { return s.save("d-1", 0, one_tab("x")); },
       "Conflict { latest: 1 }"},
  };
  for (const Case& c : cases) {
    // A fresh store per case keeps one operation from influencing the next, and `before` is a copy
    // to compare with after the call.
    MockStore s = two_users();
    const Store before = s.to_store();
    const RequestId rid = c.op(s);
    auto out = deliver(s);
    // One reply also means that no Changed notice went out for a refused write.
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0].request(), rid) << c.what;
    EXPECT_EQ(outcome_error(out[0]), c.want) << c.what;
    if (c.want != "ok") {
      EXPECT_EQ(s.to_store(), before) << c.what;  // a refusal changes nothing
    }
  }
}

TEST(MockStore, VersionsAndConflicts) {
  MockStore s = two_users();
  // Both saves name base 1. The first is applied and makes version 2, so by the time the second is
  // judged its base is stale, although neither reply has been delivered yet.
  s.save("d-1", 1, one_tab("v2"));
  s.save("d-1", 1, one_tab("again"));
  auto out = deliver(s, 7);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::get<DashboardOutcome::Changed>(out[0].v).id, "d-1");  // the notice precedes its answer
  // The stamp is 0, the clock when the save was requested, and not 7, the time of the pump that
  // delivered the answer.
  EXPECT_EQ(*std::get<DashboardOutcome::Saved>(out[1].v).result, (VersionMeta{2, "me", 0}));
  EXPECT_EQ(outcome_error(out[2]), "Conflict { latest: 2 }");

  // With the pinned flag false the version argument 0 is ignored and the latest version is loaded;
  // with it true, version 1 is still available unchanged after the save.
  s.versions("d-1");
  s.load("d-1", true, 1);
  s.load("d-1", false, 0);
  out = deliver(s, 9);
  ASSERT_EQ(out.size(), 3u);
  const auto& vs = *std::get<DashboardOutcome::Versions>(out[0].v).result;
  ASSERT_EQ(vs.size(), 2u);
  EXPECT_EQ(vs[0].version, 1u);
  EXPECT_EQ(vs[1].version, 2u);
  const auto& v1 = *std::get<DashboardOutcome::Loaded>(out[1].v).result;
  EXPECT_EQ(v1.version, 1u);
  EXPECT_EQ(v1.doc.tabs()[0]->title, "a");
  const auto& latest = *std::get<DashboardOutcome::Loaded>(out[2].v).result;
  EXPECT_EQ(latest.version, 2u);
  EXPECT_EQ(latest.meta.latest, 2u);
  EXPECT_EQ(latest.doc.tabs()[0]->title, "v2");
}

TEST(MockStore, DocumentWithoutVersionsAndFutureFormats) {
  MockStore s = two_users();
  Store corpus = s.to_store();
  // This document has an empty version list, a state put in by replacing the whole store. Loading
  // its latest version finds nothing, but base 0 matches "no version yet", so the save succeeds
  // and creates version 1.
  corpus.docs.push_back(StoredDoc{"d-9", "me", "Empty", "", Visibility::Private, 3, {}});
  s.replace_store(corpus);
  s.load("d-9", false, 0);
  s.save("d-9", 0, one_tab("first"));
  DefinitionDoc future = one_tab("f");
  future.format = 2;
  // Base 1 is current for d-1 and the name "Future" is free, so the format number is the only
  // ground for refusing these two. Neither refusal sends a notice, hence five replies for four
  // calls.
  s.save("d-1", 1, future);
  s.create("Future", "", future);
  auto out = deliver(s);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(outcome_error(out[0]), "NotFound");
  EXPECT_EQ(outcome_error(out[1]), "changed d-9");
  EXPECT_EQ(std::get<DashboardOutcome::Saved>(out[2].v).result->version, 1u);
  EXPECT_EQ(outcome_error(out[3]), "FormatError");
  EXPECT_EQ(outcome_error(out[4]), "FormatError");
}

TEST(MockStore, DelayedRepliesLeaveInOrderOnlyAfterPumps) {
  MockStore s = two_users();
  // A delay of 2 makes a reply due at the second pump after its call. pump() returns how many
  // replies still wait: the listing is due at pump 2, and the versions request, made one pump
  // later, at pump 3.
  s.set_reply_delay(2);
  const RequestId a = s.listing();
  EXPECT_EQ(s.pump(1), 1u);  // not yet due
  EXPECT_TRUE(s.outbox().empty());
  const RequestId b = s.versions("d-1");
  EXPECT_EQ(s.pump(2), 1u);  // the first is due, the second waits
  ASSERT_EQ(s.outbox().size(), 1u);
  EXPECT_EQ(s.outbox()[0].request(), a);
  EXPECT_EQ(s.pump(3), 0u);
  // The outbox gathers replies over several pumps until it is taken, so the answers from pumps 2
  // and 3 are both here.
  auto out = s.take_outbox();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].request(), b);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(s.pump(4), 0u);  // nothing pending: the outbox stays empty
  EXPECT_TRUE(s.outbox().empty());
  EXPECT_EQ(s.now(), 4u);

  s.set_reply_delay(0);  // counts as one pump
  s.listing();
  EXPECT_TRUE(s.outbox().empty());
  EXPECT_EQ(s.pump(5), 0u);
  EXPECT_EQ(s.outbox().size(), 1u);
}

TEST(MockStore, CreateRenameDescribeVisibilityDelete) {
  MockStore s = two_users();
  s.pump(40);  // stamps come from the clock of the last pump
  s.create("MINE", "", one_tab("x"));                 // case-insensitive clash with "Mine"
  s.create("Yours", "", one_tab("x"));                // another owner's name is free
  s.rename("d-1", "mine");                            // own name in another case
  s.rename("d-1", "ours");                            // clashes with d-2
  s.describe("d-2", "text");
  s.set_visibility("d-2", Visibility::Organisation);  // unchanged, still noticed
  s.delete_("d-1");
  s.create("Later", "", one_tab("x"));
  auto out = deliver(s, 50);
  std::vector<std::string> got;
  for (const auto& o : out) got.push_back(outcome_error(o));
  // Eight calls give fourteen replies: the two name clashes yield one each, the six successful
  // writes a notice and an answer. Name clashes are looked for among the caller's own documents,
  // and a document never clashes with itself, which is why d-1 may go from "Mine" to "mine".
  EXPECT_EQ(got, (std::vector<std::string>{"NameExists { existing_id: \"d-1\", latest: 1 }", "changed d-5", "ok",
                                           "changed d-1", "ok", "NameExists { existing_id: \"d-2\", latest: 1 }",
                                           "changed d-2", "ok", "changed d-2", "ok", "changed d-1", "ok",
                                           "changed d-6", "ok"}));
  const Store& st = s.to_store();
  std::vector<std::string> ids;
  for (const auto& d : st.docs) ids.push_back(d.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"d-2", "d-3", "d-4", "d-5", "d-6"}));  // order kept, ids not reused
  EXPECT_EQ(st.docs[0].description, "text");
  // Index 0 is the refused "MINE" and index 1 the notice for d-5, so the answer that created
  // "Yours" sits at 2. Its stamp is 40 from the earlier pump, not 50 from the delivery.
  const auto& created = *std::get<DashboardOutcome::Created>(out[1 + 1].v).result;
  EXPECT_EQ(created.name, "Yours");
  EXPECT_EQ(created.visibility, Visibility::Private);
  EXPECT_EQ(created.created, 40u);
}

TEST(MockStore, MintedIdsSkipTakenOnes) {
  MockStore s("me");
  Store corpus;
  corpus.docs.push_back(StoredDoc{"d-1", "me", "A", "", Visibility::Private, 0, {}});
  corpus.docs.push_back(StoredDoc{"d-2", "me", "B", "", Visibility::Private, 0, {}});
  // Starting from 0, minting passes over d-1 and d-2 and settles on d-3. The counter then holds 3,
  // the last number handed out, not the next free one.
  corpus.next_id = 0;  // a counter that lags the ids in the file
  s.replace_store(corpus);
  s.create("C", "", one_tab("x"));
  const auto out = deliver(s);
  EXPECT_EQ(std::get<DashboardOutcome::Created>(out.at(1).v).result->id, "d-3");
  EXPECT_EQ(s.to_store().next_id, 3u);
}

TEST(MockStore, DuplicateToCyclesTheSnapshot) {
  MockStore s("me");
  s.seed("me", "A", "da", Visibility::Organisation, one_tab("a"));
  s.seed("you", "B", "db", Visibility::Private, one_tab("b"));
  s.seed_version("d-2", "you", one_tab("b2"));
  // The argument is the wanted total of documents, not the number of copies: two exist, so 2 adds
  // nothing and 5 adds three.
  EXPECT_TRUE(s.duplicate_to(2).empty());
  const auto ids = s.duplicate_to(5);
  EXPECT_EQ(ids, (std::vector<std::string>{"d-3", "d-4", "d-5"}));
  const auto& docs = s.to_store().docs;
  ASSERT_EQ(docs.size(), 5u);
  // Sources are the documents present when the call began, taken in turn: A, B, then A again.
  // Copies do not become sources themselves; otherwise the third copy would have been made from "A
  // (2)". The number in the name rises with each round, which keeps names distinct.
  EXPECT_EQ(docs[2].name, "A (2)");
  EXPECT_EQ(docs[3].name, "B (2)");
  EXPECT_EQ(docs[4].name, "A (3)");
  EXPECT_EQ(docs[3].owner, "you");
  ASSERT_EQ(docs[3].versions.size(), 1u);  // only the source's latest version
  EXPECT_EQ(docs[3].versions[0].doc.tabs()[0]->title, "b2");
  EXPECT_EQ(docs[3].description, "db");

  // A document without versions has no latest version to copy. With no usable source the call
  // returns empty, even though the target of 4 is not reached.
  MockStore empty("me");
  Store versionless;
  versionless.docs.push_back(StoredDoc{"d-1", "me", "A", "", Visibility::Private, 0, {}});
  empty.replace_store(versionless);
  EXPECT_TRUE(empty.duplicate_to(4).empty());
}

TEST(MockStore, SeedingStopsOnDuplicatesAndUnknownIds) {
  MockStore s("me");
  s.seed("me", "A", "", Visibility::Private, one_tab("a"));
  // Seeding reports a name clash by panicking, where create() answers with NameExists. The
  // comparison ignores case here too: "a" clashes with "A".
  EXPECT_THROW(s.seed("me", "a", "", Visibility::Private, one_tab("a")), base::Panic);
  EXPECT_THROW(s.seed_version("d-7", "me", one_tab("a")), base::Panic);
}

TEST(SeedCorpus, ContentAndRights) {
  MockStore s = mock::seed_corpus();
  EXPECT_EQ(s.principal(), "ana.ruiz@example.com");
  EXPECT_EQ(s.now(), 3u);
  EXPECT_EQ(s.pending(), 0u);
  EXPECT_TRUE(s.outbox().empty());
  EXPECT_EQ(s.to_store().next_id, 5u);
  ASSERT_EQ(s.users().size(), 3u);

  // The replies are read by index below: 0 is the listing, 1 to 4 the readable documents, 5 the
  // refused d-4, 6 the pinned d-3, 7 the refused save, 8 the name clash, 9 the notice for the new
  // document and 10 its answer.
  s.listing();
  for (const char* id : {"d-1", "d-2", "d-3", "d-5"}) s.load(id, false, 0);
  s.load("d-4", false, 0);
  s.load("d-3", true, 1);
  // Base 2 is the latest version of d-3, so the refusal comes from rights and not from a conflict.
  s.save("d-3", 2, one_tab("x"));
  s.create("risk", "", one_tab("x"));
  s.create("New", "", one_tab("x"));
  auto out = deliver(s);
  ASSERT_EQ(out.size(), 11u);
  std::vector<std::string> listed;
  for (const auto& r : *std::get<DashboardOutcome::Listed>(out[0].v).result) listed.push_back(r.id);
  EXPECT_EQ(listed, (std::vector<std::string>{"d-1", "d-2", "d-3", "d-5"}));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(outcome_error(out[i]), "ok") << i;
  const auto& risk = *std::get<DashboardOutcome::Loaded>(out[1].v).result;
  EXPECT_EQ(risk.meta.description, "House risk overview");
  EXPECT_EQ(risk.doc.root->if_split()->fraction, 0.62f);
  EXPECT_EQ(risk.doc.tabs().size(), 3u);
  const json::Value* spec = risk.doc.config.at("i-3").as_object().find("dataViewSpec");
  // find() gives a pointer that is null for a missing key, so this must stop the test before the
  // dereference below.
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(*spec->as_object().find("name"), json::Value("Alerts \u2014 P&L"));
  const auto& pm = *std::get<DashboardOutcome::Loaded>(out[3].v).result;
  EXPECT_EQ(pm.version, 2u);
  EXPECT_EQ(pm.doc.root->if_split()->fraction, 0.38f);
  EXPECT_EQ(pm.doc.tabs().size(), 3u);
  EXPECT_EQ(pm.meta.owner_name, "Ben Okafor");
  EXPECT_EQ(outcome_error(out[5]), "PermissionDenied");
  const auto& pm1 = *std::get<DashboardOutcome::Loaded>(out[6].v).result;
  EXPECT_EQ(pm1.doc.root->if_split()->fraction, 0.5f);
  EXPECT_EQ(pm1.doc.tabs().size(), 2u);
  EXPECT_EQ(outcome_error(out[7]), "PermissionDenied");
  EXPECT_EQ(outcome_error(out[8]), "NameExists { existing_id: \"d-1\", latest: 1 }");
  EXPECT_EQ(std::get<DashboardOutcome::Created>(out[10].v).result->id, "d-6");

  const auto& flows = s.to_store().docs[4].versions[0].doc;
  EXPECT_EQ(flows.tabs()[1]->type_id, "heatmap.v2");
  EXPECT_EQ(json::to_text(flows.config.at("i-2")), R"({"palette":"inferno","rows":40})");
}

TEST(SeedCorpus, SurvivesTheStoreFile) {
  MockStore s = mock::seed_corpus();
  // Comparing the whole store after writing and parsing it catches a field that either direction
  // drops or alters.
  auto back = mock::parse_store(mock::store_json(s.to_store()));
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, s.to_store());
}

// The samples carry fixed dates of their own (the seeding runs at clock 0,
// which read as 1970-01-01 in the browser): each listed dashboard's last
// save and each of d-3's two versions.
TEST(SeedCorpus, SamplesCarryFixedDatesNotTheSeedingClock) {
  MockStore s = mock::seed_corpus();
  s.listing();
  s.versions("d-3");
  auto out = deliver(s);
  ASSERT_EQ(out.size(), 2u);
  std::vector<std::pair<std::string, std::uint64_t>> updated;
  for (const auto& r : *std::get<DashboardOutcome::Listed>(out[0].v).result) updated.emplace_back(r.id, r.updated);
  const std::uint64_t at1407 = 1'709'647'620'000;  // 2024-03-05 14:07 UTC
  // Stamps are in milliseconds, so the listed documents lie one minute apart, from 14:07 to 14:10.
  // d-3 shows the date of its second version, and d-4 is absent because the principal may not see
  // it.
  EXPECT_EQ(updated, (std::vector<std::pair<std::string, std::uint64_t>>{
                         {"d-1", at1407}, {"d-2", at1407 + 60'000}, {"d-3", at1407 + 120'000}, {"d-5", at1407 + 180'000}}));
  const auto& versions = *std::get<DashboardOutcome::Versions>(out[1].v).result;
  ASSERT_EQ(versions.size(), 2u);
  std::vector<std::uint64_t> stamps;
  for (const auto& v : versions) stamps.push_back(v.created);
  // Sorting makes the check independent of the order in which versions are listed.
  std::sort(stamps.begin(), stamps.end());
  EXPECT_EQ(stamps, (std::vector<std::uint64_t>{1'709'284'320'000, at1407 + 120'000}));  // 2024-03-01 09:12, then v2
  for (const StoredDoc& d : s.to_store().docs) {
    ASSERT_FALSE(d.versions.empty()) << d.id;
    EXPECT_EQ(d.created, d.versions.front().created) << d.id;  // created with its first version
    EXPECT_GT(d.created, 0u) << d.id;
  }
  // The same dates on every seeding: pictures of a fresh run stay the same.
  EXPECT_EQ(mock::seed_corpus().to_store(), s.to_store());
}

}  // namespace
}  // namespace dashboard_persist
