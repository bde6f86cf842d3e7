// App requests and the Data section's hand-offs.
//
// Sections: sharing | stage one | catalogue | drop confirmation | stage two
#include "tavrin-client/app_requests.hpp"

#include <fmt/format.h>

#include <utility>

#include "agentdata/page.hpp"
#include "base/debug.hpp"
#include "ui-core/label.hpp"
#include "ui-shell/job_kinds.hpp"

namespace tavrin_client {

namespace {

// Outside texts in a line are escaped and capped.
constexpr std::size_t kEchoCap = 200;
std::string safe(std::string_view text) { return base::log_safe(text, kEchoCap); }

// Takes the whole queue out of its cell; what a stage puts back is appended
// after anything panes added meanwhile (nothing: the stage runs alone).
std::vector<AppRequest> take_queue(AppRequestState& state) { return std::exchange(*state.queue, {}); }

// Joins what a stage could not handle with whatever was queued meanwhile: kept [a, b] and queue
// [c] become [a, b, c]. With nothing kept, the queue is left as it is.
void put_back(AppRequestState& state, std::vector<AppRequest>& kept) {
  if (kept.empty()) return;
  std::vector<AppRequest>& q = *state.queue;
  // Entries put back come before the ones appended while the stage ran.
  kept.insert(kept.end(), std::make_move_iterator(q.begin()), std::make_move_iterator(q.end()));
  q = std::move(kept);
}

// ---------------------------------------------------------------------------
// Sharing

void deliver_share(RequestTargets& targets, const ShareSubject& subject, const SayLine& say) {
  // A share that finds the window occupied is reported and dropped, not queued again; the user has
  // to ask once more.
  if (targets.share(subject)) return;
  say(fmt::format("[access] Share\xE2\x80\xA6 on {}: another room is open (one modal per window; close it first)\n",
                  safe(subject.name)));
}

}  // namespace

ShareSubject dashboard_share_subject(std::string id, std::string name) {
  return ShareSubject{"DASHBOARD", std::move(id), std::move(name), {}, {}};
}

// Picks the texts by exact, case-sensitive kind; an unknown kind takes the default texts, the only
// ones to use `detail` and `icon`. A schema passes its name for both arguments, so the asset id
// that stage two stores in `s.id` is not used here.
access_core::ShareTarget share_target(const ShareSubject& s) {
  namespace sharing = access_core::sharing;
  if (s.kind == "DASHBOARD") return sharing::dashboard_texts(s.id, s.name);
  if (s.kind == "agent") return sharing::agent_texts(s.id, s.name);
  if (s.kind == "schema") return sharing::schema_texts(s.name, s.name);
  if (s.kind == "channel") return sharing::channel_texts(s.id, s.name);
  return sharing::default_texts(s.kind, s.id, s.name, s.detail, s.icon);
}

// ---------------------------------------------------------------------------
// Stage one

void requests_stage_one(AppRequestState& state, RequestTargets& targets, std::int64_t now_ms, const SayLine& say,
                        const MarkMain& mark) {
  if (state.queue->empty()) return;
  // The queue is emptied before the loop, so a target that queues a request while it is being
  // served appends to a fresh vector and does not disturb this iteration.
  std::vector<AppRequest> queue = take_queue(state);
  std::vector<AppRequest> kept;
  for (AppRequest& r : queue) {
    if (auto* review = std::get_if<AppRequest::ReviewWithAi>(&r.v)) {
      switch (targets.agent_creator()) {
        case RequestTargets::Creator::Absent:
          say(fmt::format(
              "[agent] Review with AI on {} ({}): this session has no agent creator window (refused at boot)\n",
              safe(review->asset_name), review->asset_id));
          break;
        case RequestTargets::Creator::Empty: break;  // dropped without a word
        case RequestTargets::Creator::Ready:
          targets.review(review->asset_id, review->asset_name, now_ms);
          say(fmt::format("[agent] Review with AI on {} ({}, the {} agent arm)\n", safe(review->asset_name),
                          review->asset_id, targets.agent_arm()));
          mark("sweep");
          break;
      }
    } else if (auto* agent = std::get_if<AppRequest::ShareAgent>(&r.v)) {
      deliver_share(targets, ShareSubject{"agent", agent->agent_id, agent->name, {}, {}}, say);
    } else if (auto* res = std::get_if<AppRequest::ShareResource>(&r.v)) {
      deliver_share(targets, ShareSubject{res->kind, std::to_string(res->id), res->name, res->detail, res->icon}, say);
    } else {
      // Kinds this stage does not serve, such as `DropSchema` or `ExportCsv`, stay queued in their
      // order for stage two.
      kept.push_back(std::move(r));
    }
  }
  put_back(state, kept);
}

// ---------------------------------------------------------------------------
// The server's drop confirmation

void queue_drop_confirm(AppRequestState& state, std::string schema, std::uint64_t estimate, std::string token,
                        const SayLine& say) {
  // Written before the push below, which moves `schema` away.
  say(fmt::format("[data] drop schema {}: the server asks to confirm (about {} rows) -- asking again\n", safe(schema),
                  estimate));
  // Sends the drop through the prompt a second time, now with the server's token. Stage two then
  // shows the estimate in the question, and a yes passes the token on to `drop_schema`. For
  // instance, an estimate of 5000 makes the prompt say "about 5000 rows".
  state.queue->push_back({AppRequest::DropSchema{std::move(schema), std::move(token), estimate}});
}

// ---------------------------------------------------------------------------
// Catalogue

void check_catalogue(AppRequestState& state, const RequestTargets& targets, const SayLine& say) {
  std::optional<std::vector<std::string>> names = targets.catalogue_names();
  if (!names) return;  // the mock arm has no catalogue
  // Reports only a change from the last list. The comparison includes order, so the same names
  // rearranged are reported again, and a first list is reported even when it is empty.
  if (state.last_catalogue && *state.last_catalogue == *names) return;
  std::vector<std::string> quoted;
  quoted.reserve(names->size());
  for (const std::string& n : *names) quoted.push_back(base::debug_quote(safe(n)));
  say(fmt::format("[data] catalogue lists {} schema(s): {} -- the vask subscribes their data/ channels (DM3)\n",
                  names->size(), base::debug_list(quoted)));
  state.last_catalogue = std::move(names);
}

// ---------------------------------------------------------------------------
// Drop confirmation

std::string fit_schema_name(std::string_view name, float max_width,
                            const std::function<float(std::string_view)>& measure) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // Shortens from the end, a whole character at a time, until the text with its ellipsis fits.
  // "orders" is tried as "orders", "order…", "orde…" and so on.
  std::string text(name);
  // The length of the last UTF-8 character of `s`.
  auto last_char = [](const std::string& s) {
    // Steps back over UTF-8 continuation bytes, which have the form 10xxxxxx, to the byte that
    // starts the character. For "é" (C3 A9), A9 is a continuation and C3 is not, so the length is
    // 2. An empty string gives 0.
    std::size_t i = s.size();
    while (i > 0) {
      --i;
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
    }
    return s.size() - i;
  };
  auto one_char_left = [&](const std::string& s) { return !s.empty() && last_char(s) == s.size(); };
  while (measure(text) > max_width) {
    std::string body = text;
    while (body.ends_with(kEllipsis)) body.resize(body.size() - kEllipsis.size());
    // Nothing sensible is left to remove. A one-character name is kept whole, without an ellipsis,
    // even if it is too wide; together with the break below this guarantees that the loop ends.
    if (body.empty() || one_char_left(body)) {
      text = std::move(body);
      break;
    }
    // The ellipsis from the previous pass was stripped above, so each pass shortens the name
    // itself by one character and the ellipses do not pile up.
    body.resize(body.size() - last_char(body));
    text = body + std::string(kEllipsis);
    // Stops at one character and the ellipsis whether or not it fits: "ab" ends at "a…" at the
    // narrowest.
    if (one_char_left(body)) break;
  }
  return text;
}

ui_core::PromptSpec drop_schema_prompt(std::string_view fitted, std::optional<std::uint64_t> estimate) {
  ui_core::PromptSpec spec;
  spec.title = "Drop schema";
  // The question: the user's own, or the server's with its estimate.
  const std::string question =
      estimate ? fmt::format("The server asks to confirm: dropping this schema affects about {} rows.", *estimate)
               : std::string("Drop this schema and every relation in it?");
  spec.message =
      fmt::format("{}\n{}\nThe vask keeps the audit trail; the data does not come back.", question, fitted);
  // The order matters: `drop_schema_answer` takes result 0 as the drop and any other as a cancel,
  // so the danger button has to stay first, in step with `submit_index`.
  spec.buttons = {ui_core::PromptButton::danger("Drop schema"), ui_core::PromptButton::plain("Cancel")};
  spec.submit_index = 0;
  spec.cancel_index = 1;
  return spec;
}

void drop_schema_answer(AppRequestState& state, RequestTargets& targets, const RootPromptUse& root,
                        const SayLine& say, const MarkMain& mark) {
  // Does nothing unless stage two has opened a drop prompt and `pending_drop` still holds its
  // schema.
  if (!state.pending_drop || root.prompt == nullptr) return;
  // Made now because `pending_drop` is cleared further down, while the lines after that still need
  // the name. This copy is escaped and capped for printing; the drop itself uses the raw name.
  const std::string name = safe(*state.pending_drop);
  // 1. A title ask holds the prompt this frame: the answer waits.
  if (root.title_ask) {
    say(fmt::format("[data] drop schema {}: the root dialog is a title ask's this frame -- the confirm's answer waits\n",
                    name));
    return;
  }
  // 2. No answer yet.
  std::optional<ui_core::PromptResult> result = root.prompt->take_result_for(kDropPromptOwner);
  if (!result) return;
  // 3. The answer.
  const std::string schema = std::exchange(state.pending_drop, std::nullopt).value();
  std::optional<std::string> token = std::exchange(state.pending_drop_token, std::nullopt);
  if (result->first != 0) {
    say(fmt::format("[data] drop schema {}: cancelled\n", name));
  } else if (std::optional<std::string> refused = targets.drop_schema(schema, std::move(token))) {
    say(fmt::format("[data] drop schema {} refused: {} (said on the pane's strip)\n", name, safe(*refused)));
  } else if (targets.data_live()) {
    say(fmt::format("[data] drop schema {}: submitted (the live arm; the outcome lands on the strip)\n", name));
  } else {
    say(fmt::format("[data] dropped schema {} (the mock arm)\n", name));
  }
  // 4.
  mark("damage");
}

// ---------------------------------------------------------------------------
// Stage two

namespace {

// The CSV export of `page`: on the pool's export lane, or inline.
void export_page(const std::shared_ptr<const agentdata::GridPage>& page, const StageTwoContext& ctx,
                 const SayLine& say) {
  if (!page) return;
  if (ctx.pool != nullptr) {
    // The lambda holds its own `shared_ptr`, so the page lives until the pool has formatted it,
    // even if the pane has moved on to another page.
    ui_shell::jobs::submit_csv_export(*ctx.pool, [page] { return agentdata::grid::to_csv(*page); },
                                      std::string(ui_shell::jobs::kExportFileName), ctx.env);
    return;
  }
  say("[data] no worker pool: the CSV export formats and writes INLINE (a rig-shaped boot)\n");
  // Writes its own line (the file written, or why not).
  ui_shell::jobs::export_csv(agentdata::grid::to_csv(*page), ui_shell::jobs::kExportFileName, ctx.env);
}

bool prompt_free(const AppRequestState& state, const RootPromptUse& root) {
  // `pending_drop` is part of the test so that only one drop is in question at a time; a closed
  // prompt may still have an answer waiting to be taken. The null test has to come before `open`
  // is read.
  return !state.pending_drop && !root.other_ask && !root.title_ask && root.prompt != nullptr && !root.prompt->open;
}

}  // namespace

void requests_stage_two(AppRequestState& state, RequestTargets& targets, StageTwoContext& ctx, const SayLine& say,
                        const MarkMain& mark) {
  if (state.queue->empty()) return;
  // As in stage one, the queue is taken out first so that requests added during the loop land in a
  // separate vector.
  std::vector<AppRequest> queue = take_queue(state);
  std::vector<AppRequest> kept;
  for (AppRequest& r : queue) {
    if (auto* share = std::get_if<AppRequest::ShareSchema>(&r.v)) {
      say(fmt::format("[data] Share\xE2\x80\xA6 on schema {} (asset {})\n", safe(share->schema), share->asset_id));
      deliver_share(targets, ShareSubject{"schema", std::to_string(share->asset_id), share->schema, {}, {}}, say);
    } else if (auto* define = std::get_if<AppRequest::OpenInDefine>(&r.v)) {
      say(fmt::format("[data] Open in Define on schema {} (asset {})\n", safe(define->schema), define->asset_id));
      targets.open_in_define(define->schema, define->asset_id);
      mark("damage");
    } else if (auto* drop = std::get_if<AppRequest::DropSchema>(&r.v)) {
      // Without a root window there is nowhere to ask, so the request is kept and this line is
      // repeated on each pass until there is one. A prompt that is merely busy is waited for
      // silently in the last branch.
      if (!ctx.booted || ctx.root.prompt == nullptr) {
        say(fmt::format("[data] drop schema {}: no root window yet -- re-queued\n", safe(drop->schema)));
        kept.push_back(std::move(r));
      } else if (prompt_free(state, ctx.root) && ctx.fonts != nullptr) {
        const ui_core::Prompt& p = *ctx.root.prompt;
        // The text width is the prompt's width less the inset on both sides: 400 wide with an
        // inset of 20 leaves 360. The name is measured with the prompt's own font size and line
        // height so that it fits the line it is drawn on.
        const float width = p.preferred_width - 2 * p.inset;
        const std::string fitted = fit_schema_name(drop->schema, width, [&](std::string_view t) {
          return ui_core::text::measure_width(t, p.font_size, p.line_height, *ctx.fonts);
        });
        ctx.root.prompt->open_with(
            drop_schema_prompt(fitted, drop->confirm_token ? std::optional(drop->estimate) : std::nullopt),
            *ctx.fonts, kDropPromptOwner);
        // Stores the full name, not `fitted`, which may have been shortened for display and would
        // name the wrong schema. Setting it also makes `prompt_free` false, so a second drop later
        // in this same queue waits its turn.
        state.pending_drop = drop->schema;
        state.pending_drop_token = drop->confirm_token;
        mark("damage");
      } else {
        kept.push_back(std::move(r));  // tried again on the next pump
      }
    } else if (auto* csv = std::get_if<AppRequest::ExportCsv>(&r.v)) {
      export_page(csv->page, ctx, say);
    } else {
      // Kinds served by stage one that were queued after it ran are kept here for its next pass.
      kept.push_back(std::move(r));
    }
  }
  put_back(state, kept);
}

}  // namespace tavrin_client
