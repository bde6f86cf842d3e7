/*
 * Checks the workspace record as text, on disk, and in the paths that lead to it. Most tests send
 * a record through record_json and parse_record and compare the result with the start, or with
 * literal text; refused input is compared by the start of its message. The nesting and non-finite
 * tests tie the two directions together: what the writer puts out must be readable again. The file
 * test then follows one record through a missing, a good, a corrupt and a wrongly encoded file,
 * and the last test checks where such files are placed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dashboard-persist/workspace.hpp"
#include "json/writer.hpp"
#include "temp_dir.hpp"

namespace dashboard_persist {
namespace {

using Files = testing::TempDir;

// A refused text is reported as a test failure, yet an empty record is returned, so the calling
// test goes on to its other checks.
DashboardUserState parsed_record(std::string_view text) {
  auto r = workspace::parse_record(text);
  EXPECT_TRUE(r) << text << " -> " << (r ? "" : r.error().display());
  return r ? *r : DashboardUserState{};
}

std::string corrupt(std::string_view text) {
  auto r = workspace::parse_record(text);
  return r ? "<read>" : r.error().display();
}

TEST(WorkspaceRecord, EmptyRecordIsTwoMembers) {
  // "open" and "grid" are written even when empty or false; the other members appear only when
  // they hold something.
  EXPECT_EQ(workspace::record_json({}), "{\n  \"open\": [],\n  \"grid\": false\n}");
  EXPECT_EQ(parsed_record("{}"), DashboardUserState{});
  EXPECT_EQ(corrupt("[]").rfind("invalid type: sequence, expected struct DashboardUserState", 0), 0u);
  EXPECT_EQ(corrupt("null").rfind("invalid type: null, expected struct DashboardUserState", 0), 0u);
}

TEST(WorkspaceRecord, RoundTripKeepsOrderAndUnknownKeys) {
  DashboardUserState r = parsed_record(
      R"({"zz":3,"grid":true,"open":[{"id":"d-1","pin":{"pinned":4},"note":1}],"theme":null,"aa":[1.10]})");
  ASSERT_EQ(r.open.size(), 1u);
  EXPECT_EQ(r.open[0], (OpenRef{"d-1", VersionRef::pin(4)}));
  EXPECT_TRUE(r.grid);
  EXPECT_FALSE(r.theme);
  // Named members come first in a fixed order, then the unknown ones sorted by key, so "aa"
  // precedes "zz". The unknown "note" inside the open entry is dropped, because only the record
  // itself keeps extra keys. A null theme reads as no theme and is left out.
  EXPECT_EQ(workspace::record_json(r),
            "{\n  \"open\": [\n    {\n      \"id\": \"d-1\",\n      \"pin\": {\n        \"pinned\": 4\n      }\n    }\n  ],\n"
            "  \"grid\": true,\n  \"aa\": [\n    1.10\n  ],\n  \"zz\": 3\n}");

  DashboardUserState full;
  // Version 0 is a real pin and must not come back as latest.
  full.open = {{"d-1", VersionRef::latest()}, {"d-2", VersionRef::pin(0)}};
  full.satellites = {{"d-3", VersionRef::pin(7), 10.5f, -4, 800, 600}};
  full.selected = "d-2";
  full.theme = "Dark";
  full.size = "L";
  full.font = "Geist";
  full.motion = "Reduced";
  full.overlays["d-1"] = DashboardViewState{{{"", 0.25f}, {"a", 0.5f}}, {{"b", "i-2"}}, {{"i-1", shared_text("[1, 2]")}}};
  // An overlay with nothing in it still has its entry, written as {}, so the key survives the
  // round trip.
  full.overlays["d-2"] = {};
  const std::string text = workspace::record_json(full);
  EXPECT_EQ(parsed_record(text), full);
  const std::vector<std::string_view> order = {"\"open\"", "\"satellites\"", "\"selected\"", "\"grid\"", "\"theme\"",
                                               "\"size\"", "\"font\"", "\"motion\"", "\"overlays\""};
  // find returns the first match, so the "selected" inside an overlay does not disturb the check:
  // the record's own one comes earlier.
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LT(text.find(order[i - 1]), text.find(order[i])) << order[i];
  EXPECT_LT(text.find("\"\": 0.25"), text.find("\"a\": 0.5"));
  EXPECT_NE(text.find("\"d-2\": {}"), std::string::npos);
  EXPECT_NE(text.find("\"i-1\": [1, 2]"), std::string::npos);  // verbatim, not re-indented
}

TEST(WorkspaceRecord, RefusedForms) {
  struct Case {
    std::string_view text;
    std::string_view message_start;
  };
  // Coordinates and fractions may be numbers or numeric text, which is why "wide" fails as not a
  // number and null fails by its type. 1e40 is a valid JSON number but exceeds the largest float,
  // about 3.4e38, and is refused the same way.
  for (const Case& c : {
           Case{R"({"open":[{"id":"d","pin":"pinned"}]})", "invalid type: unit variant, expected newtype variant"},
           Case{R"({"open":[{"id":"d","pin":{"pinned":-1}}]})", "invalid value: integer `-1`, expected u32"},
           Case{R"({"open":[{"id":"d","pin":"newest"}]})", "unknown variant `newest`, expected `latest` or `pinned`"},
           Case{R"({"open":[{"id":"d","pin":{"held":1}}]})", "unknown variant `held`, expected `latest` or `pinned`"},
           Case{R"({"open":[{"id":"d","pin":7}]})", "invalid type: integer `7`, expected enum VersionRef"},
           Case{R"({"open":[{"pin":"latest"}]})", "missing field `id`"},
           Case{R"({"satellites":[{"id":"d","x":1}]})", "missing field `pin`"},
           Case{R"({"satellites":[{"id":"d","pin":"latest","x":"wide"}]})", "not a number: wide"},
           Case{R"({"satellites":[{"id":"d","pin":"latest","x":null}]})", "invalid type: null, expected a float"},
           Case{R"({"overlays":{"d":{"fractions":{"":1e40}}}})", "not a number: 1e40"},
           Case{R"({"grid":true,"grid":false})", "duplicate field `grid`"},
           Case{R"({"grid":1})", "invalid type: integer `1`, expected a boolean"},
           Case{R"({"overlays":{"d":5}})", "invalid type: integer `5`, expected struct DashboardViewState"},
           Case{R"({} {})", "trailing characters"},
       }) {
    const std::string m = corrupt(c.text);
    EXPECT_EQ(m.rfind(c.message_start, 0), 0u) << c.text << " -> " << m;
  }
  // Accepted forms.
  const DashboardUserState s = parsed_record(R"({"satellites":[{"id":"d-2","pin":"latest","x":"12.5"}],"selected":null})");
  // Only "x" is given, as text; the three coordinates that are absent become 0.
  EXPECT_EQ(s.satellites.at(0), (SatelliteRef{"d-2", VersionRef::latest(), 12.5f, 0, 0, 0}));
  EXPECT_FALSE(s.selected);
  EXPECT_EQ(parsed_record(R"({"open":[{"id":"d","pin":{"latest":null}}]})").open.at(0).pin, VersionRef::latest());
  // Inside maps a repeated key keeps its later value; a personal half keeps its exact text.
  const DashboardUserState m = parsed_record(R"({"overlays":{"d":{"selected":{"a":"x","a":"y"},"component":{"i": {"n" : 1.50} }}}})");
  EXPECT_EQ(m.overlays.at("d").selected.at("a"), "y");
  // The spaces around the value are not part of it, while the space before the colon and the last
  // zero of 1.50 are.
  EXPECT_EQ(*m.overlays.at("d").component.at("i"), R"({"n" : 1.50})");
}

TEST(WorkspaceRecord, NestingLimitCountsTheRecordAsLevelOne) {
  auto nested = [](int levels) {
    // The object is one level, so levels - 1 arrays are added: nested(127) has 126 of them. They
    // sit under an unknown key, which the record keeps, so they are read and counted.
    return R"({"x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(workspace::parse_record(nested(127)));
  EXPECT_NE(corrupt(nested(128)).find("recursion limit exceeded"), std::string::npos);
}

TEST(WorkspaceRecord, WhatCannotBeReadBackIsNeverWritten) {
  DashboardUserState r;
  r.satellites = {{"d", VersionRef::latest(), std::numeric_limits<float>::quiet_NaN(), 5,
                   std::numeric_limits<float>::infinity(), 6}};
  r.overlays["d"].fractions = {{"", std::numeric_limits<float>::quiet_NaN()}, {"a", 0.4f}};
  // With no finite fraction at all the whole "fractions" member is left out and "e" is written as
  // {}.
  r.overlays["e"].fractions = {{"", std::numeric_limits<float>::infinity()}};
  // Fits exactly: the half's own 123 levels plus the four above it make 127.
  const std::string fits = std::string(123, '[') + std::string(123, ']');
  // One array more: 124 levels of its own plus the four above make 128, one too many.
  const std::string too_deep = "[" + fits + "]";
  // Two of these are written as they stand, "obj" without its surrounding space, and two become
  // JSON strings with a warning each.
  r.overlays["d"].component = {{"deep", shared_text(too_deep)},
                               {"fits", shared_text(fits)},
                               {"words", shared_text("plain words")},
                               {"obj", shared_text("  {\"n\": 1}\n")}};
  ::testing::internal::CaptureStderr();
  const std::string text = workspace::record_json(r);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("[persist] a component's personal half is not JSON ("), 0u) << err;
  EXPECT_NE(err.find(") -- written as a string, kept whole (degrade, loudly)\n"), std::string::npos);
  std::size_t lines = 0;
  for (char c : err) lines += c == '\n';
  EXPECT_EQ(lines, 2u);  // the words and the too-deep half, once each

  const DashboardUserState back = parsed_record(text);
  // NaN and infinity come back as 0, and the finite coordinates beside them are untouched.
  EXPECT_EQ(back.satellites.at(0), (SatelliteRef{"d", VersionRef::latest(), 0, 5, 0, 6}));
  EXPECT_EQ(back.overlays.at("d").fractions, (std::map<std::string, float>{{"a", 0.4f}}));
  EXPECT_TRUE(back.overlays.at("e").fractions.empty());
  // The half now includes its quotes, so it is valid JSON and the next write copies it verbatim
  // instead of wrapping it again.
  EXPECT_EQ(*back.overlays.at("d").component.at("words"), "\"plain words\"");
  EXPECT_EQ(*back.overlays.at("d").component.at("obj"), "{\"n\": 1}");
  EXPECT_EQ(*back.overlays.at("d").component.at("fits"), fits);
  EXPECT_EQ(*back.overlays.at("d").component.at("deep"), json::to_text(json::Value(too_deep)));
}

TEST_F(Files, ReadAndWrite) {
  const auto path = root_ / "TAVRIN_PROD" / "alice" / "workspace.json";
  // A missing file is a valid start and gives an empty record, not an error.
  auto missing = workspace::read_record(path);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, DashboardUserState{});

  DashboardUserState r;
  r.open = {{"d-1", VersionRef::latest()}};
  ASSERT_TRUE(workspace::write_record(path, r));
  EXPECT_FALSE(std::filesystem::exists(root_ / "TAVRIN_PROD" / "alice" / "workspace.json.tmp"));
  EXPECT_EQ(slurp(path), workspace::record_json(r));
  EXPECT_EQ(*workspace::read_record(path), r);

  put(path, "{\"grid\": tru}");
  auto bad = workspace::read_record(path);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, RecordError::Kind::Corrupt);
  EXPECT_EQ(bad.error().debug().rfind("Corrupt(\"expected ident at line 1 column", 0), 0u) << bad.error().debug();

  // The unreadable file is kept aside once, before the next write replaces it.
  EXPECT_TRUE(workspace::set_aside_unreadable(path));
  EXPECT_EQ(slurp(root_ / "TAVRIN_PROD" / "alice" / "workspace.unreadable.json"), "{\"grid\": tru}");
  // The rename left nothing at this path, so this creates a new file. The copy set aside first
  // must win over it.
  put(path, "second bad");
  EXPECT_FALSE(workspace::set_aside_unreadable(path));
  EXPECT_EQ(slurp(root_ / "TAVRIN_PROD" / "alice" / "workspace.unreadable.json"), "{\"grid\": tru}");

  // The byte FF cannot occur in UTF-8. The text is rejected while the file is read, before
  // parsing, and so reports Io and not Corrupt.
  put(path, "{\"selected\": \"\xff\"}");
  auto io = workspace::read_record(path);
  ASSERT_FALSE(io);
  EXPECT_EQ(io.error().kind, RecordError::Kind::Io);
  EXPECT_EQ(io.error().io.kind, IoError::Kind::InvalidData);
}

TEST(WorkspacePaths, PrincipalStaysUnderTheApplicationFolder) {
  const auto env = os::Env::from_map({{"XDG_DATA_HOME", "/data"}});
  const auto dir = doc::dashboards_dir(env, "PROD", "");
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, "/data/TAVRIN_PROD/dashboards");
  // With an empty leaf the parent of the dashboards folder is the application folder that
  // principal_folder takes.
  EXPECT_EQ(dir->parent_path(), "/data/TAVRIN_PROD");
  EXPECT_EQ(*doc::dashboards_dir(env, "UAT", "x"), "/data/TAVRIN_UAT/dashboards/x");

  const std::filesystem::path app = "/data/TAVRIN_PROD";
  EXPECT_EQ(doc::workspace_path(doc::principal_folder(app, "alice")), "/data/TAVRIN_PROD/alice/workspace.json");
  EXPECT_EQ(doc::workspace_path(doc::principal_folder(app, "\xe2\x80\x94")), "/data/TAVRIN_PROD/\xe2\x80\x94/workspace.json");
  // Each id must become exactly one folder name below the application folder. The normalised path
  // is compared too, because a ".." left as a folder name would pass the first check and fail the
  // second. An empty id must also give a name, or workspace.json would land in the application
  // folder itself.
  for (std::string_view id : {"../../etc", "..", "a/b", "/abs", ""}) {
    const auto p = doc::workspace_path(doc::principal_folder(app, id));
    EXPECT_EQ(p.parent_path().parent_path(), app) << id;
    EXPECT_EQ(p.lexically_normal().parent_path().parent_path(), app) << id;
  }
}

}  // namespace
}  // namespace dashboard_persist
