#pragma once
// Control and document protocol records: how a controller names a dashboard,
// a pane and a component, the events the control host reports, the summary
// records of open dashboards, the error of every dashboard document request,
// the purpose of a name prompt and the error of an asset commit.
//
// Plain values, owned whole and safe to copy between threads; they live only
// inside the process (never written to JSON, a file or the wire). Each type
// renders itself in the one-line debug form of base/debug, which is what log
// lines and user messages show, so outside texts inside them are always
// quoted and escaped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dashboard-persist/mock.hpp"

namespace document_host {

// A request's sequence number, given by whoever sent it.
struct RequestId {
  std::uint64_t value = 0;
  std::string debug() const;
  friend auto operator<=>(const RequestId&, const RequestId&) = default;
};

// The opaque text id of a stored dashboard document.
struct DashboardDocId {
  std::string text;
  std::string debug() const;
  friend auto operator<=>(const DashboardDocId&, const DashboardDocId&) = default;
};

// Steps from the root of a split tree to a pane: `a` the first child, `b`
// the second; empty names the root.
class PanePath {
 public:
  PanePath() = default;
  // Only the letters a and b (the empty text included).
  static std::optional<PanePath> parse(std::string_view text);
  const std::string& text() const { return text_; }
  std::string debug() const;
  friend auto operator<=>(const PanePath&, const PanePath&) = default;

 private:
  explicit PanePath(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct DashboardRef {
  struct Doc {
    DashboardDocId id;
    friend bool operator==(const Doc&, const Doc&) = default;
  };
  struct Name {
    std::string name;
    friend bool operator==(const Name&, const Name&) = default;
  };
  std::variant<Doc, Name> v;
  static DashboardRef doc(std::string id) { return DashboardRef{Doc{DashboardDocId{std::move(id)}}}; }
  static DashboardRef name(std::string name) { return DashboardRef{Name{std::move(name)}}; }
  std::string debug() const;
  friend bool operator==(const DashboardRef&, const DashboardRef&) = default;
};

struct Address {
  DashboardRef dashboard;
  std::optional<PanePath> pane;          // none: the dashboard as a whole
  std::optional<std::string> component;  // none: the pane as a whole
  std::string debug() const;
  friend bool operator==(const Address&, const Address&) = default;
};

enum class ControlError : std::uint8_t { NotFound, NotOpen, Ambiguous, Unaddressable, Busy };
std::string_view debug(ControlError e);

struct DashboardInfo {
  std::optional<DashboardDocId> doc_id;
  std::string name;
  bool selected = false;
  std::string debug() const;
  friend bool operator==(const DashboardInfo&, const DashboardInfo&) = default;
};

struct ComponentInfo {
  std::string title;
  std::optional<std::string> type_id;
  std::optional<std::string> instance_id;
  bool fronted = false;
  std::string debug() const;
  friend bool operator==(const ComponentInfo&, const ComponentInfo&) = default;
};

struct PaneInfo {
  PanePath path;
  std::vector<ComponentInfo> components;
  std::string debug() const;
  friend bool operator==(const PaneInfo&, const PaneInfo&) = default;
};

struct DashboardDescription {
  DashboardInfo dashboard;
  std::vector<PaneInfo> panes;
  std::string debug() const;
  friend bool operator==(const DashboardDescription&, const DashboardDescription&) = default;
};

struct ControlEvent {
  struct Ack {
    RequestId id;
    friend bool operator==(const Ack&, const Ack&) = default;
  };
  struct Rejected {
    RequestId id;
    ControlError reason = ControlError::NotFound;
    friend bool operator==(const Rejected&, const Rejected&) = default;
  };
  struct Listed {
    RequestId id;
    std::vector<DashboardInfo> dashboards;
    friend bool operator==(const Listed&, const Listed&) = default;
  };
  struct Described {
    RequestId id;
    DashboardDescription description;
    friend bool operator==(const Described&, const Described&) = default;
  };
  struct FocusChanged {
    std::optional<Address> focus;
    friend bool operator==(const FocusChanged&, const FocusChanged&) = default;
  };
  struct DashboardSelected {
    std::optional<DashboardRef> dashboard;
    friend bool operator==(const DashboardSelected&, const DashboardSelected&) = default;
  };
  std::variant<Ack, Rejected, Listed, Described, FocusChanged, DashboardSelected> v;
  std::string debug() const;
  friend bool operator==(const ControlEvent&, const ControlEvent&) = default;
};

// What a controller asks the control host; each travels with its
// `RequestId`.
struct ControlRequest {
  struct ListDashboards {};
  struct Describe {
    DashboardRef dashboard;
  };
  struct SelectDashboard {
    DashboardRef dashboard;
  };
  struct Focus {
    Address address;
  };
  struct ClearFocus {};
  struct CycleFocus {
    std::int32_t step = 1;
  };
  struct SetPathOverlay {
    bool on = false;
  };
  std::variant<ListDashboards, Describe, SelectDashboard, Focus, ClearFocus, CycleFocus, SetPathOverlay> v;
  std::string debug() const;
};

// The error of every dashboard document operation: one type shared with the
// store and the service machine.
using PersistError = dashboard_persist::PersistError;

// "NameExists { existing_id: DashboardDocId(\"d-1\"), latest: 3 }", "Conflict { latest: 2 }", "NotFound", ...
std::string debug(const PersistError& e);
// The fixed user text of each variant.
std::string_view persist_error_text(const PersistError& e);

// What a name prompt names.
enum class NamePurpose : std::uint8_t { Fork, ScratchCreate, SaveAs };
std::string_view debug(NamePurpose p);

struct AssetCommitError {
  struct Conflict {
    std::uint64_t latest = 0;
    friend bool operator==(const Conflict&, const Conflict&) = default;
  };
  struct NotFound {
    friend bool operator==(const NotFound&, const NotFound&) = default;
  };
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  std::variant<Conflict, NotFound, Unavailable> v;
  std::string debug() const;
  friend bool operator==(const AssetCommitError&, const AssetCommitError&) = default;
};

}  // namespace document_host
