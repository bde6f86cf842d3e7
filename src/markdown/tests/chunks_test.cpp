#include <gtest/gtest.h>

#include "markdown/chunks.hpp"

namespace markdown {
namespace {

std::vector<std::string> texts(const std::vector<Chunk>& c) {
  std::vector<std::string> out;
  for (const Chunk& x : c) out.push_back(x.text);
  return out;
}

TEST(PaneChunks, SplitAtBlankLinesOutsideFences) {
  const auto c = split_chunks("a\r\nb\n\n\n```js\nx\n\n```js\ny\n```\n  \n~~~\n```\n\nz\n~~~\nlast");
  EXPECT_EQ(texts(c), (std::vector<std::string>{"a\nb", "```js\nx\n\n```js\ny\n```", "~~~\n```\n\nz\n~~~\nlast"}));
  EXPECT_EQ(c[0].first_line, 0u);
  EXPECT_EQ(c[0].line_count, 2u);
  EXPECT_EQ(c[1].first_line, 4u);
  EXPECT_EQ(c[1].line_count, 6u);
  EXPECT_EQ(c[2].line_count, 6u);
  EXPECT_TRUE(split_chunks(" \n\t\n").empty());
}

TEST(PaneChunks, EditsKeepUnchangedBlocks) {
  std::vector<Chunk> chunks;
  std::uint64_t next = 1;
  auto edits = sync_chunks(chunks, split_chunks("one\n\ntwo\n\nthree"), next);
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(std::get<chunk_edit::Insert>(edits[2]), (chunk_edit::Insert{2, 3, "three"}));

  // Typing in the middle paragraph replaces only its block, key kept.
  edits = sync_chunks(chunks, split_chunks("one\n\ntwo!\n\nthree"), next);
  EXPECT_EQ(edits, (std::vector<ChunkEdit>{chunk_edit::Replace{2, "two!"}}));

  // A blank line inside it splits it: the first part replaces, the second
  // is new with the next key.
  edits = sync_chunks(chunks, split_chunks("one\n\ntw\n\no!\n\nthree"), next);
  EXPECT_EQ(edits, (std::vector<ChunkEdit>{chunk_edit::Replace{2, "tw"}, chunk_edit::Insert{2, 4, "o!"}}));
  EXPECT_EQ(chunks[2].key, 4u);
  EXPECT_EQ(chunks[3].key, 3u);
  EXPECT_EQ(chunks[3].first_line, 6u);

  // Deleting a paragraph removes exactly its block.
  edits = sync_chunks(chunks, split_chunks("one\n\no!\n\nthree"), next);
  EXPECT_EQ(edits, (std::vector<ChunkEdit>{chunk_edit::Remove{2}}));
  EXPECT_EQ(texts(chunks), (std::vector<std::string>{"one", "o!", "three"}));

  // Nothing changed: nothing to do.
  EXPECT_TRUE(sync_chunks(chunks, split_chunks("one\n\no!\n\nthree"), next).empty());
}

}  // namespace
}  // namespace markdown
