// The one-line debug rendering of the control and document records, and
// the user texts of the document errors.
#include <gtest/gtest.h>

#include "document-host/records.hpp"

namespace document_host {
namespace {

// Each row pairs a rendering of a freshly built record with its exact expected text, so spacing,
// field order, names and escapes are all pinned. The rows cover both output shapes: positional, as
// in Ack(RequestId(1)), and with named fields, as in Conflict { latest: 2 }. Renaming a field in
// the output means changing its row here too.
TEST(Records, DebugRenderingByTable) {
  using E = ControlEvent;
  // The result of parse is passed on without being dereferenced because the pane of an Address may
  // be absent. That is why the expected text wraps it as Some(PanePath("ab")).
  const Address addr{DashboardRef::doc("d-1"), PanePath::parse("ab"), std::string("Exposure")};
  const struct {
    // The rows own their text, so renderings taken from temporaries are still valid when the loop
    // compares them.
    std::string got, want;
  } cases[] = {
      {RequestId{7}.debug(), "RequestId(7)"},
      {PanePath::parse("")->debug(), "PanePath(\"\")"},
      {DashboardRef::name("Risk \"A\"\n").debug(), "Name(\"Risk \\\"A\\\"\\n\")"},
      {DashboardDocId{"a\"b"}.debug(), "DashboardDocId(\"a\\\"b\")"},
      {DashboardInfo{std::nullopt, "FX", false}.debug(), "DashboardInfo { doc_id: None, name: \"FX\", selected: false }"},
      {DashboardInfo{DashboardDocId{"d-2"}, "FX", true}.debug(),
       "DashboardInfo { doc_id: Some(DashboardDocId(\"d-2\")), name: \"FX\", selected: true }"},
      {E{E::Ack{RequestId{1}}}.debug(), "Ack(RequestId(1))"},
      {E{E::Rejected{RequestId{3}, ControlError::NotOpen}}.debug(), "Rejected { id: RequestId(3), reason: NotOpen }"},
      {E{E::Listed{RequestId{4}, {}}}.debug(), "Listed(RequestId(4), [])"},
      {E{E::FocusChanged{std::nullopt}}.debug(), "FocusChanged { focus: None }"},
      {E{E::FocusChanged{addr}}.debug(),
       "FocusChanged { focus: Some(Address { dashboard: Doc(DashboardDocId(\"d-1\")), pane: Some(PanePath(\"ab\")), "
       "component: Some(\"Exposure\") }) }"},
      {E{E::DashboardSelected{DashboardRef::name("x")}}.debug(), "DashboardSelected { dashboard: Some(Name(\"x\")) }"},
      {E{E::Described{RequestId{5},
                      DashboardDescription{DashboardInfo{std::nullopt, "a", false},
                                           {PaneInfo{*PanePath::parse("a"),
                                                     {ComponentInfo{"T", "dataview.v1", std::nullopt, true}}}}}}}
           .debug(),
       "Described(RequestId(5), DashboardDescription { dashboard: DashboardInfo { doc_id: None, name: \"a\", selected: "
       "false }, panes: [PaneInfo { path: PanePath(\"a\"), components: [ComponentInfo { title: \"T\", type_id: "
       "Some(\"dataview.v1\"), instance_id: None, fronted: true }] }] })"},
      {debug(PersistError::name_exists("d-1", 3)), "NameExists { existing_id: DashboardDocId(\"d-1\"), latest: 3 }"},
      {debug(PersistError::conflict(2)), "Conflict { latest: 2 }"},
      {debug(PersistError::of(PersistError::Kind::UnsupportedLayout)), "UnsupportedLayout"},
      {std::string(debug(NamePurpose::ScratchCreate)), "ScratchCreate"},
      {AssetCommitError{AssetCommitError::Conflict{9}}.debug(), "Conflict { latest: 9 }"},
      {ControlRequest{ControlRequest::CycleFocus{-1}}.debug(), "CycleFocus { step: -1 }"},
      {ControlRequest{ControlRequest::SetPathOverlay{true}}.debug(), "SetPathOverlay(true)"},
      {ControlRequest{ControlRequest::Describe{DashboardRef::name("R")}}.debug(), "Describe(Name(\"R\"))"},
  };
  // EXPECT_EQ does not end the test on a mismatch, so a single run can report several differing
  // rows.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Records, PanePathAcceptsOnlyAAndB) {
  // The empty path is a valid value, not a failed parse. The rendering table dereferences
  // parse("") directly and so depends on this.
  EXPECT_TRUE(PanePath::parse(""));
  EXPECT_TRUE(PanePath::parse("abba"));
  // One foreign letter rejects the whole text; it is not cut back to "ab".
  EXPECT_FALSE(PanePath::parse("abc"));
  EXPECT_FALSE(PanePath::parse("A"));
}

TEST(Records, ErrorTexts) {
  using K = PersistError::Kind;
  // Comparing the two texts with each other, not with a literal, leaves the wording free but
  // requires both kinds to read the same to the user.
  EXPECT_EQ(persist_error_text(PersistError::name_exists("x", 1)), persist_error_text(PersistError::conflict(1)));
  EXPECT_EQ(persist_error_text(PersistError::of(K::NotFound)), "This dashboard or version could not be found.");
  EXPECT_EQ(persist_error_text(PersistError::of(K::Unavailable)), "The dashboard service is currently unavailable.");
}

}  // namespace
}  // namespace document_host
