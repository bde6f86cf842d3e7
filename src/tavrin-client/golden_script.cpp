// Sections: ticks and acts | frames | the PNG | steps | read-back | the
// shell's view of the run
#include "tavrin-client/golden_script.hpp"

#include <fmt/format.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app-loop/executor_adapter.hpp"
#include "access-pane/share_dialog.hpp"
#include "base/debug.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard/viewer.hpp"
#include "hub-slot/hub_window.hpp"
#include "document-host/deck/asset_editor_body.hpp"
#include "document-host/deck/editor_window.hpp"
#include "inspector-window/inspector_window.hpp"
#include "studio/row_pick.hpp"
#include "studio/studio.hpp"
#include "wire-slot/wire_slot.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/gallery.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/editor_host.hpp"
#include "tavrin-client/inspector_host.hpp"
#include "tavrin-client/root_lookup.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/logging.hpp"

namespace tavrin_client {

namespace {

void line(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

std::string grid_text(std::optional<std::uint64_t> grid) {
  return grid ? fmt::format("grid step {}", *grid) : std::string("grid step -");
}

std::string_view scene_name(const GoldenRun& run) { return golden_scenes()[run.scene].name; }

// Set when a run ends without its capture written; read once the loop ended.
bool& capture_failed() {
  static bool failed = false;
  return failed;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ticks and acts

namespace golden {

GoldenStep finish(GoldenRun& run, std::optional<std::uint64_t> grid) {
  run.state.value = GoldenState::Done{};
  run.capture_requested = true;
  line(fmt::format("[golden] {}: dumping at tick {}, {}", scene_name(run), run.ticks, grid_text(grid)));
  return GoldenStep{GoldenStep::Kind::Dump, 0, {}};
}

GoldenStep advance(GoldenRun& run, std::uint64_t act, std::optional<std::uint64_t> grid) {
  run.quiet = 0;
  run.quiet_start.reset();
  const GoldenScene& scene = golden_scenes()[run.scene];
  std::uint64_t acts = 0;
  while (acts < std::size(scene.acts) && scene.acts[acts] != GoldenStep::Kind::None) ++acts;
  auto running = [&] {
    run.state.value = GoldenState::Running{0};
    GoldenStep step{scene.running_step, 0, {}};
    line(fmt::format("[golden] {}: settled at tick {}, {}, running {} for {} frame(s)", scene.name, run.ticks,
                     grid_text(grid), step.text(), scene.running_frames));
    return step;
  };
  if (scene.running && acts == 0) return running();
  if (act < acts) {
    run.state.value = GoldenState::Settling{act + 1};
    GoldenStep step{scene.acts[act], scene.acts[act] == GoldenStep::Kind::Deck ? scene.deck_slide : 0, {}};
    line(fmt::format("[golden] {}: settled at tick {}, {}, act {} = {}", scene.name, run.ticks, grid_text(grid),
                     act + 1, step.text()));
    return step;
  }
  if (scene.running) return running();
  if (run.hold != 0 && !std::holds_alternative<GoldenState::Holding>(run.state.value)) {
    run.state.value = GoldenState::Holding{run.hold};
    line(fmt::format("[golden] {}: settled at tick {}, {}, holding {} frame(s) before the dump", scene.name,
                     run.ticks, grid_text(grid), run.hold));
    return GoldenStep{};
  }
  return finish(run, grid);
}

GoldenStep tick(GoldenRun& run, const GoldenReport& report, Instant now, std::optional<std::uint64_t> grid) {
  // 1-2
  run.deadline = now + run.step;
  ++run.ticks;
  // 3-4
  if (std::holds_alternative<GoldenState::Done>(run.state.value)) {
    if (run.capture_held && !run.readback_sent && run.ticks > kTimeoutTicks)
      return GoldenStep::fail("the capture's cards and panes were never made (TIMEOUT_TICKS)");
    return GoldenStep{};
  }
  if (run.ticks > kTimeoutTicks) {
    run.state.value = GoldenState::Done{};
    return GoldenStep::fail("the run never settled (TIMEOUT_TICKS)");
  }
  // 5
  const bool changed = (run.previous_revision && *run.previous_revision != report.revision) ||
                       (run.previous_activity && *run.previous_activity != report.activity);
  run.previous_revision = report.revision;
  run.previous_activity = report.activity;
  // 6
  const bool quiet = report.content_pending == 0 && report.cuts_pending == 0 && !report.viewer_dirty &&
                     !report.app_busy && !report.animating && !report.dashboard_busy && !changed;
  bool settled = false;
  if (quiet) {
    const bool first = run.quiet == 0;
    ++run.quiet;
    if (first) {
      run.quiet_start = now;
    } else if (run.quiet >= kSettleTicks && run.quiet_start) {
      const auto since = now - *run.quiet_start;
      const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
      const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
      const float elapsed = static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
      settled = elapsed >= run.settle_seconds;
    }
  } else {
    run.quiet = 0;
    run.quiet_start.reset();
  }
  // 7
  if (run.ticks % 120 == 0) {
    // What kept the tick from being quiet, so a run that never settles says why.
    std::string busy;
    auto why = [&busy](bool on, std::string_view what) {
      if (!on) return;
      if (!busy.empty()) busy += ' ';
      busy += what;
    };
    why(report.content_pending != 0, "content");
    why(report.cuts_pending != 0, "cuts");
    why(report.viewer_dirty, "viewer");
    why(report.app_busy, "services");
    why(report.animating, "animating");
    why(report.dashboard_busy, "dashboard");
    why(changed, "changed");
    std::string waits;
    if (report.awaiting_present) waits += ", awaiting a present";
    if (report.frames_refused) waits += ", frames refused by the render side";
    line(fmt::format("[golden] {} tick {}: {}, quiet {} tick(s), revision {} activity {}, {} dashboard(s){}{}{}",
                     scene_name(run), run.ticks, run.state.text(), run.quiet, report.revision, report.activity,
                     report.dashboards, busy.empty() ? "" : ", busy: ", busy, waits));
  }
  // 8
  if (std::holds_alternative<GoldenState::Boot>(run.state.value)) {
    if (run.ticks >= 60 && report.dashboards != 0 && settled) return advance(run, 0, grid);
    return GoldenStep{};
  }
  if (const auto* s = std::get_if<GoldenState::Settling>(&run.state.value)) {
    if (settled) return advance(run, s->acts, grid);
  }
  return GoldenStep{};
}

// ---------------------------------------------------------------------------
// Frames

GoldenStep on_frame(GoldenRun& run, std::optional<std::uint64_t> grid) {
  if (auto* r = std::get_if<GoldenState::Running>(&run.state.value)) {
    if (r->frames + 1 < golden_scenes()[run.scene].running_frames) {
      ++r->frames;
      return GoldenStep{};
    }
    return finish(run, grid);
  }
  if (auto* h = std::get_if<GoldenState::Holding>(&run.state.value)) {
    if (h->frames_left >= 2) {
      --h->frames_left;
      return GoldenStep{};
    }
    return finish(run, grid);
  }
  return GoldenStep{};
}

// ---------------------------------------------------------------------------
// The PNG

std::optional<std::string> write_png(const std::string& path, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t row_pitch, bool bgra, std::span<const std::uint8_t> bytes) {
  if (width == 0 || height == 0) return std::string("an empty frame");
  const std::uint64_t row_bytes = std::uint64_t{width} * 4;
  if (row_pitch < row_bytes) return fmt::format("rows of {} bytes hold no {} pixels", row_pitch, width);
  const std::uint64_t need = std::uint64_t{height - 1} * row_pitch + row_bytes;
  if (bytes.size() < need) return fmt::format("{} bytes read back, {} needed", bytes.size(), need);
  std::vector<std::uint8_t> rgba(row_bytes * height);
  for (std::uint32_t r = 0; r < height; ++r) {
    const std::uint8_t* src = bytes.data() + std::uint64_t{r} * row_pitch;
    std::uint8_t* dst = rgba.data() + std::uint64_t{r} * row_bytes;
    for (std::uint32_t c = 0; c < width; ++c) {
      const std::uint8_t* p = src + 4 * c;
      dst[4 * c + 0] = bgra ? p[2] : p[0];
      dst[4 * c + 1] = p[1];
      dst[4 * c + 2] = bgra ? p[0] : p[2];
      dst[4 * c + 3] = 255;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), static_cast<png_int_32>(row_bytes), nullptr)) {
    std::string why = image.message[0] ? std::string(image.message) : std::string("the encoder failed");
    png_image_free(&image);
    return why;
  }
  return std::nullopt;
}

std::string record_line(const dashboard::ScriptRecord& r) {
  const std::string title = base::log_safe(r.title, 120);
  if (!r.recorded) return fmt::format("[golden]   record '{}': none", title);
  return fmt::format("[golden]   record '{}': {} glyphs, {} rects, {} opaque, {} quads", title, r.glyphs, r.rects,
                     r.opaque, r.quads);
}

bool clock_steps(const GoldenRun& run) { return (!run.readback_sent && !run.capture_held) || run.captured; }

GoldenReport report_of(const ui_shell::SettleProbe& p) {
  GoldenReport r;
  r.content_pending = p.pane_probes;
  r.cuts_pending = p.cut_backlog;
  r.revision = p.fingerprint;
  r.activity = p.render_count;
  r.dashboards = p.dashboards;
  r.viewer_dirty = p.dirty_unsettled;
  r.app_busy = p.services_busy;
  r.animating = p.owed;
  r.dashboard_busy = p.render_pending;
  r.awaiting_present = p.awaiting_present;
  r.frames_refused = p.frames_refused;
  return r;
}

}  // namespace golden

// ---------------------------------------------------------------------------
// Steps

namespace {

[[noreturn]] void fail_step(const std::string& why) { fatal_exit(3, fmt::format("[golden] FAILED: {}", why)); }

// The event the event-inspector scene presses: the first message of the
// mock's direct conversation the Hub slide shows at start.
constexpr std::uint64_t kInspectedEvent = 172;
// The mock's commentary-runs channel and its last event, the positions
// snapshot its runs read (a system-data event).
constexpr std::uint64_t kRunsChannel = 102;
constexpr std::uint64_t kSnapshotEvent = 115;

// The first listed feed that publishes (not a signal, with a view).
const wire::WireSchedule* first_published_feed(const wire_slot::WireSlot& slot) {
  for (const wire::WireSchedule& r : slot.model().rows)
    if (!r.is_signal && r.spec) return &r;
  return nullptr;
}

// A secondary window's capture is asked for: its window is damaged after
// every main frame until its frame sends the read-back.
void damage_captured_window(ui_shell::App& app, const GoldenRun& run) {
  if (!run.capture_requested || run.captured || run.readback_sent) return;
  switch (golden_scenes()[run.scene].captured_window) {
    case GoldenScene::Window::Inspector:
      if (app.inspector) app.inspector->push_reason("damage");
      break;
    case GoldenScene::Window::Editor:
      if (app.editor) app.editor->push_reason("damage");
      break;
    case GoldenScene::Window::Main: break;
  }
}

// Whether the main window still makes what its current frame shows: a
// shown card that waits for its new recording, or for the cut of one (not
// yet sent to the workers, or not yet back), a pane's content on its way.
bool capture_owes_work(ui_shell::App& app) {
  RootDashboards* main = main_dashboards(app);
  if (main == nullptr) return false;
  const dashboard::Viewer& v = main->viewer();
  for (std::size_t i = 0; i < v.dashboards.size(); ++i) {
    const dashboard::DashboardEntry& e = v.dashboards[i];
    if (e.content && e.content->has_pending()) return true;
    if (i >= v.cards.size()) continue;
    const dashboard::CardRecord& c = v.cards[i];
    if (c.pending || c.cut_in_flight != 0 || (e.dirty && !c.hidden && !v.change_waits(i))) return true;
  }
  return false;
}

}  // namespace

void golden_step_input(ui_shell::App& app, const GoldenStep& step) {
  using K = GoldenStep::Kind;
  if (!app.init || !app.hooks || app.roots.empty()) return;
  // A running or held run counts frames of the main window, and the fixed
  // clock steps once per root frame: the frame tick asks for a frame every
  // tick meanwhile, or an animation drawn on the render side alone (the
  // cylinder's spin) would never reach its frame count.
  ClientApp& c = client(app, "golden step");
  if (c.golden) {
    const auto& state = c.golden->state.value;
    app.roots[0].golden_redraw = std::holds_alternative<GoldenState::Running>(state) ||
                                 std::holds_alternative<GoldenState::Holding>(state) || c.golden->capture_held;
  }
  if (c.golden) damage_captured_window(app, *c.golden);
  // A scene that saved a new dashboard answers the name question with the
  // name it proposes, as soon as the question shows.
  if (c.golden && c.golden->answer_prompt) {
    ClientRoot* first = client_root(app.roots[0]);
    if (first != nullptr && first->prompt.open) {
      first->prompt.submit();
      ++first->chrome_revision;
      c.golden->answer_prompt = false;
    }
  }
  if (step.kind == K::None) return;
  if (step.kind == K::Fail) fail_step(step.failure);
  RootDashboards* main = main_dashboards(app);
  ClientRoot* root = client_root(app.roots[0]);
  bool dirty = false;
  switch (step.kind) {
    case K::SelectFirst:
      if (!main || main->viewer().dashboards.empty()) fail_step("flat found no dashboard to select");
      main->viewer().select(0);
      dirty = true;
      break;
    case K::Deselect:
      if (main) main->viewer().close_flat(main->ctx());
      dirty = true;
      break;
    case K::AutoRotate:
      if (main) main->viewer().auto_rotate = true;
      dirty = true;
      break;
    case K::FlipNext:
      if (!main || !main->viewer().focus_state()) fail_step("flip found no settled flat selection to flip from");
      main->viewer().cycle_selection(1, main->ctx());
      dirty = true;
      break;
    case K::LatchFirstPanel: {
      if (!main || !main->viewer().focus_state()) fail_step("flat-focus found no settled flat selection to press in");
      dashboard::Viewer& v = main->viewer();
      const float scale = app.roots[0].window ? static_cast<float>(app.roots[0].window->scale_factor()) : 1.0f;
      if (!v.selected || *v.selected >= v.dashboards.size()) fail_step("flat-focus found no panel to latch");
      const auto rects = v.dashboards[*v.selected].content->panel_rects();
      if (rects.empty()) fail_step("flat-focus found no panel to latch");
      const float x = rects.front().rect.x + 30, y = rects.front().rect.y + 10;
      v.on_press_plain(x, y, scale, main->ctx());
      v.on_release(main->ctx(), scale);
      dirty = true;
      break;
    }
    case K::OpenSettings:
      if (root) {
        settings_window::open(root->modal, root->theme, c.look->size, c.look->font, c.look->motion);
        ++root->chrome_revision;
      }
      break;
    case K::HoverBadge: {
      if (!main) break;
      dashboard::Viewer& v = main->viewer();
      const float rail = v.metrics[kRailWidth], badge = v.metrics[kRailBadge];
      const float x = (v.viewport.x + rail) * 0.5f;
      const float y = v.viewport.y + std::max(v.viewport.h, 1.0f) - 12 - 0.5f * badge;
      v.pointer_move(x, y, main->ctx());
      dirty = true;
      break;
    }
    case K::Dump: {
      if (main)
        for (const dashboard::ScriptRecord& r : main->viewer().describe_for_script()) line(golden::record_line(r));
      auto* adapter = dynamic_cast<app_loop::ExecutorAdapter*>(app.init->executor.get());
      if (adapter) {
        for (const dashboard_gfx::ExtentSummary& e : adapter->handle().extents(app.roots[0].window_id)) {
          line(fmt::format("[golden]   extent DashboardId({}): {}x{} @ density {:.2f}{}{}", e.id, e.width, e.height,
                           e.density, e.kind == 0 ? ", GLASS" : ", picture",
                           e.retarget_pending ? ", retarget pending" : ""));
        }
      }
      break;
    }
    case K::Gallery:
      // The gallery turns on only over a settled main window with no ask
      // pending; a run that finds it still off cannot show its picture.
      if (!c.gallery) toggle_gallery(app, 0);
      if (!c.gallery) fail_step("the gallery did not open: a question is pending in the main window");
      break;
    case K::OpenBrowser:
      app.hook().toggle_browser(app, 0);
      if (!main || !main->viewer().browser.is_open()) fail_step("browser found no dashboard browser to open");
      break;
    case K::SelectBrowserRow:
      if (main) main->viewer().browser.move_selection(1);
      if (!main || !main->viewer().browser.selected())
        fail_step("browser-row found no row to select (the listing never landed)");
      dirty = true;
      break;
    case K::Deck:
      switch_deck(app, 0, step.slide, "input");
      break;
    case K::ShowPath:
      // The path display is the viewer's ids overlay (each pane labelled
      // with its split path and its component).
      if (main) main->viewer().ids_overlay = true;
      dirty = true;
      break;
    case K::OpenMembers: {
      // The Hub slide's members panel, as a press on the header's members
      // button opens it.
      auto* hub = root && root->deck ? dynamic_cast<hub_slot::HubWindow*>(root->deck->deck().slide(1)) : nullptr;
      if (hub == nullptr) fail_step("hub found no Hub window body on slide 1 to open its members panel");
      hub::HubPane& pane = hub->slot().pane();
      if (!pane.members_open()) pane.toggle_members();
      if (!pane.members_open()) fail_step("hub could not open the members panel");
      hub->slot().dirty = true;
      break;
    }
    case K::OpenWire: {
      // The Studio's slide, and the mock's "trades" subscription opened in
      // its Wire section as Open in Studio > Wire opens a feed.
      const std::uint64_t slide = root && root->deck ? root->deck->studio() : 0;
      switch_deck(app, 0, slide, "input");
      auto* body = root && root->deck ? dynamic_cast<studio::Studio*>(root->deck->deck().slide(slide)) : nullptr;
      if (body == nullptr) fail_step("studio-wire found no Studio on the deck's Studio slide");
      const wire::WireSchedule* trades = nullptr;
      if (c.wire) {
        for (const wire::WireSchedule& r : c.wire->model().rows)
          if (r.feed.topic == "trades") trades = &r;
      }
      if (trades == nullptr) fail_step("studio-wire found no listed schedule \"trades\" (the listing never landed)");
      c.studio_inbox->hold()->push_back({studio::StudioInboxRequest::OpenInWire{trades->feed}});
      break;
    }
    case K::WireMenu: {
      // The selected row's menu, as a secondary click on it opens it.
      auto* body =
          root && root->deck ? dynamic_cast<studio::Studio*>(root->deck->deck().slide(root->deck->studio())) : nullptr;
      if (body == nullptr || body->section() != studio::StudioSection::Wire)
        fail_step("studio-wire-menu found no Studio showing its Wire section");
      wire_pane::WirePane& pane = body->wire().pane;
      const auto row = pane.selected_id ? pane.grid.row_rect(*pane.selected_id) : std::nullopt;
      if (!row) fail_step("studio-wire-menu found no selected row to open the menu on");
      body->context_click(row->x + 80, row->y + row->height / 2, *c.fonts);
      if (!pane.menu.open) fail_step("studio-wire-menu: the row menu did not open");
      break;
    }
    case K::ShareRow: {
      // The browser's Share… on the first stored dashboard the window shows
      // (its id and name, as the browser's row hands them), given to the
      // main window's Share dialog as the drain gives it.
      std::optional<std::pair<std::string, std::string>> row;
      if (main && c.host) {
        for (const dashboard::DashboardEntry& e : main->viewer().dashboards) {
          const auto it = c.host->docs().find(e.id);
          if (it != c.host->docs().end() && it->second.doc_id) {
            row = std::pair{*it->second.doc_id, e.name};
            break;
          }
        }
      }
      if (!row) fail_step("share found no stored dashboard on the main window");
      deliver_share_request(app, dashboard_share_subject(row->first, row->second));
      if (!root || !root->modal.share_open()) fail_step("share: the Share dialog did not open");
      break;
    }
    case K::ExpandTeam: {
      // The first team row's caret, pressed and released as a click.
      access_pane::ShareDialog* share = root ? root->modal.share_dialog() : nullptr;
      if (share == nullptr || !share->is_open()) fail_step("share found no open Share dialog");
      const access_pane::RowZones* zones = nullptr;
      for (const access_pane::RowZones& z : share->zones())
        if (z.expand && zones == nullptr) zones = &z;
      if (zones == nullptr) fail_step("share found no team row to expand (the access report never landed)");
      const ui_paint::Rect r = *zones->expand;
      const float x = r.x + r.width / 2, y = r.y + r.height / 2;
      share->pointer_down(x, y, *c.fonts);
      share->pointer_up(x, y, *c.fonts);
      root->modal.refresh_share();
      ++root->chrome_revision;
      break;
    }
    case K::TypeName: {
      access_pane::ShareDialog* share = root ? root->modal.share_dialog() : nullptr;
      if (share == nullptr || !share->is_open()) fail_step("share-search found no open Share dialog");
      if (!share->search_enabled()) fail_step("share-search: the search is not enabled (the access report never landed)");
      share->search.set_focus(true);
      for (const char ch : std::string_view("an")) root->modal.share_key(access_pane::ShareKey::typed(std::string(1, ch)));
      ++root->chrome_revision;
      break;
    }
    case K::AddTeam: {
      // "quant" typed into the search and its suggestion taken with Enter,
      // as the keyboard does.
      access_pane::ShareDialog* share = root ? root->modal.share_dialog() : nullptr;
      if (share == nullptr || !share->is_open()) fail_step("share found no open Share dialog");
      if (!share->search_enabled()) fail_step("share: the search is not enabled (the access report never landed)");
      share->search.set_focus(true);
      for (const char ch : std::string_view("quant")) root->modal.share_key(access_pane::ShareKey::typed(std::string(1, ch)));
      root->modal.share_key(access_pane::ShareKey::named(access_pane::ShareKey::Kind::Down));
      root->modal.share_key(access_pane::ShareKey::named(access_pane::ShareKey::Kind::Enter));
      share->search.set_focus(false);
      root->modal.refresh_share();
      ++root->chrome_revision;
      break;
    }
    case K::NewDashboard: {
      // The New card's dashboard with a panel, saved at once: its name is
      // asked in the main window's prompt.
      if (!main) fail_step("access-picker found no main window to add a dashboard to");
      const std::size_t index = add_dashboard(app, 0, false);
      dashboard::DashboardEntry& e = main->viewer().dashboards.at(index);
      // A panel carried over from the first dashboard onto its empty dock.
      dashboard::DashboardEntry& first = main->viewer().dashboards.front();
      const std::vector<docking::PanelId> ids = first.content ? first.content->panel_ids() : std::vector<docking::PanelId>{};
      if (!e.content || ids.size() < 2) fail_step("access-picker found no panel to carry onto the new dashboard");
      std::unique_ptr<docking::PanelContent> panel = first.content->remove_panel(ids.back());
      if (!panel) fail_step("access-picker could not take a panel from the first dashboard");
      e.content->insert_content(std::move(panel), 0, std::nullopt);
      first.dirty = e.dirty = true;
      app.pending_host_request = ui_shell::HostRequest{ui_shell::HostRequest::Kind::Save, std::to_string(e.id), e.name};
      if (c.golden) c.golden->answer_prompt = true;
      dirty = true;
      break;
    }
    case K::OpenDefine: {
      // The orchestrator role opened in the Define section of the Studio the
      // first act showed (its preparation adopted while the run settled), as
      // an Open in Define request opens a node.
      const std::uint64_t slide = root && root->deck ? root->deck->studio() : 0;
      switch_deck(app, 0, slide, "input");
      auto* body = root && root->deck ? dynamic_cast<studio::Studio*>(root->deck->deck().slide(slide)) : nullptr;
      if (body == nullptr) fail_step("studio-define found no Studio on the deck's Studio slide");
      constexpr std::string_view kRole = "system/role/orchestrator";
      const explorer::Explorer& ex = body->define().explorer;
      if (!ex.graph.node_index(kRole)) {
        fail_step(fmt::format("studio-define found no node \"system/role/orchestrator\" among {} (the world never "
                              "landed; the listing says {})",
                              ex.graph.nodes.size(), base::log_safe(ex.status_text.value_or("nothing"), 300)));
      }
      c.studio_inbox->hold()->push_back({studio::StudioInboxRequest::OpenInDefine{std::string(kRole)}});
      break;
    }
    case K::OpenRun:
    case K::OpenData: {
      // The Studio's slide, and its Run or Data section chosen as a press
      // on its tab chooses it.
      const std::uint64_t slide = root && root->deck ? root->deck->studio() : 0;
      switch_deck(app, 0, slide, "input");
      auto* body = root && root->deck ? dynamic_cast<studio::Studio*>(root->deck->deck().slide(slide)) : nullptr;
      const bool run = step.kind == K::OpenRun;
      if (body == nullptr) fail_step(run ? "studio-run found no Studio on the deck's Studio slide"
                                         : "studio-data found no Studio on the deck's Studio slide");
      if (run ? body->run() == nullptr : body->data() == nullptr)
        fail_step(run ? "studio-run: the Studio was built without the agent feed"
                      : "studio-data: the Studio was built without the data slot");
      body->select_section(run ? studio::StudioSection::Run : studio::StudioSection::Data, *c.fonts);
      break;
    }
    case K::PressEventId: {
      // The event's id link pressed in the transcript: the pane queues its
      // inspect, refused for an event the conversation on show lacks.
      auto* hub = root && root->deck ? dynamic_cast<hub_slot::HubWindow*>(root->deck->deck().slide(1)) : nullptr;
      if (hub == nullptr) fail_step("event-inspector found no Hub window body on slide 1");
      if (!hub->slot().pane().queue_inspect(kInspectedEvent))
        fail_step("event-inspector: event #172 is not an item of the conversation on show");
      // The window's release drains the pane's intents into the hub shell.
      hub->slot().drain_intents();
      hub->slot().dirty = true;
      break;
    }
    case K::ShowRunsChannel: {
      // The rail's row of the runs channel pressed: the pane selects it and
      // the slot's next pump shows its transcript.
      auto* hub = root && root->deck ? dynamic_cast<hub_slot::HubWindow*>(root->deck->deck().slide(1)) : nullptr;
      if (hub == nullptr) fail_step("event-inspector-data found no Hub window body on slide 1");
      hub->slot().pane().select_channel(true, kRunsChannel);
      hub->slot().drain_intents();
      hub->slot().dirty = true;
      break;
    }
    case K::PressSnapshotId: {
      auto* hub = root && root->deck ? dynamic_cast<hub_slot::HubWindow*>(root->deck->deck().slide(1)) : nullptr;
      if (hub == nullptr) fail_step("event-inspector-data found no Hub window body on slide 1");
      if (!hub->slot().pane().queue_inspect(kSnapshotEvent))
        fail_step("event-inspector-data: event #115 is not an item of the conversation on show");
      hub->slot().drain_intents();
      hub->slot().dirty = true;
      break;
    }
    case K::PublishPair: {
      // Publish now on the mock's first listed feed, twice, as the Wire
      // section's row menu asks it: two fires of one feed.
      const wire::WireSchedule* feed = c.wire ? first_published_feed(*c.wire) : nullptr;
      if (feed == nullptr) fail_step("event-inspector-changes found no listed feed to publish (the listing never landed)");
      const std::string id = feed->id;
      for (int i = 0; i < 2; ++i)
        if (!c.wire->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::PublishNow{id}}))
          fail_step("event-inspector-changes: the wire slot refused Publish now");
      break;
    }
    case K::ShowChanges: {
      // The hub row menu's Show changes on that feed's publication, posted
      // in the pick spelling as the menu posts it; the wire pump carries it
      // to the inspector.
      const wire::WireSchedule* feed = c.wire ? first_published_feed(*c.wire) : nullptr;
      if (feed == nullptr || !c.hub_shell) fail_step("event-inspector-changes found no feed or no hub shell");
      const std::string_view args[] = {feed->feed.channel, feed->feed.topic};
      c.hub_shell->hold()->row_picks.push_back(studio::hub_row_pick_text("changes", args));
      break;
    }
    case K::PressRawTab: {
      // The inspector's "Raw" tab pressed and released where its tab strip
      // draws it, as the window's input hands the press over.
      InspectorHost* host = inspector_host(app);
      if (host == nullptr || !host->window().is_open())
        fail_step("event-inspector-summary found no open event inspector");
      const ui_paint::Rect r = host->window().inspect().tab_rect(hub::inspect::kRaw);
      host->press(r.x + r.width / 2, r.y + r.height / 2, false);
      host->release(r.x + r.width / 2, r.y + r.height / 2, app.clocks.wall_ms());
      if (host->window().inspect().tab() != hub::inspect::kRaw)
        fail_step("event-inspector-summary: the press did not select the Raw tab");
      if (app.inspector) app.inspector->push_reason("input");
      break;
    }
    case K::ViewAsset:
    case K::EditAsset: {
      // The Define section's View or Edit on the node it shows, as its
      // inspector's buttons ask the slot.
      const std::uint64_t slide = root && root->deck ? root->deck->studio() : 0;
      auto* body = root && root->deck ? dynamic_cast<studio::Studio*>(root->deck->deck().slide(slide)) : nullptr;
      const bool view = step.kind == K::ViewAsset;
      if (body == nullptr || !c.assets) fail_step(view ? "editor-view found no Studio or no asset slot"
                                                       : "asset-editor found no Studio or no asset slot");
      constexpr std::string_view kRole = "system/role/orchestrator";
      if (!c.assets->is_known(kRole)) fail_step("the asset slot holds no \"system/role/orchestrator\"");
      if (view) {
        c.assets->open_view(kRole, body->define().explorer.shown_version);
      } else {
        c.assets->open_edit(kRole);
      }
      break;
    }
    case K::TypeInEditor:
    case K::CommitAsset: {
      // A word typed into the editor window, then (once laid out) its
      // Commit pressed and released, as the window's input hands them over;
      // the editor step then hands the commit to the slot.
      EditorHost* host = editor_host(app);
      auto* body = host ? dynamic_cast<document_host::AssetEditorBody*>(&host->window().body()) : nullptr;
      if (body == nullptr || !body->is_open()) fail_step("asset-commit found no open asset editor");
      if (step.kind == K::TypeInEditor) {
        body->insert_text("Reviewed. ");
        if (app.editor) app.editor->push_reason("input");
        break;
      }
      const ui_paint::Rect r = body->editor().commit_button().rect;
      host->press(r.x + r.width / 2, r.y + r.height / 2, false);
      host->release(r.x + r.width / 2, r.y + r.height / 2, app.clocks.wall_ms());
      sync_editor(app);
      if (!body->editor().committing()) fail_step("asset-commit: Commit did not start a commit");
      break;
    }
    case K::None:
    case K::Fail: break;
  }
  if (dirty && main) main->viewer().chrome_dirty = true;
  app.roots[0].push_reason("deadline");
}

// ---------------------------------------------------------------------------
// Read-back

void golden_readback(ui_shell::App& app, std::uint64_t target, float scale,
                     const std::optional<dashboard_gfx::ReadbackPixels>& frame) {
  if (!app.init || !app.hooks) return;
  ClientApp& c = client(app, "golden read-back");
  if (!c.golden || c.golden->captured) return;
  GoldenRun& run = *c.golden;
  if (!frame) {
    line(fmt::format("[golden] FAILED: the executor read back no frame for TargetId({})", target));
  } else {
    const std::string path = run.capture_path(scale);
    const auto error = golden::write_png(path, frame->width, frame->height, frame->row_pitch, frame->bgra, frame->bytes);
    if (error) {
      line(fmt::format("[golden] FAILED to write {}: {}", base::log_safe(path), *error));
    } else {
      line(fmt::format("[golden] {} written: {}x{} @ {} ({})", base::log_safe(path), frame->width, frame->height,
                       scale, frame->bgra ? "bgra" : "rgba"));
      run.last_written_path = path;
    }
  }
  run.capture_requested = false;
  run.captured = true;
  if (!run.last_written_path) capture_failed() = true;
}

int golden_exit_code() { return capture_failed() ? 3 : 0; }

GoldenRun* secondary_capture(ui_shell::App& app, GoldenScene::Window window) {
  if (!app.init || !app.hooks) return nullptr;
  ClientApp& c = client(app, "secondary capture");
  if (!c.golden) return nullptr;
  GoldenRun& run = *c.golden;
  if (golden_scenes()[run.scene].captured_window != window) return nullptr;
  if (!run.capture_requested || run.captured || run.readback_sent) return nullptr;
  return &run;
}

bool send_secondary_readback(ui_shell::App& app, GoldenRun& run, std::uint64_t window_id) {
  auto* adapter = dynamic_cast<app_loop::ExecutorAdapter*>(app.init->executor.get());
  if (adapter == nullptr) return false;
  adapter->handle().send(dashboard_gfx::command::GoldenReadback{window_id});
  run.readback_sent = true;
  return true;
}

// ---------------------------------------------------------------------------
// The shell's view of the run

void ScriptedGolden::tick(ui_shell::App& app, const ui_shell::SettleProbe& probe, ui_shell::Instant now) {
  const GoldenStep step = golden::tick(run_, golden::report_of(probe), now, dashboard_scene::fixed_clock_frame());
  golden_step_input(app, step);
}

}  // namespace tavrin_client

// ---------------------------------------------------------------------------
// The application's hooks for the run

namespace tavrin_client {

bool ClientHooks::wants_readback(ui_shell::App& app, ui_shell::RootWindow& root) {
  if (!state.golden || app.roots.empty() || &root != &app.roots[0]) return false;
  GoldenRun& run = *state.golden;
  // A scene that captures the browser's window reads that window back
  // (its own frame asks for it), never the main window.
  if (golden_scenes()[run.scene].captures_browser_window) return false;
  if (golden_scenes()[run.scene].captured_window != GoldenScene::Window::Main) return false;
  if (!run.capture_requested || run.captured || run.readback_sent) return false;
  // A running scene is captured at a fixed frame, but the cards and panes
  // that frame shows are made on the workers, which keep their own pace: on
  // a slow machine (an instrumented build) the frame could still show a
  // card's old recording or a pane's placeholder. The clock stays at the
  // frame's instant until that work is done, and its read-back follows.
  if (capture_owes_work(app)) {
    if (!run.capture_held)
      line(fmt::format("[golden] {}: the capture's frame waits for its cards and panes at tick {}", scene_name(run),
                       run.ticks));
    run.capture_held = true;
    return false;
  }
  run.readback_sent = true;
  return true;
}

ui_shell::SettleProbe ClientHooks::settle_probe_parts(const ui_shell::App& app) const {
  ui_shell::SettleProbe p;
  if (app.roots.empty()) return p;
  const ui_shell::RootWindow& main = app.roots[0];
  p.render_count = main.serial;
  const auto* root = dynamic_cast<const ClientRoot*>(main.content.get());
  const auto* dash = root ? dynamic_cast<const RootDashboards*>(root->viewer.get()) : nullptr;
  if (!dash) return p;
  const dashboard::Viewer& v = dash->viewer();
  p.dashboards = v.dashboards.size();
  for (std::size_t i = 0; i < v.dashboards.size(); ++i) {
    const dashboard::DashboardEntry& e = v.dashboards[i];
    if (e.content->has_pending()) ++p.pane_probes;
    // A change that waits for its card to be seen again (behind a flat
    // dashboard, or while the viewer is paused) is no work of this frame.
    if ((e.dirty && !v.change_waits(i)) || e.animating) p.render_pending = true;
  }
  // The event inspector's window settles with the rest: a changes set not
  // yet handed over, or a payload, a changes set or a reprojection on the
  // pool, is content still to come.
  if (state.inspector_changes != nullptr) ++p.pane_probes;
  if (const auto* inspector = dynamic_cast<const InspectorHost*>(state.bodies.inspector.get())) {
    if (inspector->window().in_flight()) ++p.pane_probes;
    // Its frame, tabs or pane still moving (a fade, a hover tint): not
    // settled either.
    if (inspector->window().animating()) p.render_pending = true;
  }
  p.dirty_unsettled = v.live;  // the last tick named a reason for further frames
  // A deck waiting for its capture or moving between slides has not settled.
  if (root->deck && (root->deck->deck().pending() || root->deck->deck().transition())) p.dirty_unsettled = true;
  return p;
}

}  // namespace tavrin_client
