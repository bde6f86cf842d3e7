#pragma once
// The document host's questions to the user, queued by value until the
// dialog step shows them one at a time. This file holds only the records the
// host's outcome handling and browser queue; their texts, buttons and the
// handling of the answers belong to the dialog step.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/view_state.hpp"
#include "document-host/records.hpp"

namespace document_host {

// Why a dashboard's work would be lost on closing: the user's own changed
// document, a changed copy of another owner's, or a never-saved dashboard
// that holds components.
enum class UnsavedKind : std::uint8_t { Owned, Foreign, NeverSaved };

struct Ask {
  // 0: a plain acknowledgement (a notice with one button).
  struct WriteFailed {
    std::string body;
  };
  // 1: a failed read with a Retry.
  struct RequestFailed {
    struct ListingRetry {
      bool first_run = false;
    };
    struct OpenRetry {
      std::string id;
      bool pinned = false;
      std::uint32_t version = 0;
    };
    std::string title;
    std::string body;
    std::variant<ListingRetry, OpenRetry> retry;
  };
  // 2
  struct UnsavedChanges {
    std::string name;
    std::string owner;  // display name, else the owner id; empty for a scratch dashboard
    std::uint64_t key = 0;
    UnsavedKind kind = UnsavedKind::Owned;
  };
  // 3
  struct NameDashboard {
    std::string proposed;
    std::uint64_t key = 0;
    NamePurpose purpose = NamePurpose::SaveAs;
  };
  // 4
  struct ChangedUpstream {
    std::string name;
    std::uint64_t key = 0;
    std::uint32_t base = 0;
    std::uint32_t latest = 0;
  };
  // 5
  struct NameTaken {
    std::string name;
    std::string existing_id;
    dashboard_persist::DefinitionDoc doc;
    dashboard_persist::DashboardViewState halves;
    std::uint64_t key = 0;
    std::uint32_t latest = 0;
    NamePurpose purpose = NamePurpose::SaveAs;
  };
  // 6
  struct EditDetails {
    std::string id;
    std::string name;
    std::string current;
    bool describe = false;
  };
  // 7
  struct DeleteDashboard {
    std::string id;
    std::string name;
  };
  // 8
  struct RestoreVersion {
    std::string id;
    std::string name;
    std::uint32_t version = 0;
    std::uint32_t latest = 0;
  };
  // 9
  struct CannotOpen {
    std::string name;
    bool did_not_decode = false;
  };

  std::variant<WriteFailed, RequestFailed, UnsavedChanges, NameDashboard, ChangedUpstream, NameTaken, EditDetails,
               DeleteDashboard, RestoreVersion, CannotOpen>
      v;

  bool is_write_failed() const { return std::holds_alternative<WriteFailed>(v); }
};

}  // namespace document_host

namespace document_host {

// What one dialog button means, in button order of its dialog.
struct AskChoice {
  enum class Kind : std::uint8_t {
    Retry,
    SaveVersion,
    NamePrompt,
    Discard,
    CancelFlow,
    Acknowledge,
    CommitName,
    Reload,
    Replace,
    Rename,
    CommitMeta,
    ConfirmDelete,
    ConfirmRestore,
  };
  Kind kind = Kind::Acknowledge;
  NamePurpose purpose = NamePurpose::SaveAs;  // NamePrompt

  static AskChoice of(Kind k) { return AskChoice{k, NamePurpose::SaveAs}; }
  static AskChoice name_prompt(NamePurpose p) { return AskChoice{Kind::NamePrompt, p}; }
  // The variant's name; NamePrompt with its purpose: "NamePrompt(Fork)".
  std::string debug() const;
  friend bool operator==(const AskChoice&, const AskChoice&) = default;
};

}  // namespace document_host
