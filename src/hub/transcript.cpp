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

namespace {

// One item at the position of its own block: unchanged, its grown tail
// appended, or rebuilt.
void sync_in_place(TranscriptEntry& entry, BlockRecord& rec, std::size_t i, const TranscriptItem& item,
                   const ItemRenderers& renderers, const MarkdownTheme& theme, SyncCounts& counts) {
  markdown::MarkdownView& view = entry.view;
  if (rec.revision == item.revision && rec.body_length == item.body.size()) return;
  const auto& blocks = view.blocks();
  if (rec.revision == item.revision && rec.body_length < item.body.size() &&
      char_boundary(item.body, rec.body_length) &&
      std::string_view(item.body).substr(0, rec.body_length) == blocks[i].spec.text) {
    view.append_text(item.id, std::string_view(item.body).substr(rec.body_length));
    ++counts.appended;
  } else {
    view.upsert_block(item.id, spec_of(item, blocks[i].spec.collapsed), renderers.render(item, theme));
    ++counts.rebuilt;
  }
  rec.body_length = item.body.size();
  rec.revision = item.revision;
}

// A new item at the end: pushed, nothing else is laid out again.
void push_new(TranscriptEntry& entry, const TranscriptItem& item, bool collapsed, const ItemRenderers& renderers,
              const MarkdownTheme& theme) {
  markdown::MarkdownView& view = entry.view;
  const std::size_t i = view.blocks().size();
  TranscriptBlock block = renderers.render(item, theme);
  block->finish();
  *entry.pending = std::move(block);
  view.push_block(spec_of(item, collapsed));
  // A factory the host registered for this kind made the block: the
  // renderer's block replaces it.
  if (*entry.pending) view.replace_content(i, std::exchange(*entry.pending, nullptr));
  entry.blocks.push_back(BlockRecord{item.id, item.body.size(), item.revision});
}

void sync_collapsed(markdown::MarkdownView& view, std::size_t i, std::uint64_t id, bool collapsed) {
  if (view.blocks()[i].spec.collapsed != collapsed) view.set_collapsed(id, collapsed);
}

// Any change: records by id, vanished blocks removed, each item's block
// found, moved, rebuilt or created where it belongs.
void sync_by_id(TranscriptEntry& entry, std::span<const TranscriptItem* const> items, const ItemRenderers& renderers,
                const MarkdownTheme& theme, const std::unordered_set<std::uint64_t>& disclosed, SyncCounts& counts) {
  markdown::MarkdownView& view = entry.view;
  std::unordered_map<std::uint64_t, BlockRecord> table;
  table.reserve(entry.blocks.size());
  for (const BlockRecord& r : entry.blocks) table.emplace(r.id, r);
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

  for (std::size_t i = 0; i < items.size(); ++i) {
    const TranscriptItem& item = *items[i];
    const bool collapsed = !disclosed.contains(item.id);
    const auto found = table.find(item.id);
    if (found != table.end()) {
      BlockRecord& rec = found->second;
      const auto& blocks = view.blocks();
      if (i >= blocks.size() || blocks[i].spec.key != item.id) {
        view.remove_block(item.id);
        view.insert_block(i, spec_of(item, collapsed), renderers.render(item, theme));
        ++counts.moved;
        rec.body_length = item.body.size();
        rec.revision = item.revision;
      } else {
        sync_in_place(entry, rec, i, item, renderers, theme, counts);
      }
    } else if (i == view.blocks().size()) {
      push_new(entry, item, collapsed, renderers, theme);
      table.insert_or_assign(item.id, BlockRecord{item.id, item.body.size(), item.revision});
      ++counts.created;
    } else {
      view.insert_block(i, spec_of(item, collapsed), renderers.render(item, theme));
      table.insert_or_assign(item.id, BlockRecord{item.id, item.body.size(), item.revision});
      ++counts.created;
    }
    sync_collapsed(view, i, item.id, collapsed);
  }

  // The records again in the view's order.
  const auto& blocks = view.blocks();
  entry.blocks.resize(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) entry.blocks[i] = table.at(*blocks[i].spec.key);
}

}  // namespace

SyncCounts sync_blocks(TranscriptEntry& entry, std::span<const TranscriptItem* const> items,
                       const ItemRenderers& renderers, const MarkdownTheme& theme,
                       const std::unordered_set<std::uint64_t>& disclosed) {
  SyncCounts counts;
  markdown::MarkdownView& view = entry.view;
  auto is_collapsed = [&](std::uint64_t id) { return disclosed.empty() || !disclosed.contains(id); };

  // Side by side while the items begin with the blocks' items: each keeps
  // its place, so only its own revision and length are compared.
  const std::size_t known = entry.blocks.size();
  if (items.size() >= known) {
    std::size_t i = 0;
    for (; i < known; ++i) {
      const TranscriptItem& item = *items[i];
      BlockRecord& rec = entry.blocks[i];
      if (rec.id != item.id) break;
      sync_in_place(entry, rec, i, item, renderers, theme, counts);
      sync_collapsed(view, i, item.id, is_collapsed(item.id));
    }
    if (i == known) {
      for (; i < items.size(); ++i) {
        const TranscriptItem& item = *items[i];
        const bool collapsed = is_collapsed(item.id);
        push_new(entry, item, collapsed, renderers, theme);
        ++counts.created;
        sync_collapsed(view, i, item.id, collapsed);
      }
      return counts;
    }
  }
  // The blocks in place so far are what the full path finds unchanged.
  sync_by_id(entry, items, renderers, theme, disclosed, counts);
  return counts;
}

}  // namespace hub::transcript
