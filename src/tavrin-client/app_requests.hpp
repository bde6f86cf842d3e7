#pragma once
// App requests: what a pane asks that only the application can do (open a
// dialog on the main window, show another window, start a file export).
// Panes append an `AppRequest` to the application's queue; the slot pump
// empties it twice per wake (stage one after the agent step: the agent and
// sharing requests; stage two after the data step: the Data section's) and
// hands each request to whatever carries it out. A request a stage does not
// handle is put back, in the order met, for its own stage (Show on
// dashboard waits for the wire pump). The Data section's other two
// hand-offs live here too: the check of the data catalogue's schema names,
// and the drop-schema confirmation asked in the main window's prompt and
// answered on a later pump.
//
// What carries a request out is reached through `RequestTargets`, which the
// application binds to the windows and slots it has; a window or slot
// this run does not have answers as absent, and the request then takes its
// own path for an absent target (a line, or a refusal).
//
// CSV exports land in the private per-user export folder
// (`os::private_export_dir`) through a file created exclusively with mode
// 0600, never under a fixed name in a shared temporary folder.
//
// Frame thread only; the export's text is made and written on a worker
// when the boot gave a pool.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "access-core/sharing.hpp"
#include "os/env.hpp"
#include "ui-core/prompt.hpp"
#include "ui-shell/worker.hpp"

namespace agentdata {
struct GridPage;
}

namespace tavrin_client {

struct AppRequest {
  struct ReviewWithAi {  // 0
    std::int64_t asset_id = 0;
    std::string asset_name;
  };
  struct ShareAgent {  // 1
    std::string agent_id;
    std::string name;
  };
  struct ShareResource {  // 2
    std::string kind;
    std::int64_t id = 0;
    std::string name;
    std::string detail;  // the kind's label
    std::string icon;    // the kind's icon ("folder" when the dialog has none such)
  };
  struct ShareSchema {  // 3
    std::string schema;
    std::int64_t asset_id = 0;
  };
  struct OpenInDefine {  // 4
    std::string schema;
    std::int64_t asset_id = 0;
  };
  struct DropSchema {  // 5
    std::string schema;
    // The live server asked to confirm the drop: it affects about
    // `estimate` rows, and the drop the user confirms carries the token.
    std::optional<std::string> confirm_token;
    std::uint64_t estimate = 0;
  };
  struct ExportCsv {  // 6
    std::shared_ptr<const agentdata::GridPage> page;
  };
  struct ShowOnDashboard {  // 7, the wire pump's
    std::string channel;
    std::string topic;
  };
  // In the table's order: the alternative's index is the request's number.
  std::variant<ReviewWithAi, ShareAgent, ShareResource, ShareSchema, OpenInDefine, DropSchema, ExportCsv,
               ShowOnDashboard>
      v;
  std::uint8_t number() const { return static_cast<std::uint8_t>(v.index()); }
};

// The queue panes append to (a shared cell on the frame thread).
using AppRequestQueue = std::shared_ptr<std::vector<AppRequest>>;

// What the Share dialog is handed: the resource and its display texts.
struct ShareSubject {
  std::string kind;  // "agent", "schema", "channel", "DASHBOARD", or the resource's own kind
  std::string id;
  std::string name;
  std::string detail;  // another kind's label
  std::string icon;    // another kind's icon
};

// A dashboard's share request as the Share dialog takes it: kind
// "DASHBOARD", its id, its name as the title.
ShareSubject dashboard_share_subject(std::string id, std::string name);
// The Share dialog's target for a subject, from the sharing texts of its
// kind: a dashboard's (`sharing::dashboard_texts`, the one builder of a
// dashboard's texts), an agent's, a schema's (its name is the resource), a
// channel's, or any other kind's with the subject's label and icon.
access_core::ShareTarget share_target(const ShareSubject& subject);

// The windows and slots that carry requests out.
class RequestTargets {
 public:
  virtual ~RequestTargets() = default;
  // The Agent Creator window: refused at boot, built without content, or
  // ready for a subject.
  enum class Creator : std::uint8_t { Absent, Empty, Ready };
  virtual Creator agent_creator() const = 0;
  // "mock" or "live": the agent feed's arm.
  virtual std::string agent_arm() const = 0;
  // Gives the Agent Creator the asset to review and shows its window.
  virtual void review(std::int64_t asset_id, std::string_view asset_name, std::int64_t now_ms) = 0;
  // Opens the Share dialog on `subject`; false when it cannot open now.
  virtual bool share(const ShareSubject& subject) = 0;
  // Appends an ask to open `schema` in Define to the Studio's ask queue and
  // moves the main window's deck to the Studio (when it has one).
  virtual void open_in_define(std::string_view schema, std::int64_t asset_id) = 0;
  // The data slot runs its live arm.
  virtual bool data_live() const = 0;
  // Drops `schema` through the data slot (with the server's confirm token
  // when the user confirmed the server's ask): none when accepted, else the
  // refusal's reason.
  virtual std::optional<std::string> drop_schema(std::string_view schema,
                                                 std::optional<std::string> confirm_token) = 0;
  // The live data catalogue's schema names in catalogue order; none without
  // a live catalogue.
  virtual std::optional<std::vector<std::string>> catalogue_names() const = 0;
};

// The owner token of the drop-schema confirmation in the shared root prompt.
inline constexpr std::uint64_t kDropPromptOwner = 0x64726f70736368ULL;  // "dropsch"

// The requests' state on the application record.
struct AppRequestState {
  AppRequestQueue queue = std::make_shared<std::vector<AppRequest>>();
  // The schema whose drop confirmation is on screen, not yet answered.
  std::optional<std::string> pending_drop;
  // Its confirm token, when the question is the server's.
  std::optional<std::string> pending_drop_token;
  // The schema names last logged.
  std::optional<std::vector<std::string>> last_catalogue;
};

// What the main window's prompt is doing for the stages: the prompt, and
// whether another ask holds it (a tab rename's title ask on this window,
// or another owner's ask).
struct RootPromptUse {
  ui_core::Prompt* prompt = nullptr;
  bool title_ask = false;
  bool other_ask = false;
};

// Where lines go (the process's standard error in the client).
using SayLine = std::function<void(std::string_view line)>;
// The main window asks to be drawn again ("damage", "sweep").
using MarkMain = std::function<void(std::string_view reason)>;

// Stage one: Review with AI, Share… of an agent, Share… of another
// resource; every other request is put back in order.
void requests_stage_one(AppRequestState& state, RequestTargets& targets, std::int64_t now_ms, const SayLine& say,
                        const MarkMain& mark);

// After the data slot moved: a live catalogue whose names differ from the
// last logged ones is logged and remembered.
void check_catalogue(AppRequestState& state, const RequestTargets& targets, const SayLine& say);

// The live server asked to confirm the drop of `schema` (about `estimate`
// rows): the user is asked again, with the estimate, and only a yes drops
// it with `token`.
void queue_drop_confirm(AppRequestState& state, std::string schema, std::uint64_t estimate, std::string token,
                        const SayLine& say);

// The drop confirmation's answer, when a drop is pending: sent to the data
// slot after "Drop schema", said after anything else.
void drop_schema_answer(AppRequestState& state, RequestTargets& targets, const RootPromptUse& root,
                        const SayLine& say, const MarkMain& mark);

// What stage two needs beyond the targets.
struct StageTwoContext {
  bool booted = false;
  RootPromptUse root;                          // prompt null: no root window
  text_engine::FontSystem* fonts = nullptr;    // for the confirmation
  const ui_shell::WorkerPool* pool = nullptr;  // none: the export runs inline
  os::Env env = os::Env::process();
};

// Stage two: Share… on a schema, Open in Define, Drop schema (its
// confirmation opened when the main window's prompt is free, else put
// back), Export CSV; every other request is put back in order.
void requests_stage_two(AppRequestState& state, RequestTargets& targets, StageTwoContext& ctx, const SayLine& say,
                        const MarkMain& mark);

// The schema name fitted to the prompt's text width: trailing "…" removed,
// the last character dropped and "…" appended until it fits or one
// character is left.
std::string fit_schema_name(std::string_view name, float max_width,
                            const std::function<float(std::string_view)>& measure);

// The drop confirmation for `fitted` (the name as `fit_schema_name` made it).
ui_core::PromptSpec drop_schema_prompt(std::string_view fitted);

}  // namespace tavrin_client
