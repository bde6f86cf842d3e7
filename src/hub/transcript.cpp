#include "hub/transcript.hpp"

#include <string_view>
#include <utility>

namespace hub {

TranscriptEntry::TranscriptEntry(MarkdownTheme theme) : view(std::move(theme)) {
  view.default_factory = [slot = pending](const markdown::BlockSpec& spec, const markdown::StyleHandle& style) {
    if (*slot) return std::exchange(*slot, nullptr);
    return markdown::markdown_factory(spec, style);
  };
}

}  // namespace hub

namespace hub::transcript {

namespace {

// The kind a block records (the view looks factories up by it; the block's
// content is always the renderer's, so only a stable name matters).
const char* block_kind(std::string_view kind) {
  if (kind == "msg") return "msg";
  if (kind == "run") return "run";
  if (kind == "day") return "day";
  return "md";
}

markdown::BlockSpec spec_of(const TranscriptItem& item, bool collapsed) {
  markdown::BlockSpec spec;
  spec.key = item.id;
  spec.text = item.body;
  spec.kind = block_kind(item.kind);
  spec.collapsed = collapsed;
  return spec;
}

bool char_boundary(std::string_view text, std::size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

SyncCounts sync_blocks(TranscriptEntry& entry, std::span<const TranscriptItem* const> items,
                       const ItemRenderers& renderers, const MarkdownTheme& theme,
                       const std::unordered_set<std::uint64_t>& disclosed) {
  SyncCounts counts;
  markdown::MarkdownView& view = entry.view;
  auto& table = entry.blocks;

  // Each item's record, looked up once (records stay put when the map
  // grows); when every record is still named by an item, nothing vanished
  // and no id set is needed.
  std::vector<BlockRecord*>& known = entry.scratch;
  known.clear();
  std::size_t found = 0;
  for (const TranscriptItem* item : items) {
    const auto it = table.find(item->id);
    known.push_back(it == table.end() ? nullptr : &it->second);
    if (it != table.end()) ++found;
  }
  if (found != table.size()) {
    std::unordered_set<std::uint64_t> ids;
    ids.reserve(items.size());
    for (const TranscriptItem* item : items) ids.insert(item->id);
    for (auto it = table.begin(); it != table.end();) {
      if (ids.contains(it->first)) {
        ++it;
        continue;
      }
      view.remove_block(it->first);
      it = table.erase(it);
      ++counts.removed;
    }
  }

  for (std::size_t i = 0; i < items.size(); ++i) {
    const TranscriptItem& item = *items[i];
    const bool collapsed = !disclosed.contains(item.id);
    BlockRecord* rec = known[i];
    if (rec) {
      const auto& blocks = view.blocks();
      if (i >= blocks.size() || blocks[i].spec.key != item.id) {
        view.remove_block(item.id);
        view.insert_block(i, spec_of(item, collapsed), renderers.render(item, theme));
        ++counts.moved;
      } else if (rec->revision == item.revision && rec->body_length == item.body.size()) {
        // Unchanged.
      } else if (rec->revision == item.revision && rec->body_length < item.body.size() &&
                 char_boundary(item.body, rec->body_length) &&
                 std::string_view(item.body).substr(0, rec->body_length) == blocks[i].spec.text) {
        view.append_text(item.id, std::string_view(item.body).substr(rec->body_length));
        ++counts.appended;
      } else {
        view.upsert_block(item.id, spec_of(item, blocks[i].spec.collapsed), renderers.render(item, theme));
        ++counts.rebuilt;
      }
      *rec = BlockRecord{item.body.size(), item.revision};
    } else if (i == view.blocks().size()) {
      // Appended at the end: pushed, nothing else is laid out again.
      TranscriptBlock block = renderers.render(item, theme);
      block->finish();
      *entry.pending = std::move(block);
      view.push_block(spec_of(item, collapsed));
      // A factory the host registered for this kind made the block: the
      // renderer's block replaces it.
      if (*entry.pending) view.replace_content(i, std::exchange(*entry.pending, nullptr));
      table.insert_or_assign(item.id, BlockRecord{item.body.size(), item.revision});
      ++counts.created;
    } else {
      view.insert_block(i, spec_of(item, collapsed), renderers.render(item, theme));
      table.insert_or_assign(item.id, BlockRecord{item.body.size(), item.revision});
      ++counts.created;
    }
    if (view.blocks()[i].spec.collapsed != collapsed) view.set_collapsed(item.id, collapsed);
  }
  return counts;
}

}  // namespace hub::transcript
