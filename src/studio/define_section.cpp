// The Define section. Sections:
//   kinds        the kind views and payloads of the configuration
//   prepare      the derivation and the four kinds of preparation
//   pump         finished jobs, worlds, world failures, editing, updates
//   adopt        installing a preparation
//   actions      the explorer's actions into slot and outbox requests
#include "studio/define_section.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "asset-slot/explorer_port.hpp"
#include "base/debug.hpp"
#include "explorer-core/catalogue.hpp"
#include "tavrin-explorer/graph.hpp"
#include "ui-core/retry_line.hpp"
#include "ui-shell/jobs.hpp"

namespace studio {

namespace {

// Text and newline go out in a single write, so a line from another thread cannot land between
// them. Nothing is escaped here, so callers quote ids and commands before they build the line.
void say(const std::string& line) {
  const std::string text = line + "\n";
  std::fputs(text.c_str(), stderr);
}

explorer::ToolParam tool_param(const tavrin_explorer::ToolProperty& p) {
  // Positional initialisation: the empty braces stand for the children, which are filled in below,
  // and `required` comes after them.
  explorer::ToolParam out{p.name, p.type_text, p.description, p.enum_values, {}, p.required};
  // The shell's reader stops nesting at its depth bound, so this recursion
  // is bounded too.
  out.children.reserve(p.properties.size());
  for (const auto& child : p.properties) out.children.push_back(tool_param(child));
  return out;
}

// Turns a tool's description, facts and parameters into the subject the inspector shows; nested
// parameters are carried over whole by `tool_param`.
explorer::InspectorSubject tool_subject(const tavrin_explorer::ToolDetails& d) {
  explorer::InspectorSubject::Tool t;
  t.description = d.description;
  t.details = d.facts;
  for (const auto& p : d.parameters) t.parameters.push_back(tool_param(p));
  return {std::move(t)};
}

explorer::InspectorSubject body_of_payload(explorer_core::PayloadKind kind, std::string text) {
  using P = explorer_core::PayloadKind;
  // There is no default case. A value without a case of its own would leave the switch and end as
  // plain text, like PlainText and Data.
  switch (kind) {
    case P::Markdown: return {explorer::InspectorSubject::Markdown{std::move(text)}};
    // A tree body takes the same YAML view as a YAML body, so Tree and Yaml give the same subject
    // for the same text.
    case P::Yaml:
    case P::Tree: return {explorer::InspectorSubject::Yaml{std::move(text)}};
    case P::PlainText:
    case P::Data: break;  // an untyped body reads as plain text
  }
  return {explorer::InspectorSubject::Text{std::move(text)}};
}

explorer::InspectorSubject notice(std::string_view text) {
  return {explorer::InspectorSubject::Notice{std::string(text)}};
}

}  // namespace

// ---- kinds --------------------------------------------------------------------------

std::vector<KindView> kind_views_of(const explorer_core::ExplorerConfig& config) {
  // Position matters: `share` indexes this list with the kind index stored in `kind_of_`, so entry
  // i must stay kind i of the configuration. Skipping or sorting entries here would pair assets
  // with the wrong kind.
  std::vector<KindView> out;
  out.reserve(config.kinds.size());
  for (const auto& k : config.kinds) out.push_back({k.key, k.display, k.icon.value_or("cube")});
  return out;
}

std::vector<explorer_core::PayloadKind> kind_payloads_of(const explorer_core::ExplorerConfig& config) {
  // Runs parallel to `kind_views_of`: index i names the same kind in both lists, and `preview`
  // relies on that to choose how a document is shown.
  std::vector<explorer_core::PayloadKind> out;
  out.reserve(config.kinds.size());
  for (const auto& k : config.kinds) out.push_back(k.payload);
  return out;
}

// ---- prepare ------------------------------------------------------------------------

explorer_core::Graph without_edits(const explorer_core::Graph& graph) {
  // Clearing a flag leaves the interned ids and relations as they are, so
  // a copy with the flags cleared is the graph `Graph::build` would give.
  explorer_core::Graph out = graph;
  for (auto& n : out.nodes) n.editable = false;
  return out;
}

explorer_core::Graph catalogue_graph(bool editing) {
  // The flags are cleared on the node list before the build, so the catalogue's graph needs no
  // second copy the way `without_edits` does.
  explorer_core::AssetCatalogue c = explorer_core::catalogue::seed();
  if (!editing) {
    for (auto& n : c.nodes) n.editable = false;
  }
  return explorer_core::Graph::build(std::move(c.nodes), std::move(c.edges));
}

PreparedDefine DefineSection::prepare(explorer_core::Graph graph, bool editing, bool retain) {
  // The configuration is made afresh instead of being read from the explorer, because this runs on
  // a worker thread while the explorer belongs to the frame thread.
  const explorer_core::ExplorerConfig config = explorer_core::explorer_config();
  PreparedDefine out;
  out.kind_of.reserve(graph.nodes.size());
  // The kind map, the title index and the retained copy all read `graph`, so they must come before
  // the derivation, which moves it away. Should an id occur twice, `emplace` keeps the first kind.
  for (const auto& n : graph.nodes) out.kind_of.emplace(n.id, n.kind.value);
  out.title_index = asset_slot::TitleIndex::from_graph(graph);
  if (retain) out.retained_graph = std::make_shared<const explorer_core::Graph>(without_edits(graph));
  out.editing = editing;
  out.derivation = explorer_core::prepare(std::move(graph), config);
  return out;
}

// Members initialise in declaration order, which this list relies on: the kind lists read
// `explorer.config`, and `editing_seen_` reads `slot_`, since the `slot` parameter has been moved
// from by then.
DefineSection::DefineSection(std::shared_ptr<asset_slot::AssetSlot> slot, std::optional<ui_shell::WorkerPool> pool,
                             std::shared_ptr<StudioOutbox> outbox, ui_core::FontSystem& fonts)
    : explorer(explorer_core::explorer_config(), fonts),
      slot_(std::move(slot)),
      pool_(std::move(pool)),
      outbox_(std::move(outbox)),
      kind_views_(kind_views_of(explorer.config)),
      kind_payloads_(kind_payloads_of(explorer.config)),
      editing_seen_(slot_->editing_available()) {}

void DefineSection::start() {
  // A live run has no graph yet, so nothing is prepared here. The first preparation starts in
  // `pump`, once the shell hands over a world.
  if (slot_->is_live()) {
    explorer.set_listing(explorer::ListingState::loading());
    dirty = true;
    return;
  }
  start_preparation(Start::InitialMock, std::nullopt);
}

DefineSection::~DefineSection() = default;

void DefineSection::start_preparation(Start kind, std::optional<explorer_core::Graph> world) {
  // Read here on the frame thread and passed on by value, so the job never asks the slot. If
  // editing goes off while the job runs, `adopt_prepared` notices and prepares again.
  const bool editing = slot_->editing_available();
  // What the closure owns: the graph (or nothing, for the catalogue, which
  // the job builds itself) and the two flags.
  std::shared_ptr<const explorer_core::Graph> again;
  // These defaults already describe a preparation without editing, which is why MockAgain changes
  // nothing and LiveAgain only picks its graph.
  bool prep_editing = false, retain = false, clear = true;
  switch (kind) {
    case Start::InitialMock:
      // With editing on, `clear` is false and the job calls `catalogue_graph(true)`, keeping the
      // flags; with editing off it calls `catalogue_graph(false)`.
      prep_editing = editing;
      clear = !editing;
      break;
    case Start::LiveWorld:
      prep_editing = editing;
      // Only a live world is retained. The mock catalogue can be built again at any time, but a
      // world taken from the shell cannot be taken twice.
      retain = true;
      clear = !editing;
      break;
    case Start::MockAgain:
      break;
    case Start::LiveAgain:
      if (!retained_graph_) return;  // nothing retained: nothing to derive again
      // The job shares ownership, so the graph stays alive for it even if a newer world replaces
      // `retained_graph_` meanwhile.
      again = retained_graph_;
      break;
  }
  auto build = [kind, world = std::move(world), again, clear, prep_editing, retain]() mutable {
    // `world` must hold a value for LiveWorld, as it is dereferenced unchecked. The retained graph
    // is shared and const, so LiveAgain works on a copy.
    explorer_core::Graph g = kind == Start::LiveWorld   ? (clear ? without_edits(*world) : std::move(*world))
                             : kind == Start::LiveAgain ? without_edits(*again)
                                                        : catalogue_graph(!clear);
    return prepare(std::move(g), prep_editing, retain);
  };
  ++started_;
  dirty = true;
  // Without a pool everything happens inside this call: the result is adopted before it returns,
  // and `pending_job_` is never set.
  if (!pool_) {
    adopt_prepared(build());
    return;
  }
  // The loading text appears only while there is no graph to show. A later preparation leaves the
  // current graph on screen until its replacement is adopted.
  if (explorer.graph.nodes.empty()) explorer.set_listing(explorer::ListingState::loading());
  ui_shell::ResultMailbox<PrepareResult> box;
  ui_shell::MailboxJob<PrepareResult> job;
  job.lane = std::string(kPrepareLane);
  job.label = kPrepareLabel;
  job.compute = [build = std::move(build)]() mutable { return PrepareResult(build()); };
  // A job that fails still delivers a value, the error text, which `pump` shows as a failed
  // listing.
  job.failure = [] { return PrepareResult(std::unexpected(std::string(kPreparePanicked))); };
  ui_shell::submit_mailbox_job(*pool_, box, std::move(job));
  // Replacing the handle abandons the older job: it may still finish, but
  // nobody reads its mailbox.
  pending_job_ = std::move(box);
}

void DefineSection::start_re_preparation() {
  if (slot_->is_live()) {
    start_preparation(Start::LiveAgain, std::nullopt);
  } else {
    start_preparation(Start::MockAgain, std::nullopt);
  }
}

// ---- pump ---------------------------------------------------------------------------

void DefineSection::pump() {
  // 1. A finished job.
  if (pending_job_) {
    // An empty result means the job is still running; the handle is kept and asked again at the
    // next pump.
    if (std::optional<PrepareResult> done = pending_job_->take()) {
      // Must come before the adoption. `adopt_prepared` starts a re-preparation only when no job
      // is pending, and that new job's handle would be lost if the reset came afterwards.
      pending_job_.reset();
      if (done->has_value()) {
        adopt_prepared(std::move(**done));
      } else {
        explorer.set_listing(explorer::ListingState::failed(std::move(done->error())));
      }
      dirty = true;
    }
  }
  if (asset_slot::ExplorerPort* shell = slot_->live()) {
    // 2. A new world.
    if (std::optional<explorer_core::Graph> world = shell->take_outcome()) {
      // This replaces a preparation still in flight, so of two worlds arriving in quick succession
      // only the later one is adopted if the first job has not been collected.
      start_preparation(Start::LiveWorld, std::move(world));
      dirty = true;
    }
    // 3. A world failure.
    if (std::optional<std::string> reason = shell->take_world_failure()) {
      explorer.set_listing(explorer::ListingState::failed(fmt::format(fmt::runtime(kWorldFailed), *reason)));
      dirty = true;
    }
    // What the shown graph lacks while it is fetched again.
    const std::vector<std::string> missing = shell->missing_parts();
    if (explorer.set_missing_line(ui_core::missing_line(missing))) dirty = true;
  }
  // 4. Editing switched off (it never comes back on).
  const bool editing = slot_->editing_available();
  if (editing != editing_seen_) {
    editing_seen_ = editing;
    // With a job pending, nothing starts here: if it was made with editing on, its adoption starts
    // the re-preparation. For example, a world prepared under editing that lands after the switch
    // is adopted, then derived again without edits.
    if (!editing && !pending_job_) start_re_preparation();
    dirty = true;
  }
  // 5. The slot's updates, in order.
  std::vector<asset_slot::DefineUpdate> updates = slot_->take_define_updates();
  for (asset_slot::DefineUpdate& u : updates) {
    if (auto* v = std::get_if<asset_slot::DefineUpdate::ShowVersions>(&u.v)) {
      explorer.set_versions(v->id, v->token, std::move(v->labels));
    } else if (auto* c = std::get_if<asset_slot::DefineUpdate::AssetChanged>(&u.v)) {
      // A change to an asset other than the selected one needs no refresh, since the inspector is
      // not showing it.
      if (explorer.selection && *explorer.selection == c->id) explorer.refresh_record();
    } else if (auto* b = std::get_if<asset_slot::DefineUpdate::ShowBody>(&u.v)) {
      explorer.inspect_by_id(b->id, b->token, std::move(b->body));
    }
  }
  if (!updates.empty()) dirty = true;
}

// ---- adopt --------------------------------------------------------------------------

void DefineSection::adopt_prepared(PreparedDefine prepared) {
  // The values a adoption replaces are as large as the graph; with a pool
  // they die on its retire thread, not in this frame.
  explorer_core::Graph old_graph = std::move(explorer.graph);
  // The old graph was moved out first, so a refusal can put it back and a success can hand it to
  // the retire thread.
  if (!explorer.adopt(std::move(prepared.derivation))) {
    explorer.graph = std::move(old_graph);
    // The rest (kinds, titles, the retained graph) was read against
    // another table: none of it is installed.
    explorer.set_listing(explorer::ListingState::failed(std::string(kPreparedElsewhere)));
    dirty = true;
    return;
  }
  ++adopted_;
  KindOf old_kinds = std::exchange(kind_of_, std::move(prepared.kind_of));
  asset_slot::TitleIndex old_titles = slot_->set_title_index(std::move(prepared.title_index));
  std::shared_ptr<const explorer_core::Graph> old_retained;
  // A re-preparation brings no retained graph, and the one already held must then stay for the
  // next LiveAgain.
  if (prepared.retained_graph) old_retained = std::exchange(retained_graph_, std::move(prepared.retained_graph));
  if (pool_) {
    ui_shell::retire_value(*pool_, std::move(old_graph));
    ui_shell::retire_value(*pool_, std::move(old_kinds));
    ui_shell::retire_value(*pool_, std::move(old_titles));
    if (old_retained) ui_shell::retire_value(*pool_, std::move(old_retained));
  }
  // Comes after the retained graph is installed, because LiveAgain derives from it. The repeat is
  // made with `editing` false, so its own adoption cannot start another, even without a pool where
  // this call nests.
  if (prepared.editing && !slot_->editing_available() && !pending_job_) start_re_preparation();
  apply();
}

// ---- actions ------------------------------------------------------------------------

void DefineSection::preview(std::optional<std::uint64_t> version, const std::string& id, std::uint64_t token) {
  // Sources are tried in order: the slot, the live shell's tools, the built-in documents, then a
  // notice. Each answer carries the caller's `token` on unchanged.
  if (slot_->is_known(id)) {
    slot_->preview(id, version, token);  // the body arrives as ShowBody
    return;
  }
  if (asset_slot::ExplorerPort* shell = slot_->live()) {
    if (std::optional<tavrin_explorer::ToolDetails> tool = shell->tool_details(id)) {
      explorer.inspect_by_id(id, token, tool_subject(*tool));
      return;
    }
  }
  if (std::optional<std::string_view> text = explorer_core::catalogue::document_text(id)) {
    explorer_core::PayloadKind payload = explorer_core::PayloadKind::PlainText;
    // An id without a kind, or a kind index beyond the list, falls back to plain text instead of
    // reading out of range.
    if (const auto k = kind_of_.find(id); k != kind_of_.end() && k->second < kind_payloads_.size()) {
      payload = kind_payloads_[k->second];
    }
    explorer.inspect_by_id(id, token, body_of_payload(payload, std::string(*text)));
    return;
  }
  explorer.inspect_by_id(id, token, notice(id.starts_with("tool/") ? kToolNotice : kNoPreview));
}

void DefineSection::share(const std::string& id) {
  const KindView* kind = nullptr;
  if (const auto k = kind_of_.find(id); k != kind_of_.end() && k->second < kind_views_.size()) {
    kind = &kind_views_[k->second];
  }
  std::optional<std::string> target = slot_->share_target(id);
  // Both parts are required: the request takes its key, display name and icon from the kind, and
  // `target` is dereferenced below.
  if (kind == nullptr || !target) {
    say(fmt::format("[studio] share on {}: not a shareable asset (a tool, or the world has not landed)",
                    base::debug_quote(id)));
    return;
  }
  // The id serves as the title when the shown graph has no node for it.
  std::string title = id;
  if (const auto index = explorer.graph.node_index(id)) {
    if (const explorer_core::AssetNode* n = explorer.graph.resolve(*index)) title = n->title;
  }
  // The outbox is held only for this one statement; everything slower, such as the title lookup,
  // is done before it.
  outbox_->hold()->push_back(
      {StudioRequest::ShareAsset{kind->key, std::move(*target), std::move(title), kind->display, kind->icon}});
}

void DefineSection::apply() {
  // Runs until the explorer has no action left, so an action queued while another is being handled
  // is also taken in this call.
  while (std::optional<explorer::ExplorerAction> action = explorer.take_action()) {
    if (auto* r = std::get_if<explorer::RecordRequest>(&*action)) {
      preview(r->version, r->node, r->generation);
    } else if (auto* v = std::get_if<explorer::VersionChosen>(&*action)) {
      // The explorer keeps the pick itself.
      say(fmt::format("[studio] version v{} on {}", v->version, base::log_safe(v->node, 200)));
    } else if (auto* n = std::get_if<explorer::NodeCommand>(&*action)) {
      // Edit and view need an asset the slot knows; otherwise they end in the log line below, as
      // does an unrecognised command. Share is passed on regardless, because `share` makes its own
      // checks.
      const bool known = slot_->is_known(n->node);
      if (n->command == "edit" && known) {
        slot_->open_edit(n->node);
      } else if (n->command == "view" && known) {
        slot_->open_view(n->node, explorer.shown_version);
      } else if (n->command == "share") {
        share(n->node);
      } else {
        say(fmt::format("[studio] action {} -> Node({}) -- the store holds no body for it (a tool, or an id the "
                        "world never listed)",
                        base::debug_quote(n->command), base::debug_quote(n->node)));
      }
    } else if (auto* f = std::get_if<explorer::FolderCommand>(&*action)) {
      say(fmt::format("[studio] action {} -> Folder({}) -- the store holds no body for it (a tool, or an id the "
                      "world never listed)",
                      base::debug_quote(f->command), base::debug_quote(f->key)));
    }
  }
  // Set even when no action was waiting, so each call asks for a repaint.
  dirty = true;
}

}  // namespace studio
