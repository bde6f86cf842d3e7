/*
 * Checks the documents embedded with the catalogue, first the lookup by id and then the form of
 * each text. The id list drives the second test: the id's prefix selects JSON, YAML or markdown
 * checks, and counters tie the branches back to the total. Adding a document means updating the
 * counts, and the list of id lengths if its length is new.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "explorer-core/catalogue.hpp"
#include "json/reader.hpp"
#include "markdown/tree.hpp"
#include "treechart/yaml.hpp"

namespace explorer_core {
namespace {

using catalogue::document_text;

TEST(Documents, LookupIsExact) {
  const auto glossary = document_text("system/glossary");
  ASSERT_TRUE(glossary.has_value());
  EXPECT_TRUE(glossary->starts_with("# Glossary\n"));
  // Near misses of real ids: changed case, an extra slash, a dropped letter, surrounding
  // whitespace, and other spellings of the space in the template name. None of them may be
  // normalised into a hit.
  for (std::string_view miss : {"System/glossary", "system/glossary/", "system/glossar", "", " system/glossary",
                                "system/glossary\n", "template/System/Default/Multi_Action",
                                "template/System/Default/MultiAction"}) {
    EXPECT_FALSE(document_text(miss).has_value()) << miss;
  }
  // A 31-byte id: no document has that length.
  EXPECT_FALSE(document_text("system/dataview/abcdefghijklmno").has_value());
  EXPECT_TRUE(document_text("template/System/Default/Multi Action").has_value());
  EXPECT_TRUE(document_text("template/System/Default/Single Action").has_value());
  // The result views static text: the same bytes on every call.
  EXPECT_EQ(document_text("system/glossary")->data(), glossary->data());
}

TEST(Documents, EveryIdOnceAndEveryTextOfItsForm) {
  const auto& ids = catalogue::document_ids();
  ASSERT_EQ(ids.size(), 57u);
  EXPECT_EQ(std::set<std::string_view>(ids.begin(), ids.end()).size(), 57u);
  // The lookup compares at most six candidates: no more ids share a length,
  // and only the documented lengths occur.
  std::map<std::size_t, int> by_length;
  for (std::string_view id : ids) ++by_length[id.size()];
  // A seventh id of one length fails here, as a reminder that the lookup's bound must grow with
  // it.
  for (const auto& [length, count] : by_length) EXPECT_LE(count, 6) << length;
  std::vector<std::size_t> lengths;
  for (const auto& [length, count] : by_length) lengths.push_back(length);
  EXPECT_EQ(lengths, (std::vector<std::size_t>{15, 18, 21, 22, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37,
                                               41, 43}));
  std::size_t total = 0;
  int markdown = 0, roles = 0, specs = 0, templates = 0;
  for (std::string_view id : ids) {
    const auto text = document_text(id);
    ASSERT_TRUE(text.has_value()) << id;
    // The minimum for each text guarantees only 57 × 700 = 39,900 bytes, so the check on the total
    // further down is a separate, stricter one.
    EXPECT_GT(text->size(), 700u) << id;
    total += text->size();
    if (id.starts_with("recordspec/")) {
      ++specs;
      const auto v = json::parse(*text);
      ASSERT_TRUE(v.has_value()) << id;
      const json::Object* top = v->if_object();
      ASSERT_NE(top, nullptr) << id;
      const json::Value* shape = top->find("shape");
      // Tests the pointer before using it and stops on failure, because the next lines call
      // `as_object` on the value.
      ASSERT_TRUE(shape && shape->if_object()) << id;
      EXPECT_TRUE(shape->as_object().contains("required")) << id;
      EXPECT_TRUE(shape->as_object().contains("properties")) << id;
      EXPECT_TRUE(top->contains("summary")) << id;
      EXPECT_TRUE(top->contains("projections")) << id;
    } else if (id.starts_with("template/")) {
      ++templates;
      const auto y = treechart::yaml::parse(*text);
      ASSERT_TRUE(y.has_value()) << id << ": " << y.error().message;
      for (std::string_view key : {"name", "description", "version", "parameters", "tree"}) {
        EXPECT_NE(y->find(key), nullptr) << id << " " << key;
      }
      // Searches the raw text, not the parsed tree: a template has to contain at least one opening
      // placeholder mark.
      EXPECT_NE(text->find("{{"), std::string_view::npos) << id;
    } else {
      markdown::MarkdownTree tree;
      markdown::TreeEvents events;
      tree.push(*text, events);
      // `finish` must come before the nodes are read, since it ends the input and completes blocks
      // that are still open.
      tree.finish(events);
      const auto& doc = tree.nodes[0];
      ASSERT_FALSE(doc.children.empty()) << id;
      // Children are indices into `tree.nodes`, and entry 0 is the document's root.
      const auto& first = tree.nodes[doc.children[0]];
      bool bullets = false;
      // Scans every node instead of the root's children, so a list nested in another block counts
      // too.
      for (const auto& n : tree.nodes) bullets = bullets || n.kind == markdown::NodeKind::BulletList;
      if (first.kind == markdown::NodeKind::Heading && first.level == 1) {
        ++markdown;
        bool section = false;
        for (const auto& n : tree.nodes) section = section || (n.kind == markdown::NodeKind::Heading && n.level == 2);
        EXPECT_TRUE(section) << id;
      } else {
        ++roles;  // role prompts and prompt fragments open without a heading
      }
      EXPECT_TRUE(bullets) << id;
    }
  }
  EXPECT_EQ(specs, 3);
  EXPECT_EQ(templates, 2);
  // Only the sum is fixed: 57 less three specs and two templates leaves 52. A text that gains an
  // opening title changes groups without failing here, but then needs a second-level heading.
  EXPECT_EQ(markdown + roles, 52);
  EXPECT_GT(total, 95000u);
  EXPECT_TRUE(document_text("template/System/Default/Multi Action")->starts_with("name: Agent with MCP\n"));
  EXPECT_TRUE(document_text("template/System/Default/Single Action")->starts_with("name: One off agent\n"));
  // The glossary's sections and terms.
  const std::string_view g = *document_text("system/glossary");
  for (std::string_view s : {"## The platform surface", "## Triggers and data", "**Area**", "**Dashboard**",
                             "**Hub**", "**Studio**", "**Channel**", "**Event**", "**Mailbox channel**",
                             "**Trigger**", "**Signal**", "**Subscription**", "platform/model"}) {
    EXPECT_NE(g.find(s), std::string_view::npos) << s;
  }
}

}  // namespace
}  // namespace explorer_core
