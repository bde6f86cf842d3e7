#pragma once
// The channel rail: the left column of the hub pane, a tree of folders
// holding one row per conversation the user can see, with the attention
// panel ("NEEDS YOU") above it. `Rail` is a plain value owned by the hub
// pane on the frame thread: the pane hands it the view's entries on every
// adoption (`set_entries`), forwards presses, releases and moves, and turns
// what it returns into intents. The rail never changes the hub state: every
// gesture that would (a conversation moved to another folder, a folder
// reordered, opened or closed) comes back as a `RailAction` carrying the
// payload of the hub change the pane queues.
//
// Tree keys join folder segments with the byte 0x1F (the table's path
// keys). A conversation's own segment is the byte 0x01 followed by its id
// in decimal: folder paths never hold control characters (they are
// normalised on entry), so folder "Desk/42" and conversation 42 in "Desk"
// are two different rows, and a folder named "42" is never taken for a
// conversation.
//
// Painting (rows and attention panel) is in rail_paint; the popups over the
// rail are `RailPopups` (rail_popups).
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "hub/model.hpp"
#include "table-ui/grid.hpp"
#include "table/tree.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"

namespace hub {

// The rail's metric record; the look carries one.
struct RailStyle {
  std::uint64_t badge_cap = 9;
  float badge_height = 16;
  float badge_text_size = 10.5f;
  float badge_line_height = 16;
  float badge_border = 1;
  float row_height = 32;
  float pad = 8;
  float indent = 12;
  float caret_box = 14;
  float caret_size = 12;
  float glyph_box = 26;
  float gap = 6;
  float avatar_size = 22;
  float spare_size = 22;  // carried in the look, not read by the rail
  float robot_size = 14;
  float dot_size = 7;
  float panel_header = 22;
  float panel_row = 32;
  float panel_bottom = 6;
  float panel_text_x = 38;
  float panel_mark_x = 15;
  float panel_dot = 5;
  float panel_name_size = 13.5f;
  float panel_name_line = 19.5f;
  float panel_label_size = 11;
  float panel_label_line = 17;
  float panel_header_size = 10.5f;
  float panel_header_line = 15;
  friend bool operator==(const RailStyle&, const RailStyle&) = default;
};

// What a rail gesture yields; the pane queues the matching hub change.
struct RailAction {
  struct Select {
    std::uint64_t id = 0;
    friend bool operator==(const Select&, const Select&) = default;
  };
  struct SetPath {
    std::string path;
    std::uint64_t id = 0;
    friend bool operator==(const SetPath&, const SetPath&) = default;
  };
  struct SetCollapsed {
    std::string path;
    bool collapsed = false;
    friend bool operator==(const SetCollapsed&, const SetCollapsed&) = default;
  };
  struct SetOrder {
    std::string path;
    std::vector<OrderEntry> entries;
    friend bool operator==(const SetOrder&, const SetOrder&) = default;
  };
  std::variant<Select, SetPath, SetCollapsed, SetOrder> v;
  friend bool operator==(const RailAction&, const RailAction&) = default;
};

// One row of the attention panel.
struct AttentionItem {
  std::string name;
  std::uint64_t id = 0;
  std::uint8_t kind = 0;
  std::string label;
  friend bool operator==(const AttentionItem&, const AttentionItem&) = default;
};

// The entry row under a point: its name, conversation id and deletable flag.
struct RailEntryHit {
  std::string name;
  std::uint64_t id = 0;
  bool deletable = false;
  friend bool operator==(const RailEntryHit&, const RailEntryHit&) = default;
};

// The attention panel's shape for n items and a rail height.
struct AttentionGeometry {
  std::size_t shown = 0;     // item rows, the overflow row not counted
  std::size_t overflow = 0;  // 0: no overflow row
  float height = 0;
};

// The rail's row tree: folders are group nodes labelled by one segment,
// entries are rows holding a copy of their `RailEntry`.
using RailTree = table::Tree<RailEntry>;

namespace rail {

inline constexpr char kEntryMark = '\x01';

// "a/b" <-> "a" 0x1F "b".
std::string path_key(std::string_view path);
std::string key_path(std::string_view key);
// The tree label of a conversation: the entry mark and the id in decimal.
std::string entry_label(std::uint64_t id);
// The conversation id a tree label names, if it is an entry label.
std::optional<std::uint64_t> entry_id(std::string_view label);
// Unsigned decimal with an optional leading "+", no overflow.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

// The folder node of `path` (segments by "/"), created with its prefixes.
// `prefixes` maps the whole paths made so far to their nodes. A prefix whose
// node is a leaf stops the walk there.
using PrefixMap = std::unordered_map<std::string, table::NodeId, TextHash, std::equal_to<>>;
table::NodeId ensure_folder(RailTree& tree, PrefixMap& prefixes, std::string_view path);
std::unique_ptr<RailTree> build_tree(std::span<const RailEntry> entries, bool filter,
                                     std::span<const std::string> folders, const FolderSet& extra);
AttentionGeometry attention_geometry(std::size_t n, float rail_height, const RailStyle& style);

}  // namespace rail

class Rail {
 public:
  Rail();

  // The rail's part of adopting a view.
  void set_entries(std::span<const RailEntry> entries, std::span<const AttentionEntry> attention, bool filter,
                   std::span<const std::string> folders, const FolderSet& extra_folders, const FolderSet& collapsed);
  void set_style(const RailStyle& style, float text_size, float line_height);
  // The rail's rectangle (the pane's rail column less the header band); the
  // table takes it less the attention panel.
  void set_rect(ui_paint::Rect rect);

  std::optional<RailAction> pointer_down(float x, float y);
  std::vector<RailAction> pointer_up();
  // Adopts a view held back during a row drag once the table no longer
  // drags a row; true when it did.
  bool adopt_deferred();
  // Pointer moves go straight to the table; (−10000, −10000) when the
  // pointer left or a popup is open.
  bool pointer_move(float x, float y) { return table.pointer_move(x, y); }
  // What a row drop yields, after the table moved the dragged row (key
  // `dragged`, as it was) into the folder `drop_key`; `pointer_up` calls it.
  std::vector<RailAction> on_row_dropped(std::string_view dragged, std::string_view drop_key);
  std::optional<RailEntryHit> entry_at(float x, float y);
  void select_conversation(std::optional<std::uint64_t> id);
  // Every folder, depth first in tree order: (whole "/"-path, label).
  std::vector<std::pair<std::string, std::string>> folder_list() const;

  // Painting (rail_paint.cpp).
  void prepare_attention(ui_core::FontSystem& fonts, const table::TableStyle& style, float scale);
  void paint_attention(ui_paint::Paint& painter) const;

  AttentionGeometry attention_geometry() const;
  const RailTree* tree() const;
  const std::vector<AttentionItem>& attention() const { return attention_; }
  const RailStyle& style() const { return style_; }
  ui_paint::Rect rect() const { return rect_; }
  bool has_cache() const { return cache_.has_value(); }
  bool has_deferred() const { return deferred_.has_value(); }

  table::Table table;

 private:
  struct Inputs {
    std::vector<RailEntry> entries;
    std::vector<AttentionEntry> attention;
    bool filter = false;
    std::vector<std::string> folders;
    FolderSet extra_folders;
    FolderSet collapsed;
  };
  struct AttentionLabels {
    ui_core::Label name, label;
    std::optional<ui_core::Label> glyph;
  };

  void adopt(const Inputs& in);
  void install_painter();
  void place_table();

  ui_paint::Rect rect_;
  RailStyle style_;
  float text_size_ = 13, line_height_ = 18;
  std::vector<AttentionItem> attention_;
  std::vector<AttentionLabels> attention_labels_;
  std::optional<ui_core::Label> header_label_;
  std::optional<ui_core::Label> overflow_label_;
  std::size_t overflow_count_ = 0;
  bool attention_dirty_ = true;
  ui_paint::Rgba name_colour_, accent_colour_;
  std::vector<std::pair<std::uint64_t, std::string>> row_index_;
  std::optional<Inputs> cache_;
  std::optional<Inputs> deferred_;
};

}  // namespace hub
