/*
 * Cuts markdown source into paragraph chunks and works out the edits that turn an old chunk list
 * into a new one. Lines are gathered first, then a fence state decides whether a blank line ends
 * the open chunk. The comparison trims equal chunks from both ends, so an edit in the middle
 * touches just the chunks between them.
 */
#include "markdown/chunks.hpp"

#include <algorithm>

#include "markdown/tree.hpp"
#include "text-engine/unicode.hpp"

namespace markdown {

std::vector<Chunk> split_chunks(std::string_view source) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t lf = source.find('\n');
    std::string_view line = source.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    source.remove_prefix(lf + 1);
  }
  std::vector<Chunk> out;
  bool in_fence = false;
  char fence_char = '`';
  bool open_chunk = false;
  const auto end_chunk = [&](std::size_t at) {
    // Does nothing without an open chunk, so a run of blank lines yields no empty chunks.
    if (!open_chunk) return;
    out.back().line_count = at - out.back().first_line;
    open_chunk = false;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const bool blank = text_engine::trim(line).empty();
    if (blank && !in_fence) {
      end_chunk(i);
      continue;
    }
    if (!in_fence) {
      Fence f;
      if (opens_fence(line, f)) {
        in_fence = true;
        fence_char = f.ch;
      }
    } else if (closes_fence(line, fence_char)) {
      in_fence = false;
    }
    if (!open_chunk) {
      out.push_back(Chunk{std::string(line), 0, i, 0});
      open_chunk = true;
    } else {
      out.back().text += '\n';
      out.back().text += line;
    }
  }
  end_chunk(lines.size());
  return out;
}

std::vector<ChunkEdit> sync_chunks(std::vector<Chunk>& chunks, std::vector<Chunk> fresh, std::uint64_t& next_key) {
  std::vector<ChunkEdit> edits;
  std::size_t p = 0;
  while (p < chunks.size() && p < fresh.size() && chunks[p].text == fresh[p].text) ++p;
  std::size_t q = 0;
  // Both bounds leave out the prefix, so no chunk is counted twice: going from A to A A gives p =
  // 1 and q = 0, hence one insert.
  while (q < chunks.size() - p && q < fresh.size() - p &&
         chunks[chunks.size() - 1 - q].text == fresh[fresh.size() - 1 - q].text) {
    ++q;
  }
  const std::size_t om = chunks.size() - p - q;
  const std::size_t nm = fresh.size() - p - q;
  const std::size_t m = std::min(om, nm);
  // Chunks pair up by position: A B C to A X Y C replaces B with X, then inserts Y at index 2.
  for (std::size_t j = 0; j < m; ++j) edits.emplace_back(chunk_edit::Replace{chunks[p + j].key, fresh[p + j].text});
  if (om > m) {
    for (std::size_t j = p + m; j < p + om; ++j) edits.emplace_back(chunk_edit::Remove{chunks[j].key});
    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(p + m), chunks.begin() + static_cast<std::ptrdiff_t>(p + om));
  }
  if (nm > m) {
    for (std::size_t k = m; k < nm; ++k) {
      const std::uint64_t key = next_key++;
      edits.emplace_back(chunk_edit::Insert{p + k, key, fresh[p + k].text});
      chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(p + k), Chunk{{}, key, 0, 0});
    }
  }
  // Both lists now have equal length. Kept chunks are refreshed too, since an edit above them can
  // shift their first line.
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    chunks[i].text = std::move(fresh[i].text);
    chunks[i].first_line = fresh[i].first_line;
    chunks[i].line_count = fresh[i].line_count;
  }
  return edits;
}

}  // namespace markdown
