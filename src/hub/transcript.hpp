#pragma once
// The transcript of one conversation: a markdown view whose blocks follow
// the conversation's items one to one, in the view's order, each built by
// the renderer `ItemRenderers` picks by the item's kind. `sync_blocks`
// brings the view up to date on every adopted view with as little work as
// it can: it removes the blocks of vanished items, rebuilds moved or revised
// ones, appends the new tail of a grown body (streaming) and creates blocks
// for new items. While the items still begin with the blocks' items in the
// blocks' order, it walks the two lists side by side and only pushes the
// new tail; any other change takes the full path with a lookup by id. The pane keeps one `TranscriptEntry` per conversation for
// its whole life; frame thread only.
//
// What must stay true: a block's text is the item's body as last laid out.
// A tail is appended only when the recorded prefix is still the body's
// prefix and the cut falls on a character boundary; any other change
// rebuilds the block, so an edit in place never shows stale or split text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hub/renderers.hpp"
#include "hub/state.hpp"
#include "markdown/view.hpp"

namespace hub {

// The id, body length and revision of an item as last laid out.
struct BlockRecord {
  std::uint64_t id = 0;
  std::size_t body_length = 0;
  std::uint32_t revision = 0;
};

struct TranscriptEntry {
  explicit TranscriptEntry(MarkdownTheme theme);

  markdown::MarkdownView view;
  // One record per block of the view, in the view's order: a sync compares
  // them with the items position by position, so the usual change (items
  // added at the end, one revised) costs no lookup per item.
  std::vector<BlockRecord> blocks;
  // The block a new item appended at the end is pushed with: the view's
  // default factory hands it over (a view insert would re-queue the layout
  // of every block, so a long transcript built from empty cost O(n²)).
  std::shared_ptr<TranscriptBlock> pending = std::make_shared<TranscriptBlock>();
};

namespace transcript {

// What one sync did, block by block.
struct SyncCounts {
  std::size_t removed = 0, moved = 0, rebuilt = 0, appended = 0, created = 0;
  friend bool operator==(const SyncCounts&, const SyncCounts&) = default;
};

SyncCounts sync_blocks(TranscriptEntry& entry, std::span<const TranscriptItem* const> items,
                       const ItemRenderers& renderers, const MarkdownTheme& theme,
                       const std::unordered_set<std::uint64_t>& disclosed);

}  // namespace transcript

}  // namespace hub
