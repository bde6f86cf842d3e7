/*
 * Checks the mock store's file format in both directions and its access to disk. Text goes through
 * parse_store to a Store and through store_json back to text, so most tests compare either the
 * parsed members, the text produced, or the start of an error message. The disk test runs the same
 * conversion through MockStore::write and read_store inside a temporary folder. The last test
 * needs no file: it looks up names in a plain list of documents.
 */
#include <gtest/gtest.h>

#include "dashboard-persist/store_file.hpp"
#include "temp_dir.hpp"

namespace dashboard_persist {
namespace {

using StoreFiles = testing::TempDir;

// The member "later" is unknown to the panel, so finding it in the output shows that a document's
// own extra keys survive.
constexpr std::string_view kDoc = R"({"format":1,"root":{"kind":"panel","tabs":[],"later":true}})";

// Builds a store with one user, one document and one version. doc_members is placed between two
// commas, so it must be non-empty and have no comma at either end; version_members follows "doc"
// directly and must start with a comma unless it is empty.
std::string store_text(std::string_view doc_members, std::string_view version_members = "") {
  return std::string(R"({"users":[["u1","Ann"]],"docs":[{"id":"d-1","owner":"u1","name":"Risk","description":"",)") +
         std::string(doc_members) + R"(,"created":5,"versions":[{"created_by":"u1","created":6,"doc":)" +
         std::string(kDoc) + std::string(version_members) + R"(}]}],"next_id":2})";
}

// Returns "<read>" when the text is accepted, so one table of cases can hold both refused and
// accepted texts.
std::string refused(std::string_view text) {
  auto s = mock::parse_store(text);
  return s ? "<read>" : s.error().display();
}

TEST(StoreFile, EmptyStoreIsFiveLines) {
  EXPECT_EQ(mock::store_json({}), "{\n  \"users\": [],\n  \"docs\": [],\n  \"next_id\": 0\n}");
}

TEST(StoreFile, RoundTrip) {
  auto s = mock::parse_store(store_text(R"("visibility":"public","extra":[1])",
                                        R"(,"foreign_personal":{"z":{"n":1.10},"a":2})"));
  ASSERT_TRUE(s) << s.error().display();
  ASSERT_EQ(s->docs.size(), 1u);
  const StoredDoc& d = s->docs[0];
  // "public" is accepted as another spelling of organisation; only "organisation" is written back.
  EXPECT_EQ(d.visibility, Visibility::Organisation);
  EXPECT_EQ(d.versions.at(0).created, 6u);
  EXPECT_EQ(d.versions.at(0).doc.root->if_panel()->extra.size(), 1u);  // the document keeps its own unknown keys
  const std::string out = mock::store_json(*s);
  EXPECT_NE(out.find("\"visibility\": \"organisation\""), std::string::npos);
  EXPECT_EQ(out.find("extra"), std::string::npos);  // the store's own unknown keys go
  // The input has "z" before "a", so this order shows that the members are written sorted by key.
  EXPECT_LT(out.find("\"a\": 2"), out.find("\"z\": {"));
  EXPECT_NE(out.find("\"n\": 1.10"), std::string::npos);
  EXPECT_NE(out.find("\"later\": true"), std::string::npos);
  EXPECT_NE(out.find("\"users\": [\n    [\n      \"u1\",\n      \"Ann\"\n    ]\n  ]"), std::string::npos);
  // Unknown store keys were already dropped by the first read, so reading the output again must
  // give an equal Store.
  EXPECT_EQ(mock::parse_store(out), s);

  auto plain = mock::parse_store(store_text(R"("visibility":"private")"));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->docs[0].versions[0].foreign_personal.empty());
  EXPECT_EQ(mock::store_json(*plain).find("foreign_personal"), std::string::npos);
}

TEST(StoreFile, RefusedContent) {
  struct Case {
    std::string text;
    std::string_view message_start;
  };
  // Only the start of each message is compared. The third case gets its duplicate from store_text,
  // which adds its own "created":5 after the 7. In the last case the store and 127 arrays would
  // make 128 levels if a skipped value counted.
  for (const Case& c : {
           Case{store_text(R"("visibility":"shared")"), "unknown variant `shared`, expected `private` or `organisation`"},
           Case{store_text(R"("visibility":"private","visibility":"private")"), "duplicate field `visibility`"},
           Case{store_text(R"("visibility":"private","created":7)"), "duplicate field `created`"},
           Case{R"({"users":[],"docs":[{"id":"d","owner":"u","name":"n","description":"","visibility":"private","created":-1,"versions":[]}],"next_id":0})",
                "invalid value: integer `-1`, expected u64"},
           Case{R"({"users":[],"docs":[{"id":"d","owner":"u","name":"n","description":"","visibility":"private","created":1.5,"versions":[]}],"next_id":0})",
                "invalid type: floating point `1.5`, expected u64"},
           Case{R"({"users":[],"docs":[]})", "missing field `next_id`"},
           Case{R"({"users":[["u"]],"docs":[],"next_id":0})", "invalid length 1, expected a tuple of size 2"},
           Case{R"({"users":[],"docs":[],"next_id":0} x)", "trailing characters"},
           Case{R"({"users":[],"docs":[],"next_id":0,"x":)" + std::string(127, '[') + std::string(127, ']') + "}",
                "<read>"},  // skipped values are checked, not counted
       }) {
    const std::string m = refused(c.text);
    EXPECT_EQ(m.rfind(c.message_start, 0), 0u) << c.text << " -> " << m;
  }
  // Levels that are read count: the store (1), "docs" (2), the document (3),
  // "versions" (4), the version (5), "doc" (6): 121 more fit, 122 do not.
  auto deep = [](int n) {
    // The arrays sit under a key the document does not know but keeps, so they are read and each
    // one counts: 6 + 121 = 127 levels.
    return std::string(R"({"users":[],"docs":[{"id":"d","owner":"u","name":"n","description":"","visibility":"private",)"
                       R"("created":1,"versions":[{"created_by":"u","created":1,"doc":{"format":1,"root":null,"x":)") +
           std::string(n, '[') + std::string(n, ']') + "}}]}],\"next_id\":0}";
  };
  EXPECT_EQ(refused(deep(121)), "<read>");
  EXPECT_NE(refused(deep(122)).find("recursion limit exceeded"), std::string::npos);
}

TEST_F(StoreFiles, ReadAndWrite) {
  Store kept;
  // A value other than the default, so a read that reset the store would show up in the comparison
  // below.
  kept.next_id = 9;
  Store s = kept;
  // The result holds false when there is no file, which is not an error, and true when one was
  // read. A missing folder counts as a missing file.
  EXPECT_EQ(mock::read_store(root_ / "none.json", s), false);
  EXPECT_EQ(mock::read_store(root_ / "no-dir" / "mock-store.json", s), false);
  EXPECT_EQ(s, kept);

  const auto target = root_ / "a" / "b" / "mock-store.json";
  Store written = *mock::parse_store(store_text(R"("visibility":"private")"));
  // Neither "a" nor "b" exists yet, so the write has to create the folders too.
  ASSERT_TRUE(MockStore::write(written, target));
  EXPECT_FALSE(std::filesystem::exists(root_ / "a" / "b" / "mock-store.json.tmp"));
  EXPECT_EQ(slurp(target), mock::store_json(written));
  ASSERT_EQ(mock::read_store(target, s), true);
  EXPECT_EQ(s, written);

  // Well-formed JSON of the wrong shape. The failed read must leave the Store passed in as it was,
  // not half filled.
  put(target, "{\"users\": 1}");
  Store before = s;
  auto bad = mock::read_store(target, s);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, IoError::Kind::InvalidData);
  EXPECT_NE(bad.error().message.find("at line 1 column"), std::string::npos);
  EXPECT_EQ(s, before);
}

TEST(StoreFile, NameClashIgnoresCaseWithinOneOwner) {
  std::vector<StoredDoc> docs(3);
  docs[0] = StoredDoc{"d-1", "u1", "Risk", "", Visibility::Private, 0, std::vector<StoredVersion>(2)};
  docs[1] = StoredDoc{"d-2", "u2", "risk", "", Visibility::Private, 0, std::vector<StoredVersion>(1)};
  docs[2] = StoredDoc{"d-3", "u1", "\xc3\x9c" "ber", "", Visibility::Private, 0, {}};  // Über
  // The result pairs the id of the clashing document with its number of versions, here 2.
  EXPECT_EQ(MockStore::find_by_name(docs, "u1", "RISK"), (std::pair<std::string, std::uint32_t>{"d-1", 2}));
  EXPECT_EQ(MockStore::find_by_name(docs, "u2", "RISK"), (std::pair<std::string, std::uint32_t>{"d-2", 1}));
  // The fourth argument names a document to leave out, so that a document does not clash with its
  // own name.
  EXPECT_FALSE(MockStore::find_by_name(docs, "u1", "RISK", "d-1"));
  EXPECT_FALSE(MockStore::find_by_name(docs, "u3", "risk"));
  // Case is ignored beyond ASCII as well: the bytes C3 BC (ü) match C3 9C (Ü). A document without
  // versions still clashes, with a count of 0.
  EXPECT_EQ(MockStore::find_by_name(docs, "u1", "\xc3\xbc" "BER"), (std::pair<std::string, std::uint32_t>{"d-3", 0}));
}

}  // namespace
}  // namespace dashboard_persist
