// The control host: request handling, the unasked change reports, the tour.
//
// Sections:
//   1. Request rendering and issuing
//   2. The tour's start and tick
//   3. The step: requests
//   4. The step: change reports
//   5. The slot pump's share
//   6. Events in words
#include "control-host/control_host.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/debug.hpp"
#include "document-host/log.hpp"
#include "perf/perf.hpp"

namespace control_host {

using document_host::eprint;

// ---- 1. Request rendering and issuing -------------------------------------------------

RequestId ControlHost::issue(ControlRequest request) {
  // Incremented before use, so the value next_id_ starts with is itself never handed out. The id
  // ties the later answer to this request.
  next_id_ += 1;
  const RequestId id{next_id_};
  requests_.emplace_back(id, std::move(request));
  return id;
}

// ---- 2. The tour's start and tick ---------------------------------------------------------

void ControlHost::start_tour() {
  eprint(fmt::format("[control] script: list -> describe -> select -> focus each pane -> clear (paced {}ms)",
                     kTourPaceMs));
  // Makes the first scripted request due at once, whatever time the first tick brings.
  next_due_ms_ = 0;
  const RequestId id = issue(ControlRequest{ControlRequest::ListDashboards{}});
  // Only the listing can be issued now. What follows depends on its answer, so handle() recognises
  // this id and moves the tour on from there.
  tour_ = AwaitingList{id};
  eprint(fmt::format("[control] script issued {}: ListDashboards", id.debug()));
}

void ControlHost::tick(std::uint64_t now_ms) {
  // At most one request leaves per tick. The next due time counts from this tick and not from the
  // planned time, so a late tick delays the rest of the script instead of causing a burst.
  if (auto* run = std::get_if<Running>(&tour_); run && now_ms >= next_due_ms_ && !run->script.empty()) {
    ControlRequest req = std::move(run->script.front());
    run->script.pop_front();
    // Taken before the request is moved into the queue, for the log line after it.
    const std::string text = req.debug();
    const RequestId id = issue(std::move(req));
    eprint(fmt::format("[control] script issued {}: {}", id.debug(), text));
    next_due_ms_ = now_ms + kTourPaceMs;
    if (run->script.empty()) {
      // The tour counts as over once its last request is issued, before that request is handled.
      tour_ = Idle{};
      eprint("[control] script complete");
    }
  }
  // Events reach the outbox only here, which is why run_at() ticks before it takes the outbox.
  for (ControlEvent& e : pending_) outbox_.push_back(std::move(e));
  pending_.clear();
}

void ControlHost::reject(RequestId id, ControlError reason) {
  // While a tour is under way, any refused request ends it, including one the tour did not issue.
  if (!std::holds_alternative<Idle>(tour_)) {
    eprint(fmt::format("[control] script ABORTED: {} rejected ({}) -- clearing focus + overlay", id.debug(),
                       document_host::debug(reason)));
    tour_ = Idle{};
    // The tour may have left a pane lit and the overlay on. Both requests join the queue that
    // step() is still draining, so they are carried out in the same step.
    issue(ControlRequest{ControlRequest::ClearFocus{}});
    issue(ControlRequest{ControlRequest::SetPathOverlay{false}});
  }
  answer(ControlEvent{ControlEvent::Rejected{id, reason}});
}

// ---- 3. The step: requests ------------------------------------------------------------------

bool ControlHost::step(const ControlContext& ctx) {
  // Noted before the queue is drained, since afterwards it is empty either way.
  const bool had = !requests_.empty();
  // Handling a request can add others, and the loop takes those too. A tour's listing, its
  // Describe and the building of its script therefore all happen in one step.
  while (!requests_.empty()) {
    // Moved out and popped before handling, because handle() may append to the queue.
    auto [id, req] = std::move(requests_.front());
    requests_.pop_front();
    handle(ctx, id, req);
  }
  // Runs after the requests, so that it sees their combined result, and also without any, so that
  // changes made in the viewers themselves are reported.
  report_changes(ctx);
  return had;
}

namespace {
void clear_all(const ControlContext& ctx) {
  for (std::size_t w = 0; w < ctx.window_count(); ++w) {
    if (ViewerPort* v = ctx.window(w)) v->clear_focus();
  }
}
}  // namespace

// Tries the request kinds in turn and returns from the branch that matches. A refusal goes through
// reject(), which also ends a running tour.
void ControlHost::handle(const ControlContext& ctx, RequestId id, const ControlRequest& req) {
  using R = ControlRequest;
  if (std::holds_alternative<R::ListDashboards>(req.v)) {
    std::vector<DashboardInfo> list = list_dashboards(ctx);
    // The id check keeps a listing asked for by someone else from advancing the tour.
    if (auto* await = std::get_if<AwaitingList>(&tour_); await && await->id == id) {
      if (list.empty()) {
        eprint("[control] script: nothing open to tour -- done");
        tour_ = Idle{};
      } else {
        // The selected dashboard is toured, or the first one when none is selected.
        const DashboardInfo* pick = &list.front();
        for (const DashboardInfo& d : list) {
          if (d.selected) {
            pick = &d;
            break;
          }
        }
        // The document id is preferred because a name shared by two open dashboards would be
        // refused as ambiguous.
        DashboardRef ref = pick->doc_id ? DashboardRef{DashboardRef::Doc{*pick->doc_id}} : DashboardRef::name(pick->name);
        const std::string text = ref.debug();
        const RequestId did = issue(ControlRequest{R::Describe{ref}});
        // `ref` was copied into the request above and is moved only here, since the script built
        // later needs it again.
        tour_ = AwaitingDescribe{std::move(ref), did};
        eprint(fmt::format("[control] script issued {}: Describe({})", did.debug(), text));
      }
    }
    // `pick` points into `list`, so the list is moved out only after the tour has used it.
    answer(ControlEvent{ControlEvent::Listed{id, std::move(list)}});
    return;
  }
  const auto open = open_dashboards(ctx);
  if (const auto* r = std::get_if<R::Describe>(&req.v)) {
    auto at = resolve_dashboard(open, r->dashboard, ctx.known_ids);
    if (!at) return reject(id, at.error());
    DashboardDescription desc = describe(ctx, open, *at);
    if (auto* await = std::get_if<AwaitingDescribe>(&tour_); await && await->id == id) {
      // For two panes the script has six requests: select, overlay on, two focuses, clear, overlay
      // off. tick() then issues them one at a time.
      Running run;
      run.script.push_back(ControlRequest{R::SelectDashboard{await->dashboard}});
      run.script.push_back(ControlRequest{R::SetPathOverlay{true}});
      for (const PaneInfo& p : desc.panes) {
        run.script.push_back(ControlRequest{R::Focus{Address{await->dashboard, p.path, std::nullopt}}});
      }
      run.script.push_back(ControlRequest{R::ClearFocus{}});
      run.script.push_back(ControlRequest{R::SetPathOverlay{false}});
      eprint(fmt::format("[control] script: '{}' described -- {} pane(s) to tour", base::log_safe(desc.dashboard.name),
                         desc.panes.size()));
      // `await` points into tour_, so this assignment has to follow the last use of
      // await->dashboard.
      tour_ = std::move(run);
    }
    answer(ControlEvent{ControlEvent::Described{id, std::move(desc)}});
    return;
  }
  if (const auto* r = std::get_if<R::SelectDashboard>(&req.v)) {
    auto at = resolve_dashboard(open, r->dashboard, ctx.known_ids);
    if (!at) return reject(id, at.error());
    // A dashboard of another root window is acknowledged and left alone.
    if (at->window == 0 && selected_position(ctx) != at->index) {
      // Selecting what is already selected skips this, so the request does not put out a lit pane
      // in that case.
      clear_all(ctx);
      ctx.main->select_by_id(ctx.main->dashboards().at(at->index).id);
    }
    answer(ControlEvent{ControlEvent::Ack{id}});
    return;
  }
  if (const auto* r = std::get_if<R::Focus>(&req.v)) return on_focus(ctx, id, r->address);
  if (std::holds_alternative<R::ClearFocus>(req.v)) {
    clear_all(ctx);
    answer(ControlEvent{ControlEvent::Ack{id}});
    return;
  }
  if (const auto* r = std::get_if<R::CycleFocus>(&req.v)) {
    // Cycling works in the main window only and needs a dashboard selected and open flat there.
    if (!selected_position(ctx)) return reject(id, ControlError::NotOpen);
    if (!ctx.main->focus_pane(r->step)) return reject(id, ControlError::Unaddressable);
    // Done after focus_pane() has succeeded, so a refused request leaves the lit panes of the
    // other windows as they were.
    for (ViewerPort* v : ctx.others) {
      if (v != nullptr) v->clear_focus();
    }
    answer(ControlEvent{ControlEvent::Ack{id}});
    return;
  }
  // The remaining kind. std::get throws if the variant holds something else, so a new request kind
  // needs its own branch above.
  const auto& overlay = std::get<R::SetPathOverlay>(req.v);
  ctx.main->set_path_overlay(overlay.on);
  answer(ControlEvent{ControlEvent::Ack{id}});
}

// Settles on a pane path first, then on the leaf at that path, and then lights that leaf while
// clearing every other window. A component's instance id takes precedence over the pane in the
// address.
void ControlHost::on_focus(const ControlContext& ctx, RequestId id, const Address& address) {
  const auto open = open_dashboards(ctx);
  auto at = resolve_dashboard(open, address.dashboard, ctx.known_ids);
  if (!at) return reject(id, at.error());
  const std::vector<PaneInfo> panes = describe_panes(ctx, at->window, at->index);
  std::optional<std::string> target;
  // Without this test an empty component would equal the empty instance_id of a tab that has none.
  if (address.component) {
    for (const PaneInfo& p : panes) {
      for (const ComponentInfo& c : p.components) {
        if (c.instance_id == address.component) {
          target = p.path.text();
          break;
        }
      }
      if (target) break;
    }
  }
  if (!target) {
    // Reached without a component in the address, or with one that no pane holds. In the second
    // case a given pane still serves as the fallback.
    if (address.pane) {
      for (const PaneInfo& p : panes) {
        if (p.path == *address.pane) target = p.path.text();
      }
      if (!target) return reject(id, ControlError::NotFound);
    } else {
      // An address with neither part names a whole dashboard, which is no single pane to light.
      return reject(id, address.component ? ControlError::NotFound : ControlError::Unaddressable);
    }
  }
  ViewerPort* viewer = ctx.window(at->window);
  const std::uint64_t dash = viewer->dashboards().at(at->index).id;
  if (at->window == 0 && selected_position(ctx) != at->index) ctx.main->select_by_id(dash);
  std::optional<std::uint64_t> leaf;
  // The pane records carry only paths, while focus_leaf() takes a leaf id, so the path is looked
  // up among the viewer's leaves.
  if (auto leaves = viewer->leaves(dash)) {
    for (const ViewerLeaf& l : *leaves) {
      if (l.path == *target) {
        leaf = l.leaf;
        break;
      }
    }
  }
  if (!leaf) return reject(id, ControlError::NotFound);
  for (std::size_t w = 0; w < ctx.window_count(); ++w) {
    ViewerPort* v = ctx.window(w);
    if (v == nullptr) continue;
    if (w == at->window) {
      v->focus_leaf(dash, *leaf);
    } else {
      // At most one window should show a lit pane, so lighting one here clears the others.
      v->clear_focus();
    }
  }
  answer(ControlEvent{ControlEvent::Ack{id}});
}

// ---- 4. The step: change reports ---------------------------------------------------------------

void ControlHost::report_changes(const ControlContext& ctx) {
  if (ctx.main == nullptr) return;
  const auto sel = selected_position(ctx);
  const auto open = open_dashboards(ctx);
  // Selected dashboard.
  bool check = true;
  std::optional<DashboardRef> ref;
  if (sel) {
    const std::uint64_t d = ctx.main->dashboards().at(*sel).id;
    // The same content id ends the check, so a dashboard that gains a document id while selected
    // is not reported again.
    if (last_selected_ == d) {
      check = false;
    } else {
      last_selected_ = d;
      for (const OpenDashboard& o : open) {
        if (o.window == 0 && o.index == *sel) ref = reference_of(o);
      }
    }
  } else if (!last_selected_) {
    check = false;
  } else {
    last_selected_.reset();
  }
  // Two content ids can share one reference, for example two dashboards without a document id and
  // with the same name. Going from one to the other reports nothing. After a deselection `ref` is
  // empty, which is reported as no selection.
  if (check && ref != reported_dashboard_) {
    reported_dashboard_ = ref;
    answer(ControlEvent{ControlEvent::DashboardSelected{ref}});
  }

  // Lit pane.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> lit;
  // The first window with a lit pane decides, the main one being asked first.
  for (std::size_t w = 0; w < ctx.window_count() && !lit; ++w) {
    if (const ViewerPort* v = ctx.window(w)) lit = v->focused_dashboard();
  }
  // Ends the common case, where nothing changed, before any leaf list is fetched or path parsed.
  if (lit == last_lit_) return;
  last_lit_ = lit;
  std::optional<Address> focus;
  // A second pass, because the lit pane found first may have no usable address. Such a window is
  // passed over and the next one is tried.
  for (std::size_t w = 0; w < ctx.window_count() && !focus; ++w) {
    const ViewerPort* v = ctx.window(w);
    if (v == nullptr) continue;
    auto here = v->focused_dashboard();
    if (!here) continue;
    const OpenDashboard* od = nullptr;
    for (const OpenDashboard& o : open) {
      if (o.window == w && o.id == here->first) {
        od = &o;
        break;
      }
    }
    if (od == nullptr) continue;
    std::optional<std::string> path;
    if (auto leaves = v->leaves(here->first)) {
      for (const ViewerLeaf& l : *leaves) {
        if (l.leaf == here->second) path = l.path;
      }
    }
    if (!path) {
      eprint("[control] a lit spotlight's leaf has no path -- unreported this frame");
      continue;
    }
    auto parsed = PanePath::parse(*path);
    if (!parsed) continue;
    focus = Address{reference_of(*od), *parsed, std::nullopt};
  }
  if (focus) {
    // A different dashboard and leaf pair can still give the same address, and is then not
    // reported twice.
    if (focus != reported_focus_) {
      reported_focus_ = focus;
      answer(ControlEvent{ControlEvent::FocusChanged{focus}});
    }
  } else if (reported_focus_) {
    reported_focus_.reset();
    answer(ControlEvent{ControlEvent::FocusChanged{std::nullopt}});
  }
}

// ---- 5. The slot pump's share -------------------------------------------------------------------

PumpOutcome ControlPump::run(ControlHost& host, const ControlContext& ctx) {
  const auto now = std::chrono::steady_clock::now();
  // The clock starts with the first run, so the host is given elapsed time beginning at 0.
  if (!start_) start_ = now;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *start_).count();
  // Clamped before the cast, since -1 would turn into a huge unsigned time.
  return run_at(host, ctx, static_cast<std::uint64_t>(ms < 0 ? 0 : ms));
}

PumpOutcome ControlPump::run_at(ControlHost& host, const ControlContext& ctx, std::uint64_t elapsed_ms) {
  // The order matters: step() produces the answers, tick() moves them to the outbox, and only then
  // is the outbox taken. A request that tick() issues waits for the next run.
  const bool stepped = host.step(ctx);
  host.tick(elapsed_ms);
  const std::vector<ControlEvent> events = host.take_outbox();
  if (!events.empty()) {
    // Listed after the step, so the sentences use the names as they are now, and only when there
    // is something to word.
    const std::vector<OpenDashboard> open = open_dashboards(ctx);
    for (const ControlEvent& e : events) eprint(fmt::format("[control] event: {}", event_sentence(e, open)));
  }
  PumpOutcome out;
  if (stepped || !events.empty()) {
    out.redraw = true;
    out.live = true;
  } else {
    // With nothing handled and nothing to tell, a busy host still keeps the pump live but asks for
    // no redraw.
    out.live = host.busy();
  }
  if (out.live && perf::enabled()) perf::count("live.control", 1);
  return out;
}

// ---- 6. Events in words ---------------------------------------------------------------------------

namespace {

// A dashboard as the user knows it: its name in quotes where an open one
// carries the document id, else the id itself.
std::string dashboard_words(const DashboardRef& ref, const std::vector<OpenDashboard>& open) {
  // A name is quoted as the reference carries it, without looking whether such a dashboard is
  // still open.
  if (const auto* n = std::get_if<DashboardRef::Name>(&ref.v)) return base::debug_quote(n->name);
  const std::string& id = std::get<DashboardRef::Doc>(ref.v).id.text;
  for (const OpenDashboard& d : open) {
    if (d.doc_id && d.doc_id->text == id) return base::debug_quote(d.name);
  }
  return fmt::format("the dashboard {}", base::log_safe(id, 200));
}

std::string_view refusal_words(ControlError e) {
  // There is no default case, so a compiler can warn when an enumerator is added. The return after
  // the switch covers values outside the enumeration.
  switch (e) {
    case ControlError::NotFound: return "what it names is not open here";
    case ControlError::NotOpen: return "the dashboard it names is not open";
    case ControlError::Ambiguous: return "more than one open dashboard has that name";
    case ControlError::Unaddressable: return "there is no single pane to light there";
    case ControlError::Busy: return "the control host is busy";
  }
  return "what it names is not open here";
}

std::string pane_words(const std::optional<document_host::PanePath>& pane) {
  if (!pane) return "the whole dashboard";
  // An empty path is the root of the split tree, which would otherwise read as "pane " with
  // nothing after it.
  if (pane->text().empty()) return "the root pane";
  return fmt::format("pane {}", pane->text());
}

}  // namespace

// std::visit needs an overload in Visit for each kind of event, so a new kind does not compile
// until it has a sentence. `open` is held by reference, which is enough as the visitor does not
// outlive the call.
std::string event_sentence(const ControlEvent& e, const std::vector<OpenDashboard>& open) {
  using E = ControlEvent;
  struct Visit {
    const std::vector<OpenDashboard>& open;
    std::string operator()(const E::Ack& a) const { return fmt::format("request {} carried out", a.id.value); }
    std::string operator()(const E::Rejected& r) const {
      return fmt::format("request {} refused: {}", r.id.value, refusal_words(r.reason));
    }
    std::string operator()(const E::Listed& l) const {
      std::vector<std::string> names;
      names.reserve(l.dashboards.size());
      for (const DashboardInfo& d : l.dashboards)
        names.push_back(base::debug_quote(d.name) + (d.selected ? " (selected)" : ""));
      if (names.empty()) return fmt::format("request {} listed no open dashboard", l.id.value);
      return fmt::format("request {} listed {} open dashboard(s): {}", l.id.value, names.size(),
                         fmt::join(names, ", "));
    }
    std::string operator()(const E::Described& d) const {
      return fmt::format("request {} described {}: {} pane(s)", d.id.value,
                         base::debug_quote(d.description.dashboard.name), d.description.panes.size());
    }
    std::string operator()(const E::FocusChanged& f) const {
      if (!f.focus) return "no pane is lit any more";
      const std::string where = fmt::format("{} of {}", pane_words(f.focus->pane), dashboard_words(f.focus->dashboard, open));
      // Names the component inside its pane, as in: component "A" in pane a of "Sales" is lit.
      if (f.focus->component) return fmt::format("component {} in {} is lit", base::debug_quote(*f.focus->component), where);
      return fmt::format("{} is lit", where);
    }
    std::string operator()(const E::DashboardSelected& s) const {
      if (!s.dashboard) return "no dashboard is selected any more";
      return fmt::format("{} is selected", dashboard_words(*s.dashboard, open));
    }
  };
  return std::visit(Visit{open}, e.v);
}

}  // namespace control_host
