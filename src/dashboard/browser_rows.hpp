#pragma once
// The records the dashboard browser and the document host exchange: a
// listing row with its preview's state and outline, a version row, and the
// action the browser queues for the host. The browser itself is
// dashboard/browser.hpp; the host names only these.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dashboard {

// The outline of a dashboard's docking layout.
struct PreviewNode {
  struct Split {
    std::uint8_t axis = 0;  // non-zero: side by side (splits the width)
    float fraction = 0.5f;
    std::shared_ptr<const PreviewNode> a;
    std::shared_ptr<const PreviewNode> b;
  };
  struct Panel {
    std::uint32_t tabs = 0;
  };
  std::variant<Split, Panel> v;
};

struct PreviewState {
  struct Loading {};
  struct Ready {
    std::shared_ptr<const PreviewNode> skeleton;  // may be null
    std::uint64_t picture = 0;
  };
  struct SkeletonOnly {
    std::shared_ptr<const PreviewNode> skeleton;
  };
  struct Unavailable {};
  std::variant<Loading, Ready, SkeletonOnly, Unavailable> v;
};

struct BrowserRow {
  std::optional<std::uint64_t> avatar_key;
  std::string id;
  std::string name;
  std::string owner_label;
  std::string description;
  std::string modified_text;  // "2024-03-05 14:07", UTC
  PreviewState preview;
  std::uint64_t modified_ms = 0;
  std::uint32_t latest = 0;
  std::uint8_t visibility = 0;  // 0 private, 1 organisation
  // Private but held by a person other than its owner, or by a team.
  bool shared = false;
  bool mine = false;
  bool open = false;
  bool owner_has_image = false;
};

// Who may see a dashboard, as the Sharing column says it: "Organisation"
// (everyone in it), else "Shared" (people or teams it was shared with),
// else "Private" (its owner and the administrators); ranked in that order
// from the least seen, for the column's sort.
inline constexpr std::string_view kSharingPrivate = "Private";
inline constexpr std::string_view kSharingShared = "Shared";
inline constexpr std::string_view kSharingOrganisation = "Organisation";
inline std::string_view sharing_text(const BrowserRow& row) {
  if (row.visibility != 0) return kSharingOrganisation;
  return row.shared ? kSharingShared : kSharingPrivate;
}
inline int sharing_rank(const BrowserRow& row) { return row.visibility != 0 ? 2 : row.shared ? 1 : 0; }

struct VersionRow {
  std::optional<std::uint64_t> avatar_key;
  std::string author_label;
  std::string saved_text;
  std::uint32_t version = 0;
  bool author_has_image = false;
};

struct BrowserAction {
  enum class Kind : std::uint8_t { Open, LoadData, LoadVersions, Restore, Rename, Describe, Share, Delete };
  Kind kind = Kind::Open;
  std::string id;
  std::uint32_t version = 0;  // Restore only
  friend bool operator==(const BrowserAction&, const BrowserAction&) = default;
};

}  // namespace dashboard
