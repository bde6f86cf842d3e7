#pragma once
// The markdown pane's source chunks: the source cut into paragraph chunks
// (a blank line outside a fence ends one), and the keyed block edits that
// bring a preview's blocks from the old chunks to the new ones, keeping
// every unchanged chunk's block (and its layout) by a common prefix and
// suffix. Fences are found with the block parser's own test, so a line such
// as "```js" inside an open fence never splits a block. Pure; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace markdown {

struct Chunk {
  std::string text;  // its source lines joined with "\n"
  std::uint64_t key = 0;
  std::uint64_t first_line = 0;
  std::uint64_t line_count = 0;
  friend bool operator==(const Chunk&, const Chunk&) = default;
};

// The chunks of a source (keys 0); "\r" before "\n" is dropped.
std::vector<Chunk> split_chunks(std::string_view source);

namespace chunk_edit {
struct Replace {
  std::uint64_t key = 0;
  std::string text;
  friend bool operator==(const Replace&, const Replace&) = default;
};
struct Remove {
  std::uint64_t key = 0;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct Insert {
  std::size_t index = 0;
  std::uint64_t key = 0;
  std::string text;
  friend bool operator==(const Insert&, const Insert&) = default;
};
}  // namespace chunk_edit
using ChunkEdit = std::variant<chunk_edit::Replace, chunk_edit::Remove, chunk_edit::Insert>;

// Moves `chunks` to `fresh` (texts, first lines, line counts), keeping the
// keys of the common prefix and suffix and of replaced chunks; new chunks
// take keys from `next_key`. The edits, in order, for the preview.
std::vector<ChunkEdit> sync_chunks(std::vector<Chunk>& chunks, std::vector<Chunk> fresh, std::uint64_t& next_key);

}  // namespace markdown
